#include "Windows/WindowsPlatformTime.h"

#include "Containers/Ticker.h"
#include "HAL/PlatformMisc.h"
#include "Win32Process.h"
#include "Win32Time.h"

#include <atomic>

double FWindowsPlatformTime::SecondsPerCycle = 0.0;

namespace {

// The CPU usage state. Written only by the thread that ticks the core ticker; the percentage
// is also read by others, so it is atomic (relaxed: a reader may see the previous update).
double GLastProcessTime = 0.0;
double GLastTotalProcessTime = 0.0;
std::atomic<float> GCPUTimePercent{0.0f};

// 100-nanosecond counts as seconds.
double FileTimeSeconds(const FILETIME& Time) {
    return double((uint64(Time.dwHighDateTime) << 32) | Time.dwLowDateTime) / 10000000.0;
}

void SplitSystemTime(const SYSTEMTIME& Time, int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour,
                     int32& Min, int32& Sec, int32& MSec) {
    Year = Time.wYear;
    Month = Time.wMonth;
    DayOfWeek = Time.wDayOfWeek;
    Day = Time.wDay;
    Hour = Time.wHour;
    Min = Time.wMinute;
    Sec = Time.wSecond;
    MSec = Time.wMilliseconds;
}

} // namespace

double FWindowsPlatformTime::InitTiming() {
    LARGE_INTEGER Frequency;
    QueryPerformanceFrequency(&Frequency);
    SecondsPerCycle = 1.0 / double(Frequency.QuadPart);
    FCoreTicker::Get().Add(FTickerDelegate::CreateStatic(&FWindowsPlatformTime::UpdateCPUTime), 0.25f);
    return Seconds();
}

double FWindowsPlatformTime::Seconds() {
    LARGE_INTEGER Counter;
    QueryPerformanceCounter(&Counter);
    // The offset keeps readings far from zero so that code subtracting a "never" value of 0
    // still sees a large interval.
    return double(Counter.QuadPart) * SecondsPerCycle + 16777216.0;
}

uint32 FWindowsPlatformTime::Cycles() {
    LARGE_INTEGER Counter;
    QueryPerformanceCounter(&Counter);
    return uint32(Counter.QuadPart);
}

bool FWindowsPlatformTime::UpdateCPUTime(float) {
    FILETIME CreationTime, ExitTime, KernelTime, UserTime, CurrentTime;
    if (!GetProcessTimes(GetCurrentProcess(), &CreationTime, &ExitTime, &KernelTime, &UserTime)) return true;
    GetSystemTimeAsFileTime(&CurrentTime);
    const double ProcessTime = FileTimeSeconds(KernelTime) + FileTimeSeconds(UserTime);
    if (ProcessTime - GLastProcessTime > 0.0) {
        const double TotalProcessTime = FileTimeSeconds(CurrentTime) - FileTimeSeconds(CreationTime);
        // Two updates within one tick of the system clock have no interval to divide by.
        if (TotalProcessTime - GLastTotalProcessTime > 0.0) {
            GCPUTimePercent.store(float((ProcessTime - GLastProcessTime) / (TotalProcessTime - GLastTotalProcessTime) * 100.0),
                                  std::memory_order_relaxed);
            GLastProcessTime = ProcessTime;
            GLastTotalProcessTime = TotalProcessTime;
        }
    }
    return true;
}

FCPUTime FWindowsPlatformTime::GetCPUTime() {
    const float Percent = GCPUTimePercent.load(std::memory_order_relaxed);
    return FCPUTime(Percent / float(FPlatformMisc::NumberOfCoresIncludingHyperthreads()), Percent);
}

void FWindowsPlatformTime::SystemTime(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min,
                                      int32& Sec, int32& MSec) {
    SYSTEMTIME Time;
    GetLocalTime(&Time);
    SplitSystemTime(Time, Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec);
}

void FWindowsPlatformTime::UtcTime(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min,
                                   int32& Sec, int32& MSec) {
    SYSTEMTIME Time;
    GetSystemTime(&Time);
    SplitSystemTime(Time, Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec);
}
