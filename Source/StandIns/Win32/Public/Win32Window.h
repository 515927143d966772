// Win32 stand-in: the windows this layer knows (the console window, dialog boxes and their
// controls, and the application windows of registered window classes), their places and texts,
// posted and sent messages, and the computer-based-training hook that tells automation when a
// dialog becomes active. Console and dialog windows have no frame: their client area is all of
// them. Application windows (CreateWindowExW) are SDL2 windows when SDL's video starts (a real
// display, Xvfb or the "offscreen" driver), else windows of this layer alone; their frame is
// this layer's own (see AdjustWindowRectEx) and the SDL window is their client area. Top-level
// rectangles are in screen pixels, a control's in its dialog's client coordinates.
// Threading: any thread; a dialog's messages are delivered on the thread that runs it, an
// application window's on the thread that made it (its message queue, Win32User.h).
#pragma once

#include "Win32StandIn.h"

#include <cstdint>

#ifndef FW_WIN32_POINT_DEFINED
#define FW_WIN32_POINT_DEFINED
struct POINT {
    LONG x;
    LONG y;
};
#endif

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
// The other messages of application windows.
#define WM_CREATE 0x0001u
#define WM_MOVE 0x0003u
#define WM_SIZE 0x0005u
#define WM_ACTIVATE 0x0006u
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_PAINT 0x000Fu
#define WM_ERASEBKGND 0x0014u
#define WM_SHOWWINDOW 0x0018u
#define WM_SETTINGCHANGE 0x001Au
#define WM_ACTIVATEAPP 0x001Cu
#define WM_SETCURSOR 0x0020u
#define WM_GETMINMAXINFO 0x0024u
#define WM_INPUTLANGCHANGEREQUEST 0x0050u
#define WM_INPUTLANGCHANGE 0x0051u
#define WM_DISPLAYCHANGE 0x007Eu
#define WM_NCCALCSIZE 0x0083u
#define WM_NCHITTEST 0x0084u
#define WM_NCPAINT 0x0085u
#define WM_NCACTIVATE 0x0086u
#define WM_GETDLGCODE 0x0087u
#define WM_NCMOUSEMOVE 0x00A0u
#define WM_NCLBUTTONDOWN 0x00A1u
#define WM_NCRBUTTONDOWN 0x00A4u
#define WM_NCMBUTTONDOWN 0x00A7u
#define WM_INPUT_DEVICE_CHANGE 0x00FEu
#define WM_INPUT 0x00FFu
#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
#define WM_CHAR 0x0102u
#define WM_DEADCHAR 0x0103u
#define WM_SYSKEYDOWN 0x0104u
#define WM_SYSKEYUP 0x0105u
#define WM_SYSCHAR 0x0106u
#define WM_SYSDEADCHAR 0x0107u
#define WM_IME_STARTCOMPOSITION 0x010Du
#define WM_IME_ENDCOMPOSITION 0x010Eu
#define WM_IME_COMPOSITION 0x010Fu
#define WM_SYSCOMMAND 0x0112u
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_LBUTTONDBLCLK 0x0203u
#define WM_RBUTTONDOWN 0x0204u
#define WM_RBUTTONUP 0x0205u
#define WM_RBUTTONDBLCLK 0x0206u
#define WM_MBUTTONDOWN 0x0207u
#define WM_MBUTTONUP 0x0208u
#define WM_MBUTTONDBLCLK 0x0209u
#define WM_MOUSEWHEEL 0x020Au
#define WM_XBUTTONDOWN 0x020Bu
#define WM_XBUTTONUP 0x020Cu
#define WM_XBUTTONDBLCLK 0x020Du
#define WM_MOUSEHWHEEL 0x020Eu
#define WM_SIZING 0x0214u
#define WM_DEVICECHANGE 0x0219u
#define WM_ENTERSIZEMOVE 0x0231u
#define WM_EXITSIZEMOVE 0x0232u
#define WM_IME_SETCONTEXT 0x0281u
#define WM_IME_NOTIFY 0x0282u
#define WM_IME_CHAR 0x0286u
#define WM_IME_REQUEST 0x0288u
#define WM_DWMCOMPOSITIONCHANGED 0x031Eu
#define WM_USER 0x0400u

