// ACharacter: the pawn that walks. An upright capsule (the root) moved by a character movement
// component; the character owns the rules around that physics: when a jump may start and how long
// the jump input keeps pushing, when crouching is allowed and how eye height and the body offset
// follow the capsule, and what landing and launching tell game code. Game thread only; the
// component pointers are sub-objects owned by the character.
#pragma once

#include "Actors/Pawn.h"
#include "Collision/HitResult.h"
#include "Delegates/MulticastDelegate.h"

class UCapsuleComponent;
class UCharacterMovementComponent;
class USceneComponent;
enum EMovementMode : uint8;
struct FTickFunction;

// What a character stands on and where it is relative to it. An empty record has no base, no
// bone, zero location and rotation and every flag clear.
struct FBasedMovementInfo {
    UPrimitiveComponent* MovementBase = nullptr;
    FName BoneName;
    FVector Location = FVector::ZeroVector;  // relative to the base's location, world orientation
    FRotator Rotation = FRotator::ZeroRotator;  // relative to the base's rotation when bRelativeRotation
    bool bServerHasBaseComponent = false;
    bool bRelativeRotation = false;
    bool bServerHasVelocity = false;
};

// Questions any primitive can answer as a movement base; a null base is allowed everywhere.
// Only movable bases are "moving": others add no tick order and have no velocity.
namespace MovementBaseUtility {
bool IsMovingBase(const UPrimitiveComponent* MovementBase);
// The base, its owner actor and the owner's ticking components tick before TickFunction.
void LinkBaseTickPrerequisites(FTickFunction& TickFunction, UPrimitiveComponent* MovementBase);
void UnlinkBaseTickPrerequisites(FTickFunction& TickFunction, UPrimitiveComponent* MovementBase);
// The base's world location and rotation; false (zero and identity) without a base.
bool ReadBaseTransform(const UPrimitiveComponent* MovementBase, FName BoneName, FVector& OutLocation, FQuat& OutQuat);
// Linear velocity of the base in units per second.
FVector ReadBaseVelocity(const UPrimitiveComponent* MovementBase, FName BoneName);
// Velocity of WorldLocation carried around by the base's spin; zero for a base that does not spin.
FVector ReadBaseTangentialVelocity(const UPrimitiveComponent* MovementBase, FName BoneName, const FVector& WorldLocation);
} // namespace MovementBaseUtility

class ACharacter : public APawn {
    DECLARE_OBJECT_CLASS(ACharacter, APawn)
public:
    // Capsule "CollisionCylinder" (radius 34, half height 88, profile "Pawn") as root and the
    // movement component "CharMoveComp" moving it; yaw follows the controller.
    explicit ACharacter(const FObjectInitializer& Initializer);

    // ---- Pawn operations ----
    UPawnMovementComponent* GetMovementComponent() const override;
    void PostInitializeComponents() override;
    // Back to idle: jump released, standing up, default movement mode.
    void RestartPawn() override;
    void OnUnpossessed() override;
    void ResetBaseEyeHeight() override;

    // ---- Jumping ----
    bool CanJump() const { return CanJumpInternal(); }
    virtual bool CanJumpInternal() const;
    virtual void Jump();
    virtual void StopJumping();
    // Pressed and 0 < JumpKeyHoldTime < the maximum hold time (both strict).
    virtual bool IsJumpProvidingForce() const;
    virtual float QueryJumpMaxHoldTime() const { return JumpMaxHoldTime; }
    // Counts the hold time and starts the jump through the movement component; called by the
    // movement component once per update before it moves.
    virtual void ProcessJumpInput(float DeltaTime);
    // Releases the press once it has been held for the maximum hold time.
    virtual void ReleaseJumpInput();
    // Clears the press without counting it as released by the player (mode None).
    void ResetJumpInput() { bPressedJump = false; JumpKeyHoldTime = 0.0f; }
    virtual bool PerformJump(bool bReplayingMoves);
    // Script event raised when a jump starts.
    virtual void OnJumped() {}
    virtual void BroadcastJumpApex();

