// The light volume's sample octree (splitting, loose child bounds, memory accounting, origin
// shifts) and its lighting queries: nearest and interpolated values at fixed points, blocks of
// cells and the debug points.
#include "Rendering/PrecomputedLightVolume.h"

#include "RecordingDrawInterface.h"

#include <gtest/gtest.h>

namespace {

// Builds a sample whose three lighting rows hold Red, 2×Red and 3×Red in their first coefficient,
// so a test can check row 0 and row 2 against one expected value; every sample gets the same
// packed bent normal, and Shadowing defaults to 1.
FLightVolumeSample MakeLightSample(const FVector& Position, float Radius, float Red, float Shadowing = 1.0f) {
    FLightVolumeSample Sample;
    Sample.Position = Position;
    Sample.Radius = Radius;
    Sample.Lighting[0][0] = Red;
    Sample.Lighting[1][0] = 2.0f * Red;
    Sample.Lighting[2][0] = 3.0f * Red;
    // Straight up: B 255, G 127, R 127.
    Sample.PackedSkyBentNormal[0] = 255;
    Sample.PackedSkyBentNormal[1] = 127;
    Sample.PackedSkyBentNormal[2] = 127;
    Sample.PackedSkyBentNormal[3] = 255;
    Sample.DirectionalLightShadowing = Shadowing;
    return Sample;
}

// Adds up the elements of every node the octree visits, so each sample counts once whether it sits
// in the root or in a child.
int32 CountSamples(const FLightVolumeOctree& Octree) {
    int32 Count = 0;
    Octree.ForEachNode([&Count](const FLightVolumeOctree::FNode& Node) { Count += Node.Elements.Num(); });
    return Count;
}

TEST(LightVolumeOctree, FifthSampleSplitsTheRootIntoLooseChildren) {
    // The root is centred on the origin with extent 100, so it spans [-100, 100] on each axis.
    FLightVolumeOctree Octree(FVector(0), 100.0f);
    const FVector Corners[4] = {FVector(-50, -50, -50), FVector(50, -50, -50), FVector(-50, 50, 50), FVector(50, 50, 50)};
    // Each corner lies in a different octant (children 0, 1, 6 and 7), so after a split each one
    // gets its own child.
    for (const FVector& Corner : Corners) Octree.Insert(MakeLightSample(Corner, 1.0f, 1.0f));
    EXPECT_TRUE(Octree.GetRoot().bLeaf);
    // While the root is still a leaf, the memory total counts only the samples.
    EXPECT_EQ(Octree.GetMemoryTotal(), 4 * FLightVolumeOctree::SampleBytes);

    // Children are loose: a small sample at the centre would still fit one; this one reaches
    // past every child's bounds and stays in the root after the split.
    Octree.Insert(MakeLightSample(FVector(0, 0, 0), 10.0f, 1.0f));
    const FLightVolumeOctree::FNode& Root = Octree.GetRoot();
    EXPECT_FALSE(Root.bLeaf);
    EXPECT_EQ(Root.InclusiveCount, 5u);
    EXPECT_EQ(Root.Elements.Num(), 1);
    ASSERT_NE(Root.Children[0], nullptr);
    ASSERT_NE(Root.Children[7], nullptr);
    EXPECT_EQ(Root.Children[0]->Elements[0].Position, Corners[0]);
    EXPECT_EQ(Root.Children[7]->Elements[0].Position, Corners[3]);
    EXPECT_EQ(Root.Children[7]->Parent, &Root);
    // There are four node sizes, one for each child the split made for the four corner octants;
    // the root's own node is not part of this running total.
    EXPECT_EQ(Octree.GetMemoryTotal(), 4 * FLightVolumeOctree::NodeBytes + 5 * FLightVolumeOctree::SampleBytes);

    // A child is half its parent plus a sixteenth.
    const FLightVolumeOctree::FNodeBounds Child = Octree.GetRootBounds().GetChildBounds(7);
    // Half of 100 is 50, and 50/16 = 3.125 is added to it, giving 53.125.
    EXPECT_FLOAT_EQ(Child.Extent, 53.125f);
    // The child shares its parent's outer face, so its centre is at 100 − 53.125 = 46.875 and its
    // X range is [−6.25, 100]. The radius-10 sample at the origin reaches −10, so it fits neither
    // this child nor child 0, whose range ends at 6.25.
    EXPECT_FLOAT_EQ(Child.Center.X, 100.0f - 53.125f);

    // A sample wider than any child stays where the walk reached it.
    Octree.Insert(MakeLightSample(FVector(50, 50, 50), 60.0f, 1.0f));
    // This sample spans [−10, 110], which leaves child 7's [−6.25, 100], so it joins the earlier
    // wide sample in the root and no new child node is made.
    EXPECT_EQ(Root.Elements.Num(), 2);

    Octree.TrimArrays();
    // After trimming, MemoryBytes reports five nodes (the root and its four children) and all six
    // samples.
    EXPECT_EQ(Octree.MemoryBytes(), 5 * FLightVolumeOctree::NodeBytes + 6 * FLightVolumeOctree::SampleBytes);
}

TEST(LightVolumeOctree, OriginShiftMovesEverySampleAndKeepsTheRoot) {
    FLightVolumeOctree Octree(FVector(0), 1000.0f);
    // The root extent is 1000. The samples sit at x = −400, −360, … 360 on y = 10, and each
    // sample's red lighting equals its index.
    for (int32 Index = 0; Index < 20; ++Index) Octree.Insert(MakeLightSample(FVector(float(Index * 40 - 400), 10, 0), 5.0f, float(Index)));
    // This raises every sample by 100 in Z.
    Octree.ShiftBy(FVector(0, 0, 100));
    EXPECT_EQ(CountSamples(Octree), 20);
    // The shift moves only the samples; the root's bounds stay centred on the origin.
    EXPECT_EQ(Octree.GetRootBounds().Center, FVector(0));
    int32 Found = 0;
    // A zero-extent query at the first sample's shifted position should match only that sample,
    // whose red is 0; this shows the samples moved and that no other sample lies there.
    Octree.FindElementsWithBoundsTest(FVector(-400, 10, 100), FVector(0), [&Found](const FLightVolumeSample& Sample) {
        EXPECT_EQ(Sample.Lighting[0][0], 0.0f);
        ++Found;
    });
    EXPECT_EQ(Found, 1);
}

class PrecomputedLightVolumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Volume.Initialize(FBox(FVector(-100), FVector(100)), true);
        // The first two samples are 8 apart with radius 10, so points between them see both. The
        // third, at (60, 60, 60), is out of the other two's reach. Only the first sample is half
        // shadowed.
        Volume.AddHighQualitySample(MakeLightSample(FVector(0, 0, 0), 10.0f, 1.0f, 0.5f));
        Volume.AddHighQualitySample(MakeLightSample(FVector(8, 0, 0), 10.0f, 3.0f, 1.0f));
        Volume.AddHighQualitySample(MakeLightSample(FVector(60, 60, 60), 10.0f, 7.0f, 1.0f));
    }
    FPrecomputedLightVolume Volume;
};

