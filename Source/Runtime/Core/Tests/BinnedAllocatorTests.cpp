#include "HAL/MallocBinned.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <sys/mman.h>
#include <thread>
#include <vector>

namespace BinnedAllocatorTests {

constexpr uint64 FourGiB = uint64(1) << 32;
constexpr SIZE_T MiB = SIZE_T(1) << 20;

UPTRINT AddressOf(const void* Ptr) { return reinterpret_cast<UPTRINT>(Ptr); }

// Whether the pages of [Ptr, Ptr + Bytes) are still mapped (the allocator kept them) or were
// given back to the system.
bool IsMapped(const void* Ptr, SIZE_T Bytes) {
    std::vector<unsigned char> Residency((Bytes + 4095) / 4096);
    return mincore(const_cast<void*>(Ptr), Bytes, Residency.data()) == 0;
}
bool IsReleased(const void* Ptr, SIZE_T Bytes) {
    std::vector<unsigned char> Residency((Bytes + 4095) / 4096);
    return mincore(const_cast<void*>(Ptr), Bytes, Residency.data()) == -1 && errno == ENOMEM;
}

SIZE_T SizeOf(FMalloc& Allocator, void* Ptr) {
    SIZE_T Size = 0;
    EXPECT_TRUE(Allocator.GetAllocationSize(Ptr, Size));
    return Size;
}

} // namespace BinnedAllocatorTests

// A fresh allocator per test, so that pool and cache state is known: its first block of a size
// comes from a new pool or a new system block.
class BinnedAllocatorTest : public ::testing::Test {
protected:
    void SetUp() override { Binned = new FMallocBinned(4096, BinnedAllocatorTests::FourGiB); }
    void TearDown() override { delete Binned; }

    FMallocBinned* Binned = nullptr;
};

TEST_F(BinnedAllocatorTest, RequestsGoToTheSmallestFittingPoolAndLargeOnesToPages) {
    using namespace BinnedAllocatorTests;
    struct FCase {
        SIZE_T Request;
        uint32 Alignment;
        SIZE_T BlockSize; // GetAllocationSize: the pool's block size, or the aligned request
        bool bLarge;
    };
    const FCase Cases[] = {
        {0, 0, 16, false},       // a zero-byte request is a 16-byte block; the 8-byte pool is never used
        {1, 0, 16, false},       {8, 8, 16, false},        {16, 0, 16, false},     {17, 0, 32, false},
        {100, 0, 112, false},    {113, 0, 128, false},     {1100, 0, 1168, false}, {21841, 0, 32768, false},
        {32752, 0, 32768, false},
        // Rounded to 16 these reach the small-size limit: eight pages, not a pool.
        {32753, 0, 32768, true},  {32767, 0, 32768, true},  {32768, 0, 32768, true},
        {40000, 0, 40000, true}, {300000, 0, 300000, true},
        {100, 4096, 4096, false}, // rounded to the alignment: the 4096-byte pool, whose blocks are 4096-aligned
        {1100, 64, 2048, false},  // 1168-byte blocks are only 16-aligned: the first pool whose blocks are 64-aligned
        {3000, 1024, 4096, false}, {100, 32768, 32768, true}, {100, 65536, 65536, true},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Request << " bytes at alignment " << Case.Alignment);
        uint8* Block = static_cast<uint8*>(Binned->Malloc(Case.Request, Case.Alignment));
        ASSERT_NE(Block, nullptr);
        const SIZE_T Alignment = Case.Alignment > 16 ? Case.Alignment : 16;
        EXPECT_EQ(AddressOf(Block) % Alignment, 0u);
        EXPECT_EQ(SizeOf(*Binned, Block), Case.BlockSize);
        // Large blocks are the system's regions themselves; a pool hands out its last block first.
        EXPECT_EQ(AddressOf(Block) % 65536 == 0, Case.bLarge);
        std::memset(Block, 0x5A, Case.BlockSize);
        Binned->Free(Block);
    }
}

