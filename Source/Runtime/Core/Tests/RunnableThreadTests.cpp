/*
 * Tests thread creation and teardown, per-thread singleton objects, the game, loading and render
 * thread checks, FCriticalSection, and the mode where threading is switched off. FProbeRunnable
 * records in atomics which thread ran Init, whether Run and Exit happened, the CPU count seen in
 * Run and a spin counter. Each test drives Create, Kill, Suspend, priority changes or deletion
 * from the main thread and then reads those records. FRecord counts its own deletions, so the
 * singleton tests can tell when per-thread objects are cleaned up. RunWithoutThreading changes the
 * process command line, so it runs only inside a death-test child process.
 */
#include "HAL/CriticalSection.h"
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "HAL/Runnable.h"
#include "HAL/RunnableThread.h"
#include "HAL/ThreadSingleton.h"
#include "HAL/ThreadingBase.h"
#include "Misc/CommandLine.h"
#include "Win32Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// Fields written on the new thread are atomics because the test thread reads them while the
// runnable may still be running; the plain fields are set by the test before Create.
class FProbeRunnable : public FRunnable {
public:
    // The sleep makes Init last InitDelayMs, so a Create that returned before Init finished would
    // leave bInitDone false at the first test's check; returning bInitResult lets a test make Init
    // fail.
    bool Init() override {
        InitThreadId = FPlatformTLS::GetCurrentThreadId();
        std::this_thread::sleep_for(std::chrono::milliseconds(InitDelayMs));
        bInitDone = true;
        return bInitResult;
    }
    // CpusInRun is sampled before the loop so the affinity test can wait for it to turn nonzero;
    // with bSpin the loop counts until Stop sets bStop, and RunTailMs keeps Run alive after Stop
    // so deletion has to wait for it.
    uint32 Run() override {
        bRan = true;
        RunThread = FRunnableThread::GetRunnableThread();
        CpusInRun = SampleCpus();
        while (bSpin && !bStop) ++Spins;
        std::this_thread::sleep_for(std::chrono::milliseconds(RunTailMs));
        bRunReturned = true;
        return 5;
    }
    void Stop() override { bStop = true; }
    void Exit() override { bExited = true; }

    // A pid of 0 makes sched_getaffinity read the calling thread's mask, and CPU_COUNT counts the
    // CPUs set in it.
    static int SampleCpus() {
        cpu_set_t Set;
        sched_getaffinity(0, sizeof(Set), &Set);
        return CPU_COUNT(&Set);
    }

    int InitDelayMs = 0;
    int RunTailMs = 0;
    bool bInitResult = true;
    bool bSpin = false;
    std::atomic<uint32> InitThreadId{0};
    std::atomic<bool> bInitDone{false}, bRan{false}, bStop{false}, bExited{false}, bRunReturned{false};
    std::atomic<FRunnableThread*> RunThread{nullptr};
    std::atomic<int> CpusInRun{0};
    std::atomic<long> Spins{0};
};

// A per-thread object that reports its deletion.
std::atomic<int> GDeletedRecords{0};
// Each destruction bumps GDeletedRecords, so tests compare the counter before and after to see how
// many per-thread objects were freed.
struct FRecord : FTlsCleanupObject {
    ~FRecord() override { ++GDeletedRecords; }
};
FTlsCleanupObject* MakeRecord() { return new FRecord(); }
// The slot starts with TlsSlot 0, and the racing test below expects a nonzero slot once
// GetOrCreate has run.
FThreadSingletonSlot GRecordSlot = {0, &MakeRecord};

// Calls GetOrCreate twice on the thread so the test can check that the second call hands back the
// object made by the first.
class FSingletonRunnable : public FRunnable {
public:
    uint32 Run() override {
        Made = GRecordSlot.GetOrCreate();
        bSameOnSecondCall = GRecordSlot.GetOrCreate() == Made;
        return 0;
    }
    FTlsCleanupObject* Made = nullptr;
    bool bSameOnSecondCall = false;
};
} // namespace

