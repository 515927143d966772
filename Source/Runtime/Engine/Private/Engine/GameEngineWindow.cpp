// The game window and the frame the game is shown in: size, mode, position and title of the
// window, its creation through the platform application, and the hand-over to the game viewport
// client.
#include "Engine/GameEngine.h"

#include "Engine/VovirSceneViewport.h"
#include "Framework/Application/VovirApplication.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "Widgets/SViewport.h"
#include "GenericPlatform/GenericApplication.h"
#include "GenericPlatform/GenericWindow.h"
#include "GenericPlatform/GenericWindowDefinition.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "Internationalization/Text.h"
#include "Misc/CString.h"
#include "Misc/CommandLine.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Parse.h"
#include "RHI.h"
#include "Windows/WindowsApplication.h"

#include <cmath>

namespace GameEngineWindowDetail {

const TCHAR* const WindowModeSuffixes[] = {u"f", u"wf", u"w", u"wm"};

struct FSystemResolution {
    int32 Width = 0;
    int32 Height = 0;
    EWindowMode::Type Mode = EWindowMode::Windowed;
};

// The resolution the renderer applies: "r.SetRes" is its only record.
FSystemResolution ReadSystemResolution() {
    FSystemResolution Resolution;
    const IConsoleVariable* const Variable = FConsoleManager::Get().FindConsoleVariable(u"r.SetRes");
    if (!Variable) return Resolution;
    uint32 Width = 0, Height = 0;
    EWindowMode::Type Mode = EWindowMode::Windowed;
    if (FParseHelpers::Resolution(*Variable->GetString(), Width, Height, Mode)) {
        Resolution.Width = int32(Width);
        Resolution.Height = int32(Height);
        Resolution.Mode = Mode;
    }
    return Resolution;
}

// Requests the change through "r.SetRes" and applies it at once, so that the frame is sized from
// the new values in the same start-up.
void RequestSystemResolution(int32 Width, int32 Height, EWindowMode::Type Mode) {
    FConsoleManager& Manager = FConsoleManager::Get();
    IConsoleVariable* const Variable = Manager.FindConsoleVariable(u"r.SetRes");
    if (!Variable) return;
    const int32 ModeIndex = (Mode >= EWindowMode::Fullscreen && Mode <= EWindowMode::WindowedMirror) ? int32(Mode) : int32(EWindowMode::Windowed);
    Variable->Set(*FString::Printf(u"%dx%d%s", Width, Height, WindowModeSuffixes[ModeIndex]), EConsoleSetBy::Console);
    Manager.CallVariableSinks();
}

// The display modes the graphics layer offers. No graphics layer lists its modes yet; with none,
// a windowed game takes the primary display's size.
TArray<FIntPoint> SupportedScreenResolutions() { return {}; }

// Whether the size needs the display's: the display is only asked when it matters, since asking
// starts the platform layer's video in runs that may have none.
bool NeedsDisplaySize(const TCHAR* CommandLine, int32 Width, int32 Height) {
    FParseHelpers::ValueToInt(CommandLine, u"ResX=", Width);
    FParseHelpers::ValueToInt(CommandLine, u"ResY=", Height);
    return Width < 1 || Height < 1;
}

// The run is headless when no platform application was made (commandlets, servers, tests) or the
// platform layer sees no display.
bool CanOpenGameWindow(const FDisplayMetrics& Metrics) { return Metrics.PrimaryDisplayWidth > 0 && Metrics.PrimaryDisplayHeight > 0; }

FString GameWindowTitle() {
    FTextNamedArgs Arguments;
    Arguments.Add(u"GameName", FText::FromString(FString(GGameName)));
    Arguments.Add(u"PlatformArchitecture", FText::FromString(u"64"));
    Arguments.Add(u"RHIName", FText::FromString(ShaderPlatformToShaderFormat(GMaxRHIShaderPlatform).ToString()));
    const FText Pattern = FText::CreateLocalizedLiteral(u"{GameName} ({PlatformArchitecture}-bit, {RHIName})", u"VortanEd", u"GameWindowTitle");
    return FText::Format(Pattern, Arguments).ToString();
}

} // namespace GameEngineWindowDetail

