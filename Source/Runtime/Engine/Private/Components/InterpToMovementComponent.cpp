// Movement along control points: the path data, the position for a path time, and the tick that
// steps towards it, handling the ends of the path and blocking hits by behaviour.
#include "Components/InterpToMovementComponent.h"

#include "MoverRules.h"

#include "Actors/Actor.h"
#include "Components/PrimitiveComponent.h"
#include "Components/SceneComponent.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"

// Exposes five members to reflection under their own names; ControlPoints, BehaviourType and the
// running state (CurrentTime, TravelDirection, bPaused, bFinished) are not listed in this block.
IMPLEMENT_OBJECT_CLASS(UInterpToMovementComponent, u"/Script/Engine", CLF_None) {
    using U = UInterpToMovementComponent;
    Builder.Property(u"Duration", &U::Duration);
    Builder.Property(u"bPauseOnImpact", &U::bPauseOnImpact);
    Builder.Property(u"bForceSubStepping", &U::bForceSubStepping);
    Builder.Property(u"MaxSimulationTimeStep", &U::MaxSimulationTimeStep);
    Builder.Property(u"MaxSimulationIterations", &U::MaxSimulationIterations);
}

namespace InterpToMovementDetail {

// Re-simulating the rest of a step after an impact is allowed this often per tick.
constexpr int32 MaxResimulatedImpacts = 2;

// The parameter block of every event, laid out as the signature lists the arguments.
struct FInterpToEventParams {
    // Handlers receive only the address of this block, so field order and types have to follow the
    // event signature; reordering or inserting a field shifts what every bound handler reads.
    FHitResult ImpactResult;
    float Time;
};

} // namespace InterpToMovementDetail

using namespace InterpToMovementDetail;
using MoverRules::FScopedExtraMoveFlags;
using MoverRules::MinTickTime;

// With bUpdateOnlyIfRendered off, CanSkipMovementUpdate skips a tick only for a missing or
// non-movable updated component, so the path keeps running while nothing is on screen.
UInterpToMovementComponent::UInterpToMovementComponent(const FObjectInitializer& Initializer) : UMovementComponent(Initializer) {
    bUpdateOnlyIfRendered = false;
    bWantsStartUp = true;
    bWantsBeginPlay = true;
}

// The parameter block lives on this stack frame only for the call, and every binding of Event
// receives the same address.
void UInterpToMovementComponent::Raise(FOnInterpToEventDelegate& Event, const FHitResult& Hit, float Time) {
    FInterpToEventParams Params{Hit, Time};
    Event.InvokeAll(&Params);
}

// ---- The path ----

void UInterpToMovementComponent::RefreshControlPoints(bool bForce) {
    // Non-forced calls do nothing. Relative points are measured from the updated component's
    // location at call time, unrotated.
    if (!bForce || UpdatedComponent == nullptr) return;
    const FVector Base = UpdatedComponent->GetComponentLocation();
    auto PositionOf = [&](const FInterpControlPoint& Point) {
        return Point.bPositionIsRelative ? Point.PositionControlPoint + Base : Point.PositionControlPoint;
    };

    PathLength = 0.0f;
    // Each point except the last gets the distance to its successor; the last point's
    // SegmentLength is never written here. Example: points at (0,0,0), (100,0,0), (100,300,0) give
    // lengths 100 and 300 and a PathLength of 400.
    for (int32 Index = 0; Index + 1 < ControlPoints.Num(); ++Index) {
        ControlPoints[Index].SegmentLength = FVector::Dist(PositionOf(ControlPoints[Index]), PositionOf(ControlPoints[Index + 1]));
        PathLength += ControlPoints[Index].SegmentLength;
    }
    // A path of no length has no shares to give; every point then starts at time 0 and the
    // component stays on the first point rather than taking 0/0 positions.
    float RunningTime = 0.0f;
    // StartTime is the running sum of the earlier shares, so path time runs from 0 to 1 across the
    // points. Continuing the example, shares 0.25 and 0.75 give start times 0, 0.25 and 1.0; the
    // last point's share comes from whatever SegmentLength it already held.
    for (FInterpControlPoint& Point : ControlPoints) {
        Point.StartTime = RunningTime;
        Point.Percentage = PathLength > 0.0f ? Point.SegmentLength / PathLength : 0.0f;
        RunningTime += Point.Percentage;
    }
}

