/*
 * Implements the rich float curve, whose keys carry interpolation, tangent and weight modes. A
 * binary search finds the segment holding a time, which is then evaluated as constant, linear or
 * cubic Bezier. AddKey keeps keys sorted by time, can unwind rotations, and records handles
 * through the indexed-curve base. Value ranges add cubic overshoot found by sampling each cubic
 * segment and refining wherever the slope changes sign. Keys serialize in a compact native form
 * from a set package version onward; for older archives Serialize returns false without reading.
 */
#include "Curves/RichCurve.h"

#include "Math/MathUtility.h"
#include "Registrations/EngineEnums.h"
#include "Serialization/Archive.h"
#include "UObject/ArrayProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/StructProperty.h"

// Each enum is found by name among the engine's registered enums.
UEnum* TNativeEnumOf<ERichCurveInterpMode>::Get() { return FindEngineEnum(TEXT("ERichCurveInterpMode")); }
UEnum* TNativeEnumOf<ERichCurveTangentMode>::Get() { return FindEngineEnum(TEXT("ERichCurveTangentMode")); }
UEnum* TNativeEnumOf<ERichCurveTangentWeightMode>::Get() { return FindEngineEnum(TEXT("ERichCurveTangentWeightMode")); }

IMPLEMENT_SCRIPT_STRUCT(FRichCurveKey, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"InterpMode", &FRichCurveKey::InterpMode, CPF_Edit);
    Builder.Property(u"TangentMode", &FRichCurveKey::TangentMode, CPF_Edit);
    Builder.Property(u"TangentWeightMode", &FRichCurveKey::TangentWeightMode, CPF_Edit);
    Builder.Property(u"Time", &FRichCurveKey::Time, CPF_Edit);
    Builder.Property(u"Value", &FRichCurveKey::Value, CPF_Edit);
    Builder.Property(u"ArriveTangent", &FRichCurveKey::ArriveTangent, CPF_Edit);
    Builder.Property(u"ArriveTangentWeight", &FRichCurveKey::ArriveTangentWeight, CPF_Edit);
    Builder.Property(u"LeaveTangent", &FRichCurveKey::LeaveTangent, CPF_Edit);
    Builder.Property(u"LeaveTangentWeight", &FRichCurveKey::LeaveTangentWeight, CPF_Edit);
}

IMPLEMENT_SCRIPT_STRUCT_DERIVED(FRichCurve, u"/Script/Engine", SF_NoFlags, FIndexedCurve) {
    Builder.Property(u"Keys", &FRichCurve::Keys, CPF_Edit);
}

namespace RichCurveDetail {
// The package file version from which keys are stored in their compact native form.
constexpr int32 GCompactRichCurveKeyVersion = 366;
// One third as the float the Bezier control points are placed with.
constexpr float GOneThird = 0.33333334f;
// Keys closer than this in time are the same key for SetOrAddKey.
constexpr float GSameKeyTimeTolerance = 1.e-8f;
// Beyond this many degrees apart, whole turns are taken off in one step before the turn-by-turn
// walk: subtracting 360 at a time would take millions of steps (or never end for values whose
// spacing exceeds 360).
constexpr float GLargeUnwindSpan = 360.0f * 1024.0f;

float Lerp(float A, float B, float Alpha) { return A + Alpha * (B - A); }

// Three levels of lerps give the cubic Bezier point at Alpha. For example, points (0, 1, 1, 1) at
// Alpha 0.5 give 0.875.
float BezierInterp(float P0, float P1, float P2, float P3, float Alpha) {
    const float P01 = Lerp(P0, P1, Alpha);
    const float P12 = Lerp(P1, P2, Alpha);
    const float P23 = Lerp(P2, P3, Alpha);
    const float P012 = Lerp(P01, P12, Alpha);
    const float P123 = Lerp(P12, P23, Alpha);
    return Lerp(P012, P123, Alpha);
}

// Moves Value by whole turns until it lies within 180 degrees of Previous.
float UnwindTowards(float Value, float Previous) {
    const float Delta = Value - Previous;
    // An infinite or NaN difference is returned unchanged, since the loops below could never bring
    // it within range.
    if (!FMath::IsFinite(Delta)) return Value;
    // For example, Value 1e6 and Previous 0: truncation removes 2777 turns (999720), leaving 280,
    // and the loop below then gives -80.
    if (FMath::Abs(Delta) > GLargeUnwindSpan) Value -= 360.0f * FMath::TruncToFloat(Delta / 360.0f);
    while (Value - Previous > 180.0f) {
        const float Next = Value - 360.0f;
        // Once 360 is below the float spacing at Value, subtracting it changes nothing, and this
        // break ends the loop.
        if (Next == Value) break;
        Value = Next;
    }
    while (Value - Previous < -180.0f) {
        const float Next = Value + 360.0f;
        if (Next == Value) break;
        Value = Next;
    }
    return Value;
}

} // namespace RichCurveDetail

