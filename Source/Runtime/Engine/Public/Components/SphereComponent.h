// USphereComponent: a sphere, scaled by the smallest absolute component of the world scale so it
// stays round. Game thread only.
#pragma once

#include "Components/ShapeComponent.h"

class USphereComponent : public UShapeComponent {
    DECLARE_OBJECT_CLASS(USphereComponent, UShapeComponent)
public:
    explicit USphereComponent(const FObjectInitializer& Initializer);

    void SetSphereRadius(float NewRadius, bool bUpdateOverlaps = true);
    float GetShapeScale() const;
    float GetScaledSphereRadius() const { return SphereRadius * GetShapeScale(); }
    float GetUnscaledSphereRadius() const { return SphereRadius; }

    FBoxSphereBounds ComputeBounds(const FTransform& LocalToWorld) const override;
    void RebuildShapeBodySetup() override;
    FTraceShape GetCollisionShape(float Inflation = 0.0f) const override;
    bool HasZeroExtent() const override { return SphereRadius == 0.0f; }

    float SphereRadius = 32.0f;  // unscaled
};
