// Application windows: window classes, creation and destruction over SDL2 windows, the frame
// this layer gives them, showing, placement, activation and the default window procedure.
#include "Win32Error.h"
#include "Win32Gdi.h"
#include "Win32Ole.h"
#include "Win32SplashWindow.h"
#include "Win32Text.h"
#include "Win32Threads.h"
#include "Win32User.h"
#include "Win32WindowTable.h"
#include "Win32ImmState.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace Win32StandIn {
namespace {

// A registered class: its name as given, the procedure each new window of the class gets, and the
// class style copied into the window's record.
struct FWindowClassEntry {
    std::u16string Name;
    WNDPROC Procedure;
    UINT Style;
};
// Under the window table's lock.
std::vector<FWindowClassEntry>& WindowClasses() {
    // Allocated once and never deleted, so the list stays valid through static destruction.
    static std::vector<FWindowClassEntry>* const Instance = new std::vector<FWindowClassEntry>();
    return *Instance;
}

// Guards GSdlVideoState, so SDL's video subsystem is initialised at most once.
std::mutex GSdlMutex;
int GSdlVideoState = 0; // 0 not tried, 1 running, -1 failed
// Id of the thread that may call SDL's video functions; it stays 0 until a thread claims it or
// makes a window.
std::atomic<DWORD> GSdlThread{0};

// The frame of a window of Style, as AdjustWindowRectEx states it.
RECT FrameOfStyle(DWORD Style) {
    // Border widths fall from thick frame (8) to dialog frame (3) to plain border (1). WS_CAPTION
    // is the border and dialog-frame bits together, so only a full caption adds 23 to the top, and
    // WS_OVERLAPPEDWINDOW gives insets 8, 31, 8, 8.
    const LONG Border = (Style & WS_THICKFRAME) ? 8 : (Style & WS_DLGFRAME) ? 3 : (Style & WS_BORDER) ? 1 : 0;
    const LONG Caption = ((Style & WS_CAPTION) == WS_CAPTION) ? 23 : 0;
    // Returned as insets per side, not as a rectangle: left, top, right, bottom.
    return RECT{Border, Border + Caption, Border, Border};
}

LONG WidthOf(const RECT& Rect) { return Rect.right - Rect.left; }
LONG HeightOf(const RECT& Rect) { return Rect.bottom - Rect.top; }

// Only records that have a window procedure count. Every caller here holds the lock when calling
// it.
FWindowRecord* FindApplicationRecord(HWND Window) {
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record || !Record->Procedure) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return Record;
}

// Brings SDL's window to the record's client rectangle (under the lock).
void SyncSdlGeometry(const FWindowRecord& Record) {
    // Message-only windows and windows made without SDL video have no SDL window.
    if (!Record.SdlWindow) return;
    SDL_Window* Window = static_cast<SDL_Window*>(Record.SdlWindow);
    const POINT Origin = ClientOriginOf(Record);
    const LONG Width = WidthOf(Record.Rect) - Record.ClientInsets.left - Record.ClientInsets.right;
    const LONG Height = HeightOf(Record.Rect) - Record.ClientInsets.top - Record.ClientInsets.bottom;
    SDL_SetWindowPosition(Window, Origin.x, Origin.y);
    // An empty or inverted client area still gets SDL's one-pixel minimum.
    SDL_SetWindowSize(Window, std::max<LONG>(1, Width), std::max<LONG>(1, Height));
}

// Asks the procedure for the client rectangle of WindowRect (WM_NCCALCSIZE) and stores the
// frame it leaves. Without the lock.
void RecalculateClientInsets(HWND Window) {
    // The rectangle is copied and the lock released before the procedure runs, because the
    // procedure (DefWindowProcW's WM_NCCALCSIZE, for one) takes the same non-recursive mutex.
    RECT WindowRect;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record) return;
        WindowRect = Record->Rect;
    }
    // All three rectangles start as the window rectangle; only rgrc[0] is read back, as the client
    // area.
    NCCALCSIZE_PARAMS Params{};
    Params.rgrc[0] = WindowRect;
    Params.rgrc[1] = WindowRect;
    Params.rgrc[2] = WindowRect;
    CallWindowProcedure(Window, WM_NCCALCSIZE, TRUE, LPARAM(reinterpret_cast<std::intptr_t>(&Params)));
    std::lock_guard<std::mutex> Lock(WindowMutex());
    // Looked up again because the window may have been destroyed while its procedure ran.
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record) return;
    const RECT Client = Params.rgrc[0];
    // Each inset is the distance from a window edge to the matching client edge and is never
    // negative. A client rectangle that the procedure widens past the window leaves a zero inset.
    Record->ClientInsets = RECT{std::max<LONG>(0, Client.left - WindowRect.left),
                                std::max<LONG>(0, Client.top - WindowRect.top),
                                std::max<LONG>(0, WindowRect.right - Client.right),
                                std::max<LONG>(0, WindowRect.bottom - Client.bottom)};
    // SDL's window follows the client area, so a new frame moves and resizes it.
    SyncSdlGeometry(*Record);
}

struct FGeometry {
    POINT Origin;
    LONG Width;
    LONG Height;
};
// Width and height can be zero or negative when the insets exceed the window rectangle.
FGeometry ClientGeometry(const FWindowRecord& Record) {
    return FGeometry{ClientOriginOf(Record), WidthOf(Record.Rect) - Record.ClientInsets.left - Record.ClientInsets.right,
                     HeightOf(Record.Rect) - Record.ClientInsets.top - Record.ClientInsets.bottom};
}

// Sends WM_MOVE and WM_SIZE for the difference between two client geometries.
void SendGeometryMessages(HWND Window, const FGeometry& Before, const FGeometry& After, WPARAM SizeKind) {
    // WM_MOVE carries the client origin, not the window origin.
    if (Before.Origin.x != After.Origin.x || Before.Origin.y != After.Origin.y) {
        CallWindowProcedure(Window, WM_MOVE, 0, MAKELPARAM(After.Origin.x, After.Origin.y));
    }
    // A kind other than SIZE_RESTORED sends WM_SIZE even when the size is unchanged, so restoring
    // a minimised window to its maximised rectangle still reports SIZE_MAXIMIZED.
    if (Before.Width != After.Width || Before.Height != After.Height || SizeKind != SIZE_RESTORED) {
        // MAKELPARAM keeps 16 bits of each value.
        CallWindowProcedure(Window, WM_SIZE, SizeKind, MAKELPARAM(After.Width, After.Height));
    }
}