bool FRichCurveKey::operator==(const FRichCurveKey& Other) const {
    if (Time != Other.Time || Value != Other.Value || InterpMode != Other.InterpMode || TangentMode != Other.TangentMode ||
        TangentWeightMode != Other.TangentWeightMode) {
        return false;
    }
    // Tangents are compared only for cubic keys, and the tangent weights are never compared.
    return InterpMode != RCIM_Cubic || (ArriveTangent == Other.ArriveTangent && LeaveTangent == Other.LeaveTangent);
}

bool FRichCurveKey::Serialize(FArchive& Ar) {
    // Older archives get false with nothing read.
    if (Ar.GetPackageFileVersion() < RichCurveDetail::GCompactRichCurveKeyVersion) return false;
    uint8 Modes[3] = {uint8(InterpMode), uint8(TangentMode), uint8(TangentWeightMode)};
    // The modes are stored as single bytes.
    Ar << Modes[0] << Modes[1] << Modes[2];
    // The field order is fixed, and saving and loading must use the same order.
    Ar << Time << Value << ArriveTangent << ArriveTangentWeight << LeaveTangent << LeaveTangentWeight;
    if (Ar.IsLoading()) {
        InterpMode = ERichCurveInterpMode(Modes[0]);
        TangentMode = ERichCurveTangentMode(Modes[1]);
        TangentWeightMode = ERichCurveTangentWeightMode(Modes[2]);
    }
    return true;
}

float FRichCurve::Eval(float InTime, float InDefaultValue) const {
    const int32 NumKeys = Keys.Num();
    if (NumKeys == 0) return InDefaultValue;
    // A single key, or a time at or before the first key, gives the first key's value. Times at or
    // after the last key give its value, with no extrapolation.
    if (NumKeys < 2 || InTime <= Keys[0].Time) return Keys[0].Value;
    if (InTime >= Keys[NumKeys - 1].Time) return Keys[NumKeys - 1].Value;

    // The first key at or after InTime among keys 1 .. NumKeys - 1.
    int32 First = 1;
    // The last key is already excluded by the check above, so keys 1 .. NumKeys-2 are searched; if
    // none is at or after InTime, First ends at NumKeys-1. For example, times 0, 1, 2, 3 with
    // InTime 1.5 give First 2, the segment between keys 1 and 2.
    int32 Count = NumKeys - 2;
    while (Count > 0) {
        const int32 Step = Count / 2;
        const int32 Middle = First + Step;
        if (InTime > Keys[Middle].Time) {
            First = Middle + 1;
            Count -= Step + 1;
        } else {
            Count = Step;
        }
    }

    const FRichCurveKey& Key0 = Keys[First - 1];
    const FRichCurveKey& Key1 = Keys[First];
    const float Span = Key1.Time - Key0.Time;
    // A zero or negative span between keys sharing a time gives the left key's value. The negated
    // test also catches a NaN span.
    if (!(Span > 0.0f)) return Key0.Value;
    // The left key's mode governs the segment, and every mode other than constant and linear is
    // evaluated as cubic.
    switch (Key0.InterpMode) {
    case RCIM_Constant:
        return Key0.Value;
    case RCIM_Linear:
        return Key0.Value + (Key1.Value - Key0.Value) * ((InTime - Key0.Time) / Span);
    default: {
        const float Alpha = (InTime - Key0.Time) / Span;
        const float P0 = Key0.Value;
        const float P3 = Key1.Value;
        // Tangents are slopes per unit of time, so a third of the span turns them into control
        // points. For example, keys (0,0) with leave tangent 3 and (1,1) with arrive tangent 0
        // give P1 = 1 and P2 = 1, and 0.875 at time 0.5. Tangent weights play no part here.
        const float P1 = P0 + Span * Key0.LeaveTangent * RichCurveDetail::GOneThird;
        const float P2 = P3 - Span * Key1.ArriveTangent * RichCurveDetail::GOneThird;
        return RichCurveDetail::BezierInterp(P0, P1, P2, P3, Alpha);
    }
    }
}

FKeyHandle FRichCurve::AddKey(float InTime, float InValue, bool bUnwindRotation, FKeyHandle NewHandle) {
    int32 Index = 0;
    while (Index < Keys.Num() && Keys[Index].Time < InTime) ++Index;
    Keys.Insert(FRichCurveKey(InTime, InValue), Index);
    // The new value is unwound against the preceding key, so a key inserted first is never
    // unwound. For example, previous 170 and new -170 store 190.
    if (bUnwindRotation && Index > 0) Keys[Index].Value = RichCurveDetail::UnwindTowards(InValue, Keys[Index - 1].Value);
    return RecordInsertedKey(Index, NewHandle);
}

