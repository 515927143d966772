// The platform-independent half of sound output: the playing sounds, the listeners and the
// voices a back end makes. Once a frame the device turns its playing sounds into wave playbacks,
// keeps the most important on its voices and stops the rest. A back end derives from it and
// fills the hardware operations. Game thread only; one object, never copied.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Math/Transform.h"
#include "Audio/AudioVoicePool.h"

class FAudioVoice;
struct FPlayingSound;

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
    // Copies the sound in and takes ownership of its wave playbacks.
    void AdmitPlayingSound(const FPlayingSound& Sound);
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
    // Lowers MaxChannels to Count when Count is below the number of voices.
    virtual void CapChannels(int32 Count);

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

    TArray<FListenerState> ListenerList;

private:
    void CollectAudiblePlaybacks(TArray<FWavePlayback*>& Out, bool bGameTicking);
    // Moves the playing sound on by DeltaSeconds and offers the playbacks it wants heard; ends
    // it when it has none.
    void TickPlayingSound(FPlayingSound& Sound, TArray<FWavePlayback*>& Out, float DeltaSeconds);
    void SetPausedVoices(bool bPaused);
    void ResetListeners();

    FAudioVoicePool VoicePool;
    uint64 TickCount = 0;
    bool bGameWasTicking = true;
    bool bStartupWavesPrepared = false;
    bool bStarted = false;
    TArray<FPlayingSound*> PlayingSounds;
};
