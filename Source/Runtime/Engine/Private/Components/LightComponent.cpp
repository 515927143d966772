/*
 * Registers the light component classes for reflection and keeps a light's scene representation in
 * step with its properties. A registered, visible light that affects the world is added to the
 * world's scene when its render state is created, has its transform and colour pushed as they
 * change, and is removed when its render state is destroyed. The gated setters pass
 * CanChangeRenderDataNow and then take one of two routes: a colour and brightness update through
 * PushColorToScene, or FlagRenderStateDirty for a rebuild. Load fix-ups, GUID regeneration and
 * lighting-cache invalidation keep LightGuid valid and reset the shadow map channel, and
 * ToggleLightsNamed toggles non-static lights found by name.
 */
#include "Components/LightComponent.h"

#include "Actors/Actor.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CString.h"
#include "Rendering/LightSceneProxy.h"
#include "Rendering/SceneInterface.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/StructProperty.h"
#include "UObject/UObjectHash.h"
#include "World/World.h"

// Bit-field flags go through FW_BIT_FIELD and plain members through member pointers; the two
// functions are script-callable with the listed parameter names.
IMPLEMENT_OBJECT_CLASS(ULightComponentBase, u"/Script/Engine", CLF_Abstract) {
    Builder.Property(u"LightGuid", &ULightComponentBase::LightGuid);
    Builder.Property(u"Brightness", &ULightComponentBase::Brightness);
    Builder.Property(u"Intensity", &ULightComponentBase::Intensity);
    Builder.Property(u"LightColor", &ULightComponentBase::LightColor);
    Builder.Property(u"bAffectsWorld", FW_BIT_FIELD(ULightComponentBase, bAffectsWorld));
    Builder.Property(u"CastShadows", FW_BIT_FIELD(ULightComponentBase, CastShadows));
    Builder.Property(u"CastStaticShadows", FW_BIT_FIELD(ULightComponentBase, CastStaticShadows));
    Builder.Property(u"CastDynamicShadows", FW_BIT_FIELD(ULightComponentBase, CastDynamicShadows));
    Builder.Property(u"bAffectTranslucentLighting", FW_BIT_FIELD(ULightComponentBase, bAffectTranslucentLighting));
    Builder.Property(u"bPrecomputedLightingIsValid", FW_BIT_FIELD(ULightComponentBase, bPrecomputedLightingIsValid));
    Builder.Property(u"IndirectLightingIntensity", &ULightComponentBase::IndirectLightingIntensity);
    Builder.Function<&ULightComponentBase::GetLightColor>(u"GetLightColor", FNF_ScriptCallable);
    Builder.Function<&ULightComponentBase::SetCastShadows>(u"SetCastShadows", FNF_ScriptCallable, u"bNewValue");
}

