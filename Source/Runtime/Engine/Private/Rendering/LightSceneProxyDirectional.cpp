// The directional light's proxy: cascaded shadow splits, their bounds and culling volumes, and
// light shafts.
#include "Components/DirectionalLightComponent.h"
#include "Rendering/LightSceneProxy.h"
#include "Rendering/LightSceneProxyShared.h"

#include <cmath>

// Turns a directional light's settings into cascaded shadow maps for one view: split distances
// along the view, a bounding sphere and culling planes for each view-frustum slice, and the
// light-space setup that renders that slice. GetViewDependentWholeSceneShadowSetup calls
// GetShadowSplitBounds, which gets split distances from GetSplitDistance and passes the slice to
// GetShadowSplitBoundsDepthRange for its corners, sphere and planes. GetSplitDistance builds on
// GetNumShadowCascades, GetEffectiveWholeSceneDynamicShadowRadius and a geometric split series.
// Near cascades run from the near clip to the shadow radius, optional far cascades from there to
// FarShadowDistance, and CascadeIndex INDEX_NONE selects the ray-traced distance-field cascade.
// Console variables are read on every call, so results follow their current values.
extern float GMaxCSMRadiusToAllowPerObjectShadows;

namespace DirectionalProxyDetail {

// Corners of a slice or box: bit 0 the minus-up side, bit 1 the minus-right side, bit 2 the far
// side. Faces in order: near, minus-right, plus-right, plus-up, minus-up, far; each by three of
// its corners.
constexpr int32 FaceCorners[6][3] = {{0, 2, 3}, {2, 3, 6}, {0, 1, 4}, {0, 2, 4}, {1, 3, 5}, {4, 6, 7}};
// Edges: their two faces and two corners.
constexpr int32 EdgeFaces[12][2] = {{0, 2}, {0, 4}, {0, 1}, {0, 3}, {2, 3}, {4, 2}, {1, 4}, {3, 1}, {2, 5}, {4, 5}, {1, 5}, {3, 5}};
// Row by row, each edge's two corners are exactly the corners shared by the two faces at the same
// row of EdgeFaces; for example, edge 0 joins corners 0 and 1, the corners common to the near face
// and the plus-right face. The two tables must be changed together.
constexpr int32 EdgeCorners[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {0, 4}, {1, 5}, {3, 7}, {2, 6}, {4, 5}, {5, 7}, {7, 6}, {6, 4}};

// The plane through A, B and C whose normal points away from Inside.
FPlane PlaneThrough(const FVector& A, const FVector& B, const FVector& C, const FVector& Inside) {
    // The winding of A, B and C does not matter, because the next line fixes the normal's
    // direction.
    FVector Normal = FVector::CrossProduct(B - C, A - C).SafeNormal();
    // After the flip, Inside has a negative or zero signed distance to the plane, so points
    // outside the body come out positive.
    if (FVector::DotProduct(Normal, Inside - C) > 0.0f) Normal = -Normal;
    return FPlane(Normal, FVector::DotProduct(Normal, C));
}

// The mean of the eight corners. It lies inside any convex body, which is all PlaneThrough needs
// to orient a plane.
FVector CentreOf(const FVector (&Corners)[8]) {
    FVector Sum;
    for (const FVector& Corner : Corners) Sum += Corner;
    return Sum * 0.125f;
}

// The plane of one face, from the three corners the table lists, with its normal pointing outward.
FPlane FacePlane(const FVector (&Corners)[8], int32 Face) {
    return PlaneThrough(Corners[FaceCorners[Face][0]], Corners[FaceCorners[Face][1]], Corners[FaceCorners[Face][2]], CentreOf(Corners));
}

// The planes bounding what can cast a shadow into the convex body of Corners when lit along
// LightDirection: the faces that look away from the light, and the silhouette edges swept along
// it.
void BuildShadowCullingVolume(const FVector (&Corners)[8], const FVector& LightDirection, TArray<FPlane>& OutPlanes) {
    const FVector Inside = CentreOf(Corners);
    FPlane Faces[6];
    float Facing[6];
    for (int32 Face = 0; Face < 6; ++Face) {
        Faces[Face] = FacePlane(Corners, Face);
        // A face is kept when its outward normal points against LightDirection.
        Facing[Face] = FVector::DotProduct(Faces[Face], LightDirection);
        if (Facing[Face] < 0.0f) OutPlanes.Add(Faces[Face]);
    }
    for (int32 Edge = 0; Edge < 12; ++Edge) {
        const float First = Facing[EdgeFaces[Edge][0]];
        const float Second = Facing[EdgeFaces[Edge][1]];
        // Only silhouette edges are used: exactly one of their two faces was kept.
        if ((First < 0.0f) == (Second < 0.0f)) continue;
        const FVector& A = Corners[EdgeCorners[Edge][0]];
        const FVector& B = Corners[EdgeCorners[Edge][1]];
        // The third point is the edge's start moved along the light by the edge's length, which
        // keeps it about as far from A as B is.
        const FVector Swept = A + LightDirection * (B - A).Size();
        OutPlanes.Add(PlaneThrough(A, B, Swept, Inside));
    }
}

} // namespace DirectionalProxyDetail

