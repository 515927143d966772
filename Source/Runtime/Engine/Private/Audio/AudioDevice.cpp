/*
 * Runs the playing sounds of one audio output device and keeps its listeners. A sound enters
 * through AdmitPlayingSound, which enforces the asset's concurrency limit and takes ownership of a
 * heap copy. Each TickDevice ages and fades every playing sound and collects the wave playbacks it
 * produces. The pool then assigns voices to the audible ones, and a sound left with nothing
 * playing is ended. EndPlayingSound is where a sound and its playbacks are freed and its component
 * is told, so the walks that end sounds go backwards and recheck their index. Listeners hold
 * transforms and the interior-volume transitions that PlaceListener starts.
 */
#include "Audio/AudioDevice.h"

#include "Audio/AudioChunkStreamer.h"
#include "Audio/AudioDeviceRegistry.h"
#include "Audio/AudioEffectsManager.h"
#include "Audio/AudioVoice.h"
#include "Audio/SoundBase.h"
#include "Audio/SoundAttenuation.h"
#include "Audio/SoundWave.h"
#include "Audio/WavePlayback.h"
#include "Actors/Actor.h"
#include "Components/AudioComponent.h"
#include "Engine/Engine.h"
#include "Misc/App.h"
#include "Misc/ConfigCacheIni.h"
#include "UObject/GarbageCollection.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "World/World.h"

#include <cmath>

namespace {

// A sound whose duration is at least this loops without end and is never ended for running long.
constexpr float LoopingDuration = 10000.0f;
// A one-shot sound still playing this many times its duration after it started is ended.
constexpr float OverrunFactor = 2.5f;
// Distances at or above this count as heard from everywhere, without checking any listener.
constexpr float UnlimitedDistance = 2097152.0f;

// A NaN on either side compares as equal here, so settings holding NaN do not restart a
// transition.
bool FloatsDiffer(float A, float B) { return A != B && !std::isnan(A) && !std::isnan(B); }

float TransitionAlpha(double Now, double Start, double End) {
    // The two early returns keep the division away from a zero span. For example, Start 10 and End
    // 12 give 0.5 at 11, and End equal to Start is always 0 or 1.
    if (Now < Start) return 0.0f;
    if (Now >= End) return 1.0f;
    return float((Now - Start) / (End - Start));
}

bool IsValidListenerTransform(const FTransform& Transform) {
    const FQuat Rotation = Transform.GetRotation();
    const FVector Translation = Transform.GetTranslation();
    const FVector Scale = Transform.GetScale3D();
    const float Values[] = {Rotation.X, Rotation.Y, Rotation.Z, Rotation.W, Translation.X, Translation.Y,
                            Translation.Z, Scale.X, Scale.Y, Scale.Z};
    for (float Value : Values) {
        if (!std::isfinite(Value)) return false;
    }
    // All ten components must be finite and the quaternion near unit length: 1 minus its squared
    // size must lie within 0.01.
    return std::fabs(1.0f - Rotation.SizeSquared()) < 0.01f;
}

}  // namespace

bool FInteriorSettings::Equals(const FInteriorSettings& Other) const {
    if (bIsWorldSettings != Other.bIsWorldSettings) return false;
    return !FloatsDiffer(ExteriorVolume, Other.ExteriorVolume) && !FloatsDiffer(ExteriorTime, Other.ExteriorTime) &&
           !FloatsDiffer(ExteriorLPF, Other.ExteriorLPF) && !FloatsDiffer(ExteriorLPFTime, Other.ExteriorLPFTime) &&
           !FloatsDiffer(InteriorVolume, Other.InteriorVolume) && !FloatsDiffer(InteriorTime, Other.InteriorTime) &&
           !FloatsDiffer(InteriorLPF, Other.InteriorLPF) && !FloatsDiffer(InteriorLPFTime, Other.InteriorLPFTime);
}

