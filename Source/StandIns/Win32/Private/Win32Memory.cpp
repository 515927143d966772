// Virtual memory over mmap/munmap, memory status and counters from /proc. Nothing here may
// allocate from a heap: the engine's allocator calls these functions before it exists and from
// inside its own operations, and the global operator new goes through that allocator.
#include "Win32Memory.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Windows places regions at multiples of the allocation granularity and sizes them in pages.
constexpr std::uintptr_t GAllocationGranularity = 65536;
constexpr std::uintptr_t GRegionPageSize = 4096;
// The user address space of an x86-64 process with four-level page tables, less its top page.
constexpr DWORDLONG GUserAddressSpace = (DWORDLONG(1) << 47) - 4096;

// ---- Region sizes -------------------------------------------------------------------------
// VirtualFree releases a region by its base address alone, so the size of every live region is
// kept in an open-addressing table (linear probing, at most half full) whose storage is itself
// mapped memory. Slots with Base 0 are empty.

struct FRegion {
    std::uintptr_t Base;
    std::size_t Bytes;
};

pthread_mutex_t GRegionMutex = PTHREAD_MUTEX_INITIALIZER;
FRegion* GRegions = nullptr;
std::size_t GRegionCapacity = 0; // a power of two, or 0 before the first region
std::size_t GRegionCount = 0;

std::size_t RegionHome(std::uintptr_t Base, std::size_t Capacity) {
    // Bases are multiples of 64 KiB: drop those zero bits, then spread the rest (Fibonacci hashing).
    return std::size_t(((Base >> 16) * 0x9E3779B97F4A7C15ull) >> 32) & (Capacity - 1);
}

void PlaceRegion(FRegion* Slots, std::size_t Capacity, FRegion Region) {
    std::size_t Index = RegionHome(Region.Base, Capacity);
    while (Slots[Index].Base) Index = (Index + 1) & (Capacity - 1);
    Slots[Index] = Region;
}

