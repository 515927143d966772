/*
 * Turns a body setup's elements into PhysX shapes on a static actor and checks the result. Each
 * test builds a UBodySetup, attaches it at a chosen scale through the fixture's Attach, and
 * inspects the returned shapes' geometry, local pose, contact offset, flags and filter data.
 * Attach releases any earlier actor before making a new one, so each call sees only its own
 * shapes, and TearDown releases the last actor and pending resources. The cases cover plain, zero
 * and negative scales, elements that are skipped as degenerate, and hulls under mirroring scales.
 */
#include "BodyTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Attaches a setup's shapes to a fresh static actor at a body scale.
class ShapeAttachmentTest : public ::testing::Test {
protected:
    // An assertion in SetUp stops the test before any PhysX call if the engine could not start.
    void SetUp() override { ASSERT_TRUE(StartPhysicsForTests()); }
    void TearDown() override {
        if (Actor != nullptr) Actor->release();
        ReleasePendingPhysicsResources();
    }
    TArray<physx::PxShape*> Attach(UBodySetup& Setup, const FVector& Scale) {
        // Replacing the actor on each call keeps shapes from earlier calls out of the returned
        // list.
        if (Actor != nullptr) Actor->release();
        Actor = GPhysXSDK->createRigidStatic(physx::PxTransform());
        FShapeCreationData ShapeData;
        ShapeData.SyncShapeFlags = physx::PxShapeFlag::eSCENE_QUERY_SHAPE;
        ShapeData.SimpleShapeFlags = physx::PxShapeFlag::eSIMULATION_SHAPE;
        // Four distinct words, so a check such as word3 == 4 shows which value reached which slot.
        ShapeData.QuerySimpleFilterData = physx::PxFilterData(1, 2, 3, 4);
        TArray<physx::PxShape*> Shapes;
        // The created shapes are returned through the out pointer, in the order the test reads
        // them: spheres before capsules, as the indices below expect.
        Setup.AttachShapesToActor(nullptr, *Actor, 0, Scale, UPhysicalMaterial::GetDefaultPhysicalMaterial()->GetEngineMaterial(), {}, ShapeData,
                                  FTransform(), &Shapes, false);
        return Shapes;
    }
    physx::PxRigidStatic* Actor = nullptr;
};

TEST_F(ShapeAttachmentTest, PrimitivesGetScaledGeometryAndContactOffsets) {
    UBodySetup* Setup = NewBodySetup();
    FKSphereElem Big, Small;
    Big.Radius = 1000;
    Small.Radius = 10;
    Small.Center = FVector(0, 0, 50);
    Setup->AggGeom.SphereElems.Add(Big);
    Setup->AggGeom.SphereElems.Add(Small);
    FKSphylElem Capsule;
    Capsule.Radius = 50;
    Capsule.Length = 0;
    Setup->AggGeom.SphylElems.Add(Capsule);
    TArray<physx::PxShape*> Shapes = Attach(*Setup, FVector(1, 1, 1));
    ASSERT_EQ(Shapes.Num(), 3);
    // The large sphere of radius 1000 gets an offset of 1.0 and the small one of radius 10 gets
    // 0.1.
    EXPECT_FLOAT_EQ(Shapes[0]->getContactOffset(), 1.0f);
    EXPECT_FLOAT_EQ(Shapes[1]->getContactOffset(), 0.1f);
    EXPECT_FLOAT_EQ(Shapes[1]->getLocalPose().p.z, 50.0f);
    EXPECT_EQ(Shapes[2]->getGeometry().Radius, 50.0f);
    // A capsule of length 0 still gets a half height of 0.1 rather than collapsing to a
    // sphere-like zero height.
    EXPECT_FLOAT_EQ(Shapes[2]->getGeometry().HalfHeight, 0.1f);
    // The sync and simple flag sets are combined on the same shape.
    EXPECT_EQ(Shapes[0]->getFlags(), physx::PxShapeFlag::eSCENE_QUERY_SHAPE | physx::PxShapeFlag::eSIMULATION_SHAPE);
    EXPECT_EQ(Shapes[0]->getQueryFilterData().word3, 4u);

    // A zero scale becomes 0.1 rather than empty shapes; a negative one mirrors the centre.
    Shapes = Attach(*Setup, FVector(0, 0, 0));
    ASSERT_EQ(Shapes.Num(), 3);
    // Zero is replaced by 0.1, so the 1000 radius becomes 1000 × 0.1 = 100.
    EXPECT_FLOAT_EQ(Shapes[0]->getGeometry().Radius, 100.0f);
    Shapes = Attach(*Setup, FVector(-2, -2, -2));
    ASSERT_EQ(Shapes.Num(), 3);
    // The radius takes the magnitude, 10 × 2 = 20, while the centre takes the sign, 50 × -2 =
    // -100.
    EXPECT_FLOAT_EQ(Shapes[1]->getGeometry().Radius, 20.0f);
    EXPECT_FLOAT_EQ(Shapes[1]->getLocalPose().p.z, -100.0f);
}

