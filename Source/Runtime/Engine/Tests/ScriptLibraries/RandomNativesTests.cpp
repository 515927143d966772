/*
 * Checks the math library's random draws. Seeded streams must give one fixed sequence, and
 * resetting or reseeding returns them to a known seed. Draws that need no randomness must leave
 * the seed untouched. Every draw, whether from a stream or process-wide, must stay within its
 * stated bounds. The expected values for seed 0 are fixed constants pinned by the test.
 */
#include "ScriptLibraries/DeroreMathLibrary.h"

#include "HAL/PlatformMath.h"

#include <gtest/gtest.h>

using MathLib = UDeroreMathLibrary;

TEST(RandomNatives, AStreamRepeatsItsSequenceFromItsSeed) {
    FRandomStream Stream = MathLib::MakeRandomStream(0);
    // Pins both the first draw and the seed that follows it, so any change to the generator's step
    // shows up here.
    EXPECT_FLOAT_EQ(MathLib::RandomFloatFromStream(Stream), 1663851.0f / 8388608.0f);
    EXPECT_EQ(Stream.Seed, 907633515);

    FRandomStream Seeded = MathLib::MakeRandomStream(1234);
    TArray<float> First;
    for (int32 Draw = 0; Draw < 8; ++Draw) First.Add(MathLib::RandomFloatInRangeFromStream(-5.0f, 5.0f, Seeded));
    const FRotator FirstRotator = MathLib::RandomRotatorFromStream(true, Seeded);
    // Resetting goes back to the initial seed, so the eight floats and the rotator repeat exactly,
    // and BreakRandomStream still reports 1234.
    MathLib::ResetRandomStream(Seeded);
    for (int32 Draw = 0; Draw < 8; ++Draw) EXPECT_EQ(MathLib::RandomFloatInRangeFromStream(-5.0f, 5.0f, Seeded), First[Draw]);
    EXPECT_EQ(MathLib::RandomRotatorFromStream(true, Seeded), FirstRotator);
    int32 InitialSeed = 0;
    MathLib::BreakRandomStream(Seeded, InitialSeed);
    EXPECT_EQ(InitialSeed, 1234);

    FRandomStream Other = MathLib::MakeRandomStream(1234);
    // Setting the seed replaces both the initial and the current seed.
    MathLib::SetRandomStreamSeed(Other, 99);
    EXPECT_EQ(Other.InitialSeed, 99);
    EXPECT_EQ(Other.Seed, 99);
}

TEST(RandomNatives, StreamDrawsAdvanceOnlyWhenTheyDraw) {
    FRandomStream Stream = MathLib::MakeRandomStream(7);
    // A range of 0 and an inverted range, 5 to 4, return 0 and Min without drawing, so the seed
    // stays 7; a range of 1 does draw, even though its only possible result is 0.
    EXPECT_EQ(MathLib::RandomIntegerFromStream(0, Stream), 0);
    EXPECT_EQ(Stream.Seed, 7);
    EXPECT_EQ(MathLib::RandomIntegerInRangeFromStream(5, 4, Stream), 5);
    EXPECT_EQ(Stream.Seed, 7);
    EXPECT_EQ(MathLib::RandomIntegerFromStream(1, Stream), 0);
    EXPECT_NE(Stream.Seed, 7);

    FRandomStream Twice = MathLib::MakeRandomStream(7);
    FRandomStream Expected = MathLib::MakeRandomStream(7);
    Expected.GetFraction();
    Expected.GetFraction();
    // A rotator without roll costs exactly two fraction draws, which is what Expected advanced by,
    // and it leaves roll at zero.
    EXPECT_EQ(MathLib::RandomRotatorFromStream(false, Twice).Roll, 0.0f);
    EXPECT_EQ(Twice.Seed, Expected.Seed);

    for (int32 Draw = 0; Draw < 200; ++Draw) {
        // Both integer bounds are inclusive, while a float draw stays below 1.
        const int32 Value = MathLib::RandomIntegerInRangeFromStream(-3, 3, Stream);
        EXPECT_GE(Value, -3);
        EXPECT_LE(Value, 3);
        EXPECT_LT(MathLib::RandomFloatFromStream(Stream), 1.0f);
    }
    EXPECT_NEAR(MathLib::VSize(MathLib::RandomUnitVectorFromStream(Stream)), 1.0f, 1e-3f);
}

TEST(RandomNatives, ProcessWideDrawsStayInRange) {
    EXPECT_EQ(MathLib::RandomIntegerInRange(5, 5), 5);
    // An inverted range returns Min, and zero or negative counts return 0 without going out of
    // range.
    EXPECT_EQ(MathLib::RandomIntegerInRange(5, 4), 5);
    EXPECT_EQ(MathLib::RandomInteger(0), 0);
    EXPECT_EQ(MathLib::RandomInteger(-3), 0);
    for (int32 Draw = 0; Draw < 200; ++Draw) {
        const float Value = MathLib::RandomFloat();
        EXPECT_GE(Value, 0.0f);
        EXPECT_LE(Value, 1.0f);
        const int32 Index = MathLib::RandomInteger(3);
        EXPECT_GE(Index, 0);
        EXPECT_LT(Index, 3);
        // The box is a centre and a half-size per axis; a zero half-size on Z must give exactly 0.
        const FVector Point = MathLib::RandomPointInBoundingBox(FVector(10, 0, 0), FVector(1, 2, 0));
        EXPECT_LE(std::fabs(Point.X - 10.0f), 1.0f);
        EXPECT_LE(std::fabs(Point.Y), 2.0f);
        EXPECT_EQ(Point.Z, 0.0f);
    }
    EXPECT_NEAR(MathLib::VSize(MathLib::RandomUnitVector()), 1.0f, 1e-5f);
    // A zero cone angle returns the normalized axis, so (0, 0, 3) becomes (0, 0, 1).
    const FVector Axis = MathLib::RandomUnitVectorInCone(FVector(0, 0, 3), 0.0f);
    EXPECT_EQ(Axis.X, 0.0f);
    EXPECT_NEAR(Axis.Z, 1.0f, 1e-6f);
    const FVector InCone = MathLib::RandomUnitVectorInCone(FVector(1, 0, 0), 0.1f);
    // The 0.1 is in radians; every result must lie within that angle of +X, so X is at least
    // cos(0.1).
    EXPECT_GE(InCone.X, std::cos(0.1f) - 1e-4f);
}
