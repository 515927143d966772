// Joints between real bodies in a real scene: what the description makes of the joint, limits
// that hold, drives that pull, joints that break and tell their owner, and what setters do to a
// broken joint.
#include "ConstraintTestScene.h"

#include "Components/ActorComponent.h"
#include "Physics/ConstraintInstance.h"
#include "PxD6Joint.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectInitializer.h"

#include <cmath>

namespace {

// An owner that notes the breaks it hears of.
class UConstraintBreakProbe : public UActorComponent, public IConstraintBrokenListener {
    DECLARE_OBJECT_CLASS(UConstraintBreakProbe, UActorComponent)
public:
    explicit UConstraintBreakProbe(const FObjectInitializer& Initializer) : UActorComponent(Initializer) {}
    void OnConstraintBrokenByPhysics(int32 ConstraintIndex) override { Heard.push_back(ConstraintIndex); }
    std::vector<int32> Heard;
};

} // namespace

IMPLEMENT_OBJECT_CLASS(UConstraintBreakProbe, u"/Script/EngineTests", CLF_None) {}

namespace {

class ConstraintInstanceTest : public ConstraintTestScene {
protected:
    void TearDown() override {
        Constraint.ReleaseJoint();
        ConstraintTestScene::TearDown();
    }
    // Body joined to the world at WorldPivot; every axis as the description says.
    void JoinToWorld(FBodyInstance& Body, const FVector& WorldPivot, UObject* Owner = nullptr) {
        Constraint.Pos1 = WorldPivot - PositionOf(Body);
        Constraint.Pos2 = WorldPivot;
        Constraint.InitConstraint(Owner, &Body, nullptr, 1.0f);
        ASSERT_TRUE(Constraint.HasJoint());
    }
    FConstraintInstance Constraint;
};

// How the description's axes, motions and angles land on the joint's.
TEST_F(ConstraintInstanceTest, DescriptionMapsOntoTheJointsAxesAndLimits) {
    FBodyInstance& Box = MakeBox(FVector(0, 0, 500), true, false);
    struct FCase {
        const char* Name;
        float LinearSize;
        physx::PxD6Motion::Enum ExpectX;
        float ExpectExtent;
        float Swing1, Swing2;           // degrees
        float ExpectConeY, ExpectConeZ;  // degrees
    };
    for (const FCase& Case : {FCase{"narrow linear limit locks", 0.05f, physx::PxD6Motion::eLOCKED, 0.1f, 30, 60, 60, 30},
                              FCase{"0.1 stays limited", 0.1f, physx::PxD6Motion::eLIMITED, 0.1f, 0, 180, 179.9999f, 0.0001f},
                              FCase{"wide limit", 25.0f, physx::PxD6Motion::eLIMITED, 25.0f, 10, 20, 20, 10}}) {
        Constraint.LinearXMotion = LCM_Limited;
        Constraint.LinearLimitSize = Case.LinearSize;
        Constraint.AngularSwing1Motion = ACM_Limited;
        Constraint.AngularSwing2Motion = ACM_Locked;
        Constraint.Swing1LimitAngle = Case.Swing1;
        Constraint.Swing2LimitAngle = Case.Swing2;
        JoinToWorld(Box, PositionOf(Box));
        physx::PxD6Joint& Joint = *Constraint.ConstraintData;
        EXPECT_EQ(Joint.getMotion(physx::PxD6Axis::eX), Case.ExpectX) << Case.Name;
        EXPECT_EQ(Joint.getMotion(physx::PxD6Axis::eY), physx::PxD6Motion::eLOCKED) << Case.Name;
        EXPECT_FLOAT_EQ(Joint.getLinearLimit().value, Case.ExpectExtent) << Case.Name;
        // Swing 1 turns about the joint's Z axis (its swing-2 axis), swing 2 about Y.
        EXPECT_EQ(Joint.getMotion(physx::PxD6Axis::eSWING2), physx::PxD6Motion::eLIMITED) << Case.Name;
        EXPECT_EQ(Joint.getMotion(physx::PxD6Axis::eSWING1), physx::PxD6Motion::eLOCKED) << Case.Name;
        EXPECT_NEAR(Joint.getSwingLimit().yAngle, Case.ExpectConeY * 0.017453292f, 1e-5f) << Case.Name;
        EXPECT_NEAR(Joint.getSwingLimit().zAngle, Case.ExpectConeZ * 0.017453292f, 1e-7f) << Case.Name;
        EXPECT_EQ(Joint.getMotion(physx::PxD6Axis::eTWIST), physx::PxD6Motion::eFREE) << Case.Name;
        Constraint.ReleaseJoint();
    }
}

// Soft limits scale with the bodies' mean mass and the console multipliers; hard ones have no
// spring. Collision between the two bodies follows the switch.
TEST_F(ConstraintInstanceTest, SoftLimitsScaleWithMeanMassAndCollisionFollowsTheSwitch) {
    FBodyInstance& Box = MakeBox(FVector(0, 0, 500), true, false);
    FBodyInstance& Other = MakeBox(FVector(200, 0, 500), true, false);
    Constraint.AngularTwistMotion = ACM_Limited;
    Constraint.bTwistLimitSoft = true;
    Constraint.TwistLimitStiffness = 2.0f;
    Constraint.TwistLimitDamping = 3.0f;
    Constraint.AngularSwing1Motion = ACM_Limited;
    Constraint.bSwingLimitSoft = false;
    Constraint.bDisableCollision = true;
    Constraint.InitConstraint(nullptr, &Box, &Other, 1.0f);
    ASSERT_TRUE(Constraint.HasJoint());
    const float Mass = Box.GetMass();
    EXPECT_FLOAT_EQ(Constraint.AverageMass, Mass);
    physx::PxD6Joint& Joint = *Constraint.ConstraintData;
    EXPECT_FLOAT_EQ(Joint.getTwistLimit().stiffness, Mass * 2.0f * 100000.0f);
    EXPECT_FLOAT_EQ(Joint.getTwistLimit().damping, Mass * 3.0f * 100000.0f);
    EXPECT_FLOAT_EQ(Joint.getTwistLimit().upper, 45.0f * 0.017453292f);
    EXPECT_FALSE(Joint.getSwingLimit().isSoft());
    EXPECT_FALSE(Joint.getConstraintFlags() & physx::PxConstraintFlag::eCOLLISION_ENABLED);
    Constraint.SetDisableCollision(false);
    EXPECT_TRUE(Joint.getConstraintFlags() & physx::PxConstraintFlag::eCOLLISION_ENABLED);
}

// A box hangs off a horizontal hinge 100 units from its centre: free, gravity swings it straight
// down; with a 30 degree twist limit it stops 30 degrees below the horizontal.
TEST_F(ConstraintInstanceTest, HingeLimitHoldsTheSwingingBox) {
    for (const bool bLimited : {false, true}) {
        const FVector Pivot(bLimited ? 1000 : 0, 0, 500);  // apart, so the boxes never meet
        FBodyInstance& Box = MakeBox(Pivot + FVector(0, 100, 0));
        Constraint.AngularSwing1Motion = ACM_Locked;
        Constraint.AngularSwing2Motion = ACM_Locked;
        Constraint.AngularTwistMotion = bLimited ? ACM_Limited : ACM_Free;
        Constraint.TwistLimitAngle = 30.0f;
        Constraint.bTwistLimitSoft = false;
        JoinToWorld(Box, Pivot);
        StepFrames(240);
        const FVector Arm = PositionOf(Box) - Pivot;
        EXPECT_NEAR(Arm.Size(), 100.0f, 2.0f) << "the pivot holds";
        EXPECT_NEAR(Arm.X, 0.0f, 1.0f);
        const float Below = std::atan2(-Arm.Z, Arm.Y) / 0.017453292f;
        if (bLimited) EXPECT_NEAR(Below, 30.0f, 3.0f);
        else EXPECT_GT(Below, 60.0f);  // still swinging through the bottom
        Constraint.ReleaseJoint();
    }
}

// A linear position drive pulls a weightless box to its target along X; the other axes stay
// locked. Changing the target moves it on. A position drive has no damping of its own (that is
// the velocity drive's), so the body's damping settles it.
TEST_F(ConstraintInstanceTest, LinearDrivePullsTowardItsTarget) {
    FBodyInstance& Box = MakeBox(FVector(0, 0, 500), true, false);
    Box.LinearDamping = 15.0f;
    Box.ApplyDamping();
    Constraint.LinearXMotion = LCM_Free;
    JoinToWorld(Box, PositionOf(Box));
    Constraint.SetLinearPositionDrive(true, false, false);
    Constraint.SetLinearDriveParams(100.0f, 20.0f, 0.0f);
    Constraint.SetLinearPositionTarget(FVector(150, 0, 0));
    EXPECT_EQ(Constraint.ConstraintData->getDrive(physx::PxD6Drive::eX).stiffness, 100.0f);
    EXPECT_EQ(Constraint.ConstraintData->getDrive(physx::PxD6Drive::eY).stiffness, 0.0f);
    StepFrames(300);
    EXPECT_NEAR(PositionOf(Box).X, 150.0f, 3.0f);
    EXPECT_NEAR(PositionOf(Box).Z, 500.0f, 1.0f);
    Constraint.SetLinearPositionTarget(FVector(-50, 0, 0));
    StepFrames(300);
    EXPECT_NEAR(PositionOf(Box).X, -50.0f, 3.0f);
}

// A box held up by a breakable joint: under a threshold below its weight the joint breaks, the
// owner hears of it once with the constraint's index, and the box falls; above its weight it
// holds and nothing is heard.
TEST_F(ConstraintInstanceTest, JointBreaksOverItsThresholdAndTellsItsOwner) {
    for (const float Threshold : {100.0f, 1e9f}) {
        FBodyInstance& Box = MakeBox(FVector(Threshold < 1000.0f ? 0 : 1000, 0, 500));
        auto* Owner = NewObject<UConstraintBreakProbe>(GetTransientPackageObject());
        Constraint.ConstraintIndex = 7;
        Constraint.bLinearBreakable = true;
        Constraint.LinearBreakThreshold = Threshold;
        JoinToWorld(Box, PositionOf(Box), Owner);
        StepFrames(30);
        const bool bBreaks = Threshold < Box.GetMass() * 980.0f;
        EXPECT_EQ(Constraint.IsBroken(), bBreaks) << Threshold;
        EXPECT_EQ(Owner->Heard, bBreaks ? std::vector<int32>{7} : std::vector<int32>{}) << Threshold;
        EXPECT_EQ(PositionOf(Box).Z < 450.0f, bBreaks) << Threshold;
        Constraint.ReleaseJoint();
    }
}

// Setters on a broken joint store the description and leave the joint alone; the two angular
// drive switches do not even store.
TEST_F(ConstraintInstanceTest, SettersOnABrokenJointOnlyStore) {
    FBodyInstance& Box = MakeBox(FVector(0, 0, 500));
    Constraint.bLinearBreakable = true;
    Constraint.LinearBreakThreshold = 1.0f;
    JoinToWorld(Box, PositionOf(Box));
    StepFrames(5);
    ASSERT_TRUE(Constraint.IsBroken());
    Constraint.SetLinearXLimit(LCM_Free, 12.0f);
    EXPECT_EQ(Constraint.LinearXMotion, LCM_Free);
    EXPECT_EQ(Constraint.LinearLimitSize, 12.0f);
    EXPECT_EQ(Constraint.ConstraintData->getMotion(physx::PxD6Axis::eX), physx::PxD6Motion::eLOCKED);
    Constraint.SetAngularVelocityDrive(true, true);
    Constraint.SetAngularOrientationDrive(true, true);
    EXPECT_FALSE(Constraint.bAngularVelocityDrive);
    EXPECT_FALSE(Constraint.bAngularOrientationDrive);
    FVector Force, Torque;
    Constraint.GetConstraintForce(Force, Torque);
    EXPECT_EQ(Force, FVector(0, 0, 0));
}

// In SLERP mode a velocity drive damps the whole rotation only when both parts are enabled,
// but the switch is stored either way; twist-and-swing drives each part on its own.
TEST_F(ConstraintInstanceTest, AngularDriveSwitchesFollowTheDriveMode) {
    FBodyInstance& Box = MakeBox(FVector(0, 0, 500), true, false);
    JoinToWorld(Box, PositionOf(Box));
    physx::PxD6Joint& Joint = *Constraint.ConstraintData;
    Constraint.SetAngularVelocityDrive(true, false);
    EXPECT_TRUE(Constraint.bAngularVelocityDrive);
    EXPECT_EQ(Joint.getDrive(physx::PxD6Drive::eSLERP).damping, 0.0f);
    Constraint.SetAngularVelocityDrive(true, true);
    EXPECT_EQ(Joint.getDrive(physx::PxD6Drive::eSLERP).damping, Constraint.AngularDriveDamping);
    Constraint.AngularDriveMode = EAngularDriveMode::TwistAndSwing;
    Constraint.SetAngularOrientationDrive(false, true);
    EXPECT_EQ(Joint.getDrive(physx::PxD6Drive::eTWIST).stiffness, Constraint.AngularDriveSpring);
    EXPECT_EQ(Joint.getDrive(physx::PxD6Drive::eSWING).stiffness, 0.0f);
    EXPECT_EQ(Joint.getDrive(physx::PxD6Drive::eSLERP).stiffness, 0.0f);
}

// Making a joint wakes its bodies; a body that slept before stays asleep, an awake one stays
// awake.
TEST_F(ConstraintInstanceTest, MakingTheJointKeepsSleepingBodiesAsleep) {
    for (const bool bAsleep : {true, false}) {
        FBodyInstance& Box = MakeBox(FVector(bAsleep ? 0 : 1000, 0, 500), true, false);
        if (bAsleep) Box.PutToSleep();
        JoinToWorld(Box, PositionOf(Box));
        EXPECT_EQ(Box.IsAwake(), !bAsleep);
        Constraint.ReleaseJoint();
    }
}

// Constraining to the world needs one rigid body; two missing bodies or two static ones make no
// joint, and neither do bodies in different scenes.
TEST_F(ConstraintInstanceTest, NoJointWithoutARigidBodyOrAcrossScenes) {
    FBodyInstance& Static = MakeBox(FVector(0, 0, 0), false);
    FBodyInstance& Static2 = MakeBox(FVector(100, 0, 0), false);
    Constraint.InitConstraint(nullptr, nullptr, nullptr, 1.0f);
    EXPECT_FALSE(Constraint.HasJoint());
    Constraint.InitConstraint(nullptr, &Static, &Static2, 1.0f);
    EXPECT_FALSE(Constraint.HasJoint());
    FBodyInstance& Box = MakeBox(FVector(0, 0, 300));
    Constraint.InitConstraint(nullptr, &Box, &Static, 1.0f);
    EXPECT_TRUE(Constraint.HasJoint());
    Constraint.ReleaseJoint();

    FPhysScene OtherScene;
    FBodyInstance Elsewhere;
    FBodyOwnerFacts Movable;
    Movable.bMovable = true;
    Elsewhere.bSimulatePhysics = true;
    Elsewhere.InitBody(Setup, FTransform(FQuat::Identity, FVector(0, 0, 900)), nullptr, Movable, &OtherScene);
    OtherScene.ApplyPendingMembership();
    Constraint.InitConstraint(nullptr, &Box, &Elsewhere, 1.0f);
    EXPECT_FALSE(Constraint.HasJoint());
    Elsewhere.TermBody();
}

} // namespace
