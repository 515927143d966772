/*
 * Keeps the global table of objects as a fixed array of lazily allocated chunks of slots, each
 * object sitting at the slot given by its InternalIndex. AllocateIndex hands out indices in one of
 * three ways: appended without a lock into the start-up range that GC disregards, popped from a
 * lock-free free list of released indices, or appended under a lock. FreeIndex clears the slot,
 * tells the delete listeners in turn and recycles the index. The iterators walk the slots and skip
 * empty ones. A bump-pointer permanent memory pool and a per-index serial number table, which
 * listens for deletions, complete the set. InitObjectSystemBase sets all of these up from config.
 */
#include "UObject/UObjectArray.h"

#include "HAL/LockFreeList.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformAtomics.h"
#include "Misc/AssertionMacros.h"
#include "Misc/ConfigCacheIni.h"
#include "UObject/Class.h"
#include "UObject/UObjectHash.h"

// While set, FreeIndex stops returning indices to the free list.
bool GExitPurge = false;
bool GIsInitialLoad = true;
FUObjectAllocator GUObjectAllocator;

namespace UObjectBaseDetail {
extern bool GObjectSystemInitialised;
}

FUObjectArray& GetObjectArray() {
    // Never destroyed: objects may be freed by static destructors after main returns.
    static FUObjectArray* Array = new FUObjectArray();
    return *Array;
}

FUObjectArray::FUObjectArray() {
    for (int32 i = 0; i < MaxChunks; ++i) Chunks[i] = nullptr;
}

FUObjectArray::~FUObjectArray() {
    for (int32 i = 0; i < ChunkCount; ++i) FMemoryOps::Free(Chunks[i]);
}

// Allocates zeroed chunks until the chunk holding Index exists. The chunk pointer is stored before
// ChunkCount grows, so any count a reader sees covers only existing chunks.
void FUObjectArray::EnsureChunkFor(int32 Index) {
    const int32 ChunkIndex = Index / NumElementsPerChunk;
    if (ChunkIndex >= MaxChunks) {
        LowLevelFatalError(__FILE__, __LINE__, u"Object array is full: index %d needs more than %d objects.", Index,
                           MaxObjects);
    }
    while (ChunkIndex >= ChunkCount) {
        const SIZE_T Bytes = sizeof(UObjectBase*) * NumElementsPerChunk;
        UObjectBase** NewChunk = static_cast<UObjectBase**>(FMemoryOps::Malloc(Bytes));
        FMemoryOps::Memzero(NewChunk, Bytes);
        FPlatformAtomics::InterlockedCompareExchangePointer((void* volatile*)&Chunks[ChunkCount], (void*)NewChunk,
                                                            nullptr);
        ++ChunkCount;
    }
}

// Indices at or below LastNonGCIndex belong to the start-up range. The first branch grows that
// range and pushes FirstGCIndex past it. For example, with FirstGCIndex 100 and ElementCount 100,
// the object gets index 100 and FirstGCIndex becomes 101.
void FUObjectArray::AllocateIndex(UObjectBase* Object) {
    int32 Index;
    if (bOpenForDisregard && FirstGCIndex > 0) {
        // Start-up on the game thread only: no lock.
        Index = ElementCount;
        EnsureChunkFor(Index);
        ElementCount = Index + 1;
        LastNonGCIndex = Index;
        if (Index + 1 > FirstGCIndex) FirstGCIndex = Index + 1;
    } else if (void* Recycled = FLockFreeClosableList::PopItem(&FreeList)) {
        Index = int32(reinterpret_cast<intptr_t>(Recycled)) - 1;
    } else {
        FScopeLock ScopeLock(&Lock);
        Index = ElementCount;
        EnsureChunkFor(Index);
        // Published after the chunk exists so a lock-free reader never sees a missing chunk.
        FPlatformAtomics::InterlockedIncrement(&ElementCount);
    }
    UObjectBase** Slot = &Chunks[Index / NumElementsPerChunk][Index % NumElementsPerChunk];
    // The slot must still be null. A non-null value means two allocations got the same index, and
    // that is fatal.
    if (FPlatformAtomics::InterlockedCompareExchangePointer((void* volatile*)Slot, Object, nullptr) != nullptr) {
        LowLevelFatalError(__FILE__, __LINE__, u"Unexpected concurency while adding new object");
    }
    Object->InternalIndex = Index;
}

