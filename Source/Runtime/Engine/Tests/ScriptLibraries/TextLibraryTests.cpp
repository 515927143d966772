// The text library's conversions, comparisons, formatting and queries in the current culture.
#include "ScriptLibraries/DeroreTextLibrary.h"

#include "EngineObjectSystemForTests.h"

#include <gtest/gtest.h>

namespace {

using TextLib = UDeroreTextLibrary;

// Compares text through its string form, so the checks read as plain string equality.
FString TextOf(const FText& Text) { return Text.ToString(); }

TEST(TextLibrary, NumbersFollowTheirOptions) {
    // Each test starts the object system itself before it creates any text.
    StartObjectSystemForEngineTests();
    // Grouping is the culture's; without it the digits stand alone.
    EXPECT_EQ(TextOf(TextLib::Conv_IntToText(1234567, true)), TextOf(FText::AsNumber(1234567)));
    EXPECT_EQ(TextOf(TextLib::Conv_IntToText(1234567, false)), FString(u"1234567"));
    EXPECT_EQ(TextOf(TextLib::Conv_ByteToText(200)), FString(u"200"));
    struct FCase {
        float Value;
        int32 MinIntegral, MaxFractional;
        const TCHAR* Expected;
    };
    // Half-to-even rounding gives 2.5 → 2 and 3.5 → 4. A minimum of 3 integral digits pads 5 to
    // 005.
    const FCase Cases[] = {{2.5f, 1, 0, u"2"}, {3.5f, 1, 0, u"4"}, {5.0f, 3, 3, u"005"}};
    for (const FCase& Case : Cases) {
        EXPECT_EQ(TextOf(TextLib::Conv_FloatToText(Case.Value, ERoundingMode::HalfToEven, false, Case.MinIntegral, 324, 0, Case.MaxFractional)),
                  FString(Case.Expected));
    }
}

TEST(TextLibrary, EmptyTextFormattingAndFlags) {
    StartObjectSystemForEngineTests();
    EXPECT_TRUE(TextLib::TextIsEmpty(TextLib::GetEmptyText()));
    EXPECT_EQ(TextLib::Conv_TextToString(TextLib::GetEmptyText()), FString());
    EXPECT_EQ(TextOf(TextLib::Conv_BoolToText(true)), FString(u"true"));
    // Text made from a plain string counts as culture invariant.
    EXPECT_TRUE(TextLib::TextIsCultureInvariant(TextLib::Conv_StringToText(u"Hall")));

    const FText Pattern = FText::FromString(u"Open the {Door}");
    TArray<FFormatTextArgument> Args;
    Args.Add(FFormatTextArgument{FText::FromString(u"Window"), FText::FromString(u"shutters")});
    // An argument whose name is not in the pattern changes nothing, and {Door} stays as written.
    EXPECT_EQ(TextOf(TextLib::Format(Pattern, Args)), FString(u"Open the {Door}"));
    Args.Add(FFormatTextArgument{FText::FromString(u"Door"), FText::FromString(u"cellar")});
    const FText Formatted = TextLib::Format(Pattern, Args);
    // Once an argument named Door is supplied, its value replaces the placeholder, and the
    // formatted result is transient.
    EXPECT_EQ(TextOf(Formatted), FString(u"Open the cellar"));
    EXPECT_TRUE(TextLib::TextIsTransient(Formatted));

    EXPECT_EQ(TextOf(TextLib::TextTrimPrecedingAndTrailing(FText::FromString(u"  key  "))), FString(u"key"));
    EXPECT_TRUE(TextLib::NotEqual_TextText(FText::FromString(u"Attic"), FText::FromString(u"Cellar")));

    FText Found = FText::FromString(u"unchanged");
    // A missing namespace and key return false and leave the output text as it was.
    EXPECT_FALSE(TextLib::FindTextInLocalizationTable(u"NoSuchNamespace", u"NoSuchKey", Found));
    EXPECT_EQ(TextOf(Found), FString(u"unchanged"));
}

} // namespace
