// Players admitted by the game mode: options, login with its refusals, names, the choice of a
// player start, the pawn given at the match start, spectators and players who come back.
#include "GameModeTestWorld.h"

#include "Components/PrimitiveComponent.h"
#include "Engine/LocalPlayer.h"
#include "UObject/NativeClass.h"
#include "World/ActorIterator.h"

// Registers the pawn and game mode classes declared in GameModeTestWorld.h with the object system
// under the test package. OpenMap can then pick ATestGameMode from the world settings, and its
// logins can spawn AGameModeTestPawn.
IMPLEMENT_OBJECT_CLASS(AGameModeTestPawn, u"/Script/EngineTests", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(ATestGameMode, u"/Script/EngineTests", CLF_None) {}

namespace {
// Compares the rotators component by component within a thousandth of a degree, so float rounding
// in the rotation the game mode sets does not fail an exact comparison.
void ExpectNear(const FRotator& Actual, const FRotator& Expected) {
    EXPECT_NEAR(Actual.Pitch, Expected.Pitch, 1e-3f);
    EXPECT_NEAR(Actual.Yaw, Expected.Yaw, 1e-3f);
    EXPECT_NEAR(Actual.Roll, Expected.Roll, 1e-3f);
}
// Counts every actor the iterator yields for the controller class. It is used to show that a
// refused login leaves no extra controller in the world.
int32 CountControllers(UWorld* World) {
    int32 Count = 0;
    for (FActorIterator It(World, AController::StaticClass()); It; ++It) ++Count;
    return Count;
}
} // namespace

// The table shows how the option readers treat values. The value keeps its leading space ("
// -12x"), and the int reader turns it into -12 by stopping at the x. "abc" gives 0 rather than the
// default -1, so the default comes back only when the key is absent or its value is empty. With a
// repeated key the first one wins.
TEST(GameModeOptionsTest, OptionsAreReadByKeyIgnoringCase) {
    struct FCase {
        const TCHAR* Options;
        const TCHAR* Key;
        const TCHAR* Value;
        bool bHasKey;
        int32 IntValue;
    };
    const FCase Cases[] = {
        {u"?Name=Ann?MaxPlayers=4", u"maxplayers", u"4", true, 4},
        {u"?Listen?Name=Ann", u"LISTEN", u"", true, -1},
        {u"?Port= -12x", u"Port", u" -12x", true, -12},
        {u"?Port=abc", u"Port", u"abc", true, 0},
        {u"?A=1?A=2", u"a", u"1", true, 1},
        // Options must begin with "?": none are read otherwise.
        {u"Name=Ann", u"Name", u"", false, -1},
        {u"", u"Name", u"", false, -1},
    };
    for (const FCase& Case : Cases) {
        // Traces the row index, so a failure names the case that broke.
        SCOPED_TRACE(testing::Message() << int(&Case - Cases));
        EXPECT_EQ(AGameMode::FindOptionValue(Case.Options, Case.Key), FString(Case.Value));
        EXPECT_EQ(AGameMode::HasOptionKey(Case.Options, Case.Key), Case.bHasKey);
        EXPECT_EQ(AGameMode::GetOptionInt(Case.Options, Case.Key, -1), Case.IntValue);
    }

    FString Options = u"?a=1??b";
    FString Option;
    ASSERT_TRUE(AGameMode::TakeNextOption(Options, Option));
    EXPECT_EQ(Option, FString(u"a=1"));
    ASSERT_TRUE(AGameMode::TakeNextOption(Options, Option));
    EXPECT_EQ(Option, FString());
    ASSERT_TRUE(AGameMode::TakeNextOption(Options, Option));
    EXPECT_EQ(Option, FString(u"b"));
    EXPECT_TRUE(Options.IsEmpty());
    EXPECT_FALSE(AGameMode::TakeNextOption(Options, Option));
}

// Checks the defaults of a placed start: a 40 by 92 capsule named CollisionCapsule as its root.
// The editor start class derives from it, so it is found as a player start too.
TEST_F(FGameModeTest, PlayerStartIsAStandingCapsuleWithoutTag) {
    APlayerStart* Start = AddStart(FVector(0, 0, 0), FRotator(0, 0, 0));
    ASSERT_NE(Start, nullptr);
    EXPECT_TRUE(Start->PlayerStartTag.IsNone());
    EXPECT_EQ(Start->GetCapsuleRadius(), 40.0f);
    EXPECT_EQ(Start->GetCapsuleHalfHeight(), 92.0f);
    ASSERT_NE(Start->CapsuleComponent, nullptr);
    EXPECT_EQ(Start->RootComponent, static_cast<USceneComponent*>(Start->CapsuleComponent));
    EXPECT_EQ(Start->CapsuleComponent->GetFName(), FName(u"CollisionCapsule"));
    EXPECT_TRUE(Start->NeedsFloorBase());
    EXPECT_TRUE(APlayerStartPIE::StaticClass()->IsChildOf(APlayerStart::StaticClass()));
}

TEST_F(FGameModeTest, LoginPlacesThePlayerAndTheMatchStartGivesItAPawn) {
    APlayerStart* Start = AddStart(FVector(100, 200, 300), FRotator(10, 90, 5));
    ATestGameMode* GameMode = OpenMap();
    ASSERT_NE(GameMode, nullptr);
    ASSERT_NE(GameMode->GameState, nullptr);
    EXPECT_EQ(GameMode->GameState->AuthorityGameMode, GameMode);
    EXPECT_EQ(GameMode->GameState->GameModeClass, ATestGameMode::StaticClass());

    FString Error;
    // Joins with a URL that carries no options. The player therefore gets the default name, and
    // login must not set Error.
    AController* Player = Join(u"/Game/Maps/House", &Error);
    ASSERT_NE(Player, nullptr);
    EXPECT_TRUE(Error.IsEmpty());
    ASSERT_NE(Player->PlayerState, nullptr);
    // No name given: the default name and the id the session handed out.
    EXPECT_GE(Player->PlayerState->PlayerId, 256);
    // The name is the test mode's DefaultPlayerName followed by the id, for example "Guest256" for
    // id 256.
    EXPECT_EQ(Player->PlayerState->PlayerName, FString::Printf(u"Guest%i", Player->PlayerState->PlayerId));
    EXPECT_EQ(Player->StartSpot.Get(), Start);
    EXPECT_EQ(GameMode->NumPlayers, 1);
    // The match has not started: the player waits without a pawn.
    EXPECT_EQ(Player->GetPawn(), nullptr);

    // Without a delayed start, beginning play moves the match to InProgress and restarts each
    // waiting player, which gives it a pawn.
    World->BeginWorldPlay();
    EXPECT_EQ(GameMode->GetMatchState(), MatchState::InProgress());
    EXPECT_TRUE(World->bMatchStarted);
    EXPECT_TRUE(World->HasBegunPlay());
    APawn* Pawn = Player->GetPawn();
    ASSERT_NE(Pawn, nullptr);
    EXPECT_TRUE(Pawn->IsA(AGameModeTestPawn::StaticClass()));
    EXPECT_EQ(Pawn->Controller, Player);
    // The aim takes the start's rotation without roll.
    ExpectNear(Player->GetControlRotation(), FRotator(10, 90, 0));
    // Restarts counts calls to the test mode's K2_OnRestartPlayer. Here that is exactly one, for
    // the one waiting player.
    EXPECT_EQ(GameMode->Restarts, 1);

    // A second player joining a running match gets its pawn during its own login.
    AController* Second = Join(u"/Game/Maps/House?Name=Bea");
    ASSERT_NE(Second, nullptr);
    ASSERT_NE(Second->GetPawn(), nullptr);
    EXPECT_NE(Second->GetPawn(), Pawn);
    EXPECT_EQ(Second->PlayerState->PlayerName, FString(u"Bea"));
    EXPECT_EQ(GameMode->GetNumPlayers(), 2);
}

TEST_F(FGameModeTest, LoginFindsTheTaggedStartThenTheEditorStart) {
    AddStart(FVector(0, 0, 0), FRotator(0, 0, 0));
    APlayerStart* Upstairs = AddStart(FVector(0, 0, 500), FRotator(0, 180, 0), u"Upstairs");
    AddStart(FVector(50, 0, 0), FRotator(0, 0, 0));
    ATestGameMode* GameMode = OpenMap();

    // The portal after "#" picks the start tagged Upstairs over the two untagged ones. The
    // 25-letter name checks the length cut.
    AController* Tagged = Join(u"/Game/Maps/House?Name=ABCDEFGHIJKLMNOPQRSTUVWXY#Upstairs");
    ASSERT_NE(Tagged, nullptr);
    EXPECT_EQ(Tagged->StartSpot.Get(), Upstairs);
    // Names are cut to 20 characters.
    EXPECT_EQ(Tagged->PlayerState->PlayerName, FString(u"ABCDEFGHIJKLMNOPQRST"));
    // A player keeps the start it was given while that start lives.
    EXPECT_EQ(GameMode->FindPlayerStart(Tagged, FString()), Upstairs);

    // An editor start placed after login wins every choice over the plain starts. Eight tries show
    // it is not one of several random picks.
    APlayerStart* EditorStart = AddStart(FVector(9, 9, 9), FRotator(0, 0, 0), nullptr, APlayerStartPIE::StaticClass());
    for (int32 Try = 0; Try < 8; ++Try) EXPECT_EQ(GameMode->ChoosePlayerStart(nullptr), EditorStart);
}

TEST_F(FGameModeTest, ChoosingAStartPicksAmongTheFreeStarts) {
    TArray<APlayerStart*> Starts;
    for (int32 Index = 0; Index < 3; ++Index) Starts.Add(AddStart(FVector(100.0f * Index, 0, 0), FRotator(0, 0, 0)));
    ATestGameMode* GameMode = OpenMap();
    TArray<AActor*> Seen;
    // Three free starts and 200 tries: each start has to be chosen at least once for Seen to reach
    // 3.
    for (int32 Try = 0; Try < 200; ++Try) {
        AActor* Chosen = GameMode->ChoosePlayerStart(nullptr);
        ASSERT_TRUE(Starts.Contains(static_cast<APlayerStart*>(Chosen)));
        Seen.AddUnique(Chosen);
    }
    EXPECT_EQ(Seen.Num(), 3);

    // Without starts the first actor of the first level (the world settings) is where players go.
    for (APlayerStart* Start : Starts) Start->Destroy();
    // With every start destroyed, ChoosePlayerStart finds none. FindPlayerStart still falls back
    // to an actor.
    EXPECT_EQ(GameMode->ChoosePlayerStart(nullptr), nullptr);
    EXPECT_EQ(GameMode->FindPlayerStart(nullptr, FString()), World->GetWorldSettings());
}

TEST_F(FGameModeTest, TheSessionRefusesLoginsBeyondItsSeats) {
    AddStart(FVector(0, 0, 0), FRotator(0, 0, 0));
    // Seats are checked for a listen server. MaxPlayers=1 comes from the map URL given to OpenMap.
    World->NetMode = NM_ListenServer;
    ATestGameMode* GameMode = OpenMap(u"/Game/Maps/House?MaxPlayers=1");
    ASSERT_NE(GameMode->GameSession, nullptr);
    // An empty string from PreLoginCheck means the login is accepted.
    EXPECT_EQ(GameMode->PreLoginCheck(u"", u"", u""), FString());
    ASSERT_NE(Join(u"/Game/Maps/House"), nullptr);

    // With the one seat taken, the same check returns the refusal message that login passes back
    // through Error.
    EXPECT_EQ(GameMode->PreLoginCheck(u"", u"10.0.0.1", u""), FString(u"Server full."));
    // Counting before and after shows that the refused join spawns no controller that stays in the
    // world.
    const int32 ControllersBefore = CountControllers(World);
    FString Error;
    EXPECT_EQ(Join(u"/Game/Maps/House", &Error), nullptr);
    EXPECT_EQ(Error, FString(u"Server full."));
    EXPECT_EQ(CountControllers(World), ControllersBefore);
    EXPECT_EQ(GameMode->NumPlayers, 1);

    // A spectator seat is still free.
    AController* Spectator = Join(u"/Game/Maps/House?SpectatorOnly=1");
    ASSERT_NE(Spectator, nullptr);
    EXPECT_EQ(GameMode->NumSpectators, 1);

    // A game of this machine alone has no seats to run out of.
    World->NetMode = NM_Standalone;
    EXPECT_EQ(GameMode->PreLoginCheck(u"", u"", u""), FString());
}

TEST_F(FGameModeTest, SpectatorOnlyPlayersAreCountedApartAndGetNoPawn) {
    AddStart(FVector(0, 0, 0), FRotator(0, 0, 0));
    ATestGameMode* GameMode = OpenMap();
    World->BeginWorldPlay();

    struct FCase {
        const TCHAR* URL;
        bool bSpectator;
    };
    // Only the value 1 makes a spectator, whatever the case of the key. The value "true" and the
    // bare key each produce an ordinary player.
    const FCase Cases[] = {{u"/M?spectatoronly=1", true}, {u"/M?SpectatorOnly=true", false}, {u"/M?SpectatorOnly", false}};
    int32 Spectators = 0;
    int32 Players = 0;
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(int(&Case - Cases));
        AController* Player = Join(Case.URL);
        ASSERT_NE(Player, nullptr);
        (Case.bSpectator ? Spectators : Players) += 1;
        EXPECT_EQ(Player->PlayerState->bOnlySpectator != 0, Case.bSpectator);
        EXPECT_EQ(Player->GetPawn() == nullptr, Case.bSpectator);
        EXPECT_EQ(Player->IsInStateNamed(FName(u"Spectating")), Case.bSpectator);
        EXPECT_EQ(GameMode->NumSpectators, Spectators);
        EXPECT_EQ(GameMode->NumPlayers, Players);
    }
    // GetNumPlayers leaves the spectator out: two players.
    EXPECT_EQ(GameMode->GetNumPlayers(), Players);
}

