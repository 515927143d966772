// Remote calls between a server world and a client world: which side runs a call's body and
// which hands it to the network, the mutual voice mute, names, camera updates from the client,
// messages and the short time-out.
#include "PlayerControllerTestFixture.h"

#include "Actors/PlayerState.h"
#include "World/WorldSettings.h"

namespace {

using FRemoteCalls = std::vector<std::string>;

class PlayerControllerRemoteTest : public PlayerControllerTest {
protected:
    // The server's controller of a player on another machine, with a record carrying Id.
    ARecordingPlayerController* SpawnRemotePlayer(UWorld* ServerWorld, const TCHAR* Id) {
        ARecordingPlayerController* Controller = SpawnController(ServerWorld);
        Controller->RemoteRole = ROLE_AutonomousProxy;
        Controller->bIsLocalPlayerController = false;
        if (!Controller->PlayerState) {
            Controller->PlayerState = static_cast<APlayerState*>(ServerWorld->SpawnActor(APlayerState::StaticClass()));
        }
        Controller->PlayerState->UniqueId = Id;
        Controller->TakeSent();
        return Controller;
    }
};

TEST_F(PlayerControllerRemoteTest, ClientSendsServerCallsAndServerRunsThem) {
    UWorld* ClientWorld = MakeWorld(NM_Client);
    ARecordingPlayerController* Client = SpawnController(ClientWorld);
    Client->Role = ROLE_AutonomousProxy;
    Client->RemoteRole = ROLE_Authority;
    Client->TakeSent();
    Client->SetName(u"Ada");
    Client->SetName(u""); // nothing to send
    Client->Pause();
    EXPECT_EQ(Client->TakeSent(), (FRemoteCalls{"ServerChangeName", "ServerPause"}));

    // The server runs the rename through its game mode; without one nothing changes.
    UWorld* ServerWorld = MakeWorld(NM_DedicatedServer);
    ARecordingPlayerController* Server = SpawnRemotePlayer(ServerWorld, u"id-a");
    Server->PlayerState->PlayerName = u"Before";
    Server->ServerChangeName(u"Ada");
    EXPECT_EQ(Server->PlayerState->PlayerName, FString(u"Before"));
    EXPECT_FALSE(Server->RequestPause(true));
}

TEST_F(PlayerControllerRemoteTest, MutingIsMutualAndLiftedOnlyWhenNeitherSideMutes) {
    UWorld* ServerWorld = MakeWorld(NM_DedicatedServer);
    ARecordingPlayerController* Ada = SpawnRemotePlayer(ServerWorld, u"id-a");
    ARecordingPlayerController* Bob = SpawnRemotePlayer(ServerWorld, u"id-b");

    Ada->ServerMutePlayer(u"id-b");
    EXPECT_TRUE(Ada->IsPlayerMuted(u"id-b"));
    EXPECT_TRUE(Bob->IsPlayerMuted(u"id-a"));
    EXPECT_EQ(Ada->TakeSent(), FRemoteCalls{"ClientMutePlayer"});
    EXPECT_EQ(Bob->TakeSent(), FRemoteCalls{"ClientMutePlayer"});

    // Bob mutes Ada too: Ada lifting her mute leaves both filters as they are.
    Bob->ServerMutePlayer(u"id-a");
    Bob->TakeSent();
    Ada->TakeSent();
    Ada->ServerUnmutePlayer(u"id-b");
    EXPECT_TRUE(Ada->IsPlayerMuted(u"id-b"));
    EXPECT_TRUE(Bob->IsPlayerMuted(u"id-a"));
    EXPECT_TRUE(Ada->TakeSent().empty());
    EXPECT_TRUE(Bob->TakeSent().empty());

    Bob->ServerUnmutePlayer(u"id-a");
    EXPECT_FALSE(Ada->IsPlayerMuted(u"id-b"));
    EXPECT_FALSE(Bob->IsPlayerMuted(u"id-a"));
    EXPECT_EQ(Bob->TakeSent(), FRemoteCalls{"ClientUnmutePlayer"});
    EXPECT_EQ(Ada->TakeSent(), FRemoteCalls{"ClientUnmutePlayer"});

    // A player without an identity cannot be muted.
    Ada->ServerMutePlayer(u"");
    EXPECT_TRUE(Ada->VoiceMuteState.MutedPlayers.IsEmpty());
}

TEST_F(PlayerControllerRemoteTest, ServerUpdateCameraUnpacksPitchAndYaw) {
    ARecordingPlayerController* Controller = SpawnLocalController();
    ASSERT_NE(Controller->PlayerCameraManager, nullptr);
    const struct {
        uint32 Packed;
        float Pitch, Yaw;
    } Cases[] = {{0x40000000u, 90.0f, 0.0f}, {0x00008000u, 0.0f, 180.0f}, {0x20004000u, 45.0f, 90.0f}};
    for (const auto& Case : Cases) {
        Controller->ServerUpdateCamera(FVector(1.0f, 2.0f, 3.0f), int32(Case.Packed));
        EXPECT_EQ(Controller->PlayerCameraManager->GetCameraLocation(), FVector(1.0f, 2.0f, 3.0f));
        const FRotator Rotation = Controller->PlayerCameraManager->GetCameraRotation();
        EXPECT_FLOAT_EQ(Rotation.Pitch, Case.Pitch);
        EXPECT_FLOAT_EQ(Rotation.Yaw, Case.Yaw);
        EXPECT_FLOAT_EQ(Rotation.Roll, 0.0f);
    }
}

TEST_F(PlayerControllerRemoteTest, ShortTimeoutPullsSlowActorsForwardOnce) {
    UWorld* ServerWorld = MakeWorld(NM_DedicatedServer);
    ServerWorld->TimeSeconds = 10.0f;
    ARecordingPlayerController* Server = SpawnRemotePlayer(ServerWorld, u"id-a");
    AActor* Slow = ServerWorld->SpawnActor(AActor::StaticClass());
    Slow->NetUpdateFrequency = 0.5f;
    Slow->ScheduleNetUpdateAt(100.0f);
    AActor* Fast = ServerWorld->SpawnActor(AActor::StaticClass());
    Fast->NetUpdateFrequency = 10.0f;
    Fast->ScheduleNetUpdateAt(100.0f);

    // Without a game mode counting fewer than 8 players, updates spread over half a second.
    Server->ServerShortTimeout();
    EXPECT_GE(Slow->NetUpdateTime, 10.0f);
    EXPECT_LE(Slow->NetUpdateTime, 10.5f);
    EXPECT_EQ(Fast->NetUpdateTime, 100.0f);

    Slow->ScheduleNetUpdateAt(100.0f);
    Server->ServerShortTimeout();
    EXPECT_EQ(Slow->NetUpdateTime, 100.0f);
}

} // namespace
