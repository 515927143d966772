/*
 * Exercises the base property record through two kinds: UTestProperty from the shared helpers, and
 * UBareProperty, which adds nothing to UProperty. The tests cover how a property places itself in
 * its owner struct, how the value operations choose between the kind's own code and plain memory
 * work by the computed flags, and which flags the stored form keeps. They also check the base
 * bodies of the record's slots, and that calling a slot with no base body ends the process with a
 * message naming the slot.
 */
#include "ReflectionTestHelpers.h"

#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

using namespace ReflectionTest;

namespace {
class PropertyTest : public ReflectionTestBase {};

// The base record without a kind: only the slots with a base body are usable.
class UBareProperty : public UProperty {
public:
    using UProperty::UProperty;
};
} // namespace

// 9 bytes is rounded up to the 4-byte boundary 12, so the offset is 12. The value takes 4 * 3 = 12
// bytes, so the returned owner size is 12 + 12 = 24. Starting from 12, which is already aligned,
// gives the same result.
TEST_F(PropertyTest, PlacementAlignsAfterTheOwnersCurrentSize) {
    UStruct* S = MakeStruct(M->Struct, u"S");
    UTestProperty* P = AddProperty(S, u"P", CPF_None, 4, 4);
    P->ElementSize = 4;
    P->ArrayDim = 3;
    S->StructSize = 9;
    EXPECT_EQ(P->PlaceInOwner(), 24);
    EXPECT_EQ(P->Offset, 12);
    S->StructSize = 12;
    EXPECT_EQ(P->PlaceInOwner(), 24);
    EXPECT_EQ(P->Offset, 12);

    // Outside a struct a property starts at 0.
    UTestProperty* Loose = new UTestProperty(M->IntProperty, u"Loose", MakeStruct(M->Struct, u"Holder"), CPF_None);
    Owned.Add(Loose);
    // Moving the outer to the package leaves the property outside any struct, so PlaceInOwner puts
    // it at 0 and returns 0 + 4 * 1.
    Loose->SetNameAndOuter(Loose->GetFName(), Pkg);
    Loose->ElementSize = 4;
    EXPECT_EQ(Loose->PlaceInOwner(), 4);
    EXPECT_EQ(Loose->Offset, 0);

    int32 Container[8] = {0, 0, 0, 0, 10, 11, 12, 0};
    P->Offset = 16;
    // Offset 16 bytes is int32 index 4, and element 2 adds 8 bytes, which reaches index 6 and its
    // value 12.
    EXPECT_EQ(*P->ValueAddressIn<int32>(Container, 2), 12);
}

TEST_F(PropertyTest, ValueOperationsPickTheirPathFromTheComputedFlags) {
    UStruct* S = MakeStruct(M->Struct, u"S");
    UTestProperty* P = AddProperty(S, u"P");
    P->ElementSize = 4;
    P->ArrayDim = 2;

    int32 Value[3] = {5, 5, 99};
    // With no flags the kind's own initializer runs and writes 7. CPF_ZeroConstructor then makes
    // it zero-fill exactly ArrayDim * ElementSize bytes.
    P->InitializeElements(Value);
    EXPECT_EQ(Value[0], 7);
    P->PropertyFlags = CPF_ZeroConstructor;
    P->InitializeElements(Value);
    EXPECT_EQ(Value[0], 0);
    EXPECT_EQ(Value[1], 0);
    EXPECT_EQ(Value[2], 99);  // exactly ArrayDim elements

    P->DestroyElements(Value);
    EXPECT_EQ(P->DestroyCalls, 1);
    P->PropertyFlags = CPF_NoDestructor;
    // CPF_NoDestructor skips the kind's destroy, so the count stays at 1.
    P->DestroyElements(Value);
    EXPECT_EQ(P->DestroyCalls, 1);

    int32 Src[2] = {1, 2};
    int32 Dst[2] = {0, 0};
    P->PropertyFlags = CPF_None;
    P->CopyElements(Dst, Src);
    EXPECT_EQ(P->LastCopyCount, 2);
    // 1002 rather than 2 shows that the kind's copy ran for the second element.
    EXPECT_EQ(Dst[1], 1002);
    P->CopyOneElement(Dst, Src);
    EXPECT_EQ(P->LastCopyCount, 1);
    P->LastCopyCount = 0;
    // Copying a value onto its own address does nothing, so the kind's copy is never called.
    P->CopyOneElement(Dst, Dst);
    EXPECT_EQ(P->LastCopyCount, 0);
    P->PropertyFlags = CPF_IsPlainOldData;
    // Under CPF_IsPlainOldData the bytes are copied directly and the kind's copy is not called.
    P->CopyElements(Dst, Src);
    EXPECT_EQ(P->LastCopyCount, 0);
    EXPECT_EQ(Dst[0], 1);
    EXPECT_EQ(Dst[1], 2);
    // The interpreter's copies follow the same rule.
    int32 Script[2] = {0, 0};
    P->CopyAllToScriptMemory(Script, Src);
    EXPECT_EQ(Script[1], 2);

    int32 A[2] = {1, 2};
    int32 B[2] = {9, 2};
    EXPECT_FALSE(P->ElementsIdentical(A, B));
    // Both first elements differ (1 and 9), so only one kind-level comparison runs before the
    // result is known.
    EXPECT_EQ(P->IdenticalCalls, 1);  // stops at the first difference
    EXPECT_TRUE(P->ElementsIdentical(A, A));
    int32 Zero[2] = {0, 0};
    // A null second value compares equal to all-zero elements.
    EXPECT_TRUE(P->ElementsIdentical(Zero, nullptr));
}

