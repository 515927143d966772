/*
 * Stores a capsule as a radius and a half height, with the half height kept at least as large as
 * the radius. From these it derives the bounds, a bounding cylinder, a trace shape and the single
 * capsule element of the shape body setup. Scaled sizes use the smallest absolute scale axis, so a
 * capsule stays a capsule under non-uniform scale. PostLoad rewrites sizes saved by old package
 * versions.
 */
#include "Components/CapsuleComponent.h"

#include "Physics/BodySetup.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"

IMPLEMENT_OBJECT_CLASS(UCapsuleComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"CapsuleHalfHeight", &UCapsuleComponent::CapsuleHalfHeight);
    Builder.Property(u"CapsuleRadius", &UCapsuleComponent::CapsuleRadius);
    Builder.Property(u"CapsuleHeight", &UCapsuleComponent::CapsuleHeight);
}

UCapsuleComponent::UCapsuleComponent(const FObjectInitializer& Initializer) : UShapeComponent(Initializer) {
    ShapeColor = FColor(223, 149, 157, 255);
    bUseEditorCompositing = true;
}

void UCapsuleComponent::SetCapsuleSize(float NewRadius, float NewHalfHeight, bool bUpdateOverlaps) {
    // Radius 40 with half height 30 stores a half height of 40, which is a sphere.
    CapsuleHalfHeight = FMath::Max(NewHalfHeight, NewRadius);
    CapsuleRadius = NewRadius;
    OnShapeResized(bUpdateOverlaps);
}

float UCapsuleComponent::GetShapeScale() const { return SmallestAbsoluteScale(); }

void UCapsuleComponent::GetScaledCapsuleSize(float& OutRadius, float& OutHalfHeight) const {
    const float Scale = GetShapeScale();
    OutRadius = CapsuleRadius * Scale;
    OutHalfHeight = CapsuleHalfHeight * Scale;
}

void UCapsuleComponent::GetUnscaledCapsuleSize(float& OutRadius, float& OutHalfHeight) const {
    OutRadius = CapsuleRadius;
    OutHalfHeight = CapsuleHalfHeight;
}

void UCapsuleComponent::PostLoad() {
    UShapeComponent::PostLoad();
    ApplyLoadFixups(GetPackageFileVersion());
}

void UCapsuleComponent::ApplyLoadFixups(int32 PackageFileVersion) {
    if (PackageFileVersion > 224) return;
    // Data before version 215, or with CapsuleHeight set, holds its size in CapsuleHeight. For
    // example, version 220 with CapsuleHeight 88 moves 88 into the half height and zeroes
    // CapsuleHeight.
    if (CapsuleHeight != 0.0f || PackageFileVersion < 215) {
        CapsuleHalfHeight = CapsuleHeight;
        CapsuleHeight = 0.0f;
    }
    CapsuleHalfHeight = FMath::Max(CapsuleHalfHeight, CapsuleRadius);
}

FBoxSphereBounds UCapsuleComponent::ComputeBounds(const FTransform& LocalToWorld) const {
    const FVector Extent(CapsuleRadius, CapsuleRadius, CapsuleHalfHeight);
    return FBoxSphereBounds(FVector(0, 0, 0), Extent, Extent.Size()).TransformBy(LocalToWorld);
}

void UCapsuleComponent::ComputeBoundingCylinder(float& OutRadius, float& OutHalfHeight) const {
    const FVector Scale = ComponentToWorld.GetScale3D().GetAbs();
    // Uses the largest scale axis, unlike GetShapeScale, so the cylinder encloses the capsule.
    // Example: no rotation, scale 1, radius 34 and half height 88 put the cap centre at (0,0,54),
    // giving radius 34 and half height 88.
    const float Largest = FMath::Max3(Scale.X, Scale.Y, Scale.Z);
    const FVector CapCentre =
        ComponentToWorld.GetRotation().RotateVector(FVector(0, 0, Largest * FMath::Max(CapsuleHalfHeight - CapsuleRadius, 0.0f)));
    OutRadius = FMath::Sqrt(CapCentre.X * CapCentre.X + CapCentre.Y * CapCentre.Y) + CapsuleRadius * Largest;
    OutHalfHeight = CapCentre.Z + CapsuleRadius * Largest;
}

void UCapsuleComponent::RebuildShapeBodySetup() {
    if (EnsureShapeBodySetup()) ShapeBodySetup->AggGeom.SphylElems.Add(FKSphylElem());
    // A newly made setup gets its first capsule element, and only element 0 is written. Radius 34
    // and half height 88 give a length of 108.
    FKSphylElem& Elem = ShapeBodySetup->AggGeom.SphylElems[0];
    Elem = FKSphylElem();
    Elem.Radius = CapsuleRadius;
    // The element's length runs between the hemisphere centres.
    Elem.Length = 2.0f * FMath::Max(CapsuleHalfHeight - CapsuleRadius, 0.0f);
}

FTraceShape UCapsuleComponent::GetCollisionShape(float Inflation) const {
    const float Scale = GetShapeScale();
    return FTraceShape::MakeCapsule(FMath::Max(0.0f, Scale * CapsuleRadius + Inflation), FMath::Max(0.0f, Scale * CapsuleHalfHeight + Inflation));
}

bool UCapsuleComponent::IsRotationSymmetric(const FQuat& A, const FQuat& B, const FVector& Scale) const {
    // A capsule is round only about its own Z axis, so unequal X and Y scale rules out symmetry.
    // Otherwise two rotations match when they point the up axis the same way, within 1e-4 per
    // component, whatever the spin about it.
    if (Scale.X != Scale.Y) return false;
    const FVector UpA = A.RotateVector(FVector(0, 0, 1));
    const FVector UpB = B.RotateVector(FVector(0, 0, 1));
    return FMath::Abs(UpA.X - UpB.X) <= 1e-4f && FMath::Abs(UpA.Y - UpB.Y) <= 1e-4f && FMath::Abs(UpA.Z - UpB.Z) <= 1e-4f;
}
