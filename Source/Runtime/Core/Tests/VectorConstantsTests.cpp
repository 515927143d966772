// The shared lane constants: the set's size and order, sample values, and what the masks do to
// lanes, which is what vector code relies on.
#include "Math/VectorConstants.h"
#include "Misc/CString.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <utility>

namespace {

// The raw 32-bit pattern of each lane, so comparisons are exact and tell -0.0 from 0.0.
struct FLanes {
    uint32 Bits[4];
};

FLanes BitsOf(VectorRegister Vec) {
    // alignas(16) is required because _mm_store_ps writes only to 16-byte aligned memory.
    alignas(16) FLanes Out;
    _mm_store_ps(reinterpret_cast<float*>(Out.Bits), Vec);
    return Out;
}

// Scans the names by index until GetVectorConstantName returns null and returns the first exact
// match, or -1 if the name is absent.
int32 IndexOf(const TCHAR* Name) {
    for (int32 Index = 0; GetVectorConstantName(Index) != nullptr; ++Index) {
        if (FCString::Strcmp(GetVectorConstantName(Index), Name) == 0) return Index;
    }
    return -1;
}

// Name 32 must be null, so the name list ends at Count. The names at 0 and 31 fix the order at
// both ends. Element 1 of the bit table must lie on a 16-byte boundary.
TEST(VectorConstants, SetHoldsEveryConstantInOrderWithItsBits) {
    EXPECT_EQ(int32(EVectorConstant::Count), 32);
    EXPECT_EQ(GetVectorConstantName(32), nullptr);
    EXPECT_EQ(IndexOf(u"HundredThousandth"), 0);
    EXPECT_EQ(IndexOf(u"MaskXYZ"), 31);
    EXPECT_EQ(IndexOf(u"RadToDeg"), int32(EVectorConstant::RadToDeg));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&GVectorConstantBits[1]) % 16, 0u);

    struct FCase {
        EVectorConstant Constant;
        uint32 X, Y, Z, W;
    };
    const FCase Cases[] = {
        {EVectorConstant::HundredThousandth, 0x3727C5AC, 0x3727C5AC, 0x3727C5AC, 0x3727C5AC},
        {EVectorConstant::DegToRad, 0x3C8EFA35, 0x3C8EFA35, 0x3C8EFA35, 0},
        {EVectorConstant::UnitW, 0, 0, 0, 0x3F800000},
        {EVectorConstant::SignsMPPM, 0xBF800000, 0x3F800000, 0x3F800000, 0xBF800000},
        {EVectorConstant::Zero, 0, 0, 0, 0},
        {EVectorConstant::OneOverTwoPi, 0x3E22F983, 0x3E22F983, 0x3E22F983, 0x3E22F983},
        {EVectorConstant::TwoPi, 0x40C90FDB, 0x40C90FDB, 0x40C90FDB, 0x40C90FDB},
        {EVectorConstant::MaskXYZ, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0},
    };
    // Compares each lane's bits with the table. This also checks that DegToRad has 0 in W while
    // the full-width constants repeat their value in all four lanes.
    for (const FCase& Case : Cases) {
        const FLanes Lanes = BitsOf(GetVectorConstant(Case.Constant));
        EXPECT_EQ(Lanes.Bits[0], Case.X) << int32(Case.Constant);
        EXPECT_EQ(Lanes.Bits[1], Case.Y) << int32(Case.Constant);
        EXPECT_EQ(Lanes.Bits[2], Case.Z) << int32(Case.Constant);
        EXPECT_EQ(Lanes.Bits[3], Case.W) << int32(Case.Constant);
    }
    // Distinct constants of one value.
    for (auto [A, B] : {std::pair{EVectorConstant::One, EVectorConstant::OneB},
                        std::pair{EVectorConstant::TinyA, EVectorConstant::TinyB},
                        std::pair{EVectorConstant::HundredthA, EVectorConstant::HundredthB}}) {
        EXPECT_NE(int32(A), int32(B));
        // _mm_cmpeq_ps sets a lane to all ones where the two floats are equal. A mask of 0xF means
        // all four lanes matched, even though the two enum values differ.
        EXPECT_EQ(VectorMaskBits(_mm_cmpeq_ps(GetVectorConstant(A), GetVectorConstant(B))), 0xF);
    }
    // The float values the bits stand for.
    EXPECT_FLOAT_EQ(VectorGetComponent(GetVectorConstant(EVectorConstant::DegToRad), 0), 3.14159265f / 180.0f);
    EXPECT_FLOAT_EQ(VectorGetComponent(GetVectorConstant(EVectorConstant::RadToDeg), 2), 180.0f / 3.14159265f);
    EXPECT_EQ(VectorGetComponent(GetVectorConstant(EVectorConstant::Pi), 3), 3.14159265f);
    EXPECT_TRUE(std::isinf(VectorGetComponent(GetVectorConstant(EVectorConstant::Infinity), 1)));
    // An exact comparison against the float expression, so the stored constant must round to the
    // same float as sqrt(pi) * 2 computed here.
    EXPECT_EQ(GTwoSqrtPi, std::sqrt(3.14159265f) * 2.0f);
    EXPECT_EQ(std::bit_cast<uint32>(GTwoSqrtPi), 0x4062DFC5u);
}

TEST(VectorConstants, MasksActOnLanesAsVectorCodeExpects) {
    const VectorRegister Value = MakeVectorRegister(-1.5f, 2.0f, -0.0f, 7.0f);
    // AND with AbsMask clears each lane's sign, so -0.0 becomes +0.0 and signbit is false for
    // every lane. XOR with SignBit flips each sign. AND with MaskXYZ clears every bit of lane 3.
    const VectorRegister Abs = _mm_and_ps(Value, GetVectorConstant(EVectorConstant::AbsMask));
    const VectorRegister Negated = _mm_xor_ps(Value, GetVectorConstant(EVectorConstant::SignBit));
    const VectorRegister XYZ = _mm_and_ps(Value, GetVectorConstant(EVectorConstant::MaskXYZ));
    const float ExpectedAbs[] = {1.5f, 2.0f, 0.0f, 7.0f};
    const float ExpectedNegated[] = {1.5f, -2.0f, 0.0f, -7.0f};
    for (int32 Lane = 0; Lane < 4; ++Lane) {
        EXPECT_EQ(VectorGetComponent(Abs, Lane), ExpectedAbs[Lane]);
        EXPECT_FALSE(std::signbit(VectorGetComponent(Abs, Lane)));
        EXPECT_EQ(VectorGetComponent(Negated, Lane), ExpectedNegated[Lane]);
    }
    EXPECT_EQ(BitsOf(XYZ).Bits[3], 0u);
    EXPECT_EQ(VectorGetComponent(XYZ, 0), -1.5f);
    // Angle conversions keep w at zero whatever it held.
    for (EVectorConstant Scale : {EVectorConstant::DegToRad, EVectorConstant::DegToRadHalf, EVectorConstant::RadToDeg}) {
        EXPECT_EQ(VectorGetComponent(VectorMultiply(Value, GetVectorConstant(Scale)), 3), 0.0f);
    }
}

} // namespace