TEST_F(BinnedAllocatorTest, BlocksOfOnePoolAreDistinctAndComeBackAfterFree) {
    // 21840-byte blocks: three per pool, which spans 16 pages, so most blocks start in a page
    // other than the pool's first and must still find it.
    std::vector<uint8*> Blocks;
    for (int32 Index = 0; Index < 7; ++Index) {
        uint8* Block = static_cast<uint8*>(Binned->Malloc(21000));
        std::memset(Block, Index, 21000);
        Blocks.push_back(Block);
    }
    // The first block handed out is the pool's last, 2 x 21840 bytes in (its 11th page).
    EXPECT_EQ(BinnedAllocatorTests::AddressOf(Blocks[0]) % 65536, 2u * 21840u);
    std::vector<UPTRINT> Sorted;
    for (int32 Index = 0; Index < 7; ++Index) {
        EXPECT_EQ(BinnedAllocatorTests::SizeOf(*Binned, Blocks[Index]), 21840u);
        EXPECT_EQ(Blocks[Index][0], uint8(Index));
        EXPECT_EQ(Blocks[Index][20999], uint8(Index));
        Sorted.push_back(BinnedAllocatorTests::AddressOf(Blocks[Index]));
    }
    std::sort(Sorted.begin(), Sorted.end());
    for (SIZE_T Index = 1; Index < Sorted.size(); ++Index) EXPECT_GE(Sorted[Index] - Sorted[Index - 1], 21840u);

    uint8* Freed = Blocks[1];
    Binned->Free(Freed);
    EXPECT_EQ(Binned->Malloc(21000), Freed);
    for (uint8* Block : Blocks) Binned->Free(Block);
    EXPECT_TRUE(Binned->ValidateHeap());
}

TEST_F(BinnedAllocatorTest, ReallocKeepsTheBlockWithinItsBlockSizeAndMovesOtherwise) {
    uint8* Block = static_cast<uint8*>(Binned->Malloc(100));
    for (int32 Index = 0; Index < 100; ++Index) Block[Index] = uint8(Index + 1);
    EXPECT_EQ(Binned->Realloc(Block, 104, 0), Block);
    EXPECT_EQ(Binned->Realloc(Block, 112, 0), Block);

    uint8* Moved = static_cast<uint8*>(Binned->Realloc(Block, 113, 0));
    EXPECT_NE(Moved, Block);
    EXPECT_EQ(BinnedAllocatorTests::SizeOf(*Binned, Moved), 128u);
    for (int32 Index = 0; Index < 100; ++Index) ASSERT_EQ(Moved[Index], uint8(Index + 1));

    // Shrinking into the size of the pool below moves too: 96 bytes fit the 96-byte pool.
    uint8* Shrunk = static_cast<uint8*>(Binned->Realloc(Moved, 96, 0));
    EXPECT_NE(Shrunk, Moved);
    EXPECT_EQ(BinnedAllocatorTests::SizeOf(*Binned, Shrunk), 96u);
    for (int32 Index = 0; Index < 96; ++Index) ASSERT_EQ(Shrunk[Index], uint8(Index + 1));

    // A new alignment the block does not meet moves it even when the size fits.
    uint8* Aligned = static_cast<uint8*>(Binned->Realloc(Shrunk, 96, 64));
    EXPECT_EQ(BinnedAllocatorTests::AddressOf(Aligned) % 64, 0u);
    EXPECT_EQ(Aligned[95], uint8(96));
    Binned->Free(Aligned);
}

TEST_F(BinnedAllocatorTest, LargeReallocStaysWhileTwoThirdsOfItsPagesAreUsed) {
    // 300000 bytes take 74 pages (303104 bytes).
    uint8* Block = static_cast<uint8*>(Binned->Malloc(300000));
    std::memset(Block, 0x3C, 300000);
    EXPECT_EQ(Binned->Realloc(Block, 303104, 0), Block);
    EXPECT_EQ(Binned->Realloc(Block, 210000, 0), Block); // 210000 x 3 >= 303104 x 2
    // The size reported is the aligned request, not the pages behind it.
    EXPECT_EQ(BinnedAllocatorTests::SizeOf(*Binned, Block), 210000u);

    uint8* Moved = static_cast<uint8*>(Binned->Realloc(Block, 200000, 0));
    EXPECT_NE(Moved, Block);
    EXPECT_EQ(BinnedAllocatorTests::SizeOf(*Binned, Moved), 200000u);
    EXPECT_EQ(Moved[0], 0x3C);
    EXPECT_EQ(Moved[199999], 0x3C);

    // Growing past the pages moves, keeping the old contents.
    uint8* Grown = static_cast<uint8*>(Binned->Realloc(Moved, 500000, 0));
    EXPECT_NE(Grown, Moved);
    EXPECT_EQ(Grown[199999], 0x3C);
    Binned->Free(Grown);
}

