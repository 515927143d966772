#include "Windows/WindowsPlatformMemory.h"

#include "HAL/MallocBinned.h"
#include "HAL/MallocCHeap.h"
#include "Misc/LogRedirector.h"
#include "Win32Memory.h"

namespace {
// Constant-initialised to {0, 0, 0, 1}: readable before any dynamic initialiser has run, which
// the global allocator's creation needs.
FPlatformMemoryConstants GWindowsMemoryConstants;

// The hash of the binned allocator's page records covers 4 GiB of address space per round;
// addresses beyond it share buckets.
constexpr uint64 GBinnedAddressLimit = uint64(1) << 32;
} // namespace

void FWindowsPlatformMemory::Init() {
    GetConstants();
    DumpPlatformMemoryStats(FLogRedirector::Get());
}

FMalloc* FWindowsPlatformMemory::BaseAllocator() {
    // The address sanitizer only sees blocks of the C run-time heap; pooled blocks would hide
    // every overflow and use after free inside a pool.
    if constexpr (USING_ADDRESS_SANITISER) return new FMallocCHeap();
    return new FMallocBinned(uint32(GetConstants().PageSize), GBinnedAddressLimit);
}

const FPlatformMemoryConstants& FWindowsPlatformMemory::GetConstants() {
    if (GWindowsMemoryConstants.TotalPhysical == 0) {
        MEMORYSTATUSEX MemoryStatus{};
        MemoryStatus.dwLength = sizeof(MemoryStatus);
        GlobalMemoryStatusEx(&MemoryStatus);
        PERFORMANCE_INFORMATION PerformanceInformation{};
        GetPerformanceInfo(&PerformanceInformation, sizeof(PerformanceInformation));

        GWindowsMemoryConstants.TotalPhysical = MemoryStatus.ullTotalPhys;
        GWindowsMemoryConstants.TotalVirtual = MemoryStatus.ullTotalVirtual;
        GWindowsMemoryConstants.PageSize = PerformanceInformation.PageSize;
        GWindowsMemoryConstants.TotalPhysicalGB = uint32((MemoryStatus.ullTotalPhys + (uint64(1) << 30) - 1) >> 30);
    }
    return GWindowsMemoryConstants;
}

FPlatformMemoryStats FWindowsPlatformMemory::GetStats() {
    FPlatformMemoryStats Stats(GetConstants());
    MEMORYSTATUSEX MemoryStatus{};
    MemoryStatus.dwLength = sizeof(MemoryStatus);
    GlobalMemoryStatusEx(&MemoryStatus);
    PROCESS_MEMORY_COUNTERS Counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &Counters, sizeof(Counters));

    Stats.AvailablePhysical = MemoryStatus.ullAvailPhys;
    Stats.AvailableVirtual = MemoryStatus.ullAvailVirtual;
    Stats.UsedPhysical = Counters.WorkingSetSize;
    Stats.PeakUsedPhysical = Counters.PeakWorkingSetSize;
    Stats.UsedVirtual = Counters.PagefileUsage;
    Stats.PeakUsedVirtual = Counters.PeakPagefileUsage;
    return Stats;
}

void* FWindowsPlatformMemory::BinnedAllocFromOS(SIZE_T Size) {
    return VirtualAlloc(nullptr, Size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FWindowsPlatformMemory::BinnedFreeToOS(void* Ptr) {
    // Refused only for an address that starts no region: a bookkeeping fault of the caller.
    verify(VirtualFree(Ptr, 0, MEM_RELEASE) != FALSE);
}
