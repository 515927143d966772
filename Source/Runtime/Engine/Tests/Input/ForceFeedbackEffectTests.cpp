// Force feedback effects: channels combine by maximum capped at 1, the duration is the latest
// curve end, and an active effect ends after its duration or loops its evaluation time.
#include "Input/ForceFeedbackEffect.h"

#include "../Engine/EngineTestFixture.h"

#include <gtest/gtest.h>

namespace {

// The spec sets which of the two motors a channel drives and gives its curve keys;
// MakeFeedbackEffect keeps the other two motors off.
struct FFeedbackChannelSpec {
    bool bLeftLarge;
    bool bRightSmall;
    TArray<FRichCurveKey> Keys;
};

UForceFeedbackEffect* MakeFeedbackEffect(std::initializer_list<FFeedbackChannelSpec> Channels) {
    EngineTest::StartObjectSystem();
    UForceFeedbackEffect* Effect = NewObject<UForceFeedbackEffect>(GetTransientPackageObject(), UForceFeedbackEffect::StaticClass());
    // A new effect comes with one default channel, so it is dropped to leave exactly the listed
    // channels.
    Effect->ChannelDetails.Reset();
    for (const FFeedbackChannelSpec& Spec : Channels) {
        // AddDefaulted returns the index of the new element, which is used to reach it in place.
        FForceFeedbackChannelDetails& Channel = Effect->ChannelDetails[Effect->ChannelDetails.AddDefaulted()];
        Channel.bAffectsLeftLarge = Spec.bLeftLarge;
        Channel.bAffectsLeftSmall = false;
        Channel.bAffectsRightLarge = false;
        Channel.bAffectsRightSmall = Spec.bRightSmall;
        // Only each key's time and value are copied into the curve.
        for (const FRichCurveKey& Key : Spec.Keys) Channel.Curve.EditorCurveData.AddKey(Key.Time, Key.Value);
    }
    return Effect;
}

} // namespace

TEST(ForceFeedbackEffect, ANewEffectDrivesAllMotorsFromOneEmptyChannel) {
    EngineTest::StartObjectSystem();
    UForceFeedbackEffect* Effect = NewObject<UForceFeedbackEffect>(GetTransientPackageObject(), UForceFeedbackEffect::StaticClass());
    ASSERT_EQ(Effect->ChannelDetails.Num(), 1);
    const FForceFeedbackChannelDetails& Channel = Effect->ChannelDetails[0];
    EXPECT_TRUE(Channel.bAffectsLeftLarge && Channel.bAffectsLeftSmall && Channel.bAffectsRightLarge && Channel.bAffectsRightSmall);
    EXPECT_EQ(Effect->GetDuration(), 0.0f);
}

TEST(ForceFeedbackEffect, ChannelsCombineByMaximumCappedAtOne) {
    struct FCase {
        float First;
        float Second;
        float LeftLarge;
    };
    // Each case gives two channel values and the expected left large value: max(0.3, 0.6) is 0.6;
    // max(0.6, 1.4) is 1.4, capped to 1.0; max(0.6, 0.3) is 0.6 again, so the order of the
    // channels does not matter.
    for (const FCase& Case : {FCase{0.3f, 0.6f, 0.6f}, FCase{0.6f, 1.4f, 1.0f}, FCase{0.6f, 0.3f, 0.6f}}) {
        // The second value differs in each case, so it labels which case failed.
        SCOPED_TRACE(Case.Second);
        UForceFeedbackEffect* Effect = MakeFeedbackEffect({{true, false, {FRichCurveKey(0.0f, Case.First)}},
                                                           {true, true, {FRichCurveKey(0.0f, Case.Second)}}});
        FForceFeedbackMotorValues Values;
        Effect->GetValues(0.0f, Values);
        EXPECT_FLOAT_EQ(Values.LeftLarge, Case.LeftLarge);
        // Only the second channel drives right small, so that motor gets the second value alone,
        // capped at 1.
        EXPECT_FLOAT_EQ(Values.RightSmall, FMath::Min(Case.Second, 1.0f));
        // No channel drives left small, so it stays 0.
        EXPECT_EQ(Values.LeftSmall, 0.0f);
    }
}

TEST(ForceFeedbackEffect, DurationIsTheLatestCurveEnd) {
    UForceFeedbackEffect* Effect = MakeFeedbackEffect({{true, false, {FRichCurveKey(0.0f, 1.0f), FRichCurveKey(0.5f, 0.0f)}},
                                                       {false, true, {FRichCurveKey(0.2f, 1.0f), FRichCurveKey(1.5f, 0.0f)}}});
    // The first curve ends at 0.5 and the second at 1.5; the later end is the duration.
    EXPECT_FLOAT_EQ(Effect->GetDuration(), 1.5f);
    // Cached once known: later curve edits need the cache cleared.
    Effect->ChannelDetails[0].Curve.EditorCurveData.AddKey(3.0f, 0.0f);
    EXPECT_FLOAT_EQ(Effect->GetDuration(), 1.5f);
}

TEST(ForceFeedbackEffect, ActiveEffectsEndOrLoopAfterTheirDuration) {
    // Left large ramps 0 to 1 over one second.
    UForceFeedbackEffect* Ramp = MakeFeedbackEffect({{true, false, {FRichCurveKey(0.0f, 0.0f), FRichCurveKey(1.0f, 1.0f)}}});
    FForceFeedbackMotorValues Values;

    FActiveForceFeedbackEffect Once(Ramp, false, FName());
    // The first half second lands halfway along the ramp, giving 0.5; the second half second lands
    // exactly on its end at 1.0.
    EXPECT_TRUE(Once.Update(0.5f, Values));
    EXPECT_FLOAT_EQ(Values.LeftLarge, 0.5f);
    EXPECT_TRUE(Once.Update(0.5f, Values)) << "exactly at the end still plays";
    EXPECT_FLOAT_EQ(Values.LeftLarge, 1.0f);
    // At 1.01 the play time is past the one-second duration, so the effect reports it has ended.
    EXPECT_FALSE(Once.Update(0.01f, Values));

    FActiveForceFeedbackEffect Looping(Ramp, true, FName());
    // Values is reset before each update so that the value read comes only from that update.
    Values = FForceFeedbackMotorValues();
    // 2.5 s of a one-second loop evaluates the curve at 0.5, while PlayTime keeps the full 2.5.
    EXPECT_TRUE(Looping.Update(2.5f, Values));
    EXPECT_FLOAT_EQ(Values.LeftLarge, 0.5f);
    EXPECT_FLOAT_EQ(Looping.PlayTime, 2.5f);
    Values = FForceFeedbackMotorValues();
    // The total is now 3.0 s, a whole number of loops, and the curve is evaluated at its end, 1.0,
    // not at 0.
    EXPECT_TRUE(Looping.Update(0.5f, Values)) << "a whole number of loops evaluates the end";
    EXPECT_FLOAT_EQ(Values.LeftLarge, 1.0f);

    UForceFeedbackEffect* Empty = MakeFeedbackEffect({{true, false, {}}});
    FActiveForceFeedbackEffect EmptyLoop(Empty, true, FName());
    EXPECT_FALSE(EmptyLoop.Update(0.01f, Values)) << "a loop of no length ends at once";
    // A default-constructed active effect has no effect to play, so it ends at once.
    FActiveForceFeedbackEffect Missing;
    EXPECT_FALSE(Missing.Update(0.01f, Values));
}
