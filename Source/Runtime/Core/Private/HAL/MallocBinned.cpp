// The binned allocator. Lock order: a pool table's lock may be held while AllocatorLock is
// taken, never the reverse. Every lock is tried first and entered blocking only when the try
// fails. Finding the record of a pointer takes no lock: buckets and indirect tables are only ever
// added, a bucket gets its table and key before it is linked into a circle (release stores,
// acquire loads), and a pointer's record is complete before the pointer is handed out, so any
// thread that legitimately holds a pointer also sees its record.
//
// Thread caches: a pool table's lock is shared by every thread using that block size, so each
// thread keeps, per pooled block size, a short list of blocks it freed and serves its next
// requests of that size from it without any lock; the list is refilled and emptied in batches
// under one lock. Cached blocks stay counted in their pool's Taken, so a pool whose blocks sit in
// caches is not returned until the caches give them back (on overflow, Trim, or the thread's end).
// Lock order: the thread-cache registry lock, then a pool table's, then AllocatorLock.
#include "HAL/MallocBinned.h"

#include "HAL/MemoryOps.h"
#include "HAL/PlatformMemory.h"

#include <cstdlib>
#include <mutex>

namespace {

// A 64 KiB pool of each holds 65536 / size blocks. All but the first are multiples of 16, so
// every block a request can reach (at least 16 bytes) holds an FFreeBlock.
constexpr uint32 GBinnedBlockSizes[] = {
    8,     16,    32,    48,    64,    80,    96,    112,   128,   160,   192,   224,   256,  288,
    320,   384,   448,   512,   576,   640,   704,   768,   896,   1024,  1168,  1360,  1632, 2048,
    2336,  2720,  3264,  4096,  4672,  5456,  6544,  8192,  9360,  10912, 13104, 16384, 21840, 32768,
};

constexpr uint32 GBinnedMinAlignment = 16;
// Large blocks start at the system's 64 KiB allocation granularity and pools inside such blocks,
// so no alignment beyond it can be given.
constexpr uint32 GBinnedMaxAlignment = 65536;
// Requests above this cannot be rounded without overflowing; no system could serve them anyway.
constexpr uint64 GBinnedMaxRequest = uint64(1) << 62;
constexpr uint64 GMaxCachedBlockBytes = uint64(16) << 20;
constexpr uint64 GMaxCachedBytes = uint64(64) << 20;

// A thread caches at most this many blocks of one size, and at most about this many bytes of one
// size (at least one block): about half a megabyte per thread when every size is full, most of it
// in the few larger sizes.
constexpr uint32 GThreadCacheMaxBlocks = 64;
constexpr uint32 GThreadCacheBinBytes = 16384;

template <typename T>
FORCEINLINE T LoadAcquire(const T& Value) {
    return __atomic_load_n(&Value, __ATOMIC_ACQUIRE);
}
template <typename T>
FORCEINLINE void StoreRelease(T& Target, T Value) {
    __atomic_store_n(&Target, Value, __ATOMIC_RELEASE);
}

FORCEINLINE uint64 AlignUp(uint64 Value, uint64 Alignment) { return (Value + Alignment - 1) & ~(Alignment - 1); }

uint64 CeilLog2(uint64 Value) {
    uint64 Shift = 0;
    while ((uint64(1) << Shift) < Value) ++Shift;
    return Shift;
}

// Tried first, entered blocking only when the try fails.
class FBinnedScopeLock {
public:
    explicit FORCEINLINE FBinnedScopeLock(FCriticalSection& InSection) : Section(InSection) {
        if (!Section.TryLock()) Section.Lock();
    }
    FORCEINLINE ~FBinnedScopeLock() { Section.Unlock(); }
    FBinnedScopeLock(const FBinnedScopeLock&) = delete;
    FBinnedScopeLock& operator=(const FBinnedScopeLock&) = delete;

private:
    FCriticalSection& Section;
};

} // namespace

// ---- Thread caches: records and lifetime --------------------------------------------------

// One per thread and allocator, allocated from the C heap (it must exist while this allocator is
// being entered). Only its thread touches the bins; Owner is cleared by the allocator's
// destructor, and the counts are read by statistics from other threads.
struct FBinnedThreadCache {
    // A freed block while it waits in a bin; every pooled block a request can reach holds 16 bytes.
    struct FCachedBlock {
        FCachedBlock* Next;
        FMallocBinned::FPoolInfo* Pool; // so that giving it back needs no look-up
    };
    struct FBin {
        FCachedBlock* Head = nullptr; // most recently freed first
        std::atomic<uint32> Count{0}; // written by the owning thread only
        uint32 Limit = 0;
    };

    std::atomic<FMallocBinned*> Owner{nullptr};
    FBinnedThreadCache* NextOfThread = nullptr;
    FBinnedThreadCache* NextOfOwner = nullptr;
    FBinnedThreadCache** PrevLinkOfOwner = nullptr;
    uint64 SeenTrimCount = 0;
    FBin Bins[FMallocBinned::NumPoolTables];

