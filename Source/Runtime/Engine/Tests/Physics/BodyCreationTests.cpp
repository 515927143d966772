// Body creation and termination in a real physics scene: static, kinematic and simulated bodies
// made from body setups, a sphere that falls onto a static box and rests on it, static batches
// queued with the scene, and termination that gives everything back (run under ASan).
#include "BodyTestHelpers.h"

#include "Physics/PhysScene.h"
#include "PxScene.h"

#include <gtest/gtest.h>

namespace {

// Used both for the sphere element and for the expected resting height of 50 + 50 = 100.
constexpr float SphereRadius = 50.0f;

class BodyCreationTest : public ::testing::Test {
protected:
    // Each test gets a fresh scene, a 50-radius sphere setup and a wide flat box setup. Ground and
    // Ball start uncreated and are made by each test.
    void SetUp() override {
        ASSERT_TRUE(StartPhysicsForTests());
        Scene = std::make_unique<FPhysScene>();
        Sphere = NewBodySetup();
        FKSphereElem Elem;
        Elem.Radius = SphereRadius;
        Sphere->AggGeom.SphereElems.Add(Elem);
        Slab = NewBodySetup();
        FKBoxElem Box;
        Box.X = 4000.0f;
        Box.Y = 4000.0f;
        Box.Z = 100.0f;  // top face at z = 50 when placed at the origin
        Slab->AggGeom.BoxElems.Add(Box);
    }
    void TearDown() override {
        // Ground and Ball are terminated even when a test never created them, which the
        // termination test shows is harmless. Bodies go before the scene, and the command queue is
        // drained last, so any work still queued has run before the next test.
        for (FBodyInstance* Body : {&Ground, &Ball}) Body->TermBody();
        Scene.reset();
        if (FPhysicsCommandQueue* Queue = GetPhysicsCommandQueue()) Queue->RunAndEmpty();
    }
    // Each frame sets the frame parameters again before starting, then runs start,
    // cloth-and-async, and end in that order.
    void StepFrames(int32 Count) {
        const FVector Gravity(0, 0, -980);
        for (int32 Frame = 0; Frame < Count; ++Frame) {
            Scene->SetFrameParameters(&Gravity, 1.0f / 60, 1.0f / 30);
            Scene->StartFrame();
            Scene->StartClothAndAsyncScenes();
            Scene->EndFrame();
        }
    }
    // Pose with no rotation at the given location.
    static FTransform At(float X, float Y, float Z) { return FTransform(FQuat::Identity, FVector(X, Y, Z)); }
    // Facts for a movable owner. A movable body that does not simulate becomes kinematic, while
    // InitBody calls without facts give static actors.
    static FBodyOwnerFacts Movable() {
        FBodyOwnerFacts Facts;
        Facts.bMovable = true;
        return Facts;
    }

