/*
 * Gives a component a sphere of radius SphereRadius in component space, used for bounds, the
 * physics body and trace shapes. Bounds and the bounding cylinder scale the radius by the largest
 * absolute scale axis, while trace shapes scale it by GetShapeScale, which is the smallest.
 */
#include "Components/SphereComponent.h"

#include "Physics/BodySetup.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"

IMPLEMENT_OBJECT_CLASS(USphereComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"SphereRadius", &USphereComponent::SphereRadius);
}

namespace {
// A radius this small would make a degenerate collision sphere.
constexpr float SmallestBodyRadius = 1e-4f;
constexpr float DegenerateBodyRadius = 0.1f;
constexpr float SymmetryTolerance = 1e-4f;

float LargestAbsoluteComponent(const FVector& V) { return FMath::Max3(FMath::Abs(V.X), FMath::Abs(V.Y), FMath::Abs(V.Z)); }

// Sign -1 compares A with -B. A quaternion and its negation describe the same rotation, so the
// caller tries both signs.
bool QuatComponentsNear(const FQuat& A, const FQuat& B, float Sign) {
    return FMath::Abs(A.X - Sign * B.X) <= SymmetryTolerance && FMath::Abs(A.Y - Sign * B.Y) <= SymmetryTolerance &&
           FMath::Abs(A.Z - Sign * B.Z) <= SymmetryTolerance && FMath::Abs(A.W - Sign * B.W) <= SymmetryTolerance;
}
} // namespace

USphereComponent::USphereComponent(const FObjectInitializer& Initializer) : UShapeComponent(Initializer) {
    bUseEditorCompositing = true;
    ShapeColor = FColor(255, 0, 0, 255);
}

void USphereComponent::SetSphereRadius(float NewRadius, bool bUpdateOverlaps) {
    SphereRadius = NewRadius;
    OnShapeResized(bUpdateOverlaps);
}

float USphereComponent::GetShapeScale() const { return SmallestAbsoluteScale(); }

FBoxSphereBounds USphereComponent::ComputeBounds(const FTransform& LocalToWorld) const {
    // With SphereRadius 50 and scale (1, -3, 2) the radius is 150, which is used as the box extent
    // on every axis and as the sphere radius.
    const float Radius = SphereRadius * LargestAbsoluteComponent(LocalToWorld.GetScale3D());
    return FBoxSphereBounds(LocalToWorld.GetTranslation(), FVector(Radius, Radius, Radius), Radius);
}

void USphereComponent::RebuildShapeBodySetup() {
    // An element is added only when EnsureShapeBodySetup returns true. Element 0 is then reset to
    // defaults, so nothing from an earlier build survives.
    if (EnsureShapeBodySetup()) ShapeBodySetup->AggGeom.SphereElems.Add(FKSphereElem());
    FKSphereElem& Elem = ShapeBodySetup->AggGeom.SphereElems[0];
    Elem = FKSphereElem();
    // A radius below 1e-4 becomes 0.1, so a SphereRadius of 0 still gives a body of radius 0.1.
    Elem.Radius = SphereRadius < SmallestBodyRadius ? DegenerateBodyRadius : SphereRadius;
}

void USphereComponent::ComputeBoundingCylinder(float& OutRadius, float& OutHalfHeight) const {
    OutRadius = OutHalfHeight = SphereRadius * LargestAbsoluteComponent(GetComponentScale());
}

bool USphereComponent::IsRotationSymmetric(const FQuat& A, const FQuat& B, const FVector& Scale3D) const {
    const FVector S(FMath::Abs(Scale3D.X), FMath::Abs(Scale3D.Y), FMath::Abs(Scale3D.Z));
    const bool bUniform = FMath::Abs(S.X - S.Y) <= SymmetryTolerance && FMath::Abs(S.Y - S.Z) <= SymmetryTolerance &&
                          FMath::Abs(S.X - S.Z) <= SymmetryTolerance;
    // Under uniform scale the sphere looks the same after any rotation. Otherwise the two
    // rotations must match within tolerance, up to sign.
    return bUniform || QuatComponentsNear(A, B, 1.0f) || QuatComponentsNear(A, B, -1.0f);
}

FTraceShape USphereComponent::GetCollisionShape(float Inflation) const {
    // Inflation may be negative, but the result is clamped at zero: radius 10 at scale 1 with
    // inflation -15 gives 0.
    return FTraceShape::MakeSphere(FMath::Max(0.0f, SphereRadius * GetShapeScale() + Inflation));
}
