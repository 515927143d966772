// A native top-level window of the Windows application: created with the styles its definition
// asks for, moved and reshaped, switched between fullscreen, windowed fullscreen and windowed
// with its placement saved and restored, clipped by a region (rounded corners for windows that
// draw their own border), and an OLE drop target when it is a regular window. Game thread only,
// except the drop target's reference count (atomic) and its methods, which OLE may call on
// other threads.
#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/GenericWindow.h"
#include "Templates/SharedPointer.h"

#include "Win32Gdi.h"
#include "Win32Ole.h"
#include "Win32Window.h"

#include <atomic>

class FWindowsApplication;

class FWindowsWindow : public FGenericWindow, public IDropTarget {
public:
    // The class name of every window of the application.
    static const TCHAR AppWindowClass[];

    // An empty window: nothing exists on the system side until Initialize.
    static TSharedRef<FWindowsWindow> Make();
    ~FWindowsWindow();

    // Creates the native window for the definition, owned by the parent's window when given.
    // On failure a message box says so and the handle stays null.
    void Initialize(FWindowsApplication* const Application, const TSharedRef<FGenericWindowDefinition>& InDefinition,
                    HINSTANCE InHInstance, const TSharedPtr<FWindowsWindow>& InParent, const bool bShowImmediately);
    // A new region the caller owns: the window's clipping region for its stored region size.
    HRGN MakeWindowRegionObject() const;
    HWND GetHWnd() const { return HWnd; }
    // The region size the window procedure stores on WM_SIZE of a borderless regular window.
    void SetRegionSize(int32 Width, int32 Height) {
        RegionWidth = Width;
        RegionHeight = Height;
    }
    WINDOWPLACEMENT& GetPreParentMinimizedWindowPlacement() { return PreParentMinimizedWindowPlacement; }

    // ---- FGenericWindow ----
    virtual void ReshapeWindow(int32 X, int32 Y, int32 Width, int32 Height) override;
    virtual bool GetFullScreenInfo(int32& X, int32& Y, int32& Width, int32& Height) const override;
    virtual void MoveWindowTo(int32 X, int32 Y) override;
    virtual void BringToFront(bool bForce = false) override;
    virtual void ForceToFront() override;
    virtual void Destroy() override;
    virtual void Minimize() override;
    virtual void Maximize() override;
    virtual void Restore() override;
    virtual void Show() override;
    virtual void Hide() override;
    virtual void SetWindowMode(EWindowMode::Type InNewWindowMode) override;
    virtual EWindowMode::Type GetWindowMode() const override { return WindowMode; }
    virtual bool IsMaximized() const override;
    virtual bool IsMinimized() const override;
    virtual bool IsVisible() const override { return bIsVisible; }
    virtual bool GetRestoredDimensions(int32& X, int32& Y, int32& Width, int32& Height) override;
    virtual void SetWindowFocus() override;
    virtual void SetOpacity(const float InOpacity) override;
    virtual void Enable(bool bEnable) override;
    virtual bool IsPointInWindow(int32 X, int32 Y) const override;
    virtual int32 GetWindowBorderSize() const override;
    virtual int32 GetWindowTitleBarSize() const override;
    virtual void* GetOSWindowHandle() const override { return HWnd; }
    virtual bool IsForegroundWindow() const override;
    virtual void SetText(const TCHAR* const Text) override;
    virtual const FGenericWindowDefinition& GetDefinition() const override { return *Definition; }
    virtual void AdjustCachedSize(FVector2D& Size) const override;

    // ---- IDropTarget (the window's lifetime is its shared references', never this count) ----
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Id, void** Object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* DataObject, DWORD KeyState, POINTL CursorPosition,
                                        DWORD* CursorEffect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD KeyState, POINTL CursorPosition, DWORD* CursorEffect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* DataObject, DWORD KeyState, POINTL CursorPosition,
                                   DWORD* CursorEffect) override;

private:
    FWindowsWindow();

    FWindowsApplication* OwningApplication = nullptr;
    HWND HWnd = nullptr;
    // The size the clipping region is cut to; -1 until the first region is made.
    int32 RegionWidth = -1;
    int32 RegionHeight = -1;
    EWindowMode::Type WindowMode = EWindowMode::Windowed;
    std::atomic<int32> OLEReferenceCount{0};
    WINDOWPLACEMENT PreFullscreenWindowPlacement;
    WINDOWPLACEMENT PreParentMinimizedWindowPlacement;
    // The size the UI asked for last; the native window may be larger (SizeWillChangeOften).
    int32 VirtualWidth = 0;
    int32 VirtualHeight = 0;
    bool bIsVisible = false;
};
