#include "Windows/WindowsPlatformMemory.h"

#include "HAL/MallocCHeap.h"

FMalloc* FWindowsPlatformMemory::BaseAllocator() {
    // Until the binned allocator is in place the base allocator is the C run-time heap.
    return new FMallocCHeap();
}
