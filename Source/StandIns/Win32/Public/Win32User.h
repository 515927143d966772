// Win32 stand-in: the user services around the windows of Win32Window.h: each thread's message
// queue, the keyboard and mouse as the window procedure sees them, raw input, cursors,
// monitors and the system's metrics and accessibility settings.
//
// Input comes from SDL2: the thread that makes the application windows reads SDL's event queue,
// and each of its looks at its message queue (PeekMessageW) first turns the waiting SDL events
// into the messages Windows would post: key events into WM_KEYDOWN / WM_SYSKEYDOWN (Alt held
// without Control, or F10) and their ups with Windows' virtual keys, scan codes and flags, text
// input into WM_CHAR, mouse motion, buttons and wheel into the mouse messages (and WM_INPUT for
// the raw mouse, see RegisterRawInputDevices), window events into WM_MOVE, WM_SIZE,
// WM_ACTIVATEAPP / WM_ACTIVATE, WM_CLOSE and WM_PAINT, display changes into WM_DISPLAYCHANGE and
// game controllers coming and going into WM_DEVICECHANGE. The key and button states that
// GetKeyState and GetAsyncKeyState report change as these events are turned into messages.
#pragma once

#include "Win32StandIn.h"
#include "Win32Window.h"

#ifndef FW_WIN32_POINT_DEFINED
#define FW_WIN32_POINT_DEFINED
struct POINT {
    LONG x;
    LONG y;
};
#endif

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

#define PM_QS_SENDMESSAGE 0x00400000u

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
// First delivers the messages other threads sent to the calling thread's windows
// (SendMessageW) and turns waiting SDL events into messages (see above). Then, unless
// RemoveMsg is PM_QS_SENDMESSAGE alone (only sent messages), takes (PM_REMOVE) or looks at
// (PM_NOREMOVE) the next posted message of the calling thread whose number lies in
// [FilterMin, FilterMax] (both 0: any) and whose window is Window (null: any). TRUE when there
// was one. Then the quit message (PostQuitMessage), then WM_PAINT for a shown window of the
// thread that needs painting (Win32SplashWindow.h), once per invalidation when removed.
BOOL PeekMessageW(LPMSG Msg, HWND Window, UINT FilterMin, UINT FilterMax, UINT RemoveMsg);
// Queues the message for the thread of an application window (or a running dialog, see
// Win32Window.h). FALSE with ERROR_INVALID_WINDOW_HANDLE for any other window.
// (Declared in Win32Window.h.)
// Posts WM_CHAR for a WM_KEYDOWN of Backspace, Tab, Enter or Escape (typed text arrives as
// WM_CHAR of its own); TRUE when it posted one.
BOOL TranslateMessage(const MSG* Msg);
// Calls the procedure of the message's window; 0 for a message without an application window.
LRESULT DispatchMessageW(const MSG* Msg);

// ---- Keyboard ----
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_XBUTTON1 0x05
#define VK_XBUTTON2 0x06
#define VK_BACK 0x08
#define VK_TAB 0x09
#ifndef VK_RETURN
#define VK_RETURN 0x0D
#endif
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#ifndef VK_ESCAPE
#define VK_ESCAPE 0x1B
#endif
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F10 0x79
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_OEM_8 0xDF
#define VK_OEM_102 0xE2
using SHORT = std::int16_t;
// 0x8000 while the key is down, bit 0 toggled by each press (the lock keys' state); VirtualKey
// may be a generic modifier (down while either side is) or a side's own code.
SHORT GetKeyState(int VirtualKey);
SHORT GetAsyncKeyState(int VirtualKey);
#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2
#define MAPVK_VSC_TO_VK_EX 3
// Key codes, scan codes (set 1) and the unshifted character of a key in the current keyboard
// layout (SDL's key map; letters in upper case); 0 where there is none.
UINT MapVirtualKeyW(UINT Code, UINT MapType);

// ---- Mouse ----
BOOL GetCursorPos(POINT* Point);
// Moves the pointer (SDL's warp; the position this layer reports follows even where the video
// driver cannot warp).
BOOL SetCursorPos(int X, int Y);
// Mouse capture of the calling thread: SetCapture returns the previous capture window.
HWND SetCapture(HWND Window);
BOOL ReleaseCapture();
HWND GetCapture();
// Keeps the pointer inside Rect (screen); null frees it. GetClipCursor gives the rectangle, or
// the virtual screen when the pointer is free.
BOOL ClipCursor(const RECT* Rect);
BOOL GetClipCursor(RECT* Rect);

#define INPUT_MOUSE 0
#define MOUSEEVENTF_MOVE 0x0001u
// (SendInput, Win32Dialogs.h, also takes INPUT_MOUSE records: a relative move of the pointer.)