void FListenerState::UpdateAlphas(double Now) {
    // All four alphas share one start time but reach 1 at their own end times.
    InteriorVolumeAlpha = TransitionAlpha(Now, TransitionStart, InteriorVolumeEnd);
    InteriorLPFAlpha = TransitionAlpha(Now, TransitionStart, InteriorLPFEnd);
    ExteriorVolumeAlpha = TransitionAlpha(Now, TransitionStart, ExteriorVolumeEnd);
    ExteriorLPFAlpha = TransitionAlpha(Now, TransitionStart, ExteriorLPFEnd);
}

FAudioDevice::~FAudioDevice() {
    // A back end shuts the device down while its hardware still exists; what is left here are
    // sounds of a device that never started.
    while (PlayingSounds.Num() > 0) EndPlayingSound(PlayingSounds.Last());
    delete EffectsUnit;
}

bool FAudioDevice::StartDevice() {
    // A started device ignores further calls.
    if (bStarted) return true;
    bool bDeferStartupPrecache = false;
    if (GConfig) {
        GConfig->GetInt(TEXT("Audio"), TEXT("MaxChannels"), MaxChannels, GEngineIni);
        GConfig->GetInt(TEXT("Audio"), TEXT("CommonAudioPoolSize"), CommonAudioPoolSize, GEngineIni);
        GConfig->GetBool(TEXT("Audio"), TEXT("DeferStartupPrecache"), bDeferStartupPrecache, GEngineIni);
    }
    // Sound classes join the device as its sounds meet them; the default base sound mix, sound
    // groups and the spatialization extension join the start-up with the settings they need.
    if (!OpenHardware()) {
        // Failure tears down whatever was set up and leaves bStarted false.
        ShutDownDevice();
        return false;
    }
    EffectsUnit = MakeEffectsManager();
    if (VoicePool.Num() == 0) {
        // The pool is filled only when empty, with MaxChannels voices after the config has had its
        // chance to change the count.
        for (int32 Index = 0; Index < MaxChannels; ++Index) VoicePool.Add(CreateSoundSource());
    }
    ListenerList.Add(FListenerState());
    if (!bDeferStartupPrecache) PrepareAllWaves();
    bStarted = true;
    return true;
}

void FAudioDevice::PrepareAllWaves() { bStartupWavesPrepared = true; }

FAudioEffectsManager* FAudioDevice::MakeEffectsManager() { return new FAudioEffectsManager(this); }

bool FAudioDevice::CheckCallResult(const char*, int32) { return true; }

void FAudioDevice::CapChannels(int32 Count) {
    // Only lowers MaxChannels below the pool size; a count at or above it is ignored.
    if (Count < VoicePool.Num()) MaxChannels = Count;
}

void FAudioDevice::SetPausedVoices(bool bPaused) {
    for (FAudioVoice* Voice : VoicePool.GetVoices()) {
        FWavePlayback* Playback = Voice->GetBoundPlayback();
        // Voices with no playback and UI sounds are left as they are, so UI sound keeps playing
        // while the game is paused.
        if (!Playback || Playback->IsUISound()) continue;
        if (bPaused) {
            Voice->Pause();
        } else {
            Voice->Play();
        }
    }
}

void FAudioDevice::TickDevice(bool bGameTicking) {
    ++TickCount;
    // Pause and resume happen only when the game's ticking state changes, not on every tick.
    if (bGameTicking != bGameWasTicking) SetPausedVoices(!bGameTicking);
    bGameWasTicking = bGameTicking;
    if (EffectsUnit) EffectsUnit->TickEffects(FApp::CurrentTime);
    RecomputeClassProperties();
    TickSoundMixes();
    for (FListenerState& Listener : ListenerList) Listener.UpdateAlphas(FApp::CurrentTime);

    if (VoicePool.Num() > 0) {
        for (FAudioVoice* Voice : VoicePool.GetVoices()) {
            // Finished voices are stopped before playbacks are collected, so their voices are free
            // for this tick's assignment.
            if (Voice->GetBoundPlayback() && Voice->IsFinished()) Voice->Stop();
        }
        TArray<FWavePlayback*> Playbacks;
        CollectAudiblePlaybacks(Playbacks, bGameTicking);
        // The index RankAudible returns for the MaxChannels cap is shared by the retiring,
        // assigning and passive-mix steps that follow.
        const int32 FirstAudible = FAudioVoicePool::RankAudible(Playbacks, MaxChannels);
        VoicePool.RetireStale(Playbacks, FirstAudible, TickCount);
        VoicePool.AssignVoices(Playbacks, FirstAudible, bGameTicking);
        RefreshPassiveMixes(Playbacks, FirstAudible);
    }
    TickHardware();
}

