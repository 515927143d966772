// FRunnableThread: a thread running an FRunnable. The caller of Create owns the object;
// deleting it stops the runnable and waits for the thread. Without multithreading
// ("nothreading") runnables that offer a single-thread interface run on fake threads that
// FFakeThreadRegistry::Tick drives from the game thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"

class FEvent;
class FRunnable;
class FTlsCleanupObject;

enum class EThreadPriority : int32 {
    Normal = 0,
    AboveNormal = 1,
    BelowNormal = 2,
};

class FRunnableThread {
public:
    // Starts Runnable on a new thread named ThreadName (null: "Unnamed VT4"). StackSize 0 takes
    // the system default; an AffinityMask of all ones means no restriction. Returns once the
    // runnable's Init has run on the new thread, or null when no thread could be made (or,
    // without multithreading, when the runnable has no single-thread interface). Runnable is not
    // owned and must outlive the thread object.
    static FRunnableThread* Create(FRunnable* Runnable, const TCHAR* ThreadName, uint32 StackSize = 0,
                                   EThreadPriority Priority = EThreadPriority::Normal, uint64 AffinityMask = ~uint64(0));

    // Does nothing when Priority is the thread's current one.
    virtual void SetThreadPriority(EThreadPriority Priority) = 0;
    // Pauses (true) or resumes (false) the thread.
    virtual void Suspend(bool bShouldPause = true) = 0;
    // Asks the runnable to stop and, when bShouldWait, waits for the thread to end. True.
    virtual bool Kill(bool bShouldWait = false) = 0;
    // Waits without time limit for the thread to end.
    virtual void WaitForCompletion() = 0;
    virtual ~FRunnableThread();

    // The native thread id (a fake thread's counts up from 65535).
    uint32 GetThreadID() const { return ThreadID; }
    const FString& GetThreadName() const { return ThreadName; }
    EThreadPriority GetThreadPriority() const { return ThreadPriority; }

    // The thread object of the calling thread while its runnable runs (between Init and the end
    // of Exit), else null.
    static FRunnableThread* GetRunnableThread();

    // Thread-local slot holding, on every thread started here, its FRunnableThread.
    static uint32 RunnableTlsSlot;

protected:
    FRunnableThread() = default;

    // Makes the thread; used only by Create. False when it could not be made.
    virtual bool CreateInternal(FRunnable* InRunnable, const TCHAR* InThreadName, uint32 InStackSize,
                                EThreadPriority InPriority, uint64 InAffinityMask) = 0;

    // The thread's end: forgets the thread-local pointer and deletes every per-thread object
    // made on this thread.
    void CleanupThreadObjects();

    FString ThreadName;
    FRunnable* Runnable = nullptr;
    // Only while the thread is being made.
    FEvent* ThreadInitSyncEvent = nullptr;
    uint64 ThreadAffinityMask = ~uint64(0);
    // Per-thread singletons made on this thread; deleted when it ends.
    TArray<FTlsCleanupObject*> TlsInstances;
    EThreadPriority ThreadPriority = EThreadPriority::Normal;
    uint32 ThreadID = 0;

    friend struct FThreadSingletonSlot;
};
