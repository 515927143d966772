// A plain pool of threads for longer pieces of background work. A caller hands the pool an
// IPoolWork; an idle pool thread runs it, and when none is idle the work waits in a
// first-in-first-out queue. The pool never deletes work objects. AddWork, RetractWork and
// ReturnToPoolOrGetNextWork may be called from any thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "HAL/CriticalSection.h"
#include "HAL/RunnableThread.h"

class FPoolThread;

class IPoolWork {
public:
    // Runs the work on a pool thread.
    virtual void DoWork() = 0;
    // The work will never run (the pool is shutting down); called instead of DoWork.
    virtual void Abandon() = 0;
    virtual ~IPoolWork() {}
};

class FWorkerThreadPool {
public:
    // A new pool with no threads yet; call Create.
    static FWorkerThreadPool* Allocate();

    // Starts NumThreads threads named "PoolThread %d". False when a thread could not be
    // started; the threads made so far are then shut down again.
    virtual bool Create(uint32 NumThreads, uint32 StackSize = 32 * 1024, EThreadPriority Priority = EThreadPriority::Normal);
    // Abandons queued work, waits for running work to finish and ends the threads. Idempotent.
    virtual void Destroy();
    // Hands Work to the most recently idled thread, or queues it. Abandoned at once when the
    // pool is shutting down.
    virtual void AddWork(IPoolWork* Work);
    // Removes Work from the queue before any thread took it; false when it is not queued (it
    // may already be running) or the pool is shutting down.
    virtual bool RetractWork(IPoolWork* Work);
    // Called by a pool thread that finished its work: the oldest queued work, or null after the
    // thread was marked idle.
    virtual IPoolWork* ReturnToPoolOrGetNextWork(FPoolThread* Thread);
    virtual ~FWorkerThreadPool();

protected:
    FWorkerThreadPool() = default;

    // Work waiting for a thread, oldest first.
    TArray<IPoolWork*> QueuedWork;
    // Idle threads; the last one became idle most recently.
    TArray<FPoolThread*> QueuedThreads;
    TArray<FPoolThread*> AllThreads;
    // Guards the three arrays; exists between Create and Destroy.
    FCriticalSection* SynchQueue = nullptr;
    volatile bool TimeToDie = false;
};

// The global pool (as many threads as the task graph has workers, 32 KB stacks), made during
// engine pre-initialisation only when multithreading is supported; null otherwise.
extern FWorkerThreadPool* GWorkerThreadPool;
