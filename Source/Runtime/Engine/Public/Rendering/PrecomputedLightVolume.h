// The render-side form of a level's precomputed light volume: the level's lighting samples
// (FLightVolumeSample, stored and serialised with the level in FLevelLightVolume) kept in a loose
// octree, so that a query visits only samples whose sphere of influence can reach it; and the
// queries that light movable objects by interpolating them.
// Threading: filled on the game thread; once handed to a renderer scene, read (and shifted with
// the world origin) on the rendering thread only. InterpolateIncidentRadianceBlock is not
// reentrant (it reuses one gather array).
#pragma once

#include "Containers/Array.h"
#include "Math/Box.h"
#include "Math/Color.h"
#include "World/Level.h"

class FImmediateDrawInterface;
class FSceneInterface;

// Incident lighting as a two-band spherical harmonic per colour channel (red, green, blue).
struct FLightVolumeRadiance {
    float Coefficients[3][4] = {};
};

// A loose octree of light samples: at most 4 samples per leaf, children half their parent's size
// plus one sixteenth, at most 12 levels below the root. A sample's bounds are the cube of half-size
// Radius around Position.
class FLightVolumeOctree {
public:
    static constexpr int32 MaxElementsPerLeaf = 4;
    static constexpr int32 MaxDepth = 12;
    // Memory accounting units: a node, a stored sample.
    static constexpr int64 NodeBytes = 96;
    static constexpr int64 SampleBytes = 80;

    struct FNode {
        TArray<FLightVolumeSample> Elements;
        FNode* Parent = nullptr;
        // Index bit 0 = +X side, bit 1 = +Y, bit 2 = +Z.
        FNode* Children[8] = {};
        uint32 InclusiveCount : 31 = 0;
        uint32 bLeaf : 1 = 1;
    };

    struct FNodeBounds {
        FVector Center;
        float Extent = 0.0f;
        float ChildHalfSize = 0.0f;
        float ChildShift = 0.0f;
        FNodeBounds() = default;
        FNodeBounds(const FVector& InCenter, float InExtent);
        FNodeBounds GetChildBounds(int32 ChildIndex) const;
    };

    explicit FLightVolumeOctree(const FVector& RootCenter = FVector(0.0f, 0.0f, 0.0f), float RootExtent = 1048576.0f);
    ~FLightVolumeOctree();
    FLightVolumeOctree(const FLightVolumeOctree&) = delete;
    FLightVolumeOctree& operator=(const FLightVolumeOctree&) = delete;

    // Stops with a fatal error when no node takes the sample, which the root's bounds rule out.
    void Insert(const FLightVolumeSample& Sample);
    // Frees every node and starts again with an empty root of new bounds.
    void Reset(const FVector& RootCenter, float RootExtent);
    void Clear() { Reset(RootBounds.Center, RootBounds.Extent); }
    // Moves every sample by Offset and files them again from the root; the root stays put.
    void ShiftBy(const FVector& Offset);
    // Every node's element array shrunk to its count.
    void TrimArrays();
    // Node size plus sample size times element capacity, over every node including the root.
    int64 MemoryBytes() const;
    // Calls Visit(sample) for every sample whose bounds touch the box (center, extent).
    template <typename VisitorType>
    void FindElementsWithBoundsTest(const FVector& Center, const FVector& Extent, VisitorType&& Visit) const;
    // Every node once, parents before children.
    template <typename VisitorType>
    void ForEachNode(VisitorType&& Visit) const;

    const FNode& GetRoot() const { return RootNode; }
    const FNodeBounds& GetRootBounds() const { return RootBounds; }
    int64 GetMemoryTotal() const { return MemoryTotal; }

private:
    void InsertFromNode(const FLightVolumeSample& Sample, FNode& Start, const FNodeBounds& StartBounds);
    void FreeChildren(FNode& Node);

    FNode RootNode;
    FNodeBounds RootBounds;
    float MinSplitExtent = 0.0f;
    int64 MemoryTotal = 0;
};

