/*
 * Runs render commands on a dedicated rendering thread attached to the task graph, and keeps a
 * heartbeat thread that ticks idle tickables. Fences queue null tasks on whichever thread
 * GRenderThreadIndex names. WaitForTaskOnGameThread polls such a task while checking the rendering
 * thread's health, and FlushRenderingCommands combines a fence with finishing deferred clean-ups.
 * StartRenderingThread and StopRenderingThread create and join both threads, and
 * FRenderingSuspension parks or recreates the rendering thread for a scope through
 * RenderingThreadSuspendCount. While the thread runs, console variables flagged for it are changed
 * through queued commands.
 */
#include "RenderingThread.h"

#include "Containers/String.h"
#include "HAL/ConsoleVariableTable.h"
#include "HAL/ConsoleManager.h"
#include "HAL/Event.h"
#include "HAL/LockFreeList.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "HAL/Runnable.h"
#include "HAL/RunnableThread.h"
#include "Logging/LogMacros.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CoreGlobals.h"
#include "Misc/LogRedirector.h"
#include "RHI.h"
#include "RHICommandList.h"
#include "Windows/WindowsApplication.h"

DEFINE_LOG_CATEGORY_STATIC(LogRendererCore, Log, All);

bool GIsThreadedRendering = false;
bool GUseThreadedRendering = false;
// Render-command tasks go to the thread named here; it names the game thread until the rendering
// thread's Run changes it, and again after Run returns.
volatile int32 GRenderThreadIndex = ENamedThreads::GameThread;
// The local-queue form of the same target; FInitResourceTask aims its tasks here, and Run updates
// it together with the index above.
volatile int32 GRenderThreadLocalIndex = ENamedThreads::GameThread | ENamedThreads::LocalQueue;
volatile uint32 GRenderThreadId = 0;
// Ticks per second for idle tickables: at 40 they run at most every 25 ms, and the heartbeat wakes
// every 6.25 ms.
float GRenderingIdleTickFrequency = 40.0f;

namespace RenderingThreadDetail {
void DoNothing() {}
} // namespace RenderingThreadDetail

// The hooks default to an empty function so callers never need to check them for null.
void (*GFlushStreamingHook)() = &RenderingThreadDetail::DoNothing;
void (*GSuspendAsyncLoadingHook)() = &RenderingThreadDetail::DoNothing;
void (*GResumeAsyncLoadingHook)() = &RenderingThreadDetail::DoNothing;

namespace RenderCommandDetail {
FRenderCommandQueue GGameThreadCommands;
// The thread that started the rendering thread; it is zero while no rendering thread runs.
volatile uint32 GCommandProducerThreadId = 0;
} // namespace RenderCommandDetail

