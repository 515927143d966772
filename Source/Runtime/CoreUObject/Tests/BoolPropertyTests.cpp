/*
 * Checks how a boolean property derives its storage from a declared mask and unit size, and how
 * values are then read, written, compared, copied, serialized and named as C++ types. Bit fields
 * keep only the first non-zero byte of the mask that lies inside their unit, while native bools
 * read the whole byte. All properties come from the two fixture helpers, which differ only in the
 * mask and the native flag they pass.
 */
#include "PropertyKindTestHelpers.h"

#include "Serialization/BitWriter.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/BoolProperty.h"

using namespace PropertyKindTest;

namespace {
// Both helpers forward to NewProperty with the fixture's BoolProperty class; the last argument
// selects native storage, for which the mask is passed as 0.
class BoolPropertyTest : public PropertyKindTestBase {
protected:
    UBoolProperty* MakeBitField(uint64 Mask, uint32 Size = 1, const TCHAR* Name = u"Bits") {
        return NewProperty<UBoolProperty>(P->BoolProperty, Name, CPF_None, Mask, Size, false);
    }
    UBoolProperty* MakeNativeBool(uint32 Size = 1) {
        return NewProperty<UBoolProperty>(P->BoolProperty, u"Native", CPF_None, uint64(0), Size, true);
    }
};
} // namespace

TEST_F(BoolPropertyTest, StorageLayoutFromTheDeclaredMask) {
    struct FCase {
        uint64 Mask;
        uint32 Size;
        uint8 ByteIndex;
        uint8 Mask8;
    };
    // For 0x00030000 in a 4-byte unit the first non-zero byte is byte 2, holding 0x03; for 0x0180
    // in 2 bytes, byte 0 already holds 0x80, so the 0x01 in byte 1 is dropped.
    const FCase Cases[] = {
        {0x0100, 4, 1, 0x01},
        {0x00030000, 4, 2, 0x03},
        {0, 1, 0, 0x01},                     // 0 counts as 1
        {0x0180, 2, 0, 0x80},                // only the first non-zero byte of the mask
        {0x0100000000000000ull, 8, 7, 0x01},
        // No bit inside the unit: empty masks at byte 0 instead of a byte past the unit.
        {0x0100, 1, 0, 0x00},
    };
    for (const FCase& Case : Cases) {
        UBoolProperty* Prop = MakeBitField(Case.Mask, Case.Size);
        SCOPED_TRACE(Case.Mask);
        EXPECT_EQ(Prop->ElementSize, int32(Case.Size));
        EXPECT_EQ(Prop->StorageSize, Case.Size);
        EXPECT_EQ(Prop->ByteIndex, Case.ByteIndex);
        EXPECT_EQ(Prop->ValueMask, Case.Mask8);
        EXPECT_EQ(Prop->FieldBits, Case.Mask8);
        // A bit field's only computed flag is CPF_NoDestructor, while a native bool gets all of
        // them, as checked below.
        EXPECT_EQ(Prop->PropertyFlags & CPF_ComputedFlags, uint64(CPF_NoDestructor));
        EXPECT_EQ(Prop->GetValueAlignment(), int32(Case.Size));
    }

    // Mask 0x0100 in a 4-byte unit is bit 0 of byte 1, which holds bits 8 to 15 of the word on a
    // little-endian host, so setting turns 0x000000FF into 0x000001FF and clearing restores it.
    UBoolProperty* Unit = MakeBitField(0x0100, 4);
    uint32 Word = 0x000000FF;
    Unit->SetPropertyValue(&Word, true);
    EXPECT_EQ(Word, 0x000001FFu);
    EXPECT_TRUE(Unit->GetPropertyValue(&Word));
    Unit->SetPropertyValue(&Word, false);
    EXPECT_EQ(Word, 0x000000FFu);

    // A 1-byte unit with mask 0x0100 derives a value mask of 0, so setting writes to neither byte
    // and reading gives false.
    UBoolProperty* Outside = MakeBitField(0x0100, 1, u"Outside");
    uint8 Neighbours[2] = {0x00, 0x00};
    Outside->SetPropertyValue(Neighbours, true);
    EXPECT_EQ(Neighbours[0], 0);
    EXPECT_EQ(Neighbours[1], 0);
    EXPECT_FALSE(Outside->GetPropertyValue(Neighbours));

    UBoolProperty* Native = MakeNativeBool(1);
    EXPECT_EQ(Native->FieldBits, 0xFF);
    EXPECT_EQ(Native->ValueMask, 0x01);
    EXPECT_TRUE(Native->HasAllPropertyFlags(CPF_ComputedFlags));
}