// The 30 ms Init delay shows that Create does not return before Init has finished; with a null
// name the thread is expected to get the name "Unnamed VT4".
TEST(RunnableThread, CreateReturnsAfterInitOnTheNewThreadAndNamesIt) {
    FProbeRunnable Runnable;
    Runnable.InitDelayMs = 30;
    FRunnableThread* Thread = FRunnableThread::Create(&Runnable, nullptr);
    ASSERT_NE(Thread, nullptr);
    EXPECT_TRUE(Runnable.bInitDone.load());
    // Init ran on the created thread and not on the caller's, so the recorded id matches the new
    // thread's id and differs from the test thread's.
    EXPECT_EQ(Runnable.InitThreadId.load(), Thread->GetThreadID());
    EXPECT_NE(Thread->GetThreadID(), FPlatformTLS::GetCurrentThreadId());
    EXPECT_EQ(std::u16string(*Thread->GetThreadName()), u"Unnamed VT4");
    Thread->WaitForCompletion();
    EXPECT_TRUE(Runnable.bExited.load());
    EXPECT_EQ(Runnable.RunThread.load(), Thread); // the thread-local slot holds the object during Run
    delete Thread;
}

// Creates the thread with a 256 KiB stack and a name, then reads the name back by thread id; the
// 64-byte buffer holds the 17 characters plus the terminator.
TEST(RunnableThread, DebuggerLearnsTheFullName) {
    FProbeRunnable Runnable;
    Runnable.bSpin = true;
    FRunnableThread* Thread = FRunnableThread::Create(&Runnable, TEXT("TaskGraphThread 3"), 256 * 1024);
    ASSERT_NE(Thread, nullptr);
    char Name[64] = {};
    EXPECT_TRUE(StandInGetThreadName(Thread->GetThreadID(), Name, sizeof(Name)));
    EXPECT_STREQ(Name, "TaskGraphThread 3");
    delete Thread; // stops the runnable and waits
    // Run has returned by the time delete is done, so deletion joined the thread rather than only
    // signalling it.
    EXPECT_TRUE(Runnable.bRunReturned.load());
}

// When Init returns false the thread ends without calling Run or Exit, yet Create still returns a
// thread object that can be waited on and deleted.
TEST(RunnableThread, FailedInitEndsTheThreadButCreateStillReturnsIt) {
    FProbeRunnable Runnable;
    Runnable.bInitResult = false;
    FRunnableThread* Thread = FRunnableThread::Create(&Runnable, TEXT("Failing"));
    ASSERT_NE(Thread, nullptr);
    Thread->WaitForCompletion();
    EXPECT_FALSE(Runnable.bRan.load());
    EXPECT_FALSE(Runnable.bExited.load());
    delete Thread;
}

// Kill(false) calls Stop at once (bStop is already true) but does not join; the 50 ms tail keeps
// Run going afterwards, so the later delete is what has to wait.
TEST(RunnableThread, KillWithoutWaitStillLetsDeletionWaitForTheThread) {
    FProbeRunnable Runnable;
    Runnable.bSpin = true;
    Runnable.RunTailMs = 50; // keeps running after Stop
    FRunnableThread* Thread = FRunnableThread::Create(&Runnable, TEXT("Killed"), 32 * 1024);
    ASSERT_NE(Thread, nullptr);
    EXPECT_TRUE(Thread->Kill(false));
    EXPECT_TRUE(Runnable.bStop.load());
    delete Thread; // must not free the object while its thread still runs
    EXPECT_TRUE(Runnable.bRunReturned.load());
    EXPECT_TRUE(Runnable.bExited.load());
}

// Kill(true) returns only after the runnable's Exit has run.
TEST(RunnableThread, KillWithWaitJoins) {
    FProbeRunnable Runnable;
    Runnable.bSpin = true;
    FRunnableThread* Thread = FRunnableThread::Create(&Runnable, TEXT("Joined"));
    EXPECT_TRUE(Thread->Kill(true));
    EXPECT_TRUE(Runnable.bExited.load());
    delete Thread;
}

TEST(RunnableThread, SuspendPausesTheThreadUntilResumed) {
    FProbeRunnable Runnable;
    Runnable.bSpin = true;
    FRunnableThread* Thread = FRunnableThread::Create(&Runnable, TEXT("Suspended"));
    while (Runnable.Spins.load() == 0) std::this_thread::yield();
    Thread->Suspend(true);
    // Frozen is sampled after Suspend(true) returns; an unchanged count 30 ms later shows the
    // thread made no progress while suspended.
    const long Frozen = Runnable.Spins.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(Runnable.Spins.load(), Frozen);
    Thread->Suspend(false);
    while (Runnable.Spins.load() == Frozen) std::this_thread::yield();
    delete Thread;
}

