// The default pawn flown by a local player: keys and mouse travel the whole input path (player
// input, the controller's stack, the pawn's own bindings, movement input, the floating movement
// sweep) in a world with a wall, plus the pawn's construction and its bindings' switch; and a
// walking character possessed the same way.
#include "PlayerControllerTestFixture.h"

#include "../Physics/PhysicsTestBodies.h"
#include "Actors/Character.h"
#include "Actors/DefaultPawn.h"
#include "Actors/GameMode.h"
#include "Collision/CollisionProfile.h"
#include "Components/BoxComponent.h"
#include "Components/CapsuleComponent.h"
#include "Components/FloatingPawnMovement.h"
#include "Components/SphereComponent.h"
#include "World/URL.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// The presets the pawn and the wall name, as the engine's base ini lists them.
const TCHAR* DefaultPawnTestProfiles() {
    return u"[/Script/Engine.CollisionProfile]\n"
           u"Profiles=(Name=\"BlockAll\",CollisionEnabled=QueryAndPhysics,ObjectTypeName=\"WorldStatic\",CustomResponses=)\n"
           u"Profiles=(Name=\"Pawn\",CollisionEnabled=QueryAndPhysics,ObjectTypeName=\"Pawn\",CustomResponses=((Channel=\"Visibility\",Response=ECR_Ignore)))\n";
}
} // namespace

class DefaultPawnTest : public PlayerControllerTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartPhysicsForTests());
        PlayerControllerTest::SetUp();
        ASSERT_NE(World->PhysicsScene, nullptr);
        // Actors spawned from now on start their components (the movement component binds to the
        // pawn it moves) as in a running game.
        World->InitializeActorsForPlay(FURL(), true);
        SavedProfiles = UCollisionProfile::Get()->Profiles;
        ProfileConfig = std::make_unique<FInMemoryConfigForTests>(u"DefaultPawnTestEngine", DefaultPawnTestProfiles(), u"DefaultPawnTestGame", u"");
        UCollisionProfile* Loaded = NewObject<UCollisionProfile>(GetTransientPackageObject(), UCollisionProfile::StaticClass());
        Loaded->LoadConfig();
        UCollisionProfile::Get()->Profiles = Loaded->Profiles;
        UCollisionProfile::Get()->LoadProfileConfig();
    }
    void TearDown() override {
        for (UPrimitiveComponent* Component : BodiesMade) Component->BodyInstance.TermBody();
        UCollisionProfile::Get()->Profiles = SavedProfiles;
        UCollisionProfile::Get()->LoadProfileConfig();
        ProfileConfig.reset();
        PlayerControllerTest::TearDown();
    }
    // Registration does not make bodies yet: the pawn's sweep reads its sphere's body, kept out
    // of the scene so the pawn never blocks itself; the wall's goes into the scene.
    void EnsureBody(UPrimitiveComponent& Component, bool bInScene) {
        if (Component.BodyInstance.HasPhysicsBody()) return;
        Component.BodyInstance.InitBody(Component.GetBodySetup(), Component.GetComponentTransform(), &Component,
                                        bInScene ? World->PhysicsScene : nullptr);
        BodiesMade.push_back(&Component);
    }
    // A blocking box of Half extents at Center.
    void AddBlock(const FVector& Center, const FVector& Half) {
        AActor* Block = World->SpawnActor<AActor>();
        UBoxComponent* Box = NewObject<UBoxComponent>(Block, UBoxComponent::StaticClass());
        Box->BoxExtent = Half;
        Box->SetCollisionProfileName(FName(u"BlockAll"));
        Block->AssignRootComponent(Box);
        Box->SetWorldLocation(Center);
        Box->RegisterComponentWithWorld(World);
        EnsureBody(*Box, true);
    }
    // A blocking wall whose near face is at X = FaceX, far wider and taller than the pawn.
    void AddWallAtX(float FaceX) { AddBlock(FVector(FaceX + 10, 0, 0), FVector(10, 1000, 1000)); }
    // A local player's controller possessing a fresh default pawn at the origin.
    void Fly() {
        Controller = SpawnLocalController();
        Pawn = World->SpawnActor<ADefaultPawn>();
        ASSERT_NE(Pawn, nullptr);
        ASSERT_NE(Pawn->CollisionComponent, nullptr);
        EnsureBody(*Pawn->CollisionComponent, false);
        Controller->Possess(Pawn);
        ASSERT_EQ(Pawn->GetController(), Controller);
    }
    void Press(const FKey& Key) { Controller->InputKey(Key, IE_Pressed, 1.0f, false); }
    void Release(const FKey& Key) { Controller->InputKey(Key, IE_Released, 0.0f, false); }
    // Holds Key for Frames frames of 0.1 s, then lets it go (one more frame settles the release).
    FVector Hold(const FKey& Key, int32 Frames) {
        const FVector Start = Pawn->K2_GetActorLocation();
        Press(Key);
        for (int32 Frame = 0; Frame < Frames; ++Frame) Tick();
        Release(Key);
        Tick();
        return Pawn->K2_GetActorLocation() - Start;
    }

    std::unique_ptr<FInMemoryConfigForTests> ProfileConfig;
    TArray<FCollisionResponseTemplate> SavedProfiles;
    std::vector<UPrimitiveComponent*> BodiesMade;
    ARecordingPlayerController* Controller = nullptr;
    ADefaultPawn* Pawn = nullptr;
};

