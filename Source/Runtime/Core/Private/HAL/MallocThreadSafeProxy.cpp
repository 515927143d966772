#include "HAL/MallocThreadSafeProxy.h"

namespace {
// Tries before the caller is put to sleep; allocator operations are short, so a contended
// lock is usually released within the spin.
constexpr int32 LockSpinCount = 4000;

FORCEINLINE void CpuRelax() { __builtin_ia32_pause(); }
}

void FMallocThreadSafeProxy::FLock::Lock() {
    if (Mutex.try_lock()) return;
    for (int32 Spin = 0; Spin < LockSpinCount; ++Spin) {
        CpuRelax();
        if (Mutex.try_lock()) return;
    }
    Mutex.lock();
}

bool FMallocThreadSafeProxy::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) {
    FScopeLock ScopeLock(SynchronizationObject);
    return UsedMalloc->Exec(InWorld, Cmd, Ar);
}

void* FMallocThreadSafeProxy::Malloc(SIZE_T Count, uint32 Alignment) {
    FScopeLock ScopeLock(SynchronizationObject);
    return UsedMalloc->Malloc(Count, Alignment);
}

void* FMallocThreadSafeProxy::Realloc(void* Original, SIZE_T NewCount, uint32 Alignment) {
    FScopeLock ScopeLock(SynchronizationObject);
    return UsedMalloc->Realloc(Original, NewCount, Alignment);
}

void FMallocThreadSafeProxy::Free(void* Original) {
    if (!Original) return;
    FScopeLock ScopeLock(SynchronizationObject);
    UsedMalloc->Free(Original);
}

void FMallocThreadSafeProxy::UpdateStats() {
    FScopeLock ScopeLock(SynchronizationObject);
    UsedMalloc->UpdateStats();
}

void FMallocThreadSafeProxy::GetAllocatorStats(FGenericMemoryStats& OutStats) {
    FScopeLock ScopeLock(SynchronizationObject);
    UsedMalloc->GetAllocatorStats(OutStats);
}

void FMallocThreadSafeProxy::DumpAllocatorStats(FOutputDevice& Ar) {
    FScopeLock ScopeLock(SynchronizationObject);
    UsedMalloc->DumpAllocatorStats(Ar);
}

bool FMallocThreadSafeProxy::ValidateHeap() {
    FScopeLock ScopeLock(SynchronizationObject);
    return UsedMalloc->ValidateHeap();
}

bool FMallocThreadSafeProxy::GetAllocationSize(void* Original, SIZE_T& SizeOut) {
    FScopeLock ScopeLock(SynchronizationObject);
    return UsedMalloc->GetAllocationSize(Original, SizeOut);
}

const TCHAR* FMallocThreadSafeProxy::GetDescriptiveName() {
    FScopeLock ScopeLock(SynchronizationObject);
    return UsedMalloc->GetDescriptiveName();
}
