// The actor's tick and life span in a ticking world: the life span destroys on time and can be
// cleared, only authority starts it, prerequisites order ticks, dilation scales the delta, and an
// auto-destroying actor with nothing busy goes on its next tick.
#include "ActorTestWorld.h"

#include "UObject/NativeClass.h"

#include <string>
#include <vector>

// It can tick. Each tick records its delta and appends its label to a shared journal after the
// base tick runs, so tests can read the tick order and the delta.
class ATickOrderActor : public AActor {
    DECLARE_OBJECT_CLASS(ATickOrderActor, AActor)
public:
    explicit ATickOrderActor(const FObjectInitializer& Initializer) : AActor(Initializer) { PrimaryActorTick.bCanEverTick = true; }
    void PerFrameTick(float DeltaSeconds) override {
        AActor::PerFrameTick(DeltaSeconds);
        LastDelta = DeltaSeconds;
        if (Journal) Journal->push_back(Label);
    }
    std::vector<std::string>* Journal = nullptr;
    std::string Label;
    float LastDelta = 0.0f;
};
IMPLEMENT_OBJECT_CLASS(ATickOrderActor, u"/Script/EngineTests", CLF_None) {}

namespace {

using ActorTickTest = ActorWorldTest;

} // namespace

TEST_F(ActorTickTest, LifeSpanDestroysTheActorWhenItRunsOut) {
    AActor* Actor = World->SpawnActor<AActor>();
    Actor->SetLifeSpan(0.25f);
    EXPECT_NEAR(Actor->GetLifeSpan(), 0.25f, 1e-6f);

    // The timer counts from the first frame's clock (0.1), so it is due at 0.35.
    for (int32 Index = 0; Index < 3; ++Index) Frame(0.1f);
    EXPECT_FALSE(Actor->IsPendingKillPending());
    EXPECT_NEAR(Actor->GetLifeSpan(), 0.05f, 1e-5f);
    Frame(0.1f);
    EXPECT_TRUE(Actor->IsPendingKillPending());
}

TEST_F(ActorTickTest, LifeSpanStartsWithPlayAndZeroClearsIt) {
    AActor* Actor = World->SpawnActor<AActor>();
    Actor->InitialLifeSpan = 2.0f;
    // BeginPlay arms the timer from InitialLifeSpan.
    Actor->BeginPlay();
    EXPECT_NEAR(Actor->GetLifeSpan(), 2.0f, 1e-6f);

    // Zero clears both InitialLifeSpan and the timer, and GetLifeSpan reports -1 when no timer
    // runs. Thirty frames of 0.1, three seconds, pass the old 2.0 span without destroying the
    // actor.
    Actor->SetLifeSpan(0.0f);
    EXPECT_EQ(Actor->InitialLifeSpan, 0.0f);
    EXPECT_EQ(Actor->GetLifeSpan(), -1.0f);
    for (int32 Index = 0; Index < 30; ++Index) Frame(0.1f);
    EXPECT_FALSE(Actor->IsPendingKillPending());
}

TEST_F(ActorTickTest, OnlyTheAuthorityOrATornOffCopyArmsTheLifeSpan) {
    AActor* Proxy = World->SpawnActor<AActor>();
    // A simulated proxy stores the span but arms no timer.
    Proxy->Role = ROLE_SimulatedProxy;
    Proxy->SetLifeSpan(1.0f);
    EXPECT_EQ(Proxy->InitialLifeSpan, 1.0f);
    EXPECT_EQ(Proxy->GetLifeSpan(), -1.0f);

    // Once torn off, the same call does arm the timer.
    Proxy->bTearOff = true;
    Proxy->SetLifeSpan(1.0f);
    EXPECT_NEAR(Proxy->GetLifeSpan(), 1.0f, 1e-6f);
}

TEST_F(ActorTickTest, APrerequisiteTicksFirstAndNonTickingActorsAreIgnored) {
    std::vector<std::string> Journal;
    ATickOrderActor* Dependent = World->SpawnActor<ATickOrderActor>();
    ATickOrderActor* First = World->SpawnActor<ATickOrderActor>();
    Dependent->Journal = First->Journal = &Journal;
    Dependent->Label = "dependent";
    First->Label = "first";

    // Dependent is spawned first, but the prerequisite makes First tick before it.
    Dependent->AddTickPrerequisiteActor(First);
    Frame();
    EXPECT_EQ(Journal, (std::vector<std::string>{"first", "dependent"}));

    AActor* Still = World->SpawnActor<AActor>();
    // Still can never tick, so it is ignored on both sides, and the null actor is ignored too.
    // Dependent keeps only First as a prerequisite.
    Dependent->AddTickPrerequisiteActor(Still);
    Dependent->AddTickPrerequisiteActor(nullptr);
    Still->AddTickPrerequisiteActor(First);
    EXPECT_EQ(Dependent->PrimaryActorTick.GetPrerequisites().Num(), 1);
    EXPECT_EQ(Still->PrimaryActorTick.GetPrerequisites().Num(), 0);

    Dependent->RemoveTickPrerequisiteActor(First);
    // Removing Still, which was never added, has no effect and raises no error.
    Dependent->RemoveTickPrerequisiteActor(Still);
    EXPECT_EQ(Dependent->PrimaryActorTick.GetPrerequisites().Num(), 0);
}

TEST_F(ActorTickTest, DilationScalesTheDeltaAndMultipliesWithTheWorlds) {
    ATickOrderActor* Actor = World->SpawnActor<ATickOrderActor>();
    Actor->CustomTimeDilation = 0.5f;
    Frame(0.1f);
    // The world delta 0.1 times the custom 0.5 gives 0.05.
    EXPECT_FLOAT_EQ(Actor->LastDelta, 0.05f);

    Settings->TimeDilation = 2.0f;
    // World 2.0 times custom 0.5 gives 1.0.
    EXPECT_FLOAT_EQ(Actor->GetActorTimeDilation(), 1.0f);
}

TEST_F(ActorTickTest, TickEnablingNeedsAnActorThatCanTick) {
    AActor* Still = World->SpawnActor<AActor>();
    const bool bInitial = Still->IsActorTickEnabled();
    // An actor that can never tick ignores the request either way.
    Still->SetActorTickEnabled(!bInitial);
    EXPECT_EQ(Still->IsActorTickEnabled(), bInitial);

    ATickOrderActor* Ticking = World->SpawnActor<ATickOrderActor>();
    Ticking->SetActorTickEnabled(false);
    Frame();
    // A disabled ticking actor never ran its tick, so LastDelta keeps its initial 0.
    EXPECT_EQ(Ticking->LastDelta, 0.0f);
}

TEST_F(ActorTickTest, AnAutoDestroyingActorWithNothingBusyGoesOnItsNextTick) {
    ATickOrderActor* Actor = World->SpawnActor<ATickOrderActor>();
    // No timers or components keep it busy, so the first frame marks it pending kill.
    Actor->bAutoDestroyWhenFinished = true;
    EXPECT_FALSE(Actor->IsPendingKillPending());
    Frame();
    EXPECT_TRUE(Actor->IsPendingKillPending());
}
