// The travel tick (server travel, client travel, pending net games) and the failure and
// disconnect handling it leads to, on real map packages.
#include "MapTestFixture.h"

#include "Engine/GameInstance.h"
#include "Misc/OutputDevice.h"
#include "UObject/NativeClass.h"
#include "World/LevelStreaming.h"

namespace {

// A game instance that notes the failures the engine tells it about.
class UFailureNotedGameInstance : public UGameInstance {
    DECLARE_OBJECT_CLASS(UFailureNotedGameInstance, UGameInstance)
public:
    void HandleNetworkError(ENetworkFailure::Type Failure, bool bIsServer) override { NetworkErrors.Add(int32(Failure) * 2 + (bIsServer ? 1 : 0)); }
    void HandleTravelError(ETravelFailure::Type Failure) override { TravelErrors.Add(Failure); }
    TArray<int32> NetworkErrors;
    TArray<ETravelFailure::Type> TravelErrors;
};

} // namespace

IMPLEMENT_OBJECT_CLASS(UFailureNotedGameInstance, u"/Script/EngineTests", CLF_None) {}

class FTravelTest : public FMapTest {
protected:
    void SetUp() override {
        FMapTest::SetUp();
        FString Error;
        ASSERT_EQ(BrowseTo(u"/Plug/Cellar", Error), EBrowseResult::Success);
    }
    void TearDown() override {
        for (UObject* Object : Rooted) Object->RemoveFromRoot();
        FMapTest::TearDown();
    }
    // A pending net game of the context with a pending driver.
    UTestPendingNetGame* MakePending(const TCHAR* Address, bool bConnected) {
        UTestPendingNetGame* Pending = EngineTest::MakeObject<UTestPendingNetGame>();
        Rooted.Add(Pending);
        Pending->Initialize(FURL(nullptr, Address, TRAVEL_Absolute));
        Pending->NetDriver = EngineTest::MakeObject<UNetDriver>();
        Rooted.Add(Pending->NetDriver);
        Pending->NetDriver->NetDriverName = FName(u"PendingNetDriver");
        Pending->bConnected = bConnected;
        Context->PendingNetGame = Pending;
        return Pending;
    }
    // An active driver of the context serving World.
    UNetDriver* AddDriver(const TCHAR* Name, UWorld* World, bool bClient = false) {
        // Rooted: a driver that leaves the context is collected by the next map load.
        UNetDriver* Driver = EngineTest::MakeObject<UNetDriver>();
        Rooted.Add(Driver);
        Driver->NetDriverName = FName(Name);
        Driver->World = World;
        if (bClient) Driver->ServerConnection = Driver;
        FNamedNetDriver Entry;
        Entry.NetDriver = Driver;
        Context->ActiveNetDrivers.Add(Entry);
        return Driver;
    }
    TArray<UObject*> Rooted;
};

TEST_F(FTravelTest, ClientTravelIsCarriedOutByTheNextTickAndForgetsListen) {
    Context->LastURL.AddOption(u"Listen");
    Engine->SetClientTravel(GameWorld(), u"/Plug/Attic?Torch", TRAVEL_Absolute);
    EXPECT_FALSE(Context->LastURL.HasOption(u"Listen"));
    EXPECT_EQ(MapValue(), 2);
    Engine->TickWorldTravel(*Context, 0.1f);
    EXPECT_EQ(MapValue(), 3);
    EXPECT_TRUE(Context->ClientTravelURL.IsEmpty());
    EXPECT_TRUE(Context->LastURL.HasOption(u"Torch"));
}

// A map that is missing or damaged takes the world down with it; the tick then returns to the
// default map, so the game goes on.
TEST_F(FTravelTest, ClientTravelToABrokenMapEndsOnTheDefaultMap) {
    for (const TCHAR* Map : {u"/Plug/Nowhere", u"/Plug/Truncated", u"/Plug/Corrupt", u"/Plug/Empty"}) {
        SCOPED_TRACE(MapTest::Narrow(FString(Map)));
        MapTest::FFailureLog Failures(Engine);
        Engine->SetClientTravel(GameWorld(), Map, TRAVEL_Absolute);
        Engine->TickWorldTravel(*Context, 0.1f);
        EXPECT_EQ(MapValue(), 1);
        ASSERT_EQ(Failures.Travel.Num(), 1);
        EXPECT_EQ(Failures.Travel[0], ETravelFailure::ClientTravelFailure);
        EXPECT_EQ(Failures.TravelErrors[0], FString::Printf(u"Failed to load package '%s'", Map));
    }
}

