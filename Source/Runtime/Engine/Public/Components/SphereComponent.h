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
    // Radius and half height both SphereRadius x the largest absolute scale component.
    void ComputeBoundingCylinder(float& OutRadius, float& OutHalfHeight) const override;
    // Any two rotations under a uniform scale; otherwise only equal (or negated) quaternions.
    bool IsRotationSymmetric(const FQuat& A, const FQuat& B, const FVector& Scale3D) const override;

    float SphereRadius = 32.0f;  // unscaled
};