IMPLEMENT_OBJECT_CLASS(ULightComponent, u"/Script/Engine", CLF_Abstract) {
    Builder.Property(u"Temperature", &ULightComponent::Temperature);
    Builder.Property(u"bUseTemperature", FW_BIT_FIELD(ULightComponent, bUseTemperature));
    Builder.Property(u"ShadowMapChannel", &ULightComponent::ShadowMapChannel);
    Builder.Property(u"SourceRadius", &ULightComponent::SourceRadius);
    Builder.Property(u"MinRoughness", &ULightComponent::MinRoughness);
    Builder.Property(u"ShadowBias", &ULightComponent::ShadowBias);
    Builder.Property(u"ShadowSharpen", &ULightComponent::ShadowSharpen);
    Builder.Property(u"InverseSquaredFalloff", FW_BIT_FIELD(ULightComponent, InverseSquaredFalloff));
    Builder.Property(u"CastTranslucentShadows", FW_BIT_FIELD(ULightComponent, CastTranslucentShadows));
    Builder.Property(u"bCastShadowsFromCinematicObjectsOnly", FW_BIT_FIELD(ULightComponent, bCastShadowsFromCinematicObjectsOnly));
    Builder.Property(u"bAffectDynamicIndirectLighting", FW_BIT_FIELD(ULightComponent, bAffectDynamicIndirectLighting));
    Builder.Property(u"LightFunctionScale", &ULightComponent::LightFunctionScale);
    Builder.Property(u"bUseIESBrightness", FW_BIT_FIELD(ULightComponent, bUseIESBrightness));
    Builder.Property(u"IESBrightnessScale", &ULightComponent::IESBrightnessScale);
    Builder.Property(u"LightFunctionFadeDistance", &ULightComponent::LightFunctionFadeDistance);
    Builder.Property(u"DisabledBrightness", &ULightComponent::DisabledBrightness);
    Builder.Property(u"bEnableLightShaftBloom", FW_BIT_FIELD(ULightComponent, bEnableLightShaftBloom));
    Builder.Property(u"BloomScale", &ULightComponent::BloomScale);
    Builder.Property(u"BloomThreshold", &ULightComponent::BloomThreshold);
    Builder.Property(u"BloomTint", &ULightComponent::BloomTint);
    Builder.Property(u"bUseRayTracedDistanceFieldShadows", &ULightComponent::bUseRayTracedDistanceFieldShadows);
    Builder.Property(u"RayStartOffsetDepthScale", &ULightComponent::RayStartOffsetDepthScale);
    Builder.Function<&ULightComponent::SetIntensity>(u"SetIntensity", FNF_ScriptCallable, u"NewIntensity");
    Builder.Function<&ULightComponent::SetLightColor>(u"SetLightColor", FNF_ScriptCallable, u"NewLightColor");
    Builder.Function<&ULightComponent::SetTemperature>(u"SetTemperature", FNF_ScriptCallable, u"NewTemperature");
    Builder.Function<&ULightComponent::SetIndirectLightingIntensity>(u"SetIndirectLightingIntensity", FNF_ScriptCallable, u"NewIntensity");
    Builder.Function<&ULightComponent::SetAffectDynamicIndirectLighting>(u"SetAffectDynamicIndirectLighting", FNF_ScriptCallable, u"bNewValue");
    Builder.Function<&ULightComponent::SetAffectTranslucentLighting>(u"SetAffectTranslucentLighting", FNF_ScriptCallable, u"bNewValue");
    Builder.Function<&ULightComponent::SetLightFunctionScale>(u"SetLightFunctionScale", FNF_ScriptCallable, u"NewLightFunctionScale");
    Builder.Function<&ULightComponent::SetLightFunctionFadeDistance>(u"SetLightFunctionFadeDistance", FNF_ScriptCallable, u"NewLightFunctionFadeDistance");
    Builder.Function<&ULightComponent::SetLightFunctionDisabledBrightness>(u"SetLightFunctionDisabledBrightness", FNF_ScriptCallable, u"NewValue");
    Builder.Function<&ULightComponent::SetEnableLightShaftBloom>(u"SetEnableLightShaftBloom", FNF_ScriptCallable, u"bNewValue");
    Builder.Function<&ULightComponent::SetBloomScale>(u"SetBloomScale", FNF_ScriptCallable, u"NewValue");
    Builder.Function<&ULightComponent::SetBloomThreshold>(u"SetBloomThreshold", FNF_ScriptCallable, u"NewValue");
    Builder.Function<&ULightComponent::SetBloomTint>(u"SetBloomTint", FNF_ScriptCallable, u"NewValue");
}

namespace LightComponentDetail {

// Engine file versions whose data the fix-ups convert.
constexpr int32 VersionIntensityWasBrightness = 340;
constexpr int32 VersionIESBrightnessWasGammaEncoded = 228;
// Where an unbounded light's box and sphere end.
constexpr float UnboundedExtent = 1048576.0f;

} // namespace LightComponentDetail

// ---- ULightComponentBase ----

ULightComponentBase::ULightComponentBase(const FObjectInitializer& Initializer) : USceneComponent(Initializer) {}

void ULightComponentBase::ApplyLoadFixups(int32 PackageFileVersion) {
    // Example: a package saved at version 300 copies Brightness into Intensity; version 340 and
    // later keep the stored Intensity.
    if (PackageFileVersion < LightComponentDetail::VersionIntensityWasBrightness) Intensity = Brightness;
}

void ULightComponentBase::AfterDuplicate(bool bDuplicateForPIE) {
    USceneComponent::AfterDuplicate(bDuplicateForPIE);
    // Copies made for anything other than PIE get a fresh LightGuid, so they do not carry the
    // source's; PIE copies keep it.
    if (!bDuplicateForPIE) RegenerateLightGuid();
}

void ULightComponentBase::RegenerateLightGuid() { LightGuid = FGuid::NewGuid(); }

