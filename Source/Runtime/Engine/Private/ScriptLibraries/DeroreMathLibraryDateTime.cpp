/*
 * Date and time helpers for script, built on FDateTime and FTimespan tick counts; at 10,000,000
 * ticks per second, one tick is 100 nanoseconds. Clock parts (hour, minute, second, millisecond)
 * come from raw ticks through the shared helpers, so the DateTime and Timespan getters agree.
 * Calendar parts (year, month, day) come from FDateTime itself. Arithmetic and comparisons forward
 * to the types' operators. Float inputs are widened to double, and float scaling saturates at the
 * int64 tick limits.
 */
#include "ScriptLibraries/DeroreMathLibrary.h"

#include <limits>

namespace DeroreMathDateDetail {

// Each constant is the next smaller unit times its factor: 10000 ticks per millisecond, then times
// 1000, 60, 60 and 24.
constexpr int64 TicksPerDay = 864000000000;
constexpr int64 TicksPerHour = 36000000000;
constexpr int64 TicksPerMinute = 600000000;
constexpr int64 TicksPerSecond = 10000000;
constexpr int64 TicksPerMillisecond = 10000;

// The clock-face parts of a tick count, with C remainders so negative spans give non-positive
// parts.
int32 HourOf(int64 Ticks) { return int32((Ticks / TicksPerHour) % 24); }
// Subtracting whole hours times 60 keeps only the minutes within the hour. For example, 90 minutes
// of ticks gives 90 - 1*60 = 30. For -90 minutes, truncating division gives -90 - (-1)*60 = -30.
int32 MinuteOf(int64 Ticks) { return int32(Ticks / TicksPerMinute - (Ticks / TicksPerHour) * 60); }
int32 SecondOf(int64 Ticks) { return int32(Ticks / TicksPerSecond - (Ticks / TicksPerMinute) * 60); }
int32 MillisecondOf(int64 Ticks) { return int32(Ticks / TicksPerMillisecond - (Ticks / TicksPerSecond) * 1000); }

} // namespace DeroreMathDateDetail

using namespace DeroreMathDateDetail;

