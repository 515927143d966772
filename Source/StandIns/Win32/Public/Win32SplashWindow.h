// Win32 stand-in: the painting of application windows (Win32Window.h): device contexts over a
// window's client pixels, stock objects, fonts, bitmap sections, text; and the message-only
// windows (HWND_MESSAGE as parent) and the window search a splash screen needs.
//
// A shown window needs painting: once its thread's queue holds nothing else (and no quit), the
// thread's PeekMessageW gives it WM_PAINT until BeginPaint or DefWindowProcW validates it.
// Painting draws into the window's own 32-bit pixels, shown on SDL's window surface by EndPaint
// (in software: SDL_HINT_FRAMEBUFFER_ACCELERATION is "0", so no renderer of the graphics driver
// stands behind the surface). Text is drawn with the system's TrueType fonts (DejaVu Sans, bold
// for weights from FW_BOLD on) where they are installed; each text drawn is also noted for
// Win32StandInGetWindowTextDraws.
// Threading: the functions may be called from any thread; a context belongs to its painter.
#pragma once

#include "Win32Dialogs.h"
#include "Win32Gdi.h"
#include "Win32User.h"
#include "Win32Window.h"

#include <cstdint>
#include <string>
#include <vector>

using HFONT = struct HFONT__*;
using HBITMAP = struct HBITMAP__*;

#define RGB(Red, Green, Blue) (COLORREF(BYTE(Red) | (WORD(BYTE(Green)) << 8) | (DWORD(BYTE(Blue)) << 16)))

#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u
// As parent of CreateWindowExW: a window only for messages (no screen; ShowWindow records the
// state only). "STATIC" is a class every process has; its procedure is DefWindowProcW.
#define HWND_MESSAGE (reinterpret_cast<HWND>(std::intptr_t(-3)))

// Paints a shown window that needs it at once (its procedure gets WM_PAINT).
BOOL UpdateWindow(HWND Window);
// The first application window of the class (and name, when given), those with a screen (top of
// the Z-order first) before the message-only ones; null when there is none.
HWND FindWindowW(LPCWSTR ClassName, LPCWSTR WindowName);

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
// (DeleteObject, Win32Gdi.h, also frees fonts and bitmaps: TRUE for a stock object, which stays.)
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