TEST_F(DefaultPawnTest, ConstructionGivesASphereRootMovedByFloatingMovement) {
    ADefaultPawn* Fresh = World->SpawnActor<ADefaultPawn>();
    ASSERT_NE(Fresh, nullptr);
    ASSERT_NE(Fresh->CollisionComponent, nullptr);
    EXPECT_EQ(Fresh->RootComponent, Fresh->CollisionComponent);
    EXPECT_EQ(Fresh->CollisionComponent->GetUnscaledSphereRadius(), 35.0f);
    EXPECT_EQ(Fresh->CollisionComponent->BodyInstance.CollisionProfileName, FName(u"Pawn"));
    EXPECT_EQ(Fresh->CollisionComponent->CanCharacterStepUpOn, ECB_No);
    ASSERT_NE(Fresh->MovementComponent, nullptr);
    EXPECT_TRUE(Fresh->MovementComponent->IsA<UFloatingPawnMovement>());
    EXPECT_EQ(Fresh->GetMovementComponent(), Fresh->MovementComponent);
    EXPECT_EQ(Fresh->MovementComponent->UpdatedComponent, Fresh->CollisionComponent);
    EXPECT_EQ(Fresh->BaseEyeHeight, 0.0f);
    EXPECT_FALSE(Fresh->bCollideWhenPlacing);
    ASSERT_NE(Fresh->MeshComponent, nullptr);
    EXPECT_EQ(Fresh->MeshComponent->AttachParent, Fresh->CollisionComponent);
    EXPECT_EQ(Fresh->MeshComponent->RelativeScale3D, FVector(0.21875f, 0.21875f, 0.21875f));
    EXPECT_TRUE(Fresh->MeshComponent->bOwnerNoSee);

    // A game mode that names no other pawn spawns this one.
    AGameMode* Mode = World->SpawnActor<AGameMode>();
    ASSERT_NE(Mode, nullptr);
    EXPECT_EQ(Mode->DefaultPawnClass, ADefaultPawn::StaticClass());
}

TEST_F(DefaultPawnTest, KeysFlyThePawnAlongTheControlRotationAndTheWorldUp) {
    Fly();
    ASSERT_NE(Pawn->InputComponent, nullptr);

    // Forward, back, right, left along the control rotation (yaw 0: X forward, Y right).
    const struct {
        const FKey* Key;
        FVector Direction;
    } Cases[] = {
        {&EKeys::W, FVector(1, 0, 0)},  {&EKeys::S, FVector(-1, 0, 0)}, {&EKeys::D, FVector(0, 1, 0)},
        {&EKeys::A, FVector(0, -1, 0)}, {&EKeys::E, FVector(0, 0, 1)},  {&EKeys::Q, FVector(0, 0, -1)},
        {&EKeys::SpaceBar, FVector(0, 0, 1)},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(ARecordingPlayerController::ToStd(Case.Key->GetFName()));
        // Coasting to a stop first keeps each key's travel its own.
        for (int32 Frame = 0; Frame < 5; ++Frame) Tick();
        const FVector Moved = Hold(*Case.Key, 5);
        EXPECT_GT(FVector::DotProduct(Moved, Case.Direction), 50.0f);
        // Nothing sideways: the other two axes stay within the drift of the previous key.
        EXPECT_LT((Moved - Case.Direction * FVector::DotProduct(Moved, Case.Direction)).Size(), 1.0f);
    }
}

