#include "Windows/WindowsPlatformTime.h"

#include "Win32Time.h"

uint32 FWindowsPlatformTime::Cycles() {
    LARGE_INTEGER Counter;
    QueryPerformanceCounter(&Counter);
    return uint32(Counter.QuadPart);
}
