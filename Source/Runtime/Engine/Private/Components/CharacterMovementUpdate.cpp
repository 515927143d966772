// The character mover's frame: input to acceleration, the movement update, the dispatch to the
// current mode's physics in sub-steps, speed limits, gravity, and velocity with friction and braking.
#include "Components/CharacterMovementComponent.h"

#include "Actors/Character.h"
#include "Components/PrimitiveComponent.h"
#include "Components/SceneComponent.h"
#include "CharacterMovementMath.h"

namespace {
// Longest sub-step that ApplyBraking takes while friction is non-zero. For example, a 0.1 s
// braking call with friction runs four steps of 0.0303, 0.0303, 0.0197 and 0.0197 s, because once
// the remaining time is under two full steps it is halved.
constexpr float BrakingSubStepTime = 1.0f / 33.0f;
} // namespace

// ---- Tick ----

void UCharacterMovementComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) {
    // Input is consumed even on frames that do not move, so it never piles up.
    const FVector InputVector = ConsumeInputVector();
    // Input has already been consumed at this point, so frames that return here discard it. The
    // parent tick runs only when movement is ready and the update is not skipped.
    if (!IsMovementReady() || CanSkipMovementUpdate(DeltaTime)) return;
    UPawnMovementComponent::TickComponent(DeltaTime, TickType, ThisTickFunction);
    // The parent tick can leave the component not ready, so readiness is checked a second time.
    if (!IsMovementReady()) return;

    const bool bSimulating = UpdatedComponent->IsSimulatingPhysics();
    // A component that simulates physics gets no character movement from this tick.
    if (bSimulating) return;

    // Only roles ranked above ROLE_SimulatedProxy compute their own moves here; a simulated proxy
    // only runs SimulatedTick.
    if (CharacterOwner->Role > ROLE_SimulatedProxy) {
        const bool bPredictingClient = CharacterOwner->Role == ROLE_AutonomousProxy;
        // A correction received since the last tick is replayed before the new move.
        if (bPredictingClient) ClientUpdatePositionAfterServerUpdate();
        // With no controller at all, the character still moves when bRunPhysicsWithNoController is
        // set; a remote controller alone does not let it move.
        const bool bMayMove = CharacterOwner->IsLocallyControlled() ||
                              (!CharacterOwner->GetController() && bRunPhysicsWithNoController);
        if (bMayMove) {
            CharacterOwner->ProcessJumpInput(DeltaTime);
            // Filters the input, clamps it to unit size, then scales it by the maximum
            // acceleration. For example, input (1,1,0) has length 1.414 and clamps to
            // (0.707,0.707,0); with a maximum acceleration of 2048 that gives about (1448,1448,0).
            Acceleration = ScaleInputToAcceleration(FilterInputAcceleration(InputVector));
            // Must follow the line above because it reads the new Acceleration. In the example
            // above the modifier is 2048/2048 = 1.
            AnalogInputModifier = CalcAnalogInputModifier();
            if (bPredictingClient) {
                // The predicting client passes its move to ReplicateMove rather than calling
                // PerformMovement directly; the other roles that may move call PerformMovement.
                ReplicateMove(DeltaTime, Acceleration);
            } else {
                PerformMovement(DeltaTime);
            }
        }
    } else if (CharacterOwner->Role == ROLE_SimulatedProxy) {
        SimulatedTick(DeltaTime);
    }
}

// ---- Input to acceleration ----

FVector UCharacterMovementComponent::FilterInputAcceleration(const FVector& InputAcceleration) const {
    // On the ground or in the air, the input's Z is dropped so it cannot push the character
    // vertically; swimming, flying and custom modes keep all three axes.
    if (IsMovingOnGround() || IsFalling()) return FVector(InputAcceleration.X, InputAcceleration.Y, 0.0f);
    return InputAcceleration;
}

FVector UCharacterMovementComponent::ScaleInputToAcceleration(const FVector& InputAcceleration) const {
    // Half-stick input (0.5,0,0) with a maximum acceleration of 1000 gives (500,0,0); input longer
    // than 1 is clamped first, so diagonal keys are not faster.
    return CharacterMovementMath::ClampToMaxSize(InputAcceleration, 1.0f) * GetMaxAcceleration();
}

