// Turning the character towards its movement or its controller's desired rotation at a limited
// rate per axis.
#include "Components/CharacterMovementComponent.h"

#include "Actors/Character.h"
#include "Actors/Controller.h"
#include "Components/SceneComponent.h"

namespace {
// Rotations closer than this per axis (degrees, wrapped) count as reached.
constexpr float AngleTolerance = 1e-2f;

bool AnglesEqual(float A, float B) { return FMath::Abs(FRotator::NormalizeAxis(A - B)) <= AngleTolerance; }
bool RotationsEqual(const FRotator& A, const FRotator& B) {
    return AnglesEqual(A.Pitch, B.Pitch) && AnglesEqual(A.Yaw, B.Yaw) && AnglesEqual(A.Roll, B.Roll);
}

// Current moved towards Desired by at most |DeltaRate| the short way round, in [0, 360).
float FixedTurn(float Current, float Desired, float DeltaRate) {
    if (DeltaRate == 0.0f) return FRotator::ClampAxis(Current);
    float Result = FRotator::ClampAxis(Current);
    Current = Result;
    Desired = FRotator::ClampAxis(Desired);
    const float Step = FMath::Abs(DeltaRate);
    if (Current > Desired) {
        if (Current - Desired < 180.0f) Result -= FMath::Min(Current - Desired, Step);
        else Result += FMath::Min(Desired + 360.0f - Current, Step);
    } else {
        if (Desired - Current < 180.0f) Result += FMath::Min(Desired - Current, Step);
        else Result -= FMath::Min(Current + 360.0f - Desired, Step);
    }
    return FRotator::ClampAxis(Result);
}
} // namespace

FRotator UCharacterMovementComponent::GetRotationStep(float DeltaTime) const { return RotationRate * DeltaTime; }

FRotator UCharacterMovementComponent::ComputeFacingFromMovement(const FRotator& CurrentRotation, float DeltaTime, FRotator& DeltaRotation) const {
    if (Acceleration.SizeSquared() >= KINDA_SMALL_NUMBER) return Acceleration.SafeNormal().Rotation();
    // Path following without acceleration still faces where it is asked to go.
    if (bHasRequestedVelocity && RequestedVelocity.SizeSquared() > KINDA_SMALL_NUMBER) return RequestedVelocity.SafeNormal().Rotation();
    return CurrentRotation;
}

void UCharacterMovementComponent::RotateTowardsDesired(float DeltaTime) {
    if (!IsMovementReady()) return;
    const AController* Controller = CharacterOwner->GetController();
    if (!Controller && !bRunPhysicsWithNoController) return;
    if (!bOrientRotationToMovement && !bUseControllerDesiredRotation) return;

    const FRotator CurrentRotation(UpdatedComponent->GetComponentQuat());
    FRotator DeltaRot = GetRotationStep(DeltaTime);
    FRotator DesiredRotation;
    if (bOrientRotationToMovement) {
        DesiredRotation = ComputeFacingFromMovement(CurrentRotation, DeltaTime, DeltaRot);
    } else if (Controller) {
        DesiredRotation = Controller->GetDesiredRotation();
    } else {
        return;
    }
    // On the ground and in the air the character stays upright.
    if (IsMovingOnGround() || IsFalling()) {
        DesiredRotation.Pitch = 0.0f;
        DesiredRotation.Roll = 0.0f;
    }
    if (RotationsEqual(CurrentRotation, DesiredRotation)) return;

    FRotator NewRotation = CurrentRotation;
    if (CurrentRotation.Yaw != DesiredRotation.Yaw) NewRotation.Yaw = FixedTurn(CurrentRotation.Yaw, DesiredRotation.Yaw, DeltaRot.Yaw);
    if (CurrentRotation.Pitch != DesiredRotation.Pitch) NewRotation.Pitch = FixedTurn(CurrentRotation.Pitch, DesiredRotation.Pitch, DeltaRot.Pitch);
    if (CurrentRotation.Roll != DesiredRotation.Roll) NewRotation.Roll = FixedTurn(CurrentRotation.Roll, DesiredRotation.Roll, DeltaRot.Roll);
    if (RotationsEqual(CurrentRotation, NewRotation)) return;
    MoveUpdatedComponent(FVector::ZeroVector, NewRotation.Quaternion(), true);
}
