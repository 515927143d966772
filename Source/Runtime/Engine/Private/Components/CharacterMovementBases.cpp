// Movement bases: riding what the character stands on (moved and turned with it, after it has
// ticked), the velocity kept when leaving it, and the floor refresh after a teleport.
#include "Components/CharacterMovementComponent.h"

#include "Actors/Character.h"
#include "Actors/Controller.h"
#include "Components/CapsuleComponent.h"
#include "Components/PrimitiveComponent.h"
#include "Math/Matrix.h"

namespace {
// Puts the origin in the matrix's fourth row, so the matrix maps base-local points to world points
// for the old and new base poses.
FMatrix LocalToWorld(const FQuat& Rotation, const FVector& Origin) {
    FMatrix Result = FMatrix::FromQuat(Rotation);
    Result.M[3][0] = Origin.X;
    Result.M[3][1] = Origin.Y;
    Result.M[3][2] = Origin.Z;
    return Result;
}

// Quaternions closer than this per component (or to the other's negation) are one rotation.
bool SameRotation(const FQuat& A, const FQuat& B) { return A.Equals(B, 1e-4f) || A.Equals(B * -1.0f, 1e-4f); }

// Restores the move flags a base follow widened, however the follow ends.
class FScopedMoveFlags {
public:
    // Widens the flags at once and keeps a copy of their old value; the referenced flags must
    // outlive the guard.
    FScopedMoveFlags(uint32& InFlags, uint32 Added) : Flags(InFlags), Saved(InFlags) { Flags |= Added; }
    ~FScopedMoveFlags() { Flags = Saved; }

private:
    uint32& Flags;
    const uint32 Saved;
};
} // namespace

void UCharacterMovementComponent::SetBase(UPrimitiveComponent* NewBase, FName BoneName, bool bNotifyActor) {
    // When the base is cleared, the bone name is passed empty.
    if (CharacterOwner) CharacterOwner->SetBase(NewBase, NewBase ? BoneName : FName(), bNotifyActor);
}

void UCharacterMovementComponent::BaseOnFloor(const FFindFloorResult& Floor) {
    // Only a walkable floor becomes the base; any other floor clears it.
    if (Floor.IsWalkableFloor()) {
        SetBase(Floor.HitResult.GetComponent(), Floor.HitResult.BoneName);
    } else {
        SetBase(nullptr);
    }
}

void UCharacterMovementComponent::FollowBaseOrDefer(float DeltaTime) {
    // The deferral flag is cleared on each call, so a base that has stopped simulating is followed
    // here again.
    bDeferUpdateBasedMovement = false;
    UPrimitiveComponent* Base = GetMovementBase();
    if (!MovementBaseUtility::IsMovingBase(Base)) return;
    // A simulating base moves during physics: it is followed by the after-physics tick.
    if (Base->IsSimulatingPhysics()) {
        bDeferUpdateBasedMovement = true;
        return;
    }
    FollowMovementBase(DeltaTime);
}

void UCharacterMovementComponent::RunDeferredBaseFollow(float DeltaTime, FTickFunction* ThisTickFunction) {
    // Runs only after FollowBaseOrDefer deferred. Recording the base pose afterwards makes the
    // next follow measure its change from this pose.
    if (!bDeferUpdateBasedMovement) return;
    FollowMovementBase(DeltaTime);
    RecordBasePosition();
    bDeferUpdateBasedMovement = false;
}

