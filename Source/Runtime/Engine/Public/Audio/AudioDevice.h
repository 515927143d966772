// The platform-independent half of sound output: the playing sounds, the listeners and the
// voices a back end makes. Once a frame the device turns its playing sounds into wave playbacks,
// keeps the most important on its voices and stops the rest. A back end derives from it and
// fills the hardware operations. Game thread only; one object, never copied.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Math/Transform.h"
#include "Audio/AudioVoicePool.h"
#include "Audio/ReverbEffect.h"
#include "Audio/SoundClass.h"
#include "Containers/Map.h"
#include "UObject/NameTypes.h"

class FAudioEffectsManager;
class FAudioVoice;
class AActor;
class FReferenceCollector;
class ICompressedAudioInfo;
class USoundAttenuation;
class USoundBase;
class UAudioComponent;
class USoundMix;
class USoundWave;
class UWorld;
struct FPlayingSound;
struct FWaveSamples;

// Where a sound mix is in its life on one device.
struct FSoundMixState {
    enum EPhase : int32 { Waiting, Rising, Holding, Falling, Expired };

    bool bIsBase = false;
    int32 PushCount = 0;
    int32 PassivePushCount = 0;
    // Application times (seconds); -1: none.
    double BeginTime = -1.0;
    double FadeInBegin = -1.0;
    double FadeInEnd = -1.0;
    double FadeOutBegin = -1.0;
    double MixEnd = -1.0;
    float Level = 0.0f;
    EPhase Phase = Waiting;
};

// A reverb a script activated under a tag.
struct FActivatedReverb {
    FReverbSettings ReverbSettings;
    float Priority = 0.0f;
};

// Fades between the interior settings of the audio volumes a listener passes through.
struct FInteriorSettings {
    bool bIsWorldSettings = false;
    float ExteriorVolume = 1.0f;
    float ExteriorTime = 0.5f;
    float ExteriorLPF = 1.0f;
    float ExteriorLPFTime = 0.5f;
    float InteriorVolume = 1.0f;
    float InteriorTime = 0.5f;
    float InteriorLPF = 1.0f;
    float InteriorLPFTime = 0.5f;

    // Same world flag and no float differing; a NaN never counts as different.
    bool Equals(const FInteriorSettings& Other) const;
};

struct FListenerState {
    FTransform Transform;
    FVector Velocity = FVector(0.0f, 0.0f, 0.0f);
    FInteriorSettings InteriorSettings;
    // The audio volume the listener is in; compared, never dereferenced.
    const void* CurrentAudioVolume = nullptr;
    // Application times (seconds) of the current interior transition.
    double TransitionStart = 0.0;
    double InteriorVolumeEnd = 0.0;
    double ExteriorVolumeEnd = 0.0;
    double InteriorLPFEnd = 0.0;
    double ExteriorLPFEnd = 0.0;
    float InteriorVolumeAlpha = 0.0f;
    float InteriorLPFAlpha = 0.0f;
    float ExteriorVolumeAlpha = 0.0f;
    float ExteriorLPFAlpha = 0.0f;

    // The four interpolation factors at application time Now.
    void UpdateAlphas(double Now);
};

class FAudioDevice {
public:
    FAudioDevice() = default;
    virtual ~FAudioDevice();
    FAudioDevice(const FAudioDevice&) = delete;
    FAudioDevice& operator=(const FAudioDevice&) = delete;

