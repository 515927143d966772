// ALevelBounds: gives its level a bounding box. The box is the actor's root, a unit cube that
// the actor's scale stretches. Game thread only.
#pragma once

#include "Actors/Actor.h"

class ALevelBounds : public AActor {
    DECLARE_OBJECT_CLASS(ALevelBounds, AActor)
public:
    // Root: a movable, non-colliding box of extent 0.5 ("BoxComponent0"); cannot be damaged.
    explicit ALevelBounds(const FObjectInitializer& Initializer);

    // The level records this actor as its bounds actor.
    void PostLoad() override;
    // Ignores the components' own boxes: centred on the root, half the root's scale each way.
    FBox ComputeComponentsBoundingBox(bool bIncludeNonColliding = false) const override;

    // The level may refit the box automatically.
    bool bAutoUpdateBounds = true;
};
