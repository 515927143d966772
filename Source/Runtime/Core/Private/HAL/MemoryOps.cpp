// First cut over the C heap; replaced by the global allocator made on first use.
#include "HAL/MemoryOps.h"

#include <cstdlib>

void* FMemoryOps::Malloc(SIZE_T Size, uint32 Alignment) {
    if (Alignment > 16) {
        void* Ptr = nullptr;
        if (posix_memalign(&Ptr, Alignment, Size ? Size : 1) != 0) Ptr = nullptr;
        checkf(Ptr, u"Out of memory");
        return Ptr;
    }
    void* Ptr = std::malloc(Size ? Size : 1);
    checkf(Ptr, u"Out of memory");
    return Ptr;
}

void* FMemoryOps::Realloc(void* Ptr, SIZE_T NewSize, uint32 Alignment) {
    (void)Alignment;
    if (NewSize == 0) {
        std::free(Ptr);
        return nullptr;
    }
    void* Result = std::realloc(Ptr, NewSize);
    checkf(Result, u"Out of memory");
    return Result;
}

void FMemoryOps::Free(void* Ptr) { std::free(Ptr); }
