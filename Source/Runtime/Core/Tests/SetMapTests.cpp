/*
 * Tests the behaviour of TBitArray, TSparseArray, TSet, TMap and TMultiMap: which index each add
 * gets, reuse of freed slots, hash bucket sizing, case-insensitive FString keys and element
 * lifetimes. FSetMapSelfPointing checks in its destructor that it still sits where it was
 * constructed, so any byte-wise relocation by a container fails a test. FSetMapTracked counts live
 * instances in a static, so leaked or doubly destroyed values show up as a wrong count. A death
 * test checks that FindChecked on a missing key ends the process.
 */
#include "Containers/BitArray.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Containers/SparseArray.h"
#include "Containers/String.h"
#include "StringTestPrinters.h"

#include <gtest/gtest.h>

namespace {
// Stores its own address, so containers must move it with its constructor.
struct FSetMapSelfPointing {
    // Self is set by both constructors, and assignment copies only Value, so Self always names the
    // object it lives in unless its bytes were moved.
    FSetMapSelfPointing* Self;
    int32 Value;
    FSetMapSelfPointing(int32 InValue = 0) : Self(this), Value(InValue) {}
    FSetMapSelfPointing(const FSetMapSelfPointing& Other) : Self(this), Value(Other.Value) {}
    FSetMapSelfPointing& operator=(const FSetMapSelfPointing& Other) {
        Value = Other.Value;
        return *this;
    }
    ~FSetMapSelfPointing() { EXPECT_EQ(Self, this); }
    bool operator==(const FSetMapSelfPointing& Other) const { return Value == Other.Value; }
};
// Hashes only Value, matching operator==, which compares only Value.
uint32 GetTypeHash(const FSetMapSelfPointing& Item) { return ::GetTypeHash(Item.Value); }

struct FSetMapTracked {
    // Every constructor adds one and the destructor subtracts one, so the count returns to its
    // start only if each value made was destroyed once.
    static inline int32 Live = 0;
    FString Text;
    FSetMapTracked() { ++Live; }
    FSetMapTracked(const TCHAR* InText) : Text(InText) { ++Live; }
    FSetMapTracked(const FSetMapTracked& Other) : Text(Other.Text) { ++Live; }
    FSetMapTracked(FSetMapTracked&& Other) noexcept : Text(std::move(Other.Text)) { ++Live; }
    FSetMapTracked& operator=(const FSetMapTracked&) = default;
    FSetMapTracked& operator=(FSetMapTracked&&) = default;
    ~FSetMapTracked() { --Live; }
    bool operator==(const FSetMapTracked& Other) const { return Text == Other.Text; }
};
} // namespace

TEST(BitArray, FindsSetBitsAcrossWordsAndBeyondTheInlineStorage) {
    TBitArray<> Bits;
    // Add returns the index of the new bit; bits are set at Index % 67 == 5, that is 5, 72, 139,
    // 206 and 273.
    for (int32 Index = 0; Index < 300; ++Index) EXPECT_EQ(Bits.Add(Index % 67 == 5), Index);
    EXPECT_EQ(Bits.Num(), 300);
    TArray<int32> Found;
    for (int32 Index = Bits.FindNextSetBit(0); Index < Bits.Num(); Index = Bits.FindNextSetBit(Index + 1)) Found.Add(Index);
    EXPECT_EQ(Found, (TArray<int32>{5, 72, 139, 206, 273}));
    EXPECT_EQ(Bits.FindNextSetBit(274), 300) << "none left gives the bit count";

    // Removing bits 0 to 5 also removes the set bit 5, and the next set bit, 72, moves down to 66.
    Bits.RemoveAt(0, 6);
    EXPECT_EQ(Bits.Num(), 294);
    EXPECT_EQ(Bits.FindNextSetBit(0), 66) << "later bits move down";
    Bits.Set(1, true);
    EXPECT_TRUE(Bits[1]);
    EXPECT_EQ(Bits.Find(true), 1);

    TBitArray<> Copy(Bits);
    EXPECT_EQ(Copy.FindNextSetBit(2), 66);
    // Init rebuilds the array as 40 clear bits, so the search finds nothing and returns the count,
    // 40.
    Bits.Init(false, 40);
    EXPECT_EQ(Bits.FindNextSetBit(0), 40);
    Bits.Empty();
    EXPECT_EQ(Bits.Num(), 0);
}

