// The memory stack: chunk sizes and where chunks come from and go back to, marks, and the
// pointer test.
#include "Misc/MemStack.h"

#include <gtest/gtest.h>

#include <thread>

namespace MemoryStackTests {

// Pool counters relative to the start of a test (other stacks of the process may hold chunks).
struct FPoolCounts {
    int32 PagesInUse = FMemoryStack::GetPageChunksInUse();
    int32 PagesFree = FMemoryStack::GetPageChunksFree();
    int32 SmallInUse = FMemoryStack::GetSmallChunksInUse();
    int32 SmallFree = FMemoryStack::GetSmallChunksFree();
};

TEST(MemoryStackTest, FirstChunkIsSmallAndLaterOnesArePages) {
    FMemoryStack Stack;
    const FPoolCounts Before;
    uint8* const First = Stack.Alloc(100, 8);
    ASSERT_NE(Stack.GetTopChunk(), nullptr);
    EXPECT_EQ(Stack.GetTopChunk()->DataSize, 1008);
    EXPECT_EQ(First, Stack.GetTopChunk()->GetData());
    EXPECT_EQ(FMemoryStack::GetSmallChunksInUse(), Before.SmallInUse + 1);

    // Does not fit the rest of the small chunk: a page, even though the request is small.
    FMemoryStackChunk* const SmallChunk = Stack.GetTopChunk();
    Stack.Alloc(1000, 16);
    EXPECT_EQ(Stack.GetTopChunk()->DataSize, 65520);
    EXPECT_EQ(Stack.GetTopChunk()->Next, SmallChunk);
    EXPECT_EQ(FMemoryStack::GetPageChunksInUse(), Before.PagesInUse + 1);

    // Allocations are aligned and follow each other within a chunk.
    uint8* const A = Stack.Alloc(3, 1);
    uint8* const B = Stack.Alloc(8, 64);
    EXPECT_EQ(reinterpret_cast<UPTRINT>(B) % 64, 0u);
    EXPECT_GT(B, A);
    EXPECT_TRUE(Stack.ContainsPointer(First));
    EXPECT_TRUE(Stack.ContainsPointer(B + 7));
    // Chunk headers are not data.
    EXPECT_FALSE(Stack.ContainsPointer(SmallChunk));
    EXPECT_FALSE(Stack.ContainsPointer(Stack.GetTopChunk()));

    // Freeing everything returns both chunks to their pools and clears the range.
    Stack.FreeChunks(nullptr);
    EXPECT_EQ(Stack.GetTopChunk(), nullptr);
    EXPECT_EQ(Stack.GetTop(), nullptr);
    EXPECT_EQ(Stack.GetEnd(), nullptr);
    EXPECT_EQ(FMemoryStack::GetSmallChunksInUse(), Before.SmallInUse);
    EXPECT_EQ(FMemoryStack::GetSmallChunksFree(), Before.SmallFree + 1);
    EXPECT_EQ(FMemoryStack::GetPageChunksInUse(), Before.PagesInUse);
    EXPECT_EQ(FMemoryStack::GetPageChunksFree(), Before.PagesFree + 1);
    EXPECT_FALSE(Stack.ContainsPointer(First));

    // The next stack reuses the pooled chunks instead of allocating.
    FMemoryStack Next;
    Next.Alloc(10, 0);
    EXPECT_EQ(FMemoryStack::GetSmallChunksFree(), Before.SmallFree);
}

TEST(MemoryStackTest, OversizedRequestsBypassThePagePool) {
    FMemoryStack Stack;
    Stack.Alloc(1, 0);
    const FPoolCounts Before;
    // 65521 + 16 bytes do not fit one page: two pages' worth, straight from the allocator.
    Stack.AllocateNewChunk(65521);
    EXPECT_EQ(Stack.GetTopChunk()->DataSize, 131072 - 16);
    EXPECT_EQ(Stack.GetEnd() - Stack.GetTop(), 131056);
    // Exactly one page's worth of data still comes from the pool.
    Stack.AllocateNewChunk(65520);
    EXPECT_EQ(Stack.GetTopChunk()->DataSize, 65520);
    EXPECT_EQ(FMemoryStack::GetPageChunksInUse(), Before.PagesInUse + 1);

    // The page goes back to the pool; the oversized chunk goes back to the allocator.
    Stack.FreeChunks(Stack.GetTopChunk()->Next);
    const int32 PagesFreeWithPage = FMemoryStack::GetPageChunksFree();
    EXPECT_EQ(FMemoryStack::GetPageChunksInUse(), Before.PagesInUse);
    Stack.FreeChunks(Stack.GetTopChunk()->Next);
    EXPECT_EQ(FMemoryStack::GetPageChunksFree(), PagesFreeWithPage);
    EXPECT_EQ(Stack.GetTopChunk()->DataSize, 1008);
    EXPECT_EQ(Stack.GetTop(), Stack.GetTopChunk()->GetData());
}

TEST(MemoryStackTest, MarksGiveBackEverythingAllocatedAfterThem) {
    FMemoryStack Stack;
    uint8* const Kept = Stack.Alloc(64, 16);
    FMemoryStackChunk* const KeptChunk = Stack.GetTopChunk();
    {
        FMemMark Mark(Stack);
        EXPECT_EQ(Stack.GetNumMarks(), 1);
        for (int32 Index = 0; Index < 5; ++Index) Stack.Alloc(40000, 16);
        EXPECT_NE(Stack.GetTopChunk(), KeptChunk);
    }
    EXPECT_EQ(Stack.GetNumMarks(), 0);
    EXPECT_EQ(Stack.GetTopChunk(), KeptChunk);
    EXPECT_EQ(Stack.GetTop(), Kept + 64);
    // A mark on an empty stack empties it again.
    FMemoryStack Empty;
    {
        FMemMark Mark(Empty);
        Empty.Alloc(10, 0);
        Mark.Pop();
        Mark.Pop();
        EXPECT_EQ(Empty.GetTopChunk(), nullptr);
        EXPECT_EQ(Empty.GetTop(), nullptr);
    }
}

TEST(MemoryStackTest, EachThreadHasItsOwnStack) {
    FMemoryStack* const Mine = &FMemoryStack::Get();
    EXPECT_EQ(Mine, &FMemoryStack::Get());
    FMemoryStack* Theirs = nullptr;
    std::thread([&Theirs] { Theirs = &FMemoryStack::Get(); }).join();
    EXPECT_NE(Theirs, Mine);
}

TEST(MemoryStackTest, PoolsServeManyThreadsAtOnce) {
    const FPoolCounts Before;
    std::vector<std::thread> Threads;
    for (int32 ThreadIndex = 0; ThreadIndex < 4; ++ThreadIndex) {
        Threads.emplace_back([] {
            for (int32 Round = 0; Round < 200; ++Round) {
                FMemoryStack Stack;
                for (int32 Index = 0; Index < 4; ++Index) Stack.Alloc(30000, 16)[0] = uint8(Index);
            }
        });
    }
    for (std::thread& Thread : Threads) Thread.join();
    EXPECT_EQ(FMemoryStack::GetPageChunksInUse(), Before.PagesInUse);
    EXPECT_EQ(FMemoryStack::GetSmallChunksInUse(), Before.SmallInUse);
}

} // namespace MemoryStackTests

namespace MemoryStackTests {

TEST(MemoryStackDeathTest, RequestsBeyondTheLargestChunkAreFatalInsteadOfWrapping) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FMemoryStack Stack;
            Stack.Alloc(1, 0);
            Stack.AllocateNewChunk(0x7FFFFFF0);
        },
        ::testing::ExitedWithCode(3), "Memory stack request of 2147483632 bytes is too large\\.");
}

} // namespace MemoryStackTests