// Called with GRegionMutex held. False when the table cannot grow.
bool AddRegion(std::uintptr_t Base, std::size_t Bytes) {
    if ((GRegionCount + 1) * 2 > GRegionCapacity) {
        const std::size_t NewCapacity = GRegionCapacity ? GRegionCapacity * 2 : 4096;
        void* NewStorage = mmap(nullptr, NewCapacity * sizeof(FRegion), PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (NewStorage == MAP_FAILED) return false;
        FRegion* NewSlots = static_cast<FRegion*>(NewStorage);
        for (std::size_t Index = 0; Index < GRegionCapacity; ++Index) {
            if (GRegions[Index].Base) PlaceRegion(NewSlots, NewCapacity, GRegions[Index]);
        }
        if (GRegions) munmap(GRegions, GRegionCapacity * sizeof(FRegion));
        GRegions = NewSlots;
        GRegionCapacity = NewCapacity;
    }
    PlaceRegion(GRegions, GRegionCapacity, FRegion{Base, Bytes});
    ++GRegionCount;
    return true;
}

// Called with GRegionMutex held. Returns the region's size, or 0 when Base starts no region.
std::size_t RemoveRegion(std::uintptr_t Base) {
    if (!GRegionCapacity || !Base) return 0;
    const std::size_t Mask = GRegionCapacity - 1;
    std::size_t Index = RegionHome(Base, GRegionCapacity);
    while (GRegions[Index].Base != Base) {
        if (!GRegions[Index].Base) return 0;
        Index = (Index + 1) & Mask;
    }
    const std::size_t Bytes = GRegions[Index].Bytes;
    // Backward-shift deletion: later members of the probe run move into the hole when their
    // home is not between the hole and themselves, so lookups never meet a false empty slot.
    std::size_t Hole = Index;
    for (std::size_t Next = (Hole + 1) & Mask; GRegions[Next].Base; Next = (Next + 1) & Mask) {
        const std::size_t Home = RegionHome(GRegions[Next].Base, GRegionCapacity);
        const bool bHomeAfterHole = ((Next - Home) & Mask) < ((Next - Hole) & Mask);
        if (!bHomeAfterHole) {
            GRegions[Hole] = GRegions[Next];
            Hole = Next;
        }
    }
    GRegions[Hole] = FRegion{0, 0};
    --GRegionCount;
    return Bytes;
}

// ---- /proc ---------------------------------------------------------------------------------

// Reads a whole small /proc file into Buffer (terminated). False when it cannot be read.
bool ReadProcFile(const char* Path, char* Buffer, std::size_t Capacity) {
    const int File = open(Path, O_RDONLY | O_CLOEXEC);
    if (File < 0) return false;
    std::size_t Used = 0;
    while (Used + 1 < Capacity) {
        const ssize_t Read = read(File, Buffer + Used, Capacity - 1 - Used);
        if (Read < 0 && errno == EINTR) continue;
        if (Read <= 0) break;
        Used += std::size_t(Read);
    }
    close(File);
    Buffer[Used] = '\0';
    return Used > 0;
}

// The value of a "Key:   1234 kB" line in bytes; 0 when the key is missing.
DWORDLONG KilobyteField(const char* Text, const char* Key) {
    const std::size_t KeyLength = std::strlen(Key);
    for (const char* Line = Text; *Line;) {
        if (std::strncmp(Line, Key, KeyLength) == 0 && Line[KeyLength] == ':') {
            const char* Digit = Line + KeyLength + 1;
            while (*Digit == ' ' || *Digit == '\t') ++Digit;
            DWORDLONG Value = 0;
            for (; *Digit >= '0' && *Digit <= '9'; ++Digit) Value = Value * 10 + DWORDLONG(*Digit - '0');
            return Value * 1024;
        }
        const char* End = std::strchr(Line, '\n');
        if (!End) break;
        Line = End + 1;
    }
    return 0;
}

struct FSystemMemory {
    DWORDLONG Total;
    DWORDLONG Available;
    DWORDLONG SwapTotal;
    DWORDLONG Committed;
    DWORDLONG Cached;
    DWORDLONG Slab;
    DWORDLONG SlabReclaimable;
    DWORDLONG SlabUnreclaimable;
};

bool ReadSystemMemory(FSystemMemory& Out) {
    char Text[4096];
    if (!ReadProcFile("/proc/meminfo", Text, sizeof(Text))) return false;
    Out.Total = KilobyteField(Text, "MemTotal");
    Out.Available = KilobyteField(Text, "MemAvailable");
    Out.SwapTotal = KilobyteField(Text, "SwapTotal");
    Out.Committed = KilobyteField(Text, "Committed_AS");
    Out.Cached = KilobyteField(Text, "Cached");
    Out.Slab = KilobyteField(Text, "Slab");
    Out.SlabReclaimable = KilobyteField(Text, "SReclaimable");
    Out.SlabUnreclaimable = KilobyteField(Text, "SUnreclaim");
    return Out.Total != 0;
}

DWORDLONG ProcessAddressSpace() {
    rlimit Limit;
    if (getrlimit(RLIMIT_AS, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY && Limit.rlim_cur < GUserAddressSpace) {
        return Limit.rlim_cur;
    }
    return GUserAddressSpace;
}

// Linux keeps no peak of these two; the stand-in keeps the highest value it has read.
std::atomic<DWORDLONG> GCommitPeak{0};
std::atomic<DWORDLONG> GPeakPrivateBytes{0};

DWORDLONG RaisePeak(std::atomic<DWORDLONG>& Peak, DWORDLONG Value) {
    DWORDLONG Seen = Peak.load(std::memory_order_relaxed);
    while (Seen < Value && !Peak.compare_exchange_weak(Seen, Value, std::memory_order_relaxed)) {
    }
    return Seen < Value ? Value : Seen;
}

// Maps Bytes of read-write memory at a multiple of the allocation granularity; 0 when refused.
std::uintptr_t MapAligned(std::size_t Bytes) {
    // The system places new mappings just below the lowest one, so after one aligned region of a
    // whole number of granules the next often lands aligned too: try the exact size first, since
    // every extra unmapping costs a TLB flush.
    void* Exact = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Exact == MAP_FAILED) return 0;
    if ((reinterpret_cast<std::uintptr_t>(Exact) & (GAllocationGranularity - 1)) == 0) {
        return reinterpret_cast<std::uintptr_t>(Exact);
    }
    munmap(Exact, Bytes);
    // Otherwise map enough to hold a boundary inside and give back what lies outside the region.
    const std::size_t Span = Bytes + GAllocationGranularity - GRegionPageSize;
    void* Raw = mmap(nullptr, Span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Raw == MAP_FAILED) return 0;
    const std::uintptr_t RawStart = reinterpret_cast<std::uintptr_t>(Raw);
    const std::uintptr_t Base = (RawStart + GAllocationGranularity - 1) & ~(GAllocationGranularity - 1);
    if (Base > RawStart) munmap(Raw, Base - RawStart);
    const std::uintptr_t RawEnd = RawStart + Span;
    if (RawEnd > Base + Bytes) munmap(reinterpret_cast<void*>(Base + Bytes), RawEnd - (Base + Bytes));
    return Base;
}


} // namespace

LPVOID VirtualAlloc(LPVOID Address, SIZE_T Size, DWORD AllocationType, DWORD Protect) {
    if (Address || Size == 0 || AllocationType != (MEM_RESERVE | MEM_COMMIT) || Protect != PAGE_READWRITE) {
        return nullptr;
    }
    if (Size > GUserAddressSpace) return nullptr;
    const std::size_t Bytes = (Size + GRegionPageSize - 1) & ~(GRegionPageSize - 1);
    std::uintptr_t Base = MapAligned(Bytes);
    if (!Base) return nullptr;

    pthread_mutex_lock(&GRegionMutex);
    const bool bAdded = AddRegion(Base, Bytes);
    pthread_mutex_unlock(&GRegionMutex);
    if (!bAdded) {
        munmap(reinterpret_cast<void*>(Base), Bytes);
        return nullptr;
    }
    return reinterpret_cast<LPVOID>(Base);
}

