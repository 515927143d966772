/*
 * Checks how scalar properties read and write text: numbers, enumerated bytes, booleans, names,
 * strings and texts, plus ApplyPropertyTextToAllObjects. Each test builds its properties through
 * the fixture and runs tables of cases in loops. Import turns the end pointer that ImportText
 * returns into a count of characters consumed. Export starts its output with "<", so every
 * expected string also shows that ExportTextItem appends to what is already there rather than
 * replacing it.
 */
#include "PropertyKindTestHelpers.h"

#include "Internationalization/Text.h"
#include "Misc/OutputDevice.h"
#include "UObject/BoolProperty.h"
#include "UObject/NumericProperty.h"
#include "UObject/Package.h"
#include "UObject/PropertyPortText.h"
#include "UObject/StrProperty.h"

using namespace PropertyKindTest;

namespace {

// Keeps each message it receives as one line, so tests can count the errors and compare their
// exact wording.
class FScalarTextErrors : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines.Add(FString(Text)); }
    TArray<FString> Lines;
};

// An object with one int32 member that properties can address.
class UScalarTextHolder : public UObject {
public:
    using UObject::UObject;
    // ApplyPropertyTextToAllObjects writes into this member; the last test sets the property's
    // Offset from its address inside the object.
    int32 Value = 0;
};

class ScalarPropertyTextTest : public PropertyKindTestBase {
protected:
    // Creates a property named "Scalar" whose metaclass is Meta.
    template <typename T>
    T* Make(UClass* Meta) { return NewProperty<T>(Meta, u"Scalar"); }

    // Imports Text; answers the number of characters consumed, or -1 on failure.
    static int32 Import(const UProperty* Prop, const TCHAR* Text, void* Data, int32 PortFlags = 0,
                        FOutputDevice* Errors = nullptr) {
        // A null end pointer means failure and becomes -1, which keeps failure apart from a
        // successful read that consumes nothing (Float "abc" gives 0). For example, "-12abc" stops
        // at 'a', so End - Text is 3.
        const TCHAR* End = Prop->ImportText(Text, Data, PortFlags, nullptr, Errors);
        return End ? int32(End - Text) : -1;
    }
    static FString Export(const UProperty* Prop, const void* Data, int32 PortFlags = 0) {
        FString Out(u"<");
        Prop->ExportTextItem(Out, Data, nullptr, nullptr, PortFlags);
        return Out;
    }
};

} // namespace

TEST_F(ScalarPropertyTextTest, NumbersFollowTheReadingRule) {
    // Registers TN_Zero and TN_One, so integer import can accept an enumerator name: "TN_One)"
    // reads as 1 and consumes 6 characters, stopping at ')'.
    MakeEnum(u"ETextNumbers", {u"TN_Zero", u"TN_One"});
    UNumericProperty* Int = Make<UIntProperty>(P->IntProperty);
    UNumericProperty* UInt64 = Make<UUInt64Property>(P->UInt64Property);
    UNumericProperty* Float = Make<UFloatProperty>(P->FloatProperty);
    UNumericProperty* Int8 = Make<UInt8Property>(P->Int8Property);
    struct FCase {
        UNumericProperty* Prop;
        const TCHAR* Text;
        int32 Consumed;  // -1: fails, the value stays 77
        const TCHAR* Value;
    };
    const FCase Cases[] = {
        {Int, u"0x1F", 4, u"0"},  // read to its end, but the decimal conversion stops at 'x'
        {UInt64, u"0x1F", 4, u"31"},
        {Int, u"-12abc", 3, u"-12"},
        {Int, u" 5", -1, u"77"},  // no white space is skipped
        {Int, u"", -1, u"77"},
        {Int, u"TN_One)", 6, u"1"},
        {Int, u"TN_Unknown", -1, u"77"},
        {Int8, u"+-5", 3, u"0"},
        {Float, u"1.5e3", 3, u"1500.000000"},
        {Float, u"2.5f,", 4, u"2.500000"},
        {Float, u"abc", 0, u"0.000000"},  // never fails
    };
    for (const FCase& Case : Cases) {
        // Eight zeroed bytes aligned to 8 hold the widest case (uint64), and narrower types leave
        // the rest at 0. Presetting 77 shows which failures leave the value untouched.
        alignas(8) uint8 Data[8] = {};
        Case.Prop->SetFromSignedInteger(Data, 77);
        SCOPED_TRACE(KindTestText(Case.Text));
        EXPECT_EQ(Import(Case.Prop, Case.Text, Data), Case.Consumed);
        // GetAsText prints floats with six decimals, so 1.5e3 appears as "1500.000000" even though
        // only 3 characters were counted as consumed.
        EXPECT_TRUE(Case.Prop->GetAsText(Data).Equals(FString(Case.Value))) << KindTestText(Case.Prop->GetAsText(Data));
    }
    // Null text and null data give a null result.
    EXPECT_EQ(Int->ImportText(nullptr, nullptr, 0, nullptr), nullptr);

    const int32 Negative = -5;
    EXPECT_TRUE(Export(Int, &Negative).Equals(FString(u"<-5")));
    const float Half = 0.5f;
    EXPECT_TRUE(Export(Float, &Half).Equals(FString(u"<0.500000")));
}

