#include "Win32Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// The owner enters three times, counting the successful TryEnter. Other threads are therefore shut
// out until the third Leave.
TEST(Win32CriticalSection, OwnerMayEnterAgainAndOthersWaitUntilLastLeave) {
    CRITICAL_SECTION Section;
    ASSERT_EQ(InitializeCriticalSectionAndSpinCount(&Section, 4000), TRUE);
    EnterCriticalSection(&Section);
    EnterCriticalSection(&Section);
    EXPECT_EQ(TryEnterCriticalSection(&Section), TRUE);

    // Uses a fresh thread because the owner's own TryEnter would succeed recursively.
    auto OtherThreadCanEnter = [&] {
        BOOL bEntered = FALSE;
        std::thread Other([&] {
            bEntered = TryEnterCriticalSection(&Section);
            if (bEntered) LeaveCriticalSection(&Section);
        });
        Other.join();
        return bEntered == TRUE;
    };
    EXPECT_FALSE(OtherThreadCanEnter());
    LeaveCriticalSection(&Section);
    LeaveCriticalSection(&Section);
    EXPECT_FALSE(OtherThreadCanEnter()); // still held once
    LeaveCriticalSection(&Section);
    EXPECT_TRUE(OtherThreadCanEnter());
    DeleteCriticalSection(&Section);
}

// Reading and writing Counter are separate steps. Without exclusion, increments would be lost and
// the total would fall below 4 × 20000 = 80000.
TEST(Win32CriticalSection, SerialisesUpdatesFromSeveralThreads) {
    CRITICAL_SECTION Section;
    InitializeCriticalSectionAndSpinCount(&Section, 4000);
    long Counter = 0;
    std::vector<std::thread> Threads;
    for (int t = 0; t < 4; ++t) {
        Threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                EnterCriticalSection(&Section);
                const long Seen = Counter;
                Counter = Seen + 1;
                LeaveCriticalSection(&Section);
            }
        });
    }
    for (auto& Thread : Threads) Thread.join();
    EXPECT_EQ(Counter, 80000);
    DeleteCriticalSection(&Section);
}

TEST(Win32CriticalSection, WaitersThatStoppedSpinningAreWokenByTheLastLeave) {
    // The owner keeps the section far longer than the spin lasts, so both waiters go to sleep;
    // each leave must wake one of them, or the join below never returns.
    CRITICAL_SECTION Section;
    InitializeCriticalSectionAndSpinCount(&Section, 4000);
    EnterCriticalSection(&Section);
    EnterCriticalSection(&Section);
    std::atomic<int> Entered{0};
    std::vector<std::thread> Waiters;
    for (int t = 0; t < 2; ++t) {
        Waiters.emplace_back([&] {
            EnterCriticalSection(&Section);
            ++Entered;
            LeaveCriticalSection(&Section);
        });
    }
    // 200 ms is far longer than the spin lasts, so both waiters are asleep when the first Leave
    // arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Entered, 0);
    LeaveCriticalSection(&Section);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Entered, 0); // still held once
    LeaveCriticalSection(&Section);
    for (auto& Waiter : Waiters) Waiter.join();
    EXPECT_EQ(Entered, 2);
    DeleteCriticalSection(&Section);
}
