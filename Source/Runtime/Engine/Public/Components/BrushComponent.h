// UBrushComponent: the collision and display of a brush or volume actor. Its shape is a polygon
// model and the collision hulls built from it (BrushBodySetup); PrePivot places the actor's pivot
// inside the brush, so the component's world transform is shifted back by it. Game thread only;
// the model and body setup belong to the brush actor's package.
#pragma once

#include "Components/PrimitiveComponent.h"

class UBodySetup;
class UModel;

class UBrushComponent : public UPrimitiveComponent {
    DECLARE_OBJECT_CLASS(UBrushComponent, UPrimitiveComponent)
public:
    explicit UBrushComponent(const FObjectInitializer& Initializer);

    // Packages of file version 324 and older made mirrored hulls the brush never uses.
    void PostLoad() override;
    // The aggregate bounds of the hulls; a point at the location without any.
    FBoxSphereBounds ComputeBounds(const FTransform& LocalToWorld) const override;
    // The base transform moved by -PrePivot carried through its rotation and scale.
    FTransform ComputeNewComponentToWorld(const FTransform& RelativeTransform, const USceneComponent* Parent = nullptr) const override;
    // Where the pivot is: the world transform applied to PrePivot.
    FVector GetOverrideLocation() const override;
    UBodySetup* GetBodySetup() override { return BrushBodySetup; }
    // Foreground for a volume brush or a brush shape; else DepthPriorityGroup.
    ESceneDepthPriorityGroup GetStaticDepthPriorityGroup() const;

    // Distance from Point to the brush's body, 0 inside; -1 when the brush has no body.
    float GetDistanceToCollision(const FVector& Point) const;

    UModel* Brush = nullptr;
    UBodySetup* BrushBodySetup = nullptr;
    FVector PrePivot;
};
