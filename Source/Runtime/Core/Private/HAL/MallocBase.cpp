/*
 * FMalloc's shared members: allocator objects live on the C heap through their own new and delete,
 * and Exec and statistics fall back to inert defaults.
 */
#include "HAL/MemoryBase.h"

#include "Misc/OutputDevice.h"

#include <cstdlib>

void* FMalloc::operator new(SIZE_T Size) noexcept { return std::malloc(Size); }

void FMalloc::operator delete(void* Ptr) { std::free(Ptr); }

FMalloc::~FMalloc() = default;

bool FMalloc::Exec(UWorld*, const TCHAR*, FOutputDevice&) { return false; }

void FMalloc::DumpAllocatorStats(FOutputDevice& Ar) {
    Ar.LogFormat(TEXT("Allocator Stats for %s: (not implemented)"), GetDescriptiveName());
}