TEST_F(BinnedAllocatorTest, BlocksOfFourGiBAndMoreKeepTheirWholeSize) {
    // The low 32 bits of such a size are 0: the block must still be found and sized. Its pages
    // are never touched, so this costs address space only.
    const SIZE_T Size = SIZE_T(4) << 30;
    uint8* Block = static_cast<uint8*>(Binned->Malloc(Size));
    ASSERT_NE(Block, nullptr);
    Block[0] = 1;
    Block[Size - 1] = 2;
    EXPECT_EQ(BinnedAllocatorTests::SizeOf(*Binned, Block), Size);
    EXPECT_EQ(Binned->Realloc(Block, Size - 4096, 0), Block);
    EXPECT_EQ(BinnedAllocatorTests::SizeOf(*Binned, Block), Size - 4096);
    Binned->Free(Block);
    EXPECT_TRUE(BinnedAllocatorTests::IsReleased(Block, 4096));
}

TEST_F(BinnedAllocatorTest, NullAndZeroSizesFollowTheInterface) {
    Binned->Free(nullptr);
    SIZE_T Size = 1;
    EXPECT_FALSE(Binned->GetAllocationSize(nullptr, Size));

    void* Block = Binned->Realloc(nullptr, 0, 0);
    ASSERT_NE(Block, nullptr);
    EXPECT_EQ(BinnedAllocatorTests::SizeOf(*Binned, Block), 16u);
    // Freeing the pool's only block returns the pool; the next pool of the size reuses its memory,
    // so the same block comes back.
    EXPECT_EQ(Binned->Realloc(Block, 0, 0), nullptr);
    EXPECT_EQ(Binned->Malloc(16), Block);
    Binned->Free(Block);
}

TEST_F(BinnedAllocatorTest, ReleasedSystemBlocksAreCachedWithinTheLimits) {
    using BinnedAllocatorTests::IsMapped;
    using BinnedAllocatorTests::IsReleased;
    using BinnedAllocatorTests::MiB;

    // Above 16 MiB a block goes straight back to the system; 16 MiB itself is cached and reused.
    void* Huge = Binned->Malloc(20 * MiB);
    Binned->Free(Huge);
    EXPECT_TRUE(IsReleased(Huge, 20 * MiB));
    void* Sixteen = Binned->Malloc(16 * MiB);
    Binned->Free(Sixteen);
    EXPECT_TRUE(IsMapped(Sixteen, 16 * MiB));
    EXPECT_EQ(Binned->Malloc(16 * MiB), Sixteen);
    Binned->Free(Sixteen);

    // Three 16 MiB and one 10 MiB block fill 58 MiB; caching another 10 MiB must first let go of
    // the oldest 16 MiB block, and only of that one.
    void* Blocks[5];
    const SIZE_T Sizes[5] = {16 * MiB, 16 * MiB, 16 * MiB, 10 * MiB, 10 * MiB};
    Blocks[0] = Binned->Malloc(16 * MiB);
    EXPECT_EQ(Blocks[0], Sixteen);
    for (int32 Index = 1; Index < 5; ++Index) Blocks[Index] = Binned->Malloc(Sizes[Index]);
    for (int32 Index = 0; Index < 5; ++Index) Binned->Free(Blocks[Index]);
    EXPECT_TRUE(IsReleased(Blocks[0], 16 * MiB));
    for (int32 Index = 1; Index < 5; ++Index) EXPECT_TRUE(IsMapped(Blocks[Index], Sizes[Index])) << Index;
}

TEST_F(BinnedAllocatorTest, TheCacheKeepsTheNewestSixtyFourBlocks) {
    std::vector<void*> Blocks;
    for (int32 Index = 0; Index < 65; ++Index) Blocks.push_back(Binned->Malloc(65536));
    for (void* Block : Blocks) Binned->Free(Block);
    EXPECT_TRUE(BinnedAllocatorTests::IsReleased(Blocks[0], 65536));
    for (int32 Index = 1; Index < 65; ++Index) EXPECT_TRUE(BinnedAllocatorTests::IsMapped(Blocks[Index], 65536)) << Index;
}

