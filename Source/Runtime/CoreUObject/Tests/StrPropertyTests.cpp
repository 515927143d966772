/*
 * Checks how the string, name and text property kinds describe themselves and handle values:
 * layout and type metadata, equality and hashing, construction, copy, reset and destruction over
 * raw storage, and archive round trips. Each test builds its property through the fixture's
 * factory helpers, then drives the property's value methods on storage the test owns. The last
 * test shows that a transient text keeps its in-memory value when saved to a persistent archive
 * but loads back as a culture-invariant placeholder message.
 */
#include "PropertyKindTestHelpers.h"

#include "Internationalization/Text.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/StrProperty.h"

#include <new>

using namespace PropertyKindTest;

namespace {
class StrPropertyTest : public PropertyKindTestBase {
protected:
    // Each factory registers a fresh property of one kind; only the string factory takes flags,
    // which the layout test uses to check that CPF_Edit is kept alongside the computed flags.
    UStrProperty* MakeStr(uint64 Flags = CPF_None) { return NewProperty<UStrProperty>(P->StrProperty, u"Str", Flags); }
    UNameProperty* MakeName() { return NewProperty<UNameProperty>(P->NameProperty, u"Name"); }
    UTextProperty* MakeText() { return NewProperty<UTextProperty>(P->TextProperty, u"Text"); }
};
} // namespace

TEST_F(StrPropertyTest, KindsDescribeTheirLayoutAndTypes) {
    struct FCase {
        UProperty* Prop;
        int32 Size;
        int32 Align;
        uint64 Computed;
        const TCHAR* TypeName;
        const TCHAR* CppType;
        bool bByReference;
    };
    // Among the computed flags, the string kind is expected to gain only CPF_ZeroConstructor, the
    // name kind all of them and the text kind none. The extended macro kind is the type name with
    // a U prefix, so StrProperty gives UStrProperty.
    const FCase Cases[] = {
        {MakeStr(CPF_Edit), 16, 8, CPF_ZeroConstructor, u"StrProperty", u"FString", true},
        {MakeName(), 8, 4, CPF_ComputedFlags, u"NameProperty", u"FName", false},
        {MakeText(), 40, 8, 0, u"TextProperty", u"FText", true},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(KindTestText(Case.TypeName));
        EXPECT_EQ(Case.Prop->ElementSize, Case.Size);
        EXPECT_EQ(Case.Prop->GetValueAlignment(), Case.Align);
        EXPECT_EQ(Case.Prop->PropertyFlags & CPF_ComputedFlags, Case.Computed);
        EXPECT_EQ(Case.Prop->GetTypeName(), FName(Case.TypeName));
        EXPECT_EQ(Case.Prop->GetCPPType(), FString(Case.CppType));
        EXPECT_EQ(Case.Prop->GetCPPTypeForwardDeclaration(), FString());
        EXPECT_EQ(Case.Prop->PassesCPPArgumentByReference(), Case.bByReference);
        FString Extended;
        EXPECT_EQ(Case.Prop->GetCPPMacroKind(Extended), FString(u"PROPERTY"));
        EXPECT_EQ(Extended, FString(u"U") + Case.TypeName);
    }
    // The native string constructor marks its flags.
    EXPECT_TRUE(Cases[0].Prop->HasAllPropertyFlags(CPF_Edit | CPF_NativeDeclared | CPF_ZeroConstructor));
}

TEST_F(StrPropertyTest, StringsCompareAndHashIgnoringCase) {
    UStrProperty* Prop = MakeStr();
    const FString Lower(u"hello"), Upper(u"HeLLo"), Other(u"world"), Empty;
    // Comparison ignores case, so "hello" and "HeLLo" must also hash alike to stay consistent with
    // Identical.
    EXPECT_TRUE(Prop->Identical(&Lower, &Upper));
    EXPECT_EQ(Prop->GetValueHash(&Lower), Prop->GetValueHash(&Upper));
    EXPECT_FALSE(Prop->Identical(&Lower, &Other));
    // A null second operand stands for a default value, which only the empty string matches.
    EXPECT_FALSE(Prop->Identical(&Lower, nullptr));
    EXPECT_TRUE(Prop->Identical(&Empty, nullptr));

    // Construction, copies, reset and destruction over a fixed-size array of two.
    Prop->ArrayDim = 2;
    alignas(FString) uint8 Storage[2 * sizeof(FString)];
    // Filling with 0xCD shows that InitializeValues really constructs both strings rather than
    // relying on storage that happens to be zero.
    FMemoryOps::Memset(Storage, 0xCD, sizeof(Storage));
    Prop->InitializeValues(Storage);
    FString* Values = reinterpret_cast<FString*>(Storage);
    EXPECT_TRUE(Values[0].IsEmpty());
    EXPECT_TRUE(Values[1].IsEmpty());
    const FString Source[2] = {FString(u"a"), FString(u"bc")};
    // The count of 2 copies both elements; only the second is checked and then reset alone,
    // showing ResetValue touches just the element it is given.
    Prop->CopyValues(Values, Source, 2);
    EXPECT_EQ(Values[1], FString(u"bc"));
    Prop->ResetValue(&Values[1]);
    EXPECT_TRUE(Values[1].IsEmpty());
    // The strings live in the byte buffer, so they must be destroyed through the property before
    // Storage goes out of scope.
    Prop->DestroyValues(Values);

    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    FString Saved(u"stored");
    // The same SerializeItem call saves or loads depending on the archive's direction; the null
    // third argument supplies no default.
    Prop->SerializeItem(Writer, &Saved, nullptr);
    FString Loaded;
    FMemoryReader Reader(Bytes);
    Prop->SerializeItem(Reader, &Loaded, nullptr);
    EXPECT_TRUE(Loaded.Equals(FString(u"stored")));
}

