// Native windows: creation with the definition's styles, reshaping, window modes, the clipping
// region and the drop-target identity.
#include "Windows/WindowsWindow.h"

#include "HAL/ThreadingBase.h"
#include "Windows/WindowsApplication.h"

#include "Win32Dialogs.h"
#include "Win32User.h"

#include <algorithm>

const TCHAR FWindowsWindow::AppWindowClass[] = TEXT("VortanWindow");

namespace WindowsWindowLocal {
// The length field is set so GetWindowPlacement and SetWindowPlacement accept the structure.
WINDOWPLACEMENT EmptyPlacement() {
    WINDOWPLACEMENT Placement{};
    Placement.length = sizeof(WINDOWPLACEMENT);
    return Placement;
}
} // namespace WindowsWindowLocal

FWindowsWindow::FWindowsWindow()
    : PreFullscreenWindowPlacement(WindowsWindowLocal::EmptyPlacement()),
      PreParentMinimizedWindowPlacement(WindowsWindowLocal::EmptyPlacement()) {}

FWindowsWindow::~FWindowsWindow() = default;

TSharedRef<FWindowsWindow> FWindowsWindow::Make() { return TSharedRef<FWindowsWindow>(new FWindowsWindow()); }

void FWindowsWindow::Initialize(FWindowsApplication* const Application,
                                const TSharedRef<FGenericWindowDefinition>& InDefinition, HINSTANCE InHInstance,
                                const TSharedPtr<FWindowsWindow>& InParent, const bool) {
    Definition = InDefinition;
    OwningApplication = Application;
    // A value of -1 means no explicit region. MakeWindowRegionObject then covers the whole window
    // rectangle.
    RegionWidth = -1;
    RegionHeight = -1;

    int32 X = int32(Definition->XPosition);
    int32 Y = int32(Definition->YPosition);
    int32 ClientWidth = int32(Definition->Width);
    int32 ClientHeight = int32(Definition->Height);
    int32 WindowWidth = ClientWidth;
    int32 WindowHeight = ClientHeight;

    uint32 WindowExStyle = 0;
    uint32 WindowStyle = 0;
    // Bordered windows grow so the client area keeps the requested size. A border rectangle of
    // (-8,-31,8,8) moves the window by (-8,-31) and adds 16 to its width and 39 to its height.
    if (Definition->HasOSWindowBorder) {
        WindowExStyle = WS_EX_APPWINDOW;
        WindowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        if (Definition->SupportsMaximize) WindowStyle |= WS_MAXIMIZEBOX;
        if (Definition->SupportsMinimize) WindowStyle |= WS_MINIMIZEBOX;
        RECT BorderRect{0, 0, 0, 0};
        AdjustWindowRectEx(&BorderRect, WindowStyle, FALSE, WindowExStyle);
        X += BorderRect.left;
        Y += BorderRect.top;
        WindowWidth += BorderRect.right - BorderRect.left;
        WindowHeight += BorderRect.bottom - BorderRect.top;
    } else {
        // Borderless windows take their extended styles from the definition: layered for
        // per-window transparency, tool window when hidden from the taskbar, topmost, and
        // transparent when they accept no input.
        WindowExStyle = WS_EX_WINDOWEDGE;
        if (Definition->TransparencySupport == EWindowTransparency::PerWindow) WindowExStyle |= WS_EX_LAYERED;
        WindowExStyle |= Definition->ShowInTaskbar ? WS_EX_APPWINDOW : WS_EX_TOOLWINDOW;
        if (Definition->IsTopmostWindow) WindowExStyle |= WS_EX_TOPMOST;
        if (!Definition->AcceptsInput) WindowExStyle |= WS_EX_TRANSPARENT;
        WindowStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    }

    HWnd = CreateWindowExW(WindowExStyle, AppWindowClass, *Definition->Title, WindowStyle, X, Y, WindowWidth,
                           WindowHeight, InParent.IsValid() ? InParent->HWnd : nullptr, nullptr, InHInstance, nullptr);
    // The virtual size starts as the client size, so ReshapeWindow compares its adjusted size
    // against it.
    VirtualWidth = ClientWidth;
    VirtualHeight = ClientHeight;

    // The position and size asked for are the client area's.
    ReshapeWindow(int32(Definition->XPosition), int32(Definition->YPosition), ClientWidth, ClientHeight);

    // On failure only a message box is shown, and the rest of the setup, including drop-target
    // registration, is skipped.
    if (!HWnd) {
        MessageBoxW(nullptr, TEXT("Window Creation Failed!"), TEXT("Error!"), MB_ICONEXCLAMATION | MB_OK);
        return;
    }

    if (Definition->TransparencySupport == EWindowTransparency::PerWindow) SetOpacity(Definition->Opacity);

    if (!Definition->HasOSWindowBorder) {
        // Non-client rendering is turned off, so borderless windows draw no system frame.
        const DWORD RenderingPolicy = DWMNCRP_DISABLED;
        DwmSetWindowAttribute(HWnd, DWMWA_NCRENDERING_POLICY, &RenderingPolicy, sizeof(RenderingPolicy));
        const BOOL bAllowNCPaint = FALSE;
        DwmSetWindowAttribute(HWnd, DWMWA_ALLOW_NCPAINT, &bAllowNCPaint, sizeof(bAllowNCPaint));

        if (Definition->IsRegularWindow) {
            // The caption and buttons make the system treat the window as a regular one
            // (minimise, maximise, snapping); the window procedure takes the non-client area away.
            WindowStyle |= WS_CAPTION | WS_SYSMENU;
            if (Definition->SupportsMaximize) WindowStyle |= WS_MAXIMIZEBOX;
            if (Definition->SupportsMinimize) WindowStyle |= WS_MINIMIZEBOX;
            if (Definition->HasSizingFrame) WindowStyle |= WS_THICKFRAME;
            SetWindowLongW(HWnd, GWL_STYLE, LONG(WindowStyle));
            SetWindowPos(HWnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);

            // The region is sized from the definition, and SetWindowRgn takes over the new region
            // object.
            RegionWidth = int32(Definition->Width);
            RegionHeight = int32(Definition->Height);
            SetWindowRgn(HWnd, MakeWindowRegionObject(), FALSE);
        }
    }

    // Registration makes OLE take a reference on this object; Destroy uses that count to decide
    // whether to revoke.
    if (Definition->IsRegularWindow) RegisterDragDrop(HWnd, this);
}

