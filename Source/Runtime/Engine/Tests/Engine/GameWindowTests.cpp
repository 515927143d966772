// The game window: its size and mode from the system resolution and the command line, its
// creation through the platform layer when there is a display (a private X server here) and the
// headless run without one, and the frame handed to the game viewport client.
#include "GameTestClasses.h"
#include "../../../../StandIns/Win32/Tests/Programs/ScopedXServer.h"

#include "../../../Core/Tests/StringTestPrinters.h"
#include "Engine/VovirSceneViewport.h"
#include "GenericPlatform/GenericApplication.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "Windows/WindowsApplication.h"
#include "Windows/WindowsWindow.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Only the primary size is set; the row with an empty supported list expects exactly this 1920 x
// 1080 back.
FDisplayMetrics Display1080() {
    FDisplayMetrics Metrics;
    Metrics.PrimaryDisplayWidth = 1920;
    Metrics.PrimaryDisplayHeight = 1080;
    return Metrics;
}

// Keeps the renderer's resolution variables as they were.
struct FScopedResolutionVariables {
    // Saves the current strings of r.SetRes and r.FullScreenMode so a test can change them, and
    // the destructor writes them back at console priority. Both lookups are dereferenced without a
    // check, so the variables must already be registered.
    FScopedResolutionVariables() {
        SetRes = FConsoleManager::Get().FindConsoleVariable(u"r.SetRes");
        FullScreenMode = FConsoleManager::Get().FindConsoleVariable(u"r.FullScreenMode");
        SavedSetRes = SetRes->GetString();
        SavedFullScreenMode = FullScreenMode->GetString();
    }
    ~FScopedResolutionVariables() {
        SetRes->Set(*SavedSetRes, EConsoleSetBy::Console);
        FullScreenMode->Set(*SavedFullScreenMode, EConsoleSetBy::Console);
    }
    IConsoleVariable* SetRes;
    IConsoleVariable* FullScreenMode;
    FString SavedSetRes;
    FString SavedFullScreenMode;
};

std::string Utf8(const std::u16string& Text) {
    std::string Out;
    // Each UTF-16 unit below 128 becomes that byte and any other becomes '?', so u"é" prints as
    // "?". It only labels failure messages and the window-title report.
    for (char16_t C : Text) Out += C < 128 ? char(C) : '?';
    return Out;
}

} // namespace