// Replaces the window rectangle and tells the window. Without the lock.
void ApplyWindowRect(HWND Window, const RECT& NewRect, WPARAM SizeKind) {
    // Both geometries are taken under one lock so they describe the same record. The messages go
    // out after the lock is released so the procedure may call back in.
    FGeometry Before, After;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record) return;
        Before = ClientGeometry(*Record);
        Record->Rect = NewRect;
        After = ClientGeometry(*Record);
        SyncSdlGeometry(*Record);
    }
    SendGeometryMessages(Window, Before, After, SizeKind);
}

// The work area of the monitor nearest the window (its own rectangle when there is none).
RECT WorkAreaNear(const RECT& Rect) {
    MONITORINFO Info{};
    Info.cbSize = sizeof(Info);
    // A monitor is chosen even for a rectangle that lies off every screen.
    HMONITOR Monitor = MonitorFromRect(&Rect, MONITOR_DEFAULTTONEAREST);
    if (Monitor && GetMonitorInfoW(Monitor, &Info)) return Info.rcWork;
    return Rect;
}

} // namespace

// Only the first call tries to initialise. A failure is remembered, and every later call returns
// false without trying again.
bool EnsureSdlVideo() {
    std::lock_guard<std::mutex> Lock(GSdlMutex);
    if (GSdlVideoState == 0) {
        // Windows painted by this layer show their pixels on SDL's window surface: in software,
        // a surface needs no renderer of the graphics driver behind it (whose allocations
        // outlive the window).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        GSdlVideoState = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? 1 : -1;
        // Dragged text and the bounds of a many-file drop are off by default.
        if (GSdlVideoState == 1) {
            SDL_EventState(SDL_DROPTEXT, SDL_ENABLE);
            SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
            SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
        }
    }
    return GSdlVideoState == 1;
}

// False on every thread until a thread is recorded in GSdlThread.
bool IsSdlEventThread() { return GSdlThread.load() == GetCurrentThreadId(); }

// Before any thread owns SDL's video, any thread may call it; afterwards only the owner may.
bool MayCallSdlVideo() {
    const DWORD Owner = GSdlThread.load();
    return Owner == 0 || Owner == GetCurrentThreadId();
}

// The offscreen and dummy drivers mean no display whatever the environment. Otherwise an X11 or
// Wayland display name must be set and non-empty.
bool HasDisplay() {
    const char* Driver = std::getenv("SDL_VIDEODRIVER");
    if (Driver && (strcasecmp(Driver, "offscreen") == 0 || strcasecmp(Driver, "dummy") == 0)) return false;
    const char* X11 = std::getenv("DISPLAY");
    const char* Wayland = std::getenv("WAYLAND_DISPLAY");
    return (X11 && *X11) || (Wayland && *Wayland);
}

// Only the first claimant wins, and a thread already recorded is kept. CreateWindowExW, by
// contrast, stores its own thread unconditionally.
void ClaimSdlEventThread() {
    DWORD Expected = 0;
    GSdlThread.compare_exchange_strong(Expected, GetCurrentThreadId());
}

std::vector<HWND>& MessageOnlyWindows() {
    // Message-only windows are listed apart from the application order, which keeps them out of
    // hit testing, activation hand-over and SDL id lookup.
    static std::vector<HWND>* const Instance = new std::vector<HWND>();
    return *Instance;
}

std::vector<HWND>& ApplicationWindowOrder() {
    // Front to back: creation, activation and HWND_TOP put a window first, and WindowFromPoint,
    // WindowFromSdlId and DestroyWindow walk the list in this order.
    static std::vector<HWND>* const Instance = new std::vector<HWND>();
    return *Instance;
}

FFocusState& FocusState() {
    // Holds the active, focus, foreground and capture windows, which the functions here read and
    // write under the window table's lock.
    static FFocusState* const Instance = new FFocusState();
    return *Instance;
}

POINT ClientOriginOf(const FWindowRecord& Record) {
    // Screen position of the client area's top-left corner: the window origin plus the left and
    // top insets.
    return POINT{Record.Rect.left + Record.ClientInsets.left, Record.Rect.top + Record.ClientInsets.top};
}

// Each handle is freed and then cleared, so a second call frees nothing. Any focus slot naming the
// window is emptied so that no stale handle stays active or focused.
void ReleaseApplicationWindowResources(FWindowRecord& Record) {
    if (Record.SdlWindow) SDL_DestroyWindow(static_cast<SDL_Window*>(Record.SdlWindow));
    Record.SdlWindow = nullptr;
    if (Record.Region) DeleteObject(Record.Region);
    Record.Region = nullptr;
    // Drops the reference RegisterDragDrop took.
    if (Record.DropTarget) static_cast<IDropTarget*>(Record.DropTarget)->Release();
    Record.DropTarget = nullptr;
    FFocusState& Focus = FocusState();
    if (Focus.Active == Record.Handle) Focus.Active = nullptr;
    if (Focus.Focus == Record.Handle) Focus.Focus = nullptr;
    if (Focus.Foreground == Record.Handle) Focus.Foreground = nullptr;
    if (Focus.Capture == Record.Handle) Focus.Capture = nullptr;
}

// Takes the lock itself, so it must not be called with the lock held.
bool IsApplicationWindow(HWND Window) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindWindowRecord(Window);
    return Record && Record->Procedure;
}

HWND WindowFromSdlId(std::uint32_t Id) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    for (HWND Window : ApplicationWindowOrder()) {
        FWindowRecord* Record = FindWindowRecord(Window);
        // Id 0 never matches, since windows without an SDL window carry id 0.
        if (Record && Record->SdlWindowId == Id && Id != 0) return Window;
    }
    return nullptr;
}

// The procedure is read under the lock and called outside it, so it can use any of these
// functions. An unknown window, or one without a procedure, yields 0 without a call.
LRESULT CallWindowProcedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    WNDPROC Procedure = nullptr;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        FWindowRecord* Record = FindWindowRecord(Window);
        if (Record) Procedure = Record->Procedure;
    }
    return Procedure ? Procedure(Window, Message, WParam, LParam) : 0;
}