TEST_F(FGameModeTest, AReturningPlayerGetsItsStateBack) {
    AddStart(FVector(0, 0, 0), FRotator(0, 0, 0));
    ATestGameMode* GameMode = OpenMap();
    AController* Ann = Join(u"/M?Name=Ann");
    ASSERT_NE(Ann, nullptr);
    APlayerState* AnnState = Ann->PlayerState;
    // A score that differs from a fresh state's 0 shows later which state a returning player got.
    AnnState->Score = 5.0f;
    const int32 AnnId = AnnState->PlayerId;

    // Leaving: uncounted, a copy of the state is kept and the state itself goes.
    GameMode->Logout(Ann);
    // Logout runs first so the player is uncounted. Clearing the controller's pointer afterwards
    // leaves the original state to go while the inactive copy stays.
    GameMode->KeepInactivePlayerState(AnnState, Ann);
    Ann->PlayerState = nullptr;
    EXPECT_EQ(GameMode->NumPlayers, 0);
    EXPECT_TRUE(AnnState->IsPendingKillPending());
    ASSERT_EQ(GameMode->InactivePlayerArray.Num(), 1);
    // The kept copy expires after 300 seconds unless its player returns.
    EXPECT_EQ(GameMode->InactivePlayerArray[0]->GetLifeSpan(), 300.0f);

    // Another name from the same address starts afresh; the same name takes the kept state.
    AController* Bob = Join(u"/M?Name=Bob");
    ASSERT_NE(Bob, nullptr);
    EXPECT_EQ(Bob->PlayerState->Score, 0.0f);
    EXPECT_EQ(GameMode->InactivePlayerArray.Num(), 1);

    // Key and name match "Ann" ignoring case. The restored state keeps score 5 and the old id but
    // takes the new spelling, loses its life span so it no longer expires, and moves from the
    // inactive list back into PlayerArray.
    AController* AnnAgain = Join(u"/M?name=ann");
    ASSERT_NE(AnnAgain, nullptr);
    EXPECT_EQ(AnnAgain->PlayerState->Score, 5.0f);
    EXPECT_EQ(AnnAgain->PlayerState->PlayerId, AnnId);
    EXPECT_EQ(AnnAgain->PlayerState->PlayerName, FString(u"ann"));
    EXPECT_EQ(AnnAgain->PlayerState->GetLifeSpan(), 0.0f);
    EXPECT_EQ(GameMode->InactivePlayerArray.Num(), 0);
    EXPECT_TRUE(GameMode->GameState->PlayerArray.Contains(AnnAgain->PlayerState));
}

