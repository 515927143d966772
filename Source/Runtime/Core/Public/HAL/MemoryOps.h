// The global allocation entry points. Every engine allocation, the global operator new and
// delete included, goes through these to GAllocator (HAL/MemoryBase.h), which the first call
// creates. Containers resize their storage only through Realloc. Any thread may call them once
// the first allocation of the process has happened.
#pragma once

#include "CoreTypes.h"
#include "HAL/MemoryBase.h"

struct FMemoryOps {
    // Alignment 0 means the allocator's default (16 bytes). Never returns null: running out of
    // memory is fatal. A size of 0 still gives a distinct block.
    static FORCEINLINE void* Malloc(SIZE_T Size, uint32 Alignment = 0) {
        if (FW_UNLIKELY(!GAllocator)) EnsureGlobalAllocator();
        return GAllocator->Malloc(Size, Alignment);
    }
    // Null Ptr allocates; NewSize 0 frees and returns null.
    static FORCEINLINE void* Realloc(void* Ptr, SIZE_T NewSize, uint32 Alignment = 0) {
        if (FW_UNLIKELY(!GAllocator)) EnsureGlobalAllocator();
        return GAllocator->Realloc(Ptr, NewSize, Alignment);
    }
    // Null is allowed.
    static FORCEINLINE void Free(void* Ptr) {
        if (FW_UNLIKELY(!GAllocator)) EnsureGlobalAllocator();
        GAllocator->Free(Ptr);
    }

    // The same entry points in the shape of ICU's memory functions (the context is ignored);
    // ICU's start-up registers them so that its memory comes from the same allocator.
    static void* MallocForIcu(const void* Context, SIZE_T Size);
    static void* ReallocForIcu(const void* Context, void* Ptr, SIZE_T Size);
    static void FreeForIcu(const void* Context, void* Ptr);

    static FORCEINLINE void* Memcpy(void* Dest, const void* Src, SIZE_T Count) { return __builtin_memcpy(Dest, Src, Count); }
    static FORCEINLINE void* Memmove(void* Dest, const void* Src, SIZE_T Count) { return __builtin_memmove(Dest, Src, Count); }
    static FORCEINLINE void* Memset(void* Dest, uint8 Value, SIZE_T Count) { return __builtin_memset(Dest, Value, Count); }
    static FORCEINLINE void* Memzero(void* Dest, SIZE_T Count) { return __builtin_memset(Dest, 0, Count); }
    static FORCEINLINE int32 Memcmp(const void* A, const void* B, SIZE_T Count) { return __builtin_memcmp(A, B, Count); }

    // A plain byte copy; the blocks must not overlap. Returns Dest.
    static FORCEINLINE void* Copy(void* Dest, const void* Src, SIZE_T Size) { return __builtin_memcpy(Dest, Src, Size); }
    // Exchanges the contents of two blocks of Size bytes that do not overlap; nothing when they
    // are the same block. Uses a small fixed stack buffer whatever Size is.
    static void Swap(void* A, void* B, SIZE_T Size);

private:
    // Creates the global allocator; fatal when not even its objects can be allocated.
    static FORCENOINLINE void EnsureGlobalAllocator();
};
