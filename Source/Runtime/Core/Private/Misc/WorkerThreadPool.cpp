#include "Misc/WorkerThreadPool.h"

#include "HAL/Event.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformProcess.h"
#include "HAL/Runnable.h"

#include <algorithm>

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

// "PoolThread %d" into Buffer.
void MakePoolThreadName(TCHAR (&Buffer)[32], int32 Number) {
    static const TCHAR Prefix[] = u"PoolThread ";
    int32 Length = 0;
    for (; Prefix[Length]; ++Length) Buffer[Length] = Prefix[Length];
    TCHAR Digits[12];
    int32 NumDigits = 0;
    uint32 Value = uint32(Number);
    do {
        Digits[NumDigits++] = TCHAR(u'0' + Value % 10);
        Value /= 10;
    } while (Value);
    while (NumDigits) Buffer[Length++] = Digits[--NumDigits];
    Buffer[Length] = 0;
}
} // namespace

bool FPoolThread::Create(FWorkerThreadPool* InPool, uint32 StackSize, EThreadPriority Priority) {
    TCHAR Name[32];
    MakePoolThreadName(Name, FPlatformAtomics::InterlockedIncrement(&GPoolThreadCounter) - 1);
    OwningPool = InPool;
    DoWorkEvent = FPlatformProcess::GetSyncEventFromPool(false);
    Thread = FRunnableThread::Create(this, Name, StackSize, Priority, ~uint64(0));
    return Thread != nullptr;
}

uint32 FPoolThread::Run() {
    while (FPlatformAtomics::AtomicRead(&TimeToDie) == 0) {
        DoWorkEvent->Wait();
        IPoolWork* Work = QueuedWork;
        QueuedWork = nullptr;
        while (Work) {
            Work->DoWork();
            Work = OwningPool->ReturnToPoolOrGetNextWork(this);
        }
    }
    return 0;
}

bool FPoolThread::KillThread() {
    FPlatformAtomics::InterlockedExchange(&TimeToDie, 1);
    DoWorkEvent->Trigger();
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
        QueuedThreads.clear();
        QueuedThreads.reserve(NumThreads);
        for (uint32 Count = 0; Count < NumThreads && bAllMade; ++Count) {
            FPoolThread* Thread = new FPoolThread();
            if (Thread->Create(this, StackSize, Priority)) {
                QueuedThreads.push_back(Thread);
                AllThreads.push_back(Thread);
            } else {
                // Its event came from the pool and goes back there.
                FPlatformProcess::ReturnSyncEventToPool(Thread->DoWorkEvent);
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
        TimeToDie = true;
        for (IPoolWork* Work : QueuedWork) Work->Abandon();
        QueuedWork.clear();
    }
    // Running work is not interrupted: wait until every thread has come back idle.
    for (;;) {
        {
            FScopeLock Lock(SynchQueue);
            if (QueuedThreads.size() == AllThreads.size()) break;
        }
        FPlatformProcess::Sleep(0.0f);
    }
    {
        FScopeLock Lock(SynchQueue);
        for (FPoolThread* Thread : AllThreads) {
            Thread->KillThread();
            delete Thread;
        }
        QueuedThreads.clear();
        AllThreads.clear();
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
    if (!QueuedThreads.empty()) {
        FPoolThread* const Thread = QueuedThreads.back();
        QueuedThreads.pop_back();
        Thread->QueuedWork = Work;
        Thread->DoWorkEvent->Trigger();
    } else {
        QueuedWork.push_back(Work);
    }
}

bool FWorkerThreadPool::RetractWork(IPoolWork* Work) {
    if (TimeToDie) return false;
    check(SynchQueue);
    FScopeLock Lock(SynchQueue);
    auto Found = std::find(QueuedWork.begin(), QueuedWork.end(), Work);
    if (Found == QueuedWork.end()) return false;
    QueuedWork.erase(Found);
    return true;
}

IPoolWork* FWorkerThreadPool::ReturnToPoolOrGetNextWork(FPoolThread* Thread) {
    FScopeLock Lock(SynchQueue);
    if (!QueuedWork.empty()) {
        IPoolWork* const Work = QueuedWork.front();
        QueuedWork.erase(QueuedWork.begin());
        return Work;
    }
    QueuedThreads.push_back(Thread);
    return nullptr;
}
