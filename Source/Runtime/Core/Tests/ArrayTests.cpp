/*
 * Exercises TArray through gtest: the slack rule that sizes its storage, exact capacity control,
 * ordered and swap-based insertion and removal, searching, iteration, sorting and fatal bounds
 * checks. Two helper types make misbehaviour visible. FTracked keeps a live-instance count that
 * must return to zero, and FSelfPointing checks in its destructor that it was never moved
 * byte-wise. Iota builds 0..Count-1 as the starting array for several cases. The tests are
 * independent except for FTracked::Live, which must balance to zero by the end of its scope.
 */
#include "Containers/Array.h"
#include "Containers/String.h"
#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Counts live instances so that leaks and double destruction show up as a non-zero balance.
struct FTracked {
    // Shared by every FTracked: each constructor adds one and the destructor subtracts one, so a
    // balance of zero after all arrays are gone means every construction was matched by exactly
    // one destruction.
    static inline int32 Live = 0;
    int32 Value = 0;
    FTracked() { ++Live; }
    FTracked(int32 InValue) : Value(InValue) { ++Live; }
    FTracked(const FTracked& Other) : Value(Other.Value) { ++Live; }
    // Marks the source with -1 so a moved-from value is distinguishable, while the source still
    // counts as live until it is destroyed.
    FTracked(FTracked&& Other) noexcept : Value(Other.Value) { ++Live; Other.Value = -1; }
    // Assignment changes no count because it reuses an object that is already live.
    FTracked& operator=(const FTracked&) = default;
    FTracked& operator=(FTracked&&) = default;
    ~FTracked() { --Live; }
    bool operator==(const FTracked& Other) const { return Value == Other.Value; }
};

// Stores its own address: moving its bytes elsewhere breaks it, so the array must move it with
// its constructor.
struct FSelfPointing {
    // Set to this by both constructors and left alone by assignment, so it names the object's own
    // address.
    FSelfPointing* Self;
    int32 Value;
    FSelfPointing(int32 InValue = 0) : Self(this), Value(InValue) {}
    // No move constructor is declared, so any move falls back to this copy, which re-points Self
    // at the new object.
    FSelfPointing(const FSelfPointing& Other) : Self(this), Value(Other.Value) {}
    FSelfPointing& operator=(const FSelfPointing& Other) {
        Value = Other.Value;
        return *this;
    }
    // A relocation done by copying bytes would leave Self pointing at the old address, and this
    // check fails when that copy is destroyed.
    ~FSelfPointing() { EXPECT_EQ(Self, this); }
    bool operator==(const FSelfPointing& Other) const { return Value == Other.Value; }
};
// Keeps the array off any byte-wise relocation path for this type, so the tests below exercise
// constructor-based moves.
static_assert(!TIsTriviallyRelocatable_V<FSelfPointing>);

// Returns 0, 1, ..., Count - 1, or an empty array when Count is 0 or less.
TArray<int32> Iota(int32 Count) {
    TArray<int32> Result;
    for (int32 Index = 0; Index < Count; ++Index) Result.Add(Index);
    return Result;
}

} // namespace

