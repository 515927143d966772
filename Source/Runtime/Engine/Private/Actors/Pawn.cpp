/*
 * A controllable actor. A controller possesses it, and it keeps links to that controller and its
 * player state. On the owning client it builds its input component when restarted. Movement input
 * goes to a pawn movement component when one exists; otherwise it accumulates in the pawn until
 * consumed. Look input is forwarded only to a local player controller. On the authority the
 * controller's pitch is compressed into a byte each tick, for use when there is no controller view
 * to aim from. Destruction detaches the pawn from its controller, and initialisation may spawn an
 * AI controller depending on AutoPossessAI.
 */
#include "Actors/Pawn.h"

#include "Actors/Controller.h"
#include "Components/PawnMovementComponent.h"
#include "Input/InputComponent.h"
#include "Actors/PlayerController.h"
#include "Math/MathUtility.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "World/ActorSpawnOptions.h"
#include "World/World.h"

// Reflected: the rotation bits, eye height, possession settings and the possession links.
// Not reflected: bInputEnabled, the movement input vectors' run-time state and YawTolerance.
IMPLEMENT_OBJECT_CLASS_EX(APawn, u"/Script/Engine", CLF_None, CASTCLASS_None, u"Game") {
    Builder.Property(u"bUseControllerRotationPitch", FW_BIT_FIELD(APawn, bUseControllerRotationPitch));
    Builder.Property(u"bUseControllerRotationYaw", FW_BIT_FIELD(APawn, bUseControllerRotationYaw));
    Builder.Property(u"bUseControllerRotationRoll", FW_BIT_FIELD(APawn, bUseControllerRotationRoll));
    Builder.Property(u"bCanAffectNavigationGeneration", FW_BIT_FIELD(APawn, bCanAffectNavigationGeneration));
    Builder.Property(u"BaseEyeHeight", &APawn::BaseEyeHeight);
    Builder.Property(u"AutoPossessPlayer", &APawn::AutoPossessPlayer);
    Builder.Property(u"AIControllerClass", &APawn::AIControllerClass);
    Builder.Property(u"RemoteViewPitch", &APawn::RemoteViewPitch);
    Builder.Property(u"LastHitBy", &APawn::LastHitBy);
    Builder.Property(u"Controller", &APawn::Controller);
}

namespace {
enum ELookAxis : int32 { LookPitch, LookYaw, LookRoll };

void ForwardLookInput(APlayerController* Player, ELookAxis Axis, float Value) {
    switch (Axis) {
    case LookPitch: Player->AddPitchInput(Value); break;
    case LookYaw: Player->AddYawInput(Value); break;
    case LookRoll: Player->AddRollInput(Value); break;
    }
}
bool PlayerControllerIgnoresMoveInput(APlayerController* Player) { return Player->IsMoveInputIgnored(); }
bool PlayerControllerUsesFreeCamera(APlayerController* Player) { return Player->UsesFreeCamera(); }
} // namespace

APawn::APawn(const FObjectInitializer& Initializer) : AActor(Initializer) {
    PrimaryActorTick.bCanEverTick = true;
    PrimaryActorTick.TickGroup = TG_PrePhysics;
    bCanBeDamaged = true;
    bCollideWhenPlacing = true;
    bReplicates = true;
    bReplicateMovement = true;
    RemoteRole = ROLE_SimulatedProxy;
    NetPriority = 3.0f;
    NetUpdateFrequency = 100.0f;
}

// ---- Possession ----

