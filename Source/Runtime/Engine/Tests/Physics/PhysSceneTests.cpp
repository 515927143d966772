// The physics scene over the physics-engine stand-in: scenes made per type, whole frames that
// step bodies, batched membership, sub-stepping, radial forces and the refusal of non-finite input.
#include "Physics/PhysScene.h"
#include "Physics/PhysSubstepping.h"
#include "Physics/PhysicsSettings.h"

#include "PhysicsTestBodies.h"

#include "HAL/ConsoleManager.h"
#include "Misc/LogRedirector.h"
#include "Misc/OutputDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace {

// Restores the physics settings a test changed.
struct FSettingsScope {
    // Declared first because members initialise in declaration order, and every saved value below
    // reads through this reference. The destructor writes each saved value back, so a test's
    // changes end with its scope.
    UPhysicsSettings& Settings = *UPhysicsSettings::Get();
    const bool bSubstepping = Settings.bSubstepping;
    const float MaxPhysicsDeltaTime = Settings.MaxPhysicsDeltaTime;
    const float MaxSubstepDeltaTime = Settings.MaxSubstepDeltaTime;
    const int32 MaxSubsteps = Settings.MaxSubsteps;
    const float SyncSceneSmoothingFactor = Settings.SyncSceneSmoothingFactor;
    ~FSettingsScope() {
        Settings.bSubstepping = bSubstepping;
        Settings.MaxPhysicsDeltaTime = MaxPhysicsDeltaTime;
        Settings.MaxSubstepDeltaTime = MaxSubstepDeltaTime;
        Settings.MaxSubsteps = MaxSubsteps;
        Settings.SyncSceneSmoothingFactor = SyncSceneSmoothingFactor;
    }
};

class PhysSceneTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(StartPhysicsForTests()); }
};

// Two scenes in turn: each one's sync index must be above the previous scene's cloth index, so
// indices grow and are not handed out again. Async reports index 0, the sync scene has a
// substepper, and the cloth scene has none.
TEST_F(PhysSceneTest, ScenesAreMadePerTypeUnderIndicesThatAreNeverReused) {
    int32 LastIndex = 0;
    for (int Round = 0; Round < 2; ++Round) {
        FPhysScene Scene;
        EXPECT_EQ(Scene.GetSceneTypeCount(), 2);
        EXPECT_EQ(Scene.GetSceneIndex(PST_Async), 0);
        EXPECT_GT(Scene.GetSceneIndex(PST_Sync), LastIndex);
        EXPECT_GT(Scene.GetSceneIndex(PST_Cloth), Scene.GetSceneIndex(PST_Sync));
        EXPECT_EQ(FPhysScene::FindPhysicsEngineSceneByIndex(Scene.GetSceneIndex(PST_Sync)), Scene.GetPhysicsEngineScene(PST_Sync));
        EXPECT_NE(Scene.GetSubstepper(PST_Sync), nullptr);
        EXPECT_EQ(Scene.GetSubstepper(PST_Cloth), nullptr);
        LastIndex = Scene.GetSceneIndex(PST_Cloth);
    }
    // Once its scene is destroyed, an index no longer finds a scene.
    EXPECT_EQ(FPhysScene::FindPhysicsEngineSceneByIndex(LastIndex), nullptr);
}

TEST_F(PhysSceneTest, FramesStepBodiesUnderGravityAndTheyComeToRestOnTheGround) {
    FPhysScene Scene;
    FPhysicsTestBodies Bodies(Scene);
    Bodies.AddStaticBox(FVector(0, 0, -50), FVector(5000, 5000, 50));
    FBodyInstance& Box = Bodies.AddDynamicBox(FVector(0, 0, 300), 50);
    // A new body waits until the next frame to be added. The first frame adds it and already moves
    // it down.
    EXPECT_EQ(Box.PendingAddState, int32(EBodySceneState::AwaitingAdd));
    Bodies.StepFrame(1.0f / 60);
    EXPECT_EQ(Box.PendingAddState, int32(EBodySceneState::Added));
    EXPECT_LT(Box.SyncActor->getGlobalPose().p.z, 300.0f);
    // About two seconds of frames is enough for the box to fall and settle near z 50.
    for (int Frame = 0; Frame < 120; ++Frame) Bodies.StepFrame(1.0f / 60);
    EXPECT_NEAR(Box.SyncActor->getGlobalPose().p.z, 50.0f, 2.0f);
}

