/*
 * Exercises the global object array: how slots are handed out and recycled, the permanent range
 * closed by CloseDisregardForGC, exit purge, chunk preallocation, delete-listener notification,
 * filtered and raw iteration, the permanent memory pool, the serial-number table, and creation and
 * destruction from several threads. Tests that change the array for the rest of the process run
 * inside IN_FRESH_PROCESS, so later tests keep the usual array. The rest use the fixture's Make
 * and Destroy on the shared array and read its counters first, so their expectations are relative
 * to whatever earlier tests left.
 */
#include "ObjectTestHelpers.h"

#include "HAL/MemoryOps.h"

#include "UObject/UObjectHash.h"

#include <cstdlib>
#include <thread>

using namespace ObjectTest;

namespace {
class ObjectArrayTest : public ObjectTestBase {};

// Records the index of each deleted object. With bRemoveSelf set, it unregisters itself inside the
// callback, which checks that the array keeps notifying the remaining listeners while its list
// changes.
class FRecordingListener : public FUObjectArray::FUObjectDeleteListener {
public:
    void OnObjectDeleted(const UObjectBase* Object, int32 Index) override {
        Seen.Add(Index);
        if (bRemoveSelf) GUObjectArray.RemoveDeleteListener(this);
    }
    TArray<int32> Seen;
    bool bRemoveSelf = false;
};

// Runs Body in a child process with a fresh object array; the child exits 0 when every
// expectation held. For behaviour that changes the array for good (closing the permanent range).
#define IN_FRESH_PROCESS(Body) EXPECT_EXIT({ Body; std::_Exit(::testing::Test::HasFailure() ? 1 : 0); }, ::testing::ExitedWithCode(0), "")
} // namespace

// The shared array has no permanent range, so the index Destroy frees is the next one Make hands
// out.
TEST_F(ObjectArrayTest, FreedIndexIsReusedAtOnceWithoutPermanentRange) {
    UObject* A = Make(C->Thing, nullptr, u"A");
    const int32 Index = A->GetUniqueID();
    Destroy(A);
    EXPECT_EQ(GUObjectArray.IndexToObject(Index), nullptr);
    UObject* B = Make(C->Thing, nullptr, u"B");
    EXPECT_EQ(B->GetUniqueID(), Index);
}

TEST_F(ObjectArrayTest, PermanentRangeKeepsItsIndicesAndClosesToWhatWasUsed) {
    // Ten slots past Start are reserved as permanent but only two are used, so closing shrinks the
    // first GC index to Start + 2. P1's freed permanent slot is not handed out again, while R1's
    // freed regular slot is reused at once by R2.
    IN_FRESH_PROCESS({
        const int32 Start = GUObjectArray.GetObjectArrayNum();
        GUObjectArray.SetFirstGCIndex(Start + 10);
        UObject* P1 = NewTestObject(C->Thing, nullptr, u"P1");
        UObject* P2 = NewTestObject(C->Thing, nullptr, u"P2");
        EXPECT_EQ(P1->GetUniqueID(), Start);
        EXPECT_EQ(P2->GetUniqueID(), Start + 1);
        EXPECT_EQ(GUObjectArray.GetLastNonGCIndex(), Start + 1);
        const int32 PermanentIndex = P1->GetUniqueID();
        delete P1;
        GUObjectArray.CloseDisregardForGC();
        // Fewer objects than configured: the range shrinks to what was used.
        EXPECT_EQ(GUObjectArray.GetFirstGCIndex(), Start + 2);
        EXPECT_FALSE(GIsInitialLoad);
        UObject* R1 = NewTestObject(C->Thing, nullptr, u"R1");
        EXPECT_NE(R1->GetUniqueID(), PermanentIndex);
        EXPECT_EQ(R1->GetUniqueID(), Start + 2);
        const int32 Regular = R1->GetUniqueID();
        delete R1;
        UObject* R2 = NewTestObject(C->Thing, nullptr, u"R2");
        EXPECT_EQ(R2->GetUniqueID(), Regular);
    });
}

// With no permanent objects the GC range begins at 0, and the last non-GC index is -1, one below
// it.
TEST_F(ObjectArrayTest, ClosingWithoutPermanentRangeSetsFirstGCIndexToZero) {
    IN_FRESH_PROCESS({
        GUObjectArray.CloseDisregardForGC();
        EXPECT_EQ(GUObjectArray.GetFirstGCIndex(), 0);
        EXPECT_EQ(GUObjectArray.GetLastNonGCIndex(), -1);
    });
}

// Once GExitPurge is set a freed index is not reused, so B gets a different one.
TEST_F(ObjectArrayTest, ExitPurgeStopsRecycling) {
    IN_FRESH_PROCESS({
        UObject* A = NewTestObject(C->Thing, nullptr, u"A");
        const int32 Index = A->GetUniqueID();
        GExitPurge = true;
        delete A;
        UObject* B = NewTestObject(C->Thing, nullptr, u"B");
        EXPECT_NE(B->GetUniqueID(), Index);
    });
}

