// UInterpToMovementComponent: moves its updated component along a polyline of control points in
// a fixed time, at constant speed along the path, once, there and back, looping or ping-ponging.
// Blocking hits stop, reverse, reset or pause the movement. Game thread only.
#pragma once

#include "Collision/HitResult.h"
#include "Components/MovementComponent.h"
#include "UObject/ScriptDelegates.h"

struct FInterpControlPoint {
    FInterpControlPoint() = default;
    FInterpControlPoint(const FVector& InPosition, bool bInPositionIsRelative)
        : PositionControlPoint(InPosition), bPositionIsRelative(bInPositionIsRelative) {}

    FVector PositionControlPoint = FVector::ZeroVector;
    // Relative to where the component was at the start of play.
    bool bPositionIsRelative = true;
    // Derived by RefreshControlPoints: the normalised path time at which this point's segment
    // starts, the segment's length and its share of the whole path.
    float StartTime = 0.0f;
    float SegmentLength = 0.0f;
    float Percentage = 0.0f;
};

// What happens at the ends of the path and on impacts (one byte, stored).
enum class EInterpToBehaviourType : uint8 {
    OneShot = 0,
    // Forwards, then backwards, then stop at the start.
    OneShot_Reverse = 1,
    // Forwards, then jump back to the start, for ever.
    Loop_Reset = 2,
    PingPong = 3,
};

// Every event carries the hit (empty when none) and the path time.
using FOnInterpToEventDelegate = TMulticastScriptDelegate<void(const FHitResult& ImpactResult, float Time)>;

class UInterpToMovementComponent : public UMovementComponent {
    DECLARE_OBJECT_CLASS(UInterpToMovementComponent, UMovementComponent)
public:
    explicit UInterpToMovementComponent(const FObjectInitializer& Initializer);

    // ---- Actor-component and movement operations ----
    // Computes the path data and puts the component on the first control point.
    void StartComponentPlay() override;
    void TickComponent(float DeltaSeconds, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) override;
    // Enters the stopped state (raising OnInterpToStop) and pushes a zero velocity.
    void StopMovementImmediately() override;
    void OnMoveImpact(const FHitResult& Hit, float TimeSlice, const FVector& MoveDelta) override;

    // ---- Interp-to operations ----
    // False when the mover must not go on (the projectile's kill-height and world-bounds rule).
    virtual bool VerifyInsideWorld();
    virtual bool NeedsSubSteps() const { return bForceSubStepping; }
    // Appends a relative point; call RefreshControlPoints(true) to use it during play.
    virtual void AppendControlPoint(const FVector& Pos) { ControlPoints.Add(FInterpControlPoint(Pos, true)); }
    // The move that brings the component to the path position of Time (0..1).
    virtual FVector PathMoveDelta(float Time) const;
    // Recomputes the derived values of the control points; nothing unless bForce.
    virtual void RefreshControlPoints(bool bForce);

    // Unbinds the component, zeroes Velocity and raises OnInterpToStop; the stopped state is the
    // caller's to set.
    void StopSimulating(const FHitResult& HitResult);
    // The projectile's sub-step rule with this component's limits.
    float SubStepLength(float RemainingTime, int32 Iterations) const;

    // ---- Record ----
    float Duration = 1.0f;  // seconds from the first to the last point
    bool bPauseOnImpact = false;
    EInterpToBehaviourType BehaviourType = EInterpToBehaviourType::OneShot;
    bool bForceSubStepping = false;
    FOnInterpToEventDelegate OnInterpToReverse;
    FOnInterpToEventDelegate OnInterpToStop;
    FOnInterpToEventDelegate OnWaitBeginDelegate;
    FOnInterpToEventDelegate OnWaitEndDelegate;
    FOnInterpToEventDelegate OnResetDelegate;
    float MaxSimulationTimeStep = 0.05f;
    int32 MaxSimulationIterations = 8;
    TArray<FInterpControlPoint> ControlPoints;

    // ---- Run-time state ----
    float CurrentTime = 0.0f;  // normalised path time
    float TimeMultiplier = 1.0f;  // 1 / Duration from the start of play
    float TravelDirection = 1.0f;  // +1 forwards, -1 backwards
    bool bPaused = false;
    bool bFinished = false;
    float PathLength = 0.0f;
    FVector StartLocation = FVector::ZeroVector;

private:
    // The event, if any, of a path time that passes an end; sets bFinished or reverses as the
    // behaviour says. OneShot ends report EndHit, reversals an empty hit.
    void RaiseEndOfPathEvents(float LookAheadTime, const FHitResult& EndHit);
    // Advances CurrentTime by DeltaTime, wrapping, mirroring or stopping at the ends.
    void AdvanceTime(float DeltaTime);
    void Raise(FOnInterpToEventDelegate& Event, const FHitResult& Hit, float Time);
    // Unbinds the component and zeroes Velocity.
    void ReleaseUpdatedComponent();
};
