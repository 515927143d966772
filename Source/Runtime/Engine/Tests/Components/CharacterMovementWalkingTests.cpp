// Walking in a small world, frame by frame: accelerating and braking on a floor, steps, ledges,
// slopes and a wall at an angle; and the falling that follows a ledge or a jump.
#include "CharacterMovementTestFixture.h"

namespace {

// Adds a ramp builder to the shared fixture. Every test here starts on the floor that spans X from
// -500 to 500 with its top at Z = 0.
class CharacterWalkingTest : public CharacterMovementTest {
protected:
    void AddRamp(float Degrees);
};

TEST_F(CharacterWalkingTest, WalkableSurfacesFollowTheFloorZAndTheHitBodysOverride) {
    SpawnCharacter(0.0f);
    UTestBoxComponent* Block = AddBlock(FVector(0, 2000, 0), FVector(10, 10, 10));
    // With this flag set, the block's own walkable-slope settings take part in IsWalkable for hits
    // on it.
    Block->BodyInstance.bOverrideWalkableSlopeOnInstance = true;
    struct Case {
        float NormalZ;
        uint8 Behavior;
        float Angle;
        bool bWalkable;
    };
    const float Z60 = FMath::Cos(60.0f * DEGREES_TO_RADIANS);
    // The first pair pins the default limit between 0.7099 and 0.71. Increase to 90 still rejects
    // a near-vertical normal. Increase to 60 accepts a normal just above cos 60 = 0.5. Decrease to
    // 10 rejects 0.9, about 26 degrees. Unwalkable rejects even a flat normal.
    const Case Cases[] = {
        {0.71f, WalkableSlope_Default, 0.0f, true},         {0.7099f, WalkableSlope_Default, 0.0f, false},
        {0.00009f, WalkableSlope_Increase, 90.0f, false},   {Z60 + 1e-4f, WalkableSlope_Increase, 60.0f, true},
        {0.9f, WalkableSlope_Decrease, 10.0f, false},       {1.0f, WalkableSlope_Unwalkable, 0.0f, false},
    };
    for (const Case& C : Cases) {
        Block->BodyInstance.WalkableSlopeOverride.WalkableSlopeBehavior = C.Behavior;
        Block->BodyInstance.WalkableSlopeOverride.WalkableSlopeAngle = C.Angle;
        FHitResult Hit;
        Hit.bBlockingHit = true;
        Hit.Component = Block;
        // X takes whatever Z leaves, so the normal stays unit length and only its Z decides the
        // outcome.
        Hit.ImpactNormal = FVector(FMath::Sqrt(1.0f - C.NormalZ * C.NormalZ), 0.0f, C.NormalZ);
        EXPECT_EQ(Movement->IsWalkable(Hit), C.bWalkable) << C.NormalZ << " behaviour " << int(C.Behavior);
    }

    // Each setter clamps its value and updates the other. An angle of 120 clamps to 90 with Z 0,
    // and a Z of -1 clamps to 0 with angle 90.
    Movement->SetWalkableFloorAngle(120.0f);
    EXPECT_EQ(Movement->WalkableFloorAngle, 90.0f);
    EXPECT_NEAR(Movement->WalkableFloorZ, 0.0f, 1e-6f);
    Movement->SetWalkableFloorZ(-1.0f);
    EXPECT_EQ(Movement->WalkableFloorZ, 0.0f);
    EXPECT_NEAR(Movement->WalkableFloorAngle, 90.0f, 1e-4f);
}

TEST_F(CharacterWalkingTest, WalkingAcceleratesHoversOverTheFloorAndBrakesToAStop) {
    // Starting 400 from the ledge leaves room for 30 frames of acceleration, which cover less than
    // the 300 that half a second at 600 would.
    SpawnCharacter(-400.0f);
    ASSERT_EQ(Movement->MovementMode, MOVE_Walking);
    float LastX = Location().X;
    for (int Frame = 0; Frame < 30; ++Frame) {
        Walk(FVector(1, 0, 0), 1);
        const float Moved = Location().X - LastX;
        LastX = Location().X;
        // The velocity is what the capsule actually travelled.
        EXPECT_NEAR(Movement->Velocity.X * Dt, Moved, 1e-3f) << Frame;
        EXPECT_EQ(Movement->Velocity.Z, 0.0f);
        EXPECT_NEAR(FeetZ(), 2.15f, 0.3f) << Frame;
        EXPECT_EQ(Movement->MovementMode, MOVE_Walking);
    }
    EXPECT_NEAR(Movement->Velocity.X, 600.0f, 0.5f);
    EXPECT_NEAR(Location().Y, 0.0f, 1e-3f);

    int Frames = 0;
    // Ticking without input lets friction and braking act. The 60-frame cap stops a failing run
    // from looping for ever.
    while (!Movement->Velocity.IsZero() && Frames < 60) {
        Tick();
        ++Frames;
    }
    EXPECT_TRUE(Movement->Velocity.IsZero());
    EXPECT_LT(Frames, 20);  // friction and 2048 of braking stop 600 within a third of a second
}

TEST_F(CharacterWalkingTest, AStepBelowTheMaximumStepHeightIsClimbed) {
    // A block centred at Z 15 with half height 15 makes a 30-high step whose face is at X = 0. The
    // feet should end 2.15 above its top.
    AddBlock(FVector(200, 0, 15), FVector(200, 300, 15));
    SpawnCharacter(-200.0f);
    Walk(FVector(1, 0, 0), 60);
    EXPECT_EQ(Movement->MovementMode, MOVE_Walking);
    EXPECT_GT(Location().X, 100.0f);
    EXPECT_NEAR(FeetZ(), 30.0f + 2.15f, 0.3f);
}

TEST_F(CharacterWalkingTest, AStepAboveTheMaximumStepHeightStopsTheWalk) {
    // This step is 50 high, so the capsule ends pressed against the face at X = 0, its centre one
    // radius short of it.
    AddBlock(FVector(200, 0, 25), FVector(200, 300, 25));
    SpawnCharacter(-200.0f);
    Walk(FVector(1, 0, 0), 60);
    EXPECT_EQ(Movement->MovementMode, MOVE_Walking);
    EXPECT_NEAR(Location().X, -Radius, 1.0f);
    EXPECT_NEAR(FeetZ(), 2.15f, 0.3f);
    EXPECT_NEAR(Movement->Velocity.X, 0.0f, 1.0f);
}

TEST_F(CharacterWalkingTest, WalkingOffTheLedgeFallsAndLandsOnTheFloorBelow) {
    AddBlock(FVector(1500, 0, -350), FVector(1000, 1000, 50));  // lower floor, top at Z = -300
    SpawnCharacter(400.0f);
    bool bFell = false;
    bool bLanded = false;
    // The flags are set by mode-change notifications, so falling and landing are seen in the frame
    // they happen.
    Character->MovementModeChangedListeners.AddLambda([&](ACharacter*, EMovementMode Prev, uint8) {
        if (Prev == MOVE_Walking && Movement->MovementMode == MOVE_Falling) bFell = true;
        if (Prev == MOVE_Falling && Movement->MovementMode == MOVE_Walking) bLanded = true;
    });
    for (int Frame = 0; Frame < 120 && !bLanded; ++Frame) {
        // While the character is airborne, each frame's vertical velocity may not rise above the
        // one before.
        const float VzBefore = Movement->Velocity.Z;
        Walk(FVector(1, 0, 0), 1);
        if (bFell && !bLanded) {
            EXPECT_LT(Movement->Velocity.Z, VzBefore + 1e-3f) << Frame;  // gravity pulls
        }
    }
    EXPECT_TRUE(bFell);
    EXPECT_TRUE(bLanded);
    EXPECT_EQ(Movement->MovementMode, MOVE_Walking);
    EXPECT_NEAR(FeetZ(), -300.0f + 2.15f, 0.3f);
    EXPECT_GT(Location().X, 500.0f);
}

TEST_F(CharacterWalkingTest, WithoutWalkingOffLedgesTheCharacterStopsAtTheEdge) {
    SpawnCharacter(400.0f);
    Movement->bCanWalkOffLedges = false;
    Walk(FVector(1, 0, 0), 60);
    EXPECT_EQ(Movement->MovementMode, MOVE_Walking);
    // The rounded bottom rolls over the rim until the floor lies outside the edge tolerance;
    // there the step is undone and the update ends standing still.
    EXPECT_LT(Location().X, 500.0f + Radius - 0.15f);
    EXPECT_GT(Location().X, 500.0f);
    EXPECT_GT(FeetZ(), -Radius);
    EXPECT_TRUE(Movement->Velocity.IsZero());
    EXPECT_TRUE(Movement->Acceleration.IsZero());
}

// A ramp of Degrees rising along +X from X = 0 on the floor (turned about Y).
void CharacterWalkingTest::AddRamp(float Degrees) {
    // The centre puts the lower edge of the ramp's top face at the origin: it sits half the length
    // up the slope and half the thickness below the face along its normal. At 30 degrees the
    // centre is (356.4, 0, 182.7).
    const float Rad = Degrees * DEGREES_TO_RADIANS;
    const float HalfLength = 400.0f;
    const float HalfThick = 20.0f;
    const FVector Center(FMath::Cos(Rad) * HalfLength + FMath::Sin(Rad) * HalfThick, 0.0f,
                         FMath::Sin(Rad) * HalfLength - FMath::Cos(Rad) * HalfThick);
    AddBlock(Center, FVector(HalfLength, 300, HalfThick), FRotator(Degrees, 0, 0));
}

TEST_F(CharacterWalkingTest, AWalkableRampIsClimbed) {
    AddRamp(30.0f);
    SpawnCharacter(-150.0f);
    Walk(FVector(1, 0, 0), 45);
    EXPECT_EQ(Movement->MovementMode, MOVE_Walking);
    EXPECT_GT(FeetZ(), 50.0f);
    // The horizontal speed is kept on the ramp.
    EXPECT_NEAR(Movement->Velocity.X, 600.0f, 1.0f);
}

TEST_F(CharacterWalkingTest, ASlopeSteeperThanTheWalkableAngleActsAsAWall) {
    // Sixty degrees is a normal Z of 0.5, below the default limit near 0.71 pinned above. The ramp
    // can't be stood on, so it blocks like a wall.
    AddRamp(60.0f);
    SpawnCharacter(-150.0f);
    Walk(FVector(1, 0, 0), 45);
    EXPECT_EQ(Movement->MovementMode, MOVE_Walking);
    EXPECT_LT(FeetZ(), 30.0f);
    EXPECT_LT(Location().X, 0.0f);
}

TEST_F(CharacterWalkingTest, AWallAtAnAngleDeflectsTheWalkAlongIt) {
    // A wall turned 45 degrees about Z whose face crosses the lane ahead.
    AddBlock(FVector(200, 0, 100), FVector(20, 400, 100), FRotator(0, 45, 0));
    SpawnCharacter(-100.0f);
    Walk(FVector(1, 0, 0), 60);
    EXPECT_EQ(Movement->MovementMode, MOVE_Walking);
    // Pushed sideways along the face instead of through it.
    EXPECT_GT(FMath::Abs(Location().Y), 50.0f);
    EXPECT_NEAR(FeetZ(), 2.15f, 0.3f);
    EXPECT_GT(Movement->Velocity.Size(), 50.0f);
}

TEST_F(CharacterWalkingTest, AJumpRisesToTheMaximumJumpHeightAndLands) {
    SpawnCharacter(0.0f);
    EXPECT_FLOAT_EQ(Movement->GetMaxJumpHeight(), 90.0f);
    Character->Jump();
    float Peak = FeetZ();
    int Frames = 0;
    // This is a do-while because right after Jump() the mode can still be Walking, and the first
    // Tick must run before the loop tests for falling.
    do {
        Tick();
        Peak = FMath::Max(Peak, FeetZ());
        ++Frames;
    } while (Movement->MovementMode == MOVE_Falling && Frames < 120);
    EXPECT_EQ(Movement->MovementMode, MOVE_Walking);
    EXPECT_NEAR(Peak - 2.15f, 90.0f, 4.0f);
    // A rise and fall at 420 against 980 takes 2 · 420 / 980 ≈ 0.857 s, about 51.4 frames at 60
    // per second. Likewise 420² / (2 · 980) = 90 matches the expected peak.
    EXPECT_NEAR(Frames, 2.0f * 420.0f / 980.0f * 60.0f, 3.0f);
    EXPECT_NEAR(FeetZ(), 2.15f, 0.3f);
}

} // namespace
