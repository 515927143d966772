#include "Components/SphereComponent.h"

#include "Physics/BodySetup.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"

IMPLEMENT_OBJECT_CLASS(USphereComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"SphereRadius", &USphereComponent::SphereRadius);
}

USphereComponent::USphereComponent(const FObjectInitializer& Initializer) : UShapeComponent(Initializer) { bUseEditorCompositing = true; }

void USphereComponent::SetSphereRadius(float NewRadius, bool bUpdateOverlaps) {
    SphereRadius = NewRadius;
    OnShapeResized(bUpdateOverlaps);
}

float USphereComponent::GetShapeScale() const { return SmallestAbsoluteScale(); }

FBoxSphereBounds USphereComponent::ComputeBounds(const FTransform& LocalToWorld) const {
    const float Radius = SphereRadius * FMath::Max3(FMath::Abs(LocalToWorld.GetScale3D().X), FMath::Abs(LocalToWorld.GetScale3D().Y),
                                                    FMath::Abs(LocalToWorld.GetScale3D().Z));
    return FBoxSphereBounds(LocalToWorld.GetTranslation(), FVector(Radius, Radius, Radius), Radius);
}

void USphereComponent::RebuildShapeBodySetup() {
    if (EnsureShapeBodySetup()) ShapeBodySetup->AggGeom.SphereElems.Add(FKSphereElem());
    FKSphereElem& Elem = ShapeBodySetup->AggGeom.SphereElems[0];
    Elem = FKSphereElem();
    Elem.Radius = SphereRadius;
}

FTraceShape USphereComponent::GetCollisionShape(float Inflation) const {
    return FTraceShape::MakeSphere(FMath::Max(0.0f, SphereRadius * GetShapeScale() + Inflation));
}
