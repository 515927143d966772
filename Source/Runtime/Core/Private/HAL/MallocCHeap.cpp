#include "HAL/MallocCHeap.h"

#include "HAL/PlatformMemory.h"

#include <cstdlib>
#include <malloc.h>

namespace {
// The C heap already returns blocks aligned to 16 on this platform; only larger alignments need
// the aligned entry point.
constexpr uint32 HeapAlignment = 16;

FW_NORETURN FORCENOINLINE void OnOutOfMemory(SIZE_T Size, uint32 Alignment) { FPlatformMemory::OnOutOfMemory(Size, Alignment); }

FORCEINLINE void* AllocateAligned(SIZE_T Count, uint32 Alignment) {
    void* Result = nullptr;
    // A zero-byte request still gets a distinct block, as operator new requires.
    if (posix_memalign(&Result, Alignment, Count ? Count : 1) != 0) return nullptr;
    return Result;
}
}

void* FMallocCHeap::Malloc(SIZE_T Count, uint32 Alignment) {
    void* Result = Alignment <= HeapAlignment ? std::malloc(Count ? Count : 1) : AllocateAligned(Count, Alignment);
    if (FW_UNLIKELY(!Result)) OnOutOfMemory(Count, Alignment);
    return Result;
}

void* FMallocCHeap::Realloc(void* Original, SIZE_T NewCount, uint32 Alignment) {
    if (NewCount == 0) {
        std::free(Original);
        return nullptr;
    }
    if (Alignment <= HeapAlignment) {
        void* Result = std::realloc(Original, NewCount);
        if (FW_UNLIKELY(!Result)) OnOutOfMemory(NewCount, Alignment);
        return Result;
    }
    // realloc keeps only the heap's own alignment, so over-aligned blocks move by hand.
    void* Result = AllocateAligned(NewCount, Alignment);
    if (FW_UNLIKELY(!Result)) OnOutOfMemory(NewCount, Alignment);
    if (Original) {
        const SIZE_T OldCount = malloc_usable_size(Original);
        __builtin_memcpy(Result, Original, OldCount < NewCount ? OldCount : NewCount);
        std::free(Original);
    }
    return Result;
}

void FMallocCHeap::Free(void* Original) { std::free(Original); }

bool FMallocCHeap::GetAllocationSize(void* Original, SIZE_T& SizeOut) {
    SizeOut = malloc_usable_size(Original);
    return true;
}
