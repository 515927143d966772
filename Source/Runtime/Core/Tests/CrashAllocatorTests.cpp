#include "HAL/LowLevelDebugPrintf.h"
#include "HAL/MallocBinned.h"
#include "HAL/MallocCrash.h"
#include "HAL/MemoryOps.h"
#include "Misc/OutputDevice.h"
#include "UObject/NameTypes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace CrashAllocatorTests {

// What a debugger would have seen: Body runs in a child process traced by this one, so the
// debugger channel is live and writes to the child's standard error, which is captured here.
struct FTracedRun {
    std::string DebuggerText;
    int ExitCode = -1;
};

FTracedRun RunUnderTracer(const std::function<void()>& Body) {
    FTracedRun Run;
    int Pipe[2];
    if (pipe(Pipe) != 0) return Run;
    const pid_t Child = fork();
    if (Child == 0) {
        close(Pipe[0]);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
        dup2(Pipe[1], STDERR_FILENO);
        Body();
        _exit(0);
    }
    close(Pipe[1]);
    char Buffer[4096];
    for (;;) {
        const ssize_t Read = read(Pipe[0], Buffer, sizeof(Buffer));
        if (Read <= 0) break;
        Run.DebuggerText.append(Buffer, size_t(Read));
    }
    close(Pipe[0]);
    int Status = 0;
    while (waitpid(Child, &Status, 0) == Child) {
        if (WIFSTOPPED(Status)) {
            const int Signal = WSTOPSIG(Status) == SIGTRAP ? 0 : WSTOPSIG(Status);
            ptrace(PTRACE_CONT, Child, nullptr, reinterpret_cast<void*>(intptr_t(Signal)));
            continue;
        }
        Run.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
        break;
    }
    return Run;
}

UPTRINT AddressOf(const void* Ptr) { return reinterpret_cast<UPTRINT>(Ptr); }

// Pool block sizes and slot counts, in the allocator's table order.
constexpr uint32 PoolSizes[14] = {64, 96, 128, 192, 256, 384, 512, 768, 1024, 2048, 4096, 8192, 16384, 32768};
constexpr uint32 PoolCounts[14] = {224, 144, 80, 560, 384, 208, 48, 32, 32, 32, 32, 32, 16, 16};

class FLineDevice : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines.emplace_back(Text); }
    std::vector<std::u16string> Lines;
};

// An allocator with a name other than "binned", whose blocks the crash allocator cannot size.
class FOtherMalloc final : public FMalloc {
public:
    void* Malloc(SIZE_T Count, uint32) override { return std::malloc(Count ? Count : 1); }
    void* Realloc(void* Original, SIZE_T NewCount, uint32) override { return std::realloc(Original, NewCount); }
    void Free(void* Original) override { std::free(Original); }
    const TCHAR* GetDescriptiveName() override { return u"Other"; }
};

} // namespace CrashAllocatorTests

// A crash allocator of the test's own whose crashed thread is the test's thread.
class CrashAllocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Previous = new FMallocBinned(4096, uint64(1) << 32);
        Crash = new FMallocCrash(Previous);
        Crash->SetCrashedThread();
    }
    void TearDown() override {
        delete Crash;
        delete Previous;
    }

    FMallocBinned* Previous = nullptr;
    FMallocCrash* Crash = nullptr;
};

TEST_F(CrashAllocatorTest, RequestsTakeTheFirstPoolThatFitsInTableOrder) {
    using namespace CrashAllocatorTests;
    // The first block of each pool is its first slot, and the slots of the pools follow one
    // another in table order: the distance between first blocks shows which pool served.
    uint8* FirstOfPool0 = static_cast<uint8*>(Crash->Malloc(64));
    EXPECT_EQ(AddressOf(FirstOfPool0) % 16, 0u);
    UPTRINT Expected = AddressOf(FirstOfPool0);
    for (uint32 Pool = 1; Pool < 14; ++Pool) {
        Expected += UPTRINT(PoolSizes[Pool - 1] + 16) * PoolCounts[Pool - 1];
        SCOPED_TRACE(Pool);
        void* Block = Crash->Malloc(PoolSizes[Pool - 1] + 1); // one byte more than the pool below
        EXPECT_EQ(AddressOf(Block), Expected);
        void* Exact = Crash->Malloc(PoolSizes[Pool]);
        EXPECT_EQ(AddressOf(Exact), Expected + PoolSizes[Pool] + 16);
    }
    SIZE_T Size = 0;
    ASSERT_TRUE(Crash->GetAllocationSize(FirstOfPool0, Size));
    EXPECT_EQ(Size, 64u);
    EXPECT_FALSE(Crash->GetAllocationSize(nullptr, Size));

    // It keeps no statistics: the interface's dump says so. The binned allocator writes nothing.
    CrashAllocatorTests::FLineDevice Device;
    Crash->DumpAllocatorStats(Device);
    Previous->DumpAllocatorStats(Device);
    ASSERT_EQ(Device.Lines.size(), 1u);
    EXPECT_EQ(Device.Lines[0], u"Allocator Stats for MallocCrash: (not implemented)");
}

