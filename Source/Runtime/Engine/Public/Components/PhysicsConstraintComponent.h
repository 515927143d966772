// UPhysicsConstraintComponent: joins two primitive components (or bones of them) with one
// constraint instance. The sides are found by actor and the name of the actor's component
// property, or set directly; the joint frames come from this component's world transform. The
// joint is made when the component starts up and released when it unregisters with a dying
// owner or is destroyed. Game thread only; units cm and degrees.
#pragma once

#include "Components/SceneComponent.h"
#include "Physics/ConstraintInstance.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/WeakObjectPtr.h"

class AActor;
class UPhysicsConstraintTemplate;
class UPrimitiveComponent;

// Names the object property of an actor that holds a constrained component.
struct FConstrainComponentPropName {
    FName ComponentName;
};

using FConstraintBrokenSignature = TMulticastScriptDelegate<void(int32 ConstraintIndex)>;

class UPhysicsConstraintComponent : public USceneComponent, public IConstraintBrokenListener {
    DECLARE_OBJECT_CLASS(UPhysicsConstraintComponent, USceneComponent)
public:
    explicit UPhysicsConstraintComponent(const FObjectInitializer& Initializer);

    // ---- Component and object steps ----
    void ComponentStartUp() override;  // makes the joint
    void OnUnregister() override;      // releases it when the owner is going away
    void BeginDestroy() override;
    void PostLoad() override;
    void OnConstraintBrokenByPhysics(int32 ConstraintIndex) override;

    // ---- Script operations (each acts on ConstraintInstance) ----
    // Null components keep that side as it was; then the joint is made again.
    void SetConstrainedComponents(UPrimitiveComponent* Component1, FName BoneName1, UPrimitiveComponent* Component2, FName BoneName2);
    void BreakConstraint() { ReleaseComponentJoint(); }
    void GetConstraintForce(FVector& OutLinearForce, FVector& OutAngularForce) const;
    // Degrees; 0 without a joint.
    float GetCurrentSwing1() const;
    float GetCurrentSwing2() const;
    float GetCurrentTwist() const;
    void SetDisableCollision(bool bDisableCollision) { ConstraintInstance.SetDisableCollision(bDisableCollision); }
    void SetLinearXLimit(ELinearConstraintMotion ConstraintType, float LimitSize) { ConstraintInstance.SetLinearXLimit(ConstraintType, LimitSize); }
    void SetLinearYLimit(ELinearConstraintMotion ConstraintType, float LimitSize) { ConstraintInstance.SetLinearYLimit(ConstraintType, LimitSize); }
    void SetLinearZLimit(ELinearConstraintMotion ConstraintType, float LimitSize) { ConstraintInstance.SetLinearZLimit(ConstraintType, LimitSize); }
    void SetAngularSwing1Limit(EAngularConstraintMotion MotionType, float Swing1LimitAngle) {
        ConstraintInstance.SetAngularSwing1Limit(MotionType, Swing1LimitAngle);
    }
    void SetAngularSwing2Limit(EAngularConstraintMotion MotionType, float Swing2LimitAngle) {
        ConstraintInstance.SetAngularSwing2Limit(MotionType, Swing2LimitAngle);
    }
    void SetAngularTwistLimit(EAngularConstraintMotion ConstraintType, float TwistLimitAngle) {
        ConstraintInstance.SetAngularTwistLimit(ConstraintType, TwistLimitAngle);
    }
    void SetLinearPositionDrive(bool bEnableDriveX, bool bEnableDriveY, bool bEnableDriveZ) {
        ConstraintInstance.SetLinearPositionDrive(bEnableDriveX, bEnableDriveY, bEnableDriveZ);
    }
    void SetLinearVelocityDrive(bool bEnableDriveX, bool bEnableDriveY, bool bEnableDriveZ) {
        ConstraintInstance.SetLinearVelocityDrive(bEnableDriveX, bEnableDriveY, bEnableDriveZ);
    }
    // Non-finite targets are refused with a warning.
    void SetLinearPositionTarget(const FVector& InPosTarget);
    void SetLinearVelocityTarget(const FVector& InVelTarget);
    void SetLinearDriveParams(float InSpring, float InDamping, float InForceLimit) {
        ConstraintInstance.SetLinearDriveParams(InSpring, InDamping, InForceLimit);
    }
    void SetAngularDriveParams(float InSpring, float InDamping, float InForceLimit) {
        ConstraintInstance.SetAngularDriveParams(InSpring, InDamping, InForceLimit);
    }
    void SetAngularOrientationDrive(bool bEnableSwingDrive, bool bEnableTwistDrive) {
        ConstraintInstance.SetAngularOrientationDrive(bEnableSwingDrive, bEnableTwistDrive);
    }
    void SetAngularVelocityDrive(bool bEnableSwingDrive, bool bEnableTwistDrive) {
        ConstraintInstance.SetAngularVelocityDrive(bEnableSwingDrive, bEnableTwistDrive);
    }
    void SetAngularOrientationTarget(const FRotator& InPosTarget);
    void SetAngularVelocityTarget(const FVector& InVelTarget);  // revolutions per second
    void SetConstraintReferenceFrame(EConstraintFrame Frame, const FTransform& RefFrame) { ConstraintInstance.SetReferenceFrame(Frame, RefFrame); }
    void SetConstraintReferencePosition(EConstraintFrame Frame, const FVector& RefPosition) {
        ConstraintInstance.SetReferencePosition(Frame, RefPosition);
    }
    void SetConstraintReferenceOrientation(EConstraintFrame Frame, const FVector& PriAxis, const FVector& SecAxis) {
        ConstraintInstance.SetReferenceOrientation(Frame, PriAxis, SecAxis);
    }

    // ---- Component operations ----
    // The primitive component of one side: the override when still alive, else the named (or
    // root) component of that side's actor (the owner when none is set); null when there is none.
    UPrimitiveComponent* FindConstrainedComponent(EConstraintFrame Frame) const;
    // The world transform of a side's component; identity without one.
    FTransform GetConstrainedBodyTransform(EConstraintFrame Frame) const;
    // Frames from this component's transform, then the joint between the two sides' bodies.
    // Degenerate frames (axes of no length or parallel) are reported and make no joint.
    void CreateComponentJoint();
    void ReleaseComponentJoint() { ConstraintInstance.ReleaseJoint(); }
    void ComputeConstraintFrames();

    // ---- Record ----
    AActor* ConstraintActor1 = nullptr;
    FConstrainComponentPropName ComponentName1;
    AActor* ConstraintActor2 = nullptr;
    FConstrainComponentPropName ComponentName2;
    FWeakObjectPtr OverrideComponent1;
    FWeakObjectPtr OverrideComponent2;
    UPhysicsConstraintTemplate* ConstraintSetup = nullptr;  // older data only
    FConstraintBrokenSignature OnConstraintBroken;
    FConstraintInstance ConstraintInstance;
};
