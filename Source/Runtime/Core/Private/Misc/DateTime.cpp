/*
 * Converts between calendar fields and a tick count that is zero at midnight on 0001-01-01, and
 * between ticks and text. The constructor turns fields into whole days and then ticks, and GetDate
 * turns ticks back into a date; GetYear, GetMonth, GetDay and GetDayOfYear all derive from
 * GetDate. Now and UtcNow read the platform clock into fields and construct from them. ToString
 * expands % codes, while Parse, ParseIso8601 and ImportTextItem split text into fields, check them
 * with Validate, and only then construct. Archives carry only Ticks.
 */
#include "Misc/DateTime.h"

#include "Containers/String.h"
#include "Serialization/Archive.h"

#include <ctime>
#include <cwctype>

namespace {

// Indexed by month number 1 to 12, so slot 0 is padding. February holds 28 here, and DaysInMonth
// supplies the 29 for leap years.
constexpr int32 DaysPerMonth[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days before the first of each month in a common year, indexed 1 to 12. The constructor adds the
// leap day itself once the month is past February.
constexpr int32 DaysToMonth[] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// The calendar time the platform reports, split into fields.
struct FCalendarTime {
    // The year is the full year, and month and day count from 1, already shifted from the tm
    // fields.
    int32 Year, Month, Day, Hour, Minute, Second, Millisecond;
};

// Fills fields from local time when bLocal is set and from UTC otherwise. Only whole milliseconds
// of the nanosecond part are kept.
FCalendarTime ReadClock(bool bLocal) {
    timespec Now{};
    clock_gettime(CLOCK_REALTIME, &Now);
    const time_t Seconds = Now.tv_sec;
    tm Fields{};
    if (bLocal) {
        localtime_r(&Seconds, &Fields);
    } else {
        gmtime_r(&Seconds, &Fields);
    }
    // tm_sec can be 60 during a leap second; the calendar has no such second.
    return {Fields.tm_year + 1900, Fields.tm_mon + 1, Fields.tm_mday, Fields.tm_hour, Fields.tm_min,
            Fields.tm_sec > 59 ? 59 : Fields.tm_sec, int32(Now.tv_nsec / 1000000)};
}

// The length of the property text form "%Y.%m.%d-%H.%M.%S".
constexpr int32 TextItemLength = 19;

// Sixteen units hold any int32 in the padded formats ToString passes.
void AppendNumber(FString& Result, const TCHAR* Format, int32 Value) {
    TCHAR Buffer[16];
    FCString::Sprintf(Buffer, Format, Value);
    Result += Buffer;
}

// ASCII digits only, so other scripts' digits end a number.
FORCEINLINE bool IsDateDigit(TCHAR Char) { return Char >= u'0' && Char <= u'9'; }

// Reads a number the way the C library's wide strtoul does with a 32-bit unsigned long: white
// space, an optional sign, decimal digits; a value beyond 32 bits saturates; a '-' negates
// modulo 2^32 (so "-05" reads as -5 once taken as int32). False when no digit was read; End is
// then left at Text.
bool ReadUnsigned32(const TCHAR* Text, const TCHAR*& End, int32& OutValue) {
    const TCHAR* Cursor = Text;
    while (std::iswspace(wint_t(*Cursor))) ++Cursor;
    bool bNegative = false;
    if (*Cursor == u'+' || *Cursor == u'-') bNegative = *Cursor++ == u'-';
    if (!IsDateDigit(*Cursor)) {
        End = Text;
        return false;
    }
    uint64 Value = 0;
    bool bOverflow = false;
    for (; IsDateDigit(*Cursor); ++Cursor) {
        Value = Value * 10 + uint64(*Cursor - u'0');
        // Clamping on every step keeps Value at or below 2^32 - 1, so Value * 10 never overflows
        // 64 bits. For example, "4294967296" saturates and comes out as -1 once taken as int32.
        if (Value > 0xFFFFFFFFull) {
            bOverflow = true;
            Value = 0xFFFFFFFFull;
        }
    }
    uint32 Result = uint32(Value);
    if (bOverflow) {
        Result = 0xFFFFFFFFu;
    } else if (bNegative) {
        // Unsigned negation wraps modulo 2^32, so "-5" gives 0xFFFFFFFB, which is -5 as int32.
        Result = 0u - Result;
    }
    End = Cursor;
    OutValue = int32(Result);
    return true;
}

} // namespace

FDateTime::FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond) {
    // Counts the leap days in the years before Year with the Gregorian 4/100/400 rule. For
    // 2000-03-01: 1999*365 + 499 - 19 + 4 = 730119, plus 59 for January and February gives 730178,
    // and the leap day makes 730179. Month must be 1 to 12, because it indexes DaysToMonth.
    const int64 YearsBefore = int64(Year) - 1;
    int64 TotalDays = YearsBefore * 365 + YearsBefore / 4 - YearsBefore / 100 + YearsBefore / 400 +
                      DaysToMonth[Month] + (Day - 1);
    if (Month > 2 && IsLeapYear(Year)) ++TotalDays;
    // Builds ticks in int64 from days down to milliseconds, so fields past their range, such as
    // Hour 25, spill into the next unit rather than being rejected.
    Ticks = ((((TotalDays * 24 + Hour) * 60 + Minute) * 60 + Second) * 1000 + Millisecond) *
            ETimespan::TicksPerMillisecond;
}