// Active, foreground and focus all move to Window in one step, with no WM_SETFOCUS or
// WM_KILLFOCUS, and Window goes to the front of the order. A null Window clears all three.
HWND ActivateApplicationWindow(HWND Window, WPARAM ActiveKind, bool bRaise) {
    HWND Previous;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        FFocusState& Focus = FocusState();
        Previous = Focus.Active;
        // Reactivating the active window changes nothing and sends no message.
        if (Previous == Window) return Previous;
        Focus.Active = Window;
        Focus.Foreground = Window;
        Focus.Focus = Window;
        if (Window) {
            std::vector<HWND>& Order = ApplicationWindowOrder();
            std::erase(Order, Window);
            Order.insert(Order.begin(), Window);
            FWindowRecord* Record = FindWindowRecord(Window);
            if (bRaise && Record && Record->SdlWindow) SDL_RaiseWindow(static_cast<SDL_Window*>(Record->SdlWindow));
        }
    }
    // WM_ACTIVATEAPP TRUE is sent only when nothing was active before, that is, when the
    // application itself becomes active.
    if (Window && !Previous) CallWindowProcedure(Window, WM_ACTIVATEAPP, TRUE, 0);
    if (Previous) {
        // The old window learns of its deactivation before the new one learns of its activation.
        // It gets WM_ACTIVATEAPP FALSE only when no window takes over.
        CallWindowProcedure(Previous, WM_ACTIVATE, WA_INACTIVE, LPARAM(reinterpret_cast<std::intptr_t>(Window)));
        if (!Window) CallWindowProcedure(Previous, WM_ACTIVATEAPP, FALSE, 0);
    }
    if (Window) CallWindowProcedure(Window, WM_ACTIVATE, ActiveKind, LPARAM(reinterpret_cast<std::intptr_t>(Previous)));
    return Previous;
}

// SDL reports the client origin, and the whole window rectangle is shifted by the difference,
// keeping its size. A client moving from (108, 131) to (200, 131) shifts the rectangle 92 to the
// right.
void OnSdlWindowMoved(HWND Window, int ClientX, int ClientY) {
    RECT NewRect;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        FWindowRecord* Record = FindWindowRecord(Window);
        // Moves reported while minimised are ignored, which keeps the rectangle that restoring
        // returns to.
        if (!Record || Record->bMinimized) return;
        const POINT Origin = ClientOriginOf(*Record);
        if (Origin.x == ClientX && Origin.y == ClientY) return;
        NewRect = Record->Rect;
        NewRect.left += ClientX - Origin.x;
        NewRect.right += ClientX - Origin.x;
        NewRect.top += ClientY - Origin.y;
        NewRect.bottom += ClientY - Origin.y;
    }
    ApplyWindowRect(Window, NewRect, SIZE_RESTORED);
}

// The new window rectangle keeps its top-left corner and adds the insets to SDL's client size. A
// maximised window reports SIZE_MAXIMIZED.
void OnSdlWindowResized(HWND Window, int ClientWidth, int ClientHeight) {
    RECT NewRect;
    WPARAM Kind;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record || Record->bMinimized) return;
        const FGeometry Now = ClientGeometry(*Record);
        // SDL keeps the one-pixel minimum of its windows; an empty client area stays empty here.
        if ((Now.Width == ClientWidth || (Now.Width <= 0 && ClientWidth == 1)) &&
            (Now.Height == ClientHeight || (Now.Height <= 0 && ClientHeight == 1))) {
            return;
        }
        NewRect = Record->Rect;
        NewRect.right = NewRect.left + ClientWidth + Record->ClientInsets.left + Record->ClientInsets.right;
        NewRect.bottom = NewRect.top + ClientHeight + Record->ClientInsets.top + Record->ClientInsets.bottom;
        Kind = Record->bMaximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    }
    ApplyWindowRect(Window, NewRect, Kind);
}

} // namespace Win32StandIn

using namespace Win32StandIn;

