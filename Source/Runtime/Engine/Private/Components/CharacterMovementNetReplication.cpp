// What a watched character (simulated proxy) receives of its movement beyond the actor's place:
// the packed movement mode, and its place applied with mesh smoothing.
#include "Components/CharacterMovementNet.h"

#include "Actors/Character.h"
#include "Components/CapsuleComponent.h"
#include "Components/CharacterMovementComponent.h"
#include "Components/SceneComponent.h"
#include "World/World.h"

namespace {
// Written by BeforeNetReceive and read by AfterNetReceive of the same character: the net code
// receives one actor at a time.
uint8 GSavedMovementMode = 0;
} // namespace

void ACharacter::PrepareMovementReplication() {
    if (CharacterMovement) ReplicatedMovementMode = CharacterMovement->PackMovementMode();
}

void ACharacter::BeforeNetReceive() { GSavedMovementMode = ReplicatedMovementMode; }

void ACharacter::AfterNetReceive() {
    if (Role != ROLE_SimulatedProxy || CharacterMovement == nullptr) return;
    CharacterMovement->bNetworkUpdateReceived = true;
    if (ReplicatedMovementMode != GSavedMovementMode) CharacterMovement->bNetworkMovementModeChanged = true;
}

void ACharacter::ApplyReplicatedLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation) {
    if (Role != ROLE_SimulatedProxy) return;
    const FVector OldLocation = RootComponent ? RootComponent->GetComponentLocation() : FVector::ZeroVector;
    ApplySimulatedPosition(NewLocation, NewRotation);
    if (CharacterMovement) CharacterMovement->SmoothCorrection(OldLocation);
}

void ACharacter::ApplySimulatedPosition(const FVector& NewLocation, const FRotator& NewRotation) {
    if (RootComponent == nullptr) return;
    const UWorld* World = GetWorld();
    const bool bSpawnedNow = World && SpawnTimeSeconds == World->GetTimeSeconds();
    if (NewLocation == RootComponent->GetComponentLocation() && !bSpawnedNow) {
        // Same place: only a changed rotation is applied, and nothing counts as a teleport.
        if (NewRotation != RootComponent->GetComponentRotation()) {
            RootComponent->SetWorldLocationAndRotation(NewLocation, NewRotation.Quaternion(), false);
        }
        return;
    }
    if (UWorld* OwningWorld = GetWorld()) bSimGravityDisabled = OwningWorld->EncroachingBlockingGeometry(this, NewLocation, NewRotation);
    RootComponent->SetWorldLocationAndRotation(NewLocation, NewRotation, false);
    if (CharacterMovement) CharacterMovement->bJustTeleported = true;
}