void APawn::OnPossessed(AController* NewController) {
    AController* const OldController = Controller;
    // The link is set before any notice goes out. NewController is dereferenced below, so it must
    // not be null.
    Controller = NewController;
    ForceNetUpdate();
    // A controller without a player state leaves the pawn's current one in place.
    if (NewController->PlayerState) PlayerState = NewController->PlayerState;
    if (NewController->IsPlayerController()) {
        const UWorld* World = GetWorld();
        // In a networked game a player-controlled pawn gets the autonomous-proxy remote role; in
        // standalone nothing changes. Any other controller restores the class default remote role.
        if (World && World->GetNetMode() != NM_Standalone) {
            bReplicates = true;
            RemoteRole = ROLE_AutonomousProxy;
        }
    } else {
        RemoteRole = StaticClass()->GetDefaultObject<APawn>()->RemoteRole;
    }
    // Re-possession by the same controller updates the links but fires no ReceivePossessed.
    if (NewController != OldController) ReceivePossessed(NewController);
}

void APawn::OnUnpossessed() {
    AController* const OldController = Controller;
    ForceNetUpdate();
    PlayerState = nullptr;
    Owner = nullptr;
    Controller = nullptr;
    // The bindings were made for the controller that let go.
    DestroyPlayerInputComponent();
    // The old controller was captured before the links were cleared, so the notice still names it.
    // Leftover movement input is discarded afterwards.
    if (OldController) ReceiveUnpossessed(OldController);
    ConsumeMovementInputVector();
}

void APawn::DetachFromControllerPendingDestroy() {
    // Acts only when the controller's pawn is this one, so a stale link from a controller that has
    // moved on does nothing.
    if (!Controller || Controller->Pawn != this) return;
    Controller->OnPawnDestroying(this);
    // The controller may have let go (or gone) while handling the notice.
    if (Controller) {
        Controller->UnPossess();
        Controller = nullptr;
    }
}

void APawn::SpawnDefaultController() {
    UWorld* World = GetWorld();
    // Clients never spawn controllers, and a pawn that already has a controller keeps it.
    if (Controller || !World || World->GetNetMode() == NM_Client) return;
    if (!AIControllerClass || !AIControllerClass->IsChildOf(AController::StaticClass())) return;
    // Spawned controllers are never saved with the level.
    FActorSpawnOptions Options;
    Options.NewObjectFlags = EObjectFlags(RF_Transactional | RF_Transient);
    const FVector Location = K2_GetActorLocation();
    const FRotator Rotation = K2_GetActorRotation();
    AActor* Spawned = World->SpawnActor(AIControllerClass, &Location, &Rotation, Options);
    if (!Spawned) return;
    // The new controller is placed at the pawn's location and rotation and possesses it at once.
    static_cast<AController*>(Spawned)->Possess(this);
}

void APawn::RestartPawn() {
    ConsumeMovementInputVector();
    ResetBaseEyeHeight();
}

// ---- Player input (owning client) ----

void APawn::PawnClientRestart() {
    RestartPawn();
    APlayerController* Player = Controller ? Controller->CastToPlayerController() : nullptr;
    // AI controllers and non-local player controllers get only the reset above. Camera and input
    // setup happen only where the pawn is locally controlled.
    if (!Player || !Player->IsLocalController()) return;
    if (Player->bAutoManageActiveCameraTarget) Player->AutoSelectViewTarget(this);
    // A component placed by hand (or kept from an earlier restart) keeps its bindings.
    if (InputComponent) return;
    InputComponent = CreatePlayerInputComponent();
    if (!InputComponent) return;
    SetupPlayerInputComponent(InputComponent);
    InputComponent->RegisterWithOwnerWorld();
}

UInputComponent* APawn::CreatePlayerInputComponent() {
    return NewObject<UInputComponent>(this, UInputComponent::StaticClass());
}

void APawn::DestroyPlayerInputComponent() {
    UInputComponent* Leaving = InputComponent;
    if (!Leaving) return;
    InputComponent = nullptr;
    // The field is cleared before disposal, so nothing reaches the component through the pawn
    // while it is being disposed.
    Leaving->DisposeComponent();
}

bool APawn::IsLocallyControlled() const { return Controller && Controller->IsLocalController(); }

// True only for a player controller, local or remote; an AI controller counts as not controlled.
bool APawn::IsControlled() const { return Controller && Controller->IsPlayerController(); }

// ---- Movement input ----

