/*
 * Runs a free-flying debug camera as a second player controller that borrows the local player from
 * the game's controller. EnableDebugCamera finds or spawns a camera, and ActivateDebugCamera
 * records the previous controller and player. It then copies their view and field of view onto a
 * spectator pawn, after which AttachPlayer hands the local player over. DisableDebugCamera gives
 * the player back, and DeactivateDebugCamera clears the record so the camera can be reused. While
 * active, input bindings drive speed scaling, field of view, frozen rendering and crosshair
 * selection; the selection is written both to members and to one process-wide record.
 */
#include "Actors/DebugCameraController.h"

#include "Actors/DefaultPawn.h"
#include "Camera/PlayerCameraManager.h"
#include "Collision/CollisionQueryParams.h"
#include "Collision/HitResult.h"
#include "Components/FloatingPawnMovement.h"
#include "Components/PrimitiveComponent.h"
#include "Engine/Engine.h"
#include "Engine/LocalPlayer.h"
#include "Input/InputComponent.h"
#include "Input/PlayerInput.h"
#include "Math/Matrix.h"
#include "Misc/OutputDevice.h"
#include "Registrations/EngineClasses.h"
#include "Registrations/EngineEnums.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/Property.h"
#include "World/ActorIterator.h"
#include "World/ActorSpawnOptions.h"
#include "World/World.h"

IMPLEMENT_OBJECT_CLASS_EX(ADebugCameraController, u"/Script/Engine", CLF_Config, CASTCLASS_None, u"Game") {
    Builder.Property(u"bShowSelectedInfo", FW_BIT_FIELD(ADebugCameraController, bShowSelectedInfo), CPF_Config | CPF_GlobalConfig);
    Builder.Property(u"bIsFrozenRendering", FW_BIT_FIELD(ADebugCameraController, bIsFrozenRendering));
    Builder.Property(u"SelectedActor", &ADebugCameraController::SelectedActor);
    Builder.Property(u"SelectedComponent", &ADebugCameraController::SelectedComponent);
    Builder.Property(u"PreviousController", &ADebugCameraController::PreviousController);
    Builder.Property(u"PreviousPlayer", &ADebugCameraController::PreviousPlayer);
    Builder.Property(u"SpeedScale", &ADebugCameraController::SpeedScale);
    Builder.Property(u"BaseMaxSpeed", &ADebugCameraController::BaseMaxSpeed);
    Builder.Property(u"BaseAcceleration", &ADebugCameraController::BaseAcceleration);
    Builder.Property(u"BaseDeceleration", &ADebugCameraController::BaseDeceleration);
    Builder.Function<&ADebugCameraController::ShowDebugSelectedInfo>(u"ShowDebugSelectedInfo", FNF_Exec | FNF_ScriptCallable | FNF_Public);
}

namespace {
// Selection traces reach 5000 units twenty times over.
constexpr float SelectionTraceDistance = 100000.0f;
constexpr float SpeedScaleStep = 0.5f;
constexpr float TouchDegreesPerPixel = 0.1f;

// Collects what a console command writes, for callers that asked for it instead of the log.
class FCollectingOutputDevice : public FOutputDevice {
public:
    // Each write appends its text and a newline, so several lines from one command come back
    // separated.
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override {
        Collected += Text;
        Collected += u"\n";
    }
    FString Collected;
};

// Where a player controller looks from: its camera's view, else its own eyes. The camera is
// brought up to date first (a zero step moves no blend) since no frame may have drawn it yet.
void PlayerViewPoint(const APlayerController& Controller, FVector& OutLocation, FRotator& OutRotation) {
    if (Controller.PlayerCameraManager) {
        Controller.PlayerCameraManager->UpdateCameraFrame(0.0f);
        Controller.PlayerCameraManager->GetCachedViewPoint(OutLocation, OutRotation);
    } else {
        Controller.GetActorEyesViewPoint(OutLocation, OutRotation);
    }
}

// The spectator's movement when it is the floating kind whose speeds scale, else null.
UFloatingPawnMovement* ScalableMovementOf(const APawn* Pawn) {
    UPawnMovementComponent* Movement = Pawn ? Pawn->GetMovementComponent() : nullptr;
    return Movement && Movement->IsA<UFloatingPawnMovement>() ? static_cast<UFloatingPawnMovement*>(Movement) : nullptr;
}

// The engine-wide debug selection (actor, component, light map); the viewers that read it come
// with the editor tools.
struct FDebugSelection {
    AActor* Actor = nullptr;
    UPrimitiveComponent* Component = nullptr;
    UObject* LightMap = nullptr;
};
// One instance for the whole process: every SelectHit or ClearSelection on any debug camera
// overwrites it.
FDebugSelection GDebugSelection;
} // namespace

