#include "HAL/LockFreeList.h"
#include "HAL/PerThreadBlockCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

namespace {
// Collects what PopAll appends, in order.
template <class T>
struct FCollected {
    std::vector<T*> Items;
    void Add(T* Item) { Items.push_back(Item); }
};

int GValues[8];
} // namespace

TEST(LockFreeList, PushPopIsLastInFirstOutAndPopAllTakesNewestFirst) {
    TLockFreePointerList<int> List;
    EXPECT_EQ(List.Pop(), nullptr);
    for (int i = 0; i < 4; ++i) List.Push(&GValues[i]);
    EXPECT_EQ(List.Pop(), &GValues[3]);
    FCollected<int> Out;
    List.PopAll(Out);
    EXPECT_EQ(Out.Items, (std::vector<int*>{&GValues[2], &GValues[1], &GValues[0]}));
    EXPECT_TRUE(List.IsEmpty());
    EXPECT_FALSE(List.IsClosed());
}

TEST(LockFreeList, PopAllOfEmptyOrClosedListYieldsNothingAndLeavesItOpen) {
    TLockFreePointerList<int> List;
    FCollected<int> Out;
    List.PopAll(Out);
    EXPECT_TRUE(Out.Items.empty());
    EXPECT_TRUE(List.IsEmpty());

    ASSERT_TRUE(List.CloseIfEmpty());
    List.PopAll(Out);
    EXPECT_TRUE(Out.Items.empty());
    EXPECT_FALSE(List.IsClosed());
    EXPECT_TRUE(List.IsEmpty());
}

TEST(LockFreeList, ClosingRules) {
    TLockFreePointerList<int> List;
    List.Push(&GValues[0]);
    EXPECT_FALSE(List.CloseIfEmpty()); // has items

    FCollected<int> Out;
    List.PopAllAndClose(Out);
    EXPECT_EQ(Out.Items, std::vector<int*>{&GValues[0]});
    EXPECT_TRUE(List.IsClosed());
    EXPECT_FALSE(List.CloseIfEmpty()); // closed already
    EXPECT_EQ(List.Pop(), nullptr);   // a closed list yields nothing
    EXPECT_FALSE(List.TryPush(&GValues[1]));
    EXPECT_TRUE(List.IsClosed());

    // Reopening replaces the marker with a one-item list.
    EXPECT_TRUE(List.ReopenIfClosedAndPush(&GValues[2]));
    EXPECT_FALSE(List.IsClosed());
    EXPECT_FALSE(List.ReopenIfClosedAndPush(&GValues[3])); // open: a plain push
    EXPECT_EQ(List.Pop(), &GValues[3]);
    EXPECT_EQ(List.Pop(), &GValues[2]);
    EXPECT_EQ(List.Pop(), nullptr);

    // Closing an already empty list, and PopAllAndClose of an empty list, close it.
    TLockFreePointerList<int> Other;
    Other.PopAllAndClose(Out);
    EXPECT_TRUE(Other.IsClosed());
    EXPECT_TRUE(Other.TryPush(&GValues[0]) == false);
}

TEST(LockFreeList, FailedTryPushGivesItsLinkBackToThePool) {
    FLockFreeLinkPool& Pool = FLockFreeLinkPool::Get();
    TLockFreePointerList<int> Closed;
    ASSERT_TRUE(Closed.CloseIfEmpty());

    FLockFreeLink* const Link = Pool.AllocateLink(nullptr);
    FLockFreeClosableList::DiscardLink(Link); // now on top of the free list
    EXPECT_FALSE(Closed.TryPush(&GValues[0]));
    FLockFreeLink* const Again = Pool.AllocateLink(&GValues[1]);
    EXPECT_EQ(Again, Link);
    EXPECT_EQ(Again->LockCount, 1);
    EXPECT_EQ(Again->MarkedForDeath, 0);
    EXPECT_EQ(Again->Item, &GValues[1]);
    FLockFreeClosableList::DiscardLink(Again);
}

TEST(LockFreeList, ManyThreadsPushingAndPoppingSeeEveryItemExactlyOnce) {
    constexpr int NumThreads = 4;
    constexpr int PerThread = 20000;
    TLockFreePointerList<void> List;
    std::vector<std::vector<std::uintptr_t>> Popped(NumThreads);
    std::vector<std::thread> Threads;
    for (int t = 0; t < NumThreads; ++t) {
        Threads.emplace_back([&, t] {
            // Push and pop in turns so links churn through the pool while others read them.
            for (int i = 0; i < PerThread; ++i) {
                List.Push(reinterpret_cast<void*>(std::uintptr_t(t) * PerThread + i + 1));
                if (void* Item = List.Pop()) Popped[t].push_back(reinterpret_cast<std::uintptr_t>(Item));
            }
        });
    }
    for (auto& Thread : Threads) Thread.join();
    while (void* Item = List.Pop()) Popped[0].push_back(reinterpret_cast<std::uintptr_t>(Item));

    std::vector<std::uintptr_t> All;
    for (auto& Part : Popped) All.insert(All.end(), Part.begin(), Part.end());
    std::sort(All.begin(), All.end());
    ASSERT_EQ(All.size(), size_t(NumThreads * PerThread));
    for (size_t i = 0; i < All.size(); ++i) ASSERT_EQ(All[i], i + 1);
}

