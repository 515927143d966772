// The allocator interface and the one process-wide allocator every allocation goes through.
// Allocator objects live on the C run-time heap, never on the allocator they implement or wrap,
// so that they can exist before the global allocator does.
#pragma once

#include "Misc/Exec.h"

struct FGenericMemoryStats;

class FMalloc : public FExec {
public:
    // Allocator objects come from the C run-time heap. A failed allocation yields null (no
    // constructor runs), which the global allocator's creation relies on.
    static void* operator new(SIZE_T Size) noexcept;
    static void operator delete(void* Ptr);

    ~FMalloc() override;

    // The allocator handles no console commands unless it says otherwise.
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override;

    // Statistics set-up hook; called without any lock held.
    virtual void InitStats() {}

    // Alignment 0 means the allocator's default (16 bytes).
    virtual void* Malloc(SIZE_T Count, uint32 Alignment = 0) = 0;
    // Null Original allocates; NewCount 0 frees Original and returns null. The contents up to
    // the smaller of the two sizes are kept.
    virtual void* Realloc(void* Original, SIZE_T NewCount, uint32 Alignment = 0) = 0;
    // Null is allowed and does nothing.
    virtual void Free(void* Original) = 0;

    // Gives back memory the allocator keeps only for speed (blocks cached for reuse). Any thread
    // may call it; the allocator stays usable.
    virtual void Trim() {}

    // Once per frame from the engine loop.
    virtual void UpdateStats() {}
    virtual void GetAllocatorStats(FGenericMemoryStats& OutStats) { (void)OutStats; }
    // Writes the allocator's statistics to Ar; allocators that gather none write the line
    // "Allocator Stats for <descriptive name>: (not implemented)".
    virtual void DumpAllocatorStats(FOutputDevice& Ar);

    // True when several threads may call the allocator at once without outside locking.
    virtual bool IsInternallyThreadSafe() const { return false; }
    virtual bool ValidateHeap() { return true; }

    // The usable size of a block this allocator handed out; false when the allocator cannot tell.
    virtual bool GetAllocationSize(void* Original, SIZE_T& SizeOut) {
        (void)Original;
        SizeOut = 0;
        return false;
    }

    // A short name of the allocator kind; static text.
    virtual const TCHAR* GetDescriptiveName() = 0;
};

// The allocator in use; null until the first allocation of the process, then the same object
// for the life of the process.
extern FMalloc* GAllocator;

// Makes GAllocator: the platform's base allocator, wrapped in FMallocThreadSafeProxy when it
// does not lock by itself. Also makes the crash-time allocator (FMallocCrash) over the base
// allocator, so that its memory is reserved from the start. Leaves GAllocator null when the wrapper cannot be allocated. Not
// locked: the first allocation happens during static initialisation, before other threads.
void CreateGlobalAllocator();
