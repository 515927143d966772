// Walking: walkable surfaces, the floor search (a capsule sweep down, then a line trace), hovering
// at a small distance above the floor, perching on edges, the sub-stepped walking loop, ramps,
// step-ups, ledges and the slide adjustments every mode shares.
#include "Components/CharacterMovementComponent.h"

#include "Actors/Character.h"
#include "Collision/CollisionQueryParams.h"
#include "Components/CapsuleComponent.h"
#include "Components/PrimitiveComponent.h"
#include "Math/Rotator.h"
#include "Physics/BodyInstance.h"
#include "World/World.h"
#include "CharacterMovementMath.h"

namespace {
// Only movable components count as dynamic bases.
bool IsDynamicBase(const UPrimitiveComponent* Base) { return Base && Base->Mobility == EComponentMobility::Movable; }

// Whether a character without a walkable floor must fall whatever the ledge rules say: it did not
// move, stood on nothing, or its base stopped colliding while moving.
bool MustFallFrom(const UPrimitiveComponent* OldBase, bool bZeroDelta) {
    // True when the character did not move, stood on no base, or stood on a movable base whose
    // collision is now off.
    return bZeroDelta || !OldBase || (!OldBase->IsCollisionEnabled() && IsDynamicBase(OldBase));
}

// WalkableFloorZ as the hit component's body overrides it.
float WalkableZForHit(float WalkableFloorZ, const FHitResult& Hit) {
    const UPrimitiveComponent* Component = Hit.GetComponent();
    if (!Component) return WalkableFloorZ;
    const FWalkableSlopeOverride Override = Component->BodyInstance.GetWalkableSlopeOverride();
    switch (Override.WalkableSlopeBehavior) {
    // Increase can only lower the threshold. For example, with WalkableFloorZ at 0.71 and an
    // override angle of 60 degrees, cos gives 0.5, so slopes up to 60 degrees become walkable.
    case WalkableSlope_Increase: return FMath::Min(WalkableFloorZ, FMath::Cos(Override.WalkableSlopeAngle * DEGREES_TO_RADIANS));
    // Decrease can only raise the threshold. For example, 30 degrees gives cos 0.866, so only
    // slopes up to 30 degrees stay walkable.
    case WalkableSlope_Decrease: return FMath::Max(WalkableFloorZ, FMath::Cos(Override.WalkableSlopeAngle * DEGREES_TO_RADIANS));
    // No normal reaches it.
    case WalkableSlope_Unwalkable: return 2.0f;
    // With no override, the component's hit uses the movement's own threshold.
    default: return WalkableFloorZ;
    }
}
} // namespace

void UCharacterMovementComponent::GetPawnCapsuleSize(float& OutRadius, float& OutHalfHeight) const {
    OutRadius = 0.0f;
    OutHalfHeight = 0.0f;
    // Without an owner or a capsule, both sizes stay zero, and callers then build their queries
    // with a zero radius.
    if (CharacterOwner && CharacterOwner->CapsuleComponent) CharacterOwner->CapsuleComponent->GetScaledCapsuleSize(OutRadius, OutHalfHeight);
}

void UCharacterMovementComponent::MakeMoveQuery(FName Tag, FTraceQueryParams& OutParams, FTraceResponseParams& OutResponses) const {
    OutParams = FTraceQueryParams(Tag, false, CharacterOwner);
    // The query carries the given tag and ignores the owning character; InitMoveCollisionParams
    // fills in the remaining settings.
    InitMoveCollisionParams(OutParams, OutResponses);
}

// ---- Walkable surfaces ----

bool UCharacterMovementComponent::IsWalkable(const FHitResult& Hit) const {
    // Invalid or non-blocking hits are never walkable.
    if (!CharacterMovementMath::IsValidBlockingHit(Hit)) return false;
    // Vertical and overhanging faces are never walkable, whatever the override says.
    if (Hit.ImpactNormal.Z < KINDA_SMALL_NUMBER) return false;
    const float TestWalkableZ = WalkableZForHit(WalkableFloorZ, Hit);
    // For example, a normal Z of 0.8 against a threshold of 0.71 is walkable; a Z of 0.6 is not.
    return Hit.ImpactNormal.Z >= TestWalkableZ;
}

void UCharacterMovementComponent::SetWalkableFloorAngle(float InWalkableFloorAngle) {
    // The angle and WalkableFloorZ are always set together. For example, 45 degrees gives a Z of
    // 0.707.
    WalkableFloorAngle = FMath::Clamp(InWalkableFloorAngle, 0.0f, 90.0f);
    WalkableFloorZ = FMath::Cos(WalkableFloorAngle * DEGREES_TO_RADIANS);
}

void UCharacterMovementComponent::SetWalkableFloorZ(float InWalkableFloorZ) {
    // For example, a Z of 0.5 gives 60 degrees; values outside 0 to 1 are clamped first.
    WalkableFloorZ = FMath::Clamp(InWalkableFloorZ, 0.0f, 1.0f);
    WalkableFloorAngle = FMath::Acos(WalkableFloorZ) * RADIANS_TO_DEGREES;
}

bool UCharacterMovementComponent::IsInsideEdgeTolerance(const FVector& CapsuleLocation, const FVector& TestImpactPoint, float CapsuleRadius) const {
    // Measured only horizontally, so the impact's height does not matter.
    const float DistFromCenterSq = CharacterMovementMath::SizeSquared2D(TestImpactPoint - CapsuleLocation);
    // An impact counts as inside only when it is within the radius minus SweepEdgeRejectDistance.
    // The KINDA_SMALL_NUMBER floor keeps the bound positive for very small capsules.
    const float ReducedRadius = FMath::Max(CapsuleRadius - CharacterMovementConstants::SweepEdgeRejectDistance, KINDA_SMALL_NUMBER);
    return DistFromCenterSq < ReducedRadius * ReducedRadius;
}

// ---- Floor search ----