class FPrecomputedLightVolume {
public:
    // Discards any samples held, then starts empty octrees around Bounds (centre, largest
    // half-extent). bHighQualityLightmaps picks the set the queries read.
    void Initialize(const FBox& NewBounds, bool bHighQualityLightmaps);
    // Initialises from the level's record and files only the set that matches the quality in use.
    void InitializeFromLevel(const FLevelLightVolume& LevelVolume, bool bHighQualityLightmaps);
    void AddHighQualitySample(const FLightVolumeSample& Sample) { HighQualityOctree.Insert(Sample); }
    void AddLowQualitySample(const FLightVolumeSample& Sample) { LowQualityOctree.Insert(Sample); }
    void ApplyOriginShift(const FVector& Offset);
    // Only while added to a scene; the scene itself is not told here yet (the renderer's scene
    // registers and unregisters volumes).
    void RemoveFromScene(FSceneInterface* Scene);
    int64 MemoryBytes() const { return HighQualityOctree.MemoryBytes() + LowQualityOctree.MemoryBytes(); }

    // Adds every sample's contribution at WorldPosition into the caller's accumulators; the
    // caller divides by the total weight.
    void InterpolateIncidentRadiancePoint(const FVector& WorldPosition, float& AccumulatedWeight, float& AccumulatedDirectionalShadowing,
                                          FLightVolumeRadiance& AccumulatedRadiance, FVector& AccumulatedSkyBentNormal) const;
    // Accumulates for a block of QuerySize cells (sampled at their minimum corners) into the
    // destination arrays of DestSize cells at DestPosition; indices x + (y + z * DY) * DX.
    void InterpolateIncidentRadianceBlock(const FVector& BoundsCenter, const FVector& BoundsExtent, const int32 QuerySize[3],
                                          const int32 DestSize[3], const int32 DestPosition[3], TArray<float>& AccumulatedWeights,
                                          TArray<FLightVolumeRadiance>& AccumulatedRadiance,
                                          TArray<FVector>& AccumulatedSkyBentNormals) const;
    // A point of size 10 per sample: its shadowing as grey, or its ambient colour.
    void DebugDrawSamples(FImmediateDrawInterface& PDI, bool bDrawDirectionalShadowing) const;

    bool bInitialized = false;
    bool bAddedToScene = false;
    FBox Bounds;
    FLightVolumeOctree HighQualityOctree;
    FLightVolumeOctree LowQualityOctree;
    // The set the queries read; null until initialised.
    const FLightVolumeOctree* RenderOctree = nullptr;
};

// ---- Template bodies ----

template <typename VisitorType>
void FLightVolumeOctree::ForEachNode(VisitorType&& Visit) const {
    TArray<const FNode*> Pending;
    Pending.Reserve(99);
    Pending.Add(&RootNode);
    while (Pending.Num() > 0) {
        const FNode* Node = Pending.Pop(false);
        Visit(*Node);
        for (const FNode* Child : Node->Children) {
            if (Child && Child->InclusiveCount > 0) Pending.Add(Child);
        }
    }
}

template <typename VisitorType>
void FLightVolumeOctree::FindElementsWithBoundsTest(const FVector& Center, const FVector& Extent, VisitorType&& Visit) const {
    auto Touches = [&Center, &Extent](const FVector& OtherCenter, float OtherExtent) {
        return FMath::Abs(OtherCenter.X - Center.X) <= OtherExtent + Extent.X && FMath::Abs(OtherCenter.Y - Center.Y) <= OtherExtent + Extent.Y &&
               FMath::Abs(OtherCenter.Z - Center.Z) <= OtherExtent + Extent.Z;
    };
    struct FPending {
        const FNode* Node;
        FNodeBounds Bounds;
    };
    TArray<FPending> Pending;
    Pending.Reserve(99);
    Pending.Add({&RootNode, RootBounds});
    while (Pending.Num() > 0) {
        const FPending Current = Pending.Pop(false);
        for (const FLightVolumeSample& Sample : Current.Node->Elements) {
            if (Touches(Sample.Position, Sample.Radius)) Visit(Sample);
        }
        for (int32 ChildIndex = 0; ChildIndex < 8; ++ChildIndex) {
            const FNode* Child = Current.Node->Children[ChildIndex];
            if (!Child || Child->InclusiveCount == 0) continue;
            const FNodeBounds ChildBounds = Current.Bounds.GetChildBounds(ChildIndex);
            if (Touches(ChildBounds.Center, ChildBounds.Extent)) Pending.Add({Child, ChildBounds});
        }
    }
}
