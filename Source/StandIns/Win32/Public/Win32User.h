// Win32 stand-in: the few window-system services the kernel layer needs: which window is
// active or in front, and each thread's message queue as far as the quit message goes. Until
// the window layer makes windows, this process has none: the window queries answer null.
#pragma once

#include "Win32StandIn.h"

struct POINT {
    LONG x;
    LONG y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

#define WM_QUIT 0x0012u
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u

// The calling thread's active window, or null.
HWND GetActiveWindow();
// The window the user works with, or null when it is none of this process's.
HWND GetForegroundWindow();
// The id of the thread that made Window (and its process's id in *ProcessId when not null);
// 0 for a window that is none.
DWORD GetWindowThreadProcessId(HWND Window, LPDWORD ProcessId);

// Asks the calling thread's message loop to end: once the thread's queue holds nothing else,
// the next look at it finds WM_QUIT with wParam ExitCode (once).
void PostQuitMessage(int ExitCode);
// Takes (PM_REMOVE) or looks at (PM_NOREMOVE) the next message of the calling thread whose
// number lies in [FilterMin, FilterMax] (both 0: any). TRUE when there was one. Window null:
// messages of the thread and of all its windows; otherwise only that window's. The windows of
// Win32SplashWindow.h: their posted messages come first, then the quit message, then WM_PAINT.
BOOL PeekMessageW(LPMSG Msg, HWND Window, UINT FilterMin, UINT FilterMax, UINT RemoveMsg);