// Returns the offset from the component's current location to the path point for Time, ready to
// pass as a move delta. The segment is the first point whose cumulative share exceeds Time; for
// Time at or past 1, or when no sum exceeds it, the last point is both ends. Example: shares 0.25,
// 0.75, 0 and Time 0.5 give segment 1 and Alpha (0.5 - 0.25) / 0.75 = 1/3.
FVector UInterpToMovementComponent::PathMoveDelta(float Time) const {
    if (UpdatedComponent == nullptr || ControlPoints.Num() == 0) return FVector::ZeroVector;
    const int32 LastIndex = ControlPoints.Num() - 1;
    int32 Segment = LastIndex;
    if (Time < 1.0f) {
        float RunningShare = 0.0f;
        for (int32 Index = 0; Index < ControlPoints.Num(); ++Index) {
            RunningShare += ControlPoints[Index].Percentage;
            if (RunningShare > Time) {
                Segment = Index;
                break;
            }
        }
    }

    const FQuat Rotation = UpdatedComponent->GetComponentQuat();
    auto LocationOf = [&](const FInterpControlPoint& Point) {
        // Point offsets are turned by the component's current rotation, so rotating the component
        // swings the whole path; relative points hang off the StartLocation captured in
        // StartComponentPlay.
        const FVector Rotated = Rotation.RotateVector(Point.PositionControlPoint);
        return Point.bPositionIsRelative ? Rotated + StartLocation : Rotated;
    };
    const FInterpControlPoint& From = ControlPoints[Segment];
    const FInterpControlPoint& To = ControlPoints[FMath::Min(Segment + 1, LastIndex)];
    // A zero-share segment gives Alpha 0 instead of dividing by zero, leaving the target on From.
    const float Alpha = From.Percentage != 0.0f ? (Time - From.StartTime) / From.Percentage : 0.0f;
    const FVector FromLocation = LocationOf(From);
    const FVector Target = FromLocation + (LocationOf(To) - FromLocation) * Alpha;
    return Target - UpdatedComponent->GetComponentLocation();
}

// ---- Life cycle ----

void UInterpToMovementComponent::StartComponentPlay() {
    UMovementComponent::StartComponentPlay();
    if (UpdatedComponent == nullptr) return;
    // StartLocation is read before the snap below, so relative points stay anchored to where the
    // component was placed.
    StartLocation = UpdatedComponent->GetComponentLocation();
    // Example: a Duration of 4 seconds gives a TimeMultiplier of 0.25 path units per second.
    TimeMultiplier = 1.0f / Duration;
    if (ControlPoints.Num() == 0) return;
    RefreshControlPoints(true);
    // The unswept move puts the component on the time-0 point whatever lies in between.
    UpdatedComponent->MoveComponent(PathMoveDelta(0.0f), UpdatedComponent->GetComponentQuat(), false, nullptr, MOVECOMP_NoFlags);
}

float UInterpToMovementComponent::SubStepLength(float RemainingTime, int32 Iterations) const {
    return MoverRules::SubStepLength(RemainingTime, Iterations, MaxSimulationTimeStep, MaxSimulationIterations);
}

