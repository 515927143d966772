/*
 * Actor whose unit box root marks a level's bounds. The computed bounding box is the root's
 * location plus or minus half its scale, ignoring rotation. On load the actor registers itself as
 * its level's bounds actor.
 */
#include "Actors/LevelBounds.h"

#include "Components/BoxComponent.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "World/Level.h"

IMPLEMENT_OBJECT_CLASS(ALevelBounds, u"/Script/Engine", CLF_None) {
    Builder.Property(u"bAutoUpdateBounds", &ALevelBounds::bAutoUpdateBounds);
}

ALevelBounds::ALevelBounds(const FObjectInitializer& Initializer) : AActor(Initializer) {
    UBoxComponent* Box = Initializer.CreateDefaultSubobject<UBoxComponent>(this, FName(u"BoxComponent0"));
    Box->Mobility = EComponentMobility::Movable;
    Box->SetCollisionProfileName(FName(u"NoCollision"));
    Box->BoxExtent = FVector(0.5f, 0.5f, 0.5f);
    AssignRootComponent(Box);
    bCanBeDamaged = false;
}

void ALevelBounds::PostLoad() {
    AActor::PostLoad();
    if (ULevel* Level = GetLevel()) Level->LevelBoundsActor = FWeakObjectPtr(this);
}

FBox ALevelBounds::ComputeComponentsBoundingBox(bool) const {
    if (!RootComponent) return FBox();
    const FVector Centre = RootComponent->GetComponentLocation();
    // Example: scale (100,200,50) at the origin gives a box from (-50,-100,-25) to (50,100,25).
    const FVector HalfScale = RootComponent->RelativeScale3D * 0.5f;
    return FBox(Centre - HalfScale, Centre + HalfScale);
}