void FUObjectArray::FreeIndex(UObjectBase* Object) {
    const int32 Index = Object->InternalIndex;
    checkf(Index >= 0 && Index < ElementCount, u"Freeing object index %d outside the array", Index);
    UObjectBase** Slot = &Chunks[Index / NumElementsPerChunk][Index % NumElementsPerChunk];
    // The slot must still hold this object. Anything else means it was freed twice or changed at
    // the same time, and that is fatal.
    if (FPlatformAtomics::InterlockedCompareExchangePointer((void* volatile*)Slot, nullptr, Object) != Object) {
        LowLevelFatalError(__FILE__, __LINE__, u"Unexpected concurency while removing object %d", Index);
    }
    // In registration order. A listener may remove itself while being told, which moves the
    // last listener into its position: that one has not been told yet, so the position is
    // visited again.
    for (int32 i = 0; i < DeleteListeners.Num();) {
        FUObjectDeleteListener* Listener = DeleteListeners[i];
        Listener->OnObjectDeleted(Object, Index);
        if (i < DeleteListeners.Num() && DeleteListeners[i] == Listener) ++i;
    }
    // Indices in the disregard-for-GC range are never reused, and during the exit purge no index
    // is reused.
    if (Index > LastNonGCIndex && !GExitPurge) {
        FLockFreeClosableList::PushItem(&FreeList, reinterpret_cast<void*>(intptr_t(Index) + 1));
    }
}

// Only reserves chunk storage and leaves ElementCount unchanged. The count is rounded up to whole
// chunks: with N slots per chunk, Count 1 gives NeededChunks 1 and ensures index N-1, so chunk 0
// is allocated.
void FUObjectArray::PreAllocate(int32 Count) {
    if (Count <= ElementCount) return;
    const int32 NeededChunks = (Count + NumElementsPerChunk - 1) / NumElementsPerChunk;
    checkf(NeededChunks <= MaxChunks, u"Cannot pre-allocate %d objects", Count);
    FScopeLock ScopeLock(&Lock);
    if (NeededChunks > 0) EnsureChunkFor(NeededChunks * NumElementsPerChunk - 1);
}

// From here on AllocateIndex never takes the start-up branch. The GC range begins just past the
// last disregarded index.
void FUObjectArray::CloseDisregardForGC() {
    bOpenForDisregard = 0;
    GIsInitialLoad = false;
    FirstGCIndex = LastNonGCIndex + 1;
}

void FUObjectArray::AddDeleteListener(FUObjectDeleteListener* Listener) { DeleteListeners.Add(Listener); }

// RemoveAtSwap moves the last listener into the freed position, which is why the loop in FreeIndex
// visits a position again.
void FUObjectArray::RemoveDeleteListener(FUObjectDeleteListener* Listener) {
    const int32 Found = DeleteListeners.Find(Listener);
    if (Found != INDEX_NONE) DeleteListeners.RemoveAtSwap(Found);
}

// Checking that the slot still holds this exact pointer rejects an object whose index has since
// been freed or given to another object.
bool FUObjectArray::IsValid(const UObjectBase* Object) const {
    if (Object == nullptr || Object->GetClass() == nullptr) return false;
    const int32 Index = Object->GetUniqueID();
    return Index >= 0 && Index < ElementCount && IndexToObject(Index) == Object;
}

bool IsObjectInObjectArray(const UObjectBase* Object) { return GUObjectArray.IsValid(Object); }

// ---- Iterators ----

FObjectArrayIterator::FObjectArrayIterator(UClass* InClassFilter, bool bOnlyGCedObjects, EObjectFlags AdditionalExclusionFlags)
    : Array(GUObjectArray), Index(bOnlyGCedObjects ? GUObjectArray.GetLastNonGCIndex() + 1 : 0),
      ClassFilter(InClassFilter), ExclusionFlags(AdditionalExclusionFlags | RF_Unreachable) {
    // RF_Unreachable is always excluded. RF_AsyncLoading is excluded too unless loading work is in
    // progress.
    if (ClassFilter == nullptr) LowLevelFatalError(__FILE__, __LINE__, u"IsA(NULL) cannot yield meaningful results");
    if (!IsInLoadingWork()) ExclusionFlags |= RF_AsyncLoading;
    SkipToMatch();
}

