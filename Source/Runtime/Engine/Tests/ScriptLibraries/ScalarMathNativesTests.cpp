/*
 * Checks the math library's scalar natives at their edges. It covers integer and byte wrap-around,
 * zero divisors that give 0, and float fallbacks that never return NaN. It also covers how
 * rounding treats halves, comparisons with NaN, angle clamps across the wrap, and which index
 * array extremes report on ties or on empty input. Most checks are tables, so a failure names its
 * case.
 */
#include "ScriptLibraries/DeroreMathLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using MathLib = UDeroreMathLibrary;

TEST(ScalarMathNatives, IntegerAndByteArithmeticWrapsAndZeroDivisorsGiveZero) {
    struct FCase {
        const char* What;
        int32 Got;
        int32 Expected;
    };
    // The natives run while the table is built, and each row keeps its own text for the failure
    // message. As bytes, 200 + 100 = 300 wraps to 44, and 3 - 5 wraps to 254. In a clamp, Min is
    // checked first: 5 is below 10 and gives 10, while 15 is not below 10 but above Max and gives
    // 0.
    const FCase Cases[] = {
        {"7 / -2 truncates toward zero", MathLib::Divide_IntInt(7, -2), -3},
        {"-7 % 2 keeps the sign of A", MathLib::Percent_IntInt(-7, 2), -1},
        {"int divide by zero", MathLib::Divide_IntInt(5, 0), 0},
        {"int modulo by zero", MathLib::Percent_IntInt(5, 0), 0},
        {"smallest int / -1 does not trap", MathLib::Divide_IntInt(std::numeric_limits<int32>::min(), -1),
         std::numeric_limits<int32>::min()},
        {"smallest int % -1", MathLib::Percent_IntInt(std::numeric_limits<int32>::min(), -1), 0},
        {"int add wraps", MathLib::Add_IntInt(std::numeric_limits<int32>::max(), 1), std::numeric_limits<int32>::min()},
        {"abs of smallest int stays", MathLib::Abs_Int(std::numeric_limits<int32>::min()), std::numeric_limits<int32>::min()},
        {"200 + 100 as bytes", MathLib::Add_ByteByte(200, 100), 44},
        {"3 - 5 as bytes", MathLib::Subtract_ByteByte(3, 5), 254},
        {"byte divide by zero", MathLib::Divide_ByteByte(9, 0), 0},
        {"byte modulo by zero", MathLib::Percent_ByteByte(9, 0), 0},
        {"-1 to byte", MathLib::Conv_IntToByte(-1), 255},
        {"256 to byte", MathLib::Conv_IntToByte(256), 0},
        {"max picks B on ties only when greater", MathLib::Max(3, 3), 3},
        {"clamp with Min above Max, value below Min", MathLib::Clamp(5, 10, 0), 10},
        {"clamp with Min above Max, value above Min", MathLib::Clamp(15, 10, 0), 0},
    };
    for (const FCase& Case : Cases) EXPECT_EQ(Case.Got, Case.Expected) << Case.What;
}

TEST(ScalarMathNatives, FloatFallbacksAreZeroAndNeverNotANumber) {
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(MathLib::Divide_FloatFloat(1.0f, 0.0f), 0.0f);
    EXPECT_EQ(MathLib::Divide_FloatFloat(1.0f, NaN), 0.0f);
    EXPECT_EQ(MathLib::Percent_FloatFloat(1.0f, 0.0f), 0.0f);
    EXPECT_EQ(MathLib::Percent_FloatFloat(-7.5f, 2.0f), -1.5f);
    EXPECT_EQ(MathLib::Sqrt(0.0f), 0.0f);
    EXPECT_EQ(MathLib::Sqrt(-1.0f), 0.0f);
    EXPECT_EQ(MathLib::Sqrt(NaN), 0.0f);
    EXPECT_EQ(MathLib::Sqrt(9.0f), 3.0f);
    // Out-of-domain inputs are clamped, not passed on: NaN becomes -1.
    EXPECT_FLOAT_EQ(MathLib::Asin(2.0f), 1.5707964f);
    EXPECT_FLOAT_EQ(MathLib::Acos(NaN), 3.1415927f);
    EXPECT_FLOAT_EQ(MathLib::DegAsin(-5.0f), -90.0f);
    EXPECT_EQ(MathLib::FClamp(NaN, 1.0f, 2.0f), 1.0f);

    float Remainder = -1.0f;
    // FMod returns the truncated quotient and writes a remainder with the dividend's sign: 7.5 / 2
    // gives 3 and 1.5, -7.5 gives -3 and -1.5, and a zero divisor gives 0 and 0.
    EXPECT_EQ(MathLib::FMod(7.5f, 2.0f, Remainder), 3);
    EXPECT_EQ(Remainder, 1.5f);
    EXPECT_EQ(MathLib::FMod(-7.5f, 2.0f, Remainder), -3);
    EXPECT_EQ(Remainder, -1.5f);
    EXPECT_EQ(MathLib::FMod(7.5f, 0.0f, Remainder), 0);
    EXPECT_EQ(Remainder, 0.0f);
}

