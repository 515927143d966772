/*
 * Builds a character around a capsule root that a character movement component moves, and holds
 * the character's jump, crouch, launch and movement-base state. Jump input is two fields: Jump and
 * StopJumping set or clear bPressedJump, and ProcessJumpInput counts JumpKeyHoldTime each frame
 * and asks the movement component to jump. Crouching is a request flag on the movement component,
 * and the crouch handlers move the mesh by the half-height adjustment they are given. SetBase
 * records the component the character stands on and, through the MovementBaseUtility helpers,
 * makes the movement tick wait for a moving base and its owner's ticks.
 */
#include "Actors/Character.h"

#include "Components/CapsuleComponent.h"
#include "Components/CharacterMovementComponent.h"
#include "Components/PrimitiveComponent.h"
#include "UObject/NativeClass.h"
#include "UObject/BoolProperty.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StructProperty.h"
#include "World/World.h"

IMPLEMENT_OBJECT_CLASS_EX(ACharacter, u"/Script/Engine", CLF_None, CASTCLASS_None, u"Game") {
    Builder.Property(u"CharacterMovement", &ACharacter::CharacterMovement);
    Builder.Property(u"CapsuleComponent", &ACharacter::CapsuleComponent);
    Builder.Property(u"BaseTranslationOffset", &ACharacter::BaseTranslationOffset);
    Builder.Property(u"CrouchedEyeHeight", &ACharacter::CrouchedEyeHeight);
    Builder.Property(u"bIsCrouched", FW_BIT_FIELD(ACharacter, bIsCrouched));
    Builder.Property(u"bPressedJump", FW_BIT_FIELD(ACharacter, bPressedJump));
    Builder.Property(u"bClientUpdating", FW_BIT_FIELD(ACharacter, bClientUpdating));
    Builder.Property(u"bClientWasFalling", FW_BIT_FIELD(ACharacter, bClientWasFalling));
    Builder.Property(u"bClientResimulateRootMotion", FW_BIT_FIELD(ACharacter, bClientResimulateRootMotion));
    Builder.Property(u"bSimGravityDisabled", FW_BIT_FIELD(ACharacter, bSimGravityDisabled));
    Builder.Property(u"JumpKeyHoldTime", &ACharacter::JumpKeyHoldTime);
    Builder.Property(u"JumpMaxHoldTime", &ACharacter::JumpMaxHoldTime);
}

ACharacter::ACharacter(const FObjectInitializer& Initializer) : APawn(Initializer) {
    bUseControllerRotationPitch = false;
    bUseControllerRotationYaw = true;
    bUseControllerRotationRoll = false;

    CapsuleComponent = Initializer.CreateDefaultSubobject<UCapsuleComponent>(this, FName(u"CollisionCylinder"));
    // Default capsule of radius 34 and half-height 88, with the Pawn collision profile.
    CapsuleComponent->SetCapsuleSize(34.0f, 88.0f, false);
    CapsuleComponent->SetCollisionProfileName(FName(u"Pawn"));
    CapsuleComponent->CanCharacterStepUpOn = ECB_No;
    CapsuleComponent->bShouldUpdatePhysicsVolume = true;
    CapsuleComponent->bCheckAsyncSceneOnMove = false;
    CapsuleComponent->bCanEverAffectNavigation = false;
    CapsuleComponent->bDynamicObstacle = true;
    AssignRootComponent(CapsuleComponent);

    JumpKeyHoldTime = 0.0f;
    CharacterMovement = Initializer.CreateDefaultSubobject<UCharacterMovementComponent>(this, FName(u"CharMoveComp"));
    if (CharacterMovement) {
        // The movement component drives the capsule. The crouched eye height is 80 percent of the
        // crouched half-height, for example 40 gives 32, and it is set only when the movement
        // component exists.
        CharacterMovement->UpdatedComponent = CapsuleComponent;
        CrouchedEyeHeight = CharacterMovement->CrouchedHalfHeight * 0.8f;
    }
}

UPawnMovementComponent* ACharacter::GetMovementComponent() const { return CharacterMovement; }

void ACharacter::PostInitializeComponents() {
    APawn::PostInitializeComponents();
    if (IsPendingKill()) return;
    // The capsule is bound again through SetUpdatedComponent once the base class has initialised
    // the components.
    if (CharacterMovement && CapsuleComponent) CharacterMovement->SetUpdatedComponent(CapsuleComponent);
    // A character with no controller gets a movement mode only outside network clients, and only
    // if its movement component runs physics without a controller.
    if (!Controller && !(GetWorld() && GetWorld()->GetNetMode() == NM_Client) && CharacterMovement && CharacterMovement->bRunPhysicsWithNoController) {
        CharacterMovement->EnterDefaultMovementMode();
    }
}