namespace RenderingThreadDetail {

// MarkRenderingThreadUnhealthy clears this along with setting the error text, and every later
// health check then fails fatally.
bool GRenderingThreadHealthy = true;
FString GRenderingThreadErrorText;
// Milliseconds a game-thread wait blocks between health checks.
int32 GTimeToBlockOnRenderFence = 1;
// A wait this long is reported, and again after each further stretch as long.
constexpr double LongWaitReportSeconds = 10.0;

// An IntRef row binds the console variable directly to GTimeToBlockOnRenderFence.
const FConsoleVariableRow GRenderingThreadVariables[] = {
    {u"g.TimeToBlockOnRenderFence", EConsoleVariableKind::IntRef, nullptr, 0,
     u"Milliseconds the game thread blocks at a time while waiting for a render fence (at most 33; negative: 33).",
     &GTimeToBlockOnRenderFence},
};
FConsoleVariableTable GRenderingThreadVariableTable(GRenderingThreadVariables);

// Changes of console variables flagged for the rendering thread reach its copy in order with
// render commands.
class FRenderThreadVariableSetter final : public IConsoleRenderPropagation {
public:
    // Strings are always queued, even when commands run inline, and are assigned only when the
    // value differs.
    void SetString(FString* Dest, const FString& NewValue) override {
        EnqueueRenderCommand([Dest, Value = NewValue] {
            if (*Dest != Value) *Dest = Value;
        });
    }
    void SetFloat(float* Dest, float NewValue) override { Set(Dest, NewValue); }
    void SetInt(int32* Dest, int32 NewValue) override { Set(Dest, NewValue); }

private:
    template <typename ValueType>
    static void Set(ValueType* Dest, ValueType NewValue) {
        // When commands are not deferred, the value is written at once on the calling thread.
        if (!RenderCommandsAreDeferred()) {
            *Dest = NewValue;
            return;
        }
        EnqueueRenderCommand([Dest, NewValue] { *Dest = NewValue; });
    }
};
// StartRenderingThread registers this setter with the console manager, and StopRenderingThread
// unregisters it first thing.
FRenderThreadVariableSetter GRenderThreadVariableSetter;

// Deferred clean-ups, newest first; any thread pushes, the game thread takes all.
TLockFreePointerList<FDeferredCleanupInterface>& PendingCleanups() {
    // A function-local static is built on first use, so a registration made from another global's
    // constructor never finds the list unbuilt.
    static TLockFreePointerList<FDeferredCleanupInterface> List;
    return List;
}

TArray<FRenderingThreadTickable*>& RenderingThreadTickables() {
    static TArray<FRenderingThreadTickable*> List;
    return List;
}

TArray<FDeferredUpdateResource*>& DeferredUpdateResources() {
    static TArray<FDeferredUpdateResource*> List;
    return List;
}

// Game thread only.
int32 GWaitRecursion = 0;
// Numbers the rendering and heartbeat thread names and rises once per successful start.
uint32 GStartCount = 0;
// Nonzero while the heartbeat thread should keep running; StopRenderingThread clears it and then
// joins the thread.
volatile int32 GRunHeartbeat = 0;
FRunnableThread* GHeartbeatThread = nullptr;
FRunnable* GHeartbeatRunnable = nullptr;
FRunnable* GRenderingRunnable = nullptr;

// Holds the rendering thread's body. Its constructor runs on the starting thread and flushes
// pending RHI work before the thread exists, while Init, Run and Exit run on the new thread.
class FRenderingThreadRunnable final : public FRunnable {
public:
    FRenderingThreadRunnable() : AttachEvent(FPlatformProcess::GetSyncEventFromPool(true)) {
        FRHICommandListExecutor::GetImmediateCommandList().ImmediateFlush();
        if (GDynamicRHI) RHIFlushResources();
    }
    ~FRenderingThreadRunnable() override { FPlatformProcess::ReturnSyncEventToPool(AttachEvent); }

    bool Init() override {
        GRenderThreadId = FPlatformTLS::GetCurrentThreadId();
        FRHICommandListExecutor::GetImmediateCommandList().ImmediateFlush();
        // RHI ownership passes to the rendering thread here and is handed back in Exit.
        if (GDynamicRHI) RHIAcquireThreadOwnership();
        return true;
    }
    uint32 Run() override {
        FTaskGraph* const TaskGraph = GetTaskGraph();
        // The indices are published before the thread attaches and before AttachEvent fires, so
        // commands queued after StartRenderingThread returns reach the rendering thread.
        FPlatformAtomics::AtomicStore(&GRenderThreadIndex, int32(ENamedThreads::RenderThread));
        FPlatformAtomics::AtomicStore(&GRenderThreadLocalIndex, int32(ENamedThreads::RenderThread | ENamedThreads::LocalQueue));
        TaskGraph->AttachCurrentThread(ENamedThreads::RenderThread);
        AttachEvent->Trigger();
        // Processes rendering-thread tasks until a return task arrives, which StopRenderingThread
        // sends.
        TaskGraph->ProcessUntilReturn(ENamedThreads::RenderThread);
        // From here on, render commands target the game thread again.
        FPlatformAtomics::AtomicStore(&GRenderThreadIndex, int32(ENamedThreads::GameThread));
        FPlatformAtomics::AtomicStore(&GRenderThreadLocalIndex, int32(ENamedThreads::GameThread | ENamedThreads::LocalQueue));
        return 0;
    }
    void Exit() override {
        FRHICommandListExecutor::GetImmediateCommandList().ImmediateFlush();
        if (GDynamicRHI) RHIReleaseThreadOwnership();
        GRenderThreadId = 0;
    }