    // Reads the "Audio" configuration, opens the hardware and makes MaxChannels voices. True
    // once started (again: nothing is done); false when the hardware does not open, after the
    // device was shut down.
    bool StartDevice();
    // The frame's update; bGameTicking false while the game is paused (only UI sounds go on).
    void TickDevice(bool bGameTicking);
    // Copies the sound in and takes ownership of its wave playbacks. At its sound's limit of
    // concurrent instances another instance gives way by the sound's rule, or the new one is
    // refused (its audio component is told it failed to start).
    void AdmitPlayingSound(const FPlayingSound& Sound);
    // The first playing sound started by Component, or null.
    FPlayingSound* FindPlayingSoundOfComponent(const UAudioComponent* Component) const;
    // Ends the sound FindPlayingSoundOfComponent finds, if any.
    void StopComponentSound(const UAudioComponent* Component);
    // A new audio component for Sound in Actor (or the transient package), registered with World
    // and playing when bPlay (it then destroys itself when done). Null without a sound or engine,
    // for an actor pending kill, or when Location is given and no listener of the world's device
    // is within the sound's audible range there.
    static UAudioComponent* SpawnSoundComponent(USoundBase* Sound, UWorld* World, AActor* Actor, bool bPlay,
                                                bool bStopWhenOwnerDestroyed, const FVector* Location = nullptr,
                                                USoundAttenuation* AttenuationSettings = nullptr);
    // Ends every sound playing Wave, appending their audio components (that still exist) first.
    void StopSoundsOfWave(const USoundWave* Wave, TArray<UAudioComponent*>& OutComponents);
    // Stops the sound's voices, deletes its playbacks and removes it; Sound is deleted.
    void EndPlayingSound(FPlayingSound* Sound);
    // Ends the sounds of World, of a world that is gone, or of every world when World is null;
    // sounds that survive flushing go on. The listeners start over.
    void HaltWorldSounds(const void* World, bool bClearActivatedReverb);
    // Ends every playing sound, or every one but those that are UI sounds.
    virtual void SilenceAll(bool bIncludeUISounds);
    // An invalid transform (not finite, rotation not normalised) places the listener at the
    // identity. Grows the listener list as needed.
    void PlaceListener(int32 Index, const FTransform& Transform, float DeltaSeconds, const void* AudioVolume,
                       const FInteriorSettings& Settings);
    bool IsAudibleFromAnyListener(const FVector& Location, float MaxDistance) const;
    // Ends every sound, closes the hardware and deletes the voices.
    void ShutDownDevice();
    // Keeps alive what the device plays and applies: the sounds, their classes and waves, the
    // known mixes and the active reverb effect. Reported slots are copies: the device's own
    // pointers are never cleared by the collector.
    void ReportReferencedObjects(FReferenceCollector& Collector) const;
    // Lowers MaxChannels to Count when Count is below the number of voices.
    virtual void CapChannels(int32 Count);

    // ---- Waves (AudioDeviceWaves.cpp) ----
    // Decides how Wave is decoded and decodes what is played decoded. A wave whose data cannot
    // be decoded becomes DTYPE_Invalid with no channels and a warning naming it.
    void PrepareWave(USoundWave* Wave, bool bSynchronous = true, bool bTrackMemory = false);
    // The samples a voice plays for Wave, preparing it first; null (with a warning naming the
    // wave) when there are none to play. Owned by the wave.
    const FWaveSamples* GetPlayableSamples(USoundWave* Wave);
    // The format name of the compressed data this device plays.
    virtual FName GetRuntimeFormat(const USoundWave* Wave) const;
    virtual bool CanDecodeCompressed(const USoundWave* Wave) const { return true; }
    // A new decoder for Wave's compressed data (owned by the caller); null when none fits.
    virtual ICompressedAudioInfo* MakeCompressedInfo(const USoundWave* Wave) const;

    // ---- Sound classes and mixes (AudioDeviceMixes.cpp) ----
    // A class seen for the first time (and its parents) gets the default properties until the
    // next recompute.
    void AddSoundClass(USoundClass* SoundClass);
    void RemoveSoundClass(USoundClass* SoundClass);
    // Each class's own properties, combined down the class tree and scaled by the active mixes.
    void RecomputeClassProperties();
    // Null for a class the device does not know.
    const FSoundClassProperties* GetSoundClassCurrentProperties(USoundClass* SoundClass) const;
    void PushSoundMixModifier(USoundMix* Mix, bool bIsPassive = false);
    void PopSoundMixModifier(USoundMix* Mix, bool bIsPassive = false);
    // False for null or the current base mix.
    bool SetBaseSoundMix(USoundMix* Mix);
    void ClearSoundMixModifiers();
    // Removes every trace of Mix (state, base mix, passive list, EQ).
    void DropSoundMix(USoundMix* Mix);
    // Null for a mix the device does not know.
    const FSoundMixState* GetSoundMixState(const USoundMix* Mix) const;

