// Ballistic movement: integration under gravity and homing, sub-stepping, and the bounce, deflect
// and slide that follow a blocking hit within the same tick.
#include "Components/ProjectileMovementComponent.h"

#include "MoverRules.h"

#include "Actors/Actor.h"
#include "Collision/HitResult.h"
#include "Components/PrimitiveComponent.h"
#include "Components/SceneComponent.h"
#include "Math/Rotator.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/StructProperty.h"

// Registers the component's tunable fields under their own names. It also exposes
// SetVelocityInLocalSpace and LimitVelocity as callable functions, each taking one argument named
// NewVelocity.
IMPLEMENT_OBJECT_CLASS(UProjectileMovementComponent, u"/Script/Engine", CLF_None) {
    using U = UProjectileMovementComponent;
    Builder.Property(u"InitialSpeed", &U::InitialSpeed);
    Builder.Property(u"MaxSpeed", &U::MaxSpeed);
    Builder.Property(u"bRotationFollowsVelocity", &U::bRotationFollowsVelocity);
    Builder.Property(u"bShouldBounce", &U::bShouldBounce);
    Builder.Property(u"bInitialVelocityInLocalSpace", &U::bInitialVelocityInLocalSpace);
    Builder.Property(u"bForceSubStepping", &U::bForceSubStepping);
    Builder.Property(u"bIsHomingProjectile", &U::bIsHomingProjectile);
    Builder.Property(u"bBounceAngleAffectsFriction", &U::bBounceAngleAffectsFriction);
    Builder.Property(u"bIsSliding", &U::bIsSliding);
    Builder.Property(u"PreviousHitTime", &U::PreviousHitTime);
    Builder.Property(u"PreviousHitNormal", &U::PreviousHitNormal);
    Builder.Property(u"ProjectileGravityScale", &U::ProjectileGravityScale);
    Builder.Property(u"Buoyancy", &U::Buoyancy);
    Builder.Property(u"Bounciness", &U::Bounciness);
    Builder.Property(u"Friction", &U::Friction);
    Builder.Property(u"BounceVelocityStopSimulatingThreshold", &U::BounceVelocityStopSimulatingThreshold);
    Builder.Property(u"HomingAccelerationMagnitude", &U::HomingAccelerationMagnitude);
    Builder.Property(u"MaxSimulationTimeStep", &U::MaxSimulationTimeStep);
    Builder.Property(u"MaxSimulationIterations", &U::MaxSimulationIterations);
    Builder.Function<&U::SetVelocityInLocalSpace>(u"SetVelocityInLocalSpace", FNF_None, u"NewVelocity");
    Builder.Function<&U::LimitVelocity>(u"LimitVelocity", FNF_None, u"NewVelocity");
}

namespace ProjectileMovementDetail {

// A hit this early in its step counts as immediate.
constexpr float ImmediateHitTime = 1e-4f;
// Cosine of about one degree: two normals closer than this are the same surface.
constexpr float SameSurfaceDot = 0.999845f;
// Re-simulating the rest of a step after a bounce is allowed this often per tick.
constexpr int32 MaxResimulatedBounces = 2;

// Used wherever only a direction is wanted: hit normals, the crease line, the homing direction and
// the friction direction.
FVector UnitOrZero(const FVector& V) { return V.SafeNormal(1e-8f); }

// The parameter blocks of the events, laid out as their signatures list the arguments.
struct FBounceParams {
    // Passed by address to OnProjectileBounce.InvokeAll, so the field order must match the event's
    // argument order: the hit, then the velocity just before the bounce.
    FHitResult ImpactResult;
    FVector ImpactVelocity;
};
// Passed by address to OnProjectileStop.InvokeAll with the hit that ended the flight, or with an
// empty hit when the projectile left the world bounds.
struct FStopParams {
    FHitResult ImpactResult;
};

} // namespace ProjectileMovementDetail

using namespace ProjectileMovementDetail;
using MoverRules::FScopedExtraMoveFlags;
using MoverRules::MinTickTime;

// The default velocity is a unit vector along X, so an InitialSpeed of 3000 turns it into (3000,
// 0, 0) in ComponentStartUp before any local-space rotation.
UProjectileMovementComponent::UProjectileMovementComponent(const FObjectInitializer& Initializer) : UMovementComponent(Initializer) {
    Velocity = FVector(1, 0, 0);
    bUpdateOnlyIfRendered = false;
    bWantsStartUp = true;
}