BOOL VirtualFree(LPVOID Address, SIZE_T Size, DWORD FreeType) {
    if (FreeType != MEM_RELEASE || Size != 0) return FALSE;
    pthread_mutex_lock(&GRegionMutex);
    const std::size_t Bytes = RemoveRegion(reinterpret_cast<std::uintptr_t>(Address));
    pthread_mutex_unlock(&GRegionMutex);
    // Unmapped outside the lock: the range stays mapped until here, so no new region can be
    // placed on it in between.
    if (!Bytes) return FALSE;
    munmap(Address, Bytes);
    return TRUE;
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX Buffer) {
    if (!Buffer || Buffer->dwLength != sizeof(MEMORYSTATUSEX)) return FALSE;
    FSystemMemory System;
    if (!ReadSystemMemory(System)) return FALSE;
    char Status[4096];
    const DWORDLONG MappedBytes = ReadProcFile("/proc/self/status", Status, sizeof(Status)) ? KilobyteField(Status, "VmSize") : 0;

    const DWORDLONG CommitLimit = System.Total + System.SwapTotal;
    const DWORDLONG Available = System.Available < System.Total ? System.Available : System.Total;
    Buffer->dwMemoryLoad = DWORD((System.Total - Available) * 100 / System.Total);
    Buffer->ullTotalPhys = System.Total;
    Buffer->ullAvailPhys = Available;
    Buffer->ullTotalPageFile = CommitLimit;
    Buffer->ullAvailPageFile = System.Committed < CommitLimit ? CommitLimit - System.Committed : 0;
    Buffer->ullTotalVirtual = ProcessAddressSpace();
    Buffer->ullAvailVirtual = MappedBytes < Buffer->ullTotalVirtual ? Buffer->ullTotalVirtual - MappedBytes : 0;
    Buffer->ullAvailExtendedVirtual = 0;
    return TRUE;
}

BOOL GetPerformanceInfo(PPERFORMANCE_INFORMATION PerformanceInformation, DWORD Size) {
    if (!PerformanceInformation || Size < sizeof(PERFORMANCE_INFORMATION)) return FALSE;
    FSystemMemory System;
    if (!ReadSystemMemory(System)) return FALSE;
    const long SystemPage = sysconf(_SC_PAGESIZE);
    const SIZE_T Page = SystemPage > 0 ? SIZE_T(SystemPage) : SIZE_T(GRegionPageSize);
    PERFORMANCE_INFORMATION& Info = *PerformanceInformation;
    Info.cb = sizeof(PERFORMANCE_INFORMATION);
    Info.CommitTotal = System.Committed / Page;
    Info.CommitLimit = (System.Total + System.SwapTotal) / Page;
    Info.CommitPeak = RaisePeak(GCommitPeak, System.Committed) / Page;
    Info.PhysicalTotal = System.Total / Page;
    Info.PhysicalAvailable = System.Available / Page;
    Info.SystemCache = System.Cached / Page;
    Info.KernelTotal = System.Slab / Page;
    Info.KernelPaged = System.SlabReclaimable / Page;
    Info.KernelNonpaged = System.SlabUnreclaimable / Page;
    Info.PageSize = Page;
    Info.HandleCount = 0;
    Info.ProcessCount = 0;
    Info.ThreadCount = 0;
    return TRUE;
}


BOOL GetProcessMemoryInfo(HANDLE Process, PPROCESS_MEMORY_COUNTERS Counters, DWORD Size) {
    if (Process != GetCurrentProcess() || !Counters || Size < sizeof(PROCESS_MEMORY_COUNTERS)) return FALSE;
    char Status[4096];
    if (!ReadProcFile("/proc/self/status", Status, sizeof(Status))) return FALSE;
    rusage Usage;
    const DWORD Faults = getrusage(RUSAGE_SELF, &Usage) == 0 ? DWORD(Usage.ru_minflt + Usage.ru_majflt) : 0;
    const DWORDLONG PrivateBytes = KilobyteField(Status, "VmData") + KilobyteField(Status, "VmStk");

    PROCESS_MEMORY_COUNTERS& Out = *Counters;
    Out.cb = sizeof(PROCESS_MEMORY_COUNTERS);
    Out.PageFaultCount = Faults;
    Out.WorkingSetSize = KilobyteField(Status, "VmRSS");
    Out.PeakWorkingSetSize = KilobyteField(Status, "VmHWM");
    Out.QuotaPeakPagedPoolUsage = 0;
    Out.QuotaPagedPoolUsage = 0;
    Out.QuotaPeakNonPagedPoolUsage = 0;
    Out.QuotaNonPagedPoolUsage = 0;
    Out.PagefileUsage = PrivateBytes;
    Out.PeakPagefileUsage = RaisePeak(GPeakPrivateBytes, PrivateBytes);
    return TRUE;
}
