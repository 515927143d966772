// UGameViewportClient: the client that shows the game of one world context in its window. It
// knows the world it presents, the game instance whose local players it shows and lays them out
// on the screen (split screen), and routes every input event of its viewport to the console or
// to the controller of the player that owns the input device. Made with the engine as its outer.
// Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Engine/ScriptViewportClient.h"
#include "GenericPlatform/ICursor.h"
#include "Input/FocusCause.h"
#include "Input/InputMappings.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"

class FOutputDevice;
class UConsole;
class FVovirSceneViewport;
class FViewport;
class UEngine;
class UGameInstance;
class ULocalPlayer;
class UWorld;
struct FWorldContext;

// The players' share of the screen, chosen from the number of players and the split-screen settings.
enum class ESplitscreenLayout : uint8 {
    None = 0,
    TwoPlayerHorizontal = 1,
    TwoPlayerVertical = 2,
    ThreePlayerFavorTop = 3,
    ThreePlayerFavorBottom = 4,
    FourPlayer = 5,
    Count
};

// One player's rectangle, as fractions of the viewport.
struct FPlayerScreenRect {
    float SizeX = 0.0f;
    float SizeY = 0.0f;
    float OriginX = 0.0f;
    float OriginY = 0.0f;
};

// What decides which widgets show their focus.
enum class ERenderFocusRule : uint8 { Always = 0, NonPointer = 1, NavigationOnly = 2, Never = 3 };

class UGameViewportClient : public UScriptViewportClient {
    DECLARE_OBJECT_CLASS_WITHIN(UGameViewportClient, UScriptViewportClient, UEngine)
public:
    explicit UGameViewportClient(const FObjectInitializer& Initializer);

    // Binds the client to the context whose world it shows and to the game instance whose
    // players it draws. bCreateNewAudioDevice: the world gets an audio device of its own.
    virtual void Init(FWorldContext& InWorldContext, UGameInstance* InOwningGameInstance, bool bCreateNewAudioDevice = true);
    // Makes ViewportConsole from the engine's ConsoleClass and adds it to the log; nothing when
    // the client has one, or the class is missing or not a console class.
    void CreateConsole();
    // Asks the game instance for the first player (controller 0). Null, with OutError saying
    // why, when none could be made.
    ULocalPlayer* SetupInitialLocalPlayer(FString& OutError);
    // The game instance makes (removes) a player; null (false) without a game instance.
    ULocalPlayer* CreatePlayer(int32 ControllerId, FString& OutError, bool bSpawnActor);
    bool RemovePlayer(ULocalPlayer* Player);
    // One frame of the client: the game's own view updates.
    virtual void Tick(float DeltaSeconds) {}

    // ---- Split screen ----
    // The layout for the current number of players and the split-screen settings
    // ("/Script/EngineSettings.GameMapsSettings": bUseSplitscreen, TwoPlayerSplitscreenLayout
    // Horizontal|Vertical, ThreePlayerSplitscreenLayout FavorTop|FavorBottom).
    void UpdateActiveSplitscreenType();
    // Gives every player its share of the screen; players the layout has no room for get none.
    virtual void LayoutPlayers();
    // The game instance added (removed) Player at Index of its list.
    virtual void NotifyPlayerAdded(int32 Index, ULocalPlayer* Player) { LayoutPlayers(); }
    virtual void NotifyPlayerRemoved(int32 Index, ULocalPlayer* Player) { LayoutPlayers(); }
    int32 GetMaxSplitscreenPlayers() const { return MaxSplitscreenPlayers; }

    // ---- Viewport ----
    // The viewport the client draws into (not owned). The first viewport lays the players out.
    // The game engine gives the client one when it makes the game viewport; it is gone once the
    // window asks to close, and the next frame then drops the client and its players.
    void SetViewport(FViewport* InViewport);
    FViewport* GetViewport() const { return Viewport; }
    bool HasViewport() const { return bHasViewport; }
    void AttachViewport() { bHasViewport = true; }
    // The game engine's frame (its game window, or none when headless); the engine owns it. It
    // becomes the client's viewport; null takes the viewport away.
    void SetViewportFrame(FVovirSceneViewport* InFrame);
    FVovirSceneViewport* GetViewportFrame() const { return ViewportFrame; }
    // The window asks to close: the client lets its viewport go.
    void CloseRequested(FViewport* InViewport = nullptr);