    FEvent* AttachEvent;
};

class FRenderingHeartbeatRunnable final : public FRunnable {
public:
    uint32 Run() override {
        while (FPlatformAtomics::AtomicRead(&GRunHeartbeat) != 0) {
            // At 40 ticks per second the sleep is 1/160 s, 6.25 ms, while
            // TickRenderingThreadTickables still keeps ticks 25 ms apart.
            FPlatformProcess::SleepWithoutStats(1.0f / (4.0f * GRenderingIdleTickFrequency));
            // No tick is queued while a suspension is active, so the parked rendering thread's
            // queue does not grow.
            if (FPlatformAtomics::AtomicRead(&RenderingThreadSuspendCount) != 0) continue;
            if (RenderCommandsAreDeferred()) {
                EnqueueRenderCommand([] {
                    // The count is checked again when the command runs, since a suspension may
                    // have begun after it was queued.
                    if (FPlatformAtomics::AtomicRead(&RenderingThreadSuspendCount) == 0) TickRenderingThreadTickables();
                });
            } else {
                TickRenderingThreadTickables();
            }
        }
        return 0;
    }
};

// Why a wait for the rendering thread can never end, or null while it still can.
const TCHAR* WhyWaitCannotFinish() {
    // Without a rendering thread, commands run on the game thread itself, so nothing here can
    // block the wait for good.
    if (!GIsThreadedRendering) return nullptr;
    if (FPlatformAtomics::AtomicRead(&RenderingThreadSuspendCount) != 0) {
        return u"the rendering thread is parked by a rendering suspension that only this thread can end";
    }
    if (!RenderingThreadObject) return u"no rendering thread runs";
    return nullptr;
}

// An event shared by a waiter and its trigger task: the owner count starts at 2, and the last
// ReleaseOwner returns the event to the pool and deletes the object.
struct FSharedSignal {
    FEvent* Signal = FPlatformProcess::GetSyncEventFromPool(false);
    volatile int32 NumOwners = 2;
    void ReleaseOwner() {
        // The decrement is atomic, so of the two owners exactly one reaches zero and frees the
        // object.
        if (FPlatformAtomics::InterlockedDecrement(&NumOwners) != 0) return;
        FPlatformProcess::ReturnSyncEventToPool(Signal);
        delete this;
    }
};

class FTriggerSharedSignalTask {
public:
    static constexpr bool bFireAndForget = true;
    explicit FTriggerSharedSignalTask(FSharedSignal* InShared) : Shared(InShared) {}
    int32 GetDesiredThread() const { return ENamedThreads::AnyThread; }
    void DoTask(int32, const FTaskGraphEventRef&) {
        // Triggers before giving up its ownership, so the event is still out of the pool while it
        // is signalled.
        Shared->Signal->Trigger();
        Shared->ReleaseOwner();
    }

private:
    FSharedSignal* Shared;
};

// A task that runs a function on the thread it is aimed at, and has a completion event.
class FFunctionTask {
public:
    FFunctionTask(int32 InDesiredThread, void (*InFunction)()) : DesiredThread(InDesiredThread), Function(InFunction) {}
    int32 GetDesiredThread() const { return DesiredThread; }
    void DoTask(int32, const FTaskGraphEventRef&) { Function(); }

private:
    int32 DesiredThread;
    void (*Function)();
};

// Waits for the fence's event as FlushRenderingCommands does.
void WaitForFence(FRenderCommandFence& Fence) {
    if (!GIsThreadedRendering) return;
    VerifyRenderingThreadHealth();
    Fence.Wait(false);
}

} // namespace RenderingThreadDetail

