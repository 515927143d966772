// The physics handle carrying real bodies in a real scene: grabbing a falling box, carrying it to
// a moving target, turning it with the target when rotation is constrained, letting it go, and
// the handle's own approach to its target tick by tick.
#include "ConstraintTestScene.h"

#include "Components/BoxComponent.h"
#include "Physics/PhysicsHandleComponent.h"
#include "PxD6Joint.h"
#include "UObject/ObjectInitializer.h"

#include <cmath>

namespace {

class PhysicsHandleTest : public ConstraintTestScene {
protected:
    void SetUp() override {
        ConstraintTestScene::SetUp();
        Handle = NewObject<UPhysicsHandleComponent>(GetTransientPackageObject());
        Component = NewObject<UBoxComponent>(GetTransientPackageObject());
    }
    void TearDown() override {
        Handle->ReleaseComponent();
        Component->BodyInstance.TermBody();
        ConstraintTestScene::TearDown();
    }
    FBodyInstance& MakeComponentBox(const FVector& At, bool bSimulate = true) {
        return MakeBox(At, bSimulate, true, &Component->BodyInstance, Component);
    }
    // One game frame: the handle ticks before physics, as its tick group says.
    void Frame(float DeltaSeconds = 1.0f / 60) {
        Handle->TickComponent(DeltaSeconds, LEVELTICK_All, Handle->PrimaryComponentTick);
        StepFrames(1, DeltaSeconds);
    }
    FVector BoxPosition() const { return Component->BodyInstance.GetWorldTransform().GetTranslation(); }

