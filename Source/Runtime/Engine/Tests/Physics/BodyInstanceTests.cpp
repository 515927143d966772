/*
 * Checks FBodyInstance settings and what they do to engine actors: defaults, actor lookup per
 * scene type, shape listing, collision responses and profiles, the filter data written to shapes,
 * mass, dynamic actor settings and the centre of mass. SetUp only starts physics, so each test
 * that needs real actors builds its own local FPhysScene and makes bodies through FBodyMaker.
 * Other tests create PhysX actors by hand, attach them to a body and release them before
 * returning. BoxSetup returns a body setup holding one cube box of the given extent, 100 by
 * default.
 */
#include "BodyTestHelpers.h"

#include "Physics/CollisionFilter.h"
#include "Physics/PhysicsSettings.h"
#include "PxScene.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class BodyInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(StartPhysicsForTests()); }
    // Each call makes a new body setup, so tests that need two boxes get two separate setups
    // rather than one shared setup.
    UBodySetup* BoxSetup(float Extent = 100.0f) {
        UBodySetup* Setup = NewBodySetup();
        FKBoxElem Box;
        Box.X = Box.Y = Box.Z = Extent;
        Setup->AggGeom.BoxElems.Add(Box);
        return Setup;
    }
};

TEST_F(BodyInstanceTest, ADefaultBodyHasTheDesignerDefaults) {
    const FBodyInstance Body;
    EXPECT_EQ(Body.CollisionProfileName, FName(u"Custom"));
    EXPECT_EQ(Body.CollisionEnabled, QueryAndPhysics);
    EXPECT_EQ(Body.ObjectType, ECC_WorldStatic);
    EXPECT_EQ(Body.MassInKg, 100.0f);
    EXPECT_EQ(Body.LinearDamping, 0.01f);
    EXPECT_EQ(Body.AngularDamping, 0.0f);
    EXPECT_EQ(Body.MaxAngularVelocity, 400.0f);
    EXPECT_EQ(Body.MassScale, 1.0f);
    EXPECT_EQ(Body.PositionSolverIterationCount, 8);
    EXPECT_EQ(Body.VelocitySolverIterationCount, 1);
    // The two general lock flags are on by default while every per-axis lock flag is off, so a
    // default body locks no axis.
    EXPECT_TRUE(Body.bEnableGravity && Body.bStartAwake && Body.bLockTranslation && Body.bLockRotation);
    EXPECT_FALSE(Body.bLockXTranslation || Body.bLockYTranslation || Body.bLockZTranslation || Body.bLockXRotation ||
                 Body.bLockYRotation || Body.bLockZRotation);
    EXPECT_EQ(Body.EngineUserData.Kind, FPhysicsUserData::BodyInstance);
    // The body's own user data records the kind BodyInstance and points back to the body.
    EXPECT_EQ(FPhysicsUserData::GetBodyInstance(&Body.EngineUserData), &Body);
    // This user data points at the same body but is tagged as a physical material, and
    // GetBodyInstance returns null for it, so the lookup checks Kind and not just the pointer.
    const FPhysicsUserData Material{FPhysicsUserData::PhysicalMaterial, const_cast<FBodyInstance*>(&Body)};
    EXPECT_EQ(FPhysicsUserData::GetBodyInstance(&Material), nullptr);
}

TEST_F(BodyInstanceTest, ActorsAreFoundPerSceneTypeAndSimulationNeedsAnActor) {
    FBodyInstance Body;
    Body.bSimulatePhysics = true;
    // A requested simulation is not reported as simulating until the body has an actor.
    EXPECT_FALSE(Body.IsSimulatingPhysics());
    EXPECT_TRUE(Body.IsSimulationRequested());
    Body.bUseAsyncScene = true;
    EXPECT_TRUE(Body.UsesAsyncScene(nullptr));
    physx::PxRigidStatic* Sync = GPhysXSDK->createRigidStatic(physx::PxTransform());
    physx::PxRigidDynamic* Async = GPhysXSDK->createRigidDynamic(physx::PxTransform());
    Body.SyncActor = Sync;
    Body.AsyncActor = Async;
    EXPECT_TRUE(Body.IsSimulatingPhysics());
    const struct {
        int32 SceneType;
        physx::PxRigidActor* Expected;
    } Cases[] = {{-1, Sync}, {0, Sync}, {1, Async}, {2, Async}, {3, nullptr}};
    for (const auto& Case : Cases) EXPECT_EQ(Body.GetActorForScene(Case.SceneType), Case.Expected) << Case.SceneType;
    // The synchronous actor is chosen first, and it is static.
    EXPECT_EQ(Body.GetRigidDynamic(), nullptr);
    Body.SyncActor = nullptr;
    // With no synchronous actor, the "any scene" lookup (-1) falls through to the asynchronous
    // actor, and GetRigidDynamic then returns it.
    EXPECT_EQ(Body.GetActorForScene(-1), Async);
    EXPECT_EQ(Body.GetRigidDynamic(), Async);
    Sync->release();
    Async->release();
}

