/*
 * Checks three value types against exact expected results: the seeded random stream's draws, reset
 * and range; the oriented box's corner order under a rotation and extents; and the plane's signed
 * distance. The random stream checks depend on call order, because every GetFraction advances the
 * seed and GetCurrentSeed then reports the seed that draw produced.
 */
#include "Math/OrientedBox.h"
#include "Math/Plane.h"
#include "Math/RandomStream.h"

#include <gtest/gtest.h>

TEST(RandomStreamTest, DrawsFollowTheSeedRecurrence) {
    FRandomStream Stream(0);
    // Seeds 0x3619636B, 0x9D6F2492, 0xF50D3DA5; each fraction is the low 23 bits over 2^23.
    EXPECT_EQ(Stream.GetFraction(), float(0x19636B) / 8388608.0f);
    EXPECT_EQ(Stream.GetCurrentSeed(), 0x3619636B);
    EXPECT_EQ(Stream.GetFraction(), float(0x6F2492) / 8388608.0f);
    EXPECT_EQ(Stream.GetFraction(), float(0x0D3DA5) / 8388608.0f);
    // The top bit of this seed is set, so it is compared as the int32 value of that bit pattern.
    EXPECT_EQ(Stream.GetCurrentSeed(), int32(0xF50D3DA5u));

    // The seed wraps at 32 bits from negative seeds too.
    FRandomStream Negative(-5);
    EXPECT_EQ(Negative.GetFraction(), float(0x17CE62) / 8388608.0f);

    // Reset goes back to the initial seed, so the first draw after it repeats the first draw after
    // construction.
    Stream.Reset();
    EXPECT_EQ(Stream.GetCurrentSeed(), 0);
    EXPECT_EQ(Stream.GetInitialSeed(), 0);
    EXPECT_EQ(Stream.GetFraction(), float(0x19636B) / 8388608.0f);
    Stream.Initialize(1234);
    for (int32 i = 0; i < 1000; ++i) {
        const float F = Stream.GetFraction();
        ASSERT_GE(F, 0.0f);
        ASSERT_LT(F, 1.0f);
    }
}

TEST(OrientedBoxTest, DefaultIsTheUnitBoxAndCornersFollowTheAxes) {
    FVector Corners[8];
    FOrientedBox Box;
    Box.CalcVertices(Corners);
    EXPECT_EQ(Corners[0], FVector(-1, -1, -1));
    EXPECT_EQ(Corners[7], FVector(1, 1, 1));
    // Each corner index picks one sign per axis from its bits: bit 0 for X, bit 1 for Y and bit 2
    // for Z. Index 5 is binary 101, which gives X+, Y- and Z+.
    EXPECT_EQ(Corners[5], FVector(1, -1, 1));

    // A box turned a quarter about Z, centred at (10, 0, 0), half-extents 2, 3, 4.
    Box.Center = FVector(10, 0, 0);
    Box.AxisX = FVector(0, 1, 0);
    // AxisZ keeps its default, so the box is turned a quarter about Z.
    Box.AxisY = FVector(-1, 0, 0);
    Box.ExtentX = 2;
    Box.ExtentY = 3;
    Box.ExtentZ = 4;
    Box.CalcVertices(Corners);
    EXPECT_EQ(Corners[0], FVector(13, -2, -4));
    // Index 3 is X+, Y+, Z-: (10,0,0) + 2*(0,1,0) + 3*(-1,0,0) - 4*(0,0,1) = (7, 2, -4).
    EXPECT_EQ(Corners[3], FVector(7, 2, -4));
}

TEST(PlaneTest, PlaneThroughAPointMeasuresSignedDistance) {
    const FPlane Plane(FVector(0, 0, 5), FVector(0, 0, 1));
    EXPECT_EQ(Plane.W, 5.0f);
    // PlaneDot is the dot with the normal minus W: 7 - 5 = 2 here and 1 - 5 = -4 below, so points
    // under the plane come out negative.
    EXPECT_EQ(Plane.PlaneDot(FVector(3, 4, 7)), 2.0f);
    EXPECT_EQ(Plane.PlaneDot(FVector(3, 4, 1)), -4.0f);
    EXPECT_EQ(FPlane(FVector4(1, 2, 3, 4)), FPlane(1, 2, 3, 4));
}
