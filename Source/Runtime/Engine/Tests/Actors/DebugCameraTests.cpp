// The debug camera controller: switching a local player to it and back while the game's pawn
// stays possessed, its spectator flown by the same keys, its speed, field-of-view, touch and
// freeze controls, and the text its display shows.
#include "PlayerControllerTestFixture.h"

#include "Actors/DebugCameraController.h"
#include "Actors/DefaultPawn.h"
#include "Components/FloatingPawnMovement.h"
#include "World/URL.h"

#include <gtest/gtest.h>

class DebugCameraTest : public PlayerControllerTest {
protected:
    void SetUp() override {
        PlayerControllerTest::SetUp();
        // Spawned actors start their components, as in a running game.
        World->InitializeActorsForPlay(FURL(), true);
        Game = SpawnLocalController();
        Pawn = World->SpawnActor<ADefaultPawn>();
        ASSERT_NE(Pawn, nullptr);
        Game->Possess(Pawn);
        ASSERT_EQ(Pawn->GetController(), Game);
    }
    ULocalPlayer* LocalPlayer() const { return LocalPlayers[0]; }
    void Tap(APlayerController* Controller, const FKey& Key) {
        Controller->InputKey(Key, IE_Pressed, 1.0f, false);
        Tick();
        Controller->InputKey(Key, IE_Released, 0.0f, false);
        Tick();
    }
    // Holds W for five frames through Controller and returns how far Mover went.
    FVector FlyForward(APlayerController* Controller, AActor* Mover) {
        const FVector Start = Mover->K2_GetActorLocation();
        Controller->InputKey(EKeys::W, IE_Pressed, 1.0f, false);
        for (int32 Frame = 0; Frame < 5; ++Frame) Tick();
        Controller->InputKey(EKeys::W, IE_Released, 0.0f, false);
        Tick();
        return Mover->K2_GetActorLocation() - Start;
    }

    ARecordingPlayerController* Game = nullptr;
    ADefaultPawn* Pawn = nullptr;
};

TEST_F(DebugCameraTest, TogglingFliesAFreeCameraAndHandsThePlayerBackWithThePawnKept) {
    ADebugCameraController* Camera = EnableDebugCamera(Game);
    ASSERT_NE(Camera, nullptr);
    EXPECT_EQ(LocalPlayer()->PlayerController, Camera);
    EXPECT_EQ(Camera->PreviousController, Game);
    EXPECT_TRUE(Camera->IsInStateNamed(NAME_Spectating));
    APawn* Spectator = Camera->GetSpectatorPawn();
    ASSERT_NE(Spectator, nullptr);
    EXPECT_NE(Spectator, static_cast<APawn*>(Pawn));
    // The game's pawn stays possessed by the game's controller.
    EXPECT_EQ(Pawn->GetController(), Game);
    EXPECT_EQ(Game->GetPawn(), Pawn);

    // The keys fly the camera; the pawn stays put.
    const FVector PawnAt = Pawn->K2_GetActorLocation();
    EXPECT_GT(FlyForward(Camera, Spectator).Size(), 50.0f);
    EXPECT_EQ(Pawn->K2_GetActorLocation(), PawnAt);

    ASSERT_TRUE(DisableDebugCamera(Camera));
    EXPECT_FALSE(DisableDebugCamera(Camera));
    EXPECT_EQ(LocalPlayer()->PlayerController, Game);
    EXPECT_TRUE(Camera->IsInStateNamed(NAME_Inactive));
    EXPECT_EQ(Camera->GetSpectatorPawn(), nullptr);
    EXPECT_EQ(Camera->PreviousController, nullptr);
    EXPECT_EQ(Pawn->GetController(), Game);
    EXPECT_GT(FlyForward(Game, Pawn).X, 50.0f);

    // The next switch reuses the same controller.
    EXPECT_EQ(EnableDebugCamera(Game), Camera);
    EXPECT_EQ(LocalPlayer()->PlayerController, Camera);
    ASSERT_TRUE(DisableDebugCamera(Camera));
}

