// The game state on a server and on a client: match states sent through the replication layout
// to a client's game state and the handlers they run there, the player lists and the
// elapsed-time timer.
#include "GameModeTestWorld.h"
#include "../Net/RepLayoutTestTypes.h"

#include "UObject/CoreNet.h"
#include "Tick/TimerManager.h"

namespace {

// Replicates from the server game state made by OpenMap to a simulated-proxy game state in a
// separate client world with no game mode. Both package maps register the game mode and spectator
// classes under the same ids, so class references written by the server resolve on the client.
class GameStateTest : public FGameModeTest {
protected:
    void SetUp() override {
        FGameModeTest::SetUp();
        Server = OpenMap()->GameState;
        // A client's world: actors initialised without a game mode, play not begun.
        ClientWorld = UWorld::CreateInPackage(EWorldType::Game, false);
        ClientWorld->InitializeActorsForPlay(FURL(nullptr, u"/Game/Maps/House", TRAVEL_Absolute), true);
        FActorSpawnOptions Options;
        Client = static_cast<AGameState*>(ClientWorld->SpawnActor(AGameState::StaticClass(), nullptr, nullptr, Options));
        Client->Role = ROLE_SimulatedProxy;

        Layout = MakeShared<FRepLayout>();
        Layout->InitFromClass(AGameState::StaticClass());
        SendMap = NewObject<URepTestPackageMap>(GetTransientPackageObject(), URepTestPackageMap::StaticClass());
        RecvMap = NewObject<URepTestPackageMap>(GetTransientPackageObject(), URepTestPackageMap::StaticClass());
        // Ids are handed out in order, for example game mode 1 and spectator 2. A null class is
        // skipped without using up an id.
        uint32 Id = 1;
        for (UClass* Class : {Server->GameModeClass, Server->SpectatorClass}) {
            if (!Class) continue;
            SendMap->Register(Class, Id);
            RecvMap->Register(Class, Id++);
        }
        auto NewTracker = [this] {
            TSharedPtr<FRepChangeTracker> Tracker = MakeShared<FRepChangeTracker>();
            Layout->InitChangeTracker(*Tracker);
            return Tracker;
        };
        UClass* Class = AGameState::StaticClass();
        // The send shadow starts from the class default object, so the first update carries every
        // property that differs from the defaults. The receive shadow starts from the client's own
        // values.
        FRepLayout::InitShadowState(Layout, SendState, Class, reinterpret_cast<uint8*>(Class->GetDefaultObject<UObject>()), NewTracker());
        FRepLayout::InitShadowState(Layout, RecvState, Class, reinterpret_cast<uint8*>(Client), NewTracker());
    }
    void TearDown() override {
        ClientWorld->RemoveFromRoot();
        FGameModeTest::TearDown();
    }
    // One update from the server's game state to the client's, notifications run.
    void Replicate() {
        // Only the first update carries the initial-replication flag. Properties sent only on
        // initial replication, such as the elapsed time checked below, do not travel again.
        const uint32 Flags = bInitialSent ? 0u : uint32(REPFLAG_InitialReplication);
        bInitialSent = true;
        Layout->RebuildActiveConditions(SendState, Flags);
        FPackageMapBitWriter Writer(SendMap, 0, true);
        bool bContentBlockWritten = false;
        Layout->ReplicateProperties(SendState, Server, Channel, Writer, Flags, bContentBlockWritten);
        // Advances the channel frame so each update is a new frame.
        ++Channel.Frame;
        FPackageMapBitReader Reader(RecvMap, Writer.GetData(), Writer.GetNumBits());
        bool bHasUnmapped = false;
        // A fatal failure here returns only from Replicate, not from the calling test. The
        // caller's later checks still run.
        ASSERT_TRUE(Layout->ReceiveProperties(RecvState, Client, Reader, RecvMap, bHasUnmapped));
        // Notifies run after all properties are received, so the client's match state handlers see
        // the new value.
        Layout->CallRepNotifies(RecvState, Client);
    }