    // ---- Reverb ----
    void ActivateReverbEffect(UReverbEffect* ReverbEffect, FName TagName, float Priority, float Volume, float FadeTime);
    void DeactivateReverbEffect(FName TagName);
    // An activated reverb of priority above the listener's volume's wins over the volume's own.
    void ApplyListenerReverb(const void* AudioVolume, float VolumePriority, const FReverbSettings& VolumeSettings);
    FAudioEffectsManager* GetEffects() const { return EffectsUnit; }

    int32 GetMaxChannels() const { return MaxChannels; }
    uint64 GetTickCount() const { return TickCount; }
    bool IsStarted() const { return bStarted; }
    const TArray<FListenerState>& GetListeners() const { return ListenerList; }
    const TArray<FPlayingSound*>& GetPlayingSounds() const { return PlayingSounds; }
    const FAudioVoicePool& GetVoicePool() const { return VoicePool; }
    FAudioVoicePool& GetVoicePool() { return VoicePool; }

    // Values a caller may set before StartDevice when the configuration lacks them.
    int32 MaxChannels = 0;
    int32 CommonAudioPoolSize = 0;
    float GlobalVolumeScale = 1.0f;
    uint32 RegistryHandle = 0xFFFFFFFFu;
    // Set by the registry for a device that is not the active one: its voices output nothing.
    bool bMuted = false;

protected:
    // Each platform call's result, by the call's name; false makes the caller give up that step.
    virtual bool CheckCallResult(const char* CallName, int32 Result);
    virtual bool OpenHardware() { return true; }
    virtual void CloseHardware() {}
    // At the end of every tick.
    virtual void TickHardware() {}
    // A new voice of the back end, owned by the device.
    virtual FAudioVoice* CreateSoundSource() = 0;
    // Prepares every wave in memory ahead of playing; waves are decoded when they are made until
    // the sound assets exist, so only the record of it is kept.
    virtual void PrepareAllWaves();
    virtual FAudioEffectsManager* MakeEffectsManager();

    TArray<FListenerState> ListenerList;

private:
    void CollectAudiblePlaybacks(TArray<FWavePlayback*>& Out, bool bGameTicking);
    // Moves the playing sound on by DeltaSeconds and offers the playbacks it wants heard; ends
    // it when it has none.
    void TickPlayingSound(FPlayingSound& Sound, TArray<FWavePlayback*>& Out, float DeltaSeconds);
    void SetPausedVoices(bool bPaused);
    void ResetListeners();
    int32 FindNearestListener(const FVector& Location) const;
    // The instance of Sound's sound that gives way to NewSound, or null.
    FPlayingSound* ChooseSoundToReplace(const FPlayingSound& NewSound) const;

    // Mixes (AudioDeviceMixes.cpp).
    void BeginSoundMix(USoundMix* Mix, FSoundMixState& State);
    void RetriggerSoundMix(USoundMix* Mix, FSoundMixState& State);
    // False when the mix was removed.
    bool ReleaseSoundMixIfUnused(USoundMix* Mix);
    void UpdateEQAfterMixEnds(USoundMix* Mix);
    void ApplyClassAdjusters(USoundMix* Mix, float Weight);
    void TickSoundMixes();
    void RefreshPassiveMixes(const TArray<FWavePlayback*>& Playbacks, int32 FirstAudible);
    void RecomputeTopActivatedReverb();

    TMap<USoundClass*, FSoundClassProperties> ClassStates;
    TMap<USoundMix*, FSoundMixState> MixStates;
    USoundMix* CurrentBaseMix = nullptr;
    TArray<USoundMix*> LastPassiveMixes;
    TMap<FName, FActivatedReverb> ActivatedReverbs;
    FName TopActivatedReverb;
    bool bHasTopActivatedReverb = false;
    FAudioEffectsManager* EffectsUnit = nullptr;

    FAudioVoicePool VoicePool;
    uint64 TickCount = 0;
    bool bGameWasTicking = true;
    bool bStartupWavesPrepared = false;
    bool bStarted = false;
    TArray<FPlayingSound*> PlayingSounds;
};

// The device that plays World's sounds: the one its handle names, else the engine's main
// device; null without an engine audio registry.
FAudioDevice* GetAudioDeviceForWorld(const UWorld* World);
