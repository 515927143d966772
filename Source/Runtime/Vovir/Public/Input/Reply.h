// FVovirReply: a widget's answer to an input event: whether it handled the event, and requests
// that the UI application carries out as soon as the handler returns (mouse capture and its
// release, cursor lock, high-precision mouse, cursor placement, keyboard focus). Widgets are held
// weakly: a request for a widget that is gone by then does nothing.
#pragma once

#include "CoreTypes.h"
#include "Input/FocusCause.h"
#include "Templates/SharedPointer.h"

class SWidget;

class FVovirReply {
public:
    static FVovirReply Handled() { return FVovirReply(true); }
    static FVovirReply Unhandled() { return FVovirReply(false); }

    bool IsEventHandled() const { return bIsHandled; }

    // Captured: every pointer event goes to the widget until the capture is released.
    FVovirReply& CaptureMouse(const TSharedRef<SWidget>& Widget) {
        MouseCaptor = Widget;
        return *this;
    }
    // Capture with raw mouse motion: the platform reports movement instead of positions, so the
    // cursor's screen edge does not stop it.
    FVovirReply& CaptureMouseHighPrecision(const TSharedRef<SWidget>& Widget) {
        MouseCaptor = Widget;
        bUseHighPrecisionMouse = true;
        return *this;
    }
    FVovirReply& ReleaseMouseCapture() {
        MouseCaptor.Reset();
        bUseHighPrecisionMouse = false;
        bReleaseMouseCapture = true;
        return *this;
    }
    // Keeps the cursor within the widget's rectangle.
    FVovirReply& LockMouseTo(const TSharedRef<SWidget>& Widget) {
        MouseLockWidget = Widget;
        bReleaseMouseLock = false;
        return *this;
    }
    FVovirReply& ReleaseMouseLock() {
        MouseLockWidget.Reset();
        bReleaseMouseLock = true;
        return *this;
    }
    FVovirReply& SetUserFocus(const TSharedRef<SWidget>& Widget, EFocusCause Cause, bool bInAllUsers) {
        FocusRecipient = Widget;
        FocusCause = Cause;
        bSetUserFocus = true;
        bReleaseUserFocus = false;
        bAllUsers = bInAllUsers;
        return *this;
    }
    FVovirReply& ClearUserFocus(EFocusCause Cause, bool bInAllUsers) {
        FocusRecipient.Reset();
        FocusCause = Cause;
        bReleaseUserFocus = true;
        bSetUserFocus = false;
        bAllUsers = bInAllUsers;
        return *this;
    }
    // Moves the cursor to the screen position.
    FVovirReply& SetMousePos(int32 X, int32 Y) {
        bHasRequestedMousePos = true;
        RequestedMouseX = X;
        RequestedMouseY = Y;
        return *this;
    }
    // Marks a reply as one that a preceding button press may turn into a drag; the application
    // does not read it.
    FVovirReply& SetPreventThrottling(bool bInPrevent) {
        bPreventThrottling = bInPrevent;
        return *this;
    }

    TSharedPtr<SWidget> GetMouseCaptor() const { return MouseCaptor.Pin(); }
    bool HasMouseCapture() const { return MouseCaptor.IsValid(); }
    bool ShouldUseHighPrecisionMouse() const { return bUseHighPrecisionMouse; }
    bool ShouldReleaseMouse() const { return bReleaseMouseCapture; }
    TSharedPtr<SWidget> GetMouseLockWidget() const { return MouseLockWidget.Pin(); }
    bool HasMouseLock() const { return MouseLockWidget.IsValid(); }
    bool ShouldReleaseMouseLock() const { return bReleaseMouseLock; }
    TSharedPtr<SWidget> GetUserFocusRecipient() const { return FocusRecipient.Pin(); }
    bool ShouldSetUserFocus() const { return bSetUserFocus; }
    bool ShouldReleaseUserFocus() const { return bReleaseUserFocus; }
    bool AffectsAllUsers() const { return bAllUsers; }
    EFocusCause GetFocusCause() const { return FocusCause; }
    bool HasRequestedMousePos() const { return bHasRequestedMousePos; }
    int32 GetRequestedMouseX() const { return RequestedMouseX; }
    int32 GetRequestedMouseY() const { return RequestedMouseY; }
    bool PreventsThrottling() const { return bPreventThrottling; }

private:
    explicit FVovirReply(bool bInHandled) : bIsHandled(bInHandled) {}

    TWeakPtr<SWidget> MouseCaptor;
    TWeakPtr<SWidget> FocusRecipient;
    TWeakPtr<SWidget> MouseLockWidget;
    int32 RequestedMouseX = 0;
    int32 RequestedMouseY = 0;
    EFocusCause FocusCause = EFocusCause::SetDirectly;
    bool bIsHandled = false;
    bool bHasRequestedMousePos = false;
    bool bReleaseMouseCapture = false;
    bool bSetUserFocus = false;
    bool bReleaseUserFocus = false;
    bool bAllUsers = false;
    bool bReleaseMouseLock = false;
    bool bUseHighPrecisionMouse = false;
    bool bPreventThrottling = false;
};
