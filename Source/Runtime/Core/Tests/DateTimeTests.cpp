/*
 * Tests FDateTime as a count of 100-nanosecond ticks since midnight on 1 January of year 1,
 * checked in both directions against calendar parts across years 1 to 9999. Further cases cover
 * the leap-year helpers, the 12-hour clock, validation, Now and UtcNow against the C clock, format
 * codes, both text parsers, 19-character text items and 8-byte serialization. Each rejecting parse
 * case checks that the output keeps its prior ticks.
 */
#include "Misc/DateTime.h"

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

TEST(DateTimeTest, TicksCountFromTheFirstDayOfYearOne) {
    EXPECT_EQ(FDateTime(1, 1, 1).GetTicks(), 0);
    // One day is 86,400 seconds times 10,000,000 ticks per second, which is 864,000,000,000 ticks.
    EXPECT_EQ(FDateTime(1, 1, 2).GetTicks(), 864000000000);
    // 1 h 2 min 3 s 4 ms is 3,723,004 ms, and at 10,000 ticks per millisecond that is
    // 37,230,040,000 ticks.
    EXPECT_EQ(FDateTime(1, 1, 1, 1, 2, 3, 4).GetTicks(), ((3600 + 120 + 3) * 1000 + 4) * 10000LL);

    const FDateTime Last(9999, 12, 31, 23, 59, 59, 999);
    // One millisecond later would be 3,155,378,976,000,000,000 ticks, which is exactly 3,652,059
    // days.
    EXPECT_EQ(Last.GetTicks(), 3155378975999990000);
    EXPECT_EQ(Last.GetYear(), 9999);
    EXPECT_EQ(Last.GetMonth(), 12);
    EXPECT_EQ(Last.GetDay(), 31);
    EXPECT_EQ(Last.GetHour(), 23);
    EXPECT_EQ(Last.GetMinute(), 59);
    EXPECT_EQ(Last.GetSecond(), 59);
    EXPECT_EQ(Last.GetMillisecond(), 999);

    EXPECT_EQ(FDateTime(2015, 7, 28) - FDateTime(2015, 7, 27, 12), FTimespan(0, 12, 0, 0, 0));
    EXPECT_EQ(FDateTime(2015, 7, 27) + FTimespan(1, 0, 0, 0, 0), FDateTime(2015, 7, 28));
}

TEST(DateTimeTest, EveryDayOfTheValidRangeRoundTrips) {
    // Walks the calendar day by day with its own month arithmetic and checks both directions.
    int64 DayIndex = 0;
    for (int32 Year = 1; Year <= 9999; ++Year) {
        for (int32 Month = 1; Month <= 12; ++Month) {
            const int32 Days = FDateTime::DaysInMonth(Year, Month);
            for (int32 Day = 1; Day <= Days; ++Day, ++DayIndex) {
                const FDateTime Date(Year, Month, Day);
                // ASSERT stops at the first wrong day instead of reporting millions of failures,
                // and the streamed date names that day.
                ASSERT_EQ(Date.GetTicks(), DayIndex * ETimespan::TicksPerDay) << Year << "-" << Month << "-" << Day;
                int32 OutYear, OutMonth, OutDay;
                Date.GetDate(OutYear, OutMonth, OutDay);
                ASSERT_TRUE(OutYear == Year && OutMonth == Month && OutDay == Day) << Year << "-" << Month << "-" << Day;
            }
        }
    }
    // Years 1 through 9999 hold 3,652,059 days; times the ticks per day, this is one millisecond
    // past the largest value checked above.
    EXPECT_EQ(DayIndex, 3652059);
}

TEST(DateTimeTest, LeapYearsAndDayOfYear) {
    // 1900 is divisible by 100 but not by 400, so it is not a leap year, while 2000 is divisible
    // by 400.
    EXPECT_FALSE(FDateTime::IsLeapYear(1900));
    EXPECT_TRUE(FDateTime::IsLeapYear(2000));
    EXPECT_TRUE(FDateTime::IsLeapYear(2016));
    EXPECT_FALSE(FDateTime::IsLeapYear(2015));
    EXPECT_EQ(FDateTime::DaysInYear(2016), 366);
    EXPECT_EQ(FDateTime::DaysInYear(1900), 365);
    EXPECT_EQ(FDateTime::DaysInMonth(2016, 2), 29);
    EXPECT_EQ(FDateTime::DaysInMonth(1900, 2), 28);
    EXPECT_EQ(FDateTime(2016, 12, 31).GetDayOfYear(), 366);
    EXPECT_EQ(FDateTime(2015, 12, 31).GetDayOfYear(), 365);
    // In a leap year, 1 March is day 31 + 29 + 1 = 61.
    EXPECT_EQ(FDateTime(2016, 3, 1).GetDayOfYear(), 61);
    EXPECT_EQ(FDateTime(2015, 1, 1).GetDayOfYear(), 1);
}