TEST(ArraySlack, FollowsTheGrowthAndShrinkRule) {
    // Each row holds the wanted count, the slots already allocated, the element size in bytes and
    // the capacity CalculateArraySlack must return.
    struct FCase {
        int32 Wanted;
        int32 Allocated;
        SIZE_T Bytes;
        int32 Expected;
    };
    // Growth from nothing gives 4 slots for up to 4 elements; beyond that it gives Wanted + Wanted
    // * 3 / 8 + 16, so 100 becomes 100 + 37 + 16 = 153. The block is kept for 10 free of 20 slots
    // or for 1000 free 8-byte slots, but not for 90 free of 100 slots or for 1000 free 32-byte
    // slots. Asking for 0 frees everything, and results clamp at the largest int32.
    const FCase Cases[] = {
        {3, 0, 8, 4},       {5, 0, 8, 22},     {100, 40, 8, 153},   {0, 10, 4, 0},
        {10, 100, 4, 10},   {10, 20, 4, 20},   {15, 20, 4, 20},     {1, 64, 4, 64},
        {0, 64, 4, 0},      {3000, 4000, 8, 4000}, {3000, 4000, 32, 3000}, {2000000000, 1000, 4, 2147483647},
        {4, 0, 4, 4},       {0, 0, 4, 0},      {2147483647, 2147483600, 1, 2147483647},
    };
    for (const FCase& Case : Cases) {
        EXPECT_EQ(CalculateArraySlack(Case.Wanted, Case.Allocated, Case.Bytes), Case.Expected)
            << Case.Wanted << ", " << Case.Allocated << ", " << Case.Bytes;
    }
}

TEST(Array, GrowsAndShrinksItsCapacityByTheSlackRule) {
    TArray<int32> Array;
    EXPECT_EQ(Array.Max(), 0);
    EXPECT_EQ(Array.GetData(), nullptr);
    // The first allocation holds 4 elements, matching the {3, 0, 8, 4} and {4, 0, 4, 4} rows.
    Array.Add(1);
    EXPECT_EQ(Array.Max(), 4);
    for (int32 Value = 2; Value <= 5; ++Value) Array.Add(Value);
    EXPECT_EQ(Array.Max(), 22); // 5 + 5 * 3 / 8 + 16
    // Returns the index of the first new element, 5; the 22 elements still fit the 22 slots, so
    // nothing is reallocated.
    EXPECT_EQ(Array.AddUninitialized(17), 5);
    EXPECT_EQ(Array.Max(), 22);
    // The 23rd element overflows, so capacity becomes 23 + 23 * 3 / 8 + 16 = 23 + 8 + 16 = 47.
    Array.Add(0);
    EXPECT_EQ(Array.Max(), 23 + 8 + 16);

    // 47 slots of 4 bytes: removals keep the block while at most 64 slots would be free.
    Array.RemoveAt(0, 20);
    // Removing 20 of 23 leaves 3 elements and 44 free slots, within the limit, so the block stays.
    EXPECT_EQ(Array.Num(), 3);
    EXPECT_EQ(Array.Max(), 47);
    // The false argument asks for no shrinking, so capacity stays 47 even though the array is now
    // empty.
    Array.RemoveAt(0, 3, false);
    EXPECT_EQ(Array.Max(), 47);
    Array.AddZeroed(2);
    // With the default argument, removing down to zero elements releases the block entirely.
    Array.RemoveAt(0, 2);
    EXPECT_EQ(Array.Max(), 0) << "an emptied array gives its storage back";
    EXPECT_EQ(Array.GetData(), nullptr);
}

TEST(Array, EmptyResetReserveAndShrinkSetTheCapacityExactly) {
    TArray<int32> Array = Iota(10);
    // Empty with a slack argument drops all elements but leaves exactly that many slots.
    Array.Empty(7);
    EXPECT_EQ(Array.Num(), 0);
    EXPECT_EQ(Array.Max(), 7);
    Array.Append({1, 2, 3});
    // Reset drops the elements but keeps the current capacity.
    Array.Reset();
    EXPECT_EQ(Array.Num(), 0);
    EXPECT_EQ(Array.Max(), 7);
    Array.Reserve(100);
    EXPECT_EQ(Array.Max(), 100);
    // Reserve only grows, so a smaller request leaves the capacity alone.
    Array.Reserve(10);
    EXPECT_EQ(Array.Max(), 100);
    Array.Add(5);
    // Shrink trims the capacity to the element count, here 1.
    Array.Shrink();
    EXPECT_EQ(Array.Max(), 1);
    Array.Empty();
    EXPECT_EQ(Array.Max(), 0);
    EXPECT_EQ(Array.GetData(), nullptr);

    const TArray<int32> Source = Iota(30);
    TArray<int32> Copy;
    Copy.Reserve(200);
    // Copy assignment sizes the storage to the source and discards the 200 reserved slots.
    Copy = Source;
    EXPECT_EQ(Copy.Max(), 30) << "a copy has no slack";
    EXPECT_EQ(Copy, Source);
}

