// Falling: jumping, the gravity-integrating falling loop with air control, deflection off what it
// hits, landing on walkable floors and starting to fall from a ledge.
#include "Components/CharacterMovementComponent.h"

#include "Actors/Character.h"
#include "Actors/PhysicsVolume.h"
#include "Components/CapsuleComponent.h"
#include "Components/PrimitiveComponent.h"
#include "CharacterMovementMath.h"

namespace {
// Below this squared lateral speed a falling character drops straight down.
constexpr float LateralSpeedCutoffSquared = 0.00099999993f;
} // namespace

// ---- Jumping ----

bool UCharacterMovementComponent::CanAttemptJump() const {
    // True only when there is an owning character and its own CanJump check passes; with no owner
    // no jump is attempted.
    return CharacterOwner && CharacterOwner->CanJump();
}

// Returns false without touching velocity when a jump may not be attempted. Otherwise the upward
// speed is set outright, replacing any earlier Z speed rather than adding to it, and the mode
// switches to falling, whose physics then carries the jump.
bool UCharacterMovementComponent::PerformJump(bool bReplayingMoves) {
    if (!CanAttemptJump()) return false;
    // A character held to a horizontal plane cannot leave it.
    if (bConstrainToPlane && FMath::Abs(PlaneConstraintNormal.Z) == 1.0f) return false;
    Velocity.Z = JumpZVelocity;
    SetMovementMode(MOVE_Falling);
    return true;
}

// Peak height from v² / (−2g). Example: with JumpZVelocity 420 and gravity Z −980 it is 176400 /
// 1960 = 90. Near-zero gravity returns 0 instead of dividing by it.
float UCharacterMovementComponent::GetMaxJumpHeight() const {
    const float Gravity = GetGravityZ();
    if (FMath::Abs(Gravity) > KINDA_SMALL_NUMBER) return (JumpZVelocity * JumpZVelocity) / (-2.0f * Gravity);
    return 0.0f;
}

// ---- Falling ----

FVector UCharacterMovementComponent::ComputeFallVelocity(const FVector& InitialVelocity, const FVector& Gravity, float DeltaTime) const {
    // Gravity is added as a whole vector; then only the component along gravity's direction is
    // clamped, to the volume's terminal speed or to 4000 without a volume. Example: Z speed −3990,
    // gravity −980 and a 0.1 step give −4088. Along (0,0,−1) that is 4088, above 4000, so Z
    // becomes −4000 and the lateral speed is left as it was.
    FVector Result = InitialVelocity;
    if (Gravity.IsZero()) return Result;
    Result += Gravity * DeltaTime;
    const FVector GravityDir = Gravity.SafeNormal();
    const APhysicsVolume* Volume = GetPhysicsVolume();
    const float TerminalLimit = FMath::Abs(Volume ? Volume->TerminalVelocity : 4000.0f);
    // Only the speed along gravity is capped.
    if (FVector::DotProduct(Result, GravityDir) > TerminalLimit) {
        Result = Result - GravityDir * FVector::DotProduct(Result, GravityDir) + GravityDir * TerminalLimit;
    }
    return Result;
}

FVector UCharacterMovementComponent::ComputeFallingLateralAccel(float DeltaTime) const {
    // Only horizontal input counts. With none, the zero vector is returned before air control or
    // the clamp apply.
    FVector FallAcceleration(Acceleration.X, Acceleration.Y, 0.0f);
    if (FallAcceleration.X * FallAcceleration.X + FallAcceleration.Y * FallAcceleration.Y <= 0.0f) return FallAcceleration;
    // AirControl scales the input. Below AirControlBoostVelocityThreshold of lateral speed the
    // factor is multiplied by the boost and capped at 1. Example: AirControl 0.05 with boost 2
    // gives 0.1, while boost 40 would give 2, capped to 1.
    float Factor = AirControl;
    if (Factor != 0.0f && AirControlBoostMultiplier > 0.0f &&
        Velocity.X * Velocity.X + Velocity.Y * Velocity.Y < AirControlBoostVelocityThreshold * AirControlBoostVelocityThreshold) {
        // A nearly stationary falling character gets more say over where it lands.
        Factor = FMath::Min(1.0f, AirControlBoostMultiplier * Factor);
    }
    FallAcceleration = FallAcceleration * Factor;
    // The scaled acceleration is then clamped to the maximum acceleration; a maximum below
    // KINDA_SMALL_NUMBER removes all air control.
    const float MaxAccel = GetMaxAcceleration();
    if (MaxAccel < KINDA_SMALL_NUMBER) return FVector::ZeroVector;
    const float SizeSquared = FallAcceleration.SizeSquared();
    if (SizeSquared > MaxAccel * MaxAccel) FallAcceleration = FallAcceleration * (MaxAccel / FMath::Sqrt(SizeSquared));
    return FallAcceleration;
}

