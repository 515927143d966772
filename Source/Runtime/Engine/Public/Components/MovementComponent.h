// UMovementComponent: the base of every component that moves another component of its actor
// (the updated component, normally the root). It keeps a velocity and offers the moves all movers
// share: the plain plane-constrained move, the safe move that recovers from starting inside
// geometry, penetration resolution, sliding along a blocking surface and the two-wall correction.
// It ticks in TG_PrePhysics, before its owner and its updated component. Game thread only; the
// component pointers are not owned.
#pragma once

#include "Components/ActorComponent.h"
#include "Math/Quat.h"
#include "Math/Vector.h"

class APhysicsVolume;
class UPrimitiveComponent;
class USceneComponent;
struct FHitResult;
struct FTraceQueryParams;
struct FTraceResponseParams;
struct FTraceShape;
enum ECollisionChannel : uint8;

// How the plane of the plane constraint is chosen (one byte, stored).
enum class EPlaneConstraintAxisSetting : uint8 {
    Custom = 0,
    X = 1,
    Y = 2,
    Z = 3,
    // The project's physics settings decide.
    UseGlobalPhysicsSetting = 4,
};

class UMovementComponent : public UActorComponent {
    DECLARE_OBJECT_CLASS(UMovementComponent, UActorComponent)
public:
    // Ticks in TG_PrePhysics, auto-activates and wants start-up.
    explicit UMovementComponent(const FObjectInitializer& Initializer);

    // ---- Actor-component operations ----
    void PostLoad() override;
    void OnRegister() override;
    void RegisterComponentTicks(bool bRegister) override;
    // Binds the updated component: the assigned one, else the owner's root when
    // bAutoRegisterUpdatedComponent.
    void ComponentStartUp() override;
    // Unbinds an updated component that became pending kill; subclasses move in their own tick.
    void TickComponent(float DeltaSeconds, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) override;

    // ---- Speed ----
    // The physics volume's (the world's) gravity along Z; 0 without a world.
    virtual float GetGravityZ() const;
    virtual float GetMaxSpeed() const { return 0.0f; }
    virtual float GetMaxSpeedModifier() const { return 1.0f; }
    virtual float GetModifiedMaxSpeed() const { return GetMaxSpeed(); }
    // |Velocity|^2 above MaxSpeed^2 x 1.01 (a negative MaxSpeed counts as 0).
    virtual bool IsExceedingMaxSpeed(float MaxSpeed) const;
    virtual void StopMovementImmediately();

    // ---- Binding and ticking ----
    // True when nothing to move, a non-movable component, or (with bUpdateOnlyIfRendered) on a
    // dedicated server or when nothing attached was rendered in the last 0.41 s.
    virtual bool CanSkipMovementUpdate(float DeltaTime) const;
    // The updated component's volume, else the world's default one; null without a world.
    virtual APhysicsVolume* GetPhysicsVolume() const;
    virtual void PhysicsVolumeChanged(APhysicsVolume* NewVolume) {}
    // Pending-kill components are never bound; binding switches the component's volume tracking
    // on and makes it tick after this mover.
    virtual void SetUpdatedComponent(USceneComponent* NewUpdatedComponent);
    virtual bool IsInWaterVolume() const;
    // With bAutoUpdateTickRegistration: ticks exactly while bound (and auto-activating).
    virtual void RefreshTickRegistration();
    // Hook for sliding: a blocking hit of one step of a slide.
    virtual void OnMoveImpact(const FHitResult& Hit, float TimeSlice, const FVector& MoveDelta) {}
    // The updated component's ComponentVelocity follows Velocity.
    virtual void SyncComponentVelocity();