// Hostile names through "OPEN" or a client travel: each fails with a travel failure or never
// travels, and the engine's failure handling sends the game home; it always ends on a map of
// its own content, never with a world missing or anything loaded from outside the content.
TEST_F(FTravelTest, OpenAndClientTravelWithHostileNamesEndOnAMapOfTheContent) {
    FNullOutput Output;
    for (const TCHAR* Command : {u"OPEN ../../../../etc/passwd", u"OPEN /Plug/../../etc/passwd", u"OPEN C:\\Windows\\win.ini",
                                 u"OPEN None", u"OPEN /Plug//Cellar", u"OPEN /Plug/Nowhere", u"OPEN", u"OPEN ?restart?listen",
                                 u"OPEN /Plug/Home?Mutator=../../x,,/etc/y"}) {
        SCOPED_TRACE(MapTest::Narrow(FString(Command)));
        MapTest::FFailureLog Failures(Engine);
        Instance->Exec(GameWorld(), Command, Output);
        for (int32 Tick = 0; Tick < 3; ++Tick) Engine->TickWorldTravel(*Context, 0.1f);
        EXPECT_NE(GameWorld(), nullptr);
        EXPECT_TRUE(MapValue() == 1 || MapValue() == 2) << MapValue();
        for (const FString& Error : Failures.TravelErrors) {
            EXPECT_TRUE(Error.StartsWith(u"Invalid URL") || Error.StartsWith(u"Failed to load package")) << MapTest::Narrow(Error);
        }
        FString Error;
        ASSERT_EQ(BrowseTo(u"/Plug/Cellar", Error), EBrowseResult::Success);
    }
    // A client travel to a name that cannot be a package fails before the world is touched: an
    // address that does not parse is an invalid URL for the browse, then a failed client travel.
    MapTest::FFailureLog Failures(Engine);
    Engine->SetClientTravel(GameWorld(), u"../../../../etc/passwd", TRAVEL_Absolute);
    Engine->TickWorldTravel(*Context, 0.1f);
    EXPECT_EQ(MapValue(), 2);
    ASSERT_EQ(Failures.Travel.Num(), 2);
    EXPECT_EQ(Failures.Travel[0], ETravelFailure::InvalidURL);
    EXPECT_EQ(Failures.Travel[1], ETravelFailure::ClientTravelFailure);
}

TEST_F(FTravelTest, ServerTravelWaitsForItsCountdownWhileClientTravelStillRuns) {
    GameWorld()->ServerTravelURL = u"/Plug/Attic";
    GameWorld()->ServerTravelCountdown = 2.0f;
    UTestPendingNetGame* Pending = MakePending(u"10.0.0.5:7778//Plug/Home", false);
    for (int32 Tick = 1; Tick <= 3; ++Tick) {
        Engine->TickWorldTravel(*Context, 0.5f);
        EXPECT_EQ(MapValue(), 2) << Tick;
    }
    EXPECT_EQ(Pending->Ticks, 3);
    Engine->TickWorldTravel(*Context, 0.5f);
    EXPECT_EQ(MapValue(), 3);
    EXPECT_EQ(Pending->Ticks, 3);

    // A failed server travel empties the world's request.
    MapTest::FFailureLog Failures(Engine);
    GameWorld()->ServerTravelURL = u"/Plug/Nowhere";
    GameWorld()->ServerTravelCountdown = 0.0f;
    Engine->TickWorldTravel(*Context, 0.5f);
    // The missing map took the world with it: the tick returns to the default map.
    EXPECT_EQ(MapValue(), 1);
    EXPECT_TRUE(GameWorld()->ServerTravelURL.IsEmpty());
    ASSERT_EQ(Failures.Travel.Num(), 1);
    EXPECT_EQ(Failures.Travel[0], ETravelFailure::ServerTravelFailure);
}

TEST_F(FTravelTest, ClientTravelTakesPrecedenceOverThePendingNetGame) {
    UTestPendingNetGame* Pending = MakePending(u"10.0.0.5:7778//Plug/Home", false);
    Engine->SetClientTravel(GameWorld(), u"/Plug/Attic", TRAVEL_Absolute);
    Engine->TickWorldTravel(*Context, 0.1f);
    EXPECT_EQ(Pending->Ticks, 0);
    EXPECT_EQ(MapValue(), 3);
}

