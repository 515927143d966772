/*
 * Bends a static mesh along one cubic Hermite curve, given by the start and end positions and
 * tangents in SplineParams. Each vertex's coordinate along ForwardAxis becomes an alpha, through
 * SplineBoundaryMin and SplineBoundaryMax or else the mesh's own bounds. The rest of the vertex is
 * placed in a slice frame at that alpha, built from the curve's direction, SplineUpDir, and
 * interpolated roll, scale and offset. Bounds join the flattened mesh cross-section placed at the
 * ends of the alpha range and at the curve's extremes. FSplineMeshCollisionData bends the mesh's
 * physics triangles the same way and keys cached collision on the spline parameters.
 */
#include "Components/SplineMeshComponent.h"

#include "Engine/StaticMesh.h"
#include "Math/Box.h"
#include "Math/Matrix.h"
#include "Physics/BodySetup.h"
#include "Registrations/EngineEnums.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NativeEnum.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StructProperty.h"

#include <cmath>

UEnum* TNativeEnumOf<ESplineMeshAxis>::Get() { return FindEngineEnum(TEXT("ESplineMeshAxis")); }

// Exposes the segment's ten end parameters as reflected fields. AppendCollisionCacheKey writes all
// of them into the collision key.
IMPLEMENT_SCRIPT_STRUCT(FSplineMeshParams, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"StartPos", &FSplineMeshParams::StartPos);
    Builder.Property(u"StartTangent", &FSplineMeshParams::StartTangent);
    Builder.Property(u"StartScale", &FSplineMeshParams::StartScale);
    Builder.Property(u"StartRoll", &FSplineMeshParams::StartRoll);
    Builder.Property(u"StartOffset", &FSplineMeshParams::StartOffset);
    Builder.Property(u"EndPos", &FSplineMeshParams::EndPos);
    Builder.Property(u"EndTangent", &FSplineMeshParams::EndTangent);
    Builder.Property(u"EndScale", &FSplineMeshParams::EndScale);
    Builder.Property(u"EndRoll", &FSplineMeshParams::EndRoll);
    Builder.Property(u"EndOffset", &FSplineMeshParams::EndOffset);
}

IMPLEMENT_OBJECT_CLASS(USplineMeshComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"SplineParams", &USplineMeshComponent::SplineParams);
    Builder.Property(u"SplineUpDir", &USplineMeshComponent::SplineUpDir);
    Builder.Property(u"bAllowSplineEditingPerInstance", FW_BIT_FIELD(USplineMeshComponent, bAllowSplineEditingPerInstance));
    Builder.Property(u"bSmoothInterpRollScale", FW_BIT_FIELD(USplineMeshComponent, bSmoothInterpRollScale));
    Builder.Property(u"ForwardAxis", &USplineMeshComponent::ForwardAxis);
    Builder.Property(u"SplineBoundaryMin", &USplineMeshComponent::SplineBoundaryMin);
    Builder.Property(u"SplineBoundaryMax", &USplineMeshComponent::SplineBoundaryMax);
    Builder.Property(u"BodySetup", &USplineMeshComponent::BodySetup);
    Builder.Property(u"CachedMeshBodySetupGuid", &USplineMeshComponent::CachedMeshBodySetupGuid);
}

namespace SplineMeshDetail {

// Boundaries closer than this are taken as unset: the mesh's own extent spans the segment.
constexpr float BoundaryTolerance = 1e-8f;
// A bounds range this far outside [0, 1] means boundaries that do not fit the mesh at all.
constexpr float MaxBoundsAlpha = 4.0f;

// The result is used as an FVector component index and as an index into "XYZ", so X, Y and Z must
// have the values 0, 1 and 2.
int32 AxisIndex(ESplineMeshAxis Axis) { return int32(Axis); }

// Grows Box to hold Other.
void AddBox(FBox& Box, const FBox& Other) {
    // An invalid Other is ignored. Otherwise its two corners are enough to grow Box to cover it.
    if (!Other.IsValid) return;
    Box += Other.Min;
    Box += Other.Max;
}

// Prints three decimals, so 1.0004 and 1.0001 both print as 1.000. Changes below that precision
// leave the collision key unchanged.
FString VectorKeyText(const FVector& V) { return FString::Printf(u"X=%3.3f Y=%3.3f Z=%3.3f", V.X, V.Y, V.Z); }
FString Vector2DKeyText(const FVector2D& V) { return FString::Printf(u"X=%3.3f Y=%3.3f", V.X, V.Y); }
// Offsets at rest are left out of the key.
FString OffsetKeyText(const FVector2D& V) { return V == FVector2D(0.0f, 0.0f) ? FString() : Vector2DKeyText(V); }

} // namespace SplineMeshDetail

