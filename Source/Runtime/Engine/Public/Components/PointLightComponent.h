// UPointLightComponent: a light radiating from a point (or a sphere or tube source) within its
// attenuation radius. Game thread only.
#pragma once

#include "Components/LightComponent.h"

class UPointLightComponent : public ULightComponent {
    DECLARE_OBJECT_CLASS(UPointLightComponent, ULightComponent)
public:
    // Intensity 5000.
    explicit UPointLightComponent(const FObjectInitializer& Initializer);

    // Patches the proxy's radius (moves may come with a new radius), then the base step.
    void SendRenderTransform() override;
    void OnInterpolatedPropertyChanged(FName PropertyName) override;
    void PostLoadFixups(int32 PackageFileVersion) override;

    // False only when the bounds lie wholly outside the attenuation sphere.
    bool AffectsBounds(const FBoxSphereBounds& InBounds) const override;
    // The position +- AttenuationRadius.
    FBox GetBoundingBox() const override;
    FSphere GetBoundingSphere() const override;
    FVector4 GetPosition() const override;
    ELightComponentType GetLightType() const override { return LightType_Point; }
    FLightSceneProxy* CreateSceneProxy() const override;

    // Refused also for a registered stationary light. Without shadows the existing proxy's
    // radius is patched; with shadows the light is recreated.
    void SetAttenuationRadius(float NewRadius);
    void SetLightFalloffExponent(float NewLightFalloffExponent);
    void SetSourceRadius(float NewValue);
    void SetSourceLength(float NewValue);

    // Older name of the attenuation radius.
    float Radius = 1024.0f;
    float AttenuationRadius = 1000.0f;
    uint32 bUseInverseSquaredFalloff : 1 = 1;
    float LightFalloffExponent = 8.0f;
    float SourceRadius = 0.0f;
    float SourceLength = 0.0f;

protected:
    // The light's position: the custom location when the component asks for one.
    FVector GetLightLocation() const;
    // Radius and inverse radius of the existing proxy follow AttenuationRadius.
    void PushRadiusToProxy();
};
