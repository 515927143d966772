/*
 * Plays one sound per component through the audio device. StartPlayback builds an FPlayingSound
 * from the component's settings and hands it over, and NotifyPlaybackCompleted clears bIsActive
 * and may dispose the component. Setters store the value for later plays and also patch the live
 * sound that FindLiveSound returns, so changes reach a sound already playing. Restart paths clear
 * bAutoDestroy while stopping, so ending the old sound does not dispose the component.
 */
#include "Components/AudioComponent.h"

#include "Audio/AudioDevice.h"
#include "Audio/SoundBase.h"
#include "Engine/Engine.h"
#include "Math/MathUtility.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "World/World.h"

IMPLEMENT_OBJECT_CLASS(UAudioComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"PitchModulationMin", &UAudioComponent::PitchModulationMin);
    Builder.Property(u"PitchModulationMax", &UAudioComponent::PitchModulationMax);
    Builder.Property(u"VolumeModulationMin", &UAudioComponent::VolumeModulationMin);
    Builder.Property(u"VolumeModulationMax", &UAudioComponent::VolumeModulationMax);
    Builder.Property(u"VolumeMultiplier", &UAudioComponent::VolumeMultiplier);
    Builder.Property(u"PitchMultiplier", &UAudioComponent::PitchMultiplier);
    Builder.Property(u"HighFrequencyGainMultiplier", &UAudioComponent::HighFrequencyGainMultiplier);
}

UAudioComponent::UAudioComponent(const FObjectInitializer& Initializer) : USceneComponent(Initializer) {
    bAutoActivate = true;
}

FAudioDevice* UAudioComponent::GetAudioDevice() const {
    // No engine means no audio device, and every caller treats that as "nothing playing".
    if (!GEngine) return nullptr;
    return GetAudioDeviceForWorld(GetWorld());
}

FPlayingSound* UAudioComponent::FindLiveSound() const {
    FAudioDevice* Device = GetAudioDevice();
    return Device ? Device->FindPlayingSoundOfComponent(this) : nullptr;
}

const FAttenuationSettings* UAudioComponent::ResolveAttenuationSettings() const {
    // An explicit override wins, then the attenuation asset, then whatever the sound itself
    // applies; null means no attenuation.
    if (bOverrideAttenuation) return &AttenuationOverrides;
    if (AttenuationSettings) return &AttenuationSettings->Attenuation;
    return Sound ? Sound->GetAttenuationSettingsToApply() : nullptr;
}

void UAudioComponent::StartPlayback(float StartTime, float FadeInDuration, float FadeVolumeLevel) {
    UWorld* World = GetWorld();
    if (bIsActive) {
        // The old sound's end must not destroy the component that is about to play again.
        const bool bWasAutoDestroy = bAutoDestroy;
        bAutoDestroy = false;
        Stop();
        bAutoDestroy = bWasAutoDestroy;
    }
    // Nothing plays without a sound, in a world that disallows audio playback, or without an
    // engine or device.
    if (!Sound || (World && !World->AllowsAudioPlayback()) || !GEngine) return;
    FAudioDevice* Device = GetAudioDevice();
    if (!Device) return;

    FPlayingSound NewSound;
    NewSound.Sound = Sound;
    NewSound.World = World;
    NewSound.AudioComponent = this;
    NewSound.SoundClassOverride = SoundClassOverride;
    const float VolumeRandom = FMath::SeededRandom();
    const float PitchRandom = FMath::SeededRandom();
    // Each play draws a value between max and min. With min 0.9, max 1.1 and a random value of
    // 0.5, this gives 1.1 + 0.5 * (0.9 - 1.1) = 1.0, which is then scaled by VolumeMultiplier.
    NewSound.VolumeMultiplier = (VolumeModulationMax + VolumeRandom * (VolumeModulationMin - VolumeModulationMax)) * VolumeMultiplier;
    NewSound.PitchMultiplier = (PitchModulationMax + PitchRandom * (PitchModulationMin - PitchModulationMax)) * PitchMultiplier;
    NewSound.HighFrequencyGainMultiplier = HighFrequencyGainMultiplier;
    // Negative start times are clamped to 0.
    NewSound.PendingStartTime = StartTime > 0.0f ? StartTime : 0.0f;
    NewSound.Priority = ActiveSoundPriority;
    NewSound.Flags = 0;
    if (bShouldRemainActiveIfDropped) NewSound.Flags |= FPlayingSound::ShouldRemainActiveIfDropped;
    if (!(PlaybackFlags & WithoutLocation)) NewSound.Flags |= FPlayingSound::HasLocation;
    if (PlaybackFlags & SurvivesFlushFlag) NewSound.Flags |= FPlayingSound::SurvivesFlush;
    if (bIsUISound) NewSound.Flags |= FPlayingSound::IsUISound;
    // The transform is captured only for located sounds; UI and location-less sounds skip it.
    if (NewSound.Flags & FPlayingSound::HasLocation) NewSound.Transform = GetComponentTransform();
    if (bAllowSpatialization) {
        NewSound.Flags |= FPlayingSound::AllowSpatialization;
        // Attenuation applies only to spatialized sounds that resolve settings, and those settings
        // are copied by value, so later changes need AdjustAttenuation to reach the live sound.
        if (const FAttenuationSettings* Settings = ResolveAttenuationSettings()) {
            NewSound.Flags |= FPlayingSound::UsesAttenuation;
            NewSound.AttenuationSettings = *Settings;
        }
    }
    NewSound.InstanceParameters = InstanceParameters;
    NewSound.FadeTargetLevel = FadeVolumeLevel;
    // A fade-in starts silent and reaches FadeVolumeLevel at FadeInDuration; without one, playback
    // starts at the target level.
    if (FadeInDuration > 0.0f) {
        NewSound.FadeLevel = 0.0f;
        NewSound.FadeEndTime = FadeInDuration;
    } else {
        NewSound.FadeLevel = FadeVolumeLevel;
    }
    // Active before the hand-over, so that a refusal (reported from inside it) leaves the
    // component inactive rather than playing nothing for ever.
    bIsActive = true;
    Device->AdmitPlayingSound(NewSound);
}