TEST(RunnableThread, AffinityAndPriorityApplyToTheNewThread) {
    FProbeRunnable Runnable;
    Runnable.bSpin = true;
    // Stack size 0, BelowNormal priority and an affinity mask of 1, which allows a single CPU.
    FRunnableThread* Thread = FRunnableThread::Create(&Runnable, TEXT("Pinned"), 0, EThreadPriority::BelowNormal, 1);
    ASSERT_NE(Thread, nullptr);
    while (Runnable.CpusInRun.load() == 0) std::this_thread::yield();
    EXPECT_EQ(Runnable.CpusInRun.load(), 1);
    EXPECT_EQ(Thread->GetThreadPriority(), EThreadPriority::BelowNormal);
    const int ProcessNice = getpriority(PRIO_PROCESS, 0);
    // On Linux, getpriority with a thread id reads that thread's nice value; BelowNormal is
    // expected one step above the process's nice value.
    EXPECT_EQ(getpriority(PRIO_PROCESS, Thread->GetThreadID()), ProcessNice + 1);
    Thread->SetThreadPriority(EThreadPriority::Normal);
    EXPECT_EQ(Thread->GetThreadPriority(), EThreadPriority::Normal);
    // Going back up needs the privilege to raise priorities.
    if (geteuid() == 0) { EXPECT_EQ(getpriority(PRIO_PROCESS, Thread->GetThreadID()), ProcessNice); }
    delete Thread;
}

TEST(ThreadSingleton, ObjectsOfARunnableThreadAreDeletedWhenItEnds) {
    FSingletonRunnable Runnable;
    // GDeletedRecords is shared with other tests, so the count is compared against its value
    // before this thread ran.
    const int DeletedBefore = GDeletedRecords.load();
    FRunnableThread* Thread = FRunnableThread::Create(&Runnable, TEXT("Singleton"));
    Thread->WaitForCompletion();
    delete Thread;
    EXPECT_NE(Runnable.Made, nullptr);
    EXPECT_TRUE(Runnable.bSameOnSecondCall);
    // Exactly one FRecord was deleted, namely the one made on the runnable thread, after that
    // thread ended.
    EXPECT_EQ(GDeletedRecords.load(), DeletedBefore + 1);
}

TEST(ThreadSingleton, RacingFirstCallsGetOneObjectPerThreadAndShareOneSlot) {
    // A separate static slot, so the racing first calls are the first ones this slot sees.
    static FThreadSingletonSlot Slot = {0, &MakeRecord};
    constexpr int NumThreads = 8;
    std::atomic<int> Ready{0};
    std::vector<FTlsCleanupObject*> Objects(NumThreads);
    std::vector<int32> SlotsSeen(NumThreads);
    std::vector<std::thread> Threads;
    for (int t = 0; t < NumThreads; ++t) {
        Threads.emplace_back([&, t] {
            // Ready acts as a barrier: no thread calls GetOrCreate until all eight have arrived,
            // so their first calls overlap.
            ++Ready;
            while (Ready.load() < NumThreads) std::this_thread::yield();
            Objects[t] = Slot.GetOrCreate();
            // Reading TlsSlot right after the call records which slot this thread ended up using;
            // all eight must agree.
            SlotsSeen[t] = Slot.TlsSlot;
            EXPECT_EQ(Slot.GetOrCreate(), Objects[t]);
        });
    }
    for (auto& Thread : Threads) Thread.join();
    for (int t = 0; t < NumThreads; ++t) {
        EXPECT_NE(Objects[t], nullptr);
        EXPECT_EQ(SlotsSeen[t], SlotsSeen[0]);
        // Compares every pair, 8 × 7 / 2 = 28 checks, so no two threads share an object.
        for (int u = t + 1; u < NumThreads; ++u) EXPECT_NE(Objects[t], Objects[u]);
    }
    EXPECT_NE(Slot.TlsSlot, 0);
}

TEST(ThreadIdentity, GameLoadingAndRenderThreadTests) {
    const bool bKnownBefore = GGameThreadKnown;
    // The game-thread globals are shared by the whole test program, so they are saved here and
    // restored at the end.
    const uint32 IdBefore = GGameThreadIdentifier;

    GGameThreadKnown = false;
    bool bOnGameElsewhere = false;
    std::thread([&] { bOnGameElsewhere = IsOnGameThread(); }).join();
    EXPECT_TRUE(bOnGameElsewhere); // nothing recorded yet: everyone counts

    GGameThreadKnown = true;
    GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
    EXPECT_TRUE(IsOnGameThread());
    EXPECT_FALSE(IsInLoadingThread());
    // On another thread IsOnGameThread is false until LoadingScreenThreadId names that thread,
    // after which it counts as both the loading thread and the game thread; the id is reset to 0
    // before the thread ends.
    std::thread([&] {
        bOnGameElsewhere = IsOnGameThread();
        EXPECT_FALSE(IsInLoadingThread());
        LoadingScreenThreadId = FPlatformTLS::GetCurrentThreadId();
        EXPECT_TRUE(IsOnGameThread());
        EXPECT_TRUE(IsInLoadingThread());
        LoadingScreenThreadId = 0;
    }).join();
    EXPECT_FALSE(bOnGameElsewhere);

    EXPECT_EQ(RenderingThreadObject, nullptr);
    // With no rendering thread object set, the main thread counts as the render thread.
    EXPECT_TRUE(IsOnRenderThread());

    GGameThreadKnown = bKnownBefore;
    GGameThreadIdentifier = IdBefore;
}

