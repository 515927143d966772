/*
 * Tests boxes and spheres against a convex set of planes, checking four planes at once with vector
 * registers. A point is outside a plane when its dot with the normal exceeds W. Init repacks
 * Planes into groups of 16 floats (four X, four Y, four Z, four W), stored inline or in a heap
 * array depending on the group count. The intersection methods read only those groups, so Init
 * must run after every change to Planes. GetViewFrustumBounds extracts up to six planes from a
 * view-projection matrix and calls Init itself.
 */
#include "Math/ConvexVolume.h"

#include "Math/Matrix.h"
#include "Math/Vector.h"
#include "Math/VectorRegister.h"

namespace ConvexVolumeDetail {

// Squared normal lengths at or below this make no plane.
constexpr float GDegenerateNormalSquared = 1.e-10f;

// Four planes in structure-of-arrays form: lane i of X, Y, Z and W belongs to plane i.
struct FGroup {
    VectorRegister X, Y, Z, W;
};

FORCEINLINE FGroup LoadGroup(const float* Data) {
    return {VectorLoad(Data), VectorLoad(Data + 4), VectorLoad(Data + 8), VectorLoad(Data + 12)};
}

// Signed distances of the point to the group's four planes.
FORCEINLINE VectorRegister Distances(const FGroup& Group, VectorRegister OriginX, VectorRegister OriginY,
                                     VectorRegister OriginZ) {
    // The result is positive when the point lies on the normal's side. For example, plane
    // (0,0,1,100) and a point at z=150 give 50.
    const VectorRegister Dot = VectorAdd(VectorAdd(VectorMultiply(Group.X, OriginX), VectorMultiply(Group.Y, OriginY)),
                                         VectorMultiply(Group.Z, OriginZ));
    return VectorSubtract(Dot, Group.W);
}

// How far the box reaches towards each of the group's planes.
FORCEINLINE VectorRegister PushOut(const FGroup& Group, VectorRegister AbsExtentX, VectorRegister AbsExtentY,
                                   VectorRegister AbsExtentZ) {
    // This is the box's extent projected onto each normal. Normal (0,0,1) with extent (10,20,30)
    // reaches 30.
    return VectorAdd(VectorAdd(VectorMultiply(VectorAbs(Group.X), AbsExtentX), VectorMultiply(VectorAbs(Group.Y), AbsExtentY)),
                     VectorMultiply(VectorAbs(Group.Z), AbsExtentZ));
}

// A box is rejected only when it lies wholly beyond some single plane. With zero groups the loop
// is skipped and every box passes.
bool IntersectBoxAt(const float* Data, int32 NumGroups, const FVector& Origin, const FVector& Extent) {
    const VectorRegister OriginX = VectorSetFloat1(Origin.X), OriginY = VectorSetFloat1(Origin.Y),
                         OriginZ = VectorSetFloat1(Origin.Z);
    const VectorRegister ExtentX = VectorAbs(VectorSetFloat1(Extent.X)), ExtentY = VectorAbs(VectorSetFloat1(Extent.Y)),
                         ExtentZ = VectorAbs(VectorSetFloat1(Extent.Z));
    for (int32 Group = 0; Group < NumGroups; ++Group) {
        const FGroup Planes = LoadGroup(Data + Group * 16);
        const VectorRegister Distance = Distances(Planes, OriginX, OriginY, OriginZ);
        // Any lane beyond its reach sets a mask bit. Padded lanes repeat a real plane, so they
        // never reject a box that plane would keep.
        if (VectorMaskBits(VectorCompareGT(Distance, PushOut(Planes, ExtentX, ExtentY, ExtentZ))) != 0) return false;
    }
    return true;
}

// The normalised candidate plane (-a, -b, -c, d), or false when its normal is degenerate.
bool MakeFrustumPlane(float A, float B, float C, float D, FPlane& OutPlane) {
    const float LengthSquared = A * A + B * B + C * C;
    // The test is written so that a NaN length fails too.
    if (!(LengthSquared > GDegenerateNormalSquared)) return false;
    // One refinement computes y·(3 − x·y²)/2. For x=4 and an estimate of 0.49, it gives 0.245·(3 −
    // 0.9604) ≈ 0.4997, close to the exact 0.5.
    const float Estimate = VectorGetComponent(VectorReciprocalSqrtEstimate(VectorSetFloat1(LengthSquared)), 0);
    // One Newton step on the processor's estimate.
    const float Scale = Estimate * 0.5f * (3.0f - LengthSquared * (Estimate * Estimate));
    // Negating the normal turns the clip condition a·x+b·y+c·z+d ≥ 0 into n·p ≤ W, which is the
    // inside test Distances uses. The positive scale keeps that inequality.
    OutPlane = FPlane(-A * Scale, -B * Scale, -C * Scale, D * Scale);
    return true;
}

} // namespace ConvexVolumeDetail

