/*
 * Tests the text side of properties. ReadToken splits words and quoted strings (escapes included)
 * and fails on bad input. ImportTextChecked refuses config properties only when asked and reports
 * the refusal through an output device. TakesPartInText decides from property flags and port flags
 * whether a property is written or read as text. ExportTextUnlessDefault writes a value only when
 * it differs from its default. A decimal int32 kind, UDecimalTextProperty, stands in for a real
 * property, and FPropertyTextErrors records what an import reports.
 */
#include "PropertyKindTestHelpers.h"

#include "Misc/OutputDevice.h"
#include "UObject/PropertyPortText.h"

using namespace PropertyKindTest;

namespace {

// Collects what an import reports.
class FPropertyTextErrors : public FOutputDevice {
public:
    // Keeps each reported line with its verbosity so the tests can check the exact messages.
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName&) override {
        Lines.Add(FString(Text));
        Verbosities.Add(Verbosity);
    }
    TArray<FString> Lines;
    TArray<EVerbosityLevel::Type> Verbosities;
};

// An int32 kind whose text is its decimal value; imports count.
class UDecimalTextProperty : public ReflectionTest::UTestProperty {
public:
    using UTestProperty::UTestProperty;
    void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32, UObject*) const override {
        ValueStr += FString::Printf(u"%d", *static_cast<const int32*>(PropertyValue));
    }
    // Atoi parses the value and the whole remaining buffer counts as consumed. ImportCalls is
    // mutable because the slot is const, and it lets the tests see whether a refused import ever
    // reached this code.
    const TCHAR* ImportText(const TCHAR* Buffer, void* Data, int32, UObject*, FOutputDevice*) const override {
        ++ImportCalls;
        *static_cast<int32*>(Data) = FCString::Atoi(Buffer);
        return Buffer + FCString::Strlen(Buffer);
    }
    mutable int32 ImportCalls = 0;
};

class PropertyTextTest : public PropertyKindTestBase {
protected:
    // The property is built without linking, so ElementSize is set by hand. TakesPartInText treats
    // an ElementSize of 0 as not taking part.
    UDecimalTextProperty* MakeDecimal(uint64 Flags = CPF_None) {
        auto* New = new UDecimalTextProperty(M->IntProperty, u"Decimal", Owner, Flags);
        Owned.Add(New);
        New->ElementSize = 4;
        return New;
    }
};

struct FTokenCase {
    const TCHAR* Text;
    bool bDotted;
    // A null Token marks a case where ReadToken must return null.
    const TCHAR* Token;  // null: the read fails
    int32 Consumed;
};

} // namespace

// A plain word takes letters, digits, '_', '+' and '-', and characters above 255 also count as
// letters. Dotted mode adds '.', '/' and ':'. A single other character is appended but not
// consumed. A quoted string decodes its escapes: \xx is two hex digits, and code 0 appends
// nothing. An unterminated string, a raw line break, or an escape cut off at the end fails.
TEST_F(PropertyTextTest, ReadTokenForms) {
    const FTokenCase Cases[] = {
        {u"Abc_1+2-3 rest", false, u"Abc_1+2-3", 9},
        {u"a.b/c:d,", true, u"a.b/c:d", 7},
        {u"a.b", false, u"a", 1},
        {u"/Game/Map.Map x", true, u"/Game/Map.Map", 13},
        {u"/Game", false, u"/", 0},          // '/' starts a word only when dotted
        {u",next", false, u",", 0},          // one other character, not consumed
        {u"", false, u"", 0},
        {u"\u03a9t\u03a9 x", false, u"\u03a9t\u03a9", 3},  // above 255: part of a word
        {u"\"a b\" c", false, u"a b", 5},
        {u"\"a\\\"b\\\\c\\'d\\ne\\rf\"", false, u"a\"b\\c'd\ne\rf", 18},
        {u"\"x\\41y\"", false, u"xAy", 7},
        {u"\"x\\zAy\"", false, u"x\ny", 7},   // 'z' counts as 0: code 0x0A
        {u"\"x\\00y\"", false, u"xy", 7},     // code 0 appends nothing
        {u"\"tab\\there\"", false, u"tab\there", 11},
        {u"\"open", false, nullptr, 0},
        {u"\"line\nbreak\"", false, nullptr, 0},
        {u"\"cut\\4", false, nullptr, 0},
        {u"\"cut\\", false, nullptr, 0},
    };
    for (const FTokenCase& Case : Cases) {
        // The "pre:" start checks that ReadToken appends to the string rather than replacing it.
        FString Token(u"pre:");
        const TCHAR* End = ReadToken(Case.Text, Token, Case.bDotted);
        SCOPED_TRACE(KindTestText(Case.Text));
        if (Case.Token == nullptr) {
            EXPECT_EQ(End, nullptr);
            continue;
        }
        ASSERT_NE(End, nullptr);
        EXPECT_TRUE(Token.Equals(FString(u"pre:") + Case.Token)) << KindTestText(Token);
        // Consumed counts the quotes too: "a b" c stops after the closing quote, at 5.
        EXPECT_EQ(End - Case.Text, Case.Consumed);
    }
}