TEST_F(BinnedAllocatorTest, ACachedBlockServesRequestsUpToAThirdSmaller) {
    void* Block = Binned->Malloc(40960);
    Binned->Free(Block);
    void* TooSmall = Binned->Malloc(28672); // 40960 x 3 > 28672 x 4
    EXPECT_NE(TooSmall, Block);
    void* Fits = Binned->Malloc(36864); // 40960 x 3 <= 36864 x 4
    EXPECT_EQ(Fits, Block);
    std::memset(Fits, 1, 36864);
    Binned->Free(TooSmall);
    Binned->Free(Fits);
}

TEST(BinnedAllocatorPagePoolTest, SixtyFourKiBPagesAddPoolsOfFortyEightAndNinetySixKiB) {
    using BinnedAllocatorTests::SizeOf;
    FMallocBinned* Binned = new FMallocBinned(65536, BinnedAllocatorTests::FourGiB);
    struct FCase {
        SIZE_T Request;
        uint32 Alignment;
        SIZE_T BlockSize;
    };
    const FCase Cases[] = {
        {32768, 0, 49152}, {49152, 0, 49152}, {49153, 0, 49168}, // 49153 .. 65536: a large allocation
        {65536, 0, 65536}, {65537, 0, 98304}, {98304, 0, 98304}, {98305, 0, 98320},
        {40000, 32, 40000}, // an alignment above 16 skips the page pools
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(Case.Request);
        void* Block = Binned->Malloc(Case.Request, Case.Alignment);
        EXPECT_EQ(SizeOf(*Binned, Block), Case.BlockSize);
        std::memset(Block, 7, Case.Request);
        Binned->Free(Block);
    }
    // Four blocks per page pool; a block in the pool's last page finds the pool.
    std::vector<void*> Blocks;
    for (int32 Index = 0; Index < 5; ++Index) Blocks.push_back(Binned->Malloc(70000));
    for (void* Block : Blocks) EXPECT_EQ(SizeOf(*Binned, Block), 98304u);
    // Resizing stays within a page pool above the block size below it (48 KiB), even for sizes
    // that a new request would take to the system.
    EXPECT_EQ(Binned->Realloc(Blocks[0], 98304, 0), Blocks[0]);
    EXPECT_EQ(Binned->Realloc(Blocks[0], 65536, 0), Blocks[0]);
    void* Moved = Binned->Realloc(Blocks[1], 40000, 0);
    EXPECT_NE(Moved, Blocks[1]);
    EXPECT_EQ(SizeOf(*Binned, Moved), 49152u);
    Blocks[1] = Moved;
    for (void* Block : Blocks) Binned->Free(Block);
    delete Binned;
}

