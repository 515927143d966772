// A calendar date and time: a signed count of 100-nanosecond ticks since 0001-01-01 00:00:00 of
// the proleptic Gregorian calendar, without a time zone. Valid years are 1 to 9999; the value
// does not check itself, so callers validate components before constructing.
#pragma once

#include "CoreTypes.h"
#include "Misc/Timespan.h"

class FDateTime {
public:
    // The minimum date (0 ticks).
    constexpr FDateTime() : Ticks(0) {}
    constexpr explicit FDateTime(int64 InTicks) : Ticks(InTicks) {}
    // Components outside their ranges (see Validate) give meaningless ticks.
    FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour = 0, int32 Minute = 0, int32 Second = 0,
              int32 Millisecond = 0);

    constexpr FDateTime operator+(const FTimespan& Other) const { return FDateTime(Ticks + Other.GetTicks()); }
    constexpr FDateTime operator-(const FTimespan& Other) const { return FDateTime(Ticks - Other.GetTicks()); }
    constexpr FTimespan operator-(const FDateTime& Other) const { return FTimespan(Ticks - Other.Ticks); }
    constexpr bool operator==(const FDateTime& Other) const { return Ticks == Other.Ticks; }
    constexpr bool operator!=(const FDateTime& Other) const { return Ticks != Other.Ticks; }
    constexpr bool operator<(const FDateTime& Other) const { return Ticks < Other.Ticks; }
    constexpr bool operator<=(const FDateTime& Other) const { return Ticks <= Other.Ticks; }
    constexpr bool operator>(const FDateTime& Other) const { return Ticks > Other.Ticks; }
    constexpr bool operator>=(const FDateTime& Other) const { return Ticks >= Other.Ticks; }

    constexpr int64 GetTicks() const { return Ticks; }

    void GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const;
    int32 GetYear() const;
    // 1 to 12.
    int32 GetMonth() const;
    // 1 to 31.
    int32 GetDay() const;
    // 1 to 366.
    int32 GetDayOfYear() const;
    int32 GetHour() const { return int32((Ticks / ETimespan::TicksPerHour) % 24); }
    // 1 to 12: both 00:xx and 12:xx give 12.
    int32 GetHour12() const;
    int32 GetMinute() const { return int32((Ticks / ETimespan::TicksPerMinute) % 60); }
    int32 GetSecond() const { return int32((Ticks / ETimespan::TicksPerSecond) % 60); }
    int32 GetMillisecond() const { return int32((Ticks / ETimespan::TicksPerMillisecond) % 1000); }
    bool IsMorning() const { return GetHour() < 12; }
    bool IsAfternoon() const { return !IsMorning(); }

    // Month is 1 to 12.
    static int32 DaysInMonth(int32 Year, int32 Month);
    static int32 DaysInYear(int32 Year);
    static bool IsLeapYear(int32 Year);
    // Year 1 to 9999, month 1 to 12, day within the month, hour 0 to 23, minute and second 0
    // to 59, millisecond 0 to 999.
    static bool Validate(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second,
                         int32 Millisecond);

    // The current local and universal wall-clock time.
    static FDateTime Now();
    static FDateTime UtcNow();

private:
    int64 Ticks;
};
