/*
 * Interpolation and easing for floats, vectors, colors, rotators and transforms. The InterpTo
 * functions move Current toward Target by a clamped fraction, DeltaTime*InterpSpeed, of the
 * remaining distance. Their _Constant forms move a fixed distance per call, and most of them snap
 * to Target when close enough. EaseAlpha maps an alpha through a curve and clamps the result, then
 * Ease, VEase, REase and TEase interpolate with it. REase goes through RLerp's spherical blend and
 * TEase through TLerp's normalized quaternion blend.
 */
#include "ScriptLibraries/DeroreMathLibrary.h"

#include "ScriptLibraries/ScriptAngles.h"

#include <cmath>

namespace DeroreMathInterpDetail {

// Pi/2 as a float; it turns an alpha in [0,1] into a quarter-turn angle for the sinusoidal curves.
constexpr float HalfPi = 1.5707964f;

FRotator NormalizeRotator(const FRotator& R) {
    // Each axis is normalized separately by ScriptNormalizeDegrees, so rotator deltas and results
    // stay in that function's range.
    return FRotator(ScriptNormalizeDegrees(R.Pitch), ScriptNormalizeDegrees(R.Yaw), ScriptNormalizeDegrees(R.Roll));
}
float InterpAlpha(float DeltaTime, float InterpSpeed) {
    // This is the fraction of the remaining distance covered in one call, clamped to [0,1]. For
    // example, DeltaTime 0.1 at speed 5 gives 0.5, and at speed 20 it gives 1, landing on Target.
    // Negative or NaN products give 0.
    const float Alpha = DeltaTime * InterpSpeed;
    return Alpha >= 0.0f ? (Alpha < 1.0f ? Alpha : 1.0f) : 0.0f;
}
// Identity below a squared length of 1e-8.
FQuat NormalizedOrIdentity(const FQuat& Q) {
    const float SizeSquared = Q.SizeSquared();
    // Near-zero quaternions become identity instead of being divided by a tiny length.
    if (SizeSquared < 1e-8f) return FQuat(0.0f, 0.0f, 0.0f, 1.0f);
    const float Scale = 1.0f / std::sqrt(SizeSquared);
    return Q * Scale;
}
float Unclamped(float Alpha, EEasingFunc::Type Func, float BlendExp, int32 Steps) {
    switch (Func) {
    case EEasingFunc::Step:
        // Step quantizes alpha into Steps levels that include both ends. For example, Steps 4 with
        // Alpha 0.6 gives floor(2.4)/3 = 0.667. Steps of 1 or less give 0.
        return Steps <= 1 ? 0.0f : std::floor(float(Steps) * Alpha) / float(Steps - 1);
    case EEasingFunc::SinusoidalIn: return 1.0f - std::cos(Alpha * HalfPi);
    case EEasingFunc::SinusoidalOut: return std::sin(Alpha * HalfPi);
    case EEasingFunc::SinusoidalInOut:
        // The in-out curves run the in curve on the first half of alpha and the out curve on the
        // second. Each is scaled to half height, so they meet at 0.5.
        return Alpha < 0.5f ? (1.0f - std::cos(2.0f * Alpha * HalfPi)) / 2.0f
                            : (std::sin((2.0f * Alpha - 1.0f) * HalfPi) + 1.0f) / 2.0f;
    case EEasingFunc::EaseIn: return std::pow(Alpha, BlendExp);
    case EEasingFunc::EaseOut: return 1.0f - std::pow(1.0f - Alpha, BlendExp);
    case EEasingFunc::EaseInOut:
        return Alpha < 0.5f ? std::pow(2.0f * Alpha, BlendExp) / 2.0f : 1.0f - std::pow(2.0f * (1.0f - Alpha), BlendExp) / 2.0f;
    // The exact 0 and 1 cases pin the ends, because 2^-10 is not 0.
    case EEasingFunc::ExpoIn: return Alpha == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (Alpha - 1.0f));
    case EEasingFunc::ExpoOut: return Alpha == 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * Alpha);
    case EEasingFunc::ExpoInOut:
        if (Alpha < 0.5f) {
            const float X = 2.0f * Alpha;
            return (X == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (X - 1.0f))) / 2.0f;
        } else {
            const float Y = 2.0f * Alpha - 1.0f;
            return ((Y == 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * Y)) + 1.0f) / 2.0f;
        }
    case EEasingFunc::CircularIn: return 1.0f - std::sqrt(1.0f - Alpha * Alpha);
    case EEasingFunc::CircularOut: return std::sqrt(1.0f - (Alpha - 1.0f) * (Alpha - 1.0f));
    case EEasingFunc::CircularInOut:
        return Alpha < 0.5f ? (1.0f - std::sqrt(1.0f - (2.0f * Alpha) * (2.0f * Alpha))) / 2.0f
                            : (std::sqrt(1.0f - (2.0f * Alpha - 2.0f) * (2.0f * Alpha - 2.0f)) + 1.0f) / 2.0f;
    // Any other value, Linear included, returns alpha unchanged.
    default: return Alpha;
    }
}

} // namespace DeroreMathInterpDetail