FDateTime UDeroreMathLibrary::Now() { return FDateTime::Now(); }
FDateTime UDeroreMathLibrary::UtcNow() { return FDateTime::UtcNow(); }
// Today is local now truncated to the start of its day by GetDate.
FDateTime UDeroreMathLibrary::Today() { return GetDate(FDateTime::Now()); }
FDateTime UDeroreMathLibrary::DateTimeMinValue() { return FDateTime(0); }
FDateTime UDeroreMathLibrary::DateTimeMaxValue() { return FDateTime(3155378975999999999); }
// Subtracting the remainder within the day drops the time of day. For example, 1.5 days of ticks
// loses the 0.5-day remainder and lands on the start of day 1.
FDateTime UDeroreMathLibrary::GetDate(FDateTime A) { return FDateTime(A.GetTicks() - A.GetTicks() % TicksPerDay); }
// The same remainder is the time elapsed since the start of the day.
FTimespan UDeroreMathLibrary::GetTimeOfDay(FDateTime A) { return FTimespan(A.GetTicks() % TicksPerDay); }
int32 UDeroreMathLibrary::GetYear(FDateTime A) { return A.GetYear(); }
int32 UDeroreMathLibrary::GetMonth(FDateTime A) { return A.GetMonth(); }
int32 UDeroreMathLibrary::GetDay(FDateTime A) { return A.GetDay(); }
int32 UDeroreMathLibrary::GetDayOfYear(FDateTime A) { return A.GetDayOfYear(); }
// Hours come from whole hours modulo 24, so they are 0 to 23 for any non-negative date.
int32 UDeroreMathLibrary::GetHour(FDateTime A) { return HourOf(A.GetTicks()); }
int32 UDeroreMathLibrary::GetHour12(FDateTime A) {
    const int32 Hour = HourOf(A.GetTicks());
    // Hour 0 becomes 12, 12 stays 12, and 13 to 23 drop by 12; for example, 15 gives 3.
    return Hour == 0 ? 12 : (Hour > 12 ? Hour - 12 : Hour);
}
int32 UDeroreMathLibrary::GetMinute(FDateTime A) { return MinuteOf(A.GetTicks()); }
int32 UDeroreMathLibrary::GetSecond(FDateTime A) { return SecondOf(A.GetTicks()); }
int32 UDeroreMathLibrary::GetMillisecond(FDateTime A) { return MillisecondOf(A.GetTicks()); }
// Morning covers hours 0 to 11 and afternoon covers 12 to 23, so exactly one of them holds for a
// non-negative date.
bool UDeroreMathLibrary::IsMorning(FDateTime A) { return HourOf(A.GetTicks()) < 12; }
bool UDeroreMathLibrary::IsAfternoon(FDateTime A) { return HourOf(A.GetTicks()) > 11; }
FDateTime UDeroreMathLibrary::Add_DateTimeTimespan(FDateTime A, FTimespan B) { return A + B; }
FDateTime UDeroreMathLibrary::Subtract_DateTimeTimespan(FDateTime A, FTimespan B) { return A - B; }
FTimespan UDeroreMathLibrary::Subtract_DateTimeDateTime(FDateTime A, FDateTime B) { return A - B; }
bool UDeroreMathLibrary::EqualEqual_DateTimeDateTime(const FDateTime& A, const FDateTime& B) { return A == B; }
bool UDeroreMathLibrary::NotEqual_DateTimeDateTime(const FDateTime& A, const FDateTime& B) { return A != B; }
bool UDeroreMathLibrary::Less_DateTimeDateTime(FDateTime A, FDateTime B) { return A < B; }
bool UDeroreMathLibrary::LessEqual_DateTimeDateTime(FDateTime A, FDateTime B) { return A <= B; }
bool UDeroreMathLibrary::Greater_DateTimeDateTime(FDateTime A, FDateTime B) { return A > B; }
bool UDeroreMathLibrary::GreaterEqual_DateTimeDateTime(FDateTime A, FDateTime B) { return A >= B; }
bool UDeroreMathLibrary::IsLeapYear(int32 Year) { return FDateTime::IsLeapYear(Year); }
int32 UDeroreMathLibrary::DaysInYear(int32 Year) { return FDateTime::DaysInYear(Year); }
int32 UDeroreMathLibrary::DaysInMonth(int32 Year, int32 Month) {
    // Months outside 1 to 12 log a warning and return 0 without reaching FDateTime::DaysInMonth.
    if (Month < 1 || Month > 12) {
        ReportScriptLibraryWarning(u"Invalid month (must be between 1 and 12): DaysInMonth");
        return 0;
    }
    return FDateTime::DaysInMonth(Year, Month);
}
// Each float argument is widened to double before the FTimespan conversion.
FTimespan UDeroreMathLibrary::FromDays(float Days) { return FTimespan::FromDays(double(Days)); }
FTimespan UDeroreMathLibrary::FromHours(float Hours) { return FTimespan::FromHours(double(Hours)); }
FTimespan UDeroreMathLibrary::FromMinutes(float Minutes) { return FTimespan::FromMinutes(double(Minutes)); }
FTimespan UDeroreMathLibrary::FromSeconds(float Seconds) { return FTimespan::FromSeconds(double(Seconds)); }
FTimespan UDeroreMathLibrary::FromMilliseconds(float Milliseconds) { return FTimespan::FromMilliseconds(double(Milliseconds)); }
FTimespan UDeroreMathLibrary::TimespanZeroValue() { return FTimespan(0); }
// These int64 tick limits are the bounds that Multiply_TimespanFloat saturates to.
FTimespan UDeroreMathLibrary::TimespanMinValue() { return FTimespan(std::numeric_limits<int64>::min()); }
FTimespan UDeroreMathLibrary::TimespanMaxValue() { return FTimespan(std::numeric_limits<int64>::max()); }
// Days truncate toward zero, and the smaller parts are taken within that day. For example, a
// 26-hour span gives 1 day and 2 hours.
int32 UDeroreMathLibrary::GetDays(FTimespan A) { return int32(A.GetTicks() / TicksPerDay); }
int32 UDeroreMathLibrary::GetHours(FTimespan A) { return HourOf(A.GetTicks()); }
int32 UDeroreMathLibrary::GetMinutes(FTimespan A) { return MinuteOf(A.GetTicks()); }
int32 UDeroreMathLibrary::GetSeconds(FTimespan A) { return SecondOf(A.GetTicks()); }
int32 UDeroreMathLibrary::GetMilliseconds(FTimespan A) { return MillisecondOf(A.GetTicks()); }
// Negation is done in uint64, where wraparound is defined. For example, -5 ticks becomes 5.
FTimespan UDeroreMathLibrary::GetDuration(FTimespan A) {
    // The smallest span has no positive counterpart; it wraps to itself rather than trapping.
    return FTimespan(A.GetTicks() < 0 ? int64(0ull - uint64(A.GetTicks())) : A.GetTicks());
}
// The totals divide in double and then narrow to float, so fractions of a unit are kept. For
// example, 36 hours of ticks gives 1.5 days.
float UDeroreMathLibrary::GetTotalDays(FTimespan A) { return float(double(A.GetTicks()) / double(TicksPerDay)); }
float UDeroreMathLibrary::GetTotalHours(FTimespan A) { return float(double(A.GetTicks()) / double(TicksPerHour)); }
float UDeroreMathLibrary::GetTotalMinutes(FTimespan A) { return float(double(A.GetTicks()) / double(TicksPerMinute)); }
float UDeroreMathLibrary::GetTotalSeconds(FTimespan A) { return float(double(A.GetTicks()) / double(TicksPerSecond)); }
float UDeroreMathLibrary::GetTotalMilliseconds(FTimespan A) { return float(double(A.GetTicks()) / double(TicksPerMillisecond)); }
FTimespan UDeroreMathLibrary::Add_TimespanTimespan(FTimespan A, FTimespan B) { return A + B; }
FTimespan UDeroreMathLibrary::Subtract_TimespanTimespan(FTimespan A, FTimespan B) { return A - B; }
FTimespan UDeroreMathLibrary::Multiply_TimespanFloat(FTimespan A, float Scalar) {
    const float Scaled = float(A.GetTicks()) * Scalar;
    // Out-of-range products would be undefined to convert; they saturate instead.
    if (!(Scaled < 9.2233720e18f)) return Scaled != Scaled ? FTimespan(0) : TimespanMaxValue();
    // Anything at or below the negative bound, -inf included, returns the minimum.
    if (!(Scaled > -9.2233720e18f)) return TimespanMinValue();
    return FTimespan(int64(Scaled));
}
float UDeroreMathLibrary::TimespanRatio(FTimespan A, FTimespan B) {
    // A zero divisor returns 0 instead of infinity or NaN.
    if (B.GetTicks() == 0) return 0.0f;
    return float(A.GetTicks()) / float(B.GetTicks());
}
bool UDeroreMathLibrary::EqualEqual_TimespanTimespan(const FTimespan& A, const FTimespan& B) { return A == B; }
bool UDeroreMathLibrary::NotEqual_TimespanTimespan(const FTimespan& A, const FTimespan& B) { return A != B; }
bool UDeroreMathLibrary::Less_TimespanTimespan(FTimespan A, FTimespan B) { return A < B; }
bool UDeroreMathLibrary::LessEqual_TimespanTimespan(FTimespan A, FTimespan B) { return A <= B; }
bool UDeroreMathLibrary::Greater_TimespanTimespan(FTimespan A, FTimespan B) { return A > B; }
bool UDeroreMathLibrary::GreaterEqual_TimespanTimespan(FTimespan A, FTimespan B) { return A >= B; }
