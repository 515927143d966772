// Win32 stand-in: window classes and plain top-level windows with their procedures, each owned
// by the thread that made it, over SDL2 (the splash screen's kind of window), and the painting
// they need: device contexts over a window's pixels, stock objects, fonts, bitmap sections,
// text. Messages posted to such a window wait in its thread's queue (PostMessageW, Win32Window.h;
// PeekMessageW, Win32User.h); a shown window that needs painting gets WM_PAINT when its queue
// holds nothing else.
//
// A window with a screen (not HWND_MESSAGE as parent) is an SDL window: borderless, kept off the
// task bar for WS_EX_TOOLWINDOW, its opacity that of SetLayeredWindowAttributes where the video
// driver can show it. CreateWindowExW fails (ERROR_NOT_SUPPORTED) when SDL's video cannot start.
// Painting draws into the window's own 32-bit pixels, shown on the screen by EndPaint. Text is
// drawn with the system's TrueType fonts (DejaVu Sans, bold for weights from FW_BOLD on) where
// they are installed; each text drawn is also noted for Win32StandInGetWindowTextDraws.
// Threading: a window's messages are handled on its thread; the other functions may be called
// from any thread.
#pragma once

#include "Win32Dialogs.h"
#include "Win32User.h"
#include "Win32Window.h"

#include <string>
#include <vector>

using ATOM = WORD;
using COLORREF = DWORD;
using HGDIOBJ = void*;
using HBRUSH = struct HBRUSH__*;
using HFONT = struct HFONT__*;
using HBITMAP = struct HBITMAP__*;
using HICON = struct HICON__*;
using HCURSOR = HICON;
using HMENU = struct HMENU__*;
using WNDPROC = LRESULT (*)(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);

#ifndef GetRValue
#define GetRValue(Colour) (BYTE((Colour) & 0xFF))
#define GetGValue(Colour) (BYTE(((Colour) >> 8) & 0xFF))
#define GetBValue(Colour) (BYTE(((Colour) >> 16) & 0xFF))
#endif
#define RGB(Red, Green, Blue) (COLORREF(BYTE(Red) | (WORD(BYTE(Green)) << 8) | (DWORD(BYTE(Blue)) << 16)))

#define WM_PAINT 0x000Fu

#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u
#define WS_POPUP 0x80000000u
#define WS_BORDER 0x00800000u
#define WS_EX_TOOLWINDOW 0x00000080u
#define WS_EX_LAYERED 0x00080000u
#define HWND_MESSAGE (reinterpret_cast<HWND>(std::intptr_t(-3)))
#define SW_HIDE 0
#define SW_SHOW 5
#define LWA_ALPHA 0x00000002u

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

// Classes are the process's, by name (ignoring ASCII case). 0 with ERROR_CLASS_ALREADY_EXISTS
// when the name is taken. "STATIC" is always there.
ATOM RegisterClassW(const WNDCLASSW* WindowClass);
// FALSE with ERROR_CLASS_DOES_NOT_EXIST for an unknown class and ERROR_CLASS_HAS_WINDOWS while
// windows of it exist.
BOOL UnregisterClassW(LPCWSTR ClassName, HINSTANCE Instance);

// A top-level window (Parent null) or a message-only one (Parent HWND_MESSAGE), hidden until
// shown, owned by the calling thread. The procedure gets no creation messages here. Null with
// ERROR_CANNOT_FIND_WND_CLASS for an unknown class, ERROR_INVALID_PARAMETER for another parent.
HWND CreateWindowExW(DWORD ExStyle, LPCWSTR ClassName, LPCWSTR WindowName, DWORD Style, int X, int Y, int Width,
                     int Height, HWND Parent, HMENU Menu, HINSTANCE Instance, LPVOID Param);
