/*
 * Tests FInt256, a 256-bit two's-complement integer stored as eight 32-bit words with word 0
 * lowest. It covers Negate, IsGreater and DivideWithRemainder. Division is checked on fixed cases,
 * on the most negative value, and on random values of random widths, by multiplying the quotient
 * back over unsigned magnitudes. PrintTo lets Google Test show a failing value as hex words from
 * high to low.
 */
#include "Math/Int256.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <random>

static void PrintTo(const FInt256& Value, std::ostream* Out) {
    *Out << std::hex;
    // Prints from the top word down, with an apostrophe between words.
    for (int32 Index = FInt256::NumWords - 1; Index >= 0; --Index) *Out << Value.GetWord(Index) << (Index ? "'" : "");
    *Out << std::dec;
}

namespace Int256Tests {

constexpr uint32 AllOnes[FInt256::NumWords] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
// Only the sign bit is set, which makes this the most negative value; negating it gives itself
// back.
constexpr uint32 MinWords[FInt256::NumWords] = {0, 0, 0, 0, 0, 0, 0, 0x80000000u};

TEST(Int256Test, Negate) {
    FInt256 Zero;
    Zero.Negate();
    EXPECT_EQ(Zero, FInt256());

    FInt256 One = FInt256::One();
    One.Negate();
    EXPECT_EQ(One, FInt256(AllOnes));
    EXPECT_EQ(One, FInt256(-1));

    // The carry runs through every word.
    const uint32 LowWordsZero[FInt256::NumWords] = {0, 0, 0, 0, 0, 0, 0, 1};
    // The value is 2^224. Its negation is 2^256 - 2^224, so the low words stay zero and only word
    // 7 becomes all ones.
    FInt256 High(LowWordsZero);
    High.Negate();
    const uint32 Expected[FInt256::NumWords] = {0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu};
    EXPECT_EQ(High, FInt256(Expected));

    FInt256 Min(MinWords);
    Min.Negate();
    EXPECT_EQ(Min, FInt256(MinWords));
}

TEST(Int256Test, IsGreater) {
    const uint32 HighPositive[FInt256::NumWords] = {0, 0, 0, 0, 0, 0, 1, 0};
    struct FCase {
        FInt256 A;
        FInt256 B;
        bool bGreater;
    };
    const FCase Cases[] = {
        {5, -3, true},
        {-3, 5, false},
        {-3, -5, true},
        {-5, -3, false},
        {5, 5, false},
        {0, -1, true},
        {FInt256(HighPositive), FInt256(0x7FFFFFFFFFFFFFFFll), true},
        {FInt256(MinWords), -1, false},
        {-1, FInt256(MinWords), true},
    };
    for (const FCase& Case : Cases) EXPECT_EQ(Case.A.IsGreater(Case.B), Case.bGreater) << ::testing::PrintToString(Case.A);
}

TEST(Int256Test, DivideWithRemainder) {
    struct FCase {
        int64 Dividend;
        int64 Divisor;
        int64 Quotient;
        int64 Remainder;
    };
    const FCase Cases[] = {
        {100, 7, 14, 2},
        {-100, 7, -14, 2}, // the remainder of a long division is never negative
        {100, -7, -14, 2},
        {-100, -7, 14, 2},
        {5, 7, 0, 5},
        {-5, 7, 0, -5}, // a dividend smaller than the divisor is the remainder, sign and all
        {7, -7, -1, 0},
        {-7, -7, 1, 0},
        {0, 7, 0, 0},
        {1ll << 62, 3, (1ll << 62) / 3, (1ll << 62) % 3},
        {INT64_MAX, 1, INT64_MAX, 0},
        {12345, 0, 0, 12345}, // division by zero ends
    };
    for (const FCase& Case : Cases) {
        FInt256 Value(Case.Dividend);
        // Remainder starts at 99, so a case that never sets it fails.
        FInt256 Remainder(99);
        Value.DivideWithRemainder(FInt256(Case.Divisor), Remainder);
        EXPECT_EQ(Value, FInt256(Case.Quotient)) << Case.Dividend << " / " << Case.Divisor;
        EXPECT_EQ(Remainder, FInt256(Case.Remainder)) << Case.Dividend << " / " << Case.Divisor;
    }
}

TEST(Int256Test, MostNegativeDividendEnds) {
    FInt256 Value(MinWords);
    FInt256 Remainder;
    // Dividing the most negative value by 1 leaves it unchanged. Dividing it by -2 gives 2^254,
    // which is 0x40000000 in word 7, with zero remainder.
    Value.DivideWithRemainder(FInt256(1), Remainder);
    EXPECT_EQ(Value, FInt256(MinWords));
    EXPECT_EQ(Remainder, FInt256());

    FInt256 Half(MinWords);
    Half.DivideWithRemainder(FInt256(-2), Remainder);
    const uint32 Expected[FInt256::NumWords] = {0, 0, 0, 0, 0, 0, 0, 0x40000000u};
    EXPECT_EQ(Half, FInt256(Expected));
    EXPECT_EQ(Remainder, FInt256());
}

// Magnitudes as plain unsigned words, for checking the division by multiplying back.
using FWords = std::array<uint32, FInt256::NumWords>;

// Takes the absolute value. The most negative value stays as its bit pattern, which read unsigned
// is exactly its magnitude.
FWords WordsOf(FInt256 Value) {
    if (Value.IsNegative()) Value.Negate();
    FWords Result;
    for (int32 Index = 0; Index < FInt256::NumWords; ++Index) Result[Index] = Value.GetWord(Index);
    return Result;
}

// A * B + C, truncated to 256 bits.
FWords MultiplyAdd(const FWords& A, const FWords& B, const FWords& C) {
    // Schoolbook multiply that keeps only the products landing within eight words; any carry past
    // word 7 is dropped.
    FWords Result = C;
    for (int32 I = 0; I < FInt256::NumWords; ++I) {
        uint64 Carry = 0;
        for (int32 J = 0; I + J < FInt256::NumWords; ++J) {
            const uint64 Product = uint64(A[I]) * B[J] + Result[I + J] + Carry;
            Result[I + J] = uint32(Product);
            Carry = Product >> 32;
        }
    }
    return Result;
}

bool LessUnsigned(const FWords& A, const FWords& B) {
    for (int32 Index = FInt256::NumWords - 1; Index >= 0; --Index) {
        if (A[Index] != B[Index]) return A[Index] < B[Index];
    }
    return false;
}

TEST(Int256Test, DivisionOfWideValuesMultipliesBack) {
    std::mt19937 Random(2560);
    for (int32 Trial = 0; Trial < 3000; ++Trial) {
        // Random widths so every word boundary and ratio of sizes comes up.
        auto Make = [&Random](int32 Bits) {
            uint32 Words[FInt256::NumWords] = {};
            for (int32 Bit = 0; Bit < Bits; Bit += 32) {
                const uint32 Word = Random();
                // Masks the top word to the bits that remain. With Bits=40, word 0 is full and
                // word 1 keeps 8 bits. Since Bits is at most 255, the sign bit is never set before
                // the optional Negate.
                Words[Bit / 32] = Bits - Bit >= 32 ? Word : Word & ((1u << (Bits - Bit)) - 1u);
            }
            FInt256 Value(Words);
            if (Random() & 1) Value.Negate();
            return Value;
        };
        const FInt256 Dividend = Make(1 + Random() % 255);
        const FInt256 Divisor = Make(1 + Random() % 255);
        if (Divisor.IsZero()) continue;

        FInt256 Quotient = Dividend;
        FInt256 Remainder;
        Quotient.DivideWithRemainder(Divisor, Remainder);
        const FWords N = WordsOf(Dividend), D = WordsOf(Divisor);
        // When the dividend's magnitude is below the divisor's, the quotient is zero and the
        // remainder is the dividend, sign included, as in the fixed cases.
        if (LessUnsigned(N, D)) {
            EXPECT_TRUE(Quotient.IsZero());
            EXPECT_EQ(Remainder, Dividend);
            continue;
        }
        ASSERT_FALSE(Remainder.IsNegative());
        EXPECT_TRUE(LessUnsigned(WordsOf(Remainder), D));
        // Quotient times divisor plus remainder must rebuild the dividend's magnitude, and the
        // remainder must stay below the divisor.
        EXPECT_EQ(MultiplyAdd(WordsOf(Quotient), D, WordsOf(Remainder)), N) << Trial;
        const bool bNegativeQuotient = Dividend.IsNegative() != Divisor.IsNegative();
        EXPECT_EQ(Quotient.IsNegative(), bNegativeQuotient) << Trial;
    }
}

} // namespace Int256Tests