TEST(DateTimeTest, TwelveHourClock) {
    struct FCase {
        int32 Hour;
        int32 Hour12;
        bool bMorning;
    };
    // Hour 0 shows as 12 in the morning and hour 12 as 12 in the afternoon. IsAfternoon must be
    // the opposite of IsMorning in each case.
    for (const FCase& Case : {FCase{0, 12, true}, FCase{1, 1, true}, FCase{11, 11, true}, FCase{12, 12, false},
                              FCase{13, 1, false}, FCase{23, 11, false}}) {
        const FDateTime Time(2015, 7, 27, Case.Hour, 30);
        EXPECT_EQ(Time.GetHour12(), Case.Hour12) << Case.Hour;
        EXPECT_EQ(Time.IsMorning(), Case.bMorning) << Case.Hour;
        EXPECT_NE(Time.IsAfternoon(), Case.bMorning) << Case.Hour;
    }
}

TEST(DateTimeTest, ValidateChecksEveryComponent) {
    EXPECT_TRUE(FDateTime::Validate(2015, 7, 27, 10, 20, 30, 123));
    EXPECT_TRUE(FDateTime::Validate(1, 1, 1, 0, 0, 0, 0));
    EXPECT_TRUE(FDateTime::Validate(9999, 12, 31, 23, 59, 59, 999));
    EXPECT_TRUE(FDateTime::Validate(2016, 2, 29, 0, 0, 0, 0));
    // Each row breaks exactly one component, so a check that ignored any single component would
    // let that row pass.
    const int32 Invalid[][7] = {
        {0, 1, 1, 0, 0, 0, 0},     {10000, 1, 1, 0, 0, 0, 0}, {2015, 0, 1, 0, 0, 0, 0}, {2015, 13, 1, 0, 0, 0, 0},
        {2015, 2, 29, 0, 0, 0, 0}, {2015, 4, 31, 0, 0, 0, 0}, {2015, 1, 0, 0, 0, 0, 0}, {2015, 1, 1, 24, 0, 0, 0},
        {2015, 1, 1, -1, 0, 0, 0}, {2015, 1, 1, 0, 60, 0, 0}, {2015, 1, 1, 0, 0, 60, 0}, {2015, 1, 1, 0, 0, -1, 0},
        {2015, 1, 1, 0, 0, 0, 1000}, {2015, 1, 1, 0, 0, 0, -1},
    };
    for (const auto& C : Invalid) {
        EXPECT_FALSE(FDateTime::Validate(C[0], C[1], C[2], C[3], C[4], C[5], C[6]))
            << C[0] << " " << C[1] << " " << C[2] << " " << C[3] << " " << C[4] << " " << C[5] << " " << C[6];
    }
}

TEST(DateTimeTest, NowAndUtcNowFollowTheSystemClock) {
    const std::time_t Before = std::time(nullptr);
    const FDateTime Utc = FDateTime::UtcNow();
    const FDateTime Local = FDateTime::Now();
    const std::time_t After = std::time(nullptr);

    // Ticks since 1970-01-01 divided by ticks per second give Unix seconds, which must fall
    // between the two time() readings.
    const int64 UnixSeconds = (Utc - FDateTime(1970, 1, 1)).GetTicks() / ETimespan::TicksPerSecond;
    EXPECT_GE(UnixSeconds, int64(Before));
    EXPECT_LE(UnixSeconds, int64(After));

    std::tm Fields{};
    localtime_r(&After, &Fields);
    // tm_gmtoff is the local offset east of UTC in seconds. The 2-second tolerance covers
    // truncation and the time that passes between the calls.
    const int64 OffsetSeconds = (Local - Utc).GetTicks() / ETimespan::TicksPerSecond;
    EXPECT_NEAR(double(OffsetSeconds), double(Fields.tm_gmtoff), 2.0);
}

namespace DateTimeTests {
// Copies the FString's characters up to its terminator into a std::u16string that gtest can
// compare.
std::u16string Text(const FString& String) { return std::u16string(*String); }

// The components of a parsed value, for compact comparisons.
std::u16string Components(const FDateTime& Value) { return Text(Value.ToString(u"%Y-%m-%d %H:%M:%S.%s")); }
} // namespace DateTimeTests