// Names at or below 0xFFFF are atoms (MAKEINTATOM), which this table cannot hold, so they are
// rejected along with the other invalid input.
ATOM RegisterClassW(const WNDCLASSW* WindowClass) {
    if (!WindowClass || !WindowClass->lpfnWndProc || !WindowClass->lpszClassName ||
        reinterpret_cast<ULONG_PTR>(WindowClass->lpszClassName) <= 0xFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> Lock(WindowMutex());
    std::vector<FWindowClassEntry>& Classes = WindowClasses();
    const std::u16string Name = WindowClass->lpszClassName;
    // Class names compare case-insensitively, so "Main" and "MAIN" collide.
    for (const FWindowClassEntry& Entry : Classes) {
        if (FoldCase(Entry.Name) == FoldCase(Name)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    // STATIC is the system's class, served by CreateWindowExW itself, and may not be registered.
    if (FoldCase(Name) == u"static") {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // The entry is pushed first, so the atom counts it: the first class registered gets 0xC001.
    Classes.push_back({Name, WindowClass->lpfnWndProc, WindowClass->style});
    // Atoms of registered classes live in 0xC000..0xFFFF on Windows.
    return ATOM(0xC000 + Classes.size());
}

// The instance is ignored. A null name fails without setting an error.
BOOL UnregisterClassW(LPCWSTR ClassName, HINSTANCE) {
    if (!ClassName) return FALSE;
    std::lock_guard<std::mutex> Lock(WindowMutex());
    std::vector<FWindowClassEntry>& Classes = WindowClasses();
    const std::u16string Name = FoldCase(ClassName);
    const auto Found = std::find_if(Classes.begin(), Classes.end(),
                                    [&](const FWindowClassEntry& Entry) { return FoldCase(Entry.Name) == Name; });
    if (Found == Classes.end()) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    // Classes are looked up by name when windows are made; a window keeps its procedure.
    Classes.erase(Found);
    return TRUE;
}

// This is the inverse of DefWindowProcW's WM_NCCALCSIZE for the same style: the client rectangle
// {0, 0, 800, 600} of WS_OVERLAPPEDWINDOW grows to {-8, -31, 808, 608}. The menu flag and the
// extended style change nothing.
BOOL AdjustWindowRectEx(RECT* Rect, DWORD Style, BOOL, DWORD) {
    if (!Rect) return FALSE;
    const RECT Frame = FrameOfStyle(Style);
    Rect->left -= Frame.left;
    Rect->top -= Frame.top;
    Rect->right += Frame.right;
    Rect->bottom += Frame.bottom;
    return TRUE;
}

HWND CreateWindowExW(DWORD ExStyle, LPCWSTR ClassName, LPCWSTR WindowName, DWORD Style, int X, int Y, int Width,
                     int Height, HWND Parent, HMENU Menu, HINSTANCE Instance, LPVOID Param) {
    // Video is brought up for message-only windows as well. When it fails, windows are still made,
    // only without an SDL window.
    const bool bVideo = EnsureSdlVideo();
    // The thread that makes the windows reads their input (SDL's queue has one reader).
    GSdlThread.store(GetCurrentThreadId());
    HWND Handle;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        // With no class name the empty name is sought.
        const std::u16string Name = ClassName ? FoldCase(ClassName) : std::u16string();
        const FWindowClassEntry* Class = nullptr;
        // Duplicate names are refused at registration, so at most one entry matches.
        for (const FWindowClassEntry& Entry : WindowClasses()) {
            if (FoldCase(Entry.Name) == Name) Class = &Entry;
        }
        // The system's own class, for message-only windows and such; a process may not replace it.
        static const FWindowClassEntry StaticClass{u"STATIC", &DefWindowProcW, 0};
        if (!Class && Name == u"static") Class = &StaticClass;
        if (!Class) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        // Negative sizes become zero.
        const RECT Rect{X, Y, X + std::max(0, Width), Y + std::max(0, Height)};
        // The record starts hidden; WS_VISIBLE is acted on by ShowWindow once WM_CREATE has
        // succeeded.
        Handle = CreateWindowRecord(nullptr, Class->Name, WindowName ? WindowName : u"", Style & ~WS_VISIBLE, 0, Rect);
        FWindowRecord* Record = FindWindowRecord(Handle);
        Record->Procedure = Class->Procedure;
        Record->ClassStyle = Class->Style;
        // Topmost is kept as bTopMost and merged back into the extended style when read
        // (GWL_EXSTYLE, GetWindowInfo).
        Record->ExStyle = ExStyle & ~DWORD(WS_EX_TOPMOST);
        Record->bTopMost = (ExStyle & WS_EX_TOPMOST) != 0;
        Record->OwnerThread = GetCurrentThreadId();
        // The creation rectangle is the first rectangle that restoring returns to.
        Record->NormalRect = Rect;
        Record->bEnabled = !(Style & WS_DISABLED);
        Record->bMessageOnly = Parent == HWND_MESSAGE;
        // Application windows enter at the front of the order; message-only windows are kept in
        // their own list.
        if (Record->bMessageOnly) MessageOnlyWindows().push_back(Handle);
        else ApplicationWindowOrder().insert(ApplicationWindowOrder().begin(), Handle);
        if (bVideo && !Record->bMessageOnly) {
            // The SDL window is made hidden so it appears only through ShowWindow. It is
            // borderless without a full caption and resizable with a thick frame.
            Uint32 Flags = SDL_WINDOW_HIDDEN;
            if ((Style & WS_CAPTION) != WS_CAPTION) Flags |= SDL_WINDOW_BORDERLESS;
            if (Style & WS_THICKFRAME) Flags |= SDL_WINDOW_RESIZABLE;
            if (ExStyle & WS_EX_TOOLWINDOW) Flags |= SDL_WINDOW_SKIP_TASKBAR;
            if (ExStyle & WS_EX_TOPMOST) Flags |= SDL_WINDOW_ALWAYS_ON_TOP;
            const std::string Title = Utf8FromWide(WindowName);
            // SDL windows need at least one pixel each way, even though the record's rectangle may
            // be empty.
            SDL_Window* Window = SDL_CreateWindow(Title.c_str(), X, Y, std::max(1, Width), std::max(1, Height), Flags);
            Record->SdlWindow = Window;
            // A failed creation leaves a record without an SDL window and with id 0.
            Record->SdlWindowId = Window ? SDL_GetWindowID(Window) : 0;
        }
    }
    // Insets come from the procedure's WM_NCCALCSIZE, sent after the lock is released and before
    // WM_CREATE.
    RecalculateClientInsets(Handle);

    // Fields follow CREATESTRUCTW's declared order: create parameter, instance, menu, parent, cy,
    // cx, y, x, style, name, class, extended style.
    CREATESTRUCTW Create{Param, Instance, Menu, Parent, Height, Width, Y, X, LONG(Style), WindowName, ClassName, ExStyle};
    // A procedure that answers WM_CREATE with -1 refuses the window: it is destroyed again and
    // null is returned.
    if (CallWindowProcedure(Handle, WM_CREATE, 0, LPARAM(reinterpret_cast<std::intptr_t>(&Create))) == -1) {
        DestroyWindow(Handle);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (Style & WS_VISIBLE) ShowWindow(Handle, SW_SHOW);
    return Handle;
}

// WM_DESTROY reaches the procedure while the record still exists, so the procedure can still query
// the window.
BOOL DestroyWindow(HWND Window) {
    if (!IsApplicationWindow(Window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    CallWindowProcedure(Window, WM_DESTROY, 0, 0);
    bool bWasActive;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        // Read before the record is destroyed.
        bWasActive = FocusState().Active == Window;
        std::erase(MessageOnlyWindows(), Window);
        DestroyWindowRecord(Window);
    }
    // The next window of this process takes the activation, as Windows hands it on.
    if (bWasActive) {
        HWND Next = nullptr;
        {
            std::lock_guard<std::mutex> Lock(WindowMutex());
            // The first visible window of the calling thread, in front-to-back order, takes over.
            // When there is none, nothing is activated here.
            for (HWND Candidate : ApplicationWindowOrder()) {
                FWindowRecord* Record = FindWindowRecord(Candidate);
                if (Record && Record->bVisible && Record->OwnerThread == GetCurrentThreadId()) {
                    Next = Candidate;
                    break;
                }
            }
        }
        if (Next) ActivateApplicationWindow(Next, WA_ACTIVE, false);
    }
    return TRUE;
}

LRESULT DefWindowProcW(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    switch (Message) {
        case WM_NCCALCSIZE: {
            DWORD Style;
            {
                std::lock_guard<std::mutex> Lock(WindowMutex());
                FWindowRecord* Record = FindWindowRecord(Window);
                // Without a record the rectangle is left as it came.
                if (!Record) return 0;
                Style = Record->Style;
            }
            // With WParam TRUE the client rectangle is rgrc[0] of NCCALCSIZE_PARAMS; otherwise
            // LParam points to a bare RECT.
            RECT* Rect = WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(LParam)->rgrc[0] : reinterpret_cast<RECT*>(LParam);
            const RECT Frame = FrameOfStyle(Style);
            Rect->left += Frame.left;
            Rect->top += Frame.top;
            Rect->right -= Frame.right;
            Rect->bottom -= Frame.bottom;
            // A frame wider than the window collapses the client area to zero size rather than
            // inverting it.
            if (Rect->right < Rect->left) Rect->right = Rect->left;
            if (Rect->bottom < Rect->top) Rect->bottom = Rect->top;
            return 0;
        }
        // Coordinates are screen positions, and the right and bottom edges are exclusive.
        case WM_NCHITTEST: {
            std::lock_guard<std::mutex> Lock(WindowMutex());
            FWindowRecord* Record = FindWindowRecord(Window);
            if (!Record) return HTNOWHERE;
            const LONG X = GET_X_LPARAM(LParam), Y = GET_Y_LPARAM(LParam);
            const RECT& R = Record->Rect;
            if (X < R.left || X >= R.right || Y < R.top || Y >= R.bottom) return HTNOWHERE;
            const RECT Client{R.left + Record->ClientInsets.left, R.top + Record->ClientInsets.top,
                              R.right - Record->ClientInsets.right, R.bottom - Record->ClientInsets.bottom};
            if (X >= Client.left && X < Client.right && Y >= Client.top && Y < Client.bottom) return HTCLIENT;
            // The caption band lies above the client area, across its width, and below the top
            // border, whose thickness equals the left one. For WS_OVERLAPPEDWINDOW with its top at
            // 0, rows 8 to 30 are caption and rows 0 to 7 are border.
            if (Y < Client.top && X >= Client.left && X < Client.right && Y >= R.top + FrameOfStyle(Record->Style).left) {
                return HTCAPTION;
            }
            return HTBORDER;
        }
        // Returning TRUE lets activation of the non-client area go ahead.
        case WM_NCACTIVATE: return TRUE;
        case WM_PAINT: {
            // Validates the window, painting nothing.
            std::lock_guard<std::mutex> Lock(WindowMutex());
            if (FWindowRecord* Record = FindWindowRecord(Window)) Record->bNeedsPaint = false;
            return 0;
        }
        // Closing destroys the window, so a procedure that handles WM_CLOSE itself can keep it.
        case WM_CLOSE: DestroyWindow(Window); return 0;
        case WM_SYSKEYDOWN:
            // Bit 29 is the context code, set while Alt is held, so Alt+F4 becomes SC_CLOSE and
            // then WM_CLOSE.
            if (WParam == VK_F4 && (LParam & (LPARAM(1) << 29))) SendMessageW(Window, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are reserved for the system and are masked off
            // before matching.
            switch (WParam & 0xFFF0) {
                case SC_CLOSE: SendMessageW(Window, WM_CLOSE, 0, 0); break;
                case SC_MINIMIZE: ShowWindow(Window, SW_MINIMIZE); break;
                case SC_MAXIMIZE: ShowWindow(Window, SW_MAXIMIZE); break;
                case SC_RESTORE: ShowWindow(Window, SW_RESTORE); break;
                default: break;
            }
            return 0;
        case WM_ACTIVATE:
            // The low word is the activation kind. Any activation gives the window the focus,
            // without focus messages.
            if (LOWORD(WParam) != WA_INACTIVE) {
                std::lock_guard<std::mutex> Lock(WindowMutex());
                FocusState().Focus = Window;
            }
            return 0;
        // Every other message is answered with 0.
        default: return 0;
    }
}

// Only the style, extended style and id can be set. Any other index fails with
// ERROR_INVALID_PARAMETER and returns 0.
LONG SetWindowLongW(HWND Window, int Index, LONG NewLong) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG Previous = 0;
    switch (Index) {
        case GWL_STYLE: Previous = LONG(Record->Style); Record->Style = DWORD(NewLong); break;
        case GWL_EXSTYLE:
            // The previous extended style includes WS_EX_TOPMOST from bTopMost, as GetWindowInfo
            // reports it.
            Previous = LONG(Record->ExStyle | (Record->bTopMost ? WS_EX_TOPMOST : 0));
            Record->ExStyle = DWORD(NewLong) & ~DWORD(WS_EX_TOPMOST);
            Record->bTopMost = (NewLong & WS_EX_TOPMOST) != 0;
            break;
        case GWL_ID: Previous = Record->Id; Record->Id = NewLong; break;
        default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
    // A new style changes SDL's border and resizing at once. The client insets stay as they were
    // until SetApplicationWindowPos runs with SWP_FRAMECHANGED.
    if (Record->SdlWindow && Index == GWL_STYLE) {
        SDL_SetWindowBordered(static_cast<SDL_Window*>(Record->SdlWindow),
                              (Record->Style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(static_cast<SDL_Window*>(Record->SdlWindow),
                               (Record->Style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    }
    return Previous;
}

// The new rectangle is worked out under the lock. The window is then applied, recorded as normal,
// shown and activated, in that order.
BOOL Win32StandIn::SetApplicationWindowPos(HWND Window, HWND InsertAfter, int X, int Y, int Width, int Height,
                                           UINT Flags) {
    RECT NewRect;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        FWindowRecord* Record = FindApplicationRecord(Window);
        if (!Record) return FALSE;
        NewRect = Record->Rect;
        // SWP_NOSIZE keeps the current size and SWP_NOMOVE the current top-left corner. Negative
        // sizes become zero.
        const LONG NewWidth = (Flags & SWP_NOSIZE) ? WidthOf(NewRect) : std::max(0, Width);
        const LONG NewHeight = (Flags & SWP_NOSIZE) ? HeightOf(NewRect) : std::max(0, Height);
        if (!(Flags & SWP_NOMOVE)) {
            NewRect.left = X;
            NewRect.top = Y;
        }
        NewRect.right = NewRect.left + NewWidth;
        NewRect.bottom = NewRect.top + NewHeight;
        // HWND_TOPMOST and HWND_NOTOPMOST set or clear topmost, and HWND_TOP and HWND_TOPMOST also
        // move the window to the front. HWND_BOTTOM or a window handle leaves the order as it is.
        if (!(Flags & SWP_NOZORDER)) {
            if (InsertAfter == HWND_TOPMOST) Record->bTopMost = true;
            if (InsertAfter == HWND_NOTOPMOST) Record->bTopMost = false;
            if (InsertAfter == HWND_TOP || InsertAfter == HWND_TOPMOST) {
                std::vector<HWND>& Order = ApplicationWindowOrder();
                std::erase(Order, Window);
                Order.insert(Order.begin(), Window);
            }
            if (Record->SdlWindow) {
                SDL_SetWindowAlwaysOnTop(static_cast<SDL_Window*>(Record->SdlWindow), Record->bTopMost ? SDL_TRUE : SDL_FALSE);
            }
        }
    }
    // The insets are recalculated from the current rectangle before the new one is applied with
    // them.
    if (Flags & SWP_FRAMECHANGED) RecalculateClientInsets(Window);
    ApplyWindowRect(Window, NewRect, SIZE_RESTORED);
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        FWindowRecord* Record = FindWindowRecord(Window);
        // Only a window in the normal state records its rectangle as the one to restore to.
        if (Record && !Record->bMinimized && !Record->bMaximized) Record->NormalRect = Record->Rect;
    }
    if (Flags & SWP_SHOWWINDOW) ShowWindow(Window, SW_SHOWNA);
    // Activation needs a visible window, so a hidden window moved without SWP_SHOWWINDOW is not
    // activated.
    if (!(Flags & SWP_NOACTIVATE) && IsWindowVisible(Window)) ActivateApplicationWindow(Window, WA_ACTIVE, true);
    return TRUE;
}

BOOL Win32StandIn::SetApplicationForegroundWindow(HWND Window) {
    // Always succeeds; the window is activated and raised without any check.
    ActivateApplicationWindow(Window, WA_ACTIVE, true);
    return TRUE;
}

// Returns whether the window was visible before, whatever the command does.
BOOL ShowWindow(HWND Window, int Command) {
    bool bWasVisible, bWasMinimized, bWasMaximized;
    RECT Rect, NormalRect;
    bool bRestoreToMaximized;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        FWindowRecord* Record = FindApplicationRecord(Window);
        if (!Record) return FALSE;
        bWasVisible = Record->bVisible;
        if (Record->bMessageOnly) {
            // Nothing to show, activate or paint: the state is only recorded.
            Record->bVisible = Command != SW_HIDE;
            return bWasVisible ? TRUE : FALSE;
        }
        bWasMinimized = Record->bMinimized;
        bWasMaximized = Record->bMaximized;
        Rect = Record->Rect;
        NormalRect = Record->NormalRect;
        bRestoreToMaximized = Record->bRestoreToMaximized;
    }
    // Setting the same visibility does nothing and sends no WM_SHOWWINDOW. Showing marks the
    // window for painting.
    auto SetVisible = [&](bool bVisible) {
        {
            std::lock_guard<std::mutex> Lock(WindowMutex());
            FWindowRecord* Record = FindWindowRecord(Window);
            if (!Record || Record->bVisible == bVisible) return;
            Record->bVisible = bVisible;
            if (bVisible) Record->bNeedsPaint = true;
            if (Record->SdlWindow) {
                if (bVisible) SDL_ShowWindow(static_cast<SDL_Window*>(Record->SdlWindow));
                else SDL_HideWindow(static_cast<SDL_Window*>(Record->SdlWindow));
            }
        }
        // Sent outside the lock, once the record and SDL agree.
        CallWindowProcedure(Window, WM_SHOWWINDOW, bVisible ? TRUE : FALSE, 0);
    };
    // Minimised and maximised are set together, so both are never true at once.
    auto SetState = [&](bool bMinimized, bool bMaximized) {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record) return;
        Record->bMinimized = bMinimized;
        Record->bMaximized = bMaximized;
    };

    bool bActivate = false;
    switch (Command) {
        case SW_HIDE:
            SetVisible(false);
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            // Minimising never activates, and each of the three minimise commands shows the
            // window.
            SetVisible(true);
            if (!bWasMinimized) {
                {
                    std::lock_guard<std::mutex> Lock(WindowMutex());
                    FWindowRecord* Record = FindWindowRecord(Window);
                    if (Record) {
                        // Remembers whether restoring should return to maximised. Only a normal
                        // window's rectangle becomes the restore rectangle, since a maximised one
                        // fills the work area.
                        Record->bRestoreToMaximized = bWasMaximized;
                        if (!bWasMaximized) Record->NormalRect = Rect;
                        if (Record->SdlWindow) SDL_MinimizeWindow(static_cast<SDL_Window*>(Record->SdlWindow));
                    }
                }
                SetState(true, false);
                // Windows parks a minimised window at (-32000, -32000).
                CallWindowProcedure(Window, WM_MOVE, 0, MAKELPARAM(-32000, -32000));
                // Rect itself is left as it was; only the procedure sees the parked position and
                // an empty size.
                CallWindowProcedure(Window, WM_SIZE, SIZE_MINIMIZED, 0);
            }
            break;
        case SW_SHOWMAXIMIZED:
            SetVisible(true);
            // Runs when the window is not yet maximised, or when it is minimised even if maximised
            // underneath.
            if (!bWasMaximized || bWasMinimized) {
                if (!bWasMinimized && !bWasMaximized) {
                    std::lock_guard<std::mutex> Lock(WindowMutex());
                    if (FWindowRecord* Record = FindWindowRecord(Window)) Record->NormalRect = Rect;
                }
                SetState(false, true);
                // The window rectangle becomes the work area of the nearest monitor, which moves
                // and sizes the SDL window through ApplyWindowRect.
                ApplyWindowRect(Window, WorkAreaNear(Rect), SIZE_MAXIMIZED);
            }
            bActivate = true;
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            SetVisible(true);
            // Only SW_RESTORE returns a minimised window to maximised. It reuses Rect, which is
            // still the work area, and WM_SIZE reports SIZE_MAXIMIZED even though the size is
            // unchanged.
            if (bWasMinimized && bRestoreToMaximized && Command == SW_RESTORE) {
                SetState(false, true);
                ApplyWindowRect(Window, Rect, SIZE_MAXIMIZED);
            } else if (bWasMinimized || bWasMaximized) {
                SetState(false, false);
                {
                    std::lock_guard<std::mutex> Lock(WindowMutex());
                    FWindowRecord* Record = FindWindowRecord(Window);
                    if (Record && Record->SdlWindow) SDL_RestoreWindow(static_cast<SDL_Window*>(Record->SdlWindow));
                }
                // A window minimised from the normal state still has its normal Rect, so
                // ApplyWindowRect finds no difference and sends no further WM_MOVE or WM_SIZE.
                if (bWasMinimized) CallWindowProcedure(Window, WM_MOVE, 0, 0);
                ApplyWindowRect(Window, NormalRect, SIZE_RESTORED);
            }
            bActivate = true;
            break;
        case SW_SHOW:
            SetVisible(true);
            bActivate = true;
            break;
        case SW_SHOWNA:
        case SW_SHOWNOACTIVATE:
            SetVisible(true);
            break;
        // Unknown commands set ERROR_INVALID_PARAMETER but still return the old visibility.
        default: SetLastError(ERROR_INVALID_PARAMETER); return bWasVisible ? TRUE : FALSE;
    }
    if (bActivate) ActivateApplicationWindow(Window, WA_ACTIVE, true);
    return bWasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND Window) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindWindowRecord(Window);
    // Windows without a procedure count as visible.
    return Record && (Record->Procedure ? Record->bVisible : true) ? TRUE : FALSE;
}

BOOL IsIconic(HWND Window) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindWindowRecord(Window);
    return Record && Record->bMinimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND Window) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindWindowRecord(Window);
    return Record && Record->bMaximized ? TRUE : FALSE;
}

// Returns whether the window was disabled before, and keeps WS_DISABLED in the style in step with
// bEnabled. No WM_ENABLE is sent.
BOOL EnableWindow(HWND Window, BOOL Enable) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record) return FALSE;
    const bool bWasDisabled = !Record->bEnabled;
    Record->bEnabled = Enable != FALSE;
    if (Record->bEnabled) Record->Style &= ~WS_DISABLED;
    else Record->Style |= WS_DISABLED;
    return bWasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND Window) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindWindowRecord(Window);
    return Record && Record->bEnabled ? TRUE : FALSE;
}

