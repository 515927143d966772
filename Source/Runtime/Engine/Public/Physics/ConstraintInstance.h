// FConstraintInstance: one joint between two physics bodies (or a body and the world) as the
// designer describes it (reference frames, per-axis motion, limits with optional softness,
// breaking, projection, drives and their targets) and the owner of the six-axis physics-engine
// joint that realises it. Setters always store the description and, while an intact joint
// exists, push the change to it at once. When the physics engine breaks the joint, the owner
// hears of it through IConstraintBrokenListener. Game thread only; every joint access holds its
// scene's lock. Units: world units, kilograms, degrees; angular velocity targets in revolutions
// per second.
#pragma once

#include "CoreTypes.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "Physics/BodyInstance.h"
#include "UObject/NameTypes.h"

namespace physx {
class PxD6Joint;
class PxRigidActor;
class PxScene;
} // namespace physx
class UObject;

enum ELinearConstraintMotion : uint8 { LCM_Free = 0, LCM_Limited = 1, LCM_Locked = 2 };
enum EAngularConstraintMotion : uint8 { ACM_Free = 0, ACM_Limited = 1, ACM_Locked = 2 };
enum class EConstraintFrame : uint8 { Frame1 = 0, Frame2 = 1 };
// SLERP drives the whole rotation at once; TwistAndSwing drives twist and swing separately.
enum class EAngularDriveMode : uint8 { SLERP = 0, TwistAndSwing = 1 };

// What a constraint's owner implements to hear that the physics engine broke one of its joints
// (constraint components and skeletal meshes broadcast their OnConstraintBroken from it).
class IConstraintBrokenListener {
public:
    virtual ~IConstraintBrokenListener() = default;
    virtual void OnConstraintBrokenByPhysics(int32 ConstraintIndex) = 0;
};

struct FConstraintInstance {
    FConstraintInstance();
    // Member by member, the joint pointer, scene index and user-data record included: only for
    // instances without a joint (the copy would otherwise share it).
    FConstraintInstance(const FConstraintInstance&) = default;
    FConstraintInstance& operator=(const FConstraintInstance&) = default;
    void CopyFrom(const FConstraintInstance& Other) { *this = Other; }

    // ---- Joint life cycle ----
    // Makes the joint between the bodies (either may be null: the world) in their common scene,
    // releasing any joint first. Scale multiplies the frames' positions. Every failure (no body
    // with a scene, bodies in different scenes, no rigid body among the two, creation refused)
    // leaves the instance without a joint and reports nothing.
    void InitConstraint(UObject* Owner, FBodyInstance* Body1, FBodyInstance* Body2, float Scale);
    // Releases the joint under its scene's write lock (a joint whose scene is gone is only
    // forgotten). Harmless without a joint.
    void ReleaseJoint();
    bool HasJoint() const { return ConstraintData != nullptr; }
    // A joint exists and the physics engine broke it.
    bool IsBroken() const;
    // Operation(PxD6Joint&) under the joint's scene read (write) lock when a joint exists and is
    // not broken; whether it ran.
    template <typename TOperation> bool RunOnIntactJointRead(TOperation&& Operation) const;
    template <typename TOperation> bool RunOnIntactJointWrite(TOperation&& Operation) const;
    // The frame of one side: X = PriAxis, Y = SecAxis, Z = their cross product, origin Pos.
    FTransform GetRefFrame(EConstraintFrame Frame) const;
    // The physics engine broke the joint: tells the owner (when it listens) with ConstraintIndex.
    void NotifyBroken();
    // Force and torque the joint applied in the last step; zero without an intact joint.
    void GetConstraintForce(FVector& OutLinearForce, FVector& OutAngularForce) const;