    std::unique_ptr<FPhysScene> Scene;
    UBodySetup* Sphere = nullptr;
    UBodySetup* Slab = nullptr;
    FBodyInstance Ground;
    FBodyInstance Ball;
};

TEST_F(BodyCreationTest, ASimulatedSphereFallsOntoAStaticBoxAndRestsOnItsTop) {
    Ground.InitBody(Slab, At(0, 0, 0), nullptr, Scene.get());
    Ball.bSimulatePhysics = true;
    Ball.InitBody(Sphere, At(0, 0, 400), nullptr, Movable(), Scene.get());

    ASSERT_NE(Ground.SyncActor, nullptr);
    // The slab is a static rigid actor and, with no asynchronous scene in use, lives only in the
    // synchronous scene.
    EXPECT_NE(Ground.SyncActor->isRigidStatic(), nullptr);
    EXPECT_EQ(Ground.AsyncActor, nullptr);
    ASSERT_NE(Ball.GetRigidDynamic(), nullptr);
    EXPECT_TRUE(Ball.IsSimulatingPhysics());
    for (FBodyInstance* Body : {&Ground, &Ball}) {
        EXPECT_EQ(Body->SyncActor->getScene(), Scene->GetPhysicsEngineScene(PST_Sync));
        EXPECT_EQ(Body->SyncSceneIndex, uint32(Scene->GetSceneIndex(PST_Sync)));
        // An asynchronous scene index of 0 marks a body with no asynchronous actor.
        EXPECT_EQ(Body->AsyncSceneIndex, 0u);
        EXPECT_EQ(Body->PendingAddState, int32(EBodySceneState::Added));
        // Each actor's userData leads back to the body that owns it.
        EXPECT_EQ(FPhysicsUserData::GetBodyInstance(Body->SyncActor->userData), Body);
        EXPECT_GT(Body->SyncActor->getNbShapes(), 0u);
    }
    EXPECT_EQ(Ball.GetBodySetup(), Sphere);
    EXPECT_GT(Ball.GetMass(), 0.0f);

    StepFrames(20);
    // After 20 frames the ball has left its start height of 400 and is still moving down.
    EXPECT_LT(Ball.GetWorldTransform().GetTranslation().Z, 399.0f);
    EXPECT_LT(Ball.GetLinearVelocity().Z, 0.0f);
    StepFrames(240);
    // The slab is 100 tall and centred at 0, so its top is at 50, and the sphere's centre comes to
    // rest 50 above it at about 100.
    EXPECT_NEAR(Ball.GetWorldTransform().GetTranslation().Z, 50.0f + SphereRadius, 2.0f);
    EXPECT_NEAR(Ball.GetLinearVelocity().Size(), 0.0f, 5.0f);
}

TEST_F(BodyCreationTest, AMovableBodyThatDoesNotSimulateIsKinematicAndFollowsItsTargets) {
    Ball.InitBody(Sphere, At(0, 0, 200), nullptr, Movable(), Scene.get());
    physx::PxRigidDynamic* Dynamic = Ball.GetRigidDynamic();
    ASSERT_NE(Dynamic, nullptr);
    EXPECT_TRUE(Dynamic->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC);
    EXPECT_TRUE(Dynamic->getRigidBodyFlags() & physx::PxRigidBodyFlag::eUSE_KINEMATIC_TARGET_FOR_SCENE_QUERIES);

    // Without teleport the move is a target reached by the next step, not a jump.
    Ball.SetBodyTransform(At(100, 0, 200), false);
    // Before a step, the kinematic target has not moved the actor, so X still reads 0.
    EXPECT_NEAR(Ball.GetWorldTransform().GetTranslation().X, 0.0f, 1e-3f);
    StepFrames(1);
    EXPECT_NEAR(Ball.GetWorldTransform().GetTranslation().X, 100.0f, 0.5f);
    EXPECT_NEAR(Ball.GetWorldTransform().GetTranslation().Z, 200.0f, 0.5f);  // no gravity on kinematic bodies

    // With teleport the pose applies at once, and no step is needed.
    Ball.SetBodyTransform(At(-300, 0, 200), true);
    EXPECT_NEAR(Ball.GetWorldTransform().GetTranslation().X, -300.0f, 1e-3f);
}

TEST_F(BodyCreationTest, AKinematicTargetPushesASimulatedBodyInItsWay) {
    Ground.InitBody(Slab, At(0, 0, 0), nullptr, Scene.get());
    Ball.bSimulatePhysics = true;
    // The ball starts resting on the slab, with its centre at 100.
    Ball.InitBody(Sphere, At(0, 0, 50 + SphereRadius), nullptr, Movable(), Scene.get());
    FBodyInstance Pusher;
    Pusher.InitBody(Sphere, At(-200, 0, 50 + SphereRadius), nullptr, Movable(), Scene.get());
    StepFrames(5);
    for (int32 Frame = 1; Frame <= 30; ++Frame) {
        // The pusher's target moves 10 per frame from X -200 to X 100. The two 50-radius spheres
        // touch when the pusher reaches -100, at frame 10, and from then on it drives the ball
        // along +X.
        Pusher.SetBodyTransform(At(-200 + Frame * 10.0f, 0, 50 + SphereRadius), false);
        StepFrames(1);
    }
    EXPECT_GT(Ball.GetWorldTransform().GetTranslation().X, 50.0f);
    // Pusher is local to this test, and TearDown only terminates Ground and Ball.
    Pusher.TermBody();
}

TEST_F(BodyCreationTest, CreationSkipsEmptyGeometryAndLeavesExistingActorsAlone) {
    UBodySetup* Empty = NewBodySetup();
    FBodyInstance Nothing;
    Nothing.InitBody(Empty, At(0, 0, 0), nullptr, Movable(), Scene.get());
    // A setup with no geometry creates no actor, keeps no setup pointer and records no scene
    // index.
    EXPECT_FALSE(Nothing.HasPhysicsBody());
    EXPECT_EQ(Nothing.GetBodySetup(), nullptr);
    EXPECT_EQ(Nothing.SyncSceneIndex, 0u);

    Ball.bSimulatePhysics = true;
    Ball.InitBody(Sphere, At(0, 0, 100), nullptr, Movable(), Scene.get());
    physx::PxRigidActor* First = Ball.SyncActor;
    // A second InitBody on a body that already has an actor leaves it as it was: same actor, and
    // still one actor in the scene.
    Ball.InitBody(Slab, At(0, 0, 900), nullptr, Movable(), Scene.get());
    EXPECT_EQ(Ball.SyncActor, First);
    EXPECT_EQ(Scene->GetPhysicsEngineScene(PST_Sync)->getNbActors(), 1u);
}

TEST_F(BodyCreationTest, TerminationReleasesActorsAndIsHarmlessWhenRepeatedOrNeverCreated) {
    FBodyInstance NeverCreated;
    // Terminating a body that never had an actor does nothing.
    NeverCreated.TermBody();
    EXPECT_FALSE(NeverCreated.HasPhysicsBody());

    Ball.bSimulatePhysics = true;
    Ball.InitBody(Sphere, At(0, 0, 100), nullptr, Movable(), Scene.get());
    Ground.InitBody(Slab, At(0, 0, 0), nullptr, Scene.get());
    physx::PxScene& EngineScene = *Scene->GetPhysicsEngineScene(PST_Sync);
    EXPECT_EQ(EngineScene.getNbActors(), 2u);
    Ball.TermBody();
    // The repeated termination is a no-op: the count drops from 2 to 1 only once, with Ground
    // left.
    Ball.TermBody();
    EXPECT_EQ(EngineScene.getNbActors(), 1u);
    EXPECT_FALSE(Ball.HasPhysicsBody());
    EXPECT_EQ(Ball.SyncSceneIndex, 0u);
    EXPECT_EQ(Ball.GetBodySetup(), nullptr);
    // Termination clears runtime state only. The simulation setting is kept for a later InitBody.
    EXPECT_TRUE(Ball.bSimulatePhysics);  // settings are kept
    // Stepping after the ball's actor is gone must still run with Ground alone in the scene.
    StepFrames(2);

    // Made without a physics scene: the actor belongs to the body alone and is freed with it.
    FBodyInstance Loose;
    Loose.InitBody(Sphere, At(0, 0, 0), nullptr, Movable(), nullptr);
    ASSERT_NE(Loose.SyncActor, nullptr);
    EXPECT_EQ(Loose.SyncActor->getScene(), nullptr);
    Loose.TermBody();
    // Termination clears SyncActor even when no scene was involved.
    EXPECT_EQ(Loose.SyncActor, nullptr);
}

TEST_F(BodyCreationTest, BodiesOutlivingTheirSceneAreStillFreedOnTermination) {
    Ball.bSimulatePhysics = true;
    Ball.InitBody(Sphere, At(0, 0, 100), nullptr, Movable(), Scene.get());
    // The scene is destroyed first. TermBody must still free the actor and clear the index, and
    // TearDown's later TermBody and reset then find nothing left to do.
    Scene.reset();
    Ball.TermBody();
    EXPECT_EQ(Ball.SyncActor, nullptr);
    EXPECT_EQ(Ball.SyncSceneIndex, 0u);
}

TEST_F(BodyCreationTest, StaticBatchesJoinTheSceneAtItsNextFrameUnlessTerminatedFirst) {
    FBodyInstance Bodies[3];
    TArray<FBodyInstance*> BodyList;
    TArray<FTransform> Transforms;
    for (int32 Index = 0; Index < 3; ++Index) {
        BodyList.Add(&Bodies[Index]);
        Transforms.Add(At(Index * 500.0f, 0, 0));
    }
    // Every body gets its own actor at its own transform, but the actors are only queued for the
    // scene, not added yet.
    FBodyInstance::InitStaticBodyBatch(BodyList, Transforms, Slab, nullptr, Scene.get());
    physx::PxScene& EngineScene = *Scene->GetPhysicsEngineScene(PST_Sync);
    for (FBodyInstance& Body : Bodies) {
        ASSERT_NE(Body.SyncActor, nullptr);
        EXPECT_EQ(Body.PendingAddState, int32(EBodySceneState::AwaitingAdd));
    }
    EXPECT_EQ(EngineScene.getNbActors(), 0u);
    // Transforms are applied at creation: Bodies[2] sits at 2 × 500 = 1000 before any frame.
    EXPECT_NEAR(Bodies[2].GetWorldTransform().GetTranslation().X, 1000.0f, 1e-3f);

    // Terminating a queued body before the frame stops its add, so the next frame adds only the
    // other two.
    Bodies[1].TermBody();
    StepFrames(1);
    EXPECT_EQ(EngineScene.getNbActors(), 2u);
    EXPECT_EQ(Bodies[0].PendingAddState, int32(EBodySceneState::Added));
    for (FBodyInstance& Body : Bodies) Body.TermBody();
    // Terminating added and already-terminated bodies alike leaves the scene empty.
    EXPECT_EQ(EngineScene.getNbActors(), 0u);
}

} // namespace