void UInterpToMovementComponent::TickComponent(float DeltaSeconds, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) {
    UMovementComponent::TickComponent(DeltaSeconds, TickType, ThisTickFunction);
    if (UpdatedComponent == nullptr || CanSkipMovementUpdate(DeltaSeconds)) return;
    AActor* const ActorOwner = UpdatedComponent->GetOwner();
    if (ActorOwner == nullptr || !VerifyInsideWorld() || UpdatedComponent->IsSimulatingPhysics() || bFinished ||
        ActorOwner->IsPendingKill() || ControlPoints.Num() == 0)
        return;

    FHitResult Hit;
    float RemainingTime = DeltaSeconds;
    int32 Iterations = 0;
    int32 Impacts = 0;
    // Each pass takes one slice of the tick; the loop ends when too little time is left, the
    // iteration cap is reached, or the owner or updated component is gone.
    while (RemainingTime >= MinTickTime && Iterations < MaxSimulationIterations && !ActorOwner->IsPendingKill() &&
           UpdatedComponent != nullptr) {
        ++Iterations;
        // Without sub-stepping, a single slice takes all the remaining time.
        const float TimeTick = NeedsSubSteps() ? SubStepLength(RemainingTime, Iterations) : RemainingTime;
        RemainingTime -= TimeTick;

        // Every sub-step aims at where the whole tick ends; the path position is not sub-stepped.
        const float TargetTime = FMath::Clamp(CurrentTime + DeltaSeconds * TimeMultiplier * TravelDirection, 0.0f, 1.0f);
        // Example: CurrentTime 0.9, DeltaSeconds 0.5, TimeMultiplier 0.25 and direction +1 aim at
        // 1.025, clamped to 1.0.
        const FVector MoveDelta = PathMoveDelta(TargetTime);
        const FQuat Rotation = UpdatedComponent->GetComponentQuat();
        // Pause-on-impact and OneShot movers do a single plain sweep with
        // KeepInitialBlockingOverlaps tied to MoveFlags for this scope; other behaviours go
        // through MoveUpdatedComponentSafely, which may push out of a starting penetration and
        // sweep again.
        if (bPauseOnImpact || BehaviourType == EInterpToBehaviourType::OneShot) {
            FScopedExtraMoveFlags KeepOverlaps(MoveFlags, EMoveOption::KeepInitialBlockingOverlaps);
            MoveUpdatedComponent(MoveDelta, Rotation, true, &Hit);
        } else {
            MoveUpdatedComponentSafely(MoveDelta, Rotation, true, Hit);
        }
        // Handlers run during the move can destroy the owner or release the component; returning
        // then skips AdvanceTime and the velocity sync.
        if (ActorOwner->IsPendingKill() || UpdatedComponent == nullptr) return;

        if (Hit.bBlockingHit) {
            if (!VerifyInsideWorld() || ActorOwner->IsPendingKill()) break;
            OnMoveImpact(Hit, TimeTick, MoveDelta);
            // An impact that stopped the movement leaves it stopped: the time update below would
            // clear bFinished again.
            if (ActorOwner->IsPendingKill() || UpdatedComponent == nullptr) return;
            ++Impacts;
            // Unused is the slice time the sweep did not cover. Example: Hit.Time 0.4 on a 0.1 s
            // slice returns 0.06 s to RemainingTime and refunds the iteration; from the third
            // impact in one tick (MaxResimulatedImpacts is 2) the lost time is dropped.
            const float Unused = (1.0f - Hit.Time) * TimeTick;
            if (Impacts <= MaxResimulatedImpacts && Unused >= MinTickTime) {
                RemainingTime += Unused;
                --Iterations;
            }
        } else if (bPaused) {
            Raise(OnWaitEndDelegate, Hit, TargetTime);
            bPaused = false;
        } else {
            bFinished = false;
            // The look-ahead uses only this slice's time; returning when the events finish the
            // movement keeps bFinished set, since AdvanceTime starts by clearing it.
            RaiseEndOfPathEvents(CurrentTime + TimeTick * TimeMultiplier * TravelDirection, Hit);
            if (bFinished) return;
        }
    }

    // A paused mover keeps CurrentTime, so it resumes from the same path position. Time advances
    // once per tick by the whole DeltaSeconds, not per slice.
    if (!bPaused) AdvanceTime(DeltaSeconds);
    SyncComponentVelocity();
}

void UInterpToMovementComponent::RaiseEndOfPathEvents(float LookAheadTime, const FHitResult& EndHit) {
    // Only reports the ends: it raises events, flips TravelDirection for reversals and sets
    // bFinished for stops, leaving CurrentTime to AdvanceTime. Reversal events carry an empty hit
    // result, and OneShot and Loop_Reset do nothing below 0.
    if (LookAheadTime >= 1.0f) {
        switch (BehaviourType) {
        case EInterpToBehaviourType::OneShot:
            bFinished = true;
            Raise(OnInterpToStop, EndHit, 1.0f);
            break;
        case EInterpToBehaviourType::Loop_Reset:
            Raise(OnResetDelegate, EndHit, 0.0f);
            break;
        case EInterpToBehaviourType::OneShot_Reverse:
        case EInterpToBehaviourType::PingPong:
            Raise(OnInterpToReverse, FHitResult(), LookAheadTime);
            TravelDirection = -TravelDirection;
            break;
        }
    } else if (LookAheadTime < 0.0f) {
        if (BehaviourType == EInterpToBehaviourType::OneShot_Reverse) {
            bFinished = true;
            Raise(OnInterpToStop, EndHit, 0.0f);
        } else if (BehaviourType == EInterpToBehaviourType::PingPong) {
            Raise(OnInterpToReverse, FHitResult(), LookAheadTime);
            TravelDirection = -TravelDirection;
        }
    }
}