void UAudioComponent::Stop() {
    // Does nothing when inactive or without an engine; bIsActive is not cleared here but in
    // NotifyPlaybackCompleted.
    if (!bIsActive || !GEngine) return;
    if (FAudioDevice* Device = GetAudioDevice()) Device->StopComponentSound(this);
}

void UAudioComponent::NotifyPlaybackCompleted(bool bFailedToStart) {
    bIsActive = false;
    // Finished callbacks fire only after a successful start, in a world, when some listener is
    // present; auto-destroy happens either way.
    if (!bFailedToStart && GetWorld() && (!OnAudioFinished.IsEmpty() || NativeAudioFinished.IsBound())) {
        OnAudioFinished.InvokeAll(nullptr);
        NativeAudioFinished.Broadcast(this);
    }
    if (bAutoDestroy) DisposeComponent(false);
}

void UAudioComponent::FadeOut(float FadeOutDuration, float FadeVolumeLevel) {
    if (!bIsActive) return;
    // A zero or negative duration stops the sound at once instead of fading.
    if (FadeOutDuration <= 0.0f) {
        Stop();
        return;
    }
    if (FPlayingSound* Live = FindLiveSound()) {
        Live->Flags |= FPlayingSound::StopAfterFade;
        Live->FadeTargetLevel = FadeVolumeLevel;
        // The end time is relative to the sound's elapsed time: 2.0 s elapsed plus a 1.5 s fade
        // ends at 3.5 s.
        Live->FadeEndTime = Live->ElapsedTime + FadeOutDuration;
    }
}

void UAudioComponent::AdjustVolume(float AdjustVolumeDuration, float AdjustVolumeLevel) {
    if (!bIsActive) return;
    FPlayingSound* Live = FindLiveSound();
    if (!Live) return;
    // Clearing StopAfterFade means this cancels a fade-out that is in progress.
    Live->Flags &= ~FPlayingSound::StopAfterFade;
    Live->FadeTargetLevel = AdjustVolumeLevel;
    if (AdjustVolumeDuration > 0.0f) {
        Live->FadeEndTime = Live->ElapsedTime + AdjustVolumeDuration;
    } else {
        // A zero duration jumps straight to the level, and -1 marks that no fade is running.
        Live->FadeLevel = AdjustVolumeLevel;
        Live->FadeEndTime = -1.0f;
    }
}

void UAudioComponent::AdjustAttenuation(const FAttenuationSettings& InAttenuationSettings) {
    bOverrideAttenuation = true;
    // Stored as an override, so later plays use it as well, not just the live sound.
    AttenuationOverrides = InAttenuationSettings;
    if (FPlayingSound* Live = FindLiveSound()) Live->AttenuationSettings = AttenuationOverrides;
}