void FDateTime::GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const {
    // Julian day number to Gregorian date, in exact integer arithmetic. The day's midnight is
    // Julian day D + 1721425.5; half a day later it is the whole Julian day number D + 1721426.
    int64 L = Ticks / ETimespan::TicksPerDay + 1721426 + 68569;
    // A worked case: zero ticks gives L = 1789995, N = 49, then L = 306, I = 0, L = 337, J = 11
    // and K = 1. That yields day 1, month 1 and year 1, so tick zero is 0001-01-01.
    const int64 N = 4 * L / 146097;
    L = L - (146097 * N + 3) / 4;
    const int64 I = 4000 * (L + 1) / 1461001;
    L = L - 1461 * I / 4 + 31;
    const int64 J = 80 * L / 2447;
    const int64 K = J / 11;
    OutDay = int32(L - 2447 * J / 80);
    OutMonth = int32(J + 2 - 12 * K);
    OutYear = int32(100 * (N - 49) + I + K);
}

int32 FDateTime::GetYear() const {
    int32 Year, Month, Day;
    GetDate(Year, Month, Day);
    return Year;
}

int32 FDateTime::GetMonth() const {
    int32 Year, Month, Day;
    GetDate(Year, Month, Day);
    return Month;
}

int32 FDateTime::GetDay() const {
    int32 Year, Month, Day;
    GetDate(Year, Month, Day);
    return Day;
}

int32 FDateTime::GetDayOfYear() const {
    int32 Year, Month, Day;
    GetDate(Year, Month, Day);
    // Adds the full months before Month using leap-aware lengths. For example, March 1 of 2000
    // gives 1 + 31 + 29 = 61.
    for (int32 PastMonth = 1; PastMonth < Month; ++PastMonth) Day += DaysInMonth(Year, PastMonth);
    return Day;
}

int32 FDateTime::GetHour12() const {
    // Hour 0 shows as 12 and hour 13 as 1.
    const int32 Hour = GetHour() % 12;
    return Hour == 0 ? 12 : Hour;
}

int32 FDateTime::DaysInMonth(int32 Year, int32 Month) {
    check(Month >= 1 && Month <= 12);
    return (Month == 2 && IsLeapYear(Year)) ? 29 : DaysPerMonth[Month];
}

int32 FDateTime::DaysInYear(int32 Year) { return IsLeapYear(Year) ? 366 : 365; }

// Divisible by 4, except centuries not divisible by 400: 1900 is not a leap year, 2000 is.
bool FDateTime::IsLeapYear(int32 Year) { return Year % 4 == 0 && !(Year % 100 == 0 && Year % 400 != 0); }

