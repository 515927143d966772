// The Windows platform application: the one object per process that registers the window
// class, owns the native windows, the cursor and the input devices, pumps the message queue and
// turns window messages into calls of the UI's message handler, at once or deferred to the next
// tick. Everything runs on the game thread (the thread that made the application) unless a
// comment says otherwise; its arrays are not locked.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "GenericPlatform/GenericApplication.h"
#include "HAL/CriticalSection.h"
#include "Templates/SharedPointer.h"

#include "Win32Ole.h"
#include "Win32User.h"
#include "Win32Window.h"

class FWindowsWindow;
class FWindowsCursor;
class FXInputInterface;
class FWindowsTextInputMethodSystem;
class IConsoleVariable;

// Other modules' handlers of window messages the application does not handle itself.
class IWindowsMessageProcessor {
public:
    virtual ~IWindowsMessageProcessor() = default;
    // True when the processor consumed the message; OutResult is then the window procedure's
    // result.
    virtual bool ProcessMessage(HWND hwnd, uint32 msg, WPARAM wParam, LPARAM lParam, int32& OutResult) = 0;
};

// One window message queued until the next ProcessDeferredEvents.
struct FDeferredWindowsMessage {
    TWeakPtr<FWindowsWindow> NativeWindow;
    HWND hWND = nullptr;
    uint32 Message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // The relative motion of a raw mouse event, else 0.
    int32 X = 0;
    int32 Y = 0;
    // 1 when the raw mouse data were absolute, else 0.
    uint32 RawInputFlags = 0;
};

// The data of a drag from another program: text or a list of files.
struct FDragDropOLEData {
    FString OLEText;
    TArray<FString> OLEFiles;
    // 0 none, 1 text, 2 files.
    int32 Type = 0;
};

namespace EDragDropOLEAction {
enum Type : int32 { DragEnter = 0, DragOver = 1, DragLeave = 2, Drop = 3 };
}

// A drag-and-drop notification that arrived on another thread, delivered at the end of the next
// ProcessDeferredEvents.
struct FDeferredDragDropOperation {
    EDragDropOLEAction::Type Action = EDragDropOLEAction::DragEnter;
    HWND HWnd = nullptr;
    // Empty for over and leave.
    FDragDropOLEData OLEData;
    uint32 KeyState = 0;
    POINTL CursorPosition{0, 0};
};

// The window message the application queues for raw mouse input.
inline constexpr uint32 WM_DEFERRED_RAW_INPUT = 255;

class FWindowsApplication : public FGenericApplication, public IForceFeedbackSystem {
public:
    // Made by CreateWindowsApplication.
    FWindowsApplication(HINSTANCE HInstance, HICON IconHandle);
    virtual ~FWindowsApplication();

    // ---- The application interface ----
    virtual void SetMessageHandler(const TSharedRef<FApplicationMessageHandler>& InMessageHandler) override;
    virtual void PollGameDeviceState(const float TimeDelta) override;
    // Removes and dispatches every message of the calling thread's queue.
    virtual void PumpMessages(const float TimeDelta) override;
    // Delivers the queued messages and drag-and-drop notifications.
    virtual void ProcessDeferredEvents(const float TimeDelta) override;
    // Refreshes the modifier key state.
    virtual void Tick(const float TimeDelta) override;
    virtual TSharedRef<FGenericWindow> MakeWindow() override;
    virtual void InitializeWindow(const TSharedRef<FGenericWindow>& Window,
                                  const TSharedRef<FGenericWindowDefinition>& InDefinition,
                                  const TSharedPtr<FGenericWindow>& InParent, const bool bShowImmediately) override;
    virtual void SetCapture(const TSharedPtr<FGenericWindow>& InWindow) override;
    virtual void* GetCapture() const override;
    virtual FModifierKeysState GetModifierKeys() const override;
    virtual bool IsCursorDirectlyOverOwnWindow() const override;
    virtual void SetHighPrecisionMouseMode(const bool Enable, const TSharedPtr<FGenericWindow>& InWindow) override;
    virtual bool IsUsingHighPrecisionMouseMode() const override { return bUsingHighPrecisionMouseInput; }
    virtual bool IsUsingTrackpad() const override { return false; }
    virtual bool IsMouseAttached() const override { return bIsMouseAttached; }
    virtual FPlatformRect GetWorkArea(const FPlatformRect& CurrentWindow) const override;
    virtual bool TryCalculatePopupWindowPosition() const override { return false; }
    virtual void GetInitialDisplayMetrics(FDisplayMetrics& OutDisplayMetrics) const override;
    virtual bool IsWindows8OrNewer() const override;
    virtual EWindowTransparency::Type GetWindowTransparencySupport() const override {
        return EWindowTransparency::PerWindow;
    }
    // Restores the accessibility settings, empties their ini section and releases the taskbar.
    virtual void DestroyApplication() override;
    virtual IForceFeedbackSystem* GetForceFeedbackSystem() override { return this; }
    virtual IForceFeedbackSystem* DEPRECATED_GetForceFeedbackSystem() override { return this; }
    virtual IForceFeedbackSystem* GetHapticDevice() override { return this; }
    virtual TSharedPtr<ITextInputMethodSystem> GetTextInputMethodSystem() override;
    // The system's text input method system of this application; null when it did not start.
    TSharedPtr<FWindowsTextInputMethodSystem> GetWindowsTextInputMethodSystem() const { return TextInputMethodSystem; }

    // Acts on the one application (nothing before it exists). Adds once; removing an absent
    // processor changes nothing. Processors are not owned.
    static void AddMessageProcessor(IWindowsMessageProcessor& InProcessor);
    static void RemoveMessageProcessor(IWindowsMessageProcessor& InProcessor);
    // Adds a valid device.
    void AddExternalInputDevice(TSharedPtr<IInputDevice> InputDevice);

