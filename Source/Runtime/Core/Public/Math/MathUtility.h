// FMath: the engine's math library entry point. Scalar kernels shared by every rotation routine
// (the polynomial sine and cosine, the arc sine, angle clamping), interpolation toward targets,
// geometric queries, random points and directions, and the typed-expression evaluator. All
// arithmetic is IEEE single precision and follows its formulas in the written order (the build
// never contracts into fused multiply-add), so results are reproducible bit for bit wherever
// they do not go through a processor estimate (reciprocal square root) or the C library.
// Every function is pure and may be called from any thread, except the random ones, which
// draw from the process-wide generator (FPlatformMath::Rand).
#pragma once

#include "CoreTypes.h"
#include "HAL/PlatformMath.h"
#include "Math/VectorRegister.h"

struct FVector;
struct FVector2D;
struct FVector4;
struct FRotator;
struct FQuat;
struct FMatrix;
struct FBox;
struct FIntRect;
struct FLinearColor;
class FString;
template <typename T>
class TArray;

// Stored single-precision values (the digits are the shortest that reproduce them).
inline constexpr float PI = 3.1415927f;
inline constexpr float HALF_PI = 1.5707964f;
inline constexpr float TWO_PI = 6.2831855f;
inline constexpr float INV_PI = 0.31830987f;
inline constexpr float INV_TWO_PI = 0.15915494f;
inline constexpr float DEGREES_TO_RADIANS = 0.017453292f;
// Used by the four-wide conversions; the scalar ones multiply by 180 and then by INV_PI.
inline constexpr float RADIANS_TO_DEGREES = 57.295776f;
// The normalisation tolerance: squared lengths below it count as zero.
inline constexpr float SMALL_NUMBER = 1.e-8f;
// The small geometric tolerance.
inline constexpr float KINDA_SMALL_NUMBER = 1.e-4f;

struct FMath : public FPlatformMath {
    template <typename T>
    static constexpr FORCEINLINE T Clamp(const T X, const T MinValue, const T MaxValue) {
        return X < MinValue ? MinValue : (X < MaxValue ? X : MaxValue);
    }
    template <typename T>
    static constexpr FORCEINLINE T Square(const T A) { return A * A; }
    template <typename T>
    static constexpr FORCEINLINE T Max3(const T A, const T B, const T C) { return Max(Max(A, B), C); }
    template <typename T>
    static constexpr FORCEINLINE T Min3(const T A, const T B, const T C) { return Min(Min(A, B), C); }

    static FORCEINLINE float DegreesToRadians(float Degrees) { return Degrees * DEGREES_TO_RADIANS; }
    // Two multiplications, by 180 and then by 1/pi, in that order.
    static FORCEINLINE float RadiansToDegrees(float Radians) { return Radians * 180.0f * INV_PI; }

    // Sine and cosine of an angle in radians, without the C library. The angle is reduced by the
    // multiple of 2 pi nearest to it (the quotient rounded half away from zero by truncating
    // q +/- 0.5), folded into [-pi/2, pi/2] (strictly above pi/2 becomes pi - y, the cosine's
    // sign then negative) and evaluated with degree-11 (sine) and degree-10 (cosine) polynomials.
    // Every rotation conversion uses this kernel, so its exact steps decide their results.
    static FORCEINLINE void SinCos(float Value, float& OutSin, float& OutCos) {
        // Below 3 in magnitude the quotient is 0 and y = v - 2 pi x 0 is v, bit for bit.
        float Y = Value;
        if (!(Abs(Value) < 3.0f)) {
            float Quotient = Value * INV_TWO_PI;
            Quotient = Value >= 0.0f ? Quotient + 0.5f : Quotient - 0.5f;
            Quotient = float(TruncToInt(Quotient));
            Y = Value - TWO_PI * Quotient;
        }
        float Sign;
        if (Y > HALF_PI) {
            Y = PI - Y;
            Sign = -1.0f;
        } else if (Y < -HALF_PI) {
            Y = -PI - Y;
            Sign = -1.0f;
        } else {
            Sign = 1.0f;
        }
        const float Y2 = Y * Y;
        OutSin = (((((-2.3889859e-8f * Y2 + 2.7525562e-6f) * Y2 - 0.00019840874f) * Y2 + 0.008333331f) * Y2 - 0.16666667f) * Y2 + 1.0f) * Y;
        const float P = ((((-2.6051615e-7f * Y2 + 2.4760495e-5f) * Y2 - 0.0013888378f) * Y2 + 0.041666638f) * Y2 - 0.5f) * Y2 + 1.0f;
        OutCos = Sign * P;
    }

    // Arc sine by a degree-7 polynomial times sqrt(1 - |x|). Its half pi (1.5707963) is one ulp
    // below HALF_PI, so FastAsin(1) is not exactly HALF_PI; FastAsin(0) is exactly 0.
    static FORCEINLINE float FastAsin(float Value) {
        const bool bNonNegative = Value >= 0.0f;
        const float X = Abs(Value);
        const float OneMinusX = 1.0f - X;
        const float Root = Sqrt(OneMinusX < 0.0f ? 0.0f : OneMinusX);
        const float Poly = ((((((((-0.0012624911f * X + 0.00667009f) * X - 0.017088126f) * X + 0.03089188f) * X - 0.050174303f) * X + 0.08897899f) * X - 0.2145988f) * X + 1.5707963f)) * Root;
        return bNonNegative ? 1.5707963f - Poly : Poly - 1.5707963f;
    }

    // Clamps an angle (degrees) into the arc that runs from MinAngle counter-clockwise to
    // MaxAngle; an angle outside goes to the nearer end. The result is in (-180, 180]. An arc
    // of 360 degrees (or a multiple) has zero width.
    static float ClampAngle(float AngleDegrees, float MinAngleDegrees, float MaxAngleDegrees);