void ACharacter::RestartPawn() {
    APawn::RestartPawn();
    // Restarting clears the jump state and forces an uncrouch before the default movement mode is
    // entered.
    bPressedJump = false;
    JumpKeyHoldTime = 0.0f;
    ReleaseJumpInput();
    UnCrouch(true);
    if (CharacterMovement) CharacterMovement->EnterDefaultMovementMode();
}

void ACharacter::OnUnpossessed() {
    APawn::OnUnpossessed();
    // Prediction data arrives with networked movement; nothing else is kept per controller.
}

void ACharacter::ResetBaseEyeHeight() {
    if (bIsCrouched) {
        BaseEyeHeight = CrouchedEyeHeight;
    } else {
        APawn::ResetBaseEyeHeight();
    }
}

// ---- Jumping ----

bool ACharacter::CanJumpInternal() const {
    // In the air a jump can continue only while the key is still adding force. For example, with a
    // maximum hold of 0.3 and a current hold of 0.1, the jump still counts while airborne.
    const bool bCanHoldToJumpHigher = QueryJumpMaxHoldTime() > 0.0f && IsJumpProvidingForce();
    return !bIsCrouched && CharacterMovement && (CharacterMovement->IsMovingOnGround() || bCanHoldToJumpHigher) &&
           CharacterMovement->NavAgentProps.bCanJump && CharacterMovement->MovementState.bCanJump && !CharacterMovement->bWantsToCrouch;
}

void ACharacter::Jump() {
    bPressedJump = true;
    JumpKeyHoldTime = 0.0f;
}

void ACharacter::StopJumping() {
    bPressedJump = false;
    JumpKeyHoldTime = 0.0f;
}

bool ACharacter::IsJumpProvidingForce() const {
    // Both bounds are strict, so a hold of exactly 0 or exactly the maximum gives no force.
    return bPressedJump && JumpKeyHoldTime > 0.0f && JumpKeyHoldTime < QueryJumpMaxHoldTime();
}

void ACharacter::ProcessJumpInput(float DeltaTime) {
    if (!bPressedJump) return;
    // Trace: on the first frame after Jump the hold is 0, so bWasJumping is false and the hold
    // becomes DeltaTime, for example 0.016. If the jump happens, OnJumped fires. On later frames
    // bWasJumping is true, so OnJumped does not fire again while the key is held.
    const bool bWasJumping = JumpKeyHoldTime > 0.0f;
    // Counted first, so the force query already holds during the movement component's jump.
    JumpKeyHoldTime += DeltaTime;
    const bool bDidJump = CanJump() && CharacterMovement && CharacterMovement->PerformJump(bClientUpdating);
    if (bDidJump && !bWasJumping) OnJumped();
}

void ACharacter::ReleaseJumpInput() {
    // The pressed flag clears only once the hold has reached the maximum. With a maximum of 0.3, a
    // hold of 0.35 clears it and a hold of 0.1 keeps it.
    if (bPressedJump && JumpKeyHoldTime >= QueryJumpMaxHoldTime()) bPressedJump = false;
}

// Goes through the same CanJump gate as ProcessJumpInput but neither counts hold time nor calls
// OnJumped.
bool ACharacter::PerformJump(bool bReplayingMoves) { return CanJump() && CharacterMovement && CharacterMovement->PerformJump(bReplayingMoves); }

void ACharacter::BroadcastJumpApex() {
    if (OnReachedJumpApex.IsBound()) OnReachedJumpApex.Broadcast();
}

// ---- Crouching ----

bool ACharacter::IsCrouchAllowed() const {
    // Crouching is refused while already crouched, without a movement component that may crouch,
    // or while the root simulates physics.
    return !bIsCrouched && CharacterMovement && CharacterMovement->NavAgentProps.bCanCrouch && RootComponent &&
           !RootComponent->IsSimulatingPhysics();
}

void ACharacter::Crouch(bool bClientSimulation) {
    // Sets only the movement component's request flag; the crouch itself and the call to
    // HandleCrouchStarted are left to whatever reads that flag.
    if (IsCrouchAllowed()) CharacterMovement->bWantsToCrouch = true;
}

