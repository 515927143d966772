// The windows of this layer: one table of window records under one lock, shared by the console
// and the dialogs.
#pragma once

#include "Win32SplashWindow.h"
#include "Win32Window.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace Win32StandIn {

struct FPostedMessage {
    HWND Window;
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
};

struct FWindowRecord {
    HWND Handle = nullptr;
    HWND Parent = nullptr;
    // Children in Z-order, the top first (the order they were made in).
    std::vector<HWND> Children;
    RECT Rect = {0, 0, 0, 0};
    std::u16string ClassName;
    std::u16string Text;
    DWORD Style = 0;
    int Id = 0;
    bool bTopMost = false;

    // ---- Application windows (CreateWindowExW) ----
    // The class's procedure; null for console and dialog windows.
    WNDPROC Procedure = nullptr;
    UINT ClassStyle = 0;
    DWORD ExStyle = 0;
    // The client rectangle inside Rect: the frame's widths on each side.
    RECT ClientInsets = {0, 0, 0, 0};
    // The thread whose queue receives the window's messages.
    DWORD OwnerThread = 0;
    // SDL's window, null when SDL's video did not start (a SDL_Window*).
    void* SdlWindow = nullptr;
    std::uint32_t SdlWindowId = 0;
    bool bVisible = false;
    bool bMinimized = false;
    bool bMaximized = false;
    bool bEnabled = true;
    // The rectangle to restore to from minimised or maximised.
    RECT NormalRect = {0, 0, 0, 0};
    bool bRestoreToMaximized = false;
    BYTE Alpha = 255;
    DWORD LayeredFlags = 0;
    // The window's clipping region (owned; a FRegionObject*), null for none.
    void* Region = nullptr;
    // The registered drop target (an IDropTarget*, one reference held).
    void* DropTarget = nullptr;
    DWORD DwmAttributes[8] = {};
    // Made with HWND_MESSAGE as parent: no screen, never shown or activated.
    bool bMessageOnly = false;
    // Shown and not painted since (WM_PAINT waits in the owner's queue until then).
    bool bNeedsPaint = false;
    // The client area's pixels as painted (0x00RRGGBB, rows top-down), sized at BeginPaint, and
    // the texts drawn into them (Win32SplashWindow.cpp).
    std::vector<std::uint32_t> Pixels;
    LONG PixelsWidth = 0;
    LONG PixelsHeight = 0;
    std::vector<FWin32TextDraw> TextDraws;

    // ---- Dialogs ----
    bool bDialogRunning = false;
    bool bEnded = false;
    INT_PTR Result = 0;
    std::deque<FPostedMessage> Queue;
};

// The table's lock; every function below expects it held.
std::mutex& WindowMutex();
// A new window (a child of Parent when not null) and its handle.
HWND CreateWindowRecord(HWND Parent, const std::u16string& ClassName, const std::u16string& Text, DWORD Style, int Id,
                        const RECT& Rect);
// Removes the window, its children and their hot keys.
void DestroyWindowRecord(HWND Window);
// The record, or null for a handle that is none.
FWindowRecord* FindWindowRecord(HWND Window);
// The dialog a window belongs to (itself for a top-level window).
FWindowRecord* FindTopLevelRecord(HWND Window);

// Called when a window goes, so that its hot keys go with it (Win32Dialogs.cpp).
void ForgetHotKeysOf(HWND Window);

// Application windows: whether the handle is one (takes the lock), and the operations that
// differ for them (Win32AppWindows.cpp; they take the lock themselves).
bool IsApplicationWindow(HWND Window);
BOOL SetApplicationWindowPos(HWND Window, HWND InsertAfter, int X, int Y, int Width, int Height, UINT Flags);
BOOL SetApplicationForegroundWindow(HWND Window);

// Starts SDL's video once for the process; false when it cannot start (no display). The thread
// that made the last application window reads SDL's event queue (the first to poll gamepads
// when no window was made).
bool EnsureSdlVideo();
// Whether the calling thread owns SDL's event queue.
bool IsSdlEventThread();
// Whether the calling thread may call SDL's video functions: it owns the event queue, or no
// thread does yet.
bool MayCallSdlVideo();
// Whether a display someone looks at exists: DISPLAY or WAYLAND_DISPLAY is set and SDL's video
// driver is not "offscreen" or "dummy".
bool HasDisplay();
// Marks the calling thread as the owner of SDL's event queue when none is yet.
void ClaimSdlEventThread();

// Focus state of the application windows (process-wide, under the lock).
struct FFocusState {
    HWND Active = nullptr;
    HWND Focus = nullptr;
    HWND Foreground = nullptr;
    HWND Capture = nullptr;
};
FFocusState& FocusState();
// Activates Window (null: this process loses the activation), sending WM_ACTIVATEAPP and
// WM_ACTIVATE; bRaise also raises the SDL window. Without the lock.
HWND ActivateApplicationWindow(HWND Window, WPARAM ActiveKind, bool bRaise);
// Calls the window's procedure on the calling thread, without the lock; 0 for no procedure.
LRESULT CallWindowProcedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
// Records a new client rectangle that SDL reported (moved, resized, minimised...) and sends the
// messages a change of that kind gives. Without the lock.
void OnSdlWindowMoved(HWND Window, int ClientX, int ClientY);
void OnSdlWindowResized(HWND Window, int ClientWidth, int ClientHeight);
// The window under the pointer's SDL window id, or null.
HWND WindowFromSdlId(std::uint32_t Id);
// The screen origin of the window's client area (under the lock).
POINT ClientOriginOf(const FWindowRecord& Record);

// The application windows, top of the Z-order first.
std::vector<HWND>& ApplicationWindowOrder();
// The message-only windows (HWND_MESSAGE as parent), in the order they were made; apart from the
// Z-order as they have no screen.
std::vector<HWND>& MessageOnlyWindows();
// Frees what an application window's record owns besides the record (Win32AppWindows.cpp).
void ReleaseApplicationWindowResources(FWindowRecord& Record);
// Queues a posted message for the window's thread (Win32MessageQueue.cpp); expects the lock.
void PostToOwnerQueue(FWindowRecord& Record, UINT Message, WPARAM WParam, LPARAM LParam);

// Painting (Win32SplashWindow.cpp). A shown window of Thread that needs painting (Filter null:
// any), or null; expects the lock.
HWND NextWindowToPaint(DWORD Thread, HWND Filter);
// Frees a font or bitmap made by the painting functions; FALSE for a handle that is none. Stock
// objects stay (TRUE).
BOOL DeletePaintObject(HGDIOBJ Object);

} // namespace Win32StandIn