TEST(Array, InsertAndRemoveKeepOrderWhileSwapVariantsFillFromTheEnd) {
    TArray<int32> Array = {0, 1, 2, 3, 4, 5};
    // Inserting at index 2 shifts 2 and everything after it right, giving {0, 1, 9, 2, 3, 4, 5}.
    Array.Insert(9, 2);
    Array.Insert({7, 8}, 0);
    EXPECT_EQ(Array, (TArray<int32>{7, 8, 0, 1, 9, 2, 3, 4, 5}));
    Array.RemoveAt(1, 3);
    EXPECT_EQ(Array, (TArray<int32>{7, 9, 2, 3, 4, 5}));
    // The last element, 5, fills the hole at index 1 instead of the tail shifting left.
    Array.RemoveAtSwap(1);
    EXPECT_EQ(Array, (TArray<int32>{7, 5, 2, 3, 4}));
    // Removes 7 and 5 and moves the last two values, 3 and 4, into their place.
    Array.RemoveAtSwap(0, 2);
    EXPECT_EQ(Array, (TArray<int32>{3, 4, 2}));
    // Inserts the two elements starting at index 1, {4, 2}, at index 0. The source points into the
    // storage the insertion shifts, and the result shows the original values were used.
    Array.Insert(Array.GetData() + 1, 2, 0); // a part of the array into itself
    EXPECT_EQ(Array, (TArray<int32>{4, 2, 3, 4, 2}));
    // Appending the array to itself doubles it while the source is the array being grown.
    Array.Append(Array);
    EXPECT_EQ(Array, (TArray<int32>{4, 2, 3, 4, 2, 4, 2, 3, 4, 2}));
}

TEST(Array, RemoveDeletesEveryEqualElementKeepsOrderAndNeverShrinks) {
    TArray<FString> Names = {u"a", u"B", u"c", u"b", u"b", u"d", u"B"};
    // Remove is expected never to shrink, so the capacity taken here must hold afterwards.
    const int32 Max = Names.Max();
    // Matches indices 1, 3, 4 and 6.
    EXPECT_EQ(Names.Remove(FString(u"b")), 4) << "string equality ignores case";
    EXPECT_EQ(Names, (TArray<FString>{u"a", u"c", u"d"}));
    EXPECT_EQ(Names.Max(), Max);
    // Names[1] is "c", which Remove erases while still using it as the key; only that one element
    // goes.
    EXPECT_EQ(Names.Remove(Names[1]), 1) << "removing an element of the array itself";
    EXPECT_EQ(Names, (TArray<FString>{u"a", u"d"}));

    TArray<int32> Numbers = Iota(10);
    // 0, 3, 6 and 9 match, so 4 are removed and the rest keep their order.
    EXPECT_EQ(Numbers.RemoveAll([](int32 Value) { return Value % 3 == 0; }), 4);
    EXPECT_EQ(Numbers, (TArray<int32>{1, 2, 4, 5, 7, 8}));
    // RemoveSingle erases only the first match and returns 0 once none is left.
    EXPECT_EQ(Numbers.RemoveSingle(4), 1);
    EXPECT_EQ(Numbers.RemoveSingle(4), 0);
    // The array is {1, 2, 5, 7, 8} here; removing the 1 at index 0 moves the last value, 8, into
    // its slot.
    EXPECT_EQ(Numbers.RemoveSwap(1), 1);
    EXPECT_EQ(Numbers, (TArray<int32>{8, 2, 5, 7}));
}