TEST(ScalarMathNatives, RoundingSnapsHalvesTowardPositiveInfinity) {
    struct FCase {
        float In;
        int32 Round, Floor, Ceil, Trunc;
    };
    const FCase Cases[] = {
        {2.5f, 3, 2, 3, 2}, {-2.5f, -2, -3, -2, -2}, {-0.5f, 0, -1, 0, 0}, {-1.7f, -2, -2, -1, -1}, {0.0f, 0, 0, 0, 0},
    };
    for (const FCase& Case : Cases) {
        EXPECT_EQ(MathLib::Round(Case.In), Case.Round) << Case.In;
        EXPECT_EQ(MathLib::FFloor(Case.In), Case.Floor) << Case.In;
        EXPECT_EQ(MathLib::FCeil(Case.In), Case.Ceil) << Case.In;
        EXPECT_EQ(MathLib::FTrunc(Case.In), Case.Trunc) << Case.In;
    }
    // The fraction keeps the input's sign.
    EXPECT_EQ(MathLib::Fraction(-1.25f), -0.25f);
    // Snapping picks the nearest grid line, with 15 going up to 20; a zero grid returns the input
    // unchanged.
    EXPECT_EQ(MathLib::GridSnap_Float(14.0f, 10.0f), 10.0f);
    EXPECT_EQ(MathLib::GridSnap_Float(15.0f, 10.0f), 20.0f);
    EXPECT_EQ(MathLib::GridSnap_Float(7.3f, 0.0f), 7.3f);
}

TEST(ScalarMathNatives, ComparisonsRangesAndAngleClamps) {
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(MathLib::EqualEqual_FloatFloat(NaN, NaN));
    EXPECT_TRUE(MathLib::NotEqual_FloatFloat(NaN, NaN));
    EXPECT_FALSE(MathLib::Less_FloatFloat(NaN, 1.0f) || MathLib::Greater_FloatFloat(NaN, 1.0f));
    // The tolerance is strict: a difference of exactly 0.5 is not nearly equal, while 0.4 is.
    EXPECT_FALSE(MathLib::NearlyEqual_FloatFloat(1.0f, 1.5f, 0.5f));
    EXPECT_TRUE(MathLib::NearlyEqual_FloatFloat(1.0f, 1.4f, 0.5f));
    // With the minimum exclusive and the maximum inclusive, 1 is outside and 2 inside.
    EXPECT_FALSE(MathLib::InRange_FloatFloat(1.0f, 1.0f, 2.0f, false, true));
    EXPECT_TRUE(MathLib::InRange_FloatFloat(2.0f, 1.0f, 2.0f, false, true));
    // 190 is -170, which is closer to -10 than to 10; the range 350 to 10 wraps through 0, so 5
    // stays and 30 clamps to the nearer end, 10.
    EXPECT_EQ(MathLib::ClampAngle(190.0f, -10.0f, 10.0f), -10.0f);
    EXPECT_EQ(MathLib::ClampAngle(5.0f, 350.0f, 10.0f), 5.0f);
    EXPECT_EQ(MathLib::ClampAngle(30.0f, 350.0f, 10.0f), 10.0f);
    EXPECT_EQ(MathLib::FMin(1.0f, 1.0f), 1.0f);
    EXPECT_EQ(MathLib::SignOfFloat(-0.0f), 0.0f);
    // Negative zero has sign 0, and NaN gives -1.
    EXPECT_EQ(MathLib::SignOfFloat(NaN), -1.0f);
}

TEST(ScalarMathNatives, ArrayExtremesKeepTheFirstIndexAndReportEmptyArrays) {
    // Both outputs start at 5, so each call is shown to overwrite them.
    int32 Index = 5;
    int32 Value = 5;
    // Ties keep the first index, so the second 7 is not reported, and an empty array gives index
    // -1 and value 0.
    MathLib::MaxOfIntArray(TArray<int32>{3, 7, 7}, Index, Value);
    EXPECT_EQ(Index, 1);
    EXPECT_EQ(Value, 7);
    MathLib::MinOfIntArray(TArray<int32>{}, Index, Value);
    EXPECT_EQ(Index, -1);
    EXPECT_EQ(Value, 0);
    float FloatValue = 0.0f;
    MathLib::MinOfFloatArray(TArray<float>{2.0f, -1.0f, -1.0f}, Index, FloatValue);
    EXPECT_EQ(Index, 1);
    EXPECT_EQ(FloatValue, -1.0f);
    uint8 ByteValue = 0;
    MathLib::MaxOfByteArray(TArray<uint8>{1, 255, 0}, Index, ByteValue);
    EXPECT_EQ(Index, 1);
    EXPECT_EQ(ByteValue, 255);
}
