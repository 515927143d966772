/*
 * Checks the generic array natives, which change an array through its reflected UArrayProperty
 * instead of a typed TArray. Each test looks up the property of one member of
 * FArrayLibraryTestArrays and passes it together with that member's address, so the natives copy,
 * compare, construct and destroy elements by element type, as they do for scripts. The cases cover
 * int, string and vector elements, null arrays, out-of-range indices, appending an array to
 * itself, shuffling and filtering actors.
 */
#include "ScriptLibraries/DeroreArrayLibrary.h"

#include "Actors/Actor.h"
#include "EngineObjectSystemForTests.h"
#include "UObject/ArrayProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/Package.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"

#include <gtest/gtest.h>

// Arrays of a plain, a destructible and a struct element type, described to reflection so the
// natives see them as scripts do.
struct FArrayLibraryTestArrays {
    TArray<int32> Ints;
    TArray<FString> Strings;
    TArray<FVector> Vectors;
};
// The property names registered here are the strings that Property() looks up, so renaming one
// needs the same change in the tests.
DECLARE_SCRIPT_STRUCT(FArrayLibraryTestArrays)
IMPLEMENT_SCRIPT_STRUCT(FArrayLibraryTestArrays, u"/Script/EngineTests", SF_NoFlags) {
    Builder.Property(u"Ints", &FArrayLibraryTestArrays::Ints);
    Builder.Property(u"Strings", &FArrayLibraryTestArrays::Strings);
    Builder.Property(u"Vectors", &FArrayLibraryTestArrays::Vectors);
}

namespace {

using ArrayLib = UDeroreArrayLibrary;

// gtest builds a new fixture for each test, so every test starts with three empty arrays.
class ArrayLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { StartObjectSystemForEngineTests(); }
    // The cast is a static_cast and is not checked, so the name must be one of the three array
    // properties registered above.
    static const UArrayProperty* Property(const TCHAR* Name) {
        return static_cast<const UArrayProperty*>(TNativeStructOf<FArrayLibraryTestArrays>::Get()->FindPropertyNamed(FName(Name)));
    }
    FArrayLibraryTestArrays Arrays;
};

} // namespace

// Trace: Add 7 gives [7] at index 0; AddUnique 7 gives -1 because 7 is already there; AddUnique 9
// gives index 1. Insert at 2, which equals the count, appends 5. Insert at 4 is past the count and
// does nothing. Insert at 0 prepends 5, which gives [5,7,9,5].
TEST_F(ArrayLibraryTest, AddInsertAndSetGrowOnlyWhereTheIndexAllows) {
    const UArrayProperty* Ints = Property(u"Ints");
    const int32 Seven = 7, Nine = 9, Five = 5;
    EXPECT_EQ(ArrayLib::GenericArray_Add(&Arrays.Ints, Ints, &Seven), 0);
    EXPECT_EQ(ArrayLib::GenericArray_AddUnique(&Arrays.Ints, Ints, &Seven), -1);
    EXPECT_EQ(ArrayLib::GenericArray_AddUnique(&Arrays.Ints, Ints, &Nine), 1);
    ArrayLib::GenericArray_Insert(&Arrays.Ints, Ints, &Five, 2);  // Index = count appends
    ArrayLib::GenericArray_Insert(&Arrays.Ints, Ints, &Five, 4);  // beyond the count: nothing
    ArrayLib::GenericArray_Insert(&Arrays.Ints, Ints, &Five, 0);
    EXPECT_EQ(Arrays.Ints, (TArray<int32>{5, 7, 9, 5}));

    // Set at 6 without growing leaves the four elements alone. With growing, indices 4 and 5 are
    // padded with zeros before the 9. A negative index is ignored even when growing is allowed.
    // Find returns the first 9, at index 2, not the one at index 6.
    ArrayLib::GenericArray_Set(&Arrays.Ints, Ints, 6, &Nine, false);
    EXPECT_EQ(Arrays.Ints.Num(), 4);
    ArrayLib::GenericArray_Set(&Arrays.Ints, Ints, 6, &Nine, true);
    EXPECT_EQ(Arrays.Ints, (TArray<int32>{5, 7, 9, 5, 0, 0, 9}));
    ArrayLib::GenericArray_Set(&Arrays.Ints, Ints, -1, &Nine, true);
    EXPECT_EQ(Arrays.Ints.Num(), 7);
    EXPECT_EQ(ArrayLib::GenericArray_LastIndex(&Arrays.Ints, Ints), 6);
    EXPECT_EQ(ArrayLib::GenericArray_Find(&Arrays.Ints, Ints, &Nine), 2);

    // A null array is tolerated by every native.
    EXPECT_EQ(ArrayLib::GenericArray_Add(nullptr, Ints, &Seven), -1);
    EXPECT_EQ(ArrayLib::GenericArray_Length(nullptr, Ints), 0);
    EXPECT_EQ(ArrayLib::GenericArray_LastIndex(nullptr, Ints), -1);
    EXPECT_FALSE(ArrayLib::GenericArray_RemoveItem(nullptr, Ints, &Seven));
}