    // Direction reflected about the plane with the given normal (normalised first; a zero normal
    // leaves the direction unchanged).
    static FVector MirrorVectorByNormal(const FVector& InDirection, const FVector& InNormal);

    // ---- Interpolation toward a target (DeltaTime in seconds, InterpSpeed per second) ----
    // Proportional: moves DeltaTime x InterpSpeed (clamped to [0, 1]) of the remaining distance.
    // Speed 0 (or <= 0 for the vector forms) snaps to the target; so does a remaining distance
    // below the form's tolerance.
    static float FInterpTo(float Current, float Target, float DeltaTime, float InterpSpeed);
    // Constant speed: moves at most DeltaTime x InterpSpeed.
    static float FInterpTo_Constant(float Current, float Target, float DeltaTime, float InterpSpeed);
    static FVector VInterpTo(const FVector& Current, const FVector& Target, float DeltaTime, float InterpSpeed);
    static FVector VInterpTo_Constant(const FVector& Current, const FVector& Target, float DeltaTime, float InterpSpeed);
    static FVector2D Vector2DInterpTo(const FVector2D& Current, const FVector2D& Target, float DeltaTime, float InterpSpeed);
    static FVector2D Vector2DInterpTo_Constant(const FVector2D& Current, const FVector2D& Target, float DeltaTime, float InterpSpeed);
    // Rotators move along the shorter arc of each axis; results are in (-180, 180].
    static FRotator RInterpTo(const FRotator& Current, const FRotator& Target, float DeltaTime, float InterpSpeed);
    static FRotator RInterpTo_Constant(const FRotator& Current, const FRotator& Target, float DeltaTime, float InterpSpeed);
    static FLinearColor CInterpTo(const FLinearColor& Current, const FLinearColor& Target, float DeltaTime, float InterpSpeed);
    // Turns Current toward Desired (degrees) by at most |DeltaRate| along the shorter arc; the
    // result is in [0, 360). Exactly 180 apart, it turns the way that wraps through 0/360.
    static float TurnTowardsAngle(float Current, float Desired, float DeltaRate);
    // The tangent at the middle of three curve keys that keeps an automatically clamped curve
    // from overshooting: 0 at a crest, trough or flat side, otherwise the slope across the
    // outer keys pulled toward the nearer side's slope when the middle key lies in the outer
    // thirds of the rise. Time gaps count as at least 0.0001.
    static float ClampCurveTangent(float PrevPointVal, float PrevTime, float CurPointVal, float CurTime,
                                   float NextPointVal, float NextTime);

    // ---- Geometric queries ----
    static FVector ClosestPointOnSegment(const FVector& Point, const FVector& StartPoint, const FVector& EndPoint);
    static FVector2D ClosestPointOnSegment2D(const FVector2D& Point, const FVector2D& StartPoint, const FVector2D& EndPoint);
    static float PointDistToSegment(const FVector& Point, const FVector& StartPoint, const FVector& EndPoint);
    static float PointDistToSegmentSquared(const FVector& Point, const FVector& StartPoint, const FVector& EndPoint);
    // The closest pair of points between segments A1-B1 and A2-B2 (parallel segments included).
    static void ClosestPointsOnSegments(const FVector& A1, const FVector& B1, const FVector& A2, const FVector& B2,
                                        FVector& OutP1, FVector& OutP2);
    // Sweeps a box of half size Extent from Start to End against Box. True on a hit, with the
    // hit location, the normal of the face entered ((0, 0, 1) when starting inside) and the
    // time in [0, 1]. The three outputs are written whenever an entry time was found, even if
    // the final inside test then misses.
    static bool SweptBoxIntersection(const FBox& Box, const FVector& Start, const FVector& End, const FVector& Extent,
                                     FVector& OutHitLocation, FVector& OutHitNormal, float& OutHitTime);
    // True when every point lies within Tolerance of the plane through the first three (always
    // true for three points or fewer, or when the first three are collinear).
    static bool PointsAreCoplanar(const TArray<FVector>& Points, float Tolerance);
    // Tightens InOutScissorRect to the screen-space projection of a sphere for deferred light
    // rendering. Returns 0 when the sphere is not visible (the rectangle may then be empty),
    // 1 when it is visible and the rectangle was tightened, 2 when the view origin is inside or
    // on the sphere (rectangle untouched).
    static uint32 ProjectedSphereScissorRect(FIntRect& InOutScissorRect, const FVector& SphereOrigin, float Radius,
                                             const FVector& ViewOrigin, const FMatrix& ViewMatrix,
                                             const FMatrix& ProjMatrix);

    // ---- Random values (process-wide generator) ----
    // Three draws: Z first, then Y, then X. The valid flag is ignored.
    static FVector RandomPointInBoundingBox(const FBox& Box);
    // A unit vector within ConeHalfAngleRad (radians) of Dir: two draws when the angle is
    // positive, none otherwise (then Dir normalised). A zero Dir gives the zero vector.
    static FVector RandomUnitVectorInCone(const FVector& Dir, float ConeHalfAngleRad);

    // ---- Expression evaluator ----
    // Evaluates a typed arithmetic expression of numbers, ( ), + - * / %, unary - + and @
    // (square root). Multiplication binds tighter than division and remainder. True with
    // OutValue set on success; false (OutValue untouched) on unbalanced brackets, a missing
    // operand, a square root of a negative value or a division or remainder by zero. An
    // unrecognised operator ends the expression successfully with the value before it.
    static bool EvaluateExpression(const FString& Str, float& OutValue);
};
