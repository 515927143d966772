// The global allocator, its creation on first use, and the replacement of the global operator
// new and delete. These live in one file so that every program that allocates through
// FMemoryOps also links the operator replacements.
#include "HAL/MemoryOps.h"

#include "HAL/MallocCrash.h"
#include "HAL/MallocThreadSafeProxy.h"
#include "HAL/MemoryBase.h"
#include "HAL/PlatformMemory.h"

#include <new>

// Constant-initialised, so it reads null before any dynamic initialiser runs.
FMalloc* GAllocator = nullptr;

void CreateGlobalAllocator() {
    GAllocator = FPlatformMemory::BaseAllocator();
    checkf(GAllocator, u"The platform's base allocator could not be created");
    // Reserves the crash-time allocator's memory now, while the system still has it to give.
    FMallocCrash::Get(GAllocator);
    if (!GAllocator->IsInternallyThreadSafe()) {
        // Null when the C heap cannot hold the proxy; the next entry-point call tries again.
        GAllocator = new FMallocThreadSafeProxy(GAllocator);
    }
}

// A process whose C heap cannot even hold the allocator objects cannot go on: the call that
// found no allocator would otherwise go through a null pointer.
void FMemoryOps::EnsureGlobalAllocator() {
    CreateGlobalAllocator();
    if (!GAllocator) LowLevelFatalError(__FILE__, __LINE__, u"The global allocator could not be created");
}

void FMemoryOps::Swap(void* A, void* B, SIZE_T Size) {
    if (A == B) return;
    // Chunked, so that swapping a large block cannot overrun a small thread stack.
    uint8 Chunk[256];
    uint8* First = static_cast<uint8*>(A);
    uint8* Second = static_cast<uint8*>(B);
    while (Size) {
        const SIZE_T Step = Size < sizeof(Chunk) ? Size : sizeof(Chunk);
        Memcpy(Chunk, First, Step);
        Memcpy(First, Second, Step);
        Memcpy(Second, Chunk, Step);
        First += Step;
        Second += Step;
        Size -= Step;
    }
}

void* FMemoryOps::MallocForIcu(const void*, SIZE_T Size) { return Malloc(Size, 0); }

void* FMemoryOps::ReallocForIcu(const void*, void* Ptr, SIZE_T Size) { return Realloc(Ptr, Size, 0); }

void FMemoryOps::FreeForIcu(const void*, void* Ptr) { Free(Ptr); }

// Replacement of every form of the global operator new and delete. The plain forms pass
// alignment 0 (the allocator's default, which covers every fundamental alignment); the
// over-aligned forms pass the alignment the type asks for. Running out of memory is fatal
// inside the allocator, so the throwing forms never throw and the no-throw forms never see null.
void* operator new(std::size_t Size) { return FMemoryOps::Malloc(Size, 0); }
void* operator new[](std::size_t Size) { return FMemoryOps::Malloc(Size, 0); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept { return FMemoryOps::Malloc(Size, 0); }
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept { return FMemoryOps::Malloc(Size, 0); }
void* operator new(std::size_t Size, std::align_val_t Alignment) { return FMemoryOps::Malloc(Size, uint32(Alignment)); }
void* operator new[](std::size_t Size, std::align_val_t Alignment) { return FMemoryOps::Malloc(Size, uint32(Alignment)); }
void* operator new(std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept {
    return FMemoryOps::Malloc(Size, uint32(Alignment));
}
void* operator new[](std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept {
    return FMemoryOps::Malloc(Size, uint32(Alignment));
}

void operator delete(void* Ptr) noexcept { FMemoryOps::Free(Ptr); }
void operator delete[](void* Ptr) noexcept { FMemoryOps::Free(Ptr); }
void operator delete(void* Ptr, std::size_t) noexcept { FMemoryOps::Free(Ptr); }
void operator delete[](void* Ptr, std::size_t) noexcept { FMemoryOps::Free(Ptr); }
void operator delete(void* Ptr, const std::nothrow_t&) noexcept { FMemoryOps::Free(Ptr); }
void operator delete[](void* Ptr, const std::nothrow_t&) noexcept { FMemoryOps::Free(Ptr); }
void operator delete(void* Ptr, std::align_val_t) noexcept { FMemoryOps::Free(Ptr); }
void operator delete[](void* Ptr, std::align_val_t) noexcept { FMemoryOps::Free(Ptr); }
void operator delete(void* Ptr, std::size_t, std::align_val_t) noexcept { FMemoryOps::Free(Ptr); }
void operator delete[](void* Ptr, std::size_t, std::align_val_t) noexcept { FMemoryOps::Free(Ptr); }
void operator delete(void* Ptr, std::align_val_t, const std::nothrow_t&) noexcept { FMemoryOps::Free(Ptr); }
void operator delete[](void* Ptr, std::align_val_t, const std::nothrow_t&) noexcept { FMemoryOps::Free(Ptr); }