TEST_F(ScalarPropertyTextTest, EnumeratedBytesUseShortNames) {
    // Qualified enumerator names are exported by their short part ("Second"). Value 2, one past
    // the last name, exports as "(INVALID)" normally and as "ETextByte_MAX" under
    // PPF_ClipboardCopy. Values 3 and 200 are invalid either way, and PPF_EnumsAsNumbers writes
    // the plain number.
    UEnum* Enum = MakeEnum(u"ETextByte", {u"ETextByte::First", u"ETextByte::Second"}, 1);
    UByteProperty* Prop = NewProperty<UByteProperty>(P->ByteProperty, u"EnumByte", CPF_None, Enum);
    struct FExport {
        uint8 Value;
        int32 PortFlags;
        const TCHAR* Text;
    };
    const FExport Exports[] = {
        {1, 0, u"<Second"},
        {2, 0, u"<(INVALID)"},
        {2, PPF_ClipboardCopy, u"<ETextByte_MAX"},
        {3, PPF_ClipboardCopy, u"<(INVALID)"},
        {200, 0, u"<(INVALID)"},
        {1, PPF_EnumsAsNumbers, u"<1"},
    };
    for (const FExport& Case : Exports) {
        EXPECT_TRUE(Export(Prop, &Case.Value, Case.PortFlags).Equals(FString(Case.Text))) << KindTestText(Case.Text);
    }

    uint8 Value = 9;
    // Reading stops at the comma. The qualified "ETextByte::First" counts all 16 characters and
    // stops at ')'.
    EXPECT_EQ(Import(Prop, u"Second,", &Value), 6);
    EXPECT_EQ(Value, 1);
    EXPECT_EQ(Import(Prop, u"ETextByte::First)", &Value), 16);
    EXPECT_EQ(Value, 0);
    EXPECT_EQ(Import(Prop, u"2", &Value), 1);  // the number reading rule takes over
    EXPECT_EQ(Value, 2);
    Value = 9;
    // Each failure must leave the 9 in place, so it is reset after the numeric read overwrote it
    // with 2.
    EXPECT_EQ(Import(Prop, u"Third", &Value), -1);
    EXPECT_EQ(Value, 9);
    EXPECT_EQ(Import(Prop, u"Second", &Value, PPF_EnumsAsNumbers), -1);  // no enumeration owns "Second"
    EXPECT_EQ(Value, 9);
}

TEST_F(ScalarPropertyTextTest, BooleanWords) {
    // The property addresses bit 0x04 of a byte. Import sets or clears only that bit: from 0x0B,
    // setting it gives 0x0F, and from 0x0F, clearing it gives 0x0B. Words match regardless of
    // case, and a leading quote is refused.
    UBoolProperty* Field = NewProperty<UBoolProperty>(P->BoolProperty, u"Flag", CPF_None, uint64(0x04), 1u, false);
    struct FCase {
        const TCHAR* Text;
        int32 Consumed;
        uint8 Expected;  // from 0x0B (bit 0x04 clear) or 0x0F (set) as the case says
        uint8 Start;
    };
    const FCase Cases[] = {
        {u"yes", 3, 0x0F, 0x0B}, {u"TRUE,", 4, 0x0F, 0x0B}, {u"1", 1, 0x0F, 0x0B},
        {u"No", 2, 0x0B, 0x0F},  {u"false", 5, 0x0B, 0x0F}, {u"0)", 1, 0x0B, 0x0F},
        {u"maybe", -1, 0x0F, 0x0F}, {u"", -1, 0x0B, 0x0B}, {u"\"yes", -1, 0x0B, 0x0B},
    };
    for (const FCase& Case : Cases) {
        uint8 Byte = Case.Start;
        EXPECT_EQ(Import(Field, Case.Text, &Byte), Case.Consumed) << KindTestText(Case.Text);
        EXPECT_EQ(Byte, Case.Expected) << KindTestText(Case.Text);
    }
    // Only the masked bit matters: 0xFB has every other bit set, yet it exports as False.
    const uint8 Set = 0x04, Clear = 0xFB;
    EXPECT_TRUE(Export(Field, &Set).Equals(FString(u"<True")));
    EXPECT_TRUE(Export(Field, &Clear).Equals(FString(u"<False")));
}