void FAudioDevice::CollectAudiblePlaybacks(TArray<FWavePlayback*>& Out, bool bGameTicking) {
    // A copy: sounds end during the walk.
    const TArray<FPlayingSound*> Sounds = PlayingSounds;
    for (FPlayingSound* Sound : Sounds) {
        // A sound with neither an asset nor playbacks has nothing left to play and ends at once.
        if (!Sound->Sound && Sound->Playbacks.Num() == 0) {
            EndPlayingSound(Sound);
            continue;
        }
        const float Duration = Sound->Sound ? Sound->Sound->GetDuration() : Sound->Duration;
        // For example, a 2-second one-shot ends once it has run past 5 seconds; a duration of
        // 10000 or more never ends this way.
        if (Duration < LoopingDuration && Sound->ElapsedTime > Duration * OverrunFactor) {
            EndPlayingSound(Sound);
            continue;
        }
        // While the game is paused, only UI sounds advance, so the fades and elapsed times of
        // others freeze.
        const float DeltaSeconds = (!bGameTicking && !Sound->IsUI()) ? 0.0f : float(FApp::DeltaTime);
        TickPlayingSound(*Sound, Out, DeltaSeconds);
    }
}

int32 FAudioDevice::FindNearestListener(const FVector& Location) const {
    // With fewer than two listeners, and even with none, the answer is 0; callers check the index
    // themselves.
    if (ListenerList.Num() < 2) return 0;
    int32 Nearest = 0;
    float NearestDistance = FVector::DistSquared(ListenerList[0].Transform.GetTranslation(), Location);
    for (int32 Index = 1; Index < ListenerList.Num(); ++Index) {
        const float Distance = FVector::DistSquared(ListenerList[Index].Transform.GetTranslation(), Location);
        // Squared distances are compared, and ties keep the lower index.
        if (Distance < NearestDistance) {
            NearestDistance = Distance;
            Nearest = Index;
        }
    }
    return Nearest;
}

