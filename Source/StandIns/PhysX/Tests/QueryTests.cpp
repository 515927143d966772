#include "PxTestWorld.h"

using namespace physx;

TEST_F(PhysXScene, RaycastReturnsTheNearestHitWithNormalAndTriangle) {
    PxTriangleMesh* Mesh = CookFloor(0);
    ASSERT_NE(Mesh, nullptr);
    PxRigidStatic* Floor = TestPhysics().createRigidStatic(PxTransform());
    Floor->attachShape(*TestPhysics().createShape(PxTriangleMeshGeometry(Mesh), *Material, true));
    Scene->addActor(*Floor);
    PxRigidDynamic* Near = AddBox(PxVec3(60, -60, 150), 10);  // top face at 160
    AddBox(PxVec3(60, -60, 60), 10);                          // farther along the ray

    PxQueryHit Hit;
    ASSERT_TRUE(Scene->raycast(PxVec3(60, -60, 500), PxVec3(0, 0, -1), 1000, Hit));
    EXPECT_EQ(Hit.actor, Near);
    EXPECT_NEAR(Hit.distance, 340.0f, 0.5f);
    EXPECT_NEAR(Hit.position.z, 160.0f, 0.5f);
    EXPECT_NEAR(Hit.normal.z, 1.0f, 1e-3f);

    // Only the floor: static actors only. The +X, -Y corner lies in triangle 1.
    PxQueryFilterData StaticsOnly;
    StaticsOnly.flags = PxQueryFlag::eSTATIC;
    ASSERT_TRUE(Scene->raycast(PxVec3(60, -60, 500), PxVec3(0, 0, -1), 1000, Hit, StaticsOnly));
    EXPECT_EQ(Hit.actor, Floor);
    EXPECT_EQ(Hit.faceIndex, 1u);
    EXPECT_NEAR(Hit.distance, 500.0f, 0.5f);
    EXPECT_NEAR(Hit.normal.z, 1.0f, 1e-3f);
    ASSERT_TRUE(Scene->raycast(PxVec3(-60, 60, 500), PxVec3(0, 0, -1), 1000, Hit, StaticsOnly));
    EXPECT_EQ(Hit.faceIndex, 0u);
    // A ray that ends short of everything misses.
    EXPECT_FALSE(Scene->raycast(PxVec3(60, -60, 500), PxVec3(0, 0, -1), 300, Hit));
    Scene->removeActor(*Floor);
    Floor->release();
    Mesh->release();
}

TEST_F(PhysXScene, SweepFindsTheFirstShapeInTheWay) {
    AddGround();
    PxRigidDynamic* Wall = AddBox(PxVec3(500, 0, 100), 50);  // face at x = 450
    PxQueryHit Hit;
    ASSERT_TRUE(Scene->sweep(PxSphereGeometry(25), PxTransform(PxVec3(0, 0, 100)), PxVec3(1, 0, 0), 1000, Hit));
    EXPECT_EQ(Hit.actor, Wall);
    EXPECT_NEAR(Hit.distance, 425.0f, 1.0f);
    EXPECT_NEAR(Hit.normal.x, -1.0f, 1e-2f);
    // Starting inside the ground is a hit at distance 0.
    ASSERT_TRUE(Scene->sweep(PxSphereGeometry(25), PxTransform(PxVec3(0, 0, 10)), PxVec3(1, 0, 0), 100, Hit));
    EXPECT_EQ(Hit.distance, 0.0f);
}

TEST_F(PhysXScene, OverlapListsTheShapesTouched) {
    AddGround();
    PxRigidDynamic* A = AddBox(PxVec3(0, 0, 300), 50);
    PxRigidDynamic* B = AddBox(PxVec3(150, 0, 300), 50);
    PxOverlapBuffer Hits;
    PxQueryFilterData DynamicsOnly;
    DynamicsOnly.flags = PxQueryFlag::eDYNAMIC;
    ASSERT_TRUE(Scene->overlap(PxBoxGeometry(80, 10, 10), PxTransform(PxVec3(75, 0, 300)), Hits, DynamicsOnly));
    ASSERT_EQ(Hits.touches.size(), 2u);
    EXPECT_TRUE((Hits.touches[0].actor == A && Hits.touches[1].actor == B) || (Hits.touches[0].actor == B && Hits.touches[1].actor == A));
    EXPECT_FALSE(Scene->overlap(PxSphereGeometry(10), PxTransform(PxVec3(75, 0, 300)), Hits, DynamicsOnly));
}

// Boxes along a ray typed by their filter word 0: 1 touch, 2 block; the post-filter turns a
// hit at distance 0 into a touch.
struct FTypeByWord0 : PxQueryHitFilterCallback {
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* Shape, const PxRigidActor*) override {
        return PxQueryHitType::Enum(Shape->getQueryFilterData().word0);
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& Hit) override {
        return Hit.distance <= 0 ? PxQueryHitType::eTOUCH : PxQueryHitType::Enum(Hit.shape->getQueryFilterData().word0);
    }
};

