// FRunnableThread over a native Windows thread.
#pragma once

#include "HAL/RunnableThread.h"

// Runs an FRunnable on its own native thread. Creation blocks until the runnable's Init has
// finished. Destruction stops the runnable and waits for the thread to end.
class FWindowsRunnableThread final : public FRunnableThread {
public:
    ~FWindowsRunnableThread() override;

    void SetThreadPriority(EThreadPriority Priority) override;
    void Suspend(bool bShouldPause) override;
    bool Kill(bool bShouldWait) override;
    void WaitForCompletion() override;

protected:
    bool CreateInternal(FRunnable* InRunnable, const TCHAR* InThreadName, uint32 InStackSize, EThreadPriority InPriority,
                        uint64 InAffinityMask) override;

private:
    static uint32 ThreadProc(void* This);
    uint32 GuardedRun();
    uint32 Run();

    // Closed and nulled only after a full wait, in Kill with bShouldWait or in the destructor. It
    // is also null when CreateThread failed.
    void* Thread = nullptr; // native handle, null when none
};
