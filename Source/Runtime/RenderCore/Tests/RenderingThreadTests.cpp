// The rendering thread's life: commands in order on it, fences, flushes, suspension, stopping
// with work pending, and commands run inline without it. Each test starts its own task graph.
#include "Async/TaskGraphInterfaces.h"
#include "Containers/Array.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "HAL/Runnable.h"
#include "HAL/RunnableThread.h"
#include "HAL/ThreadingBase.h"
#include "Misc/CommandLine.h"
#include "RHICommandList.h"
#include "RenderingThread.h"
#include "RenderingThreadFixture.h"

#include <gtest/gtest.h>

#include <atomic>

namespace RenderingThreadTests {

// The fixture gets one helper here; the tests compare its results across a restart of the
// rendering thread.
class RenderingThreadTest : public FRenderingThreadFixture {
protected:
    // The command's thread, recorded by the command itself.
    static uint32 ThreadOfNextCommand() {
        // Static so the captureless lambda can write it; atomic so the id written on the rendering
        // thread is read correctly on the game thread.
        static std::atomic<uint32> Seen{0};
        EnqueueRenderCommand([] { Seen = FPlatformTLS::GetCurrentThreadId(); });
        // The flush makes the command run before Seen is read; without it the value could be left
        // over from an earlier call.
        FlushRenderingCommands();
        return Seen;
    }
};

// 20000 commands each append their index to Order, so the only passing result is exactly 0 to
// 19999 in sequence.
TEST_F(RenderingThreadTest, CommandsRunInEnqueueOrderOnTheRenderingThread) {
    StartRenderingThread();
    ASSERT_TRUE(GIsThreadedRendering);
    EXPECT_EQ(GRenderThreadIndex, int32(ENamedThreads::RenderThread));
    // Enough commands to cross several buffer chunks, with one too large to be stored inline.
    static TArray<int32> Order;
    // Order is static so the captureless large command can reach it; Empty clears anything left
    // from an earlier run of this test in the same process.
    Order.Empty();
    // OffThread lives in this frame; the flush before the test ends makes every command that
    // refers to it run first.
    std::atomic<int32> OffThread{0};
    const uint32 GameThreadId = FPlatformTLS::GetCurrentThreadId();
    for (int32 Index = 0; Index < 20000; ++Index) {
        if (Index == 5000) {
            struct {
                int32 Value;
                uint8 Padding[8192];
            } Large{Index, {}};
            EnqueueRenderCommand([Large] { Order.Add(Large.Value); });
            continue;
        }
        EnqueueRenderCommand([Index, &OffThread, GameThreadId] {
            if (FPlatformTLS::GetCurrentThreadId() != GameThreadId && IsOnRenderThread()) ++OffThread;
            Order.Add(Index);
        });
    }
    FlushRenderingCommands();
    ASSERT_EQ(Order.Num(), 20000);
    // ASSERT stops at the first index out of place instead of reporting up to 20000 failures.
    for (int32 Index = 0; Index < Order.Num(); ++Index) ASSERT_EQ(Order[Index], Index);
    EXPECT_EQ(OffThread.load(), 19999);
    EXPECT_FALSE(IsOnRenderThread()) << "the game thread is not the rendering thread while one runs";
}

// Release holds the first command in a spin so that both fences stay queued behind it; Ran counts
// the commands that have run.
TEST_F(RenderingThreadTest, AFenceCompletesOnlyAfterTheCommandsBeforeIt) {
    StartRenderingThread();
    static std::atomic<int32> Release{0};
    static std::atomic<int32> Ran{0};
    Release = 0;
    Ran = 0;
    FRenderCommandFence Never;
    EXPECT_TRUE(Never.IsFenceComplete()) << "a fence never begun is complete";

    // Spins with zero-second sleeps until the game thread sets Release, so nothing enqueued after
    // it can run yet.
    EnqueueRenderCommand([] {
        while (Release.load() == 0) FPlatformProcess::SleepWithoutStats(0.0f);
        ++Ran;
    });
    FRenderCommandFence First;
    First.BeginFence();
    EnqueueRenderCommand([] { ++Ran; });
    FRenderCommandFence Second;
    Second.BeginFence();
    // 20 ms for the rendering thread to run anything it can; neither fence can complete while the
    // first command spins.
    FPlatformProcess::Sleep(0.02f);
    EXPECT_FALSE(First.IsFenceComplete());
    EXPECT_FALSE(Second.IsFenceComplete());
    Release = 1;
    Second.Wait();
    EXPECT_TRUE(First.IsFenceComplete()) << "consecutive fences complete in order";
    // The released spinner and the command between the fences.
    EXPECT_EQ(Ran.load(), 2);
}

// Appends its id to the caller's log when its cleanup finishes, then deletes itself, so each one
// must be created with new; the log must outlive the flush that finishes it.
struct FRecordedCleanup : FDeferredCleanupInterface {
    FRecordedCleanup(TArray<int32>& InLog, int32 InId) : Log(InLog), Id(InId) {}
    void FinishCleanup() override {
        Log.Add(Id);
        delete this;
    }
    TArray<int32>& Log;
    int32 Id;
};

TEST_F(RenderingThreadTest, FlushRunsEveryEarlierCommandAndFinishesEarlierCleanups) {
    StartRenderingThread();
    static std::atomic<int32> Ran{0};
    Ran = 0;
    TArray<int32> Finished;
    // Two cleanups deferred before the flush; it is expected to finish them in the order 1, 2.
    BeginCleanup(new FRecordedCleanup(Finished, 1));
    BeginCleanup(new FRecordedCleanup(Finished, 2));
    for (int32 Index = 0; Index < 1000; ++Index) EnqueueRenderCommand([] { ++Ran; });
    // The immediate command list's records run as part of the flush.
    EnqueueRenderCommand([] { FRHICommandListExecutor::GetImmediateCommandList().EnqueueLambda([](FRHICommandListBase&) { ++Ran; }); });
    FlushRenderingCommands();
    EXPECT_EQ(Ran.load(), 1001);
    ASSERT_EQ(Finished.Num(), 2);
    EXPECT_TRUE(Finished[0] == 1 && Finished[1] == 2) << "clean-ups finish in the order deferred";
    // Deferred after the flush took its batch: the next one finishes it.
    BeginCleanup(new FRecordedCleanup(Finished, 3));
    // Deferring alone finishes nothing; the count stays at 2 until the next flush.
    EXPECT_EQ(Finished.Num(), 2);
    FlushRenderingCommands();
    EXPECT_EQ(Finished.Num(), 3);
}

TEST_F(RenderingThreadTest, SuspensionParksTheThreadAndResumesAtTheOutermostEnd) {
    StartRenderingThread();
    static std::atomic<int32> Ran{0};
    Ran = 0;
    {
        // With false the rendering thread is parked rather than stopped; each nested suspension
        // raises RenderingThreadSuspendCount by one, so Inner brings it to 2.
        FRenderingSuspension Outer(false);
        EXPECT_TRUE(IsOnRenderThread()) << "while parked, the game thread acts for the rendering thread";
        {
            FRenderingSuspension Inner(false);
            EXPECT_EQ(RenderingThreadSuspendCount, 2);
        }
        // Enqueued while parked, so Ran stays 0 through the 20 ms sleep.
        EnqueueRenderCommand([] { ++Ran; });
        FPlatformProcess::Sleep(0.02f);
        EXPECT_EQ(Ran.load(), 0) << "commands wait for the end of the suspension";
        // A flush here could never finish: it is reported and returns.
        FlushRenderingCommands();
        EXPECT_EQ(Ran.load(), 0);
    }
    // Outer has ended, so the rendering thread resumes and this flush runs the waiting command.
    FlushRenderingCommands();
    EXPECT_EQ(Ran.load(), 1);

    // Id of the current rendering thread, recorded by a command that ran on it.
    const uint32 Before = ThreadOfNextCommand();
    {
        // With true the rendering thread is stopped for the scope and a new one is started when it
        // ends.
        FRenderingSuspension Recreate(true);
        EXPECT_FALSE(GIsThreadedRendering);
    }
    EXPECT_TRUE(GIsThreadedRendering) << "a recreating scope starts the thread again";
    const uint32 After = ThreadOfNextCommand();
    EXPECT_NE(Before, After) << "a new incarnation of the rendering thread";
}

TEST_F(RenderingThreadTest, AFenceWaitThatCannotFinishIsReportedInsteadOfHanging) {
    StartRenderingThread();
    // Parked for the rest of the test, so neither fence below can complete; the suspension ends
    // when the test body returns, before TearDown stops the thread.
    FRenderingSuspension Parked(false);
    EnqueueRenderCommand([] {});
    FRenderCommandFence Fence;
    Fence.BeginFence();
    {
        FRenderCommandFence Probe;
        Probe.BeginFence();
        FPlatformProcess::Sleep(0.01f);
        EXPECT_FALSE(Probe.IsFenceComplete());
    }
    // Wait returns rather than blocking forever, and the fence still reports itself incomplete
    // afterwards.
    Fence.Wait();
    EXPECT_FALSE(Fence.IsFenceComplete());
}

TEST_F(RenderingThreadTest, StoppingRunsThePendingCommandsAndCleanupsFirst) {
    StartRenderingThread();
    static std::atomic<int32> Ran{0};
    Ran = 0;
    TArray<int32> Finished;
    for (int32 Index = 0; Index < 5000; ++Index) {
        EnqueueRenderCommand([] {
            // Counts only commands run off the game thread, so a total of 5000 shows none were run
            // inline on the game thread while stopping.
            if (!IsOnGameThread()) ++Ran;
        });
    }
    BeginCleanup(new FRecordedCleanup(Finished, 7));
    // Stopping runs all 5000 queued commands and the pending cleanup first; afterwards the
    // render-thread globals fall back to the game thread's values and a zero thread id.
    StopRenderingThread();
    EXPECT_EQ(Ran.load(), 5000);
    EXPECT_EQ(Finished.Num(), 1);
    EXPECT_FALSE(GIsThreadedRendering);
    EXPECT_EQ(RenderingThreadObject, nullptr);
    EXPECT_EQ(GRenderThreadIndex, int32(ENamedThreads::GameThread));
    EXPECT_EQ(GRenderThreadId, 0u);

    // Start and stop repeat.
    StartRenderingThread();
    EXPECT_TRUE(GIsThreadedRendering);
    // A restart assigns a nonzero thread id again; TearDown stops this incarnation.
    EXPECT_NE(GRenderThreadId, 0u);
}

TEST_F(RenderingThreadTest, WithoutARenderingThreadCommandsRunInline) {
    // Not started: a game-thread command runs inside the call, fences are complete at once.
    int32 Ran = 0;
    // The command runs inside this call, so capturing Ran by reference needs no flush.
    EnqueueRenderCommand([&Ran] { ++Ran; });
    EXPECT_EQ(Ran, 1);
    EXPECT_FALSE(RenderCommandsAreDeferred());
    // With no rendering thread the game thread counts as the rendering thread.
    EXPECT_TRUE(IsOnRenderThread());
    FRenderCommandFence Fence;
    Fence.BeginFence();
    EXPECT_TRUE(Fence.IsFenceComplete());
    FlushRenderingCommands();

    // From another thread the command goes to the game thread's queue.
    static std::atomic<uint32> RanOn{0};
    RanOn = 0;
    // Enqueues from a thread that is neither the game thread nor a rendering thread.
    struct FEnqueuer : FRunnable {
        uint32 Run() override {
            EnqueueRenderCommand([] { RanOn = FPlatformTLS::GetCurrentThreadId(); });
            return 0;
        }
    } Enqueuer;
    FRunnableThread* Thread = FRunnableThread::Create(&Enqueuer, u"Enqueuer");
    Thread->WaitForCompletion();
    delete Thread;
    // The command was queued for the game thread, not run on the enqueuing thread, so RanOn is
    // still 0 after that thread has finished.
    EXPECT_EQ(RanOn.load(), 0u);
    // Draining the game thread's queue runs the command here, so the id it records is this
    // thread's.
    GetTaskGraph()->ProcessUntilIdle(ENamedThreads::GameThread);
    EXPECT_EQ(RanOn.load(), FPlatformTLS::GetCurrentThreadId());
}

// Always tickable; Ticks is atomic because the game thread reads it while the rendering thread
// ticks, and LastDelta is read only after a flush.
struct FCountingTickable : FRenderingThreadTickable {
    bool IsTickable() const override { return true; }
    void Tick(float DeltaSeconds) override {
        ++Ticks;
        LastDelta = DeltaSeconds;
    }
    std::atomic<int32> Ticks{0};
    float LastDelta = 0.0f;
};

TEST_F(RenderingThreadTest, TheHeartbeatTicksRenderingThreadTickablesWhileRenderingIdles) {
    StartRenderingThread();
    // Static so captureless commands can create and delete it, which both happen on the rendering
    // thread.
    static FCountingTickable* Tickable = nullptr;
    EnqueueRenderCommand([] { Tickable = new FCountingTickable(); });
    FlushRenderingCommands();
    // 200 ms with no commands for the idle heartbeat to tick at least twice, each tick with a
    // delta of at least 0.025 s.
    FPlatformProcess::Sleep(0.2f);
    FlushRenderingCommands();
    EXPECT_GE(Tickable->Ticks.load(), 2);
    EXPECT_GE(Tickable->LastDelta, 0.025f) << "no more than the idle tick frequency";
    EnqueueRenderCommand([] {
        delete Tickable;
        Tickable = nullptr;
    });
    FlushRenderingCommands();
}

} // namespace RenderingThreadTests
