/*
 * Tests the date and time natives of the math library on fixed calendar dates: calendar fields,
 * 12-hour clock values, the smallest and largest dates, month and year lengths, and timespan
 * arithmetic with its sign, saturation and zero-divisor cases. ScriptDate builds an FDateTime
 * whose hour and minute default to zero.
 */
#include "ScriptLibraries/DeroreMathLibrary.h"

#include <gtest/gtest.h>

using MathLib = UDeroreMathLibrary;

namespace {
FDateTime ScriptDate(int32 Year, int32 Month, int32 Day, int32 Hour = 0, int32 Minute = 0) {
    return FDateTime(Year, Month, Day, Hour, Minute);
}
} // namespace

TEST(DateTimeNatives, CalendarFieldsAndClockFaces) {
    // 2016 is a leap year, so 31 December is day 366.
    EXPECT_EQ(MathLib::GetDayOfYear(ScriptDate(2016, 12, 31)), 366);
    // Both midnight (hour 0) and noon (hour 12) show as 12 on a 12-hour clock. Hour 13 shows as 1.
    EXPECT_EQ(MathLib::GetHour12(ScriptDate(2016, 1, 1, 0, 30)), 12);
    EXPECT_EQ(MathLib::GetHour12(ScriptDate(2016, 1, 1, 12, 30)), 12);
    EXPECT_EQ(MathLib::GetHour12(ScriptDate(2016, 1, 1, 13, 5)), 1);
    // Noon counts as afternoon, and 11:59 is still morning.
    EXPECT_TRUE(MathLib::IsAfternoon(ScriptDate(2016, 1, 1, 12, 0)));
    EXPECT_TRUE(MathLib::IsMorning(ScriptDate(2016, 1, 1, 11, 59)));

    // The date range runs from 1 January of year 1 to 31 December 9999, 23:59:59.999.
    const FDateTime Min = MathLib::DateTimeMinValue();
    EXPECT_EQ(MathLib::GetYear(Min), 1);
    EXPECT_EQ(MathLib::GetMonth(Min), 1);
    EXPECT_EQ(MathLib::GetDay(Min), 1);
    const FDateTime Max = MathLib::DateTimeMaxValue();
    EXPECT_EQ(MathLib::GetYear(Max), 9999);
    EXPECT_EQ(MathLib::GetMonth(Max), 12);
    EXPECT_EQ(MathLib::GetDay(Max), 31);
    EXPECT_EQ(MathLib::GetHour(Max), 23);
    EXPECT_EQ(MathLib::GetMinute(Max), 59);
    EXPECT_EQ(MathLib::GetSecond(Max), 59);
    EXPECT_EQ(MathLib::GetMillisecond(Max), 999);

    const FDateTime Afternoon = ScriptDate(2020, 2, 29, 15, 45);
    EXPECT_EQ(MathLib::GetDate(Afternoon), ScriptDate(2020, 2, 29));
    // 15:45 is 15 × 60 + 45 = 945 minutes into the day.
    EXPECT_EQ(MathLib::GetTimeOfDay(Afternoon), MathLib::FromMinutes(15 * 60 + 45));
    EXPECT_EQ(MathLib::GetDate(MathLib::Today()), MathLib::Today());
}

TEST(DateTimeNatives, MonthLengthsAndLeapYears) {
    EXPECT_EQ(MathLib::DaysInMonth(1900, 2), 28);
    EXPECT_EQ(MathLib::DaysInMonth(2000, 2), 29);
    EXPECT_EQ(MathLib::DaysInMonth(2015, 13), 0);
    EXPECT_EQ(MathLib::DaysInMonth(2015, 0), 0);
    EXPECT_EQ(MathLib::DaysInYear(2100), 365);
    EXPECT_TRUE(MathLib::IsLeapYear(2400));
}

TEST(DateTimeNatives, TimespanArithmeticAndParts) {
    // Minus 90 minutes splits into -1 hour and -30 minutes, so each part keeps the sign.
    // GetDuration turns the value positive.
    const FTimespan NinetyMinutesBack = MathLib::FromMinutes(-90.0f);
    EXPECT_EQ(MathLib::GetHours(NinetyMinutesBack), -1);
    EXPECT_EQ(MathLib::GetMinutes(NinetyMinutesBack), -30);
    EXPECT_EQ(MathLib::GetDuration(NinetyMinutesBack), MathLib::FromMinutes(90.0f));
    // 1.5 seconds is 15,000,000 ticks, which is 10,000,000 ticks per second.
    EXPECT_EQ(MathLib::FromSeconds(1.5f).GetTicks(), 15000000);
    EXPECT_EQ(MathLib::GetTotalSeconds(MathLib::FromSeconds(1.5f)), 1.5f);
    // A zero divisor gives a ratio of 0 rather than an infinite value.
    EXPECT_EQ(MathLib::TimespanRatio(MathLib::FromSeconds(3.0f), MathLib::TimespanZeroValue()), 0.0f);
    EXPECT_EQ(MathLib::TimespanRatio(MathLib::FromSeconds(3.0f), MathLib::FromSeconds(2.0f)), 1.5f);
    // Minus 49 hours is -2 days; the remaining hour does not round the result up to -3.
    EXPECT_EQ(MathLib::GetDays(MathLib::FromHours(-49.0f)), -2);
    EXPECT_EQ(MathLib::Multiply_TimespanFloat(MathLib::FromMilliseconds(100.0f), 2.0f), MathLib::FromMilliseconds(200.0f));
    // Multiplying the largest timespan by 4 stays at the largest value. The smallest timespan
    // keeps its value under GetDuration instead of becoming positive.
    EXPECT_EQ(MathLib::Multiply_TimespanFloat(MathLib::TimespanMaxValue(), 4.0f), MathLib::TimespanMaxValue());
    EXPECT_EQ(MathLib::GetDuration(MathLib::TimespanMinValue()), MathLib::TimespanMinValue());

    // 23:00 on 31 December 2016 plus 2 hours crosses into 2017 at 01:00. The subtractions below
    // undo that step exactly.
    const FDateTime Start = ScriptDate(2016, 12, 31, 23, 0);
    const FDateTime Later = MathLib::Add_DateTimeTimespan(Start, MathLib::FromHours(2.0f));
    EXPECT_EQ(MathLib::GetYear(Later), 2017);
    EXPECT_EQ(MathLib::GetHour(Later), 1);
    EXPECT_EQ(MathLib::Subtract_DateTimeDateTime(Later, Start), MathLib::FromHours(2.0f));
    EXPECT_TRUE(MathLib::Less_DateTimeDateTime(Start, Later));
    EXPECT_EQ(MathLib::Subtract_DateTimeTimespan(Later, MathLib::FromHours(2.0f)), Start);
}