bool FDateTime::Validate(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second,
                         int32 Millisecond) {
    // Accepts years 1 to 9999 only, and checks Day against the leap-aware month length, so
    // 2001-02-29 fails. No leap second is accepted.
    return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 && Day <= DaysInMonth(Year, Month) &&
           Hour >= 0 && Hour <= 23 && Minute >= 0 && Minute <= 59 && Second >= 0 && Second <= 59 &&
           Millisecond >= 0 && Millisecond <= 999;
}

// Local wall-clock time, with no offset recorded.
FDateTime FDateTime::Now() {
    const FCalendarTime Time = ReadClock(true);
    return FDateTime(Time.Year, Time.Month, Time.Day, Time.Hour, Time.Minute, Time.Second, Time.Millisecond);
}

FDateTime FDateTime::UtcNow() {
    const FCalendarTime Time = ReadClock(false);
    return FDateTime(Time.Year, Time.Month, Time.Day, Time.Hour, Time.Minute, Time.Second, Time.Millisecond);
}

FString FDateTime::ToString(const TCHAR* Format) const {
    FString Result;
    if (!Format) return Result;
    int32 Year, Month, Day;
    GetDate(Year, Month, Day);
    for (; *Format; ++Format) {
        if (*Format != u'%') {
            Result += *Format;
            continue;
        }
        // A '%' that ends the format ends the output.
        if (!*++Format) break;
        // Any other character after '%' is copied as is, so "%%" writes "%".
        switch (*Format) {
        case u'a': Result += IsMorning() ? u"am" : u"pm"; break;
        case u'A': Result += IsMorning() ? u"AM" : u"PM"; break;
        case u'd': AppendNumber(Result, u"%02i", Day); break;
        case u'D': AppendNumber(Result, u"%03i", GetDayOfYear()); break;
        case u'm': AppendNumber(Result, u"%02i", Month); break;
        // Only the last two digits, so 2015 writes "15".
        case u'y': AppendNumber(Result, u"%02i", Year % 100); break;
        case u'Y': AppendNumber(Result, u"%04i", Year); break;
        case u'h': AppendNumber(Result, u"%02i", GetHour12()); break;
        case u'H': AppendNumber(Result, u"%02i", GetHour()); break;
        case u'M': AppendNumber(Result, u"%02i", GetMinute()); break;
        case u'S': AppendNumber(Result, u"%02i", GetSecond()); break;
        case u's': AppendNumber(Result, u"%03i", GetMillisecond()); break;
        default: Result += *Format; break;
        }
    }
    return Result;
}

FString FDateTime::ToString() const { return ToString(u"%Y.%m.%d-%H.%M.%S"); }

// Always writes a literal "Z" and three millisecond digits.
FString FDateTime::ToIso8601() const { return ToString(u"%Y-%m-%dT%H:%M:%S.%sZ"); }

bool FDateTime::ExportTextItem(FString& ValueStr, const FDateTime&, UObject*, int32, UObject*) const {
    ValueStr += ToString();
    return true;
}

bool FDateTime::ImportTextItem(const TCHAR*& Buffer, int32, UObject*, FOutputDevice*) {
    // Checks every one of the 19 units for a terminator before copying, so a shorter string fails
    // without a read past its end. Buffer advances only when parsing succeeds.
    for (int32 Index = 0; Index < TextItemLength; ++Index) {
        if (!Buffer[Index]) return false;
    }
    if (!Parse(FString(TextItemLength, Buffer), *this)) return false;
    Buffer += TextItemLength;
    return true;
}

