/*
 * Light actors that each wrap one light component created under a shared subobject name. Each
 * subclass swaps that subobject's class through the initializer, then sets mobility and
 * orientation and makes the component the root. The base class registers script-callable getters
 * and setters. All of them forward to the component, and with no component they do nothing or
 * return opaque black, zero or false. Enabled state maps to component visibility, and
 * OnRep_bEnabled applies bEnabled the same way.
 */
#include "Actors/Light.h"

#include "Components/DirectionalLightComponent.h"
#include "Components/PointLightComponent.h"
#include "Components/SpotLightComponent.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"
#include "UObject/NumericProperty.h"
#include "UObject/StructProperty.h"

IMPLEMENT_OBJECT_CLASS(ALight, u"/Script/Engine", CLF_Abstract) {
    Builder.Property(u"LightComponent", &ALight::LightComponent);
    Builder.Property(u"bEnabled", FW_BIT_FIELD(ALight, bEnabled));
    Builder.Function<&ALight::GetBrightness>(u"GetBrightness", FNF_ScriptCallable);
    Builder.Function<&ALight::SetBrightness>(u"SetBrightness", FNF_ScriptCallable, u"NewBrightness");
    Builder.Function<&ALight::GetLightColor>(u"GetLightColor", FNF_ScriptCallable);
    Builder.Function<&ALight::SetLightColor>(u"SetLightColor", FNF_ScriptCallable, u"NewLightColor");
    Builder.Function<&ALight::IsEnabled>(u"IsEnabled", FNF_ScriptCallable);
    Builder.Function<&ALight::SetEnabled>(u"SetEnabled", FNF_ScriptCallable, u"bSetEnabled");
    Builder.Function<&ALight::ToggleEnabled>(u"ToggleEnabled", FNF_ScriptCallable);
    Builder.Function<&ALight::SetCastShadows>(u"SetCastShadows", FNF_ScriptCallable, u"bNewValue");
    Builder.Function<&ALight::SetAffectTranslucentLighting>(u"SetAffectTranslucentLighting", FNF_ScriptCallable, u"bNewValue");
    Builder.Function<&ALight::SetLightFunctionScale>(u"SetLightFunctionScale", FNF_ScriptCallable, u"NewLightFunctionScale");
    Builder.Function<&ALight::SetLightFunctionFadeDistance>(u"SetLightFunctionFadeDistance", FNF_ScriptCallable, u"NewLightFunctionFadeDistance");
    // Registered without FNF_ScriptCallable, unlike the functions above.
    Builder.Function<&ALight::OnRep_bEnabled>(u"OnRep_bEnabled", FNF_None);
}
IMPLEMENT_OBJECT_CLASS(ADirectionalLight, u"/Script/Engine", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(APointLight, u"/Script/Engine", CLF_None) {
    Builder.Property(u"PointLightComponent", &APointLight::PointLightComponent);
    Builder.Function<&APointLight::SetLightFalloffExponent>(u"SetLightFalloffExponent", FNF_ScriptCallable, u"NewLightFalloffExponent");
    Builder.Function<&APointLight::SetRadius>(u"SetRadius", FNF_ScriptCallable, u"NewRadius");
}
IMPLEMENT_OBJECT_CLASS(ASpotLight, u"/Script/Engine", CLF_None) {
    Builder.Property(u"SpotLightComponent", &ASpotLight::SpotLightComponent);
}
IMPLEMENT_OBJECT_CLASS(AGeneratedMeshAreaLight, u"/Script/Engine", CLF_None) {}

// Shared by the base constructor and each subclass's SetDefaultSubobjectClass call, so a
// subclass's class choice applies to the component the base creates.
const FName ALight::LightComponentName(u"LightComponent0");

ALight::ALight(const FObjectInitializer& Initializer) : AActor(Initializer) {
    // The subobject may be of a subclass chosen by a derived constructor; the kinds below cast it
    // back.
    LightComponent = static_cast<ULightComponent*>(Initializer.CreateDefaultSubobject(
        this, LightComponentName, ULightComponent::StaticClass(), ULightComponent::StaticClass(), true, true, false));
    bHidden = true;
    bCollideWhenPlacing = true;
}

void ALight::Destroyed() {
    if (!LightComponent) return;
    // bAffectsWorld is cleared before the cache is invalidated, so the invalidation sees a
    // component that no longer affects the world.
    LightComponent->bAffectsWorld = false;
    LightComponent->InvalidateLightingCache();
}

void ALight::PostLoad() {
    AActor::PostLoad();
    // Static lights lose their light function material on load; stationary and movable ones keep
    // theirs.
    if (LightComponent && LightComponent->Mobility == EComponentMobility::Static) LightComponent->LightFunctionMaterial = nullptr;
}

float ALight::GetBrightness() const { return LightComponent ? LightComponent->Intensity : 0.0f; }

void ALight::SetBrightness(float NewBrightness) {
    if (LightComponent) LightComponent->SetIntensity(NewBrightness);
}

FLinearColor ALight::GetLightColor() const { return LightComponent ? LightComponent->GetLightColor() : FLinearColor(0.0f, 0.0f, 0.0f, 1.0f); }

void ALight::SetLightColor(FLinearColor NewLightColor) {
    if (LightComponent) LightComponent->SetLightColor(NewLightColor);
}

// Enabled means the component is visible; a missing component reads as disabled.
bool ALight::IsEnabled() const { return LightComponent && LightComponent->bVisible; }

void ALight::SetEnabled(bool bSetEnabled) {
    if (LightComponent) LightComponent->SetVisibility(bSetEnabled, false);
}

void ALight::ToggleEnabled() {
    if (LightComponent) LightComponent->ToggleVisibility(false);
}

void ALight::SetCastShadows(bool bNewValue) {
    if (LightComponent) LightComponent->SetCastShadows(bNewValue);
}

void ALight::SetAffectTranslucentLighting(bool bNewValue) {
    if (LightComponent) LightComponent->SetAffectTranslucentLighting(bNewValue);
}

void ALight::SetLightFunctionMaterial(UMaterialInterface* NewLightFunctionMaterial) {
    if (LightComponent) LightComponent->SetLightFunctionMaterial(NewLightFunctionMaterial);
}

void ALight::SetLightFunctionScale(FVector NewLightFunctionScale) {
    if (LightComponent) LightComponent->SetLightFunctionScale(NewLightFunctionScale);
}

void ALight::SetLightFunctionFadeDistance(float NewLightFunctionFadeDistance) {
    if (LightComponent) LightComponent->SetLightFunctionFadeDistance(NewLightFunctionFadeDistance);
}

void ALight::OnRep_bEnabled() {
    if (LightComponent) LightComponent->SetVisibility(bEnabled, false);
}

bool ALight::CanBeSwitched() const {
    // Only a registered component with static mobility makes the light unswitchable. No component,
    // an unregistered one, or stationary or movable mobility all allow switching.
    return !(LightComponent && LightComponent->IsRegistered() && LightComponent->Mobility == EComponentMobility::Static);
}

// ---- Kinds ----

ADirectionalLight::ADirectionalLight(const FObjectInitializer& Initializer)
    : ALight(Initializer.SetDefaultSubobjectClass(LightComponentName, UDirectionalLightComponent::StaticClass())) {
    if (!LightComponent) return;
    // Stationary, tilted to -46 degrees pitch and scaled 2.5 on each axis, then made the root so
    // the actor's transform carries the light.
    LightComponent->Mobility = EComponentMobility::Stationary;
    LightComponent->RelativeRotation = FRotator(-46.0f, 0.0f, 0.0f);
    LightComponent->RelativeScale3D = FVector(2.5f, 2.5f, 2.5f);
    AssignRootComponent(LightComponent);
}

APointLight::APointLight(const FObjectInitializer& Initializer)
    : ALight(Initializer.SetDefaultSubobjectClass(LightComponentName, UPointLightComponent::StaticClass())) {
    // The base created the component with UPointLightComponent as its class, which the cast relies
    // on; the null check covers a failed creation.
    PointLightComponent = static_cast<UPointLightComponent*>(LightComponent);
    if (!PointLightComponent) return;
    PointLightComponent->Mobility = EComponentMobility::Stationary;
    AssignRootComponent(PointLightComponent);
}

void APointLight::SetLightFalloffExponent(float NewLightFalloffExponent) {
    // Like the base setters, this does nothing when the component is missing.
    if (PointLightComponent) PointLightComponent->SetLightFalloffExponent(NewLightFalloffExponent);
}

void APointLight::SetRadius(float NewRadius) {
    if (PointLightComponent) PointLightComponent->SetAttenuationRadius(NewRadius);
}

ASpotLight::ASpotLight(const FObjectInitializer& Initializer)
    : ALight(Initializer.SetDefaultSubobjectClass(LightComponentName, USpotLightComponent::StaticClass())) {
    SpotLightComponent = static_cast<USpotLightComponent*>(LightComponent);
    if (!SpotLightComponent) return;
    SpotLightComponent->Mobility = EComponentMobility::Stationary;
    // Stationary, with pitch -90 so the cone's axis points straight down.
    SpotLightComponent->RelativeRotation = FRotator(-90.0f, 0.0f, 0.0f);
    AssignRootComponent(SpotLightComponent);
}

AGeneratedMeshAreaLight::AGeneratedMeshAreaLight(const FObjectInitializer& Initializer) : ASpotLight(Initializer) {
    // Set up as a spot light, then static shadow casting is turned off on its component.
    if (SpotLightComponent) SpotLightComponent->CastStaticShadows = false;
}