// Sums a geometric series 1, E, E², … and returns the part up to Index over the whole series of
// Count terms. With Exponent 2 and Count 3 the terms are 1, 2 and 4, so Index 1 gives 1/7, Index 2
// gives 3/7, and Index 3 or more gives 1. Index below 1, or Count 0, gives 0.
float ComputeAccumulatedShadowSplitFraction(float Exponent, int32 Index, int32 Count) {
    if (Index < 1) return 0.0f;
    float Part = 0.0f;
    float Whole = 0.0f;
    float Term = 1.0f;
    for (int32 K = 0; K < Count; ++K) {
        if (K < FMath::Min(Index, Count)) Part += Term;
        Whole += Term;
        Term *= Exponent;
    }
    return Whole > 0.0f ? Part / Whole : 0.0f;
}

// Negative cascade counts are clamped to zero. The distance-field shadow distance is zero unless
// ray-traced distance-field shadows are enabled on the component.
FDirectionalLightSceneProxy::FDirectionalLightSceneProxy(const UDirectionalLightComponent& Component)
    : FLightSceneProxy(Component),
      bEnableLightShaftOcclusion(Component.bEnableLightShaftOcclusion),
      OcclusionMaskDarkness(Component.OcclusionMaskDarkness),
      OcclusionDepthRange(Component.OcclusionDepthRange),
      DynamicShadowCascades(FMath::Max(Component.DynamicShadowCascades, 0)),
      CascadeDistributionExponent(Component.CascadeDistributionExponent),
      CascadeTransitionFraction(Component.CascadeTransitionFraction),
      ShadowDistanceFadeoutFraction(Component.ShadowDistanceFadeoutFraction),
      bUseInsetShadowsForMovableObjects(Component.bUseInsetShadowsForMovableObjects),
      DistanceFieldShadowDistance(Component.bUseRayTracedDistanceFieldShadows ? Component.DistanceFieldShadowDistance : 0.0f),
      LightSourceAngle(Component.LightSourceAngle) {
    WholeSceneDynamicShadowRadius = Component.Mobility == EComponentMobility::Movable ? Component.DynamicShadowDistanceMovableLight
                                                                                       : Component.DynamicShadowDistanceStationaryLight;
    // Far cascades only where they reach meaningfully beyond the near ones.
    if (Component.FarShadowCascadeCount != 0 && Component.FarShadowDistance > WholeSceneDynamicShadowRadius + 100.0f) {
        FarShadowDistance = Component.FarShadowDistance;
        FarShadowCascadeCount = Component.FarShadowCascadeCount;
    }
    // Goes through the setter so the same normalization applies as at run time.
    SetLightShaftOverrideDirection(Component.LightShaftOverrideDirection);
}

