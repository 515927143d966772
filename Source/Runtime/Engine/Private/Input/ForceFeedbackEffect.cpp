/*
 * Registers reflection data for the force feedback effect and its two structs, and turns a set of
 * curve channels into motor intensities. GetDuration caches the latest end time of any channel
 * curve in Duration, and a value below UncomputedDuration counts as not yet computed.
 * FActiveForceFeedbackEffect::Update advances PlayTime, wraps it for looping effects and asks the
 * effect to raise the caller's four motor values. Update returns false when the effect is missing
 * or has finished. Motor values are only ever raised, so several active effects applied to one set
 * of values leave the strongest value on each motor.
 */
#include "Input/ForceFeedbackEffect.h"

#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"

#include <cmath>

IMPLEMENT_OBJECT_CLASS_EX(UForceFeedbackEffect, u"/Script/Engine", CLF_None, CASTCLASS_None, u"Engine") {
    Builder.Property(u"ChannelDetails", &UForceFeedbackEffect::ChannelDetails);
    Builder.Property(u"Duration", &UForceFeedbackEffect::Duration);
}

IMPLEMENT_SCRIPT_STRUCT(FForceFeedbackChannelDetails, u"/Script/Engine", 0) {
    Builder.Property(u"bAffectsLeftLarge", FW_BIT_FIELD(FForceFeedbackChannelDetails, bAffectsLeftLarge));
    Builder.Property(u"bAffectsLeftSmall", FW_BIT_FIELD(FForceFeedbackChannelDetails, bAffectsLeftSmall));
    Builder.Property(u"bAffectsRightLarge", FW_BIT_FIELD(FForceFeedbackChannelDetails, bAffectsRightLarge));
    Builder.Property(u"bAffectsRightSmall", FW_BIT_FIELD(FForceFeedbackChannelDetails, bAffectsRightSmall));
    Builder.Property(u"Curve", &FForceFeedbackChannelDetails::Curve);
}

IMPLEMENT_SCRIPT_STRUCT(FActiveForceFeedbackEffect, u"/Script/Engine", 0) {
    Builder.Property(u"ForceFeedbackEffect", &FActiveForceFeedbackEffect::ForceFeedbackEffect);
    Builder.Property(u"Tag", &FActiveForceFeedbackEffect::Tag);
    Builder.Property(u"bLooping", &FActiveForceFeedbackEffect::bLooping);
    Builder.Property(u"PlayTime", &FActiveForceFeedbackEffect::PlayTime);
}

namespace {

// Below this a cached duration counts as not computed yet.
constexpr float UncomputedDuration = 1e-8f;

void RaiseMotor(float& Motor, float Value) {
    if (Motor <= Value) Motor = Value >= 1.0f ? 1.0f : Value;
}

} // namespace

UForceFeedbackEffect::UForceFeedbackEffect(const FObjectInitializer& Initializer) : UObject(Initializer) {
    // Each new effect starts with one default channel.
    ChannelDetails.AddDefaulted();
}

float UForceFeedbackEffect::GetDuration() {
    if (Duration >= UncomputedDuration) return Duration;
    // Reset before the maximum search. An effect with no channels, or whose curves all end at 0,
    // keeps 0, which stays under the threshold, so it is recomputed on every call.
    Duration = 0.0f;
    for (const FForceFeedbackChannelDetails& Channel : ChannelDetails) {
        float MinTime = 0.0f;
        float MaxTime = 0.0f;
        // Only the end of each curve's time range counts toward the duration; its start is
        // ignored.
        Channel.Curve.GetRichCurve()->GetTimeRange(MinTime, MaxTime);
        if (MaxTime > Duration) Duration = MaxTime;
    }
    return Duration;
}

void UForceFeedbackEffect::GetValues(float Time, FForceFeedbackMotorValues& Values) const {
    for (const FForceFeedbackChannelDetails& Channel : ChannelDetails) {
        // One curve value drives every motor flagged on this channel. 0 is the value used when the
        // curve has nothing to evaluate.
        const float Value = Channel.Curve.GetRichCurve()->Eval(Time, 0.0f);
        if (Channel.bAffectsLeftLarge) RaiseMotor(Values.LeftLarge, Value);
        if (Channel.bAffectsLeftSmall) RaiseMotor(Values.LeftSmall, Value);
        if (Channel.bAffectsRightLarge) RaiseMotor(Values.RightLarge, Value);
        if (Channel.bAffectsRightSmall) RaiseMotor(Values.RightSmall, Value);
    }
}

bool FActiveForceFeedbackEffect::Update(float DeltaTime, FForceFeedbackMotorValues& Values) {
    if (!ForceFeedbackEffect) return false;
    const float EffectDuration = ForceFeedbackEffect->GetDuration();
    PlayTime += DeltaTime;
    float EvalTime = PlayTime;
    if (EvalTime > EffectDuration) {
        // A non-looping effect ends once play time passes its duration. A zero-length effect also
        // ends here, because it has no period to wrap by.
        if (!bLooping || EffectDuration == 0.0f) return false;
        // Into (0, Duration]: a whole number of loops evaluates the curve's end, not its start.
        // One remainder instead of repeated subtraction, which a long play of a very short
        // effect would turn into millions of steps.
        EvalTime = std::fmod(EvalTime, EffectDuration);
        // With duration 2, a play time of 4 gives a remainder of 0 and is evaluated at 2, while a
        // play time of 5 is evaluated at 1.
        if (EvalTime <= 0.0f) EvalTime = EffectDuration;
    }
    ForceFeedbackEffect->GetValues(EvalTime, Values);
    return true;
}