HWND SetActiveWindow(HWND Window) {
    if (!IsApplicationWindow(Window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return ActivateApplicationWindow(Window, WA_ACTIVE, true);
}

HWND SetFocus(HWND Window) {
    HWND Previous;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        Previous = FocusState().Focus;
        // A window without a procedure leaves the focus unchanged and returns null. A null Window
        // clears the focus.
        if (Window && !FindApplicationRecord(Window)) return nullptr;
        if (Previous == Window) return Previous;
        FocusState().Focus = Window;
    }
    // The window losing the focus hears first, with the new one in WParam; the gaining window then
    // gets the old one.
    if (Previous) CallWindowProcedure(Previous, WM_KILLFOCUS, WPARAM(reinterpret_cast<std::uintptr_t>(Window)), 0);
    if (Window) CallWindowProcedure(Window, WM_SETFOCUS, WPARAM(reinterpret_cast<std::uintptr_t>(Previous)), 0);
    return Previous;
}

HWND GetFocus() {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    return FocusState().Focus;
}

BOOL BringWindowToTop(HWND Window) {
    // Keeps position and size and asks only for the front of the order.
    return SetWindowPos(Window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetWindowInfo(HWND Window, WINDOWINFO* Info) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record || !Info) {
        // A missing window is reported before a missing output buffer.
        SetLastError(Record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Info->rcWindow = Record->Rect;
    Info->rcClient = RECT{Record->Rect.left + Record->ClientInsets.left, Record->Rect.top + Record->ClientInsets.top,
                          Record->Rect.right - Record->ClientInsets.right, Record->Rect.bottom - Record->ClientInsets.bottom};
    Info->dwStyle = Record->Style;
    Info->dwExStyle = Record->ExStyle | (Record->bTopMost ? WS_EX_TOPMOST : 0);
    // 1 is WS_ACTIVECAPTION, set only for the active window.
    Info->dwWindowStatus = FocusState().Active == Window ? 1u : 0u;
    const RECT Frame = FrameOfStyle(Record->Style);
    Info->cxWindowBorders = UINT(Frame.left);
    // The bottom inset is used because the top one includes the caption.
    Info->cyWindowBorders = UINT(Frame.bottom);
    Info->atomWindowType = 0;
    Info->wCreatorVersion = 0x0600;
    return TRUE;
}

// The conversion only adds the client origin; ScreenToClient below only subtracts it.
BOOL ClientToScreen(HWND Window, POINT* Point) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record || !Point) return FALSE;
    const POINT Origin = ClientOriginOf(*Record);
    Point->x += Origin.x;
    Point->y += Origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND Window, POINT* Point) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record || !Point) return FALSE;
    const POINT Origin = ClientOriginOf(*Record);
    Point->x -= Origin.x;
    Point->y -= Origin.y;
    return TRUE;
}