    // The thread-exit hook: gives every cache of the ending thread back to its allocator.
    static void CloseThisThread();
};

namespace {

// This thread's caches, the most recently used first. Constant-initialised and trivially
// destructible, so reading them costs no initialisation check.
thread_local FBinnedThreadCache* GThreadCaches = nullptr;
// Set when the thread's caches were given back at its end; later calls (other thread-exit code
// freeing memory) go straight to the pools.
thread_local bool GThreadCachesClosed = false;

// Guards every allocator's list of caches and the caches' Owner links. Taken only when a thread
// makes its first cache, when a thread ends, by statistics and by an allocator's destruction.
constinit std::mutex GThreadCacheRegistryLock;

// Its destructor is the thread-exit hook. It is constructed on the thread's first cache, after
// any thread-local object whose destructor might still free memory through a cache made earlier.
struct FThreadCacheCloser {
    bool bArmed = false;
    ~FThreadCacheCloser() { FBinnedThreadCache::CloseThisThread(); }
};
thread_local FThreadCacheCloser GThreadCacheCloser;

} // namespace

void FBinnedThreadCache::CloseThisThread() {
    GThreadCachesClosed = true;
    std::lock_guard<std::mutex> Registry(GThreadCacheRegistryLock);
    while (FBinnedThreadCache* Cache = GThreadCaches) {
        GThreadCaches = Cache->NextOfThread;
        if (FMallocBinned* Owner = Cache->Owner.load(std::memory_order_relaxed)) {
            Owner->FlushThreadCache(*Cache);
            if (Cache->NextOfOwner) Cache->NextOfOwner->PrevLinkOfOwner = Cache->PrevLinkOfOwner;
            *Cache->PrevLinkOfOwner = Cache->NextOfOwner;
        }
        Cache->~FBinnedThreadCache();
        std::free(Cache);
    }
}

// The common case is one allocator, whose cache is then always first.
FORCEINLINE FBinnedThreadCache* FMallocBinned::ThreadCache() {
    FBinnedThreadCache* Cache = GThreadCaches;
    if (FW_LIKELY(Cache && Cache->Owner.load(std::memory_order_relaxed) == this &&
                  Cache->SeenTrimCount == TrimCount.load(std::memory_order_relaxed))) {
        return Cache;
    }
    return FindOrCreateThreadCache();
}

// ---- Construction -------------------------------------------------------------------------

void* FMallocBinned::operator new(SIZE_T Size) noexcept {
    void* Storage = nullptr;
    return posix_memalign(&Storage, alignof(FMallocBinned), Size) == 0 ? Storage : nullptr;
}

void FMallocBinned::operator delete(void* Ptr) { std::free(Ptr); }

FMallocBinned::FMallocBinned(uint32 InPageSize, uint64 InAddressLimit) : AddressLimit(InAddressLimit), PageSize(InPageSize) {
    static_assert(FW_ARRAY_COUNT(GBinnedBlockSizes) == NumPoolTables, "one block size per pool table");
    checkf(PageSize >= 1024 && PageSize <= PoolSize && (PageSize & (PageSize - 1)) == 0,
           u"Binned allocator page size %u is not a power of two from 1024 to 65536", PageSize);
    checkf((AddressLimit & (AddressLimit - 1)) == 0 && AddressLimit > PageSize,
           u"Binned allocator address limit is not a power of two above the page size");

    PageShift = CeilLog2(PageSize);
    IndirectTableSize = PageSize / sizeof(FPoolInfo);
    IndirectShift = CeilLog2(IndirectTableSize);
    HashKeyShift = PageShift + IndirectShift;
    PoolIndexMask = (uint64(1) << (HashKeyShift - PageShift)) - 1;
    HashBucketCount = AddressLimit >> HashKeyShift;
    // At least one bucket, so that the home-bucket mask stays valid for tiny limits.
    if (HashBucketCount == 0) HashBucketCount = 1;

    for (uint32 Index = 0; Index < NumPoolTables; ++Index) PoolTables[Index].BlockSize = GBinnedBlockSizes[Index];
    // Page pools only pay off when the page is as large as a pool: four blocks of 48 or 96 KiB in
    // three or six pages.
    if (PageSize == PoolSize) {
        PagePoolTables[0].BlockSize = uint32(SmallSizeLimit * 3 / 2);
        PagePoolTables[1].BlockSize = uint32(PageSize + SmallSizeLimit);
    }

    uint32 TableIndex = 0;
    for (uint64 Size = 0; Size <= SmallSizeLimit; ++Size) {
        while (PoolTables[TableIndex].BlockSize < Size) ++TableIndex;
        SizeToTable[Size] = &PoolTables[TableIndex];
    }
    SizeToTable[SmallSizeLimit] = &PagePoolTables[0];
    SizeToTable[SmallSizeLimit + 1] = &PagePoolTables[1];
    SizeToTable[OsTableIndex] = nullptr;
}

