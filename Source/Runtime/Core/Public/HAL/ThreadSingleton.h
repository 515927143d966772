// Per-thread singletons, whose objects are deleted when their thread ends (for threads started
// through FRunnableThread::Create), and the per-thread idle-time statistics that every blocking
// wait feeds.
#pragma once

#include "CoreTypes.h"
#include "HAL/PlatformTime.h"
#include "HAL/PlatformProcess.h"

// Base of objects that a thread owns and deletes when it ends.
class FTlsCleanupObject {
public:
    virtual ~FTlsCleanupObject() {}
};

// One per-thread singleton: a process-wide thread-local slot (allocated on first use) and the
// factory that makes the calling thread's object. Define slots as statics, e.g.
//   static FThreadSingletonSlot Slot = {0, &MakeMyRecord};
struct FThreadSingletonSlot {
    // 1 + the thread-local slot index; 0 while no slot is allocated.
    volatile int32 TlsSlot;
    FTlsCleanupObject* (*Factory)();

    // The calling thread's object, made by Factory on the thread's first call. Any thread.
    FTlsCleanupObject* GetOrCreate();
};

// Idle time of one thread, in units of FPlatformTime::Cycles (wraps at 32 bits).
class FThreadIdleStats : public FTlsCleanupObject {
public:
    uint32 ThreadId = 0;
    uint32 Waits = 0;

    // The calling thread's record, made on first use. Only its own thread writes it.
    static FThreadIdleStats* Get();
};

// Charges the time between construction and destruction to the calling thread's idle time.
class FThreadIdleScope {
public:
    explicit FThreadIdleScope(bool bInIgnore = false) : Start(bInIgnore ? 0 : FPlatformTime::Cycles()), bIgnore(bInIgnore) {}
    ~FThreadIdleScope() {
        if (!bIgnore) FThreadIdleStats::Get()->Waits += FPlatformTime::Cycles() - Start;
    }
    FThreadIdleScope(const FThreadIdleScope&) = delete;
    FThreadIdleScope& operator=(const FThreadIdleScope&) = delete;

private:
    uint32 Start;
    bool bIgnore;
};

// Returns once Condition() is true, giving up the time slice between tests; the whole wait is
// charged as idle time, once.
template <class Predicate>
void SpinWaitUntil(Predicate&& Condition) {
    if (Condition()) return;
    FThreadIdleScope Idle;
    while (!Condition()) FPlatformProcess::SleepWithoutStats(0.0f);
}
