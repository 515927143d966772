/*
 * Tests FMath::EvaluateExpression, which parses an arithmetic string into a float and reports
 * whether it succeeded. One table fixes precedence, the unary operators, the sign of a remainder,
 * where parsing stops, which whitespace is skipped and which inputs fail. A failed evaluation must
 * leave the output untouched. Further tests check that the caller's string is unchanged and that
 * an integer remainder edge case yields 0.
 */
#include "Containers/String.h"
#include "Math/MathUtility.h"
#include "StringTestPrinters.h"

#include <gtest/gtest.h>

namespace ExpressionTests {

// One table row: the expression, whether evaluation should succeed, and the value expected only
// when it does.
struct FCase {
    const TCHAR* Expression;
    bool bSucceeds;
    float Expected;
};

} // namespace ExpressionTests

TEST(ExpressionTest, ValuesAndPrecedence) {
    using ExpressionTests::FCase;
    // '@' takes the square root of the operand right after it. So @16/2 is 4/2 = 2 and @4*4 is 2*4
    // = 8, and @-4 fails. '%' keeps the dividend's sign: -7%4 is -3 and 7%-4 is 3. '*' groups
    // before '/' and '%', so 8/2*2 is 8/(2*2) = 2 and 9%4*2 is 9%8 = 1.
    const FCase Cases[] = {
        {TEXT("2*(3+4)"), true, 14},  {TEXT("(1+2)*3"), true, 9},  {TEXT("((1+2))*3"), true, 9}, {TEXT("-(1+2)*3"), true, -9},
        {TEXT("-(2+3)"), true, -5},   {TEXT("--5"), true, 5},      {TEXT("@16/2"), true, 2},     {TEXT("@(9)"), true, 3},
        {TEXT("7%4"), true, 3},       {TEXT("-7%4"), true, -3},    {TEXT("7%-4"), true, 3},      {TEXT("1.5*2"), true, 3},
        {TEXT(".5"), true, 0.5f},     {TEXT("."), true, 0},        {TEXT("2-3-4"), true, -5},    {TEXT("2*3+4"), true, 10},
        // Multiplication binds tighter than division and remainder.
        {TEXT("8/2*2"), true, 2},     {TEXT("8*2/4"), true, 4},    {TEXT("-2*3"), true, -6},     {TEXT("@4*4"), true, 8},
        {TEXT("+3"), true, 3},        {TEXT("9%4*2"), true, 1},
        // An unrecognised operator ends the expression with the value before it.
        {TEXT("2^3"), true, 2},       {TEXT("1.2.3"), true, 1.2f}, {TEXT("2(3)"), true, 2},      {TEXT("(1))("), true, 1},
        {TEXT("(2^3)*4"), true, 2},   {TEXT("3 x"), true, 3},
        // Only the space character is skipped, also between digits.
        {TEXT("1 2"), true, 12},      {TEXT("  42  "), true, 42},  {TEXT(" 1 + 2 * 3 "), true, 7},
        {TEXT("8/0"), false, 0},      {TEXT("8%0.5"), false, 0},   {TEXT(")("), false, 0},       {TEXT("("), false, 0},
        {TEXT(""), false, 0},         {TEXT("   "), false, 0},     {TEXT("a"), false, 0},        {TEXT("@-4"), false, 0},
        {TEXT("2+"), false, 0},       {TEXT("\t1"), false, 0},     {TEXT("(1+2"), false, 0},     {TEXT("1/(2-2)"), false, 0},
    };
    for (const FCase& Case : Cases) {
        // A value that no row expects, so the failure branch can show the output was not written.
        float Value = -12345.0f;
        const bool bOk = FMath::EvaluateExpression(FString(Case.Expression), Value);
        EXPECT_EQ(bOk, Case.bSucceeds) << ToUtf8ForTest(Case.Expression);
        if (Case.bSucceeds) {
            EXPECT_FLOAT_EQ(Value, Case.Expected) << ToUtf8ForTest(Case.Expression);
        } else {
            EXPECT_EQ(Value, -12345.0f) << "failure wrote the value: " << ToUtf8ForTest(Case.Expression);
        }
    }
}

TEST(ExpressionTest, TheCallersStringIsNotConsumed) {
    const FString Text(TEXT("1+2"));
    float Value = 0;
    ASSERT_TRUE(FMath::EvaluateExpression(Text, Value));
    // The text must still read "1+2" after a successful evaluation.
    EXPECT_EQ(Text, FString(TEXT("1+2")));
    EXPECT_EQ(Value, 3.0f);
}

TEST(ExpressionTest, RemainderOfTheSmallestIntegerByMinusOneDoesNotTrap) {
    // The divisor -1 with the int32 minimum (or a dividend beyond the int32 range, which
    // truncates to it) would fault in the processor's division; the remainder is 0.
    for (const TCHAR* Text : {TEXT("-2147483648%-1"), TEXT("99999999999%-1"), TEXT("-5%-1")}) {
        float Value = -1;
        ASSERT_TRUE(FMath::EvaluateExpression(FString(Text), Value)) << ToUtf8ForTest(Text);
        // -5%-1 gives 0 as plain arithmetic does. The int32 minimum, written directly or reached
        // by truncation, must give the same 0.
        EXPECT_EQ(Value, 0.0f) << ToUtf8ForTest(Text);
    }
}
