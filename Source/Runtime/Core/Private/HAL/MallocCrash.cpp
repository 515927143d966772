// The crash-time allocator. Everything it reports goes to the debugger through
// LowLevelDebugPrintf, never to the log, which may be what crashed. The messages before a forced
// exit also go to standard error: a process must not end without saying why.
#include "HAL/MallocCrash.h"

#include "HAL/LowLevelDebugPrintf.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformMemory.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "Misc/StdStreamText.h"

#include <cstdarg>
#include <unistd.h>

namespace {

struct FCrashPoolSpec {
    uint32 BlockSize;
    uint32 NumBlocks;
};

// Sized after what a crash report needs: many small texts and names, a few large buffers.
constexpr FCrashPoolSpec GCrashPoolSpecs[] = {
    {64, 224},  {96, 144},   {128, 80},   {192, 560},  {256, 384},   {384, 208},   {512, 48},
    {768, 32},  {1024, 32},  {2048, 32},  {4096, 32},  {8192, 32},   {16384, 16},  {32768, 16},
};

constexpr uint32 GCrashHeaderSize = 16;
// The page size to round the pools to when the system reports none.
constexpr uint32 GCrashFallbackPageSize = 65536;

FORCEINLINE uint64 CrashAlignUp(uint64 Value, uint64 Alignment) { return (Value + Alignment - 1) & ~(Alignment - 1); }

// Static: the crashing thread may be short of stack, and no heap is to be trusted.
TCHAR GCrashFatalText[1024];

// A message that precedes a forced exit: to the debugger and to standard error.
void CrashFatalMessage(const TCHAR* Format, ...) {
    va_list Args;
    va_start(Args, Format);
    FCString::FormatIntoV(GCrashFatalText, FW_ARRAY_COUNT(GCrashFatalText), Format, Args);
    va_end(Args);
    LowLevelDebugPrintf(u"%s", GCrashFatalText);
    WriteTextToStream(stderr, GCrashFatalText);
}

// Ends the process at once, as a failure: the heap the rest of the engine would need to shut
// down cleanly is the one that is suspect.
FW_NORETURN void CrashForcedExit() {
    std::fflush(stderr);
    _exit(3);
}

} // namespace

FMallocCrash& FMallocCrash::Get(FMalloc* PreviousMalloc) {
    static FMallocCrash Instance(PreviousMalloc);
    return Instance;
}

uint32 FMallocCrash::SmallPoolTotalSize(uint32 PageSize) {
    static const uint32 TotalSize = [PageSize] {
        uint64 Bytes = 0;
        for (const FCrashPoolSpec& Spec : GCrashPoolSpecs) Bytes += uint64(Spec.BlockSize + GCrashHeaderSize) * Spec.NumBlocks;
        return uint32(CrashAlignUp(Bytes, PageSize));
    }();
    return TotalSize;
}