TEST(SparseArray, ReusesTheMostRecentlyFreedSlotAndKeepsIndices) {
    TSparseArray<FString> Array;
    for (int32 Index = 0; Index < 6; ++Index) EXPECT_EQ(Array.Add(FString::FromInt(Index)), Index);
    // Freeing 2 and then 5 leaves 5 at the head of the free list, while the max index stays at 6.
    Array.RemoveAt(2);
    Array.RemoveAt(5);
    EXPECT_EQ(Array.Num(), 4);
    EXPECT_EQ(Array.GetMaxIndex(), 6);
    EXPECT_EQ(Array.GetFirstFreeIndex(), 5);
    EXPECT_EQ(Array[3], FString(u"3")) << "other elements keep their index";

    TArray<int32> Visited;
    for (auto It = Array.CreateConstIterator(); It; ++It) Visited.Add(It.GetIndex());
    EXPECT_EQ(Visited, (TArray<int32>{0, 1, 3, 4}));

    const TSparseArray<FString> Copy = Array;
    // The adds reuse 5, then 2, and only then grow to 6.
    EXPECT_EQ(Array.Add(FString(u"a")), 5);
    EXPECT_EQ(Array.Add(FString(u"b")), 2);
    EXPECT_EQ(Array.Add(FString(u"c")), 6);

    TSparseArray<FString> CopyAgain = Copy;
    EXPECT_EQ(CopyAgain.Add(FString(u"x")), 5) << "a copy keeps the free list";
    EXPECT_EQ(CopyAgain[4], FString(u"4"));

    Array.Empty(10);
    EXPECT_EQ(Array.Num(), 0);
    EXPECT_EQ(Array.Add(FString(u"first")), 0);
}

TEST(SparseArray, GrowthMovesElementsThatCannotBeMovedByteWise) {
    TSparseArray<FSetMapSelfPointing> Array;
    for (int32 Index = 0; Index < 100; ++Index) Array.Add(FSetMapSelfPointing(Index));
    // Removes the 34 elements at multiples of 3, from 0 to 99; the following 100 emplaces fill
    // those 34 holes and append 66 more, and Reserve forces a regrowth, so elements must be moved
    // with their constructors.
    for (int32 Index = 0; Index < 100; Index += 3) Array.RemoveAt(Index);
    for (int32 Index = 0; Index < 100; ++Index) Array.Emplace(Index + 1000);
    Array.Reserve(1000);
    for (const FSetMapSelfPointing& Item : Array) EXPECT_EQ(Item.Self, &Item);
    const TSparseArray<FSetMapSelfPointing> Copy = Array;
    for (const FSetMapSelfPointing& Item : Copy) EXPECT_EQ(Item.Self, &Item);
}

TEST(Set, BucketCountFollowsTheElementCount) {
    TSet<int32> Set;
    EXPECT_EQ(Set.GetHashSize(), 0);
    for (int32 Value = 0; Value < 3; ++Value) Set.Add(Value);
    // With 1 to 3 elements there is a single bucket.
    EXPECT_EQ(Set.GetHashSize(), 1);
    Set.Add(3);
    EXPECT_EQ(Set.GetHashSize(), 16) << "4 / 2 + 8 = 10, rounded up";
    for (int32 Value = 4; Value < 48; ++Value) Set.Add(Value);
    EXPECT_EQ(Set.GetHashSize(), 32) << "48 / 2 + 8 = 32";
    for (int32 Value = 0; Value < 48; ++Value) EXPECT_TRUE(Set.Contains(Value)) << Value;
    EXPECT_FALSE(Set.Contains(48));

    EXPECT_FALSE(Set.ConditionalRehash(0, true));
    EXPECT_FALSE(Set.ConditionalRehash(10, false)) << "no shrinking unless allowed";
    // Shrinking for 10 elements gives 10 / 2 + 8 = 13, rounded up to 16, and every element is
    // found again afterwards.
    EXPECT_TRUE(Set.ConditionalRehash(10, true));
    EXPECT_EQ(Set.GetHashSize(), 16);
    for (int32 Value = 0; Value < 48; ++Value) EXPECT_TRUE(Set.Contains(Value)) << Value;
}

TEST(Set, AddingAPresentKeyReplacesItAndFreesTheNewSlotForTheNextAdd) {
    TSet<int32> Set;
    for (int32 Value = 0; Value < 5; ++Value) EXPECT_EQ(Set.Add(Value * 10).AsInteger(), Value);
    bool bAlreadyPresent = false;
    // Re-adding 20 returns its existing id 2 and leaves Num at 5.
    EXPECT_EQ(Set.Add(20, &bAlreadyPresent).AsInteger(), 2);
    EXPECT_TRUE(bAlreadyPresent);
    EXPECT_EQ(Set.Num(), 5);
    // The duplicate add briefly took slot 5 and then freed it, so 99 gets index 5.
    EXPECT_EQ(Set.Add(99, &bAlreadyPresent).AsInteger(), 5) << "the slot taken and freed again is reused";
    EXPECT_FALSE(bAlreadyPresent);

    Set.Remove(FSetElementId::FromInteger(2));
    Set.Remove(FSetElementId::FromInteger(5));
    // Freeing 2 and then 5 makes the next adds reuse 5 and then 2.
    EXPECT_EQ(Set.Add(7).AsInteger(), 5);
    EXPECT_EQ(Set.Add(8).AsInteger(), 2);
    EXPECT_EQ(Set.Num(), 6);
    EXPECT_FALSE(Set.Contains(20));
    EXPECT_FALSE(Set.Contains(99));
    for (int32 Value : {0, 10, 30, 40, 7, 8}) EXPECT_TRUE(Set.Contains(Value)) << Value;
    EXPECT_EQ(Set.Remove(30), 1);
    // Remove by value returns how many elements were removed: 1 while 30 is present, 0 afterwards.
    EXPECT_EQ(Set.Remove(30), 0);
}