TEST_F(BinnedAllocatorTest, ThreadsAllocateAndFreeEachOthersBlocks) {
    // Each producer allocates blocks of mixed sizes, stamps them with their own size and hands
    // them to a consumer thread that checks the stamp and frees them, while both keep allocating.
    constexpr int32 Pairs = 3;
    constexpr int32 BlocksPerProducer = 20000;
    struct FHandOff {
        std::mutex Mutex;
        std::vector<std::pair<uint8*, SIZE_T>> Blocks;
        bool bDone = false;
    };
    FHandOff HandOffs[Pairs];
    std::atomic<int32> Corrupt{0};
    FMallocBinned* Allocator = Binned;

    auto Stamp = [](uint8* Block, SIZE_T Size) { std::memset(Block, int(Size & 0xFF), Size); };
    auto Check = [&Corrupt](const uint8* Block, SIZE_T Size) {
        if (Block[0] != uint8(Size & 0xFF) || Block[Size - 1] != uint8(Size & 0xFF)) ++Corrupt;
    };
    std::vector<std::thread> Threads;
    for (int32 Pair = 0; Pair < Pairs; ++Pair) {
        FHandOff& HandOff = HandOffs[Pair];
        Threads.emplace_back([&HandOff, Allocator, Stamp, Pair] {
            std::mt19937 Random(Pair);
            for (int32 Index = 0; Index < BlocksPerProducer; ++Index) {
                const SIZE_T Size = Random() % 8 == 0 ? 1 + Random() % 70000 : 1 + Random() % 600;
                uint8* Block = static_cast<uint8*>(Allocator->Malloc(Size, 0));
                Stamp(Block, Size);
                std::lock_guard<std::mutex> Lock(HandOff.Mutex);
                HandOff.Blocks.emplace_back(Block, Size);
            }
            std::lock_guard<std::mutex> Lock(HandOff.Mutex);
            HandOff.bDone = true;
        });
        Threads.emplace_back([&HandOff, &Corrupt, Allocator, Stamp, Check, Pair] {
            std::mt19937 Random(100 + Pair);
            std::vector<std::pair<uint8*, SIZE_T>> Own;
            for (;;) {
                std::vector<std::pair<uint8*, SIZE_T>> Taken;
                bool bDone;
                {
                    std::lock_guard<std::mutex> Lock(HandOff.Mutex);
                    Taken.swap(HandOff.Blocks);
                    bDone = HandOff.bDone;
                }
                for (const auto& [Block, Size] : Taken) {
                    Check(Block, Size);
                    Allocator->Free(Block);
                    // Its own traffic between the frees: blocks that live a while, some resized.
                    const SIZE_T OwnSize = 1 + Random() % 2000;
                    uint8* Mine = static_cast<uint8*>(Allocator->Malloc(OwnSize, 0));
                    Stamp(Mine, OwnSize);
                    Own.emplace_back(Mine, OwnSize);
                    if (Own.size() > 64) {
                        auto& [Old, OldSize] = Own[Random() % Own.size()];
                        Check(Old, OldSize);
                        const SIZE_T NewSize = 1 + Random() % 3000;
                        Old = static_cast<uint8*>(Allocator->Realloc(Old, NewSize, 0));
                        const SIZE_T Kept = NewSize < OldSize ? NewSize : OldSize;
                        if (Old[0] != uint8(OldSize & 0xFF) || Old[Kept - 1] != uint8(OldSize & 0xFF)) ++Corrupt;
                        OldSize = NewSize;
                        Stamp(Old, OldSize);
                        Check(Own.back().first, Own.back().second);
                        Allocator->Free(Own.back().first);
                        Own.pop_back();
                    }
                }
                if (bDone && Taken.empty()) break;
                if (Taken.empty()) std::this_thread::yield();
            }
            for (const auto& [Block, Size] : Own) {
                Check(Block, Size);
                Allocator->Free(Block);
            }
        });
    }
    for (std::thread& Thread : Threads) Thread.join();
    EXPECT_EQ(Corrupt, 0);
    // Each thread's cache went back when it ended.
    EXPECT_EQ(Binned->GetThreadCacheStats().Blocks, 0u);
    EXPECT_TRUE(Binned->ValidateHeap());
}

TEST_F(BinnedAllocatorTest, ThreadsSharingFewBlockSizesNeverGetOneBlockTwice) {
    // Four threads on the same few pools, each handing every block to the next thread, which
    // checks the owner's stamp before freeing it: a block given out twice, or a free list
    // corrupted by unserialised updates, shows up as a changed stamp.
    constexpr int32 NumThreads = 4;
    constexpr int32 Rounds = 40000;
    struct alignas(64) FMailbox {
        std::mutex Mutex;
        std::vector<uint64*> Blocks;
    };
    FMailbox Mailboxes[NumThreads];
    std::atomic<int32> Corrupt{0};
    FMallocBinned* Allocator = Binned;
    std::vector<std::thread> Threads;
    for (int32 Thread = 0; Thread < NumThreads; ++Thread) {
        Threads.emplace_back([&, Thread] {
            FMailbox& Next = Mailboxes[(Thread + 1) % NumThreads];
            FMailbox& Own = Mailboxes[Thread];
            std::vector<uint64*> Received;
            for (int32 Round = 0; Round < Rounds; ++Round) {
                const SIZE_T Words = 2 + Round % 6; // 16 to 56 bytes: four block sizes
                uint64* Block = static_cast<uint64*>(Allocator->Malloc(Words * 8, 0));
                const uint64 Tag = (uint64(Thread) << 32) | uint64(Round);
                for (SIZE_T Word = 0; Word < Words; ++Word) Block[Word] = Tag;
                Block[Words - 1] = Words;
                {
                    std::lock_guard<std::mutex> Lock(Next.Mutex);
                    Next.Blocks.push_back(Block);
                }
                if (Round % 8 == 0) {
                    std::lock_guard<std::mutex> Lock(Own.Mutex);
                    Received.swap(Own.Blocks);
                }
                for (uint64* Got : Received) {
                    const uint64 Tag = Got[0];
                    const uint64 Words = 2 + (Tag & 0xFFFFFFFFu) % 6;
                    for (uint64 Word = 1; Word + 1 < Words; ++Word) {
                        if (Got[Word] != Tag) ++Corrupt;
                    }
                    if (Got[Words - 1] != Words) ++Corrupt;
                    Allocator->Free(Got);
                }
                Received.clear();
            }
        });
    }
    for (std::thread& Thread : Threads) Thread.join();
    EXPECT_EQ(Allocator->GetThreadCacheStats().Blocks, 0u);
    for (FMailbox& Mailbox : Mailboxes) {
        for (uint64* Block : Mailbox.Blocks) Allocator->Free(Block);
    }
    EXPECT_EQ(Corrupt, 0);
    EXPECT_TRUE(Binned->ValidateHeap());
}

