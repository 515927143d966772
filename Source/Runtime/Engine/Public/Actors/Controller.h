// AController: the abstract actor that owns and steers one pawn. It holds the control rotation
// (where its player or AI aims), the link to the possessed pawn and the player's state record, and
// runs possession on the network authority: a pawn has at most one controller and a controller at
// most one pawn, and both sides of the link change together. Game thread only.
#pragma once

#include "Actors/Actor.h"
#include "GenericPlatform/ICursor.h"
#include "Input/InputMappings.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"

class APawn;
class APlayerCameraManager;
class APlayerController;
class APlayerState;
struct FVector2D;

class AController : public AActor {
    DECLARE_OBJECT_CLASS(AController, AActor)
public:
    // Can tick, hidden, relevant only to its owner, cannot be damaged; a scene component
    // "TransformComponent0" is its root.
    explicit AController(const FObjectInitializer& Initializer);

    // ---- Possession (authority only) ----
    // Takes InPawn over: releases this controller's other pawn and InPawn's current controller
    // (this one included) first, then the pawn accepts this controller, the control rotation
    // takes the pawn's rotation and the pawn restarts. Nothing for null or without authority.
    virtual void Possess(APawn* InPawn);
    // Releases the pawn (its links to this controller cleared); nothing without a pawn.
    virtual void UnPossess();
    // Sets Pawn (not the pawn's side of the link).
    virtual void AssignPawn(APawn* NewPawn);
    // The pawn tells its controller it is about to go: ignored for any pawn but the current one;
    // otherwise unpossess, enter "Inactive", and without a player state destroy this controller.
    virtual void OnPawnDestroying(APawn* InPawn);
    // Null here; the player controller answers itself.
    virtual APlayerController* CastToPlayerController() { return nullptr; }
    bool IsPlayerController() { return CastToPlayerController() != nullptr; }

    // ---- Aim ----
    virtual FRotator GetControlRotation() const { return ControlRotation; }
    virtual void SetControlRotation(const FRotator& NewRotation);
    virtual FRotator GetDesiredRotation() const { return GetControlRotation(); }
    // Moves the controller and aims it at NewRotation.
    virtual void SetInitialLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation);
    // Sets the control rotation; the pawn turns to it at once on the axes it takes from its
    // controller. The camera flag is the player controller's.
    virtual void ClientSetRotation(const FRotator& NewRotation, bool bResetCamera);

    // ---- Views ----
    // The pawn, else the controller itself.
    virtual AActor* GetViewTarget();
    // The controller's own eyes view point.
    virtual void GetControllerViewPoint(FVector& OutLocation, FRotator& OutRotation) const;
    // Forwarded to the pawn; without a pawn the outputs are left as they were.
    virtual void GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const;

    // ---- Locality ----
    virtual bool IsLocalPlayerController() const { return false; }
    // Standalone; a client's autonomous proxy; or the authority when the remote side is not an
    // autonomous proxy (a server's controller of a remote player is not local).
    virtual bool IsLocalController() const;

    // ---- States ----
    // Nothing when NewState is the current state; leaving "Inactive" and entering it run hooks.
    virtual void EnterState(FName NewState);
    virtual void OnPawnSpawnFailed();
    virtual void OnEnterInactive() {}
    virtual void OnLeaveInactive() {}
    FName CurrentStateName() const { return StateName; }
    bool IsInStateNamed(FName State) const { return StateName == State; }

    // ---- Actor operations ----
    // Unpossesses before the actor step.
    void Destroyed() override;
    // Controllers are not destroyed by scripts.
    void K2_DestroyActor() override {}

    // ---- What a local player and its viewport reach of a player controller ----
    // The player controller takes its player's input and owns the camera; any other controller
    // takes no input, shows no cursor and has no camera. Each input entry answers "handled".
    virtual bool InputKey(const FKey& Key, EInputEvent EventType, float AmountDepressed, bool bGamepad) { return false; }
    virtual bool InputAxis(const FKey& Key, float Delta, float DeltaTime, int32 NumSamples, bool bGamepad) { return false; }
    virtual bool InputTouch(uint32 Handle, ETouchType::Type Type, const FVector2D& TouchLocation, uint32 TouchpadIndex) { return false; }
    virtual bool InputMotion(const FVector& Tilt, const FVector& RotationRate, const FVector& Gravity, const FVector& Acceleration) {
        return false;
    }
    // Releases every key the player holds (the window lost focus or the pad was unplugged).
    virtual void FlushPressedKeys() {}
    virtual bool ShouldShowMouseCursor() const { return false; }
    // The cursor the player wants over the game; None unless it shows one.
    virtual EMouseCursor::Type GetMouseCursor() const { return EMouseCursor::None; }
    virtual APlayerCameraManager* GetViewCameraManager() const { return nullptr; }
    // Where the player sees from: the controller's own view point unless a camera decides.
    virtual void GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const { GetControllerViewPoint(OutLocation, OutRotation); }

    APawn* GetPawn() const { return Pawn; }

    // The possessed pawn; not owned.
    APawn* Pawn = nullptr;
    // The player's state record; not owned.
    APlayerState* PlayerState = nullptr;
    // The root component.
    USceneComponent* TransformComponent = nullptr;
    // Degrees.
    FRotator ControlRotation;
    // Ride on the pawn's root component (needs scene attachment; not acted on yet).
    uint32 bAttachToPawn : 1 = 0;
    // The start spot the game mode last chose for this controller.
    FWeakObjectPtr StartSpot;
    // None at creation; "Inactive" is the only state with behaviour of its own.
    FName StateName;
};
