// The engine's console commands on a game with real map packages: travel words, streaming a map
// in, the address cracker, gamma, deferred commands, the tick dump and the order of the chain.
#include "MapTestFixture.h"
#include "GameTestClasses.h"

#include "../../../Core/Tests/StringTestPrinters.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "Misc/CoreGlobals.h"
#include "Tick/TickFunction.h"
#include "UObject/LoadEntryPoints.h"
#include "World/LevelStreaming.h"

namespace {

// A tick function the dump can name.
struct FNamedTick : public FTickFunction {
    // bCanEverTick is set so the function can be registered and enabled. DiagnosticMessage returns
    // Name, which lets the dump tests find each tick by its text.
    explicit FNamedTick(const TCHAR* InName) : Name(InName) { bCanEverTick = true; }
    FString DiagnosticMessage() override { return Name; }
    FString Name;
};

// Substring search over the recorded lines; it returns false for an empty array.
bool AnyLineContains(const TArray<FString>& Lines, const TCHAR* Text) {
    for (const FString& Line : Lines) {
        if (Line.Contains(Text)) return true;
    }
    return false;
}

} // namespace

class FEngineCommandsTest : public FMapTest {
protected:
    // Every test starts on /Plug/Cellar with the Candle=Lit option, so a travel can be checked for
    // whether it keeps or drops options.
    void SetUp() override {
        FMapTest::SetUp();
        FString Error;
        ASSERT_EQ(BrowseTo(u"/Plug/Cellar?Candle=Lit", Error), EBrowseResult::Success);
    }
    // Runs the command against the game world. Output is shared across calls within a test, so
    // tests empty it before counting lines.
    bool Run(const TCHAR* Command) { return Engine->Exec(GameWorld(), Command, Output); }
    // The travel tick carries out what the commands recorded.
    void Travel() { Engine->TickWorldTravel(*Context, 0.0f); }

    FLineRecorder Output;
};

TEST_F(FEngineCommandsTest, OpenTravelsAbsoluteTravelKeepsTheOptionsAndAMissingMapIsReported) {
    // An unknown local map is handled (true) but reported as one error line, and no travel URL is
    // queued.
    EXPECT_TRUE(Run(u"open Nowhere"));
    ASSERT_EQ(Output.Lines.Num(), 1);
    EXPECT_EQ(Output.Lines[0], FString(u"ERROR: The map 'Nowhere' does not exist."));
    EXPECT_TRUE(Context->ClientTravelURL.IsEmpty());

    // A server's maps are not checked here.
    EXPECT_TRUE(Run(u"OPEN 10.0.0.7:7778//Game/Elsewhere"));
    EXPECT_EQ(Context->ClientTravelURL, FString(u"10.0.0.7:7778//Game/Elsewhere"));

    // TRAVEL queues a partial travel. After the travel tick the world is on Attic, the same map
    // value SERVERTRAVEL Attic reaches, and the starting Candle option is still in the URL.
    EXPECT_TRUE(Run(u"TRAVEL Attic"));
    EXPECT_EQ(Context->ClientTravelType, TRAVEL_Partial);
    Travel();
    EXPECT_EQ(MapValue(), 3);
    EXPECT_TRUE(Context->LastURL.HasOption(u"Candle"));

    // OPEN queues an absolute travel that drops Candle. Output still holds only the first error,
    // so successful travels print nothing.
    EXPECT_TRUE(Run(u"OPEN /Plug/Home"));
    EXPECT_EQ(Context->ClientTravelType, TRAVEL_Absolute);
    Travel();
    EXPECT_EQ(MapValue(), 1);
    EXPECT_FALSE(Context->LastURL.HasOption(u"Candle"));
    EXPECT_EQ(Output.Lines.Num(), 1);
}

