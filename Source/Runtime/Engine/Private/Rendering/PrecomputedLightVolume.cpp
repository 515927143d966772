/*
 * Keeps precomputed lighting samples, each a position with a radius of influence, in a loose
 * octree and blends them at query points. A sample sinks to the deepest child that wholly contains
 * its radius, and leaves split once they exceed a per-leaf element limit. The volume owns a
 * high-quality and a low-quality octree and points RenderOctree at the one matching the lightmap
 * quality. Only that one is filled from the level, and the interpolation functions read only it.
 * Queries accumulate weighted sums of lighting coefficients, directional shadowing and sky bent
 * normals. An origin shift re-inserts every sample.
 */
#include "Rendering/PrecomputedLightVolume.h"

#include "Math/MathUtility.h"
#include "Rendering/PrimitiveDrawing.h"

#include <cmath>

namespace {

// (1 + 1/16) / 2: a child's half-size relative to its parent's.
constexpr float LoosenessScale = 1.0625f;
// This is LoosenessScale/2, the same ratio FNodeBounds uses for a child's half size.
constexpr float ChildSizeRatio = 0.53125f;

// Each byte maps 0 to -1 and 255 to 1.
FVector UnpackSkyBentNormal(const uint8 (&Packed)[4]) {
    // Stored B, G, R, A.
    return FVector(float(Packed[2]) / 255.0f * 2.0f - 1.0f, float(Packed[1]) / 255.0f * 2.0f - 1.0f, float(Packed[0]) / 255.0f * 2.0f - 1.0f);
}

// The sample's weight at squared distance DistanceSquared, or 0 outside its radius.
float SampleWeight(const FLightVolumeSample& Sample, float DistanceSquared) {
    const float RadiusSquared = Sample.Radius * Sample.Radius;
    // The negated test also gives zero weight for a zero radius, since 0 < 0 is false.
    if (!(DistanceSquared < RadiusSquared)) return 0.0f;
    // Falls off linearly in squared distance, scaled by 1/r². A radius of 10 at squared distance
    // 25 gives 0.01 × 0.75 = 0.0075.
    return (1.0f / RadiusSquared) * (1.0f - DistanceSquared / RadiusSquared);
}

void AddRadiance(FLightVolumeRadiance& Radiance, const FLightVolumeSample& Sample, float Weight) {
    // Covers three channels of four coefficients each.
    for (int32 Channel = 0; Channel < 3; ++Channel) {
        for (int32 Coefficient = 0; Coefficient < 4; ++Coefficient) {
            Radiance.Coefficients[Channel][Coefficient] += Weight * Sample.Lighting[Channel][Coefficient];
        }
    }
}

} // namespace

// ---- Octree ----

FLightVolumeOctree::FNodeBounds::FNodeBounds(const FVector& InCenter, float InExtent)
    : Center(InCenter), Extent(InExtent), ChildHalfSize(InExtent * 0.5f * LoosenessScale), ChildShift(InExtent - InExtent * 0.5f * LoosenessScale) {}

// Moves the centre ChildShift along each axis by the index bits. With Extent 100, a child has half
// size 53.125 and is shifted 46.875, so it spans -6.25 to 100 on that axis and overlaps its
// siblings by 6.25 on either side of the parent's centre.
FLightVolumeOctree::FNodeBounds FLightVolumeOctree::FNodeBounds::GetChildBounds(int32 ChildIndex) const {
    const FVector ChildCenter(Center.X + ((ChildIndex & 1) ? ChildShift : -ChildShift), Center.Y + ((ChildIndex & 2) ? ChildShift : -ChildShift),
                              Center.Z + ((ChildIndex & 4) ? ChildShift : -ChildShift));
    return FNodeBounds(ChildCenter, ChildHalfSize);
}

FLightVolumeOctree::FLightVolumeOctree(const FVector& RootCenter, float RootExtent) { Reset(RootCenter, RootExtent); }

// The root node is a member, so only its descendants are deleted.
FLightVolumeOctree::~FLightVolumeOctree() { FreeChildren(RootNode); }

// Deletes depth-first and nulls each slot, so the node can be reused.
void FLightVolumeOctree::FreeChildren(FNode& Node) {
    for (FNode*& Child : Node.Children) {
        if (!Child) continue;
        FreeChildren(*Child);
        delete Child;
        Child = nullptr;
    }
}