void VerifyRenderingThreadHealth() {
    using namespace RenderingThreadDetail;
    // A rendering-thread error found here becomes a fatal error on the calling thread.
    if (!GRenderingThreadHealthy) {
        // The error is the rendering thread's; the fatal path must report it, not skip it.
        bCriticalErrorInProgress = false;
        LowLevelFatalError(__FILE__, __LINE__, u"Rendering thread exception:\r\n%s", *GRenderingThreadErrorText);
    }
    if (IsOnGameThread()) {
        // On the game thread, each check also flushes buffered log lines and pumps platform
        // messages, so every wait loop that checks health does the same.
        FLogRedirector::Get().FlushBufferedLines();
        PlatformPumpMessages(false);
    }
}

bool RenderingThreadIsHealthy() { return RenderingThreadDetail::GRenderingThreadHealthy; }

void MarkRenderingThreadUnhealthy(const TCHAR* ErrorText) {
    // A null text is stored as empty, and the text is set before the flag is cleared.
    RenderingThreadDetail::GRenderingThreadErrorText = ErrorText ? ErrorText : u"";
    RenderingThreadDetail::GRenderingThreadHealthy = false;
}

void FRenderCommandFence::BeginFence() {
    // Without a rendering thread, commands have already run, so a fence has nothing to wait for.
    if (!GIsThreadedRendering) return;
    const int32 Target = GRenderThreadIndex;
    if (IsFenceComplete()) {
        // A fence still pending from an earlier BeginFence becomes a prerequisite, so the new
        // fence completes only once both have.
        CompletionEvent = TGraphTask<FNullTask>::CreateTask().ConstructAndDispatchWhenReady(Target);
    } else {
        FTaskGraphEventArray Prerequisites;
        Prerequisites.Add(CompletionEvent);
        CompletionEvent = TGraphTask<FNullTask>::CreateTask(&Prerequisites).ConstructAndDispatchWhenReady(Target);
    }
}

bool FRenderCommandFence::IsFenceComplete() {
    if (!GIsThreadedRendering) return true;
    VerifyRenderingThreadHealth();
    // A completed event is released, so a finished fence holds no task-graph event.
    if (CompletionEvent.IsValid() && !CompletionEvent->IsComplete()) return false;
    CompletionEvent.SafeRelease();
    return true;
}

void FRenderCommandFence::Wait(bool bProcessGameThreadTasks) {
    if (!IsFenceComplete()) WaitForTaskOnGameThread(CompletionEvent, bProcessGameThreadTasks);
}

bool WaitForTaskOnGameThread(const FTaskGraphEventRef& Event, bool bProcessGameThreadTasks) {
    using namespace RenderingThreadDetail;
    // An invalid or completed event returns at once, without touching the recursion count.
    if (!Event.IsValid() || Event->IsComplete()) return true;
    FTaskGraph* const TaskGraph = GetTaskGraph();
    ++GWaitRecursion;
    // A nested wait, or one made while the game thread is already processing its tasks, does not
    // process game-thread tasks again from inside them.
    if (GWaitRecursion > 1 || TaskGraph->IsProcessingTasks(ENamedThreads::GameThread)) bProcessGameThreadTasks = false;

    // Shared with the task that triggers it: whichever of the two finishes last gives it back, so
    // an abandoned wait neither leaks the event nor returns it while the trigger may still come.
    FSharedSignal* const Shared = new FSharedSignal();
    FEvent* const Signal = Shared->Signal;
    FTaskGraphEventArray Events;
    Events.Add(Event);
    // The trigger task has the awaited event as its prerequisite, so the shared signal fires only
    // after that event completes.
    TGraphTask<FTriggerSharedSignalTask>::CreateTask(&Events, ENamedThreads::GameThread).ConstructAndDispatchWhenReady(Shared);

    // Unsigned, so a negative setting gives the longest poll.
    uint32 WaitMs = uint32(GTimeToBlockOnRenderFence);
    // A setting of 0 makes each Wait a poll, and anything over 33 ms is held to 33.
    if (WaitMs > 33) WaitMs = 33;
    const double Start = FPlatformTime::Seconds();
    double NextReport = Start + LongWaitReportSeconds;
    bool bCompleted = true;
    for (;;) {
        VerifyRenderingThreadHealth();
        if (bProcessGameThreadTasks) TaskGraph->ProcessUntilIdle(ENamedThreads::GameThread);
        // Returns once signalled; otherwise the loop checks health again and whether the wait can
        // still end.
        if (Signal->Wait(WaitMs)) break;
        if (const TCHAR* const Reason = WhyWaitCannotFinish()) {
            FW_LOG(LogRendererCore, Error, u"A wait for the rendering thread can never finish (%s); the game thread goes on without it.", Reason);
            // Returning false tells the caller the event may still be pending.
            bCompleted = false;
            break;
        }
        const double Now = FPlatformTime::Seconds();
        if (Now >= NextReport) {
            FW_LOG(LogRendererCore, Warning, u"The game thread has waited %.0f seconds for the rendering thread.", Now - Start);
            NextReport = Now + LongWaitReportSeconds;
        }
    }
    // The waiter gives up its ownership here whether or not the trigger ever came.
    Shared->ReleaseOwner();
    --GWaitRecursion;
    return bCompleted;
}