// ---- Thread caches of freed blocks ----------------------------------------------------------

namespace BinnedAllocatorTests {

// Lets two threads take turns: each waits for the step the other one set.
class FTurns {
public:
    void Set(int32 Step) { Current.store(Step); }
    void WaitFor(int32 Step) const {
        while (Current.load() != Step) std::this_thread::yield();
    }

private:
    std::atomic<int32> Current{0};
};

// 1024-byte blocks: 64 make one pool, and a thread caches at most 16 of them.
constexpr SIZE_T CachedSize = 1024;
constexpr int32 BlocksPerPool = 64;

// Some blocks of CachedSize, within one thread's bound, and nothing else.
void ExpectOneThreadHoldsCachedBlocks(const FMallocBinned& Allocator) {
    const FMallocBinned::FThreadCacheStats Held = Allocator.GetThreadCacheStats();
    EXPECT_GE(Held.Blocks, 1u);
    EXPECT_LE(Held.Blocks, 16u);
    EXPECT_EQ(Held.Bytes, Held.Blocks * CachedSize);
}

// Every block of the pool at PoolAddress is back, so the pool was returned whole: its memory is
// the cached system block that the next 64 KiB request takes.
void ExpectPoolReturned(FMallocBinned& Allocator, UPTRINT PoolAddress) {
    EXPECT_EQ(Allocator.GetThreadCacheStats().Blocks, 0u);
    void* Reused = Allocator.Malloc(65536);
    EXPECT_EQ(AddressOf(Reused), PoolAddress);
    Allocator.Free(Reused);
}

} // namespace BinnedAllocatorTests

TEST_F(BinnedAllocatorTest, BlocksFreedOnAnotherThreadServeThatThreadAndGoBackToTheirPoolWhenItEnds) {
    using namespace BinnedAllocatorTests;
    // One thread fills exactly one pool; its cache goes back when it ends.
    std::vector<uint8*> Blocks;
    std::thread([&] {
        for (int32 Index = 0; Index < BlocksPerPool; ++Index) Blocks.push_back(static_cast<uint8*>(Binned->Malloc(CachedSize)));
    }).join();
    const UPTRINT Pool = AddressOf(Blocks[0]) & ~UPTRINT(65535);
    for (uint8* Block : Blocks) ASSERT_EQ(AddressOf(Block) & ~UPTRINT(65535), Pool);
    EXPECT_EQ(Binned->GetThreadCacheStats().Blocks, 0u);

    // Another thread frees them all: it keeps a bounded number for itself, the rest go back to
    // the pool, and its own next requests are served from what it freed, newest first.
    FTurns Turns;
    std::atomic<int32> Wrong{0};
    std::thread Consumer([&] {
        for (uint8* Block : Blocks) {
            std::memset(Block, 0xC3, CachedSize);
            Binned->Free(Block);
        }
        if (Binned->Malloc(CachedSize) != Blocks.back()) ++Wrong;
        if (Binned->Malloc(CachedSize - 100) != Blocks[BlocksPerPool - 2]) ++Wrong;
        Binned->Free(Blocks[BlocksPerPool - 2]);
        Binned->Free(Blocks.back());
        Turns.Set(1);
        Turns.WaitFor(2);
    });
    Turns.WaitFor(1);
    ExpectOneThreadHoldsCachedBlocks(*Binned);
    Turns.Set(2);
    Consumer.join();
    EXPECT_EQ(Wrong, 0);
    ExpectPoolReturned(*Binned, Pool);
}