TEST_F(FGameModeTest, ALocalPlayerJoinsThroughTheGameModeLogin) {
    AddStart(FVector(0, 0, 0), FRotator(0, 0, 0));
    ATestGameMode* GameMode = OpenMap();
    ULocalPlayer* Local = NewObject<ULocalPlayer>(GetTransientPackageObject());
    FString Error;
    // SpawnPlayActor logs the local player in through the game mode with the URL's options, here
    // the name Cal.
    ASSERT_TRUE(Local->SpawnPlayActor(u"/Game/Maps/House?Name=Cal", Error, World));
    ASSERT_NE(Local->PlayerController, nullptr);
    EXPECT_EQ(AsController(Local->PlayerController)->PlayerState->PlayerName, FString(u"Cal"));
    EXPECT_EQ(GameMode->NumPlayers, 1);
    // The controller knows its player before the match gives it a pawn, so it counts as local
    // and the pawn gets its input bindings when taken.
    EXPECT_EQ(Local->PlayerController->GetLocalPlayer(), Local);
    EXPECT_TRUE(Local->PlayerController->IsLocalController());
    // Starts the match directly, without beginning play, to give the waiting local player its
    // pawn.
    GameMode->StartMatch();
    ASSERT_NE(Local->PlayerController->GetPawn(), nullptr);
    EXPECT_NE(Local->PlayerController->GetPawn()->InputComponent, nullptr);

    // A fresh world that never had SetGameMode called: spawning the play actor fails and reports
    // why in Error.
    UWorld* Empty = UWorld::CreateInPackage(EWorldType::Game, false);
    EXPECT_FALSE(Local->SpawnPlayActor(FString(), Error, Empty));
    EXPECT_FALSE(Error.IsEmpty());
    // Unrooting lets the garbage collection in TearDown reclaim the extra world.
    Empty->RemoveFromRoot();
}