FMallocBinned::~FMallocBinned() {
    // Threads still holding caches of this allocator drop them at their next slow path or end;
    // their blocks stay with the process like the pools themselves.
    std::lock_guard<std::mutex> Registry(GThreadCacheRegistryLock);
    for (FBinnedThreadCache* Cache = ThreadCaches; Cache; Cache = Cache->NextOfOwner) {
        Cache->Owner.store(nullptr, std::memory_order_relaxed);
    }
    ThreadCaches = nullptr;
}

// ---- Allocation ---------------------------------------------------------------------------

void* FMallocBinned::Malloc(SIZE_T Count, uint32 Alignment) {
    if (Alignment < GBinnedMinAlignment) Alignment = GBinnedMinAlignment;
    if (FW_UNLIKELY(Count > GBinnedMaxRequest)) FPlatformMemory::OnOutOfMemory(Count, Alignment);
    SIZE_T Size = AlignUp(Count, Alignment);
    if (Size < Alignment) Size = Alignment;

    if (FW_LIKELY(Size < SmallSizeLimit)) {
        FPoolTable* Table = SizeToTable[Size];
        uint32 TableIndex = uint32(Size);
        // Blocks sit at multiples of their size from a 64 KiB boundary; a block size that is not
        // a multiple of the alignment could hand out a misaligned block.
        if (FW_UNLIKELY(Table->BlockSize & (Alignment - 1))) {
            uint16 AlignedIndex = 0;
            Table = AlignedTable(Size, Alignment, AlignedIndex);
            TableIndex = AlignedIndex;
        }
        if (FBinnedThreadCache* Cache = ThreadCache()) {
            const uint32 Bin = uint32(Table - PoolTables);
            FBinnedThreadCache::FBin& Cached = Cache->Bins[Bin];
            if (FBinnedThreadCache::FCachedBlock* Block = Cached.Head) {
                Cached.Head = Block->Next;
                Cached.Count.store(Cached.Count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
                return Block;
            }
            return RefillBin(*Cache, Bin, TableIndex);
        }
        return AllocateFromTable(Table, TableIndex, PoolSize);
    }
    if (Alignment == GBinnedMinAlignment &&
        (Size <= PagePoolTables[0].BlockSize || (Size > PageSize && Size <= PagePoolTables[1].BlockSize))) {
        const uint32 PagePool = Size >= PageSize ? 1 : 0;
        return AllocateFromTable(&PagePoolTables[PagePool], uint32(SmallSizeLimit) + PagePool,
                                 SIZE_T(PageSize) * (PagePool ? 6 : 3));
    }
    return AllocateLarge(Size, Alignment);
}

FMallocBinned::FPoolTable* FMallocBinned::AlignedTable(SIZE_T Size, uint32 Alignment, uint16& OutTableIndex) {
    checkf(Alignment <= GBinnedMaxAlignment && (Alignment & (Alignment - 1)) == 0,
           u"Binned allocator alignment %u is not a power of two up to 65536", Alignment);
    // The power-of-two block sizes reach 32768, and Size (a multiple of Alignment below 32768)
    // always fits one of them, so the search ends inside the table.
    FPoolTable* Table = SizeToTable[Size];
    while (Table->BlockSize & (Alignment - 1)) ++Table;
    // A request size that SizeToTable maps back to this table: its block size, except for the
    // last table, whose size itself is the page-pool slot.
    OutTableIndex = uint16(Table->BlockSize < SmallSizeLimit ? Table->BlockSize : SmallSizeLimit - 1);
    return Table;
}

namespace {
template <typename PoolType>
FORCEINLINE void LinkPool(PoolType* Pool, PoolType*& Head) {
    Pool->Next = Head;
    if (Head) Head->PrevLink = &Pool->Next;
    Head = Pool;
    Pool->PrevLink = &Head;
}

template <typename PoolType>
FORCEINLINE void UnlinkPool(PoolType* Pool) {
    if (Pool->Next) Pool->Next->PrevLink = Pool->PrevLink;
    *Pool->PrevLink = Pool->Next;
}
} // namespace

void* FMallocBinned::AllocateFromTable(FPoolTable* Table, uint32 TableIndex, SIZE_T PoolBytes) {
    FBinnedScopeLock Lock(Table->Lock);
    return TakeBlock(Table, TableIndex, PoolBytes);
}

void* FMallocBinned::TakeBlock(FPoolTable* Table, uint32 TableIndex, SIZE_T PoolBytes) {
    FPoolInfo* Pool = Table->AvailablePools;
    if (FW_UNLIKELY(!Pool)) Pool = CreatePool(Table, PoolBytes, TableIndex);

    ++Pool->Taken;
    FFreeBlock* Run = Pool->FirstFree;
    // The last block of the run goes first, so the run's header stays where it is until the
    // run's own first block is given away.
    const uint32 Remaining = --Run->NumFreeBlocks;
    void* Result = reinterpret_cast<uint8*>(Run) + SIZE_T(Table->BlockSize) * Remaining;
    if (Remaining == 0) {
        Pool->FirstFree = Run->Next;
        if (!Pool->FirstFree) {
            UnlinkPool(Pool);
            LinkPool(Pool, Table->ExhaustedPools);
        }
    }
    return Result;
}

FMallocBinned::FPoolInfo* FMallocBinned::CreatePool(FPoolTable* Table, SIZE_T PoolBytes, uint32 TableIndex) {
    const uint32 BlockSize = Table->BlockSize;
    const uint32 Blocks = uint32(PoolBytes / BlockSize);
    const uint32 Bytes = Blocks * BlockSize;
    const uint64 OsBytes = AlignUp(Bytes, PageSize);

    void* Memory;
    {
        FBinnedScopeLock Lock(AllocatorLock);
        Memory = CacheTake(OsBytes);
    }
    if (!Memory) Memory = OsAllocWithRetry(OsBytes);

    FPoolInfo* Pool;
    {
        FBinnedScopeLock Lock(AllocatorLock);
        const UPTRINT Base = reinterpret_cast<UPTRINT>(Memory);
        Pool = GetOrCreatePoolInfo(Base);
        uint16 PageNumber = 0;
        for (uint64 Offset = PageSize; Offset < OsBytes; Offset += PageSize, ++PageNumber) {
            FPoolInfo* Further = GetOrCreatePoolInfo(Base + Offset);
            Further->TableIndex = PageNumber;
            Further->AllocSize = 0;
        }
    }

    LinkPool(Pool, Table->AvailablePools);
    Pool->TableIndex = uint16(TableIndex);
    Pool->AllocSize = Bytes;
    Pool->Taken = 0;
    Pool->FirstFree = static_cast<FFreeBlock*>(Memory);
    Pool->FirstFree->Next = nullptr;
    Pool->FirstFree->NumFreeBlocks = Blocks;
    return Pool;
}

void* FMallocBinned::AllocateLarge(SIZE_T Size, uint32 Alignment) {
    checkf(Alignment <= GBinnedMaxAlignment, u"Binned allocator alignment %u is above 65536", Alignment);
    const uint64 OsBytes = AlignUp(Size, PageSize);
    void* Memory;
    {
        FBinnedScopeLock Lock(AllocatorLock);
        Memory = CacheTake(OsBytes);
    }
    if (!Memory) Memory = OsAllocWithRetry(OsBytes);

    FPoolInfo* Pool;
    {
        FBinnedScopeLock Lock(AllocatorLock);
        Pool = GetOrCreatePoolInfo(reinterpret_cast<UPTRINT>(Memory));
    }
    Pool->AllocSize = uint32(Size);
    Pool->TableIndex = uint16(OsTableIndex);
    Pool->OsBytes = OsBytes;
    Pool->LargeAllocSize = Size;
    return Memory;
}

// ---- Release and resizing -----------------------------------------------------------------

void FMallocBinned::Free(void* Original) {
    if (!Original) return;
    UPTRINT PoolAddress = 0;
    FPoolInfo* Pool = FindPoolInfo(Original, PoolAddress);
    if (FW_LIKELY(Pool->TableIndex < OsTableIndex)) {
        ReleasePooled(Pool, PoolAddress, Original);
        return;
    }
    const uint64 OsBytes = Pool->TableIndex == OsTableIndex ? Pool->OsBytes : AlignUp(Pool->AllocSize, PageSize);
    FBinnedScopeLock Lock(AllocatorLock);
    CachePut(Original, OsBytes);
}

void FMallocBinned::ReleasePooled(FPoolInfo* Pool, UPTRINT PoolAddress, void* Ptr) {
    FPoolTable* Table = SizeToTable[Pool->TableIndex];
    const SIZE_T Bin = SIZE_T(Table - PoolTables);
    if (FW_LIKELY(Bin < NumPoolTables)) {
        if (FBinnedThreadCache* Cache = ThreadCache()) {
            FBinnedThreadCache::FBin& Cached = Cache->Bins[Bin];
            uint32 Count = Cached.Count.load(std::memory_order_relaxed);
            if (FW_UNLIKELY(Count == Cached.Limit)) {
                FlushBin(*Cache, uint32(Bin), Count - Count / 2);
                Count = Cached.Count.load(std::memory_order_relaxed);
            }
            FBinnedThreadCache::FCachedBlock* Block = static_cast<FBinnedThreadCache::FCachedBlock*>(Ptr);
            Block->Next = Cached.Head;
            Block->Pool = Pool;
            Cached.Head = Block;
            Cached.Count.store(Count + 1, std::memory_order_relaxed);
            return;
        }
    }
    FBinnedScopeLock Lock(Table->Lock);
    ReturnBlock(Table, Pool, PoolAddress, Ptr);
}

void FMallocBinned::ReturnBlock(FPoolTable* Table, FPoolInfo* Pool, UPTRINT PoolAddress, void* Ptr) {
    if (!Pool->FirstFree) {
        UnlinkPool(Pool);
        LinkPool(Pool, Table->AvailablePools);
    }
    // Runs are never merged: the pool's memory is reused as a whole once all blocks are back.
    FFreeBlock* Block = static_cast<FFreeBlock*>(Ptr);
    Block->Next = Pool->FirstFree;
    Block->NumFreeBlocks = 1;
    Pool->FirstFree = Block;
    if (--Pool->Taken == 0) {
        const uint64 OsBytes = AlignUp(Pool->AllocSize, PageSize);
        UnlinkPool(Pool);
        Pool->TableIndex = 0;
        Pool->AllocSize = 0;
        FBinnedScopeLock CacheLock(AllocatorLock);
        CachePut(reinterpret_cast<void*>(PoolAddress), OsBytes);
    }
}

// ---- Thread caches: use ----------------------------------------------------------------------

FBinnedThreadCache* FMallocBinned::FindOrCreateThreadCache() {
    if (GThreadCachesClosed) return nullptr;
    FBinnedThreadCache* Found = nullptr;
    bool bDeadOnes = false;
    for (FBinnedThreadCache** Link = &GThreadCaches; *Link; Link = &(*Link)->NextOfThread) {
        FMallocBinned* Owner = (*Link)->Owner.load(std::memory_order_relaxed);
        bDeadOnes |= Owner == nullptr;
        if (Owner == this) {
            // To the front, where the next call looks first.
            Found = *Link;
            *Link = Found->NextOfThread;
            Found->NextOfThread = GThreadCaches;
            GThreadCaches = Found;
            break;
        }
    }
    if (bDeadOnes) {
        // Caches of allocators that were destroyed: their blocks went with the allocator.
        std::lock_guard<std::mutex> Registry(GThreadCacheRegistryLock);
        for (FBinnedThreadCache** Link = &GThreadCaches; *Link;) {
            FBinnedThreadCache* Cache = *Link;
            if (Cache->Owner.load(std::memory_order_relaxed)) {
                Link = &Cache->NextOfThread;
                continue;
            }
            *Link = Cache->NextOfThread;
            Cache->~FBinnedThreadCache();
            std::free(Cache);
        }
    }
    const uint64 Trims = TrimCount.load(std::memory_order_relaxed);
    if (Found) {
        if (Found->SeenTrimCount != Trims) {
            FlushThreadCache(*Found);
            Found->SeenTrimCount = Trims;
        }
        return Found;
    }

    void* Storage = std::malloc(sizeof(FBinnedThreadCache));
    // Without a cache the thread simply uses the pools directly.
    if (!Storage) return nullptr;
    FBinnedThreadCache* Cache = new (Storage) FBinnedThreadCache;
    Cache->SeenTrimCount = Trims;
    for (uint32 Bin = 0; Bin < NumPoolTables; ++Bin) {
        const uint32 BySize = GThreadCacheBinBytes / PoolTables[Bin].BlockSize;
        Cache->Bins[Bin].Limit = BySize < 1 ? 1 : BySize > GThreadCacheMaxBlocks ? GThreadCacheMaxBlocks : BySize;
    }
    GThreadCacheCloser.bArmed = true;
    {
        std::lock_guard<std::mutex> Registry(GThreadCacheRegistryLock);
        Cache->Owner.store(this, std::memory_order_relaxed);
        Cache->NextOfOwner = ThreadCaches;
        if (ThreadCaches) ThreadCaches->PrevLinkOfOwner = &Cache->NextOfOwner;
        ThreadCaches = Cache;
        Cache->PrevLinkOfOwner = &ThreadCaches;
    }
    Cache->NextOfThread = GThreadCaches;
    GThreadCaches = Cache;
    return Cache;
}

void* FMallocBinned::RefillBin(FBinnedThreadCache& Cache, uint32 Bin, uint32 TableIndex) {
    FPoolTable* Table = &PoolTables[Bin];
    FBinnedThreadCache::FBin& Cached = Cache.Bins[Bin];
    const uint32 Extra = Cached.Limit / 2;
    FBinnedScopeLock Lock(Table->Lock);
    void* Result = TakeBlock(Table, TableIndex, PoolSize);
    // Only from pools that already have free blocks: a refill never makes a pool for the cache.
    uint32 Added = 0;
    for (; Added < Extra && Table->AvailablePools; ++Added) {
        FPoolInfo* Pool = Table->AvailablePools;
        auto* Block = static_cast<FBinnedThreadCache::FCachedBlock*>(TakeBlock(Table, TableIndex, PoolSize));
        Block->Next = Cached.Head;
        Block->Pool = Pool;
        Cached.Head = Block;
    }
    Cached.Count.store(Cached.Count.load(std::memory_order_relaxed) + Added, std::memory_order_relaxed);
    return Result;
}

void FMallocBinned::FlushBin(FBinnedThreadCache& Cache, uint32 Bin, uint32 Count) {
    FBinnedThreadCache::FBin& Cached = Cache.Bins[Bin];
    const uint32 Held = Cached.Count.load(std::memory_order_relaxed);
    const uint32 Kept = Count < Held ? Held - Count : 0;
    // The oldest blocks go; the newest, likelier still in the processor's caches, stay. The cut
    // is made first, so the bin is consistent should returning a pool re-enter the allocator.
    FBinnedThreadCache::FCachedBlock** Cut = &Cached.Head;
    for (uint32 Skip = 0; Skip < Kept && *Cut; ++Skip) Cut = &(*Cut)->Next;
    FBinnedThreadCache::FCachedBlock* Blocks = *Cut;
    *Cut = nullptr;
    Cached.Count.store(Kept, std::memory_order_relaxed);

    FPoolTable* Table = &PoolTables[Bin];
    FBinnedScopeLock Lock(Table->Lock);
    while (Blocks) {
        FBinnedThreadCache::FCachedBlock* Block = Blocks;
        Blocks = Block->Next;
        // A pool of the 42 tables lies within one system block, which starts on a 64 KiB boundary.
        const UPTRINT PoolAddress = reinterpret_cast<UPTRINT>(Block) & ~UPTRINT(PoolSize - 1);
        ReturnBlock(Table, Block->Pool, PoolAddress, Block);
    }
}

void FMallocBinned::FlushThreadCache(FBinnedThreadCache& Cache) {
    for (uint32 Bin = 0; Bin < NumPoolTables; ++Bin) {
        const uint32 Count = Cache.Bins[Bin].Count.load(std::memory_order_relaxed);
        if (Count) FlushBin(Cache, Bin, Count);
    }
}

void FMallocBinned::Trim() {
    TrimCount.fetch_add(1, std::memory_order_relaxed);
    for (FBinnedThreadCache* Cache = GThreadCaches; Cache; Cache = Cache->NextOfThread) {
        if (Cache->Owner.load(std::memory_order_relaxed) == this) {
            FlushThreadCache(*Cache);
            Cache->SeenTrimCount = TrimCount.load(std::memory_order_relaxed);
            break;
        }
    }
}

FMallocBinned::FThreadCacheStats FMallocBinned::GetThreadCacheStats() const {
    FThreadCacheStats Stats;
    std::lock_guard<std::mutex> Registry(GThreadCacheRegistryLock);
    for (const FBinnedThreadCache* Cache = ThreadCaches; Cache; Cache = Cache->NextOfOwner) {
        for (uint32 Bin = 0; Bin < NumPoolTables; ++Bin) {
            const uint64 Count = Cache->Bins[Bin].Count.load(std::memory_order_relaxed);
            Stats.Blocks += Count;
            Stats.Bytes += Count * PoolTables[Bin].BlockSize;
        }
    }
    return Stats;
}

uint32 FMallocBinned::BlockSizeBelow(const FPoolTable* Table) const {
    if (Table == &PagePoolTables[0]) return PoolTables[NumPoolTables - 1].BlockSize;
    if (Table == &PagePoolTables[1]) return PagePoolTables[0].BlockSize;
    const SIZE_T Index = SIZE_T(Table - PoolTables);
    return Index ? PoolTables[Index - 1].BlockSize : 0;
}

void* FMallocBinned::Realloc(void* Original, SIZE_T NewCount, uint32 Alignment) {
    if (Alignment < GBinnedMinAlignment) Alignment = GBinnedMinAlignment;
    if (FW_UNLIKELY(NewCount > GBinnedMaxRequest)) FPlatformMemory::OnOutOfMemory(NewCount, Alignment);
    SIZE_T NewSize = NewCount;
    if (NewSize) {
        NewSize = AlignUp(NewSize, Alignment);
        if (NewSize < Alignment) NewSize = Alignment;
    }
    if (!Original) return Malloc(NewSize, Alignment);
    if (NewSize == 0) {
        Free(Original);
        return nullptr;
    }

    UPTRINT PoolAddress = 0;
    FPoolInfo* Pool = FindPoolInfo(Original, PoolAddress);
    if (Pool->TableIndex < OsTableIndex) {
        FPoolTable* Table = SizeToTable[Pool->TableIndex];
        const bool bAligned = (Table->BlockSize & (Alignment - 1)) == 0;
        if (NewSize <= Table->BlockSize && NewSize > BlockSizeBelow(Table) && bAligned) return Original;
        void* Result = Malloc(NewSize, Alignment);
        FMemoryOps::Memcpy(Result, Original, NewSize < Table->BlockSize ? NewSize : Table->BlockSize);
        ReleasePooled(Pool, PoolAddress, Original);
        return Result;
    }

    const bool bLarge = Pool->TableIndex == OsTableIndex;
    const uint64 OsBytes = bLarge ? Pool->OsBytes : AlignUp(Pool->AllocSize, PageSize);
    const uint64 OldSize = bLarge ? Pool->LargeAllocSize : Pool->AllocSize;
    // Kept while the new size still fills at least two thirds of the pages.
    if (NewSize <= OsBytes && NewSize * 3 >= OsBytes * 2 && Alignment <= GBinnedMaxAlignment) {
        Pool->AllocSize = uint32(NewSize);
        Pool->TableIndex = uint16(OsTableIndex);
        Pool->OsBytes = OsBytes;
        Pool->LargeAllocSize = NewSize;
        return Original;
    }
    void* Result = Malloc(NewSize, Alignment);
    FMemoryOps::Memcpy(Result, Original, NewSize < OldSize ? NewSize : SIZE_T(OldSize));
    FBinnedScopeLock Lock(AllocatorLock);
    CachePut(Original, OsBytes);
    return Result;
}

bool FMallocBinned::GetAllocationSize(void* Original, SIZE_T& SizeOut) {
    if (!Original) return false;
    UPTRINT PoolAddress = 0;
    const FPoolInfo* Pool = FindPoolInfo(Original, PoolAddress);
    if (Pool->TableIndex < OsTableIndex) {
        SizeOut = SizeToTable[Pool->TableIndex]->BlockSize;
    } else {
        SizeOut = Pool->TableIndex == OsTableIndex ? SIZE_T(Pool->LargeAllocSize) : SIZE_T(Pool->AllocSize);
    }
    return true;
}

bool FMallocBinned::ValidateHeap() {
    for (FPoolTable& Table : PoolTables) {
        FBinnedScopeLock Lock(Table.Lock);
        for (FPoolInfo* Pool = Table.AvailablePools; Pool; Pool = Pool->Next) {
        }
    }
    return true;
}

void FMallocBinned::DumpAllocatorStats(FOutputDevice&) { ValidateHeap(); }

// ---- Page records -------------------------------------------------------------------------

FMallocBinned::FPoolInfo* FMallocBinned::FindPageInfo(UPTRINT PageAddress) const {
    FPoolHashBucket* Buckets = LoadAcquire(HashBuckets);
    if (!Buckets) return nullptr;
    const uint64 Key = PageAddress >> HashKeyShift;
    FPoolHashBucket* Home = &Buckets[Key & (HashBucketCount - 1)];
    FPoolHashBucket* Bucket = Home;
    do {
        if (LoadAcquire(Bucket->Key) == Key) {
            FPoolInfo* Table = LoadAcquire(Bucket->FirstPool);
            if (Table) return &Table[(PageAddress >> PageShift) & PoolIndexMask];
        }
        Bucket = LoadAcquire(Bucket->Next);
    } while (Bucket != Home);
    return nullptr;
}

FMallocBinned::FPoolInfo* FMallocBinned::FindPoolInfo(const void* Ptr, UPTRINT& OutPoolAddress) const {
    UPTRINT Address = reinterpret_cast<UPTRINT>(Ptr) & ~UPTRINT(PageSize - 1);
    // A pool spans at most PoolSize / PageSize pages (page pools: 6 pages of 64 KiB, reached in
    // one hop), and every further page names its distance to the first.
    const uint32 MaxLookups = PoolSize / PageSize + 1;
    for (uint32 Lookup = 0; Lookup < MaxLookups; ++Lookup) {
        FPoolInfo* Info = FindPageInfo(Address);
        if (!Info) break;
        if (FW_LIKELY(Info->AllocSize != 0) || Info->TableIndex == OsTableIndex) {
            OutPoolAddress = Address;
            return Info;
        }
        const UPTRINT FirstPage = (Address - UPTRINT(PageSize) * Info->TableIndex - 1) & ~UPTRINT(PageSize - 1);
        // A pool's pages usually share one bucket's range, where their records sit side by side:
        // the first page's record is then found without walking the bucket again.
        if ((FirstPage >> HashKeyShift) == (Address >> HashKeyShift)) {
            FPoolInfo* First = Info - ((Address - FirstPage) >> PageShift);
            if (FW_LIKELY(First->AllocSize != 0)) {
                OutPoolAddress = FirstPage;
                return First;
            }
        }
        Address = FirstPage;
    }
    LowLevelFatalError(__FILE__, __LINE__, u"The binned allocator was given a pointer it did not hand out: %p", Ptr);
}

FMallocBinned::FPoolInfo* FMallocBinned::GetOrCreatePoolInfo(UPTRINT Address) {
    FPoolHashBucket* Buckets = HashBuckets ? HashBuckets : CreateHashBuckets();
    const uint64 Key = Address >> HashKeyShift;
    FPoolHashBucket* Home = &Buckets[Key & (HashBucketCount - 1)];

    FPoolHashBucket* Found = nullptr;
    FPoolHashBucket* Bucket = Home;
    do {
        if (!Bucket->FirstPool) {
            // Only a home bucket is ever without a table; it is claimed for this key.
            StoreRelease(Bucket->FirstPool, CreateIndirectTable());
            StoreRelease(Bucket->Key, Key);
            Found = Bucket;
            break;
        }
        if (Bucket->Key == Key) {
            Found = Bucket;
            break;
        }
        Bucket = Bucket->Next;
    } while (Bucket != Home);

    if (!Found) {
        Found = TakeSpareBucket();
        if (!Found->FirstPool) Found->FirstPool = CreateIndirectTable();
        Found->Key = Key;
        // Joins the circle just before the home bucket, at the end of the walk order; fully set
        // before the store that makes it reachable.
        Found->Next = Home;
        Found->Prev = Home->Prev;
        StoreRelease(Home->Prev->Next, Found);
        Home->Prev = Found;
    }
    return &Found->FirstPool[(Address >> PageShift) & PoolIndexMask];
}

FMallocBinned::FPoolHashBucket* FMallocBinned::CreateHashBuckets() {
    const uint64 Bytes = AlignUp(HashBucketCount * sizeof(FPoolHashBucket), PageSize);
    FPoolHashBucket* Buckets = static_cast<FPoolHashBucket*>(OsAllocWithRetry(Bytes));
    for (uint64 Index = 0; Index < HashBucketCount; ++Index) {
        Buckets[Index].Key = 0;
        Buckets[Index].FirstPool = nullptr;
        Buckets[Index].Prev = &Buckets[Index];
        Buckets[Index].Next = &Buckets[Index];
    }
    StoreRelease(HashBuckets, Buckets);
    return Buckets;
}

FMallocBinned::FPoolHashBucket* FMallocBinned::TakeSpareBucket() {
    if (!FreeBuckets) {
        FPoolHashBucket* Page = static_cast<FPoolHashBucket*>(OsAllocWithRetry(PageSize));
        const uint32 Count = PageSize / sizeof(FPoolHashBucket);
        for (uint32 Index = 0; Index < Count; ++Index) {
            Page[Index].Key = 0;
            Page[Index].FirstPool = nullptr;
            Page[Index].Next = &Page[(Index + 1) % Count];
            Page[Index].Prev = &Page[(Index + Count - 1) % Count];
        }
        FreeBuckets = Page;
    }
    FPoolHashBucket* Spare = FreeBuckets;
    if (Spare->Next == Spare) {
        FreeBuckets = nullptr;
    } else {
        Spare->Prev->Next = Spare->Next;
        Spare->Next->Prev = Spare->Prev;
        FreeBuckets = Spare->Next;
    }
    Spare->Next = Spare;
    Spare->Prev = Spare;
    return Spare;
}

FMallocBinned::FPoolInfo* FMallocBinned::CreateIndirectTable() {
    // Fresh pages from the system read as zero: every record starts empty.
    return static_cast<FPoolInfo*>(OsAllocWithRetry(IndirectTableSize * sizeof(FPoolInfo)));
}

// ---- Operating-system blocks and their cache ----------------------------------------------

void* FMallocBinned::OsAllocWithRetry(SIZE_T Bytes) {
    void* Memory = FPlatformMemory::BinnedAllocFromOS(Bytes);
    if (FW_UNLIKELY(!Memory)) {
        {
            FBinnedScopeLock Lock(AllocatorLock);
            CacheFlush();
        }
        Memory = FPlatformMemory::BinnedAllocFromOS(Bytes);
        if (!Memory) FPlatformMemory::OnOutOfMemory(Bytes, 0);
    }
    return Memory;
}

void FMallocBinned::CacheRemoveAt(uint32 Index) {
    CachedOsBytes -= uint32(CachedOsBlocks[Index].ByteSize);
    for (uint32 Later = Index + 1; Later < CachedOsBlockCount; ++Later) CachedOsBlocks[Later - 1] = CachedOsBlocks[Later];
    --CachedOsBlockCount;
}

void FMallocBinned::CachePut(void* Ptr, uint64 ByteSize) {
    if (ByteSize > GMaxCachedBlockBytes) {
        FPlatformMemory::BinnedFreeToOS(Ptr);
        return;
    }
    while (CachedOsBlockCount &&
           (CachedOsBlockCount == MaxCachedOsBlocks || CachedOsBytes + ByteSize > GMaxCachedBytes)) {
        FPlatformMemory::BinnedFreeToOS(CachedOsBlocks[0].Ptr);
        CacheRemoveAt(0);
    }
    CachedOsBlocks[CachedOsBlockCount] = FCachedOsBlock{Ptr, ByteSize};
    ++CachedOsBlockCount;
    CachedOsBytes += uint32(ByteSize);
}

void* FMallocBinned::CacheTake(uint64 ByteSize) {
    for (uint32 Index = 0; Index < CachedOsBlockCount; ++Index) {
        if (CachedOsBlocks[Index].ByteSize == ByteSize) {
            void* Ptr = CachedOsBlocks[Index].Ptr;
            CacheRemoveAt(Index);
            return Ptr;
        }
    }
    // A block at most a third larger serves too; its extra pages stay unused until the whole
    // region goes back to the system.
    for (uint32 Index = 0; Index < CachedOsBlockCount; ++Index) {
        const uint64 Cached = CachedOsBlocks[Index].ByteSize;
        if (Cached >= ByteSize && Cached * 3 <= ByteSize * 4) {
            void* Ptr = CachedOsBlocks[Index].Ptr;
            CacheRemoveAt(Index);
            return Ptr;
        }
    }
    return nullptr;
}

void FMallocBinned::CacheFlush() {
    for (uint32 Index = 0; Index < CachedOsBlockCount; ++Index) FPlatformMemory::BinnedFreeToOS(CachedOsBlocks[Index].Ptr);
    CachedOsBlockCount = 0;
    CachedOsBytes = 0;
}
