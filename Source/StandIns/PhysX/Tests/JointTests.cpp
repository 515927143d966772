#include "PxTestWorld.h"

using namespace physx;

namespace {
// A rotation split into a twist about X followed by a swing (q = swing x twist), as angles.
struct FTwistSwing {
    PxReal Twist, Swing;
};
FTwistSwing SplitTwistSwing(const PxQuat& Q) {
    const PxReal Twist = 2 * std::atan2(Q.x, Q.w);
    const PxQuat Swing = Q * PxQuat(Twist, PxVec3(1, 0, 0)).getConjugate();
    return {Twist > 3.14159265f ? Twist - 6.2831853f : Twist, 2 * std::acos(std::min(1.0f, std::fabs(Swing.w)))};
}

bool PoseIsFinite(const PxTransform& Pose) { return Pose.p.isFinite() && Pose.q.isFinite(); }

struct FLimitCase {
    const char* Name;
    PxVec3 Spin;          // rad/s, in the joint frame (which is the world frame here)
    PxReal TwistLower, TwistUpper;
    bool bSwingCone;      // swings limited to a 0.4 rad cone, else locked
    PxReal ExpectTwist, ExpectSwing;  // where the body must come to rest
    PxReal Slack = 0.02f;             // the cone is kept per swing angle, so a diagonal is rougher
};

void PrintTo(const FLimitCase& Case, std::ostream* Out) { *Out << Case.Name; }

// A box in a scene without gravity, held at its centre to a fixed point by a joint whose axes
// all start locked.
class PhysXJoint : public PhysXScene {
protected:
    void HoldBox(const PxVec3& At, PxReal Half) {
        Scene->setGravity(PxVec3(0, 0, 0));
        Box = AddBox(At, Half);
        Joint = PxD6JointCreate(TestPhysics(), nullptr, PxTransform(At), Box, PxTransform(PxVec3(0, 0, 0)));
        ASSERT_NE(Joint, nullptr);
    }
    PxRigidDynamic* Box = nullptr;
    PxD6Joint* Joint = nullptr;
};

class JointLimit : public PhysXJoint, public ::testing::WithParamInterface<FLimitCase> {};
} // namespace

// A box held by its centre to a fixed point, linear axes locked, spun fast into its limits: it
// must stop at the limit (not short of it, not past it), stay there, and never reach a NaN pose.
TEST_P(JointLimit, FastSpinStopsAtTheLimit) {
    const FLimitCase& Case = GetParam();
    HoldBox(PxVec3(0, 0, 500), 20);
    Box->setMaxAngularVelocity(100);
    Joint->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLIMITED);
    Joint->setTwistLimit(PxJointAngularLimitPair(Case.TwistLower, Case.TwistUpper));
    if (Case.bSwingCone) {
        Joint->setMotion(PxD6Axis::eSWING1, PxD6Motion::eLIMITED);
        Joint->setMotion(PxD6Axis::eSWING2, PxD6Motion::eLIMITED);
        Joint->setSwingLimit(PxJointLimitCone(0.4f, 0.4f));
    }
    Box->setAngularVelocity(Case.Spin);
    FTwistSwing Widest{0, 0};
    for (int Index = 0; Index < 60; ++Index) {
        Step(1);
        const PxTransform Pose = Box->getGlobalPose();
        ASSERT_TRUE(PoseIsFinite(Pose)) << "step " << Index;
        ASSERT_TRUE(Box->getAngularVelocity().isFinite()) << "step " << Index;
        const FTwistSwing Now = SplitTwistSwing(Pose.q);
        Widest.Twist = std::fabs(Now.Twist) > std::fabs(Widest.Twist) ? Now.Twist : Widest.Twist;
        Widest.Swing = std::max(Widest.Swing, Now.Swing);
        EXPECT_NEAR(Pose.p.z, 500.0f, 1.0f);
    }
    const FTwistSwing End = SplitTwistSwing(Box->getGlobalPose().q);
    EXPECT_NEAR(End.Twist, Case.ExpectTwist, Case.Slack);
    EXPECT_NEAR(End.Swing, Case.ExpectSwing, Case.Slack);
    EXPECT_NEAR(Widest.Twist, Case.ExpectTwist, Case.Slack);  // never past the limit
    EXPECT_LT(Widest.Swing, Case.ExpectSwing + Case.Slack);
    EXPECT_LT(Box->getAngularVelocity().magnitude(), 0.2f);  // stopped, not bouncing
}