// Only hits whose normal points at least slightly upward are limited. Example: acceleration
// (100,0,0) against normal (−0.6,0,0.8) has a dot of −60 and a 2D normal of (−1,0,0). Subtracting
// its projection of −100 leaves zero, so nothing pushes into the slope.
FVector UCharacterMovementComponent::LimitAirControlAtHit(const FVector& FallAcceleration, const FHitResult& Hit) const {
    FVector Result = FallAcceleration;
    if (CharacterMovementMath::IsValidBlockingHit(Hit) && Hit.Normal.Z > 0.001f) {
        // Air control may slide along a wall but never push into it.
        if (FVector::DotProduct(FallAcceleration, Hit.Normal) < 0.0f) {
            const FVector Normal2D = CharacterMovementMath::SafeNormal2D(Hit.Normal);
            Result = FallAcceleration - Normal2D * FVector::DotProduct(FallAcceleration, Normal2D);
        }
    } else if (Hit.bStartPenetrating) {
        // Only acceleration that leads out of the penetration is kept.
        return FVector::DotProduct(Result, Hit.Normal) > 0.0f ? Result : FVector::ZeroVector;
    }
    return Result;
}

// Tests run in order. The hit must block. A non-penetrating hit must be walkable, touch the
// capsule's lower hemisphere and lie within edge tolerance, while a penetrating one only needs an
// upward normal. Finally a floor search from CapsuleLocation, given this hit, must report a
// walkable floor.
bool UCharacterMovementComponent::IsLandingSpotValid(const FVector& CapsuleLocation, const FHitResult& Hit) const {
    if (!Hit.bBlockingHit) return false;
    if (!Hit.bStartPenetrating) {
        if (!IsWalkable(Hit)) return false;
        float PawnRadius = 0.0f;
        float PawnHalfHeight = 0.0f;
        GetPawnCapsuleSize(PawnRadius, PawnHalfHeight);
        // Only the lower hemisphere may land.
        const float LowerHemisphereZ = Hit.Location.Z - PawnHalfHeight + PawnRadius;
        if (Hit.ImpactPoint.Z >= LowerHemisphereZ) return false;
        if (!IsInsideEdgeTolerance(Hit.Location, Hit.ImpactPoint, PawnRadius)) return false;
    } else if (Hit.Normal.Z < KINDA_SMALL_NUMBER) {
        return false;
    }
    FFindFloorResult FloorResult;
    FindFloor(CapsuleLocation, FloorResult, false, &Hit);
    return FloorResult.IsWalkableFloor();
}

bool UCharacterMovementComponent::ShouldProbeLandingSpot(const FHitResult& Hit) const {
    // Only an upward-facing normal that differs from the impact normal qualifies; when the two
    // agree, no probe is made.
    if (Hit.Normal.Z <= KINDA_SMALL_NUMBER || Hit.Normal.Equals(Hit.ImpactNormal, KINDA_SMALL_NUMBER)) return false;
    float PawnRadius = 0.0f;
    float PawnHalfHeight = 0.0f;
    GetPawnCapsuleSize(PawnRadius, PawnHalfHeight);
    // The impact point is measured against the capsule's current location, not against where it
    // was at the hit.
    return IsInsideEdgeTolerance(UpdatedComponent->GetComponentLocation(), Hit.ImpactPoint, PawnRadius);
}

