// Win32 stand-in: the performance counter and sleeping. The counter runs at 10 MHz (100 ns
// per count) from CLOCK_MONOTONIC, as the counter of current Windows versions does.
#pragma once

#include "Win32StandIn.h"

// Always succeed (TRUE).
BOOL QueryPerformanceCounter(LARGE_INTEGER* PerformanceCount);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* Frequency);

// Sleep(0) gives up the rest of the time slice; INFINITE never returns.
void Sleep(DWORD Milliseconds);
// Gives up the time slice; TRUE when another thread may have run.
BOOL SwitchToThread();

// --- Calendar time and process times ---------------------------------------------------------

// A count of 100-nanosecond intervals since 1601-01-01 00:00 UTC, in two halves.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;     // 1-12
    WORD wDayOfWeek; // 0 = Sunday
    WORD wDay;       // 1-31
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

// UTC, and the local time of this system's time zone (TZ), from CLOCK_REALTIME.
void GetSystemTime(LPSYSTEMTIME SystemTime);
void GetLocalTime(LPSYSTEMTIME SystemTime);
void GetSystemTimeAsFileTime(LPFILETIME SystemTimeAsFileTime);

// The calling process only (GetCurrentProcess). Creation is when it started (to 10 ms, the
// kernel's resolution), Exit is 0, Kernel and User are the processor time spent in the kernel
// and in the program by all its threads (as intervals, not dates). FALSE for another handle.
BOOL GetProcessTimes(HANDLE Process, LPFILETIME CreationTime, LPFILETIME ExitTime, LPFILETIME KernelTime,
                     LPFILETIME UserTime);

// --- Timer resolution ------------------------------------------------------------------------

#define TIMERR_NOERROR 0u
#define TIMERR_NOCANDO 97u
using MMRESULT = UINT;

// Sleeps and waits here already wake to the microsecond: a period of 1 ms or more is granted
// (TIMERR_NOERROR) without changing anything; 0 is refused (TIMERR_NOCANDO).
MMRESULT timeBeginPeriod(UINT Period);