TEST_F(PhysXScene, HitTypedQueriesReportTouchesUpToTheNearestBlock) {
    auto AddTyped = [&](PxReal X, PxU32 Type) {
        PxRigidDynamic* Box = AddBox(PxVec3(X, 0, 0), 10);
        PxShape* Shape = nullptr;
        Box->getShapes(&Shape, 1);
        Shape->setQueryFilterData(PxFilterData(Type, 0, 0, 0));
        return Box;
    };
    PxRigidDynamic* NearTouch = AddTyped(100, PxQueryHitType::eTOUCH);
    PxRigidDynamic* Block = AddTyped(300, PxQueryHitType::eBLOCK);
    AddTyped(500, PxQueryHitType::eTOUCH);  // behind the block
    AddTyped(700, PxQueryHitType::eBLOCK);  // farther block
    AddTyped(900, PxQueryHitType::eNONE);
    FTypeByWord0 Filter;
    PxQueryFilterData Data;
    Data.flags |= PxQueryFlag::ePREFILTER;
    PxQueryHit Touches[8];

    PxHitBuffer Hits(Touches, 8);
    ASSERT_TRUE(Scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 2000, Hits, Data, &Filter));
    ASSERT_TRUE(Hits.hasBlock);
    EXPECT_EQ(Hits.block.actor, Block);
    EXPECT_NEAR(Hits.block.distance, 290.0f, 0.5f);
    ASSERT_EQ(Hits.nbTouches, 1u);
    EXPECT_EQ(Touches[0].actor, NearTouch);

    // No block: the block is reported as a touch, and so is the one behind it.
    Data.flags |= PxQueryFlag::eNO_BLOCK;
    ASSERT_TRUE(Scene->sweep(PxSphereGeometry(5), PxTransform(PxVec3(0, 0, 0)), PxVec3(1, 0, 0), 2000, Hits, Data, &Filter));
    EXPECT_FALSE(Hits.hasBlock);
    EXPECT_EQ(Hits.nbTouches, 4u);

    // A sweep starting inside the block: the post-filter makes that hit a touch and the next
    // block ends the query.
    Data.flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER;
    ASSERT_TRUE(Scene->sweep(PxSphereGeometry(5), PxTransform(PxVec3(300, 0, 0)), PxVec3(1, 0, 0), 2000, Hits, Data, &Filter));
    ASSERT_TRUE(Hits.hasBlock);
    EXPECT_NEAR(Hits.block.distance, 385.0f, 1.0f);
    EXPECT_EQ(Hits.nbTouches, 2u);

    // Overlaps have no distance: every kept shape is reported, a touch buffer of 0 drops touches.
    PxHitBuffer NoTouches;
    Data.flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
    ASSERT_TRUE(Scene->overlap(PxBoxGeometry(320, 20, 20), PxTransform(PxVec3(300, 0, 0)), NoTouches, Data, &Filter));
    EXPECT_TRUE(NoTouches.hasBlock);
    EXPECT_EQ(NoTouches.nbTouches, 0u);
}

TEST_F(PhysXScene, ANewGeometryIsWhatQueriesSeeAndAKindChangeIsRefused) {
    using namespace physx;
    PxRigidStatic* Ground = AddGround();
    PxShape* Shape = nullptr;
    Ground->getShapes(&Shape, 1);
    PxSceneReadLock Lock(*Scene);
    PxQueryHit Hit;
    ASSERT_TRUE(Scene->raycast(PxVec3(0, 0, 500), PxVec3(0, 0, -1), 1000, Hit));
    EXPECT_NEAR(Hit.position.z, 0.0f, 0.01f);

    Shape->setGeometry(PxBoxGeometry(5000, 5000, 150));
    ASSERT_TRUE(Scene->raycast(PxVec3(0, 0, 500), PxVec3(0, 0, -1), 1000, Hit));
    EXPECT_NEAR(Hit.position.z, 100.0f, 0.01f);

    TestErrors().Messages.clear();
    Shape->setGeometry(PxSphereGeometry(10));
    EXPECT_EQ(Shape->getGeometryType(), PxGeometryType::eBOX);
    EXPECT_EQ(TestErrors().Messages.size(), 1u);

    // Shared shapes are replaced by their users, never changed under two actors.
    PxShape* Shared = TestPhysics().createShape(PxSphereGeometry(10), *Material, false);
    PxRigidStatic* First = TestPhysics().createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    First->attachShape(*Shared);
    Shared->setGeometry(PxSphereGeometry(20));
    EXPECT_EQ(Shared->getGeometry().Radius, 10.0f);
    Shared->release();
    First->release();
}
