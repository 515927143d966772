// Bounding volumes from point sets and through matrices, and the geometric queries of FMath.
#include "Containers/Array.h"
#include "Math/Box.h"
#include "Math/Box2D.h"
#include "Math/BoxSphereBounds.h"
#include "Math/IntRect.h"
#include "Math/MathUtility.h"
#include "Math/Matrix.h"
#include "Math/Sphere.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/Vector4.h"
#include "Math/VectorRegister.h"

// ---- Boxes and spheres ----

FBox::FBox(const FVector* Points, int32 Count) {
    for (int32 Index = 0; Index < Count; ++Index) *this += Points[Index];
}

FBox::FBox(const TArray<FVector>& Points) : FBox(Points.GetData(), Points.Num()) {}

FBox2D::FBox2D(const FVector2D* Points, int32 Count) {
    for (int32 Index = 0; Index < Count; ++Index) *this += Points[Index];
}

FSphere::FSphere(const FVector* Points, int32 Count) {
    if (Count == 0) return;
    const FBox Box(Points, Count);
    Center = (Box.Min + Box.Max) * 0.5f;
    W = 0.0f;
    for (int32 Index = 0; Index < Count; ++Index) {
        const float DistSquared = FVector::DistSquared(Points[Index], Center);
        if (DistSquared > W) W = DistSquared;
    }
    // Enlarged by one part in a thousand so rounding never leaves a point just outside.
    W = FMath::Sqrt(W) * 1.001f;
}

namespace BoundsDetail {

// Centre carried as a point (rows 0 to 3) and extent as the absolute sum of the scaled axis
// rows; lane 3 of the results is meaningless and never stored.
FORCEINLINE void TransformCentreAndExtent(const FMatrix& M, const FVector& Centre, const FVector& Extent, VectorRegister& OutCentre,
                                          VectorRegister& OutExtent) {
    const VectorRegister Row0 = VectorLoad(M.M[0]);
    const VectorRegister Row1 = VectorLoad(M.M[1]);
    const VectorRegister Row2 = VectorLoad(M.M[2]);
    const VectorRegister Row3 = VectorLoad(M.M[3]);
    VectorRegister C = VectorMultiply(VectorSetFloat1(Centre.X), Row0);
    C = VectorAdd(C, VectorMultiply(VectorSetFloat1(Centre.Y), Row1));
    C = VectorAdd(C, VectorMultiply(VectorSetFloat1(Centre.Z), Row2));
    OutCentre = VectorAdd(C, Row3);
    VectorRegister E = VectorAbs(VectorMultiply(VectorSetFloat1(Extent.X), Row0));
    E = VectorAdd(E, VectorAbs(VectorMultiply(VectorSetFloat1(Extent.Y), Row1)));
    OutExtent = VectorAdd(E, VectorAbs(VectorMultiply(VectorSetFloat1(Extent.Z), Row2)));
}

FORCEINLINE FVector ToVector(VectorRegister V) {
    FVector Result;
    VectorStoreFloat3(V, &Result.X);
    return Result;
}

} // namespace BoundsDetail

FBox FBox::TransformBy(const FMatrix& M) const {
    if (!IsValid) return FBox();
    VectorRegister NewCentre, NewExtent;
    BoundsDetail::TransformCentreAndExtent(M, (Min + Max) * 0.5f, (Max - Min) * 0.5f, NewCentre, NewExtent);
    return FBox(BoundsDetail::ToVector(VectorSubtract(NewCentre, NewExtent)), BoundsDetail::ToVector(VectorAdd(NewCentre, NewExtent)));
}

FBox FBox::TransformBy(const FTransform& M) const { return TransformBy(M.ToMatrixWithScale()); }

FBoxSphereBounds FBoxSphereBounds::TransformBy(const FMatrix& M) const {
    VectorRegister NewOrigin, NewExtent;
    BoundsDetail::TransformCentreAndExtent(M, Origin, BoxExtent, NewOrigin, NewExtent);
    // The radius grows by the longest column of the upper 3 x 3: an upper bound of how far the
    // matrix can stretch any direction.
    float Longest = 0.0f;
    for (int32 Column = 0; Column < 3; ++Column) {
        const float SquareSum = M.M[0][Column] * M.M[0][Column] + M.M[1][Column] * M.M[1][Column] + M.M[2][Column] * M.M[2][Column];
        Longest = Column == 0 ? SquareSum : FMath::Max(Longest, SquareSum);
    }
    return FBoxSphereBounds(BoundsDetail::ToVector(NewOrigin), BoundsDetail::ToVector(NewExtent), FMath::Sqrt(Longest) * SphereRadius);
}

FBoxSphereBounds FBoxSphereBounds::TransformBy(const FTransform& M) const { return TransformBy(M.ToMatrixWithScale()); }

// ---- Closest points and distances ----

