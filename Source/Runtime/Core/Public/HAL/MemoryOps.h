// The global allocation entry points. Every engine allocation goes through these; containers
// resize their storage only through Realloc.
#pragma once

#include "CoreTypes.h"

struct FMemoryOps {
    // Alignment 0 means the allocator's default. Never returns null for a non-zero size:
    // running out of memory is fatal.
    static void* Malloc(SIZE_T Size, uint32 Alignment = 0);
    // Null Ptr allocates; NewSize 0 frees and returns null.
    static void* Realloc(void* Ptr, SIZE_T NewSize, uint32 Alignment = 0);
    // Null is allowed.
    static void Free(void* Ptr);

    static FORCEINLINE void* Memcpy(void* Dest, const void* Src, SIZE_T Count) { return __builtin_memcpy(Dest, Src, Count); }
    static FORCEINLINE void* Memmove(void* Dest, const void* Src, SIZE_T Count) { return __builtin_memmove(Dest, Src, Count); }
    static FORCEINLINE void* Memset(void* Dest, uint8 Value, SIZE_T Count) { return __builtin_memset(Dest, Value, Count); }
    static FORCEINLINE void* Memzero(void* Dest, SIZE_T Count) { return __builtin_memset(Dest, 0, Count); }
    static FORCEINLINE int32 Memcmp(const void* A, const void* B, SIZE_T Count) { return __builtin_memcmp(A, B, Count); }
};
