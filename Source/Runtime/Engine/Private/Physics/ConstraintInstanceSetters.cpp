// The setters of a constraint: each stores the description, then brings an intact joint in step
// (targets reach a joint even when it is broken; the joint keeps them for nothing).
#include "Physics/ConstraintInstance.h"

#include "Math/Matrix.h"
#include "PhysXConversions.h"
#include "PxD6Joint.h"
#include "PxScene.h"

namespace {

// The joint joins body 2 (actor 0) to body 1 (actor 1).
physx::PxJointActorIndex::Enum ActorIndexOf(EConstraintFrame Frame) {
    // Any frame other than Frame1 maps to actor 0, so the two stored frames line up with the
    // joint's two local poses.
    return Frame == EConstraintFrame::Frame1 ? physx::PxJointActorIndex::eACTOR1 : physx::PxJointActorIndex::eACTOR0;
}

// Reads one drive, changes it and writes it back, so its other values and flags stay.
template <typename TChange> void ChangeDrive(physx::PxD6Joint& Joint, physx::PxD6Drive::Enum Index, TChange&& Change) {
    physx::PxD6JointDrive Drive = Joint.getDrive(Index);
    // Change edits a copy, and nothing reaches the joint until setDrive writes the whole drive
    // back.
    Change(Drive);
    Joint.setDrive(Index, Drive);
}

} // namespace

// ---- Limits ----

void FConstraintInstance::SetLinearXLimit(ELinearConstraintMotion Motion, float Size) {
    // The X, Y and Z setters share LinearLimitSize, so setting one axis's size also changes the
    // size the other two are applied with. ApplyLinearLimits rebuilds from the stored fields,
    // which is why the fields are written before the joint is touched.
    LinearXMotion = Motion;
    LinearLimitSize = Size;
    RunOnIntactJointWrite([this](physx::PxD6Joint& Joint) { ApplyLinearLimits(Joint); });
}

void FConstraintInstance::SetLinearYLimit(ELinearConstraintMotion Motion, float Size) {
    LinearYMotion = Motion;
    LinearLimitSize = Size;
    RunOnIntactJointWrite([this](physx::PxD6Joint& Joint) { ApplyLinearLimits(Joint); });
}

void FConstraintInstance::SetLinearZLimit(ELinearConstraintMotion Motion, float Size) {
    LinearZMotion = Motion;
    LinearLimitSize = Size;
    RunOnIntactJointWrite([this](physx::PxD6Joint& Joint) { ApplyLinearLimits(Joint); });
}

void FConstraintInstance::SetAngularSwing1Limit(EAngularConstraintMotion Motion, float Angle) {
    // ApplyAngularLimits reads the members, not these arguments, so the members are written first.
    // When no intact joint takes the write, only the stored description changes.
    AngularSwing1Motion = Motion;
    Swing1LimitAngle = Angle;
    RunOnIntactJointWrite([this](physx::PxD6Joint& Joint) { ApplyAngularLimits(Joint); });
}

void FConstraintInstance::SetAngularSwing2Limit(EAngularConstraintMotion Motion, float Angle) {
    AngularSwing2Motion = Motion;
    Swing2LimitAngle = Angle;
    RunOnIntactJointWrite([this](physx::PxD6Joint& Joint) { ApplyAngularLimits(Joint); });
}

void FConstraintInstance::SetAngularTwistLimit(EAngularConstraintMotion Motion, float Angle) {
    AngularTwistMotion = Motion;
    TwistLimitAngle = Angle;
    RunOnIntactJointWrite([this](physx::PxD6Joint& Joint) { ApplyAngularLimits(Joint); });
}

void FConstraintInstance::SetDisableCollision(bool bDisable) {
    bDisableCollision = bDisable;
    RunOnIntactJointWrite([bDisable](physx::PxD6Joint& Joint) {
        // Reading the flags, changing them and writing them back keeps every other constraint
        // flag; only the collision bit between the two bodies is cleared or set.
        physx::PxU32 Flags = Joint.getConstraintFlags();
        if (bDisable) Flags &= ~physx::PxU32(physx::PxConstraintFlag::eCOLLISION_ENABLED);
        else Flags |= physx::PxConstraintFlag::eCOLLISION_ENABLED;
        Joint.setConstraintFlags(Flags);
    });
}

// ---- Drives ----

void FConstraintInstance::SetLinearDriveParams(float Spring, float Damping, float ForceLimit) {
    // The joint is touched only while some linear drive is on. The new values go in as arguments
    // because the members still hold the old ones until the lines below. With every drive off they
    // are only stored, and SetLinearPositionDrive and SetLinearVelocityDrive later read them from
    // the members.
    if (bLinearPositionDrive || bLinearVelocityDrive)
        RunOnIntactJointWrite([&](physx::PxD6Joint& Joint) { ApplyLinearDrives(Joint, Spring, Damping, ForceLimit); });
    LinearDriveSpring = Spring;
    LinearDriveDamping = Damping;
    LinearDriveForceLimit = ForceLimit;
}

