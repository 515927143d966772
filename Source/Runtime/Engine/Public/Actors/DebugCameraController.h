// ADebugCameraController: a player controller a developer switches to at run time to fly a free
// camera through the level while the game keeps its state. It takes the local player over from
// the previous controller (whose pawn stays where it is, possessed), flies a spectator pawn with
// adjustable speed and field of view, picks the actor under the crosshair, freezes rendering on
// request, and hands the player back on deactivation. Game thread only.
//
// EnableDebugCamera / DisableDebugCamera are the two switches a cheat command runs; the
// controller itself stays alive between uses and is reused.
#pragma once

#include "Actors/PlayerController.h"
#include "Containers/String.h"
#include "Math/Vector2D.h"

class APawn;
class UPrimitiveComponent;
struct FHitResult;

class ADebugCameraController : public APlayerController {
    DECLARE_OBJECT_CLASS(ADebugCameraController, APlayerController)
public:
    // Visible, a local player controller that ticks fully while the game is paused.
    explicit ADebugCameraController(const FObjectInitializer& Initializer);

    // ---- Switching ----
    // Takes over from Previous: spectates from Previous's camera view point and field of view.
    // The caller then gives Previous's player to this controller.
    virtual void ActivateDebugCamera(APlayerController* Previous);
    // Undoes frozen rendering and goes back to "Inactive". The caller has already given the
    // player back to Restored (normally PreviousController).
    virtual void DeactivateDebugCamera(APlayerController* Restored);

    // ---- Controls (bound on press to the engine-defined "DebugCamera_" actions) ----
    virtual void ShowDebugSelectedInfo() { bShowSelectedInfo = !bShowSelectedInfo; }
    virtual void ToggleFreezeRendering();
    // The spectator movement's speeds are their values when the pawn was taken times SpeedScale.
    virtual void ApplySpeedScale();
    virtual void SelectHit(const FHitResult& Hit);
    // Picks the first pawn-channel hit within 100000 units along the view; nothing without one.
    void SelectUnderCrosshair();
    void ClearSelection();
    // SpeedScale up by 0.5 (no limit) / down by 0.5 (not below 0.5).
    void IncreaseSpeed();
    void DecreaseSpeed();
    // The camera's field of view one degree wider / narrower (no limits).
    void IncreaseFOV();
    void DecreaseFOV();
    // Shows or hides the on-screen display (bShowDisplay).
    void ToggleDisplay() { bShowDisplay = !bShowDisplay; }
    // The first finger turns the view: 0.1 degree per pixel moved.
    void OnTouchPressed(ETouchIndex::Type FingerIndex, FVector Location);
    void OnTouchReleased(ETouchIndex::Type FingerIndex, FVector Location);
    void OnTouchMoved(ETouchIndex::Type FingerIndex, FVector Location);

    // Adds the engine-defined "DebugCamera_" action mappings to every player input; once per
    // process.
    static void InitializeDebugCameraInputBindings();

    // ---- Display ----
    // The display's text lines, top to bottom: title, camera location and rotation, field of
    // view, speed scale, maximum speed, what lies under the crosshair, the selection and the
    // controls. Empty while the display is hidden.
    void GetDisplayLines(TArray<FString>& OutLines) const;
    // Writes the display's lines to the log (category LogDebugCamera).
    void LogDisplay() const;

    // ---- Console ----
    // Runs Command through the player; a command the player leaves unhandled runs once more as
    // if from PreviousController. Returns the collected output when !bWriteToLog, else empty.
    FString ConsoleCommand(const FString& Command, bool bWriteToLog = true);

    // ---- Player controller operations ----
    // The player controller's set-up, then the controller waits "Inactive".
    void PostInitializeComponents() override;
    void CreateInputComponent() override;
    // A spectator pawn of the engine's spectator class at the spawn location.
    APawn* CreateSpectatorPawn() override;
    // Takes the pawn without collision and records its movement's speeds before scaling.
    bool AssignSpectatorPawn(APawn* NewSpectatorPawn) override;
    void LeaveSpectatingState() override;
    // Forwarded to PreviousController while it is set.
    void AfterInputProcessed(float DeltaTime, bool bGamePaused) override;

    // ---- Record ----
    uint32 bShowSelectedInfo : 1 = 1;  // configuration
    // Rendering is frozen by this controller.
    uint32 bIsFrozenRendering : 1 = 0;
    // The display is shown (the heads-up display's switch).
    uint32 bShowDisplay : 1 = 1;
    AActor* SelectedActor = nullptr;
    UPrimitiveComponent* SelectedComponent = nullptr;
    // The controller that owned the player before activation; null while inactive.
    APlayerController* PreviousController = nullptr;
    UPlayer* PreviousPlayer = nullptr;
    float SpeedScale = 1.0f;
    float BaseMaxSpeed = 0.0f;
    float BaseAcceleration = 0.0f;
    float BaseDeceleration = 0.0f;
    // The first finger's last position; (0, 0) while no finger is down.
    FVector2D LastTouchPosition = FVector2D(0.0f, 0.0f);

protected:
    // Runs an engine console command (rendering switches); the output is dropped.
    void RunEngineCommand(const TCHAR* Command);
};

// Switches Controller's local player to a debug camera controller of the same world (spawned on
// first use and kept in Controller's world) and returns it; null without a local player.
ADebugCameraController* EnableDebugCamera(APlayerController* Controller);
// Gives the player back to the controller it came from; false when the debug camera is inactive.
bool DisableDebugCamera(ADebugCameraController* DebugCamera);
