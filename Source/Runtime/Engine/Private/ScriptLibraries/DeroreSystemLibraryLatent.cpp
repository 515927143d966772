// The latent natives that wait or animate a component: each stores one action per call site in
// the world's latent action manager and resumes the call site's script when it ends.
#include "ScriptLibraries/DeroreSystemLibrary.h"

#include "Components/SceneComponent.h"
#include "Engine/LatentActionManager.h"
#include "World/World.h"

#include <cmath>

namespace {

// Holds the time still to wait and what to resume. Each update subtracts that frame's delta.
class FDelayCountdownAction : public FLatentAction {
public:
    FDelayCountdownAction(float Duration, const FLatentActionInfo& Info)
        : RemainingTime(Duration), ExecutionFunction(Info.ExecutionFunction), Linkage(Info.Linkage),
          CallbackTarget(Info.CallbackTarget) {}

    void Update(FLatentUpdateResponse& Response) override {
        // With Duration 0.5 and three deltas of 0.2, the time left goes 0.3, 0.1, −0.1, and the
        // action finishes on the third update. A zero or negative duration finishes on the first
        // update.
        RemainingTime -= Response.DeltaTime;
        // A NaN duration finishes too rather than waiting forever.
        Response.FinishIf(!(RemainingTime > 0.0f), ExecutionFunction, Linkage, CallbackTarget);
    }

    // Kept public so StartCountdown can reset it when retriggered.
    float RemainingTime;
    FName ExecutionFunction;
    int32 Linkage;
    FWeakObjectPtr CallbackTarget;
};

// Turns a rotator difference into the shortest turn per axis: (-180, 180].
float ShortestTurnDegrees(float Delta) {
    // Examples: 270 becomes −90; −270 becomes 90 after adding 360; both 180 and −180 end up as
    // 180.
    float Wrapped = std::fmod(Delta, 360.0f);
    if (Wrapped < 0.0f) Wrapped += 360.0f;
    if (Wrapped > 180.0f) Wrapped -= 360.0f;
    return Wrapped;
}

// Its start, end and flag fields are filled in by MoveComponentTo after construction and changed
// again by later calls at the same call site.
class FComponentMoveAction : public FLatentAction {
public:
    FComponentMoveAction(float Duration, const FLatentActionInfo& Info, USceneComponent* InComponent, bool bInEaseOut, bool bInEaseIn)
        : MoveTime(Duration), ExecutionFunction(Info.ExecutionFunction), Linkage(Info.Linkage), CallbackTarget(Info.CallbackTarget),
          Component(InComponent), bEaseIn(bInEaseIn), bEaseOut(bInEaseOut) {}

    float EasedAlpha() const {
        // Called only while the move is incomplete, so MoveTime exceeds ElapsedTime here and the
        // ratio stays below 1.
        const float Alpha = ElapsedTime / MoveTime;
        if (bEaseIn && bEaseOut) {
            // With both easings, 0.25 maps to 0.125 and 0.75 to 0.875, meeting at 0.5.
            if (Alpha < 0.5f) return std::pow(2.0f * Alpha, 2.0f) * 0.5f;
            return 1.0f - std::pow(2.0f * (1.0f - Alpha), 2.0f) * 0.5f;
        }
        if (bEaseIn) return std::pow(Alpha, 2.0f);
        // Ease-out alone takes the square root: 0.25 maps to 0.5. Ease-in alone squares it: 0.25
        // maps to 0.0625.
        if (bEaseOut) return std::pow(Alpha, 0.5f);
        return Alpha;
    }

    void Update(FLatentUpdateResponse& Response) override {
        ElapsedTime += Response.DeltaTime;
        // Once time is up, the exact end values are written rather than an interpolated point.
        const bool bComplete = MoveTime <= ElapsedTime;
        // The component is held weakly. If it is gone, nothing moves, but the action still
        // finishes when its time is up.
        USceneComponent* Moved = static_cast<USceneComponent*>(Component.Get());
        if (Moved && bMoving) {
            const float Alpha = bComplete ? 1.0f : EasedAlpha();
            // Location and rotation are written separately, location first; each write keeps
            // the other half as the component has it at that moment.
            if (bMoveLocation) {
                const FVector NewLocation = bComplete ? EndLocation : StartLocation + (EndLocation - StartLocation) * Alpha;
                Moved->SetRelativeLocationAndRotation(NewLocation, Moved->GetRelativeRotationQuat());
            }
            if (bMoveRotation) {
                FRotator NewRotation = EndRotation;
                if (!bComplete) {
                    // Each axis turns the short way. From yaw 170 to −170 the difference −340
                    // becomes 20, so halfway through the yaw is 180.
                    NewRotation.Pitch = StartRotation.Pitch + ShortestTurnDegrees(EndRotation.Pitch - StartRotation.Pitch) * Alpha;
                    NewRotation.Yaw = StartRotation.Yaw + ShortestTurnDegrees(EndRotation.Yaw - StartRotation.Yaw) * Alpha;
                    NewRotation.Roll = StartRotation.Roll + ShortestTurnDegrees(EndRotation.Roll - StartRotation.Roll) * Alpha;
                }
                Moved->SetRelativeLocationAndRotation(Moved->RelativeLocation, NewRotation.Quaternion());
            }
        }
        // After Stop clears bMoving, the next update finishes and resumes the script without
        // moving further.
        Response.FinishIf(bComplete || !bMoving, ExecutionFunction, Linkage, CallbackTarget);
    }