TEST_F(ShapeAttachmentTest, DegenerateElementsAreSkippedAndTheRestAttached) {
    UBodySetup* Setup = NewBodySetup();
    FKBoxElem Flat, Good, Skewed;
    // Each element but Good is degenerate in its own way: zero thickness, non-unit rotation,
    // infinite radius, NaN position.
    Flat.Z = 0;
    Skewed.Orientation = FQuat(0.5f, 0, 0, 1);  // not a unit rotation
    Setup->AggGeom.BoxElems.Add(Flat);
    Setup->AggGeom.BoxElems.Add(Good);
    Setup->AggGeom.BoxElems.Add(Skewed);
    FKSphereElem Infinite;
    Infinite.Radius = INFINITY;
    Setup->AggGeom.SphereElems.Add(Infinite);
    FKConvexElem BadHull = MakeConvexBox(5);
    BadHull.Transform = FTransform(FQuat::Identity, FVector(NAN, 0, 0));
    Setup->AggGeom.ConvexElems.Add(BadHull);
    const TArray<physx::PxShape*> Shapes = Attach(*Setup, FVector(1, 1, 1));
    ASSERT_EQ(Shapes.Num(), 1);
    // The survivor is Good with its default size, whose half extent comes out as 0.5.
    EXPECT_FLOAT_EQ(Shapes[0]->getGeometry().HalfExtents.x, 0.5f);
    // Releases the meshes made for the hull element.
    Setup->ReleasePhysicsMeshes();
}

TEST_F(ShapeAttachmentTest, MirroredScalesUseTheMirroredHullOrAHalfTurn) {
    UBodySetup* Setup = NewBodySetup();
    Setup->AggGeom.ConvexElems.Add(MakeConvexBox(5));
    // Loading creates both the hull's mesh and its mirrored mesh, which the cases compare against.
    Setup->LoadPhysicsMeshes();
    const FKConvexElem& Hull = Setup->AggGeom.ConvexElems[0];
    const struct {
        FVector Scale;
        bool bMirroredMesh;
        physx::PxVec3 TurnAxis;  // zero: no turn
    } Cases[] = {
        {FVector(1, 1, 1), false, physx::PxVec3(0, 0, 0)},
        {FVector(-1, 1, 1), true, physx::PxVec3(0, 0, 0)},
        {FVector(-1, -1, 1), false, physx::PxVec3(0, 0, 1)},
        {FVector(1, -1, -1), false, physx::PxVec3(1, 0, 0)},
    };
    for (const auto& Case : Cases) {
        const TArray<physx::PxShape*> Shapes = Attach(*Setup, Case.Scale);
        ASSERT_EQ(Shapes.Num(), 1);
        EXPECT_EQ(Shapes[0]->getGeometry().ConvexMesh, Case.bMirroredMesh ? Hull.MirroredConvexMesh : Hull.ConvexMesh);
        const physx::PxQuat Q = Shapes[0]->getLocalPose().q;
        // A half turn has w of 0 and a unit component along its axis. Absolute values are compared
        // because q and -q are the same rotation.
        EXPECT_NEAR(std::fabs(Q.w), Case.TurnAxis.magnitude() > 0 ? 0.0f : 1.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(Q.x), Case.TurnAxis.x, 1e-5f);
        EXPECT_NEAR(std::fabs(Q.z), Case.TurnAxis.z, 1e-5f);
    }
    Setup->ReleasePhysicsMeshes();
}

} // namespace