void UCharacterMovementComponent::FindFloor(const FVector& CapsuleLocation, FFindFloorResult& OutFloorResult, bool bZeroDelta,
                                            const FHitResult* DownwardSweepResult) const {
    if (!IsMovementReady() || !UpdatedPrimitive || !UpdatedPrimitive->IsCollisionEnabled()) {
        // A cleared result means no floor, so callers treat the character as unsupported.
        OutFloorResult.Clear();
        return;
    }
    // Slightly beyond the largest hover distance on the ground, so the later clearance adjustment
    // cannot move the capsule out of what was found.
    const float HeightCheckAdjust = IsMovingOnGround() ? CharacterMovementConstants::MaxFloorDist + KINDA_SMALL_NUMBER : -CharacterMovementConstants::MaxFloorDist;
    // The search reaches at least MaxFloorDist. On the ground it reaches MaxStepHeight +
    // MaxFloorDist + KINDA_SMALL_NUMBER, and otherwise MaxStepHeight - MaxFloorDist.
    const float FloorSweepTraceDist = FMath::Max(CharacterMovementConstants::MaxFloorDist, MaxStepHeight + HeightCheckAdjust);
    // Both traces use the same reach; ComputeFloorDist gives up when the sweep is shorter than the
    // line.
    const float FloorLineTraceDist = FloorSweepTraceDist;

    // The floor search is logically const but remembers whether the next one must measure.
    UCharacterMovementComponent* MutableThis = const_cast<UCharacterMovementComponent*>(this);
    bool bNeedToValidateFloor = true;
    // Measures afresh whenever the character moved, a check was forced, it just teleported, or
    // bAlwaysCheckFloor is set.
    if (bAlwaysCheckFloor || !bZeroDelta || bForceNextFloorCheck || bJustTeleported) {
        MutableThis->bForceNextFloorCheck = false;
        float Radius = 0.0f;
        float HalfHeight = 0.0f;
        GetPawnCapsuleSize(Radius, HalfHeight);
        ComputeFloorDist(CapsuleLocation, FloorLineTraceDist, FloorSweepTraceDist, OutFloorResult, Radius, DownwardSweepResult);
    } else {
        UPrimitiveComponent* Base = GetMovementBase();
        if (Base) {
            // When standing still, the cached floor may be reused only if the base collides,
            // blocks this character's channel and is not movable. Without a base, the flag is left
            // as it was.
            MutableThis->bForceNextFloorCheck =
                !(Base->IsCollisionEnabled() && Base->GetCollisionResponseToChannel(UpdatedPrimitive->GetCollisionObjectType()) == ECR_Block &&
                  !IsDynamicBase(Base));
        }
        const AActor* BaseActor = Base ? Base->GetOwner() : nullptr;
        // A base whose actor is pending kill is measured again rather than reused.
        if (!bForceNextFloorCheck && Base && !(BaseActor && BaseActor->IsPendingKillPending())) {
            OutFloorResult = CurrentFloor;
            // Reused floors skip the perch validation below, since it ran when they were first
            // found.
            bNeedToValidateFloor = false;
        } else {
            MutableThis->bForceNextFloorCheck = false;
            float Radius = 0.0f;
            float HalfHeight = 0.0f;
            GetPawnCapsuleSize(Radius, HalfHeight);
            ComputeFloorDist(CapsuleLocation, FloorLineTraceDist, FloorSweepTraceDist, OutFloorResult, Radius, DownwardSweepResult);
        }
    }

    // A sweep hit at the capsule's rim may only be stood on when enough of the base is supported.
    if (bNeedToValidateFloor && OutFloorResult.bBlockingHit && !OutFloorResult.bLineTrace && ShouldTryPerch(OutFloorResult.HitResult, true)) {
        float MaxPerchFloorDist = FMath::Max(CharacterMovementConstants::MaxFloorDist, MaxStepHeight + HeightCheckAdjust);
        // On the ground the perch may reach further, by PerchAdditionalHeight.
        if (IsMovingOnGround()) MaxPerchFloorDist += FMath::Max(0.0f, PerchAdditionalHeight);
        FFindFloorResult PerchFloorResult;
        if (TestPerch(GetValidPerchRadius(), OutFloorResult.HitResult, MaxPerchFloorDist, PerchFloorResult)) {
            // The clearance adjustment must not lift the character beyond perch reach.
            const float AvgFloorDistFromPerch = (CharacterMovementConstants::AvgFloorDist - OutFloorResult.FloorDist) + PerchFloorResult.FloorDist;
            // If that would put the perch out of reach, FloorDist is set to AvgFloorDist, so
            // AdjustFloorClearance leaves the height as it is.
            if (MaxPerchFloorDist <= AvgFloorDistFromPerch) OutFloorResult.FloorDist = CharacterMovementConstants::AvgFloorDist;
            if (!OutFloorResult.bWalkableFloor) {
                // An unwalkable rim above a walkable perch becomes a walkable line-trace floor
                // from the perch hit. It keeps the sweep's FloorDist and takes the nearer of the
                // perch's two distances as LineDist.
                OutFloorResult.SetFromLineTrace(PerchFloorResult.HitResult, OutFloorResult.FloorDist,
                                                FMath::Min(PerchFloorResult.FloorDist, PerchFloorResult.LineDist), true);
            }
        } else {
            // No walkable perch in reach, so the rim hit cannot be stood on.
            OutFloorResult.bWalkableFloor = false;
        }
    }
}