TEST_F(BodyInstanceTest, RigidBodyOperationsSkipStaticActorsAndLeaveTheSceneUnlocked) {
    FPhysScene Scene;
    FBodyMaker Maker(Scene);
    FBodyInstance Static, Dynamic;
    Maker.Make(Static, *BoxSetup());
    Maker.Make(Dynamic, *BoxSetup(), FVector(1, 1, 1), true);
    bool bRan = false;
    // A static actor has no rigid-dynamic side, so the callback never runs and the call returns
    // false.
    EXPECT_FALSE(Static.RunOnRigidBody([&](physx::PxRigidDynamic&) { bRan = true; }, true));
    EXPECT_FALSE(bRan);
    EXPECT_TRUE(Dynamic.RunOnRigidDynamic([&](physx::PxRigidDynamic&) { bRan = true; }, false));
    EXPECT_TRUE(bRan);
    // Another thread can take the write lock afterwards: every path released what it took.
    std::thread([&] { physx::PxSceneWriteLock Lock(*Scene.GetPhysicsEngineScene(PST_Sync)); }).join();
}

TEST_F(BodyInstanceTest, SharedShapesAreListedOnce) {
    physx::PxMaterial* Material = UPhysicalMaterial::GetDefaultPhysicalMaterial()->GetEngineMaterial();
    physx::PxShape* Shape = GPhysXSDK->createShape(physx::PxSphereGeometry(10), *Material, false);
    FBodyInstance Body;
    Body.SyncActor = GPhysXSDK->createRigidStatic(physx::PxTransform());
    Body.AsyncActor = GPhysXSDK->createRigidStatic(physx::PxTransform());
    Body.SyncActor->attachShape(*Shape);
    Body.AsyncActor->attachShape(*Shape);
    // Both actors still hold the shape after this release, so one shape is reachable from two
    // actors.
    Shape->release();
    TArray<physx::PxShape*> Shapes;
    // Without bSharesShapes, the shape is listed once per actor, which gives two entries in the
    // array.
    EXPECT_EQ(Body.GetAllShapes(Shapes), 1);
    EXPECT_EQ(Shapes.Num(), 2);
    Body.bSharesShapes = true;
    // The call replaces the array's contents: after this call it holds one entry, not the earlier
    // two plus one.
    EXPECT_EQ(Body.GetAllShapes(Shapes), 1);
    EXPECT_EQ(Shapes.Num(), 1);
    Body.SyncActor->release();
    Body.AsyncActor->release();
}

TEST_F(BodyInstanceTest, ResponseEntriesListOnlyWhatDiffersFromTheDefault) {
    FBodyInstance Body;
    Body.SetResponseToChannel(ECC_Pawn, ECR_Overlap);
    Body.SetResponseToChannel(ECC_Camera, ECR_Ignore);
    ASSERT_EQ(Body.CollisionResponses.ResponseArray.Num(), 2);
    EXPECT_EQ(Body.CollisionResponses.ResponseArray[0].Channel, FName(u"Pawn"));
    EXPECT_EQ(Body.ResponseToChannels.GetResponse(ECC_Pawn), ECR_Overlap);
    // Setting Pawn back to Block removes its entry, so Block is the default that entries are
    // compared against, and Camera is the only entry left.
    Body.SetResponseToChannel(ECC_Pawn, ECR_Block);
    ASSERT_EQ(Body.CollisionResponses.ResponseArray.Num(), 1);
    EXPECT_EQ(Body.CollisionResponses.ResponseArray[0].Channel, FName(u"Camera"));

    // An entry naming no configured channel is dropped when the table is rebuilt.
    Body.CollisionResponses.ResponseArray.Add(FResponseChannel{FName(u"NoSuchChannel"), ECR_Ignore});
    // Rebuilding keeps Camera and drops the unknown name, so one entry remains and the lookups
    // below still match.
    Body.CollisionResponses.RebuildResponseContainer();
    EXPECT_EQ(Body.CollisionResponses.ResponseArray.Num(), 1);
    EXPECT_EQ(Body.GetResponseToChannel(ECC_Camera), ECR_Ignore);
    EXPECT_EQ(Body.GetResponseToChannel(ECC_Pawn), ECR_Block);

    Body.SetResponseToAllChannels(ECR_Overlap);
    EXPECT_EQ(Body.CollisionResponses.ResponseArray.Num(), 32);  // every channel has a display name
    EXPECT_EQ(Body.GetResponseToChannel(ECC_GameTraceChannel3), ECR_Overlap);
}