void UProjectileMovementComponent::PostLoad() {
    UMovementComponent::PostLoad();
    // Runs the version fixups once the base PostLoad has run, using the file version the package
    // was saved with.
    ApplyLoadFixups(GetPackageFileVersion());
}

void UProjectileMovementComponent::ApplyLoadFixups(int32 PackageFileVersion) {
    // Packages saved at version 257 or earlier derive Friction from Bounciness, clamped to 0..1
    // (Bounciness 0.6 gives Friction 0.4, Bounciness 1.5 gives 0), and always treat the initial
    // velocity as world space.
    if (PackageFileVersion > 257) return;
    Friction = FMath::Clamp(1.0f - Bounciness, 0.0f, 1.0f);
    bInitialVelocityInLocalSpace = false;
}

void UProjectileMovementComponent::ComponentStartUp() {
    UMovementComponent::ComponentStartUp();
    // A zero velocity leaves everything as set, since there is no direction to scale, rotate or
    // face.
    if (Velocity.IsZero()) return;

    // Order matters: InitialSpeed keeps only the direction of Velocity, then the local-space
    // rotation turns that vector without changing its length, and only then is the facing taken
    // from it.
    if (InitialSpeed > 0.0f) Velocity = UnitOrZero(Velocity) * InitialSpeed;
    if (bInitialVelocityInLocalSpace) SetVelocityInLocalSpace(Velocity);
    if (bRotationFollowsVelocity && UpdatedComponent != nullptr) UpdatedComponent->SetWorldRotation(Velocity.Rotation());
    SyncComponentVelocity();
    // A physics-simulated body is handed the same start velocity, since TickComponent never moves
    // simulated components itself.
    if (UpdatedPrimitive != nullptr && UpdatedPrimitive->IsSimulatingPhysics())
        UpdatedPrimitive->BodyInstance.SetLinearVelocity(Velocity, false);
}

void UProjectileMovementComponent::SetVelocityInLocalSpace(FVector NewVelocity) {
    // Rotates by the updated component's current orientation; with no updated component Velocity
    // is left unchanged.
    if (UpdatedComponent != nullptr) Velocity = UpdatedComponent->GetComponentQuat().RotateVector(NewVelocity);
}

// ---- The tick ----

