// The constraint component joining two simulated primitives in a stepped scene: locked and
// limited axes hold, breaking frees the body, sides are found by actor property name, and a
// degenerate frame makes no joint.
#include "PhysicsComponentTestWorld.h"

#include "Components/PhysicsConstraintComponent.h"
#include "Physics/PhysicsConstraintTemplate.h"

namespace {

class ConstraintComponentTest : public PhysicsComponentTest {
protected:
    // A static anchor at 1000 and a simulated box hanging at 800, joined at 900.
    void MakeHanging() {
        Anchor = AddBox(FVector(0, 0, 1000), 50, false);
        Weight = AddBox(FVector(0, 0, 800), 50, true);
        Holder = World->SpawnActor<AActor>();
        Constraint = NewObject<UPhysicsConstraintComponent>(Holder, UPhysicsConstraintComponent::StaticClass());
        Constraint->SetWorldLocation(FVector(0, 0, 900));
    }
    void Step(int32 Frames) {
        for (int32 Frame = 0; Frame < Frames; ++Frame) StepFrame({});
    }
    UPrimitiveComponent* Anchor = nullptr;
    UPrimitiveComponent* Weight = nullptr;
    AActor* Holder = nullptr;
    UPhysicsConstraintComponent* Constraint = nullptr;
};

TEST_F(ConstraintComponentTest, LockedAndLimitedAxesHoldTheHangingBodyUntilBroken) {
    MakeHanging();
    EXPECT_EQ(Constraint->GetCurrentTwist(), 0.0f);
    Constraint->SetConstrainedComponents(Anchor, FName(), Weight, FName());
    ASSERT_TRUE(Constraint->ConstraintInstance.HasJoint());
    EXPECT_EQ(Constraint->ConstraintInstance.Pos1, FVector(0, 0, -100));
    EXPECT_EQ(Constraint->ConstraintInstance.Pos2, FVector(0, 0, 100));

    Step(120);
    EXPECT_NEAR(Weight->GetComponentLocation().Z, 800.0f, 2.0f);

    // The body fell asleep hanging there; the new limit does not wake it.
    Constraint->SetLinearZLimit(LCM_Limited, 50.0f);
    Weight->BodyInstance.Wake();
    Step(120);
    EXPECT_NEAR(Weight->GetComponentLocation().Z, 750.0f, 3.0f);

    Constraint->BreakConstraint();
    EXPECT_FALSE(Constraint->ConstraintInstance.HasJoint());
    Weight->BodyInstance.Wake();
    Step(30);
    EXPECT_LT(Weight->GetComponentLocation().Z, 700.0f);
}

TEST_F(ConstraintComponentTest, ATwistLimitHoldsAgainstASpin) {
    MakeHanging();
    Weight->BodyInstance.SetGravityEnabled(false);
    Constraint->SetAngularTwistLimit(ACM_Limited, 20.0f);
    Constraint->ConstraintInstance.bTwistLimitSoft = false;
    Constraint->SetConstrainedComponents(Anchor, FName(), Weight, FName());
    ASSERT_TRUE(Constraint->ConstraintInstance.HasJoint());
    // Spin about the joint's X axis (the world X: the component is not rotated).
    Weight->BodyInstance.SetAngularVelocity(FVector(360, 0, 0), false);
    Step(60);
    EXPECT_LE(FMath::Abs(Constraint->GetCurrentTwist()), 22.0f);
    EXPECT_GT(FMath::Abs(Constraint->GetCurrentTwist()), 10.0f);
}

TEST_F(ConstraintComponentTest, SidesAreFoundByActorAndPropertyName) {
    MakeHanging();
    // No actor and no name: no component; a name without an actor looks at the owner.
    EXPECT_EQ(Constraint->FindConstrainedComponent(EConstraintFrame::Frame1), nullptr);
    Constraint->ConstraintActor1 = Anchor->GetOwner();
    EXPECT_EQ(Constraint->FindConstrainedComponent(EConstraintFrame::Frame1), Anchor);
    Constraint->ComponentName2.ComponentName = FName(u"RootComponent");
    Holder->AssignRootComponent(Constraint);
    EXPECT_EQ(Constraint->FindConstrainedComponent(EConstraintFrame::Frame2), nullptr);  // a scene component only
    Constraint->ConstraintActor2 = Weight->GetOwner();
    EXPECT_EQ(Constraint->FindConstrainedComponent(EConstraintFrame::Frame2), Weight);
    // A name that is no property of the actor finds nothing, whatever components exist.
    Constraint->ComponentName2.ComponentName = FName(u"NoSuchProperty");
    EXPECT_EQ(Constraint->FindConstrainedComponent(EConstraintFrame::Frame2), nullptr);
    // An override wins while it lives; a null component keeps the previous side.
    Constraint->SetConstrainedComponents(nullptr, FName(), Weight, FName(u"Bone"));
    EXPECT_EQ(Constraint->FindConstrainedComponent(EConstraintFrame::Frame2), Weight);
    Constraint->SetConstrainedComponents(Anchor, FName(), nullptr, FName());
    EXPECT_EQ(Constraint->ConstraintInstance.ConstraintBone2, FName(u"Bone"));
}

TEST_F(ConstraintComponentTest, ADegenerateFrameMakesNoJoint) {
    MakeHanging();
    Constraint->SetWorldScale3D(FVector(0, 0, 0));
    Constraint->SetConstrainedComponents(Anchor, FName(), Weight, FName());
    EXPECT_FALSE(Constraint->ConstraintInstance.HasJoint());
    Constraint->SetWorldScale3D(FVector(1, 1, 1));
    Constraint->SetConstrainedComponents(Anchor, FName(), Weight, FName());
    EXPECT_TRUE(Constraint->ConstraintInstance.HasJoint());
}

TEST(PhysicsConstraintTemplate, OldSettingsMoveIntoTheInstance) {
    UPhysicsConstraintTemplate* Template = NewObject<UPhysicsConstraintTemplate>(GetTransientPackageObject());
    EXPECT_EQ(Template->AngularTwistMotion, ACM_Locked);
    Template->JointName = FName(u"Knee");
    Template->TwistLimitAngle = 30.0f;
    Template->LinearXMotion = LCM_Free;
    Template->CopyOldSettingsIntoInstance();
    EXPECT_EQ(Template->DefaultInstance.JointName, FName(u"Knee"));
    EXPECT_EQ(Template->DefaultInstance.TwistLimitAngle, 30.0f);
    EXPECT_EQ(Template->DefaultInstance.LinearXMotion, LCM_Free);
}

} // namespace
