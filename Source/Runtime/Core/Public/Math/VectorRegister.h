// Four-wide single-precision registers (SSE) and the few operations the math library runs on
// them. Every lane operation is an IEEE operation on that lane alone, so a four-wide formula
// gives, lane by lane, exactly what the scalar formula in the same order gives. The estimates
// (VectorReciprocalEstimate, VectorReciprocalSqrtEstimate) are the processor's and differ
// between processor makers in their last bits.
#pragma once

#include "CoreTypes.h"

#include <emmintrin.h>

typedef __m128 VectorRegister;
typedef __m128i VectorRegisterInt;

// Lane order in memory and in the helpers: X (lane 0), Y, Z, W (lane 3).
#define FW_SHUFFLEMASK(A0, A1, B2, B3) ((A0) | ((A1) << 2) | ((B2) << 4) | ((B3) << 6))
// (V[X], V[Y], V[Z], V[W]) for lane indices X, Y, Z, W.
#define VectorSwizzle(Vec, X, Y, Z, W) _mm_shuffle_ps(Vec, Vec, FW_SHUFFLEMASK(X, Y, Z, W))
// Lane ElementIndex of Vec in all four lanes.
#define VectorReplicate(Vec, ElementIndex) _mm_shuffle_ps(Vec, Vec, FW_SHUFFLEMASK(ElementIndex, ElementIndex, ElementIndex, ElementIndex))
// (Vec1[X], Vec1[Y], Vec2[Z], Vec2[W]).
#define VectorShuffle(Vec1, Vec2, X, Y, Z, W) _mm_shuffle_ps(Vec1, Vec2, FW_SHUFFLEMASK(X, Y, Z, W))

FORCEINLINE VectorRegister MakeVectorRegister(float X, float Y, float Z, float W) { return _mm_setr_ps(X, Y, Z, W); }
FORCEINLINE VectorRegister MakeVectorRegisterBits(uint32 X, uint32 Y, uint32 Z, uint32 W) {
    return _mm_castsi128_ps(_mm_setr_epi32(int32(X), int32(Y), int32(Z), int32(W)));
}
FORCEINLINE VectorRegister VectorSetFloat1(float F) { return _mm_set1_ps(F); }
// Four floats from any address.
FORCEINLINE VectorRegister VectorLoad(const float* Ptr) { return _mm_loadu_ps(Ptr); }
FORCEINLINE void VectorStore(VectorRegister Vec, float* Ptr) { _mm_storeu_ps(Ptr, Vec); }
// Stores lanes X, Y, Z only.
FORCEINLINE void VectorStoreFloat3(VectorRegister Vec, float* Ptr) {
    alignas(16) float Lanes[4];
    _mm_store_ps(Lanes, Vec);
    Ptr[0] = Lanes[0];
    Ptr[1] = Lanes[1];
    Ptr[2] = Lanes[2];
}
FORCEINLINE float VectorGetComponent(VectorRegister Vec, int32 Index) {
    alignas(16) float Lanes[4];
    _mm_store_ps(Lanes, Vec);
    return Lanes[Index];
}

FORCEINLINE VectorRegister VectorAdd(VectorRegister A, VectorRegister B) { return _mm_add_ps(A, B); }
FORCEINLINE VectorRegister VectorSubtract(VectorRegister A, VectorRegister B) { return _mm_sub_ps(A, B); }
FORCEINLINE VectorRegister VectorMultiply(VectorRegister A, VectorRegister B) { return _mm_mul_ps(A, B); }
FORCEINLINE VectorRegister VectorBitwiseAnd(VectorRegister A, VectorRegister B) { return _mm_and_ps(A, B); }
FORCEINLINE VectorRegister VectorAbs(VectorRegister A) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), A); }

