// The frame's time step: fixed steps, the wait a frame-rate cap computes, the test distortions of
// the cap, and the delta limit of a standalone game.
#include "EngineTestFixture.h"

#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/App.h"

using namespace EngineTest;

namespace {
// Sets a console variable for one test and puts the old text back after it.
struct FScopedVariable {
    // Finds the variable by name and keeps its current text in Saved before setting the new value,
    // both through EConsoleSetBy::Console, so the destructor can put the old text back when the
    // enclosing scope ends.
    FScopedVariable(const TCHAR* Name, const TCHAR* Value) : Variable(FConsoleManager::Get().FindConsoleVariable(Name)) {
        Saved = Variable->GetString();
        Variable->Set(Value, EConsoleSetBy::Console);
    }
    // The restore uses the same set-by source as the set, so nested scopes unwind in order: in the
    // MaxFPS test the inner 30 is undone before the outer -5 is applied.
    ~FScopedVariable() { Variable->Set(*Saved, EConsoleSetBy::Console); }
    IConsoleVariable* Variable;
    FString Saved;
};
} // namespace

class FEngineFrameTimeTest : public FEngineTest {
protected:
    // UpdateTimeAndFrameRate and the delta clamp write the global FApp clock, so its three values
    // are saved here and restored in TearDown, which keeps later tests on the process's own times.
    // Smoothing starts off so that ComputeMaxTickRate depends only on what each test turns on.
    void SetUp() override {
        FEngineTest::SetUp();
        SavedTimes[0] = FApp::CurrentTime;
        SavedTimes[1] = FApp::LastTime;
        SavedTimes[2] = FApp::DeltaTime;
        Engine->bSmoothFrameRate = false;
        // The range the shipped engine ini sets.
        Engine->SmoothedFrameRateRange = {FFloatRangeBound::Inclusive(22.0f), FFloatRangeBound::Exclusive(62.0f)};
    }
    void TearDown() override {
        FApp::CurrentTime = SavedTimes[0];
        FApp::LastTime = SavedTimes[1];
        FApp::DeltaTime = SavedTimes[2];
        FEngineTest::TearDown();
    }
    // Indexed 0 for CurrentTime, 1 for LastTime and 2 for DeltaTime, in the same order in SetUp
    // and TearDown.
    double SavedTimes[3];
};

// With fixed stepping, each UpdateTimeAndFrameRate call sets DeltaTime to the step and adds it to
// CurrentTime, whatever real time passed: from 100.0, three calls give 100 + Step, 100 + 2 Step
// and 100 + 3 Step.
TEST_F(FEngineFrameTimeTest, FixedStepsAdvanceByTheSinglePrecisionStepHoweverLongTheFrameTook) {
    Engine->bUseFixedFrameRate = true;
    Engine->FixedFrameRate = 30.0f;
    FApp::CurrentTime = 100.0;
    // The division is done in single precision and only then widened, giving 0.033333335 rather
    // than the double 1/30; the exact comparisons below hold only for this value.
    const double Step = double(1.0f / 30.0f);
    for (int32 Frame = 1; Frame <= 3; ++Frame) {
        // A 20 ms sleep on the second frame leaves its delta unchanged, so elapsed time plays no
        // part while fixed stepping is on.
        if (Frame == 2) FPlatformProcess::Sleep(0.02f);
        Engine->UpdateTimeAndFrameRate();
        EXPECT_EQ(FApp::DeltaTime, Step);
        EXPECT_EQ(FApp::CurrentTime, 100.0 + Step * Frame);
    }
    EXPECT_FLOAT_EQ(float(FApp::DeltaTime), 0.033333335f);
    EXPECT_NE(FApp::DeltaTime, 1.0 / 30.0);
    // LastTime holds the CurrentTime from before the third call.
    EXPECT_EQ(FApp::LastTime, 100.0 + Step * 2);

    // The first real frame measures from the last fixed step, not from before fixed stepping.
    Engine->bUseFixedFrameRate = false;
    FPlatformProcess::Sleep(0.005f);
    Engine->UpdateTimeAndFrameRate();
    // The bounds accept any delta from one step up to half a second beyond it, so the check does
    // not depend on how long the 5 ms sleep really lasted.
    EXPECT_GE(FApp::DeltaTime, Step);
    EXPECT_LT(FApp::DeltaTime, Step + 0.5);
}

