#include "HAL/PlatformTime.h"

#include "Containers/Ticker.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/ThreadSingleton.h"

#include "TestPrograms.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace {

// Keeps the calling thread busy for the given time.
void Spin(std::chrono::milliseconds Duration) {
    const auto Until = std::chrono::steady_clock::now() + Duration;
    volatile uint64 Counter = 0;
    while (std::chrono::steady_clock::now() < Until) Counter = Counter + 1;
}

// Day of the week of a date (0 = Sunday), by Sakamoto's method.
int32 DayOfWeekOf(int32 Year, int32 Month, int32 Day) {
    static const int32 Offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (Month < 3) Year -= 1;
    return (Year + Year / 4 - Year / 100 + Year / 400 + Offsets[Month - 1] + Day) % 7;
}

} // namespace

TEST(PlatformTime, SecondsAndCyclesMeasureElapsedTimeFromAnOffset) {
    EXPECT_DOUBLE_EQ(FPlatformTime::GetSecondsPerCycle(), 1e-7);
    timespec Monotonic;
    clock_gettime(CLOCK_MONOTONIC, &Monotonic);
    const double Start = FPlatformTime::Seconds();
    EXPECT_NEAR(Start, 16777216.0 + double(Monotonic.tv_sec) + double(Monotonic.tv_nsec) * 1e-9, 0.5);
    const uint32 StartCycles = FPlatformTime::Cycles();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double Elapsed = FPlatformTime::Seconds() - Start;
    // Taken as uint32, the difference is right across a wrap of the low 32 bits as well.
    const uint32 ElapsedCycles = FPlatformTime::Cycles() - StartCycles;
    EXPECT_GE(Elapsed, 0.049);
    EXPECT_LT(Elapsed, 5.0);
    EXPECT_NEAR(double(ElapsedCycles) * FPlatformTime::GetSecondsPerCycle(), Elapsed, 0.01);
    EXPECT_EQ(uint32(0x00000010u - 0xFFFFFFF0u), 0x20u);
}

TEST(PlatformTime, SleepCountsItsTimeAsIdleAndSleepWithoutStatsDoesNot) {
    FThreadIdleStats* Stats = FThreadIdleStats::Get();
    uint32 Before = Stats->Waits;
    FPlatformProcess::Sleep(0.003f);
    EXPECT_GE(uint32(Stats->Waits - Before), 25000u) << "3 ms in 100 ns cycles";
    // Below a millisecond the thread only gives up its time slice, and that is counted too.
    Before = Stats->Waits;
    const uint32 StartCycles = FPlatformTime::Cycles();
    FPlatformProcess::Sleep(0.0005f);
    EXPECT_LE(uint32(Stats->Waits - Before), uint32(FPlatformTime::Cycles() - StartCycles));
    Before = Stats->Waits;
    FPlatformProcess::SleepWithoutStats(0.002f);
    EXPECT_EQ(Stats->Waits, Before);
}

TEST(PlatformTime, CpuUsageIsTheProcessShareOfTheLastInterval) {
    FPlatformTime::UpdateCPUTime(0.0f);
    std::vector<std::thread> Workers;
    for (int32 Index = 0; Index < 2; ++Index) Workers.emplace_back([] { Spin(std::chrono::milliseconds(300)); });
    for (std::thread& Worker : Workers) Worker.join();
    // The core ticker measures a quarter second after it starts ticking.
    FCoreTicker::Get().Tick(0.3f);
    const FCPUTime Busy = FPlatformTime::GetCPUTime();
    // Two busy threads: up to 200 % of one processor, less on a crowded machine.
    EXPECT_GT(Busy.PercentOfOneCore, 25.0f);
    EXPECT_LT(Busy.PercentOfOneCore, 100.0f * float(FPlatformMisc::NumberOfCoresIncludingHyperthreads()) + 20.0f);
    EXPECT_FLOAT_EQ(Busy.PercentOfAllCores, Busy.PercentOfOneCore / float(FPlatformMisc::NumberOfCoresIncludingHyperthreads()));

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    FPlatformTime::UpdateCPUTime(0.0f);
    EXPECT_LT(FPlatformTime::GetCPUTime().PercentOfOneCore, Busy.PercentOfOneCore / 2.0f) << "an idle interval";
}

TEST(PlatformTime, LocalTimeIsUtcMovedByTheZoneAndWeeksStartOnSunday) {
    int32 Utc[8], Local[8];
    {
        FwTestPrograms::FScopedEnvironment Zone("TZ", "FWT-5"); // five hours east of UTC, no summer time
        tzset();
        for (int32 Attempt = 0; Attempt < 3; ++Attempt) {
            FPlatformTime::UtcTime(Utc[0], Utc[1], Utc[2], Utc[3], Utc[4], Utc[5], Utc[6], Utc[7]);
            FPlatformTime::SystemTime(Local[0], Local[1], Local[2], Local[3], Local[4], Local[5], Local[6], Local[7]);
            if (Utc[5] == Local[5]) break; // both within one minute
        }
    }
    tzset();
    EXPECT_EQ(Local[4], (Utc[4] + 5) % 24);
    EXPECT_EQ(Local[5], Utc[5]);
    for (const int32* Time : {Utc, Local}) {
        EXPECT_GE(Time[0], 2024);
        EXPECT_TRUE(Time[1] >= 1 && Time[1] <= 12);
        EXPECT_EQ(Time[2], DayOfWeekOf(Time[0], Time[1], Time[3]));
        EXPECT_TRUE(Time[7] >= 0 && Time[7] < 1000);
    }
}
