/*
 * Registers the brush actor's reflected properties and sets up its defaults. The constructor
 * creates a brush component as the root and makes it Static, with no overlap events and no effect
 * on navigation. The actor itself is hidden, cannot be damaged and collides when placed. The shape
 * subclass runs that constructor first, then turns the root's collision off and loads it on
 * clients but not on servers.
 */
#include "Actors/Brush.h"

#include "Components/BrushComponent.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"

IMPLEMENT_OBJECT_CLASS(ABrush, u"/Script/Engine", CLF_None) {
    Builder.Property(u"BrushType", &ABrush::BrushType);
    Builder.Property(u"PolyFlags", &ABrush::PolyFlags);
    Builder.Property(u"bColored", FW_BIT_FIELD(ABrush, bColored));
    Builder.Property(u"bSolidWhenSelected", FW_BIT_FIELD(ABrush, bSolidWhenSelected));
    Builder.Property(u"bPlaceableFromClassBrowser", FW_BIT_FIELD(ABrush, bPlaceableFromClassBrowser));
    Builder.Property(u"bNotForClientOrServer", FW_BIT_FIELD(ABrush, bNotForClientOrServer));
    Builder.Property(u"BrushComponent", &ABrush::BrushComponent);
    Builder.Property(u"bInManipulation", FW_BIT_FIELD(ABrush, bInManipulation));
}
IMPLEMENT_OBJECT_CLASS(ABrushShape, u"/Script/Engine", CLF_None) {}

ABrush::ABrush(const FObjectInitializer& Initializer) : AActor(Initializer) {
    BrushComponent = Initializer.CreateDefaultSubobject<UBrushComponent>(this, FName(u"BrushComponent0"));
    // The mobility, event and navigation settings and the root assignment apply only when
    // subobject creation returned a component; otherwise the actor has no root.
    if (BrushComponent) {
        BrushComponent->Mobility = EComponentMobility::Static;
        BrushComponent->bGenerateOverlapEvents = false;
        BrushComponent->bCanEverAffectNavigation = false;
        AssignRootComponent(BrushComponent);
    }
    bHidden = true;
    bCanBeDamaged = false;
    bCollideWhenPlacing = true;
}

// Fixed means a brush component exists and is Static, which the constructor sets by default; a
// brush whose mobility is changed later no longer counts.
bool ABrush::IsFixedBrush() const { return BrushComponent && BrushComponent->Mobility == EComponentMobility::Static; }

ABrushShape::ABrushShape(const FObjectInitializer& Initializer) : ABrush(Initializer) {
    if (BrushComponent) {
        BrushComponent->SetCollisionProfileName(FName(u"NoCollision"));
        BrushComponent->AlwaysLoadOnClient = true;
        BrushComponent->AlwaysLoadOnServer = false;
    }
}
