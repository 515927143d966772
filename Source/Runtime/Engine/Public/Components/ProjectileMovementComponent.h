// UProjectileMovementComponent: moves its updated component ballistically. Each tick integrates
// the velocity under gravity and an optional homing pull, sweeps along the step and, on a blocking
// hit, stops or bounces (and slides) within the same tick; curved paths are cut into sub-steps.
// A component that simulates physics is left to the physics engine. Game thread only; the homing
// target is held weakly.
#pragma once

#include "Collision/HitResult.h"
#include "Components/MovementComponent.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/WeakObjectPtr.h"

class USceneComponent;

using FOnProjectileBounceDelegate = TMulticastScriptDelegate<void(const FHitResult& ImpactResult, const FVector& ImpactVelocity)>;
using FOnProjectileStopDelegate = TMulticastScriptDelegate<void(const FHitResult& ImpactResult)>;

class UProjectileMovementComponent : public UMovementComponent {
    DECLARE_OBJECT_CLASS(UProjectileMovementComponent, UMovementComponent)
public:
    // What the tick does after a blocking hit.
    enum class EHandleBlockingHitResult : uint8 { Deflect = 0, NextSubStep = 1, Abort = 2 };

    // Velocity (1, 0, 0): a direction that InitialSpeed scales at start.
    explicit UProjectileMovementComponent(const FObjectInitializer& Initializer);

    // ---- Actor-component and movement operations ----
    void PostLoad() override;
    // Content saved at package version 257 or older took friction as 1 - bounciness and a
    // world-space start velocity.
    void ApplyLoadFixups(int32 PackageFileVersion);
    // Binds, then turns a non-zero Velocity into the start velocity (InitialSpeed, local space,
    // rotation, physics body).
    void ComponentStartUp() override;
    void TickComponent(float DeltaSeconds, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) override;
    float GetMaxSpeed() const override { return MaxSpeed; }
    // The bounce: stops without bShouldBounce, else reflects Velocity and raises OnProjectileBounce.
    void OnMoveImpact(const FHitResult& Hit, float TimeSlice, const FVector& MoveDelta) override;

    // ---- Projectile operations ----
    // NewVelocity rotated by the updated component's world rotation; nothing without one.
    virtual void SetVelocityInLocalSpace(FVector NewVelocity);
    // False when the projectile must not go on: no updated component or owner, below the kill
    // height (the owner fell out of the world) or outside the world bounds (stopped).
    virtual bool VerifyInsideWorld();
    virtual FVector IntegrateVelocity(const FVector& InitialVelocity, float DeltaTime) const;
    // Unbinds the updated component, zeroes Velocity and raises OnProjectileStop with Hit.
    virtual void StopSimulating(const FHitResult& HitResult);
    virtual bool NeedsSubSteps() const;
    // SubTickTimeRemaining receives the unused part of TimeTick.
    virtual EHandleBlockingHitResult ResolveBlockingHit(FHitResult& Hit, float TimeTick, const FVector& MoveDelta, float& SubTickTimeRemaining);
    // Slides along the surface of Hit (or out of a corner) after a bounce; false when stopped.
    // Hit holds the slide's last hit afterwards, so the next step knows the current contact.
    virtual bool DeflectAfterHit(FHitResult& Hit, const FVector& OldVelocity, int32 NumBounces, float& SubTickTimeRemaining);
    // Moves the rest of the sub-step along the surface; false when stopped.
    virtual bool SlideAfterHit(FHitResult& Hit, float& SubTickTimeRemaining);
    virtual FVector BounceVelocity(const FHitResult& Hit, float TimeSlice, const FVector& MoveDelta) const;
    // The move of one step: the average of the start and end velocities times DeltaTime.
    virtual FVector StepMoveDelta(const FVector& InVelocity, float DeltaTime) const;
    // Gravity (scaled) plus the homing pull, units/s^2.
    virtual FVector StepAcceleration(const FVector& InVelocity, float DeltaTime) const;
    virtual FVector HomingAcceleration(const FVector& InVelocity, float DeltaTime) const;

    // Clamped to GetMaxSpeed (when above 0; a limit below 1e-4 gives zero), then kept in the plane.
    FVector LimitVelocity(FVector NewVelocity) const;
    // The length of the next sub-step, never below MinTickTime; the last iteration takes all.
    float SubStepLength(float RemainingTime, int32 Iterations) const;

    // ---- Record ----
    float InitialSpeed = 0.0f;
    // 0: no limit.
    float MaxSpeed = 0.0f;
    bool bRotationFollowsVelocity = false;
    bool bShouldBounce = false;
    bool bInitialVelocityInLocalSpace = true;
    bool bForceSubStepping = false;
    bool bIsHomingProjectile = false;
    bool bBounceAngleAffectsFriction = false;
    // Contact state carried from one sub-step to the next.
    bool bIsSliding = false;
    float PreviousHitTime = 1.0f;
    FVector PreviousHitNormal = FVector(0, 0, 1);
    float ProjectileGravityScale = 1.0f;
    // Stored only.
    float Buoyancy = 0.0f;
    // Share of the normal velocity kept (reversed) on a bounce.
    float Bounciness = 0.6f;
    // Share of the tangential velocity removed on a bounce; friction while sliding.
    float Friction = 0.2f;
    float BounceVelocityStopSimulatingThreshold = 5.0f;
    FOnProjectileBounceDelegate OnProjectileBounce;
    FOnProjectileStopDelegate OnProjectileStop;
    float HomingAccelerationMagnitude = 0.0f;
    // A scene component.
    FWeakObjectPtr HomingTargetComponent;
    float MaxSimulationTimeStep = 0.05f;
    int32 MaxSimulationIterations = 8;

private:
    USceneComponent* ResolveHomingTarget() const;
};
