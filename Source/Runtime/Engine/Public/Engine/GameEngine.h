// UGameEngine: the engine object of a game run. Its start-up makes the game instance (with its
// world context and empty game world), the game viewport client and the first local player, and
// starts the first map; each frame it ticks every world context in list order; at exit it ends
// play in every world. Game thread only.
#pragma once

#include "Engine/Engine.h"
#include "GenericPlatform/WindowMode.h"
#include "Templates/SharedPointer.h"

class FVovirSceneViewport;
class SViewport;
class FGenericWindow;
class UGameInstance;
struct FDisplayMetrics;
struct FIntPoint;

class UGameEngine : public UEngine {
    DECLARE_OBJECT_CLASS(UGameEngine, UEngine)
public:
    // Base start-up, then the game instance (class "GameInstanceClass" of the game maps
    // settings, else UGameInstance), on a client the viewport client and the first local player
    // (fatal when none can be made), then the first map. Marks the engine initialised last.
    void Init(IEngineLoop* InEngineLoop) override;
    // One frame. bIdleMode: travel, streaming and map-change commits still run, but no world,
    // viewport client or drawing. A negative DeltaSeconds is fatal. A client whose viewport
    // client is gone (its window closed) asks to exit and does nothing else.
    void Tick(float DeltaSeconds, bool bIdleMode) override;
    // Ends play in every world: the game instance of each world with a context shuts down.
    void ShutdownWorlds() override;
    // The game engine's console commands; true when handled:
    //   REATTACHCOMPONENTS, REREGISTERCOMPONENTS   nothing (kept for old scripts)
    //   EXIT, QUIT [word]                           "Closing by request", OnExitCommand, exit request
    //   GETMAXTICKRATE                              the frame-rate cap ("%f")
    //   CANCEL                                      drops the world's pending connection
    //   TOGGLECVAR Name Value1 Value2               Value1 unless the variable holds it, else Value2
    // Then "SET"/"SETNOPEC" (swallowed in network play; elsewhere the rest runs and the process
    // may no longer host a network game) and UEngine::Exec.
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override;
    // The frame-rate cap in frames per second, 0 for none. Network servers will cap their own
    // rate once they exist; until then the base engine's cap.
    float GetMaxTickRate(float DeltaTime, bool bAllowFrameRateSmoothing) { return ComputeMaxTickRate(DeltaTime, bAllowFrameRateSmoothing); }

    // Lays the players of the viewport client out and draws its viewport (bPresent: shows the
    // frame). Nothing without a viewport client.
    void DrawViewports(bool bPresent = true) override;
    // After a map load has finished on a client. Nothing in the game engine.
    virtual void OnMapLoadFinished() {}
    // The world of the first context of type Game that has one, or null.
    UWorld* GetGameWorld() const;

    // Broadcast just before "EXIT" or "QUIT" asks the process to end.
    static TMulticastDelegate<void()> OnExitCommand;

    // Gameplay time a frame may not exceed; 0 or less: no clamp.
    float MaxDeltaTime = 0.0f;
    // The only game instance of the process; null before Init.
    UGameInstance* GameInstance = nullptr;

    // ---- Game window ----
    // The game window's client size and mode from the command line over the inputs: "Windowed"
    // or "SimMobile" (windowed), "FullScreen" (full screen, or windowed full screen when
    // "r.FullScreenMode" is not 0), "ResX=", "ResY=", "Portrait" (swaps the two). A size below 1
    // takes the primary display's, or for a windowed game the last supported resolution of the
    // display's shape (the last one when none has it).
    static void DetermineWindowResolution(int32& InOutWidth, int32& InOutHeight, EWindowMode::Type& InOutMode);
    static void DetermineWindowResolution(const TCHAR* CommandLine, const FDisplayMetrics& Display,
                                          const TArray<FIntPoint>& SupportedResolutions, int32& InOutWidth,
                                          int32& InOutHeight, EWindowMode::Type& InOutMode);
    // Settles the system resolution ("r.SetRes") from the command line and opens the game window
    // through the platform application, titled "<game> (64-bit, <shader format>)", at "WinX=",
    // "WinY=" (both needed) or centred on the primary work area, windowed and shown. Null, with
    // the resolution still settled, in a headless run: no platform application or no display.
    TSharedPtr<FGenericWindow> CreateGameWindow();
    // Makes the frame the game is shown in (around the game window, or without one when headless)
    // and hands it to ViewportClient (UGameViewportClient::SetViewportFrame).
    void CreateGameViewport(UGameViewportClient* ViewportClient);
    // Once: sizes the frame to the system resolution and mode and focuses the game window.
    void ShowGameViewportInWindow();
    // The platform layer closed ClosedWindow: when it is the game window, the viewport client is
    // told its viewport is gone (the next frame drops it) and the frame is released.
    void HandleGameWindowClosed(const TSharedPtr<FGenericWindow>& ClosedWindow);
    // The frame of ViewportClient when it is the engine's viewport client, else null.
    FVovirSceneViewport* GetSceneViewportOf(const UGameViewportClient* ViewportClient) const;
    TSharedPtr<FGenericWindow> GetGameViewportWindow() const { return GameViewportWindow.Pin(); }
    FVovirSceneViewport* GetSceneViewport() const { return SceneViewport.Get(); }

private:
    // "TOGGLECVAR Name Value1 Value2"; everything after the command word.
    void ToggleConsoleVariable(UWorld* InWorld, const TCHAR* Args, FOutputDevice& Ar);
    // Keeps TT_Connecting while a local player of World's game has no controller yet, and shows
    // TT_Paused or TT_None otherwise; other transitions are left alone.
    void RefreshTransitionType(UWorld* World);

    bool bCheckForMovieCapture = false;
    // The platform application owns the window; it may destroy it at any time.
    TWeakPtr<FGenericWindow> GameViewportWindow;
    TSharedPtr<FVovirSceneViewport> SceneViewport;
    // The widget that shows the scene viewport in the game window; the UI application routes the
    // window's input to it.
    TSharedPtr<SViewport> GameViewportWidget;
    bool bGameViewportShown = false;
};

// Set while the rendering real-time clock must stand still (the game is paused for a reason
// the renderer should not show). Game thread writes it; the frame's render command copies it.
extern bool GPauseRenderingRealtimeClock;
// Set once console commands changed console variables ("SET"): the run may no longer host a
// network game. Never cleared.
extern bool GDisallowNetworkTravel;
