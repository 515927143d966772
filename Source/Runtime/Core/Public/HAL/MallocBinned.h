// The binned allocator, the engine's general-purpose heap: requests below 32 KiB are served from
// fixed-size blocks cut out of 64 KiB pools (one pool family per block size), larger ones take
// whole pages from the operating system, and recently released page blocks are kept in a small
// cache for reuse. Internally thread-safe: each block size has its own lock, one more lock guards
// the page bookkeeping and the cache, and finding the pool of a pointer takes no lock. Each thread
// keeps a few freed blocks of each pooled size for its own next requests (see Trim).
#pragma once

#include "HAL/CriticalSection.h"
#include "HAL/MemoryBase.h"

#include <atomic>
#include <new>

struct FBinnedThreadCache;

class FMallocBinned final : public FMalloc {
public:
    // InPageSize and InAddressLimit are powers of two, InPageSize at most 65536 (the pool size)
    // and below InAddressLimit. The address limit sizes the hash of page records (one bucket per
    // PageSize / 32 pages of address range); addresses beyond it share buckets.
    FMallocBinned(uint32 InPageSize, uint64 InAddressLimit);
    // Deletes the locks only: pools, cached blocks and the page bookkeeping stay with the process.
    ~FMallocBinned() override;

    // The object holds cache-line aligned tables: its storage comes from the C run-time heap
    // with that alignment; null when the heap refuses.
    static void* operator new(SIZE_T Size) noexcept;
    static void operator delete(void* Ptr);

    // Alignments above 16 are honoured up to 65536; a larger one is a fatal error. Never returns
    // null: running out of memory is fatal.
    void* Malloc(SIZE_T Count, uint32 Alignment = 0) override;
    // Keeps the block when the new size falls in the same block size (pooled) or still fills at
    // least two thirds of its pages (large).
    void* Realloc(void* Original, SIZE_T NewCount, uint32 Alignment = 0) override;
    // Original must be null or a block of this allocator.
    void Free(void* Original) override;
    void DumpAllocatorStats(FOutputDevice& Ar) override;
    bool IsInternallyThreadSafe() const override { return true; }
    bool ValidateHeap() override;
    // The block size of a pooled block, the aligned request of a large one; false for null.
    bool GetAllocationSize(void* Original, SIZE_T& SizeOut) override;
    const TCHAR* GetDescriptiveName() override { return u"binned"; }

    // Returns the blocks held in threads' caches to their pools: the calling thread's at once,
    // every other thread's at its next call of this allocator. A thread's cache also goes back
    // when the thread ends.
    void Trim() override;

    // Blocks that their pools count as handed out but that sit freed in threads' caches, waiting
    // to serve their thread's next request of the same size. Bytes counts whole blocks.
    struct FThreadCacheStats {
        uint64 Blocks = 0;
        uint64 Bytes = 0;
    };
    // A snapshot; any thread may call it.
    FThreadCacheStats GetThreadCacheStats() const;

private:
    friend struct FBinnedThreadCache;

    static constexpr uint32 NumPoolTables = 42;
    static constexpr uint32 NumPagePoolTables = 2;
    static constexpr uint32 MaxCachedOsBlocks = 64;
    static constexpr uint64 SmallSizeLimitValue = 32768;
    static constexpr uint32 PoolSize = 65536;

    // Lives in free memory at the start of a run of contiguous free blocks of one pool.
    struct FFreeBlock {
        FFreeBlock* Next;      // the pool's next run, null at the end
        uint32 NumFreeBlocks;  // at least 1
    };

    // One per page of every address range a hash bucket covers: four 64-bit words, so one
    // page holds PageSize / 32 of them.
    //   first page of a pool:   TableIndex = a request size that SizeToTable maps to the pool's
    //                           table, AllocSize = blocks x block size, Taken/FirstFree live,
    //                           Next/PrevLink chain it into the table's available or exhausted list;
    //   further page of a pool: AllocSize 0, TableIndex = page number counted from the second page;
    //   first page of a large allocation: TableIndex = OsTableIndex, AllocSize = the aligned
    //                           request's low 32 bits, FirstFree's word = the operating-system byte
    //                           count, Next's word = the whole aligned request (no list holds a
    //                           large allocation, and requests of 4 GiB and more need all 64 bits);
    //   a returned pool:        TableIndex and AllocSize 0.
    struct FPoolInfo {
        uint16 Taken;
        uint16 TableIndex;
        uint32 AllocSize;
        union {
            FFreeBlock* FirstFree;
            uint64 OsBytes;
        };
        union {
            FPoolInfo* Next;
            uint64 LargeAllocSize;
        };
        FPoolInfo** PrevLink;
    };
    static_assert(sizeof(FPoolInfo) == 32, "a page of records must hold PageSize / 32 of them");

    // Buckets form circular doubly linked lists; an unused one links to itself. A bucket gets its
    // key and table before it is linked into a circle, and neither ever changes afterwards, which
    // is what lets pointer look-ups walk the circles without a lock.
    struct FPoolHashBucket {
        uint64 Key;          // an address shifted right by HashKeyShift
        FPoolInfo* FirstPool; // IndirectTableSize records, one per page of the key's range
        FPoolHashBucket* Prev;
        FPoolHashBucket* Next;
    };