void UAudioComponent::SetSound(USoundBase* NewSound) {
    // Restarts from time 0 only if a sound was playing; auto-destroy is held off so stopping the
    // old sound does not dispose the component.
    const bool bWasPlaying = bIsActive;
    const bool bWasAutoDestroy = bAutoDestroy;
    bAutoDestroy = false;
    Stop();
    Sound = NewSound;
    bAutoDestroy = bWasAutoDestroy;
    if (bWasPlaying) Play(0.0f);
}

void UAudioComponent::SetVolumeMultiplier(float NewVolumeMultiplier) {
    // Pinning both modulation bounds to 1 removes random variation from later plays: (1 + r * 0) *
    // multiplier equals the multiplier.
    VolumeModulationMin = VolumeModulationMax = 1.0f;
    VolumeMultiplier = NewVolumeMultiplier;
    if (FPlayingSound* Live = FindLiveSound()) Live->VolumeMultiplier = NewVolumeMultiplier;
}

void UAudioComponent::SetPitchMultiplier(float NewPitchMultiplier) {
    PitchModulationMin = PitchModulationMax = 1.0f;
    PitchMultiplier = NewPitchMultiplier;
    if (FPlayingSound* Live = FindLiveSound()) Live->PitchMultiplier = NewPitchMultiplier;
}

void UAudioComponent::SetUISound(bool bInUISound) {
    bIsUISound = bInUISound;
    if (FPlayingSound* Live = FindLiveSound()) {
        Live->Flags = bInUISound ? (Live->Flags | FPlayingSound::IsUISound) : (Live->Flags & ~FPlayingSound::IsUISound);
    }
}

FAudioComponentParam& UAudioComponent::FindOrAddParameter(FName Name) {
    // Linear search by name; otherwise a default entry is appended. The returned reference lasts
    // only until the array grows again.
    for (FAudioComponentParam& Param : InstanceParameters) {
        if (Param.ParamName == Name) return Param;
    }
    FAudioComponentParam& Added = InstanceParameters[InstanceParameters.AddDefaulted()];
    Added.ParamName = Name;
    return Added;
}

void UAudioComponent::SetFloatParameter(FName InName, float InFloat) {
    // None names are ignored. The value is stored for later plays and pushed to the live sound
    // only while active.
    if (InName.IsNone()) return;
    FindOrAddParameter(InName).FloatParam = InFloat;
    if (FPlayingSound* Live = bIsActive ? FindLiveSound() : nullptr) Live->SetFloatParameter(InName, InFloat);
}

void UAudioComponent::SetBoolParameter(FName InName, bool InBool) {
    if (InName.IsNone()) return;
    FindOrAddParameter(InName).BoolParam = InBool;
    if (FPlayingSound* Live = bIsActive ? FindLiveSound() : nullptr) Live->SetBoolParameter(InName, InBool);
}

void UAudioComponent::SetIntParameter(FName InName, int32 InInt) {
    if (InName.IsNone()) return;
    FindOrAddParameter(InName).IntParam = InInt;
    if (FPlayingSound* Live = bIsActive ? FindLiveSound() : nullptr) Live->SetIntParameter(InName, InInt);
}

void UAudioComponent::SetWaveParameter(FName InName, USoundWave* InWave) {
    if (InName.IsNone()) return;
    FindOrAddParameter(InName).SoundWaveParam = InWave;
    if (FPlayingSound* Live = bIsActive ? FindLiveSound() : nullptr) Live->SetWaveParameter(InName, InWave);
}

void UAudioComponent::Activate(bool bReset) {
    // Activation restarts playback from the beginning.
    if (bReset || ShouldActivate()) Play(0.0f);
}

void UAudioComponent::Deactivate() {
    if (!ShouldActivate()) Stop();
}

void UAudioComponent::OnUnregister() {
    USceneComponent::OnUnregister();
    // With an owner that does not ask to stop when destroyed, the sound keeps playing after
    // unregistering.
    if (!GetOwner() || bStopWhenOwnerDestroyed) Stop();
}

void UAudioComponent::OnWorldTransformChanged(bool bSkipPhysicsMove) {
    USceneComponent::OnWorldTransformChanged(bSkipPhysicsMove);
    // Only active, located sounds follow the component's transform.
    if (!bIsActive || (PlaybackFlags & WithoutLocation) || !GEngine) return;
    if (FPlayingSound* Live = FindLiveSound()) Live->Transform = GetComponentTransform();
}

// The sound's path, or "No_Sound" when no sound is set.
FString UAudioComponent::GetDetailedInfoText() const { return Sound ? Sound->GetPathString() : FString(u"No_Sound"); }
