// The Windows application: construction and shutdown, the window class, the message pumps, the
// accessibility keys, input devices and the start-up check. The window procedure and the
// deferred messages are in WindowsApplicationMessages.cpp.
#include "Windows/WindowsApplication.h"

#include "Features/ModularFeatureRegistry.h"
#include "HAL/ConsoleManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Internationalization/Text.h"
#include "Misc/App.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "Misc/CoreGlobals.h"
#include "Misc/MessageDialog.h"
#include "Misc/SecureHash.h"
#include "UObject/NameTypes.h"
#include "Windows/WindowsCursor.h"
#include "Windows/WindowsTextInputMethodSystem.h"
#include "Windows/WindowsWindow.h"
#include "Windows/XInputInterface.h"

#include "Win32Dialogs.h"
#include "Win32Error.h"
#include "Win32Library.h"
#include "Win32Threads.h"
#include "Win32Version.h"

// The one application that the window procedure and the static members reach;
// CreateWindowsApplication sets it, and the destructor clears it only while it still points at the
// object being destroyed.
FWindowsApplication* WindowsApplication = nullptr;
// True only while PlatformPumpMessages peeks sent messages outside the main loop; DeferMessage
// queues a message only then and otherwise handles it at once.
bool bPumpingMessagesOutsideMainLoop = false;

namespace WindowsApplicationLocal {
// Holds the hot-key flags to restore; a clean exit empties it, so entries found at start were left
// by a run that never reached DestroyApplication.
const TCHAR* const AccessibilitySection = TEXT("WindowsApplication.Accessibility");

// Drains the queue until PeekMessageW finds nothing; TranslateMessage turns key messages into
// WM_CHAR before each message is dispatched to the window procedure.
void PumpQueuedMessages() {
    MSG Message;
    while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
}

// A hot-key flag read from the ini when it was left there, else the system's.
bool ReadHotKeyFlag(const TCHAR* Key, DWORD Flags, DWORD Bit) {
    // Starts from the system's bit and lets an ini entry override it: system bit set but
    // StickyKeysHotkey=False in the ini gives false. Without GConfig the system's bit stands.
    bool bValue = (Flags & Bit) != 0;
    if (GConfig) GConfig->GetBool(AccessibilitySection, Key, bValue, GEngineIni);
    return bValue;
}

// Sets or clears one bit and keeps the rest: Flags 0b0110, Bit 0b0010 and bSet false give 0b0100.
DWORD WithFlag(DWORD Flags, DWORD Bit, bool bSet) { return bSet ? (Flags | Bit) : (Flags & ~Bit); }
} // namespace WindowsApplicationLocal

// The shell's taskbar interface; releasing it needs the component library started again.
struct FWindowsApplication::FTaskbarListHolder {
    ITaskbarList3* Interface = nullptr;
    ~FTaskbarListHolder() {
        // SUCCEEDED accepts both a fresh start and an already started library, and each such
        // CoInitialize is matched by the CoUninitialize after the Release.
        if (Interface && SUCCEEDED(CoInitialize(nullptr))) {
            Interface->Release();
            CoUninitialize();
        }
    }
};

FWindowsApplication* CreateWindowsApplication() {
    // The executable's own icon is looked up by its numeric resource id; without one, the system's
    // application icon is used.
    const HINSTANCE Instance = GetModuleHandleW(nullptr);
    HICON Icon = LoadIconW(Instance, reinterpret_cast<LPCWSTR>(ULONG_PTR(123)));
    if (!Icon) Icon = LoadIconW(nullptr, IDI_APPLICATION);
    WindowsApplication = new FWindowsApplication(Instance, Icon);
    return WindowsApplication;
}

