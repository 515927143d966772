// UFloatingPawnMovement: free flight without gravity. Each tick turns the pawn's pending input
// into velocity (acceleration, braking, a turning boost, the speed limit), keeps the pawn above
// the world's kill height, and moves it with a sweep, sliding along what it hits. Game thread only.
#pragma once

#include "Components/PawnMovementComponent.h"

class UFloatingPawnMovement : public UPawnMovementComponent {
    DECLARE_OBJECT_CLASS(UFloatingPawnMovement, UPawnMovementComponent)
public:
    explicit UFloatingPawnMovement(const FObjectInitializer& Initializer);

    // Moves only for a locally controlled pawn.
    void TickComponent(float DeltaSeconds, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) override;
    float GetMaxSpeed() const override { return MaxSpeed; }
    // Marks bPositionCorrected when the component was moved out.
    bool ResolvePenetration(const FVector& ProposedAdjustment, const FHitResult& Hit, const FQuat& NewRotation) override;

    // Consumes the pawn's input into Velocity.
    virtual void ApplyInputToVelocity(float DeltaTime);
    // Pushes the pawn up (at most at MaxSpeed) when it fell below the world's KillZ; true then.
    virtual bool KeepAboveKillZ();

    // ---- Record ----
    float MaxSpeed = 1200.0f;       // units per second
    float Acceleration = 4000.0f;   // units per second squared (absolute value used)
    float Deceleration = 8000.0f;   // without input (absolute value used)
    float TurningBoost = 8.0f;      // how fast velocity turns towards the input
    bool bPositionCorrected = false;  // a penetration fix-up moved the component in this move
};