void UCharacterMovementComponent::FollowMovementBase(float DeltaTime) {
    if (!IsMovementReady()) return;
    UPrimitiveComponent* Base = GetMovementBase();
    if (!MovementBaseUtility::IsMovingBase(Base)) return;
    const AActor* BaseOwner = Base->GetOwner();
    // A base that is pending kill, has no owner, or whose owner is being destroyed is dropped
    // instead of followed.
    if (Base->IsPendingKill() || !BaseOwner || BaseOwner->IsPendingKillPending()) {
        SetBase(nullptr);
        return;
    }
    // Moves made while following ignore based actors, and the previous flags come back on every
    // return below.
    const FScopedMoveFlags IgnoreBased(MoveFlags, EMoveOption::IgnoreBasedActors);

    FVector NewBaseLocation;
    FQuat NewBaseQuat;
    if (!MovementBaseUtility::ReadBaseTransform(Base, CharacterOwner->BasedMovement.BoneName, NewBaseLocation, NewBaseQuat)) return;
    const bool bRotationChanged = !SameRotation(SavedBaseQuat, NewBaseQuat);
    const FQuat DeltaQuat = bRotationChanged ? NewBaseQuat * SavedBaseQuat.Inverse() : FQuat::Identity;
    // If neither rotation nor location changed since RecordBasePosition saved them, there is
    // nothing to follow.
    if (!bRotationChanged && SavedBaseLocation == NewBaseLocation) return;

    const FMatrix OldLocalToWorld = LocalToWorld(SavedBaseQuat, SavedBaseLocation);
    const FMatrix NewLocalToWorld = LocalToWorld(NewBaseQuat, NewBaseLocation);

    FQuat FinalQuat = UpdatedComponent->GetComponentQuat();
    if (bRotationChanged && !bIgnoreBaseRotation) {
        const FQuat PawnOldQuat = UpdatedComponent->GetComponentQuat();
        const FQuat TargetQuat = DeltaQuat * FinalQuat;
        // The owner is asked to take the facing turned by the base's delta. Whatever it actually
        // applies becomes FinalQuat.
        CharacterOwner->ApplyControlRotation(FRotator(TargetQuat), 0.0f);
        FinalQuat = UpdatedComponent->GetComponentQuat();
        const AController* Controller = CharacterOwner->GetController();
        if (SameRotation(PawnOldQuat, FinalQuat) && (bOrientRotationToMovement || (bUseControllerDesiredRotation && Controller))) {
            // The owner kept its facing; the character still turns with the floor, upright.
            FRotator TargetRotator(TargetQuat);
            TargetRotator.Pitch = 0.0f;
            TargetRotator.Roll = 0.0f;
            MoveUpdatedComponent(FVector::ZeroVector, TargetRotator.Quaternion(), false);
            FinalQuat = UpdatedComponent->GetComponentQuat();
        }
        if (Controller) {
            // The pawn's own change of rotation, not the base's, is what the controller receives.
            const FQuat PawnDeltaRotation = FinalQuat * PawnOldQuat.Inverse();
            FRotator FinalRotation(FinalQuat);
            ApplyBaseRotationToController(FinalRotation, FRotator(PawnDeltaRotation));
            FinalQuat = UpdatedComponent->GetComponentQuat();
        }
    }

    // The character's bottom rides the base, so a turning base does not tip its centre around.
    float Radius = 0.0f;
    float HalfHeight = 0.0f;
    GetPawnCapsuleSize(Radius, HalfHeight);
    const FVector BaseOffset(0.0f, 0.0f, HalfHeight);
    const FVector OldLocation = UpdatedComponent->GetComponentLocation();
    // Example: a base that rises by 10 without turning gives NewWorldPos 10 above OldLocation and
    // a DeltaPosition of (0,0,10), before the plane constraint.
    const FVector LocalBasePos = OldLocalToWorld.Inverse().TransformPosition(OldLocation - BaseOffset);
    const FVector NewWorldPos = ConstrainLocationToPlane(NewLocalToWorld.TransformPosition(LocalBasePos) + BaseOffset);
    const FVector DeltaPosition = ConstrainDirectionToPlane(NewWorldPos - OldLocation);

    if (bFastAttachedMove) {
        // A fast attached move sets the transform without a sweep. Otherwise the move sweeps, and
        // ending more than 1e-4 from the target is handed to OnBaseFollowBlocked.
        UpdatedComponent->SetWorldLocationAndRotation(NewWorldPos, FinalQuat, false);
    } else {
        FHitResult MoveOnBaseHit;
        MoveUpdatedComponent(DeltaPosition, FinalQuat, true, &MoveOnBaseHit);
        if (!(UpdatedComponent->GetComponentLocation() - (OldLocation + DeltaPosition)).IsNearlyZero(1e-4f)) {
            OnBaseFollowBlocked(DeltaPosition, OldLocation, MoveOnBaseHit);
        }
    }
}

void UCharacterMovementComponent::ApplyBaseRotationToController(FRotator& FinalRotation, const FRotator& ReducedRotation) {
    AController* Controller = CharacterOwner ? CharacterOwner->GetController() : nullptr;
    float ControllerRoll = 0.0f;
    if (Controller && !bIgnoreBaseRotation) {
        // The view turns with the floor but keeps its own roll.
        const FRotator ControllerRotation = Controller->GetControlRotation();
        ControllerRoll = ControllerRotation.Roll;
        Controller->SetControlRotation(ControllerRotation + ReducedRotation);
    }
    // FinalRotation leaves with zero roll unless there is a controller; then it takes the
    // component's current roll, and the controller's roll is reset to ControllerRoll.
    FinalRotation.Roll = 0.0f;
    if (Controller) {
        FinalRotation.Roll = FRotator(UpdatedComponent->GetComponentQuat()).Roll;
        FRotator NewRotation = Controller->GetControlRotation();
        NewRotation.Roll = ControllerRoll;
        Controller->SetControlRotation(NewRotation);
    }
}