// All-ones lanes where the comparison holds, zero lanes elsewhere (false for NaN).
FORCEINLINE VectorRegister VectorCompareGT(VectorRegister A, VectorRegister B) { return _mm_cmpgt_ps(A, B); }
FORCEINLINE VectorRegister VectorCompareGE(VectorRegister A, VectorRegister B) { return _mm_cmpge_ps(A, B); }
FORCEINLINE VectorRegister VectorCompareLT(VectorRegister A, VectorRegister B) { return _mm_cmplt_ps(A, B); }
// Mask ? A : B per lane (Mask lanes all ones or all zeros).
FORCEINLINE VectorRegister VectorSelect(VectorRegister Mask, VectorRegister A, VectorRegister B) {
    return _mm_or_ps(_mm_and_ps(Mask, A), _mm_andnot_ps(Mask, B));
}
// Bit i set when lane i's sign bit (of a comparison mask: lane i true) is set.
FORCEINLINE int32 VectorMaskBits(VectorRegister Mask) { return _mm_movemask_ps(Mask); }

FORCEINLINE VectorRegister VectorReciprocalEstimate(VectorRegister A) { return _mm_rcp_ps(A); }
FORCEINLINE VectorRegister VectorReciprocalSqrtEstimate(VectorRegister A) { return _mm_rsqrt_ps(A); }

// Per lane toward zero. Lanes of magnitude 2^23 or more are already whole and pass unchanged
// (the integer conversion would overflow for them).
FORCEINLINE VectorRegister VectorTruncate(VectorRegister A) {
    const VectorRegister Truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(A));
    const VectorRegister Whole = _mm_cmpge_ps(VectorAbs(A), _mm_set1_ps(8388608.0f));
    return VectorSelect(Whole, A, Truncated);
}

// X*X + Y*Y + Z*Z + W*W summed left to right, in every lane.
FORCEINLINE VectorRegister VectorDot4LeftToRight(VectorRegister A, VectorRegister B) {
    const VectorRegister P = _mm_mul_ps(A, B);
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(VectorReplicate(P, 0), VectorReplicate(P, 1)), VectorReplicate(P, 2)),
                      VectorReplicate(P, 3));
}

// Quaternion product A * B (X, Y, Z, W; W the scalar part), each lane summed in the order
// aw*b + ax*b' + ay*b'' + az*b''' with the signs of the product's definition; the same bits as
// the scalar FQuat product.
FORCEINLINE VectorRegister VectorQuaternionMultiply(VectorRegister A, VectorRegister B) {
    const VectorRegister SignX = MakeVectorRegister(1.0f, -1.0f, 1.0f, -1.0f);
    const VectorRegister SignY = MakeVectorRegister(1.0f, 1.0f, -1.0f, -1.0f);
    const VectorRegister SignZ = MakeVectorRegister(-1.0f, 1.0f, 1.0f, -1.0f);
    VectorRegister R = _mm_mul_ps(VectorReplicate(A, 3), B);
    R = _mm_add_ps(R, _mm_mul_ps(_mm_mul_ps(VectorReplicate(A, 0), VectorSwizzle(B, 3, 2, 1, 0)), SignX));
    R = _mm_add_ps(R, _mm_mul_ps(_mm_mul_ps(VectorReplicate(A, 1), VectorSwizzle(B, 2, 3, 0, 1)), SignY));
    R = _mm_add_ps(R, _mm_mul_ps(_mm_mul_ps(VectorReplicate(A, 2), VectorSwizzle(B, 1, 0, 3, 2)), SignZ));
    return R;
}