void UProjectileMovementComponent::TickComponent(float DeltaSeconds, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) {
    // The base tick runs only when there is something to move and the update for this delta is not
    // skipped.
    if (UpdatedComponent == nullptr || CanSkipMovementUpdate(DeltaSeconds)) return;
    UMovementComponent::TickComponent(DeltaSeconds, TickType, ThisTickFunction);
    if (UpdatedComponent == nullptr || UpdatedComponent->IsPendingKill()) return;

    AActor* const ActorOwner = UpdatedComponent->GetOwner();
    // A component that simulates physics is left to its physics body; leaving the world bounds
    // also ends the tick here, through VerifyInsideWorld.
    if (ActorOwner == nullptr || !VerifyInsideWorld() || UpdatedComponent->IsSimulatingPhysics()) return;

    FHitResult Hit;
    float RemainingTime = DeltaSeconds;
    int32 Iterations = 0;
    int32 NumBounces = 0;
    // Each pass moves one time step; the loop ends when less than MinTickTime remains, when
    // MaxSimulationIterations passes are used, or when the owner or the updated component goes
    // away.
    while (RemainingTime >= MinTickTime && Iterations < MaxSimulationIterations && !ActorOwner->IsPendingKill() &&
           UpdatedComponent != nullptr) {
        ++Iterations;
        // The remaining time is cut into sub-steps only when acceleration changes velocity within
        // a step (gravity, homing or forced sub-stepping); otherwise the whole remainder is one
        // step.
        const float TimeTick = NeedsSubSteps() ? SubStepLength(RemainingTime, Iterations) : RemainingTime;
        RemainingTime -= TimeTick;
        // Reset so that a move reporting no hit reads as having covered the full step.
        Hit.Time = 1.0f;

        const FVector OldVelocity = Velocity;
        const FVector MoveDelta = StepMoveDelta(OldVelocity, TimeTick);
        FQuat NewRotation = FQuat::Identity;
        // Below a speed of 0.01 the velocity gives no reliable heading, so the owner's root
        // rotation is kept instead; with neither, the identity rotation is used.
        if (bRotationFollowsVelocity && !OldVelocity.IsNearlyZero(0.01f)) {
            NewRotation = OldVelocity.Rotation().Quaternion();
        } else if (ActorOwner->RootComponent != nullptr) {
            NewRotation = ActorOwner->RootComponent->GetComponentQuat();
        }

        if (bShouldBounce) {
            MoveUpdatedComponentSafely(MoveDelta, NewRotation, true, Hit);
        } else {
            // Non-bouncing projectiles keep initial blocking overlaps for this one move; the extra
            // flag is removed again when the scope ends.
            FScopedExtraMoveFlags KeepOverlaps(MoveFlags, EMoveOption::KeepInitialBlockingOverlaps);
            MoveUpdatedComponent(MoveDelta, NewRotation, true, &Hit);
        }
        // A destroyed owner or a stop inside the move: nothing left to push the velocity to.
        if (ActorOwner->IsPendingKill() || UpdatedComponent == nullptr) return;

        if (!Hit.bBlockingHit) {
            bIsSliding = false;
            PreviousHitTime = 1.0f;
            // Comparing with OldVelocity keeps any change that events made during the move,
            // instead of overwriting it with integration.
            if (Velocity == OldVelocity) Velocity = IntegrateVelocity(OldVelocity, TimeTick);
            continue;
        }

        // The velocity at the moment of impact, unless the move's events already changed it.
        if (Velocity == OldVelocity) Velocity = Hit.Time > ImmediateHitTime ? IntegrateVelocity(OldVelocity, TimeTick * Hit.Time) : OldVelocity;
        // The part of this step left after the impact: for example, a 0.05 s step hit at Time 0.4
        // leaves 0.03 s.
        float SubTickTimeRemaining = TimeTick * (1.0f - Hit.Time);
        const EHandleBlockingHitResult Outcome = ResolveBlockingHit(Hit, TimeTick, MoveDelta, SubTickTimeRemaining);
        // Abort means the projectile stopped, left the world or lost its owner. Breaking still
        // runs SyncComponentVelocity below, unlike the returns inside the loop.
        if (Outcome == EHandleBlockingHitResult::Abort || UpdatedComponent == nullptr) break;
        if (Outcome == EHandleBlockingHitResult::Deflect) {
            ++NumBounces;
            DeflectAfterHit(Hit, OldVelocity, NumBounces, SubTickTimeRemaining);
            PreviousHitTime = Hit.Time;
            // Remembered so the next hit can tell whether it struck the same surface again or a
            // second surface forming a corner.
            PreviousHitNormal = ConstrainNormalToPlane(Hit.Normal);
        } else {
            PreviousHitTime = 1.0f;
        }
        // The rest of this step is simulated again without using up an iteration.
        if (NumBounces <= MaxResimulatedBounces && SubTickTimeRemaining >= MinTickTime) {
            RemainingTime += SubTickTimeRemaining;
            --Iterations;
        }
    }
    SyncComponentVelocity();
}

float UProjectileMovementComponent::SubStepLength(float RemainingTime, int32 Iterations) const {
    return MoverRules::SubStepLength(RemainingTime, Iterations, MaxSimulationTimeStep, MaxSimulationIterations);
}

bool UProjectileMovementComponent::NeedsSubSteps() const {
    // A straight, constant-velocity flight moves in one step. Sub-steps are needed only when
    // velocity changes during a step: forced sub-stepping, non-zero scaled gravity, or homing with
    // a live target.
    return bForceSubStepping || (ProjectileGravityScale != 0.0f && GetGravityZ() * ProjectileGravityScale != 0.0f) ||
           (bIsHomingProjectile && ResolveHomingTarget() != nullptr);
}

// ---- Integration ----

USceneComponent* UProjectileMovementComponent::ResolveHomingTarget() const {
    // Only a target that is a USceneComponent has a location to steer toward; anything else counts
    // as no target.
    UObject* const Target = HomingTargetComponent.Get();
    return Target != nullptr && Target->IsA<USceneComponent>() ? static_cast<USceneComponent*>(Target) : nullptr;
}