void FAudioDevice::TickPlayingSound(FPlayingSound& Sound, TArray<FWavePlayback*>& Out, float DeltaSeconds) {
    // A sound whose asset is not ready is skipped whole: its time does not advance and it is not
    // ended.
    if (Sound.Sound && !Sound.Sound->IsReadyToPlay(*this)) return;
    FSoundParseParameters Params;
    Params.Transform = Sound.Transform;
    Params.StartTime = Sound.PendingStartTime;
    Sound.ElapsedTime += DeltaSeconds;
    // The start offset is kept until time actually moves, so a sound queued during a pause still
    // starts at its offset.
    if (DeltaSeconds > 0.0f) Sound.PendingStartTime = 0.0f;
    const FVector Location = Sound.Transform.GetTranslation();
    const int32 Nearest = FindNearestListener(Location);

    if (Sound.ElapsedTime >= Sound.FadeEndTime) {
        Sound.FadeLevel = Sound.FadeTargetLevel;
    } else {
        // Linear approach that meets the target at FadeEndTime. For example, level 1 toward 0 with
        // 0.5 s elapsed this tick and 1 s left gives 0.5.
        Sound.FadeLevel += (Sound.FadeTargetLevel - Sound.FadeLevel) * DeltaSeconds / (Sound.FadeEndTime - Sound.ElapsedTime);
    }
    const float SoundVolume = Sound.Sound ? Sound.Sound->GetVolumeMultiplier() : 1.0f;
    Params.VolumeMultiplier = SoundVolume * Sound.VolumeMultiplier * Sound.FadeLevel * GlobalVolumeScale *
                              ((Sound.Flags & FPlayingSound::TraceBlocked) ? 0.5f : 1.0f);
    Params.Pitch = (Sound.Sound ? Sound.Sound->GetPitchMultiplier() : 1.0f) * Sound.PitchMultiplier;
    Params.HighFrequencyGain = Sound.HighFrequencyGainMultiplier;
    Params.SoundClass = Sound.SoundClassOverride ? Sound.SoundClassOverride : (Sound.Sound ? Sound.Sound->SoundClassObject : nullptr);
    if (DeltaSeconds > 0.0f) {
        // Velocity and the previous location update only when time moves; otherwise Params keeps
        // its default velocity.
        Params.Velocity = (Location - Sound.PreviousLocation) / DeltaSeconds;
        Sound.PreviousLocation = Location;
    }
    // A sound heard by another listener keeps its offset from that listener, seen from listener 0,
    // which is the only one the voices place sounds around.
    if (Nearest != 0 && ListenerList.IsValidIndex(Nearest)) {
        const FTransform& From = ListenerList[Nearest].Transform;
        const FTransform& To = ListenerList[0].Transform;
        const FVector Offset = From.GetRotation().Inverse().RotateVector(Location - From.GetTranslation());
        Params.Transform.SetTranslation(To.GetRotation().RotateVector(Offset) + To.GetTranslation());
    }

    // Set before parsing and cleared by any playback added to Out; a sound still flagged at the
    // end is ended.
    Sound.Flags |= FPlayingSound::NothingPlaying;
    // A sound told to stop after its fade adds nothing once the fade is over, so it ends this
    // tick.
    const bool bFadedOut = (Sound.Flags & FPlayingSound::StopAfterFade) && Sound.FadeEndTime < Sound.ElapsedTime;
    if (!bFadedOut) {
        if (!Sound.Sound) {
            for (FWavePlayback* Playback : Sound.Playbacks) {
                if (Playback->IsDone()) continue;
                Playback->VolumeMultiplier = Params.VolumeMultiplier;
                Out.Add(Playback);
                Sound.Flags &= ~FPlayingSound::NothingPlaying;
            }
        } else {
            if ((Sound.Flags & FPlayingSound::UsesAttenuation) && ListenerList.Num() > 0) {
                const FAttenuationSettings& Attenuation = Sound.AttenuationSettings;
                // Attenuation uses the distance to listener 0 from the possibly relocated
                // transform, matching where the voices will place the sound.
                const float Distance = FVector::Dist(Params.Transform.GetTranslation(), ListenerList[0].Transform.GetTranslation());
                Params.VolumeMultiplier *= Attenuation.VolumeAtDistance(Distance);
                Params.bUseSpatialization = Attenuation.bSpatialize && (Sound.Flags & FPlayingSound::AllowSpatialization);
                Params.OmniRadius = Attenuation.OmniRadius;
                Params.SpatializationAlgorithm = Attenuation.SpatializationAlgorithm;
            }
            Sound.Sound->Parse(*this, 0, Sound, Params, Out);
        }
    }
    if (Sound.Flags & FPlayingSound::NothingPlaying) EndPlayingSound(&Sound);
}

FPlayingSound* FAudioDevice::ChooseSoundToReplace(const FPlayingSound& NewSound) const {
    const EMaxConcurrentResolutionRule Rule = NewSound.Sound->MaxConcurrentResolutionRule;
    // PreventNew never replaces; the new sound is refused instead.
    if (Rule == EMaxConcurrentResolutionRule::PreventNew) return nullptr;
    FPlayingSound* Chosen = nullptr;
    if (Rule == EMaxConcurrentResolutionRule::StopOldest) {
        for (FPlayingSound* Other : PlayingSounds) {
            if (Other->Sound != NewSound.Sound) continue;
            // The oldest is the one with the largest elapsed time among sounds of the same asset.
            if (!Chosen || Other->ElapsedTime > Chosen->ElapsedTime) Chosen = Other;
        }
        return Chosen;
    }
    auto DistanceToListener = [this](const FPlayingSound& Sound) {
        const FVector Location = Sound.Transform.GetTranslation();
        if (ListenerList.Num() == 0) return 0.0f;
        return FVector::DistSquared(ListenerList[FindNearestListener(Location)].Transform.GetTranslation(), Location);
    };
    // Starting from the new sound's own distance means only a sound strictly farther than it can
    // be chosen by distance alone.
    float Farthest = DistanceToListener(NewSound);
    const bool bTieGoesToOldest = Rule == EMaxConcurrentResolutionRule::StopFarthestThenOldest;
    for (FPlayingSound* Other : PlayingSounds) {
        if (Other->Sound != NewSound.Sound) continue;
        const float Distance = DistanceToListener(*Other);
        if (Distance > Farthest) {
            Farthest = Distance;
            Chosen = Other;
        } else if (bTieGoesToOldest && Distance == Farthest && (!Chosen || Other->ElapsedTime > Chosen->ElapsedTime)) {
            Chosen = Other;
        }
    }
    return Chosen;
}