void UCharacterMovementComponent::ComputeFloorDist(const FVector& CapsuleLocation, float LineDistance, float SweepDistance,
                                                   FFindFloorResult& OutFloorResult, float SweepRadius,
                                                   const FHitResult* DownwardSweepResult) const {
    OutFloorResult.Clear();
    // Without collision, the result stays cleared and no traces run.
    if (!UpdatedPrimitive || !UpdatedPrimitive->IsCollisionEnabled()) return;
    float PawnRadius = 0.0f;
    float PawnHalfHeight = 0.0f;
    GetPawnCapsuleSize(PawnRadius, PawnHalfHeight);

    bool bSkipSweep = false;
    if (DownwardSweepResult && CharacterMovementMath::IsValidBlockingHit(*DownwardSweepResult)) {
        const FHitResult& Down = *DownwardSweepResult;
        // The caller's hit is reused only when its sweep went straight down and the impact lies
        // inside the edge tolerance.
        if (Down.TraceStart.Z > Down.TraceEnd.Z && CharacterMovementMath::SizeSquared2D(Down.TraceStart - Down.TraceEnd) <= KINDA_SMALL_NUMBER &&
            IsInsideEdgeTolerance(Down.Location, Down.ImpactPoint, PawnRadius)) {
            // The caller's downward sweep already measured this spot.
            bSkipSweep = true;
            const bool bIsWalkable = IsWalkable(Down);
            // Measured from the capsule location being queried to where that sweep stopped.
            const float FloorDist = CapsuleLocation.Z - Down.Location.Z;
            OutFloorResult.SetFromSweep(Down, FloorDist, bIsWalkable);
            // An unwalkable reused hit skips the new sweep but still goes on to the line trace.
            if (bIsWalkable) return;
        }
    }
    // The sweep must reach at least as far as the line.
    if (SweepDistance < LineDistance) return;

    const ECollisionChannel CollisionChannel = UpdatedPrimitive->GetCollisionObjectType();
    FTraceQueryParams QueryParams;
    FTraceResponseParams ResponseParams;
    MakeMoveQuery(FName(u"ComputeFloorDistSweep"), QueryParams, ResponseParams);
    // Limits how far a penetration may be reported, so a floor can lift the capsule by at most the
    // larger of MaxFloorDist and the capsule radius.
    const float MaxPenetrationAdjust = FMath::Max(CharacterMovementConstants::MaxFloorDist, PawnRadius);

    if (!bSkipSweep && SweepDistance > 0.0f && SweepRadius > 0.0f) {
        // The capsule's straight part is shortened by a tenth, so a sweep that starts touching
        // still gives a usable hit and a sunken capsule can be pulled out.
        const float ShrinkScale = 0.9f;
        const float ShrinkScaleOverlap = 0.1f;
        // For example, a half height of 88 and a radius of 34 leave a straight part of 54, so the
        // capsule is shortened by 5.4 and the sweep is lengthened by the same 5.4.
        float ShrinkHeight = (PawnHalfHeight - PawnRadius) * (1.0f - ShrinkScale);
        float TraceDist = SweepDistance + ShrinkHeight;
        FTraceShape CapsuleShape = FTraceShape::MakeCapsule(SweepRadius, PawnHalfHeight - ShrinkHeight);
        FHitResult Hit;
        bool bBlockingHit = SweepFloor(Hit, CapsuleLocation, CapsuleLocation + FVector(0.0f, 0.0f, -TraceDist), CollisionChannel, CapsuleShape,
                                       QueryParams, ResponseParams);
        if (bBlockingHit) {
            // Hits on the capsule's side (walls) are rejected with a thinner, shorter capsule.
            if (Hit.bStartPenetrating || !IsInsideEdgeTolerance(CapsuleLocation, Hit.ImpactPoint, CapsuleShape.Data[0])) {
                // The retry narrows the radius by just over SweepEdgeRejectDistance.
                CapsuleShape.Data[0] = FMath::Max(0.0f, CapsuleShape.Data[0] - CharacterMovementConstants::SweepEdgeRejectDistance - KINDA_SMALL_NUMBER);
                // A radius that shrank to nothing keeps the first hit.
                if (!FTraceShape(CapsuleShape).IsNearlyZero()) {
                    // The retry shortens the straight part by 90%: 48.6 in the example above. The
                    // half height is never allowed below the radius, so the shape stays a capsule.
                    ShrinkHeight = (PawnHalfHeight - PawnRadius) * ShrinkScaleOverlap;
                    TraceDist = SweepDistance + ShrinkHeight;
                    CapsuleShape.Data[1] = FMath::Max(PawnHalfHeight - ShrinkHeight, CapsuleShape.Data[0]);
                    Hit.Init();
                    bBlockingHit = SweepFloor(Hit, CapsuleLocation, CapsuleLocation + FVector(0.0f, 0.0f, -TraceDist), CollisionChannel,
                                              CapsuleShape, QueryParams, ResponseParams);
                }
            }
            // Negative values let the character rise out of a floor it sank into.
            const float SweepResult = FMath::Max(-MaxPenetrationAdjust, Hit.Time * TraceDist - ShrinkHeight);
            // Recorded first as unwalkable; only the check below makes it walkable.
            OutFloorResult.SetFromSweep(Hit, SweepResult, false);
            // Walkable only if the hit is valid, walkable by slope, and within the requested sweep
            // distance.
            if (CharacterMovementMath::IsValidBlockingHit(Hit) && IsWalkable(Hit) && SweepResult <= SweepDistance) {
                OutFloorResult.bWalkableFloor = true;
                return;
            }
        }
    }

    // The longer sweep missed, so a line trace cannot find more.
    if (!OutFloorResult.bBlockingHit && !OutFloorResult.HitResult.bStartPenetrating) {
        // FloorDist becomes the sweep distance, and bBlockingHit stays false.
        OutFloorResult.FloorDist = SweepDistance;
        return;
    }

    if (LineDistance > 0.0f) {
        // The line starts at the capsule's centre, so the half height is subtracted to measure
        // from its bottom.
        const float ShrinkHeight = PawnHalfHeight;
        const FVector LineTraceStart = CapsuleLocation;
        const float TraceDist = LineDistance + ShrinkHeight;
        QueryParams.QueryTag = FName(u"ComputeFloorDistLineTrace");
        FHitResult Hit;
        const bool bBlockingHit =
            GetWorld()->LineTraceSingle(Hit, LineTraceStart, LineTraceStart + FVector(0.0f, 0.0f, -TraceDist), CollisionChannel, QueryParams,
                                        ResponseParams);
        // A line trace that starts inside geometry, with time zero, is ignored.
        if (bBlockingHit && Hit.Time > 0.0f) {
            const float LineResult = FMath::Max(-MaxPenetrationAdjust, Hit.Time * TraceDist - ShrinkHeight);
            // A line hit marks the floor as blocking even when it is too far away or too steep.
            OutFloorResult.bBlockingHit = true;
            if (LineResult <= LineDistance && IsWalkable(Hit)) {
                // A walkable line hit keeps the sweep's FloorDist and adds LineDist, marking the
                // floor as a line-trace floor.
                OutFloorResult.SetFromLineTrace(Hit, OutFloorResult.FloorDist, LineResult, true);
                return;
            }
        }
    }
    OutFloorResult.bWalkableFloor = false;
    // No walkable floor was found, so the distance falls back to the full sweep distance.
    OutFloorResult.FloorDist = SweepDistance;
}

bool UCharacterMovementComponent::SweepFloor(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
                                             const FTraceShape& Shape, const FTraceQueryParams& Params,
                                             const FTraceResponseParams& ResponseParam) const {
    const UWorld* World = GetWorld();
    // Without a world, nothing is hit.
    if (!World) return false;
    if (!bUseFlatBaseForFloorChecks) return World->SweepSingle(OutHit, Start, End, FQuat::Identity, TraceChannel, Shape, Params, ResponseParam);

    // A box enclosed in the capsule stands on edges instead of rolling off them; turned 45
    // degrees first so its corners point along the axes.
    const float Radius = Shape.Data[0];
    // Half extents of 0.707 of the radius put the box's corners at the radius, so the box fits
    // inside the capsule's circle.
    const FTraceShape BoxShape = FTraceShape::MakeBox(FVector(Radius * 0.707f, Radius * 0.707f, Shape.Data[1]));
    bool bBlockingHit = World->SweepSingle(OutHit, Start, End, FQuat(0.0f, 0.0f, -0.38268343f, 0.9238795f), TraceChannel, BoxShape, Params,
                                           ResponseParam);
    if (!bBlockingHit) {
        // The rotated box missed, so an unrotated box is swept, starting from a reset hit whose
        // time is 1.
        OutHit.Init();
        OutHit.Time = 1.0f;
        bBlockingHit = World->SweepSingle(OutHit, Start, End, FQuat::Identity, TraceChannel, BoxShape, Params, ResponseParam);
    }
    return bBlockingHit;
}

// ---- Perching ----

float UCharacterMovementComponent::GetValidPerchRadius() const {
    // Without an owner, there is no perch radius.
    if (!CharacterOwner) return 0.0f;
    float PawnRadius = 0.0f;
    float PawnHalfHeight = 0.0f;
    GetPawnCapsuleSize(PawnRadius, PawnHalfHeight);
    // The capsule radius minus the perch threshold, kept between 0.1 and the radius. For example,
    // 42 - 10 gives 32, and any threshold of 42 or more gives 0.1.
    return FMath::Clamp(PawnRadius - GetPerchRadiusThreshold(), 0.1f, PawnRadius);
}

