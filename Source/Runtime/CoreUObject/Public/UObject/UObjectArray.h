// The global object array: one slot per live object, addressed by the object's internal index.
// Slots never move (fixed chunks), so readers and iterators take no lock; appends in the
// regular range take the array's lock, freed indices are recycled through a lock-free stack.
// Also: the permanent object pool and the serial-number table behind weak pointers.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "HAL/CriticalSection.h"
#include "UObject/ObjectMacros.h"

class UObjectBase;
struct FLockFreeLink;

class FUObjectArray {
public:
    static constexpr int32 NumElementsPerChunk = 16384;
    static constexpr int32 MaxChunks = 512;
    static constexpr int32 MaxObjects = NumElementsPerChunk * MaxChunks;

    // Told, on the destroying thread, whenever an index is freed.
    class FUObjectDeleteListener {
    public:
        virtual ~FUObjectDeleteListener() = default;
        virtual void OnObjectDeleted(const UObjectBase* Object, int32 Index) = 0;
    };

    FUObjectArray();
    ~FUObjectArray();

    // Gives the object a free slot and stores the index in it. Permanent range first while it is
    // open (game thread, start-up only), then recycled indices, then appends.
    void AllocateIndex(UObjectBase* Object);
    // Empties the object's slot, tells the delete listeners, recycles the index unless it is
    // permanent or the exit purge has begun.
    void FreeIndex(UObjectBase* Object);
    // Makes chunks exist for Count slots; nothing when Count <= the element count.
    void PreAllocate(int32 Count);
    // Ends the permanent range for good (and the initial load phase).
    void CloseDisregardForGC();
    // Sets the first GC index; start-up only (InitObjectSystemBase).
    void SetFirstGCIndex(int32 Index) { FirstGCIndex = Index; }

    void AddDeleteListener(FUObjectDeleteListener* Listener);
    void RemoveDeleteListener(FUObjectDeleteListener* Listener);
    int32 NumDeleteListeners() const { return DeleteListeners.Num(); }

    // The object in a slot, or null for an empty slot or an index out of range. Any thread.
    FORCEINLINE UObjectBase* IndexToObject(int32 Index) const {
        if (Index < 0 || Index >= ElementCount) return nullptr;
        return Chunks[Index / NumElementsPerChunk][Index % NumElementsPerChunk];
    }
    FORCEINLINE int32 GetObjectArrayNum() const { return ElementCount; }
    FORCEINLINE int32 GetFirstGCIndex() const { return FirstGCIndex; }
    FORCEINLINE int32 GetLastNonGCIndex() const { return LastNonGCIndex; }
    FORCEINLINE bool IsOpenForDisregardForGC() const { return bOpenForDisregard != 0; }
    // Whether the object is not null, has a class and owns the slot its index names.
    bool IsValid(const UObjectBase* Object) const;

    // The chunk table, for code outside the object system that locates object storage.
    UObjectBase** const* GetChunkTable() const { return Chunks; }

private:
    void EnsureChunkFor(int32 Index);

    int32 FirstGCIndex = 0;
    int32 LastNonGCIndex = -1;
    int32 bOpenForDisregard = 1;
    UObjectBase** Chunks[MaxChunks];
    volatile int32 ElementCount = 0;
    int32 ChunkCount = 0;
    FCriticalSection Lock;
    // Freed indices of the regular range, stored as index + 1 so that 0 can mean "empty".
    FLockFreeLink* volatile FreeList = nullptr;
    TArray<FUObjectDeleteListener*> DeleteListeners;
};

// The process's object array, constructed on first use (possibly by static start-up code).
FUObjectArray& GetObjectArray();
#define GUObjectArray (GetObjectArray())

// Whether the object is in the object array (see FUObjectArray::IsValid).
bool IsObjectInObjectArray(const UObjectBase* Object);

// Set by the object system's exit before it destroys every remaining object: freed indices are
// no longer recycled.
extern bool GExitPurge;
// True from process start until FUObjectArray::CloseDisregardForGC: construction may take
// object memory from the permanent pool.
extern bool GIsInitialLoad;

