/*
 * Tests the global allocator and FMallocThreadSafeProxy. The GlobalAllocatorTest fixture puts a
 * recording FMalloc in front of GAllocator, so a test can count which calls operator new/delete
 * and the ICU hooks make and which alignment they pass. Other tests call FMemoryOps directly to
 * check alignment, Realloc and zero-size rules. FUnsafeMalloc has no locking and records when two
 * threads overlap inside it, so wrapping it in the proxy shows whether calls are serialised and
 * which calls skip the lock. Death tests run in a child process and match exit code 3 and the
 * printed message.
 */
#include "HAL/MallocThreadSafeProxy.h"
#include "HAL/MemoryBase.h"
#include "HAL/MemoryOps.h"
#include "Misc/Exec.h"
#include "Misc/OutputDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace AllocatorTests {

// The empty asm takes the pointer as an input and clobbers memory, so the compiler must assume the
// pointee is read or changed. That keeps a new/delete pair from being removed as dead code.
void Escape(void* Ptr) { asm volatile("" : : "g"(Ptr) : "memory"); }

// Masks the low bits, so it only works for power-of-two alignments. For example, address 0x1040
// with Alignment 64 gives 0x1040 & 63 = 0 (aligned), while 0x1048 gives 8 (not aligned).
bool IsAligned(const void* Ptr, SIZE_T Alignment) { return (reinterpret_cast<UPTRINT>(Ptr) & (Alignment - 1)) == 0; }

// Forwards to another allocator and records what reached it from the test's own thread, so a
// test can see which calls the entry points make; threads left running by earlier tests allocate
// through it too and are not counted.
class FRecordingMalloc final : public FMalloc {
public:
    // Only keeps the pointer it forwards to; the fixture deletes the recorder but never Inner.
    explicit FRecordingMalloc(FMalloc* InInner) : Inner(InInner) {}

    // Counters and LastAlignment change only for calls from the constructing thread, so stray
    // threads cannot shift the counts a test reads.
    void* Malloc(SIZE_T Count, uint32 Alignment) override {
        if (IsTestThread()) {
            ++Mallocs;
            LastAlignment = Alignment;
        }
        return Inner->Malloc(Count, Alignment);
    }
    void* Realloc(void* Original, SIZE_T NewCount, uint32 Alignment) override {
        if (IsTestThread()) {
            ++Reallocs;
            LastAlignment = Alignment;
        }
        return Inner->Realloc(Original, NewCount, Alignment);
    }
    void Free(void* Original) override {
        if (IsTestThread()) ++Frees;
        Inner->Free(Original);
    }
    bool IsInternallyThreadSafe() const override { return Inner->IsInternallyThreadSafe(); }
    bool GetAllocationSize(void* Original, SIZE_T& SizeOut) override { return Inner->GetAllocationSize(Original, SizeOut); }
    const TCHAR* GetDescriptiveName() override { return u"Recording"; }

    bool IsTestThread() const { return std::this_thread::get_id() == TestThread; }

    FMalloc* Inner;
    // Captured when the recorder is built; SetUp runs on the test's thread, so that thread is the
    // one counted.
    const std::thread::id TestThread = std::this_thread::get_id();
    int32 Mallocs = 0;
    int32 Reallocs = 0;
    int32 Frees = 0;
    // Stays ~0u until the first recorded Malloc or Realloc, so it cannot be mistaken for the
    // default alignment 0.
    uint32 LastAlignment = ~0u;
};

} // namespace AllocatorTests

// Puts a recording allocator in front of the global one for the life of the fixture. Blocks
// stay compatible both ways because the recorder forwards everything.
class GlobalAllocatorTest : public ::testing::Test {
protected:
    // The first allocation makes sure the base allocator has been created, so Original points at a
    // real allocator before the recorder wraps it.
    void SetUp() override {
        FMemoryOps::Free(FMemoryOps::Malloc(1));
        Original = GAllocator;
        Recorder = new AllocatorTests::FRecordingMalloc(Original);
        GAllocator = Recorder;
    }
    // GAllocator is restored before the recorder is deleted, so no allocation can reach a
    // destroyed recorder.
    void TearDown() override {
        GAllocator = Original;
        delete Recorder;
    }

    FMalloc* Original = nullptr;
    AllocatorTests::FRecordingMalloc* Recorder = nullptr;
};

namespace AllocatorTests {

// Its 64-byte alignment sends new through the aligned overload, which must pass 64 on to the
// allocator.
struct alignas(64) FOverAligned {
    uint8 Bytes[64];
};

} // namespace AllocatorTests

