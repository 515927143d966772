// UPawnMovementComponent: the mover of a pawn. It binds only components a pawn owns, and reads
// and consumes the movement input the pawn gathers during a frame (the input vectors live on the
// pawn). Game thread only; PawnOwner is not owned.
#pragma once

#include "Components/NavMovementComponent.h"

class APawn;

class UPawnMovementComponent : public UNavMovementComponent {
    DECLARE_OBJECT_CLASS(UPawnMovementComponent, UNavMovementComponent)
public:
    explicit UPawnMovementComponent(const FObjectInitializer& Initializer) : UNavMovementComponent(Initializer) {}

    // A component owned by no pawn is refused (nothing changes); null unbinds.
    void SetUpdatedComponent(USceneComponent* NewUpdatedComponent) override;

    // Adds to the pawn's pending input; unforced input is dropped while the pawn ignores move input.
    virtual void AddInputVector(FVector WorldVector, bool bForce = false);
    // Returns the pending input and clears it (kept as the last input); zero without a pawn.
    virtual FVector ConsumeInputVector();
    // True without an updated component or a pawn; else the pawn decides.
    virtual bool IsMoveInputIgnored() const;
    virtual void OnBumpedPawn(APawn* BumpedPawn) {}

    APawn* GetPawnOwner() const { return PawnOwner; }
    // Zero without a pawn.
    FVector GetPendingInputVector() const;
    FVector K2_GetInputVector() const { return GetPendingInputVector(); }
    FVector GetLastInputVector() const;

    // ---- Record ----
    APawn* PawnOwner = nullptr;
};
