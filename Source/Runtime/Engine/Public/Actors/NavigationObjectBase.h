// ANavigationObjectBase: a point placed in a map that navigation and the player starts build on: a
// collision capsule ("CollisionCapsule", the root) that marks where a pawn would stand. Abstract:
// only subclasses such as the player start are placed. Game thread only.
#pragma once

#include "Actors/Actor.h"

class UPrimitiveComponent;

class ANavigationObjectBase : public AActor {
    DECLARE_OBJECT_CLASS(ANavigationObjectBase, AActor)
public:
    // A static capsule of radius 50 and half height 50 without collision as root; collides when
    // placed.
    explicit ANavigationObjectBase(const FObjectInitializer& Initializer);

    // The capsule exists and is not inside a water volume.
    virtual bool NeedsFloorBase() const;
    // Before play only, and only when a floor base is needed: the point would settle on the floor
    // below it. The editor markers that show the result are never created in the game, so
    // nothing changes.
    virtual void SettleOnFloor();
    // Marks the render state of all components dirty.
    virtual void RefreshPlacement();
    // The capsule scaled by the smallest absolute component of the actor's scale, when the
    // capsule is the registered root; else zero.
    virtual void GetSimpleCollisionCylinder(float& OutRadius, float& OutHalfHeight) const;
    // Where a navigation agent stands: the root's location.
    FVector GetNavAgentLocation() const { return K2_GetActorLocation(); }

    // Resizes the capsule (unscaled centimetres).
    void SetCapsuleSize(float Radius, float HalfHeight);
    float GetCapsuleRadius() const { return CapsuleRadius; }
    float GetCapsuleHalfHeight() const { return CapsuleHalfHeight; }

    // The root collision shape, of the capsule component class.
    UPrimitiveComponent* CapsuleComponent = nullptr;
    // A temporary start used when playing from the editor.
    uint32 bIsPIEPlayerStart : 1 = 0;

private:
    // The capsule's size, kept here until the capsule component carries its own.
    float CapsuleRadius = 50.0f;
    float CapsuleHalfHeight = 50.0f;
};
