#include "Win32Threads.h"
#include "Win32Time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {
// If creation failed, the destructor still calls CloseHandle, which returns FALSE on a null
// handle, as the last test shows.
struct FEventHandle {
    FEventHandle(bool bManual, bool bInitial) : Handle(CreateEventW(nullptr, bManual, bInitial, nullptr)) {}
    ~FEventHandle() { CloseHandle(Handle); }
    HANDLE Handle;
};
} // namespace

TEST(Win32Events, ManualResetStaysSignalledUntilReset) {
    FEventHandle Event(true, false);
    ASSERT_NE(Event.Handle, nullptr);
    EXPECT_EQ(WaitForSingleObject(Event.Handle, 0), WAIT_TIMEOUT);
    SetEvent(Event.Handle);
    EXPECT_EQ(WaitForSingleObject(Event.Handle, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(Event.Handle, INFINITE), WAIT_OBJECT_0);
    ResetEvent(Event.Handle);
    EXPECT_EQ(WaitForSingleObject(Event.Handle, 0), WAIT_TIMEOUT);
}

TEST(Win32Events, AutoResetReleasesOneWaitAndClears) {
    FEventHandle Event(false, true);
    EXPECT_EQ(WaitForSingleObject(Event.Handle, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(Event.Handle, 0), WAIT_TIMEOUT);
    SetEvent(Event.Handle);
    SetEvent(Event.Handle); // a second set while signalled does not count twice
    EXPECT_EQ(WaitForSingleObject(Event.Handle, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(Event.Handle, 0), WAIT_TIMEOUT);
}

// The 50 ms pause lets all three threads block before SetEvent. One of them consumes the signal
// and the other two time out after 300 ms, so every join ends and Woken is exactly 1.
TEST(Win32Events, AutoResetWakesExactlyOneOfSeveralWaiters) {
    FEventHandle Event(false, false);
    std::atomic<int> Woken{0};
    std::vector<std::thread> Waiters;
    for (int i = 0; i < 3; ++i) {
        Waiters.emplace_back([&] {
            if (WaitForSingleObject(Event.Handle, 300) == WAIT_OBJECT_0) ++Woken;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SetEvent(Event.Handle);
    for (auto& Waiter : Waiters) Waiter.join();
    EXPECT_EQ(Woken.load(), 1);
}

TEST(Win32Events, ManualResetWakesEveryWaiter) {
    FEventHandle Event(true, false);
    std::atomic<int> Woken{0};
    std::vector<std::thread> Waiters;
    for (int i = 0; i < 3; ++i) {
        Waiters.emplace_back([&] {
            // With INFINITE, a missed wake hangs the test rather than failing it.
            if (WaitForSingleObject(Event.Handle, INFINITE) == WAIT_OBJECT_0) ++Woken;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(Event.Handle);
    for (auto& Waiter : Waiters) Waiter.join();
    EXPECT_EQ(Woken.load(), 3);
}

TEST(Win32Events, TimedWaitTimesOutAfterRoughlyTheTimeGiven) {
    FEventHandle Event(false, false);
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(Event.Handle, 60), WAIT_TIMEOUT);
    const auto Elapsed = std::chrono::steady_clock::now() - Start;
    EXPECT_GE(Elapsed, std::chrono::milliseconds(60));
    // The upper bound only catches a wait that ignores its timeout.
    EXPECT_LT(Elapsed, std::chrono::milliseconds(2000));
}

TEST(Win32Events, TimedWaitEndsEarlyWhenSet) {
    FEventHandle Event(false, false);
    std::thread Setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetEvent(Event.Handle);
    });
    const auto Start = std::chrono::steady_clock::now();
    // The setter signals after about 20 ms. A return well before the 10000 ms timeout shows the
    // wait ended on the signal.
    EXPECT_EQ(WaitForSingleObject(Event.Handle, 10000), WAIT_OBJECT_0);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(5000));
    Setter.join();
}

TEST(Win32Events, BadHandlesAndNamedEventsFail) {
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_EQ(SetEvent(nullptr), FALSE);
    EXPECT_EQ(CloseHandle(nullptr), FALSE);
    // A name makes creation return null: only unnamed events are supported.
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"Shared"), nullptr);
}