TEST_F(FTravelTest, AConnectedPendingNetGameLoadsTheServersMapAndHandsItsDriverToTheWorld) {
    UTestPendingNetGame* Pending = MakePending(u"10.0.0.5:7778//Plug/Attic?Torch", true);
    UNetDriver* Driver = Pending->NetDriver;
    Engine->TickWorldTravel(*Context, 0.1f);
    EXPECT_EQ(MapValue(), 3);
    EXPECT_EQ(GameWorld()->NetDriver, Driver);
    EXPECT_EQ(Driver->World, GameWorld());
    EXPECT_EQ(Driver->NetDriverName, FName(u"GameNetDriver"));
    EXPECT_TRUE(Pending->bJoinSent);
    EXPECT_EQ(Pending->NetDriver, nullptr);
    EXPECT_EQ(Context->PendingNetGame, nullptr);
    EXPECT_EQ(Engine->TransitionType, TT_Connecting);
    // A pending world gets no listen server even when asked.
    EXPECT_TRUE(Context->LastURL.HasOption(u"Torch"));
}

TEST_F(FTravelTest, PendingNetGamesWaitFailOrMissTheirMap) {
    // Connected and joined already: left alone.
    UTestPendingNetGame* Joined = MakePending(u"10.0.0.5:7778//Plug/Attic", true);
    Joined->bJoinSent = true;
    Engine->TickWorldTravel(*Context, 0.1f);
    EXPECT_EQ(Context->PendingNetGame, Joined);
    EXPECT_EQ(MapValue(), 2);

    // A connection error is a network failure and the pending net game is abandoned.
    {
        MapTest::FFailureLog Failures(Engine);
        UTestPendingNetGame* Failing = MakePending(u"10.0.0.5:7778//Plug/Attic", false);
        Failing->ConnectionErrorText = u"refused";
        Engine->TickWorldTravel(*Context, 0.1f);
        EXPECT_EQ(Context->PendingNetGame, nullptr);
        ASSERT_EQ(Failures.Network.Num(), 1);
        EXPECT_EQ(Failures.Network[0], ENetworkFailure::PendingConnectionFailure);
        // The engine's handler disconnected the pending game's context: home next tick.
        EXPECT_EQ(Context->ClientTravelURL, FString(u"?closed"));
        Engine->TickWorldTravel(*Context, 0.1f);
        EXPECT_EQ(MapValue(), 1);
    }

    // The server's map is not here: back to the default map, and the engine's own handler drops
    // the pending net game.
    {
        MapTest::FFailureLog Failures(Engine);
        MakePending(u"10.0.0.5:7778//Plug/Nowhere", true);
        Engine->TickWorldTravel(*Context, 0.1f);
        EXPECT_EQ(MapValue(), 1);
        ASSERT_EQ(Failures.Travel.Num(), 1);
        EXPECT_EQ(Failures.Travel[0], ETravelFailure::PackageMissing);
        EXPECT_EQ(Context->PendingNetGame, nullptr);
        // The engine's handler also sent the world home ("?closed"); that travel runs first.
        EXPECT_EQ(Context->ClientTravelURL, FString(u"?closed"));
        Engine->TickWorldTravel(*Context, 0.1f);
    }

    // The server's map is there but damaged: load failure, default map.
    {
        MapTest::FFailureLog Failures(Engine);
        MakePending(u"10.0.0.5:7778//Plug/Corrupt", true);
        Engine->TickWorldTravel(*Context, 0.1f);
        EXPECT_EQ(MapValue(), 1);
        ASSERT_EQ(Failures.Travel.Num(), 1);
        EXPECT_EQ(Failures.Travel[0], ETravelFailure::LoadMapFailure);
        EXPECT_EQ(Context->PendingNetGame, nullptr);
    }

    Engine->TransitionType = TT_WaitingToConnect;
    Engine->TickWorldTravel(*Context, 0.1f);
    EXPECT_EQ(Engine->TransitionType, TT_None);
    Engine->TransitionType = TT_Paused;
    Engine->TickWorldTravel(*Context, 0.1f);
    EXPECT_EQ(Engine->TransitionType, TT_Paused);
}

