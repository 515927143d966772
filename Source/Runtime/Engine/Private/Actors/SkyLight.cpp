/*
 * A world info actor whose root is a sky light component; replicating bEnabled shows or hides that
 * component.
 */
#include "Actors/SkyLight.h"

#include "Components/SkyLightComponent.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"

IMPLEMENT_OBJECT_CLASS(ASkyLight, u"/Script/Engine", CLF_None) {
    Builder.Property(u"LightComponent", &ASkyLight::LightComponent);
    Builder.Property(u"bEnabled", FW_BIT_FIELD(ASkyLight, bEnabled));
}

ASkyLight::ASkyLight(const FObjectInitializer& Initializer) : AInfo(Initializer) {
    LightComponent = Initializer.CreateDefaultSubobject<USkyLightComponent>(this, FName(u"SkyLightComponent0"));
    AssignRootComponent(LightComponent);
}

void ASkyLight::OnRep_bEnabled() {
    // The second argument keeps the change from reaching attached children.
    if (LightComponent) LightComponent->SetVisibility(bEnabled, false);
}