void UGameEngine::DetermineWindowResolution(int32& InOutWidth, int32& InOutHeight, EWindowMode::Type& InOutMode) {
    FDisplayMetrics Metrics;
    if (GameEngineWindowDetail::NeedsDisplaySize(FCommandLine::Get(), InOutWidth, InOutHeight)) FDisplayMetrics::Query(Metrics);
    DetermineWindowResolution(FCommandLine::Get(), Metrics, GameEngineWindowDetail::SupportedScreenResolutions(), InOutWidth,
                              InOutHeight, InOutMode);
}

void UGameEngine::DetermineWindowResolution(const TCHAR* CommandLine, const FDisplayMetrics& Display,
                                            const TArray<FIntPoint>& SupportedResolutions, int32& InOutWidth,
                                            int32& InOutHeight, EWindowMode::Type& InOutMode) {
    if (FParseHelpers::HasParam(CommandLine, u"Windowed") || FParseHelpers::HasParam(CommandLine, u"SimMobile")) {
        InOutMode = EWindowMode::Windowed;
    } else if (FParseHelpers::HasParam(CommandLine, u"FullScreen")) {
        const IConsoleVariable* const FullScreenMode = FConsoleManager::Get().FindConsoleVariable(u"r.FullScreenMode");
        InOutMode = (FullScreenMode && FullScreenMode->GetInt() != 0) ? EWindowMode::WindowedFullscreen : EWindowMode::Fullscreen;
    }
    FParseHelpers::ValueToInt(CommandLine, u"ResX=", InOutWidth);
    FParseHelpers::ValueToInt(CommandLine, u"ResY=", InOutHeight);

    // One missing dimension discards both: a size of the display's shape is better than a guess.
    if (InOutWidth < 1 || InOutHeight < 1) {
        InOutWidth = Display.PrimaryDisplayWidth;
        InOutHeight = Display.PrimaryDisplayHeight;
        if (InOutMode == EWindowMode::Windowed && SupportedResolutions.Num() > 0) {
            const float DisplayAspect = Display.PrimaryDisplayHeight > 0 ? float(Display.PrimaryDisplayWidth) / float(Display.PrimaryDisplayHeight) : 0.0f;
            FIntPoint Chosen = SupportedResolutions.Last();
            for (int32 Index = SupportedResolutions.Num() - 1; Index >= 0; --Index) {
                const FIntPoint& Mode = SupportedResolutions[Index];
                if (Mode.Y > 0 && std::fabs(float(Mode.X) / float(Mode.Y) - DisplayAspect) < 0.0001f) {
                    Chosen = Mode;
                    break;
                }
            }
            InOutWidth = Chosen.X;
            InOutHeight = Chosen.Y;
        }
    }
    if (FParseHelpers::HasParam(CommandLine, u"Portrait")) {
        const int32 Width = InOutWidth;
        InOutWidth = InOutHeight;
        InOutHeight = Width;
    }
}