TEST(DateTimeTest, ToStringReplacesEveryCode) {
    const FDateTime Afternoon(2015, 7, 27, 13, 5, 9, 42);
    struct FCase {
        const TCHAR* Format;
        const TCHAR* Expected;
    };
    // For 13:05:09.042 on 27 July 2015, %y is 15 and %D is day 208 (31+28+31+30+31+30+27). %h is
    // 01, %a and %A give pm and PM, and %s is three-digit milliseconds. %% is a percent sign, an
    // unknown code keeps its letter, and a trailing % is dropped.
    const FCase Cases[] = {
        {u"%Y.%m.%d-%H.%M.%S", u"2015.07.27-13.05.09"},
        {u"%y %D %h %a %A %s", u"15 208 01 pm PM 042"},
        {u"%Y, %%, %q", u"2015, %, q"},
        {u"ends in %", u"ends in "},
        {u"no codes", u"no codes"},
        {u"", u""},
    };
    for (const FCase& Case : Cases) EXPECT_EQ(DateTimeTests::Text(Afternoon.ToString(Case.Format)), Case.Expected);
    // A null format gives an empty string.
    EXPECT_EQ(DateTimeTests::Text(Afternoon.ToString(nullptr)), u"");
    EXPECT_EQ(DateTimeTests::Text(FDateTime(2015, 7, 27, 0, 0, 0, 0).ToString(u"%h %a")), u"12 am");

    // The default form drops milliseconds, while ToIso8601 keeps them and appends Z.
    EXPECT_EQ(DateTimeTests::Text(FDateTime().ToString()), u"0001.01.01-00.00.00");
    EXPECT_EQ(DateTimeTests::Text(Afternoon.ToString()), u"2015.07.27-13.05.09");
    EXPECT_EQ(DateTimeTests::Text(Afternoon.ToIso8601()), u"2015-07-27T13:05:09.042Z");
}

TEST(DateTimeTest, ParseReadsTheEnginesOwnForm) {
    struct FCase {
        const TCHAR* Input;
        const TCHAR* Expected; // null when the text must be rejected
    };
    const FCase Cases[] = {
        {u"2015.07.27-10.20.30", u"2015-07-27 10:20:30.000"},
        {u"2015-07-27 10:20:30", u"2015-07-27 10:20:30.000"},
        {u"2015.07.27-10.20.30.123", u"2015-07-27 10:20:30.123"},
        {u"2015.7.27-1.2.3", u"2015-07-27 01:02:03.000"},
        {u"2015.07.27-10.20.30.5", u"2015-07-27 10:20:30.005"},  // a count of milliseconds
        {u"2016.02.29-00.00.00", u"2016-02-29 00:00:00.000"},
        {u"2015.02.29-00.00.00", nullptr},  // not a leap year
        {u"2015.13.01-00.00.00", nullptr},
        {u"2015.07.27-24.00.00", nullptr},
        {u"2015.07.27-10.20", nullptr},  // 5 numbers
        {u"2015.07.27-10.20.30.1.2", nullptr},  // 8 numbers
        {u"2015.07.27-10.20.30.1000", nullptr},
        {u"", nullptr},
    };
    for (const FCase& Case : Cases) {
        // Out starts at 12345 ticks so that a rejected input can be seen to leave it untouched.
        FDateTime Out(12345);
        const bool bParsed = FDateTime::Parse(FString(Case.Input), Out);
        EXPECT_EQ(bParsed, Case.Expected != nullptr) << std::string(Case.Input, Case.Input + FCString::Strlen(Case.Input));
        if (Case.Expected) {
            EXPECT_EQ(DateTimeTests::Components(Out), Case.Expected);
        } else {
            EXPECT_EQ(Out.GetTicks(), 12345);
        }
    }
    // Everything ToString writes reads back (to the second).
    const FDateTime Value(1999, 12, 31, 23, 59, 58);
    FDateTime Out;
    // ToString drops milliseconds, so a value in whole seconds makes the round trip exact.
    ASSERT_TRUE(FDateTime::Parse(Value.ToString(), Out));
    EXPECT_EQ(Out, Value);
}

