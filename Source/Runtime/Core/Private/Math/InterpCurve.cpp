/*
 * Keyed curves of floats and vectors: AddPoint keeps Points sorted by InVal, and evaluation
 * binary-searches for the segment holding the input, then applies the starting key's mode. A
 * constant key holds its value, a linear key blends straight, and any other mode follows a cubic
 * Hermite through both values and tangents. Inputs outside the keys clamp to the end keys.
 * AutoSetTangents writes the tangents that the Hermite path and EvalSlope read, so those tangents
 * reflect only the keys present when it last ran.
 */
#include "Math/InterpCurve.h"

#include "Math/MathUtility.h"

namespace InterpCurveDetail {

// The linear scan stops at the first key not below the new one, so equal keys keep their insertion
// order: inserting 1 into keys 0, 1, 2 lands at index 2, after the existing 1. Returns the new
// point's index.
template <typename PointType>
int32 InsertSorted(TArray<PointType>& Points, const PointType& Point) {
    int32 Index = 0;
    while (Index < Points.Num() && Points[Index].InVal < Point.InVal) ++Index;
    Points.Insert(Point, Index);
    return Index;
}

// Where InVal falls: before the first key, after (or at) the last key, or inside segment Lo.
enum class ESegmentPlace { BeforeFirst, AfterLast, Inside };

// Needs at least one point. The search keeps Points[Lo].InVal <= InVal < Points[Hi].InVal, with Hi
// = Num standing past the end, so Lo ends as the last key not above InVal. For keys 0, 1, 2 and
// InVal 1.5, Mid 1 moves Lo to 1, Mid 2 moves Hi to 2, and segment 1 is returned.
template <typename PointType>
ESegmentPlace FindSegment(const TArray<PointType>& Points, float InVal, int32& OutLo) {
    const int32 Num = Points.Num();
    // Written as a negated test so a NaN input lands before the first key.
    if (!(InVal >= Points[0].InVal)) return ESegmentPlace::BeforeFirst;
    if (InVal > Points[Num - 1].InVal) return ESegmentPlace::AfterLast;
    int32 Lo = 0;
    int32 Hi = Num;
    while (Hi - Lo > 1) {
        const int32 Mid = (Lo + Hi) / 2;
        if (InVal >= Points[Mid].InVal) {
            Lo = Mid;
        } else {
            Hi = Mid;
        }
    }
    // An InVal equal to the last key leaves Lo at Num - 1, a key with no successor, so it reads as
    // past the end and yields the last key's value.
    if (Lo >= Num - 1) return ESegmentPlace::AfterLast;
    OutLo = Lo;
    return ESegmentPlace::Inside;
}

template <typename PointType, typename ValueType>
ValueType EvalPoints(const TArray<PointType>& Points, float InVal, const ValueType& Default) {
    if (Points.Num() == 0) return Default;
    int32 Lo = 0;
    switch (FindSegment(Points, InVal, Lo)) {
        case ESegmentPlace::BeforeFirst: return Points[0].OutVal;
        case ESegmentPlace::AfterLast: return Points.Last().OutVal;
        case ESegmentPlace::Inside: break;
    }
    const PointType& P0 = Points[Lo];
    const PointType& P1 = Points[Lo + 1];
    const float Diff = P1.InVal - P0.InVal;
    // Guards the division below: a segment without positive length yields its start value, as does
    // a constant start key.
    if (!(Diff > 0.0f) || P0.InterpMode == CIM_Constant) return P0.OutVal;
    const float Alpha = (InVal - P0.InVal) / Diff;
    // Keys (0, 10) and (2, 20) at InVal 0.5: Alpha is 0.25, giving 12.5.
    if (P0.InterpMode == CIM_Linear) return P0.OutVal + (P1.OutVal - P0.OutVal) * Alpha;
    // Tangents are per unit of input, so they are scaled to the segment's length.
    const float A2 = Alpha * Alpha;
    const float A3 = A2 * Alpha;
    // The four Hermite weights give P0.OutVal at Alpha 0 and P1.OutVal at Alpha 1.
    return P0.OutVal * (2.0f * A3 - 3.0f * A2 + 1.0f) + (P0.LeaveTangent * Diff) * (A3 - 2.0f * A2 + Alpha) +
           (P1.ArriveTangent * Diff) * (A3 - A2) + P1.OutVal * (-2.0f * A3 + 3.0f * A2);
}

} // namespace InterpCurveDetail

int32 FInterpCurveFloat::AddPoint(const FInterpCurvePointFloat& Point) { return InterpCurveDetail::InsertSorted(Points, Point); }

float FInterpCurveFloat::Eval(float InVal, float Default) const { return InterpCurveDetail::EvalPoints(Points, InVal, Default); }