TEST(GameWindowResolution, CommandLineAndDisplayDecideSizeAndMode) {
    EngineTest::StartObjectSystem();
    FScopedResolutionVariables Variables;
    // With r.FullScreenMode at 1, a bare -FullScreen gives WindowedFullscreen (the -FullScreen row
    // below). The check after the loop sets 0 and gets Fullscreen instead.
    Variables.FullScreenMode->Set(u"1", EConsoleSetBy::Console);
    const TArray<FIntPoint> Mixed{{1280, 720}, {1024, 768}, {1600, 900}, {800, 600}};
    const TArray<FIntPoint> NoneWide{{1024, 768}, {800, 600}};
    struct FCase {
        const TCHAR* CommandLine;
        FIntPoint In;
        EWindowMode::Type InMode;
        const TArray<FIntPoint>* Supported;
        FIntPoint Expected;
        EWindowMode::Type ExpectedMode;
    };
    const TArray<FIntPoint> Empty;
    // Second row: the display is 16:9, and Mixed holds 1280x720 and 1600x900 of that shape, so the
    // last of them, 1600x900, is chosen. The fullscreen row without -windowed gets the display's
    // 1920 x 1080 even though Mixed is given.
    const FCase Cases[] = {
        {u"-ResX=1280 -ResY=720", {800, 600}, EWindowMode::Windowed, &Mixed, {1280, 720}, EWindowMode::Windowed},
        // A height below 1 discards both: the last supported size of the display's shape...
        {u"-ResX=1280 -ResY=0 -windowed", {800, 600}, EWindowMode::Fullscreen, &Mixed, {1600, 900}, EWindowMode::Windowed},
        // ...the last one when none has it, the display's own size without a list.
        {u"-ResX=1280 -ResY=0 -windowed", {800, 600}, EWindowMode::Windowed, &NoneWide, {800, 600}, EWindowMode::Windowed},
        {u"-ResX=1280 -ResY=0 -windowed", {800, 600}, EWindowMode::Windowed, &Empty, {1920, 1080}, EWindowMode::Windowed},
        {u"-ResX=1280 -ResY=0", {800, 600}, EWindowMode::Fullscreen, &Mixed, {1920, 1080}, EWindowMode::Fullscreen},
        // One dimension alone leaves the other.
        {u"-ResX=1280", {800, 600}, EWindowMode::Windowed, &Mixed, {1280, 600}, EWindowMode::Windowed},
        {u"-Portrait", {1920, 1080}, EWindowMode::Windowed, &Mixed, {1080, 1920}, EWindowMode::Windowed},
        {u"-FullScreen", {800, 600}, EWindowMode::Windowed, &Mixed, {800, 600}, EWindowMode::WindowedFullscreen},
        {u"-SimMobile -FullScreen", {800, 600}, EWindowMode::Fullscreen, &Mixed, {800, 600}, EWindowMode::Windowed},
        // A word that merely begins with a switch is not the switch.
        {u"-Windowedness", {800, 600}, EWindowMode::Fullscreen, &Mixed, {800, 600}, EWindowMode::Fullscreen},
    };
    for (const FCase& Case : Cases) {
        // Width, Height and Mode are in-out arguments, so each case starts from its own In values.
        // A failure prints the case's command line.
        int32 Width = Case.In.X, Height = Case.In.Y;
        EWindowMode::Type Mode = Case.InMode;
        UGameEngine::DetermineWindowResolution(Case.CommandLine, Display1080(), *Case.Supported, Width, Height, Mode);
        EXPECT_EQ(FIntPoint(Width, Height), Case.Expected) << Utf8(Case.CommandLine);
        EXPECT_EQ(Mode, Case.ExpectedMode) << Utf8(Case.CommandLine);
    }
    Variables.FullScreenMode->Set(u"0", EConsoleSetBy::Console);
    int32 Width = 800, Height = 600;
    EWindowMode::Type Mode = EWindowMode::Windowed;
    UGameEngine::DetermineWindowResolution(u"-FullScreen", Display1080(), Empty, Width, Height, Mode);
    EXPECT_EQ(Mode, EWindowMode::Fullscreen);
}

TEST_F(FGameEngineTest, HeadlessTheConfiguredResolutionStandsAndTheCommandLineChangesIt) {
    FScopedResolutionVariables Variables;
    // As the renderer settings of the configuration would set it.
    Variables.SetRes->Set(u"1024x576w", EConsoleSetBy::Console);
    UTickRecordingViewportClient* const Client = InitEngine();
    EXPECT_EQ(Variables.SetRes->GetString(), FString(u"1024x576w"));
    EXPECT_FALSE(Engine->GetGameViewportWindow().IsValid()) << "no platform application: headless";
    ASSERT_NE(Engine->GetSceneViewport(), nullptr);
    // The client's frame, the engine's scene viewport and the viewport looked up for this client
    // must be one object. Without a window, its size comes from the configured 1024x576.
    EXPECT_EQ(Client->GetViewportFrame(), Engine->GetSceneViewport());
    EXPECT_EQ(Engine->GetSceneViewportOf(Client), Engine->GetSceneViewport());
    EXPECT_FALSE(Client->GetViewportFrame()->HasWindow());
    EXPECT_EQ(Client->GetViewportFrame()->GetSizeX(), 1024);
    EXPECT_EQ(Client->GetViewportFrame()->GetSizeY(), 576);

    Variables.FullScreenMode->Set(u"1", EConsoleSetBy::Console);
    // The command line overrides the configured size. CreateGameWindow still yields no window, but
    // the new choice is written to r.SetRes.
    FCommandLine::Set(u"-ResX=1280 -ResY=720 -FullScreen");
    EXPECT_FALSE(Engine->CreateGameWindow().IsValid());
    EXPECT_EQ(Variables.SetRes->GetString(), FString(u"1280x720wf")) << "still windowed until the frame is sized";
}