HRGN FWindowsWindow::MakeWindowRegionObject() const {
    // The caller owns the returned region. Without an explicit size, the region is the full window
    // rectangle.
    if (RegionWidth == -1 || RegionHeight == -1) {
        RECT WindowRect{0, 0, 0, 0};
        GetWindowRect(HWnd, &WindowRect);
        return CreateRectRgn(0, 0, WindowRect.right - WindowRect.left, WindowRect.bottom - WindowRect.top);
    }
    if (IsMaximized()) {
        // A maximised window is inset by its border on each side. A 1920x1080 region with border 8
        // gives (8,8) to (1912,1072).
        const int32 Border = GetWindowBorderSize();
        return CreateRectRgn(Border, Border, RegionWidth - Border, RegionHeight - Border);
    }
    if (Definition->CornerRadius >= 1) {
        return CreateRoundRectRgn(0, 0, RegionWidth + 1, RegionHeight + 1, Definition->CornerRadius,
                                  Definition->CornerRadius);
    }
    return CreateRectRgn(0, 0, RegionWidth, RegionHeight);
}

// Takes client-area coordinates. Bordered windows are grown by the frame of their current styles.
void FWindowsWindow::ReshapeWindow(int32 NewX, int32 NewY, int32 NewWidth, int32 NewHeight) {
    WINDOWINFO WindowInfo{};
    WindowInfo.cbSize = sizeof(WindowInfo);
    GetWindowInfo(HWnd, &WindowInfo);

    if (Definition->HasOSWindowBorder) {
        RECT BorderRect{0, 0, 0, 0};
        AdjustWindowRectEx(&BorderRect, WindowInfo.dwStyle, FALSE, WindowInfo.dwExStyle);
        NewX += BorderRect.left;
        NewY += BorderRect.top;
        NewWidth += BorderRect.right - BorderRect.left;
        NewHeight += BorderRect.bottom - BorderRect.top;
    }

    // The change test uses the size after the border adjustment, against the last virtual size.
    const bool bSizeChanged = VirtualWidth != NewWidth || VirtualHeight != NewHeight;
    VirtualWidth = NewWidth;
    VirtualHeight = NewHeight;

    if (Definition->SizeWillChangeOften) {
        // The native window keeps its size while the UI shrinks it, up to the expected maximum;
        // the region hides the rest, so resizing costs no new native surface.
        const int32 CurrentWidth = WindowInfo.rcWindow.right - WindowInfo.rcWindow.left;
        const int32 CurrentHeight = WindowInfo.rcWindow.bottom - WindowInfo.rcWindow.top;
        const int32 MaxWidth = Definition->ExpectedMaxWidth == -1 ? CurrentWidth : Definition->ExpectedMaxWidth;
        const int32 MaxHeight = Definition->ExpectedMaxHeight == -1 ? CurrentHeight : Definition->ExpectedMaxHeight;
        // With current width 800, expected maximum 1024 and request 600, the result is max(600,
        // min(800,1024)) = 800. A maximum of -1 means the current size, so the window never
        // shrinks below it.
        NewWidth = std::max(NewWidth, std::min(CurrentWidth, MaxWidth));
        NewHeight = std::max(NewHeight, std::min(CurrentHeight, MaxHeight));
    }

    uint32 Flags = SWP_NOZORDER | SWP_NOACTIVATE;
    // In true fullscreen, SWP_NOSENDCHANGING stops WM_WINDOWPOSCHANGING from being sent.
    if (WindowMode == EWindowMode::Fullscreen) Flags |= SWP_NOSENDCHANGING;
    SetWindowPos(HWnd, nullptr, NewX, NewY, NewWidth, NewHeight, Flags);

    // Only windows whose size changes often get a new region, and only when the size actually
    // changed.
    if (Definition->SizeWillChangeOften && bSizeChanged) {
        RegionWidth = VirtualWidth;
        RegionHeight = VirtualHeight;
        SetWindowRgn(HWnd, MakeWindowRegionObject(), FALSE);
    }
}

