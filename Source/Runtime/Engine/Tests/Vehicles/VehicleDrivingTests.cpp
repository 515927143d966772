// Four-wheeled vehicles on a floor in a stepped physics scene: they settle on their suspension,
// accelerate and shift up, brake to a stop and turn, and the scene's vehicle manager steps every
// registered vehicle and forgets destroyed ones.
#include "VehicleTestWorld.h"

#include "PxVehicle.h"
#include "Vehicles/VehicleWheel.h"

#include <cmath>

namespace {

TEST_F(VehicleWorldTest, AVehicleSettlesOnItsSuspensionAtTheRideHeightOfItsWheels) {
    ABoxTestVehicle* Vehicle = SpawnVehicle(FVector(0, 0, 90));
    ASSERT_TRUE(Vehicle->Movement->HasPhysicsVehicle());
    ASSERT_EQ(Vehicle->Movement->Wheels.Num(), 4);
    StepSeconds(3.0f);
    const FVector Location = LocationOf(*Vehicle);
    // Springs carry the chassis weight at zero compression: wheel centres one radius up.
    EXPECT_NEAR(Location.Z, 70.0f, 0.5f);
    EXPECT_NEAR(Location.X, 0.0f, 1.0f);
    EXPECT_NEAR(Location.Y, 0.0f, 1.0f);
    EXPECT_NEAR(Vehicle->Movement->GetForwardSpeed(), 0.0f, 1.0f);
    const physx::PxWheelQueryResult* Results = Manager()->GetWheelQueryResults(Vehicle->Movement);
    ASSERT_NE(Results, nullptr);
    for (int32 Wheel = 0; Wheel < 4; ++Wheel) {
        EXPECT_FALSE(Results[Wheel].isInAir) << Wheel;
        EXPECT_NEAR(Vehicle->Movement->Wheels[Wheel]->GetSuspensionOffset(), 0.0f, 0.5f) << Wheel;
        // The wheel objects follow their shapes on the chassis.
        EXPECT_NEAR(Vehicle->Movement->Wheels[Wheel]->Location.Z, 30.0f, 0.5f) << Wheel;
    }
}

// The target gear is read after each step, and the engine-speed ratio is read before it, so
// RatioAtShift holds the ratio in force during the step whose result moved the target from 1 to 2.
// The loop stops at the first such step or after 480 steps. If no shift happens, RatioAtShift
// stays at -1, which the assertion below reports.
TEST_F(VehicleWorldTest, ThrottleAcceleratesForwardAndTheAutomaticBoxShiftsUpAtItsThreshold) {
    ABoxTestVehicle* Vehicle = SpawnVehicle(FVector(0, 0, 72));
    StepSeconds(0.5f);
    UWheeledVehicleMovementComponent4W& Movement = *Vehicle->Movement;
    Movement.SetThrottleInput(1.0f);
    const float UpRatio = Movement.TransmissionSetup.ForwardGears[0].UpRatio;
    int32 Target = 0;
    float RatioAtShift = -1.0f;
    for (int32 Frame = 0; Frame < 8 * 60 && RatioAtShift < 0.0f; ++Frame) {
        const float Ratio = Movement.GetEngineRotationSpeed() / Movement.GetEngineMaxRotationSpeed();
        StepPhysics();
        if (Target == 1 && Movement.GetTargetGear() == 2) RatioAtShift = Ratio;
        Target = Movement.GetTargetGear();
    }
    EXPECT_GT(LocationOf(*Vehicle).X, 200.0f);
    EXPECT_GT(Movement.GetForwardSpeed(), 300.0f);
    ASSERT_GE(RatioAtShift, 0.0f) << "never shifted up from first gear";
    EXPECT_GT(RatioAtShift, UpRatio);
    // The current gear is checked one second later, so it has time to catch up with the target
    // gear of 2 recorded above.
    StepSeconds(1.0f);
    EXPECT_EQ(Movement.GetCurrentGear(), 2);
    EXPECT_NEAR(LocationOf(*Vehicle).Y, 0.0f, 20.0f);
}

// After three seconds at full throttle the vehicle must exceed 500 forward. The drop of more than
// 150 below that cruising speed then shows the brakes acting.
TEST_F(VehicleWorldTest, BrakingAgainstTheMotionSlowsTheVehicleAndIdleBrakeStopsIt) {
    ABoxTestVehicle* Vehicle = SpawnVehicle(FVector(0, 0, 72));
    UWheeledVehicleMovementComponent4W& Movement = *Vehicle->Movement;
    Movement.SetThrottleInput(1.0f);
    StepSeconds(3.0f);
    const float Cruising = Movement.GetForwardSpeed();
    ASSERT_GT(Cruising, 500.0f);

    // Reverse requested while rolling forwards: full brakes, no reverse yet.
    Movement.SetThrottleInput(-1.0f);
    StepSeconds(0.5f);
    // A negative request while rolling forwards does not reach the drive as throttle. It shows up
    // as brake 1 and throttle 0, and the gear stays at 1 or above.
    EXPECT_FLOAT_EQ(Movement.BrakeInput, 1.0f);
    EXPECT_FLOAT_EQ(Movement.ThrottleInput, 0.0f);
    EXPECT_LT(Movement.GetForwardSpeed(), Cruising - 150.0f);
    EXPECT_GE(Movement.GetCurrentGear(), 1);

    Movement.SetThrottleInput(0.0f);
    // With throttle at 0 the idle brake alone must bring the vehicle within 5 of standstill. The
    // extra half second afterwards checks that it also stays put, drifting less than 3 along X.
    Movement.IdleBrakeInput = 1.0f;
    StepSeconds(3.0f);
    EXPECT_NEAR(Movement.GetForwardSpeed(), 0.0f, 5.0f);
    const float StoppedAt = LocationOf(*Vehicle).X;
    StepSeconds(0.5f);
    EXPECT_NEAR(LocationOf(*Vehicle).X, StoppedAt, 3.0f);
}

// Steering is smoothed, so SteeringInput only rises past 0.9 over the 1.25 seconds. Only wheel 0
// of the pair checked turns, while wheel 2 keeps a steer angle of exactly 0.
TEST_F(VehicleWorldTest, SteeringRightTurnsTheVehicleTowardsPositiveY) {
    ABoxTestVehicle* Vehicle = SpawnVehicle(FVector(0, 0, 72));
    UWheeledVehicleMovementComponent4W& Movement = *Vehicle->Movement;
    Movement.SetThrottleInput(0.6f);
    Movement.SetSteeringInput(1.0f);
    StepSeconds(1.25f);
    EXPECT_GT(Movement.SteeringInput, 0.9f);
    EXPECT_GT(Vehicle->Movement->Wheels[0]->GetSteerAngle(), 10.0f);
    EXPECT_FLOAT_EQ(Vehicle->Movement->Wheels[2]->GetSteerAngle(), 0.0f);
    // The chassis rotation applied to +X gives its heading, whose Y component measures how far it
    // has turned.
    const FVector Forward = Vehicle->Chassis->BodyInstance.GetWorldTransform().GetRotation().RotateVector(FVector(1, 0, 0));
    // A quarter of the way round a tight circle, its heading and its path bent towards +Y.
    EXPECT_GT(Forward.Y, 0.3f);
    EXPECT_GT(LocationOf(*Vehicle).Y, 50.0f);
    EXPECT_GT(LocationOf(*Vehicle).X, 30.0f);
    EXPECT_NEAR(LocationOf(*Vehicle).Z, 70.0f, 15.0f);
}

// Two vehicles of four wheels give a raycast buffer of 8. After one is destroyed the buffer stays
// at 8, so it is not shrunk when a vehicle leaves.
TEST_F(VehicleWorldTest, TheManagerStepsEveryVehicleAndDropsDestroyedOnes) {
    ABoxTestVehicle* First = SpawnVehicle(FVector(0, 0, 72));
    ABoxTestVehicle* Second = SpawnVehicle(FVector(0, 600, 72));
    ASSERT_EQ(Manager()->GetNumVehicles(), 2);
    EXPECT_EQ(Manager()->GetRaycastBufferSize(), 8);
    First->Movement->SetThrottleInput(1.0f);
    Second->Movement->SetThrottleInput(1.0f);
    StepSeconds(1.0f);
    EXPECT_GT(First->Movement->GetForwardSpeed(), 100.0f);
    EXPECT_GT(Second->Movement->GetForwardSpeed(), 100.0f);

    // Destroying the actor removes its component from the manager, leaving the second vehicle at
    // index 0. It also removes the physics vehicle from the destroyed component, while the
    // survivor keeps moving under throttle.
    ASSERT_TRUE(First->Destroy());
    EXPECT_EQ(Manager()->GetNumVehicles(), 1);
    EXPECT_EQ(Manager()->GetVehicle(0), Second->Movement);
    EXPECT_EQ(Manager()->GetRaycastBufferSize(), 8);
    EXPECT_FALSE(First->Movement->HasPhysicsVehicle());
    const float Before = LocationOf(*Second).X;
    StepSeconds(0.5f);
    EXPECT_GT(LocationOf(*Second).X, Before + 50.0f);
}

// The false argument spawns a vehicle that is not locally controlled. The replicated fields are
// steering 0.25, throttle 0.5, brake 0, handbrake 1 and gear -1. After one step they replace the
// local full-throttle request.
TEST_F(VehicleWorldTest, AVehicleNobodyControlsLocallyFollowsTheReplicatedState) {
    ABoxTestVehicle* Vehicle = SpawnVehicle(FVector(0, 0, 72), false);
    UWheeledVehicleMovementComponent4W& Movement = *Vehicle->Movement;
    Movement.SetThrottleInput(1.0f);
    Movement.ReplicatedState = FReplicatedVehicleState{0.25f, 0.5f, 0.0f, 1.0f, -1};
    StepPhysics();
    EXPECT_FLOAT_EQ(Movement.SteeringInput, 0.25f);
    EXPECT_FLOAT_EQ(Movement.ThrottleInput, 0.5f);
    EXPECT_FLOAT_EQ(Movement.HandbrakeInput, 1.0f);
    EXPECT_EQ(Movement.GetCurrentGear(), -1);
    // Replicated gear 40 is clamped to 30, the highest engine gear, matching library gear 31.
    Movement.ReplicatedState.CurrentGear = 40;
    StepPhysics();
    EXPECT_EQ(Movement.GetCurrentGear(), 30);
}

} // namespace