void ACharacter::UnCrouch(bool bClientSimulation) {
    if (CharacterMovement) CharacterMovement->bWantsToCrouch = false;
}

void ACharacter::HandleCrouchStarted(float HalfHeightAdjust, float ScaledHalfHeightAdjust) {
    ResetBaseEyeHeight();
    // The class default object supplies the standing offsets, so repeated crouches never add up.
    const ACharacter* Default = GetClass()->GetDefaultObject<ACharacter>();
    if (Mesh) {
        const float DefaultMeshZ = Default->Mesh ? Default->Mesh->RelativeLocation.Z : 0.0f;
        // Example: a default mesh Z of -90 with an adjustment of 20 puts the mesh at -70, and
        // BaseTranslationOffset follows it.
        Mesh->RelativeLocation.Z = DefaultMeshZ + HalfHeightAdjust;
        BaseTranslationOffset.Z = Mesh->RelativeLocation.Z;
    } else {
        BaseTranslationOffset.Z = Default->BaseTranslationOffset.Z + HalfHeightAdjust;
    }
    K2_OnStartCrouch(HalfHeightAdjust, ScaledHalfHeightAdjust);
}

void ACharacter::HandleCrouchEnded(float HalfHeightAdjust, float ScaledHalfHeightAdjust) {
    ResetBaseEyeHeight();
    const ACharacter* Default = GetClass()->GetDefaultObject<ACharacter>();
    if (Mesh) {
        // Ending a crouch restores the default mesh height, or 0 when the default has no mesh,
        // rather than subtracting the adjustment.
        Mesh->RelativeLocation.Z = Default->Mesh ? Default->Mesh->RelativeLocation.Z : 0.0f;
        BaseTranslationOffset.Z = Mesh->RelativeLocation.Z;
    } else {
        BaseTranslationOffset.Z = Default->BaseTranslationOffset.Z;
    }
    K2_OnEndCrouch(HalfHeightAdjust, ScaledHalfHeightAdjust);
}

// ---- Movement events ----

void ACharacter::HandleMovementModeChange(EMovementMode PrevMovementMode, uint8 PreviousCustomMode) {
    // Reads the movement component without a null check, so this must be called only on a
    // character that has one.
    K2_OnMovementModeChanged(PrevMovementMode, CharacterMovement->MovementMode, PreviousCustomMode, CharacterMovement->CustomMovementMode);
    MovementModeChangedListeners.Broadcast(this, PrevMovementMode, PreviousCustomMode);
}

bool ACharacter::ShouldReportLanding(const FHitResult& Hit) {
    // While a client replays moves, a landing is reported only if the client recorded that it was
    // falling; the flag is cleared whenever a landing is reported.
    if (bClientUpdating && !bClientWasFalling) return false;
    bClientWasFalling = false;
    return true;
}

void ACharacter::LaunchCharacter(FVector LaunchVelocity, bool bXYOverride, bool bZOverride) {
    if (!CharacterMovement) return;
    // Example: a current velocity of (100, 0, -50) and a launch of (0, 0, 500) with no overrides
    // queue (100, 0, 450); with bZOverride they queue (100, 0, 500). OnLaunched receives the
    // launch velocity as passed in.
    FVector FinalVelocity = LaunchVelocity;
    const FVector Current = GetVelocity();
    if (!bXYOverride) {
        FinalVelocity.X += Current.X;
        FinalVelocity.Y += Current.Y;
    }
    if (!bZOverride) FinalVelocity.Z += Current.Z;
    CharacterMovement->QueueLaunch(FinalVelocity);
    OnLaunched(LaunchVelocity, bXYOverride, bZOverride);
}

// ---- Cheat movement ----

void ACharacter::ClientCheatFly() {
    // Fly keeps collision on; Ghost turns it off with the same flying mode; Walk turns collision
    // back on and starts Falling, so the movement component finds the ground itself.
    bActorEnableCollision = true;
    if (!CharacterMovement) return;
    CharacterMovement->bCheatFlying = true;
    CharacterMovement->SetMovementMode(MOVE_Flying);
}

void ACharacter::ClientCheatGhost() {
    bActorEnableCollision = false;
    if (!CharacterMovement) return;
    CharacterMovement->bCheatFlying = true;
    CharacterMovement->SetMovementMode(MOVE_Flying);
}

void ACharacter::ClientCheatWalk() {
    bActorEnableCollision = true;
    if (!CharacterMovement) return;
    CharacterMovement->bCheatFlying = false;
    CharacterMovement->SetMovementMode(MOVE_Falling);
}