TEST_F(PhysSceneTest, StepLengthIsCappedSmoothedAndSkippedWhenZero) {
    FSettingsScope Settings;
    // Smoothing 0 means the step time follows the frame time as capped, with nothing carried over.
    UPhysicsSettings::Get()->SyncSceneSmoothingFactor = 0.0f;
    FPhysScene Scene;
    Scene.SetFrameParameters(nullptr, 0.0f, 1.0f / 30);
    // A zero delta steps nothing and leaves the scene idle.
    EXPECT_FALSE(Scene.TickPhysScene(PST_Sync));
    EXPECT_FALSE(Scene.IsSceneStepping(PST_Sync));

    Scene.SetFrameParameters(nullptr, 0.1f, 1.0f / 30);
    // A 0.1 s frame steps, but the step time is capped at 1/30 s.
    EXPECT_TRUE(Scene.TickPhysScene(PST_Sync));
    EXPECT_FALSE(Scene.TickPhysScene(PST_Sync)) << "a second tick in the same frame steps nothing";
    EXPECT_FLOAT_EQ(Scene.GetSmoothedStepTime(PST_Sync), 1.0f / 30);
    // Stepping stays on until the step is completed.
    Scene.CompleteSceneStep(PST_Sync);
    EXPECT_FALSE(Scene.IsSceneStepping(PST_Sync));

    // Smoothing 1 keeps the initial step time whatever the frame time.
    UPhysicsSettings::Get()->SyncSceneSmoothingFactor = 1.0f;
    FPhysScene Frozen;
    const float Initial = Frozen.GetSmoothedStepTime(PST_Sync);
    Frozen.SetFrameParameters(nullptr, 0.02f, 1.0f / 30);
    Frozen.TickPhysScene(PST_Sync);
    EXPECT_FLOAT_EQ(Frozen.GetSmoothedStepTime(PST_Sync), Initial);
}

TEST_F(PhysSceneTest, ABodyRemovedBeforeTheFrameStartsIsNeverAdded) {
    FPhysScene Scene;
    FPhysicsTestBodies Bodies(Scene);
    FBodyInstance& Box = Bodies.AddDynamicBox(FVector(0, 0, 300), 50);
    // The removal is queued while the add is still pending, so the frame drops both and the body
    // never reaches the scene.
    Scene.QueueBodyForRemoval(Box, *Box.SyncActor, PST_Sync);
    Bodies.StepFrame(1.0f / 60);
    EXPECT_EQ(Scene.GetPhysicsEngineScene(PST_Sync)->getNbActors(), 0u);
    EXPECT_EQ(Box.PendingAddState, int32(EBodySceneState::NotAdded));
}

TEST_F(PhysSceneTest, SubstepTimeSplitsTheFrameWithinTheSettingsLimits) {
    FSettingsScope Settings;
    UPhysicsSettings::Get()->MaxSubstepDeltaTime = 0.016666f;
    UPhysicsSettings::Get()->MaxSubsteps = 6;
    // No scene is needed: only the substep arithmetic is checked.
    FSceneSubstepper Substepper(nullptr);
    struct FCase {
        float Frame;
        uint32 Count;
        float Seconds;
    } Cases[] = {{0.05f, 4, 0.0125f}, {0.5f, 6, 0.016666f}, {0.01f, 1, 0.01f}, {0.0f, 1, 0.0f}};
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(Case.Frame);
        EXPECT_NEAR(Substepper.UpdateSubstepTime(Case.Frame), Case.Seconds, 1e-6f);
        EXPECT_EQ(Substepper.GetSubstepCount(), Case.Count);
    }
}

TEST_F(PhysSceneTest, SubsteppedFrameAppliesBufferedForcesOnEverySubstepThenDropsThem) {
    FSettingsScope Settings;
    UPhysicsSettings::Get()->bSubstepping = true;
    UPhysicsSettings::Get()->MaxPhysicsDeltaTime = 0.1f;
    UPhysicsSettings::Get()->MaxSubstepDeltaTime = 0.016666f;
    FPhysScene Scene;
    FPhysicsTestBodies Bodies(Scene);
    FBodyInstance& Box = Bodies.AddDynamicBox(FVector(0, 0, 0), 50);
    physx::PxRigidDynamic* Actor = Box.SyncActor->isRigidDynamic();
    // The first frame adds the body. Gravity is zero throughout, so only the buffered force
    // changes its velocity.
    Bodies.StepFrame(1.0f / 60, FVector(0, 0, 0), 0.1f);

    // An acceleration of 600 along X over a whole 0.05 s frame: 30 cm/s, whatever the split.
    Scene.AddForceToBody(Box, FVector(600, 0, 0), nullptr, true, true);
    Bodies.StepFrame(0.05f, FVector(0, 0, 0), 0.1f);
    const TArray<float>& Times = Scene.GetSubstepper(PST_Sync)->GetLastSubstepTimes();
    // The 0.05 s frame is split as in SubstepTimeSplitsTheFrameWithinTheSettingsLimits: four
    // substeps that add up to the whole frame.
    ASSERT_EQ(Times.Num(), 4);
    EXPECT_FLOAT_EQ(std::accumulate(Times.begin(), Times.end(), 0.0f), 0.05f);
    EXPECT_NEAR(Actor->getLinearVelocity().x, 30.0f, 0.5f);

    // A frame with no new request leaves the velocity as it was, so the force was not applied
    // again.
    Bodies.StepFrame(0.05f, FVector(0, 0, 0), 0.1f);
    EXPECT_NEAR(Actor->getLinearVelocity().x, 30.0f, 0.5f) << "the request belongs to one frame only";
}