TEST_F(CrashAllocatorTest, FreedSlotsAreReusedAndRefilled) {
    uint8* Block = static_cast<uint8*>(Crash->Malloc(100));
    for (int32 Index = 0; Index < 100; ++Index) EXPECT_EQ(Block[Index], 0xFE);
    std::memset(Block, 0x11, 100);
    Crash->Free(Block);
    // Freed bytes are marked, so a use after free shows.
    for (int32 Index = 0; Index < 100; ++Index) ASSERT_EQ(Block[Index], 0xCD);
    uint8* Again = static_cast<uint8*>(Crash->Malloc(100));
    EXPECT_EQ(Again, Block);
    for (int32 Index = 0; Index < 100; ++Index) ASSERT_EQ(Again[Index], 0xFE);

    // A zero-byte block is a block in use like any other: the next request gets another slot.
    void* Empty = Crash->Malloc(0);
    void* Next = Crash->Malloc(0);
    EXPECT_NE(Empty, Next);
}

TEST_F(CrashAllocatorTest, LargeRequestsAreBumpedAndNeverReused) {
    uint8* First = static_cast<uint8*>(Crash->Malloc(32769));
    uint8* Second = static_cast<uint8*>(Crash->Malloc(40000));
    // Header, block, then the next header at the following multiple of 16.
    EXPECT_EQ(CrashAllocatorTests::AddressOf(Second), (CrashAllocatorTests::AddressOf(First) + 32769 + 15) / 16 * 16 + 16);
    std::memset(Second, 0x22, 40000);
    Crash->Free(Second);
    EXPECT_EQ(Second[39999], 0x22);
    EXPECT_NE(Crash->Malloc(40000), Second);
}

TEST_F(CrashAllocatorTest, ReallocCopiesFromItsOwnBlocksAndFromTheBinnedOnes) {
    EXPECT_EQ(Crash->Realloc(Crash->Malloc(10), 0), nullptr);
    uint8* Block = static_cast<uint8*>(Crash->Realloc(nullptr, 100));
    for (int32 Index = 0; Index < 100; ++Index) Block[Index] = uint8(Index);
    uint8* Grown = static_cast<uint8*>(Crash->Realloc(Block, 5000));
    ASSERT_NE(Grown, Block);
    for (int32 Index = 0; Index < 100; ++Index) ASSERT_EQ(Grown[Index], uint8(Index));
    EXPECT_EQ(Block[0], 0xCD); // the old slot was freed

    // A block of the binned allocator is sized by it (100 bytes live in a 112-byte block) and left
    // to it.
    uint8* Binned = static_cast<uint8*>(Previous->Malloc(100));
    std::memset(Binned, 0x33, 112);
    uint8* Copied = static_cast<uint8*>(Crash->Realloc(Binned, 200));
    for (int32 Index = 0; Index < 112; ++Index) ASSERT_EQ(Copied[Index], 0x33);
    EXPECT_EQ(Copied[112], 0xFE);
    EXPECT_EQ(Binned[0], 0x33);
    Previous->Free(Binned);
}

