// Win32 stand-in: clipping regions of windows (rectangles and rounded rectangles, as shapes this
// layer tests points against) and the colour of a screen pixel.
// Threading: any thread; a region belongs to one thread at a time.
#pragma once

#include "Win32Dialogs.h"
#include "Win32Window.h"

using HRGN = struct HRGN__*;
using HGDIOBJ = void*;
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define ERROR_REGION 0

// A rectangle [Left, Right) x [Top, Bottom); null with ERROR_NOT_ENOUGH_MEMORY only.
HRGN CreateRectRgn(int Left, int Top, int Right, int Bottom);
// A rectangle whose corners are quarter ellipses of EllipseWidth x EllipseHeight (the rule of
// Windows: right and bottom are exclusive).
HRGN CreateRoundRectRgn(int Left, int Top, int Right, int Bottom, int EllipseWidth, int EllipseHeight);
BOOL PtInRegion(HRGN Region, int X, int Y);
// The bounding rectangle; SIMPLEREGION for a rectangle, COMPLEXREGION for rounded corners,
// NULLREGION when empty, ERROR_REGION for a handle that is none.
int GetRgnBox(HRGN Region, RECT* Rect);
// Frees a region (the only objects here); FALSE for a handle that is none.
BOOL DeleteObject(HGDIOBJ Object);
// Gives the window the region (it then owns it: the previous one is freed, null removes it) and
// hit tests of the window keep to it. 0 on failure (the caller keeps the region).
int SetWindowRgn(HWND Window, HRGN Region, BOOL Redraw);
// Copies the window's region into Region; its type, or ERROR_REGION when the window has none.
int GetWindowRgn(HWND Window, HRGN Region);

#define CLR_INVALID 0xFFFFFFFFu
#define GetRValue(Colour) (BYTE((Colour) & 0xFF))
#define GetGValue(Colour) (BYTE(((Colour) >> 8) & 0xFF))
#define GetBValue(Colour) (BYTE(((Colour) >> 16) & 0xFF))
// The colour at the screen point as 0x00BBGGRR. The screen's pixels are not readable here: a
// pixel is black unless Win32StandInSetScreenPixel gave it a colour; CLR_INVALID outside the
// virtual screen or for a context that is not the screen's.
COLORREF GetPixel(HDC DeviceContext, int X, int Y);
// Sets what GetPixel reports for one screen point, for tests of callers.
void Win32StandInSetScreenPixel(int X, int Y, COLORREF Colour);
