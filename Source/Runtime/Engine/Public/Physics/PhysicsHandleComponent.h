// UPhysicsHandleComponent: how gameplay carries a simulated object. Grabbing ties the body by a
// six-axis joint with spring drives to an invisible kinematic physics actor; each tick (before
// physics) the handle moves that actor toward the target transform the caller sets, and the
// body, still simulating, follows with the lag the drive strengths give it. Releasing removes
// joint and handle actor and leaves the body free. Game thread only; every physics-engine change
// holds the write lock of the handle's scene. Units: world units, degrees.
#pragma once

#include "Components/ActorComponent.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/Vector.h"

namespace physx {
class PxD6Joint;
class PxRigidDynamic;
class PxScene;
} // namespace physx
class UPrimitiveComponent;
struct FBodyInstance;

class UPhysicsHandleComponent : public UActorComponent {
    DECLARE_OBJECT_CLASS(UPhysicsHandleComponent, UActorComponent)
public:
    // Ticks before physics; activates on registration.
    explicit UPhysicsHandleComponent(const FObjectInitializer& Initializer);

    // ---- Actor-component operations ----
    // Moves the handle toward the target and the kinematic actor with it (also with nothing
    // grabbed, when only CurrentTransform follows).
    void TickComponent(float DeltaSeconds, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) override;
    // Lets go of the grabbed body and removes what the handle left in the scene.
    void OnUnregister() override;

    // ---- Script operations ----
    // Releases what is held, then grabs Component's body for InBoneName at GrabLocation (world).
    // Nothing for a null component or one without that body; a static body is recorded as
    // grabbed but gets no joint.
    void GrabComponent(UPrimitiveComponent* Component, FName InBoneName, const FVector& GrabLocation, bool bConstrainRotation);
    // Harmless with nothing grabbed.
    void ReleaseComponent();
    void SetTargetLocation(const FVector& NewLocation);
    void SetTargetRotation(const FRotator& NewRotation);
    // The target's scale becomes 1.
    void SetTargetLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation);
    void GetTargetLocationAndRotation(FVector& TargetLocation, FRotator& TargetRotation) const;
    // Each setter applies the drives at once.
    void SetLinearDamping(float NewLinearDamping);
    void SetLinearStiffness(float NewLinearStiffness);
    void SetAngularDamping(float NewAngularDamping);
    void SetAngularStiffness(float NewAngularStiffness);
    // Read by the next tick.
    void SetInterpolationSpeed(float NewInterpolationSpeed) { InterpolationSpeed = NewInterpolationSpeed; }

    // ---- Record ----
    UPrimitiveComponent* GrabbedComponent = nullptr;
    FName GrabbedBoneName;
    int32 SceneIndex = 0;
    uint32 bRotationConstrained : 1 = 0;
    float LinearDamping = 200.0f;
    float LinearStiffness = 750.0f;
    float AngularDamping = 500.0f;
    float AngularStiffness = 1500.0f;
    FTransform TargetTransform;
    FTransform CurrentTransform;
    // Per second: the share of the way to the target the handle covers in a tick is
    // DeltaSeconds x InterpolationSpeed, clamped to 0..1 (0 or less freezes the handle).
    float InterpolationSpeed = 50.0f;
    physx::PxD6Joint* HandleJoint = nullptr;
    physx::PxRigidDynamic* HandleActor = nullptr;

private:
    // Runs with the grabbed actor's scene write-locked.
    void CreateGrabJoint(const FVector& GrabLocation, const FBodyInstance& Body, physx::PxRigidDynamic& Actor, bool bConstrainRotation);
    void ApplyDriveSettings();
    void MoveKinematicHandle(const FTransform& Transform);
    // Releases joint and handle actor under the scene's write lock and forgets both.
    void ReleaseHandleObjects();
    physx::PxScene* GetHandleScene() const;
};
