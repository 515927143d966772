// Win32 stand-in: modal dialog boxes, message boxes, hot keys, keyboard input and the text
// measure of the screen's device context.
//
// A dialog runs on the calling thread: its procedure receives WM_INITDIALOG, the thread's CBT
// hook sees it activate (Win32Window.h), and the messages posted to it are delivered. What
// happens then while it is still open depends on the machine:
// - with a display (DISPLAY or WAYLAND_DISPLAY set and SDL's video driver not "offscreen" or
//   "dummy") the dialog is shown as a native message box of SDL2: its caption, the texts of its
//   static controls, and its push buttons left to right (Enter presses the default one; Escape
//   sends the WM_HOTKEY of an Escape hot key the dialog registered, else IDCANCEL); the answer
//   reaches the procedure as WM_COMMAND from that button, and the box shows again while the
//   dialog stays open;
// - with no display nobody can answer: the dialog's caption and texts are written to standard
//   error and its default push button is pressed; a dialog still open after that ends with -1.
// Message boxes are such dialogs, with the standard button identifiers.
// Dialog template units are pixels at base units 8 by 16: x and widths times 2, y and heights
// times 2. The screen font's characters are 8 by 16 pixels.
#pragma once

#include "Win32StandIn.h"
#include "Win32Window.h"

// ---- Dialog templates (the in-memory form: 2-byte packing, items on 4-byte boundaries) ----
#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
    // Then: menu (WORD 0), class (WORD 0), caption (zero-terminated UTF-16); then the items.
};
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
    // Then: class (0xFFFF and an atom: 0x0080 button, 0x0082 static; or a class name), text
    // (zero-terminated UTF-16, or 0xFFFF and a resource number), creation data size (WORD 0).
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18, "packed as Windows packs them");

#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_CAPTION 0x00C00000u
#define WS_SYSMENU 0x00080000u
#define WS_TABSTOP 0x00010000u
#define DS_MODALFRAME 0x80u
#define DS_CENTER 0x0800u
#define BS_PUSHBUTTON 0x0u
#define BS_DEFPUSHBUTTON 0x1u
#define SS_LEFT 0x0u
#define BN_CLICKED 0

using DLGPROC = INT_PTR (*)(HWND Dialog, UINT Message, WPARAM WParam, LPARAM LParam);

// Makes the dialog and its controls from Template, runs it as described above and returns the
// value given to EndDialog; -1 with ERROR_INVALID_PARAMETER for a template this layer cannot
// read (a menu, a font or a class of its own) or a null procedure.
INT_PTR DialogBoxIndirectParamW(HINSTANCE Instance, const DLGTEMPLATE* Template, HWND Parent, DLGPROC DialogProc,
                                LPARAM InitParam);
// Ends a running dialog once its procedure returns; the procedure then receives WM_DESTROY.
BOOL EndDialog(HWND Dialog, INT_PTR Result);
// The dialog's control with that identifier, or null (ERROR_CONTROL_ID_NOT_FOUND).
HWND GetDlgItem(HWND Dialog, int Id);
BOOL SetDlgItemTextW(HWND Dialog, int Id, LPCWSTR Text);

#ifndef ERROR_CONTROL_ID_NOT_FOUND
#define ERROR_CONTROL_ID_NOT_FOUND 1421
#endif
#ifndef ERROR_HOTKEY_ALREADY_REGISTERED
#define ERROR_HOTKEY_ALREADY_REGISTERED 1409
#endif
#ifndef ERROR_HOTKEY_NOT_REGISTERED
#define ERROR_HOTKEY_NOT_REGISTERED 1419
#endif

// ---- Message boxes ----
#define MB_OK 0x0u
#define MB_OKCANCEL 0x1u
#define MB_ABORTRETRYIGNORE 0x2u
#define MB_YESNOCANCEL 0x3u
#define MB_YESNO 0x4u
#define MB_RETRYCANCEL 0x5u
#define MB_CANCELTRYCONTINUE 0x6u
#define MB_ICONERROR 0x10u
#define MB_ICONQUESTION 0x20u
#define MB_ICONEXCLAMATION 0x30u
#define MB_ICONWARNING 0x30u
#define MB_ICONINFORMATION 0x40u
#define MB_DEFBUTTON1 0x000u
#define MB_DEFBUTTON2 0x100u
#define MB_DEFBUTTON3 0x200u
#define MB_SYSTEMMODAL 0x1000u
#define MB_TASKMODAL 0x2000u
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11
// Shows Text with the buttons of Type (the low 4 bits) and returns the identifier of the button
// pressed; Escape gives IDCANCEL where there is a Cancel button and IDOK in an OK-only box. The
// buttons are controls of the box's window with their identifiers, the text a static control.
// 0 for an unknown button set.
int MessageBoxW(HWND Owner, LPCWSTR Text, LPCWSTR Caption, UINT Type);

// ---- Hot keys and keyboard input ----
#define MOD_ALT 0x1u
#define MOD_CONTROL 0x2u
#define MOD_SHIFT 0x4u
#define MOD_WIN 0x8u
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
// Pressing the key with exactly those modifiers then posts WM_HOTKEY (WParam Id, LParam
// MAKELPARAM(Modifiers, Key)) to Window, whatever window has the focus. FALSE with
// ERROR_HOTKEY_ALREADY_REGISTERED when the key and modifiers, or the window's Id, are taken.
BOOL RegisterHotKey(HWND Window, int Id, UINT Modifiers, UINT Key);
BOOL UnregisterHotKey(HWND Window, int Id);

#define INPUT_KEYBOARD 1
#define KEYEVENTF_KEYUP 0x0002u
struct KEYBDINPUT {
    WORD wVk;
    WORD wScan;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};
struct MOUSEINPUT {
    LONG dx;
    LONG dy;
    DWORD mouseData;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};
struct INPUT {
    DWORD type;
    union {
        KEYBDINPUT ki;
        MOUSEINPUT mi;
        std::uint8_t Reserved[32];
    };
};
static_assert(sizeof(INPUT) == 40, "the record size Windows callers pass");
// Types the keys: a key going down that matches a hot key posts its WM_HOTKEY; other keys have
// no window to go to here. A mouse record (type 0, Win32User.h) with MOUSEEVENTF_MOVE moves the
// pointer by (dx, dy), which also tells the system the user is there. Returns the number of
// inputs taken (0 for a wrong Size).
UINT SendInput(UINT Count, INPUT* Inputs, int Size);

// ---- Text measure ----
using HDC = struct HDC__*;
// The screen's device context (Window null), a memory context compatible with one, and their
// release. A context measures text in the screen font.
HDC GetDC(HWND Window);
int ReleaseDC(HWND Window, HDC DeviceContext);
HDC CreateCompatibleDC(HDC DeviceContext);
BOOL DeleteDC(HDC DeviceContext);
// Count characters of Text: 8 pixels each, 16 high.
BOOL GetTextExtentPoint32W(HDC DeviceContext, LPCWSTR Text, int Count, SIZE* Size);
