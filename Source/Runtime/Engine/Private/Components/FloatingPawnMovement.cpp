// Free-flying pawn movement: input to velocity, the kill-height guard and the swept, sliding move.
#include "Components/FloatingPawnMovement.h"

#include "Actors/Controller.h"
#include "Actors/Pawn.h"
#include "Collision/HitResult.h"
#include "Components/SceneComponent.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "World/World.h"
#include "World/WorldSettings.h"

// Exposes the tuning values and bPositionCorrected to the object system.
IMPLEMENT_OBJECT_CLASS(UFloatingPawnMovement, u"/Script/Engine", CLF_None) {
    Builder.Property(u"MaxSpeed", &UFloatingPawnMovement::MaxSpeed);
    Builder.Property(u"Acceleration", &UFloatingPawnMovement::Acceleration);
    Builder.Property(u"Deceleration", &UFloatingPawnMovement::Deceleration);
    Builder.Property(u"TurningBoost", &UFloatingPawnMovement::TurningBoost);
    Builder.Property(u"bPositionCorrected", &UFloatingPawnMovement::bPositionCorrected);
}

namespace {
// Path following belongs to the AI movement code; until its component exists no controller is
// ever following a path, so every local controller steers by input.
bool IsFollowingPath(const AController&) { return false; }

// Length clamped to MaxSize (zero below 1e-4).
FVector ClampToMaxSize(const FVector& V, float MaxSize) {
    // A MaxSize below 1e-4 gives zero; otherwise V is scaled down to MaxSize. For example, (3,4,0)
    // with MaxSize 2 becomes (1.2,1.6,0).
    if (MaxSize < 1e-4f) return FVector::ZeroVector;
    const float SizeSq = V.SizeSquared();
    if (SizeSq > MaxSize * MaxSize) return V * (MaxSize / FMath::Sqrt(SizeSq));
    return V;
}
} // namespace

UFloatingPawnMovement::UFloatingPawnMovement(const FObjectInitializer& Initializer) : UPawnMovementComponent(Initializer) {
    // Copies NavAgentProps into the FMovementProperties base of MovementState.
    static_cast<FMovementProperties&>(MovementState) = NavAgentProps;
}

void UFloatingPawnMovement::TickComponent(float DeltaSeconds, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) {
    if (CanSkipMovementUpdate(DeltaSeconds)) return;
    UPawnMovementComponent::TickComponent(DeltaSeconds, TickType, ThisTickFunction);

    AController* const Controller = PawnOwner != nullptr ? PawnOwner->GetController() : nullptr;
    // Only a locally controlled pawn that has an updated component is moved here.
    if (UpdatedComponent == nullptr || Controller == nullptr || !Controller->IsLocalController()) return;

    if (Controller->IsLocalPlayerController() || !IsFollowingPath(*Controller)) {
        ApplyInputToVelocity(DeltaSeconds);
    } else if (IsExceedingMaxSpeed(MaxSpeed)) {
        Velocity = Velocity.SafeNormal(1e-8f) * MaxSpeed;
    }
    // Runs before Delta is computed, so an upward velocity set for a pawn under KillZ is used by
    // this tick's move.
    KeepAboveKillZ();
    // Cleared here so that ResolvePenetration during this move records whether it shifted the
    // component.
    bPositionCorrected = false;

    const FVector Delta = Velocity * DeltaSeconds;
    if (!Delta.IsNearlyZero(1e-6f)) {
        const FVector OldLocation = UpdatedComponent->GetComponentLocation();
        const FQuat Rotation = UpdatedComponent->GetComponentQuat();
        FHitResult Hit;
        MoveUpdatedComponentSafely(Delta, Rotation, true, Hit);
        if (Hit.bBlockingHit && !Hit.bStartPenetrating) {
            OnMoveImpact(Hit, DeltaSeconds, Delta);
            // The slide covers the part of the move left after the hit; for example, Hit.Time 0.25
            // leaves 0.75.
            SlideAlongHitSurface(Delta, 1.0f - Hit.Time, Hit.Normal, Hit, true);
        }
        // Velocity becomes the actual displacement over time, so 50 units in 0.1 s gives 500. This
        // is skipped after a penetration correction, because that displacement did not come from
        // the move.
        if (!bPositionCorrected) Velocity = (UpdatedComponent->GetComponentLocation() - OldLocation) / DeltaSeconds;
    }
    UpdatedComponent->ComponentVelocity = Velocity;
}

