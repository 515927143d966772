// The modes beyond walking and falling, frame by frame in small worlds: a pool to fall into and
// swim up to the surface of, flight into a wall, crouching under a low ceiling, riding a moving
// and turning platform, and turning towards the movement or the controller.
#include "CharacterMovementTestFixture.h"

#include "Actors/Controller.h"
#include "Actors/PhysicsVolume.h"
#include "Components/BrushComponent.h"
#include "Physics/BodySetup.h"
#include "UObject/NativeClass.h"

#include <vector>

// Notes each custom-mode update its script event receives.
class ACustomMovingCharacter : public ACharacter {
    DECLARE_OBJECT_CLASS(ACustomMovingCharacter, ACharacter)
public:
    explicit ACustomMovingCharacter(const FObjectInitializer& Initializer) : ACharacter(Initializer) {}
    void K2_UpdateCustomMovement(float DeltaTime) override { Updates.push_back(DeltaTime); }
    std::vector<float> Updates;
};
IMPLEMENT_OBJECT_CLASS(ACustomMovingCharacter, u"/Script/EngineTests", CLF_None) {}

// A controller that only holds a control rotation (the engine's controller class is abstract).
class ARotationTestController : public AController {
    DECLARE_OBJECT_CLASS(ARotationTestController, AController)
public:
    explicit ARotationTestController(const FObjectInitializer& Initializer) : AController(Initializer) {}
};
IMPLEMENT_OBJECT_CLASS(ARotationTestController, u"/Script/EngineTests", CLF_None) {}

namespace {

class CharacterModesTest : public CharacterMovementTest {
protected:
    void TearDown() override {
        if (Water) Water->BrushComponent->BodyInstance.TermBody();
        CharacterMovementTest::TearDown();
    }

    // A water volume over the floor: X and Y within +-Half, Z from 0 to SurfaceZ.
    APhysicsVolume* AddPool(float Half, float SurfaceZ) {
        Water = World->SpawnActor<APhysicsVolume>();
        Water->bWaterVolume = true;
        // The test world does not initialise its actors, which would list the volume, and has no
        // profile table to make the brush overlap rather than block.
        World->PhysicsVolumes.Add(FWeakObjectPtr(Water));
        Water->BrushComponent->SetCollisionResponseToAllChannels(ECR_Overlap);
        UBodySetup* Setup = NewBodySetup();
        FKBoxElem Elem;
        Elem.X = Half * 2;
        Elem.Y = Half * 2;
        Elem.Z = SurfaceZ;
        Setup->AggGeom.BoxElems.Add(Elem);
        Water->BrushComponent->BrushBodySetup = Setup;
        Water->BrushComponent->SetWorldLocation(FVector(0, 0, SurfaceZ * 0.5f));
        Water->BrushComponent->RefreshBounds();
        Water->BrushComponent->BodyInstance.InitBody(Setup, Water->BrushComponent->GetComponentTransform(), Water->BrushComponent,
                                                     World->PhysicsScene);
        return Water;
    }
    // Moves Block (and its body, which registration does not keep in step here) by Delta and
    // turns it by YawDelta degrees.
    static void MoveBlock(UTestBoxComponent* Block, const FVector& Delta, float YawDelta = 0.0f) {
        FRotator Rotation(Block->GetComponentQuat());
        Rotation.Yaw += YawDelta;
        Block->SetWorldLocationAndRotation(Block->GetComponentLocation() + Delta, Rotation);
        Block->BodyInstance.SetBodyTransform(Block->GetComponentTransform(), true);
    }
    float Yaw() const { return FRotator::ClampAxis(FRotator(Capsule->GetComponentQuat()).Yaw); }

