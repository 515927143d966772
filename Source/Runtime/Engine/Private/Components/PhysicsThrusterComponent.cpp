/*
 * Applies a constant push to the primitive a thruster is attached to. Every tick while active, it
 * sends a force of ThrustStrength along its local -X axis to the parent, at the thruster's own
 * location.
 */
#include "Components/PhysicsThrusterComponent.h"

#include "Components/PrimitiveComponent.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"

IMPLEMENT_OBJECT_CLASS(UPhysicsThrusterComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"ThrustStrength", &UPhysicsThrusterComponent::ThrustStrength);
}

UPhysicsThrusterComponent::UPhysicsThrusterComponent(const FObjectInitializer& Initializer) : USceneComponent(Initializer) {
    // The force is added before the physics step, so it counts in the same frame's simulation.
    PrimaryComponentTick.TickGroup = TG_PrePhysics;
    PrimaryComponentTick.bCanEverTick = true;
}

void UPhysicsThrusterComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) {
    USceneComponent::TickComponent(DeltaTime, TickType, ThisTickFunction);
    // A parent that is not a primitive passes this check but receives no force.
    if (!IsActive() || AttachParent == nullptr) return;
    // The force acts along the thruster's backward axis.
    const FVector Force = GetComponentQuat().RotateVector(FVector(-1, 0, 0)) * ThrustStrength;
    // Unlike the spring, the thrust is not scaled by the parent's mass, so a heavier body
    // accelerates less.
    if (auto* Parent = UPrimitiveComponent::AsPrimitive(AttachParent)) Parent->AddForceAtLocation(Force, GetComponentLocation());
}
