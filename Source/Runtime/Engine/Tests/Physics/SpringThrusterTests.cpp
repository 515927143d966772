// Spring and thruster components pushing real simulated bodies: a spring finds the ground with
// its sweep and holds its parent near rest length, reports its compression and carries its
// children to the contact; a thruster accelerates its parent only while active.
#include "PhysicsComponentTestWorld.h"

#include "Components/PhysicsSpringComponent.h"
#include "Components/PhysicsThrusterComponent.h"

namespace {

using SpringThrusterTest = PhysicsComponentTest;

const FRotator PointingDown(-90, 0, 0);

TEST_F(SpringThrusterTest, ASpringOnTheGroundReportsItsCompressionAndCarriesItsChildren) {
    AddBox(FVector(0, 0, -50), 100, false);  // ground, top face at 0
    UPrimitiveComponent* Body = AddBox(FVector(0, 0, 70), 20, true, true);
    auto* Spring = AddAttached<UPhysicsSpringComponent>(Body, PointingDown);
    auto* Wheel = AddAttached<USceneComponent>(Spring);
    EXPECT_NEAR(Spring->GetSpringDirection().Z, -1.0f, 1e-4f);

    StepFrame({Spring});
    // The sphere (radius 10) stops with its centre at 10: 40 short of the rest end at -30.
    EXPECT_NEAR(Spring->SpringCompression, 40.0f, 0.5f);
    EXPECT_NEAR(Spring->GetNormalizedCompressionScalar(), 0.4f, 0.005f);
    EXPECT_NEAR(Spring->GetSpringCurrentEndPoint().Z, 10.0f, 0.5f);
    EXPECT_NEAR(Wheel->GetComponentLocation().Z, 10.0f, 0.5f);

    // Out of reach of the ground the children go to the resting point, the compression stays.
    Body->SetWorldLocation(FVector(0, 0, 500));
    StepFrame({Spring});
    EXPECT_NEAR(Spring->SpringCompression, 40.0f, 0.5f);
    EXPECT_NEAR(Wheel->GetComponentLocation().Z, 400.0f, 0.5f);
}

TEST_F(SpringThrusterTest, ASpringHoldsItsSimulatedParentNearRestLength) {
    AddBox(FVector(0, 0, -50), 100, false);
    UPrimitiveComponent* Body = AddBox(FVector(0, 0, 150), 20, true);
    auto* Spring = AddAttached<UPhysicsSpringComponent>(Body, PointingDown);
    Spring->SpringStiffness = 500;
    Spring->SpringDamping = 40;
    for (int32 Frame = 0; Frame < 240; ++Frame) StepFrame({Spring});
    // At rest the spring carries the weight: compression 980 / 500 below the 110 of no load.
    EXPECT_NEAR(Body->GetComponentLocation().Z, 110.0f - 980.0f / 500.0f, 1.5f);
    EXPECT_NEAR(Body->BodyInstance.GetLinearVelocity().Z, 0.0f, 5.0f);
}

TEST_F(SpringThrusterTest, AThrusterAcceleratesItsParentOnlyWhileActive) {
    UPrimitiveComponent* Body = AddBox(FVector(0, 0, 1000), 20, true);
    Body->BodyInstance.SetGravityEnabled(false);
    // X pointing up: the thrust pushes the parent down.
    auto* Thruster = AddAttached<UPhysicsThrusterComponent>(Body, FRotator(90, 0, 0));
    Thruster->ThrustStrength = 1000.0f * Body->GetMass();
    EXPECT_FALSE(Thruster->IsActive());
    for (int32 Frame = 0; Frame < 10; ++Frame) StepFrame({Thruster});
    EXPECT_NEAR(Body->BodyInstance.GetLinearVelocity().Size(), 0.0f, 1e-3f);

    Thruster->Activate();
    for (int32 Frame = 0; Frame < 30; ++Frame) StepFrame({Thruster});
    const FVector Velocity = Body->BodyInstance.GetLinearVelocity();
    EXPECT_NEAR(Velocity.Z, -500.0f, 25.0f);
    EXPECT_NEAR(Velocity.X, 0.0f, 1.0f);
}

} // namespace