TEST(LockFreeList, ConsumerThatClosesWhenIdleMissesNoItem) {
    // The stall protocol: the consumer closes its empty list before sleeping, and a producer
    // that finds the list closed must report it so the consumer is woken.
    constexpr int NumProducers = 3;
    constexpr int PerProducer = 20000;
    TLockFreePointerList<void> List;
    std::atomic<int> Wakeups{0};
    std::atomic<bool> bWake{false};
    std::vector<std::thread> Producers;
    for (int p = 0; p < NumProducers; ++p) {
        Producers.emplace_back([&, p] {
            for (int i = 0; i < PerProducer; ++i) {
                if (List.ReopenIfClosedAndPush(reinterpret_cast<void*>(std::uintptr_t(p) * PerProducer + i + 1))) {
                    ++Wakeups;
                    bWake.store(true);
                }
            }
        });
    }
    std::set<std::uintptr_t> Seen;
    FCollected<void> Batch;
    while (Seen.size() < size_t(NumProducers * PerProducer)) {
        Batch.Items.clear();
        List.PopAll(Batch);
        for (void* Item : Batch.Items) ASSERT_TRUE(Seen.insert(reinterpret_cast<std::uintptr_t>(Item)).second);
        if (Batch.Items.empty() && List.CloseIfEmpty()) {
            while (!bWake.exchange(false)) std::this_thread::yield();
        }
    }
    for (auto& Producer : Producers) Producer.join();
    EXPECT_TRUE(List.IsEmpty());
}

TEST(PerThreadBlockCache, FreshBundleIsConsecutiveAndFreedBlocksComeBackFirst) {
    // A new cache each run, so the first bundle is freshly carved; caches are process-wide
    // objects, so each is kept.
    static auto* const Caches = new std::vector<FPerThreadBlockCache*>();
    Caches->push_back(new FPerThreadBlockCache(256));
    FPerThreadBlockCache& Cache = *Caches->back();
    std::vector<char*> Blocks;
    for (int i = 0; i < FPerThreadBlockCache::BlocksPerBundle; ++i) Blocks.push_back(static_cast<char*>(Cache.Allocate()));
    for (int i = 1; i < FPerThreadBlockCache::BlocksPerBundle; ++i) EXPECT_EQ(Blocks[i] - Blocks[i - 1], 256);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Blocks[0]) % 16, 0u);
    for (char* Block : Blocks) std::fill(Block, Block + 256, char(0x5A)); // all usable

    char* const Extra = static_cast<char*>(Cache.Allocate()); // from a second bundle
    EXPECT_EQ(std::count(Blocks.begin(), Blocks.end(), Extra), 0);
    Cache.Free(Blocks[10]);
    EXPECT_EQ(Cache.Allocate(), Blocks[10]);
    Cache.Free(Blocks[10]);
    Cache.Free(Extra);
    for (int i = 0; i < FPerThreadBlockCache::BlocksPerBundle; ++i) {
        if (i != 10) Cache.Free(Blocks[i]);
    }
}

TEST(PerThreadBlockCache, BundlesFreedOnOneThreadServeAnother) {
    static FPerThreadBlockCache Cache(64);
    constexpr int Count = 4 * FPerThreadBlockCache::BlocksPerBundle;
    std::vector<void*> Blocks;
    std::thread Producer([&] {
        for (int i = 0; i < Count; ++i) Blocks.push_back(Cache.Allocate());
    });
    Producer.join();
    std::set<void*> Unique(Blocks.begin(), Blocks.end());
    EXPECT_EQ(Unique.size(), size_t(Count));

    // Freed here: full bundles go to the global stack and a new thread draws from them
    // instead of carving fresh memory.
    for (void* Block : Blocks) Cache.Free(Block);
    std::vector<void*> Again;
    std::thread Consumer([&] {
        for (int i = 0; i < 2 * FPerThreadBlockCache::BlocksPerBundle; ++i) Again.push_back(Cache.Allocate());
    });
    Consumer.join();
    for (void* Block : Again) EXPECT_EQ(Unique.count(Block), 1u);
    for (void* Block : Again) Cache.Free(Block);
}