    // ---- Crouching ----
    virtual bool IsCrouchAllowed() const;
    virtual void Crouch(bool bClientSimulation = false);
    virtual void UnCrouch(bool bClientSimulation = false);
    // Called by the movement component after it resized the capsule (HalfHeightAdjust unscaled,
    // ScaledHalfHeightAdjust in world units).
    virtual void HandleCrouchStarted(float HalfHeightAdjust, float ScaledHalfHeightAdjust);
    virtual void HandleCrouchEnded(float HalfHeightAdjust, float ScaledHalfHeightAdjust);
    virtual void K2_OnStartCrouch(float HalfHeightAdjust, float ScaledHalfHeightAdjust) {}
    virtual void K2_OnEndCrouch(float HalfHeightAdjust, float ScaledHalfHeightAdjust) {}

    // ---- Movement events ----
    virtual void HandleMovementModeChange(EMovementMode PrevMovementMode, uint8 PreviousCustomMode);
    virtual void K2_OnMovementModeChanged(EMovementMode PrevMovementMode, EMovementMode NewMovementMode, uint8 PrevCustomMode,
                                          uint8 NewCustomMode) {}
    // False for a replayed move that did not start in the air (its landing was reported already).
    virtual bool ShouldReportLanding(const FHitResult& Hit);
    virtual void HandleLanding(const FHitResult& Hit) { OnLanded(Hit); }
    virtual void OnLanded(const FHitResult& Hit) {}
    virtual void OnWalkingOffLedge(const FVector& PreviousFloorImpactNormal, const FVector& PreviousFloorContactNormal,
                                   const FVector& PreviousLocation, float TimeDelta) {}
    virtual void OnFallingStarted() {}
    // Adds the current velocity per axis unless overridden; the movement component applies the
    // result on its next update.
    virtual void LaunchCharacter(FVector LaunchVelocity, bool bXYOverride, bool bZOverride);
    virtual void OnLaunched(FVector LaunchVelocity, bool bXYOverride, bool bZOverride) {}

    // ---- Cheat movement ----
    void ClientCheatFly();
    void ClientCheatGhost();
    void ClientCheatWalk();

    // ---- Movement replication ----
    // Fills ReplicatedMovementMode from the movement component before the character is sent.
    void PrepareMovementReplication();
    // Bracket one receipt of the replicated properties: a changed movement mode is flagged to the
    // movement component of a simulated proxy.
    void BeforeNetReceive();
    void AfterNetReceive();
    // A simulated proxy's receipt of its replicated place; the mesh smooths over the jump.
    virtual void ApplyReplicatedLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation);
    virtual void ApplySimulatedPosition(const FVector& NewLocation, const FRotator& NewRotation);
    // ---- Movement base ----
    // Refused (silently) when the base is this character or stands on it through other pawns;
    // re-orders ticking so that the base moves first.
    virtual void SetBase(UPrimitiveComponent* NewBase, FName BoneName = FName(), bool bNotifyActor = true);
    virtual void HandleMovementBaseChange();
    void StoreRelativeBasedMovement(const FVector& RelativeLocation, const FRotator& RelativeRotation, bool bRelativeRotation);
    UPrimitiveComponent* GetMovementBase() const { return BasedMovement.MovementBase; }
    FBasedMovementInfo BasedMovement;
    bool bInBaseReplication = false;
    // Script event that moves the character in a custom movement mode; empty by default.
    virtual void K2_UpdateCustomMovement(float DeltaTime) {}

    // The bottom of the capsule, as navigation sees the character.
    FVector GetNavAgentLocation() const;

    // ---- Record ----
    // The visible body; not made here (this build has no skeletal mesh component yet).
    USceneComponent* Mesh = nullptr;
    UCharacterMovementComponent* CharacterMovement = nullptr;
    UCapsuleComponent* CapsuleComponent = nullptr;
    FVector BaseTranslationOffset = FVector::ZeroVector;
    float CrouchedEyeHeight = 0.0f;
    uint32 bIsCrouched : 1 = 0;
    uint32 bPressedJump : 1 = 0;
    uint32 bClientUpdating : 1 = 0;
    uint32 bClientWasFalling : 1 = 0;
    uint32 bClientResimulateRootMotion : 1 = 0;
    uint32 bSimGravityDisabled : 1 = 0;
    uint8 ReplicatedMovementMode = 0;  // the movement component's packed mode, for simulated proxies
    float JumpKeyHoldTime = 0.0f;    // seconds
    float JumpMaxHoldTime = 0.0f;    // seconds
    TMulticastDelegate<void()> OnReachedJumpApex;
    TMulticastDelegate<void(ACharacter*, EMovementMode, uint8)> MovementModeChangedListeners;
    TMulticastDelegate<void(float, FVector, FVector)> OnCharacterMovementUpdated;
};