FVector UProjectileMovementComponent::StepAcceleration(const FVector& InVelocity, float DeltaTime) const {
    FVector Acceleration = FVector::ZeroVector;
    // Gravity acts along Z only, scaled by ProjectileGravityScale; a scale of zero skips the
    // gravity query.
    if (ProjectileGravityScale != 0.0f) Acceleration.Z += GetGravityZ() * ProjectileGravityScale;
    if (bIsHomingProjectile && ResolveHomingTarget() != nullptr) Acceleration += HomingAcceleration(InVelocity, DeltaTime);
    return Acceleration;
}

FVector UProjectileMovementComponent::HomingAcceleration(const FVector& InVelocity, float DeltaTime) const {
    const USceneComponent* const Target = ResolveHomingTarget();
    if (Target == nullptr || UpdatedComponent == nullptr) return FVector::ZeroVector;
    // Points straight at the target with a fixed magnitude. A target 300 units ahead along X with
    // HomingAccelerationMagnitude 2000 gives (2000, 0, 0). The velocity and time arguments do not
    // change the result, and coinciding positions give zero.
    return UnitOrZero(Target->GetComponentLocation() - UpdatedComponent->GetComponentLocation()) * HomingAccelerationMagnitude;
}

FVector UProjectileMovementComponent::IntegrateVelocity(const FVector& InitialVelocity, float DeltaTime) const {
    // One explicit Euler step: (1000, 0, 0) under gravity -980 for 0.1 s becomes (1000, 0, -98)
    // before the speed limit is applied.
    return LimitVelocity(InitialVelocity + StepAcceleration(InitialVelocity, DeltaTime) * DeltaTime);
}

FVector UProjectileMovementComponent::StepMoveDelta(const FVector& InVelocity, float DeltaTime) const {
    const FVector NewVelocity = IntegrateVelocity(InVelocity, DeltaTime);
    // Trapezoid rule on the old and new velocity, exact for constant acceleration. With the
    // numbers above the move is (100, 0, 0) + (0, 0, -98) * 0.05 = (100, 0, -4.9).
    return InVelocity * DeltaTime + (NewVelocity - InVelocity) * (0.5f * DeltaTime);
}

FVector UProjectileMovementComponent::LimitVelocity(FVector NewVelocity) const {
    const float CurrentMaxSpeed = GetMaxSpeed();
    // A limit of zero or less means no speed cap, and a positive limit below 1e-4 stops the
    // projectile. Otherwise only the magnitude is clamped: (600, 800, 0) with a limit of 500
    // becomes (300, 400, 0).
    if (CurrentMaxSpeed > 0.0f) {
        if (CurrentMaxSpeed < 1e-4f) {
            NewVelocity = FVector::ZeroVector;
        } else if (NewVelocity.SizeSquared() > CurrentMaxSpeed * CurrentMaxSpeed) {
            NewVelocity = NewVelocity * (CurrentMaxSpeed / NewVelocity.Size());
        }
    }
    return ConstrainDirectionToPlane(NewVelocity);
}

// ---- World limits and stopping ----

bool UProjectileMovementComponent::VerifyInsideWorld() {
    // Only Inside lets the caller go on; only OutsideWorldBounds also stops the projectile, with
    // an empty hit.
    const MoverRules::EResult Result = MoverRules::CheckWorldLimits(UpdatedComponent);
    if (Result == MoverRules::EResult::OutsideWorldBounds) StopSimulating(FHitResult());
    return Result == MoverRules::EResult::Inside;
}

void UProjectileMovementComponent::StopSimulating(const FHitResult& HitResult) {
    // Detaching first makes the UpdatedComponent checks in TickComponent and the hit handlers end
    // the flight. Listeners run last, after the velocity is already zero.
    SetUpdatedComponent(nullptr);
    Velocity = FVector::ZeroVector;
    FStopParams Params{HitResult};
    OnProjectileStop.InvokeAll(&Params);
}

// ---- Blocking hits ----

