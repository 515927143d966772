/*
 * Registers a decal component with the object system and ties it to the render scene. Creating the
 * render state adds the decal when it is visible, transform updates are forwarded to the scene,
 * and destroying the render state removes it. FDeferredDecalProxy copies the component's material,
 * transform, visibility and sort order when it is built. The material and sort-order setters mark
 * the render state dirty so it is rebuilt. SetLifeSpan arms a world timer whose callback disposes
 * the component.
 */
#include "Components/DecalComponent.h"

#include "Actors/Actor.h"
#include "Rendering/SceneInterface.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "World/World.h"

IMPLEMENT_OBJECT_CLASS(UDecalComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"SortOrder", &UDecalComponent::SortOrder);
    Builder.Function<&UDecalComponent::SetSortOrder>(u"SetSortOrder", FNF_ScriptCallable, u"Value");
    Builder.Function<&UDecalComponent::SetLifeSpan>(u"SetLifeSpan", FNF_ScriptCallable, u"LifeSpan");
}

FDeferredDecalProxy::FDeferredDecalProxy(const UDecalComponent& InComponent)
    : Component(&InComponent),
      // Whether the material is a deferred-decal one is the material system's to say; until it
      // exists the component's material is drawn as given.
      DecalMaterial(InComponent.DecalMaterial),
      ComponentTrans(InComponent.GetComponentTransform()),
      DrawInGame(InComponent.bVisible && !InComponent.bHiddenInGame),
      SortOrder(InComponent.SortOrder) {}

void UDecalComponent::CreateRenderState_Concurrent() {
    USceneComponent::CreateRenderState_Concurrent();
    if (bVisible && World && World->Scene) World->Scene->AddDecal(this);
}

void UDecalComponent::SendRenderTransform() {
    if (bVisible && World && World->Scene) World->Scene->UpdateDecalTransform(this);
    USceneComponent::SendRenderTransform();
}

void UDecalComponent::DestroyRenderState_Concurrent() {
    USceneComponent::DestroyRenderState_Concurrent();
    // Removal does not check bVisible, so a decal that was added while visible is still removed
    // after it has been hidden.
    if (World && World->Scene) World->Scene->RemoveDecal(this);
}

FBoxSphereBounds UDecalComponent::ComputeBounds(const FTransform& LocalToWorld) const {
    // The bounds are a point at the component's location, with zero extent and zero radius.
    return FBoxSphereBounds(LocalToWorld.GetTranslation(), FVector(), 0.0f);
}

void UDecalComponent::SetMaterial(int32 ElementIndex, UMaterialInterface* Material) {
    // Only element 0 maps to the decal material; every other index is ignored.
    if (ElementIndex == 0) SetDecalMaterial(Material);
}

void UDecalComponent::SetDecalMaterial(UMaterialInterface* NewDecalMaterial) {
    DecalMaterial = NewDecalMaterial;
    FlagRenderStateDirty();
}

void UDecalComponent::SetSortOrder(int32 Value) {
    SortOrder = Value;
    FlagRenderStateDirty();
}

void UDecalComponent::SetLifeSpan(float LifeSpan) {
    UWorld* OwnWorld = GetWorld();
    if (!OwnWorld) return;
    FTimerManager& Timers = OwnWorld->GetTimerManager();
    // A positive span arms the timer on TimerHandle_DestroyDecalComponent, and zero or a negative
    // span cancels any pending one. Without a world, neither happens.
    if (LifeSpan > 0.0f) {
        Timers.SetTimer(TimerHandle_DestroyDecalComponent, FTimerDelegate::CreateUObject(this, &UDecalComponent::LifeSpanCallback), LifeSpan, false);
    } else {
        Timers.ClearTimer(TimerHandle_DestroyDecalComponent);
    }
}

// Runs when the life-span timer fires and disposes the component.
void UDecalComponent::LifeSpanCallback() { DisposeComponent(false); }