TEST_F(FTravelTest, MapNamesResolveToTheirLongNames) {
    FString Name = u"Attic";
    EXPECT_TRUE(Engine->ResolveMapName(Name));
    EXPECT_EQ(Name, FString(u"/Plug/Attic"));
    FString Missing = u"Nowhere";
    EXPECT_FALSE(Engine->ResolveMapName(Missing));
    FString Long = u"/Plug/Home";
    EXPECT_TRUE(Engine->ResolveMapName(Long));
    FString LongMissing = u"/Plug/Nowhere";
    EXPECT_FALSE(Engine->ResolveMapName(LongMissing));
    EXPECT_EQ(StartupMapNameFromCommandLine(u"/Plug/Attic?Torch -windowed"), FString(u"Attic"));
    EXPECT_EQ(StartupMapNameFromCommandLine(u"-windowed"), FString(u"Home"));
}

// ---- Failures and disconnects ----

TEST_F(FTravelTest, NetworkFailuresOfTheGameDriverDisconnectClientsButNotServers) {
    UWorld* World = GameWorld();
    // Only the two fixed driver names count.
    UNetDriver* Beacon = AddDriver(u"BeaconNetDriver", World, true);
    Engine->OnNetworkFailure.Broadcast(World, Beacon, ENetworkFailure::ConnectionLost, FString(u"lost"));
    EXPECT_TRUE(Context->ClientTravelURL.IsEmpty());

    // A listen server that loses a client keeps going.
    UNetDriver* Server = AddDriver(u"GameNetDriver", World);
    Engine->OnNetworkFailure.Broadcast(World, Server, ENetworkFailure::ConnectionLost, FString(u"lost"));
    EXPECT_TRUE(Context->ClientTravelURL.IsEmpty());

    // Any other failure disconnects: the world is sent home and its last URL stops listening.
    Context->LastURL.AddOption(u"Listen");
    Context->LastURL.AddOption(u"LAN");
    Engine->OnNetworkFailure.Broadcast(World, Server, ENetworkFailure::FailureReceived, FString(u"kicked"));
    EXPECT_EQ(Context->ClientTravelURL, FString(u"?closed"));
    EXPECT_EQ(Context->ClientTravelType, TRAVEL_Absolute);
    EXPECT_FALSE(Context->LastURL.HasOption(u"Listen"));
    EXPECT_FALSE(Context->LastURL.HasOption(u"LAN"));
    // No driver is destroyed by the disconnect itself; the next load closes them.
    EXPECT_EQ(Context->ActiveNetDrivers.Num(), 2);
    Engine->TickWorldTravel(*Context, 0.1f);
    EXPECT_EQ(MapValue(), 1);
    EXPECT_TRUE(Server->bShutDown);
    EXPECT_EQ(Context->ActiveNetDrivers.Num(), 0);
}

TEST_F(FTravelTest, TheGameInstanceHearsOfFailures) {
    UFailureNotedGameInstance* Noted = NewObject<UFailureNotedGameInstance>(Engine);
    Noted->AddToRoot();
    GameWorld()->OwningGameInstance = Noted;
    UNetDriver* Client = AddDriver(u"GameNetDriver", GameWorld(), true);
    Engine->OnNetworkFailure.Broadcast(GameWorld(), Client, ENetworkFailure::ConnectionTimeout, FString());
    Engine->OnTravelFailure.Broadcast(GameWorld(), ETravelFailure::NoDownload, FString());
    ASSERT_EQ(Noted->NetworkErrors.Num(), 1);
    EXPECT_EQ(Noted->NetworkErrors[0], int32(ENetworkFailure::ConnectionTimeout) * 2);
    ASSERT_EQ(Noted->TravelErrors.Num(), 1);
    EXPECT_EQ(Noted->TravelErrors[0], ETravelFailure::NoDownload);
    GameWorld()->OwningGameInstance = Instance;
    Noted->RemoveFromRoot();
}

