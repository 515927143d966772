/*
 * Forwards every allocator call to the wrapped allocator while holding one shared lock for the
 * whole call, so an allocator that cannot guard itself sees calls one at a time. Because each
 * entry point locks the same SynchronizationObject, allocation, freeing and the stats and
 * validation calls all exclude each other as well.
 */
#include "HAL/MallocThreadSafeProxy.h"

bool FMallocThreadSafeProxy::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) {
    FProxyLock ScopeLock(SynchronizationObject);
    return UsedMalloc->Exec(InWorld, Cmd, Ar);
}

void* FMallocThreadSafeProxy::Malloc(SIZE_T Count, uint32 Alignment) {
    FProxyLock ScopeLock(SynchronizationObject);
    return UsedMalloc->Malloc(Count, Alignment);
}

void* FMallocThreadSafeProxy::Realloc(void* Original, SIZE_T NewCount, uint32 Alignment) {
    FProxyLock ScopeLock(SynchronizationObject);
    return UsedMalloc->Realloc(Original, NewCount, Alignment);
}

void FMallocThreadSafeProxy::Free(void* Original) {
    // A null free returns before taking the lock, so it never contends with other threads and the
    // wrapped allocator never receives null.
    if (!Original) return;
    FProxyLock ScopeLock(SynchronizationObject);
    UsedMalloc->Free(Original);
}

void FMallocThreadSafeProxy::Trim() {
    FProxyLock ScopeLock(SynchronizationObject);
    UsedMalloc->Trim();
}

void FMallocThreadSafeProxy::UpdateStats() {
    FProxyLock ScopeLock(SynchronizationObject);
    UsedMalloc->UpdateStats();
}

void FMallocThreadSafeProxy::GetAllocatorStats(FGenericMemoryStats& OutStats) {
    FProxyLock ScopeLock(SynchronizationObject);
    UsedMalloc->GetAllocatorStats(OutStats);
}

void FMallocThreadSafeProxy::DumpAllocatorStats(FOutputDevice& Ar) {
    FProxyLock ScopeLock(SynchronizationObject);
    UsedMalloc->DumpAllocatorStats(Ar);
}

bool FMallocThreadSafeProxy::ValidateHeap() {
    FProxyLock ScopeLock(SynchronizationObject);
    return UsedMalloc->ValidateHeap();
}

bool FMallocThreadSafeProxy::GetAllocationSize(void* Original, SIZE_T& SizeOut) {
    FProxyLock ScopeLock(SynchronizationObject);
    return UsedMalloc->GetAllocationSize(Original, SizeOut);
}

// Only the pointer is fetched under the lock; the caller reads the name after the lock is
// released.
const TCHAR* FMallocThreadSafeProxy::GetDescriptiveName() {
    FProxyLock ScopeLock(SynchronizationObject);
    return UsedMalloc->GetDescriptiveName();
}