bool FWindowsWindow::GetFullScreenInfo(int32& X, int32& Y, int32& Width, int32& Height) const {
    const bool bTrueFullscreen = WindowMode == EWindowMode::Fullscreen;
    RECT WindowRect{0, 0, 0, 0};
    GetWindowRect(HWnd, &WindowRect);
    // True fullscreen uses the primary monitor; other modes use the monitor nearest the window.
    // The method always returns true.
    const HMONITOR Monitor =
        bTrueFullscreen ? MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY) : MonitorFromRect(&WindowRect, MONITOR_DEFAULTTONEAREST);
    MONITORINFO MonitorInfo{};
    MonitorInfo.cbSize = sizeof(MONITORINFO);
    GetMonitorInfoW(Monitor, &MonitorInfo);
    X = MonitorInfo.rcMonitor.left;
    Y = MonitorInfo.rcMonitor.top;
    Width = MonitorInfo.rcMonitor.right - X;
    Height = MonitorInfo.rcMonitor.bottom - Y;
    return true;
}

void FWindowsWindow::MoveWindowTo(int32 X, int32 Y) {
    RECT WindowRect{0, 0, 0, 0};
    GetWindowRect(HWnd, &WindowRect);
    POINT ClientOrigin{0, 0};
    ClientToScreen(HWnd, &ClientOrigin);
    // The client area's corner lands on (X, Y).
    X -= ClientOrigin.x - WindowRect.left;
    Y -= ClientOrigin.y - WindowRect.top;
    ::MoveWindow(HWnd, X, Y, WindowRect.right - WindowRect.left, WindowRect.bottom - WindowRect.top, TRUE);
}

