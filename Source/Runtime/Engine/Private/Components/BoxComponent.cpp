/*
 * Keeps a box's half extents and derives its scaled size, bounds and trace shape from them. It
 * also mirrors them into one box element of the shape body setup, and SetBoxExtent passes the
 * resize on to the shape base class.
 */
#include "Components/BoxComponent.h"

#include "Physics/BodySetup.h"
#include "UObject/NativeClass.h"

IMPLEMENT_OBJECT_CLASS(UBoxComponent, u"/Script/Engine", CLF_None) {}

UBoxComponent::UBoxComponent(const FObjectInitializer& Initializer) : UShapeComponent(Initializer) { bUseEditorCompositing = true; }

void UBoxComponent::SetBoxExtent(const FVector& NewBoxExtent, bool bUpdateOverlaps) {
    BoxExtent = NewBoxExtent;
    OnShapeResized(bUpdateOverlaps);
}

FVector UBoxComponent::GetScaledBoxExtent() const { return BoxExtent * ComponentToWorld.GetScale3D(); }

FBoxSphereBounds UBoxComponent::ComputeBounds(const FTransform& LocalToWorld) const {
    return FBoxSphereBounds(FVector(0, 0, 0), BoxExtent, BoxExtent.Size()).TransformBy(LocalToWorld);
}

void UBoxComponent::RebuildShapeBodySetup() {
    // A setup that EnsureShapeBodySetup reports as new gets its first box element. The rest of the
    // method writes element 0 only.
    if (EnsureShapeBodySetup()) ShapeBodySetup->AggGeom.BoxElems.Add(FKBoxElem());
    for (int32 Axis = 0; Axis < 3; ++Axis)
        if (BoxExtent[Axis] < 1e-4f) BoxExtent[Axis] = 1.0f;
    FKBoxElem& Elem = ShapeBodySetup->AggGeom.BoxElems[0];
    Elem = FKBoxElem();
    // Elements hold full edge lengths, twice the half extents: a half extent of 50 gives 100.
    Elem.X = 2.0f * BoxExtent.X;
    Elem.Y = 2.0f * BoxExtent.Y;
    Elem.Z = 2.0f * BoxExtent.Z;
}

FTraceShape UBoxComponent::GetCollisionShape(float Inflation) const {
    // A mirrored box is the same box: half extents are magnitudes.
    FVector Extent = GetScaledBoxExtent().GetAbs() + FVector(Inflation, Inflation, Inflation);
    // Negative inflation can push an axis below zero: extent (10,2,5) with -3 gives (7,-1,2),
    // which is clamped to (7,0,2).
    if (Inflation < 0.0f) Extent = FVector(FMath::Max(Extent.X, 0.0f), FMath::Max(Extent.Y, 0.0f), FMath::Max(Extent.Z, 0.0f));
    return FTraceShape::MakeBox(Extent);
}
