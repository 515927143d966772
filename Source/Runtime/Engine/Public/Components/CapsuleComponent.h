// UCapsuleComponent: a capsule along the local Z axis, every character's root and the shape that
// character movement sweeps. Its sizes scale by one factor, the smallest absolute component of the
// world scale, so a capsule under non-uniform scale stays a capsule. Game thread only.
#pragma once

#include "Components/ShapeComponent.h"

class UCapsuleComponent : public UShapeComponent {
    DECLARE_OBJECT_CLASS(UCapsuleComponent, UShapeComponent)
public:
    explicit UCapsuleComponent(const FObjectInitializer& Initializer);

    // The half height is raised to the radius when below it (a sphere).
    void SetCapsuleSize(float NewRadius, float NewHalfHeight, bool bUpdateOverlaps = true);
    void SetCapsuleRadius(float Radius, bool bUpdateOverlaps = true) { SetCapsuleSize(Radius, CapsuleHalfHeight, bUpdateOverlaps); }
    void SetCapsuleHalfHeight(float HalfHeight, bool bUpdateOverlaps = true) { SetCapsuleSize(CapsuleRadius, HalfHeight, bUpdateOverlaps); }

    float GetShapeScale() const;
    float GetScaledCapsuleRadius() const { return CapsuleRadius * GetShapeScale(); }
    float GetScaledCapsuleHalfHeight() const { return CapsuleHalfHeight * GetShapeScale(); }
    void GetScaledCapsuleSize(float& OutRadius, float& OutHalfHeight) const;
    float GetUnscaledCapsuleRadius() const { return CapsuleRadius; }
    float GetUnscaledCapsuleHalfHeight() const { return CapsuleHalfHeight; }
    void GetUnscaledCapsuleSize(float& OutRadius, float& OutHalfHeight) const;

    // Older packages stored the deprecated CapsuleHeight.
    void PostLoad() override;
    void ApplyLoadFixups(int32 PackageFileVersion);
    FBoxSphereBounds ComputeBounds(const FTransform& LocalToWorld) const override;
    void ComputeBoundingCylinder(float& OutRadius, float& OutHalfHeight) const override;
    void RebuildShapeBodySetup() override;
    FTraceShape GetCollisionShape(float Inflation = 0.0f) const override;
    bool HasZeroExtent() const override { return CapsuleRadius == 0.0f && CapsuleHalfHeight == 0.0f; }
    // Whether the capsule looks the same under rotations A and B at Scale: only when the scale
    // is round in X and Y and both rotations share the up axis (0.0001 per component).
    bool IsRotationSymmetric(const FQuat& A, const FQuat& B, const FVector& Scale) const;

    // Centre to the tip of a cap, unscaled; never below CapsuleRadius.
    float CapsuleHalfHeight = 44.0f;
    float CapsuleRadius = 22.0f;
    // Read only when loading old data.
    float CapsuleHeight = 0.0f;
};