    UPhysicsHandleComponent* Handle = nullptr;
    UBoxComponent* Component = nullptr;
};

TEST_F(PhysicsHandleTest, TicksBeforePhysicsAndActivates) {
    EXPECT_EQ(Handle->PrimaryComponentTick.TickGroup, TG_PrePhysics);
    EXPECT_TRUE(Handle->PrimaryComponentTick.bCanEverTick);
    EXPECT_TRUE(Handle->bAutoActivate);
}

// The game's carry: a box is caught while falling, follows a target that moves sideways (lagging
// by what the drives allow, never dropping), and falls again once released.
TEST_F(PhysicsHandleTest, CarriesAFallingBoxToAMovingTargetAndLetsItGo) {
    MakeComponentBox(FVector(0, 0, 500));
    StepFrames(20);
    ASSERT_LT(BoxPosition().Z, 480.0f) << "falling before the grab";
    Handle->GrabComponent(Component, FName(), BoxPosition(), false);
    ASSERT_NE(Handle->HandleJoint, nullptr);
    ASSERT_NE(Handle->HandleActor, nullptr);
    EXPECT_EQ(Handle->GrabbedComponent, Component);
    for (int32 Index = 0; Index < 180; ++Index) {
        Handle->SetTargetLocation(FVector(Index * 2.0f, 0, 600));  // 120 units a second along X
        Frame();
    }
    FVector Target, Box = BoxPosition();
    FRotator Rotation;
    Handle->GetTargetLocationAndRotation(Target, Rotation);
    EXPECT_NEAR(Box.Z, 600.0f, 10.0f);
    EXPECT_NEAR(Box.Y, 0.0f, 5.0f);
    EXPECT_GT(Box.X, Target.X - 60.0f);  // lags behind ...
    EXPECT_LT(Box.X, Target.X + 5.0f);   // ... but does not overtake
    Handle->ReleaseComponent();
    EXPECT_EQ(Handle->HandleJoint, nullptr);
    EXPECT_EQ(Handle->HandleActor, nullptr);
    EXPECT_EQ(Handle->GrabbedComponent, nullptr);
    Handle->ReleaseComponent();  // nothing held: harmless
    const float HeightAtRelease = BoxPosition().Z;
    for (int32 Index = 0; Index < 30; ++Index) Frame();
    EXPECT_LT(BoxPosition().Z, HeightAtRelease - 100.0f);
}

// With rotation constrained, the box turns to the target's rotation; without, nothing turns it.
TEST_F(PhysicsHandleTest, ConstrainedRotationFollowsTheTarget) {
    for (const bool bConstrain : {false, true}) {
        MakeComponentBox(FVector(0, 0, 500));
        Handle->GrabComponent(Component, FName(), BoxPosition(), bConstrain);
        Handle->SetTargetLocationAndRotation(FVector(0, 0, 500), FRotator(0, 90, 0));
        for (int32 Index = 0; Index < 120; ++Index) Frame();
        const float Yaw = Component->BodyInstance.GetWorldTransform().GetRotation().Rotator().Yaw;
        if (bConstrain) EXPECT_NEAR(Yaw, 90.0f, 5.0f);
        else EXPECT_NEAR(Yaw, 0.0f, 5.0f);
        Handle->ReleaseComponent();
        Component->BodyInstance.TermBody();
    }
}

// The share of the way to the target the handle covers per tick: DeltaSeconds x speed, clamped.
TEST_F(PhysicsHandleTest, HandleApproachesItsTargetByInterpolationSpeed) {
    struct FCase {
        float Speed, DeltaSeconds, ExpectShare;
    };
    for (const FCase& Case : {FCase{50, 1.0f / 60, 50.0f / 60}, FCase{50, 0.02f, 1}, FCase{50, 0.1f, 1}, FCase{0, 1.0f / 60, 0},
                              FCase{-5, 1.0f / 60, 0}}) {
        Handle->CurrentTransform = FTransform();
        Handle->SetTargetLocationAndRotation(FVector(100, 0, 0), FRotator(0, 0, 0));
        Handle->SetInterpolationSpeed(Case.Speed);
        Handle->TickComponent(Case.DeltaSeconds, LEVELTICK_All, Handle->PrimaryComponentTick);
        EXPECT_NEAR(Handle->CurrentTransform.GetTranslation().X, 100.0f * Case.ExpectShare, 1e-3f) << Case.Speed << " " << Case.DeltaSeconds;
    }
    // Rotations blend the shorter way round: a target given as -q is the same rotation.
    const FQuat Quarter = FRotator(0, 90, 0).Quaternion();
    Handle->CurrentTransform = FTransform();
    Handle->TargetTransform = FTransform(-Quarter, FVector(0, 0, 0));
    Handle->SetInterpolationSpeed(30);
    Handle->TickComponent(1.0f / 60, LEVELTICK_All, Handle->PrimaryComponentTick);
    const float Yaw = Handle->CurrentTransform.GetRotation().Rotator().Yaw;
    EXPECT_GT(Yaw, 30.0f);
    EXPECT_LT(Yaw, 60.0f);
}

// SetTargetLocationAndRotation resets the scale; SetTargetLocation keeps rotation and scale.
TEST_F(PhysicsHandleTest, TargetSettersKeepWhatTheyDoNotSet) {
    Handle->TargetTransform = FTransform(FRotator(0, 45, 0).Quaternion(), FVector(1, 2, 3), FVector(2, 2, 2));
    Handle->SetTargetLocation(FVector(5, 6, 7));
    EXPECT_EQ(Handle->TargetTransform.GetScale3D(), FVector(2, 2, 2));
    EXPECT_NEAR(Handle->TargetTransform.GetRotation().Rotator().Yaw, 45.0f, 1e-3f);
    Handle->SetTargetLocationAndRotation(FVector(5, 6, 7), FRotator(0, 10, 0));
    EXPECT_EQ(Handle->TargetTransform.GetScale3D(), FVector(1, 1, 1));
}

// Drive settings reach the joint at once while holding.
TEST_F(PhysicsHandleTest, DriveSettersChangeTheHeldJointAtOnce) {
    MakeComponentBox(FVector(0, 0, 500));
    Handle->GrabComponent(Component, FName(), BoxPosition(), true);
    ASSERT_NE(Handle->HandleJoint, nullptr);
    Handle->SetLinearStiffness(123.0f);
    Handle->SetAngularDamping(45.0f);
    const physx::PxD6JointDrive Linear = Handle->HandleJoint->getDrive(physx::PxD6Drive::eY);
    EXPECT_EQ(Linear.stiffness, 123.0f);
    EXPECT_EQ(Linear.damping, 200.0f);
    EXPECT_TRUE(Linear.bAcceleration);
    EXPECT_EQ(Handle->HandleJoint->getDrive(physx::PxD6Drive::eSLERP).damping, 45.0f);
}

// A static body is recorded as grabbed but gets no joint; a null component changes nothing;
// unregistering lets go of what is held.
TEST_F(PhysicsHandleTest, StaticBodiesGetNoJointAndUnregisteringLetsGo) {
    Handle->GrabComponent(nullptr, FName(), FVector(0, 0, 0), false);
    EXPECT_EQ(Handle->GrabbedComponent, nullptr);
    MakeComponentBox(FVector(0, 0, 0), false);
    Handle->GrabComponent(Component, FName(), FVector(0, 0, 0), false);
    EXPECT_EQ(Handle->GrabbedComponent, Component);
    EXPECT_EQ(Handle->HandleJoint, nullptr);
    EXPECT_EQ(Handle->HandleActor, nullptr);
    Frame();  // ticking with nothing to move is harmless
    Handle->ReleaseComponent();
    Component->BodyInstance.TermBody();

    MakeComponentBox(FVector(0, 0, 500));
    Handle->GrabComponent(Component, FName(), BoxPosition(), false);
    ASSERT_NE(Handle->HandleActor, nullptr);
    Handle->OnUnregister();
    EXPECT_EQ(Handle->GrabbedComponent, nullptr);
    EXPECT_EQ(Handle->HandleActor, nullptr);
    EXPECT_EQ(Scene->GetPhysicsEngineScene(PST_Sync)->Joints.size(), 0u);
}

} // namespace
