// UGameViewportClient: the client that shows the game of one world context in its window. It
// knows the world it presents, the game instance whose local players it shows and lays them out
// on the screen (split screen), and routes every input event of its viewport to the console or
// to the controller of the player that owns the input device. Made with the engine as its outer.
// Game thread only.
#pragma once

#include "Engine/RenderFocusRule.h"
#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Engine/ScriptViewportClient.h"
#include "GenericPlatform/ICursor.h"
#include "Input/FocusCause.h"
#include "Input/InputMappings.h"
#include "Math/Vector.h"
#include "Math/IntRect.h"
#include "Math/Vector2D.h"
#include "UObject/NameTypes.h"

class APlayerController;
class FCanvas;
class FOutputDevice;
class ICanvasFont;
class UCanvas;
class UConsole;
class FVovirSceneViewport;
class FViewport;
class UEngine;
class UGameInstance;
class ULocalPlayer;
class UWorld;
struct FWorldContext;
struct FLocalPlayerProjection;

// The engine's display flags the SHOW command toggles, by name (case-insensitive).
struct FEngineShowFlags {
    static constexpr int32 Count = 135;
    static const TCHAR* GetName(int32 Index);
    // INDEX_NONE for a name of no flag.
    static int32 FindIndex(const FString& Name);
    bool Get(int32 Index) const { return Flags[Index]; }
    void Set(int32 Index, bool bOn) { Flags[Index] = bOn; }
    bool Get(const TCHAR* Name) const { return Flags[FindIndex(Name)]; }
    // The flags a view mode switches (wireframe, lighting, complexity and buffer displays).
    void ApplyViewMode(int32 ViewMode);
    // The game's defaults: everything on but the debug and editor displays.
    FEngineShowFlags();

    bool Flags[Count];
};

// View modes by value, as VIEWMODE names them; 3 (Lit) is the game's.
namespace EViewModeIndex {
constexpr int32 Lit = 3;
constexpr int32 StationaryLightOverlap = 14;
constexpr int32 Max = 17;
// The display name; empty for 7, 13 and values out of range, "Unknown" for 255.
const TCHAR* GetDisplayName(int32 ViewMode);
} // namespace EViewModeIndex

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

    // ---- Frame drawing (GameViewportClientDraw.cpp) ----
    // One frame: every local player's view, black where no view covers the viewport, the HUDs
    // through their canvas objects, then the client's overlays and the console on DebugCanvas
    // (may be null: the scene canvas then serves the overlays too).
    virtual void Draw(FViewport* InViewport, FCanvas* SceneCanvas, FCanvas* DebugCanvas = nullptr);
    // Title-safe frames (bDrawSafeFrames) and the transition message.
    virtual void PostRender(UCanvas* Canvas);
    void DrawTitleSafeArea(UCanvas* Canvas);
    void DrawTransition(UCanvas* Canvas);
    void DrawTransitionMessage(UCanvas* Canvas, const FString& Message);
    // The process-wide canvas object of that name, made in the transient package and rooted once.
    static UCanvas* CanvasObjectNamed(FName Name);
    // The views a frame draws: one per local player that has a view in InViewport.
    struct FPlayerView {
        ULocalPlayer* Player = nullptr;
        FIntRect ViewRect;
        FVector ViewOrigin = FVector::ZeroVector;
    };
    // The renderer draws the views of the frame here; nothing until a renderer is attached.
    virtual void RenderScene(FCanvas& SceneCanvas, const TArray<FPlayerView>& Views) {}
    // Controller's HUD draws on Canvas (Controller's view) and DebugCanvas; the HUD class comes later.
    virtual void DrawPlayerHUD(APlayerController& Controller, UCanvas& Canvas, UCanvas& DebugCanvas) {}
    // The console draws its lines; its drawing comes with the console's output display.
    virtual void DrawConsole(UCanvas& Canvas) {}

    FEngineShowFlags ClientShowFlags;
    int32 CurrentViewMode = EViewModeIndex::Lit;
    bool bSuppressWorldRendering = false;
    bool bDrawSafeFrames = false;
    bool bHideTransitionText = true;
    // Outer (max) and inner (recommended) title-safe fractions of the screen.
    float SafeFrameMaxFractionX = 0.9f, SafeFrameMaxFractionY = 0.9f;
    float SafeFrameRecommendedFractionX = 0.8f, SafeFrameRecommendedFractionY = 0.8f;
    // The font of the transition message; none draws no message.
    const ICanvasFont* TransitionFont = nullptr;

    // ---- Viewport commands (GameViewportClientCommands.cpp) ----
    // Handles the viewport's own commands; false when Cmd is none of them.
    bool ExecViewportCommand(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar);
    // What DISPLAY and its kin ask the statistics display to show.
    struct FDebugDisplayProperty {
        UObject* Obj = nullptr;
        UClass* WithinClass = nullptr;
        FName PropertyName;
        bool bSpecialDisplay = false;
    };
    TArray<FDebugDisplayProperty> DebugProperties;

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
