// USceneComponent: a component with a place in the world, attached to a parent scene component.
// For now only the attachment an owner needs to register parents before their children; the
// transform, mobility and the rest of attachment come with the scene component's own work.
// Game thread only.
#pragma once

#include "Components/ActorComponent.h"

class USceneComponent : public UActorComponent {
    DECLARE_OBJECT_CLASS(USceneComponent, UActorComponent)
public:
    // The component this one is attached to; null for none. Not owned.
    USceneComponent* AttachParent = nullptr;
};