void FDirectionalLightSceneProxy::SetLightShaftOverrideDirection(const FVector& NewDirection) {
    // Directions with a squared length of at most 1e-8 are stored unchanged, so a zero vector
    // stays zero. GetLightPositionForLightShafts reads zero as no override.
    LightShaftOverrideDirection = NewDirection.SizeSquared() > 1.e-8f ? NewDirection.SafeNormal() : NewDirection;
}

FMatrix FDirectionalLightSceneProxy::GetLightWorldToLightRotation() const { return LightSceneProxyShared::WorldToLightAlong(-GetDirection()); }

// A directional light has no position, radius, falloff, cone or source size, so all of those are
// zero. The direction is negated the same way as for the light-space rotation.
void FDirectionalLightSceneProxy::GetParameters(FParameters& Out) const {
    Out.PositionAndInvRadius = FVector4(0.0f, 0.0f, 0.0f, 0.0f);
    Out.ColorAndFalloffExponent = FVector4(Color.R, Color.G, Color.B, 0.0f);
    Out.NormalizedLightDirection = -GetDirection();
    Out.SpotAngles = FVector2D(0.0f, 0.0f);
    Out.SourceRadius = 0.0f;
    Out.SourceLength = 0.0f;
    Out.MinRoughness = MinRoughness;
}

// Unbuilt lighting uses the radius from a console variable instead of the light's own. Either
// radius is then scaled by r.Shadow.DistanceScale, clamped to [0.1, 2]: a radius of 20000 with a
// scale of 3 gives 40000.
float FDirectionalLightSceneProxy::GetEffectiveWholeSceneDynamicShadowRadius(bool bPrecomputedLightingIsValid) const {
    using namespace LightSceneProxyShared;
    const float Radius = bPrecomputedLightingIsValid ? WholeSceneDynamicShadowRadius
                                                     : ReadFloatVariable(u"r.Shadow.UnbuiltWholeSceneDynamicShadowRadius", 200000.0f);
    return Radius * FMath::Clamp(ReadFloatVariable(u"r.Shadow.DistanceScale", 1.0f), 0.1f, 2.0f);
}

// The result is capped at MaxCascades and is zero when the chosen radius is not positive. Unbuilt
// lighting with the default of 4 and MaxCascades 3 gives 3. The radius tested here is not scaled
// by r.Shadow.DistanceScale.
int32 FDirectionalLightSceneProxy::GetNumShadowCascades(int32 MaxCascades, bool bPrecomputedLightingIsValid) const {
    using namespace LightSceneProxyShared;
    int32 Count = DynamicShadowCascades;
    float Radius = WholeSceneDynamicShadowRadius;
    if (!bPrecomputedLightingIsValid) {
        Count = FMath::Max(ReadIntVariable(u"r.Shadow.UnbuiltNumWholeSceneDynamicShadowCascades", 4), 0);
        Radius = ReadFloatVariable(u"r.Shadow.UnbuiltWholeSceneDynamicShadowRadius", 200000.0f);
    }
    return FMath::Min(MaxCascades, Radius > 0.0f ? Count : 0);
}

float FDirectionalLightSceneProxy::GetDistanceFieldShadowDistance() const {
    return LightSceneProxyShared::ReadIntVariable(u"r.GenerateMeshDistanceFields", 0) != 0 ? DistanceFieldShadowDistance : 0.0f;
}

// On a supporting platform the cascade is created in two cases: when there are near cascades and
// the distance-field distance reaches past the effective shadow radius, or when there are no near
// cascades and that distance is positive. The 10 only caps the cascade count.
bool FDirectionalLightSceneProxy::ShouldCreateRayTracedCascade(int32 FeatureLevel, bool bPrecomputedLightingIsValid) const {
    if (!LightSceneProxyShared::IsDistanceFieldShadowPlatform(FeatureLevel)) return false;
    const int32 Cascades = GetNumShadowCascades(10, bPrecomputedLightingIsValid);
    const float DistanceFieldDistance = GetDistanceFieldShadowDistance();
    return Cascades > 0 ? DistanceFieldDistance > GetEffectiveWholeSceneDynamicShadowRadius(bPrecomputedLightingIsValid)
                        : DistanceFieldDistance > 0.0f;
}

