// The game engine's start-up (game instance, world context, first local player, first map), its
// frame over every world context and its shut-down of the worlds.
#include "GameTestClasses.h"

#include "../../../Core/Tests/StringTestPrinters.h"
#include "RenderTimer.h"
#include "UObject/NativeClass.h"

// These classes are registered under /Script/EngineTest, and the config in the server test names
// the game instance class by that path.
IMPLEMENT_OBJECT_CLASS(UBrowseTestEngine, u"/Script/EngineTest", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(UTickRecordingViewportClient, u"/Script/EngineTest", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(UConfiguredGameInstance, u"/Script/EngineTest", CLF_None) {}

// Every URL is recorded as text. Answers is a queue of scripted results, and an empty queue means
// Success. For example, with Answers {Failure, Pending}, the first browse fails with "no such
// map", the second is pending, and every later one succeeds.
EBrowseResult::Type UBrowseTestEngine::Browse(FWorldContext&, FURL URL, FString& Error) {
    Browsed.Add(URL.ToString());
    if (Answers.Num() == 0) return EBrowseResult::Success;
    const EBrowseResult::Type Answer = Answers[0];
    Answers.RemoveAt(0);
    if (Answer != EBrowseResult::Success) Error = u"no such map";
    return Answer;
}

void UTickRecordingViewportClient::Init(FWorldContext& InWorldContext, UGameInstance* InOwningGameInstance, bool bCreateNewAudioDevice) {
    Super::Init(InWorldContext, InOwningGameInstance, bCreateNewAudioDevice);
    // The base Init sets its own maximum, so the override must follow it. Setting
    // MaxPlayersOfNewClients to 0 makes creating the first player fail.
    MaxSplitscreenPlayers = MaxPlayersOfNewClients;
}

void UTickRecordingViewportClient::Tick(float) {
    // Recording GWorld shows which world the engine had made current when it ticked this client.
    TickedWorlds.Add(GWorld);
    if (OnFirstTick) {
        // The callback is moved out and cleared before it runs, so it fires once. If the callback
        // stores a new OnFirstTick, that one is kept.
        std::function<void()> Once = std::move(OnFirstTick);
        OnFirstTick = nullptr;
        Once();
    }
}

using namespace EngineTest;

// In the command line, the map is the first token and the switch after it is not part of the URL.
TEST_F(FGameEngineTest, InitMakesTheGameInstanceItsContextAndWorldTheFirstPlayerAndBrowsesLast) {
    FCommandLine::Set(u"/Test/Maps/Cellar?Candle -nosound");
    UTickRecordingViewportClient* const Client = InitEngine();

    UGameInstance* const Instance = Engine->GameInstance;
    ASSERT_NE(Instance, nullptr);
    EXPECT_EQ(Instance->GetClass(), UGameInstance::StaticClass());
    EXPECT_EQ(Instance->GetOuter(), Engine);
    ASSERT_EQ(Engine->GetWorldContexts().Num(), 1);
    FWorldContext& Context = *Engine->GetWorldContexts()[0];
    EXPECT_EQ(Instance->GetWorldContext(), &Context);
    EXPECT_EQ(Context.WorldType, EWorldType::Game);
    EXPECT_EQ(Context.OwningGameInstance, Instance);
    ASSERT_NE(Context.World(), nullptr);
    EXPECT_EQ(Context.World()->WorldType, EWorldType::Game);
    EXPECT_EQ(Context.World()->OwningGameInstance, Instance);
    EXPECT_EQ(Instance->GetWorld(), Context.World());
    EXPECT_EQ(Engine->GetGameWorld(), Context.World());

    ASSERT_NE(Client, nullptr);
    EXPECT_EQ(Context.GameViewport, Client);
    EXPECT_TRUE(Client->HasViewport());
    EXPECT_EQ(Client->GetGameInstance(), Instance);
    ASSERT_EQ(Instance->GetNumLocalPlayers(), 1);
    EXPECT_EQ(Instance->GetFirstLocalPlayer()->ControllerId, 0);
    EXPECT_EQ(Instance->GetFirstLocalPlayer()->ViewportClient, Client);

    // The command line's map, with the saved player options under its own.
    ASSERT_EQ(Engine->Browsed.Num(), 1);
    EXPECT_EQ(Engine->Browsed[0], FString(u"/Test/Maps/Cellar?Name=Saved?Candle"));
    EXPECT_TRUE(Engine->IsEngineInitialized());
    EXPECT_FALSE(bRequestingExit);
}

// With GIsClient false, start-up makes no viewport client and no player, but it still browses
// once. The instance class comes from the engine ini, and that instance is initialized exactly
// once.
TEST_F(FGameEngineTest, AServerProcessHasNoViewportClientAndNoPlayerAndTheConfiguredInstanceClassIsUsed) {
    GIsClient = false;
    Config.SetString(u"/Script/EngineSettings.GameMapsSettings", u"GameInstanceClass", u"/Script/EngineTest.ConfiguredGameInstance",
                     GEngineIni);
    Engine->Init(nullptr);
    ASSERT_NE(Engine->GameInstance, nullptr);
    EXPECT_EQ(Engine->GameInstance->GetClass(), UConfiguredGameInstance::StaticClass());
    EXPECT_EQ(static_cast<UConfiguredGameInstance*>(Engine->GameInstance)->InitCount, 1);
    EXPECT_EQ(Engine->GameViewport, nullptr);
    EXPECT_EQ(Engine->GameInstance->GetNumLocalPlayers(), 0);
    EXPECT_EQ(Engine->Browsed.Num(), 1);
}

// The configured name cannot be loaded, so the engine falls back to UGameInstance rather than
// failing.
TEST_F(FGameEngineTest, AGameInstanceClassThatCannotBeLoadedGivesTheBaseClass) {
    Config.SetString(u"/Script/EngineSettings.GameMapsSettings", u"GameInstanceClass", u"/Script/EngineTest.NoSuchInstance", GEngineIni);
    InitEngine();
    EXPECT_EQ(Engine->GameInstance->GetClass(), UGameInstance::StaticClass());
}

// Contexts are walked in list order, and a context with no world is not ticked.
TEST_F(FGameEngineTest, TickWalksEveryContextWithAWorldInListOrderAndRestoresTheCurrentWorld) {
    UTickRecordingViewportClient* const Client = InitEngine();
    UWorld* const GameWorld = Engine->GetWorldContexts()[0]->World();
    Engine->AddWorldContext(EWorldType::Preview);  // no world: skipped
    const FGameSetup Second = MakeGame(EWorldType::Game, 0);
    FWorldContext& SecondContext = Engine->AddWorldContext(EWorldType::Game);
    SecondContext.SetCurrentWorld(Second.World);
    // A context added while the frame runs is ticked in the same frame.
    UWorld* const Late = MakeObject<UWorld>();
    // This fires during the first context's tick, so Late is appended while the walk is still at
    // index 0. Late is still ticked in this frame, so the walk re-reads the list length rather
    // than fixing it at the start.
    Client->OnFirstTick = [&] { Engine->AddWorldContext(EWorldType::Game).SetCurrentWorld(Late); };
    // A world that is neither first nor last is made current, so the check shows GWorld is
    // restored, not just left at some context's world.
    GWorld = Second.World;

    Engine->Tick(0.1f, false);
    ASSERT_EQ(Client->TickedWorlds.Num(), 3);
    EXPECT_EQ(Client->TickedWorlds[0], GameWorld);
    EXPECT_EQ(Client->TickedWorlds[1], Second.World);
    EXPECT_EQ(Client->TickedWorlds[2], Late);
    EXPECT_EQ(GWorld, Second.World);

    // Idle: the worlds' contexts are still walked, but the viewport client does not tick.
    Engine->Tick(0.1f, true);
    EXPECT_EQ(Client->TickedWorlds.Num(), 3);
    EXPECT_FALSE(bRequestingExit);
}

TEST_F(FGameEngineTest, AClosedViewportDropsItsPlayersAndClientAndTheClientProcessAsksToExit) {
    UTickRecordingViewportClient* const Client = InitEngine();
    UGameInstance* const Instance = Engine->GameInstance;
    ULocalPlayer* const Player = Instance->GetFirstLocalPlayer();
    Engine->Tick(0.1f, false);
    ASSERT_EQ(Client->TickedWorlds.Num(), 1);

    // The close takes effect on the next Tick. That frame drops every local player, detaches the
    // client from the engine and the context, and requests exit.
    Client->CloseRequested();
    Engine->Tick(0.1f, false);
    EXPECT_EQ(Instance->GetNumLocalPlayers(), 0);
    EXPECT_EQ(Player->ViewportClient, nullptr);
    EXPECT_EQ(Engine->GameViewport, nullptr);
    EXPECT_EQ(Engine->GetWorldContexts()[0]->GameViewport, nullptr);
    EXPECT_TRUE(bRequestingExit);
    EXPECT_EQ(Client->TickedWorlds.Num(), 1) << "nothing else ticks in the frame that finds the viewport gone";
}

// TT_Connecting holds until every local player has a controller, and TT_Paused falls back to
// TT_None. TT_Loading is left as it is.
TEST_F(FGameEngineTest, TransitionShowsConnectingUntilEveryPlayerHasAControllerAndOtherwiseNone) {
    InitEngine();
    Engine->TransitionType = TT_Connecting;
    Engine->Tick(0.1f, false);
    EXPECT_EQ(Engine->TransitionType, TT_Connecting);
    // Only the pointer's presence counts here, and it is reset right after the check.
    Engine->GameInstance->GetFirstLocalPlayer()->PlayerController = reinterpret_cast<APlayerController*>(uintptr_t(0x5000));
    Engine->Tick(0.1f, false);
    EXPECT_EQ(Engine->TransitionType, TT_None);
    Engine->GameInstance->GetFirstLocalPlayer()->PlayerController = nullptr;

    Engine->TransitionType = TT_Paused;
    Engine->Tick(0.1f, false);
    EXPECT_EQ(Engine->TransitionType, TT_None);
    Engine->TransitionType = TT_Loading;
    Engine->Tick(0.1f, false);
    EXPECT_EQ(Engine->TransitionType, TT_Loading);
}

TEST_F(FGameEngineTest, ShutdownWorldsShutsTheGameInstanceOfEveryWorldDown) {
    InitEngine();
    UGameInstance* const Instance = Engine->GameInstance;
    // Each instance initialized for the game engine gets a context of its own on the engine.
    UGameInstance* const Other = NewObject<UGameInstance>(Engine);
    Other->InitForGameEngine();
    // A context without a world is passed over, with its game instance.
    UGameInstance* const Idle = NewObject<UGameInstance>(Engine);
    Idle->InitForGameEngine();
    // The Idle context has no world, so ShutdownWorlds passes over it and its instance keeps the
    // context.
    Idle->GetWorldContext()->SetCurrentWorld(nullptr);

    Engine->ShutdownWorlds();
    EXPECT_EQ(Instance->GetWorldContext(), nullptr);
    EXPECT_EQ(Instance->GetWorld(), nullptr);
    EXPECT_EQ(Other->GetWorldContext(), nullptr);
    EXPECT_NE(Idle->GetWorldContext(), nullptr);
}

TEST_F(FGameEngineTest, RenderingClockAdvancesByTheFrameUnlessPaused) {
    InitEngine();
    const float Before = GRenderingRealtimeClock.GetCurrentTime();
    Engine->Tick(0.25f, false);
    // The clock moves by the frame's delta, so after a 0.25 frame it reads Before + 0.25.
    EXPECT_FLOAT_EQ(GRenderingRealtimeClock.GetCurrentTime() - Before, 0.25f);
    EXPECT_FLOAT_EQ(GRenderingRealtimeClock.GetCurrentDeltaTime(), 0.25f);
    GPauseRenderingRealtimeClock = true;
    Engine->Tick(0.5f, false);
    GPauseRenderingRealtimeClock = false;
    // The paused 0.5 frame added nothing, so the total stays 0.25, not 0.75.
    EXPECT_FLOAT_EQ(GRenderingRealtimeClock.GetCurrentTime() - Before, 0.25f);
}

using FGameEngineDeathTest = FGameEngineTest;

TEST_F(FGameEngineDeathTest, ANegativeDeltaAndAMissingFirstPlayerAreFatal) {
    // The death statement runs in a child process, so setting the static to 0 there leaves the
    // parent's maximum alone. The InitEngine that follows then succeeds.
    EXPECT_DEATH(
        {
            UTickRecordingViewportClient::MaxPlayersOfNewClients = 0;
            InitEngine();
        },
        "Maximum number of players \\(0\\) already created.  Unable to create more.");
    InitEngine();
    // A negative delta is fatal, and it is checked on an engine that initialized normally.
    EXPECT_DEATH(Engine->Tick(-0.1f, false), "Negative delta time!");
}
