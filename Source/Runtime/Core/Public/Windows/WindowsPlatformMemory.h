// The Windows platform layer's memory services.
#pragma once

#include "CoreTypes.h"

class FMalloc;

struct FWindowsPlatformMemory {
    // Makes the platform's base allocator, the one the global allocator is built on. The object
    // lives on the C run-time heap; null when that heap refuses. Called once, by
    // CreateGlobalAllocator.
    static FMalloc* BaseAllocator();
};
