// A world's frame tick on real worlds: clocks with dilation and clamp, pause, the frame's order
// (network receive, tick groups, timers, post-update work, network send), what a time-only or
// paused frame leaves out, and garbage collection with actor list compaction.
#include "../Actors/ActorTestWorld.h"

#include "Actors/Actor.h"
#include "HAL/ConsoleManager.h"
#include "Misc/CoreGlobals.h"
#include "HAL/IConsoleManager.h"
#include "Tick/TimerManager.h"
#include "UObject/GarbageCollection.h"
#include "UObject/NativeClass.h"
#include "UObject/WeakObjectPtr.h"
#include "World/Level.h"
#include "World/WorldSettings.h"

#include <string>
#include <vector>

// Notes each tick it receives in a shared journal.
class ATickJournalActor : public AActor {
    DECLARE_OBJECT_CLASS(ATickJournalActor, AActor)
public:
    explicit ATickJournalActor(const FObjectInitializer& Initializer) : AActor(Initializer) {
        // The tests rely on this flag for the actor to receive PerFrameTick at all.
        PrimaryActorTick.bCanEverTick = true;
    }
    // Keeps the last delta, counts ticks and, when a journal is attached, appends the label, so
    // tests can check both timing and order across actors.
    void PerFrameTick(float DeltaSeconds) override {
        LastDelta = DeltaSeconds;
        ++Ticks;
        if (Journal) Journal->push_back(Label);
    }
    // Not owned. Spawn points it at the fixture's Journal, which lives as long as the test.
    std::vector<std::string>* Journal = nullptr;
    std::string Label;
    float LastDelta = 0.0f;
    int32 Ticks = 0;
};
IMPLEMENT_OBJECT_CLASS(ATickJournalActor, u"/Script/EngineTests", CLF_None) {}

// Adds frame stepping and labelled spawning to the actor world fixture; World and Settings come
// from ActorWorldTest.
class WorldTickTest : public ActorWorldTest {
protected:
    // One engine frame of the given kind: the engine loop counts frames before it ticks the worlds.
    void Frame(ELevelTick Type, float Delta) {
        ++GFrameCounter;
        World->Tick(Type, Delta);
    }
    // Each journal actor starts in TG_PrePhysics unless a group is passed, and its label is what
    // appears in Journal.
    ATickJournalActor* Spawn(const char* Label, ETickingGroup Group = TG_PrePhysics) {
        ATickJournalActor* Actor = World->SpawnActor<ATickJournalActor>();
        Actor->Journal = &Journal;
        Actor->Label = Label;
        Actor->PrimaryActorTick.TickGroup = Group;
        return Actor;
    }
    std::vector<std::string> Journal;
};

TEST_F(WorldTickTest, GameTimeIsDilatedAndClampedRealTimeIsNot) {
    struct FCase {
        float Raw;
        float Dilation;
        float ExpectedGame;
    };
    // A raw 1.0 at dilation 1 is expected to give 0.4, a raw 0 gives 0.0005, 0.1 at 0.5 gives
    // 0.05, and 0.2 at 2 gives 0.4. Real and audio time advance by the raw delta in every case.
    for (const FCase& Case : {FCase{1.0f, 1.0f, 0.4f}, FCase{0.0f, 1.0f, 0.0005f}, FCase{0.1f, 0.5f, 0.05f},
                              FCase{0.2f, 2.0f, 0.4f}}) {
        Settings->TimeDilation = Case.Dilation;
        // The world is shared across cases, so its clocks keep accumulating; each case compares
        // differences from values taken just before its frame.
        const float Game = World->GetTimeSeconds(), Real = World->GetRealTimeSeconds(), Audio = World->GetAudioTimeSeconds();
        Frame(LEVELTICK_All, Case.Raw);
        EXPECT_FLOAT_EQ(World->GetDeltaSeconds(), Case.ExpectedGame) << Case.Raw << " x " << Case.Dilation;
        EXPECT_NEAR(World->GetTimeSeconds() - Game, Case.ExpectedGame, 1e-6);
        EXPECT_NEAR(World->GetRealTimeSeconds() - Real, Case.Raw, 1e-6);
        EXPECT_NEAR(World->GetAudioTimeSeconds() - Audio, Case.Raw, 1e-6);
    }
}

