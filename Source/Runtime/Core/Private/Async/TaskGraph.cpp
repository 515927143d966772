// The task graph's threads and queues: queueing, the processing loops, stalling and waking,
// the sorting of any-thread work, work stealing, the waits, start-up and shutdown.
#include "Async/TaskGraphInterfaces.h"

#include "Containers/Array.h"
#include "Containers/String.h"
#include "HAL/CriticalSection.h"
#include "HAL/Event.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "HAL/Runnable.h"
#include "HAL/RunnableThread.h"
#include "HAL/ThreadingBase.h"

#include <atomic>

namespace {

// The thread table's size, named threads included.
constexpr int32 MaxTaskGraphThreads = 8;
constexpr int32 TaskGraphQueuesPerThread = 2;
// Workers never exceed this many, whatever the core count.
constexpr int32 MaxTaskGraphWorkers = 4;
constexpr uint32 TaskGraphWorkerStackSize = 262144;

// Pushed into a worker's queue only to wake it. Never a task address (tasks are 16-byte aligned
// blocks); whoever pops it drops it.
FTaskGraphTask* const TaskGraphWakeUpMarker = reinterpret_cast<FTaskGraphTask*>(UPTRINT(3));

class FTaskGraphImpl;
FTaskGraphImpl* GTaskGraph = nullptr;

// The queue of one thread and queue that only that thread touches. Tasks are taken oldest first.
class FTaskFifo {
public:
    void Push(FTaskGraphTask* Task) {
        if (EndIndex == Items.Num()) {
            if (StartIndex < GrowStep) {
                Items.AddZeroed(GrowStep);
            } else {
                // At least GrowStep entries at the front are spent: reuse them instead of
                // growing, so a queue that is drained as fast as it fills stays small.
                const int32 NumWaiting = EndIndex - StartIndex;
                FMemoryOps::Memmove(Items.GetData(), Items.GetData() + StartIndex, SIZE_T(NumWaiting) * sizeof(FTaskGraphTask*));
                FMemoryOps::Memzero(Items.GetData() + NumWaiting, SIZE_T(EndIndex - NumWaiting) * sizeof(FTaskGraphTask*));
                EndIndex = NumWaiting;
                StartIndex = 0;
            }
        }
        Items[EndIndex++] = Task;
    }

    FTaskGraphTask* Pop() {
        if (StartIndex == EndIndex) return nullptr;
        FTaskGraphTask* const Task = Items[StartIndex];
        Items[StartIndex++] = nullptr;
        if (StartIndex == EndIndex) {
            StartIndex = 0;
            EndIndex = 0;
        }
        return Task;
    }

private:
    enum { GrowStep = 1024 };
    TArray<FTaskGraphTask*> Items;
    int32 StartIndex = 0;
    int32 EndIndex = 0;
};

struct FTaskGraphQueue {
    FTaskFifo PrivateQueue;
    // Other threads push here; closed while the owning thread sleeps in a stall.
    TLockFreePointerList<FTaskGraphTask> IncomingQueue;
    // Nonzero asks the thread's processing loop for this queue to return once idle.
    volatile int32 QuitWhenIdle = 0;
    // Processing loops for this queue running on the thread (nested waits add to it).
    volatile int32 RecursionGuard = 0;
    FEvent* StallRestartEvent;

    FTaskGraphQueue() : StallRestartEvent(FPlatformProcess::GetSyncEventFromPool(true)) {}
    ~FTaskGraphQueue() { FPlatformProcess::ReturnSyncEventToPool(StallRestartEvent); }
    FTaskGraphQueue(const FTaskGraphQueue&) = delete;
    FTaskGraphQueue& operator=(const FTaskGraphQueue&) = delete;
};

// One thread of the table: a worker's runnable, or the task graph's side of a named thread.
class FTaskGraphThread final : public FRunnable, public FSingleThreadRunnable {
public:
    FTaskGraphThread() { NewTasks.Reserve(128); }

    void Setup(FTaskGraphImpl* InOwner, int32 InThreadId, uint32 InPerThreadTlsSlot, bool bInIsWorker) {
        Owner = InOwner;
        ThreadId = InThreadId;
        PerThreadTlsSlot = InPerThreadTlsSlot;
        bIsWorker = bInIsWorker;
    }

