#include "Math/Box.h"
#include "Math/Color.h"
#include "Math/MathUtility.h"
#include "Math/Vector.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using MathTest::Near;

namespace RandomTests {

// The seed whose next step is NextState, so that the following draw is (NextState >> 16) & 0x7FFF.
int32 SeedBefore(uint32 NextState) {
    // Inverse of 214013 modulo 2^32 by Newton's iteration (x = x (2 - a x), doubling the bits).
    uint32 Inverse = 214013u;
    for (int I = 0; I < 5; ++I) Inverse *= 2u - 214013u * Inverse;
    return int32((NextState - 2531011u) * Inverse);
}

// Seeds so that the next draws are exactly Draws (each 0 to 32767).
void SeedDraw(int32 Draw) { FMath::SRand(SeedBefore(uint32(Draw) << 16)); }

} // namespace RandomTests

TEST(RandomTest, TheCLibrarySequence) {
    FMath::SRand(1);
    const int32 Expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int32 Value : Expected) EXPECT_EQ(FMath::Rand(), Value);
    FMath::SRand(12345);
    const int32 First = FMath::Rand();
    FMath::SRand(12345);
    EXPECT_EQ(FMath::Rand(), First);
    RandomTests::SeedDraw(777);
    EXPECT_EQ(FMath::Rand(), 777);
}

TEST(RandomTest, UnitFloatReachesBothEnds) {
    RandomTests::SeedDraw(0);
    EXPECT_EQ(FMath::FRand(), 0.0f);
    RandomTests::SeedDraw(32767);
    EXPECT_FLOAT_EQ(FMath::FRand(), 1.0f);
    FMath::SRand(99);
    for (int I = 0; I < 10000; ++I) {
        const float F = FMath::FRand();
        ASSERT_GE(F, 0.0f);
        ASSERT_LE(F, 1.0000001f);
    }
}

TEST(RandomTest, ConcurrentDrawsTakeDistinctStepsOfTheSequence) {
    // Four threads drawing at once consume exactly the first 4 x N steps between them: none is
    // repeated or lost (a plain load and store of the state would lose steps).
    const int32 PerThread = 20000;
    FMath::SRand(4242);
    std::vector<int32> Sequential;
    for (int32 I = 0; I < 4 * PerThread; ++I) Sequential.push_back(FMath::Rand());
    const int32 NextAfter = FMath::Rand();

    FMath::SRand(4242);
    std::vector<std::vector<int32>> PerThreadDraws(4);
    std::vector<std::thread> Threads;
    for (int32 T = 0; T < 4; ++T) {
        Threads.emplace_back([&, T] {
            for (int32 I = 0; I < PerThread; ++I) PerThreadDraws[T].push_back(FMath::Rand());
        });
    }
    for (std::thread& Thread : Threads) Thread.join();
    std::vector<int32> All;
    for (const auto& Draws : PerThreadDraws) All.insert(All.end(), Draws.begin(), Draws.end());
    std::sort(All.begin(), All.end());
    std::sort(Sequential.begin(), Sequential.end());
    EXPECT_EQ(All, Sequential);
    EXPECT_EQ(FMath::Rand(), NextAfter);
}

TEST(RandomTest, RandomPointInBoundingBoxDrawsZFirst) {
    const FBox Box(FVector(0, 10, 100), FVector(1, 20, 200));
    RandomTests::SeedDraw(32767); // the first draw, 1.0, goes to Z
    const FVector P = FMath::RandomPointInBoundingBox(Box);
    EXPECT_EQ(P.Z, 200.0f);
    EXPECT_LT(P.X, 1.0f);
    const FBox Point(FVector(3, 4, 5), FVector(3, 4, 5));
    FMath::SRand(5);
    for (int I = 0; I < 10; ++I) EXPECT_EQ(FMath::RandomPointInBoundingBox(Point), FVector(3, 4, 5));
    FMath::SRand(6);
    for (int I = 0; I < 1000; ++I) {
        const FVector Q = FMath::RandomPointInBoundingBox(Box);
        ASSERT_TRUE(Q.X >= 0 && Q.X <= 1 && Q.Y >= 10 && Q.Y <= 20 && Q.Z >= 100 && Q.Z <= 200);
    }
}

TEST(RandomTest, RandomUnitVectorInCone) {
    // No angle: the direction normalised, and no draw taken.
    FMath::SRand(7);
    EXPECT_TRUE(Near(FMath::RandomUnitVectorInCone(FVector(0, 0, 5), 0), FVector(0, 0, 1), 1e-6f));
    EXPECT_TRUE(Near(FMath::RandomUnitVectorInCone(FVector(3, 0, 0), -1), FVector(1, 0, 0), 1e-6f));
    EXPECT_EQ(FMath::RandomUnitVectorInCone(FVector(0, 0, 0), 0), FVector(0, 0, 0));
    FMath::SRand(7);
    const int32 Untouched = FMath::Rand();
    FMath::SRand(7);
    FMath::RandomUnitVectorInCone(FVector(1, 0, 0), 0);
    EXPECT_EQ(FMath::Rand(), Untouched);

    const FVector Dir = FVector(1, 2, 3).SafeNormal();
    const float HalfAngle = 0.3f;
    FMath::SRand(8);
    float Widest = 0;
    for (int I = 0; I < 2000; ++I) {
        const FVector V = FMath::RandomUnitVectorInCone(FVector(1, 2, 3), HalfAngle);
        ASSERT_NEAR(V.Size(), 1.0f, 1e-5f);
        const float Angle = std::acos(FMath::Clamp(FVector::DotProduct(V, Dir), -1.0f, 1.0f));
        ASSERT_LE(Angle, HalfAngle + 1e-3f);
        Widest = FMath::Max(Widest, Angle);
    }
    EXPECT_GT(Widest, HalfAngle * 0.9f);
    // With a half angle of pi the whole sphere is reachable, including behind.
    FMath::SRand(9);
    float MostOpposite = 1;
    for (int I = 0; I < 2000; ++I) MostOpposite = FMath::Min(MostOpposite, FVector::DotProduct(FMath::RandomUnitVectorInCone(Dir, PI), Dir));
    EXPECT_LT(MostOpposite, -0.9f);
}

TEST(RandomTest, MakeRandomHueColor) {
    RandomTests::SeedDraw(0);
    EXPECT_EQ(FColor::MakeRandomHueColor(), FColor(233, 0, 0, 255));
    FMath::SRand(10);
    for (int I = 0; I < 200; ++I) ASSERT_EQ(FColor::MakeRandomHueColor().A, 255);
}