FWindowsApplication::FWindowsApplication(HINSTANCE HInstance, HICON IconHandle)
    : FGenericApplication(TSharedPtr<ICursor>(new FWindowsCursor())), InstanceHandle(HInstance) {
    // XInput starts with the handler the base class holds now; SetMessageHandler passes it any
    // later handler.
    XInput = FXInputInterface::Create(MessageHandler);

    // Binds bAllowedToDeferMessageProcessing to the console variable, so changing the variable at
    // run time changes whether DeferMessage may queue.
    DeferMessageProcessingVariable = FConsoleManager::Get().RegisterIntVariableRef(
        TEXT("Vovir.DeferWindowsMessageProcessing"), &bAllowedToDeferMessageProcessing,
        TEXT("Whether windows message processing is deferred until tick or if they are processed immediately"), 0);

    DisableProcessWindowsGhosting();
    // The class must exist before any window is made; a failure has already been shown in a
    // message box and is not reported further here.
    RegisterClass(HInstance, IconHandle);
    OleInitialize(nullptr);

    TextInputMethodSystem = MakeShared<FWindowsTextInputMethodSystem>();
    // A system that fails to start is dropped, so GetTextInputMethodSystem returns null and the
    // IME messages go nowhere.
    if (!TextInputMethodSystem->Initialize()) TextInputMethodSystem.Reset();

    // The taskbar interface is optional: on any failure TaskbarList stays null. The destructor's
    // CoUninitialize ends this start of the library.
    if (SUCCEEDED(CoInitialize(nullptr))) {
        ITaskbarList3* Interface = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                       reinterpret_cast<LPVOID*>(&Interface))) &&
            Interface) {
            TaskbarList = MakeShared<FTaskbarListHolder>();
            TaskbarList->Interface = Interface;
        }
    }

    // A snapshot: GetInitialDisplayMetrics returns this copy, and WM_DISPLAYCHANGE broadcasts
    // fresh metrics without changing it.
    FDisplayMetrics::Query(InitialDisplayMetrics);

    // Must run before AllowAccessibilityShortcutKeys(false): it records the values to restore, and
    // if it ran afterwards it would record the disabled shortcuts.
    ReadAccessibilitySettings();
    // A fatal error ends the process without the UI's shutdown: the user's keys are restored then.
    ShutdownAfterErrorHandle = FCoreDelegates::OnShutdownAfterError.AddStatic(&FWindowsApplication::RestoreAccessibilityAtErrorExit);
    AllowAccessibilityShortcutKeys(false);

    QueryConnectedMice();
}

FWindowsApplication::~FWindowsApplication() {
    // The text input system is stopped while the component libraries are still started.
    if (TextInputMethodSystem.IsValid()) TextInputMethodSystem->Terminate();
    // These end the constructor's CoInitialize and OleInitialize; TaskbarList is reset after them
    // because its holder starts the library again for its own Release.
    CoUninitialize();
    OleUninitialize();
    TextInputMethodSystem.Reset();
    TaskbarList.Reset();
    if (DeferMessageProcessingVariable && FConsoleManager::GetSingleton()) {
        FConsoleManager::Get().UnregisterConsoleObject(DeferMessageProcessingVariable, false);
    }
    DeferMessageProcessingVariable = nullptr;
    // Removing the delegate keeps a later fatal error from calling DestroyApplication through this
    // object.
    FCoreDelegates::OnShutdownAfterError.Remove(ShutdownAfterErrorHandle);
    if (WindowsApplication == this) WindowsApplication = nullptr;
}

