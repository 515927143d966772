// The player controller's life: its first state and camera manager, possession on one machine,
// the possession handshake between a server world and a client world, the state changes of the
// frame tick and the respawn delay.
#include "PlayerControllerTestFixture.h"

#include "../Components/SceneTestFixture.h"
#include "UObject/Package.h"

#include <gtest/gtest.h>

// Registers the two test classes from the fixture header, then drives ARecordingPlayerController
// through its life and checks the results through its public fields, its spectating entry and
// leave counters, and its log of remote calls. TakeSent drains that log, so each expectation on it
// covers only the calls made since the previous drain, and a bare TakeSent() call throws earlier
// ones away. The handshake tests use two worlds with separate clocks, and the throttling tests
// move TimeSeconds by hand between calls. Tick() runs one frame, which the respawn tests need for
// the state change and for the delay timer to run out.
IMPLEMENT_OBJECT_CLASS(ARecordingPlayerController, u"/Script/EngineTests", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(AInputPawn, u"/Script/EngineTests", CLF_None) {}

namespace {
using FCalls = std::vector<std::string>;
}

TEST_F(PlayerControllerTest, NewControllerWaitsSpectatingWithItsCameraManager) {
    // SpawnController gives a controller with no local player, so it stays waiting without
    // entering spectating; SpawnLocalController, used in the next test, records one entry.
    ARecordingPlayerController* Controller = SpawnController(World);
    EXPECT_EQ(Controller->CurrentStateName(), FName(NAME_Spectating));
    EXPECT_TRUE(Controller->bPlayerIsWaiting);
    // The state was stored, not entered.
    EXPECT_EQ(Controller->SpectatingEntries, 0);
    EXPECT_EQ(Controller->CastToPlayerController(), Controller);

    // The camera manager belongs to the controller in both ways, as actor owner and as PCOwner,
    // and starts in the Default style. While nothing is possessed, the view target is the
    // controller itself.
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;
    ASSERT_NE(Camera, nullptr);
    EXPECT_EQ(Camera->GetOwner(), Controller);
    EXPECT_EQ(Camera->PCOwner, Controller);
    EXPECT_EQ(Camera->CameraStyle, FName(u"Default"));
    EXPECT_EQ(Controller->GetViewTarget(), Controller);

    // A class that is no camera manager class spawns nothing, and everything copes.
    ARecordingPlayerController* Other = static_cast<ARecordingPlayerController*>(World->SpawnActor(ARecordingPlayerController::StaticClass()));
    Other->PlayerCameraManagerClass = AInputPawn::StaticClass();
    // CreateCameraManager is called explicitly after the class is swapped. The expectations
    // require a null PlayerCameraManager afterwards and a view target that falls back to the
    // controller.
    Other->CreateCameraManager();
    EXPECT_EQ(Other->PlayerCameraManager, nullptr);
    EXPECT_EQ(Other->GetViewTarget(), Other);
}

TEST_F(PlayerControllerTest, AttachingALocalPlayerBuildsTheInputSystemAndMovesTheSeat) {
    ARecordingPlayerController* First = SpawnLocalController();
    EXPECT_TRUE(First->bIsLocalPlayerController);
    EXPECT_TRUE(First->IsLocalController());
    ASSERT_NE(First->PlayerInput, nullptr);
    EXPECT_EQ(First->PlayerInput->GetOuter(), First);
    ASSERT_NE(First->InputComponent, nullptr);
    // PlayerInput is outered to the controller, and the input component is expected under this
    // exact name.
    EXPECT_EQ(First->InputComponent->GetFName(), FName(u"PC_InputComponent0"));
    ULocalPlayer* Seat = First->GetLocalPlayer();
    ASSERT_NE(Seat, nullptr);
    EXPECT_EQ(Seat->PlayerController, First);
    // Waiting without a spectator pawn: the spectating state was entered for the player.
    EXPECT_EQ(First->SpectatingEntries, 1);

    ARecordingPlayerController* Second = SpawnController(World);
    // One seat serves one controller: attaching it to Second clears First->Player and moves the
    // seat's back pointer to Second.
    Second->AttachPlayer(Seat);
    EXPECT_EQ(First->Player, nullptr);
    EXPECT_EQ(Second->Player, Seat);
    EXPECT_EQ(Seat->PlayerController, Second);
}

TEST_F(PlayerControllerTest, PossessionOnOneMachineCompletesTheHandshakeAndMovesTheCamera) {
    ARecordingPlayerController* Controller = SpawnLocalController();
    AInputPawn* Pawn = SpawnInputPawn(World);
    // Yaw 45 at X 10. Possess reads the facing from the root's quaternion, so the control rotation
    // is compared with a tolerance of 1e-3 rather than for equality.
    Pawn->SetActorTransform(FTransform(FRotator(0, 45, 0).Quaternion(), FVector(10, 0, 0)));

    // A local controller with authority possesses directly. It moves from Spectating to Playing,
    // leaves spectating exactly once and stops waiting.
    Controller->Possess(Pawn);
    EXPECT_EQ(Controller->Pawn, Pawn);
    EXPECT_EQ(Pawn->Controller, Controller);
    EXPECT_EQ(Controller->CurrentStateName(), FName(NAME_Playing));
    EXPECT_EQ(Controller->SpectatingLeaves, 1);
    EXPECT_FALSE(Controller->bPlayerIsWaiting);
    // The pawn's facing went through its root's quaternion.
    EXPECT_NEAR(Controller->GetControlRotation().Yaw, 45.0f, 1e-3f);
    EXPECT_NEAR(Controller->GetControlRotation().Pitch, 0.0f, 1e-3f);
    EXPECT_NEAR(Controller->GetControlRotation().Roll, 0.0f, 1e-3f);
    // The client restart ran here, so the possession is acknowledged at once.
    EXPECT_EQ(Controller->AcknowledgedPawn, Pawn);
    // Move data is accepted for the acknowledged pawn; a different pawn is refused, as the
    // handshake test shows. No call went out, because the restart ran locally.
    EXPECT_TRUE(Controller->AcceptClientMoveData(Pawn, 0.0f));
    EXPECT_TRUE(Controller->TakeSent().empty());
    EXPECT_EQ(Controller->PlayerCameraManager->GetCurrentViewTarget(), Pawn);

    // Another controller takes the pawn: the first lets go and views itself again.
    ARecordingPlayerController* Thief = SpawnLocalController();
    // Possessing a pawn that already has a controller takes it away from that controller, and each
    // camera manager retargets: the old one to its own controller, the new one to the pawn.
    Thief->Possess(Pawn);
    EXPECT_EQ(Controller->Pawn, nullptr);
    EXPECT_EQ(Thief->Pawn, Pawn);
    EXPECT_EQ(Controller->PlayerCameraManager->GetCurrentViewTarget(), Controller);
    EXPECT_EQ(Thief->PlayerCameraManager->GetCurrentViewTarget(), Pawn);

    // UnPossess clears the pawn's back pointer and returns the view to the controller.
    Thief->UnPossess();
    EXPECT_EQ(Pawn->Controller, nullptr);
    EXPECT_EQ(Thief->GetViewTarget(), Thief);
}

TEST_F(PlayerControllerTest, PossessWithoutAuthorityOnlyWarns) {
    ARecordingPlayerController* Controller = SpawnController(World);
    AInputPawn* Pawn = SpawnInputPawn(World);
    // A simulated proxy lacks authority, so Possess leaves the pawn, the controller and the
    // Spectating state as they were and only logs a warning on the PIE category that names the
    // controller.
    Controller->Role = ROLE_SimulatedProxy;
    FLogCapture Log(u"PIE");
    Controller->Possess(Pawn);
    EXPECT_EQ(Controller->Pawn, nullptr);
    EXPECT_EQ(Pawn->Controller, nullptr);
    EXPECT_EQ(Controller->CurrentStateName(), FName(NAME_Spectating));
    EXPECT_TRUE(TextsContain(Log.Texts(), FString(u"Possess function should only be used by the network authority for ") +
                                              Controller->GetFName().ToString()));
}

TEST_F(PlayerControllerTest, HandshakeBetweenServerAndClientWorlds) {
    UWorld* ServerWorld = MakeWorld(NM_DedicatedServer);
    UWorld* ClientWorld = MakeWorld(NM_Client);
    // Both clocks start at 10 s, so the half-second throttle is measured from the same base on
    // either side.
    ServerWorld->TimeSeconds = ClientWorld->TimeSeconds = 10.0f;

    ARecordingPlayerController* Server = SpawnController(ServerWorld);
    // A remote role of autonomous proxy makes this server copy the controller of a remote player.
    Server->RemoteRole = ROLE_AutonomousProxy;
    Server->bIsLocalPlayerController = true;
    // Nobody plays at a dedicated server.
    EXPECT_FALSE(Server->IsLocalController());
    // The flag is set back so the server side behaves as a remote player's controller for the rest
    // of the test.
    Server->bIsLocalPlayerController = false;
    ARecordingPlayerController* Client = SpawnController(ClientWorld);
    Client->Role = ROLE_AutonomousProxy;
    Client->RemoteRole = ROLE_Authority;
    EXPECT_TRUE(Client->IsLocalController());
    AInputPawn* ServerPawn = SpawnInputPawn(ServerWorld);
    AInputPawn* ClientPawn = SpawnInputPawn(ClientWorld);

    // Possess on the server sends ClientRestart and stays unacknowledged until the client replies.
    Server->Possess(ServerPawn);
    EXPECT_EQ(Server->TakeSent(), (FCalls{"ClientRestart"}));
    EXPECT_EQ(Server->CurrentStateName(), FName(NAME_Playing));
    EXPECT_EQ(Server->AcknowledgedPawn, nullptr);

    // The restart arrives before the pawn did: the client asks the server to check.
    Client->ClientRestart(nullptr);
    EXPECT_EQ(Client->Pawn, nullptr);
    EXPECT_EQ(Client->TakeSent(), (FCalls{"ServerCheckClientPossession"}));

    // The server answers at once, then not again within half a second.
    Server->ServerCheckClientPossession();
    EXPECT_EQ(Server->TakeSent(), (FCalls{"ClientRetryClientRestart"}));
    // The first retry went out at 10 s. At 10.4 s the throttled retry is silent, and move data for
    // the unacknowledged pawn is refused without sending anything.
    ServerWorld->TimeSeconds += 0.4f;
    Server->RetryClientRestartThrottled();
    EXPECT_FALSE(Server->AcceptClientMoveData(ServerPawn, 0.0f));
    EXPECT_TRUE(Server->TakeSent().empty());
    // At 10.6 s, 0.6 s after the last retry, refusing move data also sends a new retry.
    ServerWorld->TimeSeconds += 0.2f;
    EXPECT_FALSE(Server->AcceptClientMoveData(ServerPawn, 0.0f));
    EXPECT_EQ(Server->TakeSent(), (FCalls{"ClientRetryClientRestart"}));

    // The retry carries the pawn, which has now replicated.
    Client->ClientRetryClientRestart(ClientPawn);
    EXPECT_EQ(Client->Pawn, ClientPawn);
    EXPECT_EQ(ClientPawn->Controller, Client);
    EXPECT_EQ(Client->AcknowledgedPawn, ClientPawn);
    EXPECT_EQ(Client->CurrentStateName(), FName(NAME_Playing));
    EXPECT_EQ(Client->TakeSent(), (FCalls{"ServerAcknowledgePossession"}));
    // A second retry for the same, acknowledged pawn changes nothing.
    Client->ClientRetryClientRestart(ClientPawn);
    EXPECT_TRUE(Client->TakeSent().empty());

    // After the acknowledgement, moves are accepted only for that pawn, a freshly spawned pawn is
    // refused, and a possession check needs no retry.
    Server->ServerAcknowledgePossession(ServerPawn);
    EXPECT_TRUE(Server->AcceptClientMoveData(ServerPawn, 0.0f));
    EXPECT_FALSE(Server->AcceptClientMoveData(SpawnInputPawn(ServerWorld), 0.0f));
    Server->ServerCheckClientPossession();
    EXPECT_TRUE(Server->TakeSent().empty());
}

TEST_F(PlayerControllerTest, TornOffPawnIsDroppedByTheClient) {
    UWorld* ClientWorld = MakeWorld(NM_Client);
    ARecordingPlayerController* Client = SpawnController(ClientWorld);
    Client->Role = ROLE_AutonomousProxy;
    AInputPawn* Torn = SpawnInputPawn(ClientWorld);
    Torn->bTearOff = true;
    // A pawn marked bTearOff is not taken: no pawn, no acknowledgement, and the state stays
    // Spectating.
    Client->ClientRestart(Torn);
    EXPECT_EQ(Client->Pawn, nullptr);
    EXPECT_EQ(Client->AcknowledgedPawn, nullptr);
    EXPECT_EQ(Client->CurrentStateName(), FName(NAME_Spectating));
}

TEST_F(PlayerControllerTest, ChangingToTheCurrentStateRunsNothing) {
    ARecordingPlayerController* Controller = SpawnLocalController();
    const int32 Entries = Controller->SpectatingEntries;
    // EnterState with the current state name runs neither the leave nor the entry.
    Controller->EnterState(NAME_Spectating);
    EXPECT_EQ(Controller->SpectatingEntries, Entries);
    EXPECT_EQ(Controller->SpectatingLeaves, 0);
    // Going to Inactive leaves Spectating once and clears the waiting flag. ClientReset then
    // re-enters Spectating, adding exactly one entry and setting waiting again.
    Controller->ClientGotoState(NAME_Inactive);
    EXPECT_EQ(Controller->SpectatingLeaves, 1);
    EXPECT_FALSE(Controller->bPlayerIsWaiting);
    Controller->ClientReset();
    EXPECT_EQ(Controller->CurrentStateName(), FName(NAME_Spectating));
    EXPECT_TRUE(Controller->bPlayerIsWaiting);
    EXPECT_EQ(Controller->SpectatingEntries, Entries + 1);
}

TEST_F(PlayerControllerTest, PlayingWithoutAPawnGoesInactiveForTheRespawnDelay) {
    ARecordingPlayerController* Controller = SpawnLocalController();
    AInputPawn* Pawn = SpawnInputPawn(World);
    Controller->Possess(Pawn);
    Tick();
    EXPECT_EQ(Controller->CurrentStateName(), FName(NAME_Playing));

    // The pawn is gone from under the controller, which still plays until its frame looks.
    Controller->AssignPawn(nullptr);
    EXPECT_EQ(Controller->CurrentStateName(), FName(NAME_Playing));
    Tick();
    EXPECT_EQ(Controller->CurrentStateName(), FName(NAME_Inactive));
    // No game state: the engine's minimum delay of one second.
    EXPECT_TRUE(Controller->IsRespawnDelayActive());
    // The 0.11 tolerance allows for time that passed within the frame after the timer was set.
    EXPECT_NEAR(World->ResolveTimerManager().GetTimerRemaining(Controller->RespawnDelayTimer), 1.0f, 0.11f);
    // Fire while the delay runs asks for nothing.
    Controller->StartFire();
    EXPECT_TRUE(Controller->TakeSent().empty());
    // Twelve more frames are enough, with the fixture's frame length, to run the one-second delay
    // out.
    for (int32 Frame = 0; Frame < 12; ++Frame) Tick();
    EXPECT_FALSE(Controller->IsRespawnDelayActive());
}

TEST_F(PlayerControllerTest, ClientThrottlesItsPossessionChecksWhileInactive) {
    UWorld* ClientWorld = MakeWorld(NM_Client);
    ARecordingPlayerController* Client = SpawnController(ClientWorld);
    Client->Role = ROLE_AutonomousProxy;
    // The pawn is assigned but never acknowledged, so every unthrottled check asks the server.
    Client->AssignPawn(SpawnInputPawn(ClientWorld));
    ClientWorld->TimeSeconds = 1.0f;
    // The checks go at 1.0 s, 1.2 s and 1.3 s. The one 0.2 s after a sent check is skipped, and
    // the one 0.3 s after is sent, so two calls are logged.
    Client->CheckClientPossessionThrottled();
    ClientWorld->TimeSeconds = 1.2f;
    Client->CheckClientPossessionThrottled();
    ClientWorld->TimeSeconds = 1.3f;
    Client->CheckClientPossessionThrottled();
    EXPECT_EQ(Client->TakeSent(), (FCalls{"ServerCheckClientPossession", "ServerCheckClientPossession"}));
}

TEST_F(PlayerControllerTest, SpectatorLocationFromAClientInTheSameWorldTimeIsIgnored) {
    ARecordingPlayerController* Server = SpawnController(World);
    Server->RemoteRole = ROLE_AutonomousProxy;
    Server->Possess(SpawnInputPawn(World));
    // Discards the ClientRestart sent by Possess, so later expectations see only what the
    // spectator updates send.
    Server->TakeSent();
    World->TimeSeconds = 5.0f;
    Server->LastSpectatorStateSynchTime = 5.0f;
    // The update carries the same world time as LastSpectatorStateSynchTime, 5 s, so it is dropped
    // and nothing is sent.
    Server->ServerSetSpectatorLocation(FVector(1, 2, 3), FRotator(0, 10, 0));
    EXPECT_TRUE(Server->TakeSent().empty());
    // Later, the unacknowledged client is sent a restart again.
    World->TimeSeconds = 6.0f;
    // At 6 s the update is handled: the pawn is still unacknowledged, so a retry goes out and the
    // sync time becomes 6.
    Server->ServerSetSpectatorLocation(FVector(1, 2, 3), FRotator(0, 10, 0));
    EXPECT_EQ(Server->TakeSent(), (FCalls{"ClientRetryClientRestart"}));
    EXPECT_EQ(Server->LastSpectatorStateSynchTime, 6.0f);
}

TEST_F(PlayerControllerTest, FreeCameraStylesPutThePawnInFreeCamera) {
    ARecordingPlayerController* Controller = SpawnLocalController();
    AInputPawn* Pawn = SpawnInputPawn(World);
    Controller->Possess(Pawn);
    EXPECT_FALSE(Pawn->IsInFreeCamera());
    for (const TCHAR* Style : {u"FreeCam", u"FreeCam_Default"}) {
        // Changing only the camera manager's style changes the pawn's answer, so IsInFreeCamera
        // reads the style of the camera manager that possesses it.
        Controller->PlayerCameraManager->CameraStyle = FName(Style);
        EXPECT_TRUE(Pawn->IsInFreeCamera());
    }
    Controller->RestoreCameraMode();
    EXPECT_FALSE(Pawn->IsInFreeCamera());
}

TEST_F(PlayerControllerTest, DestroyingAnUnplayedControllerDiscardsItsPawnAndCamera) {
    ARecordingPlayerController* Controller = SpawnController(World);
    AInputPawn* Pawn = SpawnInputPawn(World);
    Controller->Possess(Pawn);
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;
    // This controller has no local player. Destroying it marks both the possessed pawn and the
    // camera manager for destruction and clears PlayerInput.
    Controller->Destroy();
    EXPECT_TRUE(Pawn->IsPendingKillPending());
    EXPECT_TRUE(Camera->IsPendingKillPending());
    EXPECT_EQ(Controller->PlayerInput, nullptr);
}

TEST_F(PlayerControllerTest, PlayerControllerOutlivesItsDestroyedPawn) {
    ARecordingPlayerController* Controller = SpawnLocalController();
    AInputPawn* Pawn = SpawnInputPawn(World);
    Controller->Possess(Pawn);
    // Destroying the pawn leaves the controller alive but pawnless, Inactive with the respawn
    // delay running and viewing itself, all without a frame tick.
    Pawn->Destroy();
    EXPECT_FALSE(Controller->IsPendingKillPending());
    EXPECT_EQ(Controller->Pawn, nullptr);
    EXPECT_EQ(Controller->CurrentStateName(), FName(NAME_Inactive));
    EXPECT_TRUE(Controller->IsRespawnDelayActive());
    EXPECT_EQ(Controller->GetViewTarget(), Controller);
}

TEST_F(PlayerControllerTest, OldPackagesTakeTouchEventsFromClickEvents) {
    ARecordingPlayerController* Controller = SpawnController(World);
    UPackage* Package = static_cast<UPackage*>(Controller->GetOutermostObject());
    const int32 SavedVersion = Package->LinkerPackageVersion;
    // The same click-on, touch-off setup is loaded at two package versions. Only at 296 does
    // PostLoad copy click events into touch events.
    for (const int32 Version : {296, 297}) {
        SCOPED_TRACE(Version);
        Package->LinkerPackageVersion = Version;
        Controller->bEnableClickEvents = true;
        Controller->bEnableTouchEvents = false;
        Controller->PostLoad();
        EXPECT_EQ(bool(Controller->bEnableTouchEvents), Version == 296);
    }
    // The package is the controller's outermost object, so its version is put back after the loop.
    Package->LinkerPackageVersion = SavedVersion;
}
