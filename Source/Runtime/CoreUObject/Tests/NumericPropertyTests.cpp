/*
 * Tests the numeric property kinds against their layout and type descriptions, value hashes,
 * conversions between integer, floating-point and text forms, comparison, memory and network
 * serialization, and the enumeration a byte property may carry. The fixture builds a fresh
 * property of each kind through MakeNumeric or MakeEnumByte, and tests drive it on raw local
 * buffers of the matching width. A helper archive writes object references as raw pointer bits, so
 * a byte property's stored form can be read back within the same process.
 */
#include "PropertyKindTestHelpers.h"

#include "Serialization/BitWriter.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/NumericProperty.h"

#include <cmath>
#include <limits>

using namespace PropertyKindTest;

namespace {

// Object references travel as their raw pointer bits, so a byte property's enumeration
// reference can make the round trip through memory.
template <typename BaseArchive>
class TPointerObjectArchive : public BaseArchive {
public:
    using BaseArchive::BaseArchive;
    // Saving writes the pointer as 64 bits; loading reads those bits and rebuilds the pointer,
    // which only names the same object while it still lives in this process.
    FArchive& SerializeObject(UObject*& Value) override {
        uint64 Bits = uint64(reinterpret_cast<UPTRINT>(Value));
        *this << Bits;
        if (this->IsLoading()) Value = reinterpret_cast<UObject*>(UPTRINT(Bits));
        return *this;
    }
};

enum class ENumericKind { Byte, Int8, Int16, UInt16, Int, UInt32, Int64, UInt64, Float, Double };

class NumericPropertyTest : public PropertyKindTestBase {
protected:
    // Builds a property of the chosen kind under a fixed per-kind name with the given flags; the
    // trailing nullptr is reached only for a value outside the enumeration.
    UNumericProperty* MakeNumeric(ENumericKind Kind, uint64 Flags = CPF_None) {
        switch (Kind) {
        case ENumericKind::Byte: return NewProperty<UByteProperty>(P->ByteProperty, u"Byte", Flags);
        case ENumericKind::Int8: return NewProperty<UInt8Property>(P->Int8Property, u"Int8", Flags);
        case ENumericKind::Int16: return NewProperty<UInt16Property>(P->Int16Property, u"Int16", Flags);
        case ENumericKind::UInt16: return NewProperty<UUInt16Property>(P->UInt16Property, u"UInt16", Flags);
        case ENumericKind::Int: return NewProperty<UIntProperty>(P->IntProperty, u"Int", Flags);
        case ENumericKind::UInt32: return NewProperty<UUInt32Property>(P->UInt32Property, u"UInt32", Flags);
        case ENumericKind::Int64: return NewProperty<UInt64Property>(P->Int64Property, u"Int64", Flags);
        case ENumericKind::UInt64: return NewProperty<UUInt64Property>(P->UInt64Property, u"UInt64", Flags);
        case ENumericKind::Float: return NewProperty<UFloatProperty>(P->FloatProperty, u"Float", Flags);
        case ENumericKind::Double: return NewProperty<UDoubleProperty>(P->DoubleProperty, u"Double", Flags);
        }
        return nullptr;
    }
    // A byte property that refers to Enum, which changes its C++ type text, its storage as names
    // and its network width in the tests below.
    UByteProperty* MakeEnumByte(UEnum* Enum) {
        return NewProperty<UByteProperty>(P->ByteProperty, u"EnumByte", CPF_None, Enum);
    }
};

} // namespace