TEST_F(FEngineCommandsTest, DisconnectGoesBackAndReconnectNeedsAPreviousServer) {
    // With no previous server, and then with a previous URL that has no host, RECONNECT is handled
    // but queues nothing.
    EXPECT_TRUE(Run(u"RECONNECT"));
    EXPECT_TRUE(Context->ClientTravelURL.IsEmpty());
    Context->LastRemoteURL = FURL(nullptr, u"/Plug/Home", TRAVEL_Absolute);
    EXPECT_TRUE(Run(u"RECONNECT"));
    EXPECT_TRUE(Context->ClientTravelURL.IsEmpty()) << "a local address is no server";

    // Once the previous URL has a host, RECONNECT queues that whole URL as an absolute travel.
    Context->LastRemoteURL = FURL(nullptr, u"10.1.2.3:7777//Game/Arena?Name=Guest", TRAVEL_Absolute);
    EXPECT_TRUE(Run(u"reconnect"));
    EXPECT_EQ(Context->ClientTravelURL, Context->LastRemoteURL.ToString());
    EXPECT_EQ(Context->ClientTravelType, TRAVEL_Absolute);

    // DISCONNECT queues "?closed", and the travel tick then leaves the world on the default map,
    // which has Home's map value 1.
    EXPECT_TRUE(Run(u"DISCONNECT"));
    EXPECT_EQ(Context->ClientTravelURL, FString(u"?closed"));
    Travel();
    EXPECT_EQ(MapValue(), 1) << "the default map";
}

TEST_F(FEngineCommandsTest, StreamMapMakesTheMapAPersistentStreamingLevelAtOnce) {
    // Both commands are refused, each with one error line in order: the first because it has a
    // host, the second because the map is unknown. No streaming level is added.
    EXPECT_TRUE(Run(u"STREAMMAP 10.0.0.7//Plug/Attic"));
    EXPECT_TRUE(Run(u"STREAMMAP Nowhere"));
    ASSERT_EQ(Output.Lines.Num(), 2);
    EXPECT_EQ(Output.Lines[0], FString(u"ERROR: Can only perform streaming load for local URLs."));
    EXPECT_EQ(Output.Lines[1], FString(u"ERROR: The map 'Nowhere' does not exist."));
    EXPECT_TRUE(GameWorld()->StreamingLevels.IsEmpty());

    // The short name becomes the long one; the load has not arrived, so the commit waits for it.
    EXPECT_TRUE(Run(u"STREAMMAP Attic"));
    EXPECT_EQ(Output.Lines.Num(), 2);
    // Nothing is left in preparation and no commit is pending, so STREAMMAP finishes the load and
    // commit within the command itself.
    EXPECT_FALSE(Engine->HasMapChangeInPreparation(*Context));
    EXPECT_FALSE(Context->bCommitMapChange);
    ASSERT_EQ(GameWorld()->StreamingLevels.Num(), 1);
    ULevelStreaming* const Streaming = GameWorld()->StreamingLevels[0];
    EXPECT_TRUE(Streaming->IsA(ULevelStreamingPersistent::StaticClass()));
    // The streaming level's name is the class name and an underscore in front of the long package
    // name.
    EXPECT_EQ(Streaming->GetFName(), FName(u"LevelStreamingPersistent_/Plug/Attic"));
    EXPECT_EQ(Streaming->WorldPackageNameAsName(), FName(u"/Plug/Attic"));
    ASSERT_NE(Streaming->LoadedLevel, nullptr);
    EXPECT_TRUE(Streaming->bShouldBeLoaded && Streaming->bShouldBeVisible);
    EXPECT_TRUE(GameWorld()->ContainsLevel(Streaming->LoadedLevel));
    EXPECT_EQ(GameWorld()->VolumeStreamingSkipFrames, 3);
}

TEST_F(FEngineCommandsTest, ALevelAPendingStatusUpdateWantsSurvivesTheCommitsCollections) {
    // A weak pointer lets the test see whether Home's level survives the commit's collections
    // without keeping it alive itself. The scope ends so no strong local pointer remains.
    FWeakObjectPtr Home;
    {
        UPackage* const Package = LoadPackage(nullptr, u"/Plug/Home", 0);
        ASSERT_NE(Package, nullptr);
        UWorld* const HomeWorld = UWorld::FindWorldInPackage(Package);
        ASSERT_NE(HomeWorld, nullptr);
        Home = FWeakObjectPtr(HomeWorld->PersistentLevel);
    }
    // Queues a pending streaming status update naming /Plug/Home before the STREAMMAP commit runs.
    Engine->AddPendingLevelStreamingStatus(GameWorld(), FName(u"/Plug/Home"), true, false, -1);
    EXPECT_TRUE(Run(u"STREAMMAP Attic"));
    ASSERT_NE(Home.Get(), nullptr);
    EXPECT_FALSE(Home.Get()->IsRooted()) << "kept only for the commit";
    // Once the commit is done, the queued update has been consumed and Home's level is no longer
    // rooted.
    EXPECT_TRUE(Context->PendingLevelStreamingStatusUpdates.IsEmpty());
}

