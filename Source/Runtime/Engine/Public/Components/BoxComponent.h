// UBoxComponent: an oriented box, sized by its unscaled half extents and scaled per axis by the
// world scale. Game thread only.
#pragma once

#include "Components/ShapeComponent.h"

class UBoxComponent : public UShapeComponent {
    DECLARE_OBJECT_CLASS(UBoxComponent, UShapeComponent)
public:
    explicit UBoxComponent(const FObjectInitializer& Initializer);

    void SetBoxExtent(const FVector& NewBoxExtent, bool bUpdateOverlaps = true);
    // BoxExtent times the world scale, per axis and with sign.
    FVector GetScaledBoxExtent() const;
    FVector GetUnscaledBoxExtent() const { return BoxExtent; }

    FBoxSphereBounds ComputeBounds(const FTransform& LocalToWorld) const override;
    // A component of BoxExtent below 0.0001 is widened to 1 on the component: a body cannot be
    // made of a flat box.
    void RebuildShapeBodySetup() override;
    FTraceShape GetCollisionShape(float Inflation = 0.0f) const override;
    bool HasZeroExtent() const override { return BoxExtent.X == 0.0f && BoxExtent.Y == 0.0f && BoxExtent.Z == 0.0f; }

    // Half size along each local axis, unscaled.
    FVector BoxExtent = FVector(32.0f, 32.0f, 32.0f);
};