float UCharacterMovementComponent::CalcAnalogInputModifier() const {
    const float MaxAccel = GetMaxAcceleration();
    // Returns 0 with no acceleration, or when the maximum acceleration is near zero, so the
    // division never runs on a near-zero divisor.
    if (Acceleration.SizeSquared() > 0.0f && MaxAccel > SMALL_NUMBER) {
        // The ratio scales the speed limit in CalcVelocity. For example, an acceleration of 500
        // against a maximum of 1000 gives 0.5, which halves the allowed speed.
        return FMath::Clamp(Acceleration.Size() / MaxAccel, 0.0f, 1.0f);
    }
    return 0.0f;
}

// ---- Movement update ----

void UCharacterMovementComponent::PerformMovement(float DeltaTime) {
    // No movement without a mode, on a component that is not movable, or while physics simulates
    // it.
    if (!IsMovementReady() || MovementMode == MOVE_None || UpdatedComponent->Mobility != EComponentMobility::Movable ||
        UpdatedComponent->IsSimulatingPhysics()) {
        return;
    }
    // Something else moved the character since the last update: the floor must be measured again.
    if (IsMovingOnGround() && UpdatedComponent->GetComponentLocation() != LastUpdateLocation) bForceNextFloorCheck = true;

    FVector OldVelocity;
    FVector OldLocation;
    {
        // Every move inside this block belongs to one scoped update, deferred when
        // bEnableScopedMovementUpdates is set. The base, velocity and broadcast bookkeeping after
        // the block runs once the scope has closed.
        FScopedMovementUpdate ScopedMovementUpdate(UpdatedComponent, bEnableScopedMovementUpdates ? EScopedUpdate::DeferredUpdates
                                                                                                   : EScopedUpdate::ImmediateUpdates);
        // The old velocity and location are taken before any movement so that the broadcast
        // reports the whole update.
        OldVelocity = Velocity;
        OldLocation = UpdatedComponent->GetComponentLocation();
        // Runs before crouching and the mode's physics, so both start from the position this call
        // leaves.
        FollowBaseOrDefer(DeltaTime);

        const bool bAllowedToCrouch = CanCrouchNow();
        // Crouching starts only when it is both wanted and allowed, and it stops when either
        // condition fails. This happens before the physics, so the mode's physics runs with the
        // resulting capsule.
        if (bWantsToCrouch && bAllowedToCrouch && !IsCrouching()) {
            Crouch(false);
        } else if (IsCrouching() && !(bWantsToCrouch && bAllowedToCrouch)) {
            UnCrouch(false);
        }

        // Applied before the physics, so a launch already moves in falling mode during this
        // update.
        ApplyPendingLaunch();
        CharacterOwner->ReleaseJumpInput();

        // Starts the iteration count at zero; nested calls from the modes carry it forward.
        RunPhysicsForMode(DeltaTime, 0);
        // The mode's physics can leave movement not ready. This return still closes the scope but
        // skips the bookkeeping below, so LastUpdateLocation keeps its old value.
        if (!IsMovementReady()) return;

        // The move may have brought the character where crouching is no longer allowed.
        if (IsCrouching() && !CanCrouchNow()) UnCrouch(false);
        RotateTowardsDesired(DeltaTime);
        // A path-following request lasts one update.
        bHasRequestedVelocity = false;
    }

    // The base position is recorded only after the scoped update has finished, so it reflects the
    // final transform.
    RecordBasePosition();
    SyncComponentVelocity();
    CharacterOwner->OnCharacterMovementUpdated.Broadcast(DeltaTime, OldLocation, OldVelocity);
    // Compared at the start of the next PerformMovement to detect a move made from outside.
    LastUpdateLocation = UpdatedComponent ? UpdatedComponent->GetComponentLocation() : FVector::ZeroVector;
}

// Returns true only when a non-zero launch was applied. The launch replaces the velocity rather
// than adding to it, and it is cleared so that it fires once.
bool UCharacterMovementComponent::ApplyPendingLaunch() {
    if (PendingLaunchVelocity.IsZero() || !IsMovementReady()) return false;
    Velocity = PendingLaunchVelocity;
    SetMovementMode(MOVE_Falling);
    PendingLaunchVelocity = FVector::ZeroVector;
    return true;
}

// ---- Mode dispatch ----