TEST_F(BodyInstanceTest, AnUnknownProfileFallsBackToCustomAndKeepsTheResponses) {
    FBodyInstance Body;
    Body.SetResponseToChannel(ECC_Vehicle, ECR_Ignore);
    // The unknown profile name is replaced by Custom, and the responses set earlier stay in place
    // instead of being reset.
    Body.SetCollisionProfileName(FName(u"NoSuchProfile"));
    EXPECT_EQ(Body.CollisionProfileName, FName(u"Custom"));
    EXPECT_EQ(Body.GetResponseToChannel(ECC_Vehicle), ECR_Ignore);
}

TEST_F(BodyInstanceTest, ShapesCarryTheBodysFilterWords) {
    FPhysScene Scene;
    FBodyMaker Maker(Scene);
    FBodyInstance Body;
    Body.ObjectType = ECC_PhysicsBody;
    // The test expects only the low 16 bits of BodyIndex in word0, so 0x12345 is written as
    // 0x2345.
    Body.BodyIndex = 0x12345;
    Body.bNotifyRigidBodyCollision = true;
    Maker.Make(Body, *BoxSetup());
    TArray<physx::PxShape*> Shapes;
    ASSERT_EQ(Body.GetAllShapes(Shapes), 1);
    const physx::PxFilterData Sim = Shapes[0]->getSimulationFilterData();
    const uint32 Flags = uint32(EFilterDataFlags::ContactNotify) | uint32(EFilterDataFlags::StaticShape);
    EXPECT_EQ(Sim.word0, 0x2345u);
    // All 32 bits are set because every channel starts at Block. The overlap below clears only the
    // Pawn bit from this word.
    EXPECT_EQ(Sim.word1, 0xFFFFFFFFu);
    // The top byte of word3 holds the object type (0x05 here), as the welded test checks with >>
    // 24. The lower bits hold the flags. The query copy also carries SimpleCollision.
    EXPECT_EQ(Sim.word3, 0x05000000u | Flags);
    const physx::PxFilterData Query = Shapes[0]->getQueryFilterData();
    EXPECT_EQ(Query.word2, 0u);
    EXPECT_EQ(Query.word3, 0x05000000u | Flags | uint32(EFilterDataFlags::SimpleCollision));
    EXPECT_EQ(Shapes[0]->getFlags(), physx::PxShapeFlag::eSIMULATION_SHAPE | physx::PxShapeFlag::eSCENE_QUERY_SHAPE |
                                         physx::PxShapeFlag::eVISUALIZATION);

    Body.SetResponseToChannel(ECC_Pawn, ECR_Overlap);
    EXPECT_EQ(Shapes[0]->getSimulationFilterData().word1, ~(1u << ECC_Pawn));
    // The query data's word2 gains the Pawn bit as the channel moves from block to overlap, so
    // word1 and word2 split the channels between block and overlap.
    EXPECT_EQ(Shapes[0]->getQueryFilterData().word2, 1u << ECC_Pawn);

    Body.SetCollisionEnabled(QueryOnly);
    // QueryOnly clears the simulation flag but keeps the scene-query flag.
    EXPECT_EQ(Shapes[0]->getFlags() & physx::PxShapeFlag::eSIMULATION_SHAPE, 0);
    EXPECT_NE(Shapes[0]->getFlags() & physx::PxShapeFlag::eSCENE_QUERY_SHAPE, 0);

    Body.SetCollisionEnabled(NoCollision);
    const physx::PxFilterData None = Shapes[0]->getSimulationFilterData();
    // NoCollision zeroes all four simulation words and clears both the simulation and query flags.
    EXPECT_EQ(None.word0 | None.word1 | None.word2 | None.word3, 0u);
    EXPECT_EQ(Shapes[0]->getFlags() & (physx::PxShapeFlag::eSIMULATION_SHAPE | physx::PxShapeFlag::eSCENE_QUERY_SHAPE), 0);
}