// Runs without the fixture, so it sees whichever base allocator was set up on first use.
TEST(AllocatorTest, FirstUseCreatesAThreadSafeBaseAllocatorWithoutProxy) {
    FMemoryOps::Free(FMemoryOps::Malloc(8));
    ASSERT_NE(GAllocator, nullptr);
    // The base allocator locks by itself, so it is used directly.
    EXPECT_TRUE(GAllocator->IsInternallyThreadSafe());
    EXPECT_NE(GAllocator->GetDescriptiveName(), nullptr);
}

TEST_F(GlobalAllocatorTest, OperatorNewAndDeleteGoThroughTheGlobalAllocator) {
    // Counts are taken before any assertion runs (a failing assertion allocates too), and every
    // pointer escapes so that the compiler cannot elide the new/delete pairs.
    int* Single = new int(7);
    AllocatorTests::Escape(Single);
    const int32 MallocsAfterNew = Recorder->Mallocs;
    const uint32 AlignmentOfNew = Recorder->LastAlignment;
    delete Single;
    const int32 FreesAfterDelete = Recorder->Frees;

    int* Many = new int[100];
    AllocatorTests::Escape(Many);
    const int32 MallocsAfterArrayNew = Recorder->Mallocs;
    delete[] Many;
    const int32 FreesAfterArrayDelete = Recorder->Frees;

    AllocatorTests::FOverAligned* Aligned = new AllocatorTests::FOverAligned;
    AllocatorTests::Escape(Aligned);
    const uint32 AlignmentOfAlignedNew = Recorder->LastAlignment;
    const bool bAlignedBlock = AllocatorTests::IsAligned(Aligned, 64);
    delete Aligned;
    const int32 FreesAfterAlignedDelete = Recorder->Frees;

    EXPECT_EQ(MallocsAfterNew, 1);
    EXPECT_EQ(AlignmentOfNew, 0u);
    EXPECT_EQ(FreesAfterDelete, 1);
    // The counters are cumulative over the test: the array new is the second Malloc and the array
    // delete the second Free.
    EXPECT_EQ(MallocsAfterArrayNew, 2);
    EXPECT_EQ(FreesAfterArrayDelete, 2);
    // Over-aligned types keep their alignment.
    EXPECT_EQ(AlignmentOfAlignedNew, 64u);
    EXPECT_TRUE(bAlignedBlock);
    EXPECT_EQ(FreesAfterAlignedDelete, 3);
}

// The ICU hooks take a context pointer first (nullptr here) and pass alignment 0 on to the global
// allocator.
TEST_F(GlobalAllocatorTest, IcuEntryPointsUseTheDefaultAlignment) {
    void* Block = FMemoryOps::MallocForIcu(nullptr, 16);
    EXPECT_EQ(Recorder->Mallocs, 1);
    EXPECT_EQ(Recorder->LastAlignment, 0u);
    EXPECT_TRUE(AllocatorTests::IsAligned(Block, 16));
    SIZE_T Size = 0;
    ASSERT_TRUE(GAllocator->GetAllocationSize(Block, Size));
    EXPECT_GE(Size, 16u);

    // The pattern written to the first 16 bytes lets the test confirm that growing to 4096 bytes
    // keeps the old contents (byte 15 is checked).
    std::memset(Block, 0x5A, 16);
    Block = FMemoryOps::ReallocForIcu(nullptr, Block, 4096);
    EXPECT_EQ(Recorder->Reallocs, 1);
    EXPECT_EQ(Recorder->LastAlignment, 0u);
    EXPECT_EQ(static_cast<uint8*>(Block)[15], 0x5A);
    FMemoryOps::FreeForIcu(nullptr, Block);
    EXPECT_EQ(Recorder->Frees, 1);
}

