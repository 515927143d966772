// Placed lights: actors whose only job is to carry one light component, so that scripts can
// switch, recolour and brighten a light through its actor. ALight holds the component
// ("LightComponent0"); the kinds choose its class and placement. Game thread only.
#pragma once

#include "Actors/Actor.h"
#include "Math/Color.h"

class ULightComponent;
class UPointLightComponent;
class USpotLightComponent;
class UMaterialInterface;

class ALight : public AActor {
    DECLARE_OBJECT_CLASS(ALight, AActor)
public:
    // Hidden, collides when placed; the component is of the class the kind chose.
    explicit ALight(const FObjectInitializer& Initializer);

    // The component loses its precomputed lighting and stops affecting the world.
    void Destroyed() override;
    // A static light cannot use a light function.
    void PostLoad() override;

    // Each does nothing (or answers the last value given) without a component.
    float GetBrightness() const;  // 0
    void SetBrightness(float NewBrightness);
    FLinearColor GetLightColor() const;  // opaque black
    void SetLightColor(FLinearColor NewLightColor);
    bool IsEnabled() const;  // false
    // Visibility of the component, children untouched.
    void SetEnabled(bool bSetEnabled);
    void ToggleEnabled();
    void SetCastShadows(bool bNewValue);
    void SetAffectTranslucentLighting(bool bNewValue);
    void SetLightFunctionMaterial(UMaterialInterface* NewLightFunctionMaterial);
    void SetLightFunctionScale(FVector NewLightFunctionScale);
    void SetLightFunctionFadeDistance(float NewLightFunctionFadeDistance);
    // The replicated switch arrived.
    void OnRep_bEnabled();
    // For cinematic toggles: false for a registered static light.
    bool CanBeSwitched() const;

    ULightComponent* LightComponent = nullptr;
    // Switch state sent to clients.
    uint32 bEnabled : 1 = 0;

    static const FName LightComponentName;
};

// Stationary, pitched 46 degrees down, scaled 2.5.
class ADirectionalLight : public ALight {
    DECLARE_OBJECT_CLASS(ADirectionalLight, ALight)
public:
    explicit ADirectionalLight(const FObjectInitializer& Initializer);
};

// Stationary.
class APointLight : public ALight {
    DECLARE_OBJECT_CLASS(APointLight, ALight)
public:
    explicit APointLight(const FObjectInitializer& Initializer);
    void SetLightFalloffExponent(float NewLightFalloffExponent);
    // The attenuation radius.
    void SetRadius(float NewRadius);

    UPointLightComponent* PointLightComponent = nullptr;
};

// Stationary, pointing straight down.
class ASpotLight : public ALight {
    DECLARE_OBJECT_CLASS(ASpotLight, ALight)
public:
    explicit ASpotLight(const FObjectInitializer& Initializer);

    USpotLightComponent* SpotLightComponent = nullptr;
};

// A spot light that casts no static shadows.
class AGeneratedMeshAreaLight : public ASpotLight {
    DECLARE_OBJECT_CLASS(AGeneratedMeshAreaLight, ASpotLight)
public:
    explicit AGeneratedMeshAreaLight(const FObjectInitializer& Initializer);
};
