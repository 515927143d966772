#include "PxTestWorld.h"

using namespace physx;

// A box hangs from a fixed point by a joint whose twist is limited to +-0.3 rad and whose
// linear axes are locked; a strong spin must not take it past the limit.
TEST_F(PhysXScene, JointLimitsHold) {
    Scene->setGravity(PxVec3(0, 0, 0));
    PxRigidDynamic* Box = AddBox(PxVec3(0, 0, 500), 20);
    PxD6Joint* Joint = PxD6JointCreate(TestPhysics(), nullptr, PxTransform(PxVec3(0, 0, 500)), Box, PxTransform(PxVec3(0, 0, 0)));
    ASSERT_NE(Joint, nullptr);
    Joint->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLIMITED);
    Joint->setTwistLimit(PxJointAngularLimitPair(-0.3f, 0.3f));
    Box->setAngularVelocity(PxVec3(3, 0, 0));
    PxReal Widest = 0;
    for (int Index = 0; Index < 120; ++Index) {
        Step(1);
        const PxQuat Q = Box->getGlobalPose().q;
        Widest = std::max(Widest, std::fabs(2 * std::atan2(Q.x, Q.w)));
        EXPECT_NEAR(Box->getGlobalPose().p.z, 500.0f, 1.0f);
        EXPECT_NEAR(std::fabs(Q.y) + std::fabs(Q.z), 0.0f, 0.02f);  // swings locked
    }
    EXPECT_GT(Widest, 0.25f);
    EXPECT_LT(Widest, 0.36f);
}

TEST_F(PhysXScene, LinearDrivePullsTowardsItsTarget) {
    Scene->setGravity(PxVec3(0, 0, 0));
    PxRigidDynamic* Box = AddBox(PxVec3(0, 0, 0), 10);
    PxD6Joint* Joint = PxD6JointCreate(TestPhysics(), nullptr, PxTransform(PxVec3(0, 0, 0)), Box, PxTransform(PxVec3(0, 0, 0)));
    Joint->setMotion(PxD6Axis::eX, PxD6Motion::eFREE);
    Joint->setDrive(PxD6Drive::eX, PxD6JointDrive(50, 10, PX_MAX_F32, true));
    Joint->setDrivePosition(PxTransform(PxVec3(100, 0, 0)));
    Step(600);
    EXPECT_NEAR(Box->getGlobalPose().p.x, 100.0f, 3.0f);
    EXPECT_NEAR(Box->getGlobalPose().p.y, 0.0f, 0.5f);
}

TEST_F(PhysXScene, JointNeedsActorsInOneScene) {
    PxRigidDynamic* Loose = TestPhysics().createRigidDynamic(PxTransform());
    EXPECT_EQ(PxD6JointCreate(TestPhysics(), nullptr, PxTransform(), Loose, PxTransform()), nullptr);
    EXPECT_EQ(PxD6JointCreate(TestPhysics(), nullptr, PxTransform(), nullptr, PxTransform()), nullptr);
    Loose->release();
}