// Counts near and far cascades. The ray-traced cascade is not included.
int32 FDirectionalLightSceneProxy::GetNumViewDependentWholeSceneShadows(const FLightShadowView& View, bool bPrecomputedLightingIsValid) const {
    return GetNumShadowCascades(View.MaxShadowCascades, bPrecomputedLightingIsValid) + FarShadowCascadeCount;
}

// Split indices 0 to NearCount bound the near cascades, from the near clip distance up to Radius,
// and NearCount itself lands exactly on Radius. Higher indices bound far cascades from Radius to
// FarShadowDistance, or give the distance-field distance when bDistanceField is set. With Near 10,
// Radius 1010, NearCount 3 and Exponent 2, the splits fall at 10, about 152.9, about 438.6 and
// 1010.
float FDirectionalLightSceneProxy::GetSplitDistance(const FLightShadowView& View, int32 SplitIndex, bool bPrecomputedLightingIsValid,
                                                    bool bDistanceField) const {
    const int32 NearCount = GetNumShadowCascades(View.MaxShadowCascades, bPrecomputedLightingIsValid);
    const float Radius = GetEffectiveWholeSceneDynamicShadowRadius(bPrecomputedLightingIsValid);
    // Unbuilt previews use a fixed distribution, whatever the light asks for.
    const float Exponent = bPrecomputedLightingIsValid ? CascadeDistributionExponent : 4.0f;
    if (SplitIndex > NearCount) {
        if (bDistanceField) return DistanceFieldShadowDistance;
        return ComputeAccumulatedShadowSplitFraction(Exponent, SplitIndex - NearCount, FarShadowCascadeCount) * (FarShadowDistance - Radius) + Radius;
    }
    const float Near = View.NearClippingDistance;
    return ComputeAccumulatedShadowSplitFraction(Exponent, SplitIndex, NearCount) * (Radius - Near) + Near;
}

FSphere FDirectionalLightSceneProxy::GetShadowSplitBounds(const FLightShadowView& View, int32 CascadeIndex, bool bPrecomputedLightingIsValid,
                                                          FShadowCascadeSettings* OutCascadeSettings) const {
    const int32 NearCount = GetNumShadowCascades(View.MaxShadowCascades, bPrecomputedLightingIsValid);
    const bool bRayTraced = ShouldCreateRayTracedCascade(View.FeatureLevel, bPrecomputedLightingIsValid);
    const int32 Total = GetNumViewDependentWholeSceneShadows(View, bPrecomputedLightingIsValid);
    const bool bDistanceFieldCascade = CascadeIndex == INDEX_NONE;
    const int32 Split = bDistanceFieldCascade ? NearCount : CascadeIndex;

    // For the distance-field cascade, Split is NearCount, so Near comes out at Radius and Far at
    // DistanceFieldShadowDistance.
    const float Near = GetSplitDistance(View, Split, bPrecomputedLightingIsValid, bDistanceFieldCascade);
    const float Far = GetSplitDistance(View, Split + 1, bPrecomputedLightingIsValid, bDistanceFieldCascade);
    const float TransitionScale =
        FMath::Clamp(LightSceneProxyShared::ReadFloatVariable(u"r.Shadow.CSM.TransitionScale", 1.0f), 0.0f, 2.0f) * CascadeTransitionFraction;
    // Each cascade reaches past its far split by a fraction of its own length. A slice from 153 to
    // 439 with TransitionScale 0.1 gets a fade of 28.6.
    const float FarFade = (Far - Near) * TransitionScale;
    // When a ray-traced cascade exists, the last index is at least NearCount. With no far
    // cascades, that makes the distance-field cascade the last one, so it gets no fade.
    const int32 LastCascade = FMath::Max(Total, bRayTraced ? NearCount + 1 : NearCount) - 1;
    // The last cascade has nothing to blend into.
    const float FarBound = Split >= LastCascade ? Far : Far + FarFade;

    if (OutCascadeSettings) {
        OutCascadeSettings->SplitNear = Near;
        OutCascadeSettings->SplitFar = FarBound;
        // The near fade matches the far fade that the previous cascade extends into this one. The
        // first cascade has no near fade.
        OutCascadeSettings->SplitNearFadeRegion =
            Split == 0 ? 0.0f
                       : (Near - GetSplitDistance(View, Split - 1, bPrecomputedLightingIsValid, bDistanceFieldCascade)) * TransitionScale;
        OutCascadeSettings->SplitFarFadeRegion = FarFade;
        OutCascadeSettings->FadePlaneOffset = Far;
        OutCascadeSettings->FadePlaneLength = FarBound - Far;
    }
    return GetShadowSplitBoundsDepthRange(View, View.Origin, Near, FarBound, OutCascadeSettings);
}