    // FRunnable, for workers.
    bool Init() override {
        FPlatformTLS::SetTlsValue(PerThreadTlsSlot, this);
        return true;
    }
    uint32 Run() override {
        // ProcessUntilQuit's loop without its opening reset: a worker's quit request only ever
        // comes from shutdown, which may ask before this thread got here; clearing it would leave
        // the worker asleep and shutdown waiting for it.
        while (FPlatformAtomics::AtomicRead(&Queues[0].QuitWhenIdle) == 0) ProcessTasks(0, true);
        return 0;
    }
    void Stop() override { RequestQuit(0); }
    FSingleThreadRunnable* GetSingleThreadInterface() override { return this; }

    // FSingleThreadRunnable: one slice of a worker's work on a fake thread ("nothreading").
    void Tick() override {
        if (FPlatformAtomics::AtomicRead(&Queues[0].QuitWhenIdle) == 0) ProcessTasks(0, true);
    }

    void ProcessTasks(int32 QueueIndex, bool bAllowStall);
    void ProcessUntilQuit(int32 QueueIndex);
    void RequestQuit(int32 QueueIndex) {
        FTaskGraphQueue& Queue = Queues[QueueIndex];
        FPlatformAtomics::InterlockedIncrement(&Queue.QuitWhenIdle);
        Queue.StallRestartEvent->Trigger();
    }
    bool Stall(int32 QueueIndex, bool bIgnoreIdleStats);

    TArray<FTaskGraphTask*> NewTasks;
    FTaskGraphQueue Queues[TaskGraphQueuesPerThread];
    FTaskGraphImpl* Owner = nullptr;
    int32 ThreadId = -1;
    uint32 PerThreadTlsSlot = 0xFFFFFFFFu;
    volatile int32 IsStalled = 0;
    bool bIsWorker = false;

private:
    FTaskGraphTask* TakeFromNamedQueue(FTaskGraphQueue& Queue, bool bAllowStall, int32 QueueIndex);
    FTaskGraphTask* TakeFromWorkerQueue(FTaskGraphQueue& Queue, bool bAllowStall, int32 QueueIndex);
};

struct FTaskGraphThreadSlot {
    FTaskGraphThread Thread;
    FRunnableThread* RunnableThread = nullptr;
    bool bAttached = false;
};

// Body of the task that ends a wait in which the waiting thread runs its own queue: it asks that
// queue's loop to return and then tells the waiter it was this task that asked, so the waiter
// can take the request back and leave any enclosing loop running.
class FReturnFromWaitTask {
public:
    FReturnFromWaitTask(int32 InThreadToReturnFrom, volatile int32* InReturned)
        : ThreadToReturnFrom(InThreadToReturnFrom), Returned(InReturned) {}
    int32 GetDesiredThread() const { return ThreadToReturnFrom; }
    void DoTask(int32 CurrentThread, const FTaskGraphEventRef& MyCompletionGraphEvent) {
        GetTaskGraph()->RequestReturn(ThreadToReturnFrom);
        // Last: the flag lives in the waiter's frame, which may be gone right after this store.
        FPlatformAtomics::AtomicStore(Returned, 1);
    }

private:
    int32 ThreadToReturnFrom;
    volatile int32* Returned;
};

bool AreAllEventsComplete(const FTaskGraphEventArray& Events) {
    for (int32 Index = 0; Index < Events.Num(); ++Index) {
        if (!Events[Index]->IsComplete()) return false;
    }
    return true;
}

class FTaskGraphImpl final : public FTaskGraph {
public:
    explicit FTaskGraphImpl(int32 RequestedThreads);
    ~FTaskGraphImpl() override;

    void QueueTask(FTaskGraphTask* Task, int32 ThreadToExecuteOn, int32 CurrentThreadIfKnown) override;
    int32 GetCurrentThread(bool bUnused) override;
    int32 GetWorkerCount() override { return NumThreads - NumNamedThreads; }
    bool IsProcessingTasks(int32 Thread) override {
        return FPlatformAtomics::AtomicRead(&QueueOf(Thread).RecursionGuard) != 0;
    }
    void AttachCurrentThread(int32 Thread) override {
        FPlatformTLS::SetTlsValue(PerThreadTlsSlot, &Slots[ENamedThreads::GetThreadIndex(Thread)].Thread);
    }
    void ProcessUntilIdle(int32 Thread) override {
        Slots[ENamedThreads::GetThreadIndex(Thread)].Thread.ProcessTasks(ENamedThreads::GetQueueIndex(Thread), false);
    }
    void ProcessUntilReturn(int32 Thread) override {
        Slots[ENamedThreads::GetThreadIndex(Thread)].Thread.ProcessUntilQuit(ENamedThreads::GetQueueIndex(Thread));
    }
    void RequestReturn(int32 Thread) override {
        Slots[ENamedThreads::GetThreadIndex(Thread)].Thread.RequestQuit(ENamedThreads::GetQueueIndex(Thread));
    }
    void WaitForEvents(const FTaskGraphEventArray& Events, int32 CurrentThreadIfKnown) override;
    void TriggerWhenComplete(FEvent* Event, const FTaskGraphEventArray& Events, int32 CurrentThreadIfKnown) override;