void FConvexVolume::Init() {
    const int32 NumPlanes = Planes.Num();
    // The count rounds up: 5 planes make 2 groups, and lanes 1 to 3 of the second group are
    // padding.
    const int32 NewNumGroups = (NumPlanes + 3) / 4;
    if (NewNumGroups != NumGroups) {
        NumGroups = NewNumGroups;
        if (NumGroups > InlineGroups) {
            HeapPermuted.SetNum(NumGroups * 16);
        } else {
            HeapPermuted.Empty();
        }
    }
    float* Data = NumGroups <= InlineGroups ? InlinePermuted : HeapPermuted.GetData();
    for (int32 Group = 0; Group < NumGroups; ++Group) {
        float* Out = Data + Group * 16;
        for (int32 Lane = 0; Lane < 4; ++Lane) {
            // Padding lanes copy the last plane. With zero planes NumGroups is 0, so the loop
            // never runs and index −1 is never read.
            const FPlane& Plane = Planes[FMath::Min(Group * 4 + Lane, NumPlanes - 1)];
            Out[Lane] = Plane.X;
            Out[4 + Lane] = Plane.Y;
            Out[8 + Lane] = Plane.Z;
            Out[12 + Lane] = Plane.W;
        }
    }
}

bool FConvexVolume::IntersectBox(const FVector& Origin, const FVector& Extent) const {
    return ConvexVolumeDetail::IntersectBoxAt(GroupData(), NumGroups, Origin, Extent);
}

bool FConvexVolume::IntersectBox(const FVector& Origin, const FVector& Translation, const FVector& Extent) const {
    return ConvexVolumeDetail::IntersectBoxAt(GroupData(), NumGroups, Origin + Translation, Extent);
}

// bOutside is set only on rejection. bInside is cleared whenever the box crosses any plane.
bool FConvexVolume::IntersectBox(const FVector& Origin, const FVector& Extent, FOutcode& OutOutcode) const {
    using namespace ConvexVolumeDetail;
    OutOutcode = FOutcode();
    const float* Data = GroupData();
    const VectorRegister OriginX = VectorSetFloat1(Origin.X), OriginY = VectorSetFloat1(Origin.Y),
                         OriginZ = VectorSetFloat1(Origin.Z);
    const VectorRegister ExtentX = VectorAbs(VectorSetFloat1(Extent.X)), ExtentY = VectorAbs(VectorSetFloat1(Extent.Y)),
                         ExtentZ = VectorAbs(VectorSetFloat1(Extent.Z));
    const VectorRegister Negate = VectorSetFloat1(-1.0f);
    for (int32 Group = 0; Group < NumGroups; ++Group) {
        const FGroup Planes = LoadGroup(Data + Group * 16);
        const VectorRegister Distance = Distances(Planes, OriginX, OriginY, OriginZ);
        const VectorRegister Reach = PushOut(Planes, ExtentX, ExtentY, ExtentZ);
        if (VectorMaskBits(VectorCompareGT(Distance, Reach)) != 0) {
            OutOutcode.bInside = false;
            OutOutcode.bOutside = true;
            return false;
        }
        // The box is wholly inside a plane only when Distance ≤ −Reach. Distance −5 with reach 10
        // straddles the plane, while −15 is fully inside.
        if (VectorMaskBits(VectorCompareGT(Distance, VectorMultiply(Reach, Negate))) != 0) OutOutcode.bInside = false;
    }
    return true;
}

