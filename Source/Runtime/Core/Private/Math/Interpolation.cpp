// Frame-rate independent moves toward targets, the automatic clamped tangent of curve keys and
// the value range of a cubic Hermite segment.
#include "Math/Color.h"
#include "Math/InterpCurvePoint.h"
#include "Math/MathUtility.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/VectorRegister.h"

// Moves a fraction DeltaTime * InterpSpeed of the remaining gap, clamped to 1 so it never
// overshoots: 0 toward 10 with DeltaTime 0.1 and speed 5 gives 5, then 7.5. Speed 0 snaps to
// Target; a negative speed clamps Alpha to 0, so the value stays put.
float FMath::FInterpTo(float Current, float Target, float DeltaTime, float InterpSpeed) {
    if (InterpSpeed == 0.0f) return Target;
    const float Dist = Target - Current;
    // Snap when close, so the target is reached exactly instead of approached forever.
    if (Dist * Dist < SMALL_NUMBER) return Target;
    const float Alpha = Clamp(DeltaTime * InterpSpeed, 0.0f, 1.0f);
    return Alpha * Dist + Current;
}

// Moves a fixed step DeltaTime * InterpSpeed toward Target and lands on it once within one step: 0
// toward 10 at step 3 gives 3, 6, 9, then 10. Unlike FInterpTo, speed 0 leaves Current where it
// is.
float FMath::FInterpTo_Constant(float Current, float Target, float DeltaTime, float InterpSpeed) {
    const float Dist = Target - Current;
    if (Dist * Dist < SMALL_NUMBER) return Target;
    const float Step = DeltaTime * InterpSpeed;
    if (Dist < -Step) return Current - Step;
    if (Dist >= Step) return Current + Step;
    return Current + Dist;
}

// The vector form of FInterpTo, except that any speed at or below 0 snaps, and closeness is tested
// on the squared length against KINDA_SMALL_NUMBER.
FVector FMath::VInterpTo(const FVector& Current, const FVector& Target, float DeltaTime, float InterpSpeed) {
    if (InterpSpeed <= 0.0f) return Target;
    const FVector Dist = Target - Current;
    if (Dist.SizeSquared() < KINDA_SMALL_NUMBER) return Target;
    const float Alpha = Clamp(DeltaTime * InterpSpeed, 0.0f, 1.0f);
    return FVector(Current.X + Alpha * Dist.X, Current.Y + Alpha * Dist.Y, Current.Z + Alpha * Dist.Z);
}

// Moves at most MaxStep along the straight line to Target: from the origin toward (3, 4, 0) with
// MaxStep 1 gives (0.6, 0.8, 0). Within one step it lands on Target. With MaxStep at or below 0
// and Target farther away, it stays at Current.
FVector FMath::VInterpTo_Constant(const FVector& Current, const FVector& Target, float DeltaTime, float InterpSpeed) {
    const FVector Delta = Target - Current;
    const float DeltaM = Sqrt(Delta.SizeSquared());
    const float MaxStep = InterpSpeed * DeltaTime;
    if (DeltaM > MaxStep) {
        if (MaxStep > 0.0f) {
            const float InvDeltaM = 1.0f / DeltaM;
            return FVector(InvDeltaM * Delta.X * MaxStep + Current.X, InvDeltaM * Delta.Y * MaxStep + Current.Y,
                           InvDeltaM * Delta.Z * MaxStep + Current.Z);
        }
        return Current;
    }
    return Target;
}

// Two-component form of VInterpTo.
FVector2D FMath::Vector2DInterpTo(const FVector2D& Current, const FVector2D& Target, float DeltaTime, float InterpSpeed) {
    if (InterpSpeed <= 0.0f) return Target;
    const FVector2D Dist = Target - Current;
    if (Dist.SizeSquared() < KINDA_SMALL_NUMBER) return Target;
    const float Alpha = Clamp(DeltaTime * InterpSpeed, 0.0f, 1.0f);
    return FVector2D(Current.X + Alpha * Dist.X, Current.Y + Alpha * Dist.Y);
}

// Two-component form of VInterpTo_Constant.
FVector2D FMath::Vector2DInterpTo_Constant(const FVector2D& Current, const FVector2D& Target, float DeltaTime, float InterpSpeed) {
    const FVector2D Delta = Target - Current;
    const float DeltaM = Sqrt(Delta.SizeSquared());
    const float MaxStep = InterpSpeed * DeltaTime;
    if (DeltaM > MaxStep) {
        if (MaxStep > 0.0f) {
            const float InvDeltaM = 1.0f / DeltaM;
            return FVector2D(InvDeltaM * Delta.X * MaxStep + Current.X, InvDeltaM * Delta.Y * MaxStep + Current.Y);
        }
        return Current;
    }
    return Target;
}