FVector ACharacter::GetNavAgentLocation() const {
    if (CharacterMovement && CharacterMovement->UpdatedComponent) {
        const USceneComponent* Updated = CharacterMovement->UpdatedComponent;
        // The foot point is the updated component's location lowered by its bounds half-height in
        // Z. For example, at Z 100 with an extent of 88 the result is at Z 12. Without an updated
        // component the scaled capsule half-height is used instead.
        return Updated->GetComponentLocation() - FVector(0.0f, 0.0f, Updated->Bounds.BoxExtent.Z);
    }
    if (CapsuleComponent && RootComponent) {
        return RootComponent->GetComponentLocation() - FVector(0.0f, 0.0f, CapsuleComponent->GetScaledCapsuleHalfHeight());
    }
    return FVector::ZeroVector;
}

// ---- Movement base ----

void ACharacter::SetBase(UPrimitiveComponent* NewBase, FName BoneName, bool bNotifyActor) {
    // A null base always carries an empty bone name, so clearing a base that is already clear
    // returns at the next check.
    if (!NewBase) BoneName = FName();
    if (NewBase == BasedMovement.MovementBase && BoneName == BasedMovement.BoneName) return;
    // Standing on itself, directly or through a chain of pawns standing on each other, is refused.
    for (AActor* Loop = NewBase ? NewBase->GetOwner() : nullptr; Loop && Loop->IsA<APawn>();) {
        if (Loop == this) return;
        const ACharacter* Standing = Loop->IsA<ACharacter>() ? static_cast<ACharacter*>(Loop) : nullptr;
        UPrimitiveComponent* Below = Standing ? Standing->GetMovementBase() : nullptr;
        Loop = Below ? Below->GetOwner() : nullptr;
    }

    UPrimitiveComponent* const OldBase = BasedMovement.MovementBase;
    BasedMovement.MovementBase = NewBase;
    BasedMovement.BoneName = BoneName;
    if (CharacterMovement) {
        if (OldBase != NewBase) {
            // The movement tick stops waiting for the old base and starts waiting for the new one,
            // so the character moves after whatever it stands on has moved.
            MovementBaseUtility::UnlinkBaseTickPrerequisites(CharacterMovement->PrimaryComponentTick, OldBase);
            MovementBaseUtility::LinkBaseTickPrerequisites(CharacterMovement->PrimaryComponentTick, NewBase);
        }
        if (NewBase) {
            // During base replication the base position is not recorded here; otherwise it is
            // recorded at once. Losing the base also clears the relative-rotation flag, the bone
            // name and the current floor.
            if (!bInBaseReplication) CharacterMovement->RecordBasePosition();
        } else {
            BasedMovement.bRelativeRotation = false;
            BasedMovement.BoneName = FName();
            CharacterMovement->CurrentFloor.Clear();
        }
        // Only autonomous proxies and the authority track whether the server has a base component.
        if (Role == ROLE_AutonomousProxy || Role == ROLE_Authority) BasedMovement.bServerHasBaseComponent = NewBase != nullptr;
    }
    if (bNotifyActor) HandleMovementBaseChange();
}

void ACharacter::HandleMovementBaseChange() {
    // Actors that refuse to carry characters push them off; that choice arrives with the actor's
    // base query, until then every base carries.
}

void ACharacter::StoreRelativeBasedMovement(const FVector& RelativeLocation, const FRotator& RelativeRotation, bool bRelativeRotation) {
    BasedMovement.Location = RelativeLocation;
    BasedMovement.Rotation = RelativeRotation;
    BasedMovement.bRelativeRotation = bRelativeRotation;
}