int32 FInterpCurveVector::AddPoint(const FInterpCurvePointVector& Point) { return InterpCurveDetail::InsertSorted(Points, Point); }

FVector FInterpCurveVector::Eval(float InVal, const FVector& Default) const { return InterpCurveDetail::EvalPoints(Points, InVal, Default); }

FVector FInterpCurveVector::EvalSlope(float InVal, const FVector& Default) const {
    using namespace InterpCurveDetail;
    if (Points.Num() == 0) return Default;
    int32 Lo = 0;
    switch (FindSegment(Points, InVal, Lo)) {
        case ESegmentPlace::BeforeFirst: return Points[0].LeaveTangent;
        case ESegmentPlace::AfterLast: return Points.Last().ArriveTangent;
        case ESegmentPlace::Inside: break;
    }
    const FInterpCurvePointVector& P0 = Points[Lo];
    const FInterpCurvePointVector& P1 = Points[Lo + 1];
    const float Diff = P1.InVal - P0.InVal;
    if (!(Diff > 0.0f) || P0.InterpMode == CIM_Constant) return FVector();
    const float Alpha = (InVal - P0.InVal) / Diff;
    if (P0.InterpMode == CIM_Linear) return (P1.OutVal - P0.OutVal) / Diff;
    const FVector T0 = P0.LeaveTangent * Diff;
    const FVector T1 = P1.ArriveTangent * Diff;
    // A and B are the Alpha-squared and Alpha coefficients of the Hermite derivative and T0 its
    // constant term, so at Alpha 0 the result is P0.LeaveTangent.
    const FVector A = P0.OutVal * 6.0f + T0 * 3.0f + T1 * 3.0f - P1.OutVal * 6.0f;
    const FVector B = P0.OutVal * -6.0f - T0 * 4.0f - T1 * 2.0f + P1.OutVal * 6.0f;
    // Derivative with respect to Alpha, brought back to the input's scale.
    return (A * (Alpha * Alpha) + B * Alpha + T0) / Diff;
}

// Clamped keys take ClampCurveTangent axis by axis; other keys take the slope from the previous
// key to the next, (NextValue - PrevValue) over the span, floored at 0.0001. Tension 0 keeps the
// full slope and 1 flattens it: values 0 and 10 at keys 0 and 2 give 5 per axis.
FVector CurvePointTangent(float PrevKey, const FVector& PrevValue, float CurKey, const FVector& CurValue, float NextKey,
                          const FVector& NextValue, float Tension, bool bClamped) {
    if (bClamped) {
        FVector Out;
        for (int32 Axis = 0; Axis < 3; ++Axis) {
            Out[Axis] = FMath::ClampCurveTangent(PrevValue[Axis], PrevKey, CurValue[Axis], CurKey, NextValue[Axis], NextKey) *
                        (1.0f - Tension);
        }
        return Out;
    }
    const float Divisor = float(FMath::Max(double(NextKey - PrevKey), 0.0001));
    return ((CurValue - PrevValue) + (NextValue - CurValue)) * (1.0f - Tension) / Divisor;
}

void FInterpCurveVector::AutoSetTangents(float Tension, bool bStationaryEndpoints) {
    const int32 Num = Points.Num();
    for (int32 Index = 0; Index < Num; ++Index) {
        FInterpCurvePointVector& Point = Points[Index];
        const bool bAuto = Point.InterpMode == CIM_CurveAuto || Point.InterpMode == CIM_CurveAutoClamped;
        if (Index == 0 && bStationaryEndpoints) {
            // A lone key counts as an endpoint whatever its mode.
            if (Num == 1 || bAuto) Point.LeaveTangent = FVector();
            continue;
        }
        if (Index == Num - 1 && bStationaryEndpoints) {
            if (bAuto) Point.ArriveTangent = FVector();
            continue;
        }
        if (!bAuto) continue;
        // An end point stands in for its own missing neighbour.
        const FInterpCurvePointVector& Prev = Points[FMath::Max(Index - 1, 0)];
        const FInterpCurvePointVector& Next = Points[FMath::Min(Index + 1, Num - 1)];
        // A previous key in a curve mode yields new tangents, a constant one flattens them, and a
        // linear one leaves them as they were.
        if (IsCurveInterpMode(Prev.InterpMode)) {
            const FVector Tangent = CurvePointTangent(Prev.InVal, Prev.OutVal, Point.InVal, Point.OutVal, Next.InVal, Next.OutVal, Tension,
                                                      Point.InterpMode == CIM_CurveAutoClamped);
            Point.ArriveTangent = Tangent;
            Point.LeaveTangent = Tangent;
        } else if (Prev.InterpMode == CIM_Constant) {
            Point.ArriveTangent = FVector();
            Point.LeaveTangent = FVector();
        }
    }
}