namespace InterpolationDetail {

FORCEINLINE VectorRegister ToRegister(const FRotator& R) { return MakeVectorRegister(R.Pitch, R.Yaw, R.Roll, 0.0f); }

// _mm_store_ps needs a 16-byte aligned destination, hence alignas; lane 3 is dropped.
FORCEINLINE FRotator ToRotator(VectorRegister V) {
    alignas(16) float Lanes[4];
    _mm_store_ps(Lanes, V);
    return FRotator(Lanes[0], Lanes[1], Lanes[2]);
}

} // namespace InterpolationDetail

// Zero DeltaTime or an unchanged rotation returns Current before speed is checked. With yaw 170
// toward -170, the raw difference of -340 wraps to 20, so Alpha 0.5 turns the yaw to 180 instead
// of sweeping back through 0.
FRotator FMath::RInterpTo(const FRotator& Current, const FRotator& Target, float DeltaTime, float InterpSpeed) {
    using namespace InterpolationDetail;
    if (DeltaTime == 0.0f || Current == Target) return Current;
    if (InterpSpeed <= 0.0f) return Target;
    const float DeltaInterpSpeed = InterpSpeed * DeltaTime;
    // Each axis moves along its shorter arc: the difference wrapped into (-180, 180].
    const FRotator Delta = ToRotator(VectorNormalizeAngles(VectorSubtract(ToRegister(Target), ToRegister(Current))));
    // Snaps only when all three axes are within KINDA_SMALL_NUMBER of Target.
    if (Abs(FRotator::NormalizeAxis(Delta.Pitch)) < KINDA_SMALL_NUMBER && Abs(FRotator::NormalizeAxis(Delta.Yaw)) < KINDA_SMALL_NUMBER &&
        Abs(FRotator::NormalizeAxis(Delta.Roll)) < KINDA_SMALL_NUMBER) {
        return Target;
    }
    const float Alpha = Clamp(DeltaInterpSpeed, 0.0f, 1.0f);
    const VectorRegister Moved = VectorAdd(ToRegister(Current), VectorMultiply(ToRegister(Delta), VectorSetFloat1(Alpha)));
    return ToRotator(VectorNormalizeAngles(Moved));
}

// Clamps each axis on its own to at most Step along its shorter arc, so axes finish at different
// times: Step 10 with deltas of pitch 4 and yaw -30 moves pitch by 4 and yaw by -10. No
// near-target snap is taken.
FRotator FMath::RInterpTo_Constant(const FRotator& Current, const FRotator& Target, float DeltaTime, float InterpSpeed) {
    using namespace InterpolationDetail;
    if (DeltaTime == 0.0f || Current == Target) return Current;
    if (InterpSpeed <= 0.0f) return Target;
    const float Step = InterpSpeed * DeltaTime;
    FRotator Delta = ToRotator(VectorNormalizeAngles(VectorSubtract(ToRegister(Target), ToRegister(Current))));
    const auto ClampStep = [Step](float Angle) { return Angle < -Step ? -Step : (Angle >= Step ? Step : Angle); };
    Delta = FRotator(ClampStep(Delta.Pitch), ClampStep(Delta.Yaw), ClampStep(Delta.Roll));
    return ToRotator(VectorNormalizeAngles(VectorAdd(ToRegister(Current), ToRegister(Delta))));
}

// The negated test also sends a NaN speed straight to Target.
FLinearColor FMath::CInterpTo(const FLinearColor& Current, const FLinearColor& Target, float DeltaTime, float InterpSpeed) {
    if (!(InterpSpeed > 0.0f)) return Target;
    const FLinearColor Diff = Target - Current;
    // Unlike the vector forms, the distance itself (not its square) is tested, alpha included.
    const float Dist = Sqrt(Diff.G * Diff.G + Diff.R * Diff.R + Diff.B * Diff.B + Diff.A * Diff.A);
    if (Dist < KINDA_SMALL_NUMBER) return Target;
    const float Alpha = Clamp(DeltaTime * InterpSpeed, 0.0f, 1.0f);
    return FLinearColor(Current.R + Alpha * Diff.R, Current.G + Alpha * Diff.G, Current.B + Alpha * Diff.B, Current.A + Alpha * Diff.A);
}

namespace InterpolationDetail {

// Fmod keeps the sign of Angle, so negative results are lifted by 360: -90 gives 270, and 450
// gives 90.
FORCEINLINE float WrapDegrees(float Angle) {
    Angle = FMath::Fmod(Angle, 360.0f);
    return Angle < 0.0f ? Angle + 360.0f : Angle;
}

} // namespace InterpolationDetail