FKeyHandle FRichCurve::SetOrAddKey(float InTime, float InValue) {
    for (int32 Index = 0; Index < Keys.Num(); ++Index) {
        FRichCurveKey& Key = Keys[Index];
        if (Key.Time > InTime) break;
        // A key within the tolerance of InTime is updated in place and keeps its handle.
        if (FMath::Abs(Key.Time - InTime) < RichCurveDetail::GSameKeyTimeTolerance) {
            Key.Value = InValue;
            return HandleForIndex(Index);
        }
    }
    // Keys added here are never rotation-unwound.
    return AddKey(InTime, InValue, false, FKeyHandle());
}

void FRichCurve::GetTimeRange(float& MinTime, float& MaxTime) const {
    if (Keys.Num() == 0) {
        MinTime = MaxTime = 0.0f;
        return;
    }
    // The first and last keys give the range because keys are kept sorted.
    MinTime = Keys[0].Time;
    MaxTime = Keys.Last().Time;
}

void FRichCurve::GetValueRange(float& MinValue, float& MaxValue) const {
    if (Keys.Num() == 0) {
        MinValue = MaxValue = 0.0f;
        return;
    }
    MinValue = MaxValue = Keys[0].Value;
    for (const FRichCurveKey& Key : Keys) {
        MinValue = FMath::Min(MinValue, Key.Value);
        MaxValue = FMath::Max(MaxValue, Key.Value);
    }
    // Only cubic segments can pass beyond their key values. Each one is sampled in steps of a
    // fifth of its span, with up to three levels of refinement.
    for (int32 Index = 0; Index + 1 < Keys.Num(); ++Index) {
        const FRichCurveKey& Key = Keys[Index];
        if (Key.InterpMode != RCIM_Cubic) continue;
        const float EndTime = Keys[Index + 1].Time;
        ScanSegmentExtremes(Key.Time, EndTime, Key.Value, (EndTime - Key.Time) * 0.2f, 0, 3, MaxValue, MinValue);
    }
}

void FRichCurve::ScanSegmentExtremes(float StartTime, float EndTime, float StartValue, float Step, int32 Depth,
                                     int32 MaxDepth, float& MaxValue, float& MinValue) const {
    // Recursion stops at MaxDepth, so with 3 the scan runs at depths 0, 1 and 2.
    if (Depth >= MaxDepth) return;
    // The slope entering the segment is estimated from a sample one step earlier. Before the first
    // key Eval clamps, giving a zero slope, so the first nonzero slope counts as a sign change.
    float PreviousSlope = StartValue - Eval(StartTime - Step, 0.0f);
    float PreviousValue = StartValue;
    // Times are StartTime + k * Step rather than a running sum, so a step too small to move a
    // large time still ends the walk.
    for (int32 Sample = 1;; ++Sample) {
        const float Time = StartTime + float(Sample) * Step;
        // Sampling continues while the time is below EndTime plus one step, so the last sample
        // lands at or past EndTime. A NaN step also ends the walk.
        if (!(Time < EndTime + Step)) break;
        const float Value = Eval(Time, 0.0f);
        MaxValue = FMath::Max(MaxValue, Value);
        MinValue = FMath::Min(MinValue, Value);
        const float Slope = Value - PreviousValue;
        // A change of sign marks an extreme near the last samples. The two steps before Time are
        // rescanned at 0.4 of the step: with step 0.2, the rescan runs from Time - 0.4 to Time in
        // steps of 0.08.
        if (FMath::Sign(Slope) != FMath::Sign(PreviousSlope)) {
            const float RefineStart = Time - 2.0f * Step;
            ScanSegmentExtremes(RefineStart, Time, Eval(RefineStart, 0.0f), Step * 0.4f, Depth + 1, MaxDepth, MaxValue,
                                MinValue);
        }
        PreviousSlope = Slope;
        PreviousValue = Value;
    }
}

void FRichCurve::ResetKeys() {
    Keys.Empty();
    // Handles are cleared together with the keys, so no handle survives pointing at an index that
    // no longer exists.
    KeyHandlesToIndices.Empty();
}

void FRichCurve::ShiftKeys(float DeltaTime) {
    for (FRichCurveKey& Key : Keys) Key.Time += DeltaTime;
}

void FRichCurve::ScaleKeys(float OriginTime, float Factor) {
    // Times are scaled about OriginTime. For example, origin 1 and factor 0.5 move a key at 3 to
    // 2.
    for (FRichCurveKey& Key : Keys) Key.Time = (Key.Time - OriginTime) * Factor + OriginTime;
}