// The library's polynomial sine and cosine (FMath::SinCos) in four lanes at once. Per lane:
//   q = trunc(v x 0.15915494 +/- 0.5) (the sign of v), y = v - 6.2831855 q;
//   |y| > 1.5707964 folds y to +/-3.1415927 - y (the sign of y) and negates the cosine;
//   sin = y (((((-2.3889859e-8 y2 + 2.7525562e-6) y2 - 0.00019840874) y2 + 0.008333331) y2
//         - 0.16666667) y2 + 1), cos = ((((-2.6051615e-7 y2 + 2.4760495e-5) y2 - 0.0013888378) y2
//         + 0.041666638) y2 - 0.5) y2 + 1, with y2 = y y.
// Signs are applied with bit masks (adding -0.5 is subtracting 0.5, flipping the sign bit is
// multiplying by -1), so each lane has exactly the bits of the branching scalar steps.
FORCEINLINE void VectorSinCos(VectorRegister Angles, VectorRegister& OutSin, VectorRegister& OutCos) {
    const VectorRegister SignBit = _mm_set1_ps(-0.0f);
    VectorRegister Y = Angles;
    // Below 3 in magnitude the quotient truncates to 0 and y = v - 6.2831855 x 0 is v itself,
    // bit for bit: the common case (rotator angles, half angles) skips the reduction's latency.
    if (_mm_movemask_ps(_mm_cmplt_ps(_mm_andnot_ps(SignBit, Angles), _mm_set1_ps(3.0f))) != 0xF) {
        VectorRegister Quotient = _mm_mul_ps(Angles, _mm_set1_ps(0.15915494f));
        // -0.0 takes -0.5 here where the scalar test (v >= 0) takes +0.5; both truncate to 0.
        Quotient = _mm_add_ps(Quotient, _mm_or_ps(_mm_and_ps(Angles, SignBit), _mm_set1_ps(0.5f)));
        Quotient = _mm_cvtepi32_ps(_mm_cvttps_epi32(Quotient));
        Y = _mm_sub_ps(Angles, _mm_mul_ps(_mm_set1_ps(6.2831855f), Quotient));
    }
    const VectorRegister Fold = _mm_cmpgt_ps(_mm_andnot_ps(SignBit, Y), _mm_set1_ps(1.5707964f));
    const VectorRegister Folded = _mm_sub_ps(_mm_or_ps(_mm_and_ps(Y, SignBit), _mm_set1_ps(3.1415927f)), Y);
    Y = VectorSelect(Fold, Folded, Y);
    const VectorRegister Y2 = _mm_mul_ps(Y, Y);
    VectorRegister S = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(-2.3889859e-8f), Y2), _mm_set1_ps(2.7525562e-6f));
    S = _mm_sub_ps(_mm_mul_ps(S, Y2), _mm_set1_ps(0.00019840874f));
    S = _mm_add_ps(_mm_mul_ps(S, Y2), _mm_set1_ps(0.008333331f));
    S = _mm_sub_ps(_mm_mul_ps(S, Y2), _mm_set1_ps(0.16666667f));
    S = _mm_add_ps(_mm_mul_ps(S, Y2), _mm_set1_ps(1.0f));
    OutSin = _mm_mul_ps(S, Y);
    VectorRegister C = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(-2.6051615e-7f), Y2), _mm_set1_ps(2.4760495e-5f));
    C = _mm_sub_ps(_mm_mul_ps(C, Y2), _mm_set1_ps(0.0013888378f));
    C = _mm_add_ps(_mm_mul_ps(C, Y2), _mm_set1_ps(0.041666638f));
    C = _mm_sub_ps(_mm_mul_ps(C, Y2), _mm_set1_ps(0.5f));
    C = _mm_add_ps(_mm_mul_ps(C, Y2), _mm_set1_ps(1.0f));
    OutCos = _mm_xor_ps(C, _mm_and_ps(Fold, SignBit));
}

// Wraps angles in degrees into (-180, 180]: t = trunc(a / 360), minus 1 below zero;
// r = a - 360 t; +360 when negative; -360 above 180. An exact negative multiple of 360 passes
// through 360 and ends at 0, as the scalar FRotator::NormalizeAxis does.
FORCEINLINE VectorRegister VectorNormalizeAngles(VectorRegister Angles) {
    const VectorRegister Full = _mm_set1_ps(360.0f);
    const VectorRegister Zero = _mm_setzero_ps();
    const VectorRegister Quotient = _mm_div_ps(Angles, Full);
    VectorRegister Whole = VectorTruncate(Quotient);
    Whole = _mm_sub_ps(Whole, _mm_and_ps(_mm_cmplt_ps(Quotient, Zero), _mm_set1_ps(1.0f)));
    VectorRegister R = _mm_sub_ps(Angles, _mm_mul_ps(Full, Whole));
    R = _mm_add_ps(R, _mm_and_ps(_mm_cmplt_ps(R, Zero), Full));
    R = _mm_sub_ps(R, _mm_and_ps(_mm_cmpgt_ps(R, _mm_set1_ps(180.0f)), Full));
    return R;
}