FMallocCrash::FMallocCrash(FMalloc* InPreviousMalloc) : PreviousMalloc(InPreviousMalloc) {
    static_assert(FW_ARRAY_COUNT(GCrashPoolSpecs) == NumPools, "one spec per pool");
    const FPlatformMemoryStats Stats = FPlatformMemory::GetStats();
    const uint32 PageSize = Stats.PageSize ? uint32(Stats.PageSize) : GCrashFallbackPageSize;
    SmallPoolBytes = SmallPoolTotalSize(PageSize);
    LargeMemoryPool = static_cast<uint8*>(FPlatformMemory::BinnedAllocFromOS(CrashAlignUp(LargeMemoryPoolSize, PageSize)));
    SmallMemoryPool = static_cast<uint8*>(FPlatformMemory::BinnedAllocFromOS(SmallPoolBytes));
    if (!LargeMemoryPool || !SmallMemoryPool) {
        CrashFatalMessage(u"Memory pools allocations failed, exiting...\n");
        CrashForcedExit();
    }
    if ((reinterpret_cast<UPTRINT>(LargeMemoryPool) | reinterpret_cast<UPTRINT>(SmallMemoryPool)) & 15) {
        CrashFatalMessage(u"OS allocations must be aligned to a value multiple of 16, exiting...\n");
        CrashForcedExit();
    }

    // Slots are carved in table order, each pool's consecutive; a slot that does not fit the block
    // stays null.
    for (uint32 PoolIndex = 0; PoolIndex < NumPools; ++PoolIndex) {
        FCrashPoolDescriptor& Pool = PoolStorage[PoolIndex];
        Pool.AllocationSize = GCrashPoolSpecs[PoolIndex].BlockSize + GCrashHeaderSize;
        Pool.NumAllocations = GCrashPoolSpecs[PoolIndex].NumBlocks;
        Pool.PoolMemory = Pool.AllocationSize * Pool.NumAllocations + uint32(sizeof(Pool.Allocations));
        for (uint32 Slot = 0; Slot < Pool.NumAllocations; ++Slot) {
            if (uint64(SmallMemoryPoolOffset) + Pool.AllocationSize > SmallPoolBytes) break;
            FCrashAllocation* Header = reinterpret_cast<FCrashAllocation*>(SmallMemoryPool + SmallMemoryPoolOffset);
            Header->Size = 0;
            Header->Ptr = reinterpret_cast<uint8*>(Header) + GCrashHeaderSize;
            Pool.Allocations[Slot] = Header;
            SmallMemoryPoolOffset += Pool.AllocationSize;
        }
        Pools[PoolIndex] = &Pool;
    }
}

FMallocCrash::~FMallocCrash() = default;

void FMallocCrash::SetCrashedThread() { CrashedThreadId = FPlatformTLS::GetCurrentThreadId(); }

void FMallocCrash::ParkOtherThreads() const {
    if (FPlatformTLS::GetCurrentThreadId() == CrashedThreadId) return;
    for (;;) FPlatformProcess::SleepWithoutStats(3600.0f);
}

FMallocCrash::FCrashPoolDescriptor* FMallocCrash::PoolFor(SIZE_T Size) {
    for (FCrashPoolDescriptor* Pool : Pools) {
        if (Pool->AllocationSize - GCrashHeaderSize >= Size) return Pool;
    }
    return nullptr;
}

bool FMallocCrash::IsInLargePool(const void* Ptr) const {
    const uint8* Byte = static_cast<const uint8*>(Ptr);
    return Byte >= LargeMemoryPool && Byte < LargeMemoryPool + LargeMemoryPoolSize;
}

bool FMallocCrash::IsInSmallPool(const void* Ptr) const {
    const uint8* Byte = static_cast<const uint8*>(Ptr);
    return Byte >= SmallMemoryPool && Byte < SmallMemoryPool + SmallPoolBytes;
}

void* FMallocCrash::Malloc(SIZE_T Size, uint32 Alignment) {
    if (Alignment > 16) LowLevelDebugPrintf(u"Alignment > 16 is not supported\n");
    ParkOtherThreads();
    if (FCrashPoolDescriptor* Pool = PoolFor(Size)) return AllocateFromPool(*Pool, Size);

    LargeMemoryPoolOffset = uint32(CrashAlignUp(LargeMemoryPoolOffset, 16));
    if (uint64(LargeMemoryPoolOffset) + Size + GCrashHeaderSize > LargeMemoryPoolSize) {
        CrashFatalMessage(u"MallocCrash run out of memory allocating %u bytes, free %u bytes\n", uint32(Size),
                          LargeMemoryPoolSize - LargeMemoryPoolOffset);
        CrashFatalMessage(u"Please increase LARGE_MEMORYPOOL_SIZE, exiting...\n");
        CrashForcedExit();
    }
    FCrashAllocation* Header = reinterpret_cast<FCrashAllocation*>(LargeMemoryPool + LargeMemoryPoolOffset);
    Header->Size = Size;
    Header->Ptr = reinterpret_cast<uint8*>(Header) + GCrashHeaderSize;
    LargeMemoryPoolOffset += uint32(Size + GCrashHeaderSize);
    LowLevelDebugPrintf(u"Malloc Size=%u LargeMemoryPoolOffset=%u \n", uint32(Size), LargeMemoryPoolOffset);
    return Header->Ptr;
}

