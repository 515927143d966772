// Six-axis joints over Bullet's six-degree-of-freedom spring constraint (X, Y, Z linear, then
// twist about X and the swings about Y and Z, in that order of Euler angles).
#include "PxInternal.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

namespace physx {
namespace {
btRigidBody& BodyOf(PxRigidActor* Actor) {
    return Actor ? *static_cast<btRigidBody*>(Actor->Object) : btTypedConstraint::getFixedBody();
}

// The joint frame relative to Bullet's body frame (the centre of mass of a dynamic actor).
btTransform FrameInBody(PxRigidActor* Actor, const PxTransform& Frame, PxReal S) {
    if (!Actor) return ToBt(Frame, S);
    const btTransform Local = ToBt(Frame, S);
    if (Actor->Type == PxActorType::eRIGID_STATIC) return Local;
    return ToBt(Actor->CenterOfMass, S).inverse() * Local;
}

// Angles of a rotation in X-then-Y-then-Z order (about the rotated axes).
btVector3 EulerXYZ(const PxQuat& Rotation) {
    const btMatrix3x3 M(ToBt(Rotation));
    return btVector3(btAtan2(-M[1][2], M[2][2]), btAsin(btClamped(M[0][2], btScalar(-1), btScalar(1))), btAtan2(-M[0][1], M[0][0]));
}

// What an acceleration drive on one axis moves: the smaller mass (linear axes) or the smaller
// moment of inertia about the world axis Axis (angular axes, simulation units) of the joint's
// simulated actors; 1 when neither is simulated.
PxReal DriveInertia(const PxD6Joint& Joint, const btVector3* Axis) {
    PxReal Least = 0;
    for (PxRigidActor* Actor : Joint.Actors) {
        PxRigidDynamic* Dynamic = Actor ? Actor->isRigidDynamic() : nullptr;
        if (!Dynamic || (Dynamic->BodyFlags & PxRigidBodyFlag::eKINEMATIC)) continue;
        PxReal Value = Dynamic->Mass;
        if (Axis) {
            const btScalar Inverse = Axis->dot(Dynamic->Body()->getInvInertiaTensorWorld() * *Axis);
            if (Inverse <= 0) continue;
            Value = 1 / Inverse;
        }
        Least = Least > 0 ? std::min(Least, Value) : Value;
    }
    return Least > 0 ? Least : 1;
}
} // namespace

// A limit's spring must be finite and not negative.
static bool IsValidSoftness(const PxJointLimitParameters& Limit) {
    return PxIsFinite(Limit.stiffness) && PxIsFinite(Limit.damping) && Limit.stiffness >= 0 && Limit.damping >= 0;
}

PxD6Joint* PxD6JointCreate(PxPhysics& Physics, PxRigidActor* Actor0, const PxTransform& LocalFrame0, PxRigidActor* Actor1,
                           const PxTransform& LocalFrame1) {
    if (!Actor0 && !Actor1) {
        FW_PX_ERROR(eINVALID_PARAMETER, "PxD6JointCreate: at least one actor is needed");
        return nullptr;
    }
    if (!LocalFrame0.isValid() || !LocalFrame1.isValid()) {
        FW_PX_ERROR(eINVALID_PARAMETER, "PxD6JointCreate: a local frame is not a finite pose");
        return nullptr;
    }
    PxScene* Scene = Actor0 ? Actor0->Scene : Actor1->Scene;
    if (!Scene || (Actor0 && Actor0->Scene != Scene) || (Actor1 && Actor1->Scene != Scene)) {
        FW_PX_ERROR(eINVALID_OPERATION, "PxD6JointCreate: both actors must be in the same scene");
        return nullptr;
    }
    auto* Joint = new PxD6Joint();
    Joint->Physics = &Physics;
    Joint->Actors[0] = Actor0;
    Joint->Actors[1] = Actor1;
    Joint->Frames[0] = LocalFrame0;
    Joint->Frames[1] = LocalFrame1;
    Scene->AddJoint(*Joint);
    return Joint;
}

void PxScene::AddJoint(PxD6Joint& Joint) {
    Joint.Scene = this;
    Joints.push_back(&Joint);
    Joint.Rebuild();
}

void PxScene::RemoveJoint(PxD6Joint& Joint) {
    if (Joint.Constraint) World->World.removeConstraint(Joint.Constraint);
    delete Joint.Constraint;
    Joint.Constraint = nullptr;
    Joints.erase(std::find(Joints.begin(), Joints.end(), &Joint));
    Joint.Scene = nullptr;
}

PxD6Joint* PxScene::findJointOf(const PxRigidActor& Actor) const {
    for (PxD6Joint* Joint : Joints)
        if (Joint->Actors[0] == &Actor || Joint->Actors[1] == &Actor) return Joint;
    return nullptr;
}

PxD6Joint::~PxD6Joint() {
    if (Scene) Scene->RemoveJoint(*this);
    delete Feedback;
}

void PxD6Joint::release() { delete this; }

void PxD6Joint::Rebuild() {
    if (!Scene) return;
    btDiscreteDynamicsWorld& World = Scene->World->World;
    const bool bWasBroken = Constraint && !Constraint->isEnabled();
    if (Constraint) {
        World.removeConstraint(Constraint);
        delete Constraint;
    }
    const PxReal S = Physics->LengthScale;
    Constraint = new btGeneric6DofSpring2Constraint(BodyOf(Actors[0]), BodyOf(Actors[1]), FrameInBody(Actors[0], Frames[0], S),
                                                    FrameInBody(Actors[1], Frames[1], S), RO_XYZ);
    if (!Feedback) Feedback = new btJointFeedback();
    Constraint->setJointFeedback(Feedback);
    Constraint->enableFeedback(true);
    Constraint->setEnabled(!bWasBroken);
    ApplySettings();
    World.addConstraint(Constraint, (Flags & PxConstraintFlag::eCOLLISION_ENABLED) == 0);
    for (PxRigidActor* Actor : Actors)
        if (Actor && Actor->Type == PxActorType::eRIGID_DYNAMIC) Actor->Object->activate(true);
}

void PxD6Joint::ApplySettings() {
    if (!Constraint) return;
    const PxReal S = Physics->LengthScale;
    // Bullet's own range limit slows a body that merely approaches a limit, and stops it dead
    // wherever it is once it would cross the limit within the step. So each step the stand-in
    // decides itself: an axis that stays inside its range this step is left free, and one that
    // would reach or pass a limit is held at that limit, which stops it there.
    Constraint->calculateTransforms();
    const btRigidBody& A = Constraint->getRigidBodyA();
    const btRigidBody& B = Constraint->getRigidBodyB();
    const btTransform& FrameA = Constraint->getCalculatedTransformA();
    const btTransform& FrameB = Constraint->getCalculatedTransformB();
    const btVector3 PivotVelocity = B.getVelocityInLocalPoint(FrameB.getOrigin() - B.getCenterOfMassPosition()) -
                                    A.getVelocityInLocalPoint(FrameB.getOrigin() - A.getCenterOfMassPosition());
    const btVector3 Spin = A.getAngularVelocity() - B.getAngularVelocity();
    // Where each limited axis would be at the end of the step if nothing held it.
    const auto Next = [&](int Index) {
        const bool bLinear = Index < 3;
        const PxReal Position = bLinear ? Constraint->getRelativePivotPosition(Index) : Constraint->getAngle(Index - 3);
        const PxReal Rate = bLinear ? PivotVelocity.dot(FrameA.getBasis().getColumn(Index)) : Spin.dot(Constraint->getAxis(Index - 3));
        return Position + Rate * Scene->LastStep;
    };
    const auto Hold = [&](int Index, PxReal At) {
        Constraint->setParam(BT_CONSTRAINT_STOP_ERP, 1, Index);
        Constraint->setLimit(Index, At, At);
    };
    // A soft limit is no stop: once the joint is past it, a spring on that axis pulls it back to
    // the limit (in place of any drive there), and inside the range the axis is free.
    struct FSoftPull {
        bool bActive = false;
        PxReal At = 0;
        const PxJointLimitParameters* Limit = nullptr;
    };
    FSoftPull Soft[6];
    const auto PullBack = [&](int Index, PxReal At, const PxJointLimitParameters& Limit) {
        Soft[Index] = FSoftPull{true, At, &Limit};
        Constraint->setLimit(Index, 1, -1);
    };
    const auto Position = [&](int Index) {
        return Index < 3 ? PxReal(Constraint->getRelativePivotPosition(Index)) : PxReal(Constraint->getAngle(Index - 3));
    };
    const auto SetAxis = [&](int Index, PxD6Motion::Enum Motion, PxReal Lower, PxReal Upper, const PxJointLimitParameters& Limit) {
        if (Motion == PxD6Motion::eFREE) return Constraint->setLimit(Index, 1, -1);
        if (Motion == PxD6Motion::eLOCKED) return Constraint->setLimit(Index, 0, 0);
        if (Limit.isSoft()) {
            const PxReal Now = Position(Index);
            if (Now > Upper) return PullBack(Index, Upper, Limit);
            if (Now < Lower) return PullBack(Index, Lower, Limit);
            return Constraint->setLimit(Index, 1, -1);
        }
        const PxReal To = Next(Index);
        if (To >= Upper) Hold(Index, Upper);
        else if (To <= Lower) Hold(Index, Lower);
        else Constraint->setLimit(Index, 1, -1);
    };
    const PxReal Extent = LinearLimit.value * S;
    for (int Axis = 0; Axis < 3; ++Axis) SetAxis(Axis, Motions[Axis], -Extent, Extent, LinearLimit);
    // Bullet measures the rotation of actor 1's frame backwards (its angles of the inverse
    // rotation), so a twist of +a is an angle of -a there: the twist range is mirrored.
    SetAxis(3, Motions[PxD6Axis::eTWIST], -TwistLimit.upper, -TwistLimit.lower, TwistLimit);
    const PxReal SwingY = SwingLimit.yAngle, SwingZ = SwingLimit.zAngle;
    const bool bCone = Motions[PxD6Axis::eSWING1] == PxD6Motion::eLIMITED && Motions[PxD6Axis::eSWING2] == PxD6Motion::eLIMITED &&
                       SwingY > 1e-4f && SwingZ > 1e-4f;
    if (bCone) {
        // Both swings limited make an elliptical cone: a swing that would leave it is held where
        // its path crosses the rim (a soft cone pulls back to where it is outside the rim now).
        const bool bSoftCone = SwingLimit.isSoft();
        const PxReal Y = bSoftCone ? Position(4) : Next(4), Z = bSoftCone ? Position(5) : Next(5);
        const PxReal Reach = std::sqrt((Y / SwingY) * (Y / SwingY) + (Z / SwingZ) * (Z / SwingZ));
        if (Reach >= 1 && bSoftCone) {
            PullBack(4, Y / Reach, SwingLimit);
            PullBack(5, Z / Reach, SwingLimit);
        } else if (Reach >= 1) {
            Hold(4, Y / Reach);
            Hold(5, Z / Reach);
        } else {
            Constraint->setLimit(4, 1, -1);
            Constraint->setLimit(5, 1, -1);
        }
    } else {
        SetAxis(4, Motions[PxD6Axis::eSWING1], -SwingY, SwingY, SwingLimit);
        SetAxis(5, Motions[PxD6Axis::eSWING2], -SwingZ, SwingZ, SwingLimit);
    }
    // Drives: a spring towards the drive position plus a motor towards the drive velocity.
    const btVector3 Angles = EulerXYZ(DrivePose.q.getConjugate());
    const PxReal Targets[6] = {DrivePose.p.x * S, DrivePose.p.y * S, DrivePose.p.z * S, Angles.x(), Angles.y(), Angles.z()};
    const PxReal Velocities[6] = {DriveLinearVelocity.x * S, DriveLinearVelocity.y * S, DriveLinearVelocity.z * S,
                                  -DriveAngularVelocity.x, -DriveAngularVelocity.y, -DriveAngularVelocity.z};
    const PxD6JointDrive* AxisDrive[6] = {&Drives[PxD6Drive::eX], &Drives[PxD6Drive::eY], &Drives[PxD6Drive::eZ],
                                          &Drives[PxD6Drive::eTWIST], &Drives[PxD6Drive::eSWING], &Drives[PxD6Drive::eSWING]};
    const bool bSlerp = Drives[PxD6Drive::eSLERP].stiffness > 0 || Drives[PxD6Drive::eSLERP].damping > 0;
    const PxReal Mass = DriveInertia(*this, nullptr);
    for (int Index = 0; Index < 6; ++Index) {
        if (Soft[Index].bActive) {
            // Soft-limit springs act on force, not acceleration, in the drives' units.
            const PxReal Units = Index < 3 ? 1 : S * S;
            Constraint->enableSpring(Index, Soft[Index].Limit->stiffness > 0);
            Constraint->setStiffness(Index, Soft[Index].Limit->stiffness * Units, true);
            Constraint->setDamping(Index, Soft[Index].Limit->damping * Units, true);
            Constraint->setEquilibriumPoint(Index, Soft[Index].At);
            Constraint->enableMotor(Index, false);
            continue;
        }
        const PxD6JointDrive& Drive = (Index >= 3 && bSlerp) ? Drives[PxD6Drive::eSLERP] : *AxisDrive[Index];
        const bool bActive = Drive.stiffness > 0 || Drive.damping > 0;
        const btVector3 Axis = Index < 3 ? btVector3() : Constraint->getAxis(Index - 3);
        const PxReal Factor = !Drive.bAcceleration ? 1 : Index < 3 ? Mass : DriveInertia(*this, &Axis);
        // Linear stiffness and damping keep their values in simulation units (force and length
        // scale alike); rotational ones (torque per radian) scale with length squared, except
        // for acceleration drives, whose inertia is already in simulation units.
        const PxReal Units = Index < 3 || Drive.bAcceleration ? 1 : S * S;
        Constraint->enableSpring(Index, bActive && Drive.stiffness > 0);
        Constraint->setStiffness(Index, Drive.stiffness * Factor * Units, Drive.forceLimit >= PX_MAX_F32);
        Constraint->setDamping(Index, Drive.damping * Factor * Units, Drive.forceLimit >= PX_MAX_F32);
        Constraint->setEquilibriumPoint(Index, Targets[Index]);
        const bool bMotor = bActive && Drive.damping > 0 && Velocities[Index] != 0;
        Constraint->enableMotor(Index, bMotor);
        if (bMotor) {
            Constraint->setTargetVelocity(Index, Velocities[Index]);
            Constraint->setMaxMotorForce(Index, std::min(Drive.forceLimit, 1e30f) * (Index < 3 ? S : S * S));
        }
    }
    // Bullet breaks on the impulse of one solver row in one step.
    const PxReal Threshold = std::min(BreakForce * S, BreakTorque * S * S) * Scene->LastStep;
    Constraint->setBreakingImpulseThreshold(BreakForce >= PX_MAX_F32 && BreakTorque >= PX_MAX_F32 ? SIMD_INFINITY : Threshold);
}

void PxD6Joint::setLocalPose(PxJointActorIndex::Enum Index, const PxTransform& Pose) {
    if (FW_PX_REFUSE_NONFINITE(Pose.isValid(), "joint frame")) return;
    Frames[Index] = Pose;
    Rebuild();
}

void PxD6Joint::WakeActors() {
    if (!Scene) return;
    for (PxRigidActor* Actor : Actors) {
        PxRigidDynamic* Dynamic = Actor ? Actor->isRigidDynamic() : nullptr;
        if (Dynamic && !(Dynamic->BodyFlags & PxRigidBodyFlag::eKINEMATIC)) Dynamic->wakeUp();
    }
}

void PxD6Joint::setMotion(PxD6Axis::Enum Axis, PxD6Motion::Enum Motion) {
    Motions[Axis] = Motion;
    ApplySettings();
}

void PxD6Joint::setTwistLimit(const PxJointAngularLimitPair& Limit) {
    if (FW_PX_REFUSE_NONFINITE(PxIsFinite(Limit.lower) && PxIsFinite(Limit.upper) && Limit.lower <= Limit.upper && IsValidSoftness(Limit),
                               "twist limit"))
        return;
    TwistLimit = Limit;
    ApplySettings();
}

void PxD6Joint::setSwingLimit(const PxJointLimitCone& Limit) {
    if (FW_PX_REFUSE_NONFINITE(PxIsFinite(Limit.yAngle) && PxIsFinite(Limit.zAngle) && Limit.yAngle >= 0 && Limit.zAngle >= 0 &&
                                   IsValidSoftness(Limit),
                               "swing limit"))
        return;
    SwingLimit = Limit;
    ApplySettings();
}

void PxD6Joint::setLinearLimit(const PxJointLinearLimit& Limit) {
    if (FW_PX_REFUSE_NONFINITE(PxIsFinite(Limit.value) && Limit.value >= 0 && IsValidSoftness(Limit), "linear limit")) return;
    LinearLimit = Limit;
    ApplySettings();
}

void PxD6Joint::setDrive(PxD6Drive::Enum Index, const PxD6JointDrive& Drive) {
    if (FW_PX_REFUSE_NONFINITE(PxIsFinite(Drive.stiffness) && PxIsFinite(Drive.damping) && Drive.stiffness >= 0 && Drive.damping >= 0 &&
                                   Drive.forceLimit >= 0,
                               "drive"))
        return;
    Drives[Index] = Drive;
    ApplySettings();
}

void PxD6Joint::setDrivePosition(const PxTransform& Pose) {
    if (FW_PX_REFUSE_NONFINITE(Pose.isValid(), "drive position")) return;
    DrivePose = Pose;
    ApplySettings();
    WakeActors();
}

void PxD6Joint::setDriveVelocity(const PxVec3& Linear, const PxVec3& Angular) {
    if (FW_PX_REFUSE_NONFINITE(Linear.isFinite() && Angular.isFinite(), "drive velocity")) return;
    DriveLinearVelocity = Linear;
    DriveAngularVelocity = Angular;
    ApplySettings();
    WakeActors();
}

void PxD6Joint::setBreakForce(PxReal Force, PxReal Torque) {
    if (FW_PX_REFUSE_NONFINITE(!std::isnan(Force) && !std::isnan(Torque) && Force >= 0 && Torque >= 0, "break force")) return;
    BreakForce = std::min(Force, PX_MAX_F32);
    BreakTorque = std::min(Torque, PX_MAX_F32);
    ApplySettings();
}

void PxD6Joint::setConstraintFlag(PxConstraintFlag::Enum Flag, bool bValue) {
    const PxU32 Old = Flags;
    Flags = bValue ? (Flags | Flag) : (Flags & ~PxU32(Flag));
    if ((Old ^ Flags) & PxConstraintFlag::eCOLLISION_ENABLED) Rebuild();
}

void PxD6Joint::setConstraintFlags(PxU32 NewFlags) {
    const PxU32 Old = Flags;
    Flags = (NewFlags & ~PxU32(PxConstraintFlag::eBROKEN)) | (Old & PxConstraintFlag::eBROKEN);
    if ((Old ^ Flags) & PxConstraintFlag::eCOLLISION_ENABLED) Rebuild();
}

void PxD6Joint::setProjectionLinearTolerance(PxReal Tolerance) {
    if (FW_PX_REFUSE_NONFINITE(PxIsFinite(Tolerance) && Tolerance >= 0, "projection tolerance")) return;
    ProjectionLinear = Tolerance;
}

void PxD6Joint::setProjectionAngularTolerance(PxReal Tolerance) {
    if (FW_PX_REFUSE_NONFINITE(PxIsFinite(Tolerance) && Tolerance >= 0, "projection tolerance")) return;
    ProjectionAngular = Tolerance;
}

void PxD6Joint::getConstraintForce(PxVec3& Force, PxVec3& Torque) const {
    const PxReal S = Physics->LengthScale;
    Force = Feedback ? FromBt(Feedback->m_appliedForceBodyA, S) : PxVec3();
    Torque = Feedback ? FromBt(Feedback->m_appliedTorqueBodyA, S * S) : PxVec3();
}

// Rotation of actor 1's joint frame in actor 0's joint frame (a null actor is the world).
static PxQuat RelativeFrameRotation(const PxD6Joint& Joint) {
    PxQuat Frame[2];
    for (int Side = 0; Side < 2; ++Side) {
        const PxTransform ActorPose = Joint.Actors[Side] ? Joint.Actors[Side]->getGlobalPose() : PxTransform();
        Frame[Side] = ActorPose.transform(Joint.Frames[Side]).q;
    }
    PxQuat Relative = Frame[0].getConjugate() * Frame[1];
    // One of the two quaternions of a rotation: the one turning by at most half a turn.
    if (Relative.w < 0) Relative = PxQuat(-Relative.x, -Relative.y, -Relative.z, -Relative.w);
    return Relative;
}

// Relative = Swing * Twist, the twist about X.
static void SplitSwingTwist(const PxQuat& Relative, PxQuat& Swing, PxQuat& Twist) {
    const PxReal Length = std::sqrt(Relative.x * Relative.x + Relative.w * Relative.w);
    Twist = Length > 1e-6f ? PxQuat(Relative.x / Length, 0, 0, Relative.w / Length) : PxQuat();
    Swing = Relative * Twist.getConjugate();
}

PxReal PxD6Joint::getTwist() const {
    PxQuat Swing, Twist;
    SplitSwingTwist(RelativeFrameRotation(*this), Swing, Twist);
    return 2.0f * std::atan2(Twist.x, Twist.w);
}

PxReal PxD6Joint::getSwingYAngle() const {
    PxQuat Swing, Twist;
    SplitSwingTwist(RelativeFrameRotation(*this), Swing, Twist);
    return 2.0f * std::atan2(Swing.y, Swing.w);
}

PxReal PxD6Joint::getSwingZAngle() const {
    PxQuat Swing, Twist;
    SplitSwingTwist(RelativeFrameRotation(*this), Swing, Twist);
    return 2.0f * std::atan2(Swing.z, Swing.w);
}

} // namespace physx