bool UCharacterMovementComponent::ShouldTryPerch(const FHitResult& InHit, bool bCheckRadius) const {
    if (!CharacterMovementMath::IsValidBlockingHit(InHit)) return false;
    // A threshold no larger than SweepEdgeRejectDistance turns perching off.
    if (GetPerchRadiusThreshold() <= CharacterMovementConstants::SweepEdgeRejectDistance) return false;
    if (bCheckRadius) {
        const float DistFromCenterSq = CharacterMovementMath::SizeSquared2D(InHit.ImpactPoint - InHit.Location);
        const float StandOnEdgeRadius = GetValidPerchRadius();
        // Hits inside the perch radius are already well supported.
        if (DistFromCenterSq <= StandOnEdgeRadius * StandOnEdgeRadius) return false;
    }
    return true;
}

bool UCharacterMovementComponent::TestPerch(float TestRadius, const FHitResult& InHit, float InMaxFloorDist,
                                            FFindFloorResult& OutPerchFloorResult) const {
    if (InMaxFloorDist <= 0.0f) return false;
    float PawnRadius = 0.0f;
    float PawnHalfHeight = 0.0f;
    GetPawnCapsuleSize(PawnRadius, PawnHalfHeight);
    const FVector CapsuleLocation = InHit.Location;
    // How high the hit sits above the capsule's bottom; clamped at zero.
    const float InHitAboveBase = FMath::Max(0.0f, InHit.ImpactPoint.Z - (CapsuleLocation.Z - PawnHalfHeight));
    // The line trace reaches only what is left of the allowance after that height.
    const float PerchLineDist = FMath::Max(0.0f, InMaxFloorDist - InHitAboveBase);
    // The narrower sweep may have to reach further.
    const float PerchSweepDist = FMath::Max(0.0f, InMaxFloorDist) + PawnRadius;
    // The narrower perch radius tests the floor nearer the capsule's centre.
    ComputeFloorDist(CapsuleLocation, PerchLineDist, PerchSweepDist, OutPerchFloorResult, TestRadius);
    if (!OutPerchFloorResult.IsWalkableFloor()) return false;
    // The hit height plus the floor below must stay within the allowance. For example, with a
    // maximum of 50, a hit 10 up and a floor 45 below give 55, so the perch fails.
    if (InHitAboveBase + OutPerchFloorResult.FloorDist > InMaxFloorDist) {
        OutPerchFloorResult.bWalkableFloor = false;
        return false;
    }
    return true;
}

// ---- Floor clearance ----

void UCharacterMovementComponent::AdjustFloorClearance() {
    // Without a floor, there is nothing to keep a distance from.
    if (!CurrentFloor.bBlockingHit) return;
    const float OldFloorDist = CurrentFloor.FloorDist;
    // Raising the capsule on a line-trace floor would climb unwalkable walls.
    if (CurrentFloor.bLineTrace && OldFloorDist < CharacterMovementConstants::MinFloorDist) return;
    // Distances inside the band from MinFloorDist to MaxFloorDist are left alone.
    if (OldFloorDist >= CharacterMovementConstants::MinFloorDist && OldFloorDist <= CharacterMovementConstants::MaxFloorDist) return;

    // Positive moves up and negative moves down, toward AvgFloorDist.
    const float MoveDist = CharacterMovementConstants::AvgFloorDist - OldFloorDist;
    const FRotator Rotation = UpdatedComponent->GetComponentRotation();
    const float InitialZ = UpdatedComponent->GetComponentLocation().Z;
    FHitResult AdjustHit;
    // The move is a sweep, so it stops at anything above or below the capsule.
    MoveUpdatedComponentSafely(FVector(0.0f, 0.0f, MoveDist), Rotation.Quaternion(), true, AdjustHit);
    // A move that hit nothing, or started inside geometry, is assumed to have gone the full way.
    if (!AdjustHit.bBlockingHit || AdjustHit.bStartPenetrating) {
        CurrentFloor.FloorDist += MoveDist;
    } else if (MoveDist > 0.0f) {
        const float CurrentZ = UpdatedComponent->GetComponentLocation().Z;
        // A blocked rise adds only the height actually gained.
        CurrentFloor.FloorDist += CurrentZ - InitialZ;
    } else {
        const float CurrentZ = UpdatedComponent->GetComponentLocation().Z;
        // A blocked descent measures the floor at the hit; a walkable hit also becomes the new
        // floor.
        CurrentFloor.FloorDist = CurrentZ - AdjustHit.Location.Z;
        if (IsWalkable(AdjustHit)) CurrentFloor.SetFromSweep(AdjustHit, CurrentFloor.FloorDist, true);
    }
    // The velocity must not be derived from this vertical correction.
    bJustTeleported |= !bMaintainHorizontalGroundVelocity || OldFloorDist < 0.0f;
}

// ---- The walking loop ----

