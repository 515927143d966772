/*
 * Checks ParallelFor against a running task graph. Serial cases must run in index order on the
 * calling thread, and larger loops must call each index exactly once. Slow bodies must spread over
 * more than one thread but no more than the workers plus the caller, and nested calls and calls
 * from a worker or an unattached thread must finish. FCallLog is the shared record of per-index
 * counts and calling threads, read only after the loop returns. A death test runs a child process
 * with the one-thread switch and checks that the loop stays serial there.
 */
#include "Async/ParallelFor.h"
#include "Async/TaskGraphInterfaces.h"
#include "HAL/ConsoleManager.h"
#include "HAL/PlatformTLS.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/OutputDevice.h"
#include "TaskGraphTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using ParallelForTest = FTaskGraphFixture;

// Counts calls per index and the threads that made them.
struct FCallLog {
    // Each index gets its own atomic counter starting at zero; a vector of atomics cannot be
    // resized, so its size is fixed here.
    explicit FCallLog(int32 Num) : Calls(Num) {}
    // The counter is bumped atomically without the lock; only the std::set insert needs the mutex,
    // since concurrent inserts into a set are not allowed; Index must lie in [0, Num).
    void Record(int32 Index) {
        ++Calls[Index];
        std::lock_guard<std::mutex> Lock(Mutex);
        Threads.insert(FPlatformTLS::GetCurrentThreadId());
    }
    // A missed index (count 0) and a repeated one (count 2) both fail; an empty log passes.
    bool EachCalledOnce() const {
        for (const std::atomic<int32>& Count : Calls) {
            if (Count != 1) return false;
        }
        return true;
    }
    std::vector<std::atomic<int32>> Calls;
    std::mutex Mutex;
    std::set<uint32> Threads;
};

// These cases cover zero and one item without forcing, and forced single-thread runs of 1 and 500
// items; the body writes a plain vector, so it relies on every call staying serial.
TEST_F(ParallelForTest, SerialCasesRunInOrderOnTheCaller) {
    struct FCase {
        int32 Num;
        bool bForceSingleThread;
    };
    const uint32 Caller = FPlatformTLS::GetCurrentThreadId();
    for (const FCase& Case : {FCase{0, false}, FCase{1, false}, FCase{1, true}, FCase{500, true}}) {
        std::vector<int32> Order;
        bool bOnCaller = true;
        ParallelFor(Case.Num, [&](int32 Index) {
            Order.push_back(Index);
            // Latches false from the first call made on another thread.
            bOnCaller = bOnCaller && FPlatformTLS::GetCurrentThreadId() == Caller;
        }, Case.bForceSingleThread);
        // ASSERT stops the case before Order could be indexed past its end.
        ASSERT_EQ(int32(Order.size()), Case.Num);
        for (int32 Index = 0; Index < Case.Num; ++Index) EXPECT_EQ(Order[Index], Index);
        EXPECT_TRUE(bOnCaller);
    }
}

TEST_F(ParallelForTest, EveryIndexIsCalledExactlyOnce) {
    // Sizes run from two items up to 100000, so both small and large splits are covered.
    for (int32 Num : {2, 3, 1000, 100000}) {
        FCallLog Log(Num);
        ParallelFor(Num, [&](int32 Index) { Log.Record(Index); });
        EXPECT_TRUE(Log.EachCalledOnce()) << Num;
    }
}