void FLightVolumeOctree::Reset(const FVector& RootCenter, float RootExtent) {
    FreeChildren(RootNode);
    RootNode.Elements.Empty();
    RootNode.InclusiveCount = 0;
    RootNode.bLeaf = 1;
    RootBounds = FNodeBounds(RootCenter, RootExtent);
    // A node n levels down has extent RootExtent × 0.53125ⁿ, for example 1000, 531.25, 282.2.
    // Leaves at MaxDepth size never split.
    MinSplitExtent = RootExtent * std::pow(ChildSizeRatio, float(MaxDepth));
    MemoryTotal = 0;
}

void FLightVolumeOctree::Insert(const FLightVolumeSample& Sample) { InsertFromNode(Sample, RootNode, RootBounds); }

void FLightVolumeOctree::InsertFromNode(const FLightVolumeSample& Sample, FNode& Start, const FNodeBounds& StartBounds) {
    const FVector& Center = Sample.Position;
    const float HalfSize = Sample.Radius;
    FNode* Node = &Start;
    FNodeBounds Bounds = StartBounds;
    for (;;) {
        // Every node passed counts the new sample.
        ++Node->InclusiveCount;
        if (Node->bLeaf) {
            // Splitting moves the leaf's samples out, marks the node interior and re-inserts them
            // with the new one from this node. InclusiveCount restarts at 0 because re-insertion
            // recounts them here, and memory is subtracted because the re-insertion adds it back.
            if (Node->Elements.Num() + 1 > MaxElementsPerLeaf && Bounds.Extent > MinSplitExtent) {
                TArray<FLightVolumeSample> Moved = std::move(Node->Elements);
                Node->Elements.Empty();
                MemoryTotal -= SampleBytes * Moved.Num();
                Node->InclusiveCount = 0;
                Node->bLeaf = 0;
                for (const FLightVolumeSample& Element : Moved) InsertFromNode(Element, *Node, Bounds);
                InsertFromNode(Sample, *Node, Bounds);
                return;
            }
            break;
        }
        const float Shift = Bounds.ChildShift;
        const FVector Low(Bounds.Center.X - Shift, Bounds.Center.Y - Shift, Bounds.Center.Z - Shift);
        const FVector High(Bounds.Center.X + Shift, Bounds.Center.Y + Shift, Bounds.Center.Z + Shift);
        bool bFitsChild = true;
        for (int32 Axis = 0; Axis < 3 && bFitsChild; ++Axis) {
            // High and Low are the two possible child-centre coordinates. The sample must lie
            // within the child's half size of the nearer one, radius included. With Extent 100, a
            // sample at x = 5 with radius 20 gives 41.875 + 20 > 53.125, so it stays in this node.
            const float Distance = FMath::Min(High[Axis] - Center[Axis], Center[Axis] - Low[Axis]);
            if (Distance + HalfSize > Bounds.ChildHalfSize) bFitsChild = false;
        }
        // A sample that straddles the children is stored in an interior node.
        if (!bFitsChild) break;
        // A centre exactly on the parent's centre goes to the low child, matching the bits in
        // GetChildBounds.
        const int32 ChildIndex = (Center.X > Bounds.Center.X ? 1 : 0) | (Center.Y > Bounds.Center.Y ? 2 : 0) | (Center.Z > Bounds.Center.Z ? 4 : 0);
        if (!Node->Children[ChildIndex]) {
            FNode* Child = new FNode();
            Child->Parent = Node;
            Node->Children[ChildIndex] = Child;
            MemoryTotal += NodeBytes;
        }
        Node = Node->Children[ChildIndex];
        Bounds = Bounds.GetChildBounds(ChildIndex);
    }
    Node->Elements.Add(Sample);
    MemoryTotal += SampleBytes;
}

void FLightVolumeOctree::ShiftBy(const FVector& Offset) {
    TArray<FLightVolumeSample> All;
    // The samples are copied out first, because Reset frees the nodes that hold them. The root
    // bounds stay as they were.
    ForEachNode([&All](const FNode& Node) {
        for (const FLightVolumeSample& Sample : Node.Elements) All.Add(Sample);
    });
    Reset(RootBounds.Center, RootBounds.Extent);
    for (FLightVolumeSample& Sample : All) {
        Sample.Position = Sample.Position + Offset;
        Insert(Sample);
    }
}

