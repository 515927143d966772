// UShapeComponent: the base of the simple collision shapes (box, sphere, capsule). A shape keeps
// its size unscaled and builds its own body setup from it, one element, which the body instance
// scales by the component's world scale; every resize rebuilds that setup and the body. Shapes
// overlap everything dynamic by default and are hidden in game. Game thread only.
#pragma once

#include "Collision/CollisionQueryParams.h"
#include "Components/PrimitiveComponent.h"
#include "Math/Color.h"

class UBodySetup;
class UClass;
class UPhysicalMaterial;

class UShapeComponent : public UPrimitiveComponent {
    DECLARE_OBJECT_CLASS(UShapeComponent, UPrimitiveComponent)
public:
    // Profile "OverlapAllDynamic", hidden in game, no dynamic shadow, custom navigable geometry,
    // the obstacle navigation area.
    explicit UShapeComponent(const FObjectInitializer& Initializer);

    // Builds the body setup from the current size before the body is made from it.
    void CreatePhysicsState() override;
    // The shape's body setup, built on first use; owned by this component.
    UBodySetup* GetBodySetup() override;
    // bShouldCollideWhenPlacing, else whether collision is enabled at all.
    bool CollidesWhenPlacing() const override;

    // Makes ShapeBodySetup (when missing or pending kill) and writes the current size into its
    // one element.
    virtual void RebuildShapeBodySetup() {}
    // The shape at its world size grown by Inflation (shrunk when negative, never below 0).
    virtual FTraceShape GetCollisionShape(float Inflation = 0.0f) const { return FTraceShape(); }
    // Whether the unscaled size is exactly zero.
    virtual bool HasZeroExtent() const { return false; }

    FColor ShapeColor = FColor(223, 149, 157, 255);
    UBodySetup* ShapeBodySetup = nullptr;
    UPhysicalMaterial* ShapeMaterial = nullptr;
    uint32 bDrawOnlyIfSelected : 1 = 0;
    uint32 bShouldCollideWhenPlacing : 1 = 0;
    uint32 bDynamicObstacle : 1 = 0;
    // The navigation area class the shape marks; not owned.
    UClass* AreaClass = nullptr;

protected:
    // ShapeBodySetup, made anew (simple shape used as complex collision) when it is missing or
    // pending kill; true when it was made now and still has no element.
    bool EnsureShapeBodySetup();
    // The size changed: render state dirty, bounds, and, with physics state, the setup and body
    // rebuilt, then overlaps when asked for and the shape collides in an actor.
    void OnShapeResized(bool bUpdateOverlaps);
    // The smallest absolute component of the world scale: one factor for every size of a shape
    // that must keep its proportions.
    float SmallestAbsoluteScale() const;
};