TEST_F(PropertyTest, StoredFormLeavesOutComputedFlags) {
    UStruct* S = MakeStruct(M->Struct, u"S");
    UTestProperty* Saved = AddProperty(S, u"Saved", CPF_Edit | CPF_IsPlainOldData | CPF_ZeroConstructor | CPF_SaveGame);
    Saved->ArrayDim = 3;
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Saved->SerializeToArchive(Writer);
    // The object part (its tagged property list) comes first; ArrayDim follows it.
    TArray<uint8> ObjectPart;
    FMemoryWriter ObjectPartWriter(ObjectPart);
    Saved->UObject::SerializeToArchive(ObjectPartWriter);
    // The ArrayDim int32 takes 4 bytes after the object part, and the 8-byte flags follow it.
    const int32 FlagsAt = ObjectPart.Num() + 4;
    ASSERT_GE(Bytes.Num(), FlagsAt + 8);
    uint64 StoredFlags = 0;
    FMemoryOps::Memcpy(&StoredFlags, Bytes.GetData() + FlagsAt, 8);
    // The computed bits CPF_IsPlainOldData and CPF_ZeroConstructor are stripped on save, so only
    // the declared ones are stored.
    EXPECT_EQ(StoredFlags, uint64(CPF_Edit | CPF_SaveGame));
    EXPECT_TRUE(Saved->HasAllPropertyFlags(CPF_IsPlainOldData | CPF_ZeroConstructor));  // saving changes nothing

    // Loading replaces the stored bits and keeps the computed ones the loader already has.
    UTestProperty* Loaded = AddProperty(S, u"Loaded", CPF_NoDestructor | CPF_Net);
    Loaded->Offset = 44;
    Loaded->NextInDestructorLink = Saved;
    uint64 Forged = CPF_Config | CPF_IsPlainOldData;
    FMemoryOps::Memcpy(Bytes.GetData() + FlagsAt, &Forged, 8);
    FMemoryReader Reader(Bytes);
    // The stored bits are forged to Config|IsPlainOldData. The load keeps Config, drops the stored
    // IsPlainOldData and the old Net, and keeps the computed NoDestructor. It also resets Offset
    // and the destructor link for a later relink.
    Loaded->SerializeToArchive(Reader);
    EXPECT_EQ(Loaded->ArrayDim, 3);
    EXPECT_EQ(Loaded->PropertyFlags, uint64(CPF_Config | CPF_NoDestructor));
    EXPECT_EQ(Loaded->Offset, 0);
    EXPECT_EQ(Loaded->NextInDestructorLink, nullptr);
}

TEST_F(PropertyTest, BaseSlotsOfTheRecord) {
    UStruct* S = MakeStruct(M->Struct, u"S");
    auto* Bare = new UBareProperty(EC_CppProperty, M->IntProperty, FName(u"Bare"), S, 0, CPF_None);
    Owned.Add(Bare);
    FString Extended;
    // The base slot gives the macro kind PROPERTY and fills the extended type with the kind's
    // class name prefixed with U.
    EXPECT_EQ(Bare->GetCPPMacroKind(Extended), FString(u"PROPERTY"));
    EXPECT_EQ(Extended, FString(u"UIntProperty"));
    EXPECT_EQ(Bare->GetTypeName(), FName(u"IntProperty"));
    EXPECT_EQ(Bare->GetValueAlignment(), 1);
    EXPECT_EQ(Bare->GetValueHash(nullptr), 0u);
    EXPECT_FALSE(Bare->HoldsObjectReference());
    EXPECT_FALSE(Bare->PassesCPPArgumentByReference());

    UTestProperty* SameKind = AddProperty(S, u"SameKind");
    auto* OtherKind = new UBareProperty(EC_CppProperty, M->ObjectProperty, FName(u"OtherKind"), S, 0, CPF_None);
    Owned.Add(OtherKind);
    // IsSameType compares the kinds' classes, so a UTestProperty of the IntProperty kind matches.
    // A different kind or null does not.
    EXPECT_TRUE(Bare->IsSameType(SameKind));
    EXPECT_FALSE(Bare->IsSameType(OtherKind));
    EXPECT_FALSE(Bare->IsSameType(nullptr));

    // Network serialization goes through the kind's item serialization and reports success.
    int32 Value = 5;
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    EXPECT_TRUE(SameKind->SerializeItemForNetwork(Writer, nullptr, &Value));
    EXPECT_EQ(SameKind->SerializeCalls, 1);
    // The four bytes are the int32 that SerializeItem wrote.
    EXPECT_EQ(Bytes.Num(), 4);
}

TEST_F(PropertyTest, SlotsWithoutABaseBodyAreFatal) {
    UStruct* S = MakeStruct(M->Struct, u"S");
    auto* Bare = new UBareProperty(EC_CppProperty, M->IntProperty, FName(u"Bare"), S, 0, CPF_None);
    Owned.Add(Bare);
    int32 Value = 0;
    FArchive Ar;
    FString Text;
    // Each call aborts the process with a message naming the unimplemented slot, so each one is
    // checked in its own death test.
    EXPECT_DEATH(Bare->GetCPPType(), "Pure virtual not implemented \\(UProperty::GetCPPType\\)");
    EXPECT_DEATH(Bare->GetCPPTypeForwardDeclaration(), "UProperty::GetCPPTypeForwardDeclaration");
    EXPECT_DEATH(Bare->Identical(&Value, &Value), "UProperty::Identical");
    EXPECT_DEATH(Bare->SerializeItem(Ar, &Value, nullptr), "UProperty::SerializeItem");
    EXPECT_DEATH(Bare->ExportTextItem(Text, &Value, nullptr, nullptr, 0), "UProperty::ExportTextItem");
    EXPECT_DEATH(Bare->ImportText(u"1", &Value, 0, nullptr), "UProperty::ImportText");
}