void UCharacterMovementComponent::RecordBasePosition() {
    if (!IsMovementReady()) return;
    UPrimitiveComponent* Base = GetMovementBase();
    if (!MovementBaseUtility::IsMovingBase(Base)) return;
    // Saves the base pose into SavedBaseLocation and SavedBaseQuat, the reference that
    // FollowMovementBase compares against on its next run.
    if (!MovementBaseUtility::ReadBaseTransform(Base, CharacterOwner->BasedMovement.BoneName, SavedBaseLocation, SavedBaseQuat)) return;
    // The offset stays in world axes. Only the rotation is stored relative to the base, and only
    // when base rotation is followed.
    const FVector RelativeLocation = UpdatedComponent->GetComponentLocation() - SavedBaseLocation;
    if (bIgnoreBaseRotation) {
        CharacterOwner->StoreRelativeBasedMovement(RelativeLocation, FRotator(UpdatedComponent->GetComponentQuat()), false);
    } else {
        const FQuat RelativeQuat = SavedBaseQuat.Inverse() * UpdatedComponent->GetComponentQuat();
        CharacterOwner->StoreRelativeBasedMovement(RelativeLocation, FRotator(RelativeQuat), true);
    }
}

FVector UCharacterMovementComponent::GetImpartedMovementBaseVelocity() const {
    if (!CharacterOwner) return FVector::ZeroVector;
    UPrimitiveComponent* Base = GetMovementBase();
    if (!MovementBaseUtility::IsMovingBase(Base)) return FVector::ZeroVector;
    const FName BoneName = CharacterOwner->BasedMovement.BoneName;
    FVector BaseVelocity = MovementBaseUtility::ReadBaseVelocity(Base, BoneName);
    // When angular velocity is imparted, the base's tangential velocity at the capsule bottom is
    // added to its linear velocity.
    if (bImpartBaseAngularVelocity && UpdatedComponent) {
        float Radius = 0.0f;
        float HalfHeight = 0.0f;
        GetPawnCapsuleSize(Radius, HalfHeight);
        const FVector Feet = UpdatedComponent->GetComponentLocation() - FVector(0.0f, 0.0f, HalfHeight);
        BaseVelocity += MovementBaseUtility::ReadBaseTangentialVelocity(Base, BoneName, Feet);
    }
    // Each axis can be masked: base velocity (100,0,50) with only X and Y imparted gives
    // (100,0,0).
    return FVector(bImpartBaseVelocityX ? BaseVelocity.X : 0.0f, bImpartBaseVelocityY ? BaseVelocity.Y : 0.0f,
                   bImpartBaseVelocityZ ? BaseVelocity.Z : 0.0f);
}

// ---- Teleports ----

void UCharacterMovementComponent::RefreshFloorAfterAdjustment() {
    if (!IsMovementReady()) return;
    // With a base, the floor is looked up again from the current location; without one it is
    // cleared. Either way the next update is made to check the floor.
    if (GetMovementBase()) {
        FindFloor(UpdatedComponent->GetComponentLocation(), CurrentFloor, false, nullptr);
    } else {
        CurrentFloor.Clear();
    }
    bForceNextFloorCheck = true;
}

void UCharacterMovementComponent::NotifyTeleported() {
    // Set before the readiness check, so the flag is raised even when nothing else runs.
    bJustTeleported = true;
    if (!IsMovementReady()) return;
    RefreshFloorAfterAdjustment();
    RecordBasePosition();
    UPrimitiveComponent* const OldBase = GetMovementBase();
    UPrimitiveComponent* NewBase = nullptr;
    // The base is kept only when the refreshed floor is walkable, within MaxFloorDist, and the
    // character is not moving up. Otherwise the floor is cleared.
    if (OldBase && CurrentFloor.IsWalkableFloor() && CurrentFloor.FloorDist <= CharacterMovementConstants::MaxFloorDist && Velocity.Z <= 0.0f) {
        NewBase = CurrentFloor.HitResult.GetComponent();
    } else {
        CurrentFloor.Clear();
    }
    // The mode stays when the floor is walkable and either there was no base or one was kept.
    // Otherwise a walking default mode becomes falling, and any other default mode is entered.
    if (CurrentFloor.IsWalkableFloor() && (!OldBase || NewBase)) return;
    if (DefaultLandMovementMode == MOVE_Walking) {
        SetMovementMode(MOVE_Falling);
    } else {
        EnterDefaultMovementMode();
    }
}