TEST_F(WorldTickTest, ActorsGetTheirDilatedDeltaInGroupOrderAroundTimersAndNetwork) {
    ATickJournalActor* Late = Spawn("post-update", TG_PostUpdateWork);
    ATickJournalActor* Early = Spawn("pre-physics", TG_PrePhysics);
    Spawn("post-physics", TG_PostPhysics);
    Early->CustomTimeDilation = 0.5f;
    // Network hooks write their position in the frame into the same journal as the actors' labels.
    World->NetReceiveEvent.AddLambda([this](float) { Journal.push_back("receive"); });
    World->NetSendEvent.AddLambda([this](float) { Journal.push_back("send"); });
    World->NetAfterSendEvent.AddLambda([this] { Journal.push_back("after-send"); });
    FTimerHandle Timer;
    World->GetTimerManager().SetTimer(Timer, FTimerDelegate::CreateLambda([this] { Journal.push_back("timer"); }), 0.05f, false);
    // A timer armed between frames starts counting with the next one.
    Frame(LEVELTICK_All, 0.1f);
    // Drops the first frame's entries, so only a full frame with the timer due is compared.
    Journal.clear();

    Frame(LEVELTICK_All, 0.1f);
    const std::vector<std::string> Expected{"receive", "pre-physics", "post-physics", "timer", "post-update", "send", "after-send"};
    EXPECT_EQ(Journal, Expected);
    // Early's CustomTimeDilation of 0.5 halves the 0.1 world delta to 0.05, while Late, with no
    // custom dilation, gets the full 0.1.
    EXPECT_FLOAT_EQ(Early->LastDelta, 0.05f);
    EXPECT_FLOAT_EQ(Late->LastDelta, 0.1f);
    EXPECT_EQ(World->CurrentTickGroup, TG_PostUpdateWork + 1);
    EXPECT_FALSE(World->bTicking);
}

TEST_F(WorldTickTest, PauseStopsGameTimeAndAllButPauseTolerantTicks) {
    ATickJournalActor* Plain = Spawn("plain");
    ATickJournalActor* Tolerant = Spawn("tolerant");
    Tolerant->PrimaryActorTick.bTickEvenWhenPaused = true;
    int32 TimerRuns = 0;
    FTimerHandle Timer;
    World->GetTimerManager().SetTimer(Timer, FTimerDelegate::CreateLambda([&] { ++TimerRuns; }), 0.01f, true);

    // A pause due later leaves this frame running.
    Settings->Pauser = Settings;
    // With game time advancing 0.1 per frame, both of the next two frames are expected to run
    // fully, and by the third the world reports paused.
    World->PauseNotBeforeSeconds = 0.15f;
    Frame(LEVELTICK_All, 0.1f);
    EXPECT_EQ(Plain->Ticks, 1);
    Frame(LEVELTICK_All, 0.1f);
    EXPECT_EQ(Plain->Ticks, 2);
    const int32 TimerRunsBeforePause = TimerRuns;
    // The 0.01 s repeating timer must have fired before the pause; otherwise an unchanged count
    // after the paused frame would prove nothing.
    EXPECT_GT(TimerRunsBeforePause, 0);
    ASSERT_TRUE(World->IsPaused());
    const float Game = World->GetTimeSeconds(), Real = World->GetRealTimeSeconds(), Audio = World->GetAudioTimeSeconds();
    // In this frame only real time and the bTickEvenWhenPaused tick go on.
    Frame(LEVELTICK_All, 0.1f);
    EXPECT_EQ(World->GetTimeSeconds(), Game);
    EXPECT_EQ(World->GetAudioTimeSeconds(), Audio);
    EXPECT_FLOAT_EQ(World->GetRealTimeSeconds() - Real, 0.1f);
    EXPECT_EQ(Plain->Ticks, 2);
    EXPECT_EQ(Tolerant->Ticks, 3);
    EXPECT_EQ(TimerRuns, TimerRunsBeforePause);
}

TEST_F(WorldTickTest, TimeOnlyAndViewportFramesLeaveActorsAndTimersOut) {
    ATickJournalActor* Actor = Spawn("actor");
    int32 TimerRuns = 0;
    FTimerHandle Timer;
    World->GetTimerManager().SetTimer(Timer, FTimerDelegate::CreateLambda([&] { ++TimerRuns; }), 0.01f, true);
    // A time-only frame advances game time from zero to 0.1 but ticks neither the actor nor the
    // 0.01 s timer.
    Frame(LEVELTICK_TimeOnly, 0.1f);
    EXPECT_EQ(Actor->Ticks, 0);
    EXPECT_EQ(TimerRuns, 0);
    EXPECT_FLOAT_EQ(World->GetTimeSeconds(), 0.1f);

    // Players-only takes effect from the tick after the one that finds it pending; actors that
    // do not ask for viewport ticks then stand still while timers run.
    World->bOnlyPlayersTickPending = true;
    // This frame finds the pending flag: the actor still ticks, and bOnlyPlayersTick is set for
    // the next frame.
    Frame(LEVELTICK_All, 0.1f);
    EXPECT_EQ(Actor->Ticks, 1);
    EXPECT_TRUE(World->bOnlyPlayersTick);
    const int32 TimerRunsBefore = TimerRuns;
    Frame(LEVELTICK_All, 0.1f);
    EXPECT_EQ(Actor->Ticks, 1);
    EXPECT_GT(TimerRuns, TimerRunsBefore);
}