void FWindowsWindow::BringToFront(bool bForce) {
    // Regular windows are only restored or activated, never reordered; other windows are raised
    // above others, with topmost ones kept topmost.
    if (Definition->IsRegularWindow) {
        if (::IsIconic(HWnd)) ::ShowWindow(HWnd, SW_RESTORE);
        else ::SetActiveWindow(HWnd);
        return;
    }
    const HWND InsertAfter = Definition->IsTopmostWindow ? HWND_TOPMOST : HWND_TOP;
    UINT Flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOOWNERZORDER;
    // Without bForce the window is raised but not activated.
    if (!bForce) Flags |= SWP_NOACTIVATE;
    ::SetWindowPos(HWnd, InsertAfter, 0, 0, 0, 0, Flags);
}

void FWindowsWindow::ForceToFront() { ::SetForegroundWindow(HWnd); }

void FWindowsWindow::Destroy() {
    // Revokes only while OLE still holds a reference, meaning registration happened. The window is
    // destroyed either way.
    if (OLEReferenceCount.load() > 0 && ::IsWindow(HWnd)) RevokeDragDrop(HWnd);
    ::DestroyWindow(HWnd);
}

void FWindowsWindow::Minimize() { ::ShowWindow(HWnd, SW_MINIMIZE); }
void FWindowsWindow::Maximize() { ::ShowWindow(HWnd, SW_SHOWMAXIMIZED); }
void FWindowsWindow::Restore() { ::ShowWindow(HWnd, SW_RESTORE); }

void FWindowsWindow::Show() {
    if (bIsVisible) return;
    bIsVisible = true;
    // The window is activated only if it accepts input and asks to be activated when first shown.
    // Otherwise it is shown without activation.
    const bool bActivate = Definition->AcceptsInput && Definition->ActivateWhenFirstShown;
    ::ShowWindow(HWnd, bActivate ? SW_SHOW : SW_SHOWNA);
}

void FWindowsWindow::Hide() {
    if (!bIsVisible) return;
    bIsVisible = false;
    ::ShowWindow(HWnd, SW_HIDE);
}