TEST_F(FGameModeTest, RestartingAPlayerWithAPawnKeepsThePawn) {
    AddStart(FVector(0, 0, 0), FRotator(0, 30, 0));
    ATestGameMode* GameMode = OpenMap();
    World->BeginWorldPlay();
    AController* Player = Join(u"/M");
    ASSERT_NE(Player, nullptr);
    APawn* Pawn = Player->GetPawn();
    ASSERT_NE(Pawn, nullptr);
    // Zeroing the aim shows that the restart below resets it to the start's yaw of 30.
    Player->SetControlRotation(FRotator(0, 0, 0));

    // This is the second restart for this player: one came at its login into the running match,
    // one now. The existing pawn is kept and only the aim is reset.
    GameMode->RestartPlayer(Player);
    EXPECT_EQ(Player->GetPawn(), Pawn);
    EXPECT_EQ(Pawn->Controller, Player);
    ExpectNear(Player->GetControlRotation(), FRotator(0, 30, 0));
    EXPECT_EQ(GameMode->Restarts, 2);
    EXPECT_TRUE(GameMode->PlayerCanRestart(AsPlayer(Player)));
    EXPECT_TRUE(GameMode->CheatsAllowed(AsPlayer(Player)));

    // A spectator-only player is never restarted.
    Player->PlayerState->bOnlySpectator = 1;
    GameMode->RestartPlayer(Player);
    EXPECT_EQ(GameMode->Restarts, 2);
}