TEST_F(PrecomputedLightVolumeTest, PointQueryWeighsSamplesByDistance) {
    struct FCase {
        const char* Name;
        FVector Point;
        float Weight;
        float Red;
        float Shadowing;
    };
    const float W0 = 1.0f / 100.0f;                           // at a sample's centre
    const float W4 = (1.0f / 100.0f) * (1.0f - 16.0f / 100.0f); // 4 units away
    // Each sample adds a weight of (1/R²)(1 − d²/R²), with R = 10 and d the distance to its
    // centre, and it adds its radiance and shadowing scaled by that weight. At the origin the
    // second sample is 8 away, so its share is 0.01 × 0.36.
    const FCase Cases[] = {
        {"at the first sample", FVector(0, 0, 0), W0 + (1.0f / 100.0f) * (1.0f - 64.0f / 100.0f),
         W0 * 1.0f + (1.0f / 100.0f) * (1.0f - 64.0f / 100.0f) * 3.0f, W0 * 0.5f + (1.0f / 100.0f) * (1.0f - 64.0f / 100.0f)},
        {"between the two", FVector(4, 0, 0), 2 * W4, W4 * 1.0f + W4 * 3.0f, W4 * 0.5f + W4},
        {"only the far sample", FVector(60, 60, 60), W0, W0 * 7.0f, W0},
        // Exactly on the radius contributes nothing.
        {"on the far sample's radius", FVector(70, 60, 60), 0.0f, 0.0f, 0.0f},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        float Weight = 0.0f, Shadowing = 0.0f;
        FLightVolumeRadiance Radiance;
        FVector BentNormal(0);
        Volume.InterpolateIncidentRadiancePoint(Case.Point, Weight, Shadowing, Radiance, BentNormal);
        EXPECT_NEAR(Weight, Case.Weight, 1e-7f);
        EXPECT_NEAR(Radiance.Coefficients[0][0], Case.Red, 1e-6f);
        EXPECT_NEAR(Radiance.Coefficients[2][0], 3.0f * Case.Red, 1e-6f);
        EXPECT_NEAR(Shadowing, Case.Shadowing, 1e-7f);
        // Every sample's packed normal gives a Z of one, so the summed normal's Z equals the
        // summed weight.
        EXPECT_NEAR(BentNormal.Z, Case.Weight, 1e-7f);
    }
}