TEST(Array, GrowthRelocatesValuesThatCannotBeMovedByteWise) {
    TArray<FSelfPointing> Array;
    // Growing to 100 elements reallocates several times, each time moving every element through
    // the copy constructor.
    for (int32 Value = 0; Value < 100; ++Value) Array.Emplace(Value);
    Array.Insert(FSelfPointing(-1), 3);
    Array.RemoveAt(10, 20);
    Array.RemoveAtSwap(0);
    Array.RemoveAll([](const FSelfPointing& Item) { return Item.Value % 2 == 0; });
    Array.Add(Array[0]); // the argument lives in the array that grows
    // Every surviving element must still point at itself after the inserts, removals and final
    // growth.
    for (const FSelfPointing& Item : Array) EXPECT_EQ(Item.Self, &Item);
    EXPECT_EQ(Array.Last().Value, Array[0].Value);
    TArray<FSelfPointing> Copy = Array;
    for (const FSelfPointing& Item : Copy) EXPECT_EQ(Item.Self, &Item);
}

TEST(Array, ConstructsAndDestroysEachElementExactlyOnce) {
    {
        TArray<FTracked> Array;
        for (int32 Value = 0; Value < 50; ++Value) Array.Emplace(Value);
        // Both calls pass references into the array, which may reallocate during the call.
        Array.Add(Array[0]);
        Array.Insert(Array[5], 0);
        Array.RemoveAt(3, 5);
        Array.RemoveAtSwap(0, 3);
        Array.Remove(Array[2]);
        // The swap removal brings tail values to the front, and removing the value at index 2
        // leaves 47 last.
        EXPECT_EQ(Array.Pop().Value, 47);
        TArray<FTracked> Copy(Array);
        TArray<FTracked> Moved(std::move(Copy));
        Moved.Append(std::move(Array));
        // Shrinking to 10 destroys the extras, and growing to 200 default-constructs the new ones.
        Moved.SetNum(10);
        Moved.SetNum(200);
        // Init replaces the contents with four copies of the temporary; once the temporary dies at
        // the end of the statement, only those four are live.
        Moved.Init(FTracked(3), 4);
        EXPECT_EQ(FTracked::Live, 4);
    }
    // Leaving the scope destroys all three arrays, so any leaked or double-destroyed element
    // leaves a non-zero count.
    EXPECT_EQ(FTracked::Live, 0);
}

TEST(Array, SearchFunctions) {
    const TArray<int32> Array = {5, 3, 8, 3, 1};
    // Starts at a value other than INDEX_NONE so the failed Find is seen to overwrite it.
    int32 Index = -5;
    EXPECT_EQ(Array.Find(3), 1);
    EXPECT_EQ(Array.FindLast(3), 3);
    EXPECT_FALSE(Array.Find(7, Index));
    EXPECT_EQ(Index, INDEX_NONE);
    EXPECT_TRUE(Array.Contains(8));
    // 3 at index 1 is the first value under 4, and 8 at index 2 is the last value over 4.
    EXPECT_EQ(Array.IndexOfByPredicate([](int32 Value) { return Value < 4; }), 1);
    EXPECT_EQ(Array.FindLastByPredicate([](int32 Value) { return Value > 4; }), 2);
    ASSERT_NE(Array.FindByPredicate([](int32 Value) { return Value == 1; }), nullptr);
    EXPECT_EQ(Array.FindByKey(9), nullptr);
    EXPECT_EQ(Array.FilterByPredicate([](int32 Value) { return Value != 3; }), (TArray<int32>{5, 8, 1}));

    const TArray<FString> Names = {u"Alpha", u"Beta"};
    // FString comparisons ignore case, so "BETA" finds "Beta".
    EXPECT_EQ(Names.IndexOfByKey(u"BETA"), 1);
    EXPECT_TRUE(Names.Contains(u"alpha"));
}