TEST_F(ScalarPropertyTextTest, NamesQuotedWhenNested) {
    UNameProperty* Prop = Make<UNameProperty>(P->NameProperty);
    // A default FName is None. It exports as "None" at the top level but as nothing when nested,
    // and a name with a space is quoted only when nested.
    const FName None, Spaced(u"a b"), Plain(u"Plain");
    EXPECT_TRUE(Export(Prop, &None).Equals(FString(u"<None")));
    EXPECT_TRUE(Export(Prop, &None, PPF_NestedValue).Equals(FString(u"<")));
    EXPECT_TRUE(Export(Prop, &Spaced, PPF_NestedValue).Equals(FString(u"<\"a b\"")));
    EXPECT_TRUE(Export(Prop, &Plain).Equals(FString(u"<Plain")));

    FName Value;
    // The 5 characters counted are the quoted "a b", which stops before the comma. An unquoted
    // read keeps dots and colons and stops at the space, giving 11 characters.
    EXPECT_EQ(Import(Prop, u"\"a b\",", &Value, PPF_NestedValue), 5);
    EXPECT_EQ(Value, Spaced);
    EXPECT_EQ(Import(Prop, u"Pkg.Obj:Sub rest", &Value), 11);
    EXPECT_EQ(Value, FName(u"Pkg.Obj:Sub"));
    // A lone ',' becomes the name "," while the reported count stays 0.
    EXPECT_EQ(Import(Prop, u",", &Value), 0);  // a single other character is read but not consumed
    EXPECT_EQ(Value, FName(u","));
    Value = Plain;
    EXPECT_EQ(Import(Prop, u"\"open", &Value), -1);
    EXPECT_EQ(Value, Plain);
}

TEST_F(ScalarPropertyTextTest, StringsEscapeWhenNested) {
    UStrProperty* Prop = Make<UStrProperty>(P->StrProperty);
    // Mixed holds a tab, a literal backslash-n, a newline and an apostrophe, so the nested round
    // trip below exercises several escapes.
    const FString Quoted(u"a\"b"), Empty, Mixed(u"t\tl\\n\n'");
    EXPECT_TRUE(Export(Prop, &Quoted, PPF_NestedValue).Equals(FString(u"<\"a\\\"b\"")));
    EXPECT_TRUE(Export(Prop, &Quoted).Equals(FString(u"<a\"b")));
    EXPECT_TRUE(Export(Prop, &Empty, PPF_NestedValue).Equals(FString(u"<")));

    // Nested export and import give the characters back, a tab included.
    for (const FString& Original : {Quoted, Mixed}) {
        FString Text;
        Prop->ExportTextItem(Text, &Original, nullptr, nullptr, PPF_NestedValue);
        FString Back;
        // The nested import has to consume the whole exported text, quotes included.
        EXPECT_EQ(Import(Prop, *Text, &Back, PPF_NestedValue), Text.Len());
        EXPECT_TRUE(Back.Equals(Original)) << KindTestText(Back);
    }

    FScalarTextErrors Errors;
    FString Value(u"kept");
    // A missing opening quote produces exactly one message. An unterminated quote fails silently,
    // and both failures leave "kept".
    EXPECT_EQ(Import(Prop, u"abc\"", &Value, PPF_NestedValue, &Errors), -1);
    ASSERT_EQ(Errors.Lines.Num(), 1);
    EXPECT_TRUE(Errors.Lines[0].Equals(FString(u"Missing opening '\"' in string property value: abc\"")));
    EXPECT_EQ(Import(Prop, u"\"unterminated", &Value, PPF_NestedValue, &Errors), -1);
    EXPECT_EQ(Errors.Lines.Num(), 1);  // no message for that one
    EXPECT_TRUE(Value.Equals(FString(u"kept")));

    // Without PPF_NestedValue the whole rest of the text is taken as the value, quotes and commas
    // included: 19 characters.
    EXPECT_EQ(Import(Prop, u"whole \"rest\", of it", &Value), 19);
    EXPECT_TRUE(Value.Equals(FString(u"whole \"rest\", of it")));
}