INSTANTIATE_TEST_SUITE_P(
    PhysXScene, JointLimit,
    ::testing::Values(FLimitCase{"TwistUp", PxVec3(20, 0, 0), -0.3f, 0.3f, false, 0.3f, 0},
                      FLimitCase{"TwistDown", PxVec3(-20, 0, 0), -0.3f, 0.3f, false, -0.3f, 0},
                      // An uneven range tells a mirrored limit from the right one.
                      FLimitCase{"UnevenTwistUp", PxVec3(20, 0, 0), -0.1f, 0.6f, false, 0.6f, 0},
                      FLimitCase{"UnevenTwistDown", PxVec3(-20, 0, 0), -0.1f, 0.6f, false, -0.1f, 0},
                      FLimitCase{"SlowTwistReachesTheLimit", PxVec3(3, 0, 0), -0.3f, 0.3f, false, 0.3f, 0},
                      FLimitCase{"SwingIntoCone", PxVec3(0, 20, 0), -0.3f, 0.3f, true, 0, 0.4f},
                      FLimitCase{"DiagonalSwingIntoCone", PxVec3(0, 14, -14), -0.3f, 0.3f, true, 0, 0.4f, 0.05f}),
    [](const ::testing::TestParamInfo<FLimitCase>& Info) { return std::string(Info.param.Name); });

// An angular drive turns the body to the drive position's twist, in its direction.
TEST_F(PhysXJoint, TwistDriveTurnsTowardsItsTarget) {
    HoldBox(PxVec3(0, 0, 0), 10);
    Joint->setMotion(PxD6Axis::eTWIST, PxD6Motion::eFREE);
    Joint->setDrive(PxD6Drive::eTWIST, PxD6JointDrive(200, 30, PX_MAX_F32, true));
    Joint->setDrivePosition(PxTransform(PxQuat(0.5f, PxVec3(1, 0, 0))));
    Step(300);
    EXPECT_NEAR(SplitTwistSwing(Box->getGlobalPose().q).Twist, 0.5f, 0.03f);
}

TEST_F(PhysXJoint, LinearDrivePullsTowardsItsTarget) {
    HoldBox(PxVec3(0, 0, 0), 10);
    Joint->setMotion(PxD6Axis::eX, PxD6Motion::eFREE);
    Joint->setDrive(PxD6Drive::eX, PxD6JointDrive(50, 10, PX_MAX_F32, true));
    Joint->setDrivePosition(PxTransform(PxVec3(100, 0, 0)));
    Step(600);
    EXPECT_NEAR(Box->getGlobalPose().p.x, 100.0f, 3.0f);
    EXPECT_NEAR(Box->getGlobalPose().p.y, 0.0f, 0.5f);
}

// A box thrown along a linearly limited axis stops at the limit.
TEST_F(PhysXJoint, FastLinearMotionStopsAtTheLinearLimit) {
    HoldBox(PxVec3(0, 0, 0), 10);
    Joint->setMotion(PxD6Axis::eX, PxD6Motion::eLIMITED);
    Joint->setLinearLimit(PxJointLinearLimit(50));
    Box->setLinearVelocity(PxVec3(6000, 0, 0));  // 100 cm a step
    PxReal Farthest = 0;
    for (int Index = 0; Index < 30; ++Index) {
        Step(1);
        ASSERT_TRUE(PoseIsFinite(Box->getGlobalPose()));
        Farthest = std::max(Farthest, Box->getGlobalPose().p.x);
    }
    EXPECT_NEAR(Box->getGlobalPose().p.x, 50.0f, 1.0f);
    EXPECT_LT(Farthest, 51.0f);
}

TEST_F(PhysXScene, JointNeedsActorsInOneScene) {
    PxRigidDynamic* Loose = TestPhysics().createRigidDynamic(PxTransform());
    EXPECT_EQ(PxD6JointCreate(TestPhysics(), nullptr, PxTransform(), Loose, PxTransform()), nullptr);
    EXPECT_EQ(PxD6JointCreate(TestPhysics(), nullptr, PxTransform(), nullptr, PxTransform()), nullptr);
    Loose->release();
}