void UCharacterMovementComponent::PhysWalking(float DeltaTime, int32 Iterations) {
    // Sub-steps shorter than MinTickTime are not simulated.
    if (DeltaTime < CharacterMovementConstants::MinTickTime) return;
    // Without an owner, or with no controller when one is required, the character stops dead.
    if (!CharacterOwner || (!CharacterOwner->GetController() && !bRunPhysicsWithNoController)) {
        Acceleration = FVector::ZeroVector;
        Velocity = FVector::ZeroVector;
        return;
    }
    // Without collision, no floor search can work, so the update stops here.
    if (!UpdatedPrimitive || !UpdatedPrimitive->IsCollisionEnabled()) {
        SetMovementMode(MOVE_Walking);
        return;
    }

    bJustTeleported = false;
    bool bCheckedFall = false;
    bool bTriedLedgeMove = false;
    float RemainingTime = DeltaTime;

    // The loop also stops if the controller disappears during a sub-step.
    while (RemainingTime >= CharacterMovementConstants::MinTickTime && Iterations < MaxSimulationIterations && CharacterOwner &&
           (CharacterOwner->GetController() || bRunPhysicsWithNoController)) {
        Iterations++;
        bJustTeleported = false;
        // Iterations is incremented first, so GetSubstepTime sees the count including this step.
        const float TimeTick = GetSubstepTime(RemainingTime, Iterations);
        RemainingTime -= TimeTick;

        // The old base, location and floor are kept so that a step can be undone.
        UPrimitiveComponent* const OldBase = GetMovementBase();
        const FVector PreviousBaseLocation = OldBase ? OldBase->GetComponentLocation() : FVector::ZeroVector;
        const FVector OldLocation = UpdatedComponent->GetComponentLocation();
        const FFindFloorResult OldFloor = CurrentFloor;

        // The ground velocity is flattened and the vertical acceleration dropped before
        // CalcVelocity, so walking builds only horizontal speed.
        FlattenGroundVelocity();
        Velocity.Z = 0.0f;
        Acceleration.Z = 0.0f;
        CalcVelocity(TimeTick, GroundFriction, false, BrakingDecelerationWalking);

        const FVector MoveVelocity = Velocity;
        const FVector Delta = MoveVelocity * TimeTick;
        const bool bZeroDelta = Delta.IsNearlyZero();
        FStepDownInfo StepDownResult;

        if (bZeroDelta) {
            // A character that does not move ends the loop after this iteration. The floor check
            // below is then called with bZeroDelta, which allows it to reuse the cached floor.
            RemainingTime = 0.0f;
        } else {
            MoveOnFloor(MoveVelocity, TimeTick, &StepDownResult);
            if (IsFalling()) {
                // The part of the step not travelled is given back to the fall.
                const float DesiredDist = Delta.Size();
                if (DesiredDist > KINDA_SMALL_NUMBER) {
                    const float ActualDist = CharacterMovementMath::Size2D(UpdatedComponent->GetComponentLocation() - OldLocation);
                    // The horizontal distance travelled is compared with the full 3D step. For
                    // example, moving 4 of a wanted 10 gives back 60% of this sub-step's time.
                    RemainingTime += TimeTick * (1.0f - FMath::Min(1.0f, ActualDist / DesiredDist));
                }
                // Falling continues with the same iteration count, and walking ends here.
                RunPhysicsForMode(RemainingTime, Iterations);
                return;
            }
            // Entering water ends walking for this update.
            if (IsSwimming()) return;
        }

        if (StepDownResult.bComputedFloor) {
            // A successful step-up has already found the floor, which saves another search.
            CurrentFloor = StepDownResult.FloorResult;
        } else {
            FindFloor(UpdatedComponent->GetComponentLocation(), CurrentFloor, bZeroDelta, nullptr);
        }

        const bool bCheckLedges = !MayWalkOffLedges();
        if (bCheckLedges && !CurrentFloor.IsWalkableFloor()) {
            // Not allowed over the edge: try once to sidestep along it, else undo the step.
            const FVector GravDir(0.0f, 0.0f, -1.0f);
            // GetLedgeMove is tried once per call; a second ledge gets no sidestep.
            const FVector NewDelta = bTriedLedgeMove ? FVector::ZeroVector : GetLedgeMove(OldLocation, Delta, GravDir);
            if (!NewDelta.IsZero()) {
                RevertWalkStep(OldLocation, OldBase, PreviousBaseLocation, OldFloor, false);
                bTriedLedgeMove = true;
                // The sidestep is turned into a velocity, and the sub-step's time is refunded for
                // the retry.
                Velocity = NewDelta / TimeTick;
                RemainingTime += TimeTick;
                continue;
            }
            const bool bMustJump = MustFallFrom(OldBase, bZeroDelta);
            // Falls if it must, or on the first unsupported step when walking off ledges is
            // allowed.
            if ((bMustJump || !bCheckedFall) && IsMovementReady() && (bMustJump || MayWalkOffLedges())) {
                WalkOffLedge(OldFloor, OldLocation, TimeTick, Iterations, RemainingTime, Delta);
                return;
            }
            // Undoes the step and stops the character.
            RevertWalkStep(OldLocation, OldBase, PreviousBaseLocation, OldFloor, true);
            RemainingTime = 0.0f;
            break;
        }

        if (CurrentFloor.IsWalkableFloor()) {
            // ShouldLeaveWalkableFloor can send the character off a walkable floor too.
            if (ShouldLeaveWalkableFloor(OldFloor, CurrentFloor)) {
                WalkOffLedge(OldFloor, OldLocation, TimeTick, Iterations, RemainingTime, Delta);
                return;
            }
            AdjustFloorClearance();
            // The base is set only after the clearance adjustment, so it matches the final height.
            SetBase(CurrentFloor.HitResult.GetComponent());
        } else if (CurrentFloor.HitResult.bStartPenetrating && RemainingTime <= 0.0f) {
            // Pop out of the floor instead of trying to move down into it.
            FHitResult Hit(CurrentFloor.HitResult);
            // The trace is turned to point up by MaxFloorDist before the adjustment is computed.
            Hit.TraceEnd = Hit.TraceStart + FVector(0.0f, 0.0f, CharacterMovementConstants::MaxFloorDist);
            const FVector RequestedAdjustment = ComputePenetrationAdjustment(Hit);
            ResolvePenetration(RequestedAdjustment, Hit, UpdatedComponent->GetComponentQuat());
        }

        if (!CurrentFloor.IsWalkableFloor() && !CurrentFloor.HitResult.bStartPenetrating) {
            const bool bMustJump = bJustTeleported || MustFallFrom(OldBase, bZeroDelta);
            // After the first such check, bCheckedFall lets only a forced fall leave the ground,
            // so the character keeps walking unsupported for the rest of the loop.
            if ((bMustJump || !bCheckedFall) && IsMovementReady() && (bMustJump || MayWalkOffLedges())) {
                WalkOffLedge(OldFloor, OldLocation, TimeTick, Iterations, RemainingTime, Delta);
                return;
            }
            bCheckedFall = true;
        }

        // The velocity reflects the actual move, slides and steps included.
        if (IsMovingOnGround() && !bJustTeleported && TimeTick >= CharacterMovementConstants::MinTickTime) {
            // For example, a slide of 3 units along a wall in 0.05 s gives a speed of 60 in the
            // slide's direction.
            Velocity = (UpdatedComponent->GetComponentLocation() - OldLocation) / TimeTick;
        }
        // Later sub-steps would be stuck the same way.
        if (UpdatedComponent->GetComponentLocation() == OldLocation) {
            RemainingTime = 0.0f;
            break;
        }
    }

    // A final flatten, in case a step or a ramp left the velocity with a Z part.
    if (IsMovingOnGround()) FlattenGroundVelocity();
}

void UCharacterMovementComponent::WalkOffLedge(const FFindFloorResult& OldFloor, const FVector& OldLocation, float TimeTick, int32 Iterations,
                                               float RemainingTime, const FVector& Delta) {
    // The handler runs first and may change the mode itself.
    CharacterOwner->OnWalkingOffLedge(OldFloor.HitResult.ImpactNormal, OldFloor.HitResult.Normal, OldLocation, TimeTick);
    // A handler that changed the mode keeps its choice.
    if (IsMovingOnGround()) BeginFallFromLedge(Iterations, RemainingTime, TimeTick, Delta, OldLocation);
}

FVector UCharacterMovementComponent::GetLedgeMove(const FVector& OldLocation, const FVector& Delta, const FVector& GravDir) const {
    if (!IsMovementReady() || Delta.IsZero()) return FVector::ZeroVector;
    // Perpendicular to the move and of the same horizontal length, with Z dropped. For example, a
    // move of (10,0,z) tries (0,-10,0) first, then (0,10,0).
    FVector SideDir(Delta.Y, -1.0f * Delta.X, 0.0f);
    if (CheckLedgeDirection(OldLocation, SideDir, GravDir)) return SideDir;
    // The opposite side is tried only when the first side fails.
    SideDir = SideDir * -1.0f;
    if (CheckLedgeDirection(OldLocation, SideDir, GravDir)) return SideDir;
    return FVector::ZeroVector;
}