USplineMeshComponent::USplineMeshComponent(const FObjectInitializer& Initializer) : UStaticMeshComponent(Initializer) {
    Mobility = EComponentMobility::Static;
    SetCollisionProfileName(FName(u"NoCollision"));
    bHasCustomNavigableGeometry = EHasCustomNavigableGeometry::Yes;
}

// ---- Setters ----

void USplineMeshComponent::SetStartAndEnd(const FVector& StartPos, const FVector& StartTangent, const FVector& EndPos,
                                          const FVector& EndTangent) {
    SplineParams.StartPos = StartPos;
    SplineParams.StartTangent = StartTangent;
    SplineParams.EndPos = EndPos;
    SplineParams.EndTangent = EndTangent;
    // Each setter only stores its value and flags render state dirty. Bounds and collision are not
    // rebuilt here.
    FlagRenderStateDirty();
}

void USplineMeshComponent::SetStartPosition(const FVector& Value) {
    SplineParams.StartPos = Value;
    FlagRenderStateDirty();
}

void USplineMeshComponent::SetStartTangent(const FVector& Value) {
    SplineParams.StartTangent = Value;
    FlagRenderStateDirty();
}

void USplineMeshComponent::SetEndPosition(const FVector& Value) {
    SplineParams.EndPos = Value;
    FlagRenderStateDirty();
}

void USplineMeshComponent::SetEndTangent(const FVector& Value) {
    SplineParams.EndTangent = Value;
    FlagRenderStateDirty();
}

void USplineMeshComponent::SetStartScale(const FVector2D& Value) {
    SplineParams.StartScale = Value;
    FlagRenderStateDirty();
}

void USplineMeshComponent::SetEndScale(const FVector2D& Value) {
    SplineParams.EndScale = Value;
    FlagRenderStateDirty();
}

void USplineMeshComponent::SetStartOffset(const FVector2D& Value) {
    SplineParams.StartOffset = Value;
    FlagRenderStateDirty();
}

void USplineMeshComponent::SetEndOffset(const FVector2D& Value) {
    SplineParams.EndOffset = Value;
    FlagRenderStateDirty();
}

void USplineMeshComponent::SetStartRoll(float Radians) {
    // Roll is in radians, because ComputeSliceTransform passes it straight to std::cos and
    // std::sin.
    SplineParams.StartRoll = Radians;
    FlagRenderStateDirty();
}

void USplineMeshComponent::SetEndRoll(float Radians) {
    SplineParams.EndRoll = Radians;
    FlagRenderStateDirty();
}

void USplineMeshComponent::SetSplineUpDir(const FVector& Value) {
    // Normalized so the cross products in ComputeSliceTransform depend only on its direction.
    SplineUpDir = Value.SafeNormal();
    FlagRenderStateDirty();
}

void USplineMeshComponent::SetForwardAxis(ESplineMeshAxis Axis) {
    ForwardAxis = Axis;
    FlagRenderStateDirty();
}

void USplineMeshComponent::SetBoundaryMin(float Value) {
    SplineBoundaryMin = Value;
    FlagRenderStateDirty();
}

void USplineMeshComponent::SetBoundaryMax(float Value) {
    SplineBoundaryMax = Value;
    FlagRenderStateDirty();
}

// ---- The bend ----

FVector USplineMeshComponent::SplineMeshHermitePosition(float Alpha) const {
    // Uses the cubic Hermite basis: Alpha 0 gives StartPos and Alpha 1 gives EndPos. At 0.5 the
    // weights are 0.5, 0.125, -0.125 and 0.5 for StartPos, StartTangent, EndTangent and EndPos.
    const float A2 = Alpha * Alpha;
    const float A3 = A2 * Alpha;
    return SplineParams.StartPos * (2.0f * A3 - 3.0f * A2 + 1.0f) + SplineParams.StartTangent * (A3 - 2.0f * A2 + Alpha) +
           SplineParams.EndTangent * (A3 - A2) + SplineParams.EndPos * (-2.0f * A3 + 3.0f * A2);
}

