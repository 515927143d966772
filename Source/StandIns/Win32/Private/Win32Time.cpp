// Performance counter and sleeping over CLOCK_MONOTONIC; calendar and process times over
// CLOCK_REALTIME, /proc and getrusage.
#include "Win32Time.h"
#include "Win32ErrorMapping.h"
#include "Win32Objects.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {
constexpr LONGLONG GStandInCounterFrequency = 10000000; // 100 ns per count
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* PerformanceCount) {
    timespec Now;
    clock_gettime(CLOCK_MONOTONIC, &Now);
    PerformanceCount->QuadPart = LONGLONG(Now.tv_sec) * GStandInCounterFrequency + Now.tv_nsec / 100;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* Frequency) {
    Frequency->QuadPart = GStandInCounterFrequency;
    return TRUE;
}

void Sleep(DWORD Milliseconds) {
    if (Milliseconds == 0) {
        sched_yield();
        return;
    }
    if (Milliseconds == INFINITE) {
        for (;;) pause();
    }
    // An absolute deadline, so that signals (thread suspension uses them) do not stretch the sleep.
    const timespec Deadline = Win32StandIn::DeadlineAfter(Milliseconds);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &Deadline, nullptr) == EINTR) {
    }
}

BOOL SwitchToThread() { return sched_yield() == 0 ? TRUE : FALSE; }

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t GFileTimeEpochOffset = 11644473600ull;

FILETIME FileTimeFromTicks(std::uint64_t Ticks) {
    return FILETIME{DWORD(Ticks & 0xFFFFFFFFu), DWORD(Ticks >> 32)};
}

std::uint64_t TicksFromTimespec(const timespec& Time) {
    return std::uint64_t(Time.tv_sec) * 10000000ull + std::uint64_t(Time.tv_nsec) / 100;
}

void FillSystemTime(const tm& Calendar, long Nanoseconds, LPSYSTEMTIME Out) {
    Out->wYear = WORD(Calendar.tm_year + 1900);
    Out->wMonth = WORD(Calendar.tm_mon + 1);
    Out->wDayOfWeek = WORD(Calendar.tm_wday);
    Out->wDay = WORD(Calendar.tm_mday);
    Out->wHour = WORD(Calendar.tm_hour);
    Out->wMinute = WORD(Calendar.tm_min);
    // A leap second (60) reads as the last second of the minute.
    Out->wSecond = WORD(Calendar.tm_sec > 59 ? 59 : Calendar.tm_sec);
    Out->wMilliseconds = WORD(Nanoseconds / 1000000);
}

// When the process started, in seconds since boot: field 22 of /proc/self/stat, in clock ticks.
bool ProcessStartSinceBoot(double& OutSeconds) {
    const int File = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    if (File < 0) return false;
    char Buffer[2048];
    const ssize_t Read = read(File, Buffer, sizeof(Buffer) - 1);
    close(File);
    if (Read <= 0) return false;
    Buffer[Read] = 0;
    // The command name (field 2) may hold blanks and parentheses: count fields after the last ')'.
    const char* Cursor = std::strrchr(Buffer, ')');
    if (!Cursor) return false;
    ++Cursor;
    for (int Field = 3; Field < 22; ++Field) {
        while (*Cursor == ' ') ++Cursor;
        while (*Cursor && *Cursor != ' ') ++Cursor;
    }
    const unsigned long long StartTicks = std::strtoull(Cursor, nullptr, 10);
    const long TicksPerSecond = sysconf(_SC_CLK_TCK);
    if (TicksPerSecond <= 0) return false;
    OutSeconds = double(StartTicks) / double(TicksPerSecond);
    return true;
}

} // namespace

void GetSystemTime(LPSYSTEMTIME SystemTime) {
    timespec Now;
    clock_gettime(CLOCK_REALTIME, &Now);
    tm Calendar;
    gmtime_r(&Now.tv_sec, &Calendar);
    FillSystemTime(Calendar, Now.tv_nsec, SystemTime);
}

void GetLocalTime(LPSYSTEMTIME SystemTime) {
    timespec Now;
    clock_gettime(CLOCK_REALTIME, &Now);
    tm Calendar;
    localtime_r(&Now.tv_sec, &Calendar);
    FillSystemTime(Calendar, Now.tv_nsec, SystemTime);
}

void GetSystemTimeAsFileTime(LPFILETIME SystemTimeAsFileTime) {
    timespec Now;
    clock_gettime(CLOCK_REALTIME, &Now);
    *SystemTimeAsFileTime = FileTimeFromTicks(TicksFromTimespec(Now) + GFileTimeEpochOffset * 10000000ull);
}

BOOL GetProcessTimes(HANDLE Process, LPFILETIME CreationTime, LPFILETIME ExitTime, LPFILETIME KernelTime,
                     LPFILETIME UserTime) {
    if (Process != reinterpret_cast<HANDLE>(std::intptr_t(-1)) || !CreationTime || !ExitTime || !KernelTime || !UserTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    double StartSinceBoot = 0.0;
    if (!ProcessStartSinceBoot(StartSinceBoot)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The start as a date: now less the time since the start, both read together, which keeps
    // the 10 ms resolution of the start (the boot time /proc gives is in whole seconds).
    timespec Now, SinceBoot;
    clock_gettime(CLOCK_REALTIME, &Now);
    clock_gettime(CLOCK_BOOTTIME, &SinceBoot);
    const double RunningSeconds = double(SinceBoot.tv_sec) + double(SinceBoot.tv_nsec) * 1e-9 - StartSinceBoot;
    const std::uint64_t NowTicks = TicksFromTimespec(Now) + GFileTimeEpochOffset * 10000000ull;
    const std::uint64_t RunningTicks = RunningSeconds > 0.0 ? std::uint64_t(RunningSeconds * 1e7) : 0;
    *CreationTime = FileTimeFromTicks(NowTicks - RunningTicks);
    *ExitTime = FileTimeFromTicks(0);
    rusage Usage;
    getrusage(RUSAGE_SELF, &Usage);
    *KernelTime = FileTimeFromTicks(std::uint64_t(Usage.ru_stime.tv_sec) * 10000000ull + std::uint64_t(Usage.ru_stime.tv_usec) * 10);
    *UserTime = FileTimeFromTicks(std::uint64_t(Usage.ru_utime.tv_sec) * 10000000ull + std::uint64_t(Usage.ru_utime.tv_usec) * 10);
    return TRUE;
}

MMRESULT timeBeginPeriod(UINT Period) { return Period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }
