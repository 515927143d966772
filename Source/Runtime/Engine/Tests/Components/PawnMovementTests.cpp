// The movement component family on a pawn in a world with a real physics scene: the safe move out
// of a penetration, sliding along a wall, the pawn's movement input through its movement
// component, and floating pawn movement accelerating, braking and stopping at a wall.
#include "MovementTestFixture.h"

#include "Actors/Controller.h"
#include "Actors/Pawn.h"
#include "Collision/HitResult.h"
#include "Components/FloatingPawnMovement.h"
#include "UObject/NativeClass.h"
#include "World/WorldSettings.h"

// The controller class is abstract; a plain one possesses the pawns here.
class AMoveTestController : public AController {
    DECLARE_OBJECT_CLASS(AMoveTestController, AController)
};
// The empty body registers no functions; the class only makes a possessing controller spawnable.
IMPLEMENT_OBJECT_CLASS(AMoveTestController, u"/Script/EngineTests", CLF_None) {}

namespace {

class PawnMovementTest : public MovementTest {
protected:
    // The pawn's box has half extent 10, and its body stays outside the scene so sweeps see only
    // walls. The movement is registered before it is bound to the box.
    void SetUp() override {
        MovementTest::SetUp();
        Pawn = World->SpawnActor<APawn>();
        ASSERT_NE(Pawn, nullptr);
        Box = AddBox(Pawn, FVector(0, 0, 0), FVector(10, 10, 10), false);
        Movement = NewObject<UFloatingPawnMovement>(Pawn, UFloatingPawnMovement::StaticClass());
        Movement->RegisterComponentWithWorld(World);
        Movement->SetUpdatedComponent(Box);
    }
    // Floating movement only moves a possessed pawn; see FloatingMovementNeedsALocalController.
    void Possess() {
        AController* Controller = World->SpawnActor<AMoveTestController>();
        ASSERT_NE(Controller, nullptr);
        Controller->Possess(Pawn);
        ASSERT_EQ(Pawn->GetController(), Controller);
    }
    void Tick(float DeltaTime) { Movement->TickComponent(DeltaTime, LEVELTICK_All, Movement->PrimaryComponentTick); }
    float X() const { return Box->GetComponentLocation().X; }

