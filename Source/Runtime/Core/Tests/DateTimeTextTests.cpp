// Dates, times and timespans as texts of a culture.
#include "Internationalization/Culture.h"
#include "Internationalization/Internationalization.h"
#include "Internationalization/Text.h"
#include "Internationalization/TextHistory.h"
#include "Misc/DateTime.h"
#include "Misc/Timespan.h"
#include "StringTestPrinters.h"
#include "TextTestHelpers.h"

#include <gtest/gtest.h>

namespace {

// Finds or makes the culture for the name, so a test can pass a culture directly without changing
// the current one.
FCulturePtr CultureNamed(const TCHAR* Name) {
    return FInternationalization::Get()->GetImplementation().FindOrMakeCulture(FString(Name), false);
}

TEST(DateTimeTextTest, StylesAndTheInvariantZone) {
    const FCulturePtr English = CultureNamed(u"en_US");
    const FString Zone = GetInvariantTimeZoneName();
    const FDateTime When(2015, 7, 27, 23, 59, 59, 900); // the fraction is dropped, not rounded
    struct FCase {
        FText Text;
        const TCHAR* Expected;
    };
    // In these cases a style value outside the named ones formats like Default. English times put
    // a narrow no-break space (U+202F) before AM or PM, and German short times use the 24-hour
    // clock. 12:00 UTC shows as 9 PM in Tokyo.
    const FCase Cases[] = {
        {FText::AsDate(When, EDateTimeStyle::Short, Zone, English), u"7/27/15"},
        {FText::AsDate(When, EDateTimeStyle::Default, Zone, English), u"Jul 27, 2015"},
        {FText::AsDate(When, EDateTimeStyle::Long, Zone, English), u"July 27, 2015"},
        {FText::AsDate(When, EDateTimeStyle::Full, Zone, English), u"Monday, July 27, 2015"},
        {FText::AsDate(When, EDateTimeStyle::Type(9), Zone, English), u"Jul 27, 2015"},
        {FText::AsTime(When, EDateTimeStyle::Medium, Zone, English), u"11:59:59\u202FPM"},
        {FText::AsTime(When, EDateTimeStyle::Short, Zone, CultureNamed(u"de")), u"23:59"},
        {FText::AsDateTime(When, EDateTimeStyle::Short, EDateTimeStyle::Short, Zone, English), u"7/27/15, 11:59\u202FPM"},
        // Half a second before 1970 shows that midnight: seconds are cut toward 1970.
        {FText::AsTime(FDateTime(1969, 12, 31, 23, 59, 59, 500), EDateTimeStyle::Medium, Zone, English),
         u"12:00:00\u202FAM"},
        // A named zone shifts the clock time shown.
        {FText::AsTime(FDateTime(2015, 1, 15, 12, 0, 0), EDateTimeStyle::Short, FString(u"Asia/Tokyo"), English),
         u"9:00\u202FPM"},
    };
    for (const FCase& Case : Cases) {
        EXPECT_EQ(TextU16(Case.Text), Case.Expected);
        EXPECT_TRUE(Case.Text.IsTransient());
    }
    // Cases 0, 5 and 7 are the date, time and combined entries, and each records the matching
    // history kind.
    EXPECT_EQ(Cases[0].Text.GetHistory()->GetKind(), ETextHistoryKind::Date);
    EXPECT_EQ(Cases[5].Text.GetHistory()->GetKind(), ETextHistoryKind::Time);
    EXPECT_EQ(Cases[7].Text.GetHistory()->GetKind(), ETextHistoryKind::DateTime);
}

TEST(DateTimeTextTest, DatesFollowTheCurrentCulture) {
    const FScopedTestCulture English(u"en_US");
    const FDateTime When(2015, 7, 27, 8, 5, 0);
    // No culture is passed here, so the text renders in whichever culture is current once a text
    // load has been applied.
    const FText Date = FText::AsDate(When, EDateTimeStyle::Long, GetInvariantTimeZoneName());
    EXPECT_EQ(TextU16(Date), u"July 27, 2015");
    {
        const FScopedTestCulture German(u"de");
        FTextLoad(0).Apply();
        EXPECT_EQ(TextU16(Date), u"27. Juli 2015");
    }
    // After the German scope ends, applying again brings the same text back to English.
    FTextLoad(0).Apply();
    EXPECT_EQ(TextU16(Date), u"July 27, 2015");
}

TEST(DateTimeTextTest, Timespans) {
    const FScopedTestCulture English(u"en");
    struct FCase {
        FTimespan Span;
        const TCHAR* Expected;
    };
    // Hours are never folded into days (100:00:00), and a negative span signs each part
    // (0:-01:-30). Hours above 999 take the culture's grouping, and milliseconds are dropped
    // (25:59:59).
    const FCase Cases[] = {
        {FTimespan::FromSeconds(90), u"0:01:30"},
        {FTimespan::FromHours(100), u"100:00:00"},
        {FTimespan::FromSeconds(-90), u"0:-01:-30"},
        {FTimespan::FromHours(1000) + FTimespan::FromSeconds(61), u"1,000:01:01"},
        {FTimespan(0, 25, 59, 59, 999), u"25:59:59"},
    };
    for (const FCase& Case : Cases) {
        const FText Text = FText::AsTimespan(Case.Span);
        EXPECT_EQ(TextU16(Text), Case.Expected);
        EXPECT_TRUE(Text.IsTransient());
        // The NamedFormat kind fits a pattern built from Hours, Minutes and Seconds arguments.
        EXPECT_EQ(Text.GetHistory()->GetKind(), ETextHistoryKind::NamedFormat);
    }
}

TEST(DateTimeTextTest, TimespanPatternIsLocalisedAndHoursFollowTheCulture) {
    const FScopedTestCulture English(u"en");
    const FText Span = FText::AsTimespan(FTimespan::FromHours(1000) + FTimespan::FromMinutes(5));
    EXPECT_EQ(TextU16(Span), u"1,000:05:00");
    {
        const FScopedTestCulture German(u"de");
        // A translated pattern rearranges the parts; the hours take the new culture's grouping.
        FTextLoad(1).Entry(0, u"Timespan", u"FormatPattern", SourceHash(u"{Hours}:{Minutes}:{Seconds}"),
                           u"{Hours} h {Minutes} min {Seconds} s").Apply();
        // The translation is matched by namespace, key and the hash of the source pattern, and
        // German groups 1000 as 1.000.
        EXPECT_EQ(TextU16(Span), u"1.000 h 05 min 00 s");
    }
    // Loading the source pattern itself as the translation restores the English layout.
    FTextLoad(1).Entry(0, u"Timespan", u"FormatPattern", SourceHash(u"{Hours}:{Minutes}:{Seconds}"),
                       u"{Hours}:{Minutes}:{Seconds}").Apply();
    EXPECT_EQ(TextU16(Span), u"1,000:05:00");
}

} // namespace
