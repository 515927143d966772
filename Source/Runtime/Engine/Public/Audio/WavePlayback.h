// The record of one wave that a playing sound wants heard now, and the playing sound's flags the
// voice scheduling reads. Only the members the scheduling uses are here so far; the playing
// sound's per-tick update fills the rest of both records.
#pragma once

#include "CoreTypes.h"

enum ELoopMode : int32 {
    LOOP_Never = 0,
    LOOP_Notifying = 1,
    LOOP_Endless = 2,
};

struct FPlayingSound {
    enum : uint32 {
        ShouldRemainActiveIfDropped = 1u << 3,
        IsUISound = 1u << 13,
    };
    uint32 Flags = (1u << 1) | (1u << 8);

    bool RemainsActiveIfDropped() const { return (Flags & ShouldRemainActiveIfDropped) != 0; }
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

    FPlayingSound* OwnerSound = nullptr;
    float SortPriority = 0.0f;
    ELoopMode LoopMode = LOOP_Never;
    uint8 PlaybackFlags = 0;
    uint8 ClassFlags = Reverb;

    bool IsUISound() const { return (ClassFlags & IsUISoundClass) != 0; }
    bool IsDone() const { return (PlaybackFlags & Done) != 0; }
    void SetDone(bool bDone) { PlaybackFlags = bDone ? (PlaybackFlags | Done) : (PlaybackFlags & ~Done); }
};