TEST(AllocatorTest, BlocksHonourAlignmentAndReallocKeepsContents) {
    for (uint32 Alignment : {0u, 8u, 16u, 32u, 64u, 256u, 4096u}) {
        SCOPED_TRACE(Alignment);
        uint8* Block = static_cast<uint8*>(FMemoryOps::Malloc(100, Alignment));
        ASSERT_NE(Block, nullptr);
        // Alignments 0 and 8 are checked against 16, the smallest alignment these tests expect
        // from any block; larger requests must be met exactly.
        EXPECT_TRUE(AllocatorTests::IsAligned(Block, Alignment > 16 ? Alignment : 16));
        SIZE_T Size = 0;
        ASSERT_TRUE(GAllocator->GetAllocationSize(Block, Size));
        EXPECT_GE(Size, 100u);
        for (int32 Index = 0; Index < 100; ++Index) Block[Index] = uint8(Index);

        // Growing to 100000 bytes must keep both the first 100 bytes and the requested alignment,
        // even if the block moves.
        Block = static_cast<uint8*>(FMemoryOps::Realloc(Block, 100000, Alignment));
        EXPECT_TRUE(AllocatorTests::IsAligned(Block, Alignment > 16 ? Alignment : 16));
        for (int32 Index = 0; Index < 100; ++Index) ASSERT_EQ(Block[Index], uint8(Index));

        Block = static_cast<uint8*>(FMemoryOps::Realloc(Block, 10, Alignment));
        for (int32 Index = 0; Index < 10; ++Index) ASSERT_EQ(Block[Index], uint8(Index));
        // Realloc to size 0 frees the block and returns null, which also ends each loop pass
        // without a leak.
        EXPECT_EQ(FMemoryOps::Realloc(Block, 0, Alignment), nullptr);
    }
}

// Realloc of null behaves like Malloc. Malloc(0) still returns two distinct non-null blocks, and
// Free(nullptr) must be accepted.
TEST(AllocatorTest, ReallocOfNullAllocatesAndZeroSizeStillGivesDistinctBlocks) {
    void* Block = FMemoryOps::Realloc(nullptr, 32);
    ASSERT_NE(Block, nullptr);
    FMemoryOps::Free(Block);

    void* First = FMemoryOps::Malloc(0);
    void* Second = FMemoryOps::Malloc(0);
    EXPECT_NE(First, nullptr);
    EXPECT_NE(First, Second);
    FMemoryOps::Free(First);
    FMemoryOps::Free(Second);
    FMemoryOps::Free(nullptr);
}

namespace AllocatorTests {

// An allocator that does not protect itself: it notices when two threads are inside it at once
// and can hold a caller inside Malloc until released.
class FUnsafeMalloc final : public FMalloc {
public:
    void* Malloc(SIZE_T Count, uint32 Alignment) override {
        Enter();
        ++Calls;
        // Spins while held and sets bHeld, so another thread knows this caller is inside Malloc,
        // and therefore inside the proxy's lock.
        while (bHoldInMalloc.load()) {
            bHeld = true;
            std::this_thread::yield();
        }
        // A count of 0 becomes 1, so std::malloc returns a real, unique block.
        void* Result = std::malloc(Count ? Count : 1);
        Leave();
        return Result;
    }
    void* Realloc(void* Original, SIZE_T NewCount, uint32) override {
        Enter();
        ++Calls;
        // NewCount 0 becomes 1, so this Realloc never frees the block behind the caller's back.
        void* Result = std::realloc(Original, NewCount ? NewCount : 1);
        Leave();
        return Result;
    }
    void Free(void* Original) override {
        Enter();
        ++Calls;
        ++Frees;
        std::free(Original);
        Leave();
    }
    void InitStats() override { ++InitStatsCalls; }
    bool GetAllocationSize(void*, SIZE_T& SizeOut) override {
        SizeOut = 42;
        return true;
    }
    const TCHAR* GetDescriptiveName() override { return u"Unsafe"; }

    // Number of threads inside a call at this moment; Enter sets bOverlap if it finds another
    // thread already there.
    std::atomic<int32> Inside{0};
    std::atomic<bool> bOverlap{false};
    std::atomic<bool> bHoldInMalloc{false};
    std::atomic<bool> bHeld{false};
    std::atomic<int32> InitStatsCalls{0};
    int64 Calls = 0; // deliberately unsynchronised: the proxy must serialise it
    int64 Frees = 0;

private:
    void Enter() {
        // fetch_add returns the previous value, so any nonzero result means a second thread is
        // inside at the same time.
        if (Inside.fetch_add(1) != 0) bOverlap = true;
    }
    void Leave() { Inside.fetch_sub(1); }
};

} // namespace AllocatorTests

