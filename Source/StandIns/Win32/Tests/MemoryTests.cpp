#include "Win32Memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr DWORD ReserveAndCommit = MEM_RESERVE | MEM_COMMIT;

// Whether every page of [Address, Address + Bytes) is mapped in this process.
bool IsMapped(const void* Address, std::size_t Bytes) {
    // One status byte per page, rounded up: 4097 bytes need 2.
    std::vector<unsigned char> Residency((Bytes + 4095) / 4096);
    return mincore(const_cast<void*>(Address), Bytes, Residency.data()) == 0;
}

bool IsUnmapped(const void* Address, std::size_t Bytes) {
    std::vector<unsigned char> Residency((Bytes + 4095) / 4096);
    // True when at least one page of the range is unmapped.
    return mincore(const_cast<void*>(Address), Bytes, Residency.data()) == -1 && errno == ENOMEM;
}

} // namespace

TEST(Win32VirtualMemory, RegionsStartOnTheGranularityAndSpanWholePages) {
    for (SIZE_T Size : {SIZE_T(1), SIZE_T(4096), SIZE_T(4097), SIZE_T(65536), SIZE_T(65537), SIZE_T(10u << 20)}) {
        SCOPED_TRACE(Size);
        unsigned char* Region = static_cast<unsigned char*>(VirtualAlloc(nullptr, Size, ReserveAndCommit, PAGE_READWRITE));
        ASSERT_NE(Region, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Region) % 65536, 0u);
        // Size rounded up to whole pages: 1 gives 4096, 4097 gives 8192, 65537 gives 69632.
        const std::size_t Pages = (Size + 4095) / 4096 * 4096;
        ASSERT_TRUE(IsMapped(Region, Pages));
        EXPECT_TRUE(std::all_of(Region, Region + Pages, [](unsigned char Byte) { return Byte == 0; }));
        // Writing every byte shows the whole rounded span is writable, not just the requested
        // size.
        std::memset(Region, 0xAB, Pages);

        ASSERT_EQ(VirtualFree(Region, 0, MEM_RELEASE), TRUE);
        EXPECT_TRUE(IsUnmapped(Region, Pages));
    }
}

