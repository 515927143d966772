/*
 * Manages a sky light that must be captured before it can render. Live components join the static
 * PendingSkyCaptures queue when their properties are initialized, and through MarkCaptureDirty.
 * ProcessPendingSkyCaptures handles one world's entries: it creates the captured texture on first
 * use, asks the scene to update the capture, and flags render state dirty.
 * CreateRenderState_Concurrent then builds an FSkyLightRenderProxy snapshot and gives it to the
 * scene. Setters either patch color and intensity into the existing proxy or flag render state
 * dirty so the proxy is rebuilt.
 */
#include "Components/SkyLightComponent.h"

#include "Actors/Actor.h"
#include "Rendering/SceneInterface.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/StructProperty.h"
#include "World/World.h"

// Exposes the occlusion and sky settings as properties, plus script-callable setters; RecaptureSky
// takes no arguments.
IMPLEMENT_OBJECT_CLASS(USkyLightComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"SkyDistanceThreshold", &USkyLightComponent::SkyDistanceThreshold);
    Builder.Property(u"bLowerHemisphereIsBlack", FW_BIT_FIELD(USkyLightComponent, bLowerHemisphereIsBlack));
    Builder.Property(u"OcclusionMaxDistance", &USkyLightComponent::OcclusionMaxDistance);
    Builder.Property(u"Contrast", &USkyLightComponent::Contrast);
    Builder.Property(u"MinOcclusion", &USkyLightComponent::MinOcclusion);
    Builder.Property(u"OcclusionTint", &USkyLightComponent::OcclusionTint);
    Builder.Function<&USkyLightComponent::SetIntensity>(u"SetIntensity", FNF_ScriptCallable, u"NewIntensity");
    Builder.Function<&USkyLightComponent::SetIndirectLightingIntensity>(u"SetIndirectLightingIntensity", FNF_ScriptCallable, u"NewIntensity");
    Builder.Function<&USkyLightComponent::SetLightColor>(u"SetLightColor", FNF_ScriptCallable, u"NewLightColor");
    Builder.Function<&USkyLightComponent::SetMinOcclusion>(u"SetMinOcclusion", FNF_ScriptCallable, u"NewMinOcclusion");
    Builder.Function<&USkyLightComponent::SetOcclusionTint>(u"SetOcclusionTint", FNF_ScriptCallable, u"NewTint");
    Builder.Function<&USkyLightComponent::RecaptureSky>(u"RecaptureSky", FNF_ScriptCallable);
}

// A single static queue shared by all worlds; ProcessPendingSkyCaptures picks out each world's
// entries.
TArray<USkyLightComponent*> USkyLightComponent::PendingSkyCaptures;

// Copies the component's values, so later edits reach the renderer only through
// PushColorToRenderProxy or a rebuild. LightColor is premultiplied: a color of (1, 0.5, 0.5) with
// Intensity 2 gives (2, 1, 1).
FSkyLightRenderProxy::FSkyLightRenderProxy(const USkyLightComponent& InComponent)
    : Component(&InComponent),
      CapturedTexture(InComponent.CapturedSkyTexture),
      SkyDistanceThreshold(InComponent.SkyDistanceThreshold),
      bCastShadows(InComponent.CastShadows),
      bWantsStaticShadowing(InComponent.Mobility == EComponentMobility::Stationary),
      bPrecomputedLightingIsValid(InComponent.bPrecomputedLightingIsValid),
      bHasStaticLighting(InComponent.GetOwner() && InComponent.Mobility == EComponentMobility::Static),
      LightColor(InComponent.GetLightColor() * InComponent.Intensity),
      SkyIrradiance(InComponent.SkyIrradiance),
      IndirectLightingIntensity(InComponent.IndirectLightingIntensity),
      OcclusionMaxDistance(InComponent.OcclusionMaxDistance),
      Contrast(InComponent.Contrast),
      MinOcclusion(InComponent.MinOcclusion),
      OcclusionTint(InComponent.OcclusionTint) {}

USkyLightComponent::USkyLightComponent(const FObjectInitializer& Initializer) : ULightComponentBase(Initializer) {
    Intensity = 1.0f;
    Brightness = 1.0f;
    IndirectLightingIntensity = 1.0f;
    // Stationary by default, so a fresh proxy has bWantsStaticShadowing set.
    Mobility = EComponentMobility::Stationary;
}

USkyLightComponent::~USkyLightComponent() { delete RenderProxy; }

void USkyLightComponent::OnPropertiesInitialized() {
    // The class default object is never queued for capture.
    if (!HasAnyFlags(RF_ClassDefaultObject)) {
        bNeedsCapture = true;
        PendingSkyCaptures.AddUnique(this);
    }
    ULightComponentBase::OnPropertiesInitialized();
}

void USkyLightComponent::PostLoad() {
    ULightComponentBase::PostLoad();
    // A hidden component leaves the queue after load; SetVisibility queues it again once it is
    // shown.
    if (!bVisible || HasAnyFlags(RF_ClassDefaultObject)) {
        PendingSkyCaptures.Remove(this);
        bNeedsCapture = false;
    }
}

