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