// ---- Cursors and icons ----
#define MAKEINTRESOURCEW_USER(Id) (reinterpret_cast<LPCWSTR>(ULONG_PTR(WORD(Id))))
#define IDC_ARROW MAKEINTRESOURCEW_USER(32512)
#define IDC_IBEAM MAKEINTRESOURCEW_USER(32513)
#define IDC_WAIT MAKEINTRESOURCEW_USER(32514)
#define IDC_CROSS MAKEINTRESOURCEW_USER(32515)
#define IDC_SIZENWSE MAKEINTRESOURCEW_USER(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW_USER(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW_USER(32644)
#define IDC_SIZENS MAKEINTRESOURCEW_USER(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW_USER(32646)
#define IDC_NO MAKEINTRESOURCEW_USER(32648)
#define IDC_HAND MAKEINTRESOURCEW_USER(32649)
#define IDI_APPLICATION MAKEINTRESOURCEW_USER(32512)
// A system cursor (Instance null, Name one of the IDC_ values), shared and never destroyed;
// null with ERROR_RESOURCE_NAME_NOT_FOUND for anything else. Its image is SDL's system cursor
// of that shape when SDL's video runs.
HCURSOR LoadCursorW(HINSTANCE Instance, LPCWSTR Name);
// A cursor file (.cur: the icon directory of type 2 with its hot spot; the image a 32-bit
// BGRA or 24-bit bitmap with its AND mask, or a 1-bit bitmap). Null with
// ERROR_FILE_NOT_FOUND when the file is missing and ERROR_INVALID_DATA when it is no cursor
// this layer can read.
HCURSOR LoadCursorFromFileW(LPCWSTR FileName);
BOOL DestroyCursor(HCURSOR Cursor);
// The cursor shown over this process's windows (null: none); returns the previous one.
HCURSOR SetCursor(HCURSOR Cursor);
HCURSOR GetCursor();
// The display counter: the cursor shows while it is at least 0. Returns the new count.
int ShowCursor(BOOL Show);
// The system's application icon (Instance null, IDI_APPLICATION), or an icon resource of a
// module (none here: null with ERROR_RESOURCE_TYPE_NOT_FOUND).
HICON LoadIconW(HINSTANCE Instance, LPCWSTR Name);

// ---- Raw input ----
using HRAWINPUT = struct HRAWINPUT__*;
struct RAWINPUTDEVICE {
    WORD usUsagePage;
    WORD usUsage;
    DWORD dwFlags;
    HWND hwndTarget;
};
#define RIDEV_REMOVE 0x00000001u
// Only the generic-desktop mouse (usage page 1, usage 2): while registered, SDL's relative
// mouse motion also arrives as WM_INPUT at the target window (null: the focused one).
// FALSE with ERROR_INVALID_PARAMETER for other devices or a wrong Size.
BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* Devices, UINT Count, UINT Size);
#define RIM_TYPEMOUSE 0
#define RIM_TYPEKEYBOARD 1
#define RIM_TYPEHID 2
#define RID_INPUT 0x10000003u
#define MOUSE_MOVE_RELATIVE 0
#define MOUSE_MOVE_ABSOLUTE 1
struct RAWINPUTHEADER {
    DWORD dwType;
    DWORD dwSize;
    HANDLE hDevice;
    WPARAM wParam;
};
static_assert(sizeof(RAWINPUTHEADER) == 24, "the header size Windows callers pass");
struct RAWMOUSE {
    WORD usFlags;
    union {
        ULONG ulButtons;
        struct {
            WORD usButtonFlags;
            WORD usButtonData;
        };
    };
    ULONG ulRawButtons;
    LONG lLastX;
    LONG lLastY;
    ULONG ulExtraInformation;
};
struct RAWINPUT {
    RAWINPUTHEADER header;
    union {
        RAWMOUSE mouse;
        std::uint8_t Reserved[24];
    } data;
};
// With Data null: the size of the input in *Size, returns 0. Else copies it when *Size is large
// enough and returns the bytes copied; (UINT)-1 for an unknown handle or a small buffer. A
// handle stays readable while its WM_INPUT is handled (the last 64 inputs of each thread).
UINT GetRawInputData(HRAWINPUT RawInput, UINT Command, LPVOID Data, UINT* Size, UINT SizeHeader);
struct RAWINPUTDEVICELIST {
    HANDLE hDevice;
    DWORD dwType;
};
#define RIDI_DEVICENAME 0x20000007u
// The input devices the kernel lists (/proc/bus/input/devices): a device with a mouse handler is
// a mouse, one with a keyboard handler a keyboard. With List null: the count in *Count, returns
// 0. Else fills it and returns the count; (UINT)-1 with ERROR_INSUFFICIENT_BUFFER (and the
// count needed) when it is too small.
UINT GetRawInputDeviceList(RAWINPUTDEVICELIST* List, UINT* Count, UINT Size);
// RIDI_DEVICENAME: the device's name in Windows' form: "\\?\HID#VID_vvvv&PID_pppp#<device>#{GUID}"
// for a device on a bus, "\??\ROOT#<name>#0000#{GUID}" for a virtual one. With Data null
// (or *Size too small) the size needed in characters (terminator included) in *Size and 0 (or
// (UINT)-1); else the characters copied, terminator included.
UINT GetRawInputDeviceInfoA(HANDLE Device, UINT Command, LPVOID Data, UINT* Size);
// Where the device list is read from (null: /proc/bus/input/devices), for tests of callers.
void Win32StandInSetInputDeviceListFile(const char* Path);