UProjectileMovementComponent::EHandleBlockingHitResult
UProjectileMovementComponent::ResolveBlockingHit(FHitResult& Hit, float TimeTick, const FVector& MoveDelta, float& SubTickTimeRemaining) {
    AActor* const ActorOwner = UpdatedComponent != nullptr ? UpdatedComponent->GetOwner() : nullptr;
    // Leaving the world or losing the owner aborts before any impact handling or events run.
    if (!VerifyInsideWorld() || ActorOwner == nullptr || ActorOwner->IsPendingKill()) return EHandleBlockingHitResult::Abort;
    OnMoveImpact(Hit, TimeTick, MoveDelta);
    // OnMoveImpact can stop the projectile, which clears UpdatedComponent, or its events can
    // destroy the owner; either case aborts.
    if (ActorOwner->IsPendingKill() || UpdatedComponent == nullptr) return EHandleBlockingHitResult::Abort;
    // Recomputed after the events, for the caller to re-simulate or slide through.
    SubTickTimeRemaining = TimeTick * (1.0f - Hit.Time);
    return EHandleBlockingHitResult::Deflect;
}

void UProjectileMovementComponent::OnMoveImpact(const FHitResult& Hit, float TimeSlice, const FVector& MoveDelta) {
    if (!bShouldBounce) {
        StopSimulating(Hit);
        return;
    }
    // Kept for the bounce event, which reports the velocity from before the bounce beside the hit.
    const FVector ImpactVelocity = Velocity;
    Velocity = BounceVelocity(Hit, TimeSlice, MoveDelta);
    FBounceParams Params{Hit, ImpactVelocity};
    OnProjectileBounce.InvokeAll(&Params);
    // A listener may have changed the velocity.
    Velocity = LimitVelocity(Velocity);
    // A projectile too slow after the bounce stops at this hit: for example, speed 4 against a
    // threshold of 5.
    if (Velocity.SizeSquared() < FMath::Square(BounceVelocityStopSimulatingThreshold)) StopSimulating(Hit);
}

FVector UProjectileMovementComponent::BounceVelocity(const FHitResult& Hit, float TimeSlice, const FVector& MoveDelta) const {
    FVector TempVelocity = Velocity;
    const FVector Normal = ConstrainNormalToPlane(Hit.Normal);
    const float VDotNormal = FVector::DotProduct(TempVelocity, Normal);
    // A velocity already leaving the surface, or running along it, needs no bounce and is returned
    // without the speed limit.
    if (VDotNormal >= 0.0f) return TempVelocity;

    const FVector Projection = Normal * -VDotNormal;
    // Adding the reversed normal part cancels it and leaves only the tangential velocity. For
    // example, (300, 0, -400) on a floor with normal (0, 0, 1) gives Projection (0, 0, 400) and a
    // tangent of (300, 0, 0).
    TempVelocity += Projection;  // now along the surface

    float ScaledFriction = Friction;
    // When angle scaling applies, friction is weighted by normal speed over tangential speed,
    // clamped to 1. For example, (600, 0, -300) gives 300/600 = 0.5, so Friction 0.2 acts as 0.1,
    // while steep hits keep full friction.
    if (bBounceAngleAffectsFriction || bIsSliding) {
        const float TangentSpeed = TempVelocity.Size();
        const float AngleShare = TangentSpeed > 0.0f ? FMath::Clamp(-VDotNormal / TangentSpeed, 0.0f, 1.0f) : 1.0f;
        ScaledFriction = Friction * AngleShare;
    }
    TempVelocity *= FMath::Clamp(1.0f - ScaledFriction, 0.0f, 1.0f);
    // Friction scales only the tangent and Bounciness only the rebound: with Friction 0.2 and
    // Bounciness 0.6, the example above becomes (240, 0, 240).
    TempVelocity += Projection * FMath::Max(Bounciness, 0.0f);
    return LimitVelocity(TempVelocity);
}

