// Moving bodies in a real scene: poses that are refused, velocities in engine units, impulses
// that kinematic bodies ignore, gravity and the switch between simulated and kinematic.
#include "BodyTestHelpers.h"

#include "Physics/PhysScene.h"
#include "Physics/PhysicsSettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each test starts with a simulated 100-unit box at z 1000 in a fresh scene, with gravity disabled
// so that velocities change only through the calls under test.
class BodyMotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartPhysicsForTests());
        Scene = std::make_unique<FPhysScene>();
        UBodySetup* Setup = NewBodySetup();
        FKBoxElem Box;
        Box.X = Box.Y = Box.Z = 100.0f;
        Setup->AggGeom.BoxElems.Add(Box);
        FBodyOwnerFacts Movable;
        Movable.bMovable = true;
        Body.bSimulatePhysics = true;
        Body.bEnableGravity = false;
        Body.InitBody(Setup, FTransform(FQuat::Identity, FVector(0, 0, 1000)), nullptr, Movable, Scene.get());
        ASSERT_NE(Body.GetRigidDynamic(), nullptr);
    }
    void TearDown() override {
        Body.TermBody();
        Scene.reset();
        if (FPhysicsCommandQueue* Queue = GetPhysicsCommandQueue()) Queue->RunAndEmpty();
    }
    // A lighter frame than in the creation tests: start and end only, with gravity -980 along Z,
    // applied only when the body's gravity flag is on.
    void StepFrame() {
        const FVector Gravity(0, 0, -980);
        Scene->SetFrameParameters(&Gravity, 1.0f / 60, 1.0f / 30);
        Scene->StartFrame();
        Scene->EndFrame();
    }
    std::unique_ptr<FPhysScene> Scene;
    FBodyInstance Body;
};

TEST_F(BodyMotionTest, PosesWithNaNOrNonUnitRotationsAreIgnored) {
    struct FCase {
        FQuat Rotation;
        FVector Location;
        bool bApplied;
    };
    // 1.00005 is close enough to a unit quaternion to be accepted, and 1.001 is not, so the
    // tolerance lies between the two.
    const float Tiny = 1.00005f, Long = 1.001f;
    for (const FCase& Case : {FCase{FQuat(0, 0, 0, Long), FVector(10, 0, 0), false}, FCase{FQuat(0, 0, 0, Tiny), FVector(20, 0, 0), true},
                              FCase{FQuat::Identity, FVector(NAN, 0, 0), false}, FCase{FQuat::Identity, FVector(30, 0, 0), true}}) {
        const float Before = Body.GetWorldTransform().GetTranslation().X;
        FTransform Transform;
        Transform.SetRotation(Case.Rotation);
        Transform.SetTranslation(Case.Location);
        Body.SetBodyTransform(Transform, true);
        const float After = Body.GetWorldTransform().GetTranslation().X;
        // X runs 0, 0, 20, 20, 30 across the cases: the long rotation and the NaN location leave X
        // where it was, and the other two move it.
        EXPECT_EQ(After != Before, Case.bApplied) << Case.Location.X;
    }
}

TEST_F(BodyMotionTest, VelocitiesAreSetAddedAndReadInEngineUnits) {
    Body.SetLinearVelocity(FVector(100, 0, 0), false);
    // With the second argument true, the velocity is added, so (100,0,0) plus (0,50,0) gives
    // (100,50,0).
    Body.SetLinearVelocity(FVector(0, 50, 0), true);
    EXPECT_NEAR((Body.GetLinearVelocity() - FVector(100, 50, 0)).Size(), 0.0f, 1e-2f);
    Body.SetAngularVelocity(FVector(0, 0, 90), false);
    // 90 degrees per second is stored on the actor as π/2 radians, and GetAngularVelocity converts
    // it back to degrees.
    EXPECT_NEAR(Body.GetRigidDynamic()->getAngularVelocity().z, 1.5707963f, 1e-4f);
    EXPECT_NEAR(Body.GetAngularVelocity().Z, 90.0f, 1e-2f);
}

