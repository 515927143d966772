/*
 * Stands in for a thread. Each object takes the next fake id and joins the fake thread registry
 * when built, and it asks to leave when killed, waited on or destroyed. CreateInternal accepts a
 * runnable only if it has a single-thread interface, and then calls Init at once. Tick then runs
 * one slice of that interface unless the thread is suspended.
 */
#include "HAL/FakeRunnableThread.h"

#include "HAL/Runnable.h"
#include "HAL/ThreadingBase.h"

namespace {
// Fake ids start above the ids a 16-bit counter of real threads would use.
uint32 GNextFakeThreadId = 0xFFFF;
} // namespace

FFakeRunnableThread::FFakeRunnableThread() {
    ThreadID = GNextFakeThreadId++;
    FFakeThreadRegistry::Get().Add(this);
}

FFakeRunnableThread::~FFakeRunnableThread() { Unregister(); }

void FFakeRunnableThread::Unregister() {
    FFakeThreadRegistry::Get().Remove(this);
}

bool FFakeRunnableThread::Kill(bool bShouldWait) {
    (void)bShouldWait;
    // bShouldWait changes nothing, because the runnable does work only inside Tick calls.
    Unregister();
    return true;
}

void FFakeRunnableThread::WaitForCompletion() { Unregister(); }

void FFakeRunnableThread::Tick() {
    if (SingleThreadRunnable && !bIsSuspended) SingleThreadRunnable->Tick();
}

bool FFakeRunnableThread::CreateInternal(FRunnable* InRunnable, const TCHAR* InThreadName, uint32 InStackSize,
                                         EThreadPriority InPriority, uint64 InAffinityMask) {
    (void)InThreadName;
    (void)InStackSize;
    (void)InPriority;
    (void)InAffinityMask;
    Runnable = InRunnable;
    SingleThreadRunnable = InRunnable->GetSingleThreadInterface();
    if (SingleThreadRunnable) InRunnable->Init();
    return SingleThreadRunnable != nullptr;
}
