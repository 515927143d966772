/*
 * Tests the array property over native TArrays of int32 test elements: layout, copying,
 * comparison, loading and refusal of bad counts. The inner element kind is a UTestProperty, and
 * its counters (DestroyCalls, LastCopyCount, IdenticalCalls) show which per-element work the array
 * did. Each array lives in its own holder struct, which is linked before use.
 */
#include "ReflectionTestHelpers.h"

#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/ArrayProperty.h"

using namespace ReflectionTest;

namespace {

class ArrayPropertyTest : public ReflectionTestBase {
protected:
    // An array of int32 test elements inside Owner.
    UArrayProperty* AddArrayProperty(UStruct* Owner, const TCHAR* Name, uint64 InnerFlags = CPF_None) {
        UArrayProperty* Array = new UArrayProperty(EC_CppProperty, CompoundPropertyClasses().ArrayProperty,
                                                   FName(Name), Owner, 0, CPF_None);
        Owned.Add(Array);
        Owned.Add(new UTestProperty(M->IntProperty, u"Inner", Array, InnerFlags));
        return Array;
    }
    UArrayProperty* LinkedArray(uint64 InnerFlags = CPF_None) {
        // The counter gives every holder a distinct name, such as Holder0 and Holder1, so two
        // arrays made in one test live in separate structs.
        const FString Name = FString::Printf(u"Holder%d", HolderCount++);
        UScriptStruct* Holder = MakeStruct<UScriptStruct>(M->ScriptStruct, *Name);
        UArrayProperty* Array = AddArrayProperty(Holder, u"Values", InnerFlags);
        Holder->LinkProperties(true);
        return Array;
    }
    UTestProperty* InnerOf(UArrayProperty* Array) { return static_cast<UTestProperty*>(Array->Inner); }
    int32 HolderCount = 0;
};

} // namespace

TEST_F(ArrayPropertyTest, LayoutIsTheNativeArrays) {
    UScriptStruct* Holder = MakeStruct<UScriptStruct>(M->ScriptStruct, u"Holder");
    UArrayProperty* Array = AddArrayProperty(Holder, u"Values");
    AddProperty(Holder, u"Before", CPF_None, 1, 1);
    Holder->LinkProperties(true);
    // 16 bytes are a TArray's data pointer plus its two int32 counts.
    EXPECT_EQ(Array->ElementSize, 16);
    EXPECT_EQ(Array->Offset, 8);
    EXPECT_EQ(Array->Inner->Offset, 0);
    EXPECT_EQ(Array->Inner->GetOuter(), Array);
    EXPECT_EQ(Array->PropertyFlags & CPF_ComputedFlags, uint64(CPF_ZeroConstructor));
    EXPECT_TRUE(Array->PassesCPPArgumentByReference());

    // Values made by the property are ordinary TArrays and the other way round.
    TArray<int32> Native = {1, 2, 3};
    TArray<int32> Copied;
    Array->CopyValues(&Copied, &Native, 1);
    ASSERT_EQ(Copied.Num(), 3);
    // Copying went through the element kind, which turns 3 into 1003. Max is 3, so the copy
    // allocated exactly the source's count.
    EXPECT_EQ(Copied[2], 1003);
    EXPECT_EQ(Copied.Max(), 3);
    Copied.Add(4);  // native growth from a block the property allocated
    EXPECT_EQ(Copied.Num(), 4);
    FScriptArrayHelper Helper(Array->Inner, &Native);
    Helper.AddValues(1);
    EXPECT_EQ(Native.Num(), 4);
    // The new element was built by the kind's constructor, which gives 7 here.
    EXPECT_EQ(Native[3], 7);  // constructed by the element kind
    // Traced with the shared rule: 4 + 4*3/8 + 16 = 4 + 1 + 16 = 21.
    EXPECT_EQ(Native.Max(), 4 + 4 * 3 / 8 + 16);  // the shared growth rule
}