TEST_F(FEngineCommandsTest, FinishingPendingStreamingCompletesLoadsBetweenThePauseHandlers) {
    TArray<FString> Calls;
    // The lambda records each call to the end-of-pause handler. With no streaming levels,
    // finishing pending streaming never calls it.
    Engine->EndStreamingPauseHandler.BindLambda([&Calls] { Calls.Add(u"end"); });
    Engine->FinishPendingLevelStreaming(GameWorld());
    EXPECT_TRUE(Calls.IsEmpty()) << "nothing to wait for";

    // An Attic streaming level that wants to be loaded and visible. One call to
    // FinishPendingLevelStreaming loads it into the world and calls the end handler exactly once.
    ULevelStreaming* const Attic = NewObject<ULevelStreaming>(GameWorld(), ULevelStreamingDerore::StaticClass());
    Attic->PointWorldAssetAtPackage(FName(u"/Plug/Attic"));
    Attic->bShouldBeLoaded = true;
    Attic->bShouldBeVisible = true;
    GameWorld()->StreamingLevels.Add(Attic);
    Engine->FinishPendingLevelStreaming(GameWorld());
    ASSERT_EQ(Calls.Num(), 1);
    ASSERT_NE(Attic->LoadedLevel, nullptr);
    EXPECT_TRUE(GameWorld()->ContainsLevel(Attic->LoadedLevel));
    // Unbinding keeps the handler from calling a lambda that refers to this test's local array.
    Engine->EndStreamingPauseHandler.Unbind();
}

TEST_F(FEngineCommandsTest, MapChangeRefusalsSayWhy) {
    // Committing with nothing prepared fails and records its reason in MapChangeFailure.
    EXPECT_FALSE(Engine->CommitMapChange(*Context));
    EXPECT_EQ(Context->MapChangeFailure, FString(u"No map change is being prepared"));

    // A second prepare is refused while the first is in progress. FlushAsyncLoading then completes
    // both loads, and the Text package arrives with a null level.
    ASSERT_TRUE(Engine->PrepareMapChange(*Context, {FName(u"/Plug/Attic"), FName(u"/Plug/Text")}));
    EXPECT_FALSE(Engine->PrepareMapChange(*Context, {FName(u"/Plug/Home")}));
    EXPECT_EQ(Context->MapChangeFailure, FString(u"Current map change still in progress"));
    FlushAsyncLoading();
    // The damaged package still counts as arrived, with no level.
    ASSERT_EQ(Context->LoadedLevelsForPendingMapChange.Num(), 2);
    EXPECT_TRUE(Context->LoadedLevelsForPendingMapChange.Contains(nullptr));
    ASSERT_TRUE(Engine->CommitMapChange(*Context));
    EXPECT_EQ(GameWorld()->StreamingLevels.Num(), 1);

    // A change whose first level did not load keeps the current levels.
    ASSERT_TRUE(Engine->PrepareMapChange(*Context, {FName(u"/Plug/Empty")}));
    FlushAsyncLoading();
    EXPECT_FALSE(Engine->CommitMapChange(*Context));
    EXPECT_EQ(Context->MapChangeFailure, FString(u"Couldn't find level in package /Plug/Empty"));
    EXPECT_EQ(GameWorld()->StreamingLevels.Num(), 1);
    // Abandoning clears the failed change, so nothing is left in preparation.
    Engine->AbandonPendingMapChange(*Context);
    EXPECT_FALSE(Engine->HasMapChangeInPreparation(*Context));
}

TEST_F(FEngineCommandsTest, ServerTravelOnlyOnAServerAndSayOnlyOnADedicatedOne) {
    // On a client, SERVERTRAVEL is not handled. On a listen server an unknown map is reported with
    // its query text, and Attic is stored as its long name and reached by the travel tick.
    GameWorld()->NetMode = NM_Client;
    EXPECT_FALSE(Run(u"SERVERTRAVEL Attic"));
    GameWorld()->NetMode = NM_ListenServer;
    EXPECT_TRUE(Run(u"SERVERTRAVEL Nowhere?Game=X"));
    ASSERT_EQ(Output.Lines.Num(), 1);
    EXPECT_EQ(Output.Lines[0], FString(u"ERROR: The map 'Nowhere?Game=X' is either short package name or does not exist."));
    EXPECT_TRUE(Run(u"SERVERTRAVEL Attic"));
    EXPECT_EQ(GameWorld()->ServerTravelURL, FString(u"/Plug/Attic"));
    Travel();
    EXPECT_EQ(MapValue(), 3);

    // While GIsClient is set, SAY is not handled. The flag is restored afterwards so later tests
    // see a client process again.
    EXPECT_FALSE(Run(u"SAY hello")) << "a client process talks through its controller";
    GIsClient = false;
    EXPECT_TRUE(Run(u"SAY hello"));
    GIsClient = true;
}

