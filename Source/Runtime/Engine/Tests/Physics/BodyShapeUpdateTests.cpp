// Live bodies changed in place: rescaling (what traces then hit, the scale each shape kind
// allows, mirrored hulls, invalid scales), materials re-applied, and welding bodies into one
// actor that simulates as one and comes apart cleanly.
#include "SingleBodyTestScene.h"

#include "Physics/PhysicalMaterial.h"
#include "PxScene.h"

namespace {

using BodyShapeUpdateTest = SingleBodyTest;

// A 100-unit box at the origin has its top at 50 and half-width 50, so X=80 misses and gives NaN;
// after scale (2,2,3) the half-extents are 100, 100 and 150, so both points hit at 150.
TEST_F(BodyShapeUpdateTest, RescalingALiveBodyMovesWhereTracesHitIt) {
    FBodyInstance& Box = Make(BoxSetup(100), At(0, 0, 0));
    EXPECT_NEAR(TopAt(Box, 0, 0), 50.0f, 0.1f);
    EXPECT_TRUE(std::isnan(TopAt(Box, 80, 0)));

    // UpdateBodyScale returns true when it changes the body and stores the new scale in Scale3D.
    ASSERT_TRUE(Box.UpdateBodyScale(FVector(2, 2, 3)));
    EXPECT_EQ(Box.Scale3D, FVector(2, 2, 3));
    EXPECT_NEAR(TopAt(Box, 0, 0), 150.0f, 0.1f);
    EXPECT_NEAR(TopAt(Box, 80, 0), 150.0f, 0.1f);

    // The world's own traces see the new size too.
    physx::PxScene& EngineScene = *Scene->GetPhysicsEngineScene(PST_Sync);
    // The read lock is held for the rest of the scope, which covers the scene raycast.
    physx::PxSceneReadLock Lock(EngineScene);
    physx::PxQueryHit Hit;
    // The ray starts at z=500, points straight down and runs 1000 units, so it reaches the top
    // face at 150.
    ASSERT_TRUE(EngineScene.raycast(physx::PxVec3(80, 0, 500), physx::PxVec3(0, 0, -1), 1000, Hit));
    EXPECT_NEAR(Hit.position.z, 150.0f, 0.1f);
}

// Sphere: (1,2,3) keeps the smallest component, 1, so the scale stays uniform at 1 and the radius
// at 20, yet the call still reports a change. Capsule: (2,3,1) takes max(X,Y)=3 for both X and Y,
// so radius 10 becomes 30.
TEST_F(BodyShapeUpdateTest, EachShapeKindKeepsTheScaleItCanTake) {
    struct FCase {
        const char* Name;
        UBodySetup* Setup;
        FVector NewScale;
        FVector ExpectedScale;
        float ExpectedRadius;  // sphere and capsule radius after the change
    };
    const FCase Cases[] = {
        {"sphere stays uniform at the smallest component", SphereSetup(20), FVector(1, 2, 3), FVector(1, 1, 1), 20.0f},
        {"capsule takes the larger of X and Y", CapsuleSetup(10, 40), FVector(2, 3, 1), FVector(3, 3, 1), 30.0f},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        FBodyInstance& Body = Make(Case.Setup, At(0, 0, 0));
        EXPECT_TRUE(Body.UpdateBodyScale(Case.NewScale));
        EXPECT_EQ(Body.Scale3D, Case.ExpectedScale);
        physx::PxShape* Shape = OnlyShape(Body);
        ASSERT_NE(Shape, nullptr);
        EXPECT_NEAR(Shape->getGeometry().Radius, Case.ExpectedRadius, 1e-3f);
        // Each case ends its body before the next one is made at the same spot.
        Body.TermBody();
    }
}

TEST_F(BodyShapeUpdateTest, ATinyChangeDoesNothing) {
    FBodyInstance& Box = Make(BoxSetup(100), At(0, 0, 0));
    // A change of 5e-5 per component counts as no change: the call returns false and the scale is
    // kept.
    EXPECT_FALSE(Box.UpdateBodyScale(FVector(1.00005f, 0.99995f, 1.00005f)));
    EXPECT_EQ(Box.Scale3D, FVector(1, 1, 1));
    FBodyInstance Unmade;
    // A body that was never made has no actor, so it can't be rescaled.
    EXPECT_FALSE(Unmade.UpdateBodyScale(FVector(2, 2, 2)));
}

TEST_F(BodyShapeUpdateTest, ShrinkingThroughZeroMirrorsHullsAndHugeScalesAreRefused) {
    UBodySetup* Setup = HullSetup(50);
    FBodyInstance& Hull = Make(Setup, At(0, 0, 0));
    physx::PxShape* Shape = OnlyShape(Hull);
    ASSERT_NE(Shape, nullptr);
    // The hull setup cooks a mirrored mesh next to the normal one, and the shape starts on the
    // normal one.
    ASSERT_NE(Setup->AggGeom.ConvexElems[0].MirroredConvexMesh, nullptr);
    ASSERT_EQ(Shape->getGeometry().ConvexMesh, Setup->AggGeom.ConvexElems[0].ConvexMesh);

    // 2e6 is past what a mesh scale may be: the shape stays, nothing changes.
    EXPECT_FALSE(Hull.UpdateBodyScale(FVector(2e6f, 1, 1)));
    // After the refusal both the body's scale and the shape's mesh scale are still 1.
    EXPECT_EQ(Hull.Scale3D, FVector(1, 1, 1));
    EXPECT_EQ(OnlyShape(Hull)->getGeometry().Scale.scale.x, 1.0f);

    // 0.05 is below the current 1, so X becomes -0.1: a mirror.
    ASSERT_TRUE(Hull.UpdateBodyScale(FVector(0.05f, 1, 1)));
    // Asking for 0.05 from a current X of 1 stores a negative scale, -0.1, not 0.05.
    EXPECT_EQ(Hull.Scale3D, FVector(-0.1f, 1, 1));
    const physx::PxGeometry& Mirrored = OnlyShape(Hull)->getGeometry();
    // A negative X moves the shape onto the mirrored mesh, and its geometry scale stays positive,
    // 0.1.
    EXPECT_EQ(Mirrored.ConvexMesh, Setup->AggGeom.ConvexElems[0].MirroredConvexMesh);
    EXPECT_NEAR(Mirrored.Scale.scale.x, 0.1f, 1e-6f);
}

TEST_F(BodyShapeUpdateTest, ReappliedMaterialsFollowTheOverride) {
    FBodyInstance& Box = Make(BoxSetup(100), At(0, 0, 0));
    UPhysicalMaterial* Ice = NewObject<UPhysicalMaterial>(GetTransientPackageObject());
    Ice->Friction = 0.05f;
    // Without an override the body uses the default physical material.
    EXPECT_EQ(Box.GetSimpleShapeMaterial(), UPhysicalMaterial::GetDefaultPhysicalMaterial());
    Box.PhysMaterialOverride = Ice;
    Box.ReapplyMaterials();
    // ReapplyMaterials puts the override's engine material on the shape, and its friction shows up
    // as dynamic friction.
    EXPECT_EQ(OnlyShape(Box)->getMaterial(0), Ice->GetEngineMaterial());
    EXPECT_NEAR(OnlyShape(Box)->getMaterial(0)->getDynamicFriction(), 0.05f, 1e-6f);
}

// ---- Welding ----

class BodyWeldTest : public SingleBodyTest {
protected:
    void MakeAssembly() {
        // The third argument makes both boxes dynamic; they sit 300 apart at height 1000 so they
        // don't touch.
        Root = &Make(BoxSetup(100), At(0, 0, 1000), true);
        Child = &Make(BoxSetup(100), At(300, 0, 1000), true);
        Child->BodyIndex = 7;  // hits on the child's shapes name it, not the root
        // The root's mass alone is the baseline for the weld and unweld checks.
        RootMassAlone = Root->GetMass();
        ASSERT_GT(RootMassAlone, 0.0f);
    }
    // Root and Child point to bodies made by the fixture's Make; MakeAssembly sets them.
    FBodyInstance* Root = nullptr;
    FBodyInstance* Child = nullptr;
    float RootMassAlone = 0.0f;
};

TEST_F(BodyWeldTest, WeldedBodiesFallAsOneActorAndUnweldCleanly) {
    MakeAssembly();
    // Here the test sets WeldRoot on the child itself once Weld succeeds.
    ASSERT_TRUE(Root->Weld(Child, At(300, 0, 1000)));
    Child->WeldRoot = Root;
    // The welded child keeps no actor or scene index of its own, and its shape now sits on the
    // root's actor.
    EXPECT_EQ(Child->SyncActor, nullptr);
    EXPECT_EQ(Child->SyncSceneIndex, 0u);
    ASSERT_EQ(Root->SyncActor->getNbShapes(), 2u);
    // Mass grows with the combined volume raised to the material's power (0.75).
    EXPECT_NEAR(Root->GetMass(), std::pow(2.0f, 0.75f) * RootMassAlone, RootMassAlone * 0.01f);

    // The root's own queries skip the child's shape; the child answers through it.
    EXPECT_TRUE(std::isnan(TopAt(*Root, 300, 0)));
    // The child's box top sits at 1000 + 50 = 1050.
    EXPECT_NEAR(TopAt(*Child, 300, 0), 1050.0f, 0.5f);
    FHitResult Hit;
    ASSERT_TRUE(Child->LineTrace(Hit, FVector(300, 0, 2000), FVector(300, 0, 0), false));
    // The hit reports the child's BodyIndex, 7, which MakeAssembly set.
    EXPECT_EQ(Hit.Item, 7);

    StepFrames(30);
    const float RootTop = TopAt(*Root, 0, 0), ChildTop = TopAt(*Child, 300, 0);
    EXPECT_LT(RootTop, 1000.0f);
    // After 30 frames the root has fallen, and the child's top still matches the root's: they move
    // as one actor.
    EXPECT_NEAR(ChildTop, RootTop, 0.5f);

    Root->UnWeld(Child);
    Child->WeldRoot = nullptr;
    EXPECT_EQ(Root->SyncActor->getNbShapes(), 1u);
    EXPECT_NEAR(Root->GetMass(), RootMassAlone, RootMassAlone * 0.01f);
    // After unwelding, the child has no shape to hit.
    EXPECT_TRUE(std::isnan(TopAt(*Child, 300, 0)));
}

TEST_F(BodyWeldTest, WeldingAChildWithoutSetupOrUnweldingAStrangerChangesNothing) {
    MakeAssembly();
    FBodyInstance NoSetup;
    // Weld refuses a body with no setup and returns false.
    EXPECT_FALSE(Root->Weld(&NoSetup, At(0, 0, 0)));
    FBodyInstance Stranger;
    // Unwelding a body that was never welded leaves the root's shape count and mass as they were.
    Root->UnWeld(&Stranger);
    EXPECT_EQ(Root->SyncActor->getNbShapes(), 1u);
    EXPECT_NEAR(Root->GetMass(), RootMassAlone, RootMassAlone * 0.01f);
}

TEST_F(BodyWeldTest, TerminatingAWeldedChildTakesItsShapesOffTheRoot) {
    MakeAssembly();
    ASSERT_TRUE(Root->Weld(Child, At(300, 0, 1000)));
    Child->WeldRoot = Root;
    // TermBody on a welded child clears its WeldRoot and takes its shape off the root.
    Child->TermBody();
    EXPECT_EQ(Child->WeldRoot, nullptr);
    EXPECT_EQ(Root->SyncActor->getNbShapes(), 1u);
}

} // namespace