void FlushRenderingCommands() {
    // The immediate command list is flushed on the rendering thread before the fence below
    // completes.
    EnqueueRenderCommand([] { FRHICommandListExecutor::GetImmediateCommandList().ImmediateFlush(); });
    // Clean-ups queued so far are taken now and finished only after the rendering thread passes
    // the fence, so none finishes while an earlier command may still use its object.
    FPendingCleanupObjects* const Batch = GetPendingCleanupObjects();
    FRenderCommandFence Fence;
    Fence.BeginFence();
    RenderingThreadDetail::WaitForFence(Fence);
    delete Batch;
}

void StartRenderingThread() {
    using namespace RenderingThreadDetail;
    // Starting twice, with threading switched off, without multithreading support or without a
    // task graph does nothing.
    if (GIsThreadedRendering || !GUseThreadedRendering || !SupportsMultithreading() || !GetTaskGraph()) return;
    GIsThreadedRendering = true;
    // Records the calling thread as the one producing render commands.
    RenderCommandDetail::GCommandProducerThreadId = FPlatformTLS::GetCurrentThreadId();

    FRenderingThreadRunnable* const Runnable = new FRenderingThreadRunnable();
    GRenderingRunnable = Runnable;
    const FString ThreadName = FString::Printf(u"RenderThread %u", GStartCount);
    RenderingThreadObject = FRunnableThread::Create(Runnable, *ThreadName, 0, EThreadPriority::Normal, ~uint64(0));
    checkf(RenderingThreadObject, u"The rendering thread could not be started.");
    // Waits until Run has published the rendering-thread indices and attached to the task graph.
    Runnable->AttachEvent->Wait();

    // From now on, changes to console variables flagged for the rendering thread go through the
    // setter above.
    FConsoleManager::Get().SetRenderPropagation(RenderingThreadObject->GetThreadID(), &GRenderThreadVariableSetter);

    FRenderCommandFence Idle;
    Idle.BeginFence();
    // An empty fence confirms that the new thread is processing tasks before the heartbeat starts.
    WaitForFence(Idle);

    // The flag is set before the heartbeat thread is created, so its loop does not exit at once.
    FPlatformAtomics::AtomicStore(&GRunHeartbeat, 1);
    GHeartbeatRunnable = new FRenderingHeartbeatRunnable();
    const FString HeartbeatName = FString::Printf(u"RTHeartBeat %d", int32(GStartCount));
    GHeartbeatThread = FRunnableThread::Create(GHeartbeatRunnable, *HeartbeatName, 0x4000, EThreadPriority::AboveNormal, ~uint64(0));
    ++GStartCount;
}

