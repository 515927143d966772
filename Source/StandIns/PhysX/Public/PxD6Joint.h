// Physics-engine stand-in: six-axis joints between two actors (or an actor and the world).
// Each axis is free, limited or locked; drives pull the joint towards a target pose and
// velocity. Angles are radians, angular velocities radians per second. Joints in a scene are
// changed under its write lock.
#pragma once

#include "PxPhysics.h"

class btGeneric6DofSpring2Constraint;
struct btJointFeedback;

namespace physx {

class PxScene;

struct PxD6Axis {
    enum Enum : PxU32 { eX = 0, eY = 1, eZ = 2, eTWIST = 3, eSWING1 = 4, eSWING2 = 5, eCOUNT = 6 };
};

struct PxD6Motion {
    enum Enum : PxU32 { eLOCKED = 0, eLIMITED = 1, eFREE = 2 };
};

struct PxD6Drive {
    // eSWING drives both swing axes, eSLERP all three rotations.
    enum Enum : PxU32 { eX = 0, eY = 1, eZ = 2, eSWING = 3, eTWIST = 4, eSLERP = 5, eCOUNT = 6 };
};

struct PxD6JointDrive {
    PxReal stiffness = 0;
    PxReal damping = 0;
    PxReal forceLimit = PX_MAX_F32;
    bool bAcceleration = false;  // stiffness and damping act on acceleration, whatever the mass
    PxD6JointDrive() = default;
    PxD6JointDrive(PxReal Stiffness, PxReal Damping, PxReal ForceLimit, bool bIsAcceleration = false)
        : stiffness(Stiffness), damping(Damping), forceLimit(ForceLimit), bAcceleration(bIsAcceleration) {}
};

// What every limit shares. A limit with stiffness or damping above 0 is soft: past it a spring
// (force per unit of distance or radian, and per unit of speed) pulls the joint back, instead of
// a hard stop. contactDistance, restitution and bounceThreshold are kept for the caller; the
// stand-in's hard stops neither bounce nor act early.
struct PxJointLimitParameters {
    PxReal restitution = 0;
    PxReal bounceThreshold = 0;
    PxReal stiffness = 0;
    PxReal damping = 0;
    PxReal contactDistance = 0;
    bool isSoft() const { return stiffness > 0 || damping > 0; }
};

// Twist limit (about the joint frame's X axis), in radians, Lower <= Upper.
struct PxJointAngularLimitPair : PxJointLimitParameters {
    PxReal lower = 0, upper = 0;
    PxJointAngularLimitPair(PxReal Lower, PxReal Upper, PxReal ContactDistance = 0) : lower(Lower), upper(Upper) {
        contactDistance = ContactDistance;
    }
};

// Swing cone: half-angles about the frame's Y and Z axes (each below pi/2).
struct PxJointLimitCone : PxJointLimitParameters {
    PxReal yAngle = 0, zAngle = 0;
    PxJointLimitCone(PxReal Y, PxReal Z, PxReal ContactDistance = 0) : yAngle(Y), zAngle(Z) { contactDistance = ContactDistance; }
};

// Distance limit of every limited linear axis: -value..value.
struct PxJointLinearLimit : PxJointLimitParameters {
    PxReal value = 0;
    explicit PxJointLinearLimit(PxReal Value, PxReal ContactDistance = 0) : value(Value) { contactDistance = ContactDistance; }
};

struct PxConstraintFlag {
    // Projection pulls the named actor back onto the joint after a step when it drifted beyond
    // the projection tolerances.
    enum Enum : PxU32 { eBROKEN = 0x1, ePROJECT_TO_ACTOR0 = 0x2, ePROJECT_TO_ACTOR1 = 0x4, ePROJECTION = 0x6, eCOLLISION_ENABLED = 0x8 };
};

struct PxJointActorIndex {
    enum Enum : PxU32 { eACTOR0 = 0, eACTOR1 = 1 };
};

class PxD6Joint {
public:
    ~PxD6Joint();
    void release();
    void getActors(PxRigidActor*& Actor0, PxRigidActor*& Actor1) const { Actor0 = Actors[0]; Actor1 = Actors[1]; }
    // Frame of the joint relative to each actor (relative to the world for a null actor).
    void setLocalPose(PxJointActorIndex::Enum Index, const PxTransform& Pose);
    PxTransform getLocalPose(PxJointActorIndex::Enum Index) const { return Frames[Index]; }
    void setMotion(PxD6Axis::Enum Axis, PxD6Motion::Enum Motion);
    PxD6Motion::Enum getMotion(PxD6Axis::Enum Axis) const { return Motions[Axis]; }
    void setTwistLimit(const PxJointAngularLimitPair& Limit);
    PxJointAngularLimitPair getTwistLimit() const { return TwistLimit; }
    void setSwingLimit(const PxJointLimitCone& Limit);
    PxJointLimitCone getSwingLimit() const { return SwingLimit; }
    void setLinearLimit(const PxJointLinearLimit& Limit);
    PxJointLinearLimit getLinearLimit() const { return LinearLimit; }
    void setDrive(PxD6Drive::Enum Index, const PxD6JointDrive& Drive);
    PxD6JointDrive getDrive(PxD6Drive::Enum Index) const { return Drives[Index]; }
    // Target of the drives: pose of actor 1's frame in actor 0's frame, and its velocities.
    // Setting one wakes the joint's simulated actors, so a resting body follows a new target.
    void setDrivePosition(const PxTransform& Pose);
    PxTransform getDrivePosition() const { return DrivePose; }
    void setDriveVelocity(const PxVec3& Linear, const PxVec3& Angular);
    void getDriveVelocity(PxVec3& Linear, PxVec3& Angular) const { Linear = DriveLinearVelocity; Angular = DriveAngularVelocity; }
    // The joint breaks (and is reported through onConstraintBreak) when the force or torque it
    // needs exceeds these; PX_MAX_F32 never breaks.
    void setBreakForce(PxReal Force, PxReal Torque);
    void getBreakForce(PxReal& Force, PxReal& Torque) const { Force = BreakForce; Torque = BreakTorque; }
    void setConstraintFlag(PxConstraintFlag::Enum Flag, bool bValue);
    // Replaces every flag but eBROKEN, which only the simulation sets.
    void setConstraintFlags(PxU32 NewFlags);
    PxU32 getConstraintFlags() const { return Flags; }
    // Distance (caller units) and angle (radians) of drift beyond which projection acts.
    void setProjectionLinearTolerance(PxReal Tolerance);
    PxReal getProjectionLinearTolerance() const { return ProjectionLinear; }
    void setProjectionAngularTolerance(PxReal Tolerance);
    PxReal getProjectionAngularTolerance() const { return ProjectionAngular; }
    // Force and torque the joint applied to actor 0 in the last step.
    void getConstraintForce(PxVec3& Force, PxVec3& Torque) const;
    // Angles (radians) of actor 1's frame relative to actor 0's, split into the twist about the
    // frame's X axis and the swing that follows it, measured about Y and about Z.
    PxReal getTwist() const;
    PxReal getSwingYAngle() const;
    PxReal getSwingZAngle() const;
    PxScene* getScene() const { return Scene; }
    void* userData = nullptr;