// RemoveItem removes all three 1s in a single call. Indices 1 and -1 are out of range for the one
// remaining element, so those removals do nothing.
TEST_F(ArrayLibraryTest, RemoveItemTakesEveryOccurrenceAndOutOfRangeIndicesAreIgnored) {
    const UArrayProperty* Ints = Property(u"Ints");
    Arrays.Ints = {1, 2, 1, 1};
    const int32 One = 1, Three = 3;
    EXPECT_TRUE(ArrayLib::GenericArray_RemoveItem(&Arrays.Ints, Ints, &One));
    EXPECT_EQ(Arrays.Ints, (TArray<int32>{2}));
    EXPECT_FALSE(ArrayLib::GenericArray_RemoveItem(&Arrays.Ints, Ints, &Three));
    ArrayLib::GenericArray_Remove(&Arrays.Ints, Ints, 1);
    ArrayLib::GenericArray_Remove(&Arrays.Ints, Ints, -1);
    EXPECT_EQ(Arrays.Ints, (TArray<int32>{2}));
    ArrayLib::GenericArray_Remove(&Arrays.Ints, Ints, 0);
    EXPECT_EQ(Arrays.Ints.Num(), 0);

    int32 Item = 42;
    Arrays.Ints = {4, 5};
    // An out-of-range index writes a default value into the item, so the old 42 does not survive.
    // It does not wrap around to the last element either.
    ArrayLib::GenericArray_Get(&Arrays.Ints, Ints, -1, &Item);
    EXPECT_EQ(Item, 0);  // a reset item, not the last element
    ArrayLib::GenericArray_Get(&Arrays.Ints, Ints, 1, &Item);
    EXPECT_EQ(Item, 5);
}