BOOL GetWindowPlacement(HWND Window, WINDOWPLACEMENT* Placement) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    // The handle is checked before the structure, whose length the caller must set.
    FWindowRecord* Record = FindApplicationRecord(Window);
    if (!Record) return FALSE;
    if (!Placement || Placement->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Placement->flags = 0;
    Placement->showCmd = Record->bMinimized ? SW_SHOWMINIMIZED : Record->bMaximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    // Minimised and maximised positions are not tracked and read as -1.
    Placement->ptMinPosition = POINT{-1, -1};
    Placement->ptMaxPosition = POINT{-1, -1};
    // While minimised or maximised, the restore rectangle is NormalRect; otherwise it is the
    // current rectangle.
    Placement->rcNormalPosition = (Record->bMinimized || Record->bMaximized) ? Record->NormalRect : Record->Rect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND Window, const WINDOWPLACEMENT* Placement) {
    if (!Placement || Placement->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool bNormal;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        FWindowRecord* Record = FindApplicationRecord(Window);
        if (!Record) return FALSE;
        // NormalRect is replaced first so the commands below restore to the new rectangle.
        Record->NormalRect = Placement->rcNormalPosition;
        bNormal = !Record->bMinimized && !Record->bMaximized;
    }
    switch (Placement->showCmd) {
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        // Every minimise command is applied without activation.
        case SW_SHOWMINNOACTIVE: ShowWindow(Window, SW_SHOWMINNOACTIVE); break;
        case SW_SHOWMAXIMIZED: ShowWindow(Window, SW_SHOWMAXIMIZED); break;
        case SW_HIDE: ShowWindow(Window, SW_HIDE); break;
        default:
            // A window in the normal state moves straight to the new rectangle. A minimised or
            // maximised one is restored to it through SW_SHOWNORMAL.
            if (bNormal) ApplyWindowRect(Window, Placement->rcNormalPosition, SIZE_RESTORED);
            else ShowWindow(Window, SW_SHOWNORMAL);
            break;
    }
    return TRUE;
}

