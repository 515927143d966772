// UDirectionalLightComponent: light from an infinitely distant source along the component's
// forward axis (the sun), with cascaded dynamic shadows and light shafts. Game thread only.
#pragma once

#include "Components/LightComponent.h"

// Settings kept for the light-baking tool; the light only stores them.
struct FGlowmillDirectionalLightSettings {
    float IndirectLightingSaturation = 1.0f;
    float ShadowExponent = 2.0f;
    float LightSourceAngle = 1.0f;
};

class UDirectionalLightComponent : public ULightComponent {
    DECLARE_OBJECT_CLASS(UDirectionalLightComponent, ULightComponent)
public:
    // Intensity 10, indirect lighting 1, translucent shadows on.
    explicit UDirectionalLightComponent(const FObjectInitializer& Initializer);

    // A move alone (bTranslationOnly) does not change a directional light's lighting.
    void InvalidateLightingCache(bool bInvalidateBuildEnqueuedLighting = true, bool bTranslationOnly = false) override;
    // Below version 266 the one shadow distance moves to the field of the light's mobility
    // (not for a light placed by a directional light actor).
    void ApplyDirectionalLoadFixups(int32 PackageFileVersion);
    // A point 2097152 units against the light's direction, w = 0.
    FVector4 GetPosition() const override;
    ELightComponentType GetLightType() const override { return LightType_Directional; }
    bool IsUsedAsAtmosphereSunLight() const override { return bUsedAsAtmosphereSunLight; }
    FLightSceneProxy* CreateSceneProxy() const override;
    // The component's X axis in world space.
    FVector GetDirection() const;

    // Gated: refused for a registered static light. Patches the existing proxy.
    void SetLightShaftOverrideDirection(FVector NewValue);
    void SetEnableLightShaftOcclusion(bool bNewValue);
    void SetOcclusionMaskDarkness(float NewValue);
    // Never refused; each recreates the light.
    void SetDynamicShadowDistanceMovableLight(float NewValue);
    void SetDynamicShadowDistanceStationaryLight(float NewValue);
    void SetDynamicShadowCascades(int32 NewValue);
    void SetCascadeDistributionExponent(float NewValue);
    void SetCascadeTransitionFraction(float NewValue);
    void SetShadowDistanceFadeoutFraction(float NewValue);

    uint32 bEnableLightShaftOcclusion : 1 = 0;
    float OcclusionMaskDarkness = 0.05f;
    float OcclusionDepthRange = 100000.0f;
    // Zero: the light's own direction.
    FVector LightShaftOverrideDirection;
    // Older single shadow distance.
    float WholeSceneDynamicShadowRadius = 20000.0f;
    float DynamicShadowDistanceMovableLight = 20000.0f;
    float DynamicShadowDistanceStationaryLight = 0.0f;
    int32 DynamicShadowCascades = 3;
    float CascadeDistributionExponent = 3.0f;
    float CascadeTransitionFraction = 0.1f;
    float ShadowDistanceFadeoutFraction = 0.1f;
    uint32 bUseInsetShadowsForMovableObjects : 1 = 1;
    int32 FarShadowCascadeCount = 0;
    float FarShadowDistance = 300000.0f;
    float DistanceFieldShadowDistance = 30000.0f;
    float LightSourceAngle = 1.0f;
    FGlowmillDirectionalLightSettings GlowmillSettings;
    uint32 bUsedAsAtmosphereSunLight : 1 = 0;
};
