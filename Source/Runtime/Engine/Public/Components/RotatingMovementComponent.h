// URotatingMovementComponent: spins its updated component at a constant rate, optionally about a
// pivot offset from the component's origin. Game thread only.
#pragma once

#include "Components/MovementComponent.h"
#include "Math/Rotator.h"

class URotatingMovementComponent : public UMovementComponent {
    DECLARE_OBJECT_CLASS(URotatingMovementComponent, UMovementComponent)
public:
    explicit URotatingMovementComponent(const FObjectInitializer& Initializer) : UMovementComponent(Initializer) {}

    // Turns by RotationRate x DeltaSeconds, keeping the pivot point fixed in the world; unswept.
    void TickComponent(float DeltaSeconds, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) override;

    // ---- Record ----
    // Degrees per second on each axis.
    FRotator RotationRate = FRotator(0.0f, 180.0f, 0.0f);
    // In the updated component's local space.
    FVector PivotTranslation = FVector::ZeroVector;
    // Turn about the component's own axes (true) or the world's.
    bool bRotationInLocalSpace = true;
};
