/*
 * Defines the trigger actors: an abstract base that owns one shape component as its root and an
 * editor-only sprite, three shape variants, and a brush-based trigger volume. Each shape variant
 * swaps the class of the collision subobject in the initializer before the base constructor
 * creates it. It then sizes the resulting component and calls SetUpTriggerShape, so the shared
 * color, the Trigger profile and the sprite attachment land on the real shape. The volume variant
 * instead sets up the brush component it inherits from AVolume. Every trigger actor starts hidden
 * and cannot be damaged.
 */
#include "Actors/TriggerBase.h"

#include "Actors/TriggerVolume.h"
#include "Components/BillboardComponent.h"
#include "Components/BoxComponent.h"
#include "Components/BrushComponent.h"
#include "Components/CapsuleComponent.h"
#include "Components/SphereComponent.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"

// Only the base registers CollisionComp as a property; the shape classes register none of their
// own and reach their component through the inherited field.
IMPLEMENT_OBJECT_CLASS(ATriggerBase, u"/Script/Engine", CLF_Abstract) {
    Builder.Property(u"CollisionComp", &ATriggerBase::CollisionComp);
}
IMPLEMENT_OBJECT_CLASS(ATriggerBox, u"/Script/Engine", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(ATriggerCapsule, u"/Script/Engine", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(ATriggerSphere, u"/Script/Engine", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(ATriggerVolume, u"/Script/Engine", CLF_None) {}

namespace TriggerDetail {

// The base creates the subobject under this name, and each shape constructor overrides the class
// for the same name, so both must use this constant.
const FName GCollisionCompName(u"CollisionComp");
const FName GTriggerProfile(u"Trigger");
const FColor GTriggerColor(100, 255, 100, 255);

} // namespace TriggerDetail

ATriggerBase::ATriggerBase(const FObjectInitializer& Initializer) : AActor(Initializer) {
    // UShapeComponent is the default class; a subclass's SetDefaultSubobjectClass call replaces it
    // with a box, capsule or sphere class. The result can be null, and every later use checks for
    // that.
    CollisionComp = static_cast<UShapeComponent*>(Initializer.CreateDefaultSubobject(
        this, TriggerDetail::GCollisionCompName, UShapeComponent::StaticClass(), UShapeComponent::StaticClass(), true, true, false));
    if (CollisionComp) {
        CollisionComp->bHiddenInGame = false;
        AssignRootComponent(CollisionComp);
    }
    // Editor-only, so Sprite can be null, and SetUpTriggerShape then skips the attachment.
    Sprite = static_cast<UBillboardComponent*>(
        CreateEditorOnlyDefaultSubobject(FName(u"Sprite"), UBillboardComponent::StaticClass()));
    if (Sprite) {
        Sprite->bHiddenInGame = false;
        Sprite->AlwaysLoadOnClient = false;
        Sprite->AlwaysLoadOnServer = false;
        Sprite->bIsScreenSizeScaled = true;
        Sprite->SetRelativeScale3D(FVector(0.5f, 0.5f, 0.5f));
    }
    bHidden = true;
    bCanBeDamaged = false;
}

// Called by each shape constructor after sizing; does nothing when the collision subobject was not
// created.
void ATriggerBase::SetUpTriggerShape() {
    if (CollisionComp == nullptr) return;
    CollisionComp->ShapeColor = TriggerDetail::GTriggerColor;
    CollisionComp->SetCollisionProfileName(TriggerDetail::GTriggerProfile);
    if (Sprite) Sprite->AttachTo(CollisionComp);
}

// The class override is applied to the initializer before ATriggerBase runs, so CollisionComp is
// already a box here and the cast holds. The extent is 40 on every axis.
ATriggerBox::ATriggerBox(const FObjectInitializer& Initializer)
    : ATriggerBase(Initializer.SetDefaultSubobjectClass(TriggerDetail::GCollisionCompName, UBoxComponent::StaticClass())) {
    if (UBoxComponent* Box = static_cast<UBoxComponent*>(CollisionComp)) Box->BoxExtent = FVector(40.0f, 40.0f, 40.0f);
    SetUpTriggerShape();
}

ATriggerCapsule::ATriggerCapsule(const FObjectInitializer& Initializer)
    : ATriggerBase(Initializer.SetDefaultSubobjectClass(TriggerDetail::GCollisionCompName, UCapsuleComponent::StaticClass())) {
    if (UCapsuleComponent* Capsule = static_cast<UCapsuleComponent*>(CollisionComp)) {
        Capsule->CapsuleHalfHeight = 80.0f;
        Capsule->CapsuleRadius = 40.0f;
    }
    // Of the three shapes, only the capsule also collides when it is placed.
    bCollideWhenPlacing = true;
    SetUpTriggerShape();
}

ATriggerSphere::ATriggerSphere(const FObjectInitializer& Initializer)
    : ATriggerBase(Initializer.SetDefaultSubobjectClass(TriggerDetail::GCollisionCompName, USphereComponent::StaticClass())) {
    if (USphereComponent* Sphere = static_cast<USphereComponent*>(CollisionComp)) Sphere->SphereRadius = 40.0f;
    SetUpTriggerShape();
}

// There is no shape subobject here. The inherited brush gets the Trigger profile, which replaces
// the OverlapAll profile set by AVolume, and it is drawn in the shared trigger color.
ATriggerVolume::ATriggerVolume(const FObjectInitializer& Initializer) : AVolume(Initializer) {
    if (BrushComponent) BrushComponent->SetCollisionProfileName(TriggerDetail::GTriggerProfile);
    bColored = true;
    BrushColor = TriggerDetail::GTriggerColor;
}