TEST_F(BinnedAllocatorTest, TrimEmptiesTheCallersCacheAtOnceAndOtherThreadsAtTheirNextCall) {
    using namespace BinnedAllocatorTests;
    FTurns Turns;
    uint8* Kept = nullptr;
    std::thread Worker([&] {
        std::vector<void*> Blocks;
        for (int32 Index = 0; Index < 40; ++Index) Blocks.push_back(Binned->Malloc(CachedSize));
        Kept = static_cast<uint8*>(Binned->Malloc(CachedSize));
        for (void* Block : Blocks) Binned->Free(Block);
        Turns.Set(1);
        Turns.WaitFor(2);
        // The first call after the trim empties the cache before it caches this block.
        Binned->Free(Kept);
        Turns.Set(3);
        Turns.WaitFor(4);
    });
    Turns.WaitFor(1);
    const uint64 WorkerHeld = Binned->GetThreadCacheStats().Blocks;
    ExpectOneThreadHoldsCachedBlocks(*Binned);

    std::vector<void*> Mine;
    for (int32 Index = 0; Index < 20; ++Index) Mine.push_back(Binned->Malloc(64));
    for (void* Block : Mine) Binned->Free(Block);
    EXPECT_GT(Binned->GetThreadCacheStats().Blocks, WorkerHeld);

    Binned->Trim();
    EXPECT_EQ(Binned->GetThreadCacheStats().Blocks, WorkerHeld); // the worker has not called since
    Turns.Set(2);
    Turns.WaitFor(3);
    const FMallocBinned::FThreadCacheStats AfterWorkerCall = Binned->GetThreadCacheStats();
    EXPECT_EQ(AfterWorkerCall.Blocks, 1u);
    EXPECT_EQ(AfterWorkerCall.Bytes, CachedSize);
    Turns.Set(4);
    Worker.join();
    EXPECT_EQ(Binned->GetThreadCacheStats().Blocks, 0u);
    EXPECT_TRUE(Binned->ValidateHeap());
}

namespace BinnedAllocatorTests {
// A thread-local object made before the thread's first cache is destroyed after the cache went
// back, and frees its block then.
struct FLateFree {
    FMallocBinned* Allocator = nullptr;
    void* Block = nullptr;
    ~FLateFree() {
        if (Block) Allocator->Free(Block);
    }
};
} // namespace BinnedAllocatorTests

TEST_F(BinnedAllocatorTest, BlocksFreedAfterTheThreadsCacheWentBackGoStraightToTheirPool) {
    using namespace BinnedAllocatorTests;
    UPTRINT Pool = 0;
    std::thread([&] {
        thread_local FLateFree Late;
        Late.Allocator = Binned;
        void* Other = Binned->Malloc(CachedSize);
        Late.Block = Binned->Malloc(CachedSize);
        Pool = AddressOf(Late.Block) & ~UPTRINT(65535);
        Binned->Free(Other);
    }).join();
    ExpectPoolReturned(*Binned, Pool);
}

TEST(BinnedAllocatorThreadCacheTest, AThreadOutlivingItsAllocatorDropsItsCacheWithoutTouchingIt) {
    using namespace BinnedAllocatorTests;
    FMallocBinned* First = new FMallocBinned(4096, FourGiB);
    FMallocBinned* Second = nullptr;
    FTurns Turns;
    std::atomic<int32> Wrong{0};
    std::thread Worker([&] {
        for (int32 Index = 0; Index < 8; ++Index) First->Free(First->Malloc(CachedSize));
        Turns.Set(1);
        Turns.WaitFor(2);
        // Quite possibly at the address of the first: the stale cache must not be taken for its.
        void* Block = Second->Malloc(CachedSize);
        SIZE_T Size = 0;
        if (!Second->GetAllocationSize(Block, Size) || Size != CachedSize) ++Wrong;
        Second->Free(Block);
        Turns.Set(3);
        Turns.WaitFor(4);
    });
    Turns.WaitFor(1);
    ExpectOneThreadHoldsCachedBlocks(*First);
    delete First;
    Second = new FMallocBinned(4096, FourGiB);
    Turns.Set(2);
    Turns.WaitFor(3);
    // Only the worker's new cache counts, the one it holds for the second allocator.
    ExpectOneThreadHoldsCachedBlocks(*Second);
    Turns.Set(4);
    Worker.join();
    EXPECT_EQ(Wrong, 0);
    EXPECT_EQ(Second->GetThreadCacheStats().Blocks, 0u);
    delete Second;
}