void UCharacterMovementComponent::RunPhysicsForMode(float DeltaTime, int32 Iterations) {
    // The iteration count is shared with nested calls such as walking passing its leftover time to
    // falling, so the guard on MaxSimulationIterations bounds the whole chain.
    if (DeltaTime < CharacterMovementConstants::MinTickTime || Iterations >= MaxSimulationIterations || !IsMovementReady() ||
        UpdatedComponent->IsSimulatingPhysics()) {
        return;
    }
    // Saved and restored rather than reset, so a nested call does not clear the flag that an outer
    // call still relies on.
    const bool bSavedMovementInProgress = bMovementInProgress;
    bMovementInProgress = true;
    switch (MovementMode) {
    case MOVE_None: break;
    // Navigation-mesh walking needs navigation data; until it exists it walks the world.
    case MOVE_Walking:
    case MOVE_NavWalking: PhysWalking(DeltaTime, Iterations); break;
    case MOVE_Falling: PhysFalling(DeltaTime, Iterations); break;
    case MOVE_Swimming: PhysSwimming(DeltaTime, Iterations); break;
    case MOVE_Flying: PhysFlying(DeltaTime, Iterations); break;
    case MOVE_Custom: PhysCustom(DeltaTime, Iterations); break;
    // Any other mode value switches movement off.
    default: SetMovementMode(MOVE_None); break;
    }
    bMovementInProgress = bSavedMovementInProgress;
    // A change of updated component requested during the move is applied only after the mode's
    // physics has finished.
    if (bDeferUpdateMoveComponent) SetUpdatedComponent(DeferredUpdatedMoveComponent);
}

float UCharacterMovementComponent::GetSubstepTime(float RemainingTime, int32 Iterations) const {
    // Splits long frames while iterations remain. With a MaxSimulationTimeStep of 0.05 and 0.08 s
    // remaining, the step is min(0.05, 0.04) = 0.04, and the 0.04 s left becomes the final step.
    // Halving avoids leaving a tiny last step.
    if (RemainingTime > MaxSimulationTimeStep && Iterations < MaxSimulationIterations) {
        return FMath::Max(FMath::Min(MaxSimulationTimeStep, RemainingTime * 0.5f), CharacterMovementConstants::MinTickTime);
    }
    // Once iterations run out, all of the remaining time goes into one step; a step is never
    // shorter than MinTickTime.
    return FMath::Max(RemainingTime, CharacterMovementConstants::MinTickTime);
}

// ---- Limits ----

float UCharacterMovementComponent::GetMaxSpeed() const {
    switch (MovementMode) {
    case MOVE_Walking:
    case MOVE_NavWalking: return IsCrouching() ? MaxWalkSpeedCrouched : MaxWalkSpeed;
    // Falling uses the walking limit.
    case MOVE_Falling: return MaxWalkSpeed;
    case MOVE_Swimming: return MaxSwimSpeed;
    case MOVE_Flying: return MaxFlySpeed;
    case MOVE_Custom: return MaxCustomMovementSpeed;
    // MOVE_None and unknown modes allow no speed.
    default: return 0.0f;
    }
}

// For example, a base gravity of -980 with GravityScale 2 gives -1960.
float UCharacterMovementComponent::GetGravityZ() const { return UPawnMovementComponent::GetGravityZ() * GravityScale; }

// ---- Velocity ----