void FConstraintInstance::SetAngularDriveParams(float Spring, float Damping, float ForceLimit) {
    // This follows the same rule as the linear parameters: the values reach the joint only while
    // an orientation or velocity drive is on, and they are stored either way.
    if (bAngularOrientationDrive || bAngularVelocityDrive)
        RunOnIntactJointWrite([&](physx::PxD6Joint& Joint) { ApplyAngularDrives(Joint, Spring, Damping, ForceLimit); });
    AngularDriveSpring = Spring;
    AngularDriveDamping = Damping;
    AngularDriveForceLimit = ForceLimit;
}

void FConstraintInstance::SetLinearPositionDrive(bool bX, bool bY, bool bZ) {
    // The drives eX, eY and eZ are consecutive, so eX + Axis walks them. A disabled axis gets zero
    // stiffness and so no spring, while its damping stays as it was.
    RunOnIntactJointWrite([&](physx::PxD6Joint& Joint) {
        const bool bEnabled[3] = {bX, bY, bZ};
        for (int32 Axis = 0; Axis < 3; ++Axis)
            ChangeDrive(Joint, physx::PxD6Drive::Enum(physx::PxD6Drive::eX + Axis),
                        [&](physx::PxD6JointDrive& Drive) { Drive.stiffness = bEnabled[Axis] ? LinearDriveSpring : 0.0f; });
    });
    bLinearXPositionDrive = bX;
    bLinearYPositionDrive = bY;
    bLinearZPositionDrive = bZ;
    // The position drive counts as on when any one axis is on, which is the test
    // SetLinearDriveParams uses.
    bLinearPositionDrive = bX || bY || bZ;
}

void FConstraintInstance::SetLinearVelocityDrive(bool bX, bool bY, bool bZ) {
    RunOnIntactJointWrite([&](physx::PxD6Joint& Joint) {
        const bool bEnabled[3] = {bX, bY, bZ};
        for (int32 Axis = 0; Axis < 3; ++Axis)
            ChangeDrive(Joint, physx::PxD6Drive::Enum(physx::PxD6Drive::eX + Axis), [&](physx::PxD6JointDrive& Drive) {
                // An axis gets damping only when it is enabled and its current velocity target is
                // non-zero. With target (0, 50, 0) and all three axes enabled, only Y is damped.
                // The target is read now, so set it before calling this.
                Drive.damping = bEnabled[Axis] && LinearVelocityTarget[Axis] != 0.0f ? LinearDriveDamping : 0.0f;
            });
    });
    bLinearVelocityDrive = bX || bY || bZ;
}

void FConstraintInstance::SetAngularOrientationDrive(bool bEnableSwingDrive, bool bEnableTwistDrive) {
    const bool bRan = RunOnIntactJointWrite([&](physx::PxD6Joint& Joint) {
        // TwistAndSwing drives swing and twist separately, and any other mode uses the single
        // slerp drive. All three drives are written every time, so the unused ones are zeroed. For
        // example, another mode with only swing requested gives slerp the spring and swing and
        // twist none.
        const bool bSeparate = AngularDriveMode == EAngularDriveMode::TwistAndSwing;
        const bool bEither = bEnableSwingDrive || bEnableTwistDrive;
        ChangeDrive(Joint, physx::PxD6Drive::eSWING, [&](physx::PxD6JointDrive& Drive) {
            Drive.stiffness = bSeparate && bEnableSwingDrive ? AngularDriveSpring : 0.0f;
        });
        ChangeDrive(Joint, physx::PxD6Drive::eTWIST, [&](physx::PxD6JointDrive& Drive) {
            Drive.stiffness = bSeparate && bEnableTwistDrive ? AngularDriveSpring : 0.0f;
        });
        ChangeDrive(Joint, physx::PxD6Drive::eSLERP,
                    [&](physx::PxD6JointDrive& Drive) { Drive.stiffness = !bSeparate && bEither ? AngularDriveSpring : 0.0f; });
    });
    if (bRan) bAngularOrientationDrive = bEnableSwingDrive || bEnableTwistDrive;
}

void FConstraintInstance::SetAngularVelocityDrive(bool bEnableSwingDrive, bool bEnableTwistDrive) {
    const bool bRan = RunOnIntactJointWrite([&](physx::PxD6Joint& Joint) {
        const bool bSeparate = AngularDriveMode == EAngularDriveMode::TwistAndSwing;
        // Slerp damps the whole rotation, so it is only asked for with both parts enabled.
        const bool bBoth = bEnableSwingDrive && bEnableTwistDrive;
        ChangeDrive(Joint, physx::PxD6Drive::eSWING, [&](physx::PxD6JointDrive& Drive) {
            // In TwistAndSwing mode each part is damped on its own. In slerp mode, swing alone
            // leaves all three drives with no damping.
            Drive.damping = bSeparate && bEnableSwingDrive ? AngularDriveDamping : 0.0f;
        });
        ChangeDrive(Joint, physx::PxD6Drive::eTWIST, [&](physx::PxD6JointDrive& Drive) {
            Drive.damping = bSeparate && bEnableTwistDrive ? AngularDriveDamping : 0.0f;
        });
        ChangeDrive(Joint, physx::PxD6Drive::eSLERP,
                    [&](physx::PxD6JointDrive& Drive) { Drive.damping = !bSeparate && bBoth ? AngularDriveDamping : 0.0f; });
    });
    if (bRan) bAngularVelocityDrive = bEnableSwingDrive || bEnableTwistDrive;
}