TEST_F(FTravelTest, ClosingTheWorldsDriversRemovesEveryDriverThatServesIt) {
    UWorld* World = GameWorld();
    UNetDriver* Game = AddDriver(u"GameNetDriver", World);
    World->NetDriver = Game;
    UNetDriver* First = AddDriver(u"BeaconNetDriver", World);
    UNetDriver* Second = AddDriver(u"VoiceNetDriver", World);
    UNetDriver* Elsewhere = AddDriver(u"OtherNetDriver", nullptr);
    Engine->DestroyNamedNetDriver(World, FName(u"NotActive"));
    EXPECT_EQ(Context->ActiveNetDrivers.Num(), 4);
    Engine->CloseWorldNetDrivers(World);
    EXPECT_EQ(World->NetDriver, nullptr);
    ASSERT_EQ(Context->ActiveNetDrivers.Num(), 1);
    EXPECT_EQ(Context->ActiveNetDrivers[0].NetDriver, Elsewhere);
    EXPECT_TRUE(Game->bShutDown && First->bShutDown && Second->bShutDown);
    EXPECT_FALSE(Elsewhere->bShutDown);

    // Abandoning a pending net game without a server connection only forgets it.
    UTestPendingNetGame* Pending = MakePending(u"10.0.0.5:7778//Plug/Attic", false);
    UNetDriver* PendingDriver = Pending->NetDriver;
    Engine->AbandonAllPendingNetGames();
    EXPECT_EQ(Context->PendingNetGame, nullptr);
    EXPECT_EQ(Pending->NetDriver, PendingDriver);
}

TEST_F(FTravelTest, RemovingAWorldContextKeepsTheOrderOfTheOthers) {
    FWorldContext& Second = Engine->AddWorldContext(EWorldType::Game);
    FWorldContext& Third = Engine->AddWorldContext(EWorldType::Game);
    const FName ThirdName = Third.ContextName;
    UWorld* Extra = UWorld::CreateInPackage(EWorldType::Game, false);
    Second.SetCurrentWorld(Extra);
    UWorld* Slot = Extra;
    Second.WorldReferences.Add(&Slot);
    Engine->RemoveWorldContext(Extra);
    EXPECT_EQ(Slot, nullptr);
    ASSERT_EQ(Engine->GetWorldContexts().Num(), 2);
    EXPECT_EQ(Engine->GetWorldContexts()[0], Context);
    EXPECT_EQ(Engine->GetWorldContexts()[1]->ContextName, ThirdName);
    Extra->CleanupWorld();
    Extra->RemoveFromRoot();
}

// ---- Map changes ----

TEST_F(FTravelTest, AMapChangeLoadsItsLevelsInTheBackgroundAndWaitsForAllOfThem) {
    EXPECT_FALSE(Engine->CommitMapChange(*Context));
    EXPECT_EQ(Context->MapChangeFailure, FString(u"No map change is being prepared"));

    const TArray<FName> Levels = {FName(u"/Plug/Attic"), FName(u"/Plug/Home"), FName(u"/Plug/Corrupt")};
    ASSERT_TRUE(Engine->PrepareMapChange(*Context, Levels));
    EXPECT_TRUE(Engine->HasMapChangeInPreparation(*Context));
    EXPECT_EQ(GameWorld()->PreparingLevelNames.Num(), 3);
    EXPECT_FALSE(Engine->PrepareMapChange(*Context, Levels));
    EXPECT_EQ(Context->MapChangeFailure, FString(u"Current map change still in progress"));
    EXPECT_FALSE(Engine->CommitMapChange(*Context));
    EXPECT_EQ(Context->MapChangeFailure, FString(u"Map change is not ready yet"));

    // The conditional commit waits for the loads; a level that failed to load counts as arrived.
    Engine->SetCommitMapChange(GameWorld(), true);
    EXPECT_TRUE(Engine->IsMapChangeCommitRequested(GameWorld()));
    Engine->CommitMapChangeIfRequested(*Context);
    EXPECT_FALSE(Context->bCommitMapChange);
    EXPECT_FALSE(Engine->HasMapChangeInPreparation(*Context));
    EXPECT_TRUE(Context->MapChangeFailure.IsEmpty());
    EXPECT_EQ(GameWorld()->PreparingLevelNames.Num(), 0);
    ASSERT_EQ(GameWorld()->StreamingLevels.Num(), 1);
    EXPECT_EQ(GameWorld()->StreamingLevels[0]->WorldPackageNameAsName(), FName(u"/Plug/Attic"));

    // A map load drops a change in preparation.
    ASSERT_TRUE(Engine->PrepareMapChange(*Context, Levels));
    FString Error;
    ASSERT_EQ(BrowseTo(u"/Plug/Attic", Error), EBrowseResult::Success);
    EXPECT_FALSE(Engine->HasMapChangeInPreparation(*Context));
    EXPECT_EQ(Context->LoadedLevelsForPendingMapChange.Num(), 0);
    EXPECT_EQ(GameWorld()->PreparingLevelNames.Num(), 0);
}
