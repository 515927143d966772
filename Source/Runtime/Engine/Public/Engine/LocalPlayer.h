// ULocalPlayer: one player of this machine (a controller or a split-screen participant), owned
// by the game instance's player list for the whole game, across map changes. Also the least of
// UGameViewportClient that the game engine and the game instance drive today: the client that
// draws the game for its players, until the viewport client's own header replaces it. Game
// thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Engine/Player.h"
#include "Engine/ScriptViewportClient.h"

class APlayerController;
class FGameViewportFrame;
class FOutputDevice;
class UGameInstance;
class UGameViewportClient;
class UNetDriver;
class UWorld;
struct FWorldContext;

class UEngine;

// Made with the engine as its outer.
class ULocalPlayer : public UPlayer {
    DECLARE_OBJECT_CLASS_WITHIN(ULocalPlayer, UPlayer, UEngine)
public:
    // The game instance has listed the player: it now belongs to InViewportClient (may be
    // null) and plays with controller InControllerId.
    virtual void OnAddedToGame(UGameViewportClient* InViewportClient, int32 InControllerId);
    // The game instance has taken the player off its list.
    virtual void OnRemovedFromGame() {}
    // Logs the player into World's game through its game mode, which spawns the player's
    // controller. False, with OutError saying why, when the world has no game mode or the login
    // is refused.
    virtual bool SpawnPlayActor(const FString& URL, FString& OutError, UWorld* World);
    // On a network client: asks the server to let this split-screen player join.
    virtual void SendSplitJoin() {}
    // The connection of World's game (NetDriver) is lost: the engine sends the world home.
    virtual void HandleDisconnect(UWorld* World, UNetDriver* NetDriver);
    // The player's own console commands; true when handled. None yet.
    virtual bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar);

    // The viewport client the player belongs to; null once it was removed from the game.
    UGameViewportClient* ViewportClient = nullptr;
    int32 ControllerId = 0;
    // The controller spawned for this player in the current world; null before login.
    APlayerController* PlayerController = nullptr;
    // A split-screen join request was sent to the server for the current map.
    bool bSentSplitJoin = false;
};

// The client that shows the game of one world context to its local players.
// Made with the engine as its outer.
class UGameViewportClient : public UScriptViewportClient {
    DECLARE_OBJECT_CLASS_WITHIN(UGameViewportClient, UScriptViewportClient, UEngine)
public:
    // Binds the client to the context whose world it shows and to the game instance whose
    // players it draws. bCreateNewAudioDevice: the world gets an audio device of its own.
    virtual void Init(FWorldContext& InWorldContext, UGameInstance* InOwningGameInstance, bool bCreateNewAudioDevice = true);
    // Asks the game instance for the first player (controller 0). Null, with OutError saying
    // why, when none could be made.
    ULocalPlayer* SetupInitialLocalPlayer(FString& OutError);
    // One frame of the client: the game's own view updates.
    virtual void Tick(float DeltaSeconds) {}
    // Splits the screen among the players before a frame is drawn.
    virtual void LayoutPlayers() {}
    // The game instance added (removed) Player at Index of its list.
    virtual void NotifyPlayerAdded(int32 Index, ULocalPlayer* Player) {}
    virtual void NotifyPlayerRemoved(int32 Index, ULocalPlayer* Player) {}
    int32 GetMaxSplitscreenPlayers() const { return MaxSplitscreenPlayers; }

    // The viewport the client draws into. The game engine gives it one when it makes the game
    // viewport; it is gone once the window asks to close, and the next frame then drops the
    // client and its players.
    bool HasViewport() const { return bHasViewport; }
    void AttachViewport() { bHasViewport = true; }
    void CloseRequested() { bHasViewport = false; ViewportFrame = nullptr; }
    // The game engine hands over the frame the game is shown in (its game window, or none when
    // headless); the engine owns it. Null takes the viewport away.
    void SetViewportFrame(FGameViewportFrame* InFrame) { ViewportFrame = InFrame; bHasViewport = InFrame != nullptr; }
    FGameViewportFrame* GetViewportFrame() const { return ViewportFrame; }

    UGameInstance* GetGameInstance() const { return GameInstance; }
    UWorld* GetWorld() const override;

    int32 MaxSplitscreenPlayers = 4;

private:
    FWorldContext* WorldContext = nullptr;
    UGameInstance* GameInstance = nullptr;
    bool bHasViewport = false;
    FGameViewportFrame* ViewportFrame = nullptr;
};