// WM_SIZE kinds, WM_ACTIVATE states, WM_SHOWWINDOW reasons, key flags of mouse messages.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
#define SW_PARENTCLOSING 1
#define SW_PARENTOPENING 3
#define MK_LBUTTON 0x0001u
#define MK_RBUTTON 0x0002u
#define MK_SHIFT 0x0004u
#define MK_CONTROL 0x0008u
#define MK_MBUTTON 0x0010u
#define MK_XBUTTON1 0x0020u
#define MK_XBUTTON2 0x0040u
#define XBUTTON1 0x0001u
#define XBUTTON2 0x0002u
#define WHEEL_DELTA 120
#define DLGC_WANTALLKEYS 0x0004
#define DBT_DEVNODES_CHANGED 0x0007
#define GET_X_LPARAM(LParam) (int(short(LOWORD(LParam))))
#define GET_Y_LPARAM(LParam) (int(short(HIWORD(LParam))))

// Hit-test codes (WM_NCHITTEST) and system commands (WM_SYSCOMMAND).
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTCLOSE 20
#define SC_SIZE 0xF000u
#define SC_MOVE 0xF010u
#define SC_MINIMIZE 0xF020u
#define SC_MAXIMIZE 0xF030u
#define SC_CLOSE 0xF060u
#define SC_KEYMENU 0xF100u
#define SC_RESTORE 0xF120u

// ---- Window classes and application windows ----
using WNDPROC = LRESULT (*)(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
using HICON = struct HICON__*;
using HCURSOR = struct HCURSOR__*;
using HBRUSH = struct HBRUSH__*;
using HMENU = struct HMENU__*;
using ATOM = WORD;
struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};
#define CS_DBLCLKS 0x0008u
#ifndef ERROR_CLASS_ALREADY_EXISTS
#define ERROR_CLASS_ALREADY_EXISTS 1410
#endif
#ifndef ERROR_CANNOT_FIND_WND_CLASS
#define ERROR_CANNOT_FIND_WND_CLASS 1407
#endif
// Registers a class of application windows; 0 with ERROR_CLASS_ALREADY_EXISTS when the name is
// taken (names compare ignoring ASCII case) and ERROR_INVALID_PARAMETER without a procedure or
// name. CS_DBLCLKS is the only style with an effect: double clicks become *BUTTONDBLCLK.
ATOM RegisterClassW(const WNDCLASSW* WindowClass);
BOOL UnregisterClassW(LPCWSTR ClassName, HINSTANCE Instance);

#define WS_POPUP 0x80000000u
#define WS_VISIBLE 0x10000000u
#define WS_CAPTION 0x00C00000u
#define WS_SYSMENU 0x00080000u
#define WS_OVERLAPPED 0x00000000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_THICKFRAME 0x00040000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_DISABLED 0x08000000u
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_LAYERED 0x00080000L
// The frame of an application window, the same for every one: a caption (WS_CAPTION, that is
// WS_BORDER | WS_DLGFRAME) of SM_CYCAPTION (23) pixels; borders of 8 pixels with WS_THICKFRAME,
// else 3 with WS_DLGFRAME, else 1 with WS_BORDER, else none. Grows the client rectangle into
// the window rectangle for Style; TRUE.
BOOL AdjustWindowRectEx(RECT* Rect, DWORD Style, BOOL Menu, DWORD ExStyle);

// Makes an application window of a registered class on the calling thread, hidden unless Style
// has WS_VISIBLE. X, Y, Width and Height are the window rectangle; the client rectangle is what
// WM_NCCALCSIZE leaves of it (DefWindowProcW takes the frame away). The procedure receives
// WM_CREATE (lParam the CREATESTRUCTW) before this returns; -1 from it fails the creation.
// Parent, when given, owns the window (it stays a top-level window). Null with
// ERROR_CANNOT_FIND_WND_CLASS for an unknown class.
struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
HWND CreateWindowExW(DWORD ExStyle, LPCWSTR ClassName, LPCWSTR WindowName, DWORD Style, int X, int Y, int Width,
                     int Height, HWND Parent, HMENU Menu, HINSTANCE Instance, LPVOID Param);