void FAudioDevice::AdmitPlayingSound(const FPlayingSound& Sound) {
    if (USoundBase* SoundAsset = Sound.Sound) {
        // A limit of 0 means unlimited; at the limit, a replacement must be found or the new sound
        // is refused.
        if (SoundAsset->MaxConcurrentPlayCount > 0 && SoundAsset->CurrentPlayCount >= SoundAsset->MaxConcurrentPlayCount) {
            FPlayingSound* Replaced = ChooseSoundToReplace(Sound);
            if (!Replaced) {
                if (UAudioComponent* Component = static_cast<UAudioComponent*>(Sound.AudioComponent.Get())) {
                    // A refused sound still reports completion to its component, with true.
                    Component->NotifyPlaybackCompleted(true);
                }
                return;
            }
            EndPlayingSound(Replaced);
        }
        ++SoundAsset->CurrentPlayCount;
    }
    // The device owns the heap copy and deletes it in EndPlayingSound; each playback is pointed at
    // that copy.
    FPlayingSound* Owned = new FPlayingSound(Sound);
    for (FWavePlayback* Playback : Owned->Playbacks) Playback->OwnerSound = Owned;
    PlayingSounds.Add(Owned);
}

void FAudioDevice::EndPlayingSound(FPlayingSound* Sound) {
    // The play count never goes below 0.
    if (Sound->Sound && Sound->Sound->CurrentPlayCount > 0) --Sound->Sound->CurrentPlayCount;
    for (FWavePlayback* Playback : Sound->Playbacks) {
        if (FAudioVoice* Voice = VoicePool.FindVoice(Playback)) Voice->Stop();
        delete Playback;
    }
    Sound->Playbacks.Empty();
    // Removed before the component hears of it, so that it finds no live sound of its own.
    PlayingSounds.Remove(Sound);
    // The component is read before the sound is deleted and told only afterwards.
    UAudioComponent* Component = static_cast<UAudioComponent*>(Sound->AudioComponent.Get());
    delete Sound;
    if (Component) Component->NotifyPlaybackCompleted(false);
}

FPlayingSound* FAudioDevice::FindPlayingSoundOfComponent(const UAudioComponent* Component) const {
    if (!Component) return nullptr;
    for (FPlayingSound* Sound : PlayingSounds) {
        if (Sound->AudioComponent.Get() == Component) return Sound;
    }
    return nullptr;
}

void FAudioDevice::StopComponentSound(const UAudioComponent* Component) {
    if (FPlayingSound* Sound = FindPlayingSoundOfComponent(Component)) EndPlayingSound(Sound);
}

void FAudioDevice::StopSoundsOfWave(const USoundWave* Wave, TArray<UAudioComponent*>& OutComponents) {
    for (int32 Index = PlayingSounds.Num() - 1; Index >= 0; --Index) {
        // Ending one sound can end others, so the index is rechecked against the shrunken list.
        if (Index >= PlayingSounds.Num()) continue;
        FPlayingSound* Sound = PlayingSounds[Index];
        bool bPlaysWave = false;
        for (const FWavePlayback* Playback : Sound->Playbacks) bPlaysWave |= Playback->SoundWave == Wave;
        if (!bPlaysWave) continue;
        // Components are collected before their sounds end, so the caller can act on them
        // afterwards.
        if (UAudioComponent* Component = static_cast<UAudioComponent*>(Sound->AudioComponent.Get())) OutComponents.Add(Component);
        EndPlayingSound(Sound);
    }
}