// Steps Current at most |DeltaRate| toward Desired the shorter way round, after wrapping both.
// From 350 toward 10 the gap upward through 360 is 20, so a rate of 5 gives 355, and a rate of 30
// stops at 370, wrapped to 10. When the two are exactly 180 apart, a larger Current turns up and a
// smaller one turns down. A zero or NaN rate only wraps Current.
float FMath::TurnTowardsAngle(float Current, float Desired, float DeltaRate) {
    using InterpolationDetail::WrapDegrees;
    if (DeltaRate == 0.0f || IsNaN(DeltaRate)) return WrapDegrees(Current);
    float C = WrapDegrees(Current);
    const float D = WrapDegrees(Desired);
    const float Step = Abs(DeltaRate);
    if (C > D) {
        if (C - D >= 180.0f) {
            C = C + Min(D + 360.0f - C, Step);
        } else {
            C = C - Min(C - D, Step);
        }
    } else {
        if (D - C >= 180.0f) {
            C = C - Min(C + 360.0f - D, Step);
        } else {
            C = C + Min(D - C, Step);
        }
    }
    return WrapDegrees(C);
}

// Returns a slope for the middle of three keys that keeps the curve from overshooting its
// neighbours. For keys (0, 0), (1, 1), (2, 10), the chord slope is 5 and Weight 1 / 10 falls in
// the lower third. TowardPrev = (1 - 0.3003) x (1 - 5) + 5 = 2.2012, and the rising case keeps the
// smaller value, 2.2012.
float FMath::ClampCurveTangent(float PrevPointVal, float PrevTime, float CurPointVal, float CurTime, float NextPointVal, float NextTime) {
    // Keys closer than this in time would make the slopes explode.
    const float MinTimeDiff = 0.0001f;
    const float PrevToNextTime = Max(NextTime - PrevTime, MinTimeDiff);
    const float PrevToCurTime = Max(CurTime - PrevTime, MinTimeDiff);
    const float CurToNextTime = Max(NextTime - CurTime, MinTimeDiff);
    const float PrevToNextHeight = NextPointVal - PrevPointVal;
    const float PrevToCurHeight = CurPointVal - PrevPointVal;
    const float CurToNextHeight = NextPointVal - CurPointVal;
    // A crest, a trough or a flat side gets a flat tangent: any slope would overshoot.
    if (!((PrevToCurHeight > 0.0f && CurToNextHeight > 0.0f) || (PrevToCurHeight < 0.0f && CurToNextHeight < 0.0f))) return 0.0f;
    const float PrevToNextTangent = PrevToNextHeight / PrevToNextTime;
    const float PrevToCurTangent = PrevToCurHeight / PrevToCurTime;
    const float CurToNextTangent = CurToNextHeight / CurToNextTime;
    // Where the middle key sits within the rise: in the outer thirds the overall slope is pulled
    // toward the slope of the nearer side (1 / 0.333 = 3.003003).
    const float Weight = PrevToCurHeight / PrevToNextHeight;
    const bool bNearPrev = Weight < 0.333f;
    const bool bNearNext = Weight > 0.667f;
    const float TowardPrev = (1.0f - Weight * 3.003003f) * (PrevToCurTangent - PrevToNextTangent) + PrevToNextTangent;
    const float TowardNext = (Weight - 0.667f) * 3.003003f * (CurToNextTangent - PrevToNextTangent) + PrevToNextTangent;
    float Out = PrevToNextTangent;
    // Weight lies strictly between 0 and 1 here, so both pulled slopes share the chord's sign; Min
    // keeps the gentler of two rising slopes and Max the gentler of two falling ones.
    if (PrevToNextHeight > 0.0f) {
        if (bNearPrev) Out = Min(Out, TowardPrev);
        if (bNearNext) Out = Min(Out, TowardNext);
    } else {
        if (bNearPrev) Out = Max(Out, TowardPrev);
        if (bNearNext) Out = Max(Out, TowardNext);
    }
    return Out;
}

