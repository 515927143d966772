#include "Audio/AudioDevice.h"

#include "Audio/AudioVoice.h"
#include "Audio/WavePlayback.h"
#include "Misc/App.h"
#include "Misc/ConfigCacheIni.h"

#include <cmath>

namespace {

// A sound whose duration is at least this loops without end and is never ended for running long.
constexpr float LoopingDuration = 10000.0f;
// A one-shot sound still playing this many times its duration after it started is ended.
constexpr float OverrunFactor = 2.5f;
constexpr float UnlimitedDistance = 2097152.0f;

bool FloatsDiffer(float A, float B) { return A != B && !std::isnan(A) && !std::isnan(B); }

float TransitionAlpha(double Now, double Start, double End) {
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
    InteriorVolumeAlpha = TransitionAlpha(Now, TransitionStart, InteriorVolumeEnd);
    InteriorLPFAlpha = TransitionAlpha(Now, TransitionStart, InteriorLPFEnd);
    ExteriorVolumeAlpha = TransitionAlpha(Now, TransitionStart, ExteriorVolumeEnd);
    ExteriorLPFAlpha = TransitionAlpha(Now, TransitionStart, ExteriorLPFEnd);
}

FAudioDevice::~FAudioDevice() {
    // A back end shuts the device down while its hardware still exists; what is left here are
    // sounds of a device that never started.
    while (PlayingSounds.Num() > 0) EndPlayingSound(PlayingSounds.Last());
}

bool FAudioDevice::StartDevice() {
    if (bStarted) return true;
    bool bDeferStartupPrecache = false;
    if (GConfig) {
        GConfig->GetInt(TEXT("Audio"), TEXT("MaxChannels"), MaxChannels, GEngineIni);
        GConfig->GetInt(TEXT("Audio"), TEXT("CommonAudioPoolSize"), CommonAudioPoolSize, GEngineIni);
        GConfig->GetBool(TEXT("Audio"), TEXT("DeferStartupPrecache"), bDeferStartupPrecache, GEngineIni);
    }
    // Sound classes, the default base sound mix, sound groups, the effects manager and the
    // spatialization extension join the start-up with the sound assets and effects they need.
    if (!OpenHardware()) {
        ShutDownDevice();
        return false;
    }
    if (VoicePool.Num() == 0) {
        for (int32 Index = 0; Index < MaxChannels; ++Index) VoicePool.Add(CreateSoundSource());
    }
    ListenerList.Add(FListenerState());
    if (!bDeferStartupPrecache) PrepareAllWaves();
    bStarted = true;
    return true;
}

void FAudioDevice::PrepareAllWaves() { bStartupWavesPrepared = true; }

bool FAudioDevice::CheckCallResult(const char*, int32) { return true; }

void FAudioDevice::CapChannels(int32 Count) {
    if (Count < VoicePool.Num()) MaxChannels = Count;
}

void FAudioDevice::SetPausedVoices(bool bPaused) {
    for (FAudioVoice* Voice : VoicePool.GetVoices()) {
        FWavePlayback* Playback = Voice->GetBoundPlayback();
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
    if (bGameTicking != bGameWasTicking) SetPausedVoices(!bGameTicking);
    bGameWasTicking = bGameTicking;
    // Reverb, EQ and sound-mix fades advance here once the effects and mixes exist.
    for (FListenerState& Listener : ListenerList) Listener.UpdateAlphas(FApp::CurrentTime);

    if (VoicePool.Num() > 0) {
        for (FAudioVoice* Voice : VoicePool.GetVoices()) {
            if (Voice->GetBoundPlayback() && Voice->IsFinished()) Voice->Stop();
        }
        TArray<FWavePlayback*> Playbacks;
        CollectAudiblePlaybacks(Playbacks, bGameTicking);
        const int32 FirstAudible = FAudioVoicePool::RankAudible(Playbacks, MaxChannels);
        VoicePool.RetireStale(Playbacks, FirstAudible, TickCount);
        VoicePool.AssignVoices(Playbacks, FirstAudible, bGameTicking);
    }
    TickHardware();
}

void FAudioDevice::CollectAudiblePlaybacks(TArray<FWavePlayback*>& Out, bool bGameTicking) {
    // A copy: sounds end during the walk.
    const TArray<FPlayingSound*> Sounds = PlayingSounds;
    for (FPlayingSound* Sound : Sounds) {
        if (Sound->Duration < LoopingDuration && Sound->ElapsedTime > Sound->Duration * OverrunFactor) {
            EndPlayingSound(Sound);
            continue;
        }
        const float DeltaSeconds = (!bGameTicking && !Sound->IsUI()) ? 0.0f : float(FApp::DeltaTime);
        TickPlayingSound(*Sound, Out, DeltaSeconds);
    }
}

void FAudioDevice::TickPlayingSound(FPlayingSound& Sound, TArray<FWavePlayback*>& Out, float DeltaSeconds) {
    Sound.ElapsedTime += DeltaSeconds;
    if (Sound.ElapsedTime >= Sound.FadeEndTime) {
        Sound.FadeLevel = Sound.FadeTargetLevel;
    } else {
        Sound.FadeLevel += (Sound.FadeTargetLevel - Sound.FadeLevel) * DeltaSeconds / (Sound.FadeEndTime - Sound.ElapsedTime);
    }
    const float VolumeMultiplier = Sound.VolumeMultiplier * Sound.FadeLevel * GlobalVolumeScale *
                                   ((Sound.Flags & FPlayingSound::TraceBlocked) ? 0.5f : 1.0f);
    Sound.Flags |= FPlayingSound::NothingPlaying;
    const bool bFadedOut = (Sound.Flags & FPlayingSound::StopAfterFade) && Sound.FadeEndTime < Sound.ElapsedTime;
    if (!bFadedOut) {
        for (FWavePlayback* Playback : Sound.Playbacks) {
            if (Playback->IsDone()) continue;
            Playback->VolumeMultiplier = VolumeMultiplier;
            Out.Add(Playback);
            Sound.Flags &= ~FPlayingSound::NothingPlaying;
        }
    }
    if (Sound.Flags & FPlayingSound::NothingPlaying) EndPlayingSound(&Sound);
}

void FAudioDevice::AdmitPlayingSound(const FPlayingSound& Sound) {
    FPlayingSound* Owned = new FPlayingSound(Sound);
    for (FWavePlayback* Playback : Owned->Playbacks) Playback->OwnerSound = Owned;
    PlayingSounds.Add(Owned);
}

void FAudioDevice::EndPlayingSound(FPlayingSound* Sound) {
    for (FWavePlayback* Playback : Sound->Playbacks) {
        if (FAudioVoice* Voice = VoicePool.FindVoice(Playback)) Voice->Stop();
        delete Playback;
    }
    Sound->Playbacks.Empty();
    PlayingSounds.Remove(Sound);
    delete Sound;
}

void FAudioDevice::SilenceAll(bool bIncludeUISounds) {
    for (int32 Index = PlayingSounds.Num() - 1; Index >= 0; --Index) {
        FPlayingSound* Sound = PlayingSounds[Index];
        bool bEnd = bIncludeUISounds;
        if (!bEnd && !Sound->IsUI()) {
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
        FPlayingSound* Sound = PlayingSounds[Index];
        if (Sound->SurvivesFlushing()) {
            bSomeSurvived = true;
        } else if (!World || !Sound->World || Sound->World == World) {
            // A sound of no world counts as one of a world that is gone.
            EndPlayingSound(Sound);
        }
    }
    ResetListeners();
    // Activated reverbs are cleared here (bClearActivatedReverb) once reverb exists.
    (void)bClearActivatedReverb;
    if (World) return;
    for (FAudioVoice* Voice : VoicePool.GetVoices()) {
        const FWavePlayback* Playback = Voice->GetBoundPlayback();
        const bool bKeep = bSomeSurvived && Playback && Playback->OwnerSound && Playback->OwnerSound->SurvivesFlushing();
        if (!bKeep) Voice->Stop();
    }
}

void FAudioDevice::PlaceListener(int32 Index, const FTransform& InTransform, float DeltaSeconds,
                                 const void* AudioVolume, const FInteriorSettings& Settings) {
    const FTransform Transform = IsValidListenerTransform(InTransform) ? InTransform : FTransform();
    if (Index >= ListenerList.Num()) ListenerList.SetNum(Index + 1);
    FListenerState& Listener = ListenerList[Index];
    const FVector Moved = Transform.GetTranslation() - Listener.Transform.GetTranslation();
    Listener.Velocity = DeltaSeconds > 0.0f ? Moved / DeltaSeconds : FVector(0.0f, 0.0f, 0.0f);
    Listener.Transform = Transform;
    if (AudioVolume == Listener.CurrentAudioVolume && Settings.Equals(Listener.InteriorSettings)) return;

    // Leaving for the world's settings fades by the times of the volume being left.
    const FInteriorSettings& Times = Settings.bIsWorldSettings ? Listener.InteriorSettings : Settings;
    const double Now = FApp::CurrentTime;
    Listener.TransitionStart = Now;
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
        if (FVector::DistSquared(Listener.Transform.GetTranslation(), Location) < MaxDistanceSquared) return true;
    }
    return false;
}

void FAudioDevice::ShutDownDevice() {
    HaltWorldSounds(nullptr, true);
    // Sounds that survive flushing do not survive the device.
    while (PlayingSounds.Num() > 0) EndPlayingSound(PlayingSounds.Last());
    VoicePool.Empty();
    CloseHardware();
    bStarted = false;
}
