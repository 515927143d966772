// What body creation reads of a body's owning component: its mobility and its actor's velocity.
#include "Physics/BodyInstance.h"

#include "Actors/Actor.h"
#include "Components/PrimitiveComponent.h"

FBodyOwnerFacts DescribeBodyOwner(const UPrimitiveComponent* Owner) {
    FBodyOwnerFacts Facts;
    if (Owner == nullptr) return Facts;
    Facts.bMovable = Owner->Mobility == EComponentMobility::Movable;
    if (const AActor* Actor = Owner->GetOwner()) Facts.ActorVelocity = Actor->GetVelocity();
    return Facts;
}