TEST_F(ObjectArrayTest, PreAllocateMakesChunksOnlyBeyondTheElementCount) {
    const int32 Num = GUObjectArray.GetObjectArrayNum();
    // The chunk after the one holding index Num: with, for example, 1000 elements per chunk and
    // Num at 1500, NextChunk is 2.
    const int32 NextChunk = Num / FUObjectArray::NumElementsPerChunk + 1;
    ASSERT_EQ(GUObjectArray.GetChunkTable()[NextChunk], nullptr);
    GUObjectArray.PreAllocate(Num);
    EXPECT_EQ(GUObjectArray.GetChunkTable()[NextChunk], nullptr);
    // Preallocating past the end of NextChunk builds that chunk but leaves the element count
    // alone.
    GUObjectArray.PreAllocate((NextChunk + 1) * FUObjectArray::NumElementsPerChunk);
    EXPECT_NE(GUObjectArray.GetChunkTable()[NextChunk], nullptr);
    EXPECT_EQ(GUObjectArray.GetObjectArrayNum(), Num);
}

// First removes itself while the first deletion is being reported, so it sees only A, while Second
// and Third see both. All three live on the stack, so Second and Third must be unregistered before
// returning.
TEST_F(ObjectArrayTest, ListenersAreToldInOrderEvenWhenOneRemovesItself) {
    FRecordingListener First, Second, Third;
    First.bRemoveSelf = true;
    GUObjectArray.AddDeleteListener(&First);
    GUObjectArray.AddDeleteListener(&Second);
    GUObjectArray.AddDeleteListener(&Third);
    UObject* A = Make(C->Thing, nullptr, u"Watched");
    const int32 Index = A->GetUniqueID();
    Destroy(A);
    UObject* B = Make(C->Thing, nullptr, u"Watched2");
    Destroy(B);
    GUObjectArray.RemoveDeleteListener(&Second);
    GUObjectArray.RemoveDeleteListener(&Third);
    ASSERT_EQ(First.Seen.Num(), 1);
    EXPECT_EQ(First.Seen[0], Index);
    EXPECT_EQ(Second.Seen.Num(), 2);
    EXPECT_EQ(Third.Seen.Num(), 2);
}

TEST_F(ObjectArrayTest, IteratorFiltersByClassAndFlags) {
    UObject* Thing = Make(C->Thing, nullptr, u"IterThing");
    UObject* Widget = Make(C->Widget, nullptr, u"IterWidget");
    UObject* Gadget = Make(C->Gadget, nullptr, u"IterGadget");
    UObject* Dead = Make(C->Gadget, nullptr, u"IterDead", RF_Unreachable);
    UObject* Killed = Make(C->Gadget, nullptr, u"IterKilled", RF_PendingKill);
    auto Visit = [](UClass* Filter, EObjectFlags Exclude) {
        TArray<UObjectBase*> Seen;
        // Visit gathers what the iterator yields for a class filter and a mask of flags to skip.
        for (FObjectArrayIterator It(Filter, false, Exclude); It; ++It) Seen.Add(*It);
        return Seen;
    };
    TArray<UObjectBase*> Widgets = Visit(C->Widget, RF_PendingKill | RF_ClassDefaultObject);
    // Gadget passes the Widget filter; of the other Gadgets, Killed is skipped for RF_PendingKill
    // in the mask and Dead for RF_Unreachable.
    EXPECT_EQ(Widgets.Num(), 2);
    EXPECT_TRUE(Widgets.Contains(Widget) && Widgets.Contains(Gadget));
    TArray<UObjectBase*> All = Visit(C->Object, RF_NoFlags);
    EXPECT_TRUE(All.Contains(Thing) && All.Contains(Killed) && All.Contains(C->Object));
    // RF_Unreachable objects are skipped even with an empty mask, while RF_PendingKill ones are
    // kept.
    EXPECT_FALSE(All.Contains(Dead));
    // Every class is native and the class's default object is excluded: nothing matches, so the
    // iterator starts at its end.
    FObjectArrayIterator None(C->Class, false, RF_Native | RF_ClassDefaultObject);
    EXPECT_FALSE(bool(None));
    EXPECT_EQ(None.GetIndex(), GUObjectArray.GetObjectArrayNum());
    // A null class filter is fatal.
    EXPECT_DEATH(FObjectArrayIterator(nullptr), "IsA\\(NULL\\) cannot yield meaningful results");
}

TEST_F(ObjectArrayTest, RawIteratorVisitsEveryFilledSlot) {
    UObject* Dead = Make(C->Thing, nullptr, u"RawDead", RF_Unreachable);
    int32 Count = 0;
    bool bSawDead = false;
    // Unlike FObjectArrayIterator, this iterator also visits unreachable objects and never yields
    // an empty slot.
    for (FObjectArrayRawIterator It; It; ++It) {
        ASSERT_NE(*It, nullptr);
        bSawDead |= (*It == Dead);
        ++Count;
    }
    EXPECT_TRUE(bSawDead);
    EXPECT_GE(Count, 7);
}