TEST_F(PrecomputedLightVolumeTest, BlockQuerySamplesCellMinimumCorners) {
    // Two cells along X over [-5, 5]: the cell points are x = -5 and x = 0.
    const int32 Query[3] = {2, 1, 1};
    const int32 Dest[3] = {4, 1, 1};
    const int32 Position[3] = {1, 0, 0};
    TArray<float> Weights;
    TArray<FLightVolumeRadiance> Radiance;
    TArray<FVector> Normals;
    Weights.AddZeroed(4);
    Radiance.AddDefaulted(4);
    Normals.AddZeroed(4);
    // The centre (0, 0, 0) with extent 5 gives cells 5 wide along X, plus one cell covering all of
    // Y and Z. Each cell is sampled at its minimum corner.
    Volume.InterpolateIncidentRadianceBlock(FVector(0, 0, 0), FVector(5, 5, 5), Query, Dest, Position, Weights, Radiance, Normals);
    // Entries 0 and 3 lie outside the written block, so they keep their zeroes.
    EXPECT_EQ(Weights[0], 0.0f);
    EXPECT_EQ(Weights[3], 0.0f);
    // (-5, -5, -5) is sqrt(75) from the first sample and out of the second's reach.
    EXPECT_NEAR(Weights[1], (1.0f / 100.0f) * (1.0f - 75.0f / 100.0f), 1e-7f);
    // (0, -5, -5): 50 from the first sample's centre squared, 114 from the second's (beyond its 100).
    EXPECT_NEAR(Weights[2], (1.0f / 100.0f) * (1.0f - 50.0f / 100.0f), 1e-7f);

    // An uninitialised volume leaves the outputs alone.
    FPrecomputedLightVolume Empty;
    Weights[0] = 42.0f;
    // Initialize was never called on this volume, so there is nothing to query.
    Empty.InterpolateIncidentRadianceBlock(FVector(0), FVector(5), Query, Dest, Position, Weights, Radiance, Normals);
    EXPECT_EQ(Weights[0], 42.0f);
}