TEST_F(BodyInstanceTest, WeldedShapesKeepTheirOwnBodysSettings) {
    FPhysScene Scene;
    FBodyMaker Maker(Scene);
    FBodyInstance Root, Welded;
    Welded.ObjectType = ECC_Vehicle;
    Welded.CollisionResponses.SetResponse(ECC_Camera, ECR_Ignore);
    Maker.Make(Root, *BoxSetup());
    {
        // The welded body's box lives on the root's actor and names its own body.
        FShapeCreationData ShapeData;
        ShapeData.SyncShapeFlags = physx::PxShapeFlag::eSCENE_QUERY_SHAPE;
        TArray<physx::PxShape*> NewShapes;
        // AttachShapesToActor changes an actor that is already in the scene, so the scene's write
        // lock is held for the whole block.
        physx::PxSceneWriteLock Lock(*Scene.GetPhysicsEngineScene(PST_Sync));
        BoxSetup(20)->AttachShapesToActor(nullptr, *Root.SyncActor, 0, FVector(1, 1, 1), nullptr, {}, ShapeData, FTransform(), &NewShapes, false);
        ASSERT_EQ(NewShapes.Num(), 1);
        // Pointing the new shape's userData at Welded makes filter updates read Welded's settings
        // for this shape.
        NewShapes[0]->userData = &Welded.EngineUserData;
    }
    // The filters are rebuilt per shape from the body that the shape's userData names. Shape 0
    // keeps Root's WorldStatic type. Shape 1 gets Vehicle and has the Camera bit cleared in word1.
    Root.UpdatePhysicsFilterData();
    TArray<physx::PxShape*> Shapes;
    ASSERT_EQ(Root.GetAllShapes(Shapes), 2);
    EXPECT_EQ(Shapes[0]->getSimulationFilterData().word3 >> 24, uint32(ECC_WorldStatic));
    EXPECT_EQ(Shapes[1]->getSimulationFilterData().word3 >> 24, uint32(ECC_Vehicle));
    EXPECT_EQ(Shapes[1]->getSimulationFilterData().word1, ~(1u << ECC_Camera));
}

TEST_F(BodyInstanceTest, MassFollowsMaterialExponentScaleAndOverride) {
    FPhysScene Scene;
    FBodyMaker Maker(Scene);
    // A 100 cm box at 0.016 g/cm^3 weighs 16 kg before the exponent.
    UPhysicalMaterial* Material = NewObject<UPhysicalMaterial>(GetTransientPackageObject());
    Material->Density = 0.016f;
    UBodySetup* Setup = BoxSetup();
    Setup->PhysMaterial = Material;
    FBodyInstance Body;
    Maker.Make(Body, *Setup, FVector(1, 1, 1), true);
    // From 16 kg, the material's exponent gives the expected 8 kg, and MassInKg is updated to
    // match the computed mass.
    EXPECT_NEAR(Body.GetMass(), 8.0f, 1e-3f);
    EXPECT_NEAR(Body.MassInKg, 8.0f, 1e-3f);
    const FVector Inertia = Body.GetInertiaTensor();
    // A 16 kg cube of side 100: m a^2 / 6, halved by the mass change.
    EXPECT_NEAR(Inertia.X, 16.0f * 10000.0f / 6.0f * 0.5f, 1.0f);

    const struct {
        float Scale;
        float Expected;
    } ScaleCases[] = {{1000.0f, 800.0f}, {0.0f, 0.08f}, {2.0f, 16.0f}};
    for (const auto& Case : ScaleCases) {
        Body.SetMassScale(Case.Scale);
        EXPECT_NEAR(Body.GetMass(), Case.Expected, Case.Expected * 1e-4f) << Case.Scale;
    }
    Body.bOverrideMass = true;
    Body.MassInKg = 0.0f;
    Body.RecomputeMass();
    // An overridden mass of 0 is raised to a floor of 0.001 kg rather than left at zero.
    EXPECT_FLOAT_EQ(Body.GetMass(), 0.001f);
}