FVector FMath::ClosestPointOnSegment(const FVector& Point, const FVector& StartPoint, const FVector& EndPoint) {
    const FVector Segment = EndPoint - StartPoint;
    const float Dot1 = FVector::DotProduct(Point - StartPoint, Segment);
    if (Dot1 <= 0.0f) return StartPoint;
    const float Dot2 = FVector::DotProduct(Segment, Segment);
    if (Dot2 <= Dot1) return EndPoint;
    return StartPoint + Segment * (Dot1 / Dot2);
}

FVector2D FMath::ClosestPointOnSegment2D(const FVector2D& Point, const FVector2D& StartPoint, const FVector2D& EndPoint) {
    const FVector2D Segment = EndPoint - StartPoint;
    const float Dot1 = FVector2D::DotProduct(Point - StartPoint, Segment);
    if (Dot1 <= 0.0f) return StartPoint;
    const float Dot2 = FVector2D::DotProduct(Segment, Segment);
    if (Dot2 <= Dot1) return EndPoint;
    return StartPoint + Segment * (Dot1 / Dot2);
}

float FMath::PointDistToSegmentSquared(const FVector& Point, const FVector& StartPoint, const FVector& EndPoint) {
    return FVector::DistSquared(Point, ClosestPointOnSegment(Point, StartPoint, EndPoint));
}

float FMath::PointDistToSegment(const FVector& Point, const FVector& StartPoint, const FVector& EndPoint) {
    return Sqrt(PointDistToSegmentSquared(Point, StartPoint, EndPoint));
}

void FMath::ClosestPointsOnSegments(const FVector& A1, const FVector& B1, const FVector& A2, const FVector& B2, FVector& OutP1,
                                    FVector& OutP2) {
    // The segments are A1 + S1 t1 and A2 + S2 t2 with t in [0, 1]; each t is kept as a fraction
    // N / D so that clamping to an end can set it exactly.
    const float Epsilon = KINDA_SMALL_NUMBER;
    const FVector S1 = B1 - A1;
    const FVector S2 = B2 - A2;
    const FVector S3 = A1 - A2;
    const float Dot11 = FVector::DotProduct(S1, S1);
    const float Dot22 = FVector::DotProduct(S2, S2);
    const float Dot12 = FVector::DotProduct(S1, S2);
    const float Dot13 = FVector::DotProduct(S1, S3);
    const float Dot23 = FVector::DotProduct(S2, S3);
    const float D = Dot11 * Dot22 - Dot12 * Dot12;
    float D1 = D;
    float D2 = D;
    float N1, N2;
    if (D < Epsilon) {
        // Nearly parallel: take A1 and project it onto the second segment.
        N1 = 0.0f;
        D1 = 1.0f;
        N2 = Dot23;
        D2 = Dot22;
    } else {
        N1 = Dot12 * Dot23 - Dot22 * Dot13;
        N2 = Dot11 * Dot23 - Dot12 * Dot13;
        if (N1 < 0.0f) {
            N1 = 0.0f;
            N2 = Dot23;
            D2 = Dot22;
        } else if (N1 > D1) {
            N1 = D1;
            N2 = Dot23 + Dot12;
            D2 = Dot22;
        }
    }
    // The second parameter left its segment: clamp it and recompute the first against that end.
    const auto ClampFirst = [&](float K) {
        if (K < 0.0f) {
            N1 = 0.0f;
        } else if (K > Dot11) {
            N1 = D1;
        } else {
            N1 = K;
            D1 = Dot11;
        }
    };
    if (N2 < 0.0f) {
        N2 = 0.0f;
        ClampFirst(-Dot13);
    } else if (N2 > D2) {
        N2 = D2;
        ClampFirst(Dot12 - Dot13);
    }
    const float T1 = Abs(N1) < Epsilon ? 0.0f : N1 / D1;
    const float T2 = Abs(N2) < Epsilon ? 0.0f : N2 / D2;
    OutP1 = A1 + S1 * T1;
    OutP2 = A2 + S2 * T2;
}

bool FMath::SweptBoxIntersection(const FBox& Box, const FVector& Start, const FVector& End, const FVector& Extent,
                                 FVector& OutHitLocation, FVector& OutHitNormal, float& OutHitTime) {
    // Sweeping a box against a box is sweeping a point against the box grown by the extent.
    const FVector Lo = Box.Min - Extent;
    const FVector Hi = Box.Max + Extent;
    const FVector Dir = End - Start;
    float Time[3];
    float FaceSign[3];
    bool bStartIsOutside = false;
    for (int32 Axis = 0; Axis < 3; ++Axis) {
        if (Start[Axis] >= Lo[Axis]) {
            if (Start[Axis] > Hi[Axis]) {
                if (!(Dir[Axis] < 0.0f)) return false;
                Time[Axis] = (Hi[Axis] - Start[Axis]) / Dir[Axis];
                bStartIsOutside = true;
            } else {
                Time[Axis] = 0.0f;
            }
            FaceSign[Axis] = 1.0f;
        } else {
            if (!(Dir[Axis] > 0.0f)) return false;
            Time[Axis] = (Lo[Axis] - Start[Axis]) / Dir[Axis];
            bStartIsOutside = true;
            FaceSign[Axis] = -1.0f;
        }
    }
    if (!bStartIsOutside) {
        OutHitLocation = Start;
        OutHitNormal = FVector(0.0f, 0.0f, 1.0f);
        OutHitTime = 0.0f;
        return true;
    }
    // The latest slab entry is where the swept point enters the box.
    int32 HitAxis = Time[1] > Time[2] ? 1 : 2;
    if (Time[0] > Time[HitAxis]) HitAxis = 0;
    OutHitTime = Time[HitAxis];
    OutHitNormal = FVector(0.0f, 0.0f, 0.0f);
    OutHitNormal[HitAxis] = FaceSign[HitAxis];
    if (OutHitTime < 0.0f || OutHitTime > 1.0f) return false;
    OutHitLocation = Start + Dir * OutHitTime;
    // The entry point must lie on the grown box, within a tenth of a unit of slack.
    const float Slack = 0.1f;
    for (int32 Axis = 0; Axis < 3; ++Axis) {
        if (!(OutHitLocation[Axis] > Lo[Axis] - Slack && OutHitLocation[Axis] < Hi[Axis] + Slack)) return false;
    }
    return true;
}