// Sends WM_DESTROY to the window's procedure, then removes it and the messages waiting for it.
BOOL DestroyWindow(HWND Window);
// SW_HIDE hides, anything else shows; the result is whether it was visible before.
BOOL ShowWindow(HWND Window, int ShowCommand);
// Paints a shown window that needs it at once (its procedure gets WM_PAINT).
BOOL UpdateWindow(HWND Window);
BOOL IsWindowVisible(HWND Window);
// WM_PAINT: validates the window (paints nothing); everything else answers 0.
LRESULT DefWindowProcW(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
// Keys are not translated here: FALSE.
BOOL TranslateMessage(const MSG* Msg);
// Calls the procedure of the message's window (0 for a window of this kind that is gone).
LRESULT DispatchMessageW(const MSG* Msg);
// The first window of the class (and name, when given) of this kind; null when there is none.
HWND FindWindowW(LPCWSTR ClassName, LPCWSTR WindowName);
// LWA_ALPHA only: the window's opacity, 0 (transparent) to 255.
BOOL SetLayeredWindowAttributes(HWND Window, COLORREF Key, BYTE Alpha, DWORD Flags);
BOOL GetLayeredWindowAttributes(HWND Window, COLORREF* Key, BYTE* Alpha, DWORD* Flags);

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_REMOTESESSION 0x1000
// The screen is SDL's display 0 (0 when SDL's video cannot start); borders are 1 pixel. A
// remote session is one reached through a secure shell (SSH_CONNECTION or SSH_CLIENT set).
int GetSystemMetrics(int Index);

#define MAKEINTRESOURCE_SPLASH(Id) (reinterpret_cast<LPCWSTR>(ULONG_PTR(WORD(Id))))
#define IDI_APPLICATION MAKEINTRESOURCE_SPLASH(32512)
#define IDC_ARROW MAKEINTRESOURCE_SPLASH(32512)
// The system's icon and cursor (Instance null); a module's own icon resource does not exist here
// (null with ERROR_RESOURCE_TYPE_NOT_FOUND).
HICON LoadIconW(HINSTANCE Instance, LPCWSTR Name);
HCURSOR LoadCursorW(HINSTANCE Instance, LPCWSTR Name);

// ---- Painting ----
#define WHITE_BRUSH 0
#define BLACK_BRUSH 4
#define DEFAULT_GUI_FONT 17
// Stock objects are never freed (DeleteObject answers TRUE and keeps them).
HGDIOBJ GetStockObject(int Object);

#define FW_NORMAL 400
#define FW_BOLD 700
#define ANTIALIASED_QUALITY 4
#define LF_FACESIZE 32
struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
// A font of the description (its height in pixels: a negative height counts as positive).
HFONT CreateFontIndirectW(const LOGFONTW* Font);

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
// A font's description (LOGFONTW) or a bitmap's (BITMAP); returns the bytes written, 0 when
// Size is too small or the object is none.
int GetObjectW(HGDIOBJ Object, int Size, LPVOID Buffer);
BOOL DeleteObject(HGDIOBJ Object);
// Makes a font the context's; returns the previous one (null for another kind of object).
HGDIOBJ SelectObject(HDC DeviceContext, HGDIOBJ Object);

#define BI_RGB 0
#define DIB_RGB_COLORS 0
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
// 32-bit BI_RGB sections only (B, G, R, unused per pixel); a negative height is top-down. *Bits
// receives the pixels, owned by the bitmap until DeleteObject. Null with ERROR_INVALID_PARAMETER
// for anything else.
HBITMAP CreateDIBSection(HDC DeviceContext, const BITMAPINFO* Info, UINT Usage, void** Bits, HANDLE Section,
                         DWORD Offset);

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
// A context over the window's pixels, the window validated; EndPaint shows them and frees it.
HDC BeginPaint(HWND Window, PAINTSTRUCT* Paint);
BOOL EndPaint(HWND Window, const PAINTSTRUCT* Paint);

#define DST_BITMAP 0x0004u
#define DSS_NORMAL 0x0000u
using DRAWSTATEPROC = BOOL (*)(HDC DeviceContext, LPARAM Data, WPARAM WData, int Width, int Height);
// DST_BITMAP only: copies the bitmap (LParam) to (X, Y), at its own size when Width and Height
// are 0.
BOOL DrawStateW(HDC DeviceContext, HBRUSH Brush, DRAWSTATEPROC OutputFunction, LPARAM LParam, WPARAM WParam, int X,
                int Y, int Width, int Height, UINT Flags);

#define TA_LEFT 0u
#define TA_RIGHT 2u
#define TA_TOP 0u
#define TRANSPARENT 1
#define OPAQUE 2
// Each returns the previous setting.
UINT SetTextAlign(HDC DeviceContext, UINT Align);
int SetBkMode(HDC DeviceContext, int Mode);
COLORREF SetTextColor(HDC DeviceContext, COLORREF Colour);
// Draws Count characters with the context's font and colour: (X, Y) is the text's top-left
// point, or its top-right one with TA_RIGHT.
BOOL TextOutW(HDC DeviceContext, int X, int Y, LPCWSTR Text, int Count);

// ---- For tests of callers ----
struct FWin32TextDraw {
    int X;
    int Y;
    std::u16string Text;
    COLORREF Colour;
    UINT Align;
    int FontHeight;
    int FontWeight;
    std::u16string FontFace;
};
// The texts drawn into the window so far, in order; empty for a window that is none.
std::vector<FWin32TextDraw> Win32StandInGetWindowTextDraws(HWND Window);
// The window's pixels (0x00RRGGBB, rows top-down) as last painted; false for a window that is none.
bool Win32StandInGetWindowPixels(HWND Window, std::vector<std::uint32_t>& Pixels, int& Width, int& Height);