bool UCharacterMovementComponent::MayWalkOffLedges() const {
    if (!bCanWalkOffLedgesWhenCrouching && IsCrouching()) return false;
    return bCanWalkOffLedges;
}

void UCharacterMovementComponent::FlattenGroundVelocity() {
    if (Velocity.Z == 0.0f) return;
    if (bMaintainHorizontalGroundVelocity) {
        Velocity.Z = 0.0f;
    } else {
        Velocity = CharacterMovementMath::SafeNormal2D(Velocity) * Velocity.Size();
    }
}

bool UCharacterMovementComponent::CheckLedgeDirection(const FVector& OldLocation, const FVector& SideStep, const FVector& GravDir) const {
    const FVector SideDest = OldLocation + SideStep;
    FTraceQueryParams CapsuleParams;
    FTraceResponseParams ResponseParam;
    MakeMoveQuery(FName(u"CheckLedgeDirection"), CapsuleParams, ResponseParam);
    const ECollisionChannel CollisionChannel = UpdatedPrimitive->GetCollisionObjectType();
    float Radius = 0.0f;
    float HalfHeight = 0.0f;
    GetPawnCapsuleSize(Radius, HalfHeight);
    // A radius near zero makes the trace use FTraceShape()'s default shape.
    const FTraceShape CapsuleShape = Radius > KINDA_SMALL_NUMBER ? FTraceShape::MakeCapsule(Radius, HalfHeight) : FTraceShape();
    const UWorld* World = GetWorld();
    FHitResult Result;
    World->SweepSingle(Result, OldLocation, SideDest, FQuat::Identity, CollisionChannel, CapsuleShape, CapsuleParams, ResponseParam);
    // A clear path, or a walkable surface hit on the way, is accepted; hitting an unwalkable one
    // fails.
    if (!Result.bBlockingHit || IsWalkable(Result)) {
        if (!Result.bBlockingHit) {
            // From the side spot, the capsule sweeps down by MaxStepHeight + LedgeCheckThreshold;
            // it must find walkable ground within that reach.
            World->SweepSingle(Result, SideDest, SideDest + GravDir * (MaxStepHeight + LedgeCheckThreshold), FQuat::Identity, CollisionChannel,
                               CapsuleShape, CapsuleParams, ResponseParam);
        }
        // A hit at time 1 or beyond is treated as nothing found.
        if (Result.Time < 1.0f && IsWalkable(Result)) return true;
    }
    return false;
}

void UCharacterMovementComponent::RevertWalkStep(const FVector& OldLocation, UPrimitiveComponent* OldBase, const FVector& PreviousBaseLocation,
                                                 const FFindFloorResult& OldFloor, bool bFailMove) {
    // Moves straight back to where the step began.
    UpdatedComponent->SetWorldLocation(OldLocation, false);
    bJustTeleported = false;
    // The old base and floor are restored only if the base still exists and is either not movable,
    // static, or has not moved since the step began. Otherwise the character has no base.
    if (OldBase && !OldBase->IsPendingKill() &&
        (!IsDynamicBase(OldBase) || OldBase->Mobility == EComponentMobility::Static || OldBase->GetComponentLocation() == PreviousBaseLocation)) {
        CurrentFloor = OldFloor;
        SetBase(OldBase);
    } else {
        SetBase(nullptr);
    }
    if (bFailMove) {
        // Only a failed move stops the character; a ledge sidestep keeps its velocity.
        Velocity = FVector::ZeroVector;
        Acceleration = FVector::ZeroVector;
        // Path following learns of the reverted move once it exists ("RevertMove").
    }
}

// ---- One move along the floor ----

void UCharacterMovementComponent::MoveOnFloor(const FVector& InVelocity, float DeltaSeconds, FStepDownInfo* OutStepDownResult) {
    // Only the horizontal part is used; ramps supply the height.
    const FVector Delta = FVector(InVelocity.X, InVelocity.Y, 0.0f) * DeltaSeconds;
    // No move is made without a walkable floor.
    if (!CurrentFloor.IsWalkableFloor()) return;

    FHitResult Hit;
    FVector RampVector = ComputeRampDelta(Delta, CurrentFloor.HitResult, CurrentFloor.bLineTrace);
    const FQuat Rotation = UpdatedComponent->GetComponentQuat();
    // The move is a sweep, so Hit reports whatever stopped it.
    MoveUpdatedComponentSafely(RampVector, Rotation, true, Hit);
    float LastMoveTimeSlice = DeltaSeconds;

    if (Hit.bStartPenetrating) {
        // Deflected along the penetration instead of hitching in place.
        OnMoveImpact(Hit, 0.0f, FVector::ZeroVector);
        // The full delta is slid along the surface the capsule started inside.
        SlideAlongHitSurface(Delta, 1.0f, Hit.Normal, Hit, true);
        // Still inside geometry after the slide.
        if (Hit.bStartPenetrating) OnStuckInGeometry();
        return;
    }
    if (!CharacterMovementMath::IsValidBlockingHit(Hit)) return;

    float PercentTimeApplied = Hit.Time;
    // A second walkable ramp gets the remaining fraction. For example, a hit at 0.4 leaves 0.6; a
    // second hit at 0.5 of that uses 0.3, so 0.7 is applied.
    if (Hit.Time > 0.0f && Hit.Normal.Z > KINDA_SMALL_NUMBER && IsWalkable(Hit)) {
        // Another walkable ramp.
        const float InitialPercentRemaining = 1.0f - PercentTimeApplied;
        RampVector = ComputeRampDelta(Delta * InitialPercentRemaining, Hit, false);
        LastMoveTimeSlice = InitialPercentRemaining * LastMoveTimeSlice;
        MoveUpdatedComponentSafely(RampVector, Rotation, true, Hit);
        const float SecondHitPercent = Hit.Time * InitialPercentRemaining;
        PercentTimeApplied = FMath::Clamp(PercentTimeApplied + SecondHitPercent, 0.0f, 1.0f);
    }
    if (!CharacterMovementMath::IsValidBlockingHit(Hit)) return;

    const UPrimitiveComponent* Base = GetMovementBase();
    const AActor* HitActor = Hit.GetActor();
    // A step-up is tried when the hit allows it, or when the hit actor owns the current base.
    if (CanStepUpOnto(Hit) || (Base && HitActor && Base->GetOwner() == HitActor)) {
        const FVector GravDir(0.0f, 0.0f, -1.0f);
        // The step gets only the part of the move that was not yet applied.
        if (TryStepUp(GravDir, Delta * (1.0f - PercentTimeApplied), Hit, OutStepDownResult)) {
            bJustTeleported |= !bMaintainHorizontalGroundVelocity;
            return;
        }
    } else {
        const UPrimitiveComponent* HitComponent = Hit.GetComponent();
        // Outside the step-up branch, the slide below runs only when the hit component exists and
        // refuses step-ups.
        if (!HitComponent || HitComponent->CanCharacterStepUp(CharacterOwner)) return;
    }
    OnMoveImpact(Hit, LastMoveTimeSlice, RampVector);
    // A failed step-up falls through to the impact and the slide.
    SlideAlongHitSurface(Delta, 1.0f - PercentTimeApplied, Hit.Normal, Hit, true);
}

