/*
 * Checks FMath's seeded generator: the seed advances as Seed × 196314165 + 907633515 modulo 2^32,
 * and each result is the new seed's low 23 bits divided by 2^23.
 */
#include "Math/MathUtility.h"

#include <gtest/gtest.h>

TEST(SeededRandom, TheSequenceIsFixedBySeed) {
    FMath::SeedRandom(0);
    EXPECT_EQ(FMath::GetRandomSeed(), 0);
    // 907633515 has 1663851 as its low 23 bits.
    EXPECT_EQ(FMath::SeededRandom(), 1663851.0f / 8388608.0f);
    EXPECT_EQ(FMath::GetRandomSeed(), 907633515);

    // The seed wraps at 32 bits, and reseeding replays the sequence.
    FMath::SeedRandom(-1);
    const float First = FMath::SeededRandom();
    // The unsigned arithmetic wraps modulo 2^32 before the cast, as the generator's seed does.
    EXPECT_EQ(FMath::GetRandomSeed(), int32(0xFFFFFFFFu * 196314165u + 907633515u));
    const float Second = FMath::SeededRandom();
    FMath::SeedRandom(-1);
    EXPECT_EQ(FMath::SeededRandom(), First);
    EXPECT_EQ(FMath::SeededRandom(), Second);
}

TEST(SeededRandom, ValuesStayInTheHalfOpenUnitRangeOnA23BitGrid) {
    FMath::SeedRandom(12345);
    for (int Index = 0; Index < 10000; ++Index) {
        const float Value = FMath::SeededRandom();
        ASSERT_GE(Value, 0.0f);
        ASSERT_LT(Value, 1.0f);
        // Scaling by 2^23 yields a whole number, so each value is k / 8388608 for an integer k.
        ASSERT_EQ(Value * 8388608.0f, float(int32(Value * 8388608.0f)));
    }
}