// Run in a child process: the platform layer starts its display once per process.
static void OpenGameWindowAndReport(const char* Display) {
    if (Display) {
        setenv("DISPLAY", Display, 1);
        unsetenv("SDL_VIDEODRIVER");
    } else {
        // No X server and no video driver to fall back on: the platform layer sees no display.
        unsetenv("DISPLAY");
        setenv("SDL_VIDEODRIVER", "none", 1);
    }
    // Cleared in both branches, so whether a display is found rests on the two variables set
    // above.
    unsetenv("WAYLAND_DISPLAY");
    FWindowsApplication* Application = CreateWindowsApplication();
    Application->SetMessageHandler(MakeShared<FApplicationMessageHandler>());
    FCommandLine::Set(u"-ResX=640 -ResY=400 -WinX=30 -WinY=40 -windowed");
    UBrowseTestEngine* Engine = EngineTest::MakeObject<UBrowseTestEngine>();
    GEngine = Engine;
    GIsClient = true;
    GIsUnattended = true;
    Engine->GameViewportClientClass = UTickRecordingViewportClient::StaticClass();
    Engine->Init(nullptr);
    UGameViewportClient* Client = Engine->GameViewport;
    std::string Report;
    const TSharedPtr<FGenericWindow> Window = Engine->GetGameViewportWindow();
    if (!Window) {
        Report = "headless";
    } else {
        // Title, client-area size and the screen position of the client's top-left corner are read
        // from the native window, not from engine state, so the report shows what the window
        // really got.
        HWND Handle = static_cast<FWindowsWindow*>(Window.Get())->GetHWnd();
        TCHAR Title[128] = {};
        GetWindowTextW(Handle, reinterpret_cast<LPWSTR>(Title), 128);
        RECT Client{};
        GetClientRect(Handle, &Client);
        POINT Origin{0, 0};
        ClientToScreen(Handle, &Origin);
        char Line[256];
        std::snprintf(Line, sizeof(Line), "title=%s size=%dx%d at=%d,%d", Utf8(Title).c_str(), int(Client.right - Client.left),
                      int(Client.bottom - Client.top), int(Origin.x), int(Origin.y));
        Report = Line;
    }
    const FVovirSceneViewport* Frame = Client ? Client->GetViewportFrame() : nullptr;
    // Headless, both the frame's window and Window are null, so " frame" is still reported. This
    // is what the headless test expects.
    Report += Frame && Frame->GetWindow() == Window ? " frame" : " noframe";
    // If the client's viewport or the scene viewport outlives the close handler, " stillopen" is
    // added, which neither expected report allows.
    Engine->HandleGameWindowClosed(Window);
    if (Window && (Client->HasViewport() || Engine->GetSceneViewport())) Report += " stillopen";
    std::fprintf(stderr, "[%s]", Report.c_str());
    std::fflush(stderr);
    // _exit ends the child at once with code 0, skipping static destructors and atexit handlers.
    // EXPECT_EXIT checks that code and matches the bracketed report against stderr.
    _exit(0);
}

TEST(GameWindowDeathTest, WithADisplayTheGameWindowOpensWithTheChosenSizePlaceAndTitle) {
    // An empty Display means no X server could be started, so the test is skipped rather than
    // failed.
    FScopedXServer Server("1600x1200x24");
    if (Server.Display.empty()) GTEST_SKIP() << "Xvfb could not be started";
    // The threadsafe style re-runs the test binary for the child instead of forking the current
    // process with its threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exported before EXPECT_EXIT so the re-run child inherits it, and removed afterwards so later
    // tests do not see it.
    setenv("FW_TEST_XVFB_DISPLAY", Server.Display.c_str(), 1);
    EngineTest::StartObjectSystem();
    // Size and place come from -ResX/-ResY and -WinX/-WinY on the child's command line. The
    // bracket in the title accepts any upper-case word.
    EXPECT_EXIT(
        {
            EngineTest::StartObjectSystem();
            OpenGameWindowAndReport(Server.Display.c_str());
        },
        ::testing::ExitedWithCode(0), "\\[title=Fencewatch \\(64-bit, [A-Z0-9_]+\\) size=640x400 at=30,40 frame\\]");
    unsetenv("FW_TEST_XVFB_DISPLAY");
}

TEST(GameWindowDeathTest, WithoutADisplayTheGameStaysHeadlessWithAFrame) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            EngineTest::StartObjectSystem();
            OpenGameWindowAndReport(nullptr);
        },
        ::testing::ExitedWithCode(0), "\\[headless frame\\]");
}