// ---- System metrics and settings ----
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXSIZEFRAME 32
#define SM_CYSIZEFRAME 33
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_SERVERR2 89
#define SM_REMOTESESSION 0x1000
#define SM_CONVERTIBLESLATEMODE 0x2003
// Screens are SDL's displays (display 0 the primary one); 0 for the screen metrics when SDL's
// video cannot start. The frame metrics are those of AdjustWindowRectEx. SM_SERVERR2: 1 when
// answering as the second release of a server (see Win32Version.h), else 0;
// SM_CONVERTIBLESLATEMODE: 0 in tablet (slate) mode, else 1. A remote session is one reached
// through a secure shell (SSH_CONNECTION or SSH_CLIENT set).
int GetSystemMetrics(int Index);

#define SPI_GETWORKAREA 0x0030u
#define SPI_GETFILTERKEYS 0x0032u
#define SPI_SETFILTERKEYS 0x0033u
#define SPI_GETTOGGLEKEYS 0x0034u
#define SPI_SETTOGGLEKEYS 0x0035u
#define SPI_GETSTICKYKEYS 0x003Au
#define SPI_SETSTICKYKEYS 0x003Bu
#define SKF_STICKYKEYSON 0x00000001u
#define SKF_HOTKEYACTIVE 0x00000004u
#define SKF_CONFIRMHOTKEY 0x00000008u
#define TKF_TOGGLEKEYSON 0x00000001u
#define TKF_HOTKEYACTIVE 0x00000004u
#define TKF_CONFIRMHOTKEY 0x00000008u
#define FKF_FILTERKEYSON 0x00000001u
#define FKF_HOTKEYACTIVE 0x00000004u
#define FKF_CONFIRMHOTKEY 0x00000008u
struct STICKYKEYS {
    UINT cbSize;
    DWORD dwFlags;
};
struct TOGGLEKEYS {
    UINT cbSize;
    DWORD dwFlags;
};
struct FILTERKEYS {
    UINT cbSize;
    DWORD dwFlags;
    DWORD iWaitMSec;
    DWORD iDelayMSec;
    DWORD iRepeatMSec;
    DWORD iBounceMSec;
};
// SPI_GETWORKAREA: the primary screen's usable rectangle (RECT*). The accessibility key
// settings: this system has no such features, so they are kept per process, starting with the
// hot key and its confirmation on and the feature off; cbSize must be 8, 8 or 24. FALSE with
// ERROR_INVALID_PARAMETER otherwise.
BOOL SystemParametersInfoW(UINT Action, UINT Param, PVOID Data, UINT WinIni);

// ---- Monitors (SDL's displays) ----
using HMONITOR = struct HMONITOR__*;
#define MONITOR_DEFAULTTONULL 0x0u
#define MONITOR_DEFAULTTOPRIMARY 0x1u
#define MONITOR_DEFAULTTONEAREST 0x2u
#define MONITORINFOF_PRIMARY 0x1u
struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
// The monitor with the largest overlap, or by Flags when none overlaps (nearest: the smallest
// distance). Null when SDL's video cannot start.
HMONITOR MonitorFromRect(const RECT* Rect, DWORD Flags);
HMONITOR MonitorFromWindow(HWND Window, DWORD Flags);
HMONITOR MonitorFromPoint(POINT Point, DWORD Flags);
BOOL GetMonitorInfoW(HMONITOR Monitor, MONITORINFO* Info);

struct DISPLAY_DEVICEW {
    DWORD cb;
    WCHAR DeviceName[32];
    WCHAR DeviceString[128];
    DWORD StateFlags;
    WCHAR DeviceID[128];
    WCHAR DeviceKey[128];
};
#define DISPLAY_DEVICE_ATTACHED_TO_DESKTOP 0x00000001u
#define DISPLAY_DEVICE_PRIMARY_DEVICE 0x00000004u
#define DISPLAY_DEVICE_MIRRORING_DRIVER 0x00000008u
// Device null: the display adapters, one per SDL display ("\\.\DISPLAYn", described by the video
// driver's name and the display's). Device an adapter's name: its one monitor
// ("\\.\DISPLAYn\Monitor0", DeviceID "MONITOR\<hardware id>\{4d36e96e-...}\000n"). The hardware
// id and the monitor's identification block come from the block this layer makes for the
// display (see Win32SetupApi.h). FALSE past the last one.
BOOL EnumDisplayDevicesW(LPCWSTR Device, DWORD DeviceIndex, DISPLAY_DEVICEW* DisplayDevice, DWORD Flags);
