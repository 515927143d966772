// Win32 stand-in: the windows this layer knows (the console window, dialog boxes and their
// controls), their places and texts, posted messages, and the computer-based-training hook
// that tells automation when a dialog becomes active. Windows here have no frame: a window's
// client area is all of it. Top-level rectangles are in screen pixels, a control's in its
// dialog's client coordinates.
// Threading: any thread; a dialog's messages are delivered on the thread that runs it.
#pragma once

#include "Win32StandIn.h"

#include <cstdint>

#ifndef FW_WIN32_RECT_DEFINED
#define FW_WIN32_RECT_DEFINED
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
#endif

struct SIZE {
    LONG cx;
    LONG cy;
};

using INT_PTR = std::int64_t;
using LRESULT = std::int64_t;

#ifndef ERROR_INVALID_WINDOW_HANDLE
#define ERROR_INVALID_WINDOW_HANDLE 1400
#endif

#define LOWORD(Value) (WORD(DWORD_PTR(Value) & 0xFFFF))
#define HIWORD(Value) (WORD((DWORD_PTR(Value) >> 16) & 0xFFFF))
#define MAKELONG(Low, High) (LONG(DWORD(WORD(Low)) | (DWORD(WORD(High)) << 16)))
#define MAKEWPARAM(Low, High) (WPARAM(DWORD(MAKELONG(Low, High))))
#define MAKELPARAM(Low, High) (LPARAM(MAKELONG(Low, High)))

#define WM_DESTROY 0x0002u
#define WM_CLOSE 0x0010u
#define WM_INITDIALOG 0x0110u
#define WM_COMMAND 0x0111u
#define WM_HOTKEY 0x0312u

// The rectangle of a window (see above); FALSE with ERROR_INVALID_WINDOW_HANDLE for a window
// that is none of this layer's.
BOOL GetWindowRect(HWND Window, RECT* Rect);
// (0, 0, width, height) of the window.
BOOL GetClientRect(HWND Window, RECT* Rect);

#define HWND_TOP (reinterpret_cast<HWND>(std::intptr_t(0)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(std::intptr_t(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(std::intptr_t(-2)))
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOACTIVATE 0x0010u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_NOSENDCHANGING 0x0400u
// Moves (unless SWP_NOMOVE) and sizes (unless SWP_NOSIZE) the window; unless SWP_NOZORDER,
// HWND_TOPMOST and HWND_NOTOPMOST set and clear its topmost state (other values leave it).
BOOL SetWindowPos(HWND Window, HWND InsertAfter, int X, int Y, int Width, int Height, UINT Flags);
BOOL MoveWindow(HWND Window, int X, int Y, int Width, int Height, BOOL Repaint);
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_ID (-12)
#define WS_EX_TOPMOST 0x00000008L
// The window's style, extended style (WS_EX_TOPMOST while SetWindowPos keeps it topmost) or
// control identifier; 0 with ERROR_INVALID_WINDOW_HANDLE or ERROR_INVALID_PARAMETER.
LONG GetWindowLongW(HWND Window, int Index);

// A dialog's caption or a control's text. GetWindowTextW copies at most MaxCount - 1
// characters and returns the number copied.
BOOL SetWindowTextW(HWND Window, LPCWSTR Text);
int GetWindowTextW(HWND Window, LPWSTR Text, int MaxCount);
// The child at the top of the Z-order (the first one made), or null.
HWND GetTopWindow(HWND Window);
// Brings the window in front; TRUE for a window of this layer.
BOOL SetForegroundWindow(HWND Window);
BOOL IsWindow(HWND Window);

// Queues the message for a dialog (a message for a control goes to its dialog); the dialog's
// procedure receives it while the dialog runs. A window of Win32SplashWindow.h gets it through
// its thread's queue. FALSE with ERROR_INVALID_WINDOW_HANDLE for a
// window without a running dialog.
BOOL PostMessageW(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);

// ---- Hooks ----
using HHOOK = struct HHOOK__*;
using HOOKPROC = LRESULT (*)(int Code, WPARAM WParam, LPARAM LParam);
#define WH_CBT 5
#define HCBT_ACTIVATE 5
// Only WH_CBT for the calling thread (ThreadId 0 or its id): the procedure is called with
// HCBT_ACTIVATE and the window as WParam when a dialog or message box of that thread becomes
// active, after its initialisation and before it waits for an answer, so that automation can
// post it input. Null with ERROR_INVALID_PARAMETER for anything else.
HHOOK SetWindowsHookExW(int HookId, HOOKPROC Procedure, HINSTANCE Module, DWORD ThreadId);
BOOL UnhookWindowsHookEx(HHOOK Hook);
LRESULT CallNextHookEx(HHOOK Hook, int Code, WPARAM WParam, LPARAM LParam);