TEST(DateTimeTest, ParseIso8601GivesUniversalTime) {
    struct FCase {
        const TCHAR* Input;
        const TCHAR* Expected; // null when the text must be rejected
    };
    // Here a fraction is a decimal part of a second: .5 is 500 ms and .05 is 50 ms, with at most
    // three digits. An offset is subtracted to reach UTC, so 10:20:30-02:30 becomes 12:50:30 and
    // 23:30-01:00 rolls into the next day.
    const FCase Cases[] = {
        {u"2015-07-27", u"2015-07-27 00:00:00.000"},
        {u"2015-07-27T10:20:30", u"2015-07-27 10:20:30.000"},
        {u"2015-07-27T10:20:30Z", u"2015-07-27 10:20:30.000"},
        {u"2015-07-27T10:20:30.5Z", u"2015-07-27 10:20:30.500"},
        {u"2015-07-27T10:20:30.05Z", u"2015-07-27 10:20:30.050"},
        {u"2015-07-27T10:20:30.123", u"2015-07-27 10:20:30.123"},
        {u"2015-07-27T10:20:30+02:00", u"2015-07-27 08:20:30.000"},
        {u"2015-07-27T10:20:30-02:30", u"2015-07-27 12:50:30.000"},
        {u"2015-07-27T23:30:00-01:00", u"2015-07-28 00:30:00.000"},
        {u"2015-07-27T10:20:30.1234Z", nullptr},  // four fraction digits
        {u"2015-07-27T10:20:30+0200", nullptr},   // no minutes after the hours
        {u"2015-07-27X", nullptr},
        {u"2015-07-27T24:00:00Z", nullptr},
        {u"2015-07-27T10:20:30Q", nullptr},
        {u"2015-07", nullptr},
        {u"2015-", nullptr},
        {u"4294967297-01-01", nullptr},  // saturates instead of wrapping to year 1
        {u"", nullptr},
    };
    for (const FCase& Case : Cases) {
        FDateTime Out(12345);
        const bool bParsed = FDateTime::ParseIso8601(Case.Input, Out);
        EXPECT_EQ(bParsed, Case.Expected != nullptr) << std::string(Case.Input, Case.Input + FCString::Strlen(Case.Input));
        if (Case.Expected) {
            EXPECT_EQ(DateTimeTests::Components(Out), Case.Expected);
        } else {
            EXPECT_EQ(Out.GetTicks(), 12345);
        }
    }
    const FDateTime Value(2015, 7, 27, 10, 20, 30, 7);
    FDateTime Out;
    // The ISO round trip keeps the 7 ms.
    ASSERT_TRUE(FDateTime::ParseIso8601(*Value.ToIso8601(), Out));
    EXPECT_EQ(Out, Value);
}

TEST(DateTimeTest, TextItemsTakeExactlyNineteenCharacters) {
    FString Exported(u"When=");
    // Export appends to the existing text and stops at the second, so the 999 ms are lost.
    EXPECT_TRUE(FDateTime(2015, 7, 27, 10, 20, 30, 999).ExportTextItem(Exported, FDateTime(), nullptr, 0, nullptr));
    EXPECT_EQ(DateTimeTests::Text(Exported), u"When=2015.07.27-10.20.30");

    const TCHAR* Input = u"2015.07.27-10.20.30,Next";
    const TCHAR* Cursor = Input;
    FDateTime Imported;
    EXPECT_TRUE(Imported.ImportTextItem(Cursor, 0, nullptr, nullptr));
    // The engine form is 4+1+2+1+2+1+2+1+2+1+2 = 19 characters, so the cursor stops just before
    // the comma.
    EXPECT_EQ(Cursor, Input + 19);
    EXPECT_EQ(Imported, FDateTime(2015, 7, 27, 10, 20, 30));

    const TCHAR* Short = u"2015.07.27-10.20.3";
    Cursor = Short;
    Imported = FDateTime();
    // 18 characters are too few, so the import fails and leaves both the cursor and the value as
    // they were.
    EXPECT_FALSE(Imported.ImportTextItem(Cursor, 0, nullptr, nullptr));
    EXPECT_EQ(Cursor, Short);
    EXPECT_EQ(Imported.GetTicks(), 0);

    const TCHAR* Invalid = u"2015.02.30-10.20.30";
    Cursor = Invalid;
    // A well-formed but impossible date, 30 February, is also refused without moving the cursor.
    EXPECT_FALSE(Imported.ImportTextItem(Cursor, 0, nullptr, nullptr));
    EXPECT_EQ(Cursor, Invalid);
}

TEST(DateTimeTest, SerializeWritesTheTickCount) {
    for (const bool bSwap : {false, true}) {
        FDateTime Date(2026, 12, 16, 10, 5, 0);
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        Writer.bForceByteSwapping = bSwap;
        EXPECT_TRUE(Date.Serialize(Writer));
        ASSERT_EQ(Bytes.Num(), 8);
        int64 Ticks = 0;
        // Rebuilds the value from the 8 bytes as little-endian, taking them in reverse when
        // swapping is forced; both orders must give the same ticks.
        for (int32 i = 0; i < 8; ++i) Ticks |= int64(Bytes[bSwap ? 7 - i : i]) << (8 * i);
        EXPECT_EQ(Ticks, Date.GetTicks()) << bSwap;
        EXPECT_EQ(Date, FDateTime(2026, 12, 16, 10, 5, 0));  // saving leaves the value as it was

        FDateTime Loaded;
        FMemoryReader Reader(Bytes);
        Reader.bForceByteSwapping = bSwap;
        Reader << Loaded;
        EXPECT_EQ(Loaded, Date);
    }
}