// For a perspective matrix, M[0][0] is 1/tan of the half field of view, so the half height works
// out to Near/M[1][1]. An orthographic matrix, whose M[3][3] is 1, falls back to a 45° half angle.
FSphere FDirectionalLightSceneProxy::GetShadowSplitBoundsDepthRange(const FLightShadowView& View, const FVector& ViewOrigin, float Near,
                                                                    float Far, FShadowCascadeSettings* OutCascadeSettings) const {
    const FMatrix& Projection = View.Projection;
    const bool bPerspective = Projection.M[3][3] < 1.0f;
    const float HalfFov = bPerspective ? std::atan(1.0f / Projection.M[0][0]) : PI / 4.0f;
    const float TanHalfFov = std::tan(HalfFov);
    const float Aspect = Projection.M[0][0] / Projection.M[1][1];

    const float NearHalfWidth = TanHalfFov * Near;
    const float NearHalfHeight = Aspect * TanHalfFov * Near;
    const float FarHalfWidth = TanHalfFov * Far;
    const float FarHalfHeight = Aspect * TanHalfFov * Far;

    FVector Corners[8];
    for (int32 Corner = 0; Corner < 8; ++Corner) {
        const bool bFar = (Corner & 4) != 0;
        const float Distance = bFar ? Far : Near;
        const float HalfWidth = bFar ? FarHalfWidth : NearHalfWidth;
        const float HalfHeight = bFar ? FarHalfHeight : NearHalfHeight;
        // The corner bits follow the layout that the face and edge tables assume.
        Corners[Corner] = ViewOrigin + View.Forward * Distance + View.Right * ((Corner & 2) ? -HalfWidth : HalfWidth) +
                          View.Up * ((Corner & 1) ? -HalfHeight : HalfHeight);
    }

    // The centre on the view axis that balances the near and far corners, kept within the slice.
    const float Offset = (NearHalfHeight * NearHalfHeight + NearHalfWidth * NearHalfWidth - FarHalfHeight * FarHalfHeight -
                          FarHalfWidth * FarHalfWidth) / (2.0f * (Far - Near)) + (Far - Near) * 0.5f;
    // The unclamped value is the point on the axis equally far from the near and far corners. A
    // wide far end pushes that point past Far. With a tangent of 1, Near 10 and Far 20, it lands
    // at 45 and is clamped to 20, giving a radius of about 28.3 from the far corners.
    const float CentreDistance = FMath::Clamp(Far - Offset, Near, Far);
    const FVector Centre = ViewOrigin + View.Forward * CentreDistance;
    // Starting at 1 keeps the radius at least 1 for a degenerate slice.
    float RadiusSquared = 1.0f;
    for (const FVector& Corner : Corners) RadiusSquared = FMath::Max(RadiusSquared, FVector::DistSquared(Centre, Corner));

    if (OutCascadeSettings) {
        OutCascadeSettings->ShadowBoundsPlanes.Empty();
        DirectionalProxyDetail::BuildShadowCullingVolume(Corners, -GetDirection(), OutCascadeSettings->ShadowBoundsPlanes);
        // These are the slice's near and far faces, both with normals pointing outward.
        OutCascadeSettings->NearFrustumPlane = DirectionalProxyDetail::FacePlane(Corners, 0);
        OutCascadeSettings->FarFrustumPlane = DirectionalProxyDetail::FacePlane(Corners, 5);
    }
    return FSphere(Centre, FMath::Sqrt(RadiusSquared));
}