TEST_F(ArrayPropertyTest, CopyReplacesTheDestinationAndReleasesStorageForAnEmptySource) {
    UArrayProperty* Array = LinkedArray();
    TArray<int32> Dest = {9, 9, 9, 9};
    TArray<int32> Empty;
    // An empty source destroys all four destination elements and frees the block, so Max drops to
    // 0.
    Array->CopyValues(&Dest, &Empty, 1);
    EXPECT_EQ(Dest.Num(), 0);
    EXPECT_EQ(Dest.Max(), 0);
    EXPECT_EQ(InnerOf(Array)->DestroyCalls, 4);

    // Plain elements are copied as one block, not through the kind.
    UArrayProperty* Plain = LinkedArray(CPF_IsPlainOldData | CPF_NoDestructor | CPF_ZeroConstructor);
    const TArray<int32> Source = {5, 6};
    Plain->CopyValues(&Dest, &Source, 1);
    EXPECT_EQ(Dest, Source);
    // With plain-data flags on the inner property, the kind's copy is never called; the bytes are
    // moved in one block.
    EXPECT_EQ(InnerOf(Plain)->LastCopyCount, 0);
}

TEST_F(ArrayPropertyTest, Comparison) {
    UArrayProperty* Array = LinkedArray();
    const TArray<int32> Empty;
    const TArray<int32> A = {1, 2};
    TArray<int32> B = {1, 2};
    // A null second operand counts as an empty array, so Empty matches it and A does not.
    EXPECT_TRUE(Array->Identical(&Empty, nullptr));
    EXPECT_FALSE(Array->Identical(&A, nullptr));
    EXPECT_TRUE(Array->Identical(&A, &B));
    B[1] = 3;
    EXPECT_FALSE(Array->Identical(&A, &B));
    B.Pop();
    InnerOf(Array)->IdenticalCalls = 0;
    EXPECT_FALSE(Array->Identical(&A, &B));
    EXPECT_EQ(InnerOf(Array)->IdenticalCalls, 0);  // counts differ: no element compared
}

TEST_F(ArrayPropertyTest, LoadingReplacesElementsAndSizesStorageExactly) {
    UArrayProperty* Array = LinkedArray();
    TArray<int32> Saved = {10, 20, 30};
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Array->SerializeItem(Writer, &Saved, nullptr);
    // 16 bytes are the int32 count 3 followed by three int32 elements.
    EXPECT_EQ(Bytes.Num(), 16);

    TArray<int32> Loaded = {1, 2, 3, 4, 5};
    FMemoryReader Reader(Bytes);
    Array->SerializeItem(Reader, &Loaded, nullptr);
    // All five old elements are destroyed before loading, and the storage is then sized to exactly
    // the loaded count of 3.
    EXPECT_EQ(InnerOf(Array)->DestroyCalls, 5);
    EXPECT_EQ(Loaded, Saved);
    EXPECT_EQ(Loaded.Max(), 3);
}

TEST_F(ArrayPropertyTest, LoadingRefusesCountsTheDataCannotHold) {
    UArrayProperty* Array = LinkedArray();
    // A count of -1 is negative, and 1000000 elements cannot fit in a stream that holds only the
    // count. In both cases the reader's error is set and the array is left empty.
    for (int32 Count : {-1, 1000000}) {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        Writer << Count;
        TArray<int32> Loaded = {1, 2};
        FMemoryReader Reader(Bytes);
        Array->SerializeItem(Reader, &Loaded, nullptr);
        EXPECT_TRUE(Reader.IsError()) << Count;
        EXPECT_EQ(Loaded.Num(), 0) << Count;
    }
}

TEST_F(ArrayPropertyTest, TypeReferencesAndNetwork) {
    UArrayProperty* Array = LinkedArray();
    UArrayProperty* Other = LinkedArray();
    EXPECT_TRUE(Array->IsSameType(Other));
    EXPECT_FALSE(Array->IsSameType(Array->Inner));
    EXPECT_FALSE(Array->HoldsObjectReference());
    // The array reports holding object references exactly when its inner property does.
    InnerOf(Array)->bHoldsReference = true;
    EXPECT_TRUE(Array->HoldsObjectReference());
    TArray<int32> Value;
    FArchive Ar;
    // Network serialization of an array stops the process with this message.
    EXPECT_DEATH(Array->SerializeItemForNetwork(Ar, nullptr, &Value), "Deprecated code path");
}