// Leaves Index at the first matching slot at or after the current one. If none matches, Index
// stops at GetObjectArrayNum(), which marks the end.
void FObjectArrayIterator::SkipToMatch() {
    // The root object class is the class without a super class: no class filter.
    const bool bAnyClass = ClassFilter->GetSuperClass() == nullptr;
    for (; Index < Array.GetObjectArrayNum(); ++Index) {
        UObjectBase* Object = Array.IndexToObject(Index);
        if (Object == nullptr) continue;
        const UObjectBaseUtility* Utility = static_cast<const UObjectBaseUtility*>(Object);
        if (Utility->HasAnyFlags(ExclusionFlags)) continue;
        if (bAnyClass || Utility->IsA(ClassFilter)) return;
    }
}

void FObjectArrayIterator::Advance() {
    ++Index;
    SkipToMatch();
}

// Visits every non-null slot with no flag or class test. It can start past the disregarded range.
FObjectArrayRawIterator::FObjectArrayRawIterator(bool bOnlyGCedObjects)
    : Index(bOnlyGCedObjects ? GUObjectArray.GetLastNonGCIndex() + 1 : 0) {
    while (Index < GUObjectArray.GetObjectArrayNum() && GUObjectArray.IndexToObject(Index) == nullptr) ++Index;
}

void FObjectArrayRawIterator::Advance() {
    ++Index;
    while (Index < GUObjectArray.GetObjectArrayNum() && GUObjectArray.IndexToObject(Index) == nullptr) ++Index;
}

// ---- Permanent pool ----

FUObjectAllocator::~FUObjectAllocator() {
    if (PoolStart != nullptr) FMemoryOps::Free(PoolStart);
}

// Zero or a negative size leaves PoolStart null, so every later allocation goes to the general
// allocator.
void FUObjectAllocator::AllocatePermanentObjectPool(int32 InPoolSize) {
    PoolSize = InPoolSize;
    if (InPoolSize > 0) PoolStart = static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(InPoolSize), 16));
    PoolTail = PoolStart;
}

// Pool allocations round PoolTail up to 16 and move it by Size. For example, with the tail at
// offset 20 and Size 40, the object lands at 32 and the tail moves to 72. Once the pool is
// exhausted, or when permanent use is not allowed, the size is rounded up to 16 and allocated on
// the heap.
void* FUObjectAllocator::AllocateObjectMemory(SIZE_T Size, uint32, bool bAllowPermanent) {
    const SIZE_T Aligned = (Size + 15) & ~SIZE_T(15);
    if (bAllowPermanent && PoolStart != nullptr) {
        uint8* Candidate = reinterpret_cast<uint8*>((reinterpret_cast<UPTRINT>(PoolTail) + 15) & ~UPTRINT(15));
        if (Candidate + Size <= PoolStart + PoolSize) {
            PoolTail = Candidate + Size;
            return Candidate;
        }
    }
    return FMemoryOps::Malloc(Aligned, 16);
}

// Pool memory is never given back one object at a time. It is freed only when the allocator is
// destroyed.
void FUObjectAllocator::FreeObjectMemory(void* Memory) {
    if (!IsInPermanentPool(Memory)) FMemoryOps::Free(Memory);
}

// ---- Serial numbers ----

FObjectSerialNumberTable& GetSerialNumberTable() {
    // Like the object array, it is created on the heap and never deleted, so it stays usable
    // during static destruction.
    static FObjectSerialNumberTable* Table = new FObjectSerialNumberTable();
    return *Table;
}

FObjectSerialNumberTable::FObjectSerialNumberTable() {
    for (int32 i = 0; i < MaxSerialNumberBlocks; ++i) Blocks[i] = nullptr;
}

FObjectSerialNumberTable::~FObjectSerialNumberTable() {
    for (int32 i = 0; i < MaxSerialNumberBlocks; ++i) FMemoryOps::Free(Blocks[i]);
}