bool FDateTime::Parse(const FString& DateTimeString, FDateTime& OutDateTime) {
    // Every '-', ':' and '.' becomes a space, so "2015.06.30-12.45.10" splits into 6 tokens and an
    // added milliseconds field makes 7. Empty tokens are dropped, so repeated separators count
    // once.
    FString FixedString = DateTimeString.Replace(u"-", u" ", ESearchCase::CaseSensitive);
    FixedString.ReplaceInline(u":", u" ", ESearchCase::CaseSensitive);
    FixedString.ReplaceInline(u".", u" ", ESearchCase::CaseSensitive);

    TArray<FString> Tokens;
    FixedString.ParseIntoArray(Tokens, u" ", true);
    if (Tokens.Num() != 6 && Tokens.Num() != 7) return false;

    const int32 Year = FCString::Atoi(*Tokens[0]);
    const int32 Month = FCString::Atoi(*Tokens[1]);
    const int32 Day = FCString::Atoi(*Tokens[2]);
    const int32 Hour = FCString::Atoi(*Tokens[3]);
    const int32 Minute = FCString::Atoi(*Tokens[4]);
    const int32 Second = FCString::Atoi(*Tokens[5]);
    // A count of milliseconds, not a fraction: ".5" is 5 ms.
    const int32 Millisecond = Tokens.Num() == 7 ? FCString::Atoi(*Tokens[6]) : 0;
    // Atoi gives 0 for a token with no number, which Validate rejects for year, month or day.
    if (!Validate(Year, Month, Day, Hour, Minute, Second, Millisecond)) return false;
    OutDateTime = FDateTime(Year, Month, Day, Hour, Minute, Second, Millisecond);
    return true;
}

bool FDateTime::ParseIso8601(const TCHAR* DateTimeString, FDateTime& OutDateTime) {
    const TCHAR* Ptr = DateTimeString;
    const TCHAR* Next = nullptr;
    int32 Year = 0, Month = 0, Day = 0;
    int32 Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
    int32 TzHour = 0, TzMinute = 0;

    // The character after each number is a separator and is skipped whatever it is.
    if (!ReadUnsigned32(Ptr, Next, Year) || !*Next) return false;
    Ptr = Next + 1;
    if (!ReadUnsigned32(Ptr, Next, Month) || !*Next) return false;
    Ptr = Next + 1;
    if (!ReadUnsigned32(Ptr, Next, Day)) return false;
    Ptr = Next;

    if (*Ptr == u'T') {
        ++Ptr;
        if (!ReadUnsigned32(Ptr, Next, Hour) || !*Next) return false;
        Ptr = Next + 1;
        if (!ReadUnsigned32(Ptr, Next, Minute) || !*Next) return false;
        Ptr = Next + 1;
        if (!ReadUnsigned32(Ptr, Next, Second)) return false;
        Ptr = Next;

        if (*Ptr == u'.') {
            ++Ptr;
            if (!ReadUnsigned32(Ptr, Next, Millisecond)) return false;
            const int64 Digits = Next - Ptr;
            // Digits counts everything the read consumed after the '.', so more than three
            // fractional digits fail.
            if (Digits > 3) return false;
            // Scale the fraction to milliseconds: ".5" is 500 ms, ".05" 50 ms.
            if (Digits == 1) {
                Millisecond *= 100;
            } else if (Digits == 2) {
                Millisecond *= 10;
            }
            Ptr = Next;
        }

        if (*Ptr == u'+' || *Ptr == u'-') {
            // The hours are read with their sign.
            if (!ReadUnsigned32(Ptr, Next, TzHour) || !*Next) return false;
            Ptr = Next + 1;
            if (!ReadUnsigned32(Ptr, Next, TzMinute)) return false;
        } else if (*Ptr != u'Z' && *Ptr != 0) {
            return false;
        }
    } else if (*Ptr != 0) {
        return false;
    }

    if (!Validate(Year, Month, Day, Hour, Minute, Second, Millisecond)) return false;
    const FDateTime Local(Year, Month, Day, Hour, Minute, Second, Millisecond);
    // The minutes take the sign of the hours. For "+02:30" the offset is 150, and 12:45 local
    // becomes 10:15 UTC; for "-02:30" it is -150, which is added back.
    const int64 OffsetMinutes = TzHour < 0 ? int64(TzHour) * 60 - TzMinute : int64(TzHour) * 60 + TzMinute;
    OutDateTime = Local - FTimespan(OffsetMinutes * ETimespan::TicksPerMinute);
    return true;
}

bool FDateTime::Serialize(FArchive& Ar) {
    Ar << *this;
    return true;
}

// Only Ticks is written or read, as one 64-bit value.
FArchive& operator<<(FArchive& Ar, FDateTime& DateTime) { return Ar << DateTime.Ticks; }
