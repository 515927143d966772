// The record of one wave that a playing sound wants heard now, and the playing sound that owns
// such records. Only the members the device and its voices use are here so far: until the sound
// assets exist a playing sound is admitted with its wave playbacks already made, and its update
// offers those that have not finished.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Math/Vector.h"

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

struct FPlayingSound {
    enum : uint32 {
        TraceBlocked = 1u << 0,
        ShouldRemainActiveIfDropped = 1u << 3,
        StopAfterFade = 1u << 4,
        NothingPlaying = 1u << 5,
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
    // The world that plays it; null for sounds of no world. Compared, never dereferenced.
    const void* World = nullptr;
    // Owned once the device admitted the sound.
    TArray<FWavePlayback*> Playbacks;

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

    const FWaveSamples* Wave = nullptr;
    FPlayingSound* OwnerSound = nullptr;
    float Volume = 0.0f;
    float VolumeMultiplier = 1.0f;
    float SortPriority = 0.0f;
    float VoiceCenterChannelVolume = 0.0f;
    float RadioFilterVolume = 0.0f;
    float StereoBleed = 0.0f;
    float LFEBleed = 0.0f;
    ELoopMode LoopMode = LOOP_Never;
    uint8 PlaybackFlags = 0;
    uint8 ClassFlags = Reverb;
    float HFGainLevel = 1.0f;
    float Pitch = 0.0f;
    FVector Location = FVector(0.0f, 0.0f, 0.0f);
    float OmniRadius = 0.0f;

    float GetActualVolume() const { return Volume * VolumeMultiplier; }
    bool IsUISound() const { return (ClassFlags & IsUISoundClass) != 0; }
    bool IsSpatialised() const { return (PlaybackFlags & Spatialised) != 0; }
    bool IsDone() const { return (PlaybackFlags & Done) != 0; }
    void SetDone(bool bDone) { PlaybackFlags = bDone ? (PlaybackFlags | Done) : (PlaybackFlags & ~Done); }
};
