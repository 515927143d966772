// UPhysicsSpringComponent: a ray-cast suspension for the simulating primitive it hangs from.
// Each tick it sweeps a sphere along its forward axis; when the sweep meets something it pushes
// its parent at its own location with a spring and damper force (both scaled by the parent's
// mass) and moves its attached children to the contact end point. Game thread only; units cm.
#pragma once

#include "Components/SceneComponent.h"
#include "Math/Vector.h"

class UPrimitiveComponent;

class UPhysicsSpringComponent : public USceneComponent {
    DECLARE_OBJECT_CLASS(UPhysicsSpringComponent, USceneComponent)
public:
    // Ticks in TG_PreCloth and activates on registration.
    explicit UPhysicsSpringComponent(const FObjectInitializer& Initializer);

    void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) override;

    // ---- Script operations ----
    FVector GetSpringDirection() const;  // world forward axis
    FVector GetSpringRestingPoint() const;
    // The last contact's end point while compressed, else the resting point.
    FVector GetSpringCurrentEndPoint() const;
    // SpringCompression / SpringLengthAtRest within [0, 1]; 0 for a spring of no length.
    float GetNormalizedCompressionScalar() const;

    // ---- Record ----
    float SpringStiffness = 25.0f;  // per cm of compression, times the parent's mass
    float SpringDamping = 3.0f;     // per cm/s of compression speed, times the parent's mass
    float SpringLengthAtRest = 100.0f;
    float SpringRadius = 10.0f;
    uint8 SpringChannel = 1;  // ECollisionChannel: ECC_WorldDynamic
    bool bIgnoreSelf = true;
    float SpringCompression = 0.0f;  // of the last tick that hit something
    FVector SpringEndPoint = FVector(0, 0, 0);

private:
    // The sphere sweep from Start to End: the blocking hit's component (null for no hit) and
    // its time (1 when nothing was hit).
    UPrimitiveComponent* SweepSpring(const FVector& Start, const FVector& End, float& OutTime) const;
    // The force per kilogram of the parent and the new compression for a contact at EndPoint.
    FVector ComputeSpringForce(const FVector& EndPoint, float DeltaTime, float& OutCompression) const;
    void MoveAttachedChildren();
};