TEST_F(DefaultPawnTest, TheMouseTurnsTheControlRotationAndForwardFollowsIt) {
    Fly();
    // Mouse X is the turn axis at scale 1, times the controller's yaw scale.
    Controller->InputYawScale = 1.0f;
    Controller->InputAxis(EKeys::MouseX, 90.0f, 0.1f, 1, false);
    Tick();
    EXPECT_NEAR(Controller->GetControlRotation().Yaw, 90.0f, 1e-3f);

    // Mouse Y looks down at scale -1 (moving the mouse up looks up).
    Controller->InputPitchScale = 1.0f;
    Controller->InputAxis(EKeys::MouseY, 10.0f, 0.1f, 1, false);
    Tick();
    EXPECT_NEAR(FRotator::NormalizeAxis(Controller->GetControlRotation().Pitch), -10.0f, 1e-3f);

    Controller->SetControlRotation(FRotator(0.0f, 90.0f, 0.0f));
    const FVector Moved = Hold(EKeys::W, 5);
    EXPECT_GT(Moved.Y, 50.0f);
    EXPECT_NEAR(Moved.X, 0.0f, 1.0f);
}

TEST_F(DefaultPawnTest, AWallStopsThePawnAtItsFace) {
    AddWallAtX(300.0f);
    Fly();
    Press(EKeys::W);
    for (int32 Frame = 0; Frame < 30; ++Frame) Tick();
    const float X = Pawn->K2_GetActorLocation().X;
    // Flown into the wall and held there: the sphere's front rests at the face, not beyond it.
    EXPECT_GT(X, 250.0f);
    EXPECT_LE(X + 35.0f, 300.0f + 0.01f);
    Tick();
    EXPECT_NEAR(Pawn->K2_GetActorLocation().X, X, 0.5f);
}

TEST_F(DefaultPawnTest, BindingsFollowPossessionAndTheirSwitch) {
    Fly();
    UInputComponent* Bound = Pawn->InputComponent;
    ASSERT_NE(Bound, nullptr);
    EXPECT_EQ(Bound->AxisBindings.Num(), 7);

    // Letting go drops the bindings: the pawn no longer hears the keys.
    Controller->UnPossess();
    EXPECT_EQ(Pawn->InputComponent, nullptr);
    EXPECT_TRUE(Bound->IsPendingKill());

    // Without the default bindings a possessed pawn binds no axis.
    ADefaultPawn* Quiet = World->SpawnActor<ADefaultPawn>();
    Quiet->bAddDefaultMovementBindings = false;
    Controller->Possess(Quiet);
    ASSERT_NE(Quiet->InputComponent, nullptr);
    EXPECT_EQ(Quiet->InputComponent->AxisBindings.Num(), 0);

    // A zero value adds no input, even with a controller.
    Quiet->MoveForward(0.0f);
    Quiet->MoveRight(0.0f);
    Quiet->MoveUp_World(0.0f);
    EXPECT_EQ(Quiet->GetPendingMovementInputVector(), FVector::ZeroVector);
    Quiet->MoveForward(0.5f);
    EXPECT_EQ(Quiet->GetPendingMovementInputVector(), FVector(0.5f, 0.0f, 0.0f));
}

TEST_F(DefaultPawnTest, ACharacterPossessedByALocalPlayerWalksFromABoundAxis) {
    // A floor whose top is at Z = 0; the character stands just above it.
    AddBlock(FVector(0, 0, -50), FVector(2000, 2000, 50));
    Controller = SpawnLocalController();
    ACharacter* Character = World->SpawnActor<ACharacter>();
    ASSERT_NE(Character, nullptr);
    ASSERT_NE(Character->CapsuleComponent, nullptr);
    Character->CapsuleComponent->SetWorldLocation(FVector(0, 0, Character->CapsuleComponent->GetScaledCapsuleHalfHeight() + 5.0f));
    EnsureBody(*Character->CapsuleComponent, false);
    Controller->Possess(Character);
    // Only a locally controlled character moves from its own input.
    ASSERT_TRUE(Character->IsLocallyControlled());
    ASSERT_NE(Character->InputComponent, nullptr);
    UInputComponent* const Input = Character->InputComponent;
    FInputAxisKeyBinding& Forward = Input->AxisKeyBindings[Input->AxisKeyBindings.Emplace(EKeys::W)];
    Forward.AxisDelegate.BindNative(
        FInputAxisUnifiedDelegate::FNative::CreateLambda([Character](float Value) { Character->AddMovementInput(FVector(1, 0, 0), Value); }));
    for (int32 Frame = 0; Frame < 5; ++Frame) Tick();
    const FVector Start = Character->K2_GetActorLocation();

    Press(EKeys::W);
    for (int32 Frame = 0; Frame < 5; ++Frame) Tick();
    Release(EKeys::W);
    const FVector Moved = Character->K2_GetActorLocation() - Start;
    EXPECT_GT(Moved.X, 50.0f);
    // Walked on the floor, not flown or fallen.
    EXPECT_NEAR(Moved.Z, 0.0f, 1.0f);
    EXPECT_NEAR(Moved.Y, 0.0f, 1.0f);
}