    // ---- Setters ----
    // The size is shared by all three linear axes.
    void SetLinearXLimit(ELinearConstraintMotion Motion, float Size);
    void SetLinearYLimit(ELinearConstraintMotion Motion, float Size);
    void SetLinearZLimit(ELinearConstraintMotion Motion, float Size);
    void SetAngularSwing1Limit(EAngularConstraintMotion Motion, float Angle);
    void SetAngularSwing2Limit(EAngularConstraintMotion Motion, float Angle);
    void SetAngularTwistLimit(EAngularConstraintMotion Motion, float Angle);
    void SetDisableCollision(bool bDisable);
    // A force limit of 0 or less is unlimited.
    void SetLinearDriveParams(float Spring, float Damping, float ForceLimit);
    void SetAngularDriveParams(float Spring, float Damping, float ForceLimit);
    void SetLinearPositionDrive(bool bX, bool bY, bool bZ);
    // Only the overall switch is stored; the axes give damping only where the velocity target
    // is not 0 at the time of this call.
    void SetLinearVelocityDrive(bool bX, bool bY, bool bZ);
    void SetLinearPositionTarget(const FVector& Target);
    void SetLinearVelocityTarget(const FVector& Target);
    // These two change nothing (not even the stored switch) without an intact joint.
    void SetAngularOrientationDrive(bool bEnableSwingDrive, bool bEnableTwistDrive);
    void SetAngularVelocityDrive(bool bEnableSwingDrive, bool bEnableTwistDrive);
    void SetAngularOrientationTarget(const FQuat& Target);
    void SetAngularVelocityTarget(const FVector& RevolutionsPerSecond);
    void SetReferenceFrame(EConstraintFrame Frame, const FTransform& RefFrame);
    void SetReferencePosition(EConstraintFrame Frame, const FVector& RefPosition);
    void SetReferenceOrientation(EConstraintFrame Frame, const FVector& PriAxis, const FVector& SecAxis);