// Walks the objects of a class (or derived) lacking any exclusion flag. Read the current object
// with *It / It->; stop when !It. Skips RF_Unreachable, and RF_AsyncLoading outside loading work.
class FObjectArrayIterator {
public:
    // ClassFilter must not be null; the root object class means no filtering.
    FObjectArrayIterator(UClass* ClassFilter, bool bOnlyGCedObjects = false, EObjectFlags AdditionalExclusionFlags = RF_NoFlags);
    void Advance();
    FORCEINLINE explicit operator bool() const { return Index >= 0 && Index < Array.GetObjectArrayNum(); }
    FORCEINLINE FObjectArrayIterator& operator++() { Advance(); return *this; }
    FORCEINLINE UObjectBase* operator*() const { return Array.IndexToObject(Index); }
    FORCEINLINE int32 GetIndex() const { return Index; }

private:
    void SkipToMatch();
    FUObjectArray& Array;
    int32 Index;
    UClass* ClassFilter;
    EObjectFlags ExclusionFlags;
};

// Visits every non-empty slot, without any filter (the collector's walk).
class FObjectArrayRawIterator {
public:
    explicit FObjectArrayRawIterator(bool bOnlyGCedObjects = false);
    void Advance();
    FORCEINLINE explicit operator bool() const { return Index < GUObjectArray.GetObjectArrayNum(); }
    FORCEINLINE FObjectArrayRawIterator& operator++() { Advance(); return *this; }
    FORCEINLINE UObjectBase* operator*() const { return GUObjectArray.IndexToObject(Index); }
    FORCEINLINE int32 GetIndex() const { return Index; }

private:
    int32 Index;
};

// Memory for objects: a bump-allocated permanent pool during start-up, the general heap after.
// Blocks are 16-byte aligned; pool memory is never released.
class FUObjectAllocator {
public:
    FUObjectAllocator() = default;
    // Releases the pool; the range is remembered so that late frees of pool blocks (static
    // destructors at exit) are still recognised and ignored.
    ~FUObjectAllocator();
    FUObjectAllocator(const FUObjectAllocator&) = delete;
    FUObjectAllocator& operator=(const FUObjectAllocator&) = delete;
    // Allocates the pool once; start-up only.
    void AllocatePermanentObjectPool(int32 InPoolSize);
    // The alignment argument is accepted for callers' clarity; every block is 16-byte aligned.
    void* AllocateObjectMemory(SIZE_T Size, uint32 Alignment, bool bAllowPermanent);
    void FreeObjectMemory(void* Memory);
    FORCEINLINE bool IsInPermanentPool(const void* Address) const {
        return Address >= PoolStart && Address < PoolTail;
    }
    int32 GetPoolSize() const { return PoolSize; }

private:
    int32 PoolSize = 0;
    uint8* PoolStart = nullptr;
    uint8* PoolTail = nullptr;
};
extern FUObjectAllocator GUObjectAllocator;

// Serial numbers of object indices, handed out only when a weak pointer first names an object
// and cleared when the slot is freed. Lock-free.
class FObjectSerialNumberTable : public FUObjectArray::FUObjectDeleteListener {
public:
    static constexpr int32 MaxSerialNumberBlocks = 4096;
    static constexpr int32 SerialNumbersPerBlock = 16384;
    // The master number starts here, so the first number handed out is this plus one.
    static constexpr int32 StartSerialNumber = 1000;

    FObjectSerialNumberTable();
    ~FObjectSerialNumberTable() override;

    // 0 when the index has none (or its block does not exist yet).
    int32 GetSerialNumber(int32 Index) const;
    int32 GetOrAllocateSerialNumber(int32 Index);
    void OnObjectDeleted(const UObjectBase* Object, int32 Index) override;

    int32* volatile const* GetBlockTable() const { return Blocks; }

private:
    int32* volatile Blocks[MaxSerialNumberBlocks];
    volatile int32 MasterSerialNumber = StartSerialNumber;
};
FObjectSerialNumberTable& GetSerialNumberTable();

// The object system's start-up and shutdown of its base: reads "MaxObjectsNotConsideredByGC" and
// "SizeOfPermanentObjectPool" of "Core.System", sets up the pool and the permanent range,
// registers the serial-number table and marks the object system initialised. Game thread.
void InitObjectSystemBase();
void ShutdownObjectSystemBase();
