// A player controller's view of another pawn and its audio listener: the replicated view
// rotation eases the short way round and snaps over large gaps; the listener follows an
// override component, stays at the override offsets without one, or hears from the view point.
#include "PlayerControllerTestFixture.h"

#include "Components/SceneComponent.h"

TEST_F(PlayerControllerTest, ReplicatedViewRotationEasesTheShortWayAndSnapsOverLargeGaps) {
    struct FCase {
        float Smoothed;
        float Target;
        float DeltaTime;
        float Expected;
    };
    const FCase Cases[] = {
        {10.0f, 350.0f, 0.01f, 5.2f},      // across 0: 10 eases toward 350 through 360
        {350.0f, 10.0f, 0.01f, 354.8f},    // and back the other way
        {10.0f, -10.0f, 0.01f, 5.2f},      // a negative target is the same angle
        {0.0f, 30.0f, 0.01f, 30.0f},       // more than 22.57 apart: snaps
        {100.0f, 110.0f, 1.0f, 110.0f},    // a long frame closes the whole gap
    };
    ARecordingPlayerController* Controller = SpawnLocalController();
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Smoothed << " to " << Case.Target);
        Controller->SmoothedTargetViewRotation = FRotator(0.0f, Case.Smoothed, 0.0f);
        Controller->TargetViewRotation = FRotator(0.0f, Case.Target, 0.0f);
        Controller->SmoothReplicatedViewRotation(nullptr, Case.DeltaTime);
        EXPECT_NEAR(Controller->SmoothedTargetViewRotation.Yaw, Case.Expected, 1e-3f);
        EXPECT_EQ(Controller->SmoothedTargetViewRotation.Pitch, 0.0f);
    }
}

TEST_F(PlayerControllerTest, TheListenerFollowsItsOverride) {
    ARecordingPlayerController* Controller = SpawnLocalController();
    AInputPawn* Pawn = SpawnInputPawn(World);
    USceneComponent* Ear = Pawn->RootComponent;
    Ear->SetWorldLocation(FVector(100, 0, 0));
    Ear->SetWorldRotation(FRotator(0, 90, 0));

    FVector Location;
    FVector Front;
    FVector Right;
    Controller->SetAudioListenerOverride(Ear, FVector(10, 0, 0), FRotator(0, 90, 0));
    Controller->GetListenerPosition(Location, Front, Right);
    EXPECT_NEAR(Location.X, 100.0f, 1e-3f);
    EXPECT_NEAR(Location.Y, 10.0f, 1e-3f) << "the offset turns with the component";
    EXPECT_NEAR(Front.X, -1.0f, 1e-5f) << "yaw 90 + 90 faces back along X";
    EXPECT_NEAR(Right.Y, -1.0f, 1e-5f);

    Controller->SetAudioListenerOverride(nullptr, FVector(1, 2, 3), FRotator(0, 0, 0));
    Controller->GetListenerPosition(Location, Front, Right);
    EXPECT_EQ(Location, FVector(1, 2, 3));
    EXPECT_NEAR(Front.X, 1.0f, 1e-5f);

    Controller->ClearAudioListenerOverride();
    FVector ViewLocation;
    FRotator ViewRotation;
    Controller->GetPlayerViewPoint(ViewLocation, ViewRotation);
    Controller->GetListenerPosition(Location, Front, Right);
    EXPECT_EQ(Location, ViewLocation);
}
