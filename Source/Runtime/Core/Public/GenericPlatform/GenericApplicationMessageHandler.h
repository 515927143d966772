// The interface through which the platform application reports input and window events to the
// UI application, and the small types of its operations. The UI application installs its own
// handler; until then a handler that refuses all input and ignores every notification stands in.
// Every operation is called on the game thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Templates/SharedPointer.h"

class FGenericWindow;

// Gamepad axes and buttons, as the gamepad layers report them.
namespace EControllerButton {
enum Type : int32 {
    LeftAnalogY = 0,
    LeftAnalogX,
    RightAnalogY,
    RightAnalogX,
    LeftTriggerAnalog,
    RightTriggerAnalog,
    FaceButtonBottom,
    FaceButtonRight,
    FaceButtonLeft,
    FaceButtonTop,
    LeftShoulder,
    RightShoulder,
    SpecialLeft,
    SpecialRight,
    LeftThumb,
    RightThumb,
    LeftTriggerThreshold,
    RightTriggerThreshold,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
    LeftStickUp,
    LeftStickDown,
    LeftStickLeft,
    LeftStickRight,
    RightStickUp,
    RightStickDown,
    RightStickLeft,
    RightStickRight,
};
}

// Mouse buttons: 0 left, 1 middle, 2 right, 3 first thumb button, 4 second thumb button.
namespace EMouseButtons {
enum Type : int32 { Left = 0, Middle, Right, Thumb01, Thumb02, Invalid };
}

namespace EWindowActivation {
enum Type : int32 { Activate = 0, ActivateByMouse, Deactivate };
}

namespace EWindowAction {
enum Type : int32 { ClickedNonClientArea = 1, Maximize = 2, Restore = 3 };
}

// The zones of a window, for hit tests of windows that draw their own border; the order is the
// hit-test table's index.
namespace EWindowZone {
enum Type : int32 {
    NotInWindow = 0,
    TopLeftBorder,
    TopBorder,
    TopRightBorder,
    LeftBorder,
    ClientArea,
    RightBorder,
    BottomLeftBorder,
    BottomBorder,
    BottomRightBorder,
    TitleBar,
    MinimizeButton,
    MaximizeButton,
    CloseButton,
    SysMenu,
};
}

// Drop effects, with the values of the system's drag-and-drop.
namespace EDropEffect {
enum Type : int32 { None = 0, Copy = 1, Move = 2, Link = 4 };
}

// A float that is either set or not, stored as the set-flag then the value.
struct FOptionalSize {
    bool bIsSet = false;
    float Size = 0.0f;

    FOptionalSize() = default;
    FOptionalSize(float InSize) : bIsSet(true), Size(InSize) {}
    bool IsSet() const { return bIsSet; }
    float Get(float Default) const { return bIsSet ? Size : Default; }
};

// Optional minimum and maximum client sizes of a window.
struct FWindowSizeLimits {
    FOptionalSize MinWidth;
    FOptionalSize MinHeight;
    FOptionalSize MaxWidth;
    FOptionalSize MaxHeight;

    FWindowSizeLimits& SetMinWidth(float Value) { MinWidth = Value; return *this; }
    FWindowSizeLimits& SetMinHeight(float Value) { MinHeight = Value; return *this; }
    FWindowSizeLimits& SetMaxWidth(float Value) { MaxWidth = Value; return *this; }
    FWindowSizeLimits& SetMaxHeight(float Value) { MaxHeight = Value; return *this; }
};

// The handler the platform layer reports to. The boolean results of the input operations say
// whether the UI handled the event; the platform layer does not use them. The defaults are
// those of the stand-in handler: queries answer false (OnBeginReshaping and OnWindowAction:
// true), notifications do nothing, drop operations answer no effect.
class FApplicationMessageHandler {
public:
    virtual ~FApplicationMessageHandler() = default;

