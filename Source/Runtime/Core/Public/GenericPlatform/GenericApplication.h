// The platform application: the object that owns the native windows, the cursor and the input
// devices, and reports what happens to them to the UI's message handler. This header holds the
// platform-independent application (every operation a default) and the types its operations
// use: the desktop description, the modifier keys, force feedback and external input devices.
// Game thread only, unless a comment says otherwise.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Delegates/MulticastDelegate.h"
#include "Features/IModularFeature.h"
#include "GenericPlatform/GenericApplicationMessageHandler.h"
#include "GenericPlatform/GenericWindow.h"
#include "GenericPlatform/ICursor.h"
#include "Math/Vector2D.h"
#include "Templates/SharedPointer.h"

// A rectangle of desktop pixels: left, top, right, bottom.
struct FPlatformRect {
    int32 Left = 0;
    int32 Top = 0;
    int32 Right = 0;
    int32 Bottom = 0;

    FPlatformRect() = default;
    FPlatformRect(int32 InLeft, int32 InTop, int32 InRight, int32 InBottom)
        : Left(InLeft), Top(InTop), Right(InRight), Bottom(InBottom) {}
    bool operator==(const FPlatformRect& Other) const {
        return Left == Other.Left && Top == Other.Top && Right == Other.Right && Bottom == Other.Bottom;
    }
};

// One monitor of the desktop.
struct FMonitorInfo {
    // The monitor's hardware id (for example ABC1234).
    FString Name;
    // The monitor's device id.
    FString ID;
    int32 NativeWidth = 0;
    int32 NativeHeight = 0;
    bool bIsPrimary = false;
};

// The desktop as the UI places windows on it.
struct FDisplayMetrics {
    int32 PrimaryDisplayWidth = 0;
    int32 PrimaryDisplayHeight = 0;
    TArray<FMonitorInfo> MonitorInfo;
    FPlatformRect PrimaryDisplayWorkAreaRect;
    FPlatformRect VirtualDisplayRect;
    // Always zero on this platform.
    FVector2D TitleSafePaddingSize;
    FVector2D ActionSafePaddingSize;

    // Fills OutDisplayMetrics from the system's description of the desktop now (the platform's
    // implementation). Monitors whose native size cannot be read are left out.
    static void Query(FDisplayMetrics& OutDisplayMetrics);
};

// The modifier keys held at the last tick.
class FModifierKeysState {
public:
    FModifierKeysState() = default;
    FModifierKeysState(bool bInLeftShift, bool bInRightShift, bool bInLeftControl, bool bInRightControl, bool bInLeftAlt,
                       bool bInRightAlt, bool bInLeftCommand, bool bInRightCommand, bool bInCapsLocked)
        : bIsLeftShiftDown(bInLeftShift), bIsRightShiftDown(bInRightShift), bIsLeftControlDown(bInLeftControl),
          bIsRightControlDown(bInRightControl), bIsLeftAltDown(bInLeftAlt), bIsRightAltDown(bInRightAlt),
          bIsLeftCommandDown(bInLeftCommand), bIsRightCommandDown(bInRightCommand), bAreCapsLocked(bInCapsLocked) {}

    bool IsShiftDown() const { return bIsLeftShiftDown || bIsRightShiftDown; }
    bool IsLeftShiftDown() const { return bIsLeftShiftDown; }
    bool IsRightShiftDown() const { return bIsRightShiftDown; }
    bool IsControlDown() const { return bIsLeftControlDown || bIsRightControlDown; }
    bool IsLeftControlDown() const { return bIsLeftControlDown; }
    bool IsRightControlDown() const { return bIsRightControlDown; }
    bool IsAltDown() const { return bIsLeftAltDown || bIsRightAltDown; }
    bool IsLeftAltDown() const { return bIsLeftAltDown; }
    bool IsRightAltDown() const { return bIsRightAltDown; }
    bool IsCommandDown() const { return bIsLeftCommandDown || bIsRightCommandDown; }
    bool AreCapsLocked() const { return bAreCapsLocked; }

private:
    bool bIsLeftShiftDown = false;
    bool bIsRightShiftDown = false;
    bool bIsLeftControlDown = false;
    bool bIsRightControlDown = false;
    bool bIsLeftAltDown = false;
    bool bIsRightAltDown = false;
    bool bIsLeftCommandDown = false;
    bool bIsRightCommandDown = false;
    bool bAreCapsLocked = false;
};

// The four rumble channels of a gamepad, 0 to 1.
namespace EForceFeedbackChannelType {
enum Type : int32 { LEFT_LARGE = 0, LEFT_SMALL, RIGHT_LARGE, RIGHT_SMALL };
}
struct FForceFeedbackValues {
    float LeftLarge = 0.0f;
    float LeftSmall = 0.0f;
    float RightLarge = 0.0f;
    float RightSmall = 0.0f;
};