FVector USplineMeshComponent::SplineMeshHermiteDirection(float Alpha) const {
    const FVector& P0 = SplineParams.StartPos;
    const FVector& T0 = SplineParams.StartTangent;
    const FVector& P1 = SplineParams.EndPos;
    const FVector& T1 = SplineParams.EndTangent;
    // Differentiates the same cubic, with the coefficients USplineComponent uses for segment
    // length, then normalizes the result to a direction.
    const FVector Derivative = (P0 * 6.0f + T0 * 3.0f + T1 * 3.0f - P1 * 6.0f) * (Alpha * Alpha) +
                               (P0 * -6.0f - T0 * 4.0f - T1 * 2.0f + P1 * 6.0f) * Alpha + T0;
    return Derivative.SafeNormal();
}

FTransform USplineMeshComponent::ComputeSliceTransform(float Alpha) const {
    // Roll, scale and offset may ease in and out; position and direction always follow Alpha.
    float Ramp = Alpha;
    // Applies smoothstep 3a^2 - 2a^3, clamped to [0, 1]: Alpha 0.25 gives a ramp of 0.15625
    // instead of 0.25.
    if (bSmoothInterpRollScale) Ramp = Alpha < 0.0f ? 0.0f : (Alpha >= 1.0f ? 1.0f : Alpha * Alpha * (3.0f - 2.0f * Alpha));

    const FVector Pos = SplineMeshHermitePosition(Alpha);
    const FVector Dir = SplineMeshHermiteDirection(Alpha);
    // BaseX is perpendicular to both the up direction and the curve, and BaseY completes the
    // frame. Offset and roll are both measured in this frame.
    const FVector BaseX = FVector::CrossProduct(SplineUpDir, Dir).SafeNormal();
    const FVector BaseY = FVector::CrossProduct(Dir, BaseX).SafeNormal();

    const FVector2D Offset = SplineParams.StartOffset + (SplineParams.EndOffset - SplineParams.StartOffset) * Ramp;
    const FVector SlicePos = Pos + BaseX * Offset.X + BaseY * Offset.Y;

    const float Roll = SplineParams.StartRoll + (SplineParams.EndRoll - SplineParams.StartRoll) * Ramp;
    const float CosRoll = std::cos(Roll);
    const float SinRoll = std::sin(Roll);
    // Turns the cross-section axes by Roll within the plane normal to Dir.
    const FVector XVec = BaseX * CosRoll - BaseY * SinRoll;
    const FVector YVec = BaseY * CosRoll + BaseX * SinRoll;

    const FVector2D Scale = SplineParams.StartScale + (SplineParams.EndScale - SplineParams.StartScale) * Ramp;

    // Every case pairs XVec with Scale.X and YVec with Scale.Y and leaves the forward axis
    // unscaled. Length along the curve comes from the bend itself.
    FTransform Slice;
    switch (ForwardAxis) {
        case ESplineMeshAxis::Y:
            Slice = FTransform(FMatrix(YVec, Dir, XVec, SlicePos));
            Slice.SetScale3D(FVector(Scale.Y, 1.0f, Scale.X));
            break;
        case ESplineMeshAxis::Z:
            Slice = FTransform(FMatrix(XVec, YVec, Dir, SlicePos));
            Slice.SetScale3D(FVector(Scale.X, Scale.Y, 1.0f));
            break;
        default:
            Slice = FTransform(FMatrix(Dir, XVec, YVec, SlicePos));
            Slice.SetScale3D(FVector(1.0f, Scale.X, Scale.Y));
            break;
    }
    return Slice;
}

float USplineMeshComponent::AlphaAtDistance(float Distance) const {
    using namespace SplineMeshDetail;
    // With boundaries set, SplineBoundaryMin maps to 0 and SplineBoundaryMax to 1: boundaries 0
    // and 200 put distance 50 at Alpha 0.25.
    if (FMath::Abs(SplineBoundaryMax - SplineBoundaryMin) >= BoundaryTolerance) {
        return (Distance - SplineBoundaryMin) / (SplineBoundaryMax - SplineBoundaryMin);
    }
    checkf(StaticMesh, TEXT("A spline mesh without boundaries needs a mesh to measure"));
    const FBoxSphereBounds MeshBounds = StaticMesh->GetBounds();
    const int32 Axis = AxisIndex(ForwardAxis);
    // Otherwise the mesh's own extent along the forward axis spans 0 to 1: bounds from -50 to 50
    // put distance 0 at Alpha 0.5.
    return (Distance - (MeshBounds.Origin[Axis] - MeshBounds.BoxExtent[Axis])) / (2.0f * MeshBounds.BoxExtent[Axis]);
}

FTransform USplineMeshComponent::ComputeSliceTransformAtDistance(float Distance) const {
    return ComputeSliceTransform(AlphaAtDistance(Distance));
}

