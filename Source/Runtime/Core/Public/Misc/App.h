// Process-wide answers about the running application.
#pragma once

#include "CoreTypes.h"

class FString;

struct FApp {
    // The date the core was built: a three-letter English month, the day and the year, separated
    // by spaces ("Jul 27 2015"; a day below 10 is padded with a space).
    static FString GetBuildDate();

    // Whether work should be spread over threads (ParallelFor runs serially when it is not):
    // false with the switch "onethread", without multithreading ("nothreading"), or on fewer
    // than 2 cores. Decided on the first call after the command line is set, then cached; before
    // that no switch can have been given, so the answer leaves the switches out and is not
    // cached. Any thread.
    static bool ShouldUseThreading();

    // The volume multiplier the audio device applies (1 at start); the message pump sets it to 1
    // while this process has the foreground window, else to the unfocused multiplier. Game thread.
    static float VolumeMultiplier;
    // "UnfocusedVolumeMultiplier" of section "Audio" of the engine ini, read on the first call
    // with a configuration and cached; 0 when the key is missing.
    static float GetUnfocusedVolumeMultiplier();

    // Whether this is an installed run: true unless the command line holds "NotInstalled".
    // Cached from the first call after the command line is set (before that the answer is true
    // and not cached). Any thread.
    static bool IsInstalled();
    // Whether the engine itself is installed: true for an installed run; otherwise, for the
    // installed Skiff build, true unless "NotInstalledEngine" is given; otherwise only with
    // "InstalledEngine". Cached like IsInstalled.
    static bool IsEngineInstalled();

    // The engine's clock, in seconds, advanced once per frame by the engine object's time
    // update: the time of the current and of the previous frame, and the difference the frame
    // ticks with. Game thread.
    static double CurrentTime;
    static double LastTime;
    static double DeltaTime;
    // The step of a run with the switch "UseFixedTimeStep" (1/30 s).
    static double FixedDeltaTime;
};

// True while the process runs a commandlet instead of the game; decided by pre-initialisation
// from the command line, false until then.
extern bool GIsRunningCommandlet;
