// The lane constants of the vector math: masks, signs, thresholds and multiples of pi, one
// shared set for the whole program. The set is constant-initialised, so any code may read it at
// any time, static initialisers of any module included; it never changes.
#pragma once

#include "CoreTypes.h"
#include "Math/VectorRegister.h"

// One row per constant: name, then the bits of lanes x, y, z, w. Pairs such as One and OneB
// are distinct constants of equal value: vector code names whichever its formula reads.
#define FW_VECTOR_CONSTANTS(Row)                                                            \
    Row(HundredThousandth, 0x3727C5AC, 0x3727C5AC, 0x3727C5AC, 0x3727C5AC)                  \
    Row(DegToRad, 0x3C8EFA35, 0x3C8EFA35, 0x3C8EFA35, 0)                                     \
    Row(DegToRadHalf, 0x3C0EFA35, 0x3C0EFA35, 0x3C0EFA35, 0)                                 \
    Row(UnitW, 0, 0, 0, 0x3F800000)                                                          \
    Row(SignsPPPM, 0x3F800000, 0x3F800000, 0x3F800000, 0xBF800000)                           \
    Row(Vec255, 0x437F0000, 0x437F0000, 0x437F0000, 0x437F0000)                              \
    Row(Infinity, 0x7F800000, 0x7F800000, 0x7F800000, 0x7F800000)                            \
    Row(SignsMPPP, 0xBF800000, 0x3F800000, 0x3F800000, 0x3F800000)                           \
    Row(MinusOne, 0xBF800000, 0xBF800000, 0xBF800000, 0xBF800000)                            \
    Row(One, 0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000)                                 \
    Row(Half, 0x3F000000, 0x3F000000, 0x3F000000, 0x3F000000)                                \
    Row(HundredthA, 0x3C23D70A, 0x3C23D70A, 0x3C23D70A, 0x3C23D70A)                          \
    Row(Zero, 0, 0, 0, 0)                                                                    \
    Row(TenThousandth, 0x38D1B717, 0x38D1B717, 0x38D1B717, 0x38D1B717)                       \
    Row(OneOverPi, 0x3EA2F983, 0x3EA2F983, 0x3EA2F983, 0x3EA2F983)                           \
    Row(OneOverTwoPi, 0x3E22F983, 0x3E22F983, 0x3E22F983, 0x3E22F983)                        \
    Row(Pi, 0x40490FDB, 0x40490FDB, 0x40490FDB, 0x40490FDB)                                  \
    Row(QuarterPi, 0x3F490FDB, 0x3F490FDB, 0x3F490FDB, 0x3F490FDB)                           \
    Row(HalfPi, 0x3FC90FDB, 0x3FC90FDB, 0x3FC90FDB, 0x3FC90FDB)                              \
    Row(SignsMMMP, 0xBF800000, 0xBF800000, 0xBF800000, 0x3F800000)                           \
    Row(SignsPMPM, 0x3F800000, 0xBF800000, 0x3F800000, 0xBF800000)                           \
    Row(SignsPPMM, 0x3F800000, 0x3F800000, 0xBF800000, 0xBF800000)                           \
    Row(SignsMPPM, 0xBF800000, 0x3F800000, 0x3F800000, 0xBF800000)                           \
    Row(RadToDeg, 0x42652EE0, 0x42652EE0, 0x42652EE0, 0)                                     \
    Row(OneB, 0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000)                                \
    Row(SignBit, 0x80000000, 0x80000000, 0x80000000, 0x80000000)                             \
    Row(AbsMask, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF)                             \
    Row(TinyA, 0x322BCC77, 0x322BCC77, 0x322BCC77, 0x322BCC77)                               \
    Row(TinyB, 0x322BCC77, 0x322BCC77, 0x322BCC77, 0x322BCC77)                               \
    Row(HundredthB, 0x3C23D70A, 0x3C23D70A, 0x3C23D70A, 0x3C23D70A)                          \
    Row(TwoPi, 0x40C90FDB, 0x40C90FDB, 0x40C90FDB, 0x40C90FDB)                               \
    Row(MaskXYZ, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)

enum class EVectorConstant : uint8 {
#define FW_VECTOR_CONSTANT_ENUM(Name, X, Y, Z, W) Name,
    FW_VECTOR_CONSTANTS(FW_VECTOR_CONSTANT_ENUM)
#undef FW_VECTOR_CONSTANT_ENUM
    Count
};

struct alignas(16) FVectorConstantBits {
    uint32 Lanes[4];
};

// Indexed by EVectorConstant; 16-byte aligned, so a lane load is one aligned load.
extern const FVectorConstantBits GVectorConstantBits[int32(EVectorConstant::Count)];

FORCEINLINE VectorRegister GetVectorConstant(EVectorConstant Constant) {
    return _mm_load_ps(reinterpret_cast<const float*>(GVectorConstantBits[int32(Constant)].Lanes));
}

// The constant's name as the row gives it ("AbsMask"); null outside the set.
const TCHAR* GetVectorConstantName(int32 Index);

// 2 * sqrt(pi) in single precision (bits 0x4062DFC5), read by lighting code.
extern const float GTwoSqrtPi;
