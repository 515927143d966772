// The engine's on-screen statistics: one entry per stat the engine offers (frame rate, unit
// times, hitches, memory, AI counts, colours, levels, sounds), with the toggle that runs when its
// STAT command is given. Which stats are shown is kept by the viewport client; the engine owns
// the table. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Math/Color.h"
#include "UObject/NameTypes.h"

class UEngine;
class UGameViewportClient;
class UWorld;

// A stat's toggle: (world, viewport client, the command text after the stat's name); the answer
// is the STAT command's.
using FEngineStatToggleFunction = bool (UEngine::*)(UWorld* World, UGameViewportClient* ViewportClient, const TCHAR* Stream);

struct FEngineStatEntry {
    // "STAT_FPS"
    FName StatName;
    // The name without "STAT_", as typed after "STAT".
    FName CommandName;
    FString CommandNameString;
    FName CategoryName;
    FString DescriptionString;
    // Whether the stat has something to draw; drawing itself belongs to the canvas side.
    bool bHasRender = false;
    FEngineStatToggleFunction ToggleFunction = nullptr;
    bool bIsRHS = false;
};

// Bits of the sound list's display flags (STAT SOUNDS).
namespace EStatSoundFlags {
enum Type : int32 {
    Debug = 1,
    SortByDistance = 2,
    SortByClass = 4,
    SortByName = 8,
    SortByWavesNum = 16,
    SortDisabled = 32,
    LongNames = 64,
};
} // namespace EStatSoundFlags

// The display flags "STAT SOUNDS <Args>" asks for: "debug", "longnames" and "sort=..." add
// their bits (an unknown or missing sort gives SortDisabled); a leading "off" gives 0.
int32 ParseStatSoundFlags(const TCHAR* Args);

// ---- What the stats show (the canvas draws it) ----
// The frame-rate lines' colour: red below 20 frames a second, yellow below 29.5, else green.
FColor FrameRateStatColor(float FramesPerSecond);
// The colour of an AI count line: green up to 12, then from green toward red, red from 20.
FColor AICountStatColor(int32 Count);

// The hitches STAT HITCHES lists: the last 20 frames that took longer than the hitch threshold,
// each shown for 4.2 seconds.
struct FHitchHistory {
    static constexpr int32 Capacity = 20;
    static constexpr double ShowSeconds = 4.2;
    // One frame: Now in seconds, the frame's duration Now minus the previous call's time.
    // Records the frame when its duration exceeds ThresholdSeconds; the first call only starts
    // the clock.
    void RecordFrame(double Now, float ThresholdSeconds);
    // The entries still shown at Now, newest first: durations in seconds.
    TArray<float> VisibleHitches(double Now) const;
    // The colour of a hitch: green up to 0.2 s, yellow up to 0.3 s, red above.
    static FColor HitchColor(float Seconds);

    float Durations[Capacity] = {};
    double Stamps[Capacity] = {};
    int32 Count = 0;
    int32 Next = 0;
    double LastTime = 0.0;
};
