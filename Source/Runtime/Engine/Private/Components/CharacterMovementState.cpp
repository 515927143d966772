// The character mover's state: defaults, the floor record, movement modes and their side effects,
// and binding to the owner's capsule.
#include "Components/CharacterMovementComponent.h"

#include "Actors/Character.h"
#include "Collision/CollisionQueryParams.h"
#include "Components/CapsuleComponent.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"

// Reflection list for the component's tunables. Only the members named here are visible to
// reflection, and bit-field flags go through FW_BIT_FIELD because a member pointer cannot address
// a bit.
IMPLEMENT_OBJECT_CLASS(UCharacterMovementComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"CharacterOwner", &UCharacterMovementComponent::CharacterOwner);
    Builder.Property(u"GravityScale", &UCharacterMovementComponent::GravityScale);
    Builder.Property(u"MaxStepHeight", &UCharacterMovementComponent::MaxStepHeight);
    Builder.Property(u"JumpZVelocity", &UCharacterMovementComponent::JumpZVelocity);
    Builder.Property(u"JumpOffJumpZFactor", &UCharacterMovementComponent::JumpOffJumpZFactor);
    Builder.Property(u"WalkableFloorAngle", &UCharacterMovementComponent::WalkableFloorAngle);
    Builder.Property(u"WalkableFloorZ", &UCharacterMovementComponent::WalkableFloorZ);
    Builder.Property(u"CustomMovementMode", &UCharacterMovementComponent::CustomMovementMode);
    Builder.Property(u"GroundFriction", &UCharacterMovementComponent::GroundFriction);
    Builder.Property(u"MaxWalkSpeed", &UCharacterMovementComponent::MaxWalkSpeed);
    Builder.Property(u"MaxWalkSpeedCrouched", &UCharacterMovementComponent::MaxWalkSpeedCrouched);
    Builder.Property(u"MaxSwimSpeed", &UCharacterMovementComponent::MaxSwimSpeed);
    Builder.Property(u"MaxFlySpeed", &UCharacterMovementComponent::MaxFlySpeed);
    Builder.Property(u"MaxCustomMovementSpeed", &UCharacterMovementComponent::MaxCustomMovementSpeed);
    Builder.Property(u"MaxAcceleration", &UCharacterMovementComponent::MaxAcceleration);
    Builder.Property(u"BrakingDecelerationWalking", &UCharacterMovementComponent::BrakingDecelerationWalking);
    Builder.Property(u"BrakingDecelerationFalling", &UCharacterMovementComponent::BrakingDecelerationFalling);
    Builder.Property(u"BrakingDecelerationSwimming", &UCharacterMovementComponent::BrakingDecelerationSwimming);
    Builder.Property(u"BrakingDecelerationFlying", &UCharacterMovementComponent::BrakingDecelerationFlying);
    Builder.Property(u"AirControl", &UCharacterMovementComponent::AirControl);
    Builder.Property(u"AirControlBoostMultiplier", &UCharacterMovementComponent::AirControlBoostMultiplier);
    Builder.Property(u"AirControlBoostVelocityThreshold", &UCharacterMovementComponent::AirControlBoostVelocityThreshold);
    Builder.Property(u"FallingLateralFriction", &UCharacterMovementComponent::FallingLateralFriction);
    Builder.Property(u"CrouchedHalfHeight", &UCharacterMovementComponent::CrouchedHalfHeight);
    Builder.Property(u"PerchRadiusThreshold", &UCharacterMovementComponent::PerchRadiusThreshold);
    Builder.Property(u"PerchAdditionalHeight", &UCharacterMovementComponent::PerchAdditionalHeight);
    Builder.Property(u"bForceMaxAccel", FW_BIT_FIELD(UCharacterMovementComponent, bForceMaxAccel));
    Builder.Property(u"bRunPhysicsWithNoController", FW_BIT_FIELD(UCharacterMovementComponent, bRunPhysicsWithNoController));
    Builder.Property(u"bCanWalkOffLedges", FW_BIT_FIELD(UCharacterMovementComponent, bCanWalkOffLedges));
    Builder.Property(u"bCanWalkOffLedgesWhenCrouching", FW_BIT_FIELD(UCharacterMovementComponent, bCanWalkOffLedgesWhenCrouching));
    Builder.Property(u"bMaintainHorizontalGroundVelocity", FW_BIT_FIELD(UCharacterMovementComponent, bMaintainHorizontalGroundVelocity));
    Builder.Property(u"bWantsToCrouch", FW_BIT_FIELD(UCharacterMovementComponent, bWantsToCrouch));
    Builder.Property(u"bAlwaysCheckFloor", FW_BIT_FIELD(UCharacterMovementComponent, bAlwaysCheckFloor));
    Builder.Property(u"bUseFlatBaseForFloorChecks", FW_BIT_FIELD(UCharacterMovementComponent, bUseFlatBaseForFloorChecks));
    Builder.Property(u"Mass", &UCharacterMovementComponent::Mass);
    Builder.Property(u"AnalogInputModifier", &UCharacterMovementComponent::AnalogInputModifier);
    Builder.Property(u"MaxSimulationTimeStep", &UCharacterMovementComponent::MaxSimulationTimeStep);
    Builder.Property(u"MaxSimulationIterations", &UCharacterMovementComponent::MaxSimulationIterations);
    Builder.Property(u"LedgeCheckThreshold", &UCharacterMovementComponent::LedgeCheckThreshold);
}