UPawnMovementComponent* APawn::GetMovementComponent() const {
    return static_cast<UPawnMovementComponent*>(GetComponentByClass(UPawnMovementComponent::StaticClass()));
}

void APawn::AddMovementInput(const FVector& WorldDirection, float Scale, bool bForce) {
    if (UPawnMovementComponent* Movement = GetMovementComponent()) {
        // Scale multiplies the direction before storage, so (1,0,0) at 0.5 adds (0.5,0,0). With a
        // movement component, the pawn's own ControlInputVector is not touched.
        Movement->AddInputVector(WorldDirection * Scale, bForce);
    } else {
        Internal_AddMovementInput(WorldDirection * Scale, bForce);
    }
}

FVector APawn::ConsumeMovementInputVector() {
    if (UPawnMovementComponent* Movement = GetMovementComponent()) return Movement->ConsumeInputVector();
    return Internal_ConsumeMovementInputVector();
}

void APawn::Internal_AddMovementInput(const FVector& WorldAccel, bool bForce) {
    // bForce lets input through even when the player controller ignores move input.
    if (!bForce && IsMoveInputIgnored()) return;
    ControlInputVector += WorldAccel;
}

FVector APawn::Internal_ConsumeMovementInputVector() {
    // Consuming twice in a row returns zero the second time, while LastControlInputVector keeps
    // the last non-reset value until the next consume.
    LastControlInputVector = ControlInputVector;
    ControlInputVector = FVector::ZeroVector;
    return LastControlInputVector;
}

bool APawn::IsMoveInputIgnored() const {
    APlayerController* Player = Controller ? Controller->CastToPlayerController() : nullptr;
    // Only a player controller can block movement input; AI-controlled and uncontrolled pawns
    // never ignore it.
    return Player && PlayerControllerIgnoresMoveInput(Player);
}

// ---- Look input ----

namespace {
void AddLookInput(AController* Controller, ELookAxis Axis, float Value) {
    // Neither below nor above zero: zero or not a number.
    if (!(Value < 0.0f || Value > 0.0f) || !Controller || !Controller->IsLocalPlayerController()) return;
    // The IsLocalPlayerController check guarantees the cast returns a player controller.
    ForwardLookInput(Controller->CastToPlayerController(), Axis, Value);
}
} // namespace

void APawn::AddControllerPitchInput(float Value) { AddLookInput(Controller, LookPitch, Value); }
void APawn::AddControllerYawInput(float Value) { AddLookInput(Controller, LookYaw, Value); }
void APawn::AddControllerRollInput(float Value) { AddLookInput(Controller, LookRoll, Value); }

// ---- Aim and eyes ----

FRotator APawn::GetControlRotation() const { return Controller ? Controller->GetControlRotation() : FRotator::ZeroRotator; }

void APawn::ApplyControlRotation(const FRotator& NewControlRotation, float) {
    // With all three flags off, the actor rotation is left untouched; otherwise each unflagged
    // axis keeps the actor's value. Example: only yaw flagged, control (30,90,0) and actor
    // (0,10,5) give (0,90,5).
    if (!bUseControllerRotationPitch && !bUseControllerRotationYaw && !bUseControllerRotationRoll) return;
    const FRotator Current = K2_GetActorRotation();
    FRotator Result = NewControlRotation;
    if (!bUseControllerRotationPitch) Result.Pitch = Current.Pitch;
    if (!bUseControllerRotationYaw) Result.Yaw = Current.Yaw;
    if (!bUseControllerRotationRoll) Result.Roll = Current.Roll;
    SetActorRotation(Result);
}

bool APawn::HasReachedDesiredRotation() const {
    const FRotator ActorRotation = K2_GetActorRotation();
    // With no controller, the desired rotation is the actor's own, so the difference is zero.
    const FRotator Desired = Controller ? Controller->GetDesiredRotation() : ActorRotation;
    // Both yaws are clamped into [0,360) first. Example: desired 359 and actual 1 differ by 358,
    // which counts as reached when YawTolerance exceeds 2.
    const float Difference = FMath::Abs(FRotator::ClampAxis(Desired.Yaw) - FRotator::ClampAxis(ActorRotation.Yaw));
    // Close either way round the circle.
    return Difference < YawTolerance || Difference > 360.0f - YawTolerance;
}