TEST_F(NumericPropertyTest, KindsDescribeTheirLayoutAndTypes) {
    struct FCase {
        ENumericKind Kind;
        int32 Size;
        const TCHAR* TypeName;
        const TCHAR* CppType;
        bool bFloat;
    };
    const FCase Cases[] = {
        {ENumericKind::Byte, 1, u"ByteProperty", u"uint8", false},
        {ENumericKind::Int8, 1, u"Int8Property", u"int8", false},
        {ENumericKind::Int16, 2, u"Int16Property", u"int16", false},
        {ENumericKind::UInt16, 2, u"UInt16Property", u"uint16", false},
        {ENumericKind::Int, 4, u"IntProperty", u"int32", false},
        {ENumericKind::UInt32, 4, u"UInt32Property", u"uint32", false},
        {ENumericKind::Int64, 8, u"Int64Property", u"int64", false},
        {ENumericKind::UInt64, 8, u"UInt64Property", u"uint64", false},
        {ENumericKind::Float, 4, u"FloatProperty", u"float", true},
        {ENumericKind::Double, 8, u"DoubleProperty", u"double", true},
    };
    // Every kind aligns to its own size, reports no forward declaration, and uses the PROPERTY
    // macro with U plus its type name as the extended type, e.g. UIntProperty for the int32 kind.
    for (const FCase& Case : Cases) {
        UNumericProperty* Prop = MakeNumeric(Case.Kind, CPF_Edit);
        SCOPED_TRACE(KindTestText(Case.TypeName));
        EXPECT_EQ(Prop->ElementSize, Case.Size);
        EXPECT_EQ(Prop->GetValueAlignment(), Case.Size);
        EXPECT_EQ(Prop->GetTypeName(), FName(Case.TypeName));
        EXPECT_EQ(Prop->GetCPPType(), FString(Case.CppType));
        EXPECT_EQ(Prop->GetCPPTypeForwardDeclaration(), FString());
        FString Extended;
        EXPECT_EQ(Prop->GetCPPMacroKind(Extended), FString(u"PROPERTY"));
        EXPECT_EQ(Extended, FString(u"U") + Case.TypeName);
        EXPECT_EQ(Prop->PropertyFlags, CPF_Edit | 0x8001040000200ull);
        EXPECT_EQ(Prop->IsFloatingPoint(), Case.bFloat);
        EXPECT_EQ(Prop->IsInteger(), !Case.bFloat);
        EXPECT_EQ(Prop->GetEnum(), nullptr);
        EXPECT_TRUE(HasAnyCastFlags(Prop, CASTCLASS_NumericProperty));
    }
}

TEST_F(NumericPropertyTest, HashesWidenBySignedness) {
    int16 MinusTwo = -2;
    uint16 Big = 65534;
    int8 MinusOne = -1;
    uint8 Byte = 255;
    int64 Wide = 0x100000001ll;
    float One = 1.0f;
    double DoubleOne = 1.0;
    // Signed kinds sign-extend to 32 bits and unsigned ones zero-extend: int16 -2 hashes as
    // 0xFFFFFFFE, while uint16 65534 stays 0x0000FFFE.
    EXPECT_EQ(MakeNumeric(ENumericKind::Int16)->GetValueHash(&MinusTwo), 0xFFFFFFFEu);
    EXPECT_EQ(MakeNumeric(ENumericKind::UInt16)->GetValueHash(&Big), 0x0000FFFEu);
    EXPECT_EQ(MakeNumeric(ENumericKind::Int8)->GetValueHash(&MinusOne), 0xFFFFFFFFu);
    EXPECT_EQ(MakeNumeric(ENumericKind::Byte)->GetValueHash(&Byte), 0xFFu);
    // Both 64-bit expectations fit the low word plus 23 times the high word: 0x100000001 gives 1 +
    // 1 * 23 = 24, and double 1.0, whose low word is zero, gives 0x3FF00000 * 23.
    EXPECT_EQ(MakeNumeric(ENumericKind::Int64)->GetValueHash(&Wide), 24u);
    EXPECT_EQ(MakeNumeric(ENumericKind::UInt64)->GetValueHash(&Wide), 24u);
    EXPECT_EQ(MakeNumeric(ENumericKind::Float)->GetValueHash(&One), 0x3F800000u);
    EXPECT_EQ(MakeNumeric(ENumericKind::Double)->GetValueHash(&DoubleOne), uint32(0x3FF00000ull * 23));
}