// ---- Floor record ----

void FFindFloorResult::Clear() {
    // Returns the record to "no floor": no hit, not walkable, not from a line, with zero
    // distances.
    bBlockingHit = false;
    bWalkableFloor = false;
    bLineTrace = false;
    FloorDist = 0.0f;
    LineDist = 0.0f;
    HitResult.Init();
}

void FFindFloorResult::SetFromSweep(const FHitResult& InHit, float InSweepFloorDist, bool bIsWalkableFloor) {
    // A sweep that began inside geometry does not count as a blocking hit, even when the hit says
    // it blocked.
    bBlockingHit = InHit.bBlockingHit && !InHit.bStartPenetrating;
    bWalkableFloor = bIsWalkableFloor;
    bLineTrace = false;
    FloorDist = InSweepFloorDist;
    LineDist = 0.0f;
    HitResult = InHit;
}

void FFindFloorResult::SetFromLineTrace(const FHitResult& InHit, float InSweepFloorDist, float InLineDist, bool bIsWalkableFloor) {
    // Requires a blocking hit already recorded by SetFromSweep. If either hit does not block, the
    // record is left exactly as it was.
    if (!HitResult.bBlockingHit || !InHit.bBlockingHit) return;
    // The sweep's place of contact stays; the surface facts come from the line.
    const FHitResult OldHit = HitResult;
    HitResult = InHit;
    // The time, contact point, location and trace ends stay the sweep's, while the normal and
    // component come from the line. FloorDist is then the sweep's distance and LineDist the
    // line's.
    HitResult.Time = OldHit.Time;
    HitResult.ImpactPoint = OldHit.ImpactPoint;
    HitResult.Location = OldHit.Location;
    HitResult.TraceStart = OldHit.TraceStart;
    HitResult.TraceEnd = OldHit.TraceEnd;
    // bBlockingHit is not changed here; it keeps the value from SetFromSweep.
    bLineTrace = true;
    FloorDist = InSweepFloorDist;
    LineDist = InLineDist;
    bWalkableFloor = bIsWalkableFloor;
}

// ---- Construction and binding ----

UCharacterMovementComponent::UCharacterMovementComponent(const FObjectInitializer& Initializer) : UPawnMovementComponent(Initializer) {
    // Both the navigation agent and the movement state start able to jump, walk and swim.
    NavAgentProps.bCanJump = true;
    NavAgentProps.bCanWalk = true;
    NavAgentProps.bCanSwim = true;
    MovementState.bCanJump = true;
    MovementState.bCanWalk = true;
    MovementState.bCanSwim = true;
}

