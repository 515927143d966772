/*
 * Tests pooled synchronisation events, the scoped event and the idle-time accounting of waits.
 * Events come from FPlatformProcess::GetSyncEventFromPool as manual or auto reset, and each test
 * hands its events back. The pool gives out the most recently returned event first, which two
 * tests check. Idle time is read from the calling thread's FThreadIdleStats, and the tests compare
 * its Waits counter before and after a wait.
 */
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadSingleton.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(SyncEvents, WaitWithZeroTimeOnUnsignalledEventFailsAtOnce) {
    for (bool bManual : {false, true}) {
        FEvent* Event = FPlatformProcess::GetSyncEventFromPool(bManual);
        ASSERT_NE(Event, nullptr);
        EXPECT_EQ(Event->IsManualReset(), bManual);
        const auto Start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Event->Wait(0));
        // Half a second is only a loose bound, to catch a wait that blocks.
        EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(500));
        FPlatformProcess::ReturnSyncEventToPool(Event);
    }
}

TEST(SyncEvents, ManualResetStaysSignalledAutoResetClearsItself) {
    FEvent* Manual = FPlatformProcess::GetSyncEventFromPool(true);
    Manual->Trigger();
    EXPECT_TRUE(Manual->Wait(0));
    EXPECT_TRUE(Manual->Wait(0));
    Manual->Reset();
    EXPECT_FALSE(Manual->Wait(0));

    FEvent* Auto = FPlatformProcess::GetSyncEventFromPool(false);
    Auto->Trigger();
    EXPECT_TRUE(Auto->Wait(0));
    // The first successful wait consumed the auto-reset signal.
    EXPECT_FALSE(Auto->Wait(0));
    FPlatformProcess::ReturnSyncEventToPool(Manual);
    FPlatformProcess::ReturnSyncEventToPool(Auto);
}

TEST(SyncEvents, PooledManualResetEventComesBackNotSignalled) {
    FEvent* Event = FPlatformProcess::GetSyncEventFromPool(true);
    Event->Trigger();
    FPlatformProcess::ReturnSyncEventToPool(Event);
    FEvent* Again = FPlatformProcess::GetSyncEventFromPool(true);
    EXPECT_EQ(Again, Event); // the pool is a stack: the event just returned comes out first
    // The event went back to the pool while signalled, yet it comes out reset.
    EXPECT_FALSE(Again->Wait(0));
    FPlatformProcess::ReturnSyncEventToPool(Again);
    FPlatformProcess::ReturnSyncEventToPool(nullptr); // ignored
}

TEST(SyncEvents, TriggerFromAnotherThreadWakesTheWaiter) {
    FEvent* Event = FPlatformProcess::GetSyncEventFromPool(false);
    std::thread Trigger([&] {
        // The delay lets the main thread usually be blocked in Wait before Trigger runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Event->Trigger();
    });
    EXPECT_TRUE(Event->Wait());
    Trigger.join();
    FPlatformProcess::ReturnSyncEventToPool(Event);
}

TEST(SyncEvents, WaitsAreChargedToTheWaitingThreadUnlessIgnored) {
    FEvent* Event = FPlatformProcess::GetSyncEventFromPool(false);
    FThreadIdleStats* Stats = FThreadIdleStats::Get();
    // The stats object belongs to the calling thread.
    EXPECT_EQ(Stats->ThreadId, FPlatformTLS::GetCurrentThreadId());

    uint32 Before = Stats->Waits;
    // The second argument, true, keeps this wait out of the stats.
    EXPECT_FALSE(Event->Wait(30, true));
    EXPECT_EQ(Stats->Waits, Before);

    Before = Stats->Waits;
    EXPECT_FALSE(Event->Wait(30));
    // 30 ms at 10 MHz is 300000 counts.
    EXPECT_GE(Stats->Waits - Before, 290000u);
    FPlatformProcess::ReturnSyncEventToPool(Event);
}

TEST(SyncEvents, ScopedEventAlreadyTriggeredReturnsAtOnceAndGoesBackToThePool) {
    FEvent* Used = nullptr;
    const auto Start = std::chrono::steady_clock::now();
    {
        // At the end of the scope the event is waited on and then returned to the pool, and the
        // checks below expect both.
        FScopedSyncEvent Scoped;
        Used = Scoped.Get();
        ASSERT_NE(Used, nullptr);
        EXPECT_FALSE(Used->IsManualReset());
        Used->Trigger();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(500));
    FEvent* Next = FPlatformProcess::GetSyncEventFromPool(false);
    EXPECT_EQ(Next, Used);
    EXPECT_FALSE(Next->Wait(0)); // the scope's wait consumed the signal
    FPlatformProcess::ReturnSyncEventToPool(Next);
}

TEST(SyncEvents, ScopedEventWaitsForTheTrigger) {
    std::atomic<bool> bDone{false};
    std::thread Worker;
    {
        FScopedSyncEvent Scoped;
        FEvent* Event = Scoped.Get();
        // Event is captured by value so the worker can use it after the scope ends; the scope's
        // end blocks until Trigger, so bDone is already set below.
        Worker = std::thread([&bDone, Event] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            bDone = true;
            Event->Trigger();
        });
    }
    EXPECT_TRUE(bDone.load());
    Worker.join();
}

TEST(IdleTime, SleepAndSpinWaitChargeTheWholeWaitOnce) {
    FThreadIdleStats* Stats = FThreadIdleStats::Get();
    uint32 Before = Stats->Waits;
    FPlatformProcess::Sleep(0.0005f); // under a millisecond: gives up the time slice
    // Any nonzero charge passes, because yielding can take very little time.
    EXPECT_GT(Stats->Waits - Before, 0u);

    Before = Stats->Waits;
    const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    int Tests = 0;
    SpinWaitUntil([&] {
        ++Tests;
        return std::chrono::steady_clock::now() >= Until;
    });
    const uint32 Charged = Stats->Waits - Before;
    EXPECT_GT(Tests, 1);
    // 20 ms at 10 MHz is 200000 counts, and 190000 leaves some slack.
    EXPECT_GE(Charged, 190000u);
    // 2 * 10000000 counts is two seconds.
    EXPECT_LT(Charged, 2u * 10000000u); // once, not once per test

    Before = Stats->Waits;
    // A condition that holds at the first test causes no wait and no charge.
    SpinWaitUntil([] { return true; });
    EXPECT_EQ(Stats->Waits, Before);
}