TEST_F(DebugCameraTest, SpeedFieldOfViewTouchAndFreezeControls) {
    ADebugCameraController* Camera = EnableDebugCamera(Game);
    ASSERT_NE(Camera, nullptr);
    auto* Movement = static_cast<UFloatingPawnMovement*>(Camera->GetSpectatorPawn()->GetMovementComponent());
    ASSERT_NE(Movement, nullptr);
    const float BaseSpeed = Camera->BaseMaxSpeed;
    EXPECT_EQ(Movement->MaxSpeed, BaseSpeed);

    // Down to 0.5 and no further; up again without a limit. The keys reach the handlers.
    for (int32 Step = 0; Step < 4; ++Step) Tap(Camera, EKeys::Subtract);
    EXPECT_EQ(Camera->SpeedScale, 0.5f);
    EXPECT_EQ(Movement->MaxSpeed, BaseSpeed * 0.5f);
    Tap(Camera, EKeys::Add);
    EXPECT_EQ(Camera->SpeedScale, 1.0f);
    Tap(Camera, EKeys::MouseScrollUp);
    EXPECT_EQ(Camera->SpeedScale, 1.5f);
    EXPECT_EQ(Movement->Acceleration, Camera->BaseAcceleration * 1.5f);

    const float FOV = Camera->PlayerCameraManager->GetFOVAngle();
    Tap(Camera, EKeys::Comma);
    EXPECT_EQ(Camera->PlayerCameraManager->GetFOVAngle(), FOV + 1.0f);
    Camera->DecreaseFOV();
    Camera->DecreaseFOV();
    EXPECT_EQ(Camera->PlayerCameraManager->GetFOVAngle(), FOV - 1.0f);

    // A finger moving after its release turns nothing and records nothing.
    Camera->OnTouchPressed(ETouchIndex::Touch1, FVector(100, 100, 0));
    Camera->OnTouchReleased(ETouchIndex::Touch1, FVector(100, 100, 0));
    Camera->OnTouchMoved(ETouchIndex::Touch1, FVector(150, 120, 0));
    EXPECT_EQ(Camera->PendingRotationInput, FRotator());
    EXPECT_EQ(Camera->LastTouchPosition, FVector2D(0.0f, 0.0f));
    Camera->OnTouchPressed(ETouchIndex::Touch1, FVector(100, 100, 0));
    Camera->OnTouchMoved(ETouchIndex::Touch2, FVector(300, 300, 0));
    Camera->OnTouchMoved(ETouchIndex::Touch1, FVector(150, 120, 0));
    EXPECT_EQ(Camera->LastTouchPosition, FVector2D(150.0f, 120.0f));

    // Freezing is undone by deactivation.
    Tap(Camera, EKeys::F);
    EXPECT_TRUE(Camera->bIsFrozenRendering);
    ASSERT_TRUE(DisableDebugCamera(Camera));
    EXPECT_FALSE(Camera->bIsFrozenRendering);
}

TEST_F(DebugCameraTest, TheDisplayShowsTheCameraPositionUntilToggledOff) {
    Pawn->TeleportToLocation(FVector(120, -40, 30), FRotator(), false, true);
    Tick();
    ADebugCameraController* Camera = EnableDebugCamera(Game);
    ASSERT_NE(Camera, nullptr);
    TArray<FString> Lines;
    Camera->GetDisplayLines(Lines);
    ASSERT_GE(Lines.Num(), 6);
    EXPECT_EQ(Lines[0], FString(u"Debug Camera"));
    // The camera starts at the game's view: the pawn's eyes, at its centre.
    EXPECT_EQ(Lines[1], FString(u"Loc=(120.0, -40.0, 30.0) Rot=(0.0, 0.0, 0.0)"));
    EXPECT_EQ(Lines[3], FString(u"SpeedScale=1.00x"));
    EXPECT_EQ(Lines.Last(), FString(u"Toggle Display: BackSpace or XButton"));

    Tap(Camera, EKeys::BackSpace);
    Camera->GetDisplayLines(Lines);
    EXPECT_EQ(Lines.Num(), 0);
    ASSERT_TRUE(DisableDebugCamera(Camera));
}