bool FWindowsApplication::RegisterClass(const HINSTANCE HInstance, const HICON HIcon) {
    WNDCLASSW Class{};
    Class.style = CS_DBLCLKS;
    Class.lpfnWndProc = &WindowProcedure;
    Class.cbClsExtra = 0;
    Class.cbWndExtra = 0;
    Class.hInstance = HInstance;
    Class.hIcon = HIcon;
    // With no class cursor and no background brush, WM_SETCURSOR, deferred to OnCursorSet, chooses
    // the cursor, and WM_ERASEBKGND is answered without painting.
    Class.hCursor = nullptr;
    Class.hbrBackground = nullptr;
    Class.lpszMenuName = nullptr;
    Class.lpszClassName = FWindowsWindow::AppWindowClass;
    if (!RegisterClassW(&Class)) {
        // A second application in one process finds the class already there; the windows it
        // makes use the same procedure, so that is no failure.
        if (GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return true;
        MessageBoxW(nullptr, TEXT("Window Registration Failed!"), TEXT("Error!"), MB_ICONEXCLAMATION | MB_OK);
        return false;
    }
    return true;
}

void FWindowsApplication::ReadAccessibilitySettings() {
    using namespace WindowsApplicationLocal;
    // SystemParametersInfoW reads cbSize to know which structure it fills, so each one is set
    // before the three reads.
    StartupStickyKeys.cbSize = sizeof(STICKYKEYS);
    StartupToggleKeys.cbSize = sizeof(TOGGLEKEYS);
    StartupFilterKeys.cbSize = sizeof(FILTERKEYS);
    SystemParametersInfoW(SPI_GETSTICKYKEYS, sizeof(STICKYKEYS), &StartupStickyKeys, 0);
    SystemParametersInfoW(SPI_GETTOGGLEKEYS, sizeof(TOGGLEKEYS), &StartupToggleKeys, 0);
    SystemParametersInfoW(SPI_GETFILTERKEYS, sizeof(FILTERKEYS), &StartupFilterKeys, 0);

    // Values a run that did not exit cleanly left in the ini win over the system's current ones:
    // those are the settings this run changed and must restore.
    const bool bSKHotkey = ReadHotKeyFlag(TEXT("StickyKeysHotkey"), StartupStickyKeys.dwFlags, SKF_HOTKEYACTIVE);
    const bool bTKHotkey = ReadHotKeyFlag(TEXT("ToggleKeysHotkey"), StartupToggleKeys.dwFlags, TKF_HOTKEYACTIVE);
    const bool bFKHotkey = ReadHotKeyFlag(TEXT("FilterKeysHotkey"), StartupFilterKeys.dwFlags, FKF_HOTKEYACTIVE);
    const bool bSKConfirm = ReadHotKeyFlag(TEXT("StickyKeysConfirmation"), StartupStickyKeys.dwFlags, SKF_CONFIRMHOTKEY);
    const bool bTKConfirm = ReadHotKeyFlag(TEXT("ToggleKeysConfirmation"), StartupToggleKeys.dwFlags, TKF_CONFIRMHOTKEY);
    const bool bFKConfirm = ReadHotKeyFlag(TEXT("FilterKeysConfirmation"), StartupFilterKeys.dwFlags, FKF_CONFIRMHOTKEY);

    // Only the hot-key and confirmation bits come from the ini and every other flag keeps the
    // system's current value, so a restore puts back shortcuts that a run which ended uncleanly
    // had turned off.
    StartupStickyKeys.dwFlags = WithFlag(WithFlag(StartupStickyKeys.dwFlags, SKF_HOTKEYACTIVE, bSKHotkey), SKF_CONFIRMHOTKEY, bSKConfirm);
    StartupToggleKeys.dwFlags = WithFlag(WithFlag(StartupToggleKeys.dwFlags, TKF_HOTKEYACTIVE, bTKHotkey), TKF_CONFIRMHOTKEY, bTKConfirm);
    StartupFilterKeys.dwFlags = WithFlag(WithFlag(StartupFilterKeys.dwFlags, FKF_HOTKEYACTIVE, bFKHotkey), FKF_CONFIRMHOTKEY, bFKConfirm);

    // Written and flushed at once, so a run that ends without a clean exit still leaves the values
    // for the next start to read.
    if (GConfig) {
        GConfig->SetBool(AccessibilitySection, TEXT("StickyKeysHotkey"), bSKHotkey, GEngineIni);
        GConfig->SetBool(AccessibilitySection, TEXT("ToggleKeysHotkey"), bTKHotkey, GEngineIni);
        GConfig->SetBool(AccessibilitySection, TEXT("FilterKeysHotkey"), bFKHotkey, GEngineIni);
        GConfig->SetBool(AccessibilitySection, TEXT("StickyKeysConfirmation"), bSKConfirm, GEngineIni);
        GConfig->SetBool(AccessibilitySection, TEXT("ToggleKeysConfirmation"), bTKConfirm, GEngineIni);
        GConfig->SetBool(AccessibilitySection, TEXT("FilterKeysConfirmation"), bFKConfirm, GEngineIni);
        GConfig->Flush(false, GEngineIni);
    }
}

void FWindowsApplication::AllowAccessibilityShortcutKeys(bool bAllowKeys) {
    if (bAllowKeys) {
        // Copies are passed, so the saved structures stay as read and every later call restores
        // the same values.
        STICKYKEYS Sticky = StartupStickyKeys;
        TOGGLEKEYS Toggle = StartupToggleKeys;
        FILTERKEYS Filter = StartupFilterKeys;
        SystemParametersInfoW(SPI_SETSTICKYKEYS, sizeof(STICKYKEYS), &Sticky, 0);
        SystemParametersInfoW(SPI_SETTOGGLEKEYS, sizeof(TOGGLEKEYS), &Toggle, 0);
        SystemParametersInfoW(SPI_SETFILTERKEYS, sizeof(FILTERKEYS), &Filter, 0);
        return;
    }
    // A feature the user has on stays as it is; for the others only the shortcut goes.
    STICKYKEYS Sticky = StartupStickyKeys;
    // Example: sticky keys off with the shortcut and confirmation bits set, so both bits are
    // cleared and written; with sticky keys on, no call is made.
    if (!(Sticky.dwFlags & SKF_STICKYKEYSON)) {
        Sticky.dwFlags &= ~(SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY);
        SystemParametersInfoW(SPI_SETSTICKYKEYS, sizeof(STICKYKEYS), &Sticky, 0);
    }
    TOGGLEKEYS Toggle = StartupToggleKeys;
    if (!(Toggle.dwFlags & TKF_TOGGLEKEYSON)) {
        Toggle.dwFlags &= ~(TKF_HOTKEYACTIVE | TKF_CONFIRMHOTKEY);
        SystemParametersInfoW(SPI_SETTOGGLEKEYS, sizeof(TOGGLEKEYS), &Toggle, 0);
    }
    FILTERKEYS Filter = StartupFilterKeys;
    if (!(Filter.dwFlags & FKF_FILTERKEYSON)) {
        Filter.dwFlags &= ~(FKF_HOTKEYACTIVE | FKF_CONFIRMHOTKEY);
        SystemParametersInfoW(SPI_SETFILTERKEYS, sizeof(FILTERKEYS), &Filter, 0);
    }
}

// Restores the shortcuts, then empties and flushes the section, then releases the taskbar
// interface; the fatal-error delegate runs this too.
void FWindowsApplication::DestroyApplication() {
    AllowAccessibilityShortcutKeys(true);
    // A clean exit leaves the section empty, so the next start reads the system's settings.
    if (GConfig) {
        GConfig->EmptySection(WindowsApplicationLocal::AccessibilitySection, GEngineIni);
        GConfig->Flush(false, GEngineIni);
    }
    TaskbarList.Reset();
}

void FWindowsApplication::RestoreAccessibilityAtErrorExit() {
    // Static so the delegate can bind it without an object; it does nothing when no application
    // exists.
    if (WindowsApplication) WindowsApplication->DestroyApplication();
}

void FWindowsApplication::SetMessageHandler(const TSharedRef<FApplicationMessageHandler>& InMessageHandler) {
    // The base, XInput and every valid external device get the same handler, so all input sources
    // report to one place.
    FGenericApplication::SetMessageHandler(InMessageHandler);
    XInput->SetMessageHandler(InMessageHandler);
    for (const TSharedPtr<IInputDevice>& Device : ExternalInputDevices) {
        if (Device.IsValid()) Device->SetMessageHandler(InMessageHandler);
    }
}

void FWindowsApplication::PollGameDeviceState(const float TimeDelta) {
    // External devices are made once, at the first poll, from the modules registered then; a
    // module registered later is not asked because the flag stays set.
    if (!bInputDevicesCreated) {
        const TArray<IInputDeviceModule*> Modules = FModularFeatureRegistry::Get().GetFeatures<IInputDeviceModule>(
            FName(IInputDeviceModule::GetModularFeatureName()));
        for (IInputDeviceModule* Module : Modules) {
            if (Module) AddExternalInputDevice(Module->CreateInputDevice(MessageHandler));
        }
        bInputDevicesCreated = true;
    }
    // On each poll XInput sends its events, then each external device ticks and sends its own.
    XInput->SendControllerEvents();
    for (const TSharedPtr<IInputDevice>& Device : ExternalInputDevices) {
        Device->Tick(TimeDelta);
        Device->SendControllerEvents();
    }
}

void FWindowsApplication::PumpMessages(const float) { WindowsApplicationLocal::PumpQueuedMessages(); }

void FWindowsApplication::Tick(const float) {
    // The high bit of GetAsyncKeyState is set while the key is down at the time of the call.
    auto Held = [](int Key) { return (GetAsyncKeyState(Key) & 0x8000) != 0; };
    // GetModifierKeys returns this snapshot, so modifier state is as of the last Tick; Caps Lock
    // uses the low bit of GetKeyState, its toggle state.
    CachedModifierKeyState = FModifierKeysState(Held(VK_LSHIFT), Held(VK_RSHIFT), Held(VK_LCONTROL), Held(VK_RCONTROL),
                                                Held(VK_LMENU), Held(VK_RMENU), false, false,
                                                (GetKeyState(VK_CAPITAL) & 0x0001) != 0);
}

TSharedRef<FGenericWindow> FWindowsApplication::MakeWindow() { return FWindowsWindow::Make(); }

void FWindowsApplication::InitializeWindow(const TSharedRef<FGenericWindow>& InWindow,
                                           const TSharedRef<FGenericWindowDefinition>& InDefinition,
                                           const TSharedPtr<FGenericWindow>& InParent, const bool bShowImmediately) {
    // The casts are not checked: InWindow and InParent must be FWindowsWindow objects, such as
    // those MakeWindow returns.
    const TSharedRef<FWindowsWindow> Window =
        StaticCastSharedPtr<FWindowsWindow>(TSharedPtr<FGenericWindow>(InWindow)).ToSharedRef();
    const TSharedPtr<FWindowsWindow> Parent = StaticCastSharedPtr<FWindowsWindow>(InParent);
    // Added to Windows before Initialize, so from then on the window is in the list that
    // ProcessMessage searches by handle.
    Windows.Add(Window);
    Window->Initialize(this, InDefinition, InstanceHandle, Parent, bShowImmediately);
}

void FWindowsApplication::SetCapture(const TSharedPtr<FGenericWindow>& InWindow) {
    if (InWindow.IsValid()) {
        ::SetCapture(static_cast<HWND>(InWindow->GetOSWindowHandle()));
    } else {
        ::ReleaseCapture();
    }
}

void* FWindowsApplication::GetCapture() const { return ::GetCapture(); }

FModifierKeysState FWindowsApplication::GetModifierKeys() const { return CachedModifierKeyState; }

bool FWindowsApplication::IsCursorDirectlyOverOwnWindow() const {
    POINT CursorPos;
    if (!GetCursorPos(&CursorPos)) return false;
    const HWND Under = WindowFromPoint(CursorPos);
    for (const TSharedRef<FWindowsWindow>& Window : Windows) {
        if (Window->GetHWnd() == Under) return true;
    }
    return false;
}

void FWindowsApplication::SetHighPrecisionMouseMode(const bool Enable, const TSharedPtr<FGenericWindow>& InWindow) {
    // Removing a registration needs a null target window, so disabling always passes null;
    // enabling without a valid window also passes null.
    const HWND Target = (Enable && InWindow.IsValid()) ? static_cast<HWND>(InWindow->GetOSWindowHandle()) : nullptr;
    RAWINPUTDEVICE Device;
    Device.usUsagePage = 0x01;
    Device.usUsage = 0x02;
    Device.dwFlags = Enable ? 0 : RIDEV_REMOVE;
    Device.hwndTarget = Target;
    // A refusal is the caller's to notice; the mode is what was asked for either way.
    bUsingHighPrecisionMouseInput = Enable;
    ::RegisterRawInputDevices(&Device, 1, sizeof(RAWINPUTDEVICE));
}

FPlatformRect FWindowsApplication::GetWorkArea(const FPlatformRect& CurrentWindow) const {
    // The monitor nearest the window rectangle is used, so a window off every screen still gets
    // one; an empty rectangle comes back only if the monitor query fails.
    const RECT WindowRect{CurrentWindow.Left, CurrentWindow.Top, CurrentWindow.Right, CurrentWindow.Bottom};
    MONITORINFO Info{};
    Info.cbSize = sizeof(Info);
    const HMONITOR Monitor = MonitorFromRect(&WindowRect, MONITOR_DEFAULTTONEAREST);
    if (!Monitor || !GetMonitorInfoW(Monitor, &Info)) return FPlatformRect();
    return FPlatformRect(Info.rcWork.left, Info.rcWork.top, Info.rcWork.right, Info.rcWork.bottom);
}

void FWindowsApplication::GetInitialDisplayMetrics(FDisplayMetrics& OutDisplayMetrics) const {
    OutDisplayMetrics = InitialDisplayMetrics;
}

TSharedPtr<ITextInputMethodSystem> FWindowsApplication::GetTextInputMethodSystem() {
    return TextInputMethodSystem;
}

void FWindowsApplication::AddMessageProcessor(IWindowsMessageProcessor& InProcessor) {
    // Static, and a no-op while no application exists; AddUnique keeps a processor registered
    // twice from being offered twice.
    if (WindowsApplication) WindowsApplication->MessageProcessors.AddUnique(&InProcessor);
}

void FWindowsApplication::RemoveMessageProcessor(IWindowsMessageProcessor& InProcessor) {
    if (WindowsApplication) WindowsApplication->MessageProcessors.Remove(&InProcessor);
}

void FWindowsApplication::AddExternalInputDevice(TSharedPtr<IInputDevice> InputDevice) {
    // Invalid devices are dropped, so the loops over ExternalInputDevices can call through each
    // entry.
    if (InputDevice.IsValid()) ExternalInputDevices.Add(InputDevice);
}

void FWindowsApplication::SetChannelValue(int32 ControllerId, EForceFeedbackChannelType::Type ChannelType, float Value) {
    for (const TSharedPtr<IInputDevice>& Device : ExternalInputDevices) Device->SetChannelValue(ControllerId, ChannelType, Value);
}

void FWindowsApplication::SetChannelValues(int32 ControllerId, const FForceFeedbackValues& Values) {
    XInput->SetChannelValues(ControllerId, Values);
    for (const TSharedPtr<IInputDevice>& Device : ExternalInputDevices) Device->SetChannelValues(ControllerId, Values);
}

void FWindowsApplication::QueryConnectedMice() {
    UINT Count = 0;
    // The first call, with no buffer, only reports the count; no devices or a failed call means no
    // mouse.
    if (GetRawInputDeviceList(nullptr, &Count, sizeof(RAWINPUTDEVICELIST)) != 0 || Count == 0) {
        bIsMouseAttached = false;
        return;
    }
    TArray<RAWINPUTDEVICELIST> Devices;
    Devices.SetNum(int32(Count));
    const UINT Listed = GetRawInputDeviceList(Devices.GetData(), &Count, sizeof(RAWINPUTDEVICELIST));
    // The second call returns how many entries it filled, or -1 on failure, which leaves the flag
    // false.
    if (Listed == UINT(-1)) {
        bIsMouseAttached = false;
        return;
    }
    int32 MouseCount = 0;
    for (UINT Index = 0; Index < Listed; ++Index) {
        if (Devices[int32(Index)].dwType != RIM_TYPEMOUSE) continue;
        UINT NameLength = 0;
        if (GetRawInputDeviceInfoA(Devices[int32(Index)].hDevice, RIDI_DEVICENAME, nullptr, &NameLength) != 0 ||
            NameLength == 0) {
            continue;
        }
        TArray<ANSICHAR> Name;
        // One element past the reported length is zeroed and set to 0 again after the read, so the
        // name is always terminated.
        Name.SetNumZeroed(int32(NameLength) + 1);
        if (GetRawInputDeviceInfoA(Devices[int32(Index)].hDevice, RIDI_DEVICENAME, Name.GetData(), &NameLength) ==
            UINT(-1)) {
            continue;
        }
        Name[int32(NameLength)] = 0;
        FString DeviceName(Name.GetData());
        DeviceName.ReplaceInline(TEXT("#"), TEXT("\\"));
        // The remote-desktop session's mouse is no mouse the user holds.
        if (DeviceName.StartsWith(TEXT("\\??\\ROOT\\RDP_MOU\\")) || DeviceName.StartsWith(TEXT("\\\\?\\ROOT\\RDP_MOU\\"))) {
            continue;
        }
        ++MouseCount;
    }
    bIsMouseAttached = MouseCount > 0;
}

void FWindowsApplication::SimulateMouseActivity() {
    INPUT Input{};
    Input.type = INPUT_MOUSE;
    Input.mi.dx = 0;
    Input.mi.dy = 0;
    Input.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &Input, sizeof(INPUT));
}