void UFloatingPawnMovement::ApplyInputToVelocity(float DeltaTime) {
    // Input is clamped to length 1, and its length scales the speed limit. For example, a
    // half-length input with GetMaxSpeed 1200 gives a limit of 600.
    const FVector ControlAcceleration = ClampToMaxSize(GetPendingInputVector(), 1.0f);
    const float AnalogModifier = ControlAcceleration.Size();
    const float MaxPawnSpeed = GetMaxSpeed() * AnalogModifier;
    const bool bExceedingMaxSpeed = IsExceedingMaxSpeed(MaxPawnSpeed);

    if (AnalogModifier > 0.0f && !bExceedingMaxSpeed) {
        if (Velocity.SizeSquared() > 0.0f) {
            // Turns the current velocity toward the input direction while keeping its speed. A
            // TimeScale of 1 completes the turn in one step.
            const float TimeScale = FMath::Clamp(DeltaTime * TurningBoost, 0.0f, 1.0f);
            Velocity = Velocity + (ControlAcceleration * Velocity.Size() - Velocity) * TimeScale;
        }
    } else if (Velocity.SizeSquared() > 0.0f) {
        const FVector OldVelocity = Velocity;
        // Speed drops by Deceleration per second but never below zero, and the direction is kept.
        const float VelSize = FMath::Max(Velocity.Size() - FMath::Abs(Deceleration) * DeltaTime, 0.0f);
        Velocity = Velocity.SafeNormal(1e-8f) * VelSize;
        // Braking never takes a pawn that was above the limit below it.
        if (bExceedingMaxSpeed && Velocity.SizeSquared() < MaxPawnSpeed * MaxPawnSpeed)
            Velocity = OldVelocity.SafeNormal(1e-8f) * MaxPawnSpeed;
    }

    // A pawn still over the limit keeps its current speed as the cap. Acceleration can then change
    // its direction but cannot add speed.
    const float NewMaxSpeed = IsExceedingMaxSpeed(MaxPawnSpeed) ? Velocity.Size() : MaxPawnSpeed;
    Velocity += ControlAcceleration * FMath::Abs(Acceleration) * DeltaTime;
    Velocity = ClampToMaxSize(Velocity, NewMaxSpeed);
    ConsumeInputVector();
}

bool UFloatingPawnMovement::KeepAboveKillZ() {
    if (PawnOwner == nullptr || UpdatedComponent == nullptr) return false;
    const AWorldSettings* const Settings = PawnOwner->GetWorldSettings();
    if (Settings == nullptr || !Settings->bEnableWorldBoundsChecks) return false;
    const float Z = UpdatedComponent->GetComponentLocation().Z;
    if (Z >= Settings->KillZ) return false;
    // Only Z changes. For example, KillZ -1000 and Z -1010 give a Z velocity of 12, capped by
    // GetMaxSpeed. The function returns true when it adjusts the velocity.
    Velocity.Z = FMath::Min(GetMaxSpeed(), Settings->KillZ - Z + 2.0f);
    return true;
}

bool UFloatingPawnMovement::ResolvePenetration(const FVector& ProposedAdjustment, const FHitResult& Hit, const FQuat& NewRotation) {
    if (UPawnMovementComponent::ResolvePenetration(ProposedAdjustment, Hit, NewRotation)) bPositionCorrected = true;
    // Returns the tick's flag, so once any resolution this tick has succeeded, later calls report
    // true even if they fail.
    return bPositionCorrected;
}