bool FMath::PointsAreCoplanar(const TArray<FVector>& Points, float Tolerance) {
    if (Points.Num() <= 3) return true;
    const FVector Normal = FVector::CrossProduct(Points[2] - Points[0], Points[1] - Points[0]).SafeNormal();
    for (int32 Index = 3; Index < Points.Num(); ++Index) {
        if (Abs(FVector::DotProduct(Normal, Points[Index] - Points[0])) > Tolerance) return false;
    }
    return true;
}

namespace BoundsDetail {

// Narrows [InOutMinX, InOutMaxX] on one screen axis to the two planes through the eye that
// touch the sphere (centre LightX, LightZ in view space); false when nothing is left.
bool ComputeProjectedSphereShaft(float LightX, float LightZ, float Radius, const FMatrix& ProjMatrix, const FVector& Axis, float AxisSign,
                                 int32& InOutMinX, int32& InOutMaxX) {
    const float ViewX = float(InOutMinX);
    const float ViewSizeX = float(InOutMaxX - InOutMinX);
    const float LightZSquared = LightZ * LightZ;
    const float Discriminant = (LightX * LightX - Radius * Radius + LightZSquared) * LightZSquared;
    if (Discriminant >= 0.0f) {
        const float SqrtDiscriminant = FMath::Sqrt(Discriminant);
        const float InvLightSquare = 1.0f / (LightX * LightX + LightZSquared);
        const float InvLightZ = 1.0f / LightZ;
        const float Nx[2] = {(Radius * LightX - SqrtDiscriminant) * InvLightSquare, (Radius * LightX + SqrtDiscriminant) * InvLightSquare};
        for (int32 Tangent = 0; Tangent < 2; ++Tangent) {
            const float Nz = (Radius - Nx[Tangent] * LightX) * InvLightZ;
            const float Pz = LightZ - Radius * Nz;
            // A tangent point behind the eye does not bound the projection.
            if (!(Pz > 0.0f)) continue;
            const float Px = -(Pz * Nz / Nx[Tangent]);
            const FVector4 P = ProjMatrix.TransformFVector4(FVector4(Axis.X * Px, Axis.Y * Px, Pz, 1.0f));
            const float X = ((P.X * Axis.X + P.Y * Axis.Y + P.Z * Axis.Z) / P.W + AxisSign) * 0.5f * AxisSign;
            const float Screen = ViewSizeX * X + ViewX;
            if (FMath::IsNegativeFloat(Nx[Tangent]) != FMath::IsNegativeFloat(AxisSign)) {
                InOutMaxX = FMath::Min(InOutMaxX, FMath::CeilToInt(Screen));
            } else {
                InOutMinX = FMath::Max(InOutMinX, FMath::FloorToInt(Screen));
            }
        }
    }
    return InOutMinX <= InOutMaxX;
}

} // namespace BoundsDetail

uint32 FMath::ProjectedSphereScissorRect(FIntRect& InOutScissorRect, const FVector& SphereOrigin, float Radius, const FVector& ViewOrigin,
                                         const FMatrix& ViewMatrix, const FMatrix& ProjMatrix) {
    if (!(FVector::Dist(ViewOrigin, SphereOrigin) > Radius)) return 2;
    const FVector LightViewPosition = ViewMatrix.TransformPosition(SphereOrigin);
    if (!BoundsDetail::ComputeProjectedSphereShaft(LightViewPosition.X, LightViewPosition.Z, Radius, ProjMatrix, FVector(1.0f, 0.0f, 0.0f),
                                                   1.0f, InOutScissorRect.Min.X, InOutScissorRect.Max.X)) {
        return 0;
    }
    return BoundsDetail::ComputeProjectedSphereShaft(LightViewPosition.Y, LightViewPosition.Z, Radius, ProjMatrix, FVector(0.0f, 1.0f, 0.0f),
                                                     -1.0f, InOutScissorRect.Min.Y, InOutScissorRect.Max.Y)
               ? 1
               : 0;
}