    // Work for a worker whose own queue is empty: sorted any-thread work, else newly queued
    // any-thread work (sorted oldest first on the way), else an item stolen from another worker.
    FTaskGraphTask* FindWork(int32 ThreadInNeed);
    void NotifyStalled(FTaskGraphThread* Thread) { StalledWorkers.Push(Thread); }
    // A worker about to sleep: counts it and answers false (count taken back) when any-thread
    // work is waiting, which the worker must take instead.
    bool BeginWorkerSleep() {
        FPlatformAtomics::InterlockedIncrement(&NumSleepingWorkers);
        // Pairs with the fence in QueueTask: of a queued task and a worker going to sleep, at
        // least one sees the other.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (IncomingAnyThreadTasks.IsEmpty() && FLockFreeClosableList::IsEmpty(&SortedAnyThreadTasks)) return true;
        EndWorkerSleep();
        return false;
    }
    void EndWorkerSleep() { FPlatformAtomics::InterlockedDecrement(&NumSleepingWorkers); }
    // A worker of StalledWorkers that still sleeps, or null. A worker woken through its own queue
    // rather than this list leaves its entry behind; waking such a stale entry would spend the
    // wake-up on an awake worker while another one sleeps on.
    FTaskGraphThread* PopSleepingWorker() {
        while (FTaskGraphThread* const Stalled = StalledWorkers.Pop()) {
            if (FPlatformAtomics::AtomicRead(&Stalled->IsStalled) != 0) return Stalled;
        }
        return nullptr;
    }

private:
    FTaskGraphQueue& QueueOf(int32 Thread) {
        return Slots[ENamedThreads::GetThreadIndex(Thread)].Thread.Queues[ENamedThreads::GetQueueIndex(Thread)];
    }
    FTaskGraphThread* GetAttachedThread() const { return static_cast<FTaskGraphThread*>(FPlatformTLS::GetTlsValue(PerThreadTlsSlot)); }
    int32 GetCurrentThreadIndex() const {
        const FTaskGraphThread* const Thread = GetAttachedThread();
        return Thread ? Thread->ThreadId : -1;
    }
    FTaskGraphTask* SortAndTakeAnyThreadWork();
    FTaskGraphTask* Steal(int32 ThreadInNeed);
    // Runs the caller's own queue until the events are complete (see WaitForEvents).
    void ProcessOwnQueueUntilComplete(const FTaskGraphEventArray& Events, int32 CurrentThread);