// A hard linear limit stops a thrown box at the limit; a soft one lets it run past, then its
// spring brings it back to the limit and holds it there.
TEST_F(PhysXJoint, SoftLinearLimitOvershootsThenSpringsBackToTheLimit) {
    HoldBox(PxVec3(0, 0, 0), 10);
    Joint->setMotion(PxD6Axis::eX, PxD6Motion::eLIMITED);
    PxJointLinearLimit Limit(50);
    Limit.stiffness = Box->getMass() * 100;
    Limit.damping = Box->getMass() * 25;  // over-damped: it returns without crossing back
    Joint->setLinearLimit(Limit);
    Box->setLinearVelocity(PxVec3(600, 0, 0));
    PxReal Farthest = 0;
    for (int Index = 0; Index < 300; ++Index) {
        Step(1);
        ASSERT_TRUE(PoseIsFinite(Box->getGlobalPose()));
        Farthest = std::max(Farthest, Box->getGlobalPose().p.x);
    }
    EXPECT_GT(Farthest, 60.0f);
    EXPECT_NEAR(Box->getGlobalPose().p.x, 50.0f, 2.0f);
    EXPECT_LT(Box->getLinearVelocity().magnitude(), 5.0f);
}

// A soft twist limit is the same on a rotation: past the limit, a spring turns the body back.
TEST_F(PhysXJoint, SoftTwistLimitSpringsBackToTheLimit) {
    HoldBox(PxVec3(0, 0, 0), 10);
    Box->setMaxAngularVelocity(100);
    Joint->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLIMITED);
    PxJointAngularLimitPair Limit(-0.3f, 0.3f);
    const PxReal Inertia = Box->getMassSpaceInertiaTensor().x;
    Limit.stiffness = Inertia * 100;
    Limit.damping = Inertia * 25;
    Joint->setTwistLimit(Limit);
    Box->setAngularVelocity(PxVec3(6, 0, 0));
    PxReal Widest = 0;
    for (int Index = 0; Index < 300; ++Index) {
        Step(1);
        Widest = std::max(Widest, SplitTwistSwing(Box->getGlobalPose().q).Twist);
    }
    EXPECT_GT(Widest, 0.35f);
    EXPECT_NEAR(SplitTwistSwing(Box->getGlobalPose().q).Twist, 0.3f, 0.03f);
}

TEST_F(PhysXJoint, LimitsAndFlagsReadBackAndRefuseBadSprings) {
    HoldBox(PxVec3(0, 0, 0), 10);
    PxJointLimitCone Cone(0.5f, 0.25f, 0.01f);
    Cone.stiffness = 10;
    Joint->setSwingLimit(Cone);
    EXPECT_EQ(Joint->getSwingLimit().zAngle, 0.25f);
    EXPECT_EQ(Joint->getSwingLimit().contactDistance, 0.01f);
    EXPECT_TRUE(Joint->getSwingLimit().isSoft());
    PxJointLinearLimit Bad(5);
    Bad.damping = -1;
    Joint->setLinearLimit(Bad);
    EXPECT_EQ(Joint->getLinearLimit().value, 0.0f);  // refused, the old limit stays
    // The broken flag belongs to the simulation: replacing the flags neither sets nor clears it.
    Joint->setConstraintFlags(PxConstraintFlag::eBROKEN | PxConstraintFlag::ePROJECTION);
    EXPECT_EQ(Joint->getConstraintFlags(), PxU32(PxConstraintFlag::ePROJECTION));
    Joint->setProjectionLinearTolerance(0.5f);
    Joint->setProjectionAngularTolerance(0.1f);
    EXPECT_EQ(Joint->getProjectionLinearTolerance(), 0.5f);
    EXPECT_EQ(Joint->getProjectionAngularTolerance(), 0.1f);
}

// A body resting at its drive target wakes and follows when the target moves.
TEST_F(PhysXJoint, NewDriveTargetWakesARestingBody) {
    HoldBox(PxVec3(0, 0, 0), 10);
    Joint->setMotion(PxD6Axis::eX, PxD6Motion::eFREE);
    Joint->setDrive(PxD6Drive::eX, PxD6JointDrive(50, 15, PX_MAX_F32, true));
    Box->putToSleep();
    Joint->setDrivePosition(PxTransform(PxVec3(40, 0, 0)));
    EXPECT_FALSE(Box->isSleeping());
    Step(300);
    EXPECT_NEAR(Box->getGlobalPose().p.x, 40.0f, 2.0f);
}
