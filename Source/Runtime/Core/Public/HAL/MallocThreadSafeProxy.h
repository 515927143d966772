// Serialises every call of an allocator that does not lock by itself. Used by the global
// allocator's creation only when the platform's base allocator is not internally thread-safe.
#pragma once

#include "HAL/MemoryBase.h"

#include <mutex>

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
    void UpdateStats() override;
    void GetAllocatorStats(FGenericMemoryStats& OutStats) override;
    void DumpAllocatorStats(FOutputDevice& Ar) override;
    // The proxy is what makes the pair safe; it never claims to be safe without its lock.
    bool IsInternallyThreadSafe() const override { return false; }
    bool ValidateHeap() override;
    bool GetAllocationSize(void* Original, SIZE_T& SizeOut) override;
    const TCHAR* GetDescriptiveName() override;

private:
    // Recursive like a critical section: an allocator that allocates from inside its own
    // operation (through the proxy) must not deadlock. Entry spins before it blocks.
    class FLock {
    public:
        void Lock();
        void Unlock() { Mutex.unlock(); }

    private:
        std::recursive_mutex Mutex;
    };

    class FScopeLock {
    public:
        explicit FScopeLock(FLock& InLock) : Lock(InLock) { Lock.Lock(); }
        ~FScopeLock() { Lock.Unlock(); }
        FScopeLock(const FScopeLock&) = delete;
        FScopeLock& operator=(const FScopeLock&) = delete;

    private:
        FLock& Lock;
    };

    FMalloc* UsedMalloc;
    FLock SynchronizationObject;
};
