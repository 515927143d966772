// The actor's own input (an input component it makes on demand and places on player controllers'
// input stacks), its eyes for a camera looking through it, and the world limits it checks every
// frame: the kill height and the world cube.
#include "Actors/Actor.h"

#include "Actors/PlayerController.h"
#include "Components/PrimitiveComponent.h"
#include "Input/InputComponent.h"
#include "Registrations/EngineClasses.h"
#include "UObject/Class.h"
#include "World/Level.h"
#include "World/World.h"
#include "World/WorldSettings.h"

void AActor::EnableInput(APlayerController* Controller) {
    if (!Controller) return;
    if (InputComponent) {
        // Taken off first so that it comes back on top.
        Controller->UnstackInputComponent(InputComponent);
    } else {
        InputComponent = NewObject<UInputComponent>(this, UInputComponent::StaticClass());
        InputComponent->RegisterWithOwnerWorld();
        InputComponent->bBlockInput = bBlockInput;
        InputComponent->Priority = InputPriority;
    }
    Controller->StackInputComponent(InputComponent);
}

void AActor::DisableInput(APlayerController* Controller) {
    if (!InputComponent) return;
    if (Controller) {
        Controller->UnstackInputComponent(InputComponent);
        return;
    }
    UWorld* World = GetWorld();
    if (!World) return;
    for (ULevel* Level : World->GetLevels()) {
        if (!Level) continue;
        for (AActor* Actor : Level->Actors) {
            if (Actor && Actor->IsA(APlayerController::StaticClass())) static_cast<APlayerController*>(Actor)->UnstackInputComponent(InputComponent);
        }
    }
}

float AActor::GetInputAxisValue(FName InputAxisName) const { return InputComponent ? InputComponent->AxisValueOf(InputAxisName) : 0.0f; }

float AActor::GetInputAxisKeyValue(const FKey& InputAxisKey) const {
    return InputComponent ? InputComponent->AxisKeyValueOf(InputAxisKey) : 0.0f;
}

FVector AActor::GetInputVectorAxisValue(const FKey& InputAxisKey) const {
    return InputComponent ? InputComponent->VectorAxisValueOf(InputAxisKey) : FVector(0.0f, 0.0f, 0.0f);
}

void AActor::GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const {
    OutLocation = K2_GetActorLocation();
    OutRotation = K2_GetActorRotation();
}

bool AActor::CheckStillInWorld() {
    const AWorldSettings* Settings = GetWorldSettings();
    if (!Settings || !Settings->bEnableWorldBoundsChecks) return true;

    // Written as "not at or above" so that a NaN height counts as fallen out.
    if (!(K2_GetActorLocation().Z >= Settings->KillZ)) {
        UClass* const DamageTypeClass = FindEngineClass(u"UDamageType");
        UClass* const Chosen =
            Settings->KillZDamageType && DamageTypeClass && Settings->KillZDamageType->IsChildOf(DamageTypeClass) ? Settings->KillZDamageType
                                                                                                                  : DamageTypeClass;
        OnBelowKillHeight(Chosen ? Chosen->GetDefaultObject<UObject>() : nullptr);
        return false;
    }

    if (!RootComponent || !RootComponent->IsRegistered()) return true;
    const FVector Origin = RootComponent->Bounds.Origin;
    const FVector Extent = RootComponent->Bounds.BoxExtent;
    const FVector Min = Origin - Extent;
    const FVector Max = Origin + Extent;
    const bool bInside = Min.X >= -WorldBoundsHalfSize && Min.Y >= -WorldBoundsHalfSize && Min.Z >= -WorldBoundsHalfSize &&
                         Max.X <= WorldBoundsHalfSize && Max.Y <= WorldBoundsHalfSize && Max.Z <= WorldBoundsHalfSize;
    if (bInside) return true;
    OnOutsideWorldBounds();
    SetActorEnableCollision(false);
    DisableComponentsPhysics();
    return false;
}

void AActor::OnBelowKillHeight(UObject* DamageTypeObject) {
    (void)DamageTypeObject;
    DisableComponentsPhysics();
    SetActorHiddenInGame(true);
    SetActorEnableCollision(false);
    Destroy();
}

void AActor::DisableComponentsPhysics() {
    for (UActorComponent* Component : SnapshotOwnedComponents()) {
        if (IsComponentOfClass(Component, UPrimitiveComponent::StaticClass()))
            static_cast<UPrimitiveComponent*>(Component)->BodyInstance.SetBodySimulatePhysics(false);
    }
}

void AActor::ShiftForWorldOrigin(const FVector& Offset, bool bWorldShift) {
    if (RootComponent && !RootComponent->AttachParent) RootComponent->ApplyOriginShift(Offset, bWorldShift);
    // Navigation data follows the actor once the world has a navigation system to refresh.
}
