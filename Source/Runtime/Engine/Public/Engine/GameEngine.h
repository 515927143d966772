// UGameEngine: the engine object of a game run. Its start-up makes the game instance (with its
// world context and empty game world), the game viewport client and the first local player, and
// starts the first map; each frame it ticks every world context in list order; at exit it ends
// play in every world. Game thread only.
#pragma once

#include "Engine/Engine.h"

class UGameInstance;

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
    // "EXIT" and "QUIT" (an optional word after them is ignored): "Closing by request" to Ar,
    // then a normal exit request. Everything else goes to UEngine::Exec.
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override;

    // Lays the players of the viewport client out and draws its viewport (bPresent: shows the
    // frame). Nothing without a viewport client.
    virtual void DrawViewports(bool bPresent = true);
    // After a map load has finished on a client. Nothing in the game engine.
    virtual void OnMapLoadFinished() {}
    // The world of the first context of type Game that has one, or null.
    UWorld* GetGameWorld() const;

    // Gameplay time a frame may not exceed; 0 or less: no clamp.
    float MaxDeltaTime = 0.0f;
    // The only game instance of the process; null before Init.
    UGameInstance* GameInstance = nullptr;

private:
    // The game window and the scene viewport that renders into it belong to the platform
    // layer's windows, which the game engine does not open yet: until it does, the game runs
    // headless and the viewport client gets a viewport without a window.
    void CreateGameWindowAndViewport(UGameViewportClient* ViewportClient);
    // Keeps TT_Connecting while a local player of World's game has no controller yet, and shows
    // TT_Paused or TT_None otherwise; other transitions are left alone.
    void RefreshTransitionType(UWorld* World);

    bool bCheckForMovieCapture = false;
};

// Set while the rendering real-time clock must stand still (the game is paused for a reason
// the renderer should not show). Game thread writes it; the frame's render command copies it.
extern bool GPauseRenderingRealtimeClock;