bool ULightComponentBase::CanChangeRenderDataNow() const {
    const bool bInConstructionScript = Owner && Owner->bInUserConstructionScript;
    // True inside a user construction script, while unregistered, or for any mobility other than
    // Static; a registered Static light therefore ignores every gated setter without notice.
    return bInConstructionScript || !IsRegistered() || Mobility != EComponentMobility::Static;
}

void ULightComponentBase::SetCastShadows(bool bNewValue) {
    // CastShadows is a bit field, hence the bool conversion before comparing; a real change
    // rebuilds the render state.
    if (!CanChangeRenderDataNow() || bool(CastShadows) == bNewValue) return;
    CastShadows = bNewValue;
    FlagRenderStateDirty();
}

FBoxSphereBounds ULightComponentBase::ComputeBounds(const FTransform& LocalToWorld) const {
    // A fixed marker-sized box in the light's own space; the sphere is deliberately not the box's
    // circumscribed one.
    return FBoxSphereBounds(FVector(), FVector(25.0f, 25.0f, 25.0f), 12.5f).TransformBy(LocalToWorld);
}

// ---- ULightComponent ----

ULightComponent::ULightComponent(const FObjectInitializer& Initializer) : ULightComponentBase(Initializer) {
    bAffectTranslucentLighting = true;
    IndirectLightingIntensity = 1.0f;
}

void ULightComponent::OnRegister() {
    ULightComponentBase::OnRegister();
    // Runs after the parent's registration and fills in a GUID only when the stored one is
    // invalid, so loaded GUIDs are kept.
    if (!LightGuid.IsValid()) LightGuid = FGuid::NewGuid();
}

void ULightComponent::CreateRenderState_Concurrent() {
    ULightComponentBase::CreateRenderState_Concurrent();
    // Lights that do not affect the world or are not visible are never handed to the scene;
    // without a world or scene nothing is added.
    if (!bAffectsWorld || !bVisible) return;
    if (FSceneInterface* Scene = World ? World->Scene : nullptr) Scene->AddLight(this);
}

void ULightComponent::SendRenderTransform() {
    // The scene's copy of the transform is updated before the parent's send.
    if (FSceneInterface* Scene = World ? World->Scene : nullptr) Scene->UpdateLightTransform(this);
    ULightComponentBase::SendRenderTransform();
}

void ULightComponent::DestroyRenderState_Concurrent() {
    ULightComponentBase::DestroyRenderState_Concurrent();
    // RemoveLight is asked of the scene whenever one exists, whether or not
    // CreateRenderState_Concurrent added this light.
    if (FSceneInterface* Scene = World ? World->Scene : nullptr) Scene->RemoveLight(this);
}

void ULightComponent::RegenerateLightGuid() {
    ULightComponentBase::RegenerateLightGuid();
    // Besides the new GUID, the shadow map channel drops to INDEX_NONE.
    ShadowMapChannel = INDEX_NONE;
}

void ULightComponent::OnInterpolatedPropertyChanged(FName PropertyName) {
    static const FName ColorProperties[] = {FName(u"LightColor"), FName(u"Intensity"), FName(u"Brightness"),
                                            FName(u"IndirectLightingIntensity"), FName(u"Temperature")};
    // Colour-related names take the PushColorToScene route instead of the parent's handling;
    // Brightness is first copied into Intensity, the value ComputeLightBrightness reads. Other
    // names go straight to USceneComponent's handler.
    for (const FName& ColorProperty : ColorProperties) {
        if (PropertyName != ColorProperty) continue;
        if (PropertyName == FName(u"Brightness")) Intensity = Brightness;
        PushColorToScene();
        return;
    }
    USceneComponent::OnInterpolatedPropertyChanged(PropertyName);
}

// Both flags are ignored; invalidation through this entry always regenerates the GUID.
void ULightComponent::InvalidateLightingCache(bool, bool) { InvalidateLightingCacheInner(true); }

void ULightComponent::InvalidateLightingCacheInner(bool bRecreateLightGuids) {
    // The light leaves its world while its lighting data goes, so that no proxy reads it.
    UWorld* RegisteredWorld = IsRegistered() ? World : nullptr;
    // Order: leave the world, drop the static shadow depth map and validity flag, renew or
    // validate the GUID, mark render state dirty, then rejoin the same world. Without GUID
    // regeneration a valid GUID is kept but the shadow map channel is still reset.
    if (RegisteredWorld) UnregisterComponentWorld();
    StaticShadowDepthMap.Empty();
    bPrecomputedLightingIsValid = false;
    if (bRecreateLightGuids) {
        RegenerateLightGuid();
    } else {
        if (!LightGuid.IsValid()) LightGuid = FGuid::NewGuid();
        ShadowMapChannel = INDEX_NONE;
    }
    FlagRenderStateDirty();
    if (RegisteredWorld) RegisterComponentWithWorld(RegisteredWorld);
}