TEST_F(BoolPropertyTest, ValuesCompareCopyAndSerializeThroughTheirBits) {
    UBoolProperty* Native = MakeNativeBool(1);
    uint8 Two = 0x02, One = 0x01, Zero = 0;
    // 0x02 reads as true because the native field covers all eight bits, yet it differs from 0x01
    // because comparison is bitwise over those bits; a null second value compares as false.
    EXPECT_TRUE(Native->GetPropertyValue(&Two));
    EXPECT_FALSE(Native->Identical(&One, &Two));
    EXPECT_TRUE(Native->Identical(&Zero, nullptr));
    EXPECT_FALSE(Native->Identical(&Two, nullptr));

    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    // Any true value is written as a single byte 1; on load the stored 7 is narrowed to the value
    // mask 0x01.
    Native->SerializeItem(Writer, &Two, nullptr);
    ASSERT_EQ(Bytes.Num(), 1);
    EXPECT_EQ(Bytes[0], 1);
    Bytes[0] = 7;
    uint8 Loaded = 0;
    FMemoryReader Reader(Bytes);
    Native->SerializeItem(Reader, &Loaded, nullptr);
    EXPECT_EQ(Loaded, 0x01);

    UBoolProperty* Field = MakeBitField(0x04);
    uint8 A = 0x04 | 0x01, B = 0x04 | 0x80;
    EXPECT_TRUE(Field->Identical(&A, &B));  // differences outside FieldBits do not count
    uint8 C = 0x01;
    EXPECT_FALSE(Field->Identical(&A, &C));

    // Copying sets or clears only bit 0x04 in each element: 0xF3 becomes 0xF7 and 0xFF becomes
    // 0xFB. Initializing and resetting clear that bit in the same way.
    Field->ArrayDim = 2;
    uint8 Src[2] = {0x04, 0x00};
    uint8 Dst[2] = {0xF3, 0xFF};
    Field->CopyValues(Dst, Src, 2);
    EXPECT_EQ(Dst[0], 0xF7);
    EXPECT_EQ(Dst[1], 0xFB);
    Field->InitializeValues(Dst);
    EXPECT_EQ(Dst[0], 0xF3);
    EXPECT_EQ(Dst[1], 0xFB);
    uint8 Set = 0xFF;
    Field->ResetValue(&Set);
    EXPECT_EQ(Set, 0xFB);

    FBitWriter Bits(8);
    EXPECT_TRUE(Field->SerializeItemForNetwork(Bits, nullptr, &A));
    EXPECT_EQ(Bits.GetNumBits(), 1);
}

