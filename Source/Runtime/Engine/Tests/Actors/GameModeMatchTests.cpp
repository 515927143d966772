// The game mode's match state machine and its pause requests.
#include "GameModeTestWorld.h"

TEST_F(FGameModeTest, MatchStatesFollowTheirTransitionsAndReachTheGameState) {
    ATestGameMode* GameMode = OpenMap();
    GameMode->bDelayedStart = 1;
    EXPECT_EQ(GameMode->GetMatchState(), MatchState::EnteringMap());

    World->BeginWorldPlay();
    EXPECT_EQ(GameMode->GetMatchState(), MatchState::WaitingToStart());
    // Actors play while the match waits.
    EXPECT_TRUE(World->HasBegunPlay());
    EXPECT_FALSE(GameMode->HasMatchStarted());

    // A delayed start waits for an explicit start, players or not.
    AddStart(FVector(0, 0, 0), FRotator(0, 0, 0));
    AController* Player = Join(u"/M");
    ASSERT_NE(Player, nullptr);
    GameMode->PerFrameTick(0.1f);
    EXPECT_EQ(GameMode->GetMatchState(), MatchState::WaitingToStart());
    EXPECT_EQ(Player->GetPawn(), nullptr);

    GameMode->StartMatch();
    EXPECT_TRUE(GameMode->IsMatchInProgress());
    EXPECT_NE(Player->GetPawn(), nullptr);
    EXPECT_TRUE(World->bMatchStarted);
    EXPECT_EQ(GameMode->GameState->MatchState, MatchState::InProgress());

    GameMode->StartMatch();
    GameMode->SetMatchState(MatchState::InProgress());
    GameMode->EndMatch();
    EXPECT_TRUE(GameMode->HasMatchEnded());
    GameMode->EndMatch();
    EXPECT_EQ(GameMode->GetMatchState(), MatchState::WaitingPostMatch());
    GameMode->AbortMatch();
    EXPECT_TRUE(GameMode->HasMatchStarted());
    EXPECT_FALSE(GameMode->HasMatchEnded());
    GameMode->BeginLeavingMap();
    EXPECT_TRUE(GameMode->HasMatchEnded());

    // Setting the current state again is no event; repeated starts and ends change nothing.
    const std::vector<FName> Expected = {MatchState::WaitingToStart(), MatchState::InProgress(), MatchState::WaitingPostMatch(),
                                         MatchState::Aborted(), MatchState::LeavingMap()};
    EXPECT_EQ(GameMode->StateEvents, Expected);
    EXPECT_EQ(GameMode->GameState->MatchState, MatchState::LeavingMap());
}

TEST_F(FGameModeTest, TheMatchStartsWithTheFirstPlayerAndMayEndInTheSameFrame) {
    AddStart(FVector(0, 0, 0), FRotator(0, 0, 0));
    ATestGameMode* GameMode = OpenMap();
    World->BeginWorldPlay();
    GameMode->PerFrameTick(0.1f);
    EXPECT_EQ(GameMode->GetMatchState(), MatchState::WaitingToStart());

    // The first player starts the match during its own login.
    ASSERT_NE(Join(u"/M"), nullptr);
    EXPECT_TRUE(GameMode->IsMatchInProgress());

    GameMode->bEndAtOnce = true;
    GameMode->PerFrameTick(0.1f);
    EXPECT_EQ(GameMode->GetMatchState(), MatchState::WaitingPostMatch());

    // An explicit start works even before play began.
    UWorld* Other = UWorld::CreateInPackage(EWorldType::Game, false);
    Other->GetWorldSettings()->DefaultGameMode = ATestGameMode::StaticClass();
    Other->SetGameMode(FURL());
    ATestGameMode* Early = static_cast<ATestGameMode*>(Other->AuthorityGameMode);
    ASSERT_NE(Early, nullptr);
    Early->bEndAtOnce = true;
    Early->StartMatch();
    EXPECT_EQ(Early->GetMatchState(), MatchState::InProgress());
    Early->PerFrameTick(0.1f);
    EXPECT_EQ(Early->GetMatchState(), MatchState::WaitingPostMatch());
    Other->RemoveFromRoot();
}

TEST_F(FGameModeTest, PauseRequestsAreGrantedAndClearedByTheirCallbacks) {
    AddStart(FVector(0, 0, 0), FRotator(0, 0, 0));
    ATestGameMode* GameMode = OpenMap();
    AController* First = Join(u"/M?Name=One");
    AController* Second = Join(u"/M?Name=Two");
    ASSERT_NE(First, nullptr);
    ASSERT_NE(Second, nullptr);
    AWorldSettings* Settings = World->GetWorldSettings();

    bool bFirstMayResume = false;
    bool bSecondMayResume = false;
    EXPECT_TRUE(GameMode->RequestPause(AsPlayer(First), FCanUnpause::CreateLambda([&] { return bFirstMayResume; })));
    EXPECT_TRUE(GameMode->RequestPause(AsPlayer(Second), FCanUnpause::CreateLambda([&] { return bSecondMayResume; })));
    // The first pauser stays the pauser.
    EXPECT_EQ(Settings->Pauser, First->PlayerState);

    bFirstMayResume = true;
    GameMode->TryClearPause();
    EXPECT_EQ(GameMode->GetNumPauseRequests(), 1);
    EXPECT_EQ(Settings->Pauser, First->PlayerState);
    bSecondMayResume = true;
    GameMode->TryClearPause();
    EXPECT_EQ(GameMode->GetNumPauseRequests(), 0);
    EXPECT_EQ(Settings->Pauser, nullptr);

    // A networked game that does not allow pausing refuses requests and drops the ones it has.
    EXPECT_TRUE(GameMode->RequestPause(AsPlayer(First), FCanUnpause::CreateLambda([] { return false; })));
    World->NetMode = NM_ListenServer;
    GameMode->bPauseable = 0;
    EXPECT_FALSE(GameMode->RequestPause(AsPlayer(Second), FCanUnpause::CreateLambda([] { return false; })));
    GameMode->TryClearPause();
    EXPECT_EQ(GameMode->GetNumPauseRequests(), 0);
    EXPECT_EQ(Settings->Pauser, nullptr);
}

TEST_F(FGameModeTest, ALeavingPauserPassesThePauseOn) {
    AddStart(FVector(0, 0, 0), FRotator(0, 0, 0));
    ATestGameMode* GameMode = OpenMap();
    AController* First = Join(u"/M?Name=One");
    AController* Second = Join(u"/M?Name=Two");
    AWorldSettings* Settings = World->GetWorldSettings();

    // Requests bound to the controllers, answering "not yet" while they live (a live actor is
    // not pending kill), so only dropping them can resume the game.
    GameMode->RequestPause(AsPlayer(First), FCanUnpause::CreateUObject(First, &AActor::IsPendingKillPending));
    GameMode->RequestPause(AsPlayer(Second), FCanUnpause::CreateUObject(Second, &AActor::IsPendingKillPending));
    ASSERT_EQ(Settings->Pauser, First->PlayerState);

    GameMode->DropPauseRequestsOf(nullptr);
    GameMode->DropPauseRequestsOf(First);
    EXPECT_EQ(GameMode->GetNumPauseRequests(), 1);
    EXPECT_EQ(Settings->Pauser, Second->PlayerState);

    // The last pauser leaving with the only request: the game resumes.
    GameMode->DropPauseRequestsOf(Second);
    EXPECT_EQ(GameMode->GetNumPauseRequests(), 0);
    EXPECT_EQ(Settings->Pauser, nullptr);
}