TEST(CriticalSection, ReentrantAndExclusive) {
    FCriticalSection Section;
    {
        FScopeLock Outer(&Section);
        // The two nested locks are released in reverse order when the block ends, and only then is
        // the section free for other threads.
        FScopeLock Inner(&Section); // the owner may enter again
        // Starts true so that a false result can only come from TryLock failing while the section
        // is held.
        bool bOtherGotIt = true;
        std::thread([&] { bOtherGotIt = Section.TryLock(); }).join();
        EXPECT_FALSE(bOtherGotIt);
    }
    bool bOtherGotIt = false;
    std::thread([&] {
        bOtherGotIt = Section.TryLock();
        // Unlocks only if the lock was taken, so the section is not left held by a thread that has
        // ended.
        if (bOtherGotIt) Section.Unlock();
    }).join();
    EXPECT_TRUE(bOtherGotIt);
}

namespace {
// Returns itself as its single-thread interface, which lets the fake thread registry tick it when
// threading is off; Inits and Ticks count the calls.
class FTickedRunnable : public FRunnable, public FSingleThreadRunnable {
public:
    bool Init() override {
        ++Inits;
        return true;
    }
    uint32 Run() override { return 0; }
    FSingleThreadRunnable* GetSingleThreadInterface() override { return this; }
    void Tick() override { ++Ticks; }
    int Inits = 0;
    int Ticks = 0;
};

// Has no single-thread interface, so Create gives it no thread when threading is off.
class FPlainRunnable : public FRunnable {
public:
    uint32 Run() override { return 0; }
};

// Runs in a child process that starts with "-nothreading"; exits 0 when every check holds.
int RunWithoutThreading() {
    // The command line must be set before SupportsMultithreading is asked; Failures becomes the
    // exit code, so 0 means every check held.
    FCommandLine::Set(TEXT("-NoThreading -log"));
    int Failures = 0;
    auto Expect = [&](bool bCondition) { Failures += bCondition ? 0 : 1; };

    Expect(!SupportsMultithreading());
    FEvent* Event = FPlatformProcess::CreateSynchEvent(false);
    Expect(Event && Event->Wait(0xFFFFFFFFu)); // returns at once though never triggered
    delete Event;

    FPlainRunnable Plain;
    Expect(FRunnableThread::Create(&Plain, TEXT("Plain")) == nullptr);

    FTickedRunnable First, Second;
    FRunnableThread* A = FRunnableThread::Create(&First, TEXT("A"));
    FRunnableThread* B = FRunnableThread::Create(&Second, TEXT("B"));
    // Fake threads get ids in creation order, 65535 for the first and 65536 for the next.
    Expect(A && B && A->GetThreadID() == 65535 && B->GetThreadID() == 65536);
    // Create runs Init once on the calling thread for each fake thread.
    Expect(First.Inits == 1 && Second.Inits == 1);
    FFakeThreadRegistry::Tick();
    Expect(First.Ticks == 1 && Second.Ticks == 1);
    A->Suspend(true);
    FFakeThreadRegistry::Tick();
    // A suspended fake thread is skipped by Tick, so First stays at 1 while Second reaches 2.
    Expect(First.Ticks == 1 && Second.Ticks == 2);
    A->Suspend(false);
    B->Kill(false);
    FFakeThreadRegistry::Tick();
    // After A resumes and B is killed, only A is ticked.
    Expect(First.Ticks == 2 && Second.Ticks == 2);
    delete A;
    delete B;
    // Deleting both fake threads removes them from the registry.
    Expect(FFakeThreadRegistry::Get().Num() == 0);
    return Failures;
}
} // namespace

TEST(NoThreadingDeathTest, FakeThreadsAndSingleThreadEvents) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test again in a fresh child process; std::_Exit skips static
    // destructors and atexit handlers, so the exit code is exactly the failure count.
    EXPECT_EXIT(std::_Exit(RunWithoutThreading()), ::testing::ExitedWithCode(0), "");
}
