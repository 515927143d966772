// Travel orders: the server counts relative seamless travels and sends the order to the client;
// a standalone game travels by itself, and a network client may not.
#include "PlayerControllerTestFixture.h"

#include "Engine/Engine.h"
#include "Engine/GameEngine.h"
#include "World/URL.h"

namespace {

// Puts a root-held UGameEngine in place of GEngine for each test and records the travel requests
// it receives in world contexts. A server copy with a remote player sends ClientTravelInternal for
// every ClientTravel call and counts only the relative seamless ones. On a client,
// ClientTravelInternal writes the URL and travel type into the world's context, while LocalTravel
// acts only in a standalone world, where RestartLevel also travels, to "?restart", without any
// remote call.
class PlayerControllerTravelTest : public PlayerControllerTest {
protected:
    // The engine is added to the root so it survives collection during the test, and the previous
    // GEngine is saved so TearDown can restore it before the engine is released.
    void SetUp() override {
        PlayerControllerTest::SetUp();
        Engine = NewObject<UGameEngine>(GetTransientPackageObject());
        Engine->AddToRoot();
        SavedEngine = GEngine;
        GEngine = Engine;
    }
    void TearDown() override {
        GEngine = SavedEngine;
        Engine->RemoveFromRoot();
        PlayerControllerTest::TearDown();
    }
    FWorldContext& ContextOf(UWorld* InWorld) {
        // Each call adds a new Game context and points it at the given world, so a test reads the
        // travel request from the context it got back.
        FWorldContext& Context = Engine->AddWorldContext(EWorldType::Game);
        Context.SetCurrentWorld(InWorld);
        return Context;
    }

    UGameEngine* Engine = nullptr;
    UEngine* SavedEngine = nullptr;
};

TEST_F(PlayerControllerTravelTest, ServerCountsSeamlessTravelsAndSendsTheOrder) {
    UWorld* ServerWorld = MakeWorld(NM_DedicatedServer);
    ARecordingPlayerController* Server = SpawnController(ServerWorld);
    Server->RemoteRole = ROLE_AutonomousProxy;
    Server->TakeSent();
    // Of the three calls, only the one that is both relative and seamless raises
    // SeamlessTravelCount to 1, yet each of the three sends ClientTravelInternal.
    Server->ClientTravel(u"/Game/Maps/Attic", TRAVEL_Relative, true);
    Server->ClientTravel(u"/Game/Maps/Attic", TRAVEL_Absolute, true);
    Server->ClientTravel(u"/Game/Maps/Attic", TRAVEL_Relative, false);
    EXPECT_EQ(Server->SeamlessTravelCount, 1);
    EXPECT_EQ(Server->TakeSent(), (std::vector<std::string>{"ClientTravelInternal", "ClientTravelInternal", "ClientTravelInternal"}));
}

TEST_F(PlayerControllerTravelTest, ClientTravelHandsTheURLToTheEngine) {
    UWorld* ClientWorld = MakeWorld(NM_Client);
    FWorldContext& Context = ContextOf(ClientWorld);
    ARecordingPlayerController* Client = SpawnController(ClientWorld);
    Client->ClientTravelInternal(u"10.0.0.2/Game/Maps/Attic", TRAVEL_Absolute, false, FGuid());
    EXPECT_EQ(Context.ClientTravelURL, FString(u"10.0.0.2/Game/Maps/Attic"));
    EXPECT_EQ(Context.ClientTravelType, TRAVEL_Absolute);

    // Only a standalone game travels on its own.
    Client->LocalTravel(u"/Game/Maps/Cellar");
    EXPECT_EQ(Context.ClientTravelURL, FString(u"10.0.0.2/Game/Maps/Attic"));
}

TEST_F(PlayerControllerTravelTest, StandaloneGameTravelsAndRestartsItself) {
    World->NetMode = NM_Standalone;
    FWorldContext& Context = ContextOf(World);
    ARecordingPlayerController* Controller = SpawnLocalController();
    Controller->LocalTravel(u"/Game/Maps/Cellar");
    EXPECT_EQ(Context.ClientTravelURL, FString(u"/Game/Maps/Cellar"));
    EXPECT_EQ(Context.ClientTravelType, TRAVEL_Relative);
    // RestartLevel replaces the URL with "?restart", and no remote call is logged.
    Controller->RestartLevel();
    EXPECT_EQ(Context.ClientTravelURL, FString(u"?restart"));
    EXPECT_TRUE(Controller->TakeSent().empty());
}

} // namespace
