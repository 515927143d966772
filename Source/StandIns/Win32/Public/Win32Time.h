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