    // ---- Record ----
    int32 ConstraintIndex = 0;
    UObject* OwnerComponent = nullptr;  // not owned; set by InitConstraint
    physx::PxD6Joint* ConstraintData = nullptr;
    int32 SceneIndex = 0;
    FName JointName;
    FName ConstraintBone1;
    FName ConstraintBone2;
    FVector Pos1 = FVector(0, 0, 0);
    FVector PriAxis1 = FVector(1, 0, 0);
    FVector SecAxis1 = FVector(0, 1, 0);
    FVector Pos2 = FVector(0, 0, 0);
    FVector PriAxis2 = FVector(1, 0, 0);
    FVector SecAxis2 = FVector(0, 1, 0);
    uint32 bDisableCollision : 1 = 0;
    uint32 bEnableProjection : 1 = 0;
    float ProjectionLinearTolerance = 0.5f;
    float ProjectionAngularTolerance = 10.0f;  // degrees
    uint8 LinearXMotion = LCM_Locked;  // ELinearConstraintMotion
    uint8 LinearYMotion = LCM_Locked;
    uint8 LinearZMotion = LCM_Locked;
    float LinearLimitSize = 0.0f;
    uint32 bLinearLimitSoft : 1 = 0;
    float LinearLimitStiffness = 0.0f;
    float LinearLimitDamping = 0.0f;
    uint32 bLinearBreakable : 1 = 0;
    float LinearBreakThreshold = 300.0f;
    uint8 AngularSwing1Motion = ACM_Free;  // EAngularConstraintMotion
    uint8 AngularTwistMotion = ACM_Free;
    uint8 AngularSwing2Motion = ACM_Free;
    uint32 bSwingLimitSoft : 1 = 1;
    uint32 bTwistLimitSoft : 1 = 1;
    float Swing1LimitAngle = 45.0f;
    float TwistLimitAngle = 45.0f;
    float Swing2LimitAngle = 45.0f;
    float SwingLimitStiffness = 50.0f;
    float SwingLimitDamping = 5.0f;
    float TwistLimitStiffness = 50.0f;
    float TwistLimitDamping = 5.0f;
    FRotator AngularRotationOffset = FRotator(0, 0, 0);
    uint32 bAngularBreakable : 1 = 0;
    float AngularBreakThreshold = 500.0f;
    uint32 bLinearXPositionDrive : 1 = 0;
    uint32 bLinearXVelocityDrive : 1 = 0;
    uint32 bLinearYPositionDrive : 1 = 0;
    uint32 bLinearYVelocityDrive : 1 = 0;
    uint32 bLinearZPositionDrive : 1 = 0;
    uint32 bLinearZVelocityDrive : 1 = 0;
    uint32 bLinearPositionDrive : 1 = 0;
    uint32 bLinearVelocityDrive : 1 = 0;
    FVector LinearPositionTarget = FVector(0, 0, 0);
    FVector LinearVelocityTarget = FVector(0, 0, 0);
    float LinearDriveSpring = 50.0f;
    float LinearDriveDamping = 1.0f;
    float LinearDriveForceLimit = 0.0f;
    uint32 bSwingPositionDrive : 1 = 0;
    uint32 bSwingVelocityDrive : 1 = 0;
    uint32 bTwistPositionDrive : 1 = 0;
    uint32 bTwistVelocityDrive : 1 = 0;
    uint32 bAngularSlerpDrive : 1 = 0;
    uint32 bAngularOrientationDrive : 1 = 0;
    uint32 bAngularVelocityDrive : 1 = 0;
    FQuat AngularPositionTarget = FQuat(0, 0, 0, 0);  // kept in the data; nothing reads it
    EAngularDriveMode AngularDriveMode = EAngularDriveMode::SLERP;
    FRotator AngularOrientationTarget = FRotator(0, 0, 0);
    FVector AngularVelocityTarget = FVector(0, 0, 0);  // revolutions per second
    float AngularDriveSpring = 50.0f;
    float AngularDriveDamping = 1.0f;
    float AngularDriveForceLimit = 0.0f;
    float AverageMass = 0.0f;  // of the jointed rigid bodies, measured when the joint is made
    FPhysicsUserData PhysicsUserData;

private:
    static constexpr float RevolutionsToRadians = 2.0f * 3.1415927f;
    // Operation(PxD6Joint&) under the write lock of the joint's scene, broken or not.
    template <typename TOperation> void RunOnJointWrite(TOperation&& Operation) const;
    // Scene of the joint, locked for reading or writing; null (nothing locked) without a joint
    // or without its scene.
    physx::PxScene* LockJointScene(bool bWrite) const;
    static void UnlockJointScene(physx::PxScene* Scene, bool bWrite);
    // The Apply* steps run with the joint's scene write-locked.
    void ApplyConstraintFlags(physx::PxD6Joint& Joint) const;
    void ApplyAngularLimits(physx::PxD6Joint& Joint) const;
    void ApplyLinearLimits(physx::PxD6Joint& Joint) const;
    void ApplyLinearDrives(physx::PxD6Joint& Joint, float Spring, float Damping, float ForceLimit) const;
    void ApplyAngularDrives(physx::PxD6Joint& Joint, float Spring, float Damping, float ForceLimit) const;
    void ApplyDriveTargets(physx::PxD6Joint& Joint) const;
    bool IsJointIntact() const;
};

template <typename TOperation> bool FConstraintInstance::RunOnIntactJointRead(TOperation&& Operation) const {
    physx::PxScene* Scene = LockJointScene(false);
    const bool bRun = Scene != nullptr && IsJointIntact();
    if (bRun) Operation(*ConstraintData);
    UnlockJointScene(Scene, false);
    return bRun;
}

template <typename TOperation> void FConstraintInstance::RunOnJointWrite(TOperation&& Operation) const {
    physx::PxScene* Scene = LockJointScene(true);
    if (Scene != nullptr) Operation(*ConstraintData);
    UnlockJointScene(Scene, true);
}

template <typename TOperation> bool FConstraintInstance::RunOnIntactJointWrite(TOperation&& Operation) const {
    physx::PxScene* Scene = LockJointScene(true);
    const bool bRun = Scene != nullptr && IsJointIntact();
    if (bRun) Operation(*ConstraintData);
    UnlockJointScene(Scene, true);
    return bRun;
}
