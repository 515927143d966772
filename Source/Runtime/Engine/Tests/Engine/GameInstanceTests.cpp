// The game instance: the choice of the start-up map, local players (ids, the split-screen
// maximum, closed viewports) and the console command "OPEN".
#include "GameTestClasses.h"

#include "../../../Core/Tests/StringTestPrinters.h"

using namespace EngineTest;

namespace {

// Where the start-up went for a command line and the answers of the engine's browses.
struct FStartCase {
    const TCHAR* CommandLine;
    TArray<EBrowseResult::Type> Answers;
    TArray<FString> ExpectedBrowses;
    bool bExpectExit;
};

FString Joined(const TArray<FString>& Texts) {
    FString Out;
    for (const FString& Text : Texts) Out += Text + u" | ";
    return Out;
}

} // namespace

TEST_F(FGameEngineTest, StartBrowsesTheCommandLineMapOrTheDefaultMapWithItsOptions) {
    const EBrowseResult::Type Fail = EBrowseResult::Failure;
    const FString Default(u"/Test/Maps/Entry?Name=Saved?Lamp=On");
    const FStartCase Cases[] = {
        {u"", {}, {Default}, false},
        // A switch first: the user named no map.
        {u"-nosound /Test/Maps/Cellar", {}, {Default}, false},
        {u"/Test/Maps/Cellar?Name=Guest?Candle", {}, {u"/Test/Maps/Cellar?Name=Guest?Candle"}, false},
        // A pending connection is no success: the question comes, and unattended it is answered
        // with Cancel, so the default map is not tried.
        {u"/Test/Maps/Missing", {Fail}, {u"/Test/Maps/Missing?Name=Saved"}, true},
        {u"/Test/Maps/Cellar", {EBrowseResult::Pending}, {u"/Test/Maps/Cellar?Name=Saved"}, true},
        // The default map named alone cannot be reached: it is said to be missing at once.
        {u"/Test/Maps/Entry", {Fail}, {u"/Test/Maps/Entry?Name=Saved"}, true},
        // With its options it is no longer the bare default map, so it is tried once more.
        {u"", {Fail}, {Default, Default}, false},
        {u"", {Fail, Fail}, {Default, Default}, true},
        // The default map named with other options: no question, the default map is tried.
        {u"/Test/Maps/ENTRY?Candle", {Fail}, {u"/Test/Maps/ENTRY?Name=Saved?Candle", Default}, false},
        {u"/Test/Maps/Entry?Candle", {Fail, Fail}, {u"/Test/Maps/Entry?Name=Saved?Candle", Default}, true},
        // An invalid URL (a short name no content root holds) is not browsed; its map is the
        // default map, so that is browsed without a question.
        {u"Nowhere", {}, {Default}, false},
    };
    for (const FStartCase& Case : Cases) {
        SCOPED_TRACE(ToUtf8ForTest(Case.CommandLine));
        FCommandLine::Set(Case.CommandLine);
        bRequestingExit = false;
        Engine->Answers = Case.Answers;
        Engine->Browsed.Empty();
        UGameInstance* const Instance = NewObject<UGameInstance>(Engine);
        Instance->InitForGameEngine();
        Instance->Start();
        EXPECT_EQ(Joined(Engine->Browsed), Joined(Case.ExpectedBrowses));
        EXPECT_EQ(bRequestingExit, Case.bExpectExit);
    }
}

TEST_F(FGameEngineTest, LocalPlayersTakeFreeIdsUpToTheSplitScreenMaximum) {
    UTickRecordingViewportClient* const Client = InitEngine();
    UGameInstance* const Instance = Engine->GameInstance;
    FString Error;
    ULocalPlayer* const Second = Instance->CreateLocalPlayer(1, Error, false);
    ASSERT_NE(Second, nullptr);
    ULocalPlayer* const Third = Instance->CreateLocalPlayer(-1, Error, false);
    ASSERT_NE(Third, nullptr);
    EXPECT_EQ(Third->ControllerId, 2);
    EXPECT_EQ(Instance->CreateLocalPlayer(1, Error, false), nullptr);
    EXPECT_EQ(Error, FString(u"A local player already exists for controller ID 1,"));

    // Removing keeps the order of the others; a freed id is taken again.
    EXPECT_TRUE(Instance->RemoveLocalPlayer(Second));
    EXPECT_EQ(Second->ViewportClient, nullptr);
    ASSERT_EQ(Instance->GetNumLocalPlayers(), 2);
    EXPECT_EQ(Instance->GetLocalPlayers()[1], Third);
    EXPECT_EQ(Instance->CreateLocalPlayer(-1, Error, false)->ControllerId, 1);
    EXPECT_NE(Instance->CreateLocalPlayer(7, Error, false), nullptr);
    EXPECT_EQ(Instance->CreateLocalPlayer(8, Error, false), nullptr);
    EXPECT_EQ(Error, FString(u"Maximum number of players (4) already created.  Unable to create more."));

    // A player that could not join the world is taken off the list again.
    Client->MaxSplitscreenPlayers = 6;
    Error.Empty();
    EXPECT_EQ(Instance->CreateLocalPlayer(5, Error, true), nullptr);
    EXPECT_FALSE(Error.IsEmpty());
    EXPECT_EQ(Instance->GetNumLocalPlayers(), 4);
}

TEST_F(FGameEngineTest, WithoutAViewportClientOnePlayerIsTheMaximum) {
    GIsClient = false;
    Engine->Init(nullptr);
    UGameInstance* const Instance = Engine->GameInstance;
    FString Error;
    ULocalPlayer* const Player = Instance->CreateLocalPlayer(-1, Error, false);
    ASSERT_NE(Player, nullptr);
    EXPECT_EQ(Player->ControllerId, 0);
    EXPECT_EQ(Player->ViewportClient, nullptr);
    EXPECT_EQ(Instance->CreateLocalPlayer(-1, Error, false), nullptr);
    EXPECT_EQ(Error, FString(u"Maximum number of players (1) already created.  Unable to create more."));
    EXPECT_EQ(Instance->AddLocalPlayer(nullptr, 3), -1);
    // Adding a listed player again does not list it twice.
    EXPECT_EQ(Instance->AddLocalPlayer(Player, 0), 1);
    EXPECT_EQ(Instance->GetNumLocalPlayers(), 1);
}

TEST_F(FGameEngineTest, OpenTravelsToAServerOrAnExistingMapAndReportsAMissingOne) {
    InitEngine();
    UGameInstance* const Instance = Engine->GameInstance;
    UWorld* const World = Instance->GetWorld();
    FWorldContext& Context = *Instance->GetWorldContext();
    FLineRecorder Output;

    EXPECT_TRUE(Instance->Exec(World, u"open /Test/Maps/Nowhere", Output));
    ASSERT_EQ(Output.Lines.Num(), 1);
    EXPECT_EQ(Output.Lines[0], FString(u"ERROR: The map '/Test/Maps/Nowhere' does not exist."));
    EXPECT_TRUE(Context.ClientTravelURL.IsEmpty());

    EXPECT_TRUE(Instance->Exec(World, u"OPEN 10.0.0.7:7778?Name=Guest", Output));
    EXPECT_EQ(Context.ClientTravelURL, FString(u"10.0.0.7:7778?Name=Guest"));
    EXPECT_EQ(Context.ClientTravelType, TRAVEL_Absolute);
    EXPECT_EQ(Joined(Output.Lines), FString(u"ERROR: The map '/Test/Maps/Nowhere' does not exist. | "));

    EXPECT_FALSE(Instance->Exec(World, u"OPENED /Test/Maps/Entry", Output));
}