TEST_F(PropertyTextTest, QuotingCharactersInOrder) {
    // Only the length and three positions are pinned: the double quote first, tab at 12 and the
    // backtick last.
    EXPECT_EQ(FCString::Strlen(QuotingCharacters), 27);
    EXPECT_EQ(QuotingCharacters[0], u'"');
    EXPECT_EQ(QuotingCharacters[12], u'\t');
    EXPECT_EQ(QuotingCharacters[26], u'`');
}

TEST_F(PropertyTextTest, ConfigPropertiesRefusedOnlyWhenAsked) {
    UDecimalTextProperty* Config = MakeDecimal(CPF_Config);
    int32 Value = 3;
    FPropertyTextErrors Errors;
    EXPECT_EQ(Config->ImportTextChecked(u"7", &Value, PPF_RejectConfigProperties, nullptr, &Errors), nullptr);
    // A refused import leaves the value untouched and never calls the kind's import.
    EXPECT_EQ(Value, 3);
    EXPECT_EQ(Config->ImportCalls, 0);
    ASSERT_EQ(Errors.Lines.Num(), 1);
    EXPECT_TRUE(Errors.Lines[0].Equals(FString(
        u"Import failed for 'Decimal': property is config (Check to see if the property is listed in the DefaultProperties.  "
        u"It should only be listed in the specific .ini/.int file)")));
    EXPECT_FALSE(Config->CheckImportAllowed(PPF_RejectConfigProperties, nullptr));  // no device: no message

    const TCHAR* Text = u"7";
    EXPECT_EQ(Config->ImportTextChecked(Text, &Value, 0, nullptr, &Errors), Text + 1);
    EXPECT_EQ(Value, 7);
    // Null text returns null before the kind's import, so the count stays at 1 from the earlier
    // successful import.
    EXPECT_EQ(Config->ImportTextChecked(nullptr, &Value, 0, nullptr, &Errors), nullptr);
    EXPECT_EQ(Config->ImportCalls, 1);
    EXPECT_TRUE(MakeDecimal()->CheckImportAllowed(PPF_RejectConfigProperties, &Errors));
}

TEST_F(PropertyTextTest, TakingPartInText) {
    struct FCase {
        uint64 Flags;
        int32 PortFlags;
        bool bTakesPart;
    };
    const FCase Cases[] = {
        {CPF_None, 0, true},
        {CPF_Transient, 0, false},
        {CPF_Transient, PPF_ReadingDefaults, true},
        {CPF_Transient, PPF_WithTransient, true},
        {CPF_DuplicateTransient, 0, true},
        {CPF_DuplicateTransient, PPF_ClipboardCopy, false},
        {CPF_TextExportTransient, PPF_ClipboardCopy, false},
        {CPF_TextExportTransient, PPF_ClipboardCopy | PPF_WithTransient, true},
        {CPF_NonPIEDuplicateTransient, 0, false},
        {CPF_NonPIEDuplicateTransient, PPF_DuplicatingForPlay, true},
        {CPF_None, PPF_InstancedReferencesOnly, false},
        {CPF_InstancedReference, PPF_InstancedReferencesOnly, true},
        {CPF_ContainsInstancedReference, PPF_InstancedReferencesOnly, true},
        {CPF_None, PPF_EditableOnly, false},
        {CPF_Edit, PPF_EditableOnly, true},
    };
    for (const FCase& Case : Cases) {
        UDecimalTextProperty* Prop = MakeDecimal(Case.Flags);
        // Transient properties are left out unless defaults are being read or transients are asked
        // for. Clipboard copies drop duplicate-transient and export-transient properties. The
        // instanced-only and editable-only port flags keep only properties marked for them.
        EXPECT_EQ(Prop->TakesPartInText(Case.PortFlags), Case.bTakesPart) << std::hex << Case.Flags << " " << Case.PortFlags;
    }
    UDecimalTextProperty* Empty = MakeDecimal();
    Empty->ElementSize = 0;
    EXPECT_FALSE(Empty->TakesPartInText(0));
}

TEST_F(PropertyTextTest, ExportUnlessDefault) {
    UDecimalTextProperty* Prop = MakeDecimal();
    const int32 Five = 5, AlsoFive = 5, Zero = 0;
    FString Text;
    EXPECT_FALSE(Prop->ExportTextUnlessDefault(Text, &Five, &AlsoFive, nullptr, 0));
    EXPECT_FALSE(Prop->ExportTextUnlessDefault(Text, &Zero, nullptr, nullptr, 0));
    EXPECT_TRUE(Text.IsEmpty());
    EXPECT_TRUE(Prop->ExportTextUnlessDefault(Text, &Five, nullptr, nullptr, 0));
    // 5 against no default and 5 against its own address are both written, which gives "55". 5
    // against an equal value, and 0 against no default, write nothing.
    EXPECT_TRUE(Prop->ExportTextUnlessDefault(Text, &Five, &Five, nullptr, 0));  // same address: always written
    EXPECT_TRUE(Text.Equals(FString(u"55")));
}
