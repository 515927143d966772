// The thread object of "nothreading" runs: no native thread; the runnable's single-thread
// interface is ticked by FFakeThreadRegistry::Tick on the game thread.
#pragma once

#include "HAL/RunnableThread.h"

class FSingleThreadRunnable;

class FFakeRunnableThread final : public FRunnableThread {
public:
    FFakeRunnableThread();
    ~FFakeRunnableThread() override;

    void SetThreadPriority(EThreadPriority Priority) override { (void)Priority; }
    void Suspend(bool bShouldPause) override { bIsSuspended = bShouldPause; }
    bool Kill(bool bShouldWait) override;
    void WaitForCompletion() override;

    // One slice of the runnable's work, unless suspended.
    void Tick();

protected:
    bool CreateInternal(FRunnable* InRunnable, const TCHAR* InThreadName, uint32 InStackSize, EThreadPriority InPriority,
                        uint64 InAffinityMask) override;

private:
    void Unregister();

    bool bIsSuspended = false;
    FSingleThreadRunnable* SingleThreadRunnable = nullptr;
};