void UCharacterMovementComponent::SetUpdatedComponent(USceneComponent* NewUpdatedComponent) {
    if (NewUpdatedComponent) {
        AActor* NewOwner = NewUpdatedComponent->GetOwner();
        // A non-null component that is not a capsule, or whose owner is missing or not a
        // character, is ignored with no change of state. Null is accepted and unbinds.
        if (!NewOwner || !NewOwner->IsA(ACharacter::StaticClass()) || !NewUpdatedComponent->IsA(UCapsuleComponent::StaticClass())) return;
    }
    if (bMovementInProgress) {
        // Swapping the capsule under a running move would move the wrong component.
        DeferredUpdatedMoveComponent = NewUpdatedComponent;
        bDeferUpdateMoveComponent = true;
        return;
    }
    // A direct bind drops any earlier deferred request.
    bDeferUpdateMoveComponent = false;
    DeferredUpdatedMoveComponent = nullptr;
    UPawnMovementComponent::SetUpdatedComponent(NewUpdatedComponent);
    // CharacterOwner follows PawnOwner after the base call, and is null when the pawn is not a
    // character.
    CharacterOwner = (PawnOwner && PawnOwner->IsA(ACharacter::StaticClass())) ? static_cast<ACharacter*>(PawnOwner) : nullptr;
    // Unbinding also stops active movement.
    if (!UpdatedComponent) StopActiveMovement();
}

bool UCharacterMovementComponent::IsMovementReady() const {
    // Gate used by mode changes and per-frame work: it needs a bound capsule, a character owner,
    // and an owner not pending destruction.
    return UpdatedComponent && CharacterOwner && !CharacterOwner->IsPendingKillPending();
}

// ---- Mode queries ----

bool UCharacterMovementComponent::IsCrouching() const { return CharacterOwner && CharacterOwner->bIsCrouched; }

bool UCharacterMovementComponent::IsMovingOnGround() const {
    // Ground movement covers both Walking and NavWalking. Like the other mode queries, it is false
    // while unbound, whatever MovementMode holds.
    return (MovementMode == MOVE_Walking || MovementMode == MOVE_NavWalking) && CharacterOwner && UpdatedComponent;
}

bool UCharacterMovementComponent::IsFalling() const { return MovementMode == MOVE_Falling && CharacterOwner && UpdatedComponent; }

bool UCharacterMovementComponent::IsSwimming() const { return MovementMode == MOVE_Swimming && CharacterOwner && UpdatedComponent; }

bool UCharacterMovementComponent::IsFlying() const { return MovementMode == MOVE_Flying && CharacterOwner && UpdatedComponent; }

const TCHAR* UCharacterMovementComponent::GetMovementModeName() const {
    // A physics-simulating root overrides the mode in the reported name.
    if (CharacterOwner && CharacterOwner->RootComponent && CharacterOwner->RootComponent->IsSimulatingPhysics()) return u"Rigid Body";
    switch (MovementMode) {
    case MOVE_None: return u"NULL";
    case MOVE_Walking: return u"Walking";
    case MOVE_NavWalking: return u"NavWalking";
    case MOVE_Falling: return u"Falling";
    case MOVE_Swimming: return u"Swimming";
    case MOVE_Flying: return u"Flying";
    case MOVE_Custom: return u"Custom";
    default: return u"Unknown";
    }
}

UPrimitiveComponent* UCharacterMovementComponent::GetMovementBase() const { return CharacterOwner ? CharacterOwner->GetMovementBase() : nullptr; }

// ---- Mode changes ----

void UCharacterMovementComponent::SetMovementMode(EMovementMode NewMovementMode, uint8 NewCustomMode) {
    // A custom sub-mode survives only in MOVE_Custom. For example, (MOVE_Walking, 5) is stored as
    // Walking with sub-mode 0.
    if (NewMovementMode != MOVE_Custom) NewCustomMode = 0;
    // Setting the same mode again, or the same custom sub-mode, does nothing and runs no side
    // effects.
    if (NewMovementMode == MovementMode && (NewMovementMode != MOVE_Custom || NewCustomMode == CustomMovementMode)) return;
    const EMovementMode PrevMovementMode = MovementMode;
    const uint8 PrevCustomMode = CustomMovementMode;
    MovementMode = NewMovementMode;
    CustomMovementMode = NewCustomMode;
    // When not ready, the new mode is stored but none of the entry side effects run.
    if (IsMovementReady()) HandleMovementModeChange(PrevMovementMode, PrevCustomMode);
}