TEST(BinnedAllocatorHashTest, AddressRangesBeyondTheLimitShareBucketsWhileThreadsLookUp) {
    // A 1 MiB limit gives two buckets, so nearly every 512 KiB range of the process lands in a
    // bucket another range already claimed and gets a spare one linked into its circle, while
    // other threads walk those circles to free and size their blocks.
    FMallocBinned* Binned = new FMallocBinned(4096, uint64(1) << 20);
    constexpr int32 NumThreads = 4;
    std::atomic<int32> Wrong{0};
    std::vector<std::thread> Threads;
    for (int32 Thread = 0; Thread < NumThreads; ++Thread) {
        Threads.emplace_back([Binned, &Wrong, Thread] {
            std::mt19937 Random(Thread);
            std::vector<std::pair<uint8*, SIZE_T>> Live;
            for (int32 Round = 0; Round < 3000; ++Round) {
                // Large blocks each take a new system region, small ones fill pools.
                const SIZE_T Size = Round % 3 == 0 ? 40000 + Random() % 200000 : 16 + Random() % 4000;
                uint8* Block = static_cast<uint8*>(Binned->Malloc(Size, 0));
                Block[0] = uint8(Size);
                Block[Size - 1] = uint8(Size >> 8);
                Live.emplace_back(Block, Size);
                if (Live.size() > 200) {
                    const SIZE_T Index = Random() % Live.size();
                    auto [Old, OldSize] = Live[Index];
                    SIZE_T Reported = 0;
                    if (!Binned->GetAllocationSize(Old, Reported) || Reported < OldSize) ++Wrong;
                    if (Old[0] != uint8(OldSize) || Old[OldSize - 1] != uint8(OldSize >> 8)) ++Wrong;
                    Binned->Free(Old);
                    Live[Index] = Live.back();
                    Live.pop_back();
                }
            }
            for (const auto& [Block, Size] : Live) {
                if (Block[0] != uint8(Size) || Block[Size - 1] != uint8(Size >> 8)) ++Wrong;
                Binned->Free(Block);
            }
        });
    }
    for (std::thread& Thread : Threads) Thread.join();
    EXPECT_EQ(Wrong, 0);
    EXPECT_TRUE(Binned->ValidateHeap());
    delete Binned;
}

TEST(BinnedGlobalAllocatorTest, TheGlobalAllocatorIsTheBinnedOneWithoutAProxy) {
    FMemoryOps::Free(FMemoryOps::Malloc(1));
    ASSERT_NE(GAllocator, nullptr);
    EXPECT_TRUE(GAllocator->IsInternallyThreadSafe());
    // Address-sanitizer builds keep the C heap so that the sanitizer sees every block.
    const std::u16string Expected = USING_ADDRESS_SANITISER ? u"CHeap" : u"binned";
    EXPECT_EQ(std::u16string(GAllocator->GetDescriptiveName()), Expected);
}

TEST(BinnedAllocatorDeathTest, MisuseAndExhaustionEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FMallocBinned* Binned = new FMallocBinned(4096, BinnedAllocatorTests::FourGiB);
    void* Block = Binned->Malloc(64);
    alignas(16) static uint8 NotFromTheAllocator[64];
    EXPECT_EXIT(Binned->Free(NotFromTheAllocator), ::testing::ExitedWithCode(3), "did not hand out");
    EXPECT_EXIT(Binned->Free(static_cast<uint8*>(Block) + 8192 * 1024), ::testing::ExitedWithCode(3), "did not hand out");
    EXPECT_EXIT(Binned->Malloc(100, 131072), ::testing::ExitedWithCode(3), "alignment 131072");
    // A request whose rounding would wrap is never served as a small block.
    EXPECT_EXIT(Binned->Malloc(~SIZE_T(0), 0), ::testing::ExitedWithCode(3),
                "Ran out of memory allocating 18446744073709551615 bytes with alignment 16");
    // The system refuses 256 TiB; the cache is flushed, the request tried once more, then fatal
    // with the byte count asked of the system.
    EXPECT_EXIT(Binned->Malloc(SIZE_T(1) << 48, 0), ::testing::ExitedWithCode(3),
                "Ran out of memory allocating 281474976710656 bytes with alignment 0");
    Binned->Free(Block);
    delete Binned;
}