TEST_F(BodyMotionTest, ImpulsesChangeVelocityByInverseMassAndKinematicBodiesIgnoreThem) {
    const float Mass = Body.GetMass();
    ASSERT_GT(Mass, 0.0f);
    // An impulse of mass × 200 divides back to a change of 200 in velocity. With the flag true
    // below, 30 is applied as a velocity change directly.
    Body.AddImpulse(FVector(Mass * 200, 0, 0), false);
    EXPECT_NEAR(Body.GetLinearVelocity().X, 200.0f, 0.5f);
    Body.AddImpulse(FVector(0, 30, 0), true);
    EXPECT_NEAR(Body.GetLinearVelocity().Y, 30.0f, 0.5f);

    // Turning simulation off drops the blend weight to 0 and makes the actor kinematic. The
    // impulse and force that follow leave its velocity unchanged.
    Body.SetBodySimulatePhysics(false);
    EXPECT_EQ(Body.PhysicsBlendWeight, 0.0f);
    EXPECT_TRUE(Body.GetRigidDynamic()->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC);
    const FVector Before = Body.GetLinearVelocity();
    Body.AddImpulse(FVector(0, 0, 5000), true);
    Body.AddForce(FVector(0, 0, 5000), false, true);
    EXPECT_EQ(Body.GetLinearVelocity().Z, Before.Z);

    Body.SetBodySimulatePhysics(true);
    EXPECT_EQ(Body.PhysicsBlendWeight, 1.0f);
    EXPECT_FALSE(Body.GetRigidDynamic()->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC);
}

TEST_F(BodyMotionTest, RadialImpulsesReachOnlyBodiesInsideTheRadius) {
    // The origin is 150 from the body's centre at z 1000, outside the 100 radius, so nothing is
    // applied.
    Body.AddRadialImpulse(FVector(0, 0, 1000 - 150), 100.0f, 100.0f, RIF_Constant, true);
    EXPECT_NEAR(Body.GetLinearVelocity().Size(), 0.0f, 1e-3f);
    // At 50 from the centre, the linear falloff gives 100 × (1 − 50/100) = 50, pushing up, away
    // from the origin.
    Body.AddRadialImpulse(FVector(0, 0, 1000 - 50), 100.0f, 100.0f, RIF_Linear, true);
    EXPECT_NEAR(Body.GetLinearVelocity().Z, 50.0f, 0.5f);
}

TEST_F(BodyMotionTest, GravityFollowsTheFlagAndSleepingBodiesWake) {
    StepFrame();
    // Gravity was disabled in SetUp, so a step leaves the vertical velocity at zero.
    EXPECT_NEAR(Body.GetLinearVelocity().Z, 0.0f, 1e-3f);
    Body.PutToSleep();
    EXPECT_FALSE(Body.IsAwake());
    Body.SetGravityEnabled(false);  // unchanged: stays asleep
    EXPECT_FALSE(Body.IsAwake());
    // Enabling gravity changes the flag and wakes the body, so the next step pulls it down.
    Body.SetGravityEnabled(true);
    EXPECT_TRUE(Body.IsAwake());
    StepFrame();
    EXPECT_LT(Body.GetLinearVelocity().Z, -1.0f);
    EXPECT_TRUE(Body.IsDynamic());
}

TEST_F(BodyMotionTest, DefaultDegreesOfFreedomFollowTheSettings) {
    UPhysicsSettings& Settings = *UPhysicsSettings::Get();
    // The settings object is shared, so the test saves its value here and restores it after the
    // loop.
    const uint8 Saved = Settings.DefaultDegreesOfFreedom;
    struct FCase {
        uint8 Setting;
        EDOFMode Mode;
        FVector Normal;
    };
    for (const FCase& Case : {FCase{ESettingsDOF::Full3D, EDOFMode::SixDOF, FVector(0, 0, 0)},
                              FCase{ESettingsDOF::XZPlane, EDOFMode::XZPlane, FVector(0, 1, 0)},
                              FCase{ESettingsDOF::YZPlane, EDOFMode::YZPlane, FVector(1, 0, 0)}}) {
        Settings.DefaultDegreesOfFreedom = Case.Setting;
        EXPECT_EQ(Body.GetEffectiveDOFMode(EDOFMode::Default), Case.Mode);
        // Each plane mode locks motion along the axis missing from its name: XZ gives normal
        // (0,1,0), YZ gives (1,0,0), and full 3D gives a zero normal.
        EXPECT_EQ(Body.GetLockedPlaneNormal(), Case.Normal);
    }
    Settings.DefaultDegreesOfFreedom = Saved;
    // An explicit mode other than Default is returned unchanged, whatever the settings say.
    EXPECT_EQ(Body.GetEffectiveDOFMode(EDOFMode::XYPlane), EDOFMode::XYPlane);
}

} // namespace
