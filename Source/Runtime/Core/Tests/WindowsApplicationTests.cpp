// The application object: input devices of other modules, mouse detection, the accessibility
// keys, capture, work areas and the start-up check.
#include "WindowsApplicationTestHelpers.h"

#include "Features/ModularFeatureRegistry.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

using namespace WindowsAppTest;
using ::testing::ElementsAre;

namespace {
using FWindowsApplicationObjectTest = FWindowsApplicationTest;

// Input device that writes the name of each call it receives into the module's log, so the order
// of ticks, sends, force feedback and handler changes can be compared.
class FFakeDevice : public IInputDevice {
public:
    // Refers to FFakeDeviceModule::Log, so the module must outlive every device it creates.
    std::vector<std::string>& Log;
    explicit FFakeDevice(std::vector<std::string>& InLog) : Log(InLog) {}
    void Tick(float) override { Log.push_back("Tick"); }
    void SendControllerEvents() override { Log.push_back("Send"); }
    void SetMessageHandler(const TSharedRef<FApplicationMessageHandler>&) override { Log.push_back("Handler"); }
    bool Exec(const TCHAR*) override { return false; }
    void SetChannelValue(int32, EForceFeedbackChannelType::Type, float) override { Log.push_back("Channel"); }
    void SetChannelValues(int32, const FForceFeedbackValues&) override { Log.push_back("Channels"); }
};

// Module registered as a modular feature. It counts CreateInputDevice calls, which shows how often
// the application asks for devices.
class FFakeDeviceModule : public IInputDeviceModule {
public:
    std::vector<std::string> Log;
    int32 Created = 0;
    TSharedPtr<IInputDevice> CreateInputDevice(const TSharedRef<FApplicationMessageHandler>&) override {
        ++Created;
        return TSharedPtr<IInputDevice>(new FFakeDevice(Log));
    }
};

// A device list in the kernel's format, used for the next queries.
struct FScopedDeviceList {
    std::string Path;
    explicit FScopedDeviceList(const std::string& Text) {
        // The process id in the name keeps parallel test processes from sharing one file.
        Path = "/tmp/fencewatch_input_devices_" + std::to_string(::getpid());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its path is handed over.
        std::ofstream(Path) << Text;
        // Connected-mice queries read this file until the object is destroyed.
        Win32StandInSetInputDeviceListFile(Path.c_str());
    }
    ~FScopedDeviceList() {
        // The list is unset before the file it names is deleted.
        Win32StandInSetInputDeviceListFile(nullptr);
        std::remove(Path.c_str());
    }
};

// Each block ends with a blank line that separates entries. This entry has a mouse handler, but
// the test below shows it does not count as attached.
const char* const RemoteMouse = "I: Bus=0000 Vendor=0000 Product=0000 Version=0000\n"
                                "N: Name=\"RDP_MOU\"\n"
                                "H: Handlers=mouse0 event0\n\n";
const char* const RealMouse = "I: Bus=0003 Vendor=046d Product=c52b Version=0111\n"
                              "N: Name=\"Logitech USB Receiver\"\n"
                              "H: Handlers=mouse1 event4\n\n";
// A keyboard entry, with no mouse handler.
const char* const Keyboard = "I: Bus=0011 Vendor=0001 Product=0001 Version=ab41\n"
                             "N: Name=\"AT Translated Set 2 keyboard\"\n"
                             "H: Handlers=sysrq kbd event2\n\n";
} // namespace

TEST_F(FWindowsApplicationObjectTest, InputDeviceModulesAreAskedOnceOnTheFirstPoll) {
    FFakeDeviceModule Module;
    const FName Feature(IInputDeviceModule::GetModularFeatureName());
    FModularFeatureRegistry::Get().RegisterFeature(Feature, &Module);
    // Devices are created on the first poll only. Each poll ticks and then sends, which gives
    // Tick, Send twice.
    Application->PollGameDeviceState(0.1f);
    Application->PollGameDeviceState(0.1f);
    FModularFeatureRegistry::Get().UnregisterFeature(Feature, &Module);
    EXPECT_EQ(Module.Created, 1);
    EXPECT_THAT(Module.Log, ElementsAre("Tick", "Send", "Tick", "Send"));

    // The application's force feedback and handler reach the device.
    Application->GetForceFeedbackSystem()->SetChannelValue(0, EForceFeedbackChannelType::LEFT_LARGE, 1.0f);
    Application->GetForceFeedbackSystem()->SetChannelValues(0, FForceFeedbackValues());
    // Setting the handler again passes it on to the existing device, which logs "Handler".
    Application->SetMessageHandler(Handler);
    EXPECT_THAT(Module.Log, ElementsAre("Tick", "Send", "Tick", "Send", "Channel", "Channels", "Handler"));
    // An invalid device is not added.
    Application->AddExternalInputDevice(nullptr);
    Application->PollGameDeviceState(0.1f);
    // Nine entries are the seven above plus one Tick and one Send, so the null device was neither
    // added nor polled.
    EXPECT_EQ(Module.Log.size(), 9u);
}

