// FGenericPlatformMath: the scalar helpers every platform has (absolute value, min/max, clamp,
// truncation and rounding, square roots, the C library's float functions) and the process-wide
// pseudo-random generator. A platform header derives from it and replaces what its processor
// does faster (HAL/PlatformMath.h picks the one in use); FMath (Math/MathUtility.h) builds the
// math library on top. All single precision; every function is safe on any thread.
#pragma once

#include "CoreTypes.h"

#include <cmath>

struct FGenericPlatformMath {
    // Toward zero. Outside the int32 range the result is unspecified.
    static FORCEINLINE int32 TruncToInt(float F) { return int32(F); }
    static FORCEINLINE float TruncToFloat(float F) { return std::trunc(F); }
    static FORCEINLINE int32 FloorToInt(float F) { return int32(std::floor(F)); }
    static FORCEINLINE float FloorToFloat(float F) { return std::floor(F); }
    static FORCEINLINE int32 CeilToInt(float F) { return int32(std::ceil(F)); }
    static FORCEINLINE int32 RoundToInt(float F) { return FloorToInt(F + 0.5f); }

    static FORCEINLINE float Sqrt(float Value) { return std::sqrt(Value); }
    static FORCEINLINE float InvSqrt(float Value) { return 1.0f / std::sqrt(Value); }
    static FORCEINLINE float Pow(float A, float B) { return std::pow(A, B); }
    static FORCEINLINE float Loge(float Value) { return std::log(Value); }
    static FORCEINLINE float Sin(float Value) { return std::sin(Value); }
    static FORCEINLINE float Cos(float Value) { return std::cos(Value); }
    static FORCEINLINE float Asin(float Value) { return std::asin(Value); }
    static FORCEINLINE float Acos(float Value) { return std::acos(Value); }
    static FORCEINLINE float Atan2(float Y, float X) { return std::atan2(Y, X); }
    // The C library's remainder: the sign of X, magnitude below |Y|.
    static FORCEINLINE float Fmod(float X, float Y) { return std::fmod(X, Y); }

    static FORCEINLINE bool IsNaN(float Value) { return Value != Value; }
    static FORCEINLINE bool IsFinite(float Value) { return std::isfinite(Value); }
    // Tests the stored sign bit, so it sees the sign of -0.0 and of a negative NaN.
    static FORCEINLINE bool IsNegativeFloat(float Value) { return std::signbit(Value); }

    template <typename T>
    static constexpr FORCEINLINE T Abs(const T A) { return (A >= T(0)) ? A : -A; }
    template <typename T>
    static constexpr FORCEINLINE T Sign(const T A) { return (A > T(0)) ? T(1) : ((A < T(0)) ? T(-1) : T(0)); }
    template <typename T>
    static constexpr FORCEINLINE T Max(const T A, const T B) { return (A >= B) ? A : B; }
    template <typename T>
    static constexpr FORCEINLINE T Min(const T A, const T B) { return (A <= B) ? A : B; }

    // The process-wide generator with the platform C library's sequence: state = state x 214013 +
    // 2531011 (32-bit, wrapping), result = bits 16 to 30 of the new state, 0 to 32767; the state
    // starts at 1. One shared state for all threads: each call advances it atomically, so
    // concurrent callers never lose or repeat a step, and one thread alone sees the C library's
    // sequence unchanged.
    static int32 Rand();
    // Sets the state (SRand(1) restarts the sequence from its beginning).
    static void SRand(int32 Seed);
    // Rand() x 3.0518509e-5 (1/32767 rounded to single precision): [0, 1], both ends reachable.
    static FORCEINLINE float FRand() { return float(Rand()) * 3.0518509e-5f; }
    // The largest value Rand returns.
    static constexpr int32 RandMax = 32767;

    // A second, seedable generator for reproducible sequences: the seed is one process-wide
    // int32, 0 until set. SeededRandom steps it (seed x 196314165 + 907633515, 32-bit, wrapping)
    // and returns the low 23 bits of the new seed as a float in [0, 1) with steps of 2^-23.
    // Any thread; concurrent callers each get their own step.
    static void SeedRandom(int32 Seed);
    static int32 GetRandomSeed();
    static float SeededRandom();
};

template <>
FORCEINLINE float FGenericPlatformMath::Abs(const float A) {
    return std::fabs(A);
}