TEST_F(ParallelForTest, SlowBodiesAreSharedWithTheWorkers) {
    // With threading off only the caller could run bodies, so the thread-count checks below could
    // not pass.
    if (!FApp::ShouldUseThreading()) GTEST_SKIP() << "threading is off on this machine";
    const int32 Num = 64;
    FCallLog Log(Num);
    ParallelFor(Num, [&](int32 Index) {
        Log.Record(Index);
        // The 2 ms sleep makes 64 calls take about 128 ms serially, giving workers time to take
        // items.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    EXPECT_TRUE(Log.EachCalledOnce());
    EXPECT_GT(Log.Threads.size(), 1u);
    // The upper bound is every worker plus the calling thread.
    EXPECT_LE(int32(Log.Threads.size()), GetTaskGraph()->GetWorkerCount() + 1);
}

TEST_F(ParallelForTest, NestedLoopsComplete) {
    FHangWatchdog Watchdog("nested ParallelFor");
    constexpr int32 Outer = 40;
    constexpr int32 Inner = 200;
    // Slot OuterIndex * Inner + InnerIndex gives each pair its own counter; for example, outer 3
    // and inner 5 map to 605 of the 8000 slots.
    std::vector<std::atomic<int32>> Counts(Outer * Inner);
    ParallelFor(Outer, [&](int32 OuterIndex) {
        ParallelFor(Inner, [&](int32 InnerIndex) { ++Counts[OuterIndex * Inner + InnerIndex]; });
    });
    for (const std::atomic<int32>& Count : Counts) ASSERT_EQ(Count.load(), 1);
}

TEST_F(ParallelForTest, RunsFromWorkersAndUnattachedThreads) {
    FHangWatchdog Watchdog("ParallelFor off the game thread");
    FCallLog FromWorker(300);
    FCallLog FromOutside(300);
    // One loop starts from a task on any worker thread, and the other from a std::thread that is
    // never attached to the task graph.
    FTaskGraphEventRef Task = LaunchTask(ENamedThreads::AnyThread, [&](int32) {
        ParallelFor(300, [&](int32 Index) { FromWorker.Record(Index); });
    });
    std::thread Outside([&] { ParallelFor(300, [&](int32 Index) { FromOutside.Record(Index); }); });
    // Both callers must finish before the logs are read, and before the logs leave scope.
    GetTaskGraph()->WaitForEvents(MakeEventArray({Task}));
    Outside.join();
    EXPECT_TRUE(FromWorker.EachCalledOnce());
    EXPECT_TRUE(FromOutside.EachCalledOnce());
}

TEST_F(ParallelForTest, ConsoleCommandRunsTheExercise) {
    struct FLines : FOutputDevice {
        void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines.push_back(Text); }
        std::vector<std::u16string> Lines;
    } Device;
    FHangWatchdog Watchdog("TestParallelFor");
    // The lower-case command name is accepted and prints nothing to the device.
    EXPECT_TRUE(FConsoleManager::Get().ProcessUserConsoleInput(TEXT("testparallelfor"), Device, nullptr));
    EXPECT_TRUE(Device.Lines.empty());
    // A trailing "?" prints only the single help line compared below.
    EXPECT_TRUE(FConsoleManager::Get().ProcessUserConsoleInput(TEXT("TestParallelFor ?"), Device, nullptr));
    EXPECT_EQ(Device.Lines, std::vector<std::u16string>{u"HELP for 'TestParallelFor':\nSimple test of ParallelFor."});
}

// Runs in a child process started with "-onethread"; exits 0 when ParallelFor stays serial.
int RunParallelForWithOneThread() {
    // The switch must be set before ShouldUseThreading is asked; exit codes 1, 2 and 3 tell which
    // check failed.
    FCommandLine::Set(TEXT("-log -onethread"));
    if (FApp::ShouldUseThreading()) return 1;
    StartupTaskGraph(8);
    GetTaskGraph()->AttachCurrentThread(ENamedThreads::GameThread);
    const uint32 Caller = FPlatformTLS::GetCurrentThreadId();
    std::vector<int32> Order;
    bool bOnCaller = true;
    ParallelFor(100, [&](int32 Index) {
        Order.push_back(Index);
        bOnCaller = bOnCaller && FPlatformTLS::GetCurrentThreadId() == Caller;
    });
    // The task graph is shut down before any result is judged, so every return path leaves it
    // stopped.
    ShutdownTaskGraph();
    if (!bOnCaller || Order.size() != 100) return 2;
    for (int32 Index = 0; Index < 100; ++Index) {
        if (Order[Index] != Index) return 3;
    }
    return 0;
}

TEST(ParallelForOneThreadTest, OneThreadSwitchMakesItSerial) {
    // With the threadsafe style, gtest re-executes the test binary for the child, so the child's
    // command line and task graph do not touch the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The helper's return value becomes the exit code, which must be 0; the empty pattern accepts
    // any stderr output.
    EXPECT_EXIT(std::exit(RunParallelForWithOneThread()), ::testing::ExitedWithCode(0), "");
}

} // namespace
