/*
 * Runs work items on a fixed set of threads. AddWork hands an item straight to an idle thread and
 * wakes it through its event, or queues the item when no thread is idle. A thread that finishes
 * asks ReturnToPoolOrGetNextWork for the oldest queued item, and lists itself idle again only when
 * the queue is empty. One critical section, SynchQueue, guards both the idle list and the queue.
 * Destroy abandons queued items, waits for running ones to finish and then stops every thread.
 */
#include "Misc/WorkerThreadPool.h"

#include "HAL/Event.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformProcess.h"
#include "HAL/Runnable.h"

FWorkerThreadPool* GWorkerThreadPool = nullptr;

// One pool thread: idle (listed in its pool's QueuedThreads, asleep on DoWorkEvent) or busy.
class FPoolThread final : public FRunnable {
public:
    uint32 Run() override;

    bool Create(FWorkerThreadPool* InPool, uint32 StackSize, EThreadPriority Priority);
    bool KillThread();

    // Written by the adding thread under the pool's lock before DoWorkEvent is triggered; read
    // by this thread after its wait returns.
    IPoolWork* volatile QueuedWork = nullptr;
    FEvent* DoWorkEvent = nullptr;

private:
    volatile int32 TimeToDie = 0;
    FWorkerThreadPool* OwningPool = nullptr;
    FRunnableThread* Thread = nullptr;
};

namespace {
// Numbers every pool thread of the process, across pools.
volatile int32 GPoolThreadCounter = 0;
} // namespace

bool FPoolThread::Create(FWorkerThreadPool* InPool, uint32 StackSize, EThreadPriority Priority) {
    // The counter is incremented before its value is used, so the first thread of the process is
    // named "PoolThread 0".
    const FString Name = FString::Printf(TEXT("PoolThread %d"), FPlatformAtomics::InterlockedIncrement(&GPoolThreadCounter) - 1);
    OwningPool = InPool;
    DoWorkEvent = FPlatformProcess::GetSyncEventFromPool(false);
    Thread = FRunnableThread::Create(this, *Name, StackSize, Priority, ~uint64(0));
    return Thread != nullptr;
}

uint32 FPoolThread::Run() {
    // TimeToDie is checked only between waits. A wake that brings no work leaves Work null, which
    // lets KillThread's trigger end the loop.
    while (FPlatformAtomics::AtomicRead(&TimeToDie) == 0) {
        DoWorkEvent->Wait();
        IPoolWork* Work = QueuedWork;
        // Cleared so that the next wake does not run the same item again.
        QueuedWork = nullptr;
        while (Work) {
            Work->DoWork();
            // Keeps taking queued items without sleeping until the queue is empty.
            Work = OwningPool->ReturnToPoolOrGetNextWork(this);
        }
    }
    return 0;
}

bool FPoolThread::KillThread() {
    FPlatformAtomics::InterlockedExchange(&TimeToDie, 1);
    DoWorkEvent->Trigger();
    // The event is returned and the thread object deleted only after Run has exited, since until
    // then Run still waits on the event.
    Thread->WaitForCompletion();
    FPlatformProcess::ReturnSyncEventToPool(DoWorkEvent);
    DoWorkEvent = nullptr;
    delete Thread;
    Thread = nullptr;
    return true;
}

FWorkerThreadPool* FWorkerThreadPool::Allocate() { return new FWorkerThreadPool(); }

FWorkerThreadPool::~FWorkerThreadPool() { Destroy(); }

bool FWorkerThreadPool::Create(uint32 NumThreads, uint32 StackSize, EThreadPriority Priority) {
    SynchQueue = new FCriticalSection();
    bool bAllMade = true;
    {
        FScopeLock Lock(SynchQueue);
        QueuedThreads.Empty(int32(NumThreads));
        for (uint32 Count = 0; Count < NumThreads && bAllMade; ++Count) {
            FPoolThread* Thread = new FPoolThread();
            if (Thread->Create(this, StackSize, Priority)) {
                QueuedThreads.Add(Thread);
                AllThreads.Add(Thread);
            } else {
                // Its event came from the pool and goes back there.
                FPlatformProcess::ReturnSyncEventToPool(Thread->DoWorkEvent);
                // Creation stops at the first failure, and Destroy tears down the threads made so
                // far.
                delete Thread;
                bAllMade = false;
            }
        }
    }
    // Destroy deletes the lock, so it runs only after the lock has been left.
    if (!bAllMade) Destroy();
    return bAllMade;
}

void FWorkerThreadPool::Destroy() {
    if (!SynchQueue) return;
    {
        FScopeLock Lock(SynchQueue);
        // From here on, AddWork abandons new items instead of queueing them.
        TimeToDie = true;
        for (int32 Index = 0; Index < QueuedWork.Num(); ++Index) QueuedWork[Index]->Abandon();
        QueuedWork.Empty();
    }
    // Running work is not interrupted: wait until every thread has come back idle.
    for (;;) {
        {
            FScopeLock Lock(SynchQueue);
            // When every thread is back on the idle list, no DoWork call is still running.
            if (QueuedThreads.Num() == AllThreads.Num()) break;
        }
        FPlatformProcess::Sleep(0.0f);
    }
    {
        FScopeLock Lock(SynchQueue);
        for (int32 Index = 0; Index < AllThreads.Num(); ++Index) {
            AllThreads[Index]->KillThread();
            delete AllThreads[Index];
        }
        QueuedThreads.Empty();
        AllThreads.Empty();
    }
    delete SynchQueue;
    SynchQueue = nullptr;
}

void FWorkerThreadPool::AddWork(IPoolWork* Work) {
    if (TimeToDie) {
        Work->Abandon();
        return;
    }
    check(SynchQueue);
    FScopeLock Lock(SynchQueue);
    if (QueuedThreads.Num() > 0) {
        // Idle threads are reused last in, first out.
        FPoolThread* const Thread = QueuedThreads.Pop(false);
        Thread->QueuedWork = Work;
        Thread->DoWorkEvent->Trigger();
    } else {
        QueuedWork.Add(Work);
    }
}

bool FWorkerThreadPool::RetractWork(IPoolWork* Work) {
    if (TimeToDie) return false;
    check(SynchQueue);
    FScopeLock Lock(SynchQueue);
    // Only items still in the queue can be withdrawn; an item already handed to a thread returns
    // false.
    return QueuedWork.RemoveSingle(Work) > 0;
}

IPoolWork* FWorkerThreadPool::ReturnToPoolOrGetNextWork(FPoolThread* Thread) {
    FScopeLock Lock(SynchQueue);
    if (QueuedWork.Num() > 0) {
        IPoolWork* const Work = QueuedWork[0];
        // Queued items are taken oldest first.
        QueuedWork.RemoveAt(0, 1, false);
        return Work;
    }
    // The thread goes back on the idle list under the lock, before it returns to waiting on its
    // event.
    QueuedThreads.Add(Thread);
    return nullptr;
}
