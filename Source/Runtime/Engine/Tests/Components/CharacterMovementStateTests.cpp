// Movement modes and their side effects, the network mode byte, the sub-step rule, and velocity
// with acceleration, friction and braking.
#include "CharacterMovementTestFixture.h"

#include <vector>

namespace {

class CharacterMovementStateTest : public CharacterMovementTest {};

TEST_F(CharacterMovementStateTest, EnteringTheDefaultModeFindsTheFloorOrFalls) {
    SpawnCharacter(0.0f);
    EXPECT_EQ(Movement->MovementMode, MOVE_Walking);
    EXPECT_TRUE(Movement->CurrentFloor.IsWalkableFloor());
    EXPECT_NEAR(Movement->CurrentFloor.FloorDist, 2.15f, 0.01f);
    EXPECT_NE(Movement->GetMovementBase(), nullptr);
    EXPECT_TRUE(Movement->IsMovingOnGround());

    // Past the ledge there is nothing underneath.
    Character->CapsuleComponent->SetWorldLocation(FVector(800, 0, 200));
    // Dropping to MOVE_None first zeroes the velocity and leaves walking, so the next mode comes
    // from EnterDefaultMovementMode alone. At X = 800 the capsule, with radius 34, lies wholly
    // past the floor's edge at X = 500.
    Movement->SetMovementMode(MOVE_None);
    Movement->EnterDefaultMovementMode();
    EXPECT_EQ(Movement->MovementMode, MOVE_Falling);
    EXPECT_FALSE(Movement->CurrentFloor.bBlockingHit);
    EXPECT_EQ(Movement->GetMovementBase(), nullptr);
}

TEST_F(CharacterMovementStateTest, OnlyRealModeChangesNotifyTheOwner) {
    SpawnCharacter(0.0f);
    // Each notification appends the mode being left, so the vector records every change that
    // counted, in order.
    std::vector<EMovementMode> Previous;
    Character->MovementModeChangedListeners.AddLambda(
        [&Previous](ACharacter*, EMovementMode PrevMode, uint8) { Previous.push_back(PrevMode); });

    // Walking to Walking is no change and records nothing. Flying records Walking. Custom 2
    // records Flying. A repeat of Custom 2 records nothing. Custom 3 records Custom, because a new
    // sub-mode counts as a change even when the mode stays the same.
    Movement->SetMovementMode(MOVE_Walking);
    EXPECT_TRUE(Previous.empty());
    Movement->SetMovementMode(MOVE_Flying, 7);
    EXPECT_EQ(Movement->CustomMovementMode, 0);  // sub-modes only for Custom
    Movement->SetMovementMode(MOVE_Custom, 2);
    Movement->SetMovementMode(MOVE_Custom, 2);
    Movement->SetMovementMode(MOVE_Custom, 3);
    EXPECT_EQ(Previous, (std::vector<EMovementMode>{MOVE_Walking, MOVE_Flying, MOVE_Custom}));

    Movement->Velocity = FVector(100, 0, 0);
    Character->bPressedJump = true;
    Movement->SetMovementMode(MOVE_None);
    EXPECT_TRUE(Movement->Velocity.IsZero());
    EXPECT_FALSE(Character->bPressedJump);
}

TEST_F(CharacterMovementStateTest, TheModeByteKeepsGroundModesAndCustomSubModes) {
    SpawnCharacter(0.0f);
    Movement->SetMovementMode(MOVE_Custom, 3);
    // The values 19 and 11 are the exact bytes PackMovementMode must produce for these two states.
    EXPECT_EQ(Movement->PackMovementMode(), 19);
    Movement->SetMovementMode(MOVE_Falling);
    Movement->GroundMovementMode = MOVE_Walking;
    EXPECT_EQ(Movement->PackMovementMode(), 11);

    for (EMovementMode Ground : {MOVE_Walking, MOVE_NavWalking}) {
        Movement->GroundMovementMode = Ground;
        const uint8 Packed = Movement->PackMovementMode();
        EXPECT_LT(Packed, 16);
        // Resetting the ground mode before unpacking makes the NavWalking pass prove that the
        // ground mode was read back from the byte and not left over.
        Movement->GroundMovementMode = MOVE_Walking;
        Movement->ApplyPackedMovementMode(Packed);
        EXPECT_EQ(Movement->GroundMovementMode, Ground);
        EXPECT_EQ(Movement->MovementMode, MOVE_Falling);
    }
}

TEST_F(CharacterMovementStateTest, SubStepsSplitLongUpdatesAndTheLastTakesTheRest) {
    SpawnCharacter(0.0f);
    struct Case {
        float Update;
        std::vector<float> Steps;
    };
    // For 0.18, two full 0.05 steps leave 0.08, which is split into two 0.04 halves instead of a
    // 0.05 step and a 0.03 sliver. For 0.5, seven 0.05 steps leave 0.15, and the eighth step takes
    // all of it, as this case requires of the iteration limit.
    const Case Cases[] = {{0.18f, {0.05f, 0.05f, 0.04f, 0.04f}}, {0.5f, {0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.15f}}};
    for (const Case& C : Cases) {
        float Remaining = C.Update;
        int32 Iterations = 0;
        std::vector<float> Steps;
        // The loop drives GetSubstepTime as an update would, stopping once less than 0.0002 s
        // remains or after MaxSimulationIterations steps.
        while (Remaining >= 0.0002f && Iterations < Movement->MaxSimulationIterations) {
            ++Iterations;
            const float Step = Movement->GetSubstepTime(Remaining, Iterations);
            Steps.push_back(Step);
            Remaining -= Step;
        }
        ASSERT_EQ(Steps.size(), C.Steps.size()) << C.Update;
        for (size_t I = 0; I < Steps.size(); ++I) EXPECT_NEAR(Steps[I], C.Steps[I], 1e-5f) << C.Update << " step " << I;
    }
}

TEST_F(CharacterMovementStateTest, VelocityAcceleratesToTheLimitAndBrakesWithoutReversing) {
    SpawnCharacter(0.0f);
    Movement->Acceleration = FVector(2048, 0, 0);
    Movement->AnalogInputModifier = 1.0f;
    // One 0.05 s step from rest at 2048 gives exactly 102.4. At that rate six steps pass 600, so
    // twenty more steps must leave the speed held at the 600 limit.
    Movement->CalcVelocity(0.05f, 8.0f, false, 2048.0f);
    EXPECT_FLOAT_EQ(Movement->Velocity.X, 2048.0f * 0.05f);
    for (int I = 0; I < 20; ++I) Movement->CalcVelocity(0.05f, 8.0f, false, 2048.0f);
    EXPECT_FLOAT_EQ(Movement->Velocity.X, 600.0f);

    // Over the limit and still pushing forward: braking stops at the limit, not below.
    Movement->Velocity = FVector(700, 0, 0);
    Movement->CalcVelocity(0.05f, 8.0f, false, 2048.0f);
    EXPECT_FLOAT_EQ(Movement->Velocity.X, 600.0f);
    // Over the limit with no input: braking alone.
    Movement->Velocity = FVector(700, 0, 0);
    Movement->Acceleration = FVector::ZeroVector;
    Movement->CalcVelocity(0.05f, 8.0f, false, 2048.0f);
    EXPECT_LT(Movement->Velocity.X, 600.0f);
    EXPECT_GT(Movement->Velocity.X, 0.0f);

    // Braking never reverses; a speed of 10 or less brakes to a stop.
    Movement->Velocity = FVector(50, 0, 0);
    // Over 0.5 s a braking of 2048 alone would remove 1024, far more than 50, yet the result is
    // zero and not a reversed velocity.
    Movement->ApplyBraking(0.5f, 8.0f, 2048.0f);
    EXPECT_TRUE(Movement->Velocity.IsZero());
    Movement->Velocity = FVector(20, 0, 0);
    Movement->ApplyBraking(0.004f, 0.0f, 2048.0f);  // 20 - 8.192 leaves 11.8
    EXPECT_NEAR(Movement->Velocity.X, 11.808f, 1e-3f);
    Movement->ApplyBraking(0.001f, 0.0f, 2048.0f);  // 9.76: stops
    EXPECT_TRUE(Movement->Velocity.IsZero());
}

TEST_F(CharacterMovementStateTest, ForcedMaxAccelerationFollowsTheVelocityOrTheFacing) {
    SpawnCharacter(0.0f);
    Movement->bForceMaxAccel = true;
    // With forced acceleration the analog input becomes full. From rest there is no velocity to
    // follow, so the acceleration points along the facing.
    Movement->CalcVelocity(0.05f, 8.0f, false, 2048.0f);
    EXPECT_EQ(Movement->AnalogInputModifier, 1.0f);
    EXPECT_NEAR(Movement->Acceleration.X, 2048.0f, 1e-2f);  // facing +X
    // With a velocity along +Y and no acceleration, the forced acceleration takes the velocity's
    // direction instead of the facing.
    Movement->Velocity = FVector(0, 100, 0);
    Movement->Acceleration = FVector::ZeroVector;
    Movement->CalcVelocity(0.05f, 8.0f, false, 2048.0f);
    EXPECT_NEAR(Movement->Acceleration.Y, 2048.0f, 1e-2f);
}

} // namespace