void StopRenderingThread() {
    using namespace RenderingThreadDetail;
    // Unregistered first, so console changes are no longer queued for a thread about to stop.
    FConsoleManager::Get().SetRenderPropagation(0, nullptr);
    // The heartbeat is stopped and joined before the rendering thread, so it queues no further
    // ticks.
    if (FPlatformAtomics::AtomicRead(&GRunHeartbeat) != 0) {
        FPlatformAtomics::AtomicStore(&GRunHeartbeat, 0);
        if (GHeartbeatThread) GHeartbeatThread->WaitForCompletion();
        delete GHeartbeatThread;
        GHeartbeatThread = nullptr;
        delete GHeartbeatRunnable;
        GHeartbeatRunnable = nullptr;
    }
    if (!GIsThreadedRendering) return;

    // Clean-ups taken before the flush are finished only at the very end, after the thread is
    // joined.
    FPendingCleanupObjects* const Batch = GetPendingCleanupObjects();
    GFlushStreamingHook();
    FlushRenderingCommands();
    // The hook or the flush may have stopped the thread already.
    if (GIsThreadedRendering) {
        GIsThreadedRendering = false;
        FTaskGraph* const TaskGraph = GetTaskGraph();
        // The return task ends ProcessUntilReturn on the rendering thread; GIsThreadedRendering is
        // already false, so fences begun from now on do nothing.
        FTaskGraphEventRef Returned =
            TGraphTask<FReturnTask>::CreateTask().ConstructAndDispatchWhenReady(int32(GRenderThreadIndex));
        // A game thread already inside task processing spins on the return task instead of waiting
        // through the task graph.
        if (TaskGraph->IsProcessingTasks(ENamedThreads::GameThread)) {
            while (!Returned->IsComplete()) FPlatformProcess::SleepWithoutStats(0.0f);
        } else {
            FTaskGraphEventArray Events;
            Events.Add(Returned);
            TaskGraph->WaitForEvents(Events, ENamedThreads::GameThread | ENamedThreads::LocalQueue);
        }
        RenderingThreadObject->WaitForCompletion();
        delete RenderingThreadObject;
        RenderingThreadObject = nullptr;
        delete GRenderingRunnable;
        GRenderingRunnable = nullptr;
        RenderCommandDetail::GCommandProducerThreadId = 0;
    }
    delete Batch;
}

FRenderingSuspension::FRenderingSuspension(bool bInRecreateThread)
    : bUseRenderingThread(GUseThreadedRendering), bWasRenderingThreadRunning(GIsThreadedRendering), bRecreateThread(bInRecreateThread) {
    // Async loading stays suspended for the whole scope and is resumed in the destructor.
    GSuspendAsyncLoadingHook();
    if (bRecreateThread) {
        // In recreate mode, threading is switched off and the thread is stopped; the destructor
        // starts a new one if a thread was running before.
        GUseThreadedRendering = false;
        StopRenderingThread();
        FPlatformAtomics::InterlockedIncrement(&RenderingThreadSuspendCount);
        return;
    }
    if (FPlatformAtomics::AtomicRead(&RenderingThreadSuspendCount) != 0) {
        // Already parked by an outer scope: only count.
        FPlatformAtomics::InterlockedIncrement(&RenderingThreadSuspendCount);
        return;
    }
    // Everything queued so far runs before the park, so the thread stops only after those
    // commands.
    FlushRenderingCommands();
    // If no rendering thread runs, counting is all a suspension needs.
    if (!GIsThreadedRendering) {
        FPlatformAtomics::InterlockedIncrement(&RenderingThreadSuspendCount);
        return;
    }
    // The count goes up on the rendering thread itself, so that the park below starts right away.
    FTaskGraph* const TaskGraph = GetTaskGraph();
    const int32 Target = GRenderThreadIndex;
    FTaskGraphEventRef Counted = TGraphTask<RenderingThreadDetail::FFunctionTask>::CreateTask().ConstructAndDispatchWhenReady(
        Target, [] { FPlatformAtomics::InterlockedIncrement(&RenderingThreadSuspendCount); });
    // A game thread already processing tasks polls the count instead of waiting on the task graph.
    if (TaskGraph->IsProcessingTasks(ENamedThreads::GameThread)) {
        while (FPlatformAtomics::AtomicRead(&RenderingThreadSuspendCount) == 0) FPlatformProcess::SleepWithoutStats(0.0f);
    } else {
        FTaskGraphEventArray Events;
        Events.Add(Counted);
        TaskGraph->WaitForEvents(Events, ENamedThreads::GameThread);
    }
    // This task keeps the rendering thread in a sleep loop until the destructor brings the count
    // back to zero.
    TGraphTask<RenderingThreadDetail::FFunctionTask>::CreateTask().ConstructAndDispatchWhenReady(Target, [] {
        while (FPlatformAtomics::AtomicRead(&RenderingThreadSuspendCount) != 0) FPlatformProcess::SleepWithoutStats(0.001f);
    });
}

