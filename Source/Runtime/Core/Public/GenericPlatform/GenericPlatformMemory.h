// The memory records every platform reports and the memory services shared by all platforms:
// the out-of-memory fatal error and the statistics dump. FPlatformMemory (HAL/PlatformMemory.h) is the running
// platform's layer built on these.
#pragma once

#include "CoreTypes.h"

class FOutputDevice;

// What the machine and the process's address space hold; fixed for the run.
struct FPlatformMemoryConstants {
    // Bytes of physical memory of the machine.
    uint64 TotalPhysical = 0;
    // Bytes of virtual address space of the process.
    uint64 TotalVirtual = 0;
    // The system page size in bytes.
    uint64 PageSize = 0;
    // TotalPhysical in GiB, rounded up.
    uint32 TotalPhysicalGB = 1;
};

// A snapshot of the machine's and the process's memory use; all amounts in bytes.
struct FPlatformMemoryStats : FPlatformMemoryConstants {
    // Copies the constants; the amounts below start at 0.
    explicit FPlatformMemoryStats(const FPlatformMemoryConstants& Constants) : FPlatformMemoryConstants(Constants) {}

    uint64 AvailablePhysical = 0;
    uint64 AvailableVirtual = 0;
    // The process's working set and its peak.
    uint64 UsedPhysical = 0;
    uint64 PeakUsedPhysical = 0;
    // The process's committed private bytes and their peak.
    uint64 UsedVirtual = 0;
    uint64 PeakUsedVirtual = 0;
};

struct FGenericPlatformMemory {
    // Set once the process has run out of memory; never cleared.
    static bool bIsOOM;

    // Marks the process as out of memory and ends it with the fatal error "Ran out of memory
    // allocating %llu bytes with alignment %u". Any thread.
    FW_NORETURN static void OnOutOfMemory(uint64 Size, uint32 Alignment);

    // Writes the platform's memory statistics (FPlatformMemory::GetStats) to Ar as five lines of
    // the category "LogMemory", verbosity Log: the platform, the process's physical and virtual
    // use with their peaks, and the machine's physical and virtual use against their totals, in
    // MB with two decimals. Takes no lock of its own.
    static void DumpPlatformMemoryStats(FOutputDevice& Ar);
};