void UCharacterMovementComponent::HandleMovementModeChange(EMovementMode PreviousMovementMode, uint8 PreviousCustomMode) {
    if (!IsMovementReady()) return;
    // NavWalking also falls through to the non-walking branch below, which clears the floor and
    // the base.
    if (MovementMode == MOVE_NavWalking) {
        // Navigation-mesh walking follows the navigation data, which this build does not have:
        // it behaves as ground movement that keeps its ground mode.
        GroundMovementMode = MOVE_NavWalking;
        Velocity.Z = 0.0f;
    }
    if (MovementMode == MOVE_Walking) {
        bCrouchMaintainsBaseLocation = true;
        Velocity.Z = 0.0f;
        GroundMovementMode = MOVE_Walking;
        // The floor is found and clearance adjusted before the base is chosen, and the base is set
        // only when that floor is walkable.
        FindFloor(UpdatedComponent->GetComponentLocation(), CurrentFloor, false, nullptr);
        AdjustFloorClearance();
        if (CurrentFloor.IsWalkableFloor()) SetBase(CurrentFloor.HitResult.GetComponent());
    } else {
        CurrentFloor.Clear();
        bCrouchMaintainsBaseLocation = false;
        if (MovementMode == MOVE_Falling) {
            // The base's velocity is added while the old base is still set, since SetBase(nullptr)
            // follows.
            Velocity += GetImpartedMovementBaseVelocity();
            CharacterOwner->OnFallingStarted();
        }
        SetBase(nullptr);
        // Entering None stops movement while keeping pathing, and clears jump input.
        if (MovementMode == MOVE_None) {
            StopMovementKeepPathing();
            CharacterOwner->ResetJumpInput();
        }
    }
    // The owner is told last, after velocity, floor and base are settled.
    CharacterOwner->HandleMovementModeChange(PreviousMovementMode, PreviousCustomMode);
}

void UCharacterMovementComponent::EnterDefaultMovementMode() {
    // Water takes priority when the character can swim.
    if (IsInWaterVolume() && NavAgentProps.bCanSwim) {
        SetMovementMode(DefaultWaterMovementMode);
        return;
    }
    // With an owner already in the default land mode, nothing happens, even without a base.
    if (!CharacterOwner || MovementMode != DefaultLandMovementMode) {
        SetMovementMode(DefaultLandMovementMode);
        // A Walking default with no base drops straight to Falling, so a character placed in the
        // air starts to fall.
        if (MovementMode == MOVE_Walking && (!CharacterOwner || !GetMovementBase())) SetMovementMode(MOVE_Falling);
    }
}

void UCharacterMovementComponent::DisableMovement() {
    if (CharacterOwner) {
        // With an owner, the change goes through SetMovementMode so its side effects run when
        // ready.
        SetMovementMode(MOVE_None);
    } else {
        // Without an owner, the fields are written directly and no side effects run.
        MovementMode = MOVE_None;
        CustomMovementMode = 0;
    }
}

// Custom sub-modes travel as 16 and up. A ground mode of NavWalking (2) shifted by 3 would reach
// 16 too, so the ground mode travels as one bit in bit 3: set for Walking, clear for NavWalking.
uint8 UCharacterMovementComponent::PackMovementMode() const {
    // Custom sub-mode 3 travels as 19.
    if (MovementMode == MOVE_Custom) return uint8(CustomMovementMode + 16);
    const uint8 GroundBit = GroundMovementMode == MOVE_Walking ? 1 : 0;
    // The low three bits carry the mode, so non-custom modes are taken as below 8. Bit 3 is set
    // when GroundMovementMode is Walking, making a mode value m travel as m + 8.
    return uint8(MovementMode | (GroundBit << 3));
}

void UCharacterMovementComponent::ApplyPackedMovementMode(uint8 PackedMovementMode) {
    // Any value from 16 up is custom. Its ground mode cannot travel, so the default land mode is
    // assumed.
    if (PackedMovementMode >= 16) {
        GroundMovementMode = DefaultLandMovementMode;
        SetMovementMode(MOVE_Custom, uint8(PackedMovementMode - 16));
        return;
    }
    // Set before the mode change, so it holds even when the mode is unchanged and SetMovementMode
    // returns early. Entering Walking or NavWalking then overwrites it with that mode.
    GroundMovementMode = (PackedMovementMode & 8) ? MOVE_Walking : MOVE_NavWalking;
    // Bits above the low three, other than bit 3, are ignored.
    SetMovementMode(EMovementMode(PackedMovementMode & 7));
}