TEST_F(StrPropertyTest, NamesCompareByIdentityAndHashByIndex) {
    UNameProperty* Prop = MakeName();
    const FName Plain(u"Widget"), Numbered(u"Widget", 3), None;
    // Plain and Numbered share a comparison index but differ in number, so they hash alike yet are
    // not identical, and the hash is the comparison index itself.
    EXPECT_FALSE(Prop->Identical(&Plain, &Numbered));
    EXPECT_EQ(Prop->GetValueHash(&Plain), Prop->GetValueHash(&Numbered));
    EXPECT_EQ(Prop->GetValueHash(&Plain), uint32(Plain.GetComparisonIndex()));
    // The None name matches an absent value, while any other name does not.
    EXPECT_TRUE(Prop->Identical(&None, nullptr));
    EXPECT_FALSE(Prop->Identical(&Plain, nullptr));
    FName Copy;
    Prop->CopyValues(&Copy, &Numbered, 1);
    EXPECT_EQ(Copy, Numbered);
    Prop->ResetValue(&Copy);
    EXPECT_TRUE(Copy.IsNone());
}

TEST_F(StrPropertyTest, TextsCompareFlagsAndDisplayStrings) {
    UTextProperty* Prop = MakeText();
    const FText A = FText::FromString(u"Hello"), B = FText::FromString(u"hELLO");
    const FText Localized = FText::CreateLocalizedLiteral(u"Hello", u"StrPropertyTest", u"Hello");
    // Two culture-invariant texts made from strings that differ only in case count as identical.
    EXPECT_TRUE(Prop->Identical(&A, &B));
    EXPECT_FALSE(Prop->Identical(&A, &Localized));  // culture-invariant against localized
    EXPECT_FALSE(Prop->Identical(&A, nullptr));
    const FText Empty;
    EXPECT_TRUE(Prop->Identical(&Empty, nullptr));

    // As with strings, the text is built in raw aligned bytes and must be destroyed through the
    // property.
    alignas(FText) uint8 Storage[sizeof(FText)];
    Prop->InitializeValues(Storage);
    FText* Value = reinterpret_cast<FText*>(Storage);
    EXPECT_TRUE(Value->IsEmpty());
    Prop->CopyValues(Value, &A, 1);
    EXPECT_TRUE(Value->ToString().Equals(FString(u"Hello")));
    Prop->ResetValue(Value);
    EXPECT_TRUE(Value->IsEmpty());
    Prop->DestroyValues(Value);
}

TEST_F(StrPropertyTest, TransientTextIsStoredAsAPlaceholderAndKeptInMemory) {
    UTextProperty* Prop = MakeText();
    FText Transient = FText::Format(FText::FromString(u"{0}!"), FText::FromString(u"hi"));
    ASSERT_TRUE(Transient.IsTransient());

    // A non-persistent archive leaves it alone.
    TArray<uint8> Scratch;
    // This writer is not persistent, so the transient text passes through unchanged.
    FMemoryWriter Memory(Scratch);
    Prop->SerializeItem(Memory, &Transient, nullptr);
    EXPECT_TRUE(Transient.IsTransient());

    TArray<uint8> Bytes;
    // The second argument makes the writer persistent; saving writes a placeholder, yet the
    // in-memory text stays transient and still shows "hi!".
    FMemoryWriter Package(Bytes, true);
    Prop->SerializeItem(Package, &Transient, nullptr);
    EXPECT_TRUE(Transient.IsTransient());
    EXPECT_FALSE(Transient.IsCultureInvariant());
    EXPECT_TRUE(Transient.ToString().Equals(FString(u"hi!")));

    FText Loaded;
    // The reader is persistent as well, matching the package writer; what it loads is a
    // culture-invariant message quoting the original display string.
    FMemoryReader Reader(Bytes, true);
    Prop->SerializeItem(Reader, &Loaded, nullptr);
    EXPECT_TRUE(Loaded.IsCultureInvariant());
    EXPECT_TRUE(Loaded.ToString().Equals(FString(u"ERR: Transient text cannot be serialized \"hi!\".")));
}