void* FMallocCrash::AllocateFromPool(FCrashPoolDescriptor& Pool, SIZE_T Size) {
    for (uint32 Index = 0; Index < Pool.NumAllocations; ++Index) {
        FCrashAllocation* Slot = Pool.Allocations[Index];
        if (!Slot || Slot->Size != 0) continue;
        ++Pool.NumUsed;
        ++Pool.TotalAllocations;
        if (Index > Pool.MaxUsedIndex) Pool.MaxUsedIndex = Index;
        if (Pool.NumUsed > Pool.PeakUsed) Pool.PeakUsed = Pool.NumUsed;
        // A zero-byte block is recorded as one byte: a size of 0 marks a free slot, and the block
        // would otherwise be handed out again while in use.
        Slot->Size = Size ? Size : 1;
        FMemoryOps::Memset(Slot->Ptr, 0xFE, Size);
        return Slot->Ptr;
    }
    CrashFatalMessage(u"AllocateFromPool run out of memory allocating %u bytes for %u allocations\n", uint32(Size),
                      Pool.NumAllocations);
    CrashFatalMessage(u"Please increase MaxNumAllocations for that pool, exiting...\n");
    CrashForcedExit();
}

void FMallocCrash::Free(void* Original) {
    ParkOtherThreads();
    // Bump-pool blocks are never reused and blocks of the previous allocator are not ours to free.
    if (!IsInSmallPool(Original)) return;
    const FCrashAllocation* Header = reinterpret_cast<const FCrashAllocation*>(static_cast<uint8*>(Original) - GCrashHeaderSize);
    FCrashPoolDescriptor* Pool = PoolFor(Header->Size);
    if (!Pool) return;
    for (uint32 Index = 0; Index < Pool->NumAllocations; ++Index) {
        FCrashAllocation* Slot = Pool->Allocations[Index];
        if (!Slot || Slot->Ptr != Original) continue;
        const uint64 SlotBytes = Pool->AllocationSize - GCrashHeaderSize;
        FMemoryOps::Memset(Slot->Ptr, 0xCD, Slot->Size < SlotBytes ? Slot->Size : SlotBytes);
        Slot->Size = 0;
        --Pool->NumUsed;
        return;
    }
}

void* FMallocCrash::Realloc(void* Original, SIZE_T NewSize, uint32 Alignment) {
    ParkOtherThreads();
    if (!Original) return Malloc(NewSize, 16);
    if (NewSize == 0) {
        Free(Original);
        return nullptr;
    }
    uint64 OldSize = 0;
    if (IsInLargePool(Original) || IsInSmallPool(Original)) {
        OldSize = reinterpret_cast<const FCrashAllocation*>(static_cast<uint8*>(Original) - GCrashHeaderSize)->Size;
    } else {
        // Only the binned allocator can tell the size of its blocks from the pointer alone.
        if (!PreviousMalloc || FCString::Strcmp(PreviousMalloc->GetDescriptiveName(), u"binned") != 0) {
            CrashFatalMessage(u"Realloc from previous malloc, exiting...\n");
            CrashForcedExit();
        }
        SIZE_T PreviousSize = 0;
        PreviousMalloc->GetAllocationSize(Original, PreviousSize);
        OldSize = PreviousSize;
    }
    void* Result = Malloc(NewSize, Alignment);
    FMemoryOps::Memcpy(Result, Original, OldSize < NewSize ? SIZE_T(OldSize) : NewSize);
    if (OldSize > 32768) {
        LowLevelDebugPrintf(u"Realloc PtrSize=%u NewSize=%u PooledPtr=0x%016llx\n", uint32(OldSize), uint32(NewSize),
                            (unsigned long long)reinterpret_cast<UPTRINT>(Original));
    }
    Free(Original);
    return Result;
}

bool FMallocCrash::GetAllocationSize(void* Original, SIZE_T& SizeOut) {
    if (!Original) return false;
    SizeOut = SIZE_T(reinterpret_cast<const FCrashAllocation*>(static_cast<uint8*>(Original) - GCrashHeaderSize)->Size);
    return true;
}
