// The Windows platform layer's memory services: the machine's memory constants and statistics,
// raw pages from the operating system, and the base allocator every engine allocation goes
// through (the binned allocator).
#pragma once

#include "GenericPlatform/GenericPlatformMemory.h"

class FMalloc;

struct FWindowsPlatformMemory : FGenericPlatformMemory {
    // The platform's memory start-up, called once by engine pre-initialisation: reads the
    // constants, then writes the platform memory statistics to the log redirector.
    static void Init();

    // Makes the platform's base allocator, the one the global allocator is built on: the binned
    // allocator with the system page size and a 4 GiB hash range. In builds with the address
    // sanitizer it is the C run-time heap instead, so that the sanitizer sees every block. The
    // object lives on the C run-time heap; null when that heap refuses. Called once, by
    // CreateGlobalAllocator.
    static FMalloc* BaseAllocator();

    // The machine's memory constants, queried from the system on the first call (and again on
    // later calls while the system reports no physical memory), then kept. Call it first from
    // one thread (the global allocator's creation does); afterwards any thread.
    static const FPlatformMemoryConstants& GetConstants();

    // The machine's and the process's memory use, read afresh on every call. Any thread.
    static FPlatformMemoryStats GetStats();

    // Fresh zero-filled read-write pages, reserved and committed in one request at a multiple of
    // the 64 KiB allocation granularity; null when the system refuses. Any thread.
    static void* BinnedAllocFromOS(SIZE_T Size);
    // Gives back a whole block from BinnedAllocFromOS (always the entire block). Any thread.
    static void BinnedFreeToOS(void* Ptr);
};