bool FDirectionalLightSceneProxy::GetViewDependentWholeSceneShadowSetup(const FLightShadowView& View, int32 CascadeIndex,
                                                                         bool bPrecomputedLightingIsValid, FWholeSceneShadowSetup& OutSetup) const {
    using namespace LightSceneProxyShared;
    const FSphere Bounds = GetShadowSplitBounds(View, CascadeIndex, bPrecomputedLightingIsValid, &OutSetup.CascadeSettings);
    const int32 NearCount = GetNumShadowCascades(View.MaxShadowCascades, bPrecomputedLightingIsValid);
    const bool bRayTraced = CascadeIndex == INDEX_NONE;
    // The distance-field cascade is reported with index NearCount.
    OutSetup.CascadeIndex = bRayTraced ? NearCount : CascadeIndex;
    // The cube inside the sphere.
    const float HalfExtent = Bounds.W / 1.7320508f;
    OutSetup.PreShadowTranslation = -Bounds.Center;
    OutSetup.WorldToLight = GetLightWorldToLightRotation();
    // Only the two axes across the light direction are scaled into unit range. X, the light
    // direction, keeps world scale.
    OutSetup.Scales = FVector(1.0f, 1.0f / Bounds.W, 1.0f / Bounds.W);
    OutSetup.FaceDirection = FVector(1.0f, 0.0f, 0.0f);
    OutSetup.SubjectBounds = FBoxSphereBounds(FVector(), FVector(HalfExtent, HalfExtent, HalfExtent), Bounds.W);
    OutSetup.WAxis = FVector4(0.0f, 0.0f, 0.0f, 1.0f);
    OutSetup.MinLightW = -HalfWorldMax;
    OutSetup.MaxDistanceToCastInLightW = MaxDistanceToCast;
    OutSetup.bRayTracedDistanceField = bRayTraced;
    // Far cascades are the indices from NearCount upward, apart from the distance-field cascade.
    OutSetup.bFarShadowCascade = !bRayTraced && OutSetup.CascadeIndex >= NearCount;
    return true;
}

bool FDirectionalLightSceneProxy::GetBoxWholeSceneShadowSetup(const FBox& WorldBox, FWholeSceneShadowSetup& OutSetup) const {
    using namespace LightSceneProxyShared;
    const FVector Centre = (WorldBox.Min + WorldBox.Max) * 0.5f;
    const FVector HalfExtents = (WorldBox.Max - WorldBox.Min) * 0.5f;
    const float HalfX = HalfExtents.X;
    OutSetup.PreShadowTranslation = -Centre;
    OutSetup.WorldToLight = GetLightWorldToLightRotation();
    // Both cross axes use the box's X half extent, and so does the sphere radius below, as if the
    // box were a cube of that half size.
    OutSetup.Scales = FVector(1.0f, 1.0f / HalfX, 1.0f / HalfX);
    OutSetup.FaceDirection = FVector(1.0f, 0.0f, 0.0f);
    OutSetup.SubjectBounds = FBoxSphereBounds(FVector(), HalfExtents, FMath::Sqrt(3.0f * HalfX * HalfX));
    OutSetup.WAxis = FVector4(0.0f, 0.0f, 0.0f, 1.0f);
    OutSetup.MinLightW = -HalfWorldMax;
    OutSetup.MaxDistanceToCastInLightW = MaxDistanceToCast;
    FVector Corners[8];
    for (int32 Corner = 0; Corner < 8; ++Corner) {
        // Bits 0, 1 and 2 take the minimum in Z, Y and X, the same bit layout as the view-slice
        // corners, so the face tables apply to the box as well.
        Corners[Corner] = FVector(WorldBox.Max.X, WorldBox.Max.Y, WorldBox.Max.Z);
        if (Corner & 1) Corners[Corner].Z = WorldBox.Min.Z;
        if (Corner & 2) Corners[Corner].Y = WorldBox.Min.Y;
        if (Corner & 4) Corners[Corner].X = WorldBox.Min.X;
    }
    OutSetup.CascadeSettings.ShadowBoundsPlanes.Empty();
    DirectionalProxyDetail::BuildShadowCullingVolume(Corners, -GetDirection(), OutSetup.CascadeSettings.ShadowBoundsPlanes);
    return true;
}