void FAudioDevice::SilenceAll(bool bIncludeUISounds) {
    for (int32 Index = PlayingSounds.Num() - 1; Index >= 0; --Index) {
        // A component told of its sound's end may end others.
        if (Index >= PlayingSounds.Num()) continue;
        FPlayingSound* Sound = PlayingSounds[Index];
        bool bEnd = bIncludeUISounds;
        if (!bEnd && !Sound->IsUI()) {
            // Without UI sounds included, a non-UI sound ends only if at least one of its
            // playbacks is not a UI sound; a non-UI sound with no playbacks survives.
            for (const FWavePlayback* Playback : Sound->Playbacks) bEnd |= !Playback->IsUISound();
        }
        if (bEnd) EndPlayingSound(Sound);
    }
}

void FAudioDevice::ResetListeners() {
    ListenerList.Empty();
    ListenerList.Add(FListenerState());
}

void FAudioDevice::HaltWorldSounds(const void* World, bool bClearActivatedReverb) {
    bool bSomeSurvived = false;
    for (int32 Index = PlayingSounds.Num() - 1; Index >= 0; --Index) {
        if (Index >= PlayingSounds.Num()) continue;
        FPlayingSound* Sound = PlayingSounds[Index];
        // Sounds that survive flushing are kept whatever the world.
        if (Sound->SurvivesFlushing()) {
            bSomeSurvived = true;
        } else if (!World || !Sound->World || Sound->World == World) {
            // A sound of no world counts as one of a world that is gone.
            EndPlayingSound(Sound);
        }
    }
    // Every halt leaves exactly one default listener.
    ResetListeners();
    if (bClearActivatedReverb) {
        ActivatedReverbs.Empty();
        bHasTopActivatedReverb = false;
    }
    // Voices are stopped only for a full halt, and a voice is kept only if it is bound to a
    // surviving sound.
    if (World) return;
    for (FAudioVoice* Voice : VoicePool.GetVoices()) {
        const FWavePlayback* Playback = Voice->GetBoundPlayback();
        const bool bKeep = bSomeSurvived && Playback && Playback->OwnerSound && Playback->OwnerSound->SurvivesFlushing();
        if (!bKeep) Voice->Stop();
    }
}

void FAudioDevice::PlaceListener(int32 Index, const FTransform& InTransform, float DeltaSeconds,
                                 const void* AudioVolume, const FInteriorSettings& Settings) {
    // A bad transform is replaced by the identity rather than rejected, so the listener always
    // moves.
    const FTransform Transform = IsValidListenerTransform(InTransform) ? InTransform : FTransform();
    // Placing a listener past the end grows the list with default listeners.
    if (Index >= ListenerList.Num()) ListenerList.SetNum(Index + 1);
    FListenerState& Listener = ListenerList[Index];
    const FVector Moved = Transform.GetTranslation() - Listener.Transform.GetTranslation();
    Listener.Velocity = DeltaSeconds > 0.0f ? Moved / DeltaSeconds : FVector(0.0f, 0.0f, 0.0f);
    Listener.Transform = Transform;
    // Same volume and equal settings keep the running transition; only a change restarts it.
    if (AudioVolume == Listener.CurrentAudioVolume && Settings.Equals(Listener.InteriorSettings)) return;

    // Leaving for the world's settings fades by the times of the volume being left.
    const FInteriorSettings& Times = Settings.bIsWorldSettings ? Listener.InteriorSettings : Settings;
    const double Now = FApp::CurrentTime;
    Listener.TransitionStart = Now;
    // For example, an InteriorTime of 0.5 at Now = 100 makes the interior volume alpha reach 1 at
    // 100.5.
    Listener.InteriorVolumeEnd = Now + Times.InteriorTime;
    Listener.ExteriorVolumeEnd = Now + Times.ExteriorTime;
    Listener.InteriorLPFEnd = Now + Times.InteriorLPFTime;
    Listener.ExteriorLPFEnd = Now + Times.ExteriorLPFTime;
    Listener.CurrentAudioVolume = AudioVolume;
    Listener.InteriorSettings = Settings;
}