TEST(Set, StringKeysIgnoreCaseAndTheStoredTextIsReplaced) {
    TSet<FString> Names;
    Names.Add(FString(u"Engine"));
    bool bAlreadyPresent = false;
    Names.Add(FString(u"ENGINE"), &bAlreadyPresent);
    EXPECT_TRUE(bAlreadyPresent);
    EXPECT_EQ(Names.Num(), 1);
    const FString* Stored = Names.Find(FString(u"engine"));
    ASSERT_NE(Stored, nullptr);
    EXPECT_TRUE(Stored->Equals(FString(u"ENGINE"))) << "the new element's contents replace the old";
}

TEST(Set, CopyEmptyAndIterationRemoval) {
    TSet<int32> Set;
    for (int32 Value = 0; Value < 20; ++Value) Set.Add(Value);
    for (auto It = Set.CreateIterator(); It; ++It) {
        // RemoveCurrent during iteration removes the odd values without breaking the walk, leaving
        // 10 of the 20.
        if (*It % 2 == 1) It.RemoveCurrent();
    }
    EXPECT_EQ(Set.Num(), 10);
    TSet<int32> Copy = Set;
    EXPECT_EQ(Copy.GetMaxIndex(), 10) << "a copy stores the elements without holes";
    for (int32 Value = 0; Value < 20; ++Value) EXPECT_EQ(Copy.Contains(Value), Value % 2 == 0) << Value;

    Copy.Empty();
    EXPECT_EQ(Copy.Num(), 0);
    EXPECT_FALSE(Copy.Contains(0));
    Copy.Add(4);
    EXPECT_TRUE(Copy.Contains(4));
    Copy.Empty(100);
    // Empty(100) clears the set and sizes the hash for 100 elements: 100 / 2 + 8 = 58, rounded up
    // to 64.
    EXPECT_EQ(Copy.GetHashSize(), 64);
    EXPECT_FALSE(Copy.Contains(4));

    TSet<FSetMapSelfPointing> Moving;
    // One hundred adds force several regrowths, each of which must construct the elements at their
    // new place.
    for (int32 Value = 0; Value < 100; ++Value) Moving.Add(FSetMapSelfPointing(Value));
    for (const FSetMapSelfPointing& Item : Moving) EXPECT_EQ(Item.Self, &Item);
    EXPECT_TRUE(Moving.Contains(FSetMapSelfPointing(57)));
}

TEST(Map, FindsStringKeysIgnoringCaseAndReplacesValues) {
    TMap<FString, int32> Map;
    const FSetElementId Id = Map.Add(FString(u"Key"), 1);
    EXPECT_EQ(Map.FindRef(FString(u"KEY")), 1);
    bool bAlreadyPresent = false;
    // A key differing only in case finds the same element, so Add returns the first id and
    // replaces the value with 2.
    EXPECT_EQ(Map.Add(FString(u"kEy"), 2, &bAlreadyPresent), Id);
    EXPECT_TRUE(bAlreadyPresent);
    EXPECT_EQ(Map.Num(), 1);
    ASSERT_NE(Map.Find(FString(u"key")), nullptr);
    EXPECT_EQ(*Map.Find(FString(u"key")), 2);
    EXPECT_EQ(Map.Find(FString(u"other")), nullptr);
    // FindRef on a missing key returns a default-constructed value, 0 for int32.
    EXPECT_EQ(Map.FindRef(FString(u"other")), 0);

    Map.FindOrAdd(FString(u"Count")) += 5;
    // The first FindOrAdd inserts "Count" with value 0 and the second finds it despite the case,
    // so the value reaches 10 and the stored key stays "Count".
    Map.FindOrAdd(FString(u"count")) += 5;
    EXPECT_EQ(Map[FString(u"COUNT")], 10);
    // FindKey searches by value and returns the key of the matching pair.
    ASSERT_NE(Map.FindKey(10), nullptr);
    EXPECT_TRUE(Map.FindKey(10)->Equals(FString(u"Count")));

    int32 Removed = 0;
    EXPECT_TRUE(Map.RemoveAndCopyValue(FString(u"KEY"), Removed));
    EXPECT_EQ(Removed, 2);
    EXPECT_FALSE(Map.Contains(FString(u"Key")));
    EXPECT_EQ(Map.Remove(FString(u"count")), 1);
    EXPECT_EQ(Map.Num(), 0);
}