TEST_F(PrecomputedLightVolumeTest, DebugDrawingDrawsAPointPerSample) {
    FRecordingDrawInterface PDI;
    Volume.DebugDrawSamples(PDI, true);
    // The volume draws one point for each fixture sample.
    ASSERT_EQ(PDI.Points.size(), 3u);
    bool bFoundHalfShadowed = false;
    for (const FRecordedPoint& Point : PDI.Points) {
        // Every fixture sample has radius 10, and that is the size each point is expected to have.
        EXPECT_EQ(Point.Size, 10.0f);
        // The first sample's shadowing is 0.5, and its point's red channel is expected to equal
        // that, at full alpha.
        if (Point.Position == FVector(0)) bFoundHalfShadowed = Point.Color.R == 0.5f && Point.Color.A == 1.0f;
    }
    EXPECT_TRUE(bFoundHalfShadowed);

    FRecordingDrawInterface Empty;
    FPrecomputedLightVolume EmptyVolume;
    // The volume is initialised with bounds but no samples, so nothing should be drawn.
    EmptyVolume.Initialize(FBox(FVector(-1), FVector(1)), false);
    EmptyVolume.DebugDrawSamples(Empty, false);
    EXPECT_TRUE(Empty.Points.empty());
}

TEST(PrecomputedLightVolume, LevelRecordFilesOnlyTheSetInUseAndReinitialisingEmpties) {
    FLevelLightVolume Level;
    Level.bInitialized = true;
    Level.Bounds = FBox(FVector(-10), FVector(10));
    Level.HighQualitySamples = {MakeLightSample(FVector(1, 0, 0), 2, 1), MakeLightSample(FVector(-1, 0, 0), 2, 1)};
    Level.LowQualitySamples = {MakeLightSample(FVector(0, 1, 0), 2, 5)};
    FPrecomputedLightVolume Volume;
    // Passing false selects the low-quality set: only its single sample is filed, and RenderOctree
    // points at that octree.
    Volume.InitializeFromLevel(Level, false);
    EXPECT_EQ(Volume.RenderOctree, &Volume.LowQualityOctree);
    EXPECT_EQ(CountSamples(Volume.LowQualityOctree), 1);
    EXPECT_EQ(CountSamples(Volume.HighQualityOctree), 0);
    // The total is two node sizes plus one sample size; the two high-quality samples add nothing.
    EXPECT_EQ(Volume.MemoryBytes(), 2 * FLightVolumeOctree::NodeBytes + FLightVolumeOctree::SampleBytes);

    // Reinitialising with true empties the low-quality octree and files both high-quality samples.
    Volume.InitializeFromLevel(Level, true);
    EXPECT_EQ(CountSamples(Volume.LowQualityOctree), 0);
    EXPECT_EQ(CountSamples(Volume.HighQualityOctree), 2);

    Volume.ApplyOriginShift(FVector(5, 0, 0));
    // The bounds minimum of −10 moves by +5 on X, to −5.
    EXPECT_EQ(Volume.Bounds.Min, FVector(-5, -10, -10));
    float Weight = 0.0f, Shadowing = 0.0f;
    FLightVolumeRadiance Radiance;
    FVector Normal(0);
    // The sample from (1, 0, 0) is now at (6, 0, 0): distance 0 with radius 2 gives (1/4)(1 − 0) =
    // 0.25. The one from (−1, 0, 0) is now at (4, 0, 0), exactly 2 away, so it adds 0.
    Volume.InterpolateIncidentRadiancePoint(FVector(6, 0, 0), Weight, Shadowing, Radiance, Normal);
    EXPECT_NEAR(Weight, 1.0f / 4.0f, 1e-7f);

    // Initialize clears the samples filed earlier and the memory they took.
    Volume.Initialize(FBox(FVector(-1), FVector(1)), true);
    EXPECT_EQ(Volume.HighQualityOctree.GetMemoryTotal(), 0);
    EXPECT_EQ(CountSamples(Volume.HighQualityOctree), 0);
}

} // namespace