// Splits DeltaTime into sub-steps until the time or MaxSimulationIterations runs out. Each step
// sweeps, then either hands over to swimming or landing with the unused time, or deflects off the
// hit once or twice and carries on. Returning early is how control passes to another mode's
// physics.
void UCharacterMovementComponent::PhysFalling(float DeltaTime, int32 Iterations) {
    if (DeltaTime < CharacterMovementConstants::MinTickTime) return;
    FVector FallAcceleration = ComputeFallingLateralAccel(DeltaTime);
    FallAcceleration.Z = 0.0f;
    // Decided once for the whole call, from the clamped lateral input.
    const bool bHasAirControl = FallAcceleration.X * FallAcceleration.X + FallAcceleration.Y * FallAcceleration.Y > 0.0f;
    float RemainingTime = DeltaTime;

    while (RemainingTime >= CharacterMovementConstants::MinTickTime && Iterations < MaxSimulationIterations) {
        Iterations++;
        const float TimeTick = GetSubstepTime(RemainingTime, Iterations);
        RemainingTime -= TimeTick;
        const FVector OldLocation = UpdatedComponent->GetComponentLocation();
        const FQuat PawnRotation = UpdatedComponent->GetComponentQuat();
        const FVector OldVelocity = Velocity;
        // Cleared every sub-step, so only a teleport during this step's moves stops velocity from
        // being derived from the slide distance.
        bJustTeleported = false;

        // Lateral velocity, once without air control (used after a hit) and once with it.
        FVector VelocityNoAirControl = Velocity;
        {
            const FVector SavedVelocity = Velocity;
            const FVector SavedAcceleration = Acceleration;
            // Lateral friction and braking run first with zero input. Z is zeroed so the call
            // handles only the horizontal part, and it is restored from OldVelocity afterwards.
            if (bHasAirControl) {
                Acceleration = FVector::ZeroVector;
                Velocity.Z = 0.0f;
                CalcVelocity(TimeTick, FallingLateralFriction, false, BrakingDecelerationFalling);
                VelocityNoAirControl = FVector(Velocity.X, Velocity.Y, OldVelocity.Z);
                Velocity = SavedVelocity;
            }
            Acceleration = FallAcceleration;
            Velocity.Z = 0.0f;
            // The same calculation with air-control input gives the velocity actually used. Both
            // velocities then get the same gravity step, so their difference is purely the
            // air-control contribution.
            CalcVelocity(TimeTick, FallingLateralFriction, false, BrakingDecelerationFalling);
            Velocity.Z = OldVelocity.Z;
            Acceleration = SavedAcceleration;
            if (!bHasAirControl) VelocityNoAirControl = Velocity;
        }

        const FVector Gravity(0.0f, 0.0f, GetGravityZ());
        Velocity = ComputeFallVelocity(Velocity, Gravity, TimeTick);
        VelocityNoAirControl = ComputeFallVelocity(VelocityNoAirControl, Gravity, TimeTick);
        // Change of velocity per second due to air control. Example: 210 against 200 on X over a
        // 0.05 step gives 200.
        const FVector AirControlAccel = (Velocity - VelocityNoAirControl) / TimeTick;

        // The apex is reported once, only for a controlled character, on the first sub-step whose
        // Z speed is no longer positive.
        if (bNotifyApex && CharacterOwner->GetController() && Velocity.Z <= 0.0f) {
            bNotifyApex = false;
            CharacterOwner->BroadcastJumpApex();
        }

        // Trapezoidal integration of the sub-step.
        FVector Adjusted = (OldVelocity + Velocity) * 0.5f * TimeTick;
        FHitResult Hit;
        // Example: a Z speed of 0 at the start and −49 at the end of a 0.05 step averages −24.5,
        // so the capsule moves 1.225 units down.
        MoveUpdatedComponentSafely(Adjusted, PawnRotation, true, Hit);
        // The move may have left the component unable to move, so nothing further runs.
        if (!IsMovementReady()) return;

        float LastMoveTimeSlice = TimeTick;
        // Time left in this sub-step after the blocked part. Example: a 0.05 step blocked at
        // Hit.Time 0.4 leaves 0.03, which is added to RemainingTime whenever another mode takes
        // over.
        float SubTimeTickRemaining = TimeTick * (1.0f - Hit.Time);
        if (IsSwimming()) {
            EnterSwimming(OldLocation, OldVelocity, TimeTick, RemainingTime + SubTimeTickRemaining, Iterations);
            return;
        }

        if (Hit.bBlockingHit) {
            // A walkable spot ends falling; the next mode runs for the rest of this step plus all
            // later steps.
            if (IsLandingSpotValid(UpdatedComponent->GetComponentLocation(), Hit)) {
                HandleLanding(Hit, RemainingTime + SubTimeTickRemaining, Iterations);
                return;
            }
            // The deflection uses the end velocity of the sub-step.
            Adjusted = Velocity * TimeTick;
            // An edge struck beside the capsule's axis may still have a floor to land on.
            if (!Hit.bStartPenetrating && ShouldProbeLandingSpot(Hit)) {
                const FVector PawnLocation = UpdatedComponent->GetComponentLocation();
                FFindFloorResult FloorResult;
                // The search is made from the current location without the hit, so the floor found
                // may lie under the capsule rather than at the struck edge.
                FindFloor(PawnLocation, FloorResult, false, nullptr);
                if (FloorResult.IsWalkableFloor() && IsLandingSpotValid(PawnLocation, FloorResult.HitResult)) {
                    HandleLanding(FloorResult.HitResult, RemainingTime + SubTimeTickRemaining, Iterations);
                    return;
                }
            }
            // The impact handler may change the mode or stop movement; either one ends this call.
            OnMoveImpact(Hit, LastMoveTimeSlice, Adjusted);
            if (!IsMovementReady() || MovementMode != MOVE_Falling) return;

            if (bHasAirControl) {
                // With air control, the deflected move is rebuilt from the no-air-control velocity
                // plus the limited air-control change, so input that would drive into the surface
                // is not slid along it.
                const FVector AirControlDeltaV = LimitAirControlAtHit(AirControlAccel, Hit) * LastMoveTimeSlice;
                Adjusted = (VelocityNoAirControl + AirControlDeltaV) * LastMoveTimeSlice;
            }
            const FVector OldHitNormal = Hit.Normal;
            const FVector OldHitImpactNormal = Hit.ImpactNormal;
            // The slide covers only the unused fraction of the move; the new velocity is that
            // slide spread over the remaining time.
            FVector Delta = ComputeSlideDelta(Adjusted, 1.0f - Hit.Time, OldHitNormal, Hit);
            if (SubTimeTickRemaining > KINDA_SMALL_NUMBER && !bJustTeleported) Velocity = Delta / SubTimeTickRemaining;

            // A second move is made only when time remains and the slide does not turn back
            // against the intended move.
            if (SubTimeTickRemaining > KINDA_SMALL_NUMBER && FVector::DotProduct(Delta, Adjusted) > 0.0f) {
                MoveUpdatedComponentSafely(Delta, PawnRotation, true, Hit);
                if (Hit.bBlockingHit) {
                    LastMoveTimeSlice = SubTimeTickRemaining;
                    // Time bookkeeping now refers to this second move. Example: 0.03 remaining,
                    // blocked at 0.5, leaves 0.015.
                    SubTimeTickRemaining = SubTimeTickRemaining * (1.0f - Hit.Time);
                    if (IsLandingSpotValid(UpdatedComponent->GetComponentLocation(), Hit)) {
                        HandleLanding(Hit, RemainingTime + SubTimeTickRemaining, Iterations);
                        return;
                    }
                    OnMoveImpact(Hit, LastMoveTimeSlice, Delta);
                    if (!IsMovementReady() || MovementMode != MOVE_Falling) return;
                    // With air control and an upward-facing second hit, the slide is redone from
                    // the no-air-control velocity against the first normal before both walls are
                    // resolved together.
                    if (bHasAirControl && Hit.Normal.Z > 0.001f) {
                        Delta = ComputeSlideDelta(VelocityNoAirControl * LastMoveTimeSlice, 1.0f, OldHitNormal, Hit);
                    }
                    AdjustForTwoWalls(Delta, Hit, OldHitNormal);
                    if (bHasAirControl) {
                        const FVector AirControlDeltaV = LimitAirControlAtHit(AirControlAccel, Hit) * SubTimeTickRemaining;
                        // Never steer back into the first wall.
                        if (FVector::DotProduct(AirControlDeltaV, OldHitNormal) > 0.0f) Delta += AirControlDeltaV * SubTimeTickRemaining;
                    }
                    if (SubTimeTickRemaining > KINDA_SMALL_NUMBER && !bJustTeleported) Velocity = Delta / SubTimeTickRemaining;
                    // Two upward-facing slopes facing each other: a ditch to stand in.
                    const bool bDitch = OldHitImpactNormal.Z > 0.0f && Hit.ImpactNormal.Z > 0.0f && FMath::Abs(Delta.Z) <= KINDA_SMALL_NUMBER &&
                                        FVector::DotProduct(Hit.ImpactNormal, OldHitImpactNormal) < 0.0f;
                    MoveUpdatedComponentSafely(Delta, PawnRotation, true, Hit);
                    // A zero-time hit means the capsule is wedged. It is nudged one unit sideways,
                    // along the horizontal sum of both normals, or perpendicular to the first
                    // normal if they cancel.
                    if (Hit.Time == 0.0f) {
                        FVector SideDelta = CharacterMovementMath::SafeNormal2D(OldHitNormal + Hit.ImpactNormal);
                        if (SideDelta.IsNearlyZero()) SideDelta = FVector(OldHitNormal.Y, -OldHitNormal.X, 0.0f).SafeNormal();
                        MoveUpdatedComponentSafely(SideDelta, PawnRotation, true, Hit);
                    }
                    // A ditch, a valid spot or a still-wedged capsule all end falling, and landing
                    // then gets no remaining time.
                    if (bDitch || IsLandingSpotValid(UpdatedComponent->GetComponentLocation(), Hit) || Hit.Time == 0.0f) {
                        HandleLanding(Hit, 0.0f, Iterations);
                        return;
                    }
                }
            }
        }
        // Checked after every sub-step, whether or not it hit anything.
        if (Velocity.X * Velocity.X + Velocity.Y * Velocity.Y <= LateralSpeedCutoffSquared) {
            Velocity.X = 0.0f;
            Velocity.Y = 0.0f;
        }
    }
}

