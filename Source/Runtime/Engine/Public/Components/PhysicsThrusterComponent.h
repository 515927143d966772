// UPhysicsThrusterComponent: pushes the primitive it hangs from with a constant force along its
// own backward axis while it is active. Game thread only.
#pragma once

#include "Components/SceneComponent.h"

class UPhysicsThrusterComponent : public USceneComponent {
    DECLARE_OBJECT_CLASS(UPhysicsThrusterComponent, USceneComponent)
public:
    // Ticks in TG_PrePhysics; not activated on registration.
    explicit UPhysicsThrusterComponent(const FObjectInitializer& Initializer);

    void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) override;

    float ThrustStrength = 100.0f;  // kg cm/s^2
};
