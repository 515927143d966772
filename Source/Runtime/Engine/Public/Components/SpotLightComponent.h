// USpotLightComponent: a point light limited to a cone along the component's forward axis, with
// a soft edge between the inner and the outer cone. Angles are stored in degrees and used
// clamped (see the Get*Cone* operations). Game thread only.
#pragma once

#include "Components/PointLightComponent.h"

class USpotLightComponent : public UPointLightComponent {
    DECLARE_OBJECT_CLASS(USpotLightComponent, UPointLightComponent)
public:
    explicit USpotLightComponent(const FObjectInitializer& Initializer);

    // Radians. Inner: 0..89 degrees (NaN gives 0). Outer: at least inner + 0.001 and at most
    // 1.5543431 (89 degrees plus 0.001). Light shaft: 0.001..1.5543431.
    float GetClampedInnerConeAngle() const;
    float GetClampedOuterConeAngle() const;
    float GetClampedLightShaftConeAngle() const;

    // The attenuation sphere test, then the cone grown by the bounds' radius.
    bool AffectsBounds(const FBoxSphereBounds& InBounds) const override;
    // The sphere enclosing the lit cone.
    FSphere GetBoundingSphere() const override;
    ELightComponentType GetLightType() const override { return LightType_Spot; }
    FLightSceneProxy* CreateSceneProxy() const override;

    // Allowed in the construction script, while unregistered, or for a movable light; a change
    // recreates the light. NaN counts as no change.
    void SetInnerConeAngle(float NewInnerConeAngle);
    void SetOuterConeAngle(float NewOuterConeAngle);

    // Degrees.
    float InnerConeAngle = 0.0f;
    float OuterConeAngle = 44.0f;
    float LightShaftConeAngle = 0.0f;

private:
    bool CanChangeConeNow() const;
};

// Whether a sphere (Center, Radius) can be lit by a cone from Apex along the unit Direction with
// half-angle OuterAngle (radians); the attenuation sphere is tested separately.
bool SpotConeAffectsSphere(const FVector& Apex, const FVector& Direction, float OuterAngle, const FVector& Center, float Radius);
// The sphere enclosing a cone of length Radius.
FSphere SpotConeBoundingSphere(const FVector& Apex, const FVector& Direction, float Radius, float OuterAngle);