namespace SerialNumberDetail {
void CheckBlock(int32 Index, int32 Block) {
    if (Block >= FObjectSerialNumberTable::MaxSerialNumberBlocks) {
        LowLevelFatalError(__FILE__, __LINE__,
                           u"[Index:%d] exceeds maximum number of UObjects, [Block:%d] increase MAX_SERIAL_NUMBER_BLOCKS",
                           Index, Block);
    }
}
} // namespace SerialNumberDetail

// A serial number of 0 means none has been assigned, including when the block for Index was never
// allocated.
int32 FObjectSerialNumberTable::GetSerialNumber(int32 Index) const {
    const int32 Block = Index / SerialNumbersPerBlock;
    SerialNumberDetail::CheckBlock(Index, Block);
    const int32* Entries = Blocks[Block];
    return Entries ? Entries[Index % SerialNumbersPerBlock] : 0;
}

int32 FObjectSerialNumberTable::GetOrAllocateSerialNumber(int32 Index) {
    const int32 Block = Index / SerialNumbersPerBlock;
    SerialNumberDetail::CheckBlock(Index, Block);
    // Blocks are created on first use. If two threads race, the compare-exchange keeps one block,
    // and the loser frees its own and uses the winner's.
    int32* Entries = Blocks[Block];
    if (Entries == nullptr) {
        const SIZE_T Bytes = sizeof(int32) * SerialNumbersPerBlock;
        int32* NewBlock = static_cast<int32*>(FMemoryOps::Malloc(Bytes));
        FMemoryOps::Memzero(NewBlock, Bytes);
        void* Previous = FPlatformAtomics::InterlockedCompareExchangePointer((void* volatile*)&Blocks[Block], NewBlock, nullptr);
        if (Previous != nullptr) {
            FMemoryOps::Free(NewBlock);
            Entries = static_cast<int32*>(Previous);
        } else {
            Entries = NewBlock;
        }
    }
    volatile int32* Entry = &Entries[Index % SerialNumbersPerBlock];
    if (*Entry != 0) return *Entry;
    const int32 Candidate = FPlatformAtomics::InterlockedIncrement(&MasterSerialNumber);
    // The master counter only grows. A result at or below the start value means it has wrapped
    // around, and that is fatal.
    if (Candidate <= StartSerialNumber) LowLevelFatalError(__FILE__, __LINE__, u"UObject serial numbers overflowed.");
    // If another thread has filled the entry first, its number is returned, so each index sees a
    // single serial number. The candidate is then discarded.
    const int32 Previous = FPlatformAtomics::InterlockedCompareExchange(Entry, Candidate, 0);
    return Previous != 0 ? Previous : Candidate;
}

// Resetting the entry to 0 means a recycled index gets a fresh serial number instead of the old
// object's.
void FObjectSerialNumberTable::OnObjectDeleted(const UObjectBase*, int32 Index) {
    const int32 Block = Index / SerialNumbersPerBlock;
    if (Block < MaxSerialNumberBlocks && Blocks[Block] != nullptr) Blocks[Block][Index % SerialNumbersPerBlock] = 0;
}

// ---- Start-up ----

void InitObjectSystemBase() {
    // Both settings stay 0 when the config is missing, which gives no permanent pool and no
    // disregarded start-up range.
    int32 MaxObjectsNotConsideredByGC = 0;
    int32 SizeOfPermanentObjectPool = 0;
    if (GConfig) {
        GConfig->GetInt(u"Core.System", u"MaxObjectsNotConsideredByGC", MaxObjectsNotConsideredByGC, GEngineIni);
        GConfig->GetInt(u"Core.System", u"SizeOfPermanentObjectPool", SizeOfPermanentObjectPool, GEngineIni);
    }
    GUObjectAllocator.AllocatePermanentObjectPool(SizeOfPermanentObjectPool);
    GUObjectArray.SetFirstGCIndex(MaxObjectsNotConsideredByGC);
    if (MaxObjectsNotConsideredByGC >= 0) GUObjectArray.PreAllocate(MaxObjectsNotConsideredByGC);
    // Registering the serial table as a delete listener is what clears serial numbers when
    // FreeIndex releases an index.
    GUObjectArray.AddDeleteListener(&GetSerialNumberTable());
    UObjectBaseDetail::GObjectSystemInitialised = true;
}

void ShutdownObjectSystemBase() { UObjectBaseDetail::GObjectSystemInitialised = false; }