    // Stand-in internals.
    PxPhysics* Physics = nullptr;
    PxScene* Scene = nullptr;
    PxRigidActor* Actors[2] = {nullptr, nullptr};
    PxTransform Frames[2];
    PxD6Motion::Enum Motions[PxD6Axis::eCOUNT] = {};
    PxJointAngularLimitPair TwistLimit{0, 0};
    PxJointLimitCone SwingLimit{0, 0};
    PxJointLinearLimit LinearLimit{0};
    PxReal ProjectionLinear = 1e10f, ProjectionAngular = 3.1415927f;
    PxD6JointDrive Drives[PxD6Drive::eCOUNT];
    PxTransform DrivePose;
    PxVec3 DriveLinearVelocity, DriveAngularVelocity;
    PxReal BreakForce = PX_MAX_F32, BreakTorque = PX_MAX_F32;
    PxU32 Flags = 0;
    btGeneric6DofSpring2Constraint* Constraint = nullptr;
    btJointFeedback* Feedback = nullptr;
    // Builds or refreshes the Bullet constraint from the settings above (in a scene only).
    void Rebuild();
    void ApplySettings();
    void WakeActors();
};

// Null (with an error) when both actors are null, an actor is not in the same scene as the
// other, or a frame is not a valid pose. The joint joins the actors' scene.
PxD6Joint* PxD6JointCreate(PxPhysics& Physics, PxRigidActor* Actor0, const PxTransform& LocalFrame0,
                           PxRigidActor* Actor1, const PxTransform& LocalFrame1);

} // namespace physx
