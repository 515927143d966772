// The record of one wave that a playing sound wants heard now, and the playing sound that owns
// such records. A playing sound of a sound asset has its sound parse itself into playbacks every
// tick; one admitted without a sound (its playbacks made by the caller) offers those that have
// not finished. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Audio/SoundAttenuation.h"
#include "Containers/Array.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "UObject/NameTypes.h"
#include "UObject/WeakObjectPtr.h"

class USoundBase;
class USoundClass;
class USoundWave;

enum ELoopMode : int32 {
    LOOP_Never = 0,
    LOOP_Notifying = 1,
    LOOP_Endless = 2,
};

// The decoded samples of a wave: interleaved 16-bit PCM. Stands in for the sound wave asset,
// whose decoded data is what a voice plays.
struct FWaveSamples {
    TArray<int16> Pcm;
    int32 NumChannels = 0;
    int32 SampleRate = 0;
};

struct FWavePlayback;

// One named parameter handed to a sound's instances; a name occurs once in a list.
struct FAudioComponentParam {
    FName ParamName;
    float FloatParam = 0.0f;
    bool BoolParam = false;
    int32 IntParam = 0;
    USoundWave* SoundWaveParam = nullptr;
};

struct FPlayingSound {
    enum : uint32 {
        TraceBlocked = 1u << 0,
        AllowSpatialization = 1u << 1,
        UsesAttenuation = 1u << 2,
        ShouldRemainActiveIfDropped = 1u << 3,
        StopAfterFade = 1u << 4,
        NothingPlaying = 1u << 5,
        RadioDecided = 1u << 6,
        RadioOn = 1u << 7,
        HasLocation = 1u << 8,
        SurvivesFlush = 1u << 10,
        IsUISound = 1u << 13,
    };

    FPlayingSound() = default;
    // Ending a playing sound deletes its playbacks (FAudioDevice::EndPlayingSound).
    FPlayingSound(const FPlayingSound&) = default;
    FPlayingSound& operator=(const FPlayingSound&) = default;

    uint32 Flags = (1u << 1) | (1u << 8);
    float ElapsedTime = 0.0f;
    // The sound's duration in seconds; 10000 and above loop without end.
    float Duration = 10000.0f;
    float FadeLevel = 1.0f;
    float FadeTargetLevel = 1.0f;
    float FadeEndTime = -1.0f;
    float VolumeMultiplier = 1.0f;
    float PitchMultiplier = 1.0f;
    float HighFrequencyGainMultiplier = 1.0f;
    // Seconds into the sound to start at; cleared once time advances.
    float PendingStartTime = 0.0f;
    // Ranks sounds for subtitles; kept for the callers that set it.
    float Priority = 0.0f;
    // The world that plays it; null for sounds of no world. Compared, never dereferenced.
    const void* World = nullptr;
    // Null for a sound admitted with its playbacks made by the caller.
    USoundBase* Sound = nullptr;
    // The UAudioComponent that started it; told when the sound ends or is refused.
    FWeakObjectPtr AudioComponent;
    // Used in place of the sound's own class.
    USoundClass* SoundClassOverride = nullptr;
    FTransform Transform;
    FVector PreviousLocation = FVector(0.0f, 0.0f, 0.0f);
    FAttenuationSettings AttenuationSettings;
    TArray<FAudioComponentParam> InstanceParameters;
    // Owned once the device admitted the sound.
    TArray<FWavePlayback*> Playbacks;

    // The playback a sound's node made under Key, or null.
    FWavePlayback* LookupWavePlayback(uint64 Key) const;
    // Find-or-append by name; the none name is ignored.
    void SetFloatParameter(FName Name, float Value);
    void SetBoolParameter(FName Name, bool Value);
    void SetIntParameter(FName Name, int32 Value);
    void SetWaveParameter(FName Name, USoundWave* Value);
    // False for the none name or a name not set.
    bool FindFloatParameter(FName Name, float& OutValue) const;
    bool FindBoolParameter(FName Name, bool& OutValue) const;
    bool FindIntParameter(FName Name, int32& OutValue) const;
    bool FindWaveParameter(FName Name, USoundWave*& OutValue) const;
    FAudioComponentParam* FindOrAddParameter(FName Name);

    bool RemainsActiveIfDropped() const { return (Flags & ShouldRemainActiveIfDropped) != 0; }
    bool IsUI() const { return (Flags & IsUISound) != 0; }
    bool SurvivesFlushing() const { return (Flags & SurvivesFlush) != 0; }
};

struct FWavePlayback {
    enum : uint8 {
        RadioOn = 1u << 0,
        Done = 1u << 2,
        HooksCalled = 1u << 3,
        Spatialised = 1u << 4,
    };
    enum : uint8 {
        UsesEQ = 1u << 0,
        IsUISoundClass = 1u << 1,
        IsMusic = 1u << 2,
        Reverb = 1u << 3,
        CenterChannelOnly = 1u << 4,
    };

    // The samples to play when the playback was made without a sound wave.
    const FWaveSamples* Wave = nullptr;
    // The wave the playback plays; its device prepares the samples when a voice binds it.
    USoundWave* SoundWave = nullptr;
    USoundClass* SoundClass = nullptr;
    // Tells the playbacks of one playing sound apart (the node and wave that made it).
    uint64 NodeKey = 0;
    FPlayingSound* OwnerSound = nullptr;
    float Volume = 0.0f;
    float VolumeMultiplier = 1.0f;
    float SortPriority = 0.0f;
    float VoiceCenterChannelVolume = 0.0f;
    float RadioFilterVolume = 0.0f;
    float RadioFilterVolumeThreshold = 0.0f;
    float StereoBleed = 0.0f;
    float LFEBleed = 0.0f;
    ELoopMode LoopMode = LOOP_Never;
    // Seconds into the wave to start at; negative: from the start.
    float StartOffset = -1.0f;
    int32 SpatializationAlgorithm = 0;
    uint8 OutputTarget = 0;
    uint8 PlaybackFlags = 0;
    uint8 ClassFlags = Reverb;
    float HFGainLevel = 1.0f;
    float Pitch = 0.0f;
    FVector Velocity = FVector(0.0f, 0.0f, 0.0f);
    FVector Location = FVector(0.0f, 0.0f, 0.0f);
    float OmniRadius = 0.0f;

    float GetActualVolume() const { return Volume * VolumeMultiplier; }
    bool IsUISound() const { return (ClassFlags & IsUISoundClass) != 0; }
    bool IsSpatialised() const { return (PlaybackFlags & Spatialised) != 0; }
    bool IsDone() const { return (PlaybackFlags & Done) != 0; }
    void SetDone(bool bDone) { PlaybackFlags = bDone ? (PlaybackFlags | Done) : (PlaybackFlags & ~Done); }
};
