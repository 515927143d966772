// FAsyncTask<TTask>: one piece of background work over the worker thread pool. The task owns a
// TTask (which has `void DoWork()`), runs it on a pool thread, or on the calling thread when
// there is no pool (threading off), and tells its owner when it is done. The owner starts,
// polls and deletes the task from one thread; the work runs on another.
#pragma once

#include "CoreTypes.h"
#include "HAL/Event.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformProcess.h"
#include "Misc/AssertionMacros.h"
#include "Misc/WorkerThreadPool.h"

#include <utility>

template <typename TTask>
class FAsyncTask : private IPoolWork {
public:
    template <typename... ArgTypes>
    explicit FAsyncTask(ArgTypes&&... Args) : Task(std::forward<ArgTypes>(Args)...) {}

    // Deleting a task whose work has not run would leave the pool a dangling work item.
    ~FAsyncTask() override {
        checkf(IsIdle(), TEXT("An asynchronous task was deleted before its work was done"));
        if (DoneEvent) FPlatformProcess::ReturnSyncEventToPool(DoneEvent);
    }
    FAsyncTask(const FAsyncTask&) = delete;
    FAsyncTask& operator=(const FAsyncTask&) = delete;

    // Queues the work on Pool; without a pool (null) runs it here and now.
    void StartBackgroundTask(FWorkerThreadPool* Pool = GWorkerThreadPool) {
        checkf(IsIdle(), TEXT("An asynchronous task was started while its work was still pending"));
        FPlatformAtomics::InterlockedIncrement(&WorkNotFinishedCounter);
        if (Pool) {
            if (!DoneEvent) DoneEvent = FPlatformProcess::GetSyncEventFromPool(true);
            DoneEvent->Reset();
            QueuedPool = Pool;
            Pool->AddWork(this);
        } else {
            if (DoneEvent) {
                FPlatformProcess::ReturnSyncEventToPool(DoneEvent);
                DoneEvent = nullptr;
            }
            Task.DoWork();
            FPlatformAtomics::InterlockedDecrement(&WorkNotFinishedCounter);
        }
    }

    // Whether the work has run. Once it has, a pooled task also waits for the worker's signal
    // (already given, or about to be), so the caller may delete the task right after a true.
    bool IsDone() {
        if (!IsWorkDone()) return false;
        if (QueuedPool) {
            DoneEvent->Wait();
            QueuedPool = nullptr;
        }
        return true;
    }
    // The work's counter alone, without the wait; any thread.
    bool IsWorkDone() const { return FPlatformAtomics::AtomicRead(&WorkNotFinishedCounter) == 0; }

    TTask& GetTask() { return Task; }
    const TTask& GetTask() const { return Task; }

private:
    bool IsIdle() {
        if (!IsWorkDone()) return false;
        return IsDone();
    }

    void DoWork() override { DoThreadedWork(); }
    // A pool shutting down abandons queued work; it is done all the same, since its owner
    // waits for it.
    void Abandon() override { DoThreadedWork(); }

    void DoThreadedWork() {
        Task.DoWork();
        // Read before the counter drops: from then on the owner may delete this task, but the
        // event only goes back to its pool after the owner's wait has seen the trigger.
        FEvent* Event = DoneEvent;
        FPlatformAtomics::InterlockedDecrement(&WorkNotFinishedCounter);
        Event->Trigger();
    }

    volatile int32 WorkNotFinishedCounter = 0;
    FEvent* DoneEvent = nullptr;
    FWorkerThreadPool* QueuedPool = nullptr;
    TTask Task;
};
