// Flying, custom modes and the smoothed move of simulated copies: moves that neither fall nor
// follow a floor.
#include "Components/CharacterMovementComponent.h"

#include "Actors/Character.h"
#include "Actors/PhysicsVolume.h"
#include "Components/PrimitiveComponent.h"
#include "CharacterMovementMath.h"

// One move covers the whole DeltaTime without sub-steps. Velocity is updated with half the
// volume's fluid friction and the capsule is swept. A blocking hit is either climbed as a step or
// slid along, and the final velocity is the distance actually travelled divided by DeltaTime.
void UCharacterMovementComponent::PhysFlying(float DeltaTime, int32 Iterations) {
    if (DeltaTime < CharacterMovementConstants::MinTickTime) return;
    // Cheat flight stops the moment the input stops.
    if (bCheatFlying && Acceleration.IsZero()) Velocity = FVector::ZeroVector;
    const APhysicsVolume* Volume = GetPhysicsVolume();
    CalcVelocity(DeltaTime, 0.5f * (Volume ? Volume->FluidFriction : 0.0f), true, BrakingDecelerationFlying);

    bJustTeleported = false;
    FVector OldLocation = UpdatedComponent->GetComponentLocation();
    const FVector Adjusted = Velocity * DeltaTime;
    FHitResult Hit;
    MoveUpdatedComponentSafely(Adjusted, UpdatedComponent->GetComponentQuat(), true, Hit);
    if (!IsMovementReady()) return;

    if (Hit.Time < 1.0f) {
        // The share of the velocity that points down. A steep wall met while moving mostly level
        // may be stepped onto.
        const float UpDown = -Velocity.SafeNormal().Z;
        bool bSteppedUp = false;
        if (CharacterMovementMath::MayStepUpOffGround(Hit, UpDown) && CanStepUpOnto(Hit)) {
            const float StepZ = UpdatedComponent->GetComponentLocation().Z;
            bSteppedUp = TryStepUp(FVector(0.0f, 0.0f, -1.0f), Adjusted * (1.0f - Hit.Time), Hit);
            // Shifts the start height by the step's rise so the derived velocity does not count
            // the climb. Example: stepping from Z 100 to 130 raises OldLocation.Z by 30.
            if (bSteppedUp) OldLocation.Z = UpdatedComponent->GetComponentLocation().Z + (OldLocation.Z - StepZ);
        }
        if (!bSteppedUp) {
            OnMoveImpact(Hit, DeltaTime, Adjusted);
            SlideAlongHitSurface(Adjusted, 1.0f - Hit.Time, Hit.Normal, Hit, true);
        }
    }
    if (!bJustTeleported && UpdatedComponent) Velocity = (UpdatedComponent->GetComponentLocation() - OldLocation) / DeltaTime;
}

void UCharacterMovementComponent::PhysCustom(float DeltaTime, int32 Iterations) {
    // All work is handed to the owner's custom-movement hook.
    if (CharacterOwner) CharacterOwner->K2_UpdateCustomMovement(DeltaTime);
}

// Moves a character by a given velocity. Custom mode runs its hook, ground modes follow the floor,
// and other modes sweep, try a step-up when flying, and otherwise slide.
void UCharacterMovementComponent::ApplySmoothedMove(const FVector& InVelocity, float DeltaSeconds, FStepDownInfo* OutStepDownResult) {
    if (!IsMovementReady()) return;
    const EScopedUpdate UpdateKind = bEnableScopedMovementUpdates ? EScopedUpdate::DeferredUpdates : EScopedUpdate::ImmediateUpdates;
    if (MovementMode == MOVE_Custom) {
        FScopedMovementUpdate ScopedMovementUpdate(UpdatedComponent, UpdateKind);
        PhysCustom(DeltaSeconds, 0);
        return;
    }
    const FVector Delta = InVelocity * DeltaSeconds;
    // A zero move returns before any scoped update is opened.
    if (Delta.IsZero()) return;
    FScopedMovementUpdate ScopedMovementUpdate(UpdatedComponent, UpdateKind);
    if (IsMovingOnGround()) {
        MoveOnFloor(InVelocity, DeltaSeconds, OutStepDownResult);
        return;
    }
    FHitResult Hit;
    MoveUpdatedComponentSafely(Delta, UpdatedComponent->GetComponentQuat(), true, Hit);
    if (!CharacterMovementMath::IsValidBlockingHit(Hit)) return;
    if (IsFlying() && CanStepUpOnto(Hit)) {
        const float UpDown = FVector::DotProduct(FVector(0.0f, 0.0f, -1.0f), Delta.SafeNormal());
        if (CharacterMovementMath::MayStepUpOffGround(Hit, UpDown) && TryStepUp(FVector(0.0f, 0.0f, -1.0f), Delta * (1.0f - Hit.Time), Hit)) return;
    }
    SlideAlongHitSurface(Delta, 1.0f - Hit.Time, Hit.Normal, Hit, false);
}