    APawn* Pawn = nullptr;
    UTestBoxComponent* Box = nullptr;
    UFloatingPawnMovement* Movement = nullptr;
};

TEST_F(PawnMovementTest, BindingFollowsThePawnAndRefusesComponentsOfOtherActors) {
    EXPECT_EQ(Movement->UpdatedComponent, Box);
    EXPECT_EQ(Movement->UpdatedPrimitive, Box);
    EXPECT_EQ(Movement->GetPawnOwner(), Pawn);
    EXPECT_EQ(Pawn->GetMovementComponent(), Movement);

    AActor* Other = World->SpawnActor<AActor>();
    UTestBoxComponent* Foreign = AddBox(Other, FVector(500, 0, 0), FVector(10, 10, 10), false);
    // A component owned by another actor is refused and the box stays bound; null unbinds, and the
    // pawn owner is then null too.
    Movement->SetUpdatedComponent(Foreign);
    EXPECT_EQ(Movement->UpdatedComponent, Box);

    Movement->SetUpdatedComponent(nullptr);
    EXPECT_EQ(Movement->UpdatedComponent, nullptr);
    EXPECT_EQ(Movement->GetPawnOwner(), nullptr);
}

TEST_F(PawnMovementTest, MovementInputGathersOnThePawnThroughItsMovementComponent) {
    Pawn->AddMovementInput(FVector(1, 0, 0));
    Pawn->AddMovementInput(FVector(0, 1, 0));
    // Inputs add up to (1, 1, 0). Consuming returns that sum, clears the pending input and keeps
    // it as the last input.
    EXPECT_EQ(Movement->GetPendingInputVector(), FVector(1, 1, 0));
    EXPECT_EQ(Pawn->ConsumeMovementInputVector(), FVector(1, 1, 0));
    EXPECT_EQ(Movement->GetLastInputVector(), FVector(1, 1, 0));
    EXPECT_EQ(Movement->GetPendingInputVector(), FVector(0, 0, 0));
}

TEST_F(PawnMovementTest, TheSafeMoveResolvesAPenetrationAndStaysOutOfTheWall) {
    AddWallAtX(90.0f);
    // The box's front face is at 82 + 10 = 92, past the wall face at 90.
    Box->SetWorldLocation(FVector(82, 0, 0));  // 2 units inside

    FHitResult Hit;
    Movement->MoveUpdatedComponentSafely(FVector(10, 0, 0), FQuat::Identity, true, Hit);

    // Pushed out by the depth plus the pull-back distance (0.125), then blocked again at once.
    EXPECT_NEAR(X(), 90.0f - 10.0f - 0.125f, 0.05f);
    EXPECT_LT(X() + 10.0f, 90.0f);
    EXPECT_FALSE(Hit.bStartPenetrating);
}

TEST_F(PawnMovementTest, SlidingAlongAWallKeepsTheMotionAlongIt) {
    AddWallAtX(90.0f);
    const FVector Delta(100, 100, 0);
    FHitResult Hit;
    Movement->MoveUpdatedComponentSafely(Delta, FQuat::Identity, true, Hit);
    ASSERT_TRUE(Hit.bBlockingHit);
    // The hit comes after about 80 of the 100 units along X, at Time near 0.8; the remaining 0.2
    // of the delta slides along the wall normal (-1, 0, 0), so Y still reaches 80 + 20 = 100.
    const float Applied = Movement->SlideAlongHitSurface(Delta, 1.0f - Hit.Time, Hit.Normal, Hit);

    EXPECT_NEAR(Applied, 1.0f, 1e-3f);
    EXPECT_NEAR(Box->GetComponentLocation().Y, 100.0f, 0.05f);
    EXPECT_GT(X(), 78.0f);
    EXPECT_LT(X(), 80.0f);
}

TEST_F(PawnMovementTest, SlidingIntoAWallFacingBackDoesNothing) {
    FHitResult Hit;
    Hit.bBlockingHit = true;
    // A delta straight into the normal leaves nothing once projected onto the surface, so 0 is
    // returned and the box does not move.
    EXPECT_EQ(Movement->SlideAlongHitSurface(FVector(10, 0, 0), 1.0f, FVector(-1, 0, 0), Hit), 0.0f);
    EXPECT_EQ(X(), 0.0f);
}

TEST_F(PawnMovementTest, MaxSpeedToleranceIsOnTheSquaredSpeed) {
    const struct {
        float Speed;
        float Limit;
        bool bExceeding;
    } Cases[] = {{100.4f, 100.0f, false}, {100.6f, 100.0f, true}, {0.01f, -5.0f, true}, {0.0f, -5.0f, false}};
    for (const auto& Case : Cases) {
        Movement->Velocity = FVector(Case.Speed, 0, 0);
        EXPECT_EQ(Movement->IsExceedingMaxSpeed(Case.Limit), Case.bExceeding) << Case.Speed << " against " << Case.Limit;
    }
}

TEST_F(PawnMovementTest, PenetrationAdjustmentAndTheSecondWallOfASlide) {
    FHitResult Hit;
    Hit.bStartPenetrating = true;
    Hit.Normal = FVector(0, 0, 1);
    // An unknown depth counts as 0.125, plus the pull-back distance 0.125.
    EXPECT_EQ(Movement->ComputePenetrationAdjustment(Hit), FVector(0, 0, 0.25f));
    Hit.bStartPenetrating = false;
    EXPECT_EQ(Movement->ComputePenetrationAdjustment(Hit), FVector(0, 0, 0));

    // The same wall again: the rest slides along it and steps 0.01 off it.
    FHitResult Again;
    Again.Normal = FVector(-1, 0, 0);
    Again.Time = 0.5f;
    FVector Delta(10, 10, 0);
    Movement->AdjustForTwoWalls(Delta, Again, FVector(-1, 0, 0));
    // Against the same wall, the delta (10, 10) keeps only (0, 10), scaled by 1 - Time = 0.5 to Y
    // = 5, plus a 0.01 step back along the normal.
    EXPECT_NEAR(Delta.X, -0.01f, 1e-6f);
    EXPECT_NEAR(Delta.Y, 5.0f, 1e-6f);
    // A corner: along the crease, forward.
    FHitResult Corner;
    Corner.Normal = FVector(0, -1, 0);
    Corner.Time = 0.0f;
    Delta = FVector(10, 10, 5);
    Movement->AdjustForTwoWalls(Delta, Corner, FVector(-1, 0, 0));
    // Walls with normals -X and -Y meet in a crease along Z; only Z survives, unscaled because 1 -
    // Time is 1.
    EXPECT_NEAR(Delta.X, 0.0f, 1e-6f);
    EXPECT_NEAR(Delta.Y, 0.0f, 1e-6f);
    EXPECT_NEAR(Delta.Z, 5.0f, 1e-6f);
}

TEST_F(PawnMovementTest, TheMoverTicksWhileBoundAndSkipsComponentsThatCannotMove) {
    EXPECT_TRUE(Movement->IsComponentTickEnabled());
    EXPECT_FALSE(Movement->CanSkipMovementUpdate(0.1f));
    // A stationary updated component can skip its updates; once unbound, the component also stops
    // ticking.
    Box->Mobility = EComponentMobility::Stationary;
    EXPECT_TRUE(Movement->CanSkipMovementUpdate(0.1f));
    Movement->SetUpdatedComponent(nullptr);
    EXPECT_FALSE(Movement->IsComponentTickEnabled());
    EXPECT_TRUE(Movement->CanSkipMovementUpdate(0.1f));
}

TEST_F(PawnMovementTest, PlaneConstraintProjectsMoves) {
    Movement->bConstrainToPlane = true;
    Movement->SetPlaneConstraintAxisSetting(EPlaneConstraintAxisSetting::Z);
    // Under the Z axis setting, Z is removed from the move.
    Movement->MoveUpdatedComponent(FVector(1, 2, 3), FQuat::Identity, false);
    EXPECT_EQ(Box->GetComponentLocation(), FVector(1, 2, 0));

    // A zero normal switches the setting to Custom and leaves directions unchanged.
    Movement->SetPlaneConstraintNormal(FVector::ZeroVector);
    EXPECT_EQ(Movement->GetPlaneConstraintAxisSetting(), EPlaneConstraintAxisSetting::Custom);
    EXPECT_EQ(Movement->ConstrainDirectionToPlane(FVector(1, 2, 3)), FVector(1, 2, 3));
}

TEST_F(PawnMovementTest, FloatingMovementAcceleratesToMaxSpeedAndBrakesWithoutInput) {
    Possess();
    Pawn->AddMovementInput(FVector(1, 0, 0));
    Tick(0.1f);
    // One 0.1 s tick adds 400 units/s, and the box then moves 400 × 0.1 = 40.
    EXPECT_NEAR(Movement->Velocity.X, 400.0f, 1e-3f);
    EXPECT_NEAR(X(), 40.0f, 1e-3f);
    EXPECT_EQ(Pawn->GetPendingMovementInputVector(), FVector(0, 0, 0));

    for (int32 Step = 0; Step < 5; ++Step) {
        Pawn->AddMovementInput(FVector(1, 0, 0));
        Tick(0.1f);
    }
    // Six ticks would reach 2400 units/s, but speed is capped at 1200, and the box's velocity
    // mirrors the movement's.
    EXPECT_NEAR(Movement->Velocity.X, 1200.0f, 0.01f);
    EXPECT_EQ(Box->ComponentVelocity, Movement->Velocity);

    // 1200 brakes at 8000 units/s^2: 0.05 s takes 400 off, then 0.1 s stops it.
    Tick(0.05f);
    EXPECT_NEAR(Movement->Velocity.X, 800.0f, 0.05f);
    Tick(0.1f);
    EXPECT_EQ(Movement->Velocity, FVector(0, 0, 0));
}

TEST_F(PawnMovementTest, FloatingMovementAboveTheLimitBrakesToExactlyTheLimit) {
    Possess();
    Movement->Velocity = FVector(1500, 0, 0);
    Pawn->AddMovementInput(FVector(1, 0, 0));
    Tick(0.1f);
    // Input at 1500 units/s brakes back to exactly the 1200 limit, not below it.
    EXPECT_EQ(Movement->Velocity.X, 1200.0f);
}

TEST_F(PawnMovementTest, FloatingMovementIsBlockedByAWall) {
    Possess();
    AddWallAtX(90.0f);
    for (int32 Step = 0; Step < 20; ++Step) {
        Pawn->AddMovementInput(FVector(1, 0, 0));
        Tick(0.05f);
        // The near face at 90 must never be passed on any step.
        ASSERT_LT(X() + 10.0f, 90.0f) << "step " << Step;
    }
    EXPECT_GT(X(), 78.0f);
    // The velocity is what the pawn actually moved.
    EXPECT_LT(Movement->Velocity.X, 50.0f);
}

TEST_F(PawnMovementTest, FloatingMovementNeedsALocalController) {
    Pawn->AddMovementInput(FVector(1, 0, 0));
    Tick(0.1f);
    // With no controller the input is not used: no motion and no velocity.
    EXPECT_EQ(X(), 0.0f);
    EXPECT_EQ(Movement->Velocity, FVector(0, 0, 0));
}

TEST_F(PawnMovementTest, APawnBelowKillZIsPushedBackUp) {
    AWorldSettings* Settings = World->GetWorldSettings();
    ASSERT_NE(Settings, nullptr);
    Settings->KillZ = 0.0f;
    Box->SetWorldLocation(FVector(0, 0, -100));
    // With KillZ at 0 and the box at -100, the call reports true and sets an upward velocity of
    // 102.
    EXPECT_TRUE(Movement->KeepAboveKillZ());
    EXPECT_EQ(Movement->Velocity.Z, 102.0f);

    Settings->bEnableWorldBoundsChecks = false;
    Movement->Velocity = FVector::ZeroVector;
    // With world bounds checks off, the same position is left alone: false, and velocity
    // untouched.
    EXPECT_FALSE(Movement->KeepAboveKillZ());
    EXPECT_EQ(Movement->Velocity.Z, 0.0f);
}

} // namespace
