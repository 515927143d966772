// UExponentialHeightFogComponent: one layer of fog whose density falls off exponentially with
// height above the component. Every change re-adds the fog to the render scene at the end of
// the frame. Game thread only.
#pragma once

#include "Components/SceneComponent.h"
#include "Math/Color.h"

class UExponentialHeightFogComponent : public USceneComponent {
    DECLARE_OBJECT_CLASS(UExponentialHeightFogComponent, USceneComponent)
public:
    using USceneComponent::OnInterpolatedPropertyChanged;

    // In the scene while registered and visible with a density and opacity that show.
    void CreateRenderState_Concurrent() override;
    // The fog is re-added at its new height.
    void SendRenderTransform() override;
    void DestroyRenderState_Concurrent() override;

    // Whether the fog reaches the scene: density x 1000 and opacity above 0.00001.
    bool ShowsInScene() const;
    // The world height of the fog.
    float GetFogHeight() const;

    // Each stores a real change only and then re-adds the fog; never gated by mobility.
    void SetFogDensity(float Value);
    void SetFogInscatteringColor(FLinearColor Value);
    void SetDirectionalInscatteringExponent(float Value);
    void SetDirectionalInscatteringStartDistance(float Value);
    void SetDirectionalInscatteringColor(FLinearColor Value);
    void SetFogHeightFalloff(float Value);
    void SetFogMaxOpacity(float Value);
    void SetStartDistance(float Value);

    float FogDensity = 0.02f;
    FLinearColor FogInscatteringColor = FLinearColor(0.447f, 0.638f, 1.0f, 1.0f);
    float DirectionalInscatteringExponent = 4.0f;
    float DirectionalInscatteringStartDistance = 10000.0f;
    FLinearColor DirectionalInscatteringColor = FLinearColor(0.25f, 0.25f, 0.125f, 1.0f);
    float FogHeightFalloff = 0.2f;
    float FogMaxOpacity = 1.0f;
    float StartDistance = 0.0f;

private:
    void AddToScene();
    template <typename T>
    void SetFogValue(T& Field, const T& Value);
};
