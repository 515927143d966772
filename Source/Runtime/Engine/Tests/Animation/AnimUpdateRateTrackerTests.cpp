/*
 * Tests FAnimUpdateRateTracker, which decides for each frame whether an animation updates or
 * skips, how much time it makes up and how skipped frames blend. In trailing mode the frames that
 * update follow the global frame counter, so the helper drives that counter itself and restores it
 * afterwards. Further tests cover how update and evaluation rates are clamped, how they are chosen
 * from visibility and distance, and how look-ahead mode runs the pose ahead of real time and then
 * waits.
 */
#include "Animation/AnimUpdateRateTracker.h"
#include "Misc/CoreGlobals.h"

#include <gtest/gtest.h>

namespace {
// Runs SetTrailingMode once per frame from frame 1 on; returns the AdditionalTime of each frame.
TArray<float> TrailFrames(FAnimUpdateRateTracker& Tracker, int32 UpdateRate, int32 NumFrames, TArray<bool>& OutSkipped) {
    TArray<float> Additional;
    const uint64 SavedFrame = GFrameCounter;
    for (int32 Frame = 1; Frame <= NumFrames; ++Frame) {
        // Each loop step sets the global frame counter to its frame number before the tracker
        // runs.
        GFrameCounter = uint64(Frame);
        Tracker.SetTrailingMode(0.1f, 0, UpdateRate, UpdateRate, true);
        Additional.Add(Tracker.AdditionalTime);
        OutSkipped.Add(Tracker.bSkipUpdate);
    }
    GFrameCounter = SavedFrame;
    return Additional;
}
} // namespace

// At rate 3, frames 3 and 6 update and the others skip. Each update catches up two skipped 0.1 s
// frames, giving 0.2, while the first skipped frame adds 0.
TEST(AnimUpdateRateTracker, TrailingSkipsFramesAndCatchesUpOnTheUpdate) {
    FAnimUpdateRateTracker Tracker;
    TArray<bool> Skipped;
    const TArray<float> Additional = TrailFrames(Tracker, 3, 6, Skipped);
    EXPECT_EQ(Skipped, (TArray<bool>{true, true, false, true, true, false}));
    EXPECT_NEAR(Additional[2], 0.2f, 1e-6f);
    EXPECT_NEAR(Additional[5], 0.2f, 1e-6f);
    EXPECT_EQ(Additional[0], 0.0f);
    EXPECT_EQ(Tracker.TickedPoseOffestTime, 0.0f);
}

TEST(AnimUpdateRateTracker, EvaluationRateIsAMultipleOfTheUpdateRate) {
    struct FCase {
        int32 Update, Evaluation, ExpectedUpdate, ExpectedEvaluation;
    };
    // An update rate of 0 becomes 1. An evaluation rate above the update rate rounds down to a
    // multiple of it (2,5 gives 4; 3,4 gives 3), and one below it becomes 1 (3,2 gives 1).
    const FCase Cases[] = {{3, 4, 3, 3}, {3, 2, 3, 1}, {0, 4, 1, 4}, {2, 5, 2, 4}};
    for (const FCase& Case : Cases) {
        FAnimUpdateRateTracker Tracker;
        Tracker.SetTrailingMode(0.1f, 0, Case.Update, Case.Evaluation, false);
        EXPECT_EQ(Tracker.UpdateRate, Case.ExpectedUpdate);
        EXPECT_EQ(Tracker.EvaluationRate, Case.ExpectedEvaluation) << Case.Update << "/" << Case.Evaluation;
    }
}

TEST(AnimUpdateRateTracker, RatesFollowVisibilityAndDistance) {
    struct FCase {
        bool bRendered;
        float Distance;
        bool bFromEverything;
        EUpdateRateMode::Type Mode;
        int32 Update, Evaluation;
        bool bInterpolate;
    };
    // Off screen the rates are 4 with no interpolation. On screen they go 1, 2, 3 as the distance
    // value falls from 0.5 to 0.3 to 0.1, and the last flag switches to look-ahead.
    const FCase Cases[] = {
        {false, 1.0f, false, EUpdateRateMode::Trailing, 4, 4, false},
        {true, 0.5f, false, EUpdateRateMode::Trailing, 1, 1, true},
        {true, 0.3f, false, EUpdateRateMode::Trailing, 2, 2, true},
        {true, 0.1f, false, EUpdateRateMode::Trailing, 3, 3, true},
        {true, 0.1f, true, EUpdateRateMode::LookAhead, 1, 1, true},
    };
    for (const FCase& Case : Cases) {
        FAnimUpdateRateTracker Tracker;
        Tracker.ChooseUpdateRates(0.1f, Case.bRendered, Case.Distance, false, Case.bFromEverything);
        EXPECT_EQ(Tracker.UpdateMode, Case.Mode) << Case.Distance;
        EXPECT_EQ(Tracker.bInterpolateSkippedFrames, Case.bInterpolate) << Case.Distance;
        if (Case.Mode == EUpdateRateMode::Trailing) {
            EXPECT_EQ(Tracker.UpdateRate, Case.Update) << Case.Distance;
            EXPECT_EQ(Tracker.EvaluationRate, Case.Evaluation) << Case.Distance;
        }
        EXPECT_NE(Tracker.FrameOffset, 0);
    }
}

TEST(AnimUpdateRateTracker, LookAheadRunsAheadThenWaits) {
    FAnimUpdateRateTracker Tracker;
    // A frame longer than the look-ahead advances by exactly the lag.
    Tracker.EnterLookAheadMode(0.2f, 0, 0.1f);
    EXPECT_FLOAT_EQ(Tracker.AdditionalTime, 0.2f);
    EXPECT_FLOAT_EQ(Tracker.TickedPoseOffestTime, 0.0f);
    EXPECT_FALSE(Tracker.bSkipUpdate);
    // A short frame jumps ahead by the look-ahead amount ...
    Tracker.EnterLookAheadMode(0.05f, 0, 0.1f);
    EXPECT_FLOAT_EQ(Tracker.AdditionalTime, 0.1f);
    EXPECT_NEAR(Tracker.TickedPoseOffestTime, 0.05f, 1e-6f);
    // ... and the next one, still ahead, skips and blends a share of the way.
    Tracker.EnterLookAheadMode(0.02f, 0, 0.1f);
    EXPECT_TRUE(Tracker.bSkipUpdate);
    EXPECT_TRUE(Tracker.bSkipEvaluation);
    // The pose is 0.05 ahead after the previous frame, and this 0.02 frame leaves 0.03 of that, so
    // the alpha is 0.02 / 0.05 = 0.4.
    EXPECT_NEAR(Tracker.GetBlendAlpha(), 0.02f / (0.02f + 0.03f), 1e-5f);
    EXPECT_NEAR(Tracker.GetRootMotionAlpha(), Tracker.GetBlendAlpha(), 1e-6f);

    FAnimUpdateRateTracker Trailing;
    Trailing.SetTrailingMode(0.1f, 0, 3, 3, true);
    // Trailing mode gives a root-motion alpha of 1 even though the pose blend alpha is below it.
    EXPECT_FLOAT_EQ(Trailing.GetBlendAlpha(), 0.25f + 1.0f / 6.0f);
    EXPECT_EQ(Trailing.GetRootMotionAlpha(), 1.0f);
}
