// The crash-time allocator: serves the crashed thread once the process is crashing, when the
// normal heap may be corrupt. It owns all its memory from construction on (a 2 MB bump pool for
// large requests and fourteen fixed-size slot pools) and never asks the system again. Only the
// crashed thread may call it; any other thread that does is parked for good, which keeps the
// heap still while the crashed thread writes its report. Exhausting it ends the process.
#pragma once

#include "HAL/CriticalSection.h"
#include "HAL/MemoryBase.h"

class FMallocCrash final : public FMalloc {
public:
    // The process's crash-time allocator, made by the first call over PreviousMalloc (the global
    // allocator's creation makes that call with the base allocator); later calls return the same
    // object and ignore the argument. Lives until the process exits.
    static FMallocCrash& Get(FMalloc* PreviousMalloc = nullptr);

    // Commits both pools at once; failing that (or given memory not 16-aligned) the process ends.
    // The engine uses Get; a separate object is for tests.
    explicit FMallocCrash(FMalloc* InPreviousMalloc);
    // Deletes the lock only; the pools stay with the process.
    ~FMallocCrash() override;

    // Makes the calling thread the crashed thread, the only one allowed to allocate: what
    // installing the allocator as the global one would record. The crash handler of this system
    // does not install it, so nothing in the engine calls this; tests do.
    void SetCrashedThread();

    // Alignments above 16 are not supported (16 is used, with a debugger note). Sizes up to
    // 32768 come from the slot pools, larger ones from the bump pool, whose blocks are never
    // reused. Blocks start filled with 0xFE over the requested size.
    void* Malloc(SIZE_T Size, uint32 Alignment = 0) override;
    // Also takes blocks of the previous allocator when that is the binned one (its size is asked
    // of it); blocks of any other previous allocator end the process.
    void* Realloc(void* Original, SIZE_T NewSize, uint32 Alignment = 0) override;
    // Slot blocks are filled with 0xCD and reused; bump-pool blocks and blocks of the previous
    // allocator are left alone.
    void Free(void* Original) override;
    // The size requested for the block (its header's); false for null.
    bool GetAllocationSize(void* Original, SIZE_T& SizeOut) override;
    const TCHAR* GetDescriptiveName() override { return u"MallocCrash"; }

private:
    static constexpr uint32 NumPools = 14;
    static constexpr uint32 MaxNumAllocations = 2048;
    static constexpr uint32 LargeMemoryPoolSize = 2097152;

    // The 16 bytes in front of every block handed out.
    struct FCrashAllocation {
        uint64 Size; // the requested size; 0 for a free slot
        uint8* Ptr;  // the block: this header + 16
    };
    static_assert(sizeof(FCrashAllocation) == 16, "blocks follow their 16-byte header");

    struct FCrashPoolDescriptor {
        uint32 NumUsed = 0;
        uint32 MaxUsedIndex = 0;
        uint32 PeakUsed = 0;
        uint32 TotalAllocations = 0;
        uint32 AllocationSize = 0; // slot size + 16
        FCrashAllocation* Allocations[MaxNumAllocations] = {};
        uint32 NumAllocations = 0;
        uint32 PoolMemory = 0; // AllocationSize x NumAllocations + the slot table
    };

    // The bytes of the block that holds every slot, rounded up to the page size; computed once.
    static uint32 SmallPoolTotalSize(uint32 PageSize);

    // Parks any thread other than the crashed one for good.
    void ParkOtherThreads() const;
    void* AllocateFromPool(FCrashPoolDescriptor& Pool, SIZE_T Size);
    FCrashPoolDescriptor* PoolFor(SIZE_T Size);
    bool IsInLargePool(const void* Ptr) const;
    bool IsInSmallPool(const void* Ptr) const;

    FCriticalSection InternalLock;
    uint32 CrashedThreadId = 0;
    uint8* LargeMemoryPool = nullptr;
    uint32 LargeMemoryPoolOffset = 0;
    uint8* SmallMemoryPool = nullptr;
    uint32 SmallMemoryPoolOffset = 0;
    FMalloc* PreviousMalloc;
    FCrashPoolDescriptor* Pools[NumPools] = {};
    // The descriptors live in the object itself, so no heap is needed to reach them.
    FCrashPoolDescriptor PoolStorage[NumPools];
    uint32 SmallPoolBytes = 0;
};
