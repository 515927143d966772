/*
 * Exponential height fog component. It registers its fog properties and script setters and keeps
 * its entry in the render scene in step with its state. The fog is added to the scene only while
 * ShowsInScene holds. A transform change removes it and adds it again so the scene sees the new
 * height. Every setter goes through SetFogValue, which marks the render state dirty only when the
 * value actually changes.
 */
#include "Components/ExponentialHeightFogComponent.h"

#include "Rendering/SceneInterface.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/StructProperty.h"
#include "World/World.h"

IMPLEMENT_OBJECT_CLASS(UExponentialHeightFogComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"FogDensity", &UExponentialHeightFogComponent::FogDensity);
    Builder.Property(u"FogInscatteringColor", &UExponentialHeightFogComponent::FogInscatteringColor);
    Builder.Property(u"DirectionalInscatteringExponent", &UExponentialHeightFogComponent::DirectionalInscatteringExponent);
    Builder.Property(u"DirectionalInscatteringStartDistance", &UExponentialHeightFogComponent::DirectionalInscatteringStartDistance);
    Builder.Property(u"DirectionalInscatteringColor", &UExponentialHeightFogComponent::DirectionalInscatteringColor);
    Builder.Property(u"FogHeightFalloff", &UExponentialHeightFogComponent::FogHeightFalloff);
    Builder.Property(u"FogMaxOpacity", &UExponentialHeightFogComponent::FogMaxOpacity);
    Builder.Property(u"StartDistance", &UExponentialHeightFogComponent::StartDistance);
    Builder.Function<&UExponentialHeightFogComponent::SetFogDensity>(u"SetFogDensity", FNF_ScriptCallable, u"Value");
    Builder.Function<&UExponentialHeightFogComponent::SetFogInscatteringColor>(u"SetFogInscatteringColor", FNF_ScriptCallable, u"Value");
    Builder.Function<&UExponentialHeightFogComponent::SetDirectionalInscatteringExponent>(u"SetDirectionalInscatteringExponent", FNF_ScriptCallable, u"Value");
    Builder.Function<&UExponentialHeightFogComponent::SetDirectionalInscatteringStartDistance>(u"SetDirectionalInscatteringStartDistance", FNF_ScriptCallable, u"Value");
    Builder.Function<&UExponentialHeightFogComponent::SetDirectionalInscatteringColor>(u"SetDirectionalInscatteringColor", FNF_ScriptCallable, u"Value");
    Builder.Function<&UExponentialHeightFogComponent::SetFogHeightFalloff>(u"SetFogHeightFalloff", FNF_ScriptCallable, u"Value");
    Builder.Function<&UExponentialHeightFogComponent::SetFogMaxOpacity>(u"SetFogMaxOpacity", FNF_ScriptCallable, u"Value");
    Builder.Function<&UExponentialHeightFogComponent::SetStartDistance>(u"SetStartDistance", FNF_ScriptCallable, u"Value");
}

bool UExponentialHeightFogComponent::ShowsInScene() const {
    // Density is multiplied by 1000 before the threshold check, so density must exceed 1e-8 while
    // max opacity must exceed 1e-5. The class default object never shows.
    return bVisible && IsRegistered() && FogDensity * 1000.0f > 0.00001f && FogMaxOpacity > 0.00001f && !HasAnyFlags(RF_ClassDefaultObject);
}

float UExponentialHeightFogComponent::GetFogHeight() const {
    // Only Z is used. It comes from the override location when bRequiresCustomLocation is set, and
    // from the world translation otherwise.
    return (bRequiresCustomLocation ? GetOverrideLocation() : ComponentToWorld.GetTranslation()).Z;
}

void UExponentialHeightFogComponent::AddToScene() {
    // Every path that puts fog into the scene passes through this gate.
    if (ShowsInScene() && World && World->Scene) World->Scene->AddExponentialHeightFog(this);
}

void UExponentialHeightFogComponent::CreateRenderState_Concurrent() {
    USceneComponent::CreateRenderState_Concurrent();
    AddToScene();
}

void UExponentialHeightFogComponent::SendRenderTransform() {
    // The fog is removed and then re-added. If it no longer qualifies, it stays out of the scene.
    if (World && World->Scene) World->Scene->RemoveExponentialHeightFog(this);
    AddToScene();
    USceneComponent::SendRenderTransform();
}

void UExponentialHeightFogComponent::DestroyRenderState_Concurrent() {
    USceneComponent::DestroyRenderState_Concurrent();
    if (World && World->Scene) World->Scene->RemoveExponentialHeightFog(this);
}

template <typename T>
void UExponentialHeightFogComponent::SetFogValue(T& Field, const T& Value) {
    if constexpr (std::is_same_v<T, float>) {
        // Floats are compared with < and >, so equal values return early, and a NaN on either side
        // also returns. Other types, such as FLinearColor, use ==.
        if (!(Field < Value) && !(Field > Value)) return;
    } else {
        if (Field == Value) return;
    }
    Field = Value;
    // Marking the render state dirty makes it rebuild with the new value.
    FlagRenderStateDirty();
}

void UExponentialHeightFogComponent::SetFogDensity(float Value) { SetFogValue(FogDensity, Value); }
void UExponentialHeightFogComponent::SetFogInscatteringColor(FLinearColor Value) { SetFogValue(FogInscatteringColor, Value); }
void UExponentialHeightFogComponent::SetDirectionalInscatteringExponent(float Value) { SetFogValue(DirectionalInscatteringExponent, Value); }
void UExponentialHeightFogComponent::SetDirectionalInscatteringStartDistance(float Value) { SetFogValue(DirectionalInscatteringStartDistance, Value); }
void UExponentialHeightFogComponent::SetDirectionalInscatteringColor(FLinearColor Value) { SetFogValue(DirectionalInscatteringColor, Value); }
void UExponentialHeightFogComponent::SetFogHeightFalloff(float Value) { SetFogValue(FogHeightFalloff, Value); }
void UExponentialHeightFogComponent::SetFogMaxOpacity(float Value) { SetFogValue(FogMaxOpacity, Value); }
void UExponentialHeightFogComponent::SetStartDistance(float Value) { SetFogValue(StartDistance, Value); }
