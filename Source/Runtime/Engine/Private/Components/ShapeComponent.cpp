// The shape component base: defaults, the lazily built body setup and the resize sequence that the
// box, sphere and capsule share.
#include "Components/ShapeComponent.h"

#include "Physics/BodySetup.h"
#include "Registrations/EngineClasses.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"

IMPLEMENT_OBJECT_CLASS(UShapeComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"ShapeBodySetup", &UShapeComponent::ShapeBodySetup);
    Builder.Property(u"bDrawOnlyIfSelected", FW_BIT_FIELD(UShapeComponent, bDrawOnlyIfSelected));
    Builder.Property(u"bShouldCollideWhenPlacing", FW_BIT_FIELD(UShapeComponent, bShouldCollideWhenPlacing));
    Builder.Property(u"bDynamicObstacle", FW_BIT_FIELD(UShapeComponent, bDynamicObstacle));
}

UShapeComponent::UShapeComponent(const FObjectInitializer& Initializer) : UPrimitiveComponent(Initializer) {
    SetCollisionProfileName(FName(u"OverlapAllDynamic"));
    bHiddenInGame = true;
    bCastDynamicShadow = false;
    bHasCustomNavigableGeometry = EHasCustomNavigableGeometry::Yes;
    bCanEverAffectNavigation = true;
    AreaClass = FindEngineClass(u"UNavArea_Obstacle");
}

void UShapeComponent::CreatePhysicsState() {
    // The body is made from the setup, so the setup must hold the current size first.
    RebuildShapeBodySetup();
    UPrimitiveComponent::CreatePhysicsState();
}

UBodySetup* UShapeComponent::GetBodySetup() {
    if (!ShapeBodySetup || ShapeBodySetup->IsPendingKill()) RebuildShapeBodySetup();
    return ShapeBodySetup;
}

bool UShapeComponent::CollidesWhenPlacing() const { return bShouldCollideWhenPlacing || IsCollisionEnabled(); }

bool UShapeComponent::EnsureShapeBodySetup() {
    if (ShapeBodySetup && !ShapeBodySetup->IsPendingKill()) return false;
    ShapeBodySetup = NewObject<UBodySetup>(this, UBodySetup::StaticClass());
    ShapeBodySetup->CollisionTraceFlag = CTF_UseSimpleAsComplex;
    return true;
}

void UShapeComponent::OnShapeResized(bool bUpdateOverlaps) {
    FlagRenderStateDirty();
    // Queries that cull by bounds (overlaps, physics volumes) would otherwise see the old size.
    RefreshBounds();
    if (!HasPhysicsState()) return;
    DestroyPhysicsState();
    CreatePhysicsState();
    if (bUpdateOverlaps && IsCollisionEnabled() && GetOwner()) UpdateOverlaps();
}

float UShapeComponent::SmallestAbsoluteScale() const {
    const FVector Scale = ComponentToWorld.GetScale3D().GetAbs();
    return FMath::Min3(Scale.X, Scale.Y, Scale.Z);
}
