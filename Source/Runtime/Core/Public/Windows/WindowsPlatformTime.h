// The Windows platform's clocks over the performance counter, the process's CPU usage and the
// calendar time. Readings are lock-free and may be taken on any thread; the CPU usage is
// updated by the thread that ticks the core ticker, and a reader may see the update before.
#pragma once

#include "CoreTypes.h"

// The process's CPU time over the last measured interval.
struct FCPUTime {
    FCPUTime(float InPercentOfAllCores, float InPercentOfOneCore)
        : PercentOfAllCores(InPercentOfAllCores), PercentOfOneCore(InPercentOfOneCore) {}

    // Percent of all logical processors together (100: every one busy).
    float PercentOfAllCores;
    // Percent of one processor; above 100 when the process uses more than one.
    float PercentOfOneCore;
};

struct FWindowsPlatformTime {
    // Reads the counter frequency, registers UpdateCPUTime on the core ticker every 0.25 s and
    // returns Seconds(). Runs once during static initialisation (the result is the engine's
    // start time, GStartTime); Seconds() before it reads the offset alone.
    static double InitTiming();
    // The counter in seconds plus 16777216.0 (2^24): readings start near 16.8 million, so use
    // differences of readings.
    static double Seconds();
    // The low 32 bits of the performance counter. Wraps; take differences as uint32.
    static uint32 Cycles();
    static double GetSecondsPerCycle() { return SecondsPerCycle; }

    // Measures the process's CPU use since the last update that saw new CPU time (the first: since
    // the process started). DeltaTime is not used. Always true, so the ticker keeps calling it.
    static bool UpdateCPUTime(float DeltaTime);
    // The last measurement: 0 until the first update.
    static FCPUTime GetCPUTime();

    // The local and the universal (UTC) calendar time: month 1-12, day of week 0 (Sunday) to 6,
    // day 1-31, milliseconds 0-999.
    static void SystemTime(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec,
                           int32& MSec);
    static void UtcTime(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec,
                        int32& MSec);

private:
    static double SecondsPerCycle;
};