TEST(EngineFrameWait, ACapWaitsOutTheRestOfItsFrameSleepingAllButTheLastTwoMilliseconds) {
    struct FCase {
        float Cap, Measured, Wait, Sleep;
    } const Cases[] = {
        {30.0f, 0.010f, 1.0f / 30.0f - 0.010f, 1.0f / 30.0f - 0.010f - 0.002f},
        // 5 ms or less is yielded whole.
        {100.0f, 0.005f, 0.005f, 0.0f},
        {60.0f, 0.020f, 0.0f, 0.0f},
        {0.0f, 0.001f, 0.0f, 0.0f},
        {-5.0f, 0.001f, 0.0f, 0.0f},
    };
    for (const FCase& Case : Cases) {
        const UEngine::FFrameWait Wait = UEngine::ComputeFrameWait(Case.Cap, Case.Measured);
        // The cap is streamed into each failure message to tell the cases apart.
        EXPECT_NEAR(Wait.WaitSeconds, Case.Wait, 1e-6f) << Case.Cap;
        EXPECT_NEAR(Wait.SleepSeconds, Case.Sleep, 1e-6f) << Case.Cap;
    }
    EXPECT_NEAR(UEngine::ComputeFrameWait(30.0f, 0.010f).WaitSeconds, 0.0233333f, 1e-6f);
    EXPECT_NEAR(UEngine::ComputeFrameWait(30.0f, 0.010f).SleepSeconds, 0.0213333f, 1e-6f);
}

// With smoothing on, an average of 0.01 s is 100 fps, which the range's exclusive upper bound
// limits to 62. Passing false as the second argument gives 0. A t.MaxFPS of 30 replaces the
// smoothed rate, while -5 is not positive, so the smoothed 62 comes back.
TEST_F(FEngineFrameTimeTest, MaxFPSReplacesTheSmoothedRateOnlyWhenPositive) {
    Engine->bSmoothFrameRate = true;
    Engine->AverageFrameTime = 0.01f; // 100 fps, limited to below 62 by the upper bound
    EXPECT_FLOAT_EQ(Engine->ComputeMaxTickRate(0.01f, true), 62.0f);
    EXPECT_FLOAT_EQ(Engine->ComputeMaxTickRate(0.01f, false), 0.0f);
    {
        FScopedVariable MaxFPS(u"t.MaxFPS", u"30");
        EXPECT_FLOAT_EQ(Engine->ComputeMaxTickRate(0.01f, true), 30.0f);
    }
    FScopedVariable MaxFPS(u"t.MaxFPS", u"-5");
    EXPECT_FLOAT_EQ(Engine->ComputeMaxTickRate(0.01f, true), 62.0f);
}

// With t.UnsteadyFPS set, each call moves the rate by at most 5 from the previous one and keeps it
// within 8 to 32; over 500 calls it leaves 30 at least once, so the MaxFPS of 30 does not pin it.
TEST_F(FEngineFrameTimeTest, UnsteadyFPSWalksWithinItsRangeAndOverridesMaxFPS) {
    FScopedVariable MaxFPS(u"t.MaxFPS", u"30");
    FScopedVariable Unsteady(u"t.UnsteadyFPS", u"1");
    float Previous = 20.0f;
    bool bMoved = false;
    for (int32 Frame = 0; Frame < 500; ++Frame) {
        const float Rate = Engine->ComputeMaxTickRate(0.016f, true);
        EXPECT_GE(Rate, 8.0f);
        EXPECT_LE(Rate, 32.0f);
        EXPECT_LE(std::abs(Rate - Previous), 5.0f + 1e-4f);
        if (Frame == 0) {
            // Previous starts at 20, so the step bound alone already limits the first rate to 15
            // through 25; this states that range outright.
            EXPECT_GE(Rate, 15.0f);
            EXPECT_LE(Rate, 25.0f);
        }
        bMoved = bMoved || Rate != 30.0f;
        Previous = Rate;
    }
    EXPECT_TRUE(bMoved);
}