    // One cache line each, so that threads working on different block sizes do not share lines.
    struct alignas(PLATFORM_CACHE_LINE_SIZE) FPoolTable {
        FPoolInfo* AvailablePools = nullptr; // pools with at least one free block
        FPoolInfo* ExhaustedPools = nullptr; // pools without free blocks
        uint32 BlockSize = 0;
        FCriticalSection Lock;
    };

    struct FCachedOsBlock {
        void* Ptr;
        uint64 ByteSize;
    };

    FPoolTable* AlignedTable(SIZE_T Size, uint32 Alignment, uint16& OutTableIndex);
    void* AllocateFromTable(FPoolTable* Table, uint32 TableIndex, SIZE_T PoolBytes);
    void* AllocateLarge(SIZE_T Size, uint32 Alignment);
    FPoolInfo* CreatePool(FPoolTable* Table, SIZE_T PoolBytes, uint32 TableIndex);
    // Table locked: hands out one block, creating a pool when none has a free block.
    void* TakeBlock(FPoolTable* Table, uint32 TableIndex, SIZE_T PoolBytes);
    // Table locked: puts the block back into its pool, and the pool's memory into the cache of
    // system blocks when that was its last block out.
    void ReturnBlock(FPoolTable* Table, FPoolInfo* Pool, UPTRINT PoolAddress, void* Ptr);
    // A freed pooled block: into the calling thread's cache when its size is cached there.
    void ReleasePooled(FPoolInfo* Pool, UPTRINT PoolAddress, void* Ptr);
    uint32 BlockSizeBelow(const FPoolTable* Table) const;

    // Page records and buckets; AllocatorLock held.
    FPoolInfo* GetOrCreatePoolInfo(UPTRINT Address);
    FPoolHashBucket* CreateHashBuckets();
    FPoolHashBucket* TakeSpareBucket();
    FPoolInfo* CreateIndirectTable();
    // The record of a page, or null when no bucket covers it. No lock.
    FPoolInfo* FindPageInfo(UPTRINT PageAddress) const;
    // The record of the pool or large allocation holding Ptr, and the address of its first page.
    // Fatal for a pointer no block of this allocator contains. No lock.
    FPoolInfo* FindPoolInfo(const void* Ptr, UPTRINT& OutPoolAddress) const;

    // The cache of released operating-system blocks; AllocatorLock held.
    void CachePut(void* Ptr, uint64 ByteSize);
    void* CacheTake(uint64 ByteSize);
    void CacheFlush();
    void CacheRemoveAt(uint32 Index);

    // The calling thread's cache for this allocator, emptied first when a trim happened since its
    // last use; null once the thread has begun to end.
    FBinnedThreadCache* ThreadCache();
    FBinnedThreadCache* FindOrCreateThreadCache();
    // A block of PoolTables[Bin] from the pools, plus up to half the bin's limit more for the cache.
    void* RefillBin(FBinnedThreadCache& Cache, uint32 Bin, uint32 TableIndex);
    // Returns Count blocks of the bin (its oldest) to their pools under one lock.
    void FlushBin(FBinnedThreadCache& Cache, uint32 Bin, uint32 Count);
    void FlushThreadCache(FBinnedThreadCache& Cache);

    // Operating-system memory with one retry after flushing the cache; fatal when refused twice.
    // No lock held.
    void* OsAllocWithRetry(SIZE_T Bytes);

    uint64 AddressLimit;
    FCriticalSection AllocatorLock;
    uint64 HashBucketCount = 0;
    uint64 PageShift = 0;
    uint64 IndirectShift = 0;
    uint64 IndirectTableSize = 0;
    uint64 HashKeyShift = 0;
    uint64 PoolIndexMask = 0;
    uint64 SmallSizeLimit = SmallSizeLimitValue;
    uint64 OsTableIndex = SmallSizeLimitValue + 2;
    FPoolTable PoolTables[NumPoolTables];
    FPoolTable PagePoolTables[NumPagePoolTables];
    FPoolTable* SizeToTable[SmallSizeLimitValue + 3];
    // Written once under AllocatorLock, read by look-ups without it.
    FPoolHashBucket* HashBuckets = nullptr;
    FPoolHashBucket* FreeBuckets = nullptr;
    uint32 PageSize;
    FCachedOsBlock CachedOsBlocks[MaxCachedOsBlocks]; // oldest first
    uint32 CachedOsBlockCount = 0;
    uint32 CachedOsBytes = 0;
    // This allocator's thread caches, linked through their owner links; guarded by the process's
    // thread-cache lock (MallocBinned.cpp).
    FBinnedThreadCache* ThreadCaches = nullptr;
    // Counts Trim calls; a thread cache that saw an older count empties itself. Read on every
    // cached call, written only by Trim: alone on its line.
    alignas(PLATFORM_CACHE_LINE_SIZE) std::atomic<uint64> TrimCount{0};
};