FVector USplineMeshComponent::BendMeshVertex(const FVector& Vertex) const {
    const int32 Axis = SplineMeshDetail::AxisIndex(ForwardAxis);
    // The forward coordinate picks the slice. It is then zeroed, so only the cross-section is
    // scaled, rotated and moved by that slice.
    const FTransform Slice = ComputeSliceTransformAtDistance(Vertex[Axis]);
    FVector Across = Vertex;
    Across[Axis] = 0.0f;
    return Slice.GetRotation().RotateVector(Slice.GetScale3D() * Across) + Slice.GetTranslation();
}

// ---- Bounds ----

void USplineMeshComponent::MeshAlphaRange(float& OutMinT, float& OutMaxT) const {
    using namespace SplineMeshDetail;
    OutMinT = 0.0f;
    OutMaxT = 1.0f;
    const float Span = SplineBoundaryMax - SplineBoundaryMin;
    // Unset boundaries keep the range [0, 1], which is exactly the mesh's span under
    // AlphaAtDistance. StaticMesh must be set past this point.
    if (FMath::Abs(Span) < BoundaryTolerance) return;
    const FBoxSphereBounds MeshBounds = StaticMesh->GetBounds();
    const int32 Axis = AxisIndex(ForwardAxis);
    const float MinT = (MeshBounds.Origin[Axis] - MeshBounds.BoxExtent[Axis] - SplineBoundaryMin) / Span;
    if (FMath::Abs(MinT) >= MaxBoundsAlpha) return;
    // Boundaries 0 and 100 with a mesh from -10 to 110 give MinT -0.1 and MaxT 1.1. If either end
    // reaches 4 in magnitude, the default range stands.
    const float MaxT = (MeshBounds.Origin[Axis] + MeshBounds.BoxExtent[Axis] - SplineBoundaryMin) / Span;
    if (FMath::Abs(MaxT) >= MaxBoundsAlpha) return;
    OutMinT = MinT;
    OutMaxT = MaxT;
}

FBoxSphereBounds USplineMeshComponent::ComputeBounds(const FTransform& LocalToWorld) const {
    using namespace SplineMeshDetail;
    // Without a mesh the bounds are default-constructed.
    if (!StaticMesh) return FBoxSphereBounds();
    float MinT = 0.0f;
    float MaxT = 1.0f;
    MeshAlphaRange(MinT, MaxT);

    // The cross-section of the mesh, placed at the slices that matter.
    const FBoxSphereBounds MeshBounds = StaticMesh->GetBounds();
    const int32 Axis = AxisIndex(ForwardAxis);
    FBox MeshBox(MeshBounds.Origin - MeshBounds.BoxExtent, MeshBounds.Origin + MeshBounds.BoxExtent);
    // Flattening the forward axis leaves a slab of the cross-section, which each slice transform
    // places and turns along the curve.
    MeshBox.Min[Axis] = 0.0f;
    MeshBox.Max[Axis] = 0.0f;

    FBox Box = MeshBox.TransformBy(ComputeSliceTransform(MinT));
    // The slices at both ends of the mesh's alpha range form the starting box.
    AddBox(Box, MeshBox.TransformBy(ComputeSliceTransform(MaxT)));

    // The curve may bulge past both ends: add the slices where the position is extreme on an
    // axis, the roots of that axis's derivative inside the range. Equal and opposite end
    // tangents leave the derivative linear; its one root is an extreme too, and skipping it
    // would let the bounds cut through the drawn mesh.
    const FVector& P0 = SplineParams.StartPos;
    const FVector& T0 = SplineParams.StartTangent;
    const FVector& P1 = SplineParams.EndPos;
    const FVector& T1 = SplineParams.EndTangent;
    for (int32 K = 0; K < 3; ++K) {
        const float A = 6.0f * P0[K] + 3.0f * T0[K] + 3.0f * T1[K] - 6.0f * P1[K];
        const float B = -6.0f * P0[K] - 4.0f * T0[K] - 2.0f * T1[K] + 6.0f * P1[K];
        const float C = T0[K];
        // The derivative of this axis's position is A t^2 + B t + C. In the linear case, StartPos
        // and EndPos 0 with tangents 1 and -1 give A 0, B -2 and C 1, which puts an extreme at t =
        // 0.5.
        if (FMath::Abs(A) < SMALL_NUMBER) {
            if (FMath::Abs(B) >= SMALL_NUMBER) {
                const float T = -C / B;
                if (T >= MinT && T <= MaxT) AddBox(Box, MeshBox.TransformBy(ComputeSliceTransform(T)));
            }
            continue;
        }
        const float Discriminant = B * B - 4.0f * A * C;
        // A zero or negative discriminant means the derivative never changes sign on this axis.
        // The position is then monotonic and the end slices already cover it. NaN fails the test
        // too.
        if (!(Discriminant > 0.0f)) continue;
        const float Root = FMath::Sqrt(Discriminant);
        for (const float T : {(-B + Root) / (2.0f * A), (-B - Root) / (2.0f * A)}) {
            if (T >= MinT && T <= MaxT) AddBox(Box, MeshBox.TransformBy(ComputeSliceTransform(T)));
        }
    }

    // The local box is carried to world space as an axis-aligned box, and the sphere radius is its
    // half-diagonal: extent (3, 4, 0) gives 5.
    const FBox WorldBox = Box.TransformBy(LocalToWorld);
    const FVector Extent = WorldBox.GetExtent();
    return FBoxSphereBounds(WorldBox.GetCenter(), Extent, Extent.Size());
}

