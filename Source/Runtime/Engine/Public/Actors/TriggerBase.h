// Trigger actors: placeable, invisible shapes that exist to raise overlap events. ATriggerBase's
// root is a shape used only for overlaps (collision profile "Trigger"); ATriggerBox,
// ATriggerCapsule and ATriggerSphere choose the shape. Overlap events, visibility and the rest
// come from the actor and component bases. Game thread only.
#pragma once

#include "Actors/Actor.h"

class UBillboardComponent;
class UShapeComponent;

class ATriggerBase : public AActor {
    DECLARE_OBJECT_CLASS(ATriggerBase, AActor)
public:
    // Hidden, cannot be damaged; the shape (of the class a derived trigger chose for
    // "CollisionComp") is the root and is not hidden in game.
    explicit ATriggerBase(const FObjectInitializer& Initializer);

    UShapeComponent* CollisionComp = nullptr;
    // Marks the trigger in tools; only where editor-only subobjects are made, else null.
    UBillboardComponent* Sprite = nullptr;

protected:
    // The shape's trigger colour and profile, and the sprite on the shape: what every concrete
    // trigger does once its shape exists.
    void SetUpTriggerShape();
};

// A box of extent 40 (80 units a side).
class ATriggerBox : public ATriggerBase {
    DECLARE_OBJECT_CLASS(ATriggerBox, ATriggerBase)
public:
    explicit ATriggerBox(const FObjectInitializer& Initializer);
};

// A capsule of half height 80 and radius 40; collides when placed.
class ATriggerCapsule : public ATriggerBase {
    DECLARE_OBJECT_CLASS(ATriggerCapsule, ATriggerBase)
public:
    explicit ATriggerCapsule(const FObjectInitializer& Initializer);
};

// A sphere of radius 40.
class ATriggerSphere : public ATriggerBase {
    DECLARE_OBJECT_CLASS(ATriggerSphere, ATriggerBase)
public:
    explicit ATriggerSphere(const FObjectInitializer& Initializer);
};
