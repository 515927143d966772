// Sub-steps, kill height and world bounds for movers, and what the owner is told when a limit is
// crossed.
#include "MoverRules.h"

#include "Actors/Actor.h"
#include "Components/SceneComponent.h"
#include "World/WorldSettings.h"

namespace MoverRules {

namespace {

// The owner's own reactions to falling out of the world and to leaving the world bounds belong
// to the actor; they join here once actors carry them. Until then the owner only loses its
// collision for leaving the bounds, which the mover needs so that nothing else hits it there.
void TellOwnerItFellOutOfWorld(AActor& Owner, UClass* KillDamageType) {
    (void)Owner;
    (void)KillDamageType;
}
void TellOwnerItLeftWorldBounds(AActor& Owner) { (void)Owner; }
void SwitchOwnerCollisionOff(AActor& Owner) { Owner.bActorEnableCollision = 0; }

bool BoundsInsideWorldBox(const USceneComponent& Component) {
    const FVector Min = Component.Bounds.Origin - Component.Bounds.BoxExtent;
    const FVector Max = Component.Bounds.Origin + Component.Bounds.BoxExtent;
    for (const float Coordinate : {Min.X, Min.Y, Min.Z, Max.X, Max.Y, Max.Z}) {
        if (Coordinate < -WorldBoxHalfExtent || Coordinate > WorldBoxHalfExtent) return false;
    }
    return true;
}

} // namespace

float SubStepLength(float RemainingTime, int32 Iterations, float MaxStep, int32 MaxIterations) {
    if (RemainingTime > MaxStep && Iterations < MaxIterations) RemainingTime = FMath::Min(MaxStep, RemainingTime * 0.5f);
    return FMath::Max(MinTickTime, RemainingTime);
}

EResult CheckWorldLimits(USceneComponent* UpdatedComponent) {
    if (UpdatedComponent == nullptr) return EResult::NoMover;
    AActor* const Owner = UpdatedComponent->GetOwner();
    const AWorldSettings* const Settings = Owner != nullptr ? Owner->GetWorldSettings() : nullptr;
    if (Settings != nullptr && !Settings->bEnableWorldBoundsChecks) return EResult::Inside;
    if (Owner == nullptr) return EResult::NoMover;

    const FVector Location = Owner->RootComponent != nullptr ? Owner->RootComponent->GetComponentLocation() : FVector::ZeroVector;
    if (Settings != nullptr && Location.Z < Settings->KillZ) {
        TellOwnerItFellOutOfWorld(*Owner, Settings->KillZDamageType);
        return EResult::FellOutOfWorld;
    }
    if (!UpdatedComponent->IsRegistered() || BoundsInsideWorldBox(*UpdatedComponent)) return EResult::Inside;
    TellOwnerItLeftWorldBounds(*Owner);
    SwitchOwnerCollisionOff(*Owner);
    return EResult::OutsideWorldBounds;
}

} // namespace MoverRules