TEST_F(FWindowsApplicationObjectTest, OnlyARealMouseCountsAsAttached) {
    {
        // A remote mouse and a keyboard alone leave no mouse attached.
        FScopedDeviceList Devices(std::string(RemoteMouse) + Keyboard);
        Application->QueryConnectedMice();
        EXPECT_FALSE(Application->IsMouseAttached());
    }
    {
        FScopedDeviceList Devices(std::string(RemoteMouse) + Keyboard + RealMouse);
        // A device change enumerates again.
        SendMessageW(Hwnd, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        // WM_DEVICECHANGE with DBT_DEVNODES_CHANGED runs the query again, which now finds the real
        // mouse.
        EXPECT_TRUE(Application->IsMouseAttached());
    }
    {
        // An empty list means no mouse is attached.
        FScopedDeviceList Devices("");
        Application->QueryConnectedMice();
        EXPECT_FALSE(Application->IsMouseAttached());
    }
}

TEST_F(FWindowsApplicationObjectTest, AccessibilityShortcutsAreOffWhileRunningAndRestoredAtExit) {
    STICKYKEYS Sticky{sizeof(STICKYKEYS), 0};
    SystemParametersInfoW(SPI_GETSTICKYKEYS, sizeof(STICKYKEYS), &Sticky, 0);
    // While the application runs, the sticky-keys hotkey and its confirmation are cleared, yet the
    // startup copy still has the hotkey on.
    EXPECT_EQ(Sticky.dwFlags & (SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY), 0u);
    EXPECT_EQ(Application->GetStartupStickyKeys().dwFlags & SKF_HOTKEYACTIVE, DWORD(SKF_HOTKEYACTIVE));
    Application->DestroyApplication();
    SystemParametersInfoW(SPI_GETSTICKYKEYS, sizeof(STICKYKEYS), &Sticky, 0);
    // DestroyApplication writes the startup flags back exactly.
    EXPECT_EQ(Sticky.dwFlags, Application->GetStartupStickyKeys().dwFlags);

    // A feature the user has on keeps its shortcut.
    FILTERKEYS Filter{sizeof(FILTERKEYS), FKF_FILTERKEYSON | FKF_HOTKEYACTIVE, 0, 0, 0, 0};
    SystemParametersInfoW(SPI_SETFILTERKEYS, sizeof(FILTERKEYS), &Filter, 0);
    // A second application reads the settings when constructed. With filter keys on, it leaves
    // their hotkey set.
    FWindowsApplication* Second = new FWindowsApplication(nullptr, nullptr);
    FILTERKEYS Now{sizeof(FILTERKEYS), 0, 0, 0, 0, 0};
    SystemParametersInfoW(SPI_GETFILTERKEYS, sizeof(FILTERKEYS), &Now, 0);
    EXPECT_EQ(Now.dwFlags, DWORD(FKF_FILTERKEYSON | FKF_HOTKEYACTIVE));
    Second->DestroyApplication();
    delete Second;
    // Points the global WindowsApplication back at the fixture's application once the second one
    // is deleted.
    WindowsApplication = Application;
    Filter.dwFlags = FKF_HOTKEYACTIVE | FKF_CONFIRMHOTKEY;
    // Sets filter keys back to off, with the hotkey and its confirmation set.
    SystemParametersInfoW(SPI_SETFILTERKEYS, sizeof(FILTERKEYS), &Filter, 0);
}

TEST_F(FWindowsApplicationObjectTest, CaptureAndWorkArea) {
    // SetCapture takes the generic window, and GetCapture returns its native handle.
    Application->SetCapture(Window);
    EXPECT_EQ(Application->GetCapture(), Hwnd);
    Application->SetCapture(nullptr);
    EXPECT_EQ(Application->GetCapture(), nullptr);

    MONITORINFO Primary{};
    Primary.cbSize = sizeof(Primary);
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &Primary);
    // Far off every monitor: the nearest one's work area.
    const FPlatformRect Work = Application->GetWorkArea(FPlatformRect(-5000, -5000, -4000, -4000));
    EXPECT_EQ(Work, FPlatformRect(Primary.rcWork.left, Primary.rcWork.top, Primary.rcWork.right, Primary.rcWork.bottom));

    FDisplayMetrics Initial;
    Application->GetInitialDisplayMetrics(Initial);
    // The primary display width is the monitor's full width, not its work area.
    EXPECT_EQ(Initial.PrimaryDisplayWidth, Primary.rcMonitor.right - Primary.rcMonitor.left);
    EXPECT_EQ(Application->GetWindowTransparencySupport(), EWindowTransparency::PerWindow);
    // The application acts as its own force-feedback system.
    EXPECT_EQ(Application->GetForceFeedbackSystem(), static_cast<IForceFeedbackSystem*>(Application));
}

