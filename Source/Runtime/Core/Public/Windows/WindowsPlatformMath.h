// The Windows x64 platform's scalar math: the SSE forms of truncation, rounding and the
// reciprocal square root. The rounding helpers convert with the processor's round-to-nearest-even
// (the default rounding mode, never changed by the engine) and halve, which gives floor and
// ceiling without a branch; out of the int32 range they return the processor's
// "integer indefinite" 0x80000000, as the scalar conversions do.
#pragma once

#include "GenericPlatform/GenericPlatformMath.h"

#include <xmmintrin.h>

struct FWindowsPlatformMath : public FGenericPlatformMath {
    static FORCEINLINE int32 TruncToInt(float F) { return _mm_cvtt_ss2si(_mm_set_ss(F)); }
    static FORCEINLINE float TruncToFloat(float F) { return float(TruncToInt(F)); }
    // floor(F) for |F| below 2^30: nearest-even of (2F - 0.5), halved by an arithmetic shift.
    static FORCEINLINE int32 FloorToInt(float F) { return _mm_cvt_ss2si(_mm_set_ss(F + F - 0.5f)) >> 1; }
    static FORCEINLINE float FloorToFloat(float F) { return float(FloorToInt(F)); }
    // ceil(F): the negation of the floor trick applied to -F.
    static FORCEINLINE int32 CeilToInt(float F) { return -(_mm_cvt_ss2si(_mm_set_ss(-0.5f - (F + F))) >> 1); }
    static FORCEINLINE int32 RoundToInt(float F) { return _mm_cvt_ss2si(_mm_set_ss(F + F + 0.5f)) >> 1; }

    // The processor's 12-bit estimate refined by one Newton-Raphson step:
    // 0.5 x r0 x (3 - x x r0 x r0). The estimate differs between processor makers in its last
    // bits, so results may differ by an ulp or two from machine to machine.
    static FORCEINLINE float InvSqrt(float F) {
        const float R0 = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(F)));
        return 0.5f * R0 * (3.0f - F * R0 * R0);
    }
};