// ---- Collision ----

UBodySetup* USplineMeshComponent::GetBodySetup() {
    // A setup is handed out only if it has a triangle mesh or at least one aggregate element.
    // Otherwise the result is null.
    if (BodySetup && (BodySetup->TriangleMesh || BodySetup->AggGeom.GetElementCount() > 0)) return BodySetup;
    return nullptr;
}

void USplineMeshComponent::CreatePhysicsState() {
    // Without a mesh, a leftover BodySetup is marked for destruction and dropped before the base
    // class builds physics state.
    if (!StaticMesh && BodySetup) {
        BodySetup->MarkPendingKill();
        BodySetup = nullptr;
    }
    UStaticMeshComponent::CreatePhysicsState();
}

void USplineMeshComponent::AppendCollisionCacheKey(FString& InOutMeshId) const {
    using namespace SplineMeshDetail;
    // Nothing is appended unless the body setup's guid matches the cached one, which leaves the
    // mesh's plain id.
    if (!BodySetup || BodySetup->SetupGuid != CachedMeshBodySetupGuid) return;
    const FSplineMeshParams& P = SplineParams;
    // The default +Z up direction and zero offsets print as empty text, so those values add
    // nothing to the key.
    const FString UpDirText = SplineUpDir == FVector(0.0f, 0.0f, 1.0f) ? FString() : VectorKeyText(SplineUpDir);
    // The key ends with the smooth flag as 0 or 1 and the forward axis as the letter X, Y or Z.
    InOutMeshId += FString::Printf(u"(%s,%s,%s,%f,%s)_(%s,%s,%s,%f,%s)_%s_%d_%c", *VectorKeyText(P.StartPos), *VectorKeyText(P.StartTangent),
                                   *Vector2DKeyText(P.StartScale), P.StartRoll, *OffsetKeyText(P.StartOffset), *VectorKeyText(P.EndPos),
                                   *VectorKeyText(P.EndTangent), *Vector2DKeyText(P.EndScale), P.EndRoll, *OffsetKeyText(P.EndOffset),
                                   *UpDirText, bSmoothInterpRollScale ? 1 : 0, int32(u"XYZ"[AxisIndex(ForwardAxis)]));
}

bool FSplineMeshCollisionData::ContainsPhysicsTriMeshData(bool bUseAllTriangles) const {
    // Owner is the spline mesh component. With no mesh there is no triangle data.
    return Owner.StaticMesh && Owner.StaticMesh->ContainsPhysicsTriMeshData(bUseAllTriangles);
}

bool FSplineMeshCollisionData::GetPhysicsTriMeshData(FTriMeshData& Out, bool bUseAllTriangles) const {
    if (!Owner.StaticMesh) return false;
    Owner.StaticMesh->GetPhysicsTriMeshData(Out, bUseAllTriangles);
    // Indices come from the mesh unchanged. Only vertices are bent, with the same BendMeshVertex
    // that maps mesh space onto the spline.
    for (FVector& Vertex : Out.Vertices) Vertex = Owner.BendMeshVertex(Vertex);
    return true;
}

FString FSplineMeshCollisionData::GetMeshId() const {
    if (!Owner.StaticMesh) return FString();
    // Combines the mesh's id with the spline parameters, so differently bent copies of one mesh
    // get different ids.
    FString Id = Owner.StaticMesh->GetMeshId();
    Owner.AppendCollisionCacheKey(Id);
    return Id;
}
