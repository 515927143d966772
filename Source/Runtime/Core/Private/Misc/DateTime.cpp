#include "Misc/DateTime.h"

#include <ctime>

namespace {

constexpr int32 DaysPerMonth[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int32 DaysToMonth[] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// The calendar time the platform reports, split into fields.
struct FCalendarTime {
    int32 Year, Month, Day, Hour, Minute, Second, Millisecond;
};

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

} // namespace

FDateTime::FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond) {
    const int64 YearsBefore = int64(Year) - 1;
    int64 TotalDays = YearsBefore * 365 + YearsBefore / 4 - YearsBefore / 100 + YearsBefore / 400 +
                      DaysToMonth[Month] + (Day - 1);
    if (Month > 2 && IsLeapYear(Year)) ++TotalDays;
    Ticks = ((((TotalDays * 24 + Hour) * 60 + Minute) * 60 + Second) * 1000 + Millisecond) *
            ETimespan::TicksPerMillisecond;
}

void FDateTime::GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const {
    // Julian day number to Gregorian date, in exact integer arithmetic. The day's midnight is
    // Julian day D + 1721425.5; half a day later it is the whole Julian day number D + 1721426.
    int64 L = Ticks / ETimespan::TicksPerDay + 1721426 + 68569;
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
    for (int32 PastMonth = 1; PastMonth < Month; ++PastMonth) Day += DaysInMonth(Year, PastMonth);
    return Day;
}

int32 FDateTime::GetHour12() const {
    const int32 Hour = GetHour() % 12;
    return Hour == 0 ? 12 : Hour;
}

int32 FDateTime::DaysInMonth(int32 Year, int32 Month) {
    check(Month >= 1 && Month <= 12);
    return (Month == 2 && IsLeapYear(Year)) ? 29 : DaysPerMonth[Month];
}

int32 FDateTime::DaysInYear(int32 Year) { return IsLeapYear(Year) ? 366 : 365; }

bool FDateTime::IsLeapYear(int32 Year) { return Year % 4 == 0 && !(Year % 100 == 0 && Year % 400 != 0); }

bool FDateTime::Validate(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second,
                         int32 Millisecond) {
    return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 && Day <= DaysInMonth(Year, Month) &&
           Hour >= 0 && Hour <= 23 && Minute >= 0 && Minute <= 59 && Second >= 0 && Second <= 59 &&
           Millisecond >= 0 && Millisecond <= 999;
}

FDateTime FDateTime::Now() {
    const FCalendarTime Time = ReadClock(true);
    return FDateTime(Time.Year, Time.Month, Time.Day, Time.Hour, Time.Minute, Time.Second, Time.Millisecond);
}

FDateTime FDateTime::UtcNow() {
    const FCalendarTime Time = ReadClock(false);
    return FDateTime(Time.Year, Time.Month, Time.Day, Time.Hour, Time.Minute, Time.Second, Time.Millisecond);
}
