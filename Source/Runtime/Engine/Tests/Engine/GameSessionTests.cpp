// The session's admission of joining players beyond what the game mode's login tests show: the
// console override of the player limit, split-screen players per connection, the host's seat
// on an empty listen server, and who can be kicked.
#include "../Actors/GameModeTestWorld.h"
#include "Engine/GameSession.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"

namespace {

class GameSessionTest : public FGameModeTest {
protected:
    void SetUp() override {
        FGameModeTest::SetUp();
        AddStart(FVector(0, 0, 0), FRotator(0, 0, 0));
        World->NetMode = NM_DedicatedServer;
        GameMode = OpenMap(u"/Game/Maps/House?MaxPlayers=2");
        Session = GameMode->GameSession;
        Override = FConsoleManager::Get().FindConsoleVariable(u"net.MaxPlayersOverride");
    }
    void TearDown() override {
        if (Override) Override->Set(u"0", EConsoleSetBy::Console);
        FGameModeTest::TearDown();
    }
    ATestGameMode* GameMode = nullptr;
    AGameSession* Session = nullptr;
    IConsoleVariable* Override = nullptr;
};

TEST_F(GameSessionTest, TheConsoleOverrideReplacesThePlayerLimit) {
    ASSERT_NE(Session, nullptr);
    ASSERT_NE(Override, nullptr);
    ASSERT_NE(Join(u"/Game/Maps/House"), nullptr);
    ASSERT_NE(Join(u"/Game/Maps/House"), nullptr);
    EXPECT_EQ(Session->ApproveLogin(u""), FString(u"Server full."));
    Override->Set(u"3", EConsoleSetBy::Console);
    EXPECT_EQ(Session->ApproveLogin(u""), FString());
    ASSERT_NE(Join(u"/Game/Maps/House"), nullptr);
    EXPECT_EQ(Session->ApproveLogin(u""), FString(u"Server full."));
    // No limit at all.
    Override->Set(u"0", EConsoleSetBy::Console);
    Session->MaxPlayers = 0;
    EXPECT_EQ(Session->ApproveLogin(u""), FString());
}

TEST_F(GameSessionTest, SplitscreenPlayersPerConnectionAreLimited) {
    Session->MaxSplitscreensPerConnection = 1;
    EXPECT_EQ(Session->ApproveLogin(u"?SplitscreenCount=1"), FString());
    EXPECT_EQ(Session->ApproveLogin(u"?SplitscreenCount=3"), FString(u"A maximum of '1' splitscreen players are allowed"));
}

TEST_F(GameSessionTest, AnEmptyListenServerAlwaysSeatsASpectator) {
    Session->MaxSpectators = 0;
    EXPECT_TRUE(Session->IsAtCapacity(true));
    World->NetMode = NM_ListenServer;
    EXPECT_FALSE(Session->IsAtCapacity(true));
    ASSERT_NE(Join(u"/Game/Maps/House"), nullptr);
    EXPECT_TRUE(Session->IsAtCapacity(true));
    World->NetMode = NM_Standalone;
    EXPECT_FALSE(Session->IsAtCapacity(true));
    EXPECT_FALSE(Session->IsAtCapacity(false));
}

TEST_F(GameSessionTest, OnlyPlayersBehindAConnectionCanBeKicked) {
    AController* Joined = Join(u"/Game/Maps/House");
    ASSERT_NE(Joined, nullptr);
    // Joined here without a connection: there is nobody to send away.
    EXPECT_FALSE(Session->KickOutPlayer(AsPlayer(Joined), u"Bye"));
    EXPECT_FALSE(Session->BanOutPlayer(nullptr, u"Bye"));
    EXPECT_FALSE(Joined->IsPendingKill());
}

}  // namespace