void UCharacterMovementComponent::CalcVelocity(float DeltaTime, float Friction, bool bFluid, float BrakingDeceleration) {
    if (!IsMovementReady() || DeltaTime < CharacterMovementConstants::MinTickTime) return;
    // Negative friction is treated as zero.
    Friction = FMath::Max(0.0f, Friction);
    const float MaxAccel = GetMaxAcceleration();
    float MaxSpeed = GetMaxSpeed();

    FVector RequestedAcceleration = FVector::ZeroVector;
    float RequestedSpeed = 0.0f;
    bool bHasRequestedAcceleration = false;
    // A path-following request may set Velocity directly and supplies its own acceleration and
    // speed. That acceleration is added after the player's acceleration.
    if (ApplyRequestedVelocity(DeltaTime, MaxAccel, MaxSpeed, Friction, BrakingDeceleration, RequestedAcceleration, RequestedSpeed)) {
        RequestedAcceleration = CharacterMovementMath::ClampToMaxSize(RequestedAcceleration, MaxAccel);
        bHasRequestedAcceleration = true;
    }

    // Pushes at full acceleration along the input; with no input it pushes along the velocity, or
    // along the forward vector when still. The analog modifier of 1 keeps the speed limit from
    // shrinking.
    if (bForceMaxAccel) {
        if (Acceleration.SizeSquared() > SMALL_NUMBER) {
            Acceleration = Acceleration.SafeNormal() * MaxAccel;
        } else {
            Acceleration = MaxAccel * (Velocity.SizeSquared() < SMALL_NUMBER ? UpdatedComponent->GetForwardVector() : Velocity.SafeNormal());
        }
        AnalogInputModifier = 1.0f;
    }

    // For example, a MaxSpeed of 600 with a modifier of 0.5 gives 300, unless a path request asks
    // for 400, in which case 400 wins.
    MaxSpeed = FMath::Max(RequestedSpeed, MaxSpeed * AnalogInputModifier);
    const bool bZeroAcceleration = Acceleration.IsZero();
    const bool bVelocityOverMax = IsExceedingMaxSpeed(MaxSpeed);

    // Brakes when there is neither input nor path acceleration, or when the speed is over the
    // limit.
    if ((bZeroAcceleration && !bHasRequestedAcceleration) || bVelocityOverMax) {
        const FVector OldVelocity = Velocity;
        ApplyBraking(DeltaTime, Friction, BrakingDeceleration);
        // Braking may not take a character that is over its limit, and still pushing forward,
        // below the limit.
        if (bVelocityOverMax && Velocity.SizeSquared() < MaxSpeed * MaxSpeed && FVector::DotProduct(Acceleration, OldVelocity) > 0.0f) {
            // For example, at 800 over a limit of 600 while still pushing forward, braking down to
            // 550 is replaced by 600 in the old direction.
            Velocity = OldVelocity.SafeNormal() * MaxSpeed;
        }
    } else if (!bZeroAcceleration) {
        // Friction sets how quickly the direction follows the input.
        const FVector AccelDir = Acceleration.SafeNormal();
        const float VelSize = Velocity.Size();
        // Moves the velocity part of the way toward the input direction while keeping its length.
        // With friction 8 and a step of 0.05 s it goes 40% of the way; any friction of 1/DeltaTime
        // or more turns it at once.
        Velocity = Velocity - (Velocity - AccelDir * VelSize) * FMath::Min(DeltaTime * Friction, 1.0f);
    }

    // Fluids damp every frame as well. For example, friction 2 over 0.05 s removes 10% of the
    // velocity.
    if (bFluid) Velocity = Velocity * (1.0f - FMath::Min(Friction * DeltaTime, 1.0f));

    // A character already over the limit, after a launch for example, keeps its current speed as
    // the cap, so acceleration can turn it but cannot add speed.
    const float NewMaxSpeed = IsExceedingMaxSpeed(MaxSpeed) ? Velocity.Size() : MaxSpeed;
    Velocity += Acceleration * DeltaTime;
    Velocity += RequestedAcceleration * DeltaTime;
    // Both accelerations are added before the final clamp, so together they never exceed the cap.
    Velocity = CharacterMovementMath::ClampToMaxSize(Velocity, NewMaxSpeed);
}

void UCharacterMovementComponent::ApplyBraking(float DeltaTime, float Friction, float BrakingDeceleration) {
    // Zero velocity, an unready component or a very short step leave the velocity untouched.
    if (Velocity.IsZero() || !IsMovementReady() || DeltaTime < CharacterMovementConstants::MinTickTime) return;
    const float FrictionFactor = FMath::Max(0.0f, Friction);
    Friction = FrictionFactor;
    BrakingDeceleration = FMath::Max(0.0f, BrakingDeceleration);
    const bool bZeroFriction = Friction == 0.0f;
    const bool bZeroBraking = BrakingDeceleration == 0.0f;
    // With neither friction nor braking, nothing slows the character.
    if (bZeroFriction && bZeroBraking) return;

    const FVector OldVel = Velocity;
    // The braking deceleration is fixed along the starting direction, so it stays constant over
    // all the sub-steps.
    const FVector RevAccel = bZeroBraking ? FVector::ZeroVector : Velocity.SafeNormal() * -BrakingDeceleration;
    float RemainingTime = DeltaTime;
    while (RemainingTime >= CharacterMovementConstants::MinTickTime) {
        // Constant deceleration integrates exactly in one step; friction needs short ones.
        const float Dt = (RemainingTime > BrakingSubStepTime && !bZeroFriction) ? FMath::Min(BrakingSubStepTime, RemainingTime * 0.5f)
                                                                                 : RemainingTime;
        RemainingTime -= Dt;
        // Friction removes a part proportional to the speed, at twice the friction value, and
        // braking removes a constant amount. For example, 600 with friction 8 and braking 2048
        // over 1/33 s gives 600 - 290.9 - 62.1 = 247.
        Velocity = Velocity + (Velocity * (-2.0f * Friction) + RevAccel) * Dt;
        // Braking never reverses the direction.
        if (FVector::DotProduct(Velocity, OldVel) <= 0.0f) {
            Velocity = FVector::ZeroVector;
            return;
        }
    }
    const float SizeSquared = Velocity.SizeSquared();
    // Speeds below sqrt(KINDA_SMALL_NUMBER) snap to rest. When braking deceleration is set,
    // anything under 10 units per second also snaps to rest, since 100 is that speed squared.
    if (SizeSquared <= KINDA_SMALL_NUMBER || (!bZeroBraking && SizeSquared <= 100.0f)) Velocity = FVector::ZeroVector;
}