// Where gamepad rumble values go.
class IForceFeedbackSystem {
public:
    virtual ~IForceFeedbackSystem() = default;
    virtual void SetChannelValue(int32 ControllerId, EForceFeedbackChannelType::Type ChannelType, float Value) = 0;
    // ControllerId must be 0 to 3.
    virtual void SetChannelValues(int32 ControllerId, const FForceFeedbackValues& Values) = 0;
};

// An input device another module contributes: ticked and asked for its events once per poll.
class IInputDevice {
public:
    virtual ~IInputDevice() = default;
    virtual void Tick(float DeltaTime) = 0;
    // Reports the device's events to the message handler.
    virtual void SendControllerEvents() = 0;
    virtual void SetMessageHandler(const TSharedRef<FApplicationMessageHandler>& InMessageHandler) = 0;
    // Not called by the platform application; a device may run a console command here.
    virtual bool Exec(const TCHAR* Cmd) = 0;
    virtual void SetChannelValue(int32 ControllerId, EForceFeedbackChannelType::Type ChannelType, float Value) = 0;
    virtual void SetChannelValues(int32 ControllerId, const FForceFeedbackValues& Values) = 0;
};

// What a module registers under the modular feature "InputDevice" to contribute devices.
class IInputDeviceModule : public IModularFeature {
public:
    // The feature name the platform application looks for.
    static const TCHAR* GetModularFeatureName() { return TEXT("InputDevice"); }
    virtual TSharedPtr<IInputDevice> CreateInputDevice(const TSharedRef<FApplicationMessageHandler>& InMessageHandler) = 0;
};

// Broadcast when the desktop changes, with its new description.
using FOnDisplayMetricsChanged = TMulticastDelegate<void(const FDisplayMetrics&)>;

class ITextInputMethodSystem;

// The platform-independent application. Every operation is a default that the platform's
// application overrides; see each for its answer.
class FGenericApplication {
public:
    explicit FGenericApplication(const TSharedPtr<ICursor>& InCursor);
    virtual ~FGenericApplication() = default;

    // Stores the handler (the UI application's).
    virtual void SetMessageHandler(const TSharedRef<FApplicationMessageHandler>& InMessageHandler);
    virtual void PollGameDeviceState(const float TimeDelta) {}
    virtual void PumpMessages(const float TimeDelta) {}
    virtual void ProcessDeferredEvents(const float TimeDelta) {}
    virtual void Tick(const float TimeDelta) {}
    // A new window with no definition.
    virtual TSharedRef<FGenericWindow> MakeWindow();
    virtual void InitializeWindow(const TSharedRef<FGenericWindow>& Window,
                                  const TSharedRef<FGenericWindowDefinition>& InDefinition,
                                  const TSharedPtr<FGenericWindow>& InParent, const bool bShowImmediately) {}
    virtual void SetCapture(const TSharedPtr<FGenericWindow>& InWindow) {}
    // The native handle of the capture window, or null.
    virtual void* GetCapture() const { return nullptr; }
    virtual FModifierKeysState GetModifierKeys() const { return FModifierKeysState(); }
    virtual bool IsCursorDirectlyOverOwnWindow() const { return true; }
    virtual void SetHighPrecisionMouseMode(const bool Enable, const TSharedPtr<FGenericWindow>& InWindow) {}
    virtual bool IsUsingHighPrecisionMouseMode() const { return false; }
    virtual bool IsUsingTrackpad() const { return false; }
    virtual bool IsMouseAttached() const { return true; }
    virtual FPlatformRect GetWorkArea(const FPlatformRect& CurrentWindow) const { return FPlatformRect(); }
    virtual bool TryCalculatePopupWindowPosition() const { return false; }
    virtual void GetInitialDisplayMetrics(FDisplayMetrics& OutDisplayMetrics) const {
        FDisplayMetrics::Query(OutDisplayMetrics);
    }
    virtual bool IsWindows8OrNewer() const { return false; }
    virtual EWindowTransparency::Type GetWindowTransparencySupport() const { return EWindowTransparency::None; }
    virtual void DestroyApplication() {}
    virtual IForceFeedbackSystem* GetForceFeedbackSystem() { return nullptr; }
    virtual IForceFeedbackSystem* DEPRECATED_GetForceFeedbackSystem() { return nullptr; }
    virtual IForceFeedbackSystem* GetHapticDevice() { return nullptr; }
    // May be null.
    virtual TSharedPtr<ITextInputMethodSystem> GetTextInputMethodSystem() { return nullptr; }
    virtual void SendAnalytics() {}
    virtual bool SupportsSystemHelp() const { return false; }
    virtual void ShowSystemHelp() {}
    virtual bool ApplicationLicenseValid() const { return true; }

    const TSharedPtr<ICursor> Cursor;

    TSharedRef<FApplicationMessageHandler> GetMessageHandler() const { return MessageHandler; }
    FOnDisplayMetricsChanged& OnDisplayMetricsChanged() { return OnDisplayMetricsChangedEvent; }

protected:
    TSharedRef<FApplicationMessageHandler> MessageHandler;
    FOnDisplayMetricsChanged OnDisplayMetricsChangedEvent;
};
