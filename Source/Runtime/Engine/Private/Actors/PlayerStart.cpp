#include "Actors/PlayerStart.h"

#include "Actors/PhysicsVolume.h"
#include "Components/PrimitiveComponent.h"
#include "Math/MathUtility.h"
#include "Registrations/EngineClasses.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"
#include "World/World.h"

IMPLEMENT_OBJECT_CLASS(ANavigationObjectBase, u"/Script/Engine", CLF_Abstract) {
    Builder.Property(u"CapsuleComponent", &ANavigationObjectBase::CapsuleComponent);
    Builder.Property(u"bIsPIEPlayerStart", FW_BIT_FIELD(ANavigationObjectBase, bIsPIEPlayerStart));
}

IMPLEMENT_OBJECT_CLASS(APlayerStart, u"/Script/Engine", CLF_None) {
    Builder.Property(u"PlayerStartTag", &APlayerStart::PlayerStartTag);
}

IMPLEMENT_OBJECT_CLASS(APlayerStartPIE, u"/Script/Engine", CLF_None) {}

ANavigationObjectBase::ANavigationObjectBase(const FObjectInitializer& Initializer) : AActor(Initializer) {
    // The capsule component class is a class table row until its native code exists; its
    // instances are primitive components meanwhile.
    UClass* CapsuleClass = FindEngineClass(u"UCapsuleComponent");
    CapsuleComponent = static_cast<UPrimitiveComponent*>(Initializer.CreateDefaultSubobject(
        this, FName(u"CollisionCapsule"), UPrimitiveComponent::StaticClass(), CapsuleClass ? CapsuleClass : UPrimitiveComponent::StaticClass(), true,
        false, false));
    CapsuleComponent->SetCollisionProfileName(FName(u"NoCollision"));
    CapsuleComponent->Mobility = EComponentMobility::Static;
    CapsuleComponent->bShouldUpdatePhysicsVolume = 1;
    AssignRootComponent(CapsuleComponent);
    bCollideWhenPlacing = 1;
}

bool ANavigationObjectBase::NeedsFloorBase() const {
    if (!CapsuleComponent) return false;
    // A capsule outside every volume is in the world's default volume, which is never water.
    const APhysicsVolume* Volume = CapsuleComponent->GetPhysicsVolume();
    return !(Volume && Volume->bWaterVolume);
}

void ANavigationObjectBase::SettleOnFloor() {
    UWorld* World = GetWorld();
    if ((World && World->HasBegunPlay()) || !NeedsFloorBase()) return;
    // The floor sweep only decides which editor marker shows; the markers are never created in
    // the game, so there is nothing to do with its answer.
}

void ANavigationObjectBase::RefreshPlacement() { FlagAllComponentsRenderStateDirty(); }

void ANavigationObjectBase::GetSimpleCollisionCylinder(float& OutRadius, float& OutHalfHeight) const {
    OutRadius = 0.0f;
    OutHalfHeight = 0.0f;
    if (!CapsuleComponent || RootComponent != CapsuleComponent || !CapsuleComponent->IsRegistered()) return;
    const FVector Scale = GetActorScale3D();
    const float Smallest = FMath::Min(FMath::Abs(Scale.X), FMath::Min(FMath::Abs(Scale.Y), FMath::Abs(Scale.Z)));
    OutRadius = Smallest * CapsuleRadius;
    OutHalfHeight = Smallest * CapsuleHalfHeight;
}

void ANavigationObjectBase::SetCapsuleSize(float Radius, float HalfHeight) {
    CapsuleRadius = Radius;
    CapsuleHalfHeight = HalfHeight;
}

APlayerStart::APlayerStart(const FObjectInitializer& Initializer) : ANavigationObjectBase(Initializer) {
    SetCapsuleSize(40.0f, 92.0f);
}