void USkyLightComponent::BeginDestroy() {
    // A queued capture must never reach the scene once its component is going.
    PendingSkyCaptures.Remove(this);
    CapturedSkyTexture.Reset();
    ULightComponentBase::BeginDestroy();
}

FSkyLightRenderProxy* USkyLightComponent::CreateSceneProxy() const {
    // No proxy exists before the first capture creates CapturedSkyTexture.
    return CapturedSkyTexture ? new FSkyLightRenderProxy(*this) : nullptr;
}

void USkyLightComponent::CreateRenderState_Concurrent() {
    ULightComponentBase::CreateRenderState_Concurrent();
    if (!bAffectsWorld || !bVisible || !HasValidSource()) return;
    RenderProxy = CreateSceneProxy();
    // The proxy is kept even when there is no scene, and DestroyRenderState_Concurrent deletes it.
    if (RenderProxy && World && World->Scene) World->Scene->SetSkyLight(RenderProxy);
}

void USkyLightComponent::DestroyRenderState_Concurrent() {
    ULightComponentBase::DestroyRenderState_Concurrent();
    if (!RenderProxy) return;
    // Detach from the scene before deleting, so the scene holds no pointer to freed memory.
    if (World && World->Scene) World->Scene->DisableSkyLight(RenderProxy);
    delete RenderProxy;
    RenderProxy = nullptr;
}

void USkyLightComponent::SetVisibility(bool bNewVisibility, bool bPropagateToChildren) {
    const bool bWasVisible = bVisible;
    ULightComponentBase::SetVisibility(bNewVisibility, bPropagateToChildren);
    // Queues only on a hidden-to-visible change, and only if the light has never been captured.
    if (bVisible && !bWasVisible && !bHasCaptured) MarkCaptureDirty();
}

void USkyLightComponent::MarkCaptureDirty() {
    // Hidden or non-affecting lights are not queued; AddUnique keeps each component in the queue
    // once.
    if (!bVisible || !bAffectsWorld) return;
    PendingSkyCaptures.AddUnique(this);
    bNeedsCapture = true;
}

void USkyLightComponent::ProcessPendingSkyCaptures(UWorld* InWorld) {
    if (!InWorld || !InWorld->Scene) return;
    // Walks backwards so that RemoveAt(Index) never shifts an entry that has not been visited yet.
    for (int32 Index = PendingSkyCaptures.Num() - 1; Index >= 0; --Index) {
        USkyLightComponent* SkyLight = PendingSkyCaptures[Index];
        const AActor* SkyOwner = SkyLight->GetOwner();
        // Entries from another world stay queued; an ownerless entry is handled by whichever world
        // runs first.
        if (SkyOwner && SkyOwner->GetWorld() != InWorld) continue;
        if (SkyLight->HasValidSource()) {
            // The texture is made once and reused by later recaptures.
            if (!SkyLight->CapturedSkyTexture) {
                SkyLight->CapturedSkyTexture = MakeShared<FSkyCubeTexture, ESPMode::ThreadSafe>();
                SkyLight->FlagRenderStateDirty();
            }
            InWorld->Scene->UpdateSkyCaptureContents(SkyLight);
            SkyLight->bHasCaptured = true;
            SkyLight->FlagRenderStateDirty();
        }
        // A light with no valid source is still dequeued and cleared, without being captured.
        SkyLight->bNeedsCapture = false;
        PendingSkyCaptures.RemoveAt(Index);
    }
}

void USkyLightComponent::PushColorToRenderProxy() {
    if (!RenderProxy) return;
    // Patches the live proxy in place instead of rebuilding render state.
    RenderProxy->LightColor = GetLightColor() * Intensity;
    RenderProxy->IndirectLightingIntensity = IndirectLightingIntensity;
}

void USkyLightComponent::SetCubemap(UTexture* NewCubemap) {
    if (!CanChangeRenderDataNow() || Cubemap == NewCubemap) return;
    Cubemap = NewCubemap;
    FlagRenderStateDirty();
    MarkCaptureDirty();
}

void USkyLightComponent::SetIntensity(float NewIntensity) {
    if (StoreGatedFloat(Intensity, NewIntensity)) PushColorToRenderProxy();
}

void USkyLightComponent::SetIndirectLightingIntensity(float NewIntensity) {
    if (StoreGatedFloat(IndirectLightingIntensity, NewIntensity)) PushColorToRenderProxy();
}

void USkyLightComponent::SetLightColor(FLinearColor NewLightColor) {
    // The comparison uses the converted FColor, so float changes that round to the same FColor are
    // ignored.
    const FColor NewColor(NewLightColor);
    if (!CanChangeRenderDataNow() || NewColor == LightColor) return;
    LightColor = NewColor;
    PushColorToRenderProxy();
}

void USkyLightComponent::SetMinOcclusion(float NewMinOcclusion) {
    // MinOcclusion has no in-place path, so the proxy is rebuilt.
    if (StoreGatedFloat(MinOcclusion, NewMinOcclusion)) FlagRenderStateDirty();
}

void USkyLightComponent::SetOcclusionTint(FColor NewTint) {
    if (!CanChangeRenderDataNow() || NewTint == OcclusionTint) return;
    OcclusionTint = NewTint;
    FlagRenderStateDirty();
}