FRenderingSuspension::~FRenderingSuspension() {
    if (bRecreateThread) {
        GUseThreadedRendering = bUseRenderingThread;
        FPlatformAtomics::InterlockedDecrement(&RenderingThreadSuspendCount);
        // The thread is started again only if it was both allowed and running before the scope.
        if (bUseRenderingThread && bWasRenderingThreadRunning) {
            StartRenderingThread();
            TGraphTask<FNullTask>::CreateTask().ConstructAndDispatchWhenReady(int32(GRenderThreadIndex));
        }
    } else {
        // Bringing the count to zero ends the park loop on the rendering thread.
        FPlatformAtomics::InterlockedDecrement(&RenderingThreadSuspendCount);
    }
    GResumeAsyncLoadingHook();
}

FPendingCleanupObjects::FPendingCleanupObjects() {
    // Takes every clean-up queued so far in one step, so later BeginCleanup calls go to the next
    // batch.
    RenderingThreadDetail::PendingCleanups().PopAll(Objects);
    // The list hands them out newest first; they finish oldest first.
    for (int32 Low = 0, High = Objects.Num() - 1; Low < High; ++Low, --High) {
        FDeferredCleanupInterface* const Swap = Objects[Low];
        Objects[Low] = Objects[High];
        Objects[High] = Swap;
    }
}

FPendingCleanupObjects::~FPendingCleanupObjects() {
    // Each object's FinishCleanup runs once, in the order the objects were queued.
    for (FDeferredCleanupInterface* Object : Objects) Object->FinishCleanup();
}

void BeginCleanup(FDeferredCleanupInterface* CleanupObject) { RenderingThreadDetail::PendingCleanups().Push(CleanupObject); }

// The caller owns the batch, and deleting it runs the clean-ups.
FPendingCleanupObjects* GetPendingCleanupObjects() { return new FPendingCleanupObjects(); }

// Tickables register when constructed and unregister when destroyed.
FRenderingThreadTickable::FRenderingThreadTickable() { RenderingThreadDetail::RenderingThreadTickables().Add(this); }

FRenderingThreadTickable::~FRenderingThreadTickable() { RenderingThreadDetail::RenderingThreadTickables().Remove(this); }

void TickRenderingThreadTickables() {
    // The static is set on the first call, so that call sees almost no elapsed time and ticks
    // nothing.
    static double LastTickTime = FPlatformTime::Seconds();
    const double Now = FPlatformTime::Seconds();
    const double Elapsed = Now - LastTickTime;
    // At 40 ticks per second, calls less than 25 ms apart do nothing; the time passed to the ticks
    // is the whole gap since the last tick.
    if (Elapsed < 1.0 / GRenderingIdleTickFrequency) return;
    TArray<FRenderingThreadTickable*>& Tickables = RenderingThreadDetail::RenderingThreadTickables();
    // By index: a tick may register or unregister tickables.
    for (int32 Index = 0; Index < Tickables.Num(); ++Index) {
        if (Tickables[Index]->IsTickable()) Tickables[Index]->Tick(float(Elapsed));
    }
    // Now was read before the ticks, so time spent ticking counts toward the next interval.
    LastTickTime = Now;
}

FDeferredUpdateResource::FDeferredUpdateResource() { RenderingThreadDetail::DeferredUpdateResources().Add(this); }

FDeferredUpdateResource::~FDeferredUpdateResource() { RenderingThreadDetail::DeferredUpdateResources().Remove(this); }

void FDeferredUpdateResource::ResetNeedsUpdate() {
    // Marks every registered resource as needing an update.
    for (FDeferredUpdateResource* Resource : RenderingThreadDetail::DeferredUpdateResources()) Resource->bNeedsUpdate = true;
}
