// The character's own rules: its construction, the jump input state machine, crouch requests,
// launches and landing reports, on a character standing on a real floor.
#include "../Components/CharacterMovementTestFixture.h"

namespace {

// Adds nothing to CharacterMovementTest, so these tests share its setup under their own suite
// name.
class CharacterTest : public CharacterMovementTest {};

TEST_F(CharacterTest, ConstructionMakesTheCapsuleRootMovedByTheMovementComponent) {
    SpawnCharacter(0.0f);
    EXPECT_EQ(Character->RootComponent, Capsule);
    // The capsule keeps its construction size of radius 34 and half-height 88 before any crouch.
    EXPECT_EQ(Capsule->GetUnscaledCapsuleRadius(), 34.0f);
    EXPECT_EQ(Capsule->GetUnscaledCapsuleHalfHeight(), 88.0f);
    EXPECT_EQ(Capsule->CanCharacterStepUpOn, ECB_No);
    EXPECT_EQ(Movement->UpdatedComponent, Capsule);
    EXPECT_EQ(Movement->GetCharacterOwner(), Character);
    EXPECT_EQ(Character->GetMovementComponent(), Movement);
    // 32, written as 40 * 0.8.
    EXPECT_FLOAT_EQ(Character->CrouchedEyeHeight, 40.0f * 0.8f);
    EXPECT_TRUE(Character->bUseControllerRotationYaw);
    EXPECT_FALSE(Character->bUseControllerRotationPitch);
    // A maximum hold of 0 ends a jump press after a single update, which the next test relies on.
    EXPECT_EQ(Character->JumpMaxHoldTime, 0.0f);
}

TEST_F(CharacterTest, AJumpPressLastsOneUpdateAndFiresOnJumpedOnce) {
    SpawnCharacter(0.0f);
    ASSERT_EQ(Movement->MovementMode, MOVE_Walking);
    EXPECT_TRUE(Character->CanJump());
    EXPECT_FALSE(Character->IsJumpProvidingForce());

    Character->Jump();
    Tick();
    // One update with the press consumes it and leaves the walking floor.
    EXPECT_EQ(Movement->MovementMode, MOVE_Falling);
    EXPECT_FALSE(Character->bPressedJump);  // released at once with a maximum hold of 0
    EXPECT_GT(Movement->Velocity.Z, 0.0f);
    // In the air there is no second jump.
    EXPECT_FALSE(Character->CanJump());
}

TEST_F(CharacterTest, HoldingTheJumpInputReleasesAtTheMaximumHoldTime) {
    SpawnCharacter(0.0f);
    Character->JumpMaxHoldTime = 0.5f;
    struct Case {
        float HeldFor;
        bool bStillPressed;
        bool bProvidingForce;
    };
    // Each case sets how long the key has been held. At 0 the input stays pressed but adds no
    // force yet. At 0.25 and 0.49 it stays pressed and adds force. At 0.5 the maximum of 0.5 is
    // reached, so ReleaseJumpInput clears the press.
    const Case Cases[] = {{0.0f, true, false}, {0.25f, true, true}, {0.49f, true, true}, {0.5f, false, false}};
    for (const Case& C : Cases) {
        Character->bPressedJump = true;
        Character->JumpKeyHoldTime = C.HeldFor;
        Character->ReleaseJumpInput();
        EXPECT_EQ(bool(Character->bPressedJump), C.bStillPressed) << C.HeldFor;
        // The press is set again so IsJumpProvidingForce is judged on a held input in every case,
        // showing that force also stops at the maximum hold.
        Character->bPressedJump = true;
        EXPECT_EQ(Character->IsJumpProvidingForce(), C.bProvidingForce) << C.HeldFor;
    }
}

TEST_F(CharacterTest, CrouchRequestsNeedPermissionAndUnCrouchAlwaysClears) {
    SpawnCharacter(0.0f);
    Character->Crouch();
    EXPECT_FALSE(Movement->bWantsToCrouch);  // bCanCrouch is off by default

    Movement->NavAgentProps.bCanCrouch = true;
    Character->Crouch();
    EXPECT_TRUE(Movement->bWantsToCrouch);
    Tick();
    EXPECT_TRUE(Character->bIsCrouched);
    // The crouched half-height is 40, down from 88.
    EXPECT_EQ(Capsule->GetUnscaledCapsuleHalfHeight(), 40.0f);
    EXPECT_FLOAT_EQ(Character->BaseEyeHeight, Character->CrouchedEyeHeight);
    // 48 equals the half-height drop, 88 - 40.
    EXPECT_FLOAT_EQ(Character->BaseTranslationOffset.Z, 48.0f);
    // The feet stay on the floor.
    EXPECT_NEAR(Location().Z - 40.0f, 2.15f, 0.05f);
    // A crouched character cannot start a jump.
    EXPECT_FALSE(Character->CanJump());

    Character->Crouch();  // already crouched: nothing changes
    Character->UnCrouch();
    EXPECT_FALSE(Movement->bWantsToCrouch);
    Tick();
    EXPECT_FALSE(Character->bIsCrouched);
    // The standing size comes back and the offset returns to 0.
    EXPECT_EQ(Capsule->GetUnscaledCapsuleHalfHeight(), 88.0f);
    EXPECT_FLOAT_EQ(Character->BaseTranslationOffset.Z, 0.0f);
}

TEST_F(CharacterTest, LaunchOverridesReplaceOrAddTheCurrentVelocity) {
    SpawnCharacter(0.0f);
    struct Case {
        bool bXY;
        bool bZ;
        FVector Expected;
    };
    const FVector Current(100, 50, 10);
    // Current is (100, 50, 10) and the launch is (200, 0, 400). With no overrides the two add to
    // (300, 50, 410). With both overrides the launch replaces it, giving (200, 0, 400). Overriding
    // only XY gives (200, 0, 10 + 400 = 410).
    const Case Cases[] = {{false, false, FVector(300, 50, 410)}, {true, true, FVector(200, 0, 400)}, {true, false, FVector(200, 0, 410)}};
    for (const Case& C : Cases) {
        // Each case restarts from the same component velocity, so every expected value comes from
        // Current alone and not from an earlier case.
        Capsule->ComponentVelocity = Current;
        Character->LaunchCharacter(FVector(200, 0, 400), C.bXY, C.bZ);
        EXPECT_EQ(Movement->PendingLaunchVelocity, C.Expected);
    }
    // The last pending launch, (200, 0, 410), is consumed by one update and leaves the character
    // in the air.
    Tick();
    EXPECT_EQ(Movement->MovementMode, MOVE_Falling);
    EXPECT_TRUE(Movement->PendingLaunchVelocity.IsZero());
}

TEST_F(CharacterTest, AReplayedMoveThatDidNotStartFallingReportsNoLanding) {
    SpawnCharacter(0.0f);
    FHitResult Hit;
    // A replayed move that was not falling reports no landing.
    Character->bClientUpdating = true;
    EXPECT_FALSE(Character->ShouldReportLanding(Hit));
    Character->bClientWasFalling = true;
    EXPECT_TRUE(Character->ShouldReportLanding(Hit));
    // Reporting clears the flag, so a second call during the same replay would return false, as
    // the first check shows.
    EXPECT_FALSE(Character->bClientWasFalling);
}

} // namespace
