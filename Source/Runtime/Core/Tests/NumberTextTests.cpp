// Numbers, percentages and currency amounts as texts of a culture.
#include "Internationalization/Culture.h"
#include "Internationalization/Internationalization.h"
#include "Internationalization/Text.h"
#include "Internationalization/TextHistory.h"
#include "StringTestPrinters.h"
#include "TextTestHelpers.h"

#include <gtest/gtest.h>

namespace {

// Looks up or builds the named culture, so a test can format in a fixed culture whatever the
// current one is.
FCulturePtr CultureNamed(const TCHAR* Name) {
    return FInternationalization::Get()->GetImplementation().FindOrMakeCulture(FString(Name), false);
}

// Every digit limit is given. Rounding defaults to half-to-even and grouping to on, so a case
// names only what it varies.
FNumberFormatOptions Options(int32 MinInt, int32 MaxInt, int32 MinFrac, int32 MaxFrac,
                             ERoundingMode Mode = ERoundingMode::HalfToEven, bool bGrouping = true) {
    FNumberFormatOptions Result;
    Result.bUseGrouping = bGrouping;
    Result.RoundingMode = Mode;
    Result.MinimumIntegralDigits = MinInt;
    Result.MaximumIntegralDigits = MaxInt;
    Result.MinimumFractionalDigits = MinFrac;
    Result.MaximumFractionalDigits = MaxFrac;
    return Result;
}

TEST(NumberTextTest, OptionsDriveTheFormatter) {
    const FCulturePtr English = CultureNamed(u"en");
    struct FCase {
        double Value;
        FNumberFormatOptions Options;
        const TCHAR* Expected;
    };
    // Worked rounding: 2.5 becomes 2 half-to-even, 3 half-from-zero and 2 half-to-zero, and -2.1
    // becomes -3 toward negative infinity. With at most two integral digits, 123 keeps only its
    // last two, 23, and 5 is padded to 05.
    const FCase Cases[] = {
        {1234567.8916, FNumberFormatOptions(), u"1,234,567.892"},
        {2.5, Options(1, 324, 0, 0, ERoundingMode::HalfToEven), u"2"},
        {2.5, Options(1, 324, 0, 0, ERoundingMode::HalfFromZero), u"3"},
        {2.5, Options(1, 324, 0, 0, ERoundingMode::HalfToZero), u"2"},
        {2.1, Options(1, 324, 0, 0, ERoundingMode::FromZero), u"3"},
        {2.9, Options(1, 324, 0, 0, ERoundingMode::ToZero), u"2"},
        {-2.9, Options(1, 324, 0, 0, ERoundingMode::ToZero), u"-2"},
        {-2.1, Options(1, 324, 0, 0, ERoundingMode::ToNegativeInfinity), u"-3"},
        {2.1, Options(1, 324, 0, 0, ERoundingMode::ToPositiveInfinity), u"3"},
        {2.5, Options(1, 324, 0, 0, ERoundingMode(42)), u"2"}, // unknown modes round half to even
        {5, Options(2, 2, 0, 3), u"05"},
        {123, Options(2, 2, 0, 3), u"23"},
        {1, Options(1, 324, 2, 3), u"1.00"},
        {1.23456, Options(1, 324, 4, 2), u"1.23"}, // the maximum, applied last, wins
        {1000, FNumberFormatOptions::DefaultNoGrouping(), u"1000"},
    };
    for (const FCase& Case : Cases) {
        // Each result must be transient and keep a Number history, the record that lets the text
        // format again when the culture changes.
        const FText Text = FText::AsNumber(Case.Value, &Case.Options, English);
        EXPECT_EQ(TextU16(Text), Case.Expected) << Case.Value;
        EXPECT_TRUE(Text.IsTransient());
        EXPECT_EQ(Text.GetHistory()->GetKind(), ETextHistoryKind::Number);
    }
    // Every value type reaches the formatter; an unsigned value above the int64 range keeps its
    // bits and shows as negative.
    EXPECT_EQ(TextU16(FText::AsNumber(uint8(200), nullptr, English)), u"200");
    EXPECT_EQ(TextU16(FText::AsNumber(uint32(4000000000u), nullptr, English)), u"4,000,000,000");
    EXPECT_EQ(TextU16(FText::AsNumber(0.5f, nullptr, English)), u"0.5");
    EXPECT_EQ(TextU16(FText::AsNumber(uint64(18446744073709551615ULL), nullptr, English)), u"-1");
    // The German culture groups thousands with a period.
    EXPECT_EQ(TextU16(FText::AsNumber(int64(-1234), nullptr, CultureNamed(u"de"))), u"-1.234");
}

TEST(NumberTextTest, PercentAndCurrency) {
    const FCulturePtr English = CultureNamed(u"en_US");
    const FCulturePtr German = CultureNamed(u"de_DE");
    EXPECT_EQ(TextU16(FText::AsPercent(0.25, nullptr, English)), u"25%");
    // The German form puts a no-break space (U+00A0) between the number and the percent sign.
    EXPECT_EQ(TextU16(FText::AsPercent(0.25f, nullptr, German)), u"25\u00A0%");
    const FNumberFormatOptions OneDigit = Options(1, 324, 1, 1);
    // 0.12345 times 100 is 12.345, which at one fractional digit is 12.3.
    EXPECT_EQ(TextU16(FText::AsPercent(0.12345, &OneDigit, English)), u"12.3%");

    EXPECT_EQ(TextU16(FText::AsCurrency(1.5, FString(), nullptr, English)), u"$1.50");
    EXPECT_EQ(TextU16(FText::AsCurrency(1.5, FString(u"EUR"), nullptr, English)), u"\u20AC1.50");
    // German currency uses a decimal comma and two digits even for an integer, with a no-break
    // space before the euro sign.
    EXPECT_EQ(TextU16(FText::AsCurrency(int32(3), FString(), nullptr, German)), u"3,00\u00A0\u20AC");
    // The currency's own digits: the yen has none.
    EXPECT_EQ(TextU16(FText::AsCurrency(int64(1234), FString(u"JPY"), nullptr, English)), u"\u00A51,234");
    const FNumberFormatOptions NoDigits = Options(1, 324, 0, 0);
    // Explicit options override the currency's own two digits, so 7 dollars shows as $7.
    EXPECT_EQ(TextU16(FText::AsCurrency(uint64(7), FString(u"USD"), &NoDigits, English)), u"$7");

    const FText Percent = FText::AsPercent(0.5, nullptr, English);
    const FText Currency = FText::AsCurrency(2.0f, FString(), nullptr, English);
    EXPECT_TRUE(Percent.IsTransient());
    EXPECT_TRUE(Currency.IsTransient());
    EXPECT_EQ(Percent.GetHistory()->GetKind(), ETextHistoryKind::Percent);
    EXPECT_EQ(Currency.GetHistory()->GetKind(), ETextHistoryKind::Currency);
}

TEST(NumberTextTest, TextsFollowTheCultureTheyWereMadeFor) {
    const FScopedTestCulture English(u"en");
    ASSERT_TRUE(English.IsSet());
    // Following and PercentFollowing are made without a culture and so track the current one,
    // while Fixed is tied to English.
    const FText Following = FText::AsNumber(1234.5);
    const FText PercentFollowing = FText::AsPercent(0.5);
    const FText Fixed = FText::AsNumber(1234.5, nullptr, CultureNamed(u"en"));
    EXPECT_EQ(TextU16(Following), u"1,234.5");
    {
        const FScopedTestCulture German(u"de");
        // The culture change alone does not rebuild; the next text revision does.
        FTextLoad(0).Apply();
        EXPECT_EQ(TextU16(Following), u"1.234,5");
        EXPECT_EQ(TextU16(PercentFollowing), u"50\u00A0%");
        // Fixed keeps its English form through the culture change because it was made for a named
        // culture.
        EXPECT_EQ(TextU16(Fixed), u"1,234.5");
        // The source form is the invariant culture's, whatever the text was made for.
        EXPECT_EQ(TextU16(Following.BuildInvariantString()), u"1234.5");
        // The invariant currency form keeps the currency sign followed by a no-break space and two
        // digits.
        EXPECT_EQ(TextU16(FText::AsCurrency(1.0, FString(u"EUR")).BuildInvariantString()), u"\u20AC\u00A01.00");
        // Number arguments of a format take the current culture.
        EXPECT_EQ(TextU16(FText::Format(FText::FromString(FString(u"{0}")), FText::AsNumber(0.5))), u"0,5");
    }
    // Leaving the German scope restores the culture, but another text revision is still needed
    // before Following shows the English form again.
    FTextLoad(0).Apply();
    EXPECT_EQ(TextU16(Following), u"1,234.5");
}

} // namespace