void FWindowsWindow::SetWindowMode(EWindowMode::Type NewWindowMode) {
    auto Effective = [](EWindowMode::Type Mode) {
        return Mode == EWindowMode::WindowedMirror ? EWindowMode::Windowed : Mode;
    };
    // WindowedMirror counts as Windowed, so switching between them returns early and leaves
    // WindowMode unchanged.
    if (Effective(NewWindowMode) == Effective(WindowMode)) return;

    const uint32 FullscreenModeStyle = WS_POPUP;
    const uint32 WindowedModeStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    LONG WindowStyle = GetWindowLongW(HWnd, GWL_STYLE);

    if (NewWindowMode == EWindowMode::Fullscreen || NewWindowMode == EWindowMode::WindowedFullscreen) {
        const bool bTrueFullscreen = NewWindowMode == EWindowMode::Fullscreen;
        // The placement is saved so the windowed branch can restore it.
        PreFullscreenWindowPlacement.length = sizeof(WINDOWPLACEMENT);
        ::GetWindowPlacement(HWnd, &PreFullscreenWindowPlacement);

        WindowStyle &= ~LONG(WindowedModeStyle);
        WindowStyle |= LONG(FullscreenModeStyle);
        SetWindowLongW(HWnd, GWL_STYLE, WindowStyle);
        ::SetWindowPos(HWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        // Windowed fullscreen first leaves any maximised or minimised state, so the monitor-sized
        // reshape takes effect.
        if (!bTrueFullscreen) ::ShowWindow(HWnd, SW_RESTORE);

        RECT ClientRect{0, 0, 0, 0};
        GetClientRect(HWnd, &ClientRect);
        RECT WindowRect{0, 0, 0, 0};
        GetWindowRect(HWnd, &WindowRect);
        const HMONITOR Monitor = bTrueFullscreen ? MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY)
                                                 : MonitorFromRect(&WindowRect, MONITOR_DEFAULTTONEAREST);
        MONITORINFO MonitorInfo{};
        MonitorInfo.cbSize = sizeof(MONITORINFO);
        GetMonitorInfoW(Monitor, &MonitorInfo);
        const int32 MonitorWidth = MonitorInfo.rcMonitor.right - MonitorInfo.rcMonitor.left;
        const int32 MonitorHeight = MonitorInfo.rcMonitor.bottom - MonitorInfo.rcMonitor.top;
        // True fullscreen is capped by the current client size. A 1920x1080 monitor with a
        // 1280x720 client gives 1280x720, while windowed fullscreen takes the full 1920x1080.
        const int32 TargetWidth = bTrueFullscreen ? std::min(MonitorWidth, int32(ClientRect.right - ClientRect.left)) : MonitorWidth;
        const int32 TargetHeight =
            bTrueFullscreen ? std::min(MonitorHeight, int32(ClientRect.bottom - ClientRect.top)) : MonitorHeight;
        // The new mode is in force while reshaping, so a true fullscreen window is not told to
        // change its position.
        WindowMode = NewWindowMode;
        ReshapeWindow(MonitorInfo.rcMonitor.left, MonitorInfo.rcMonitor.top, TargetWidth, TargetHeight);
    } else {
        // Going back to windowed swaps the styles and reapplies the placement saved on entering
        // fullscreen.
        WindowStyle &= ~LONG(FullscreenModeStyle);
        WindowStyle |= LONG(WindowedModeStyle);
        SetWindowLongW(HWnd, GWL_STYLE, WindowStyle);
        ::SetWindowPos(HWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        ::SetWindowPlacement(HWnd, &PreFullscreenWindowPlacement);
    }
    WindowMode = NewWindowMode;
}

bool FWindowsWindow::IsMaximized() const { return ::IsZoomed(HWnd) != FALSE; }
bool FWindowsWindow::IsMinimized() const { return ::IsIconic(HWnd) != FALSE; }

bool FWindowsWindow::GetRestoredDimensions(int32& X, int32& Y, int32& Width, int32& Height) {
    WINDOWPLACEMENT Placement{};
    Placement.length = sizeof(WINDOWPLACEMENT);
    // rcNormalPosition is the restored rectangle, even while the window is minimised or maximised.
    // False is returned if the placement cannot be read.
    if (!::GetWindowPlacement(HWnd, &Placement)) return false;
    const RECT Restored = Placement.rcNormalPosition;
    X = Restored.left;
    Y = Restored.top;
    Width = Restored.right - Restored.left;
    Height = Restored.bottom - Restored.top;
    return true;
}

void FWindowsWindow::SetWindowFocus() {
    if (::GetFocus() != HWnd) ::SetFocus(HWnd);
}

void FWindowsWindow::SetOpacity(const float InOpacity) {
    // Opacity from 0 to 1 is scaled to 0 to 255. 0.5 gives 127, because the conversion to BYTE
    // truncates 127.5.
    SetLayeredWindowAttributes(HWnd, 0, BYTE(InOpacity * 255.0f), LWA_ALPHA);
}

void FWindowsWindow::Enable(bool bEnable) { ::EnableWindow(HWnd, bEnable ? TRUE : FALSE); }

bool FWindowsWindow::IsPointInWindow(int32 X, int32 Y) const {
    // The hit test uses the same region shape that clips the window, and the temporary region is
    // deleted afterwards.
    const HRGN Region = MakeWindowRegionObject();
    const bool bInside = PtInRegion(Region, X, Y) != FALSE;
    DeleteObject(Region);
    return bInside;
}

int32 FWindowsWindow::GetWindowBorderSize() const {
    WINDOWINFO WindowInfo{};
    WindowInfo.cbSize = sizeof(WindowInfo);
    GetWindowInfo(HWnd, &WindowInfo);
    return int32(WindowInfo.cxWindowBorders);
}

int32 FWindowsWindow::GetWindowTitleBarSize() const { return GetSystemMetrics(SM_CYCAPTION); }

bool FWindowsWindow::IsForegroundWindow() const { return ::GetForegroundWindow() == HWnd; }

void FWindowsWindow::SetText(const TCHAR* const Text) { SetWindowTextW(HWnd, Text); }

void FWindowsWindow::AdjustCachedSize(FVector2D& Size) const {
    // Windows whose size changes often report the virtual size, because the native window may be
    // larger. Others report the client rectangle.
    if (Definition.IsValid() && Definition->SizeWillChangeOften) {
        Size = FVector2D(float(VirtualWidth), float(VirtualHeight));
    } else if (HWnd) {
        RECT ClientRect{0, 0, 0, 0};
        ::GetClientRect(HWnd, &ClientRect);
        Size = FVector2D(float(ClientRect.right - ClientRect.left), float(ClientRect.bottom - ClientRect.top));
    }
}

// ---- Drop target ----

HRESULT FWindowsWindow::QueryInterface(REFIID Id, void** Object) {
    if (!Object) return E_POINTER;
    // A reference is added only for IUnknown and IDropTarget.
    if (Id == IID_IUnknown || Id == IID_IDropTarget) {
        AddRef();
        *Object = static_cast<IDropTarget*>(this);
        return S_OK;
    }
    *Object = nullptr;
    return E_NOINTERFACE;
}

ULONG FWindowsWindow::AddRef() { return ULONG(++OLEReferenceCount); }

// Release never deletes this object, which is held by shared references. The count only tells
// Destroy whether drag-drop is registered.
ULONG FWindowsWindow::Release() { return ULONG(--OLEReferenceCount); }

namespace WindowsWindowLocal {
// On the game thread a notification is delivered at once (its drop effect is answered);
// elsewhere it waits for the application's next tick and the effect is left as it was.
HRESULT RouteDragDrop(FWindowsApplication* Application, EDragDropOLEAction::Type Action, HWND HWnd,
                      const FDragDropOLEData& Data, DWORD KeyState, POINTL Point, DWORD* Effect) {
    // With no application, the notification is dropped and the effect is left as it was.
    if (!Application) return S_OK;
    if (IsOnGameThread()) {
        // A negative result leaves the effect unchanged.
        const int32 Result = Application->DeliverDragDropOperation(Action, HWnd, Data);
        // An enter with no data the UI can take leaves the effect unchanged.
        if (Effect && Action != EDragDropOLEAction::DragLeave && Result >= 0) *Effect = DWORD(Result);
        return S_OK;
    }
    // The deferred copy keeps the key state and cursor position, which the immediate path does not
    // pass on.
    FDeferredDragDropOperation Operation;
    Operation.Action = Action;
    Operation.HWnd = HWnd;
    Operation.OLEData = Data;
    Operation.KeyState = KeyState;
    Operation.CursorPosition = Point;
    Application->DeferDragDropOperation(Operation);
    return S_OK;
}
} // namespace WindowsWindowLocal

HRESULT FWindowsWindow::DragEnter(IDataObject* DataObject, DWORD KeyState, POINTL CursorPosition, DWORD* CursorEffect) {
    // Reading the dragged text or files out of the data object is the drag-and-drop reader's;
    // until it fills the data, an enter carries none.
    const FDragDropOLEData Data;
    return WindowsWindowLocal::RouteDragDrop(OwningApplication, EDragDropOLEAction::DragEnter, HWnd, Data, KeyState,
                                             CursorPosition, CursorEffect);
}

// Drag-over notifications carry no data.
HRESULT FWindowsWindow::DragOver(DWORD KeyState, POINTL CursorPosition, DWORD* CursorEffect) {
    return WindowsWindowLocal::RouteDragDrop(OwningApplication, EDragDropOLEAction::DragOver, HWnd, FDragDropOLEData(),
                                             KeyState, CursorPosition, CursorEffect);
}

// Leave has no effect pointer, so it never sets an effect.
HRESULT FWindowsWindow::DragLeave() {
    return WindowsWindowLocal::RouteDragDrop(OwningApplication, EDragDropOLEAction::DragLeave, HWnd, FDragDropOLEData(),
                                             0, POINTL{0, 0}, nullptr);
}

// Drop goes the same route as enter, with empty data.
HRESULT FWindowsWindow::Drop(IDataObject* DataObject, DWORD KeyState, POINTL CursorPosition, DWORD* CursorEffect) {
    const FDragDropOLEData Data;
    return WindowsWindowLocal::RouteDragDrop(OwningApplication, EDragDropOLEAction::Drop, HWnd, Data, KeyState,
                                             CursorPosition, CursorEffect);
}