TEST_F(FEngineCommandsTest, CrackURLPrintsEveryPartOrBadURL) {
    // CRACKURL prints one right-aligned line per part: the two options in order, the portal after
    // '#', and the whole input quoted at the end.
    EXPECT_TRUE(Run(u"CRACKURL 10.0.0.7:8888//Game/Arena?Name=Guest?Spectator#Door"));
    const TArray<FString> Expected = {
        u"     Protocol: vortan",
        u"         Host: 10.0.0.7",
        u"         Port: 8888",
        u"          Map: /Game/Arena",
        u"   NumOptions: 2",
        u"     Option 0: Name=Guest",
        u"     Option 1: Spectator",
        u"       Portal: Door",
        u"       String: '10.0.0.7:8888//Game/Arena?Name=Guest?Spectator#Door'",
    };
    EXPECT_EQ(Output.Lines, Expected);

    Output.Lines.Empty();
    // A map name with '*' is rejected with one BAD URL line, and the command still counts as
    // handled.
    EXPECT_TRUE(Run(u"crackurl Bad*Map"));
    ASSERT_EQ(Output.Lines.Num(), 1);
    EXPECT_EQ(Output.Lines[0], FString(u"BAD URL"));
}

TEST_F(FEngineCommandsTest, GammaIsClampedAndDefaultsTo22) {
    struct FCase {
        const TCHAR* Command;
        float Gamma;
    };
    // The cases cover a value inside the range kept as given, no argument giving 2.2, values below
    // 0.5 or above 5 clamped to those bounds, and a negative or non-numeric argument ending at
    // 0.5.
    for (const FCase& Case : {FCase{u"GAMMA 1.8", 1.8f}, FCase{u"GAMMA", 2.2f}, FCase{u"gamma 0.1", 0.5f}, FCase{u"GAMMA 9", 5.0f},
                              FCase{u"GAMMA -3", 0.5f}, FCase{u"GAMMA nonsense", 0.5f}}) {
        // Each case resets gamma to 1.0 first, so a command that set nothing would fail every
        // expected value.
        Engine->DisplayGamma = 1.0f;
        EXPECT_TRUE(Run(Case.Command));
        EXPECT_FLOAT_EQ(Engine->DisplayGamma, Case.Gamma) << MapTest::Narrow(FString(Case.Command));
    }
    // The command word must match whole, so a longer word beginning with GAMMA is not handled.
    EXPECT_FALSE(Run(u"GAMMARAY 3")) << "a longer word is another command";
}

TEST_F(FEngineCommandsTest, DeferredCommandsRunOnTheNextFrameExactlyOnce) {
    // DEFER with no text still queues one empty command. The queue is emptied so the next counts
    // start at zero.
    EXPECT_TRUE(Run(u"DEFER"));
    ASSERT_EQ(Engine->DeferredCommands.Num(), 1);
    EXPECT_TRUE(Engine->DeferredCommands[0].IsEmpty());
    Engine->DeferredCommands.Empty();

    // Both commands are queued. One tick runs GAMMA 3, and the second entry, DEFER GAMMA 4, queues
    // GAMMA 4 for the following frame rather than running it in the same tick.
    EXPECT_TRUE(Run(u"DEFER GAMMA 3"));
    EXPECT_TRUE(Run(u"DEFER DEFER GAMMA 4"));
    EXPECT_FLOAT_EQ(Engine->DisplayGamma, 2.2f) << "nothing runs at once";
    Engine->TickDeferredCommands();
    EXPECT_FLOAT_EQ(Engine->DisplayGamma, 3.0f);
    ASSERT_EQ(Engine->DeferredCommands.Num(), 1) << "a command deferred while running waits a frame";
    EXPECT_EQ(Engine->DeferredCommands[0], FString(u"GAMMA 4"));
    // Gamma is reset before each tick so the value shows which command ran. The third tick finds
    // the queue empty and changes nothing.
    Engine->DisplayGamma = 1.0f;
    Engine->TickDeferredCommands();
    EXPECT_FLOAT_EQ(Engine->DisplayGamma, 4.0f);
    Engine->DisplayGamma = 1.0f;
    Engine->TickDeferredCommands();
    EXPECT_FLOAT_EQ(Engine->DisplayGamma, 1.0f);
    EXPECT_TRUE(Engine->DeferredCommands.IsEmpty());
}