FVector UCharacterMovementComponent::ComputeRampDelta(const FVector& Delta, const FHitResult& RampHit, bool bHitFromLineTrace) const {
    const FVector FloorNormal = RampHit.ImpactNormal;
    const FVector ContactNormal = RampHit.Normal;
    // Applies only to sloped, walkable sweep floors; flat, vertical and line-trace floors keep the
    // delta unchanged.
    if (FloorNormal.Z < (1.0f - KINDA_SMALL_NUMBER) && FloorNormal.Z > KINDA_SMALL_NUMBER && ContactNormal.Z > KINDA_SMALL_NUMBER &&
        !bHitFromLineTrace && IsWalkable(RampHit)) {
        // Keep the horizontal motion and follow the ramp's height.
        const float FloorDotDelta = FVector::DotProduct(FloorNormal, Delta);
        // Chosen so that the move lies on the floor's plane. For example, a normal of (0.6,0,0.8)
        // and a delta of (-10,0,0) give a dot product of -6 and a Z of 7.5, so the move climbs.
        const FVector RampMovement(Delta.X, Delta.Y, -FloorDotDelta / FloorNormal.Z);
        if (bMaintainHorizontalGroundVelocity) return RampMovement;
        // Otherwise the length stays the same: in the example above, (-10,0,7.5) becomes (-8,0,6).
        return RampMovement.SafeNormal() * Delta.Size();
    }
    return Delta;
}

// ---- Steps ----

bool UCharacterMovementComponent::CanStepUpOnto(const FHitResult& Hit) const {
    // A falling character never steps up.
    if (!CharacterMovementMath::IsValidBlockingHit(Hit) || !IsMovementReady() || MovementMode == MOVE_Falling) return false;
    const UPrimitiveComponent* HitComponent = Hit.GetComponent();
    // A made-up hit on a known base.
    if (!HitComponent) return true;
    // The component itself can refuse this character.
    if (!HitComponent->CanCharacterStepUp(CharacterOwner)) return false;
    // Whether the hit actor may be a base for this character comes with based movement: any
    // actor may for now.
    return true;
}

bool UCharacterMovementComponent::TryStepUp(const FVector& InGravDir, const FVector& Delta, const FHitResult& InHit,
                                            FStepDownInfo* OutStepDownResult) {
    // A step height of zero or less turns stepping off.
    if (!CanStepUpOnto(InHit) || MaxStepHeight <= 0.0f) return false;
    const FVector OldLocation = UpdatedComponent->GetComponentLocation();
    float PawnRadius = 0.0f;
    float PawnHalfHeight = 0.0f;
    GetPawnCapsuleSize(PawnRadius, PawnHalfHeight);

    // The top of the capsule is hitting something, or the hit is at or below its base.
    const float InitialImpactZ = InHit.ImpactPoint.Z;
    // For example, with a half height of 88 and a radius of 34, an impact more than 54 above the
    // centre, or at or below 88 below it, is rejected.
    if (InitialImpactZ > OldLocation.Z + (PawnHalfHeight - PawnRadius)) return false;
    if (InitialImpactZ <= OldLocation.Z - PawnHalfHeight) return false;

    const FVector GravDir = InGravDir.SafeNormal();
    // A zero gravity direction gives no up or down to step along.
    if (GravDir.IsZero()) return false;

    float StepTravelUpHeight = MaxStepHeight;
    float StepTravelDownHeight = StepTravelUpHeight;
    const float StepSideZ = -1.0f * FVector::DotProduct(InHit.ImpactNormal, GravDir);
    float PawnFloorPointZ = OldLocation.Z - PawnHalfHeight;
    if (IsMovingOnGround() && CurrentFloor.IsWalkableFloor()) {
        const float FloorDist = FMath::Max(0.0f, CurrentFloor.FloorDist);
        // On a walkable floor, the rise is reduced by the current floor gap, and the descent is
        // lengthened by twice MaxFloorDist to find the step's top.
        StepTravelUpHeight = FMath::Max(StepTravelUpHeight - FloorDist, 0.0f);
        StepTravelDownHeight = MaxStepHeight + CharacterMovementConstants::MaxFloorDist * 2.0f;
        const bool bHitVerticalFace = !IsInsideEdgeTolerance(InHit.Location, InHit.ImpactPoint, PawnRadius);
        if (!CurrentFloor.bLineTrace && !bHitVerticalFace) {
            // The floor height used for the step limit is the impact point under the capsule, or
            // the capsule bottom minus the floor gap when the floor came from a line trace or the
            // hit is on a vertical face.
            PawnFloorPointZ = CurrentFloor.HitResult.ImpactPoint.Z;
        } else {
            PawnFloorPointZ -= CurrentFloor.FloorDist;
        }
    }

    // Deferred moves let UndoMoves put the capsule back where the step began.
    FScopedMovementUpdate ScopedStepUpMovement(UpdatedComponent, EScopedUpdate::DeferredUpdates);
    const FQuat PawnRotation = UpdatedComponent->GetComponentQuat();

    FHitResult SweepUpHit;
    // The sequence is up, forward, then down; each part is a sweep.
    MoveUpdatedComponentSafely(GravDir * -StepTravelUpHeight, PawnRotation, true, SweepUpHit);

    FHitResult Hit;
    MoveUpdatedComponentSafely(Delta, PawnRotation, true, Hit);
    if (Hit.bBlockingHit) {
        if (SweepUpHit.bBlockingHit) OnMoveImpact(SweepUpHit, 0.0f, FVector::ZeroVector);
        if (Hit.bStartPenetrating) {
            ScopedStepUpMovement.UndoMoves();
            return false;
        }
        OnMoveImpact(Hit, 0.0f, FVector::ZeroVector);
        // An impact handler that made the character fall ends the step as a success.
        if (IsFalling()) return true;
        const float ForwardHitTime = Hit.Time;
        const float ForwardSlideAmount = SlideAlongHitSurface(Delta, 1.0f - Hit.Time, Hit.Normal, Hit, true);
        // A blocked forward move that did not slide at all is undone.
        if (IsFalling() || (ForwardHitTime == 0.0f && ForwardSlideAmount == 0.0f)) {
            ScopedStepUpMovement.UndoMoves();
            return false;
        }
    }

    MoveUpdatedComponentSafely(GravDir * StepTravelDownHeight, PawnRotation, true, Hit);
    // The capsule ended inside geometry going down.
    if (Hit.bStartPenetrating) {
        ScopedStepUpMovement.UndoMoves();
        return false;
    }

    FStepDownInfo StepDownResult;
    if (Hit.bBlockingHit) {
        // The sequence climbed too high.
        const float DeltaZ = Hit.ImpactPoint.Z - PawnFloorPointZ;
        // For example, with the floor at 0, MaxStepHeight at 45 and a landing at 50, the step is
        // undone.
        if (DeltaZ > MaxStepHeight) {
            ScopedStepUpMovement.UndoMoves();
            return false;
        }
        if (!IsWalkable(Hit)) {
            // Stepping down onto an unwalkable surface is allowed; onto one facing the move, or
            // ending higher on it, is not.
            const bool bNormalTowardsMe = FVector::DotProduct(Delta, Hit.ImpactNormal) < 0.0f;
            if (bNormalTowardsMe || Hit.Location.Z > OldLocation.Z) {
                ScopedStepUpMovement.UndoMoves();
                return false;
            }
        }
        // A landing on the capsule's rim is undone.
        if (!IsInsideEdgeTolerance(Hit.Location, Hit.ImpactPoint, PawnRadius)) {
            ScopedStepUpMovement.UndoMoves();
            return false;
        }
        // Only rising onto something needs its permission; stepping down does not.
        if (DeltaZ > 0.0f && !CanStepUpOnto(Hit)) {
            ScopedStepUpMovement.UndoMoves();
            return false;
        }
        if (OutStepDownResult) {
            // The downward sweep's hit is passed in for reuse, so the floor search can skip its
            // own sweep.
            FindFloor(UpdatedComponent->GetComponentLocation(), StepDownResult.FloorResult, false, &Hit);
            // A real step that cannot be stood on is slid along instead.
            if (Hit.Location.Z > OldLocation.Z && !StepDownResult.FloorResult.bBlockingHit && StepSideZ < 0.08f) {
                ScopedStepUpMovement.UndoMoves();
                return false;
            }
            StepDownResult.bComputedFloor = true;
        }
    }
    // Without a floor search, StepDownResult keeps bComputedFloor false, and the caller searches
    // again.
    if (OutStepDownResult) *OutStepDownResult = StepDownResult;
    // The step's vertical motion must not become velocity unless horizontal ground velocity is
    // kept.
    bJustTeleported |= !bMaintainHorizontalGroundVelocity;
    return true;
}