TEST_F(FWindowsApplicationObjectTest, DisplayChangesAreBroadcastAtOnce) {
    int32 Broadcasts = 0;
    int32 Width = 0;
    Application->OnDisplayMetricsChanged().AddLambda([&](const FDisplayMetrics& Metrics) {
        ++Broadcasts;
        Width = Metrics.PrimaryDisplayWidth;
    });
    // The broadcast happens within the send, before SendMessageW returns, and carries a primary
    // width equal to SM_CXSCREEN.
    SendMessageW(Hwnd, WM_DISPLAYCHANGE, 32, 0);
    EXPECT_EQ(Broadcasts, 1);
    EXPECT_EQ(Width, GetSystemMetrics(SM_CXSCREEN));
}

TEST_F(FWindowsApplicationObjectTest, SyntheticMouseActivityDoesNotMoveThePointer) {
    POINT Before, After;
    GetCursorPos(&Before);
    // Simulated activity must leave the cursor where it was.
    FWindowsApplication::SimulateMouseActivity();
    GetCursorPos(&After);
    EXPECT_EQ(Before.x, After.x);
    EXPECT_EQ(Before.y, After.y);
}

TEST(PlatformPreInitTest, AScreenOfAtLeast640By480Passes) {
    // The test holds only on a screen at least 640 pixels wide.
    ASSERT_GE(GetSystemMetrics(SM_CXSCREEN), 640);
    const bool bWasRequestingExit = bRequestingExit;
    PlatformPreInit();
    // Pre-init must neither request exit nor post WM_QUIT; PM_NOREMOVE leaves the queue untouched.
    EXPECT_EQ(bRequestingExit, bWasRequestingExit);
    MSG Message;
    EXPECT_FALSE(PeekMessageW(&Message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST(WindowsApplicationAccessibilityTest, ValuesLeftByARunThatDidNotExitCleanlyWin) {
    // An in-memory config replaces GConfig for this test, and the previous pointer and engine ini
    // name are put back at the end.
    FConfigCacheIni Cache(EConfigCacheKind::InMemory);
    FConfigCacheIni* const PreviousConfig = GConfig;
    const FString PreviousEngineIni = GEngineIniFile;
    GConfig = &Cache;
    GEngineIniFile = FString(u"AccessibilityTestEngine.ini");
    const TCHAR* const Section = TEXT("WindowsApplication.Accessibility");

    // The system's shortcut is off now (an earlier run turned it off and crashed); the ini still
    // holds what that run found.
    STICKYKEYS Sticky{sizeof(STICKYKEYS), 0};
    SystemParametersInfoW(SPI_GETSTICKYKEYS, sizeof(STICKYKEYS), &Sticky, 0);
    const STICKYKEYS Original = Sticky;
    // Turns the hotkey and its confirmation off in the system while the ini says they were on.
    Sticky.dwFlags &= ~DWORD(SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY);
    SystemParametersInfoW(SPI_SETSTICKYKEYS, sizeof(STICKYKEYS), &Sticky, 0);
    Cache.SetBool(Section, TEXT("StickyKeysHotkey"), true, GEngineIniFile);
    Cache.SetBool(Section, TEXT("StickyKeysConfirmation"), true, GEngineIniFile);

    // The startup copy takes the ini's values over the current system state.
    FWindowsApplication* Application = CreateWindowsApplication();
    EXPECT_EQ(Application->GetStartupStickyKeys().dwFlags & (SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY),
              DWORD(SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY));
    // Every key is written back while the application runs.
    bool bValue = false;
    // FilterKeysConfirmation was never set by the test, so finding it shows the application wrote
    // its settings.
    EXPECT_TRUE(Cache.GetBool(Section, TEXT("FilterKeysConfirmation"), bValue, GEngineIniFile));

    // A clean exit restores the settings and empties the section.
    Application->DestroyApplication();
    SystemParametersInfoW(SPI_GETSTICKYKEYS, sizeof(STICKYKEYS), &Sticky, 0);
    EXPECT_EQ(Sticky.dwFlags & (SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY), DWORD(SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY));
    // After a clean exit the entry is gone, so GetBool fails.
    EXPECT_FALSE(Cache.GetBool(Section, TEXT("StickyKeysHotkey"), bValue, GEngineIniFile));
    delete Application;

    // Puts the system's sticky keys back as they were before the test.
    STICKYKEYS Restore = Original;
    SystemParametersInfoW(SPI_SETSTICKYKEYS, sizeof(STICKYKEYS), &Restore, 0);
    GConfig = PreviousConfig;
    GEngineIniFile = PreviousEngineIni;
}