TEST(MallocThreadSafeProxyTest, SerialisesEveryCallOfTheWrappedAllocator) {
    AllocatorTests::FUnsafeMalloc Unsafe;
    FMallocThreadSafeProxy* Proxy = new FMallocThreadSafeProxy(&Unsafe);
    EXPECT_FALSE(Proxy->IsInternallyThreadSafe());

    constexpr int32 Threads = 4;
    constexpr int32 Rounds = 5000;
    std::vector<std::thread> Workers;
    for (int32 Thread = 0; Thread < Threads; ++Thread) {
        Workers.emplace_back([Proxy] {
            for (int32 Round = 0; Round < Rounds; ++Round) {
                void* Block = Proxy->Malloc(24, 0);
                Block = Proxy->Realloc(Block, 48, 0);
                Proxy->Free(Block);
            }
        });
    }
    for (std::thread& Worker : Workers) Worker.join();

    EXPECT_FALSE(Unsafe.bOverlap);
    // 4 threads × 5000 rounds × 3 calls = 60000. An increment lost to a race on the unsynchronised
    // counter would show up as a smaller count.
    EXPECT_EQ(Unsafe.Calls, int64(Threads) * Rounds * 3);
    SIZE_T Size = 0;
    // Forwarded to the wrapped allocator, which reports 42 for any pointer, including null.
    EXPECT_TRUE(Proxy->GetAllocationSize(nullptr, Size));
    EXPECT_EQ(Size, 42u);
    EXPECT_EQ(std::u16string(Proxy->GetDescriptiveName()), u"Unsafe");
    delete Proxy;
}

TEST(MallocThreadSafeProxyTest, FreeOfNullAndInitStatsDoNotWaitForTheLock) {
    AllocatorTests::FUnsafeMalloc Unsafe;
    FMallocThreadSafeProxy Proxy(&Unsafe);

    // Hold a second thread inside Malloc, so the proxy's lock is taken.
    Unsafe.bHoldInMalloc = true;
    // The holder thread blocks inside Malloc while holding the proxy's lock. If Free(nullptr) or
    // InitStats below waited for that lock, the main thread would never get past them.
    std::thread Holder([&] { Proxy.Free(Proxy.Malloc(8, 0)); });
    while (!Unsafe.bHeld) std::this_thread::yield();

    Proxy.Free(nullptr);
    Proxy.InitStats();
    // A null Free is not passed to the wrapped allocator at all, so its Frees count stays 0.
    EXPECT_EQ(Unsafe.Frees, 0);
    EXPECT_EQ(Unsafe.InitStatsCalls, 1);

    Unsafe.bHoldInMalloc = false;
    Holder.join();
    // Only the holder's own Free, made after it was released, is counted.
    EXPECT_EQ(Unsafe.Frees, 1);
}

TEST(AllocatorDeathTest, TheExecInterfaceItselfHasNoHandler) {
    // The threadsafe style re-executes the test binary for the child, which copes with threads
    // left by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct FPlainExec : FExec {};
    FPlainExec Exec;
    // The output device is never touched; any storage stands in for it.
    alignas(16) unsigned char DeviceStorage[64] = {};
    FOutputDevice& Device = *reinterpret_cast<FOutputDevice*>(DeviceStorage);
    EXPECT_EXIT(Exec.Exec(nullptr, u"anything", Device), ::testing::ExitedWithCode(3),
                "Pure virtual not implemented \\(FExec::Exec\\)");
}

TEST(AllocatorTest, StatisticsDumpNamesTheAllocatorThatGathersNone) {
    struct FLines : FOutputDevice {
        // Collects each line written to the device, so the exact dump text can be compared.
        void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines.push_back(Text); }
        std::vector<std::u16string> Lines;
    } Device;
    AllocatorTests::FUnsafeMalloc Unsafe;
    FMallocThreadSafeProxy Proxy(&Unsafe);
    // Through the proxy the wrapped allocator answers, with its own name.
    Proxy.DumpAllocatorStats(Device);
    EXPECT_EQ(Device.Lines, (std::vector<std::u16string>{u"Allocator Stats for Unsafe: (not implemented)"}));
    // The binned allocator only validates its heap and writes nothing; the C heap of sanitizer
    // builds gathers nothing and says so.
    Device.Lines.clear();
    FMemoryOps::Free(FMemoryOps::Malloc(8));
    GAllocator->DumpAllocatorStats(Device);
    // Which base allocator is in use depends on the sanitizer build, so the expected output
    // branches on it.
    if (USING_ADDRESS_SANITISER) {
        EXPECT_EQ(Device.Lines, (std::vector<std::u16string>{u"Allocator Stats for CHeap: (not implemented)"}));
    } else {
        EXPECT_TRUE(Device.Lines.empty());
    }
}
