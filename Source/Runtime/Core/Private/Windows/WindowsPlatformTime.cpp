#include "Windows/WindowsPlatformTime.h"

#include "Win32Time.h"

double FWindowsPlatformTime::SecondsPerCycle = 0.0;

double FWindowsPlatformTime::InitTiming() {
    LARGE_INTEGER Frequency;
    QueryPerformanceFrequency(&Frequency);
    SecondsPerCycle = 1.0 / double(Frequency.QuadPart);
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
