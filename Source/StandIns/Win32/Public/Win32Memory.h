// Win32 stand-in: virtual memory, the system memory status and the process memory counters, over
// mmap/munmap and /proc. Regions are placed at multiples of the 64 KiB allocation granularity and
// sized in 4 KiB pages, as on Windows. None of these functions allocate from any heap, so the
// engine's allocator may call them while it is being created.
#pragma once

#include "Win32Process.h"
#include "Win32StandIn.h"

using DWORDLONG = std::uint64_t;

#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_RELEASE 0x00008000u
#define PAGE_READWRITE 0x04u

// --- Virtual memory --------------------------------------------------------------------------

// Reserves and commits a new region of zero-filled read-write pages. Only what the engine asks
// for is served: Address null (no placement), AllocationType MEM_RESERVE | MEM_COMMIT and Protect
// PAGE_READWRITE; anything else, a Size of 0 and a refusal of the system return null. The region
// starts at a multiple of 64 KiB and spans Size rounded up to 4 KiB. Any thread.
LPVOID VirtualAlloc(LPVOID Address, SIZE_T Size, DWORD AllocationType, DWORD Protect);
// Releases a whole region: FreeType MEM_RELEASE, Size 0 and Address the base VirtualAlloc
// returned. FALSE (and nothing released) for any other address, size or type. Any thread.
BOOL VirtualFree(LPVOID Address, SIZE_T Size, DWORD FreeType);

// --- System memory status --------------------------------------------------------------------

struct MEMORYSTATUSEX {
    DWORD dwLength;                   // set by the caller to sizeof(MEMORYSTATUSEX)
    DWORD dwMemoryLoad;               // percent of physical memory in use
    DWORDLONG ullTotalPhys;           // /proc/meminfo MemTotal
    DWORDLONG ullAvailPhys;           // MemAvailable
    DWORDLONG ullTotalPageFile;       // the commit limit: MemTotal + SwapTotal
    DWORDLONG ullAvailPageFile;       // that limit less Committed_AS (0 when over it)
    DWORDLONG ullTotalVirtual;        // the process's user address space (the RLIMIT_AS limit when set)
    DWORDLONG ullAvailVirtual;        // that space less the process's mapped size (VmSize)
    DWORDLONG ullAvailExtendedVirtual; // always 0, as on Windows
};
using LPMEMORYSTATUSEX = MEMORYSTATUSEX*;

// FALSE when dwLength is not sizeof(MEMORYSTATUSEX) or /proc/meminfo cannot be read.
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX Buffer);

// Page counts except where the field says bytes.
struct PERFORMANCE_INFORMATION {
    DWORD cb;
    SIZE_T CommitTotal;       // Committed_AS
    SIZE_T CommitLimit;       // MemTotal + SwapTotal
    SIZE_T CommitPeak;        // the highest CommitTotal this process has read
    SIZE_T PhysicalTotal;     // MemTotal
    SIZE_T PhysicalAvailable; // MemAvailable
    SIZE_T SystemCache;       // Cached
    SIZE_T KernelTotal;       // Slab
    SIZE_T KernelPaged;       // SReclaimable
    SIZE_T KernelNonpaged;    // SUnreclaim
    SIZE_T PageSize;          // bytes: the system page size
    DWORD HandleCount;        // 0: not gathered
    DWORD ProcessCount;       // 0: not gathered
    DWORD ThreadCount;        // 0: not gathered
};
using PPERFORMANCE_INFORMATION = PERFORMANCE_INFORMATION*;

// FALSE when Size is less than sizeof(PERFORMANCE_INFORMATION) or /proc/meminfo cannot be read.
BOOL GetPerformanceInfo(PPERFORMANCE_INFORMATION PerformanceInformation, DWORD Size);

// --- Process memory counters -----------------------------------------------------------------

struct PROCESS_MEMORY_COUNTERS {
    DWORD cb;
    DWORD PageFaultCount;           // minor and major faults
    SIZE_T PeakWorkingSetSize;      // bytes: VmHWM
    SIZE_T WorkingSetSize;          // bytes: VmRSS
    SIZE_T QuotaPeakPagedPoolUsage; // 0: no such pools here
    SIZE_T QuotaPagedPoolUsage;
    SIZE_T QuotaPeakNonPagedPoolUsage;
    SIZE_T QuotaNonPagedPoolUsage;
    SIZE_T PagefileUsage;           // bytes of private writable memory: VmData + VmStk
    SIZE_T PeakPagefileUsage;       // the highest PagefileUsage this process has read
};
using PPROCESS_MEMORY_COUNTERS = PROCESS_MEMORY_COUNTERS*;

// Only the current process can be asked. FALSE for another handle, a Size below
// sizeof(PROCESS_MEMORY_COUNTERS) or when /proc/self/status cannot be read.
BOOL GetProcessMemoryInfo(HANDLE Process, PPROCESS_MEMORY_COUNTERS Counters, DWORD Size);