// ResetFrameTimeAverage starts the average at 0.01 s. A 5 s frame enters as 0.2 s and moves the
// average by a three-hundredth of the gap: 0.01 + 0.19 / 300 ≈ 0.010633. With false as the second
// argument the same frame leaves the average as it was.
TEST_F(FEngineFrameTimeTest, SmoothingAveragesAboutThreeHundredFramesCountingLongFramesAsAFifthOfASecond) {
    Engine->bSmoothFrameRate = true;
    Engine->ResetFrameTimeAverage();
    EXPECT_FLOAT_EQ(Engine->AverageFrameTime, 0.01f);
    Engine->UpdateFrameTimeAverage(5.0f, true);
    EXPECT_FLOAT_EQ(Engine->AverageFrameTime, 0.01f + (0.2f - 0.01f) * 0.0033333334f);
    Engine->UpdateFrameTimeAverage(5.0f, false);
    EXPECT_FLOAT_EQ(Engine->AverageFrameTime, 0.01f + (0.2f - 0.01f) * 0.0033333334f);
}

// The first setup has a remote player, and its 0.5 s delta is kept. Setting the authority game
// mode's NumPlayers to 1 makes that context count as standalone, and the delta drops to
// MaxDeltaTime, widened from float, hence double(0.1f). A MaxDeltaTime of 0 turns the clamp off.
TEST_F(FEngineFrameTimeTest, MaxDeltaTimeClampsOnlyAStandaloneGame) {
    Engine->MaxDeltaTime = 0.1f;
    const FGameSetup Remote = MakeGame(EWorldType::Game, 1, 2);
    AddContext(EWorldType::Game, Remote);
    FApp::DeltaTime = 0.5;
    Engine->ClampDeltaTimeOfStandaloneGame();
    EXPECT_EQ(FApp::DeltaTime, 0.5) << "a remote player keeps the real delta";

    // Every player local: the first game context with a game instance decides.
    Remote.World->AuthorityGameMode->NumPlayers = 1;
    Engine->ClampDeltaTimeOfStandaloneGame();
    EXPECT_EQ(FApp::DeltaTime, double(0.1f));

    FApp::DeltaTime = 0.5;
    Engine->MaxDeltaTime = 0.0f;
    Engine->ClampDeltaTimeOfStandaloneGame();
    EXPECT_EQ(FApp::DeltaTime, 0.5);
}

// Neither a PIE context nor a game context whose world was set without a game instance decides the
// clamp, so the 0.5 s delta stays.
TEST_F(FEngineFrameTimeTest, MaxDeltaTimeIgnoresContextsThatAreNotAGameWithAGameInstance) {
    Engine->MaxDeltaTime = 0.1f;
    const FGameSetup Editor = MakeGame(EWorldType::PIE, 1, 1);
    AddContext(EWorldType::PIE, Editor);
    FWorldContext& NoInstance = Engine->AddWorldContext(EWorldType::Game);
    NoInstance.SetCurrentWorld(MakeGame(EWorldType::Game, 0, 0).World);
    FApp::DeltaTime = 0.5;
    Engine->ClampDeltaTimeOfStandaloneGame();
    EXPECT_EQ(FApp::DeltaTime, 0.5);

    // A game without an authority game mode (a client) is not clamped either.
    const FGameSetup Client = MakeGame(EWorldType::Game, 1);
    AddContext(EWorldType::Game, Client);
    Engine->ClampDeltaTimeOfStandaloneGame();
    EXPECT_EQ(FApp::DeltaTime, 0.5);
}