bool FAudioDevice::IsAudibleFromAnyListener(const FVector& Location, float MaxDistance) const {
    if (MaxDistance >= UnlimitedDistance) return true;
    const float MaxDistanceSquared = MaxDistance * MaxDistance;
    for (const FListenerState& Listener : ListenerList) {
        // Strictly inside the radius counts, and with no listeners nothing is audible below the
        // unlimited distance.
        if (FVector::DistSquared(Listener.Transform.GetTranslation(), Location) < MaxDistanceSquared) return true;
    }
    return false;
}

void FAudioDevice::ShutDownDevice() {
    HaltWorldSounds(nullptr, true);
    // Sounds that survive flushing do not survive the device.
    while (PlayingSounds.Num() > 0) EndPlayingSound(PlayingSounds.Last());
    delete EffectsUnit;
    EffectsUnit = nullptr;
    VoicePool.Empty();
    CloseHardware();
    bStarted = false;
}

void FAudioDevice::ReportReferencedObjects(FReferenceCollector& Collector) const {
    auto Report = [&Collector](UObject* Object) {
        // Null objects are never reported.
        if (Object) Collector.AddReferencedObject(Object);
    };
    for (const auto& Pair : MixStates) Report(Pair.Key);
    for (USoundMix* Mix : LastPassiveMixes) Report(Mix);
    if (EffectsUnit) Report(EffectsUnit->GetActiveReverbEffect());
    for (const FPlayingSound* Sound : PlayingSounds) {
        Report(Sound->Sound);
        Report(Sound->SoundClassOverride);
        for (const FWavePlayback* Playback : Sound->Playbacks) {
            Report(Playback->SoundWave);
            Report(Playback->SoundClass);
        }
    }
}

UAudioComponent* FAudioDevice::SpawnSoundComponent(USoundBase* Sound, UWorld* World, AActor* Actor, bool bPlay,
                                                   bool bStopWhenOwnerDestroyed, const FVector* Location,
                                                   USoundAttenuation* AttenuationSettings) {
    // No sound, no engine or sound disallowed by the engine gives no component.
    if (!Sound || !GEngine || !GEngine->bSoundAllowed) return nullptr;
    FAudioDevice* Device = GetAudioDeviceForWorld(World);
    if (Actor && Actor->IsPendingKill()) return nullptr;
    if (Location && Device) {
        const FAttenuationSettings* Override = AttenuationSettings ? &AttenuationSettings->Attenuation : nullptr;
        // Audibility is checked only when both a location and a device exist, using the override
        // attenuation if one is given.
        if (!Sound->IsAudible(*Location, *Device, Override)) return nullptr;
    }
    // The component belongs to the actor if there is one, else to the transient package.
    UAudioComponent* Component = NewObject<UAudioComponent>(Actor ? static_cast<UObject*>(Actor) : GetTransientPackageObject());
    Component->bAutoActivate = false;
    Component->Sound = Sound;
    Component->AttenuationSettings = AttenuationSettings;
    // A component created to play at once destroys itself when done; one created without playing
    // is left to the caller.
    Component->bAutoDestroy = bPlay;
    Component->bStopWhenOwnerDestroyed = bStopWhenOwnerDestroyed;
    if (Location) Component->SetWorldLocation(*Location);
    // Registration precedes Play, so the component has a world when it starts.
    if (World) Component->RegisterComponentWithWorld(World);
    if (bPlay) Component->Play(0.0f);
    return Component;
}

FAudioDevice* GetAudioDeviceForWorld(const UWorld* World) {
    FAudioDeviceRegistry* Registry = GEngine ? GEngine->GetAudioDeviceManager() : nullptr;
    if (!Registry) return nullptr;
    if (World) {
        // A world whose handle names no device, or no world at all, falls back to the main device.
        if (FAudioDevice* Device = Registry->FindDevice(World->GetAudioDeviceHandle())) return Device;
    }
    return Registry->GetMainDevice();
}