namespace InterpolationDetail {

// One component of a segment: P0 and P1 the end values, T0 the start's leave tangent, T1 the
// end's arrive tangent, over inputs In0 to In1.
void ComponentSegmentBounds(float P0, float T0, float In0, float P1, float T1, float In1, bool bCurved, float& CurrentMin,
                            float& CurrentMax) {
    // Only widens CurrentMin and CurrentMax, starting from the segment's two end values.
    float SegMin = P1 < P0 ? P1 : P0;
    float SegMax = P1 > P0 ? P1 : P0;
    if (bCurved) {
        // The derivative of the Hermite cubic is A t^2 + B t + C up to a constant factor; its
        // roots strictly inside the segment are the interior extrema.
        const float Diff = In1 - In0;
        const float A = 6.0f * P0 + 3.0f * T0 * Diff + 3.0f * T1 * Diff - 6.0f * P1;
        const float B = -6.0f * P0 - 4.0f * T0 * Diff - 2.0f * T1 * Diff + 6.0f * P1;
        const float C = T0 * Diff;
        const float Discriminant = B * B - 4.0f * A * C;
        // Roots are searched only when the derivative is a true quadratic with two distinct real
        // roots; otherwise the end values alone count. With P0 = P1 = 0 and T0 = T1 = 1 over
        // inputs 0 to 1, A = 6, B = -6 and C = 1, giving roots near 0.211 and 0.789 with values
        // near 0.096 and -0.096.
        if (Discriminant > 0.0f && FMath::Abs(A) >= SMALL_NUMBER) {
            const float SqrtDiscriminant = FMath::Sqrt(Discriminant);
            const float InvTwoA = 1.0f / (2.0f * A);
            const float Roots[2] = {(SqrtDiscriminant - B) * InvTwoA, (-B - SqrtDiscriminant) * InvTwoA};
            for (const float T : Roots) {
                const float In = Diff * T + In0;
                // Roots at or beyond the ends are skipped because the ends are already counted; a
                // NaN root also fails this test.
                if (!(In0 < In && In < In1)) continue;
                const float T2 = T * T;
                const float T3 = T2 * T;
                const float Value = (T3 - 2.0f * T2 + T) * T0 * Diff + (2.0f * T3 - 3.0f * T2 + 1.0f) * P0 + (T3 - T2) * T1 * Diff +
                                    (-2.0f * T3 + 3.0f * T2) * P1;
                if (Value < SegMin) SegMin = Value;
                if (Value > SegMax) SegMax = Value;
            }
        }
    }
    if (SegMin < CurrentMin) CurrentMin = SegMin;
    if (SegMax > CurrentMax) CurrentMax = SegMax;
}

// Runs the component bounds for every component Get(Value, I) of the point type.
template <typename PointType, typename ValueType, typename GetType>
void SegmentBounds(const PointType& Start, const PointType& End, ValueType& CurrentMin, ValueType& CurrentMax, int32 NumComponents,
                   GetType Get) {
    // The start key's mode governs the whole segment, as in evaluation.
    const bool bCurved = IsCurveInterpMode(Start.InterpMode);
    // Get returns references, so writing through Get(CurrentMin, I) updates that component of the
    // caller's value.
    for (int32 I = 0; I < NumComponents; ++I) {
        ComponentSegmentBounds(Get(Start.OutVal, I), Get(Start.LeaveTangent, I), Start.InVal, Get(End.OutVal, I), Get(End.ArriveTangent, I),
                               End.InVal, bCurved, Get(CurrentMin, I), Get(CurrentMax, I));
    }
}

} // namespace InterpolationDetail

// CurrentMin and CurrentMax must hold starting values before the first call, since each call only
// widens them.
void CurveSegmentBounds(const FInterpCurvePointFloat& Start, const FInterpCurvePointFloat& End, float& CurrentMin, float& CurrentMax) {
    InterpolationDetail::SegmentBounds(Start, End, CurrentMin, CurrentMax, 1, [](auto& Value, int32) -> auto& { return Value; });
}

void CurveSegmentBounds(const FInterpCurvePointVector2D& Start, const FInterpCurvePointVector2D& End, FVector2D& CurrentMin,
                        FVector2D& CurrentMax) {
    InterpolationDetail::SegmentBounds(Start, End, CurrentMin, CurrentMax, 2,
                                       [](auto& Value, int32 I) -> auto& { return I == 0 ? Value.X : Value.Y; });
}

void CurveSegmentBounds(const FInterpCurvePointVector& Start, const FInterpCurvePointVector& End, FVector& CurrentMin, FVector& CurrentMax) {
    InterpolationDetail::SegmentBounds(Start, End, CurrentMin, CurrentMax, 3, [](auto& Value, int32 I) -> auto& { return (&Value.X)[I]; });
}

void CurveSegmentBounds(const FInterpCurvePointLinearColor& Start, const FInterpCurvePointLinearColor& End, FLinearColor& CurrentMin,
                        FLinearColor& CurrentMax) {
    InterpolationDetail::SegmentBounds(Start, End, CurrentMin, CurrentMax, 4, [](auto& Value, int32 I) -> auto& { return (&Value.R)[I]; });
}

void CurveSegmentBounds(const FInterpCurvePointTwoVectors& Start, const FInterpCurvePointTwoVectors& End, FTwoVectors& CurrentMin,
                        FTwoVectors& CurrentMax) {
    // Components 0 to 2 come from v1 and components 3 to 5 from v2.
    InterpolationDetail::SegmentBounds(Start, End, CurrentMin, CurrentMax, 6,
                                       [](auto& Value, int32 I) -> auto& { return I < 3 ? (&Value.v1.X)[I] : (&Value.v2.X)[I - 3]; });
}