bool FDirectionalLightSceneProxy::GetPerObjectShadowSetup(const FBoxSphereBounds& SubjectBounds, FShadowSetup& OutSetup) const {
    using namespace LightSceneProxyShared;
    OutSetup.PreShadowTranslation = -SubjectBounds.Origin;
    OutSetup.WorldToLight = GetLightWorldToLightRotation();
    // The shadow covers the subject's bounding sphere, centred on its origin.
    OutSetup.Scales = FVector(1.0f, 1.0f / SubjectBounds.SphereRadius, 1.0f / SubjectBounds.SphereRadius);
    OutSetup.FaceDirection = FVector(1.0f, 0.0f, 0.0f);
    OutSetup.SubjectBounds = FBoxSphereBounds(FVector(), SubjectBounds.BoxExtent, SubjectBounds.SphereRadius);
    OutSetup.WAxis = FVector4(0.0f, 0.0f, 0.0f, 1.0f);
    OutSetup.MinLightW = -HalfWorldMax;
    OutSetup.MaxDistanceToCastInLightW = MaxDistanceToCast;
    return true;
}

// Requires the base class's conditions, a cascade radius below the global limit, and inset shadows
// enabled on the light.
bool FDirectionalLightSceneProxy::ShouldCreatePerObjectShadowsForDynamicObjects() const {
    return FLightSceneProxy::ShouldCreatePerObjectShadowsForDynamicObjects() &&
           WholeSceneDynamicShadowRadius < GMaxCSMRadiusToAllowPerObjectShadows && bUseInsetShadowsForMovableObjects;
}

void FDirectionalLightSceneProxy::GetDistanceFadeParameters(int32 FeatureLevel, bool bPrecomputedLightingIsValid, float& OutStart,
                                                            float& OutInvLength) const {
    float Distance = ShouldCreateRayTracedCascade(FeatureLevel, bPrecomputedLightingIsValid)
                         ? GetDistanceFieldShadowDistance()
                         : GetEffectiveWholeSceneDynamicShadowRadius(bPrecomputedLightingIsValid);
    // The fade ends at the farthest shadow distance. With 10000 and a fadeout fraction of 0.1, it
    // starts at 9000, and OutInvLength is 1/1000. The 0.0001 floor keeps a zero fraction from
    // dividing by zero.
    Distance = FMath::Max(Distance, FarShadowDistance);
    OutStart = Distance - Distance * ShadowDistanceFadeoutFraction;
    OutInvLength = 1.0f / FMath::Max(Distance - OutStart, 0.0001f);
}

bool FDirectionalLightSceneProxy::GetLightShaftOcclusionParameters(float& OutDarkness, float& OutDepthRange) const {
    OutDarkness = OcclusionMaskDarkness;
    OutDepthRange = OcclusionDepthRange;
    // The outputs are filled even when occlusion is disabled.
    return bEnableLightShaftOcclusion;
}

FVector FDirectionalLightSceneProxy::GetLightPositionForLightShafts(const FVector& ViewOrigin) const {
    const FVector Direction = LightShaftOverrideDirection.SizeSquared() > 0.0f ? LightShaftOverrideDirection : GetDirection();
    // Places the light a world's width away, behind the view along its direction.
    return ViewOrigin - Direction * LightSceneProxyShared::WorldMax;
}