// The owner is told of the landing only if it asks to be. The mode is switched only if still
// falling after that call, and the physics for the resulting mode then runs for the leftover time.
void UCharacterMovementComponent::HandleLanding(const FHitResult& Hit, float RemainingTime, int32 Iterations) {
    if (CharacterOwner && CharacterOwner->ShouldReportLanding(Hit)) CharacterOwner->HandleLanding(Hit);
    if (IsFalling()) {
        // Navigation data does not exist yet, so landing always returns to plain walking.
        if (GroundMovementMode == MOVE_NavWalking) GroundMovementMode = MOVE_Walking;
        EnterPostLandingMode(Hit);
    }
    RunPhysicsForMode(RemainingTime, Iterations);
}

// Water that allows swimming takes precedence; otherwise the stored ground mode is restored.
// Without an owner nothing changes.
void UCharacterMovementComponent::EnterPostLandingMode(const FHitResult& Hit) {
    if (!CharacterOwner) return;
    const APhysicsVolume* Volume = GetPhysicsVolume();
    if (Volume && Volume->bWaterVolume && NavAgentProps.bCanSwim) {
        SetMovementMode(MOVE_Swimming);
        return;
    }
    SetMovementMode(GroundMovementMode);
}

void UCharacterMovementComponent::BeginFallFromLedge(int32 Iterations, float RemainingTime, float TimeTick, const FVector& Delta, const FVector& SubLoc) {
    // DesiredDist measures all three axes of Delta, but ActualDist only the horizontal distance
    // moved from SubLoc. Example: a desired 10 with 4 actually moved gives a ratio of 0.4, so 0.6
    // of TimeTick is added back.
    const float DesiredDist = Delta.Size();
    const FVector Moved = UpdatedComponent->GetComponentLocation() - SubLoc;
    const float ActualDist = FMath::Sqrt(Moved.X * Moved.X + Moved.Y * Moved.Y);
    // The part of the step not travelled is given to the fall.
    RemainingTime = DesiredDist < KINDA_SMALL_NUMBER ? 0.0f : RemainingTime + TimeTick * (1.0f - FMath::Min(1.0f, ActualDist / DesiredDist));
    // The mode changes only from a ground mode; the physics then runs for whichever mode is
    // current.
    if (IsMovingOnGround()) SetMovementMode(MOVE_Falling);
    RunPhysicsForMode(RemainingTime, Iterations);
}