TEST_F(BoolPropertyTest, CppTypeTexts) {
    FString Extended = u"untouched";
    // Bit fields are named by unit size unless CPPF_BitFieldAsBool comes with an argument or
    // return value; asking for the macro kind leaves the extended-type text untouched.
    UBoolProperty* Field = MakeBitField(0x01, 1);
    EXPECT_EQ(Field->GetCPPType(), FString(u"uint8"));
    EXPECT_EQ(Field->GetCPPType(nullptr, CPPF_ArgumentOrReturnValue), FString(u"uint8"));
    EXPECT_EQ(Field->GetCPPType(nullptr, CPPF_ArgumentOrReturnValue | CPPF_BitFieldAsBool), FString(u"bool"));
    EXPECT_EQ(Field->GetCPPMacroKind(Extended), FString(u"UBOOL8"));
    EXPECT_EQ(Extended, FString(u"untouched"));
    EXPECT_EQ(MakeBitField(0x01, 8)->GetCPPType(), FString(u"uint64"));
    EXPECT_EQ(MakeBitField(0x01, 2)->GetCPPMacroKind(Extended), FString(u"UBOOL16"));
    UBoolProperty* Native = MakeNativeBool(4);
    EXPECT_EQ(Native->GetCPPType(), FString(u"bool"));
    EXPECT_EQ(Native->GetCPPMacroKind(Extended), FString(u"UBOOL"));
    EXPECT_EQ(Native->GetCPPTypeForwardDeclaration(), FString());
    EXPECT_EQ(Native->GetTypeName(), FName(u"BoolProperty"));
    EXPECT_FALSE(Native->PassesCPPArgumentByReference());

    // A 3-byte unit has no matching integer type, so alignment, C++ type and macro kind each end
    // the process with the same message naming the property and its size.
    UBoolProperty* Odd = MakeBitField(0x01, 3, u"Odd");
    EXPECT_DEATH(Odd->GetValueAlignment(), "Unsupported UBoolProperty Odd size 3\\.");
    EXPECT_DEATH(Odd->GetCPPType(), "Unsupported UBoolProperty Odd size 3\\.");
    EXPECT_DEATH(Odd->GetCPPMacroKind(Extended), "Unsupported UBoolProperty Odd size 3\\.");
}

TEST_F(BoolPropertyTest, StoredFormKeepsSizeAndNativeness) {
    auto SavedBytes = [](UBoolProperty* Prop) {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        Prop->SerializeToArchive(Writer);
        return Bytes;
    };
    auto LoadInto = [&](const TArray<uint8>& Bytes, const TCHAR* Name) {
        auto* Loaded = new UBoolProperty(EC_InternalConstructor, P->BoolProperty, RF_NoFlags, Owner, FName(Name));
        Owned.Add(Loaded);
        FMemoryReader Reader(Bytes);
        Loaded->SerializeToArchive(Reader);
        return Loaded;
    };

    auto* Fresh = new UBoolProperty(EC_InternalConstructor, P->BoolProperty, RF_NoFlags, Owner, FName(u"Fresh"));
    Owned.Add(Fresh);
    EXPECT_EQ(Fresh->ElementSize, 1);
    EXPECT_EQ(Fresh->FieldBits, 0x01);
    EXPECT_EQ(Fresh->PropertyFlags & CPF_ComputedFlags, uint64(CPF_NoDestructor));

    // The stored form ends with the element size and then the native flag, 4 and 1 here; loading
    // restores both, with FieldBits 0xFF and all computed flags.
    TArray<uint8> Native = SavedBytes(MakeNativeBool(4));
    ASSERT_GE(Native.Num(), 2);
    EXPECT_EQ(Native[Native.Num() - 2], 4);
    EXPECT_EQ(Native.Last(), 1);
    UBoolProperty* LoadedNative = LoadInto(Native, u"LoadedNative");
    EXPECT_EQ(LoadedNative->ElementSize, 4);
    EXPECT_EQ(LoadedNative->FieldBits, 0xFF);
    EXPECT_TRUE(LoadedNative->HasAllPropertyFlags(CPF_ComputedFlags));

    // The bit position is not stored: a loaded bit field is bit 0 of byte 0.
    UBoolProperty* Field = MakeBitField(0x0400, 4);
    TArray<uint8> FieldBytes = SavedBytes(Field);
    EXPECT_EQ(FieldBytes.Last(), 0);
    UBoolProperty* LoadedField = LoadInto(FieldBytes, u"LoadedField");
    EXPECT_EQ(LoadedField->ElementSize, 4);
    EXPECT_EQ(LoadedField->ByteIndex, 0);
    EXPECT_EQ(LoadedField->ValueMask, 0x01);
    EXPECT_EQ(LoadedField->FieldBits, 0x01);

    // A class default object writes its native byte as 0.
    UBoolProperty* Default = MakeNativeBool(1);
    Default->SetFlags(RF_ClassDefaultObject);
    EXPECT_EQ(SavedBytes(Default).Last(), 0);
}
