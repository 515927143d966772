// APawn: the actor a controller possesses. It turns input into movement requests, carries the link
// to its controller and player state, answers where its eyes are and where they look, and spawns
// an AI controller for itself when configured to. Game thread only.
#pragma once

#include "Actors/Actor.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"

class AController;
class APlayerState;
class UInputComponent;
class UPawnMovementComponent;

// When a pawn gets an AI controller of its own (one byte).
namespace EAutoPossessAI {
enum Type : uint8 {
    Disabled = 0,
    PlacedInWorld = 1,
    Spawned = 2,
    PlacedInWorldOrSpawned = 3,
};
} // namespace EAutoPossessAI

class APawn : public AActor {
    DECLARE_OBJECT_CLASS(APawn, AActor)
public:
    // Ticks in TG_PrePhysics, replicates with its movement to simulated proxies.
    explicit APawn(const FObjectInitializer& Initializer);

    // ---- Possession ----
    // Called by the controller taking the pawn (never null): links it, takes its player state,
    // and raises ReceivePossessed when the controller changed.
    virtual void OnPossessed(AController* NewController);
    // Called by the controller letting go: clears the links and the pending movement input, and
    // raises ReceiveUnpossessed with the old controller.
    virtual void OnUnpossessed();
    // Script events of possession.
    virtual void ReceivePossessed(AController* NewController) {}
    virtual void ReceiveUnpossessed(AController* OldController) {}
    // Tells the controller the pawn is about to go and, when it still holds the pawn, lets go.
    virtual void DetachFromControllerPendingDestroy();
    // Spawns an AIControllerClass controller at the pawn and lets it possess the pawn; nothing
    // with a controller, on a client or without a controller class.
    virtual void SpawnDefaultController();
    // Stops movement, drops pending input and resets the eye height.
    virtual void RestartPawn();
    AController* GetController() const { return Controller; }
    // The controller is present and local.
    virtual bool IsLocallyControlled() const;
    // The controller is a player controller.
    bool IsControlled() const;

    // ---- Player input (owning client) ----
    // Run by the owning client's player controller when it takes the pawn: RestartPawn, then,
    // for a local player controller, the pawn becomes its view target (when the controller
    // manages it) and gets a player input component set up by SetupPlayerInputComponent, unless
    // it already holds an input component.
    virtual void PawnClientRestart();
    // A new input component owned by the pawn; null when none should be made.
    virtual UInputComponent* CreatePlayerInputComponent();
    // Drops the pawn's input component (it stops taking part in input at once).
    virtual void DestroyPlayerInputComponent();
    // Binds the pawn's own controls on a component made by CreatePlayerInputComponent.
    virtual void SetupPlayerInputComponent(UInputComponent* PlayerInputComponent) {}

    // ---- Movement input ----
    // The pawn's first pawn movement component, or null.
    virtual UPawnMovementComponent* GetMovementComponent() const;
    // Adds WorldDirection x Scale to the pending input (through the movement component when there
    // is one); unforced input is dropped while move input is ignored.
    virtual void AddMovementInput(const FVector& WorldDirection, float Scale = 1.0f, bool bForce = false);
    // Returns and clears the pending input (kept as the last input).
    virtual FVector ConsumeMovementInputVector();
    // The pawn's own input bookkeeping, which the movement component forwards to.
    void Internal_AddMovementInput(const FVector& WorldAccel, bool bForce);
    FVector Internal_ConsumeMovementInputVector();
    FVector GetPendingMovementInputVector() const { return ControlInputVector; }
    FVector GetLastMovementInputVector() const { return LastControlInputVector; }
    // Whether the controller is a player controller that ignores move input.
    virtual bool IsMoveInputIgnored() const;

    // ---- Look input: forwarded to a local player controller; zero, not-a-number and AI
    // controllers are ignored ----
    virtual void AddControllerPitchInput(float Value);
    virtual void AddControllerYawInput(float Value);
    virtual void AddControllerRollInput(float Value);

    // ---- Aim and eyes ----
    // The controller's control rotation, zero without a controller.
    FRotator GetControlRotation() const;
    // Takes the controller's rotation on the axes whose use-controller-rotation bit is set.
    virtual void ApplyControlRotation(const FRotator& NewControlRotation, float DeltaTime);
    // Whether the actor yaw is within YawTolerance of the controller's desired yaw.
    virtual bool HasReachedDesiredRotation() const;
    // The controller's view point; else the actor rotation with the replicated pitch for a pawn
    // whose pitch is zero (a remote pawn).
    virtual FRotator GetBaseAimRotation() const;
    virtual bool IsInFreeCamera() const;
    virtual FVector GetEyesViewLocation() const;
    virtual FRotator GetEyesViewRotation() const;
    virtual void GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const;
    virtual void ResetBaseEyeHeight();
    // The control pitch in [0, 360) as one byte (0 to 254), as other machines receive it.
    static uint8 CompressViewPitch(float Pitch);

    // ---- Actor operations ----
    // Automatic AI possession as AutoPossessAI says.
    void PostInitializeComponents() override;
    // Compresses the control pitch into RemoteViewPitch on the authority.
    void PerFrameTick(float DeltaSeconds) override;
    // Detaches from the controller first.
    void Destroyed() override;
    void EndPlay(EEndPlayReason::Type Reason) override;

    // ---- Record ----
    uint32 bUseControllerRotationPitch : 1 = 0;
    uint32 bUseControllerRotationYaw : 1 = 0;
    uint32 bUseControllerRotationRoll : 1 = 0;
    uint32 bCanAffectNavigationGeneration : 1 = 0;
    // The player controller pushes the pawn's input component only while set.
    uint32 bInputEnabled : 1 = 1;
    // Eye height above the actor location.
    float BaseEyeHeight = 64.0f;
    EAutoReceiveInput::Type AutoPossessPlayer = EAutoReceiveInput::Disabled;
    EAutoPossessAI::Type AutoPossessAI = EAutoPossessAI::PlacedInWorld;
    // Class of the default AI controller (an AController class), or null.
    UClass* AIControllerClass = nullptr;
    // The controller's player state, copied on possession; not owned.
    APlayerState* PlayerState = nullptr;
    // Control pitch for other machines (CompressViewPitch).
    uint8 RemoteViewPitch = 0;
    AController* LastHitBy = nullptr;
    // The possessing controller; not owned.
    AController* Controller = nullptr;
    // Movement input gathered this frame and consumed last time.
    FVector ControlInputVector = FVector::ZeroVector;
    FVector LastControlInputVector = FVector::ZeroVector;
    // Degrees; exactly the float 0x412fd70a.
    float YawTolerance = 10.99f;
};