bool FConvexVolume::IntersectSphere(const FVector& Center, float Radius) const {
    using namespace ConvexVolumeDetail;
    const float* Data = GroupData();
    const VectorRegister OriginX = VectorSetFloat1(Center.X), OriginY = VectorSetFloat1(Center.Y),
                         OriginZ = VectorSetFloat1(Center.Z);
    const VectorRegister RadiusLanes = VectorSetFloat1(Radius);
    for (int32 Group = 0; Group < NumGroups; ++Group) {
        const VectorRegister Distance = Distances(LoadGroup(Data + Group * 16), OriginX, OriginY, OriginZ);
        // The radius is compared directly with the distance, which holds as a true distance only
        // for unit normals such as those MakeFrustumPlane produces.
        if (VectorMaskBits(VectorCompareGT(Distance, RadiusLanes)) != 0) return false;
    }
    return true;
}

void GetViewFrustumBounds(FConvexVolume& OutResult, const FMatrix& ViewProjectionMatrix, bool bUseNearPlane) {
    GetViewFrustumBounds(OutResult, ViewProjectionMatrix, FPlane(), false, bUseNearPlane);
}

void GetViewFrustumBounds(FConvexVolume& OutResult, const FMatrix& ViewProjectionMatrix, const FPlane& FarPlaneOverride,
                          bool bOverrideFarPlane, bool bUseNearPlane) {
    using ConvexVolumeDetail::MakeFrustumPlane;
    const auto& M = ViewProjectionMatrix.M;
    OutResult.Planes.Empty(6);
    FPlane Plane;
    // The near plane comes from column 2 alone. The next four planes use column 3 plus or minus
    // column 0, then column 3 minus or plus column 1.
    if (bUseNearPlane && MakeFrustumPlane(M[0][2], M[1][2], M[2][2], M[3][2], Plane)) OutResult.Planes.Add(Plane);
    if (MakeFrustumPlane(M[0][3] + M[0][0], M[1][3] + M[1][0], M[2][3] + M[2][0], M[3][3] + M[3][0], Plane)) {
        OutResult.Planes.Add(Plane);
    }
    if (MakeFrustumPlane(M[0][3] - M[0][0], M[1][3] - M[1][0], M[2][3] - M[2][0], M[3][3] - M[3][0], Plane)) {
        OutResult.Planes.Add(Plane);
    }
    if (MakeFrustumPlane(M[0][3] - M[0][1], M[1][3] - M[1][1], M[2][3] - M[2][1], M[3][3] - M[3][1], Plane)) {
        OutResult.Planes.Add(Plane);
    }
    if (MakeFrustumPlane(M[0][3] + M[0][1], M[1][3] + M[1][1], M[2][3] + M[2][1], M[3][3] + M[3][1], Plane)) {
        OutResult.Planes.Add(Plane);
    }
    if (bOverrideFarPlane) {
        // The override plane is added exactly as given, without the negation and normalisation
        // that MakeFrustumPlane applies.
        OutResult.Planes.Add(FarPlaneOverride);
    } else if (MakeFrustumPlane(M[0][3] - M[0][2], M[1][3] - M[1][2], M[2][3] - M[2][2], M[3][3] - M[3][2], Plane)) {
        OutResult.Planes.Add(Plane);
    }
    // Degenerate planes were skipped, so the volume may hold fewer than six planes; Init packs
    // however many there are.
    OutResult.Init();
}