// Ticking while paused lets the camera fly and take input with the game stopped;
// AssignSpectatorPawn copies bFullTickWhenPaused onto the pawn and its movement so they keep up.
ADebugCameraController::ADebugCameraController(const FObjectInitializer& Initializer) : APlayerController(Initializer) {
    bHidden = false;
    PrimaryActorTick.bTickEvenWhenPaused = true;
    bIsLocalPlayerController = true;
    bFullTickWhenPaused = true;
}

void ADebugCameraController::PostInitializeComponents() {
    APlayerController::PostInitializeComponents();
    // The on-screen display is drawn from GetDisplayLines once the heads-up display has a canvas.
    EnterState(NAME_Inactive);
}

// ---- Switching ----

void ADebugCameraController::ActivateDebugCamera(APlayerController* Previous) {
    PreviousController = Previous;
    // Read before EnableDebugCamera calls AttachPlayer on this camera, so DisableDebugCamera has
    // the player to give back.
    PreviousPlayer = Previous ? Previous->Player : nullptr;
    // Used when there is no previous controller: this camera's own location and control rotation,
    // and 90 degrees of FOV if it has no camera manager.
    FVector ViewLocation = K2_GetActorLocation();
    FRotator ViewRotation = GetControlRotation();
    float ViewFOV = PlayerCameraManager ? PlayerCameraManager->GetFOVAngle() : 90.0f;
    if (Previous) {
        PlayerViewPoint(*Previous, ViewLocation, ViewRotation);
        if (Previous->PlayerCameraManager) ViewFOV = Previous->PlayerCameraManager->GetFOVAngle();
    }
    // The spectator pawn is spawned where the controller stands, so stand at the view first.
    StoreSpawnLocation(ViewLocation);
    EnterState(NAME_Spectating);
    // Both the control rotation and the pawn are set, so looking and moving start from the
    // previous view rather than from the pawn's spawn rotation.
    SetInitialLocationAndRotation(ViewLocation, ViewRotation);
    if (SpectatorPawn) SpectatorPawn->TeleportToLocation(ViewLocation, ViewRotation, false, true);
    if (PlayerCameraManager) {
        // Locking keeps the previous camera's angle, which IncreaseFOV and DecreaseFOV then step
        // from one degree at a time; the zero-step update brings the camera to the new view at
        // once.
        PlayerCameraManager->LockFieldOfView(ViewFOV);
        PlayerCameraManager->UpdateCameraFrame(0.0f);
    }
    // The previous camera's frustum is drawn by the frustum component, which has no native code
    // yet; the show flag follows it so the two stay paired.
    RunEngineCommand(u"show camfrustums");
    // Where the camera starts (the previous view) reaches the log, for tools that read it.
    LogDisplay();
}

void ADebugCameraController::DeactivateDebugCamera(APlayerController*) {
    // ToggleFreezeRendering sends this same command and flips the flag with each send, so it is
    // sent once more here only when the flag shows an odd count, leaving rendering as it was
    // before activation.
    if (bIsFrozenRendering) {
        RunEngineCommand(u"FreezeRendering");
        bIsFrozenRendering = false;
    }
    // Sent once here and once in ActivateDebugCamera, pairing the show flag change with each
    // activation.
    RunEngineCommand(u"show camfrustums");
    PreviousController = nullptr;
    PreviousPlayer = nullptr;
    // With PreviousController cleared, EnableDebugCamera's search treats this camera as free for
    // reuse.
    EnterState(NAME_Inactive);
}

void ADebugCameraController::RunEngineCommand(const TCHAR* Command) {
    // Output goes to a local device that is discarded, so these engine commands report nothing
    // back; without GEngine the call does nothing.
    FCollectingOutputDevice Ignored;
    if (GEngine) GEngine->Exec(GetWorld(), Command, Ignored);
}

// ---- Spectator pawn ----

APawn* ADebugCameraController::CreateSpectatorPawn() {
    // The base implementation is used when a pawn already exists, the controller is not local,
    // there is no world, or no class is found under that name; otherwise the spectator is spawned
    // from that class.
    UClass* SpectatorClass = FindEngineClass(u"ASpectatorPawn");
    if (SpectatorPawn || !IsLocalController() || !GetWorld() || !SpectatorClass) return APlayerController::CreateSpectatorPawn();
    return SpawnSpectatorPawnOfClass(SpectatorClass);
}

