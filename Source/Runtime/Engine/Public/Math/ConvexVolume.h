// FConvexVolume: a convex region bounded by planes whose normals point out of it, chiefly a
// view frustum; the renderer culls with it. The planes are also kept four at a time in
// structure-of-arrays form so the tests run four planes per step. Value type; any thread may
// test a volume that no thread changes.
#pragma once

#include "Containers/Array.h"
#include "Math/Plane.h"

struct FMatrix;
struct FVector;

// Whether a box lies wholly inside the volume or reaches across a plane.
struct FOutcode {
    bool bInside = true;
    bool bOutside = false;
    bool GetInside() const { return bInside; }
    bool GetOutside() const { return bOutside; }
};

struct FConvexVolume {
    FConvexVolume() = default;
    explicit FConvexVolume(const TArray<FPlane>& InPlanes) : Planes(InPlanes) { Init(); }

    // Rebuilds the four-wide form from Planes; call after changing Planes.
    void Init();

    // A box (Origin, Extent half-sizes) that is not wholly outside some plane. A zero extent
    // tests a point; a point on a plane is inside.
    bool IntersectBox(const FVector& Origin, const FVector& Extent) const;
    bool IntersectBox(const FVector& Origin, const FVector& Translation, const FVector& Extent) const;
    // As IntersectBox; OutOutcode also says whether the box reaches across any plane.
    bool IntersectBox(const FVector& Origin, const FVector& Extent, FOutcode& OutOutcode) const;
    bool IntersectSphere(const FVector& Center, float Radius) const;

    int32 NumPermutedGroups() const { return NumGroups; }

    TArray<FPlane> Planes;

private:
    // Groups of four planes, each 16 floats: the four X, then Y, Z and W. Lanes of the last
    // group past the real planes repeat the last plane. View frustums (up to six planes) fit in
    // the inline groups; larger volumes move to the heap.
    static constexpr int32 InlineGroups = 2;
    const float* GroupData() const { return NumGroups <= InlineGroups ? InlinePermuted : HeapPermuted.GetData(); }
    alignas(16) float InlinePermuted[InlineGroups * 16] = {};
    TArray<float> HeapPermuted;
    int32 NumGroups = 0;
};

// The frustum of a view-projection matrix (row vectors): near (when bUseNearPlane), left,
// right, top, bottom and far planes, skipping any whose normal is degenerate. The far plane is
// FarPlaneOverride when bOverrideFarPlane, else the matrix's own.
void GetViewFrustumBounds(FConvexVolume& OutResult, const FMatrix& ViewProjectionMatrix, bool bUseNearPlane);
void GetViewFrustumBounds(FConvexVolume& OutResult, const FMatrix& ViewProjectionMatrix, const FPlane& FarPlaneOverride,
                          bool bOverrideFarPlane, bool bUseNearPlane);
