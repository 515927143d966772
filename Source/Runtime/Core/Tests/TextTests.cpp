/*
 * Exercises FText in memory: shared empty and display strings, the flags each factory sets, copies
 * and moves, whitespace and gather checks, trims, comparison levels and snapshots.
 * ConvertedFromString produces the flagged texts that some cases need. The helpers from the shared
 * header give exact UTF-16 views of display strings and set a culture for the length of a scope
 * where collation matters.
 */
#include "Internationalization/Text.h"
#include "Internationalization/TextHistory.h"
#include "UObject/NameTypes.h"
#include "StringTestPrinters.h"
#include "TextTestHelpers.h"

#include <gtest/gtest.h>

namespace {

FText ConvertedFromString(const TCHAR* String) {
    FText Text = FText::FromString(FString(String));
    Text.MarkConvertedFromString();
    return Text;
}

// Default-constructed texts have no history and zero flags, and they point at the one shared empty
// display string.
TEST(TextTest, EmptyTextsShareOneDisplayString) {
    const FText A;
    const FText B;
    EXPECT_EQ(&A.ToString(), &FText::GetEmpty().ToString());
    EXPECT_EQ(&A.ToString(), &B.ToString());
    EXPECT_TRUE(A.IsEmpty());
    EXPECT_EQ(TextU16(A), u"");
    EXPECT_FALSE(A.GetHistory().IsValid());
    EXPECT_EQ(A.GetFlags(), 0);
}

TEST(TextTest, FactoriesSetTheirFlags) {
    const FText Empty = FText::FromString(FString());
    EXPECT_TRUE(Empty.IsEmpty());
    EXPECT_TRUE(Empty.IsCultureInvariant());
    EXPECT_FALSE(Empty.IsTransient());

    const FText Name = FText::FromName(FName(u"Door_3"));
    EXPECT_EQ(TextU16(Name), u"Door_3");
    EXPECT_TRUE(Name.IsCultureInvariant());

    const FText Literal = FText::CreateLocalizedLiteral(u"Open the door", u"TextTest", u"Factories");
    EXPECT_EQ(TextU16(Literal), u"Open the door");
    EXPECT_EQ(Literal.GetFlags(), int32(ETextFlags::LocalizedLiteral));
    EXPECT_FALSE(Literal.IsCultureInvariant());

    // A literal created from null pointers yields an empty text.
    const FText Nulls = FText::CreateLocalizedLiteral(nullptr, nullptr, nullptr);
    EXPECT_TRUE(Nulls.IsEmpty());
}

TEST(TextTest, FromStringHistorySharesTheDisplayString) {
    const FText Text = FText::FromString(FString(u"abc"));
    ASSERT_TRUE(Text.GetHistory().IsValid());
    // The FromString history's source string is the same object as the text's display string.
    EXPECT_EQ(Text.GetHistory()->SharedSourceString().Get(), &Text.GetDisplayStringRef().Get());
    EXPECT_EQ(TextU16(Text.BuildInvariantString()), u"abc");
}

// Copies, and copy assignment, share the display string object and the history, and carry equal
// flags.
TEST(TextTest, CopiesShareDisplayStringAndHistory) {
    const FText A = FText::FromString(FString(u"shared"));
    const FText B = A;
    EXPECT_EQ(&A.ToString(), &B.ToString());
    EXPECT_EQ(A.GetHistory().Get(), B.GetHistory().Get());
    EXPECT_EQ(A.GetFlags(), B.GetFlags());

    FText C;
    C = A;
    EXPECT_EQ(&C.ToString(), &A.ToString());
    C = C; // self-assignment leaves it unchanged
    EXPECT_EQ(TextU16(C), u"shared");
    EXPECT_EQ(A.GetDisplayStringRef().GetSharedReferenceCount(), 4); // A, B, C and A's history
}

TEST(TextTest, MovesKeepTheSourceValid) {
    FText A = FText::FromString(FString(u"a"));
    FText B = FText::FromString(FString(u"b"));
    const FString* BDisplay = &B.ToString();
    // After the move assignment, A keeps B's old display string but has no history.
    B = std::move(A);
    EXPECT_EQ(TextU16(B), u"a");
    EXPECT_EQ(&A.ToString(), BDisplay); // A now holds what B had
    EXPECT_FALSE(A.GetHistory().IsValid());
    EXPECT_TRUE(B.IsCultureInvariant());

    FText Source = FText::FromString(FString(u"c"));
    // After the move construction, Source still points at the same display string as Moved, but
    // only Moved keeps the history.
    const FText Moved(std::move(Source));
    EXPECT_EQ(&Source.ToString(), &Moved.ToString());
    EXPECT_FALSE(Source.GetHistory().IsValid());
    EXPECT_TRUE(Moved.GetHistory().IsValid());
}

TEST(TextTest, WhiteSpaceAndGathering) {
    struct FCase {
        const TCHAR* String;
        bool bEmptyOrWhitespace;
        bool bGather;
    };
    // U+3000 and U+2003 count as whitespace but U+00A0 does not, so a text holding only U+00A0 is
    // gathered. These texts come from the FString constructor, which leaves them gatherable,
    // unlike FromString.
    const FCase Cases[] = {
        {u"", true, false},        {u"   ", true, false},          {u" a ", false, true},
        {u"\t\r\n", true, false},  {u"\u3000\u2003", true, false}, {u"\u00A0", false, true},
    };
    for (const FCase& Case : Cases) {
        const FText Plain(FString{Case.String});
        // IsEmpty must be true exactly when the string has no characters.
        EXPECT_FALSE(Plain.IsEmpty() != (Case.String[0] == 0));
        EXPECT_EQ(Plain.IsEmptyOrWhitespace(), Case.bEmptyOrWhitespace) << ToUtf8ForTest(Case.String);
        EXPECT_EQ(Plain.NeedsLocalizationGather(), Case.bGather) << ToUtf8ForTest(Case.String);
    }
    // Culture-invariant and transient texts are never gathered.
    EXPECT_FALSE(FText::FromString(FString(u" a ")).NeedsLocalizationGather());
    EXPECT_FALSE(FText::TrimPreceding(ConvertedFromString(u"a")).NeedsLocalizationGather());
    // A localised literal is judged by its source string.
    EXPECT_TRUE(FText::CreateLocalizedLiteral(u"x", u"TextTest", u"Gather").NeedsLocalizationGather());
}

TEST(TextTest, TrimsKeepTheInnerText) {
    struct FCase {
        FText (*Trim)(const FText&);
        const TCHAR* Input;
        const TCHAR* Expected;
    };
    // U+3000 is trimmed like ASCII whitespace. Every result is culture invariant and not
    // transient, and the input is never changed.
    const FCase Cases[] = {
        {&FText::TrimPrecedingAndTrailing, u"  two words  ", u"two words"},
        {&FText::TrimPrecedingAndTrailing, u"    ", u""},
        {&FText::TrimPrecedingAndTrailing, u"", u""},
        {&FText::TrimPreceding, u" \t x \t", u"x \t"},
        {&FText::TrimTrailing, u"\tword\t", u"\tword"},
        {&FText::TrimTrailing, u"   ", u""},
        {&FText::TrimPreceding, u"\u3000wide", u"wide"},
    };
    for (const FCase& Case : Cases) {
        const FText Input(FString{Case.Input});
        const FText Result = Case.Trim(Input);
        EXPECT_EQ(TextU16(Result), Case.Expected) << ToUtf8ForTest(Case.Input);
        EXPECT_EQ(TextU16(Input), Case.Input); // the argument is unchanged
        EXPECT_TRUE(Result.IsCultureInvariant());
        EXPECT_FALSE(Result.IsTransient());
    }
}

TEST(TextTest, TrimOfConvertedStringIsTransient) {
    for (FText (*Trim)(const FText&) : {&FText::TrimPreceding, &FText::TrimTrailing, &FText::TrimPrecedingAndTrailing}) {
        // Trimming a text flagged ConvertedFromString gives a transient result that is not culture
        // invariant.
        const FText Result = Trim(ConvertedFromString(u" value "));
        EXPECT_TRUE(Result.IsTransient());
        EXPECT_FALSE(Result.IsCultureInvariant());
    }
}

TEST(TextTest, ComparisonLevels) {
    const FScopedTestCulture Culture(u"en");
    const FText Upper = FText::FromString(FString(u"Apple"));
    const FText Lower = FText::FromString(FString(u"apple"));
    const FText Accent = FText::FromString(FString(u"\u00C0pple"));
    // Tertiary tells case apart, secondary ignores case but not accents, and primary ignores both.
    // IsEqualTo without a level is case-sensitive.
    EXPECT_FALSE(Upper.IsEqualTo(Lower, ETextComparisonLevel::Tertiary));
    EXPECT_TRUE(Upper.IsEqualTo(Lower, ETextComparisonLevel::Secondary));
    EXPECT_TRUE(Upper.IsEqualTo(Lower, ETextComparisonLevel::Primary));
    EXPECT_TRUE(Upper.IsEqualToIgnoringCase(Lower));
    EXPECT_FALSE(Upper.IsEqualTo(Lower));
    EXPECT_FALSE(Accent.IsEqualTo(Upper, ETextComparisonLevel::Secondary));
    EXPECT_TRUE(Accent.IsEqualTo(Upper, ETextComparisonLevel::Primary));

    // Levels outside the table compare at the default strength (tertiary).
    for (const int32 Level : {9, -1}) {
        EXPECT_NE(Upper.Compare(Lower, ETextComparisonLevel::Type(Level)), 0) << Level;
    }
    const FText B = FText::FromString(FString(u"banana"));
    // Compare returns exactly -1, 1 or 0 here, and two empty texts compare equal.
    EXPECT_EQ(Lower.Compare(B), -1);
    EXPECT_EQ(B.Compare(Upper), 1);
    EXPECT_EQ(FText().Compare(FText::GetEmpty()), 0);
}

TEST(TextTest, Snapshots) {
    const FTextSnapshot Default;
    // A default snapshot matches neither the identity nor the display string of a default text.
    EXPECT_FALSE(Default.IsIdenticalTo(FText()));
    EXPECT_FALSE(Default.IsDisplayStringEqualTo(FText()));

    const FText Text = FText::FromString(FString(u"same"));
    const FTextSnapshot Snapshot(Text);
    EXPECT_TRUE(Snapshot.IsIdenticalTo(Text));
    EXPECT_TRUE(Snapshot.IsDisplayStringEqualTo(Text));

    // Equal characters in another display string object: not identical, but equal.
    const FText Other = FText::FromString(FString(u"same"));
    EXPECT_FALSE(Snapshot.IsIdenticalTo(Other));
    EXPECT_TRUE(Snapshot.IsDisplayStringEqualTo(Other));
    EXPECT_FALSE(Snapshot.IsDisplayStringEqualTo(FText::FromString(FString(u"Same"))));

    // Flags count for identity.
    FText Flagged = Text;
    Flagged.MarkConvertedFromString();
    EXPECT_FALSE(Snapshot.IsIdenticalTo(Flagged));

    // A text without history has revision -1.
    const FTextSnapshot EmptySnapshot{FText()};
    // The default text and GetEmpty share the empty display string and both have no history, so
    // the snapshot matches.
    EXPECT_TRUE(EmptySnapshot.IsIdenticalTo(FText::GetEmpty()));
}

} // namespace