bool ADebugCameraController::AssignSpectatorPawn(APawn* NewSpectatorPawn) {
    const bool bAssigned = APlayerController::AssignSpectatorPawn(NewSpectatorPawn);
    if (!SpectatorPawn) return bAssigned;
    // A free camera flies through everything.
    if (SpectatorPawn->RootComponent && SpectatorPawn->RootComponent->IsA<UPrimitiveComponent>())
        static_cast<UPrimitiveComponent*>(SpectatorPawn->RootComponent)->SetCollisionEnabled(NoCollision);
    SpectatorPawn->PrimaryActorTick.bTickEvenWhenPaused = bFullTickWhenPaused;
    if (UFloatingPawnMovement* Movement = ScalableMovementOf(SpectatorPawn)) {
        Movement->PrimaryComponentTick.bTickEvenWhenPaused = bFullTickWhenPaused;
        // Base speeds are taken from each newly assigned pawn and the current SpeedScale
        // reapplied, so a replacement pawn keeps the chosen scale instead of starting at its
        // defaults.
        BaseMaxSpeed = Movement->MaxSpeed;
        BaseAcceleration = Movement->Acceleration;
        BaseDeceleration = Movement->Deceleration;
        ApplySpeedScale();
    }
    return bAssigned;
}

// Leaving spectating removes the spectator pawn; if one is assigned again later,
// AssignSpectatorPawn captures its base speeds afresh.
void ADebugCameraController::LeaveSpectatingState() { RemoveSpectatorPawn(); }

// Scales from the captured base values, so repeated calls do not compound: a base max speed of
// 1200 at scale 1.5 gives 1800 however often this runs. Does nothing when the pawn lacks floating
// movement.
void ADebugCameraController::ApplySpeedScale() {
    UFloatingPawnMovement* Movement = ScalableMovementOf(SpectatorPawn);
    if (!Movement) return;
    Movement->MaxSpeed = BaseMaxSpeed * SpeedScale;
    Movement->Acceleration = BaseAcceleration * SpeedScale;
    Movement->Deceleration = BaseDeceleration * SpeedScale;
}

void ADebugCameraController::IncreaseSpeed() {
    // Each press adds 0.5 to the scale, e.g. 1.0 becomes 1.5.
    SpeedScale += SpeedScaleStep;
    ApplySpeedScale();
}

void ADebugCameraController::DecreaseSpeed() {
    // The floor is one step, so DecreaseSpeed cannot take the scale to zero: 1.0 goes to 0.5, and
    // 0.5 stays at 0.5.
    SpeedScale = FMath::Max(SpeedScale - SpeedScaleStep, SpeedScaleStep);
    ApplySpeedScale();
}

void ADebugCameraController::IncreaseFOV() {
    if (PlayerCameraManager) PlayerCameraManager->LockFieldOfView(PlayerCameraManager->GetFOVAngle() + 1.0f);
}

void ADebugCameraController::DecreaseFOV() {
    if (PlayerCameraManager) PlayerCameraManager->LockFieldOfView(PlayerCameraManager->GetFOVAngle() - 1.0f);
}

void ADebugCameraController::ToggleFreezeRendering() {
    RunEngineCommand(u"FreezeRendering");
    // The flag records whether FreezeRendering has been sent an odd number of times, which
    // DeactivateDebugCamera reads to undo it.
    bIsFrozenRendering = !bIsFrozenRendering;
}

// ---- Selection ----

void ADebugCameraController::SelectUnderCrosshair() {
    UWorld* World = GetWorld();
    if (!World) return;
    FVector Location;
    FRotator Rotation;
    PlayerViewPoint(*this, Location, Rotation);
    // Row 0 of the rotation matrix is the view's forward direction, so the trace runs straight
    // ahead from the view point for SelectionTraceDistance units.
    const FVector End = Location + FMatrix::FromRotator(Rotation).GetRow(0) * SelectionTraceDistance;
    FHitResult Hit;
    const FTraceQueryParams Params(FName(u"SelectUnderCrosshair"), true, this);
    // A miss leaves the current selection in place; only ClearSelection empties it.
    if (World->LineTraceSingle(Hit, Location, End, ECC_Pawn, Params, FTraceResponseParams::Default())) SelectHit(Hit);
}

void ADebugCameraController::SelectHit(const FHitResult& Hit) {
    SelectedActor = Hit.GetActor();
    SelectedComponent = Hit.GetComponent();
    // Light maps of static meshes come with the static mesh component.
    GDebugSelection = FDebugSelection{SelectedActor, SelectedComponent, nullptr};
}