    float MoveTime;
    float ElapsedTime = 0.0f;
    bool bMoving = true;
    FName ExecutionFunction;
    int32 Linkage;
    FWeakObjectPtr CallbackTarget;
    FWeakObjectPtr Component;
    // Neither move flag is changed by MoveComponentTo, so both location and rotation are always
    // interpolated.
    bool bMoveRotation = true;
    FRotator StartRotation;
    FRotator EndRotation;
    bool bMoveLocation = true;
    FVector StartLocation;
    FVector EndLocation;
    bool bEaseIn;
    bool bEaseOut;
};

// One countdown exists per pair of callback target and call-site UUID. Without a world, nothing is
// scheduled.
void StartCountdown(UObject* WorldContextObject, float Duration, const FLatentActionInfo& LatentInfo, bool bRetrigger) {
    UWorld* World = UDeroreSystemLibrary::WorldOfContext(WorldContextObject);
    if (!World) return;
    FLatentActionManager& Manager = World->GetLatentActionManager();
    // Only countdowns are stored under a delay's call site, so the cast is safe.
    if (auto* Running = static_cast<FDelayCountdownAction*>(Manager.FindAction(LatentInfo.CallbackTarget, LatentInfo.UUID))) {
        // While a countdown runs, a repeated Delay is ignored, and a RetriggerableDelay restarts
        // the full Duration.
        if (bRetrigger) Running->RemainingTime = Duration;
        return;
    }
    Manager.AddAction(LatentInfo.CallbackTarget, LatentInfo.UUID, new FDelayCountdownAction(Duration, LatentInfo));
}

} // namespace

void UDeroreSystemLibrary::Delay(UObject* WorldContextObject, float Duration, FLatentActionInfo LatentInfo) {
    StartCountdown(WorldContextObject, Duration, LatentInfo, false);
}

void UDeroreSystemLibrary::RetriggerableDelay(UObject* WorldContextObject, float Duration, FLatentActionInfo LatentInfo) {
    StartCountdown(WorldContextObject, Duration, LatentInfo, true);
}

void UDeroreSystemLibrary::MoveComponentTo(USceneComponent* Component, FVector TargetRelativeLocation, FRotator TargetRelativeRotation,
                                           bool bEaseOut, bool bEaseIn, float OverTime, EMoveComponentAction MoveAction,
                                           FLatentActionInfo LatentInfo) {
    UWorld* World = Component ? Component->GetWorld() : nullptr;
    if (!World) return;
    // The move starts from the component's relative pose at the moment of each call.
    const FVector CurrentLocation = Component->RelativeLocation;
    const FRotator CurrentRotation = Component->RelativeRotation;
    FLatentActionManager& Manager = World->GetLatentActionManager();
    // Found under the same key as the call site; the cast assumes that call site holds only move
    // actions.
    auto* Action = static_cast<FComponentMoveAction*>(Manager.FindAction(LatentInfo.CallbackTarget, LatentInfo.UUID));
    if (!Action) {
        // With no running action, Stop and Return do nothing.
        if (MoveAction != EMoveComponentAction::Move) return;
        Action = new FComponentMoveAction(OverTime, LatentInfo, Component, bEaseOut, bEaseIn);
        Action->StartLocation = CurrentLocation;
        Action->StartRotation = CurrentRotation;
        Action->EndLocation = TargetRelativeLocation;
        Action->EndRotation = TargetRelativeRotation;
        Manager.AddAction(LatentInfo.CallbackTarget, LatentInfo.UUID, Action);
        return;
    }
    switch (MoveAction) {
    case EMoveComponentAction::Move:
        // A Move during a running move restarts from the current pose toward the new target over
        // OverTime. The ease flags stay those of the first call.
        Action->MoveTime = OverTime;
        Action->ElapsedTime = 0.0f;
        Action->EndLocation = TargetRelativeLocation;
        Action->EndRotation = TargetRelativeRotation;
        Action->StartLocation = CurrentLocation;
        Action->StartRotation = CurrentRotation;
        break;
    case EMoveComponentAction::Stop: Action->bMoving = false; break;
    case EMoveComponentAction::Return:
        // Going back takes as long as the way out took so far.
        Action->MoveTime = Action->ElapsedTime;
        Action->ElapsedTime = 0.0f;
        Action->EndLocation = Action->StartLocation;
        Action->EndRotation = Action->StartRotation;
        Action->StartLocation = CurrentLocation;
        Action->StartRotation = CurrentRotation;
        break;
    default: break;
    }
}