namespace MovementBaseUtility {

// Only Movable components count as moving bases; Static and Stationary ones add no tick
// prerequisites and report zero velocity.
bool IsMovingBase(const UPrimitiveComponent* MovementBase) { return MovementBase && MovementBase->Mobility == EComponentMobility::Movable; }

void LinkBaseTickPrerequisites(FTickFunction& TickFunction, UPrimitiveComponent* MovementBase) {
    if (!IsMovingBase(MovementBase)) return;
    // Makes the tick wait for the base component, its owner actor and every tickable component the
    // owner has.
    if (MovementBase->PrimaryComponentTick.bCanEverTick) TickFunction.AddPrerequisite(MovementBase, MovementBase->PrimaryComponentTick);
    AActor* BaseOwner = MovementBase->GetOwner();
    if (!BaseOwner) return;
    if (BaseOwner->PrimaryActorTick.bCanEverTick) TickFunction.AddPrerequisite(BaseOwner, BaseOwner->PrimaryActorTick);
    for (UActorComponent* Component : BaseOwner->SnapshotOwnedComponents()) {
        if (Component && Component->PrimaryComponentTick.bCanEverTick) TickFunction.AddPrerequisite(Component, Component->PrimaryComponentTick);
    }
}

void UnlinkBaseTickPrerequisites(FTickFunction& TickFunction, UPrimitiveComponent* MovementBase) {
    if (!IsMovingBase(MovementBase)) return;
    TickFunction.RemovePrerequisite(MovementBase, MovementBase->PrimaryComponentTick);
    AActor* BaseOwner = MovementBase->GetOwner();
    if (!BaseOwner) return;
    TickFunction.RemovePrerequisite(BaseOwner, BaseOwner->PrimaryActorTick);
    for (UActorComponent* Component : BaseOwner->SnapshotOwnedComponents()) {
        if (Component && Component->PrimaryComponentTick.bCanEverTick) TickFunction.RemovePrerequisite(Component, Component->PrimaryComponentTick);
    }
}

// Bones come with skeletal bases; until then every base is read as its component.
bool ReadBaseTransform(const UPrimitiveComponent* MovementBase, FName BoneName, FVector& OutLocation, FQuat& OutQuat) {
    // Without a base the outputs are set to the origin and the identity, so callers get defined
    // values along with false.
    if (!MovementBase) {
        OutLocation = FVector::ZeroVector;
        OutQuat = FQuat::Identity;
        return false;
    }
    OutLocation = MovementBase->GetComponentLocation();
    OutQuat = MovementBase->GetComponentQuat();
    return true;
}

FVector ReadBaseVelocity(const UPrimitiveComponent* MovementBase, FName BoneName) {
    if (!IsMovingBase(MovementBase)) return FVector::ZeroVector;
    UPrimitiveComponent* Base = const_cast<UPrimitiveComponent*>(MovementBase);
    // A named bone with a physics body gives that body's linear velocity first.
    if (!BoneName.IsNone()) {
        if (const FBodyInstance* Body = Base->GetBodyForBone(BoneName); Body && Body->HasPhysicsBody()) return Body->GetLinearVelocity();
    }
    FVector Velocity = MovementBase->GetComponentVelocity();
    // A component velocity with nonzero X is returned as it is. A fully zero one falls back to the
    // owner actor's velocity, and if that is zero too, to the component's own physics body
    // velocity, or zero when it has none.
    if (Velocity.X != 0.0f) return Velocity;
    if (Velocity.Y == 0.0f && Velocity.Z == 0.0f) {
        if (const AActor* BaseOwner = MovementBase->GetOwner()) Velocity = BaseOwner->GetVelocity();
    }
    if (Velocity.IsZero()) {
        const FBodyInstance& Body = Base->BodyInstance;
        return Body.HasPhysicsBody() ? Body.GetLinearVelocity() : FVector::ZeroVector;
    }
    return Velocity;
}

FVector ReadBaseTangentialVelocity(const UPrimitiveComponent* MovementBase, FName BoneName, const FVector& WorldLocation) {
    if (!IsMovingBase(MovementBase)) return FVector::ZeroVector;
    const FBodyInstance* Body = const_cast<UPrimitiveComponent*>(MovementBase)->GetBodyForBone(BoneName);
    if (!Body || !Body->HasPhysicsBody()) return FVector::ZeroVector;
    const FVector AngularDegrees = Body->GetAngularVelocity();
    if (AngularDegrees.IsNearlyZero(KINDA_SMALL_NUMBER)) return FVector::ZeroVector;
    FVector BaseLocation;
    FQuat BaseQuat;
    if (!ReadBaseTransform(MovementBase, BoneName, BaseLocation, BaseQuat)) return FVector::ZeroVector;
    // Converts the angular velocity from degrees to radians and returns ω × r. For example, ω of
    // (0, 0, 90) degrees per second is (0, 0, 1.5708), and with r = (100, 0, 0) the result is (0,
    // 157.08, 0).
    const FVector AngularRadians = AngularDegrees * 0.017453292f;
    return FVector::CrossProduct(AngularRadians, WorldLocation - BaseLocation);
}

} // namespace MovementBaseUtility
