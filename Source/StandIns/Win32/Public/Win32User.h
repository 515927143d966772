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
// number lies in [FilterMin, FilterMax] (both 0: any). TRUE when there was one. Window must be
// null (messages for the thread itself).
BOOL PeekMessageW(LPMSG Msg, HWND Window, UINT FilterMin, UINT FilterMax, UINT RemoveMsg);

// ---- Cursor and system metrics (the crash path and the version rules) ----
struct RECT;

#define SM_SERVERR2 89
#define SM_CONVERTIBLESLATEMODE 0x2003

// SM_SERVERR2: 1 when answering as the second release of a server (see Win32Version.h), else 0.
// SM_CONVERTIBLESLATEMODE: 0 in tablet (slate) mode, else 1. Other metrics: 0.
int GetSystemMetrics(int Index);
// Adds 1 (Show) or -1 to the cursor's display count and returns the new count; the cursor shows
// while the count is not negative (it starts at 0).
int ShowCursor(BOOL Show);
// Ends a mouse capture; TRUE also when there was none.
BOOL ReleaseCapture();
// Rect null frees the cursor to move anywhere; a confining rectangle is kept for the window layer.
BOOL ClipCursor(const RECT* Rect);