// ---- Targets (broken joints included: the joint exists until it is released) ----

void FConstraintInstance::SetLinearPositionTarget(const FVector& Target) {
    // An equal target returns before anything is stored or written.
    if (Target == LinearPositionTarget) return;
    LinearPositionTarget = Target;
    RunOnJointWrite([&](physx::PxD6Joint& Joint) {
        physx::PxTransform Pose = Joint.getDrivePosition();
        // Only the translation is replaced, so the orientation target already in the drive pose
        // stays.
        Pose.p = ToPx(Target);
        Joint.setDrivePosition(Pose);
    });
}

void FConstraintInstance::SetLinearVelocityTarget(const FVector& Target) {
    if (Target == LinearVelocityTarget) return;
    LinearVelocityTarget = Target;
    RunOnJointWrite([&](physx::PxD6Joint& Joint) {
        physx::PxVec3 Linear, Angular;
        Joint.getDriveVelocity(Linear, Angular);
        // The angular half of the drive velocity is read back and passed through unchanged.
        Joint.setDriveVelocity(ToPx(Target), Angular);
    });
}

void FConstraintInstance::SetAngularOrientationTarget(const FQuat& Target) {
    // The comparison and the stored value use the rotator form, so a quaternion that converts to
    // the stored rotator writes nothing. The joint gets the quaternion as given.
    const FRotator Rotator = Target.Rotator();
    if (Rotator == AngularOrientationTarget) return;
    AngularOrientationTarget = Rotator;
    RunOnJointWrite([&](physx::PxD6Joint& Joint) {
        // Only the rotation is replaced, which keeps the linear position target in the same pose.
        physx::PxTransform Pose = Joint.getDrivePosition();
        Pose.q = physx::PxQuat(Target.X, Target.Y, Target.Z, Target.W);
        Joint.setDrivePosition(Pose);
    });
}

void FConstraintInstance::SetAngularVelocityTarget(const FVector& RevolutionsPerSecond) {
    if (RevolutionsPerSecond == AngularVelocityTarget) return;
    AngularVelocityTarget = RevolutionsPerSecond;
    RunOnJointWrite([&](physx::PxD6Joint& Joint) {
        physx::PxVec3 Linear, Angular;
        Joint.getDriveVelocity(Linear, Angular);
        // The stored target stays in revolutions per second. Only the joint's copy is scaled by
        // RevolutionsToRadians, and its linear half is kept.
        Joint.setDriveVelocity(Linear, ToPx(RevolutionsPerSecond * RevolutionsToRadians));
    });
}

// ---- Reference frames ----

void FConstraintInstance::SetReferenceFrame(EConstraintFrame Frame, const FTransform& RefFrame) {
    // The stored form is the translation plus the rotated X and Y axes, while the joint receives
    // the full transform directly.
    const bool bFirst = Frame == EConstraintFrame::Frame1;
    (bFirst ? Pos1 : Pos2) = RefFrame.GetTranslation();
    (bFirst ? PriAxis1 : PriAxis2) = RefFrame.GetRotation().RotateVector(FVector(1, 0, 0));
    (bFirst ? SecAxis1 : SecAxis2) = RefFrame.GetRotation().RotateVector(FVector(0, 1, 0));
    RunOnIntactJointWrite([&](physx::PxD6Joint& Joint) { Joint.setLocalPose(ActorIndexOf(Frame), ToPx(RefFrame)); });
}

void FConstraintInstance::SetReferencePosition(EConstraintFrame Frame, const FVector& RefPosition) {
    (Frame == EConstraintFrame::Frame1 ? Pos1 : Pos2) = RefPosition;
    RunOnIntactJointWrite([&](physx::PxD6Joint& Joint) {
        // The joint's current local rotation is kept and only its position is replaced.
        physx::PxTransform Pose = Joint.getLocalPose(ActorIndexOf(Frame));
        Pose.p = ToPx(RefPosition);
        Joint.setLocalPose(ActorIndexOf(Frame), Pose);
    });
}

void FConstraintInstance::SetReferenceOrientation(EConstraintFrame Frame, const FVector& PriAxis, const FVector& SecAxis) {
    const bool bFirst = Frame == EConstraintFrame::Frame1;
    (bFirst ? PriAxis1 : PriAxis2) = PriAxis;
    (bFirst ? SecAxis1 : SecAxis2) = SecAxis;
    RunOnIntactJointWrite([&](physx::PxD6Joint& Joint) {
        // The third axis is the cross product of the two given, so (1,0,0) and (0,1,0) add
        // (0,0,1). The position comes from the stored Pos1 or Pos2.
        const FTransform Pose(FMatrix(PriAxis, SecAxis, FVector::CrossProduct(PriAxis, SecAxis), bFirst ? Pos1 : Pos2));
        Joint.setLocalPose(ActorIndexOf(Frame), ToPx(Pose));
    });
}