TEST(Map, IteratesInIndexOrderAndOwnsItsValues) {
    {
        TMap<int32, FSetMapTracked> Map;
        Map.Add(3, FSetMapTracked(u"three"));
        Map.Add(1, FSetMapTracked(u"one"));
        Map.Emplace(2, u"two");
        // Adding key 1 again replaces its value in place, so iteration order by index stays 3, 1,
        // 2.
        Map.Add(1, FSetMapTracked(u"uno"));
        TArray<int32> Keys;
        for (const auto& Pair : Map) Keys.Add(Pair.Key);
        EXPECT_EQ(Keys, (TArray<int32>{3, 1, 2}));
        EXPECT_TRUE(Map.FindChecked(1).Text.Equals(FString(u"uno")));

        for (auto It = Map.CreateIterator(); It; ++It) {
            if (It.Key() == 3) It.RemoveCurrent();
        }
        TArray<int32> Remaining;
        Map.GenerateKeyArray(Remaining);
        EXPECT_EQ(Remaining, (TArray<int32>{1, 2}));
        TMap<int32, FSetMapTracked> Copy = Map;
        Copy.Add(9, FSetMapTracked(u"nine"));
        EXPECT_EQ(Copy.Num(), 3);
        TMap<int32, FSetMapTracked> Moved = std::move(Copy);
        // The removed value is returned as a temporary, which is destroyed before the next line
        // counts live values.
        EXPECT_EQ(Moved.FindAndRemoveChecked(9).Text, FString(u"nine"));
        // Four values live here: keys 1 and 2 in Map and their copies in Moved.
        EXPECT_EQ(FSetMapTracked::Live, 4);
    }
    // Once all three maps leave scope, every tracked value has been destroyed.
    EXPECT_EQ(FSetMapTracked::Live, 0);
}

TEST(MultiMap, KeepsSeveralValuesPerKey) {
    TMultiMap<FString, int32> Map;
    Map.Add(FString(u"a"), 1);
    Map.Add(FString(u"b"), 2);
    Map.Add(FString(u"A"), 3);
    Map.Add(FString(u"a"), 1);
    EXPECT_EQ(Map.Num(), 4);
    // Keys compare without case, so "a" and "A" count together, giving 3.
    EXPECT_EQ(Map.Num(FString(u"a")), 3);
    EXPECT_EQ(Map.Num(FString(u"c")), 0);
    const TMultiMap<FString, int32>& ConstMap = Map;
    EXPECT_EQ(ConstMap.Num(FString(u"b")), 1);

    TArray<int32> Values;
    Map.MultiFind(FString(u"a"), Values);
    EXPECT_EQ(Values, (TArray<int32>{1, 3, 1})) << "most recently added first";
    Values.Empty();
    Map.MultiFind(FString(u"a"), Values, true);
    EXPECT_EQ(Values, (TArray<int32>{1, 3, 1}));
    Map.Add(FString(u"a"), 4);
    Values.Empty();
    Map.MultiFind(FString(u"a"), Values, true);
    // With true, values come back in the order they were added, 1, 3, 1, 4.
    EXPECT_EQ(Values, (TArray<int32>{1, 3, 1, 4}));

    // AddUnique adds nothing when an equal pair already exists, so both calls return the same
    // result and Num stays 5.
    EXPECT_EQ(Map.AddUnique(FString(u"a"), 3), Map.AddUnique(FString(u"A"), 3));
    EXPECT_EQ(Map.Num(), 5);
    ASSERT_NE(Map.FindPair(FString(u"a"), 4), nullptr);
    // Remove with a value deletes every matching pair, here both (a, 1) entries, while
    // RemoveSingle deletes just one.
    EXPECT_EQ(Map.Remove(FString(u"a"), 1), 2);
    EXPECT_EQ(Map.RemoveSingle(FString(u"a"), 3), 1);
    EXPECT_EQ(Map.Num(FString(u"a")), 1);
    EXPECT_EQ(Map.Remove(FString(u"a")), 1);
    EXPECT_EQ(Map.Num(), 1);
}

TEST(MapDeathTest, MissingKeyInFindCheckedIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TMap<int32, int32> Map;
    Map.Add(1, 2);
    // FindChecked on a missing key fails an assertion, and the child process must exit with code 3
    // after printing "Assertion failed".
    EXPECT_EXIT(Map.FindChecked(7), ::testing::ExitedWithCode(3), "Assertion failed");
}
