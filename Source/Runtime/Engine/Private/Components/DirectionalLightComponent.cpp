/*
 * Directional light component. It registers its shadow, cascade and light-shaft properties along
 * with their script setters, derives a direction and a far position from rotation alone, and
 * builds its scene proxy. Packages saved before a set version get a load fixup that copies the
 * single whole-scene shadow radius into the distance for the light's mobility. Setters either
 * patch the live proxy in place or mark the render state dirty so it is rebuilt. The light-shaft
 * setters refuse when render data cannot change now, while the cascade setters do not.
 */
#include "Components/DirectionalLightComponent.h"

#include "Actors/Light.h"
#include "Rendering/LightSceneProxy.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/StructProperty.h"

IMPLEMENT_OBJECT_CLASS(UDirectionalLightComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"bEnableLightShaftOcclusion", FW_BIT_FIELD(UDirectionalLightComponent, bEnableLightShaftOcclusion));
    Builder.Property(u"OcclusionMaskDarkness", &UDirectionalLightComponent::OcclusionMaskDarkness);
    Builder.Property(u"OcclusionDepthRange", &UDirectionalLightComponent::OcclusionDepthRange);
    Builder.Property(u"LightShaftOverrideDirection", &UDirectionalLightComponent::LightShaftOverrideDirection);
    Builder.Property(u"WholeSceneDynamicShadowRadius", &UDirectionalLightComponent::WholeSceneDynamicShadowRadius);
    Builder.Property(u"DynamicShadowDistanceMovableLight", &UDirectionalLightComponent::DynamicShadowDistanceMovableLight);
    Builder.Property(u"DynamicShadowDistanceStationaryLight", &UDirectionalLightComponent::DynamicShadowDistanceStationaryLight);
    Builder.Property(u"DynamicShadowCascades", &UDirectionalLightComponent::DynamicShadowCascades);
    Builder.Property(u"CascadeDistributionExponent", &UDirectionalLightComponent::CascadeDistributionExponent);
    Builder.Property(u"CascadeTransitionFraction", &UDirectionalLightComponent::CascadeTransitionFraction);
    Builder.Property(u"ShadowDistanceFadeoutFraction", &UDirectionalLightComponent::ShadowDistanceFadeoutFraction);
    Builder.Property(u"bUseInsetShadowsForMovableObjects", FW_BIT_FIELD(UDirectionalLightComponent, bUseInsetShadowsForMovableObjects));
    Builder.Property(u"FarShadowCascadeCount", &UDirectionalLightComponent::FarShadowCascadeCount);
    Builder.Property(u"FarShadowDistance", &UDirectionalLightComponent::FarShadowDistance);
    Builder.Property(u"DistanceFieldShadowDistance", &UDirectionalLightComponent::DistanceFieldShadowDistance);
    Builder.Property(u"LightSourceAngle", &UDirectionalLightComponent::LightSourceAngle);
    Builder.Property(u"bUsedAsAtmosphereSunLight", FW_BIT_FIELD(UDirectionalLightComponent, bUsedAsAtmosphereSunLight));
    Builder.Function<&UDirectionalLightComponent::SetEnableLightShaftOcclusion>(u"SetEnableLightShaftOcclusion", FNF_ScriptCallable, u"bNewValue");
    Builder.Function<&UDirectionalLightComponent::SetOcclusionMaskDarkness>(u"SetOcclusionMaskDarkness", FNF_ScriptCallable, u"NewValue");
    Builder.Function<&UDirectionalLightComponent::SetLightShaftOverrideDirection>(u"SetLightShaftOverrideDirection", FNF_ScriptCallable, u"NewValue");
    Builder.Function<&UDirectionalLightComponent::SetDynamicShadowDistanceMovableLight>(u"SetDynamicShadowDistanceMovableLight", FNF_ScriptCallable, u"NewValue");
    Builder.Function<&UDirectionalLightComponent::SetDynamicShadowDistanceStationaryLight>(u"SetDynamicShadowDistanceStationaryLight", FNF_ScriptCallable, u"NewValue");
    Builder.Function<&UDirectionalLightComponent::SetDynamicShadowCascades>(u"SetDynamicShadowCascades", FNF_ScriptCallable, u"NewValue");
    Builder.Function<&UDirectionalLightComponent::SetCascadeDistributionExponent>(u"SetCascadeDistributionExponent", FNF_ScriptCallable, u"NewValue");
    Builder.Function<&UDirectionalLightComponent::SetCascadeTransitionFraction>(u"SetCascadeTransitionFraction", FNF_ScriptCallable, u"NewValue");
    Builder.Function<&UDirectionalLightComponent::SetShadowDistanceFadeoutFraction>(u"SetShadowDistanceFadeoutFraction", FNF_ScriptCallable, u"NewValue");
}

namespace DirectionalLightDetail {
// Packages below this version are the ones ApplyDirectionalLoadFixups rewrites; newer packages are
// left as loaded.
constexpr int32 VersionOneShadowDistance = 266;
// How far against its direction a directional light's position is put.
constexpr float DirectionalLightDistance = 2097152.0f;
} // namespace DirectionalLightDetail