TEST_F(NumericPropertyTest, ConversionsBetweenKindsAndWideTypes) {
    UNumericProperty* Int8 = MakeNumeric(ENumericKind::Int8);
    UNumericProperty* Int16 = MakeNumeric(ENumericKind::Int16);
    UNumericProperty* Int = MakeNumeric(ENumericKind::Int);
    UNumericProperty* UInt32 = MakeNumeric(ENumericKind::UInt32);
    UNumericProperty* Int64 = MakeNumeric(ENumericKind::Int64);
    UNumericProperty* UInt64 = MakeNumeric(ENumericKind::UInt64);
    UNumericProperty* Float = MakeNumeric(ENumericKind::Float);
    UNumericProperty* Double = MakeNumeric(ENumericKind::Double);
    // One buffer, wide and aligned enough for any kind, is reused by every Set/Get pair below.
    alignas(8) uint8 Value[8] = {};

    int8 MinusOne = -1;
    // Reading int8 -1 as unsigned sign-extends it, so all 64 bits are set.
    EXPECT_EQ(Int8->GetAsUnsignedInteger(&MinusOne), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(Int8->GetAsSignedInteger(&MinusOne), -1);

    // 1e19 is above the int64 range but fits uint64, and it is exactly representable as a double,
    // so it converts back unchanged.
    UInt64->SetFromFloatingPoint(Value, 1.0e19);
    EXPECT_EQ(UInt64->GetAsUnsignedInteger(Value), 10000000000000000000ull);
    EXPECT_EQ(UInt64->GetAsFloatingPoint(Value), 1.0e19);
    Int->SetFromFloatingPoint(Value, -3.7);
    // Conversion to an integer truncates toward zero: -3.7 gives -3, just as -2.9f gives -2
    // further down.
    EXPECT_EQ(Int->GetAsSignedInteger(Value), -3);
    // Values out of a conversion's range (and NaN) give its lowest value instead of undefined
    // behaviour: the 32-bit conversion of int8, int16 and int32, the 64-bit one of uint32.
    Int->SetFromFloatingPoint(Value, 1.0e10);
    EXPECT_EQ(Int->GetAsSignedInteger(Value), INT32_MIN);
    Int16->SetFromFloatingPoint(Value, 1.0e10);
    // Int16 goes through the same 32-bit conversion, so 1e10 first becomes INT32_MIN, 0x80000000,
    // and keeping its low 16 bits leaves 0.
    EXPECT_EQ(Int16->GetAsSignedInteger(Value), 0);
    UInt32->SetFromFloatingPoint(Value, 4294967295.0);
    // uint32 uses the 64-bit conversion, so its maximum, 4294967295, survives intact.
    EXPECT_EQ(UInt32->GetAsUnsignedInteger(Value), 4294967295u);
    Int64->SetFromFloatingPoint(Value, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(Int64->GetAsSignedInteger(Value), INT64_MIN);

    float FloatValue = -2.9f;
    EXPECT_EQ(Float->GetAsSignedInteger(&FloatValue), -2);
    FloatValue = 1.0e19f;
    EXPECT_EQ(Float->GetAsUnsignedInteger(&FloatValue), uint64(1.0e19f));
    Double->SetFromUnsignedInteger(Value, 0x8000000000000000ull);
    EXPECT_EQ(Double->GetAsFloatingPoint(Value), 9223372036854775808.0);
    Float->SetFromSignedInteger(Value, -7);
    EXPECT_EQ(Float->GetAsFloatingPoint(Value), -7.0);
    Int8->SetFromSignedInteger(Value, 0x1FF);
    // 0x1FF keeps only its low byte, 0xFF, which reads back as int8 -1.
    EXPECT_EQ(Int8->GetAsSignedInteger(Value), -1);  // low bits kept
}

TEST_F(NumericPropertyTest, TextConversions) {
    alignas(8) uint8 Value[8] = {};
    struct FCase {
        ENumericKind Kind;
        const TCHAR* Text;
        const TCHAR* Expected;
    };
    // Parsing follows each kind's signedness and width. The unsigned 64-bit kind accepts 0x hex
    // and leading-zero octal, while the signed one stops at the x and yields 0. Parsing stops at
    // the first non-digit, as in -12abc. Out-of-range values keep their low bits: 70000 - 65536 =
    // 4464 for int16, and -1 reads as 255 for a byte. Floating-point values print with six
    // decimals.
    const FCase Cases[] = {
        {ENumericKind::UInt64, u"0x10", u"16"},
        {ENumericKind::UInt64, u"010", u"8"},
        {ENumericKind::Int64, u"0x10", u"0"},
        {ENumericKind::Int64, u"-9000000000", u"-9000000000"},
        {ENumericKind::UInt32, u"4294967295", u"4294967295"},
        {ENumericKind::Int16, u"70000", u"4464"},
        {ENumericKind::Byte, u"-1", u"255"},
        {ENumericKind::Int8, u"-3", u"-3"},
        {ENumericKind::Int, u"-12abc", u"-12"},
        {ENumericKind::Float, u"1.5e3", u"1500.000000"},
        {ENumericKind::Double, u"0.25", u"0.250000"},
        {ENumericKind::UInt64, u"18446744073709551615", u"18446744073709551615"},
    };
    for (const FCase& Case : Cases) {
        UNumericProperty* Prop = MakeNumeric(Case.Kind);
        Prop->SetFromText(Value, Case.Text);
        EXPECT_EQ(Prop->GetAsText(Value), FString(Case.Expected)) << KindTestText(Case.Text);
    }
}

TEST_F(NumericPropertyTest, IdenticalComparesNumbers) {
    UNumericProperty* Float = MakeNumeric(ENumericKind::Float);
    UNumericProperty* Int = MakeNumeric(ENumericKind::Int);
    const float Zero = 0.0f, MinusZero = -0.0f, One = 1.0f, Two = 2.0f;
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    // A null second operand stands for zero, so 0.0f matches it and 1.0f does not; -0.0 and 0.0
    // compare equal as numbers even though their bits differ.
    EXPECT_TRUE(Float->Identical(&Zero, nullptr));
    EXPECT_TRUE(Float->Identical(&MinusZero, &Zero));
    EXPECT_FALSE(Float->Identical(&One, &Two));
    EXPECT_FALSE(Float->Identical(&One, nullptr));
    EXPECT_TRUE(Float->Identical(&NaN, &One));  // unordered
    const int32 Five = 5, Naught = 0;
    EXPECT_FALSE(Int->Identical(&Five, nullptr));
    EXPECT_TRUE(Int->Identical(&Naught, nullptr));
    EXPECT_TRUE(Int->Identical(&Five, &Five));
}

TEST_F(NumericPropertyTest, ItemsSerializeInTheirWidthAndByteOrder) {
    UNumericProperty* Int16 = MakeNumeric(ENumericKind::Int16);
    UNumericProperty* Int8 = MakeNumeric(ENumericKind::Int8);
    UNumericProperty* Double = MakeNumeric(ENumericKind::Double);
    int16 Short = 0x1234;
    int8 Tiny = -2;
    double Wide = 2.5;
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    // With byte swapping forced, the expected output puts the high byte first, 0x12 then 0x34, and
    // each item takes only its own width: 2 + 1 + 8 = 11 bytes.
    Writer.bForceByteSwapping = true;
    Int16->SerializeItem(Writer, &Short, nullptr);
    Int8->SerializeItem(Writer, &Tiny, nullptr);
    Double->SerializeItem(Writer, &Wide, nullptr);
    ASSERT_EQ(Bytes.Num(), 11);
    EXPECT_EQ(Bytes[0], 0x12);
    EXPECT_EQ(Bytes[1], 0x34);
    EXPECT_EQ(Bytes[2], 0xFE);
    EXPECT_EQ(Short, 0x1234);  // saving leaves the value alone

    int16 ShortBack = 0;
    int8 TinyBack = 0;
    double WideBack = 0;
    FMemoryReader Reader(Bytes);
    // The reader must swap as the writer did, or the values would not come back unchanged.
    Reader.bForceByteSwapping = true;
    Int16->SerializeItem(Reader, &ShortBack, nullptr);
    Int8->SerializeItem(Reader, &TinyBack, nullptr);
    Double->SerializeItem(Reader, &WideBack, nullptr);
    EXPECT_EQ(ShortBack, 0x1234);
    EXPECT_EQ(TinyBack, -2);
    EXPECT_EQ(WideBack, 2.5);

    int32 Values[3] = {1, 2, 3};
    UNumericProperty* Int = MakeNumeric(ENumericKind::Int);
    Int->ArrayDim = 3;
    // With ArrayDim 3, InitializeValues zeroes all three elements, overwriting the 1, 2, 3 set
    // above, while ResetValue below touches only the one element it is given.
    Int->InitializeValues(Values);
    EXPECT_EQ(Values[2], 0);
    Values[1] = 9;
    Int->ResetValue(&Values[1]);
    EXPECT_EQ(Values[1], 0);
}

TEST_F(NumericPropertyTest, EnumeratedByteStoresNamesAndSendsFewBits) {
    // Two names; the tests treat value 2 as the enumeration's marker past the last name.
    UEnum* Three = MakeEnum(u"EStoredThree", {u"ST_A", u"ST_B"});
    UByteProperty* Prop = MakeEnumByte(Three);
    EXPECT_EQ(Prop->GetEnum(), Three);

    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    // Values are stored as names: 1 becomes ST_B, while 2, the marker, and 200, beyond it, are
    // both written as None.
    for (uint8 Value : {uint8(1), uint8(2), uint8(200)}) Prop->SerializeItem(Writer, &Value, nullptr);
    FMemoryReader Names(Bytes);
    FName Stored[3];
    for (FName& Name : Stored) Names << Name;
    EXPECT_EQ(Stored[0], FName(u"ST_B"));
    EXPECT_TRUE(Stored[1].IsNone());  // the marker is not stored by name
    EXPECT_TRUE(Stored[2].IsNone());

    TArray<uint8> Input;
    FMemoryWriter InputWriter(Input);
    for (const TCHAR* Text : {u"ST_A", u"ST_B", u"ST_Unknown", u"ST_MAX"}) {
        FName Name(Text);
        InputWriter << Name;
    }
    FMemoryReader Reader(Input);
    uint8 Loaded[4] = {9, 9, 9, 9};
    // Loading maps each name to its value: ST_A gives 0 and ST_B gives 1, while both an unknown
    // name and ST_MAX come back as the marker value 2. The initial 9s show that every slot is
    // overwritten.
    for (uint8& Value : Loaded) Prop->SerializeItem(Reader, &Value, nullptr);
    EXPECT_EQ(Loaded[0], 0);
    EXPECT_EQ(Loaded[1], 1);
    EXPECT_EQ(Loaded[2], 2);  // a name the enumeration lacks becomes the marker
    EXPECT_EQ(Loaded[3], 2);

    struct FBits {
        std::initializer_list<const TCHAR*> Names;
        int64 Expected;
    };
    // The network form sends just enough bits to index the names, which is log2 of the name count
    // rounded up: 1 name needs 0 bits, 3 or 4 names need 2, and 5 through 8 need 3.
    const FBits Cases[] = {
        {{u"NB1_A"}, 0},
        {{u"NB2_A", u"NB2_B"}, 1},
        {{u"NB3_A", u"NB3_B", u"NB3_C"}, 2},
        {{u"NB4_A", u"NB4_B", u"NB4_C", u"NB4_D"}, 2},
        {{u"NB5_A", u"NB5_B", u"NB5_C", u"NB5_D", u"NB5_E"}, 3},
        {{u"NB8_A", u"NB8_B", u"NB8_C", u"NB8_D", u"NB8_E", u"NB8_F", u"NB8_G", u"NB8_H"}, 3},
    };
    int32 Index = 0;
    for (const FBits& Case : Cases) {
        UEnum* Enum = MakeEnum(*FString::Printf(u"ENetBits%d", Index++), Case.Names);
        FBitWriter Bits(64);
        uint8 Value = 0;
        EXPECT_TRUE(MakeEnumByte(Enum)->SerializeItemForNetwork(Bits, nullptr, &Value));
        EXPECT_EQ(Bits.GetNumBits(), Case.Expected) << Case.Names.size() << " values";
    }
    FBitWriter PlainBits(64);
    uint8 Plain = 0x5A;
    // Without an enumeration, a byte is sent in all 8 bits.
    MakeNumeric(ENumericKind::Byte)->SerializeItemForNetwork(PlainBits, nullptr, &Plain);
    EXPECT_EQ(PlainBits.GetNumBits(), 8);
}

TEST_F(NumericPropertyTest, ByteStoredFormKeepsOnlyAnEnumeration) {
    UEnum* Enum = MakeEnum(u"EStoredRef", {u"SR_A"});
    UByteProperty* Source = MakeEnumByte(Enum);
    TArray<uint8> Bytes;
    TPointerObjectArchive<FMemoryWriter> Writer(Bytes);
    // The writer records the enumeration reference as raw pointer bits, so the reader below must
    // run in the same process for those bits to name the same object.
    Source->SerializeToArchive(Writer);

    // A freshly constructed byte property already has its 1-byte element size before anything is
    // loaded.
    UByteProperty* Loaded = new UByteProperty(EC_InternalConstructor, P->ByteProperty, RF_NoFlags, Owner, FName(u"Loaded"));
    Owned.Add(Loaded);
    EXPECT_EQ(Loaded->ElementSize, 1);
    TPointerObjectArchive<FMemoryReader> Reader(Bytes);
    Loaded->SerializeToArchive(Reader);
    EXPECT_EQ(Loaded->Enum, Enum);

    // A stored reference to an object that is no enumeration is dropped.
    Source->Enum = reinterpret_cast<UEnum*>(Owner);
    Bytes.Empty();
    TPointerObjectArchive<FMemoryWriter> BadWriter(Bytes);
    Source->SerializeToArchive(BadWriter);
    TPointerObjectArchive<FMemoryReader> BadReader(Bytes);
    Loaded->SerializeToArchive(BadReader);
    EXPECT_EQ(Loaded->Enum, nullptr);
}

TEST_F(NumericPropertyTest, EnumeratedByteCppType) {
    UEnum* Enum = MakeEnum(u"EMyEnum", {u"My_A"});
    UByteProperty* Member = MakeEnumByte(Enum);
    // As a member the enumeration is wrapped in TEnumAsByte, and as a plain argument or return
    // value it is the bare enumeration. An output parameter keeps the wrapper, but adding the
    // return value flag brings back the bare name even with the output flag set.
    EXPECT_EQ(Member->GetCPPType(), FString(u"TEnumAsByte<EMyEnum>"));
    EXPECT_EQ(Member->GetCPPType(nullptr, CPPF_ArgumentOrReturnValue), FString(u"EMyEnum"));
    Member->PropertyFlags |= CPF_OutParm;
    EXPECT_EQ(Member->GetCPPType(nullptr, CPPF_ArgumentOrReturnValue), FString(u"TEnumAsByte<EMyEnum>"));
    Member->PropertyFlags |= CPF_ReturnParm;
    EXPECT_EQ(Member->GetCPPType(nullptr, CPPF_ArgumentOrReturnValue), FString(u"EMyEnum"));
    // TypeText, once set, replaces the enumeration's name inside the wrapper.
    Enum->TypeText = u"EMyEnum::Type";
    EXPECT_EQ(Member->GetCPPType(), FString(u"TEnumAsByte<EMyEnum::Type>"));
}