TEST_F(ScalarPropertyTextTest, TextsWriteTheirDisplayString) {
    UTextProperty* Prop = Make<UTextProperty>(P->TextProperty);
    const FText Localized = FText::CreateLocalizedLiteral(u"Say \"hi\"", u"ScalarText", u"Hi");
    // The display string is written raw at the top level, and when nested it is quoted with its
    // inner quotes escaped.
    EXPECT_TRUE(Export(Prop, &Localized).Equals(FString(u"<Say \"hi\"")));
    EXPECT_TRUE(Export(Prop, &Localized, PPF_NestedValue).Equals(FString(u"<\"Say \\\"hi\\\"\"")));
    FText Value;
    // The count of 6 covers the quoted "x\"y" and stops before the space. The imported text is
    // culture invariant.
    EXPECT_EQ(Import(Prop, u"\"x\\\"y\" tail", &Value, PPF_NestedValue), 6);
    EXPECT_TRUE(Value.ToString().Equals(FString(u"x\"y")));
    EXPECT_TRUE(Value.IsCultureInvariant());
    FScalarTextErrors Errors;
    // Unquoted nested text fails with one message and leaves the earlier value in place.
    EXPECT_EQ(Import(Prop, u"x", &Value, PPF_NestedValue, &Errors), -1);
    EXPECT_EQ(Errors.Lines.Num(), 1);
    EXPECT_TRUE(Value.ToString().Equals(FString(u"x\"y")));
}

TEST_F(ScalarPropertyTextTest, TextAppliedToEveryObjectOfAClass) {
    UIntProperty* Prop = Make<UIntProperty>(P->IntProperty);
    // Two packages, and only Play gets package flag 0x00100000. The apply made under
    // GIsPlayInEditorWorld tells the two holders apart by it.
    UPackage* Game = new UPackage(EC_InternalConstructor, C->Package, RF_NoFlags, nullptr, FName(u"/Game/ScalarText"));
    UPackage* Play = new UPackage(EC_InternalConstructor, C->Package, RF_NoFlags, nullptr, FName(u"/Game/ScalarTextPIE"));
    Owned.Add(Game);
    Owned.Add(Play);
    Play->SetPackageFlags(0x00100000);
    // Each holder is created with the given class, flags, outer and name, and is added to Owned.
    auto NewHolder = [&](UClass* Class, UObject* Outer, const TCHAR* Name, EObjectFlags Flags = RF_NoFlags) {
        auto* Holder = new UScalarTextHolder(EC_InternalConstructor, Class, Flags, Outer, FName(Name));
        Owned.Add(Holder);
        return Holder;
    };
    UScalarTextHolder* InGame = NewHolder(C->Gadget, Game, u"InGame");
    UScalarTextHolder* InPlay = NewHolder(C->Gadget, Play, u"InPlay");
    UScalarTextHolder* Dying = NewHolder(C->Gadget, Game, u"Dying", RF_PendingKill);
    UScalarTextHolder* OtherClass = NewHolder(C->Thing, Game, u"OtherClass");
    // This is the byte distance from the object's start to Value. Every holder is a
    // UScalarTextHolder, so one offset reaches each of them.
    Prop->Offset = int32(reinterpret_cast<uint8*>(&InGame->Value) - reinterpret_cast<uint8*>(InGame));

    // Only live objects of the Gadget class change: the pending-kill holder and the Thing-class
    // holder stay 0.
    ApplyPropertyTextToAllObjects(u"12", C->Gadget, Prop);
    EXPECT_EQ(InGame->Value, 12);
    EXPECT_EQ(InPlay->Value, 12);
    EXPECT_EQ(Dying->Value, 0);
    EXPECT_EQ(OtherClass->Value, 0);

    // With this global set, only InPlay takes 34. It is cleared right afterwards so later code
    // sees the default.
    GIsPlayInEditorWorld = true;
    ApplyPropertyTextToAllObjects(u"34", C->Gadget, Prop);
    GIsPlayInEditorWorld = false;
    EXPECT_EQ(InGame->Value, 12);
    EXPECT_EQ(InPlay->Value, 34);

    // A null class or a null property writes nothing.
    ApplyPropertyTextToAllObjects(u"56", nullptr, Prop);
    ApplyPropertyTextToAllObjects(u"56", C->Gadget, nullptr);
    EXPECT_EQ(InPlay->Value, 34);
}