// ---- Path following ----

void UCharacterMovementComponent::RequestDirectVelocity(const FVector& MoveVelocity, bool bForceMaxSpeed) {
    // A near-zero request is ignored and leaves any earlier request in place.
    if (MoveVelocity.SizeSquared() < KINDA_SMALL_NUMBER) return;
    if (IsFalling()) {
        // Steering in the air comes with air control along a path.
        return;
    }
    RequestedVelocity = MoveVelocity;
    bHasRequestedVelocity = true;
    bRequestedMoveWithMaxSpeed = bForceMaxSpeed;
    // On the ground the request is horizontal only.
    if (IsMovingOnGround()) RequestedVelocity.Z = 0.0f;
}

bool UCharacterMovementComponent::ApplyRequestedVelocity(float DeltaTime, float MaxAccel, float MaxSpeed, float Friction,
                                                         float BrakingDeceleration, FVector& OutAcceleration, float& OutRequestedSpeed) {
    // Returns false when there is no request or it is near zero; the outputs are then left as they
    // were.
    if (!bHasRequestedVelocity || RequestedVelocity.SizeSquared() < KINDA_SMALL_NUMBER) return false;
    float RequestedSpeed = RequestedVelocity.Size();
    const FVector RequestedMoveDir = RequestedVelocity / RequestedSpeed;
    // With bRequestedMoveWithMaxSpeed the requested length is ignored and the full MaxSpeed is
    // used; otherwise the request is capped at MaxSpeed.
    RequestedSpeed = bRequestedMoveWithMaxSpeed ? MaxSpeed : FMath::Min(MaxSpeed, RequestedSpeed);
    const FVector MoveVelocity = RequestedMoveDir * RequestedSpeed;
    FVector NewAcceleration = FVector::ZeroVector;
    const float CurrentSpeedSq = Velocity.SizeSquared();
    // Takes the acceleration path only when bRequestedMoveUseAcceleration is set and the current
    // speed is under 101% of the requested speed.
    if (bRequestedMoveUseAcceleration && CurrentSpeedSq < FMath::Square(RequestedSpeed * 1.01f)) {
        const float VelSize = FMath::Sqrt(CurrentSpeedSq);
        // Turns the velocity toward the request the same way CalcVelocity turns it toward the
        // input.
        Velocity = Velocity - (Velocity - RequestedMoveDir * VelSize) * FMath::Min(DeltaTime * Friction, 1.0f);
        // The acceleration that would reach the requested velocity in one step, clamped. For
        // example, (300,0,0) from rest over 0.05 s needs (6000,0,0), which clamps to the maximum
        // acceleration.
        NewAcceleration = MaxAccel < KINDA_SMALL_NUMBER ? FVector::ZeroVector : CharacterMovementMath::ClampToMaxSize((MoveVelocity - Velocity) / DeltaTime, MaxAccel);
    } else {
        // A character that must slow down does so at once.
        Velocity = MoveVelocity;
    }
    OutAcceleration = NewAcceleration;
    // CalcVelocity uses this speed as a floor for the speed limit.
    OutRequestedSpeed = RequestedSpeed;
    return true;
}

void UCharacterMovementComponent::StopActiveMovement() {
    UPawnMovementComponent::StopActiveMovement();
    // Clears the player's acceleration and any path request, so the next CalcVelocity brakes.
    Acceleration = FVector::ZeroVector;
    bHasRequestedVelocity = false;
    RequestedVelocity = FVector::ZeroVector;
}
