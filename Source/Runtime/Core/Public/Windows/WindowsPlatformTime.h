// The Windows platform's clocks over the performance counter. Readings are lock-free and may
// be taken on any thread.
#pragma once

#include "CoreTypes.h"

struct FWindowsPlatformTime {
    // Reads the counter frequency and returns Seconds(). Runs once during static
    // initialisation (the result is the engine's start time, GStartTime); Seconds() before it
    // reads the offset alone.
    static double InitTiming();
    // The counter in seconds plus 16777216.0 (2^24): readings start near 16.8 million, so use
    // differences of readings.
    static double Seconds();
    // The low 32 bits of the performance counter. Wraps; take differences as uint32.
    static uint32 Cycles();
    static double GetSecondsPerCycle() { return SecondsPerCycle; }

private:
    static double SecondsPerCycle;
};
