// A native window of the platform application, as the UI drives it. This platform-independent
// window does nothing (its queries answer as a window that is always there and maximised); the
// platform's window overrides every operation. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/GenericWindowDefinition.h"
#include "GenericPlatform/WindowMode.h"
#include "Templates/SharedPointer.h"


class FGenericWindow {
public:
    FGenericWindow() = default;
    virtual ~FGenericWindow() = default;

    virtual void ReshapeWindow(int32 X, int32 Y, int32 Width, int32 Height) {}
    // The rectangle of the monitor that holds the window. Not expected here (fatal).
    virtual bool GetFullScreenInfo(int32& X, int32& Y, int32& Width, int32& Height) const;
    virtual void MoveWindowTo(int32 X, int32 Y) {}
    virtual void BringToFront(bool bForce = false) {}
    virtual void ForceToFront() {}
    virtual void Destroy() {}
    virtual void Minimize() {}
    virtual void Maximize() {}
    virtual void Restore() {}
    virtual void Show() {}
    virtual void Hide() {}
    virtual void SetWindowMode(EWindowMode::Type InNewWindowMode) {}
    virtual EWindowMode::Type GetWindowMode() const { return EWindowMode::Windowed; }
    virtual bool IsMaximized() const { return true; }
    virtual bool IsMinimized() const { return false; }
    virtual bool IsVisible() const { return true; }
    // The restored rectangle. Not expected here (fatal).
    virtual bool GetRestoredDimensions(int32& X, int32& Y, int32& Width, int32& Height);
    virtual void SetWindowFocus() {}
    virtual void SetOpacity(const float InOpacity) {}
    virtual void Enable(bool bEnable) {}
    virtual bool IsPointInWindow(int32 X, int32 Y) const { return true; }
    virtual int32 GetWindowBorderSize() const { return 0; }
    virtual int32 GetWindowTitleBarSize() const { return 0; }
    // The native handle (an HWND on this platform), null before creation.
    virtual void* GetOSWindowHandle() const { return nullptr; }
    virtual bool IsForegroundWindow() const { return true; }
    virtual void SetText(const TCHAR* const Text) {}
    // Fatal when the window was made without a definition.
    virtual const FGenericWindowDefinition& GetDefinition() const;
    virtual void AdjustCachedSize(struct FVector2D& Size) const {}

protected:
    // Null only for a window made by the platform-independent application.
    TSharedPtr<FGenericWindowDefinition> Definition;
};