    // ---- Input (GameViewportClientInput.cpp) ----
    // Each answers whether the event was handled; all are refused while input is blocked. The
    // console sees keys, axes, characters and touches first; then the controller of the local
    // player reading ControllerId. Characters reach only the console.
    virtual bool InputKey(FViewport* InViewport, int32 ControllerId, const FKey& Key, EInputEvent Event, float AmountDepressed = 1.0f, bool bGamepad = false);
    virtual bool InputAxis(FViewport* InViewport, int32 ControllerId, const FKey& Key, float Delta, float DeltaTime, int32 NumSamples = 1, bool bGamepad = false);
    virtual bool InputChar(FViewport* InViewport, int32 ControllerId, TCHAR Character);
    virtual bool InputTouch(FViewport* InViewport, int32 ControllerId, uint32 Handle, ETouchType::Type Type, const FVector2D& TouchLocation, uint32 TouchpadIndex);
    virtual bool InputMotion(FViewport* InViewport, int32 ControllerId, const FVector& Tilt, const FVector& RotationRate, const FVector& Gravity, const FVector& Acceleration);
    bool IsInputBlocked() const { return bInputBlocked; }
    // Focus: a lost focus releases every key the world's players hold.
    virtual void ReceivedFocus(FViewport* InViewport);
    virtual void LostFocus(FViewport* InViewport);
    bool IsFocused(FViewport* InViewport) const;
    bool QueryShowFocus(EFocusCause Cause) const;
    // The cursor over (X, Y) of InViewport: the default arrow while the game does not hold the
    // mouse, the console is open or the point is on a window's title bar; else the first
    // player's own cursor.
    EMouseCursor::Type GetCursor(FViewport* InViewport, int32 X, int32 Y) const;
    // The game wants mouse movement even while it does not hold the mouse.
    bool RequiresUncapturedAxisInput() const;
    // Full screen on or off through "r.SetRes" (same size, new window mode); always true.
    // Alt+Enter does it when the input settings allow.
    virtual bool ToggleFullscreen();

    // ---- Statistics shown (one list for every client), names compared without case ----
    static const TArray<FString>& GetStatNames() { return ActiveStatNames(); }
    static void SetStatNames(const TArray<FString>& Names) { ActiveStatNames() = Names; }
    static bool HasStatName(const FString& Name);
    // Enable adds Name once; otherwise bAll empties the list, else Name is removed. The new count.
    static int32 ChangeStatName(const FString& Name, bool bEnable, bool bAll);
    // Where subtitles may go: the lower tenth with one player on the screen, the lower half when
    // the screen is split. OutMin is left as passed.
    void GetSubtitleRegion(FVector2D& OutMin, FVector2D& OutMax) const;

    UGameInstance* GetGameInstance() const { return GameInstance; }
    UWorld* GetWorld() const override;
    const TArray<ULocalPlayer*>& GetLocalPlayers() const;

    // ---- Console commands ----
    // Runs Command (cut to its first 1000 characters) with the client's world; the text the
    // command wrote, one "\n"-ended line each, also echoed on the console.
    FString ConsoleCommand(const FString& Command);
    // The client's commands: offered to the game instance, then the engine. True when handled.
    virtual bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar);

    // The in-game console; it sees input first. Init makes it from the engine's ConsoleClass
    // (none without one) and adds it to the log.
    UConsole* ViewportConsole = nullptr;
    TArray<FPlayerScreenRect> SplitscreenLayouts[int32(ESplitscreenLayout::Count)];
    ESplitscreenLayout ActiveSplitscreenLayout = ESplitscreenLayout::None;
    int32 MaxSplitscreenPlayers = 4;
    // Input events are refused.
    bool bInputBlocked = false;
    bool bAudioFocused = false;
    // Which widgets show their focus; the UI settings' rule.
    ERenderFocusRule RenderFocusRule = ERenderFocusRule::NavigationOnly;
    // How the sound list of STAT SOUNDS is drawn (EStatSoundFlags bits); 0: not drawn.
    int32 SoundShowFlags = 0;

private:
    static TArray<FString>& ActiveStatNames();

    FWorldContext* WorldContext = nullptr;
    UGameInstance* GameInstance = nullptr;
    FViewport* Viewport = nullptr;
    bool bHasViewport = false;
    FVovirSceneViewport* ViewportFrame = nullptr;
};
