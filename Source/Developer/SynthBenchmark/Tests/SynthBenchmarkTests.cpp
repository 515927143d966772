#include <gtest/gtest.h>

#include "Modules/ModuleManager.h"
#include "SynthBenchmark.h"

namespace {

FSynthBenchmark* LoadSynthBenchmark() {
    return FModuleManager::LoadModuleAndGet<FSynthBenchmark>(FName(TEXT("SynthBenchmark")));
}

void ExpectProcessorStat(const FSynthBenchmarkStat& Stat, const char16_t* Description, float Reference) {
    EXPECT_EQ(std::u16string(Stat.Description), std::u16string(Description));
    EXPECT_EQ(std::u16string(Stat.Unit), std::u16string(u"s/Run"));
    EXPECT_EQ(Stat.ReferenceTimePerRun, Reference);
    EXPECT_EQ(Stat.Confidence, 90.0f);
    EXPECT_GT(Stat.TotalTime, 0.0f);
    EXPECT_GT(Stat.TimePerRun, 0.0f);
    // A rating against the reference machine between "1000 times slower" and "1000 times faster".
    const float Index = 100.0f * Stat.ReferenceTimePerRun / Stat.TimePerRun;
    EXPECT_GT(Index, 0.1f);
    EXPECT_LT(Index, 100000.0f);
}

} // namespace

TEST(SynthBenchmarkKernels, ResultsAreFixedBySinglePrecisionArithmetic) {
    // Both kernels are deterministic: the same value on every run and every conforming machine.
    const float Fractal = FSynthBenchmark::FractalKernel();
    EXPECT_EQ(Fractal, FSynthBenchmark::FractalKernel());
    EXPECT_GT(Fractal, 1.0f);
    EXPECT_LT(Fractal, 300.0f);
    const float HitFraction = FSynthBenchmark::RayIntersectKernel();
    EXPECT_EQ(HitFraction, FSynthBenchmark::RayIntersectKernel());
    // Rays run between two random points of a sphere of radius 3 around a triangle near its
    // centre: some, but far from all, hit its front face.
    EXPECT_GT(HitFraction, 0.0f);
    EXPECT_LT(HitFraction, 0.5f);
}

TEST(SynthBenchmarkModule, IsFoundByNameAndFillsTheProcessorStats) {
    FSynthBenchmark* Benchmark = LoadSynthBenchmark();
    ASSERT_NE(Benchmark, nullptr);
    FSynthBenchmarkResults Results;
    Benchmark->Run(Results, false, 10.0f);
    ExpectProcessorStat(Results.Stats[0], u"RayIntersect", 0.02561f);
    ExpectProcessorStat(Results.Stats[1], u"Fractal", 0.0286f);
    // Without the graphics request the work scale is 1: one run each.
    EXPECT_EQ(Results.Stats[0].TotalTime, Results.Stats[0].TimePerRun);
    EXPECT_EQ(Results.Stats[1].TotalTime, Results.Stats[1].TimePerRun);
    for (int32 Index = 2; Index < 7; ++Index) {
        EXPECT_EQ(Results.Stats[Index].Description, nullptr);
        EXPECT_EQ(Results.Stats[Index].TotalTime, -1.0f);
    }
}

TEST(SynthBenchmarkModule, GraphicsRequestUsesTheTruncatedWorkScaleAndLeavesGraphicsStatsWithoutRenderer) {
    FSynthBenchmark* Benchmark = LoadSynthBenchmark();
    ASSERT_NE(Benchmark, nullptr);
    FSynthBenchmarkResults Results;
    Benchmark->Run(Results, true, 2.9f);
    for (int32 Index = 0; Index < 2; ++Index) {
        // Two runs: the total is twice the time per run (exact in float: halving is exact).
        EXPECT_EQ(Results.Stats[Index].TimePerRun, Results.Stats[Index].TotalTime / 2.0f);
        EXPECT_GT(Results.Stats[Index].TimePerRun, 0.0f);
    }
    for (int32 Index = 2; Index < 7; ++Index) EXPECT_EQ(Results.Stats[Index].TotalTime, -1.0f);
}
