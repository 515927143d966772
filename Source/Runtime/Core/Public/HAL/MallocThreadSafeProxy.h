// Serialises every call of an allocator that does not lock by itself. Used by the global
// allocator's creation only when the platform's base allocator is not internally thread-safe.
#pragma once

#include "HAL/CriticalSection.h"
#include "HAL/MemoryBase.h"

class FMallocThreadSafeProxy final : public FMalloc {
public:
    // InMalloc is not owned and must outlive the proxy.
    explicit FMallocThreadSafeProxy(FMalloc* InMalloc) : UsedMalloc(InMalloc) {}

    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override;
    // Forwarded without the lock: the hook may run while another thread allocates.
    void InitStats() override { UsedMalloc->InitStats(); }
    void* Malloc(SIZE_T Count, uint32 Alignment) override;
    void* Realloc(void* Original, SIZE_T NewCount, uint32 Alignment) override;
    void Free(void* Original) override;
    void Trim() override;
    void UpdateStats() override;
    void GetAllocatorStats(FGenericMemoryStats& OutStats) override;
    void DumpAllocatorStats(FOutputDevice& Ar) override;
    // The proxy is what makes the pair safe; it never claims to be safe without its lock.
    bool IsInternallyThreadSafe() const override { return false; }
    bool ValidateHeap() override;
    bool GetAllocationSize(void* Original, SIZE_T& SizeOut) override;
    const TCHAR* GetDescriptiveName() override;

private:
    // Entered with a try first and then a spinning wait; held only for the wrapped call.
    class FProxyLock {
    public:
        explicit FProxyLock(FCriticalSection& InSection) : Section(InSection) {
            if (!Section.TryLock()) Section.Lock();
        }
        ~FProxyLock() { Section.Unlock(); }
        FProxyLock(const FProxyLock&) = delete;
        FProxyLock& operator=(const FProxyLock&) = delete;

    private:
        FCriticalSection& Section;
    };

    FMalloc* UsedMalloc;
    // Re-entrant with a spin count of 4000; allocates nothing.
    FCriticalSection SynchronizationObject;
};