bool UProjectileMovementComponent::DeflectAfterHit(FHitResult& Hit, const FVector& OldVelocity, int32 NumBounces, float& SubTickTimeRemaining) {
    const FVector Normal = ConstrainNormalToPlane(Hit.Normal);
    // A multi-hit is an immediate hit in the step right after an earlier hit, meaning the
    // projectile is pressed against geometry.
    const bool bMultiHit = PreviousHitTime < 1.0f && Hit.Time <= ImmediateHitTime;
    const float PreviousDot = FVector::DotProduct(Normal, PreviousHitNormal);
    // Sliding means striking the same surface again within about one degree, or leaving the
    // surface only barely after the bounce (unit velocity dot normal at most 0.01). Otherwise the
    // bounce velocity stands.
    bIsSliding = (bMultiHit && PreviousDot >= SameSurfaceDot) || FVector::DotProduct(UnitOrZero(Velocity), Normal) <= 0.01f;
    if (!bIsSliding) return true;

    // A second surface facing 90 degrees or more away from the first forms a corner, so the
    // velocity is projected onto the line where the two planes meet.
    if (bMultiHit && PreviousDot <= 0.0f) {
        // Caught in a corner of 90 degrees or less: move along the crease.
        const FVector Crease = UnitOrZero(FVector::CrossProduct(Normal, PreviousHitNormal));
        Velocity = Crease * FVector::DotProduct(Velocity, Crease);
        // The crease from the cross product has an arbitrary sign, so it is flipped to keep
        // heading the way the projectile was already going.
        if (FVector::DotProduct(Velocity, OldVelocity) < 0.0f) Velocity = Velocity * -1.0f;
        Velocity = ConstrainDirectionToPlane(Velocity);
    } else {
        Velocity = ComputeSlideDelta(Velocity, 1.0f, Normal, Hit);
    }

    if (Velocity.SizeSquared() < FMath::Square(BounceVelocityStopSimulatingThreshold)) {
        StopSimulating(Hit);
        return false;
    }
    // A leftover time of ImmediateHitTime or less gets no slide move; otherwise a failed slide
    // makes this return false.
    if (SubTickTimeRemaining > ImmediateHitTime && !SlideAfterHit(Hit, SubTickTimeRemaining)) return false;
    return true;
}

bool UProjectileMovementComponent::SlideAfterHit(FHitResult& Hit, float& SubTickTimeRemaining) {
    // Copied before the move overwrites Hit, so a stop while sliding still reports the surface
    // slid on.
    const FHitResult InitialHit = Hit;
    const FVector OldHitNormal = ConstrainDirectionToPlane(Hit.Normal);

    MoveUpdatedComponentSafely(Velocity * SubTickTimeRemaining, UpdatedComponent->GetComponentQuat(), true, Hit);
    if (UpdatedComponent == nullptr) return false;

    if (!Hit.bBlockingHit) {
        const FVector NewVelocity = IntegrateVelocity(Velocity, SubTickTimeRemaining);
        const float IntoSurface = FVector::DotProduct(OldHitNormal, NewVelocity - Velocity);
        if (IntoSurface >= 0.0f) {
            Velocity = NewVelocity;
        } else {
            // The push into the surface is removed and turned into friction that never reverses the slide.
            const FVector Tangent = NewVelocity - OldHitNormal * IntoSurface;
            // Sliding at (200, 0, 0) on a floor while gravity adds (0, 0, -98): IntoSurface is
            // -98, the tangent is (200, 0, 0), and Friction 0.5 removes 49, leaving (151, 0, 0).
            // The Min keeps friction from exceeding the tangent speed.
            const float Deceleration = FMath::Min(-IntoSurface * Friction, Tangent.Size());
            Velocity = ConstrainDirectionToPlane(Tangent - UnitOrZero(Tangent) * Deceleration);
        }
        if (Velocity.SizeSquared() >= FMath::Square(BounceVelocityStopSimulatingThreshold)) {
            // The slide used all the leftover time, so zero is passed back and the tick
            // re-simulates nothing.
            SubTickTimeRemaining = 0.0f;
            return true;
        }
        StopSimulating(InitialHit);
        return false;
    }

    const float TimeTick = SubTickTimeRemaining;
    // A new blocking hit during the slide is handled as a fresh impact for the part of the slide
    // before it.
    SubTickTimeRemaining = TimeTick * (1.0f - Hit.Time);
    const EHandleBlockingHitResult Outcome = ResolveBlockingHit(Hit, TimeTick, Velocity * TimeTick, SubTickTimeRemaining);
    return Outcome != EHandleBlockingHitResult::Abort && UpdatedComponent != nullptr;
}
