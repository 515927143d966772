#include "HAL/ThreadSingleton.h"

#include "HAL/LockFreeList.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformTLS.h"
#include "HAL/RunnableThread.h"

namespace {
// Objects made on threads not started through FRunnableThread::Create live until the process
// ends; this list keeps them reachable.
FLockFreeLink* volatile GForeignThreadObjects = nullptr;

FTlsCleanupObject* MakeThreadIdleStats() {
    FThreadIdleStats* Stats = new FThreadIdleStats();
    Stats->ThreadId = FPlatformTLS::GetCurrentThreadId();
    return Stats;
}
} // namespace

FTlsCleanupObject* FThreadSingletonSlot::GetOrCreate() {
    // The slot is kept as index + 1: index 0 is a valid thread-local slot, and 0 must keep
    // meaning "not allocated yet".
    int32 Encoded = FPlatformAtomics::AtomicRead(&TlsSlot);
    if (Encoded == 0) {
        const uint32 NewSlot = FPlatformTLS::AllocTlsSlot();
        checkf(FPlatformTLS::IsValidTlsSlot(NewSlot), u"Out of thread-local slots");
        const int32 NewEncoded = int32(NewSlot) + 1;
        const int32 Previous = FPlatformAtomics::InterlockedCompareExchange(&TlsSlot, NewEncoded, 0);
        if (Previous != 0) {
            FPlatformTLS::FreeTlsSlot(NewSlot); // another thread won the race
            Encoded = Previous;
        } else {
            Encoded = NewEncoded;
        }
    }
    const uint32 SlotIndex = uint32(Encoded - 1);
    FTlsCleanupObject* Object = static_cast<FTlsCleanupObject*>(FPlatformTLS::GetTlsValue(SlotIndex));
    if (!Object) {
        Object = Factory();
        if (FRunnableThread* RunnableThread = FRunnableThread::GetRunnableThread()) {
            RunnableThread->TlsInstances.Add(Object);
        } else {
            FLockFreeClosableList::PushItem(&GForeignThreadObjects, Object);
        }
        FPlatformTLS::SetTlsValue(SlotIndex, Object);
    }
    return Object;
}

FThreadIdleStats* FThreadIdleStats::Get() {
    static FThreadSingletonSlot Slot = {0, &MakeThreadIdleStats};
    return static_cast<FThreadIdleStats*>(Slot.GetOrCreate());
}