    // ---- Force feedback ----
    virtual void SetChannelValue(int32 ControllerId, EForceFeedbackChannelType::Type ChannelType, float Value) override;
    virtual void SetChannelValues(int32 ControllerId, const FForceFeedbackValues& Values) override;

    // ---- Window procedure ----
    // The window procedure proper (see WindowProcedure).
    int32 ProcessMessage(HWND hwnd, uint32 msg, WPARAM wParam, LPARAM lParam);
    // Queues the message while the engine pumps outside its main loop and deferral is allowed;
    // else processes it at once.
    void DeferMessage(TSharedPtr<FWindowsWindow>& NativeWindow, HWND InHWnd, uint32 InMessage, WPARAM InWParam,
                      LPARAM InLParam, int32 MouseX = 0, int32 MouseY = 0, uint32 RawInputFlags = 0);
    // Messages the UI's refusal of input for a window drops.
    static bool IsInputMessage(uint32 msg);
    // Queues a drag-and-drop notification from another thread for the next tick. Any thread.
    void DeferDragDropOperation(const FDeferredDragDropOperation& Operation);
    // Delivers one drag-and-drop notification to the handler now and returns the drop effect
    // (0 when no window of this application has the handle).
    int32 DeliverDragDropOperation(EDragDropOLEAction::Type Action, HWND HWnd, const FDragDropOLEData& OLEData);

    // ---- Input ----
    // Sets bIsMouseAttached: true when a mouse other than the remote-desktop one is present.
    void QueryConnectedMice();
    // Sends one synthetic zero-distance mouse move, which keeps the screen saver away. Any thread.
    static void SimulateMouseActivity();
    // Whether deferral is on ("Vovir.DeferWindowsMessageProcessing").
    bool IsDeferringAllowed() const { return bAllowedToDeferMessageProcessing != 0; }
    // The windows, in creation order.
    const TArray<TSharedRef<FWindowsWindow>>& GetNativeWindows() const { return Windows; }
    // The accessibility settings read at start-up (restored at exit).
    const STICKYKEYS& GetStartupStickyKeys() const { return StartupStickyKeys; }
    const TOGGLEKEYS& GetStartupToggleKeys() const { return StartupToggleKeys; }
    const FILTERKEYS& GetStartupFilterKeys() const { return StartupFilterKeys; }
    // What DestroyApplication does, for the shutdown that follows a fatal error.
    static void RestoreAccessibilityAtErrorExit();

private:
    // Registers "VortanWindow"; false after the error box when the system refuses.
    static bool RegisterClass(const HINSTANCE HInstance, const HICON HIcon);
    void ProcessDeferredMessage(const FDeferredWindowsMessage& DeferredMessage);
    void ProcessDeferredDragDropOperation(const FDeferredDragDropOperation& Operation);
    int32 ProcessKeyMessage(const TSharedRef<FWindowsWindow>& CurrentNativeEventWindow, uint32 Message, WPARAM wParam,
                            LPARAM lParam);
    // The message processors' answer, or DefWindowProcW when none consumes it.
    int32 OfferToProcessors(HWND hwnd, uint32 msg, WPARAM wParam, LPARAM lParam);
    void ReadAccessibilitySettings();
    void AllowAccessibilityShortcutKeys(bool bAllowKeys);

    // ---- In the order the application keeps them ----
    HINSTANCE InstanceHandle = nullptr;
    bool bUsingHighPrecisionMouseInput = false;
    bool bIsMouseAttached = false;
    TArray<FDeferredWindowsMessage> DeferredMessages;
    TArray<FDeferredDragDropOperation> DeferredDragDropOperations;
    TArray<IWindowsMessageProcessor*> MessageProcessors;
    TArray<TSharedRef<FWindowsWindow>> Windows;
    TSharedPtr<FXInputInterface> XInput;
    TArray<TSharedPtr<IInputDevice>> ExternalInputDevices;
    bool bInputDevicesCreated = false;
    TArray<int32> PressedModifierKeys;
    FModifierKeysState CachedModifierKeyState;
    int32 bAllowedToDeferMessageProcessing = 1;
    IConsoleVariable* DeferMessageProcessingVariable = nullptr;
    bool bInModalSizeLoop = false;
    FDisplayMetrics InitialDisplayMetrics;
    TSharedPtr<FWindowsTextInputMethodSystem> TextInputMethodSystem;
    struct FTaskbarListHolder;
    TSharedPtr<FTaskbarListHolder> TaskbarList;
    STICKYKEYS StartupStickyKeys{};
    TOGGLEKEYS StartupToggleKeys{};
    FILTERKEYS StartupFilterKeys{};
    // The drag-and-drop notifications arrive on other threads.
    FCriticalSection DragDropLock;
    FDelegateHandle ShutdownAfterErrorHandle;
};

// The process's one application, null before CreateWindowsApplication.
extern FWindowsApplication* WindowsApplication;
// Set while messages are pumped outside the engine's main loop (PlatformPumpMessages(false)).
extern bool bPumpingMessagesOutsideMainLoop;

// Makes the one application with the executable's icon (resource 123, else the system's
// application icon) and returns it; the UI application calls it once at start-up and owns it.
FWindowsApplication* CreateWindowsApplication();
// The procedure of the window class: forwards to ProcessMessage of the one application.
LRESULT WindowProcedure(HWND hwnd, uint32 msg, WPARAM wParam, LPARAM lParam);
// The per-frame pump of the engine loop (true), or the pump of waits on the game thread
// (false: only messages sent by other threads are delivered, and deferred).
void PlatformPumpMessages(bool bFromMainLoop);
// The start-up check of the launch code: the screen must be at least 640 x 480.
void PlatformPreInit();