void ADebugCameraController::ClearSelection() {
    SelectedActor = nullptr;
    SelectedComponent = nullptr;
    GDebugSelection = FDebugSelection();
}

// ---- Touch ----

void ADebugCameraController::OnTouchPressed(ETouchIndex::Type FingerIndex, FVector Location) {
    // Only the first finger steers; its press records the starting point for OnTouchMoved.
    if (FingerIndex == ETouchIndex::Touch1) LastTouchPosition = FVector2D(Location.X, Location.Y);
}

void ADebugCameraController::OnTouchReleased(ETouchIndex::Type FingerIndex, FVector) {
    // (0, 0) marks that no drag is active, which OnTouchMoved checks before rotating.
    if (FingerIndex == ETouchIndex::Touch1) LastTouchPosition = FVector2D(0.0f, 0.0f);
}

void ADebugCameraController::OnTouchMoved(ETouchIndex::Type FingerIndex, FVector Location) {
    // Movement converts at TouchDegreesPerPixel: dragging 30 pixels right and 10 down adds 3
    // degrees of yaw and 1 of pitch. A drag whose stored point is exactly (0, 0) is read as no
    // drag.
    if (FingerIndex != ETouchIndex::Touch1 || (LastTouchPosition.X == 0.0f && LastTouchPosition.Y == 0.0f)) return;
    AddYawInput((Location.X - LastTouchPosition.X) * TouchDegreesPerPixel);
    AddPitchInput((Location.Y - LastTouchPosition.Y) * TouchDegreesPerPixel);
    // Storing the new point makes each move event rotate only by the distance since the previous
    // event.
    LastTouchPosition = FVector2D(Location.X, Location.Y);
}

// ---- Input ----

void ADebugCameraController::InitializeDebugCameraInputBindings() {
    // The mappings are engine-wide built-ins, so a static flag adds them once per process although
    // every debug camera's CreateInputComponent calls this; several keys may map to one action.
    static bool bBindingsAdded = false;
    if (bBindingsAdded) return;
    bBindingsAdded = true;
    const struct {
        const TCHAR* Action;
        const FKey& Key;
    } Rows[] = {
        {u"DebugCamera_Select", EKeys::LeftMouseButton},
        {u"DebugCamera_Unselect", EKeys::Escape},
        {u"DebugCamera_IncreaseSpeed", EKeys::Add},
        {u"DebugCamera_IncreaseSpeed", EKeys::MouseScrollUp},
        {u"DebugCamera_DecreaseSpeed", EKeys::Subtract},
        {u"DebugCamera_DecreaseSpeed", EKeys::MouseScrollDown},
        {u"DebugCamera_IncreaseFOV", EKeys::Comma},
        {u"DebugCamera_DecreaseFOV", EKeys::Period},
        {u"DebugCamera_ToggleDisplay", EKeys::BackSpace},
        {u"DebugCamera_FreezeRendering", EKeys::F},
        {u"DebugCamera_Select", EKeys::Gamepad_RightTrigger},
        {u"DebugCamera_IncreaseSpeed", EKeys::Gamepad_RightShoulder},
        {u"DebugCamera_DecreaseSpeed", EKeys::Gamepad_LeftShoulder},
        {u"DebugCamera_IncreaseFOV", EKeys::Gamepad_DPad_Up},
        {u"DebugCamera_DecreaseFOV", EKeys::Gamepad_DPad_Down},
        {u"DebugCamera_ToggleDisplay", EKeys::Gamepad_FaceButton_Left},
        {u"DebugCamera_FreezeRendering", EKeys::Gamepad_FaceButton_Top},
    };
    for (const auto& Row : Rows) UPlayerInput::AddBuiltInActionMapping(FInputActionKeyMapping(FName(Row.Action), Row.Key));
}