// Sends WM_DESTROY to the window, then forgets it (and closes its SDL window). FALSE with
// ERROR_INVALID_WINDOW_HANDLE for a window that is none.
BOOL DestroyWindow(HWND Window);
// What Windows does with a message nobody handled, for the messages this layer knows:
// WM_NCCALCSIZE takes the frame away, WM_NCHITTEST answers from the frame, WM_CLOSE destroys
// the window, WM_SYSCOMMAND carries out SC_CLOSE (as WM_CLOSE), SC_MINIMIZE, SC_MAXIMIZE and
// SC_RESTORE, WM_SYSKEYDOWN of F4 with Alt sends SC_CLOSE, WM_NCACTIVATE answers TRUE. Else 0.
LRESULT DefWindowProcW(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
// Calls the procedure of the window at once when the caller is the window's thread; from
// another thread the message waits until the window's thread looks at its queue
// (PeekMessageW) and the caller blocks until it was handled. 0 for a window that is none.
LRESULT SendMessageW(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);

// WM_GETMINMAXINFO's lParam: the limits of the window's tracking size.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

struct NCCALCSIZE_PARAMS {
    RECT rgrc[3];
    void* lppos;
};

#define GWL_WNDPROC (-4)
// Sets the style or extended style of an application window (other windows: only recorded) and
// returns the previous one; the frame changes with the next SetWindowPos with SWP_FRAMECHANGED.
LONG SetWindowLongW(HWND Window, int Index, LONG NewLong);

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
// Shows, hides, minimises, maximises (to the work area of the window's monitor) or restores an
// application window, sending WM_SHOWWINDOW when it appears or goes and WM_SIZE (and WM_MOVE)
// when its size changes; the showing commands other than SW_SHOWNA, SW_SHOWNOACTIVATE and
// SW_SHOWMINNOACTIVE also activate it. Returns whether it was visible before.
BOOL ShowWindow(HWND Window, int Command);
BOOL IsWindowVisible(HWND Window);
BOOL IsIconic(HWND Window);
BOOL IsZoomed(HWND Window);
BOOL EnableWindow(HWND Window, BOOL Enable);
BOOL IsWindowEnabled(HWND Window);
// Activation and keyboard focus among this thread's application windows. Activating sends
// WM_ACTIVATEAPP (when no window of this process was active), WM_ACTIVATE with WA_INACTIVE to
// the window losing it and WA_ACTIVE to the new one. Each returns the previous window.
HWND SetActiveWindow(HWND Window);
HWND SetFocus(HWND Window);
HWND GetFocus();
// The foreground window: made so by SetForegroundWindow or by the activation of a window of
// this process; another program's windows are not known here.
BOOL BringWindowToTop(HWND Window);

#define SWP_FRAMECHANGED 0x0020u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOOWNERZORDER 0x0200u
// (Also for application windows: sends WM_NCCALCSIZE on SWP_FRAMECHANGED and WM_MOVE and
// WM_SIZE when the client rectangle moved or changed size.)

struct WINDOWINFO {
    DWORD cbSize;
    RECT rcWindow;
    RECT rcClient;
    DWORD dwStyle;
    DWORD dwExStyle;
    DWORD dwWindowStatus;
    UINT cxWindowBorders;
    UINT cyWindowBorders;
    ATOM atomWindowType;
    WORD wCreatorVersion;
};
// The window and client rectangles (screen), styles and the frame's border widths.
BOOL GetWindowInfo(HWND Window, WINDOWINFO* Info);
BOOL ClientToScreen(HWND Window, POINT* Point);
BOOL ScreenToClient(HWND Window, POINT* Point);

struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};
static_assert(sizeof(WINDOWPLACEMENT) == 44, "the length Windows expects");
// The restored rectangle and the show state (SW_SHOWNORMAL, SW_SHOWMINIMIZED or
// SW_SHOWMAXIMIZED); FALSE with ERROR_INVALID_PARAMETER unless length is 44.
BOOL GetWindowPlacement(HWND Window, WINDOWPLACEMENT* Placement);
// Stores the restored rectangle and applies the show state.
BOOL SetWindowPlacement(HWND Window, const WINDOWPLACEMENT* Placement);

#define LWA_ALPHA 0x00000002u
using COLORREF = DWORD;
// The opacity of a WS_EX_LAYERED window; FALSE with ERROR_INVALID_PARAMETER for another one.
BOOL SetLayeredWindowAttributes(HWND Window, COLORREF Key, BYTE Alpha, DWORD Flags);
BOOL GetLayeredWindowAttributes(HWND Window, COLORREF* Key, BYTE* Alpha, DWORD* Flags);

// The application window at the screen point: the first visible one, from the top of the
// Z-order, whose window rectangle holds it; null when none does.
HWND WindowFromPoint(POINT Point);

// A no-op: this layer never replaces an unresponsive window.
void DisableProcessWindowsGhosting();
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
// procedure receives it while the dialog runs. FALSE with ERROR_INVALID_WINDOW_HANDLE for a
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