// These defaults are set after the base constructor runs, so they replace the base light's values.
UDirectionalLightComponent::UDirectionalLightComponent(const FObjectInitializer& Initializer) : ULightComponent(Initializer) {
    Intensity = 10.0f;
    IndirectLightingIntensity = 1.0f;
    CastTranslucentShadows = true;
}

void UDirectionalLightComponent::InvalidateLightingCache(bool bInvalidateBuildEnqueuedLighting, bool bTranslationOnly) {
    // A directional light depends only on its rotation, because GetDirection ignores translation.
    // A pure move therefore leaves cached lighting valid.
    if (bTranslationOnly) return;
    InvalidateLightingCacheInner(true);
}

void UDirectionalLightComponent::ApplyDirectionalLoadFixups(int32 PackageFileVersion) {
    if (PackageFileVersion >= DirectionalLightDetail::VersionOneShadowDistance) return;
    // A directional light actor's component had its own default for the old distance.
    UObject* Outer = GetOuter();
    // A missing outer leaves nothing to inspect. Components inside a directional light actor are
    // skipped, as the comment above says.
    if (!Outer || Outer->IsA(ADirectionalLight::StaticClass())) return;
    // Static lights keep both distances. For example, a movable light from an old package with
    // WholeSceneDynamicShadowRadius 20000 gets DynamicShadowDistanceMovableLight 20000.
    if (Mobility == EComponentMobility::Movable) {
        DynamicShadowDistanceMovableLight = WholeSceneDynamicShadowRadius;
    } else if (Mobility == EComponentMobility::Stationary) {
        DynamicShadowDistanceStationaryLight = WholeSceneDynamicShadowRadius;
    }
}

// Local +X is rotated by the world rotation; scale and translation play no part.
FVector UDirectionalLightComponent::GetDirection() const { return ComponentToWorld.GetRotation().RotateVector(FVector(1.0f, 0.0f, 0.0f)); }

FVector4 UDirectionalLightComponent::GetPosition() const {
    // The position lies opposite the direction at the fixed distance, with W set to 0. For
    // example, direction (0,0,-1) gives (0,0,2097152,0).
    return FVector4(GetDirection() * -DirectionalLightDetail::DirectionalLightDistance, 0.0f);
}

FLightSceneProxy* UDirectionalLightComponent::CreateSceneProxy() const { return new FDirectionalLightSceneProxy(*this); }

void UDirectionalLightComponent::SetLightShaftOverrideDirection(FVector NewValue) {
    if (!CanChangeRenderDataNow() || LightShaftOverrideDirection == NewValue) return;
    LightShaftOverrideDirection = NewValue;
    // The existing proxy is patched through a callback rather than flagging the render state
    // dirty, so no rebuild happens. The lambda captures NewValue by value.
    PatchSceneProxy([NewValue](FLightSceneProxy& Proxy) { static_cast<FDirectionalLightSceneProxy&>(Proxy).SetLightShaftOverrideDirection(NewValue); });
}

void UDirectionalLightComponent::SetEnableLightShaftOcclusion(bool bNewValue) {
    // The bit field is converted to bool so that a stored 1 compares equal to true.
    if (!CanChangeRenderDataNow() || bool(bEnableLightShaftOcclusion) == bNewValue) return;
    bEnableLightShaftOcclusion = bNewValue;
    FlagRenderStateDirty();
}

void UDirectionalLightComponent::SetOcclusionMaskDarkness(float NewValue) {
    // The render state is marked dirty only when StoreGatedFloat returns true.
    if (StoreGatedFloat(OcclusionMaskDarkness, NewValue)) FlagRenderStateDirty();
}

// The shadow-distance setters are never refused: the cascades are dynamic even for a static light.
#define FW_CASCADE_SETTER(Function, Type, Field)                       \
    void UDirectionalLightComponent::Function(Type NewValue) {         \
        if (!(Field < NewValue) && !(Field > NewValue)) return;        \
        Field = NewValue;                                              \
        FlagRenderStateDirty();                                        \
    }
// Each generated setter returns when neither value is less than nor greater than the other, which
// is the equal case. A NaN on either side also makes both comparisons false, so such a call
// changes nothing. For example, field 1.0 and NewValue 1.0 return without dirtying the render
// state.
FW_CASCADE_SETTER(SetDynamicShadowDistanceMovableLight, float, DynamicShadowDistanceMovableLight)
FW_CASCADE_SETTER(SetDynamicShadowDistanceStationaryLight, float, DynamicShadowDistanceStationaryLight)
FW_CASCADE_SETTER(SetDynamicShadowCascades, int32, DynamicShadowCascades)
FW_CASCADE_SETTER(SetCascadeDistributionExponent, float, CascadeDistributionExponent)
FW_CASCADE_SETTER(SetCascadeTransitionFraction, float, CascadeTransitionFraction)
FW_CASCADE_SETTER(SetShadowDistanceFadeoutFraction, float, ShadowDistanceFadeoutFraction)
#undef FW_CASCADE_SETTER