TEST_F(FEngineCommandsTest, DumpTicksListsTheKindsAskedFor) {
    // Both ticks are registered on the persistent level, and only DoorTick is then disabled.
    FNamedTick On(u"LampTick"), Off(u"DoorTick");
    On.RegisterTickFunction(GameWorld()->PersistentLevel);
    Off.RegisterTickFunction(GameWorld()->PersistentLevel);
    Off.SetTickFunctionEnable(false);
    // The tick manager learns the world's levels in a frame.
    GameWorld()->Tick(LEVELTICK_All, 0.0f);
    struct FCase {
        const TCHAR* Command;
        const TCHAR* Title;
        bool bLamp, bDoor;
    };
    // ENABLED and DISABLED, in any case, restrict the list and its title. No argument or an
    // unknown word lists every tick under (All).
    for (const FCase& Case : {FCase{u"DUMPTICKS", u"(All)", true, true}, FCase{u"dumpticks ENABLED", u"(Enabled)", true, false},
                              FCase{u"DUMPTICKS DISABLED", u"(Disabled)", false, true}, FCase{u"DUMPTICKS OTHER", u"(All)", true, true}}) {
        Output.Lines.Empty();
        EXPECT_TRUE(Run(Case.Command));
        EXPECT_TRUE(AnyLineContains(Output.Lines, Case.Title)) << MapTest::Narrow(FString(Case.Command));
        EXPECT_EQ(AnyLineContains(Output.Lines, u"LampTick"), Case.bLamp) << MapTest::Narrow(FString(Case.Command));
        EXPECT_EQ(AnyLineContains(Output.Lines, u"DoorTick"), Case.bDoor) << MapTest::Narrow(FString(Case.Command));
    }
    // The tick functions are unregistered before these locals go out of scope.
    On.UnRegisterTickFunction();
    Off.UnRegisterTickFunction();
}

TEST_F(FEngineCommandsTest, TheChainReachesConsoleVariablesAndOtherWordsAfterTheEngineWords) {
    // Static so the variable is registered once per process even if the test runs again. The Exec
    // chain reaches it after the engine's own words.
    static IConsoleVariable* const Variable = FConsoleManager::Get().RegisterIntVariable(u"fw.EngineCommandsProbe", 1, u"", 0);
    EXPECT_TRUE(Run(u"fw.EngineCommandsProbe 6"));
    EXPECT_EQ(Variable->GetInt(), 6);
    // Each of these words is handled by a later link of the chain; only the return value is
    // checked.
    EXPECT_TRUE(Run(u"CANCELASYNCLOAD"));
    EXPECT_TRUE(Run(u"SCALABILITY 2"));
    EXPECT_TRUE(Run(u"CE NoSuchEvent"));

    Output.Lines.Empty();
    // GAMEVER and gameversion print the same single line.
    EXPECT_TRUE(Run(u"GAMEVER"));
    EXPECT_TRUE(Run(u"gameversion"));
    ASSERT_EQ(Output.Lines.Num(), 2);
    EXPECT_EQ(Output.Lines[0], Output.Lines[1]);
    EXPECT_TRUE(Output.Lines[0].StartsWith(u"GameVersion Branch: ++depot+VT4-Releases+4.8, Configuration: Shipping, Version: "));

    // Movie capture words exist only when capture was asked for, and then no capture answers.
    EXPECT_FALSE(Run(u"STARTMOVIECAPTURE"));
    Engine->bStartWithMatineeCapture = true;
    EXPECT_FALSE(Run(u"STARTMOVIECAPTURE"));
    EXPECT_FALSE(Run(u"STOPMOVIECAPTURE"));
    Engine->bStartWithMatineeCapture = false;
    // A word nothing in the chain knows is not handled.
    EXPECT_FALSE(Run(u"NOSUCHWORD"));
}