FRotator APawn::GetBaseAimRotation() const {
    // A controlled pawn aims along its controller's view, unless its player controller uses the
    // free camera.
    if (Controller && !IsInFreeCamera()) {
        FVector Location;
        FRotator Rotation;
        Controller->GetControllerViewPoint(Location, Rotation);
        return Rotation;
    }
    FRotator Aim = K2_GetActorRotation();
    // A remote pawn's actor pitch is flat; its aim pitch travels compressed.
    if (FMath::Abs(Aim.Pitch) < 1e-8f) Aim.Pitch = RemoteViewPitch * 360.0f * 0.003921569f;
    return Aim;
}

bool APawn::IsInFreeCamera() const {
    APlayerController* Player = Controller ? Controller->CastToPlayerController() : nullptr;
    return Player && PlayerControllerUsesFreeCamera(Player);
}

// Eye height is added straight up in world space, whatever the actor's rotation.
FVector APawn::GetEyesViewLocation() const { return K2_GetActorLocation() + FVector(0.0f, 0.0f, BaseEyeHeight); }

FRotator APawn::GetEyesViewRotation() const {
    return Controller ? Controller->GetControlRotation() : K2_GetActorRotation();
}

void APawn::GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const {
    OutLocation = GetEyesViewLocation();
    OutRotation = GetEyesViewRotation();
}

void APawn::ResetBaseEyeHeight() { BaseEyeHeight = GetClass()->GetDefaultObject<APawn>()->BaseEyeHeight; }

uint8 APawn::CompressViewPitch(float Pitch) {
    // 255 steps over the circle; 360 itself wraps to 0.
    return uint8(int32(FRotator::ClampAxis(Pitch) * 255.0f * 0.0027777778f));
}

// ---- Actor operations ----

void APawn::PostInitializeComponents() {
    AActor::PostInitializeComponents();
    // A pawn already marked for destruction gets no controller.
    if (IsPendingKill()) return;
    UWorld* World = GetWorld();
    // AI auto-possession runs only off clients, for a pawn without player auto-possession and
    // without a controller yet.
    if (!World || AutoPossessPlayer != EAutoReceiveInput::Disabled || AutoPossessAI == EAutoPossessAI::Disabled ||
        Controller || World->GetNetMode() == NM_Client) {
        return;
    }
    // World's bStartup separates pawns created with the level (placed) from those spawned later.
    const bool bPlacedInWorld = World->bStartup;
    if (AutoPossessAI == EAutoPossessAI::PlacedInWorldOrSpawned ||
        (AutoPossessAI == EAutoPossessAI::PlacedInWorld && bPlacedInWorld) ||
        (AutoPossessAI == EAutoPossessAI::Spawned && !bPlacedInWorld)) {
        SpawnDefaultController();
    }
}

void APawn::PerFrameTick(float DeltaSeconds) {
    AActor::PerFrameTick(DeltaSeconds);
    // Only the authority writes RemoteViewPitch, from the controller's pitch, each tick.
    if (Role == ROLE_Authority && Controller) RemoteViewPitch = CompressViewPitch(Controller->GetControlRotation().Pitch);
}

void APawn::Destroyed() {
    // The pawn detaches before the base destruction runs, so the controller is told while the pawn
    // is still intact.
    DetachFromControllerPendingDestroy();
    AActor::Destroyed();
}

void APawn::EndPlay(EEndPlayReason::Type Reason) {
    // A destroyed pawn is detached by Destroyed, so EndPlay leaves that case to it.
    if (Reason != EEndPlayReason::Destroyed) DetachFromControllerPendingDestroy();
    AActor::EndPlay(Reason);
}