TEST_F(WorldTickTest, DebugStepLetsOneFrameThroughInPlayInEditor) {
    // Debug pause and single-stepping are tried in a play-in-editor world; bDebugPaused alone
    // already makes IsPaused true.
    World->WorldType = EWorldType::PIE;
    World->bDebugPaused = true;
    EXPECT_TRUE(World->IsPaused());
    World->bDebugPaused = false;
    World->bDebugStepOneFrame = true;
    // The step lets this frame run; then the world re-enters debug pause and clears the step
    // request, so a later frame would be paused again.
    Frame(LEVELTICK_All, 0.1f);
    EXPECT_TRUE(World->bDebugPaused);
    EXPECT_FALSE(World->bDebugStepOneFrame);
    EXPECT_TRUE(World->IsPaused());
}

TEST_F(WorldTickTest, RequestedFullPurgeCollectsDestroyedActorsAndCompactsTheLists) {
    ULevel* Level = World->PersistentLevel;
    // Slots 0 and 1 are never compacted away: the doomed actor sits behind them.
    World->SpawnActor<AActor>();
    ATickJournalActor* Doomed = Spawn("doomed");
    Spawn("kept");
    const int32 Before = Level->Actors.Num();
    FWeakObjectPtr Weak(Doomed);
    // The destroyed actor may linger as pending kill until a purge, which the weak pointer check
    // below allows.
    ASSERT_TRUE(Doomed->Destroy());
    Frame(LEVELTICK_All, 0.1f);
    EXPECT_TRUE(Weak.Get() == nullptr || Weak.Get()->IsPendingKill());

    // Passing true requests a full purge, which the next frame carries out and then clears.
    World->RequestGarbageCollection(true);
    EXPECT_TRUE(World->bFullPurgePending);
    Frame(LEVELTICK_All, 0.1f);
    EXPECT_FALSE(World->bFullPurgePending);
    EXPECT_EQ(World->SecondsSincePurge, 0.0f);
    EXPECT_EQ(Weak.Get(), nullptr);
    // One slot fewer: the doomed actor's slot is compacted out, while the two leading slots are
    // kept.
    EXPECT_EQ(Level->Actors.Num(), Before - 1);
    // Doomed was destroyed before any frame and never ticked; kept ticked once in each of the two
    // frames.
    EXPECT_EQ(Journal, (std::vector<std::string>{"kept", "kept"}));
}

TEST_F(WorldTickTest, CollectGarbageEveryFrameAsksForAFullPurgeEachTick) {
    IConsoleVariable* Variable = FConsoleManager::Get().FindConsoleVariable(u"CollectGarbageEveryFrame");
    ASSERT_NE(Variable, nullptr);
    // While the variable is 1, every frame is expected to leave a full purge pending. It is
    // process-wide, so it is set back to 0 before the test ends.
    Variable->Set(u"1", EConsoleSetBy::Code);
    Frame(LEVELTICK_All, 0.1f);
    EXPECT_TRUE(World->bFullPurgePending);
    Frame(LEVELTICK_All, 0.1f);
    EXPECT_TRUE(World->bFullPurgePending);
    Variable->Set(u"0", EConsoleSetBy::Code);
    Frame(LEVELTICK_All, 0.1f);
    EXPECT_FALSE(World->bFullPurgePending);
}

TEST_F(WorldTickTest, CompactionKeepsTheFirstTwoSlotsAndShiftsTheNetRelevantIndex) {
    ULevel* Level = World->PersistentLevel;
    AActor* Kept = World->SpawnActor<AActor>();
    // The list null, null, null, Kept, null keeps slots 0 and 1 and loses the nulls at 2 and 4,
    // leaving three entries with Kept at 2. The net-relevant index moves from 3 to 2 because one
    // removed slot lay before it.
    Level->Actors = {nullptr, nullptr, nullptr, Kept, nullptr};
    Level->iFirstNetRelevantActor = 3;
    World->CompactLevelActorLists();
    EXPECT_EQ(Level->Actors.Num(), 3);
    EXPECT_EQ(Level->Actors[2], Kept);
    EXPECT_EQ(Level->iFirstNetRelevantActor, 2);
}
