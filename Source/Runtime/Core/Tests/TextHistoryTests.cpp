/*
 * Checks the history each FText carries: which history kind each factory produces, how formatted
 * and number texts notice and rebuild after a localization load advances the text revision, and
 * which source texts a history collects. Loads are applied with FTextLoad and compared through
 * FTextSnapshot, and the revision read is the process-wide one from the localization manager. A
 * formatted text is rebuilt lazily on its next read, and the rebuild writes into the display
 * string its copies share.
 */
#include "Internationalization/Text.h"
#include "Internationalization/TextHistory.h"
#include "Internationalization/TextLocalizationManager.h"
#include "StringTestPrinters.h"
#include "TextTestHelpers.h"

#include <gtest/gtest.h>

namespace {

// Builds a text straight from a string with no namespace or key; its history kind is Plain.
FText Invariant(const TCHAR* String) { return FText::FromString(FString(String)); }

int32 Revision() { return FTextLocalizationManager::Get().GetTextRevision(); }

TEST(TextHistoryTest, KindsOfTheMakers) {
    EXPECT_EQ(Invariant(u"x").GetHistory()->GetKind(), ETextHistoryKind::Plain);
    // The Format overload chosen by the argument type picks the history kind: a text gives
    // OrderedFormat, FTextNamedArgs gives NamedFormat and an array of pairs gives PairedFormat,
    // even when empty.
    EXPECT_EQ(FText::Format(Invariant(u"{0}"), Invariant(u"x")).GetHistory()->GetKind(), ETextHistoryKind::OrderedFormat);
    EXPECT_EQ(FText::Format(Invariant(u"{0}"), FTextNamedArgs()).GetHistory()->GetKind(), ETextHistoryKind::NamedFormat);
    EXPECT_EQ(FText::Format(Invariant(u"{0}"), TArray<FFormatTextArgument>()).GetHistory()->GetKind(),
              ETextHistoryKind::PairedFormat);
    const FText Number = FText::AsNumber(int32(7));
    EXPECT_EQ(Number.GetHistory()->GetKind(), ETextHistoryKind::Number);
    EXPECT_TRUE(Number.IsTransient());
    EXPECT_EQ(TextU16(Number), u"7");
}

TEST(TextHistoryTest, FormattedTextRebuildsAfterTheRevisionMoves) {
    const FString Key = UniqueTestKey(u"Door");
    const FText Door = FText::CreateLocalizedLiteral(u"door", u"HistoryTest.Rebuild", *Key);
    const FText Message = FText::Format(Invariant(u"Open the {0}"), Door);
    const FText Copy = Message;
    EXPECT_EQ(TextU16(Message), u"Open the door");
    // A snapshot taken before the load, compared against the rebuilt text further down.
    const FTextSnapshot Before(Message);
    const int32 BuiltBefore = Message.GetHistory()->GetBuiltRevision();
    EXPECT_EQ(BuiltBefore, Revision());

    // A one-culture load whose entry matches the literal's namespace, key and the hash of its
    // source "door"; applying it advances the revision.
    FTextLoad(1).Entry(0, u"HistoryTest.Rebuild", *Key, SourceHash(u"door"), u"porte").Apply();
    // The literal's shared string changed in place; the formatted text is only stale so far.
    EXPECT_EQ(TextU16(Door), u"porte");
    EXPECT_TRUE(Message.GetHistory()->NeedsRebuild());
    EXPECT_FALSE(Door.GetHistory()->NeedsRebuild()); // plain histories never rebuild

    EXPECT_EQ(TextU16(Copy), u"Open the porte"); // the rebuild writes the shared display string
    EXPECT_EQ(&Copy.ToString(), &Message.ToString());
    EXPECT_EQ(Message.GetHistory()->GetBuiltRevision(), Revision());
    // After the rebuild, the earlier snapshot differs both in identity and in display string,
    // while a new snapshot matches the copy because the two share one string.
    EXPECT_FALSE(Before.IsIdenticalTo(Message));
    EXPECT_FALSE(Before.IsDisplayStringEqualTo(Message));
    EXPECT_TRUE(FTextSnapshot(Message).IsIdenticalTo(Copy));

    // The source form uses the source strings.
    EXPECT_EQ(TextU16(Message.BuildInvariantString()), u"Open the door");
}

// An empty load still advances the revision and so marks the history stale; the rebuild gives the
// same text and writes it into the existing display string, whose address does not change.
TEST(TextHistoryTest, RevisionIsRecordedWithoutRebuild) {
    const FText Message = FText::Format(Invariant(u"{0}"), Invariant(u"same"));
    const FString* DisplayBefore = &Message.ToString();
    FTextLoad(0).Apply();
    EXPECT_TRUE(Message.GetHistory()->NeedsRebuild());
    EXPECT_EQ(TextU16(Message), u"same");
    EXPECT_FALSE(Message.GetHistory()->NeedsRebuild());
    EXPECT_EQ(&Message.ToString(), DisplayBefore);
}

TEST(TextHistoryTest, NumberHistories) {
    const FScopedTestCulture Culture(u"en");
    FNumberFormatOptions TwoDigits;
    TwoDigits.MinimumFractionalDigits = 2;
    TwoDigits.MaximumFractionalDigits = 2;
    // Minimum and maximum fractional digits of 2 force two decimals, so 1.5 is shown as "1.50".
    const FText Number = FText::AsNumber(1.5, &TwoDigits);
    EXPECT_EQ(TextU16(Number), u"1.50");
    FTextLoad(0).Apply();
    EXPECT_EQ(TextU16(Number), u"1.50"); // rebuilt with the options it kept
    EXPECT_EQ(TextU16(Number.BuildInvariantString()), u"1.50");

    // A value that is not a number builds the empty text.
    const FNumberTextHistory NotANumber(FTextArgValue(Invariant(u"x")), nullptr, FCulturePtr());
    // A number history holding a text value builds an empty text whichever flag BuildText gets.
    EXPECT_TRUE(NotANumber.BuildText(false).IsEmpty());
    EXPECT_TRUE(NotANumber.BuildText(true).IsEmpty());

    struct FCase {
        FText Text;
        const TCHAR* Expected;
    };
    // With the "en" culture, large values get comma grouping, while the no-grouping options leave
    // -5 plain.
    const FCase Cases[] = {
        {FText::AsNumber(uint8(255)), u"255"},
        {FText::AsNumber(int32(-42)), u"-42"},
        {FText::AsNumber(uint32(4000000000u)), u"4,000,000,000"},
        {FText::AsNumber(0.1f), u"0.1"},
        {FText::AsNumber(int64(-5), &FNumberFormatOptions::DefaultNoGrouping()), u"-5"},
    };
    for (const FCase& Case : Cases) {
        EXPECT_EQ(TextU16(Case.Text), Case.Expected);
        EXPECT_TRUE(Case.Text.IsTransient());
    }
    // Minimum integral digits pad 5 to "05"; the maximum of 2 keeps only the lowest two digits, so
    // 123 becomes "23".
    FNumberFormatOptions Padded;
    Padded.MinimumIntegralDigits = 2;
    Padded.MaximumIntegralDigits = 2;
    EXPECT_EQ(TextU16(FText::AsNumber(int32(5), &Padded)), u"05");
    EXPECT_EQ(TextU16(FText::AsNumber(int32(123), &Padded)), u"23");
}

TEST(TextHistoryTest, CollectSourceTexts) {
    const FText Pattern = Invariant(u"{0} and {1} and {2}");
    const FText First = Invariant(u"first");
    const FText Second = FText::CreateLocalizedLiteral(u"second", u"HistoryTest.Collect", u"Second");
    FTextOrderedArgs Args;
    Args.Add(FTextArgValue(First));
    Args.Add(FTextArgValue(Second));
    Args.Add(FTextArgValue(int32(3))); // numbers add nothing
    const FText Result = FText::FormatOrdered(Pattern, Args, false, false);

    TArray<FText> Sources;
    // The pattern comes first, then each text argument in order; the integer argument adds
    // nothing, which leaves 3.
    Result.GetHistory()->CollectSourceTexts(Result, Sources);
    ASSERT_EQ(Sources.Num(), 3);
    // Equal addresses show the collected texts share the original texts' display strings.
    EXPECT_EQ(&Sources[0].ToString(), &Pattern.ToString());
    EXPECT_EQ(&Sources[1].ToString(), &First.ToString());
    EXPECT_EQ(&Sources[2].ToString(), &Second.ToString());

    // Nested formats collect through their own histories; pair names are not collected.
    TArray<FFormatTextArgument> Pairs;
    Pairs.Add(FFormatTextArgument{Invariant(u"Inner"), Result});
    const FText Outer = FText::Format(Invariant(u"<{Inner}>"), Pairs);
    EXPECT_EQ(TextU16(Outer), u"<first and second and 3>");
    Sources.Empty();
    Outer.GetHistory()->CollectSourceTexts(Outer, Sources);
    // Four texts: the outer pattern plus the three collected through Result's own history; the
    // pair name "Inner" is not among them.
    EXPECT_EQ(Sources.Num(), 4);
}

} // namespace