void FLightVolumeOctree::TrimArrays() {
    // The const_cast is needed because ForEachNode hands out const nodes. Capacity shrinks to the
    // element count.
    ForEachNode([](const FNode& Node) { const_cast<FNode&>(Node).Elements.Shrink(); });
}

int64 FLightVolumeOctree::MemoryBytes() const {
    int64 Bytes = 0;
    // Counts allocated capacity rather than used elements, by walking the tree. It does not use
    // MemoryTotal.
    ForEachNode([&Bytes](const FNode& Node) { Bytes += NodeBytes + SampleBytes * Node.Elements.Max(); });
    return Bytes;
}

// ---- Volume ----

void FPrecomputedLightVolume::Initialize(const FBox& NewBounds, bool bHighQualityLightmaps) {
    bInitialized = true;
    Bounds = NewBounds;
    const FVector Center = (NewBounds.Min + NewBounds.Max) * 0.5f;
    const FVector HalfExtent = (NewBounds.Max - NewBounds.Min) * 0.5f;
    // The cube's half size is the largest half extent, so it covers the box. A box of 200 × 100 ×
    // 50 gives 100.
    const float RootExtent = FMath::Max(FMath::Max(HalfExtent.X, HalfExtent.Y), HalfExtent.Z);
    HighQualityOctree.Reset(Center, RootExtent);
    LowQualityOctree.Reset(Center, RootExtent);
    RenderOctree = bHighQualityLightmaps ? &HighQualityOctree : &LowQualityOctree;
}

void FPrecomputedLightVolume::InitializeFromLevel(const FLevelLightVolume& LevelVolume, bool bHighQualityLightmaps) {
    // Clears both octrees and drops RenderOctree, so later queries return at once.
    if (!LevelVolume.bInitialized) {
        HighQualityOctree.Clear();
        LowQualityOctree.Clear();
        bInitialized = false;
        RenderOctree = nullptr;
        return;
    }
    Initialize(LevelVolume.Bounds, bHighQualityLightmaps);
    // Only the octree matching the requested quality is filled. The other stays empty.
    if (bHighQualityLightmaps) {
        for (const FLightVolumeSample& Sample : LevelVolume.HighQualitySamples) HighQualityOctree.Insert(Sample);
    } else {
        for (const FLightVolumeSample& Sample : LevelVolume.LowQualitySamples) LowQualityOctree.Insert(Sample);
    }
    HighQualityOctree.TrimArrays();
    LowQualityOctree.TrimArrays();
}

void FPrecomputedLightVolume::ApplyOriginShift(const FVector& Offset) {
    Bounds.Min = Bounds.Min + Offset;
    Bounds.Max = Bounds.Max + Offset;
    HighQualityOctree.ShiftBy(Offset);
    LowQualityOctree.ShiftBy(Offset);
}

void FPrecomputedLightVolume::RemoveFromScene(FSceneInterface*) {
    // A second call does nothing.
    if (!bAddedToScene) return;
    bAddedToScene = false;
}

void FPrecomputedLightVolume::InterpolateIncidentRadiancePoint(const FVector& WorldPosition, float& AccumulatedWeight,
                                                               float& AccumulatedDirectionalShadowing, FLightVolumeRadiance& AccumulatedRadiance,
                                                               FVector& AccumulatedSkyBentNormal) const {
    if (!bInitialized || !RenderOctree) return;
    // A zero-extent query finds the samples whose bounds hold the point. The outputs are weighted
    // sums, not averages: dividing them by AccumulatedWeight gives the blend.
    RenderOctree->FindElementsWithBoundsTest(WorldPosition, FVector(0.0f, 0.0f, 0.0f), [&](const FLightVolumeSample& Sample) {
        const float Weight = SampleWeight(Sample, FVector::DistSquared(Sample.Position, WorldPosition));
        if (Weight <= 0.0f) return;
        AccumulatedWeight += Weight;
        AccumulatedDirectionalShadowing += Weight * Sample.DirectionalLightShadowing;
        AddRadiance(AccumulatedRadiance, Sample, Weight);
        AccumulatedSkyBentNormal = AccumulatedSkyBentNormal + UnpackSkyBentNormal(Sample.PackedSkyBentNormal) * Weight;
    });
}