void ULightComponent::PostLoadFixups(int32 PackageFileVersion) {
    // The version fix-up runs first, so a Brightness copied in from an old file is clamped too: a
    // negative value ends as 0. PreviewShadowMapChannel starts as the loaded channel.
    ApplyLoadFixups(PackageFileVersion);
    // A static light's lighting is baked: a light function could never show.
    if (Owner && Mobility == EComponentMobility::Static) LightFunctionMaterial = nullptr;
    PreviewShadowMapChannel = ShadowMapChannel;
    Intensity = FMath::Max(Intensity, 0.0f);
}

FBox ULightComponent::GetBoundingBox() const {
    using namespace LightComponentDetail;
    // The base light claims a cube reaching 1048576 units along each axis from the world origin,
    // whatever its transform.
    return FBox(FVector(-UnboundedExtent, -UnboundedExtent, -UnboundedExtent), FVector(UnboundedExtent, UnboundedExtent, UnboundedExtent));
}

FSphere ULightComponent::GetBoundingSphere() const { return FSphere(FVector(), LightComponentDetail::UnboundedExtent); }

FVector4 ULightComponent::GetPosition() const {
    // Reaching this base version is a fatal error; a concrete light class has to override it, as
    // with GetLightType.
    LowLevelFatalError(__FILE__, __LINE__, u"Pure virtual not implemented (%s)", u"ULightComponent::GetPosition");
}

ELightComponentType ULightComponent::GetLightType() const {
    LowLevelFatalError(__FILE__, __LINE__, u"Pure virtual not implemented (%s)", u"ULightComponent::GetLightType");
}

// Only element 0 exists, and it is the light function material.
UMaterialInterface* ULightComponent::GetMaterial(int32 ElementIndex) const { return ElementIndex == 0 ? LightFunctionMaterial : nullptr; }

void ULightComponent::SetMaterial(int32 ElementIndex, UMaterialInterface* Material) {
    // Unlike SetLightFunctionMaterial, this neither checks CanChangeRenderDataNow nor skips an
    // unchanged material; any element other than 0 is ignored.
    if (ElementIndex != 0) return;
    LightFunctionMaterial = Material;
    FlagRenderStateDirty();
}

float ULightComponent::ComputeLightBrightness() const {
    // Light profiles (IESTexture) scale this once their texture class exists; until then a light
    // has none to read.
    return Intensity;
}

FLinearColor ULightComponent::GetSceneProxyColor() const {
    // The byte colour becomes linear and is scaled by brightness, then, with bUseTemperature, each
    // channel including alpha is multiplied by the temperature colour. Example: white at Intensity
    // 5 gives (5, 5, 5, 5) before the temperature step.
    FLinearColor Result = FLinearColor(LightColor) * ComputeLightBrightness();
    if (bUseTemperature) {
        const FLinearColor TemperatureColor = FLinearColor::FromTemperature(Temperature);
        Result = FLinearColor(Result.R * TemperatureColor.R, Result.G * TemperatureColor.G, Result.B * TemperatureColor.B,
                              Result.A * TemperatureColor.A);
    }
    return Result;
}

void ULightComponent::PushColorToScene() {
    // Updates only the scene's colour and brightness for this light, without a render-state
    // rebuild; without a world or scene it does nothing.
    if (FSceneInterface* Scene = World ? World->Scene : nullptr) Scene->UpdateLightColorAndBrightness(this);
}

// ---- Setters ----

// The two shapes every gated setter takes: store and resend the colour, or store and recreate.
#define FW_LIGHT_SETTER(Function, Type, Field, Same, Road)                   \
    void ULightComponent::Function(Type NewValue) {                          \
        if (!CanChangeRenderDataNow() || (Same)) return;                     \
        Field = NewValue;                                                    \
        Road;                                                                \
    }

