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

// Angles of a rotation in the constraint's X-then-Y-then-Z order.
btVector3 EulerXYZ(const PxQuat& Rotation) {
    const btMatrix3x3 M(ToBt(Rotation));
    return btVector3(btAtan2(-M[1][2], M[2][2]), btAsin(btClamped(M[0][2], btScalar(-1), btScalar(1))), btAtan2(-M[0][1], M[0][0]));
}

PxReal DriveMass(const PxD6Joint& Joint) {
    PxReal Mass = 0;
    for (PxRigidActor* Actor : Joint.Actors)
        if (PxRigidDynamic* Dynamic = Actor ? Actor->isRigidDynamic() : nullptr)
            if (!(Dynamic->BodyFlags & PxRigidBodyFlag::eKINEMATIC)) Mass = Mass > 0 ? std::min(Mass, Dynamic->Mass) : Dynamic->Mass;
    return Mass > 0 ? Mass : 1;
}
} // namespace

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
    for (int Axis = 0; Axis < 3; ++Axis) {
        switch (Motions[Axis]) {
        case PxD6Motion::eLOCKED: Constraint->setLimit(Axis, 0, 0); break;
        case PxD6Motion::eLIMITED: Constraint->setLimit(Axis, -LinearExtent * S, LinearExtent * S); break;
        case PxD6Motion::eFREE: Constraint->setLimit(Axis, 1, -1); break;
        }
    }
    const PxReal Lower[3] = {TwistLower, -SwingY, -SwingZ}, Upper[3] = {TwistUpper, SwingY, SwingZ};
    for (int Angle = 0; Angle < 3; ++Angle) {
        switch (Motions[PxD6Axis::eTWIST + Angle]) {
        case PxD6Motion::eLOCKED: Constraint->setLimit(3 + Angle, 0, 0); break;
        case PxD6Motion::eLIMITED: Constraint->setLimit(3 + Angle, Lower[Angle], Upper[Angle]); break;
        case PxD6Motion::eFREE: Constraint->setLimit(3 + Angle, 1, -1); break;
        }
    }
    // Drives: a spring towards the drive position plus a motor towards the drive velocity.
    const btVector3 Angles = EulerXYZ(DrivePose.q);
    const PxReal Targets[6] = {DrivePose.p.x * S, DrivePose.p.y * S, DrivePose.p.z * S, Angles.x(), Angles.y(), Angles.z()};
    const PxReal Velocities[6] = {DriveLinearVelocity.x * S, DriveLinearVelocity.y * S, DriveLinearVelocity.z * S,
                                  DriveAngularVelocity.x, DriveAngularVelocity.y, DriveAngularVelocity.z};
    const PxD6JointDrive* AxisDrive[6] = {&Drives[PxD6Drive::eX], &Drives[PxD6Drive::eY], &Drives[PxD6Drive::eZ],
                                          &Drives[PxD6Drive::eTWIST], &Drives[PxD6Drive::eSWING], &Drives[PxD6Drive::eSWING]};
    const bool bSlerp = Drives[PxD6Drive::eSLERP].stiffness > 0 || Drives[PxD6Drive::eSLERP].damping > 0;
    const PxReal Mass = DriveMass(*this);
    for (int Index = 0; Index < 6; ++Index) {
        const PxD6JointDrive& Drive = (Index >= 3 && bSlerp) ? Drives[PxD6Drive::eSLERP] : *AxisDrive[Index];
        const bool bActive = Drive.stiffness > 0 || Drive.damping > 0;
        const PxReal Factor = Drive.bAcceleration ? Mass : 1;
        // Linear stiffness and damping keep their values in simulation units (force and length
        // scale alike); rotational ones (torque per radian) scale with length squared.
        const PxReal Units = Index < 3 ? 1 : S * S;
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

void PxD6Joint::setMotion(PxD6Axis::Enum Axis, PxD6Motion::Enum Motion) {
    Motions[Axis] = Motion;
    ApplySettings();
}

void PxD6Joint::setTwistLimit(const PxJointAngularLimitPair& Limit) {
    if (FW_PX_REFUSE_NONFINITE(PxIsFinite(Limit.lower) && PxIsFinite(Limit.upper) && Limit.lower <= Limit.upper, "twist limit")) return;
    TwistLower = Limit.lower;
    TwistUpper = Limit.upper;
    ApplySettings();
}

void PxD6Joint::setSwingLimit(const PxJointLimitCone& Limit) {
    if (FW_PX_REFUSE_NONFINITE(PxIsFinite(Limit.yAngle) && PxIsFinite(Limit.zAngle) && Limit.yAngle >= 0 && Limit.zAngle >= 0,
                               "swing limit"))
        return;
    SwingY = Limit.yAngle;
    SwingZ = Limit.zAngle;
    ApplySettings();
}

void PxD6Joint::setLinearLimit(const PxJointLinearLimit& Limit) {
    if (FW_PX_REFUSE_NONFINITE(PxIsFinite(Limit.value) && Limit.value >= 0, "linear limit")) return;
    LinearExtent = Limit.value;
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
}

void PxD6Joint::setDriveVelocity(const PxVec3& Linear, const PxVec3& Angular) {
    if (FW_PX_REFUSE_NONFINITE(Linear.isFinite() && Angular.isFinite(), "drive velocity")) return;
    DriveLinearVelocity = Linear;
    DriveAngularVelocity = Angular;
    ApplySettings();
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

void PxD6Joint::getConstraintForce(PxVec3& Force, PxVec3& Torque) const {
    const PxReal S = Physics->LengthScale;
    Force = Feedback ? FromBt(Feedback->m_appliedForceBodyA, S) : PxVec3();
    Torque = Feedback ? FromBt(Feedback->m_appliedTorqueBodyA, S * S) : PxVec3();
}

} // namespace physx