// Needs WS_EX_LAYERED. The colour key is ignored, the flags are always stored and the alpha only
// with LWA_ALPHA. SDL's opacity is Alpha / 255, so 128 gives about 0.5.
BOOL SetLayeredWindowAttributes(HWND Window, COLORREF, BYTE Alpha, DWORD Flags) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindApplicationRecord(Window);
    if (!Record) return FALSE;
    if (!(Record->ExStyle & WS_EX_LAYERED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Record->LayeredFlags = Flags;
    if (Flags & LWA_ALPHA) {
        Record->Alpha = Alpha;
        // Drivers without a screen keep the opacity only. Asking them would record an error in
        // SDL's per-thread state, which SDL never frees for threads it did not make.
        const char* Driver = Record->SdlWindow ? SDL_GetCurrentVideoDriver() : nullptr;
        if (Driver && std::strcmp(Driver, "offscreen") != 0 && std::strcmp(Driver, "dummy") != 0) {
            SDL_SetWindowOpacity(static_cast<SDL_Window*>(Record->SdlWindow), float(Alpha) / 255.0f);
        }
    }
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND Window, COLORREF* Key, BYTE* Alpha, DWORD* Flags) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindApplicationRecord(Window);
    if (!Record || !(Record->ExStyle & WS_EX_LAYERED)) return FALSE;
    if (Key) *Key = 0;
    // The colour key always reads as 0.
    if (Alpha) *Alpha = Record->Alpha;
    if (Flags) *Flags = Record->LayeredFlags;
    return TRUE;
}