void PlatformPumpMessages(bool bFromMainLoop) {
    // PeekMessageW delivers messages sent from other threads to the window procedure while it
    // checks the queue, and PM_NOREMOVE leaves posted messages for the main loop. The previous
    // flag is restored, so a nested call keeps the outer value.
    if (!bFromMainLoop) {
        // Only messages other threads sent reach the window procedure here; they are queued for
        // the next tick when deferral is allowed.
        const bool bPrevious = bPumpingMessagesOutsideMainLoop;
        bPumpingMessagesOutsideMainLoop = true;
        MSG Message;
        PeekMessageW(&Message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        bPumpingMessagesOutsideMainLoop = bPrevious;
        return;
    }
    // From the main loop nothing is queued: DeferMessage handles each message at once.
    bPumpingMessagesOutsideMainLoop = false;
    WindowsApplicationLocal::PumpQueuedMessages();
    // In the background the sound is scaled by the unfocused multiplier; in the foreground it is
    // 1.
    FApp::VolumeMultiplier = FPlatformProcess::IsThisApplicationForeground() ? 1.0f : FApp::GetUnfocusedVolumeMultiplier();
}

void PlatformPreInit() {
    const int32 ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int32 ScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Either side below its limit fails: 1024 by 400 fails on height, 640 by 480 passes. The quit
    // is posted and bRequestingExit set, yet the function goes on to the hash table.
    if (ScreenWidth < 640 || ScreenHeight < 480) {
        ShowMessageDialog(EMessageDialogType::Ok,
                          FText::CreateLocalizedLiteral(TEXT("The current resolution is too low to run this game."),
                                                        TEXT("Launch"), TEXT("Error_ResolutionTooLow")));
        PostQuitMessage(0);
        bRequestingExit = true;
    }

    // The executable may carry the table of file hashes; its bytes stay mapped for the run.
    const HMODULE Module = GetModuleHandleW(nullptr);
    const HRSRC Resource = FindResourceW(Module, MAKEINTRESOURCEW(1010), RT_RCDATA);
    if (!Resource) return;
    const HGLOBAL Data = LoadResource(Module, Resource);
    if (!Data) {
        ShowLastErrorDialog();
        return;
    }
    const DWORD Size = SizeofResource(Module, Resource);
    const void* Bytes = Size > 1 ? LockResource(Data) : nullptr;
    if (Bytes) FSHA1::InitializeFileHashesFromBuffer(static_cast<const uint8*>(Bytes), int32(Size), false);
}

bool FWindowsApplication::IsWindows8OrNewer() const {
    // VerifyVersionInfoW compares the major version first and the minor only when the majors are
    // equal, so 10.0 passes while 6.1 fails.
    OSVERSIONINFOEXW Version = {};
    Version.dwOSVersionInfoSize = sizeof(Version);
    Version.dwMajorVersion = 6;
    Version.dwMinorVersion = 2;
    const DWORDLONG Conditions =
        VerSetConditionMask(VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL), VER_MINORVERSION, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&Version, VER_MAJORVERSION | VER_MINORVERSION, Conditions) != FALSE;
}