    APhysicsVolume* Water = nullptr;
};

// ---- Water ----

TEST_F(CharacterModesTest, AFallIntoWaterSwimsAndBuoyancyHoldsTheFullyImmersedSwimmer) {
    AddPool(300.0f, 300.0f);
    SpawnCharacter(0.0f, 0.0f, 500.0f);
    ASSERT_EQ(Movement->MovementMode, MOVE_Falling);
    for (int32 Frame = 0; Frame < 60 && Movement->MovementMode == MOVE_Falling; ++Frame) Tick();
    ASSERT_EQ(Movement->MovementMode, MOVE_Swimming);
    EXPECT_EQ(Capsule->GetPhysicsVolume(), Water);

    // Immersion is the share of the cylinder below the surface.
    const struct {
        float CenterZ;
        float Depth;
    } Cases[] = {{150.0f, 1.0f}, {300.0f, 0.5f}, {300.0f - HalfHeight * 0.5f, 0.75f}};
    for (const auto& C : Cases) {
        Capsule->SetWorldLocation(FVector(0, 0, C.CenterZ));
        EXPECT_NEAR(Movement->ComputeImmersionDepth(), C.Depth, 1e-3f) << C.CenterZ;
    }

    // Buoyancy 1 cancels gravity entirely under water: only fluid friction acts.
    Capsule->SetWorldLocation(FVector(0, 0, 150));
    Movement->Velocity = FVector::ZeroVector;
    for (int32 Frame = 0; Frame < 30; ++Frame) Tick();
    EXPECT_EQ(Movement->MovementMode, MOVE_Swimming);
    EXPECT_NEAR(Location().Z, 150.0f, 1e-3f);
    EXPECT_NEAR(Movement->Velocity.Z, 0.0f, 1e-3f);

    // Half the buoyancy lets half of gravity through.
    Movement->Buoyancy = 0.5f;
    Movement->Velocity = FVector::ZeroVector;
    Tick();
    EXPECT_NEAR(Movement->Velocity.Z, Movement->GetGravityZ() * Dt * 0.5f, 0.5f);
}

TEST_F(CharacterModesTest, SwimmingUpStopsAtTheSurfaceAndACharacterThatCannotSwimKeepsFalling) {
    AddPool(300.0f, 300.0f);
    SpawnCharacter(0.0f, 0.0f, 500.0f);
    Capsule->SetWorldLocation(FVector(0, 0, 150));
    Movement->SetMovementMode(MOVE_Swimming);
    float Highest = Location().Z;
    for (int32 Frame = 0; Frame < 180; ++Frame) {
        Walk(FVector(0, 0, 1), 1);
        Highest = FMath::Max(Highest, Location().Z);
    }
    // The swimmer reaches the surface and bobs there instead of leaving the water.
    EXPECT_GT(Highest, 295.0f);
    EXPECT_LT(Highest, 330.0f);
    EXPECT_LT(Location().Z, 330.0f);
    EXPECT_TRUE(Movement->MovementMode == MOVE_Swimming || Movement->MovementMode == MOVE_Falling);

    Movement->SetMovementMode(MOVE_Falling);
    Movement->NavAgentProps.bCanSwim = false;
    Capsule->SetWorldLocation(FVector(0, 0, 500));
    Movement->Velocity = FVector::ZeroVector;
    for (int32 Frame = 0; Frame < 30; ++Frame) Tick();
    EXPECT_NE(Movement->MovementMode, MOVE_Swimming);
}

// ---- Flying and custom ----

TEST_F(CharacterModesTest, FlyingFollowsInputWithoutGravityAndStopsAtAWall) {
    SpawnCharacter(-300.0f, 0.0f, 0.0f);
    AddWallAtX(200.0f);
    Capsule->SetWorldLocation(FVector(-300, 0, 300));
    Movement->SetMovementMode(MOVE_Flying);
    Walk(FVector(1, 0, 0), 10);
    EXPECT_EQ(Movement->MovementMode, MOVE_Flying);
    EXPECT_NEAR(Location().Z, 300.0f, 1e-3f);
    EXPECT_GT(Movement->Velocity.X, 100.0f);
    Walk(FVector(1, 0, 0), 120);
    EXPECT_NEAR(Location().X, 200.0f - Radius, 1.0f);
    EXPECT_LT(Movement->Velocity.X, 1.0f);
    EXPECT_NEAR(Location().Z, 300.0f, 1e-3f);

    // Cheat flight stops dead when the input stops; plain flight coasts under fluid friction.
    Walk(FVector(-1, 0, 0), 20);
    Movement->bCheatFlying = true;
    const FVector Stopped = Location();
    Tick();
    EXPECT_EQ(Location(), Stopped);
    EXPECT_TRUE(Movement->Velocity.IsZero());
}

TEST_F(CharacterModesTest, ACustomModeHandsTheUpdateToTheOwnerAndMovesNothingItself) {
    SpawnCharacter(0.0f);
    ACharacter* Default = Character;
    ACustomMovingCharacter* Custom = World->SpawnActor<ACustomMovingCharacter>();
    ASSERT_NE(Custom, nullptr);
    Custom->CapsuleComponent->SetWorldLocation(FVector(0, 300, 300));
    Custom->CapsuleComponent->BodyInstance.InitBody(Custom->CapsuleComponent->GetBodySetup(), Custom->CapsuleComponent->GetComponentTransform(),
                                                    Custom->CapsuleComponent, nullptr);
    UCharacterMovementComponent* Mover = Custom->CharacterMovement;
    Mover->SetUpdatedComponent(Custom->CapsuleComponent);
    Mover->bRunPhysicsWithNoController = true;
    Mover->SetMovementMode(MOVE_Custom, 3);
    Mover->Velocity = FVector(100, 0, 0);
    Mover->TickComponent(Dt, LEVELTICK_All, Mover->PrimaryComponentTick);
    ASSERT_EQ(Custom->Updates.size(), 1u);
    EXPECT_FLOAT_EQ(Custom->Updates[0], Dt);
    EXPECT_EQ(Custom->CapsuleComponent->GetComponentLocation(), FVector(0, 300, 300));
    EXPECT_EQ(Mover->GetMaxSpeed(), Mover->MaxCustomMovementSpeed);
    Custom->CapsuleComponent->BodyInstance.TermBody();
    Character = Default;
}

// ---- Crouching ----

TEST_F(CharacterModesTest, CrouchingShrinksTheCapsuleOnItsFeetAndALowCeilingRefusesStandingUp) {
    SpawnCharacter(0.0f);
    Movement->NavAgentProps.bCanCrouch = true;
    const float StandingFeet = FeetZ();
    Character->Crouch();
    Tick();
    ASSERT_TRUE(Character->bIsCrouched);
    EXPECT_EQ(Capsule->GetUnscaledCapsuleHalfHeight(), Movement->CrouchedHalfHeight);
    const float CrouchedFeet = Location().Z - Movement->CrouchedHalfHeight;
    EXPECT_NEAR(CrouchedFeet, StandingFeet, 0.3f);
    EXPECT_EQ(Movement->GetMaxSpeed(), Movement->MaxWalkSpeedCrouched);

    // A ceiling just above the crouched head leaves no room to stand.
    UTestBoxComponent* Ceiling = AddBlock(FVector(0, 0, CrouchedFeet + 2 * Movement->CrouchedHalfHeight + 20 + 10), FVector(200, 200, 10));
    Character->UnCrouch();
    for (int32 Frame = 0; Frame < 5; ++Frame) Tick();
    EXPECT_TRUE(Character->bIsCrouched);
    EXPECT_EQ(Capsule->GetUnscaledCapsuleHalfHeight(), Movement->CrouchedHalfHeight);

    // Without the ceiling the next update stands up, feet still on the floor.
    MoveBlock(Ceiling, FVector(0, 5000, 0));
    Tick();
    EXPECT_FALSE(Character->bIsCrouched);
    EXPECT_EQ(Capsule->GetUnscaledCapsuleHalfHeight(), HalfHeight);
    EXPECT_NEAR(FeetZ(), StandingFeet, 0.3f);
}

// ---- Movement bases ----

TEST_F(CharacterModesTest, AMovingPlatformCarriesAndTurnsTheCharacterAndImpartsItsVelocity) {
    UTestBoxComponent* Platform = AddBlock(FVector(0, 0, 150), FVector(200, 200, 50));
    SpawnCharacter(100.0f, 0.0f, 200.0f);
    ASSERT_EQ(Movement->GetMovementBase(), Platform);
    const FVector Start = Location();

    for (int32 Frame = 0; Frame < 10; ++Frame) {
        MoveBlock(Platform, FVector(3, 2, 0));
        Tick();
    }
    EXPECT_NEAR(Location().X, Start.X + 30.0f, 1e-2f);
    EXPECT_NEAR(Location().Y, Start.Y + 20.0f, 1e-2f);
    EXPECT_NEAR(FeetZ(), 200.0f + 2.15f, 0.3f);
    EXPECT_EQ(Movement->GetMovementBase(), Platform);

    // A quarter turn of the platform swings the character around its centre and turns it too.
    const FVector Center = Platform->GetComponentLocation();
    for (int32 Frame = 0; Frame < 9; ++Frame) {
        MoveBlock(Platform, FVector::ZeroVector, 10.0f);
        Tick();
    }
    EXPECT_NEAR(Location().X, Center.X, 0.5f);
    EXPECT_NEAR(Location().Y, Center.Y + 100.0f, 0.5f);
    EXPECT_NEAR(Yaw(), 90.0f, 0.5f);

    // With the base's rotation ignored the character rides along without turning.
    Movement->bIgnoreBaseRotation = true;
    MoveBlock(Platform, FVector::ZeroVector, 10.0f);
    Tick();
    EXPECT_NEAR(Yaw(), 90.0f, 0.5f);

    // Leaving the platform keeps its velocity on the axes the impart flags allow.
    Platform->ComponentVelocity = FVector(120, 0, 40);
    EXPECT_EQ(Movement->GetImpartedMovementBaseVelocity(), FVector(120, 0, 40));
    Movement->bImpartBaseVelocityZ = false;
    EXPECT_EQ(Movement->GetImpartedMovementBaseVelocity(), FVector(120, 0, 0));
    Movement->Velocity = FVector::ZeroVector;
    Movement->SetMovementMode(MOVE_Falling);
    EXPECT_EQ(Movement->Velocity, FVector(120, 0, 0));
    EXPECT_EQ(Movement->GetMovementBase(), nullptr);
}

TEST_F(CharacterModesTest, ABaseChainThatWouldLoopBackToTheCharacterIsRefused) {
    SpawnCharacter(-200.0f);
    ACharacter* A = Character;
    ACharacter* B = World->SpawnActor<ACharacter>();
    ACharacter* C = World->SpawnActor<ACharacter>();
    A->SetBase(nullptr);
    A->SetBase(B->CapsuleComponent);
    ASSERT_EQ(A->GetMovementBase(), B->CapsuleComponent);
    B->SetBase(A->CapsuleComponent);
    EXPECT_EQ(B->GetMovementBase(), nullptr);
    B->SetBase(C->CapsuleComponent);
    ASSERT_EQ(B->GetMovementBase(), C->CapsuleComponent);
    C->SetBase(A->CapsuleComponent);
    EXPECT_EQ(C->GetMovementBase(), nullptr);
    A->SetBase(A->CapsuleComponent);
    EXPECT_EQ(A->GetMovementBase(), B->CapsuleComponent);
}

// ---- Rotation ----

TEST_F(CharacterModesTest, OrientingToMovementTurnsAtTheRotationRateTheShortWayRound) {
    SpawnCharacter(0.0f);
    Movement->bOrientRotationToMovement = true;
    Movement->RotationRate = FRotator(0, 360, 0);
    Capsule->SetWorldRotation(FRotator(0, 350, 0));
    // Towards yaw 10 through 0: 6 degrees a frame.
    Movement->Acceleration = FRotator(0, 10, 0).ToDirection() * 100.0f;
    Movement->RotateTowardsDesired(Dt);
    EXPECT_NEAR(Yaw(), 356.0f, 1e-2f);
    Movement->RotateTowardsDesired(Dt);
    EXPECT_NEAR(Yaw(), 2.0f, 1e-2f);
    for (int32 Frame = 0; Frame < 5; ++Frame) Movement->RotateTowardsDesired(Dt);
    EXPECT_NEAR(Yaw(), 10.0f, 1e-2f);

    // No acceleration: the character keeps its facing; pitch of the movement is dropped on the ground.
    Movement->Acceleration = FVector::ZeroVector;
    Movement->RotateTowardsDesired(Dt);
    EXPECT_NEAR(Yaw(), 10.0f, 1e-2f);
    Movement->Acceleration = FVector(0, 1, 1) * 100.0f;
    for (int32 Frame = 0; Frame < 30; ++Frame) Movement->RotateTowardsDesired(Dt);
    const FRotator Now(Capsule->GetComponentQuat());
    EXPECT_NEAR(Yaw(), 90.0f, 1e-2f);
    EXPECT_NEAR(Now.Pitch, 0.0f, 1e-3f);

    // Walking input turns the character while it walks.
    Movement->Acceleration = FVector::ZeroVector;
    Walk(FVector(-1, 0, 0), 40);
    EXPECT_NEAR(Yaw(), 180.0f, 1e-2f);
}

TEST_F(CharacterModesTest, ControllerDesiredRotationIsFollowedOnlyWithAControllerOrPermission) {
    SpawnCharacter(0.0f);
    Movement->bUseControllerDesiredRotation = true;
    Movement->RotationRate = FRotator(0, 90, 0);
    Capsule->SetWorldRotation(FRotator(0, 0, 0));
    // Without a controller there is nothing to follow.
    Movement->RotateTowardsDesired(Dt);
    EXPECT_NEAR(Yaw(), 0.0f, 1e-3f);

    AController* Controller = World->SpawnActor<ARotationTestController>();
    ASSERT_NE(Controller, nullptr);
    Controller->SetControlRotation(FRotator(20, 45, 0));
    Character->Controller = Controller;
    Movement->RotateTowardsDesired(0.25f);
    EXPECT_NEAR(Yaw(), 22.5f, 1e-2f);
    Movement->RotateTowardsDesired(1.0f);
    EXPECT_NEAR(Yaw(), 45.0f, 1e-2f);
    // Upright on the ground, whatever the controller's pitch.
    EXPECT_NEAR(FRotator(Capsule->GetComponentQuat()).Pitch, 0.0f, 1e-3f);

    Movement->bRunPhysicsWithNoController = false;
    Character->Controller = nullptr;
    Movement->bOrientRotationToMovement = true;
    Movement->Acceleration = FVector(0, -1, 0);
    Movement->RotateTowardsDesired(1.0f);
    EXPECT_NEAR(Yaw(), 45.0f, 1e-2f);
}

} // namespace