TEST_F(CrashAllocatorTest, TheDebuggerHearsOfLargeBlocksAndIgnoredAlignments) {
    FMallocCrash* Allocator = Crash;
    const CrashAllocatorTests::FTracedRun Run = CrashAllocatorTests::RunUnderTracer([Allocator] {
        Allocator->SetCrashedThread(); // the traced child is another process with another thread
        void* Large = Allocator->Malloc(40000);
        void* Aligned = Allocator->Malloc(64, 64);
        if (CrashAllocatorTests::AddressOf(Aligned) % 16 != 0) _exit(9);
        void* Moved = Allocator->Realloc(Large, 50);
        if (!Moved) _exit(8);
    });
    ASSERT_EQ(Run.ExitCode, 0) << Run.DebuggerText;
    EXPECT_NE(Run.DebuggerText.find("Malloc Size=40000 LargeMemoryPoolOffset=40016 \n"), std::string::npos) << Run.DebuggerText;
    EXPECT_NE(Run.DebuggerText.find("Alignment > 16 is not supported\n"), std::string::npos);
    EXPECT_NE(Run.DebuggerText.find("Realloc PtrSize=40000 NewSize=50 PooledPtr=0x"), std::string::npos);
}

TEST_F(CrashAllocatorTest, OtherThreadsAreParked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FMallocCrash* Allocator = Crash;
    EXPECT_EXIT(
        {
            std::atomic<bool> bReturned{false};
            std::thread Other([&] {
                Allocator->Free(Allocator->Malloc(16));
                bReturned = true;
            });
            Other.detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // The test thread, the crashed one, still allocates.
            _exit(!bReturned && Allocator->Malloc(16) ? 7 : 1);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST_F(CrashAllocatorTest, ExhaustionEndsTheProcessWithItsReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FMallocCrash* Allocator = Crash;
    EXPECT_EXIT(
        {
            for (int32 Index = 0; Index < 225; ++Index) Allocator->Malloc(64);
        },
        ::testing::ExitedWithCode(3),
        "AllocateFromPool run out of memory allocating 64 bytes for 224 allocations\n"
        "Please increase MaxNumAllocations for that pool, exiting...");
    EXPECT_EXIT(
        {
            Allocator->Malloc(1 << 20);
            Allocator->Malloc(1 << 20);
        },
        ::testing::ExitedWithCode(3),
        "MallocCrash run out of memory allocating 1048576 bytes, free 1048560 bytes\n"
        "Please increase LARGE_MEMORYPOOL_SIZE, exiting...");

    CrashAllocatorTests::FOtherMalloc Other;
    FMallocCrash* OverOther = new FMallocCrash(&Other);
    OverOther->SetCrashedThread();
    void* Foreign = Other.Malloc(32, 0);
    EXPECT_EXIT(OverOther->Realloc(Foreign, 64), ::testing::ExitedWithCode(3), "Realloc from previous malloc, exiting...");
    Other.Free(Foreign);
    delete OverOther;
}

TEST(CrashAllocatorSingletonTest, TheProcessHasOneMadeOverTheBaseAllocator) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FMemoryOps::Free(FMemoryOps::Malloc(1));
    FMallocCrash& Instance = FMallocCrash::Get();
    EXPECT_EQ(&FMallocCrash::Get(nullptr), &Instance);
    EXPECT_EQ(std::u16string(Instance.GetDescriptiveName()), u"MallocCrash");
    // Its previous allocator is the global one: a block of it can be resized when that is the
    // binned allocator, and ends the process otherwise (the C heap of sanitizer builds).
    EXPECT_EXIT(
        {
            Instance.SetCrashedThread();
            uint8* Block = static_cast<uint8*>(FMemoryOps::Malloc(40));
            std::memset(Block, 0x44, 40);
            uint8* Moved = static_cast<uint8*>(Instance.Realloc(Block, 80));
            _exit(Moved && Moved[39] == 0x44 ? 5 : 1);
        },
        ::testing::ExitedWithCode(USING_ADDRESS_SANITISER ? 3 : 5), "");
}

TEST(LowLevelDebugPrintfTest, TextsOfAnyLengthReachTheDebuggerWhole) {
    const std::u16string Long(3000, u'x');
    const CrashAllocatorTests::FTracedRun Run = CrashAllocatorTests::RunUnderTracer([&Long] {
        LowLevelDebugPrintf(u"short %d|", 42);
        LowLevelDebugPrintf(u"%s|%s", Long.c_str(), u"end");
    });
    ASSERT_EQ(Run.ExitCode, 0);
    EXPECT_EQ(Run.DebuggerText, "short 42|" + std::string(3000, 'x') + "|end");

    // Without a debugger the text goes nowhere.
    ::testing::internal::CaptureStderr();
    LowLevelDebugPrintf(u"nobody listens %d", 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}
