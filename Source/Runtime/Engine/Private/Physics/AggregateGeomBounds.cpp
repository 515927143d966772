// Bounds of the simple-collision elements of a body setup: each element's world box, the
// aggregate's box and the box-sphere bounds that shape and brush components report.
#include "Physics/BodySetup.h"

#include "Math/MathUtility.h"

namespace {

// The rotation normalised, or the identity when it has collapsed.
FQuat UnitRotation(const FQuat& Q) {
    const float SizeSquared = Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W;
    if (!(SizeSquared > SMALL_NUMBER)) return FQuat::Identity;
    const float Inverse = 1.0f / FMath::Sqrt(SizeSquared);
    return FQuat(Q.X * Inverse, Q.Y * Inverse, Q.Z * Inverse, Q.W * Inverse);
}

FVector PointThrough(const FTransform& TM, const FVector& Point) { return TM.GetRotation().RotateVector(Point) + TM.GetTranslation(); }

// The element's own placement (Center scaled) carried by BoneTM, which has unit scale.
FTransform ElementTransform(const FQuat& Orientation, const FVector& Center, const FTransform& BoneTM, float Scale) {
    return FTransform(BoneTM.GetRotation() * Orientation, PointThrough(BoneTM, Center * Scale));
}

// The smallest-magnitude scale component with its sign; on equal magnitudes X before Y before Z.
float SmallestScaleComponent(const FVector& Scale) {
    float Result = Scale.X;
    if (FMath::Abs(Scale.Y) < FMath::Abs(Result)) Result = Scale.Y;
    if (FMath::Abs(Scale.Z) < FMath::Abs(Result)) Result = Scale.Z;
    return Result;
}

void AddBox(FBox& Total, const FBox& Element) {
    if (!Element.IsValid) return;
    if (!Total.IsValid) {
        Total = Element;
        return;
    }
    Total += Element.Min;
    Total += Element.Max;
}

} // namespace

// A mirrored transform (negative scale) mirrors where an element sits, not how large it is: the
// sizes use the scale's magnitude so that the box never comes out inside-out.
FBox FKSphereElem::CalcAABB(const FTransform& BoneTM, float Scale) const {
    const FVector Centre = PointThrough(BoneTM, Center * Scale);
    const float Half = Radius * FMath::Abs(Scale);
    const FVector Extent(Half, Half, Half);
    return FBox(Centre - Extent, Centre + Extent);
}

FBox FKBoxElem::CalcAABB(const FTransform& BoneTM, float Scale) const {
    const FVector Half = FVector(X, Y, Z) * (0.5f * FMath::Abs(Scale));
    return FBox(FVector(0, 0, 0) - Half, Half).TransformBy(ElementTransform(Orientation, Center, BoneTM, Scale));
}

FBox FKSphylElem::CalcAABB(const FTransform& BoneTM, float Scale) const {
    const FTransform ElemTM = ElementTransform(Orientation, Center, BoneTM, Scale);
    const FVector Centre = ElemTM.GetTranslation();
    const FVector Axis = ElemTM.GetRotation().RotateVector(FVector(0, 0, 1)).GetAbs();
    const float Magnitude = FMath::Abs(Scale);
    const FVector Reach = Axis * (Magnitude * 0.5f * Length) + FVector(1, 1, 1) * (Magnitude * Radius);
    return FBox(Centre - Reach, Centre + Reach);
}

FBox FKConvexElem::CalcAABB(const FTransform& BoneTM, const FVector& Scale3D) const {
    return ElemBox.TransformBy(FTransform(BoneTM.GetRotation(), BoneTM.GetTranslation(), Scale3D));
}

void FKConvexElem::UpdateElemBox() {
    ElemBox = FBox();
    for (const FVector& Vertex : VertexData) {
        if (ElemBox.IsValid) {
            ElemBox += Vertex;
        } else {
            ElemBox = FBox(Vertex, Vertex);
        }
    }
}

FBox FKAggregateGeom::CalcAABB(const FTransform& Transform) const {
    const FVector Scale3D = Transform.GetScale3D();
    const FTransform BoneTM(UnitRotation(Transform.GetRotation()), Transform.GetTranslation());
    const float ScaleFactor = SmallestScaleComponent(Scale3D);

    FBox Box;
    for (const FKSphereElem& Elem : SphereElems) AddBox(Box, Elem.CalcAABB(BoneTM, ScaleFactor));
    for (const FKBoxElem& Elem : BoxElems) AddBox(Box, Elem.CalcAABB(BoneTM, ScaleFactor));
    for (const FKSphylElem& Elem : SphylElems) AddBox(Box, Elem.CalcAABB(BoneTM, ScaleFactor));
    for (const FKConvexElem& Elem : ConvexElems) AddBox(Box, Elem.CalcAABB(BoneTM, Scale3D));
    return Box;
}

FBoxSphereBounds FKAggregateGeom::CalcBoxSphereBounds(const FTransform& Transform) const {
    const FBox Box = CalcAABB(Transform);
    FBoxSphereBounds Bounds(Box.GetCenter(), Box.GetExtent(), 0.0f);
    if (!Box.IsValid) return FBoxSphereBounds(FVector(0, 0, 0), FVector(0, 0, 0), 0.0f);

    if (SphereElems.Num() == 1 && GetElementCount() == 1) {
        Bounds.SphereRadius = Bounds.BoxExtent.X;
    } else if (SphereElems.Num() == 0 && BoxElems.Num() == 0 && SphylElems.Num() == 0) {
        // Hulls alone: the sphere through the farthest hull point is much tighter than the
        // sphere around the box.
        float FarthestSquared = 0.0f;
        for (const FKConvexElem& Elem : ConvexElems)
            for (const FVector& Vertex : Elem.VertexData) {
                const FVector World = PointThrough(Transform, Vertex * Transform.GetScale3D());
                FarthestSquared = FMath::Max(FarthestSquared, FVector::DistSquared(World, Bounds.Origin));
            }
        Bounds.SphereRadius = FMath::Sqrt(FarthestSquared);
    } else {
        Bounds.SphereRadius = Bounds.BoxExtent.Size();
    }
    return Bounds;
}