// Returns the first visible, non-minimised window, in front-to-back order, whose whole window
// rectangle, frame included, contains the point. Right and bottom edges are outside.
HWND WindowFromPoint(POINT Point) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    for (HWND Window : ApplicationWindowOrder()) {
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record || !Record->bVisible || Record->bMinimized) continue;
        const RECT& R = Record->Rect;
        if (Point.x >= R.left && Point.x < R.right && Point.y >= R.top && Point.y < R.bottom) return Window;
    }
    return nullptr;
}

void DisableProcessWindowsGhosting() {}

// ---- Drop targets and the window manager's attributes ----

HRESULT RegisterDragDrop(HWND Window, IDropTarget* DropTarget) {
    // Checks run in this order: unknown window, null target, then an existing registration.
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record) return DRAGDROP_E_INVALIDHWND;
    if (!DropTarget) return E_INVALIDARG;
    if (Record->DropTarget) return DRAGDROP_E_ALREADYREGISTERED;
    // The reference taken here is released by RevokeDragDrop or when the window's resources are
    // released.
    DropTarget->AddRef();
    Record->DropTarget = DropTarget;
    return S_OK;
}

HRESULT RevokeDragDrop(HWND Window) {
    IDropTarget* Target;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record) return DRAGDROP_E_INVALIDHWND;
        Target = static_cast<IDropTarget*>(Record->DropTarget);
        Record->DropTarget = nullptr;
    }
    // Release runs outside the lock, so the target's own code never runs while the lock is held.
    if (!Target) return DRAGDROP_E_NOTREGISTERED;
    Target->Release();
    return S_OK;
}

HRESULT DwmSetWindowAttribute(HWND Window, DWORD Attribute, const void* Value, DWORD Size) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindWindowRecord(Window);
    // Only four-byte values for attributes 0 to 7 are stored, in the record's DwmAttributes slots.
    // They are kept for reading back and change nothing else.
    if (!Record || !Value || Size != 4 || Attribute >= 8) return E_INVALIDARG;
    std::memcpy(&Record->DwmAttributes[Attribute], Value, 4);
    return S_OK;
}

HRESULT DwmGetWindowAttribute(HWND Window, DWORD Attribute, void* Value, DWORD Size) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindWindowRecord(Window);
    // Reads back what DwmSetWindowAttribute stored, under the same limits.
    if (!Record || !Value || Size != 4 || Attribute >= 8) return E_INVALIDARG;
    std::memcpy(Value, &Record->DwmAttributes[Attribute], 4);
    return S_OK;
}

namespace {
// Counted per thread, as COM initialisation is.
thread_local int GOleInitCount = 0;
}

HRESULT OleInitialize(LPVOID Reserved) {
    if (Reserved) return E_INVALIDARG;
    // Each accepted call initialises COM once more, so each needs its own OleUninitialize. S_OK
    // marks the thread's first call and S_FALSE the later ones.
    CoInitialize(nullptr);
    return GOleInitCount++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize() {
    // Calls beyond the thread's count are ignored, so COM is never uninitialised here more often
    // than OleInitialize initialised it.
    if (GOleInitCount == 0) return;
    --GOleInitCount;
    CoUninitialize();
}