void FPrecomputedLightVolume::InterpolateIncidentRadianceBlock(const FVector& BoundsCenter, const FVector& BoundsExtent, const int32 QuerySize[3],
                                                               const int32 DestSize[3], const int32 DestPosition[3],
                                                               TArray<float>& AccumulatedWeights,
                                                               TArray<FLightVolumeRadiance>& AccumulatedRadiance,
                                                               TArray<FVector>& AccumulatedSkyBentNormals) const {
    if (!bInitialized || !RenderOctree) return;
    // Reused across calls so that per-frame cache updates allocate nothing once it has grown.
    static TArray<const FLightVolumeSample*> Gathered = [] {
        TArray<const FLightVolumeSample*> Initial;
        Initial.Reserve(100);
        return Initial;
    }();
    Gathered.Reset();
    RenderOctree->FindElementsWithBoundsTest(BoundsCenter, BoundsExtent, [](const FLightVolumeSample& Sample) { Gathered.Add(&Sample); });

    const FVector Min = BoundsCenter - BoundsExtent;
    // Grid points sit at Min + i × CellSize, starting at the minimum corner. An extent of 10 with
    // a size of 4 gives cells of 5 and points at -10, -5, 0 and 5 from the centre.
    const FVector CellSize(2.0f * BoundsExtent.X / float(QuerySize[0]), 2.0f * BoundsExtent.Y / float(QuerySize[1]),
                           2.0f * BoundsExtent.Z / float(QuerySize[2]));
    const int32 DestCount = DestSize[0] * DestSize[1] * DestSize[2];
    // With samples in the outer loop, each bent normal is unpacked once.
    for (const FLightVolumeSample* Sample : Gathered) {
        const FVector SkyBentNormal = UnpackSkyBentNormal(Sample->PackedSkyBentNormal);
        for (int32 Z = 0; Z < QuerySize[2]; ++Z) {
            for (int32 Y = 0; Y < QuerySize[1]; ++Y) {
                for (int32 X = 0; X < QuerySize[0]; ++X) {
                    const FVector Point(Min.X + float(X) * CellSize.X, Min.Y + float(Y) * CellSize.Y, Min.Z + float(Z) * CellSize.Z);
                    const float Weight = SampleWeight(*Sample, FVector::DistSquared(Sample->Position, Point));
                    if (Weight <= 0.0f) continue;
                    // X varies fastest, then Y, then Z, in a DestSize grid offset by DestPosition.
                    // With DestSize 8, DestPosition (2, 0, 0), X 1, Y 3 and Z 0, the index is 3 +
                    // 3 × 8 = 27.
                    const int32 Index = (X + DestPosition[0]) + ((Y + DestPosition[1]) + (Z + DestPosition[2]) * DestSize[1]) * DestSize[0];
                    // A query block that does not fit its destination would write past the arrays.
                    if (Index < 0 || Index >= DestCount || Index >= AccumulatedWeights.Num() || Index >= AccumulatedRadiance.Num() ||
                        Index >= AccumulatedSkyBentNormals.Num()) {
                        continue;
                    }
                    AccumulatedWeights[Index] += Weight;
                    AddRadiance(AccumulatedRadiance[Index], *Sample, Weight);
                    AccumulatedSkyBentNormals[Index] = AccumulatedSkyBentNormals[Index] + SkyBentNormal * Weight;
                }
            }
        }
    }
}

void FPrecomputedLightVolume::DebugDrawSamples(FImmediateDrawInterface& PDI, bool bDrawDirectionalShadowing) const {
    if (!RenderOctree) return;
    const FLightVolumeOctree::FNodeBounds& Root = RenderOctree->GetRootBounds();
    // Querying with the root's own bounds visits every sample inside the root.
    RenderOctree->FindElementsWithBoundsTest(Root.Center, FVector(Root.Extent), [&](const FLightVolumeSample& Sample) {
        const float S = Sample.DirectionalLightShadowing;
        // Draws shadowing as grey, or else the first coefficient of each channel divided by π.
        const FLinearColor Color = bDrawDirectionalShadowing
                                       ? FLinearColor(S, S, S, 1.0f)
                                       : FLinearColor(Sample.Lighting[0][0] / PI, Sample.Lighting[1][0] / PI, Sample.Lighting[2][0] / PI,
                                                      1.0f / (2.0f * PI * std::sqrt(PI)));
        PDI.DrawPoint(Sample.Position, Color, 10.0f, 0);
    });
}