TSharedPtr<FGenericWindow> UGameEngine::CreateGameWindow() {
    using namespace GameEngineWindowDetail;
    const FSystemResolution System = ReadSystemResolution();
    int32 Width = System.Width, Height = System.Height;
    EWindowMode::Type Mode = System.Mode;
    const bool bPlatformWindows = WindowsApplication != nullptr;
    FDisplayMetrics Metrics;
    if (bPlatformWindows || NeedsDisplaySize(FCommandLine::Get(), Width, Height)) FDisplayMetrics::Query(Metrics);
    DetermineWindowResolution(FCommandLine::Get(), Metrics, SupportedScreenResolutions(), Width, Height, Mode);
    if (Width != System.Width || Height != System.Height || Mode != System.Mode) RequestSystemResolution(Width, Height, Mode);

    if (!bPlatformWindows || !CanOpenGameWindow(Metrics)) return nullptr;

    const TCHAR* const CommandLine = FCommandLine::Get();
    int32 WinX = 0, WinY = 0;
    const bool bHasX = FParseHelpers::ValueToInt(CommandLine, u"WinX=", WinX);
    const bool bHasY = FParseHelpers::ValueToInt(CommandLine, u"WinY=", WinY);
    if (!(bHasX && bHasY)) {
        const FPlatformRect& Work = Metrics.PrimaryDisplayWorkAreaRect;
        WinX = Work.Left + (Work.Right - Work.Left - Width) / 2;
        WinY = Work.Top + (Work.Bottom - Work.Top - Height) / 2;
    }

    TSharedRef<FGenericWindowDefinition> Definition = MakeShared<FGenericWindowDefinition>();
    Definition->Title = GameWindowTitle();
    Definition->XPosition = float(WinX);
    Definition->YPosition = float(WinY);
    Definition->Width = float(Width);
    Definition->Height = float(Height);
    // No UI draws a caption or border around the game yet: the system's frame does.
    Definition->HasOSWindowBorder = true;

    TSharedRef<FGenericWindow> Window = WindowsApplication->MakeWindow();
    WindowsApplication->InitializeWindow(Window, Definition, nullptr, false);
    // Created windowed; the chosen mode reaches it through the system resolution when the frame
    // is first sized (ShowGameViewportInWindow).
    Window->SetWindowMode(EWindowMode::Windowed);
    Window->Show();
    WindowsApplication->PumpMessages(0.0f);
    WindowsApplication->Tick(0.0f);
    return Window;
}

void UGameEngine::CreateGameViewport(UGameViewportClient* ViewportClient) {
    const TSharedPtr<FGenericWindow> Window = GameViewportWindow.Pin();
    // A headless run has no window to route input from, so no widget either.
    GameViewportWidget.Reset();
    if (Window) GameViewportWidget = MakeShared<SViewport>();
    SceneViewport = MakeShared<FVovirSceneViewport>(ViewportClient, GameViewportWidget, Window);
    ViewportClient->SetViewportFrame(SceneViewport.Get());
    if (GameViewportWidget) {
        GameViewportWidget->SetViewportInterface(SceneViewport.ToSharedRef());
        if (FVovirApplication::IsInitialized()) FVovirApplication::Get().RegisterGameViewport(GameViewportWidget.ToSharedRef(), Window.ToSharedRef());
    }
}

void UGameEngine::ShowGameViewportInWindow() {
    if (!SceneViewport || bGameViewportShown) return;
    bGameViewportShown = true;
    const GameEngineWindowDetail::FSystemResolution System = GameEngineWindowDetail::ReadSystemResolution();
    SceneViewport->ResizeFrame(System.Width, System.Height, System.Mode);
    if (const TSharedPtr<FGenericWindow> Window = SceneViewport->GetWindow()) Window->SetWindowFocus();
}

void UGameEngine::HandleGameWindowClosed(const TSharedPtr<FGenericWindow>& ClosedWindow) {
    if (!ClosedWindow || ClosedWindow != GameViewportWindow.Pin()) return;
    if (GameViewport) GameViewport->CloseRequested();
    if (SceneViewport) SceneViewport->Destroy();
    if (FVovirApplication::IsInitialized() && GameViewportWidget && FVovirApplication::Get().GetGameViewportWidget() == GameViewportWidget) {
        FVovirApplication::Get().UnregisterGameViewport();
    }
    GameViewportWidget.Reset();
    SceneViewport.Reset();
}

FVovirSceneViewport* UGameEngine::GetSceneViewportOf(const UGameViewportClient* ViewportClient) const {
    return ViewportClient && ViewportClient == GameViewport ? SceneViewport.Get() : nullptr;
}