    FTaskGraphThreadSlot Slots[MaxTaskGraphThreads];
    int32 NumThreads = 0;
    int32 NumNamedThreads = 0;
    int32 LastExternalThread = 0;
    volatile int32 NextWorkerIndex = 0;
    int32 NumWorkerThreads = 0;
    uint32 PerThreadTlsSlot = 0xFFFFFFFFu;
    TLockFreePointerList<FTaskGraphThread> StalledWorkers;
    // Workers asleep or about to be (from their last look for any-thread work until they wake).
    volatile int32 NumSleepingWorkers = 0;
    TLockFreePointerList<FTaskGraphTask> IncomingAnyThreadTasks;
    // Published whole by the sorting thread (only ever while empty); popped by any worker.
    FLockFreeLink* volatile SortedAnyThreadTasks = nullptr;
    FCriticalSection SortLock;
    // Used only under SortLock.
    TArray<FTaskGraphTask*> SortScratch;
};

// ---- FTaskGraphThread ----

void FTaskGraphThread::ProcessTasks(int32 QueueIndex, bool bAllowStall) {
    FTaskGraphQueue& Queue = Queues[QueueIndex];
    FPlatformAtomics::InterlockedIncrement(&Queue.RecursionGuard);
    const int32 CurrentThread = ThreadId + 256 * QueueIndex;
    for (;;) {
        FTaskGraphTask* Task = Queue.PrivateQueue.Pop();
        if (!Task) {
            Task = bIsWorker ? TakeFromWorkerQueue(Queue, bAllowStall, QueueIndex) : TakeFromNamedQueue(Queue, bAllowStall, QueueIndex);
            if (!Task) break;
        }
        if (Task == TaskGraphWakeUpMarker) continue;
        Task->ExecuteTask(NewTasks, CurrentThread);
    }
    FPlatformAtomics::InterlockedDecrement(&Queue.RecursionGuard);
}

FTaskGraphTask* FTaskGraphThread::TakeFromNamedQueue(FTaskGraphQueue& Queue, bool bAllowStall, int32 QueueIndex) {
    // One exchange takes everything that arrived; NewTasks is empty here except inside a task's
    // completion, which never processes.
    if (NewTasks.IsEmpty()) Queue.IncomingQueue.PopAll(NewTasks);
    if (NewTasks.IsEmpty() && bAllowStall && Stall(QueueIndex, false)) Queue.IncomingQueue.PopAll(NewTasks);
    // Still nothing: the caller's loop comes back for whatever arrives later.
    if (NewTasks.IsEmpty()) return nullptr;
    // The list gives newest first; the private queue runs oldest first.
    for (int32 Index = NewTasks.Num() - 1; Index >= 0; --Index) Queue.PrivateQueue.Push(NewTasks[Index]);
    NewTasks.SetNum(0, false);
    return Queue.PrivateQueue.Pop();
}

FTaskGraphTask* FTaskGraphThread::TakeFromWorkerQueue(FTaskGraphQueue& Queue, bool bAllowStall, int32 QueueIndex) {
    FTaskGraphTask* Task = Queue.IncomingQueue.Pop();
    if (!Task) Task = Owner->FindWork(ThreadId);
    if (!Task && bAllowStall && Stall(QueueIndex, false)) Task = Queue.IncomingQueue.Pop();
    return Task;
}

void FTaskGraphThread::ProcessUntilQuit(int32 QueueIndex) {
    FTaskGraphQueue& Queue = Queues[QueueIndex];
    FPlatformAtomics::InterlockedExchange(&Queue.QuitWhenIdle, 0);
    while (FPlatformAtomics::AtomicRead(&Queue.QuitWhenIdle) == 0) {
        ProcessTasks(QueueIndex, true);
        // With one thread nothing can arrive while this loop runs that it did not queue itself.
        if (!SupportsMultithreading()) break;
    }
}

bool FTaskGraphThread::Stall(int32 QueueIndex, bool bIgnoreIdleStats) {
    FTaskGraphQueue& Queue = Queues[QueueIndex];
    if (FPlatformAtomics::AtomicRead(&Queue.QuitWhenIdle) != 0) return false;
    if (!SupportsMultithreading()) return true;
    Queue.StallRestartEvent->Reset();
    // A return requested after the test above but before the reset would have its trigger
    // wiped out by the reset and leave this thread asleep for good; look again now that any
    // later trigger is bound to wake the wait below.
    if (FPlatformAtomics::AtomicRead(&Queue.QuitWhenIdle) != 0) return false;
    // A worker counts itself as going to sleep before its last look for any-thread work, so a
    // task queued meanwhile is either seen here or sees the count and wakes a worker.
    if (bIsWorker && !Owner->BeginWorkerSleep()) return false;
    // Closing tells pushers that this thread sleeps and must be woken. A queue still closed from
    // an earlier stall (woken without a push) is as good as closed now.
    if (!Queue.IncomingQueue.CloseIfEmpty() && !Queue.IncomingQueue.IsClosed()) {
        if (bIsWorker) Owner->EndWorkerSleep();
        return false;
    }
    FPlatformAtomics::InterlockedIncrement(&IsStalled);
    if (bIsWorker) Owner->NotifyStalled(this);
    Queue.StallRestartEvent->Wait(0xFFFFFFFFu, bIgnoreIdleStats);
    FPlatformAtomics::InterlockedDecrement(&IsStalled);
    if (bIsWorker) Owner->EndWorkerSleep();
    return true;
}

// ---- FTaskGraphImpl ----

FTaskGraphImpl::FTaskGraphImpl(int32 RequestedThreads) {
    const int32 NumberOfCores = FPlatformMisc::NumberOfCores();
    if (SupportsMultithreading()) {
        LastExternalThread = ENamedThreads::RenderThread;
    } else {
        LastExternalThread = ENamedThreads::GameThread;
        RequestedThreads = 1;
    }
    NumNamedThreads = LastExternalThread + 1;
    const int32 Requested = RequestedThreads < 0 ? 0 : (RequestedThreads > MaxTaskGraphThreads ? MaxTaskGraphThreads : RequestedThreads);
    NumThreads = NumNamedThreads + Requested;
    if (NumThreads > MaxTaskGraphThreads) NumThreads = MaxTaskGraphThreads;
    if (NumThreads < NumNamedThreads + 1) NumThreads = NumNamedThreads + 1;
    int32 PlatformWorkers = NumberOfCores - 1;
    if (PlatformWorkers > MaxTaskGraphWorkers) PlatformWorkers = MaxTaskGraphWorkers;
    if (PlatformWorkers < 1) PlatformWorkers = 1;
    if (NumThreads > NumNamedThreads + PlatformWorkers) NumThreads = NumNamedThreads + PlatformWorkers;

    PerThreadTlsSlot = FPlatformTLS::AllocTlsSlot();
    checkf(FPlatformTLS::IsValidTlsSlot(PerThreadTlsSlot), u"Out of thread-local slots for the task graph");
    NumWorkerThreads = NumThreads - NumNamedThreads;
    for (int32 Index = 0; Index < NumThreads; ++Index) {
        Slots[Index].Thread.Setup(this, Index, PerThreadTlsSlot, Index >= NumNamedThreads);
    }

    // Published before the workers start: their first tasks may already ask for it.
    GTaskGraph = this;

    for (int32 Index = NumNamedThreads; Index < NumThreads; ++Index) {
        const FString Name = FString::Printf(TEXT("TaskGraphThread %d"), Index - NumNamedThreads);
        Slots[Index].RunnableThread = FRunnableThread::Create(&Slots[Index].Thread, *Name, TaskGraphWorkerStackSize,
                                                              EThreadPriority::Normal, ~uint64(0));
        Slots[Index].bAttached = true;
    }
}

FTaskGraphImpl::~FTaskGraphImpl() {
    for (int32 Index = 0; Index < NumThreads; ++Index) Slots[Index].Thread.RequestQuit(0);
    for (int32 Index = NumNamedThreads; Index < NumThreads; ++Index) {
        if (FRunnableThread* const Thread = Slots[Index].RunnableThread) {
            Thread->WaitForCompletion();
            delete Thread;
            Slots[Index].RunnableThread = nullptr;
        }
    }
    for (FTaskGraphThreadSlot& Slot : Slots) Slot.bAttached = false;
    GTaskGraph = nullptr;
    NumWorkerThreads = 0;
    while (StalledWorkers.Pop()) {
    }
    FPlatformTLS::FreeTlsSlot(PerThreadTlsSlot);
}

int32 FTaskGraphImpl::GetCurrentThread(bool bUnused) {
    const FTaskGraphThread* const Thread = GetAttachedThread();
    if (!Thread) return ENamedThreads::AnyThread;
    return Thread->bIsWorker ? Thread->ThreadId : Thread->ThreadId + ENamedThreads::LocalQueue;
}

void FTaskGraphImpl::QueueTask(FTaskGraphTask* Task, int32 ThreadToExecuteOn, int32 CurrentThreadIfKnown) {
    auto FindCurrentIndex = [this, CurrentThreadIfKnown] {
        return CurrentThreadIfKnown == ENamedThreads::AnyThread ? GetCurrentThreadIndex() : ENamedThreads::GetThreadIndex(CurrentThreadIfKnown);
    };
    if (ThreadToExecuteOn == ENamedThreads::AnyThread) {
        if (SupportsMultithreading()) {
            IncomingAnyThreadTasks.Push(Task);
            // Every worker is awake and looks for any-thread work before it sleeps: nobody to
            // wake. Waking costs a queued marker and often a system call, so a burst of tasks
            // for busy workers pays neither.
            std::atomic_thread_fence(std::memory_order_seq_cst);
            if (FPlatformAtomics::AtomicRead(&NumSleepingWorkers) == 0) return;
            const int32 CurrentIndex = FindCurrentIndex();
            int32 WorkerToWake;
            if (FTaskGraphThread* const Stalled = PopSleepingWorker()) {
                WorkerToWake = Stalled->ThreadId;
            } else {
                // Unsigned so the rotation stays among the workers when the counter wraps.
                const uint32 Rotation = uint32(FPlatformAtomics::InterlockedIncrement(&NextWorkerIndex));
                WorkerToWake = int32(Rotation % uint32(NumWorkerThreads)) + NumNamedThreads;
            }
            // A worker queueing to itself finds the task once it looks for work.
            if (WorkerToWake == CurrentIndex) return;
            FTaskGraphQueue& Queue = Slots[WorkerToWake].Thread.Queues[0];
            if (Queue.IncomingQueue.ReopenIfClosedAndPush(TaskGraphWakeUpMarker)) Queue.StallRestartEvent->Trigger();
            return;
        }
        ThreadToExecuteOn = ENamedThreads::GameThread;
    }

    const int32 TargetIndex = ENamedThreads::GetThreadIndex(ThreadToExecuteOn);
    FTaskGraphThread& Target = Slots[TargetIndex].Thread;
    FTaskGraphQueue& Queue = Target.Queues[ENamedThreads::GetQueueIndex(ThreadToExecuteOn)];
    if (TargetIndex == FindCurrentIndex()) {
        // The caller is the target and awake: nobody to wake, and a named thread's own queue
        // needs no atomic operation.
        if (Target.bIsWorker) {
            Queue.IncomingQueue.ReopenIfClosedAndPush(Task);
        } else {
            Queue.PrivateQueue.Push(Task);
        }
        return;
    }
    if (Queue.IncomingQueue.ReopenIfClosedAndPush(Task)) Queue.StallRestartEvent->Trigger();
}

FTaskGraphTask* FTaskGraphImpl::FindWork(int32 ThreadInNeed) {
    if (FTaskGraphTask* const Task = static_cast<FTaskGraphTask*>(FLockFreeClosableList::PopItem(&SortedAnyThreadTasks))) {
        return Task;
    }
    do {
        if (FTaskGraphTask* const Task = SortAndTakeAnyThreadWork()) return Task;
    } while (!IncomingAnyThreadTasks.IsEmpty() || !FLockFreeClosableList::IsEmpty(&SortedAnyThreadTasks));
    return Steal(ThreadInNeed);
}

FTaskGraphTask* FTaskGraphImpl::SortAndTakeAnyThreadWork() {
    FScopeLock Lock(&SortLock);
    if (!IncomingAnyThreadTasks.IsEmpty() && FLockFreeClosableList::IsEmpty(&SortedAnyThreadTasks)) {
        SortScratch.SetNum(0, false);
        IncomingAnyThreadTasks.PopAll(SortScratch);
        const int32 Count = SortScratch.Num();
        if (Count == 0) return nullptr;
        if (Count > 1) {
            // The scratch array holds newest first. Chain all but the oldest so that the second
            // oldest ends up on top, and publish the chain in one exchange: a worker popping
            // meanwhile never sees a half-built, out-of-order stack.
            FLockFreeLinkPool& Pool = FLockFreeLinkPool::Get();
            FLockFreeLink* Top = nullptr;
            for (int32 Index = 0; Index < Count - 1; ++Index) {
                FLockFreeLink* const Link = Pool.AllocateLink(SortScratch[Index]);
                Link->Next = Top;
                Top = Link;
            }
            FLockFreeLink* const Previous = FPlatformAtomics::InterlockedCompareExchangePointer(
                &SortedAnyThreadTasks, Top, static_cast<FLockFreeLink*>(nullptr));
            // Only the holder of SortLock pushes, and only onto an empty stack; pops cannot fill it.
            check(Previous == nullptr);
        }
        return SortScratch[Count - 1];
    }
    return static_cast<FTaskGraphTask*>(FLockFreeClosableList::PopItem(&SortedAnyThreadTasks));
}

FTaskGraphTask* FTaskGraphImpl::Steal(int32 ThreadInNeed) {
    // The first pass leaves sleeping workers alone; their queues are closed or about to be.
    for (int32 Pass = 0; Pass < 2; ++Pass) {
        auto TryWorker = [this, Pass](int32 Index) -> FTaskGraphTask* {
            FTaskGraphThread& Victim = Slots[Index].Thread;
            if (Pass == 0 && FPlatformAtomics::AtomicRead(&Victim.IsStalled) != 0) return nullptr;
            return Victim.Queues[0].IncomingQueue.Pop();
        };
        for (int32 Index = ThreadInNeed - 1; Index >= NumNamedThreads; --Index) {
            if (FTaskGraphTask* const Task = TryWorker(Index)) return Task;
        }
        for (int32 Index = NumThreads - 1; Index > ThreadInNeed; --Index) {
            if (FTaskGraphTask* const Task = TryWorker(Index)) return Task;
        }
    }
    return nullptr;
}

void FTaskGraphImpl::WaitForEvents(const FTaskGraphEventArray& Events, int32 CurrentThreadIfKnown) {
    int32 CurrentThread;
    int32 CurrentIndex;
    if (CurrentThreadIfKnown == ENamedThreads::AnyThread) {
        CurrentIndex = GetCurrentThreadIndex();
        CurrentThread = CurrentIndex;
    } else {
        CurrentThread = CurrentThreadIfKnown;
        CurrentIndex = ENamedThreads::GetThreadIndex(CurrentThreadIfKnown);
    }

    if (CurrentIndex < 0) {
        // Not a task-graph thread: nothing can be queued to it, so sleeping is safe.
        FScopedSyncEvent Done;
        TriggerWhenComplete(Done.Get(), Events, CurrentThread);
        return;
    }
    if (AreAllEventsComplete(Events)) return;
    if (CurrentIndex < NumNamedThreads && !IsProcessingTasks(CurrentThread)) {
        TGraphTask<FReturnTask>::CreateTask(&Events, CurrentThread).ConstructAndDispatchWhenReady(CurrentThread);
        ProcessUntilReturn(CurrentThread);
        return;
    }
    // A worker, or a named thread already inside a task of that queue. Sleeping here could wait
    // for good on work that only this thread runs (tasks queued to this very queue, or any-thread
    // work while every worker waits), so the thread keeps running its queue instead.
    ProcessOwnQueueUntilComplete(Events, CurrentThread);
}

void FTaskGraphImpl::ProcessOwnQueueUntilComplete(const FTaskGraphEventArray& Events, int32 CurrentThread) {
    FTaskGraphThread& Thread = Slots[ENamedThreads::GetThreadIndex(CurrentThread)].Thread;
    const int32 QueueIndex = ENamedThreads::GetQueueIndex(CurrentThread);
    FTaskGraphQueue& Queue = Thread.Queues[QueueIndex];
    if (!SupportsMultithreading()) {
        // Everything runs on this thread: one pass runs all the work that can run, and what is
        // still incomplete afterwards waits for a thread that is never processed.
        Thread.ProcessTasks(QueueIndex, true);
        return;
    }
    volatile int32 Returned = 0;
    TGraphTask<FReturnFromWaitTask>::CreateTask(&Events, CurrentThread).ConstructAndDispatchWhenReady(CurrentThread, &Returned);
    while (FPlatformAtomics::AtomicRead(&Returned) == 0) {
        Thread.ProcessTasks(QueueIndex, true);
        // With a return already pending for an enclosing loop the processing does not sleep;
        // give the time slice away while the awaited work finishes elsewhere.
        if (FPlatformAtomics::AtomicRead(&Returned) == 0 && FPlatformAtomics::AtomicRead(&Queue.QuitWhenIdle) != 0) {
            FPlatformProcess::SleepWithoutStats(0.0f);
        }
    }
    // Take back the return request of this wait's task, so an enclosing loop on this queue goes on.
    FPlatformAtomics::InterlockedDecrement(&Queue.QuitWhenIdle);
}

void FTaskGraphImpl::TriggerWhenComplete(FEvent* Event, const FTaskGraphEventArray& Events, int32 CurrentThreadIfKnown) {
    if (AreAllEventsComplete(Events)) {
        Event->Trigger();
        return;
    }
    TGraphTask<FTriggerEventTask>::CreateTask(&Events, CurrentThreadIfKnown).ConstructAndDispatchWhenReady(Event);
}

} // namespace

FTaskGraph* GetTaskGraph() { return GTaskGraph; }

void StartupTaskGraph(int32 RequestedThreads) {
    checkf(GTaskGraph == nullptr, u"The task graph has been started already");
    new FTaskGraphImpl(RequestedThreads);
}

void ShutdownTaskGraph() {
    // The destructor clears the pointer once the workers have ended.
    delete GTaskGraph;
}