    AGameState* Server = nullptr;
    UWorld* ClientWorld = nullptr;
    AGameState* Client = nullptr;
    TSharedPtr<FRepLayout> Layout;
    URepTestPackageMap* SendMap = nullptr;
    URepTestPackageMap* RecvMap = nullptr;
    FRepShadowState SendState;
    FRepShadowState RecvState;
    FRepTestChannel Channel;
    bool bInitialSent = false;
};

TEST_F(GameStateTest, AClientJoiningMidMatchRunsTheWaitingAndStartedHandlers) {
    ASSERT_NE(Server, nullptr);
    EXPECT_EQ(World->GameState, Server);
    EXPECT_EQ(ClientWorld->GameState, Client);
    Server->SetMatchState(MatchState::WaitingToStart());
    Server->SetMatchState(MatchState::InProgress());
    Server->ElapsedTime = 5;
    // The server's own handlers do not stand in for the client's.
    EXPECT_FALSE(World->bMatchStarted);

    // The update carries only the final state, InProgress. The client still begins play and marks
    // its match started, and afterwards its PreviousMatchState equals the current state.
    Replicate();
    EXPECT_EQ(Client->MatchState, MatchState::InProgress());
    EXPECT_EQ(Client->PreviousMatchState, MatchState::InProgress());
    EXPECT_TRUE(ClientWorld->bBegunPlay);
    EXPECT_TRUE(ClientWorld->bMatchStarted);
    EXPECT_EQ(Client->GameModeClass, Server->GameModeClass);
    EXPECT_EQ(Client->SpectatorClass, Server->SpectatorClass);
    EXPECT_EQ(Client->ElapsedTime, 5);

    // Later changes of the match state follow; the elapsed time was for joining only.
    Server->SetMatchState(MatchState::WaitingPostMatch());
    Server->ElapsedTime = 9;
    Replicate();
    EXPECT_EQ(Client->MatchState, MatchState::WaitingPostMatch());
    EXPECT_TRUE(Client->HasMatchEnded());
    // Still 5 though the server now has 9: the elapsed time went out with the initial update only.
    EXPECT_EQ(Client->ElapsedTime, 5);

    // Only the authority decides the match state.
    Client->SetMatchState(MatchState::LeavingMap());
    EXPECT_EQ(Client->MatchState, MatchState::WaitingPostMatch());
}

TEST_F(GameStateTest, MatchStateQueries) {
    // Aborted counts as started but neither in progress nor ended. WaitingPostMatch and LeavingMap
    // both count as ended.
    const struct {
        FName State;
        bool bStarted, bInProgress, bEnded;
    } Cases[] = {
        {MatchState::EnteringMap(), false, false, false},     {MatchState::WaitingToStart(), false, false, false},
        {MatchState::InProgress(), true, true, false},        {MatchState::WaitingPostMatch(), true, false, true},
        {MatchState::LeavingMap(), true, false, true},        {MatchState::Aborted(), true, false, false},
    };
    for (const auto& Case : Cases) {
        Server->SetMatchState(Case.State);
        EXPECT_EQ(Server->HasMatchStarted(), Case.bStarted) << int32(&Case - Cases);
        EXPECT_EQ(Server->IsMatchInProgress(), Case.bInProgress);
        EXPECT_EQ(Server->HasMatchEnded(), Case.bEnded);
    }
}

TEST_F(GameStateTest, PlayerStatesAreListedOnceAndInactiveOnesApart) {
    FActorSpawnOptions Options;
    auto* Active = static_cast<APlayerState*>(World->SpawnActor(APlayerState::StaticClass(), nullptr, nullptr, Options));
    auto* Inactive = static_cast<APlayerState*>(World->SpawnActor(APlayerState::StaticClass(), nullptr, nullptr, Options));
    Inactive->bIsInactive = 1;
    Server->PlayerArray.Reset();
    Server->InactivePlayerArray.Reset();
    // Adding the same state twice lists it once. A state flagged inactive goes to the inactive
    // list instead.
    Server->AddPlayerState(Active);
    Server->AddPlayerState(Active);
    Server->AddPlayerState(Inactive);
    EXPECT_EQ(Server->PlayerArray, TArray<APlayerState*>{Active});
    EXPECT_EQ(Server->InactivePlayerArray, TArray<APlayerState*>{Inactive});
    // Marks only the active list: the inactive state keeps bFromPreviousLevel false.
    Server->MarkPlayersFromPreviousLevel();
    EXPECT_TRUE(Active->bFromPreviousLevel);
    EXPECT_FALSE(Inactive->bFromPreviousLevel);
    Server->RemovePlayerState(Active);
    // RemovePlayerState takes the active state out, but the inactive one stays in its list.
    Server->RemovePlayerState(Inactive);
    EXPECT_EQ(Server->PlayerArray.Num(), 0);
    EXPECT_EQ(Server->InactivePlayerArray.Num(), 1);
}

TEST_F(GameStateTest, ElapsedTimeCountsRealSecondsOfTheMatchInProgress) {
    FTimerManager& Timers = World->ResolveTimerManager();
    // With dilation 0.5 a real second is 0.5 of ticked time: 0.4 gives 0, adding 0.1 gives 1,
    // adding 0.5 gives 2.
    World->GetWorldSettings()->TimeDilation = 0.5f;
    Server->SetMatchState(MatchState::WaitingToStart());
    // The dilation changed since the timer was armed: the next count takes the new period.
    Server->TickElapsedTime();
    EXPECT_EQ(Server->ElapsedTime, 0);
    Server->SetMatchState(MatchState::InProgress());
    // A timer armed between frames starts counting at the next frame.
    Timers.Tick(0.0f);
    Timers.Tick(0.4f);
    EXPECT_EQ(Server->ElapsedTime, 0);
    Timers.Tick(0.1f);
    EXPECT_EQ(Server->ElapsedTime, 1);
    Timers.Tick(0.5f);
    EXPECT_EQ(Server->ElapsedTime, 2);
}

}  // namespace