// A local allocator with its own 64-byte pool: the 20-byte first block takes 32 bytes, so the
// second starts at offset 32 and ends at 52.
TEST_F(ObjectArrayTest, PermanentPoolBumpsAlignedBlocksThenFallsBack) {
    FUObjectAllocator Allocator;
    Allocator.AllocatePermanentObjectPool(64);
    void* First = Allocator.AllocateObjectMemory(20, 8, true);
    void* Second = Allocator.AllocateObjectMemory(20, 8, true);
    EXPECT_TRUE(Allocator.IsInPermanentPool(First));
    EXPECT_TRUE(Allocator.IsInPermanentPool(Second));
    EXPECT_EQ(UPTRINT(Second) - UPTRINT(First), 32u);
    // The tail is at 52, rounded to 64: the pool is full for anything of non-zero size.
    void* Spilled = Allocator.AllocateObjectMemory(20, 8, true);
    // Allocations that do not ask for the permanent pool never use it.
    void* NotAllowed = Allocator.AllocateObjectMemory(8, 8, false);
    EXPECT_FALSE(Allocator.IsInPermanentPool(Spilled));
    EXPECT_FALSE(Allocator.IsInPermanentPool(NotAllowed));
    EXPECT_EQ(UPTRINT(Spilled) % 16, 0u);
    Allocator.FreeObjectMemory(First); // pool memory: ignored
    Allocator.FreeObjectMemory(Spilled);
    Allocator.FreeObjectMemory(NotAllowed);
}

// Serial number 0 means none is assigned. In a fresh process the first one handed out is 1001,
// asking again returns the same number, and freeing the object clears it; the counter then moves
// on to 1002 instead of reusing 1001.
TEST_F(ObjectArrayTest, SerialNumbersStartAfterOneThousandAndAreClearedOnFree) {
    IN_FRESH_PROCESS({
        UObject* A = NewTestObject(C->Thing, nullptr, u"Serial");
        const int32 Index = A->GetUniqueID();
        EXPECT_EQ(GetSerialNumberTable().GetSerialNumber(Index), 0);
        EXPECT_EQ(GetSerialNumberTable().GetOrAllocateSerialNumber(Index), 1001);
        EXPECT_EQ(GetSerialNumberTable().GetOrAllocateSerialNumber(Index), 1001);
        delete A;
        EXPECT_EQ(GetSerialNumberTable().GetSerialNumber(Index), 0);
        EXPECT_EQ(GetSerialNumberTable().GetOrAllocateSerialNumber(Index), 1002);
    });
}

TEST_F(ObjectArrayTest, SerialNumberBeyondTheTableIsFatal) {
    // The first index past the table's capacity: MaxSerialNumberBlocks blocks of
    // SerialNumbersPerBlock each.
    const int32 Index = FObjectSerialNumberTable::MaxSerialNumberBlocks * FObjectSerialNumberTable::SerialNumbersPerBlock;
    EXPECT_DEATH(GetSerialNumberTable().GetOrAllocateSerialNumber(Index),
                 "\\[Index:67108864\\] exceeds maximum number of UObjects, \\[Block:4096\\] increase MAX_SERIAL_NUMBER_BLOCKS");
}

// Four threads each create 2000 objects in one package and delete every odd-numbered one straight
// away, keeping 1000 each.
TEST_F(ObjectArrayTest, ConcurrentCreationAndDestructionKeepSlotsAndTablesConsistent) {
    UObject* Pkg = Make(C->Package, nullptr, u"/Game/Threads");
    constexpr int32 ThreadCount = 4;
    constexpr int32 PerThread = 2000;
    TArray<UObject*> Made[ThreadCount];
    std::thread Threads[ThreadCount];
    for (int32 t = 0; t < ThreadCount; ++t) {
        Threads[t] = std::thread([&, t] {
            for (int32 i = 0; i < PerThread; ++i) {
                const FString Name = FString::Printf(u"T%d_Obj_%d", t, i);
                UObject* Obj = NewTestObject(C->Thing, Pkg, *Name);
                // Every other object goes again at once, so freed indices are recycled while
                // other threads append.
                if (i % 2) delete Obj;
                else Made[t].Add(Obj);
            }
        });
    }
    // After joining, each kept object must be in the array, hold an index no other kept object
    // holds, and be found by name under the package.
    for (std::thread& T : Threads) T.join();
    TSet<int32> Indices;
    for (int32 t = 0; t < ThreadCount; ++t) {
        for (UObject* Obj : Made[t]) {
            EXPECT_TRUE(IsObjectInObjectArray(Obj));
            EXPECT_FALSE(Indices.Contains(Obj->GetUniqueID()));
            Indices.Add(Obj->GetUniqueID());
            EXPECT_EQ(StaticFindObjectFast(nullptr, Pkg, Obj->GetFName()), Obj);
        }
    }
    TArray<UObject*> Inner;
    CollectObjectsWithOuter(Pkg, Inner, false);
    // 4 × 2000 / 2 = 4000: only the kept objects remain under the package.
    EXPECT_EQ(Inner.Num(), ThreadCount * PerThread / 2);
    for (int32 t = 0; t < ThreadCount; ++t) {
        // Deletes the kept objects so they do not stay in the shared array.
        for (UObject* Obj : Made[t]) delete Obj;
    }
}