    // ---- Moves ----
    // Lets the updated primitive fill the query records of a movement overlap test.
    virtual void InitMoveCollisionParams(FTraceQueryParams& OutParams, FTraceResponseParams& OutResponseParams) const;
    // Whether Shape at Location blocks on Channel (IgnoreActor's components ignored).
    virtual bool MovementOverlapTest(const FVector& Location, const FQuat& RotationQuat, ECollisionChannel Channel, const FTraceShape& Shape,
                                     const AActor* IgnoreActor) const;
    // The updated component's MoveComponent with the plane-constrained Delta and MoveFlags; false
    // (OutHit untouched) without an updated component.
    virtual bool MoveUpdatedComponent(const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult* OutHit = nullptr);
    // Zero unless Hit started penetrating; else out along the normal by the depth (0.125 when
    // unknown) plus "p.PenetrationPullbackDistance".
    virtual FVector ComputePenetrationAdjustment(const FHitResult& Hit) const;
    // Tries to move the component out of what Hit penetrates; true when it moved out.
    virtual bool ResolvePenetration(const FVector& ProposedAdjustment, const FHitResult& Hit, const FQuat& NewRotation);
    virtual FVector ComputeSlideDelta(const FVector& Delta, float Time, const FVector& Normal, const FHitResult& Hit) const;
    // Slides the rest (Time) of Delta along the surface of Hit; returns the fraction applied,
    // 0..1. Hit holds the last hit of the slide afterwards.
    virtual float SlideAlongHitSurface(const FVector& Delta, float Time, const FVector& Normal, FHitResult& Hit, bool bHandleImpact = false);
    // Redirects Delta after a slide ran into a second wall (OldHitNormal is the first).
    virtual void AdjustForTwoWalls(FVector& Delta, const FHitResult& Hit, const FVector& OldHitNormal) const;
    // The move that recovers once from starting inside geometry. Without an updated component
    // OutHit is reset to time 1 (keeping its trace ends) and the result is false.
    bool MoveUpdatedComponentSafely(const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult& OutHit);

    // ---- Plane constraint (projections are identity unless bConstrainToPlane) ----
    virtual void SetPlaneConstraintAxisSetting(EPlaneConstraintAxisSetting NewAxisSetting);
    virtual void SetPlaneConstraintNormal(FVector PlaneNormal);
    // The normal becomes Up x Forward; the axis setting stays.
    virtual void SetPlaneConstraintFromVectors(FVector Forward, FVector Up);
    virtual void SetPlaneConstraintOrigin(FVector PlaneOrigin) { PlaneConstraintOrigin = PlaneOrigin; }
    virtual FVector ConstrainDirectionToPlane(FVector Direction) const;
    virtual FVector ConstrainLocationToPlane(FVector Location) const;
    virtual FVector ConstrainNormalToPlane(FVector Normal) const;
    virtual void SnapUpdatedComponentToPlane();
    virtual void NotifyTeleported() {}
    FVector PlaneNormalForAxisSetting(EPlaneConstraintAxisSetting AxisSetting) const;
    const FVector& GetPlaneConstraintNormal() const { return PlaneConstraintNormal; }
    const FVector& GetPlaneConstraintOrigin() const { return PlaneConstraintOrigin; }
    EPlaneConstraintAxisSetting GetPlaneConstraintAxisSetting() const { return PlaneConstraintAxisSetting; }

    // ---- Record ----
    USceneComponent* UpdatedComponent = nullptr;
    // UpdatedComponent when it is a primitive, else null.
    UPrimitiveComponent* UpdatedPrimitive = nullptr;
    // EMoveOption flags passed to every MoveComponent of the updated component.
    uint32 MoveFlags = 0;
    FVector Velocity = FVector::ZeroVector;  // units per second
    bool bConstrainToPlane = false;
    bool bSnapToPlaneAtStart = false;
    EPlaneConstraintAxisSetting PlaneConstraintAxisSetting = EPlaneConstraintAxisSetting::Custom;
    FVector PlaneConstraintNormal = FVector::ZeroVector;
    FVector PlaneConstraintOrigin = FVector::ZeroVector;
    bool bUpdateOnlyIfRendered = false;
    bool bAutoUpdateTickRegistration = true;
    bool bAutoRegisterUpdatedComponent = true;
    bool bRegisteringNow = false;
    bool bInitializingNow = false;

private:
    void RefreshUpdatedPrimitive();
    FVector CurrentLocationOfUpdated() const;
};