using namespace DeroreMathInterpDetail;

float UDeroreMathLibrary::Lerp(float A, float B, float Alpha) { return A + Alpha * (B - A); }
float UDeroreMathLibrary::InverseLerp(float A, float B, float Value) {
    // Ranges narrower than 1e-8 act as a step: values at or above A give 1, values below give 0.
    if (std::fabs(A - B) >= 1e-8f) return (Value - A) / (B - A);
    return Value >= A ? 1.0f : 0.0f;
}
float UDeroreMathLibrary::MapRange(float Value, float InRangeA, float InRangeB, float OutRangeA, float OutRangeB) {
    // An empty input range maps every value to OutRangeA.
    if (InRangeA == InRangeB) return OutRangeA;
    return (Value - InRangeA) * (OutRangeB - OutRangeA) / (InRangeB - InRangeA) + OutRangeA;
}
float UDeroreMathLibrary::NormalizeToRange(float Value, float RangeMin, float RangeMax) {
    // An empty range returns RangeMin itself. Reversed bounds are swapped; for example, Value 2 in
    // the range (10, 0) gives 0.2.
    if (RangeMin == RangeMax) return RangeMin;
    if (RangeMin > RangeMax) std::swap(RangeMin, RangeMax);
    return (Value - RangeMin) / (RangeMax - RangeMin);
}
float UDeroreMathLibrary::FInterpEaseInOut(float A, float B, float Alpha, float Exponent) {
    // The same shape as the EaseInOut curve, inlined here and with no clamping of alpha.
    const float E = Alpha < 0.5f ? 0.5f * std::pow(2.0f * Alpha, Exponent) : 1.0f - 0.5f * std::pow(2.0f * (1.0f - Alpha), Exponent);
    return A + (B - A) * E;
}
float UDeroreMathLibrary::MakePulsatingValue(float InCurrentTime, float InPulsesPerSecond, float InPhase) {
    constexpr float TwoPi = 2.0f * 3.1415927f;
    // Adding a quarter cycle turns the sine into a cosine, so at time 0 and phase 0 the value is
    // (1+1)/2 = 1, the peak of the pulse.
    return (1.0f + std::sin(TwoPi * InCurrentTime * InPulsesPerSecond + TwoPi * (InPhase + 0.25f))) / 2.0f;
}
float UDeroreMathLibrary::FInterpTo(float Current, float Target, float DeltaTime, float InterpSpeed) {
    // A zero or NaN speed jumps straight to Target.
    if (InterpSpeed == 0.0f || InterpSpeed != InterpSpeed) return Target;
    const float Dist = Target - Current;
    // A remaining distance under 1e-4 (1e-8 squared) snaps to Target.
    if (Dist * Dist < 1e-8f) return Target;
    return Current + InterpAlpha(DeltaTime, InterpSpeed) * Dist;
}
float UDeroreMathLibrary::FInterpTo_Constant(float Current, float Target, float DeltaTime, float InterpSpeed) {
    const float Dist = Target - Current;
    if (Dist * Dist < 1e-8f) return Target;
    const float Step = DeltaTime * InterpSpeed;
    // Moves exactly Step toward Target, or lands on Target when less than Step remains. For
    // example, Current 0, Target 10, Step 3 gives 3, and Current 9 gives 10.
    if (Dist < -Step) return Current - Step;
    if (Dist >= Step) return Current + Step;
    return Target;
}
FVector UDeroreMathLibrary::VInterpTo(FVector Current, FVector Target, float DeltaTime, float InterpSpeed) {
    // Any non-positive speed returns Target here, and the snap distance is 0.01 (1e-4 squared).
    if (InterpSpeed <= 0.0f) return Target;
    const FVector Dist = Target - Current;
    if (Dist.SizeSquared() < 1e-4f) return Target;
    return Current + Dist * InterpAlpha(DeltaTime, InterpSpeed);
}
FVector UDeroreMathLibrary::VInterpTo_Constant(FVector Current, FVector Target, float DeltaTime, float InterpSpeed) {
    const FVector Delta = Target - Current;
    const float Dist = Delta.Size();
    const float Step = DeltaTime * InterpSpeed;
    // Within one step it lands on Target. Otherwise Delta is scaled by Step/Dist so that exactly
    // Step is covered. A non-positive step leaves Current as it is.
    if (Dist <= Step) return Target;
    if (Step > 0.0f) return Current + Delta * (Step / Dist);
    return Current;
}
FVector2D UDeroreMathLibrary::Vector2DInterpTo(FVector2D Current, FVector2D Target, float DeltaTime, float InterpSpeed) {
    if (InterpSpeed <= 0.0f) return Target;
    const FVector2D Dist = Target - Current;
    if (Dist.X * Dist.X + Dist.Y * Dist.Y < 1e-4f) return Target;
    return Current + Dist * InterpAlpha(DeltaTime, InterpSpeed);
}
FVector2D UDeroreMathLibrary::Vector2DInterpTo_Constant(FVector2D Current, FVector2D Target, float DeltaTime, float InterpSpeed) {
    const FVector2D Delta = Target - Current;
    const float Dist = std::sqrt(Delta.X * Delta.X + Delta.Y * Delta.Y);
    const float Step = DeltaTime * InterpSpeed;
    // The same constant-step rule as VInterpTo_Constant, in two dimensions.
    if (Dist > Step) return Step > 0.0f ? Current + Delta * (Step / Dist) : Current;
    return Target;
}
FLinearColor UDeroreMathLibrary::CInterpTo(FLinearColor Current, FLinearColor Target, float DeltaTime, float InterpSpeed) {
    if (InterpSpeed <= 0.0f) return Target;
    const FLinearColor D = Target - Current;
    // The color snap tests the unsquared length over all four channels, alpha included, against
    // 1e-4.
    if (std::sqrt(D.R * D.R + D.G * D.G + D.B * D.B + D.A * D.A) < 1e-4f) return Target;
    return Current + D * InterpAlpha(DeltaTime, InterpSpeed);
}
FRotator UDeroreMathLibrary::RInterpTo(FRotator Current, FRotator Target, float DeltaTime, float InterpSpeed) {
    // A zero DeltaTime or an exact match returns Current before the speed check, so a zero speed
    // with zero time does not jump.
    if (DeltaTime == 0.0f || Current == Target) return Current;
    if (InterpSpeed <= 0.0f) return Target;
    const FRotator Delta = NormalizeRotator(Target - Current);
    // The snap test is made per axis on the normalized delta, and the stepped result is normalized
    // again.
    if (std::fabs(Delta.Pitch) <= 1e-4f && std::fabs(Delta.Yaw) <= 1e-4f && std::fabs(Delta.Roll) <= 1e-4f) return Target;
    return NormalizeRotator(Current + Delta * InterpAlpha(DeltaTime, InterpSpeed));
}
FRotator UDeroreMathLibrary::RInterpTo_Constant(FRotator Current, FRotator Target, float DeltaTime, float InterpSpeed) {
    if (DeltaTime == 0.0f || Current == Target) return Current;
    if (InterpSpeed <= 0.0f) return Target;
    const float Step = DeltaTime * InterpSpeed;
    const FRotator Delta = NormalizeRotator(Target - Current);
    // Each axis moves at most Step degrees on its own, so axes with smaller deltas finish first.
    auto ClampStep = [Step](float V) { return V < -Step ? -Step : (V > Step ? Step : V); };
    return NormalizeRotator(Current + FRotator(ClampStep(Delta.Pitch), ClampStep(Delta.Yaw), ClampStep(Delta.Roll)));
}
FTransform UDeroreMathLibrary::TInterpTo(const FTransform& Current, const FTransform& Target, float DeltaTime, float InterpSpeed) {
    // There is no snap threshold: it blends through TLerp with the clamped alpha, or returns
    // Target for a non-positive speed.
    if (InterpSpeed > 0.0f) return TLerp(Current, Target, InterpAlpha(DeltaTime, InterpSpeed));
    return Target;
}
FVector UDeroreMathLibrary::VLerp(FVector A, FVector B, float Alpha) { return A + (B - A) * Alpha; }
FLinearColor UDeroreMathLibrary::LinearColorLerp(FLinearColor A, FLinearColor B, float Alpha) { return A + (B - A) * Alpha; }
FLinearColor UDeroreMathLibrary::LinearColorLerpUsingHSV(FLinearColor A, FLinearColor B, float Alpha) {
    FLinearColor HsvA, HsvB;
    RGBToHSV_Vector(A, HsvA);
    RGBToHSV_Vector(B, HsvB);
    // Hue is the R channel, in degrees. When the hues are more than 180 apart, the smaller one is
    // raised by 360 so the blend goes the short way. For example, 350 and 10 become 350 and 370,
    // and halfway gives 360, which wraps to 0.
    if (std::fabs(HsvA.R - HsvB.R) > 180.0f) (HsvA.R < HsvB.R ? HsvA.R : HsvB.R) += 360.0f;
    float Hue = std::fmod(Lerp(HsvA.R, HsvB.R, Alpha), 360.0f);
    if (Hue < 0.0f) Hue += 360.0f;
    // Alpha is blended from the original RGB inputs rather than from the HSV values.
    FLinearColor Result = HSVToRGB(Hue, Lerp(HsvA.G, HsvB.G, Alpha), Lerp(HsvA.B, HsvB.B, Alpha), 1.0f);
    Result.A = Lerp(A.A, B.A, Alpha);
    return Result;
}
FRotator UDeroreMathLibrary::RLerp(FRotator A, FRotator B, float Alpha, bool bShortestPath) {
    // The non-shortest path blends each angle linearly, with no normalization.
    if (!bShortestPath) return A + (B - A) * Alpha;
    const FQuat QA = A.Quaternion();
    const FQuat QB = B.Quaternion();
    const float Cosine = QA.X * QB.X + QA.Y * QB.Y + QA.Z * QB.Z + QA.W * QB.W;
    const float AbsCosine = std::fabs(Cosine);
    float WeightA = 1.0f - Alpha;
    float WeightB = Alpha;
    // Nearly equal orientations (|cos| >= 0.9999) keep the linear weights, which avoids dividing
    // by a sine close to zero.
    if (AbsCosine < 0.9999f) {
        const float Theta = std::acos(AbsCosine > 1.0f ? 1.0f : AbsCosine);
        const float InvSin = 1.0f / std::sin(Theta);
        WeightA = std::sin((1.0f - Alpha) * Theta) * InvSin;
        WeightB = std::sin(Alpha * Theta) * InvSin;
    }
    // A negative dot puts the quaternions in opposite hemispheres, and negating B's weight takes
    // the shorter arc.
    if (Cosine < 0.0f) WeightB = -WeightB;
    // The weighted sum is renormalized, which the linear-weight case needs.
    return NormalizedOrIdentity(QA * WeightA + QB * WeightB).Rotator();
}
FTransform UDeroreMathLibrary::TLerp(const FTransform& A, const FTransform& B, float Alpha) {
    const FQuat QA = NormalizedOrIdentity(A.GetRotation());
    // An alpha within 1e-5 of 0 returns A, and within 1e-5 of 1 returns B, each with its rotation
    // normalized and without blending.
    if (std::fabs(Alpha) <= 1e-5f) return FTransform(QA, A.GetTranslation(), A.GetScale3D());
    const FQuat QB = NormalizedOrIdentity(B.GetRotation());
    if (std::fabs(Alpha - 1.0f) <= 1e-5f) return FTransform(QB, B.GetTranslation(), B.GetScale3D());
    const float Dot = QA.X * QB.X + QA.Y * QB.Y + QA.Z * QB.Z + QA.W * QB.W;
    // A is flipped when the dot is negative so the short way is taken. The quaternions are then
    // blended linearly and renormalized, which is a normalized lerp, not a slerp.
    const FQuat Blended = (Dot >= 0.0f ? QA : -QA) * (1.0f - Alpha) + QB * Alpha;
    return FTransform(NormalizedOrIdentity(Blended), VLerp(A.GetTranslation(), B.GetTranslation(), Alpha),
                      VLerp(A.GetScale3D(), B.GetScale3D(), Alpha));
}
float UDeroreMathLibrary::EaseAlpha(float Alpha, EEasingFunc::Type EasingFunc, float BlendExp, int32 Steps) {
    // Linear and values past CircularInOut pass alpha through unclamped; every other curve's
    // result is clamped to [0,1].
    if (EasingFunc == EEasingFunc::Linear || EasingFunc > EEasingFunc::CircularInOut) return Alpha;
    const float Value = Unclamped(Alpha, EasingFunc, BlendExp, Steps);
    return Value >= 0.0f ? (Value < 1.0f ? Value : 1.0f) : 0.0f;
}
float UDeroreMathLibrary::Ease(float A, float B, float Alpha, EEasingFunc::Type EasingFunc, float BlendExp, int32 Steps) {
    return A + (B - A) * EaseAlpha(Alpha, EasingFunc, BlendExp, Steps);
}
FVector UDeroreMathLibrary::VEase(FVector A, FVector B, float Alpha, EEasingFunc::Type EasingFunc, float BlendExp, int32 Steps) {
    return A + (B - A) * EaseAlpha(Alpha, EasingFunc, BlendExp, Steps);
}
FRotator UDeroreMathLibrary::REase(FRotator A, FRotator B, float Alpha, bool bShortestPath, EEasingFunc::Type EasingFunc,
                                  float BlendExp, int32 Steps) {
    return RLerp(A, B, EaseAlpha(Alpha, EasingFunc, BlendExp, Steps), bShortestPath);
}
FTransform UDeroreMathLibrary::TEase(const FTransform& A, const FTransform& B, float Alpha, EEasingFunc::Type EasingFunc,
                                    float BlendExp, int32 Steps) {
    return TLerp(A, B, EaseAlpha(Alpha, EasingFunc, BlendExp, Steps));
}