TEST(Win32VirtualMemory, RequestsOutsideTheServedFormsAreRefused) {
    EXPECT_EQ(VirtualAlloc(nullptr, 0, ReserveAndCommit, PAGE_READWRITE), nullptr);
    // Committing without reserving is refused, as are the zero size, the other protection value
    // and the size that cannot fit.
    EXPECT_EQ(VirtualAlloc(nullptr, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(VirtualAlloc(nullptr, 4096, ReserveAndCommit, 0x02u), nullptr);
    EXPECT_EQ(VirtualAlloc(nullptr, ~SIZE_T(0), ReserveAndCommit, PAGE_READWRITE), nullptr);

    unsigned char* Region = static_cast<unsigned char*>(VirtualAlloc(nullptr, 3 * 65536, ReserveAndCommit, PAGE_READWRITE));
    ASSERT_NE(Region, nullptr);
    // A request at the address of a live region is refused.
    EXPECT_EQ(VirtualAlloc(Region, 4096, ReserveAndCommit, PAGE_READWRITE), nullptr);
    // Release takes the whole region by its base and size 0, nothing else.
    EXPECT_EQ(VirtualFree(Region, 3 * 65536, MEM_RELEASE), FALSE);
    EXPECT_EQ(VirtualFree(Region + 65536, 0, MEM_RELEASE), FALSE);
    EXPECT_EQ(VirtualFree(Region, 0, 0x4000u), FALSE);
    EXPECT_EQ(VirtualFree(nullptr, 0, MEM_RELEASE), FALSE);
    // None of the refused frees unmapped any part of the region.
    EXPECT_TRUE(IsMapped(Region, 3 * 65536));

    EXPECT_EQ(VirtualFree(Region, 0, MEM_RELEASE), TRUE);
    // A second release of the same base fails because the region is already gone.
    EXPECT_EQ(VirtualFree(Region, 0, MEM_RELEASE), FALSE);
}

TEST(Win32VirtualMemory, ThousandsOfRegionsReleaseInAnyOrder) {
    // More regions than the size table first holds, released in a shuffled order: every
    // release must find its own size however the table grew and shifted.
    std::vector<std::pair<unsigned char*, SIZE_T>> Regions;
    for (int Index = 0; Index < 5000; ++Index) {
        // Sizes cycle through 4096, 8192, 12288, 16384 and 20480.
        const SIZE_T Size = SIZE_T(4096) * (1 + Index % 5);
        unsigned char* Region = static_cast<unsigned char*>(VirtualAlloc(nullptr, Size, ReserveAndCommit, PAGE_READWRITE));
        ASSERT_NE(Region, nullptr);
        // Touching the last byte shows each region is writable to its full size.
        Region[Size - 1] = 1;
        Regions.emplace_back(Region, Size);
    }
    // A fixed seed makes the shuffled release order the same on every run.
    std::shuffle(Regions.begin(), Regions.end(), std::mt19937(7));
    for (const auto& [Region, Size] : Regions) {
        ASSERT_EQ(VirtualFree(Region, 0, MEM_RELEASE), TRUE);
        ASSERT_TRUE(IsUnmapped(Region, Size));
    }
}

TEST(Win32VirtualMemory, ThreadsAllocateAndReleaseAtOnce) {
    std::vector<std::thread> Workers;
    std::atomic<int> Failures{0};
    for (int Thread = 0; Thread < 4; ++Thread) {
        Workers.emplace_back([&Failures, Thread] {
            std::vector<void*> Held;
            for (int Round = 0; Round < 2000; ++Round) {
                void* Region = VirtualAlloc(nullptr, 4096 * (1 + (Round + Thread) % 3), ReserveAndCommit, PAGE_READWRITE);
                if (!Region) ++Failures;
                Held.push_back(Region);
                // Each thread keeps at most 16 regions and frees the oldest first, so its releases
                // interleave with other threads' allocations.
                if (Held.size() > 16) {
                    if (VirtualFree(Held.front(), 0, MEM_RELEASE) != TRUE) ++Failures;
                    Held.erase(Held.begin());
                }
            }
            for (void* Region : Held) {
                if (VirtualFree(Region, 0, MEM_RELEASE) != TRUE) ++Failures;
            }
        });
    }
    for (std::thread& Worker : Workers) Worker.join();
    // Failures are counted in an atomic inside the threads and checked only after every worker has
    // joined.
    EXPECT_EQ(Failures, 0);
}

TEST(Win32MemoryStatus, SystemStatusAndPerformanceInformationAgree) {
    MEMORYSTATUSEX Status{};
    EXPECT_EQ(GlobalMemoryStatusEx(&Status), FALSE); // dwLength not set
    Status.dwLength = sizeof(Status);
    ASSERT_EQ(GlobalMemoryStatusEx(&Status), TRUE);
    // Total physical memory must equal the page count times the page size that sysconf reports.
    const DWORDLONG PhysicalBytes = DWORDLONG(sysconf(_SC_PHYS_PAGES)) * DWORDLONG(sysconf(_SC_PAGESIZE));
    EXPECT_EQ(Status.ullTotalPhys, PhysicalBytes);
    EXPECT_GT(Status.ullAvailPhys, 0u);
    EXPECT_LE(Status.ullAvailPhys, Status.ullTotalPhys);
    EXPECT_LE(Status.dwMemoryLoad, 100u);
    EXPECT_GE(Status.ullTotalPageFile, Status.ullTotalPhys);
    EXPECT_GT(Status.ullTotalVirtual, Status.ullTotalPhys);
    EXPECT_GT(Status.ullAvailVirtual, 0u);
    EXPECT_LT(Status.ullAvailVirtual, Status.ullTotalVirtual);

    PERFORMANCE_INFORMATION Info{};
    // A size one byte short of the structure is refused.
    EXPECT_EQ(GetPerformanceInfo(&Info, sizeof(Info) - 1), FALSE);
    ASSERT_EQ(GetPerformanceInfo(&Info, sizeof(Info)), TRUE);
    EXPECT_EQ(Info.cb, sizeof(Info));
    EXPECT_EQ(Info.PageSize, 4096u);
    // Physical pages times page size must give the same total that GlobalMemoryStatusEx reports.
    EXPECT_EQ(DWORDLONG(Info.PhysicalTotal) * Info.PageSize, Status.ullTotalPhys);
    EXPECT_GE(Info.CommitPeak, Info.CommitTotal);
    EXPECT_LE(Info.PhysicalAvailable, Info.PhysicalTotal);
}

TEST(Win32MemoryStatus, ProcessCountersFollowCommittedAndTouchedMemory) {
    PROCESS_MEMORY_COUNTERS Before{};
    // 42 is not a process handle, so the call is refused, as is a size one byte short in the next
    // call.
    EXPECT_EQ(GetProcessMemoryInfo(reinterpret_cast<HANDLE>(std::intptr_t(42)), &Before, sizeof(Before)), FALSE);
    EXPECT_EQ(GetProcessMemoryInfo(GetCurrentProcess(), &Before, sizeof(Before) - 1), FALSE);
    ASSERT_EQ(GetProcessMemoryInfo(GetCurrentProcess(), &Before, sizeof(Before)), TRUE);
    EXPECT_EQ(Before.cb, sizeof(Before));
    EXPECT_GT(Before.WorkingSetSize, 0u);
    EXPECT_GE(Before.PeakWorkingSetSize, Before.WorkingSetSize);

    // A committed region counts as private bytes at once and in the working set once touched.
    constexpr SIZE_T Bytes = SIZE_T(64) << 20;
    unsigned char* Region = static_cast<unsigned char*>(VirtualAlloc(nullptr, Bytes, ReserveAndCommit, PAGE_READWRITE));
    ASSERT_NE(Region, nullptr);
    PROCESS_MEMORY_COUNTERS Committed{};
    ASSERT_EQ(GetProcessMemoryInfo(GetCurrentProcess(), &Committed, sizeof(Committed)), TRUE);
    // Committing alone, before any byte is touched, raises private bytes by at least the full 64
    // MiB.
    EXPECT_GE(Committed.PagefileUsage, Before.PagefileUsage + Bytes);

    std::memset(Region, 1, Bytes);
    PROCESS_MEMORY_COUNTERS Touched{};
    ASSERT_EQ(GetProcessMemoryInfo(GetCurrentProcess(), &Touched, sizeof(Touched)), TRUE);
    // Only half the region, 32 MiB, is required in the working set, which leaves a loose bound.
    EXPECT_GE(Touched.WorkingSetSize, Before.WorkingSetSize + Bytes / 2);
    EXPECT_GE(Touched.PeakWorkingSetSize, Touched.WorkingSetSize);
    EXPECT_GT(Touched.PageFaultCount, Before.PageFaultCount);
    ASSERT_EQ(VirtualFree(Region, 0, MEM_RELEASE), TRUE);

    // The peak of private bytes stays after the region is gone.
    PROCESS_MEMORY_COUNTERS After{};
    ASSERT_EQ(GetProcessMemoryInfo(GetCurrentProcess(), &After, sizeof(After)), TRUE);
    // Private bytes fall after the release, while the peak keeps the committed high point.
    EXPECT_LT(After.PagefileUsage, Committed.PagefileUsage);
    EXPECT_GE(After.PeakPagefileUsage, Committed.PagefileUsage);
}
