// Primitive components welding their bodies into the body of the primitive they hang from:
// the welded assembly falls as one body, and the refusals leave each body as it was.
#include "PhysicsComponentTestWorld.h"

namespace {

class PrimitiveWeldTest : public PhysicsComponentTest {
protected:
    void MakePair(bool bRootSimulates) {
        AActor* Owner = World->SpawnActor<AActor>();
        Root = AddBox(FVector(0, 0, 1000), 100, true, !bRootSimulates, Owner);
        Child = AddBox(FVector(300, 0, 1000), 100, true, true, Owner);
        Child->AttachTo(Root, FName(), EAttachLocation::KeepWorldPosition);
    }
    UPrimitiveComponent* Root = nullptr;
    UPrimitiveComponent* Child = nullptr;
};

TEST_F(PrimitiveWeldTest, AWeldedChildFallsWithItsRootAsOneBody) {
    MakePair(true);
    ASSERT_TRUE(Child->WeldToImplementation(Root, FName(), true));
    EXPECT_EQ(Child->BodyInstance.WeldRoot, &Root->BodyInstance);
    EXPECT_TRUE(Child->BodyInstance.bWeldedToParent);
    EXPECT_EQ(Child->BodyInstance.SyncActor, nullptr);
    EXPECT_EQ(Root->BodyInstance.SyncActor->getNbShapes(), 2u);
    // Welding again into the same root still succeeds.
    EXPECT_TRUE(Child->WeldToImplementation(Root, FName(), true));

    for (int32 Frame = 0; Frame < 30; ++Frame) StepFrame({});
    const float Drop = 1000.0f - Root->GetComponentLocation().Z;
    EXPECT_GT(Drop, 50.0f);
    FHitResult Hit;
    ASSERT_TRUE(Child->BodyInstance.LineTrace(Hit, FVector(300, 0, 2000), FVector(300, 0, 0), false));
    EXPECT_NEAR(Hit.ImpactPoint.Z, 1050.0f - Drop, 1.0f);
    EXPECT_EQ(Hit.Component.Get(), Child);
}

TEST_F(PrimitiveWeldTest, RefusedWeldsLeaveTheBodiesApart) {
    MakePair(true);
    // Not the socket it hangs from.
    EXPECT_FALSE(Child->WeldToImplementation(Root, FName(u"Elsewhere"), true));
    // A simulating child needs permission.
    Child->BodyInstance.bSimulatePhysics = true;
    EXPECT_FALSE(Child->WeldToImplementation(Root, FName(), false));
    Child->BodyInstance.bSimulatePhysics = false;
    EXPECT_EQ(Child->BodyInstance.WeldRoot, nullptr);
    EXPECT_EQ(Root->BodyInstance.SyncActor->getNbShapes(), 1u);
    EXPECT_NE(Child->BodyInstance.SyncActor, nullptr);
}

TEST_F(PrimitiveWeldTest, ARootThatDoesNotSimulateKeepsTheChildStillAndUnwelded) {
    MakePair(false);
    EXPECT_FALSE(Child->WeldToImplementation(Root, FName(), true));
    EXPECT_EQ(Child->BodyInstance.WeldRoot, nullptr);
    EXPECT_FALSE(Child->BodyInstance.bSimulatePhysics);
    EXPECT_EQ(Root->BodyInstance.SyncActor->getNbShapes(), 1u);
}

} // namespace