// Each line expands to a setter that returns when the gate fails or Same holds, stores NewValue,
// then runs Road. Intensity, temperature and indirect intensity take PushColorToScene; the rest
// mark render state dirty so the scene rebuilds it.
FW_LIGHT_SETTER(SetIntensity, float, Intensity, IsSameFloat(Intensity, NewValue), PushColorToScene())
FW_LIGHT_SETTER(SetTemperature, float, Temperature, IsSameFloat(Temperature, NewValue), PushColorToScene())
FW_LIGHT_SETTER(SetIndirectLightingIntensity, float, IndirectLightingIntensity, IsSameFloat(IndirectLightingIntensity, NewValue), PushColorToScene())
FW_LIGHT_SETTER(SetAffectDynamicIndirectLighting, bool, bAffectDynamicIndirectLighting, bool(bAffectDynamicIndirectLighting) == NewValue, FlagRenderStateDirty())
FW_LIGHT_SETTER(SetAffectTranslucentLighting, bool, bAffectTranslucentLighting, bool(bAffectTranslucentLighting) == NewValue, FlagRenderStateDirty())
FW_LIGHT_SETTER(SetLightFunctionMaterial, UMaterialInterface*, LightFunctionMaterial, LightFunctionMaterial == NewValue, FlagRenderStateDirty())
FW_LIGHT_SETTER(SetLightFunctionScale, FVector, LightFunctionScale, LightFunctionScale == NewValue, FlagRenderStateDirty())
FW_LIGHT_SETTER(SetLightFunctionFadeDistance, float, LightFunctionFadeDistance, IsSameFloat(LightFunctionFadeDistance, NewValue), FlagRenderStateDirty())
FW_LIGHT_SETTER(SetLightFunctionDisabledBrightness, float, DisabledBrightness, IsSameFloat(DisabledBrightness, NewValue), FlagRenderStateDirty())
FW_LIGHT_SETTER(SetEnableLightShaftBloom, bool, bEnableLightShaftBloom, bool(bEnableLightShaftBloom) == NewValue, FlagRenderStateDirty())
FW_LIGHT_SETTER(SetBloomScale, float, BloomScale, IsSameFloat(BloomScale, NewValue), FlagRenderStateDirty())
FW_LIGHT_SETTER(SetBloomThreshold, float, BloomThreshold, IsSameFloat(BloomThreshold, NewValue), FlagRenderStateDirty())
FW_LIGHT_SETTER(SetBloomTint, FColor, BloomTint, BloomTint == NewValue, FlagRenderStateDirty())
#undef FW_LIGHT_SETTER

void ULightComponent::SetLightColor(FLinearColor NewLightColor) {
    // Compared after conversion: a colour that lands on the stored bytes is no change.
    const FColor NewColor(NewLightColor);
    if (!CanChangeRenderDataNow() || NewColor == LightColor) return;
    // LightColor holds 8-bit channels, so what is stored is the rounded conversion, not
    // NewLightColor itself.
    LightColor = NewColor;
    PushColorToScene();
}

// ---- ToggleLight ----

void ToggleLightsNamed(const TArray<FString>& Args) {
    // Native classes can be entered in the object hash before their super class is linked, so
    // the hash's derived-class lists may miss them: the light classes are found by walking every
    // class instead.
    TArray<UObject*> Classes;
    // Every UClass object is collected, then each class that is ULightComponent or derives from it
    // contributes its instances.
    CollectObjectsOfClass(UClass::StaticClass(), Classes, false);
    TArray<UObject*> Lights;
    for (UObject* Class : Classes) {
        if (static_cast<UClass*>(Class)->IsChildOf(ULightComponent::StaticClass())) CollectObjectsOfClass(static_cast<UClass*>(Class), Lights, false);
    }
    for (UObject* Object : Lights) {
        // Class default objects and lights with Static mobility are never toggled.
        if (Object->HasAnyFlags(RF_ClassDefaultObject)) continue;
        ULightComponent* Light = static_cast<ULightComponent*>(Object);
        if (Light->Mobility == EComponentMobility::Static) continue;
        // A light is matched by its owner's name when it has an owner, else by its own, using
        // substring matching; one matching argument is enough, and the break toggles it once for
        // this class's list.
        const FString Name = Light->GetOwner() ? Light->GetOwner()->GetFName().ToString() : Light->GetFName().ToString();
        for (const FString& Arg : Args) {
            if (Name.Contains(Arg)) {
                Light->ToggleVisibility(false);
                break;
            }
        }
    }
}