// Strings own heap storage, so these calls check that elements are constructed, copied and
// destroyed by type rather than moved as raw bytes.
TEST_F(ArrayLibraryTest, StringElementsAreCopiedResizedAndDestroyed) {
    const UArrayProperty* Strings = Property(u"Strings");
    const FString Door(u"door"), Key(u"key");
    ArrayLib::GenericArray_Add(&Arrays.Strings, Strings, &Door);
    ArrayLib::GenericArray_Insert(&Arrays.Strings, Strings, &Key, 0);
    EXPECT_EQ(Arrays.Strings, (TArray<FString>{u"key", u"door"}));
    EXPECT_EQ(ArrayLib::GenericArray_Find(&Arrays.Strings, Strings, &Door), 1);
    // Growing to 4 adds default empty strings. A negative size is ignored, so the count stays at
    // 4.
    ArrayLib::GenericArray_Resize(&Arrays.Strings, Strings, 4);
    EXPECT_EQ(Arrays.Strings, (TArray<FString>{u"key", u"door", u"", u""}));
    ArrayLib::GenericArray_Resize(&Arrays.Strings, Strings, -1);
    EXPECT_EQ(Arrays.Strings.Num(), 4);

    // An out-of-range get empties a string item that held text (and does not leak it).
    FString Item(u"stale text that owns storage");
    ArrayLib::GenericArray_Get(&Arrays.Strings, Strings, 9, &Item);
    EXPECT_TRUE(Item.IsEmpty());
    ArrayLib::GenericArray_Get(&Arrays.Strings, Strings, 0, &Item);
    EXPECT_EQ(Item, FString(u"key"));

    TArray<FString> Source = {u"lamp"};
    ArrayLib::GenericArray_Append(&Arrays.Strings, Strings, &Source, Strings);
    EXPECT_EQ(Arrays.Strings.Last(), FString(u"lamp"));
    // Appending the array to itself doubles 5 elements to 10, and index 5 holds a copy of index 0.
    // The source is therefore read as it was before the array grew.
    ArrayLib::GenericArray_Append(&Arrays.Strings, Strings, &Arrays.Strings, Strings);
    EXPECT_EQ(Arrays.Strings.Num(), 10);
    EXPECT_EQ(Arrays.Strings[5], FString(u"key"));
    ArrayLib::GenericArray_Resize(&Arrays.Strings, Strings, 0);
    EXPECT_EQ(Arrays.Strings.Num(), 0);
    Arrays.Strings.Add(u"again");
    // Clear frees the storage as well as the elements, so Max() drops to 0. Resizing to 0 only
    // checks the count.
    ArrayLib::GenericArray_Clear(&Arrays.Strings, Strings);
    EXPECT_EQ(Arrays.Strings.Num(), 0);
    EXPECT_EQ(Arrays.Strings.Max(), 0);
}

TEST_F(ArrayLibraryTest, StructElementsAndShuffleKeepEveryElement) {
    const UArrayProperty* Vectors = Property(u"Vectors");
    const FVector Up(0, 0, 1);
    // Setting index 2 with growing allowed on an empty array pads indices 0 and 1 with zero
    // vectors.
    ArrayLib::GenericArray_Set(&Arrays.Vectors, Vectors, 2, &Up, true);
    EXPECT_EQ(Arrays.Vectors, (TArray<FVector>{FVector(0, 0, 0), FVector(0, 0, 0), Up}));
    EXPECT_EQ(ArrayLib::GenericArray_Find(&Arrays.Vectors, Vectors, &Up), 2);

    const UArrayProperty* Ints = Property(u"Ints");
    Arrays.Ints = {1, 2, 3, 4, 5, 6, 7, 8};
    // Only the contents are checked after the shuffle: sorting must give back the same eight
    // values. No particular order is expected.
    ArrayLib::GenericArray_Shuffle(&Arrays.Ints, Ints);
    TArray<int32> Sorted = Arrays.Ints;
    Sorted.Sort();
    EXPECT_EQ(Sorted, (TArray<int32>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Filtered starts with one element and ends with two, so FilterArray replaces the output rather
// than appending to it. The null entry is dropped.
TEST_F(ArrayLibraryTest, FilterArrayKeepsActorsOfTheClassAndRefusesOtherClasses) {
    AActor* Actor = NewObject<AActor>(GetTransientPackageObject());
    TArray<AActor*> Filtered = {Actor};
    ArrayLib::FilterArray({Actor, nullptr, Actor}, AActor::StaticClass(), Filtered);
    EXPECT_EQ(Filtered, (TArray<AActor*>{Actor, Actor}));
    // Filtering by UObject returns nothing even though an actor is a UObject. Null returns nothing
    // too.
    ArrayLib::FilterArray({Actor}, UObject::StaticClass(), Filtered);
    EXPECT_EQ(Filtered.Num(), 0);
    ArrayLib::FilterArray({Actor}, nullptr, Filtered);
    EXPECT_EQ(Filtered.Num(), 0);
}