void ADebugCameraController::CreateInputComponent() {
    const bool bFresh = InputComponent == nullptr;
    APlayerController::CreateInputComponent();
    // Bindings are added only when the base call created the component, so calling this again on
    // an existing component does not bind each action twice.
    if (!bFresh || !InputComponent) return;
    InitializeDebugCameraInputBindings();
    using FHandler = void (ADebugCameraController::*)();
    const struct {
        const TCHAR* Action;
        FHandler Handler;
    } Bindings[] = {
        {u"DebugCamera_Select", &ADebugCameraController::SelectUnderCrosshair},
        {u"DebugCamera_Unselect", &ADebugCameraController::ClearSelection},
        {u"DebugCamera_IncreaseSpeed", &ADebugCameraController::IncreaseSpeed},
        {u"DebugCamera_DecreaseSpeed", &ADebugCameraController::DecreaseSpeed},
        {u"DebugCamera_IncreaseFOV", &ADebugCameraController::IncreaseFOV},
        {u"DebugCamera_DecreaseFOV", &ADebugCameraController::DecreaseFOV},
        {u"DebugCamera_ToggleDisplay", &ADebugCameraController::ToggleDisplay},
        {u"DebugCamera_FreezeRendering", &ADebugCameraController::ToggleFreezeRendering},
    };
    for (const auto& Binding : Bindings) InputComponent->BindAction(FName(Binding.Action), IE_Pressed, this, Binding.Handler);
    InputComponent->BindTouch(IE_Pressed, this, &ADebugCameraController::OnTouchPressed);
    InputComponent->BindTouch(IE_Released, this, &ADebugCameraController::OnTouchReleased);
    InputComponent->BindTouch(IE_Repeat, this, &ADebugCameraController::OnTouchMoved);
}

void ADebugCameraController::AfterInputProcessed(float DeltaTime, bool bGamePaused) {
    APlayerController::AfterInputProcessed(DeltaTime, bGamePaused);
    // The previous controller still gets its per-frame post-input call while the camera holds the
    // player.
    if (PreviousController) PreviousController->AfterInputProcessed(DeltaTime, bGamePaused);
}

// ---- Console ----

FString ADebugCameraController::ConsoleCommand(const FString& Command, bool bWriteToLog) {
    ULocalPlayer* LocalPlayer = GetLocalPlayer();
    if (!LocalPlayer) return FString();
    FCollectingOutputDevice Output;
    if (!LocalPlayer->Exec(GetWorld(), *Command, Output) && PreviousController) {
        // Commands of the game's own controller still reach it while the camera flies.
        LocalPlayer->PlayerController = PreviousController;
        LocalPlayer->Exec(GetWorld(), *Command, Output);
        // The swap is undone straight away, so the local player's controller is this camera again
        // whatever the second Exec returned.
        LocalPlayer->PlayerController = this;
    }
    // Output is collected either way; with bWriteToLog set, the caller gets an empty string. A
    // missing local player also returns empty without running anything.
    return bWriteToLog ? FString() : Output.Collected;
}

// ---- Switches ----

ADebugCameraController* EnableDebugCamera(APlayerController* Controller) {
    ULocalPlayer* LocalPlayer = Controller ? Controller->GetLocalPlayer() : nullptr;
    UWorld* World = Controller ? Controller->GetWorld() : nullptr;
    if (!LocalPlayer || !World) return nullptr;
    // Already a debug camera: it is returned as is, without being activated again.
    if (Controller->IsA<ADebugCameraController>()) return static_cast<ADebugCameraController*>(Controller);
    ADebugCameraController* DebugCamera = nullptr;
    for (FActorIterator It(World, ADebugCameraController::StaticClass()); It; ++It) {
        auto* Candidate = static_cast<ADebugCameraController*>(*It);
        // Reuses a live camera with no previous controller, that is, one not currently borrowing a
        // player.
        if (!Candidate->IsPendingKill() && !Candidate->PreviousController) {
            DebugCamera = Candidate;
            break;
        }
    }
    if (!DebugCamera) {
        FActorSpawnOptions Options;
        Options.bNoCollisionFail = true;
        DebugCamera = static_cast<ADebugCameraController*>(World->SpawnActor(ADebugCameraController::StaticClass(), nullptr, nullptr, Options));
        if (!DebugCamera) return nullptr;
        // An actor the spawn left uninitialised would otherwise never run PostInitializeComponents
        // and enter the inactive state.
        if (!DebugCamera->IsActorInitialized()) DebugCamera->PostInitializeComponents();
    }
    // Activation runs before AttachPlayer, so it reads Controller->Player and Controller's view
    // while Controller still holds the player.
    DebugCamera->ActivateDebugCamera(Controller);
    DebugCamera->AttachPlayer(LocalPlayer);
    return DebugCamera;
}

// Returns false and does nothing when there is no camera or no recorded previous controller and
// player, as after DeactivateDebugCamera.
bool DisableDebugCamera(ADebugCameraController* DebugCamera) {
    APlayerController* Previous = DebugCamera ? DebugCamera->PreviousController : nullptr;
    UPlayer* Player = DebugCamera ? DebugCamera->PreviousPlayer : nullptr;
    if (!Previous || !Player) return false;
    // The player goes back first; deactivation then clears the record that made the return
    // possible.
    Previous->AttachPlayer(Player);
    DebugCamera->DeactivateDebugCamera(Previous);
    return true;
}