TEST(Array, SetNumValueInitialisesAndIteratorsWalkAndRemove) {
    TArray<int32> Array;
    // SetNum on an empty int32 array value-initialises, so every new element is 0.
    Array.SetNum(5);
    for (int32 Value : Array) EXPECT_EQ(Value, 0);
    Array = {1, 2, 3, 4, 5, 6};
    for (auto It = Array.CreateIterator(); It; ++It) {
        // RemoveCurrent deletes while iterating, and the loop still reaches every even value.
        if (*It % 2 == 0) It.RemoveCurrent();
    }
    EXPECT_EQ(Array, (TArray<int32>{1, 3, 5}));
    EXPECT_EQ(Array.Last(), 5);
    // Last(2) counts back from the end: index Num() - 1 - 2 = 0, value 1.
    EXPECT_EQ(Array.Last(2), 1);
    // AddUnique returns the index of an existing equal element or of the newly added one. 3 is
    // found at 1, and 4 is appended at 3.
    EXPECT_EQ(Array.AddUnique(3), 1);
    EXPECT_EQ(Array.AddUnique(4), 3);
}

TEST(ArraySort, SortsLikeTheStandardLibraryAndStableSortKeepsEqualOrder) {
    // The fixed seed makes each run reproducible.
    std::mt19937 Random(1234);
    // Sizes cover zero, one, a few small counts and large arrays, and values below 50 give many
    // duplicates.
    for (int32 Count : {0, 1, 2, 7, 8, 9, 33, 1000, 5000}) {
        TArray<int32> Array;
        std::vector<int32> Expected;
        for (int32 Index = 0; Index < Count; ++Index) {
            const int32 Value = int32(Random() % 50);
            Array.Add(Value);
            Expected.push_back(Value);
        }
        Array.Sort();
        std::sort(Expected.begin(), Expected.end());
        ASSERT_TRUE(std::equal(Expected.begin(), Expected.end(), Array.begin(), Array.end())) << Count;

        // Sorting again with a greater-than predicate reverses the already sorted data.
        Array.Sort([](int32 A, int32 B) { return A > B; });
        ASSERT_TRUE(std::is_sorted(Array.begin(), Array.end(), [](int32 A, int32 B) { return A > B; }));
    }

    struct FItem {
        int32 Key;
        int32 Order;
    };
    TArray<FItem> Items;
    // Only seven keys for 3000 items forces long runs of equal keys, and Order records insertion
    // position to check stability.
    for (int32 Index = 0; Index < 3000; ++Index) Items.Add({int32(Random() % 7), Index});
    Items.StableSort([](const FItem& A, const FItem& B) { return A.Key < B.Key; });
    for (int32 Index = 1; Index < Items.Num(); ++Index) {
        const FItem& Prev = Items[Index - 1];
        const FItem& Item = Items[Index];
        // Each neighbouring pair must be ordered by key, and within a key by original position.
        ASSERT_TRUE(Prev.Key < Item.Key || (Prev.Key == Item.Key && Prev.Order < Item.Order)) << Index;
    }

    TArray<FString> Names = {u"delta", u"Alpha", u"charlie", u"Bravo"};
    Names.Sort();
    EXPECT_EQ(Names, (TArray<FString>{u"Alpha", u"Bravo", u"charlie", u"delta"})) << "strings order ignoring case";
}

TEST(ArrayDeathTest, IndexOutsideTheArrayIsFatal) {
    // The threadsafe style runs the death test in a freshly started copy of the test binary
    // instead of a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TArray<int32> Array = {1, 2, 3};
    // Index 3 is one past the end of three elements.
    EXPECT_EXIT(Array[3] = 0, ::testing::ExitedWithCode(3), "Assertion failed");
    // Removing two elements from index 2 would run one past the end.
    EXPECT_EXIT(Array.RemoveAt(2, 2), ::testing::ExitedWithCode(3), "Assertion failed");
    TArray<int32> Empty;
    EXPECT_EXIT(Empty.Pop(), ::testing::ExitedWithCode(3), "Assertion failed");
}