void UInterpToMovementComponent::AdvanceTime(float DeltaTime) {
    bFinished = false;
    // Example with TimeMultiplier 0.25 and a 1 s step from 0.9: PingPong and OneShot_Reverse
    // reflect 1.15 to 0.85 and turn back; OneShot clamps to 1 and finishes; Loop_Reset drops the
    // overshoot and restarts at 0, not 0.15. Going back, PingPong reflects -0.1 to 0.1, while
    // OneShot_Reverse stops at 0.
    float NewTime = CurrentTime + DeltaTime * TimeMultiplier * TravelDirection;
    if (NewTime >= 1.0f) {
        switch (BehaviourType) {
        case EInterpToBehaviourType::OneShot:
            NewTime = 1.0f;
            bFinished = true;
            break;
        case EInterpToBehaviourType::Loop_Reset:
            NewTime = 0.0f;
            break;
        case EInterpToBehaviourType::OneShot_Reverse:
        case EInterpToBehaviourType::PingPong:
            TravelDirection = -TravelDirection;
            NewTime = 1.0f - (NewTime - 1.0f);
            break;
        }
    } else if (NewTime < 0.0f) {
        if (BehaviourType == EInterpToBehaviourType::OneShot_Reverse) {
            NewTime = 0.0f;
            bFinished = true;
        } else if (BehaviourType == EInterpToBehaviourType::PingPong) {
            TravelDirection = -TravelDirection;
            NewTime = -NewTime;
        }
    }
    CurrentTime = NewTime;
}

// ---- Impacts, stopping and world limits ----

void UInterpToMovementComponent::OnMoveImpact(const FHitResult& Hit, float TimeSlice, const FVector& MoveDelta) {
    // With bPauseOnImpact every blocking hit only pauses, whatever the behaviour, and OnWaitBegin
    // is raised once per pause.
    if (bPauseOnImpact) {
        if (!bPaused) {
            Raise(OnWaitBeginDelegate, Hit, TimeSlice);
            bPaused = true;
        }
        return;
    }
    switch (BehaviourType) {
    case EInterpToBehaviourType::OneShot:
    case EInterpToBehaviourType::OneShot_Reverse:
        Raise(OnInterpToStop, Hit, TimeSlice);
        // OneShot_Reverse reports a stop on every impact but is only released when travelling
        // back; on the way out it keeps going.
        if (BehaviourType == EInterpToBehaviourType::OneShot || TravelDirection < 0.0f) {
            // One stop, one event: the stop was just reported, so the component is let go of
            // without StopSimulating's second report.
            bFinished = true;
            ReleaseUpdatedComponent();
        }
        break;
    case EInterpToBehaviourType::Loop_Reset:
        // Only the path time resets here; the next tick's PathMoveDelta aims at the start point.
        CurrentTime = 0.0f;
        Raise(OnResetDelegate, Hit, 0.0f);
        break;
    case EInterpToBehaviourType::PingPong:
        Raise(OnInterpToReverse, Hit, TimeSlice);
        TravelDirection = -TravelDirection;
        break;
    }
}

// Unlike the base version, this also marks the movement finished, so TickComponent stops moving
// it, and reports the current path time.
void UInterpToMovementComponent::StopMovementImmediately() {
    bFinished = true;
    Raise(OnInterpToStop, FHitResult(), CurrentTime);
    Velocity = FVector::ZeroVector;
    SyncComponentVelocity();
}

void UInterpToMovementComponent::ReleaseUpdatedComponent() {
    // SetUpdatedComponent(nullptr) also drops the volume binding and tick prerequisite and, with
    // bAutoUpdateTickRegistration, turns this component's tick off.
    SetUpdatedComponent(nullptr);
    Velocity = FVector::ZeroVector;
}

void UInterpToMovementComponent::StopSimulating(const FHitResult& HitResult) {
    // The component is released before the event, so handlers already see no updated component.
    ReleaseUpdatedComponent();
    Raise(OnInterpToStop, HitResult, CurrentTime);
}

bool UInterpToMovementComponent::VerifyInsideWorld() {
    const MoverRules::EResult Result = MoverRules::CheckWorldLimits(UpdatedComponent);
    // Only OutsideWorldBounds stops the simulation; any result other than Inside makes callers
    // skip or break off the move.
    if (Result == MoverRules::EResult::OutsideWorldBounds) StopSimulating(FHitResult());
    return Result == MoverRules::EResult::Inside;
}