TEST_F(PhysSceneTest, SubsteppedKinematicTargetIsReachedOnTheLastSubstep) {
    FSettingsScope Settings;
    UPhysicsSettings::Get()->bSubstepping = true;
    FPhysScene Scene;
    FPhysicsTestBodies Bodies(Scene);
    // The last argument makes this box kinematic, so it moves only to targets it is given.
    FBodyInstance& Mover = Bodies.AddDynamicBox(FVector(0, 0, 0), 10, physx::PxFilterData(0, ~0u, 0, 0), true);
    Bodies.StepFrame(1.0f / 60, FVector(0, 0, 0));
    Scene.SetBodyKinematicTarget(Mover, FTransform(FQuat(0, 0, 0, 1), FVector(100, 0, 0)), true);
    Bodies.StepFrame(1.0f / 30, FVector(0, 0, 0));
    // A 1/30 s frame with the default 1/60 s substep cap gives two substeps. The target is reached
    // by the end of the last one.
    EXPECT_EQ(Scene.GetSubstepper(PST_Sync)->GetLastSubstepTimes().Num(), 2);
    EXPECT_NEAR(Mover.SyncActor->getGlobalPose().p.x, 100.0f, 0.01f);
}

TEST_F(PhysSceneTest, RadialForcePushesBodiesAwayFromItsOriginWithFalloff) {
    FPhysScene Scene;
    FPhysicsTestBodies Bodies(Scene);
    FBodyInstance& Near = Bodies.AddDynamicBox(FVector(100, 0, 0), 10);
    FBodyInstance& Far = Bodies.AddDynamicBox(FVector(0, -300, 0), 10);
    FBodyInstance& Outside = Bodies.AddDynamicBox(FVector(0, 0, 500), 10);
    Bodies.StepFrame(1.0f / 60, FVector(0, 0, 0));
    for (FBodyInstance* Body : {&Near, &Far, &Outside})
        Scene.AddRadialForceToBody(*Body, FVector(0, 0, 0), 400.0f, 1000.0f, RIF_Linear, true, false);
    Bodies.StepFrame(0.02f, FVector(0, 0, 0));
    // Linear falloff: 3/4 of the strength at a quarter of the radius, 1/4 at three quarters.
    const physx::PxVec3 NearVelocity = Near.SyncActor->isRigidDynamic()->getLinearVelocity();
    const physx::PxVec3 FarVelocity = Far.SyncActor->isRigidDynamic()->getLinearVelocity();
    // The expected speed is the falloff value times the 0.02 s step, so it does not depend on the
    // box's mass.
    EXPECT_NEAR(NearVelocity.x, 750.0f * 0.02f, 0.2f);
    EXPECT_NEAR(FarVelocity.y, -250.0f * 0.02f, 0.2f);
    EXPECT_NEAR(NearVelocity.y, 0.0f, 1e-3f);
    EXPECT_EQ(Outside.SyncActor->isRigidDynamic()->getLinearVelocity().magnitude(), 0.0f);
}

