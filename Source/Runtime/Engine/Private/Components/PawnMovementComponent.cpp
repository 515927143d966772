// The pawn layer of movers: binding to pawns and forwarding their movement input.
#include "Components/PawnMovementComponent.h"

#include "Actors/Pawn.h"
#include "Components/SceneComponent.h"
#include "UObject/NativeClass.h"

IMPLEMENT_OBJECT_CLASS(UPawnMovementComponent, u"/Script/Engine", CLF_Abstract) {}

void UPawnMovementComponent::SetUpdatedComponent(USceneComponent* NewUpdatedComponent) {
    AActor* const NewOwner = NewUpdatedComponent != nullptr ? NewUpdatedComponent->GetOwner() : nullptr;
    // A component without a pawn owner is refused silently, keeping the previous component and
    // PawnOwner. A null component is accepted and clears both.
    if (NewUpdatedComponent != nullptr && (NewOwner == nullptr || !NewOwner->IsA<APawn>())) return;
    UNavMovementComponent::SetUpdatedComponent(NewUpdatedComponent);
    // Set after the base call, so PawnOwner always matches the component that was accepted.
    PawnOwner = NewUpdatedComponent != nullptr ? static_cast<APawn*>(NewOwner) : nullptr;
}

void UPawnMovementComponent::AddInputVector(FVector WorldVector, bool bForce) {
    // Input is stored on the pawn, not here. Without a bound pawn it is dropped.
    if (PawnOwner != nullptr) PawnOwner->Internal_AddMovementInput(WorldVector, bForce);
}

FVector UPawnMovementComponent::ConsumeInputVector() {
    // Returns a zero vector when no pawn is bound.
    return PawnOwner != nullptr ? PawnOwner->Internal_ConsumeMovementInputVector() : FVector::ZeroVector;
}

bool UPawnMovementComponent::IsMoveInputIgnored() const {
    // An unbound mover reports its input as ignored, so callers skip input until a pawn is bound.
    if (UpdatedComponent == nullptr || PawnOwner == nullptr) return true;
    return PawnOwner->IsMoveInputIgnored();
}

FVector UPawnMovementComponent::GetPendingInputVector() const {
    return PawnOwner != nullptr ? PawnOwner->GetPendingMovementInputVector() : FVector::ZeroVector;
}

FVector UPawnMovementComponent::GetLastInputVector() const {
    return PawnOwner != nullptr ? PawnOwner->GetLastMovementInputVector() : FVector::ZeroVector;
}