    // False makes the platform layer drop input messages for that window.
    virtual bool ShouldProcessUserInput(const TSharedPtr<FGenericWindow>& PlatformWindow) const { return false; }
    virtual bool OnKeyChar(const TCHAR Character, const bool IsRepeat) { return false; }
    virtual bool OnKeyDown(const int32 KeyCode, const uint32 CharacterCode, const bool IsRepeat) { return false; }
    virtual bool OnKeyUp(const int32 KeyCode, const uint32 CharacterCode, const bool IsRepeat) { return false; }
    virtual bool OnMouseDown(const TSharedPtr<FGenericWindow>& Window, const EMouseButtons::Type Button) { return false; }
    virtual bool OnMouseUp(const EMouseButtons::Type Button) { return false; }
    virtual bool OnMouseDoubleClick(const TSharedPtr<FGenericWindow>& Window, const EMouseButtons::Type Button) {
        return false;
    }
    // Delta in notches: one notch of the wheel is 1.0.
    virtual bool OnMouseWheel(const float Delta) { return false; }
    virtual bool OnMouseMove() { return false; }
    virtual bool OnRawMouseMove(const int32 X, const int32 Y) { return false; }
    virtual bool OnCursorSet() { return false; }
    virtual bool OnControllerAnalog(EControllerButton::Type Axis, int32 ControllerId, float AnalogValue) { return false; }
    virtual bool OnControllerButtonPressed(EControllerButton::Type Button, int32 ControllerId, bool IsRepeat) {
        return false;
    }
    virtual bool OnControllerButtonReleased(EControllerButton::Type Button, int32 ControllerId, bool IsRepeat) {
        return false;
    }
    // Gestures, touches and motion: other platforms report them; this one never does.
    virtual void OnBeginGesture() {}
    virtual bool OnTouchGesture() { return false; }
    virtual void OnEndGesture() {}
    virtual bool OnTouchStarted() { return false; }
    virtual bool OnTouchMoved() { return false; }
    virtual bool OnTouchEnded() { return false; }
    virtual bool OnMotionDetected() { return false; }
    virtual bool OnSizeChanged(const TSharedRef<FGenericWindow>& Window, const int32 Width, const int32 Height,
                               bool bWasMinimized = false) {
        return false;
    }
    virtual void OnPaint(const TSharedRef<FGenericWindow>& Window) {}
    virtual FWindowSizeLimits GetSizeLimitsForWindow(const TSharedRef<FGenericWindow>& Window) const {
        return FWindowSizeLimits();
    }
    virtual void OnResizingWindow(const TSharedRef<FGenericWindow>& Window) {}
    virtual bool OnBeginReshaping(const TSharedRef<FGenericWindow>& Window) { return true; }
    virtual void OnFinishedReshaping(const TSharedRef<FGenericWindow>& Window) {}
    virtual void OnMovedWindow(const TSharedRef<FGenericWindow>& Window, const int32 X, const int32 Y) {}
    virtual bool OnWindowActivationChanged(const TSharedRef<FGenericWindow>& Window,
                                           const EWindowActivation::Type ActivationType) {
        return false;
    }
    virtual bool OnApplicationActivationChanged(const bool IsActive) { return false; }
    virtual bool OnConvertibleModeChanged() { return false; }
    // X and Y relative to the window.
    virtual EWindowZone::Type GetWindowZoneAtPoint(const TSharedRef<FGenericWindow>& Window, const int32 X,
                                                    const int32 Y) {
        return EWindowZone::NotInWindow;
    }
    virtual void OnWindowClose(const TSharedRef<FGenericWindow>& Window) {}
    virtual EDropEffect::Type OnDragEnterText(const TSharedRef<FGenericWindow>& Window, const FString& Text) {
        return EDropEffect::None;
    }
    virtual EDropEffect::Type OnDragEnterFiles(const TSharedRef<FGenericWindow>& Window, const TArray<FString>& Files) {
        return EDropEffect::None;
    }
    virtual EDropEffect::Type OnDragOver(const TSharedPtr<FGenericWindow> Window) { return EDropEffect::None; }
    virtual void OnDragLeave(const TSharedPtr<FGenericWindow> Window) {}
    virtual EDropEffect::Type OnDragDrop(const TSharedPtr<FGenericWindow> Window) { return EDropEffect::None; }
    // True lets the system carry the action out.
    virtual bool OnWindowAction(const TSharedRef<FGenericWindow>& Window, const EWindowAction::Type InActionType) {
        return true;
    }
};