TEST_F(PhysSceneTest, NonFiniteForcesAndTargetsAreRefused) {
    FPhysScene Scene;
    FPhysicsTestBodies Bodies(Scene);
    FBodyInstance& Box = Bodies.AddDynamicBox(FVector(0, 0, 0), 10);
    FBodyInstance& Mover = Bodies.AddDynamicBox(FVector(100, 0, 0), 10, physx::PxFilterData(0, ~0u, 0, 0), true);
    Bodies.StepFrame(1.0f / 60, FVector(0, 0, 0));
    // Each call below gives a NaN or infinite value in a different argument: force, force
    // position, torque, radial strength and kinematic target.
    const float NaN = std::nanf("");
    const FVector Bad(NaN, 0, 0);
    Scene.AddForceToBody(Box, Bad, nullptr, false, false);
    Scene.AddForceToBody(Box, FVector(1, 0, 0), &Bad, false, false);
    Scene.AddTorqueToBody(Box, FVector(0, INFINITY, 0), false, false);
    Scene.AddRadialForceToBody(Box, FVector(0, 0, 0), NaN, 10.0f, RIF_Constant, false, false);
    Scene.SetBodyKinematicTarget(Mover, FTransform(FQuat(0, 0, 0, 1), Bad), false);
    Bodies.StepFrame(1.0f / 60, FVector(0, 0, 0));
    const physx::PxRigidDynamic* Actor = Box.SyncActor->isRigidDynamic();
    // Because every request was refused, the box keeps a valid pose and no velocity, and the mover
    // stays where it was.
    EXPECT_TRUE(Actor->getGlobalPose().isValid());
    EXPECT_EQ(Actor->getLinearVelocity().magnitude(), 0.0f);
    EXPECT_EQ(Actor->getAngularVelocity().magnitude(), 0.0f);
    EXPECT_FLOAT_EQ(Mover.SyncActor->getGlobalPose().p.x, 100.0f);
}

TEST(PhysicsSettings, DefaultsAndTheOlderLockedAxisMovesIntoTheDegreesOfFreedom) {
    // The settings object is shared, so the loop below restores the degrees of freedom it changes.
    StartObjectSystemForEngineTests();
    UPhysicsSettings* Defaults = UPhysicsSettings::Get();
    EXPECT_FLOAT_EQ(Defaults->MaxPhysicsDeltaTime, 1.0f / 30);
    EXPECT_FLOAT_EQ(Defaults->MaxSubstepDeltaTime, 1.0f / 60);
    EXPECT_EQ(Defaults->MaxSubsteps, 6);
    EXPECT_FLOAT_EQ(Defaults->AsyncSceneSmoothingFactor, 0.99f);
    EXPECT_TRUE(Defaults->bWarnMissingLocks);

    struct FCase {
        uint8 Locked;
        uint8 ExpectedDOF;
    } Cases[] = {{ESettingsLockedAxis::Z, ESettingsDOF::XYPlane}, {ESettingsLockedAxis::X, ESettingsDOF::YZPlane},
                 {ESettingsLockedAxis::Invalid, ESettingsDOF::XZPlane}, {9, ESettingsDOF::XZPlane}};
    const uint8 SavedDOF = Defaults->DefaultDegreesOfFreedom;
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(int(Case.Locked));
        // Each case starts from XZPlane, so a result cannot carry over from the previous case.
        Defaults->DefaultDegreesOfFreedom = ESettingsDOF::XZPlane;
        Defaults->LockedAxis = Case.Locked;
        Defaults->OnPropertiesInitialized();
        EXPECT_EQ(Defaults->DefaultDegreesOfFreedom, Case.ExpectedDOF);
        // Once moved into the degrees of freedom, the old locked axis is reset to Invalid. An
        // out-of-range value (9) behaves like Invalid.
        EXPECT_EQ(Defaults->LockedAxis, ESettingsLockedAxis::Invalid);
    }
    Defaults->DefaultDegreesOfFreedom = SavedDOF;
}

} // namespace

namespace {

// In a fresh process: an SDK the physics engine refuses leaves physics off with an error, and a
// physics scene made afterwards holds no scenes instead of calling into a missing SDK.
TEST(PhysicsEngineStartup, AFailedStartupLeavesPhysicsOffAndScenesEmpty) {
    // With the threadsafe style, the child re-runs the test binary, so physics in the child has
    // not been started by an earlier test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            StartObjectSystemForEngineTests();
            struct FToStderr : FOutputDevice {
                // Writes log lines to stderr, where EXPECT_EXIT looks for the start-up error text.
                void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override {
                    for (const TCHAR* Cursor = Text; *Cursor; ++Cursor) std::fputc(char(*Cursor), stderr);
                    std::fputc('\n', stderr);
                }
            } Log;
            FLogRedirector::Get().AddDevice(&Log);
            FConsoleManager::Get().FindConsoleVariable(u"p.ToleranceScale_Length")->Set(u"-1", EConsoleSetBy::Console);
            const bool bStarted = InitPhysicsEngine();
            FPhysScene Scene;
            Scene.SetFrameParameters(nullptr, 0.1f, 1.0f / 30);
            Scene.StartFrame();
            Scene.EndFrame();
            const bool bEmpty = Scene.GetPhysicsEngineScene(PST_Sync) == nullptr && Scene.GetSceneIndex(PST_Sync) == 0;
            std::exit(!bStarted && GPhysXSDK == nullptr && bEmpty ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "Physics engine start-up failed");
}

} // namespace