TEST_F(BodyInstanceTest, QueryOnlyBodiesKeepTheEngineMass) {
    FPhysScene Scene;
    FBodyMaker Maker(Scene);
    FBodyInstance Body;
    Body.CollisionEnabled = QueryOnly;
    Maker.Make(Body, *BoxSetup(), FVector(1, 1, 1), true);
    // Query-only bodies skip the mass computation, so the actor keeps its default mass of 1 and
    // MassInKg keeps the designer default of 100.
    EXPECT_FLOAT_EQ(Body.GetMass(), 1.0f);  // the physics engine's default
    EXPECT_EQ(Body.MassInKg, 100.0f);
}

TEST_F(BodyInstanceTest, DynamicSettingsAreClampedAndApplied) {
    FPhysScene Scene;
    FBodyMaker Maker(Scene);
    // A setting of 0 is expected to remove the limit: the actor reads back 3.4028235e38, the
    // largest float.
    UPhysicsSettings::Get()->MaxDepenetrationVelocity = 0.0f;
    FBodyInstance Body;
    Body.PositionSolverIterationCount = 300;
    Body.VelocitySolverIterationCount = 0;
    Body.SleepFamily = uint8(ESleepFamily::Sensitive);
    Body.LinearDamping = 0.5f;
    Body.AngularDamping = 0.25f;
    Body.bStartAwake = false;
    physx::PxRigidDynamic* Reference = GPhysXSDK->createRigidDynamic(physx::PxTransform());
    const float DefaultThreshold = Reference->getSleepThreshold();
    Reference->release();
    Maker.Make(Body, *BoxSetup(), FVector(1, 1, 1), true);
    physx::PxRigidDynamic* Actor = Body.GetRigidDynamic();
    physx::PxU32 Position = 0, Velocity = 0;
    Actor->getSolverIterationCounts(Position, Velocity);
    // The position count of 300 is clamped to 255, and the velocity count of 0 is raised to 1.
    EXPECT_EQ(Position, 255u);
    EXPECT_EQ(Velocity, 1u);
    // The Sensitive sleep family scales PhysX's default sleep threshold, read from a throwaway
    // actor, by 0.05.
    EXPECT_FLOAT_EQ(Actor->getSleepThreshold(), DefaultThreshold * 0.05f);
    EXPECT_EQ(Actor->getMaxDepenetrationVelocity(), 3.4028235e38f);
    EXPECT_FLOAT_EQ(Actor->getLinearDamping(), 0.5f);
    EXPECT_FLOAT_EQ(Actor->getAngularDamping(), 0.25f);
    EXPECT_TRUE(Actor->isSleeping());
    // MaxAngularVelocity is stored in degrees per second and passed to the actor in radians: 400
    // becomes about 6.98.
    EXPECT_NEAR(Actor->getMaxAngularVelocity(), 400.0f * 3.14159265f / 180.0f, 1e-4f);

    Body.SetMaxAngularVelocity(90.0f, true);
    // With the second argument true, 90 is added to the current 400, which gives 490, and the
    // actor is updated in radians.
    EXPECT_NEAR(Body.MaxAngularVelocity, 490.0f, 1e-3f);
    EXPECT_NEAR(Actor->getMaxAngularVelocity(), 490.0f * 3.14159265f / 180.0f, 1e-4f);
    FBodyInstance Unmade;
    Unmade.SetMaxAngularVelocity(90.0f, true);
    // The unmade body has no actor, and the test expects the 90 to be stored as given rather than
    // added to 400.
    EXPECT_EQ(Unmade.MaxAngularVelocity, 90.0f);
}

TEST_F(BodyInstanceTest, TheCentreOfMassIsNudgedInLocalSpace) {
    FPhysScene Scene;
    FBodyMaker Maker(Scene);
    FBodyInstance Body;
    Body.COMNudge = FVector(0, 0, 10);
    Maker.Make(Body, *BoxSetup(), FVector(1, 1, 1), true, false, physx::PxVec3(100, 0, 0));
    const FVector Centre = Body.GetCentreOfMass();
    // The test expects X from the local offset passed to Make and Z from COMNudge, so the nudge
    // adds to the local centre rather than replacing it.
    EXPECT_NEAR(Centre.X, 100.0f, 1e-3f);
    EXPECT_NEAR(Centre.Z, 10.0f, 1e-3f);
}

} // namespace
