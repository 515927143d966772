// Performance counter and sleeping over CLOCK_MONOTONIC.
#include "Win32Time.h"
#include "Win32Objects.h"

#include <cerrno>
#include <sched.h>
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
