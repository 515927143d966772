// UNavMovementComponent: what navigation and path following need from a mover: its size and
// abilities as a navigation agent, the abilities in force, the path-following agent that drives
// it and the queries of its movement state. Never instantiated alone. Game thread only.
#pragma once

#include "Components/MovementComponent.h"
#include "UObject/WeakObjectPtr.h"

class UCapsuleComponent;
class USceneComponent;

// Movement abilities, one flag word (bit 0 crouch ... bit 4 fly).
struct FMovementProperties {
    uint32 bCanCrouch : 1 = 0;
    uint32 bCanJump : 1 = 0;
    uint32 bCanWalk : 1 = 0;
    uint32 bCanSwim : 1 = 0;
    uint32 bCanFly : 1 = 0;
};

struct FNavAgentProperties : FMovementProperties {
    float AgentRadius = -1.0f;  // -1: unset
    float AgentHeight = -1.0f;  // full height; -1: unset
    float AgentStepHeight = -1.0f;
    float NavWalkingSearchHeightScale = 0.5f;
};

class UNavMovementComponent : public UMovementComponent {
    DECLARE_OBJECT_CLASS(UNavMovementComponent, UMovementComponent)
public:
    explicit UNavMovementComponent(const FObjectInitializer& Initializer);

    // Zero velocity, pushed to the component, then StopActiveMovement.
    void StopMovementImmediately() override;

    // Aborts the path-following agent's move when one is linked and bAbortPathOnStop is set.
    virtual void StopActiveMovement();
    // The updated component's location lowered by its bounds' half height; the based position
    // has no base, so it is that location. Without an updated component every component is
    // 3.4028235e38 (invalid).
    virtual FVector GetFeetBasedPosition() const;
    // The character mover honours bForceMaxSpeed; here the velocity is taken as given.
    virtual void RequestDirectVelocity(const FVector& MoveVelocity, bool bForceMaxSpeed) { Velocity = MoveVelocity; }
    virtual bool MayStopPathFollowing() const { return true; }
    virtual bool MayStartPathFollowing() const { return true; }
    virtual bool IsCrouching() const { return false; }
    virtual bool IsFalling() const { return false; }
    virtual bool IsMovingOnGround() const { return false; }
    virtual bool IsSwimming() const { return false; }
    virtual bool IsFlying() const { return false; }

    // Stops without aborting path following.
    void StopMovementKeepPathing();
    // With bUpdateNavAgentWithOwnersCollision: radius and full height from Owner's root bounding
    // cylinder.
    void RefreshNavAgentSize(const AActor* Owner);
    // With bUpdateNavAgentWithOwnersCollision: radius and full height of Capsule, both scaled by
    // the smallest absolute component of its world scale.
    void RefreshNavAgentSize(const UCapsuleComponent* Capsule);

    // ---- Record ----
    FNavAgentProperties NavAgentProps;
    bool bUpdateNavAgentWithOwnersCollision = true;
    bool bAbortPathOnStop = true;
    FMovementProperties MovementState;
    // The path-following component that moves this mover; assigned by the AI movement code.
    FWeakObjectPtr PathFollowingComp;
};