// ---- Slides shared by every mode ----

FVector UCharacterMovementComponent::ComputeSlideDelta(const FVector& Delta, float Time, const FVector& Normal, const FHitResult& Hit) const {
    const FVector Result = UPawnMovementComponent::ComputeSlideDelta(Delta, Time, Normal, Hit);
    // Only a falling character has its upward deflection limited.
    if (IsFalling()) return LimitSlopeBoost(Result, Delta, Time, Normal, Hit);
    return Result;
}

FVector UCharacterMovementComponent::LimitSlopeBoost(const FVector& SlideResult, const FVector& Delta, float Time, const FVector& Normal,
                                                     const FHitResult& Hit) const {
    FVector Result = SlideResult;
    // Only upward slides are limited.
    if (Result.Z > 0.0f) {
        const float ZLimit = Delta.Z * Time;
        if (Result.Z - ZLimit > KINDA_SMALL_NUMBER) {
            // The whole vector is scaled, so the direction stays and the character does not head
            // back into the impact; a downward move may not deflect upwards at all.
            Result = ZLimit > 0.0f ? Result * (ZLimit / Result.Z) : FVector::ZeroVector;
            const FVector RemainderXY = FVector(SlideResult.X - Result.X, SlideResult.Y - Result.Y, 0.0f);
            const FVector NormalXY = CharacterMovementMath::SafeNormal2D(Normal);
            // The horizontal part lost to the scaling is slid along the flattened normal instead.
            // In the example above that is (2,0,0).
            Result += UPawnMovementComponent::ComputeSlideDelta(RemainderXY, 1.0f, NormalXY, Hit);
        }
    }
    return Result;
}

float UCharacterMovementComponent::SlideAlongHitSurface(const FVector& Delta, float Time, const FVector& InNormal, FHitResult& Hit,
                                                        bool bHandleImpact) {
    // Without a blocking hit there is nothing to slide along, so no time is used.
    if (!Hit.bBlockingHit) return 0.0f;
    FVector Normal = InNormal;
    if (IsMovingOnGround()) {
        if (Normal.Z > 0.0f) {
            // No pushing up an unwalkable surface.
            if (!IsWalkable(Hit)) Normal = CharacterMovementMath::SafeNormal2D(Normal);
        } else if (Normal.Z < -KINDA_SMALL_NUMBER) {
            // An impact on the upper part of the capsule: no pushing down into the floor.
            if (CurrentFloor.FloorDist < CharacterMovementConstants::MinFloorDist && CurrentFloor.bBlockingHit) {
                // Only applies when the floor is closer than MinFloorDist and blocking.
                const FVector FloorNormal = CurrentFloor.HitResult.Normal;
                const bool bFloorOpposedToMovement = FVector::DotProduct(Delta, FloorNormal) < 0.0f && FloorNormal.Z < 1.0f - SMALL_NUMBER;
                // A floor that opposes the move takes the place of the hit normal; either way, the
                // normal is then flattened.
                if (bFloorOpposedToMovement) Normal = FloorNormal;
                Normal = CharacterMovementMath::SafeNormal2D(Normal);
            }
        }
    }
    return UPawnMovementComponent::SlideAlongHitSurface(Delta, Time, Normal, Hit, bHandleImpact);
}

void UCharacterMovementComponent::AdjustForTwoWalls(FVector& Delta, const FHitResult& Hit, const FVector& OldHitNormal) const {
    const FVector InDelta = Delta;
    UPawnMovementComponent::AdjustForTwoWalls(Delta, Hit, OldHitNormal);
    // Only the ground adds rules to the base adjustment.
    if (!IsMovingOnGround()) return;
    if (Delta.Z > 0.0f) {
        // Walkable here means the normal's Z reaches WalkableFloorZ or the override allows it, and
        // the normal faces up.
        if ((Hit.Normal.Z >= WalkableFloorZ || IsWalkable(Hit)) && Hit.Normal.Z > KINDA_SMALL_NUMBER) {
            // Horizontal speed stays on a walkable slope.
            const float Time = 1.0f - Hit.Time;
            const FVector ScaledDelta = Delta.SafeNormal() * InDelta.Size();
            // Keeps the original horizontal move and divides the climb by the normal's Z, scaled
            // by the time left after the hit.
            Delta = FVector(InDelta.X, InDelta.Y, ScaledDelta.Z / Hit.Normal.Z) * Time;
        } else {
            // Unwalkable slopes act as vertical walls.
            Delta.Z = 0.0f;
        }
    } else if (Delta.Z < 0.0f) {
        // Near a blocking floor, the adjusted move may not push down into it.
        if (CurrentFloor.FloorDist < CharacterMovementConstants::MinFloorDist && CurrentFloor.bBlockingHit) Delta.Z = 0.0f;
    }
}
