#include "Misc/DateTime.h"

#include <gtest/gtest.h>

#include <ctime>

TEST(DateTimeTest, TicksCountFromTheFirstDayOfYearOne) {
    EXPECT_EQ(FDateTime(1, 1, 1).GetTicks(), 0);
    EXPECT_EQ(FDateTime(1, 1, 2).GetTicks(), 864000000000);
    EXPECT_EQ(FDateTime(1, 1, 1, 1, 2, 3, 4).GetTicks(), ((3600 + 120 + 3) * 1000 + 4) * 10000LL);

    const FDateTime Last(9999, 12, 31, 23, 59, 59, 999);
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
                ASSERT_EQ(Date.GetTicks(), DayIndex * ETimespan::TicksPerDay) << Year << "-" << Month << "-" << Day;
                int32 OutYear, OutMonth, OutDay;
                Date.GetDate(OutYear, OutMonth, OutDay);
                ASSERT_TRUE(OutYear == Year && OutMonth == Month && OutDay == Day) << Year << "-" << Month << "-" << Day;
            }
        }
    }
    EXPECT_EQ(DayIndex, 3652059);
}

TEST(DateTimeTest, LeapYearsAndDayOfYear) {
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
    EXPECT_EQ(FDateTime(2016, 3, 1).GetDayOfYear(), 61);
    EXPECT_EQ(FDateTime(2015, 1, 1).GetDayOfYear(), 1);
}

TEST(DateTimeTest, TwelveHourClock) {
    struct FCase {
        int32 Hour;
        int32 Hour12;
        bool bMorning;
    };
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

    const int64 UnixSeconds = (Utc - FDateTime(1970, 1, 1)).GetTicks() / ETimespan::TicksPerSecond;
    EXPECT_GE(UnixSeconds, int64(Before));
    EXPECT_LE(UnixSeconds, int64(After));

    std::tm Fields{};
    localtime_r(&After, &Fields);
    const int64 OffsetSeconds = (Local - Utc).GetTicks() / ETimespan::TicksPerSecond;
    EXPECT_NEAR(double(OffsetSeconds), double(Fields.tm_gmtoff), 2.0);
}
