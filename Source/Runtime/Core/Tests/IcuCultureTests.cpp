// The culture's ICU services: sharing of the prepared objects, copies for other settings, and
// the LRU cache of decimal formatters. These reach FIcuCulture, which only Core's own text code
// uses, so this file sees Core's private headers and ICU.
#include "IcuCulture.h"
#include "IcuUtils.h"
#include "Internationalization/Culture.h"
#include "Internationalization/Internationalization.h"
#include "TextTestHelpers.h"

#include <gtest/gtest.h>

namespace {

// A fresh culture object per test: its caches start empty.
class IcuCultureTest : public ::testing::Test {
protected:
    void SetUp() override {
        FInternationalization::Get();
        Culture = MakeShared<FCulture, ESPMode::ThreadSafe>(FString(u"en_US"));
    }
    FIcuCulture& Icu() { return Culture->GetIcuCulture(); }

    TSharedRef<FCulture, ESPMode::ThreadSafe> Culture = MakeShared<FCulture, ESPMode::ThreadSafe>(FString(u"en"));
};

FNumberFormatOptions WithMaxFraction(int32 Digits) {
    FNumberFormatOptions Options;
    Options.MaximumFractionalDigits = Digits;
    return Options;
}

TEST_F(IcuCultureTest, DefaultObjectsAreShared) {
    EXPECT_EQ(Icu().GetDecimalFormatter(nullptr).Get(), Icu().GetDecimalFormatter(nullptr).Get());
    const FNumberFormatOptions Grouping; // equal to the shared record, a different object
    const auto WithGrouping = Icu().GetDecimalFormatter(&Grouping);
    EXPECT_EQ(WithGrouping.Get(), Icu().GetDecimalFormatter(&FNumberFormatOptions::DefaultWithGrouping()).Get());
    EXPECT_NE(WithGrouping.Get(), Icu().GetDecimalFormatter(nullptr).Get());
    const auto NoGrouping = Icu().GetDecimalFormatter(&FNumberFormatOptions::DefaultNoGrouping());
    EXPECT_EQ(NoGrouping.Get(), Icu().GetDecimalFormatter(&FNumberFormatOptions::DefaultNoGrouping()).Get());
    EXPECT_FALSE(NoGrouping->isGroupingUsed());

    EXPECT_EQ(Icu().GetCurrencyFormatter(FString(), nullptr).Get(), Icu().GetCurrencyFormatter(FString(), nullptr).Get());
    EXPECT_NE(Icu().GetCurrencyFormatter(FString(u"EUR"), nullptr).Get(), Icu().GetCurrencyFormatter(FString(u"EUR"), nullptr).Get());
    EXPECT_EQ(Icu().GetPercentFormatter(nullptr).Get(), Icu().GetPercentFormatter(nullptr).Get());
    const FNumberFormatOptions Two = WithMaxFraction(2);
    EXPECT_NE(Icu().GetPercentFormatter(&Two).Get(), Icu().GetPercentFormatter(nullptr).Get());

    EXPECT_EQ(Icu().GetDateFormatter(EDateTimeStyle::Default, FString()).Get(),
              Icu().GetDateFormatter(EDateTimeStyle::Default, FString()).Get());
    EXPECT_NE(Icu().GetDateFormatter(EDateTimeStyle::Medium, FString()).Get(),
              Icu().GetDateFormatter(EDateTimeStyle::Default, FString()).Get());
    EXPECT_EQ(Icu().GetDateTimeFormatter(EDateTimeStyle::Default, EDateTimeStyle::Default, FString()).Get(),
              Icu().GetDateTimeFormatter(EDateTimeStyle::Default, EDateTimeStyle::Default, FString()).Get());
    EXPECT_NE(Icu().GetDateTimeFormatter(EDateTimeStyle::Default, EDateTimeStyle::Short, FString()).Get(),
              Icu().GetDateTimeFormatter(EDateTimeStyle::Default, EDateTimeStyle::Default, FString()).Get());

    // A zone naming the machine's zone counts as the default one.
    icu::UnicodeString MachineZone;
    Icu().GetTimeFormatter(EDateTimeStyle::Default, FString())->getTimeZone().getID(MachineZone);
    const FString MachineZoneName = IcuUtils::ConvertFromIcuString(MachineZone);
    EXPECT_EQ(Icu().GetTimeFormatter(EDateTimeStyle::Default, MachineZoneName).Get(),
              Icu().GetTimeFormatter(EDateTimeStyle::Default, FString()).Get());

    EXPECT_EQ(Icu().GetCollator(ETextComparisonLevel::Default).Get(), Icu().GetCollator(ETextComparisonLevel::Default).Get());
    const auto Primary = Icu().GetCollator(ETextComparisonLevel::Primary);
    EXPECT_NE(Primary.Get(), Icu().GetCollator(ETextComparisonLevel::Primary).Get());
    UErrorCode Status = U_ZERO_ERROR;
    EXPECT_EQ(Primary->getAttribute(UCOL_STRENGTH, Status), UCOL_PRIMARY);

    EXPECT_EQ(Icu().GetBreakIterator(EBreakIteratorKind::Word).Get(), Icu().GetBreakIterator(EBreakIteratorKind::Word).Get());
    EXPECT_FALSE(Icu().GetBreakIterator(EBreakIteratorKind::Type(5)).IsValid());
    EXPECT_FALSE(Icu().GetBreakIterator(EBreakIteratorKind::Type(-1)).IsValid());
}

TEST_F(IcuCultureTest, DecimalCacheEvictsTheLeastRecentlyUsed) {
    // Holding the formatters keeps their addresses from being reused, so identity tells a cached
    // object from a new one.
    const auto Get = [this](int32 Digits) {
        const FNumberFormatOptions Options = WithMaxFraction(Digits);
        return Icu().GetDecimalFormatter(&Options);
    };
    TArray<FIcuCulture::FDecimalFormatterPtr> Held;
    for (int32 Digits = 10; Digits < 20; ++Digits) Held.Add(Get(Digits)); // full: 10 is the oldest
    EXPECT_EQ(Get(10).Get(), Held[0].Get()); // a hit makes 10 the newest
    const auto Eleventh = Get(20);            // evicts 11, now the oldest
    EXPECT_EQ(Get(10).Get(), Held[0].Get());
    EXPECT_EQ(Get(19).Get(), Held[9].Get());
    const auto Remade = Get(11);
    EXPECT_NE(Remade.Get(), Held[1].Get());
    EXPECT_EQ(Remade->getMaximumFractionDigits(), 11);
    EXPECT_EQ(Get(11).Get(), Remade.Get());
    EXPECT_EQ(Get(20).Get(), Eleventh.Get());
    // The shared option records never enter the cache: eleven more keys leave them in place.
    const auto Shared = Icu().GetDecimalFormatter(&FNumberFormatOptions::DefaultNoGrouping());
    for (int32 Digits = 30; Digits < 41; ++Digits) Get(Digits);
    EXPECT_EQ(Icu().GetDecimalFormatter(&FNumberFormatOptions::DefaultNoGrouping()).Get(), Shared.Get());
}

TEST_F(IcuCultureTest, ParentNames) {
    struct FCase {
        const TCHAR* Name;
        std::vector<std::u16string> Parents;
    };
    const FCase Cases[] = {
        {u"zh_Hans_CN", {u"zh_Hans_CN", u"zh_CN", u"zh_Hans", u"zh"}},
        {u"en_US_POSIX", {u"en_US", u"en"}},
        {u"sr_Latn", {u"sr_Latn", u"sr"}},
        {u"fr", {u"fr"}},
    };
    for (const FCase& Case : Cases) {
        const FCulture Made{FString(Case.Name)};
        std::vector<std::u16string> Parents;
        for (const FString& Parent : Made.GetPrioritizedParentCultureNames()) Parents.push_back(TextU16(Parent));
        EXPECT_EQ(Parents, Case.Parents) << TextU16(FString(Case.Name)).size();
    }
}

} // namespace
