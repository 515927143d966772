// The navigation layer of movers: agent properties, stopping with or without the path.
#include "Components/NavMovementComponent.h"

#include "Actors/Actor.h"
#include "Components/CapsuleComponent.h"
#include "Components/SceneComponent.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"

// Only this flag is exposed. It gates both RefreshNavAgentSize overloads, so clearing it leaves
// NavAgentProps at whatever they last held.
IMPLEMENT_OBJECT_CLASS(UNavMovementComponent, u"/Script/Engine", CLF_Abstract) {
    Builder.Property(u"bUpdateNavAgentWithOwnersCollision", &UNavMovementComponent::bUpdateNavAgentWithOwnersCollision);
}

namespace {
// Path following belongs to the AI movement code; until its component exists no agent can be
// linked, so there is no move to abort.
void AbortPathFollowingMove(UObject* PathFollowingAgent) { (void)PathFollowingAgent; }
} // namespace

UNavMovementComponent::UNavMovementComponent(const FObjectInitializer& Initializer) : UMovementComponent(Initializer) {}

// The base stop runs first, then the path. StopMovementKeepPathing depends on StopActiveMovement
// reading bAbortPathOnStop during this call.
void UNavMovementComponent::StopMovementImmediately() {
    UMovementComponent::StopMovementImmediately();
    StopActiveMovement();
}

// The path is aborted only when an agent is linked and bAbortPathOnStop is set.
void UNavMovementComponent::StopActiveMovement() {
    UObject* const Agent = PathFollowingComp.Get();
    if (Agent != nullptr && bAbortPathOnStop) AbortPathFollowingMove(Agent);
}

void UNavMovementComponent::StopMovementKeepPathing() {
    // The flag is cleared only around the stop so the path survives it. It is set back to true
    // afterwards, whatever value it held before.
    bAbortPathOnStop = false;
    StopMovementImmediately();
    bAbortPathOnStop = true;
}

FVector UNavMovementComponent::GetFeetBasedPosition() const {
    // With no updated component, every axis holds the largest float, which callers can tell apart
    // from any real position.
    if (UpdatedComponent == nullptr) return FVector(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    const FVector Location =
        UpdatedComponent->bRequiresCustomLocation ? UpdatedComponent->GetOverrideLocation() : UpdatedComponent->GetComponentLocation();
    // The feet lie one bounds half extent below the location: a Z of 100 with a Z extent of 88
    // puts them at 12.
    return Location - FVector(0.0f, 0.0f, UpdatedComponent->Bounds.BoxExtent.Z);
}

void UNavMovementComponent::RefreshNavAgentSize(const AActor* Owner) {
    if (!bUpdateNavAgentWithOwnersCollision || Owner == nullptr || Owner->RootComponent == nullptr) return;
    float Radius = 0.0f, HalfHeight = 0.0f;
    // The height is twice the cylinder's half height, so a half height of 90 gives an agent height
    // of 180.
    Owner->RootComponent->ComputeBoundingCylinder(Radius, HalfHeight);
    NavAgentProps.AgentRadius = Radius;
    NavAgentProps.AgentHeight = HalfHeight * 2.0f;
}

void UNavMovementComponent::RefreshNavAgentSize(const UCapsuleComponent* Capsule) {
    if (!bUpdateNavAgentWithOwnersCollision || Capsule == nullptr) return;
    // The unscaled capsule sizes are multiplied by the shape scale. A radius of 34 and half height
    // of 88 at scale 2 give a radius of 68 and a height of 352.
    const float Scale = Capsule->GetShapeScale();
    NavAgentProps.AgentRadius = Capsule->GetUnscaledCapsuleRadius() * Scale;
    NavAgentProps.AgentHeight = Capsule->GetUnscaledCapsuleHalfHeight() * Scale * 2.0f;
}
