// A calendar date and time: a signed count of 100-nanosecond ticks since 0001-01-01 00:00:00 of
// the proleptic Gregorian calendar, without a time zone. Valid years are 1 to 9999; the value
// does not check itself, so callers validate components before constructing.
#pragma once

#include "CoreTypes.h"
#include "Misc/Timespan.h"

class FArchive;
class FString;
class FOutputDevice;
class UObject;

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

    // The text of the value by a format of "%" codes: %Y year (4 digits), %y year mod 100,
    // %m month, %d day, %D day of year (3 digits), %H hour, %h 12-hour hour, %M minute,
    // %S second (2 digits each), %s millisecond (3 digits), %a/%A am/pm in lower/upper case;
    // "%" before any other character gives that character. A null format gives "".
    FString ToString(const TCHAR* Format) const;
    // "%Y.%m.%d-%H.%M.%S".
    FString ToString() const;
    // "%Y-%m-%dT%H:%M:%S.%sZ"; the value is written as it is, whatever its zone.
    FString ToIso8601() const;

    // Appends ToString(); returns true.
    bool ExportTextItem(FString& ValueStr, const FDateTime& DefaultValue, UObject* Parent, int32 PortFlags,
                        UObject* ExportRootScope) const;
    // Reads exactly the next 19 characters with Parse and moves Buffer past them; false, with
    // Buffer and this value unchanged, when fewer remain or they are not a date.
    bool ImportTextItem(const TCHAR*& Buffer, int32 PortFlags, UObject* Parent, FOutputDevice* ErrorText);
    // The 8-byte tick count (byte-swapped when the archive forces it); returns true.
    bool Serialize(FArchive& Ar);
    friend FArchive& operator<<(FArchive& Ar, FDateTime& DateTime);

    // The current local and universal wall-clock time.
    static FDateTime Now();
    static FDateTime UtcNow();

    // Reads the form ToString writes: year, month, day, hour, minute, second and optionally a
    // millisecond count, separated by '-', ':', '.' or spaces ("2015.07.27-10.20.30",
    // "2015-07-27 10:20:30.123"). False, with OutDateTime unchanged, when malformed or invalid.
    static bool Parse(const FString& DateTimeString, FDateTime& OutDateTime);
    // Reads an ISO 8601 date ("2015-07-27") or date and time with an optional 1-3 digit
    // fraction and a zone ("Z", "+hh:mm", "-hh:mm" or none); the result is the universal time.
    // False, with OutDateTime unchanged, when malformed or invalid.
    static bool ParseIso8601(const TCHAR* DateTimeString, FDateTime& OutDateTime);

private:
    int64 Ticks;
};
