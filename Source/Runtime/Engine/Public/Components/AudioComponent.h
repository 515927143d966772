// UAudioComponent: plays one sound at its place in the world. A play request becomes one playing
// sound handed to the world's audio device, which owns it from then on; the component finds it
// again through the device to forward fades, volume, parameters and its moves, and hears from
// the device when it ends. Game thread only.
#pragma once

#include "Audio/SoundAttenuation.h"
#include "Audio/WavePlayback.h"
#include "Components/SceneComponent.h"
#include "Delegates/MulticastDelegate.h"
#include "UObject/ScriptDelegates.h"

class FAudioDevice;
class USoundBase;
class USoundClass;
class UAudioComponent;

using FOnAudioFinished = TMulticastScriptDelegate<void()>;
using FOnAudioFinishedNative = TMulticastDelegate<void(UAudioComponent*)>;

class UAudioComponent : public USceneComponent {
    DECLARE_OBJECT_CLASS(UAudioComponent, USceneComponent)
public:
    enum : uint32 {
        SubtitlesSuppressed = 1u << 0,
        // The playing sound gets no transform and the component's moves are not forwarded.
        WithoutLocation = 1u << 1,
        // A flush of the world's sounds leaves the playing sound on.
        SurvivesFlushFlag = 1u << 2,
    };

    explicit UAudioComponent(const FObjectInitializer& Initializer);

    // ---- Script-callable ----
    void Play(float StartTime = 0.0f) { StartPlayback(StartTime, 0.0f, 1.0f); }
    void FadeIn(float FadeInDuration, float FadeVolumeLevel = 1.0f, float StartTime = 0.0f) {
        StartPlayback(StartTime, FadeInDuration, FadeVolumeLevel);
    }
    // Fades to FadeVolumeLevel over the duration (seconds), then the sound ends; a duration of 0
    // or less stops at once. Nothing while not playing.
    void FadeOut(float FadeOutDuration, float FadeVolumeLevel);
    // Ends the playing sound; the device's completion notice clears IsPlaying.
    void Stop();
    bool IsPlaying() const { return bIsActive; }
    void AdjustVolume(float AdjustVolumeDuration, float AdjustVolumeLevel);
    // Also while not playing: the override is stored for later plays.
    void AdjustAttenuation(const FAttenuationSettings& InAttenuationSettings);
    // Restarts playback with the new sound when playing.
    void SetSound(USoundBase* NewSound);
    // Drops the volume modulation range (both bounds 1.0).
    void SetVolumeMultiplier(float NewVolumeMultiplier);
    void SetPitchMultiplier(float NewPitchMultiplier);
    void SetUISound(bool bInUISound);
    void SetFloatParameter(FName InName, float InFloat);
    void SetBoolParameter(FName InName, bool InBool);
    void SetIntParameter(FName InName, int32 InInt);
    void SetWaveParameter(FName InName, USoundWave* InWave);

    // ---- Code only ----
    // The one road into playback: stops a playing sound first, then hands a new one to the
    // device. Nothing without a sound, engine, device, or in a world that does not allow audio.
    void StartPlayback(float StartTime, float FadeInDuration, float FadeVolumeLevel);
    // From the device when the playing sound ended (bFailedToStart false) or was refused.
    void NotifyPlaybackCompleted(bool bFailedToStart);
    // Null without an engine audio registry.
    FAudioDevice* GetAudioDevice() const;
    // The override when set, else the attenuation asset's, else the sound's; null for none.
    const FAttenuationSettings* ResolveAttenuationSettings() const;

    void Activate(bool bReset = false) override;
    void Deactivate() override;
    void OnUnregister() override;
    void OnWorldTransformChanged(bool bSkipPhysicsMove) override;
    FString GetDetailedInfoText() const override;

    // ---- Record ----
    USoundBase* Sound = nullptr;
    TArray<FAudioComponentParam> InstanceParameters;
    USoundClass* SoundClassOverride = nullptr;
    uint32 bAutoDestroy : 1 = 0;
    uint32 bStopWhenOwnerDestroyed : 1 = 1;
    uint32 bShouldRemainActiveIfDropped : 1 = 0;
    uint32 bAllowSpatialization : 1 = 1;
    uint32 bOverrideAttenuation : 1 = 0;
    uint32 bIsUISound : 1 = 0;
    float PitchModulationMin = 1.0f;
    float PitchModulationMax = 1.0f;
    float VolumeModulationMin = 1.0f;
    float VolumeModulationMax = 1.0f;
    float VolumeMultiplier = 1.0f;
    float PitchMultiplier = 1.0f;
    float HighFrequencyGainMultiplier = 1.0f;
    USoundAttenuation* AttenuationSettings = nullptr;
    FAttenuationSettings AttenuationOverrides;
    FOnAudioFinished OnAudioFinished;
    FOnAudioFinishedNative NativeAudioFinished;
    uint32 PlaybackFlags = 0;
    float ActiveSoundPriority = 0.0f;

private:
    // The playing sound this component started, on its device; null when there is none.
    FPlayingSound* FindLiveSound() const;
    FAudioComponentParam& FindOrAddParameter(FName Name);
};
