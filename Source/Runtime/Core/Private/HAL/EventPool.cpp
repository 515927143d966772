// The two process-wide event pools and the scoped event. After warm-up, taking and returning
// an event is two lock-free stack operations and no system call (a manual-reset event's Reset
// on return aside).
#include "HAL/Event.h"
#include "HAL/LockFreeList.h"
#include "HAL/PlatformProcess.h"

namespace {
struct FSyncEventPool {
    TLockFreePointerList<FEvent> ManualResetEventPool;
    TLockFreePointerList<FEvent> AutoResetEventPool;

    static FSyncEventPool& Get() {
        // Never destroyed: pooled events may be taken and returned during exit.
        static FSyncEventPool* const Pool = new FSyncEventPool();
        return *Pool;
    }
};
} // namespace

FEvent* FGenericPlatformProcess::GetSyncEventFromPool(bool bIsManualReset) {
    FSyncEventPool& Pools = FSyncEventPool::Get();
    FEvent* Event = bIsManualReset ? Pools.ManualResetEventPool.Pop() : Pools.AutoResetEventPool.Pop();
    if (!Event) Event = FPlatformProcess::CreateSynchEvent(bIsManualReset);
    return Event;
}

void FGenericPlatformProcess::ReturnSyncEventToPool(FEvent* Event) {
    if (!Event) return;
    FSyncEventPool& Pools = FSyncEventPool::Get();
    if (Event->IsManualReset()) {
        Event->Reset();
        Pools.ManualResetEventPool.Push(Event);
    } else {
        Pools.AutoResetEventPool.Push(Event);
    }
}

FScopedSyncEvent::FScopedSyncEvent() : Event(FPlatformProcess::GetSyncEventFromPool(false)) {}

FScopedSyncEvent::~FScopedSyncEvent() {
    Event->Wait();
    FPlatformProcess::ReturnSyncEventToPool(Event);
}
