/*
 * Camera and listener helpers for the player controller: blending to a view target, locking the
 * field of view, easing the replicated view rotation and placing the audio listener.
 * SmoothReplicatedViewRotation feeds pitch, yaw and roll one at a time through SmoothViewAxis,
 * which goes the short way round the circle, snaps on large gaps and otherwise closes a share of
 * the gap scaled by frame time. GetListenerPosition uses the override set by
 * SetAudioListenerOverride until ClearAudioListenerOverride drops it, and otherwise follows the
 * player's view point.
 */
#include "Actors/PlayerController.h"

#include "Camera/PlayerCameraManager.h"
#include "Components/SceneComponent.h"
#include "Math/MathUtility.h"

#include <cmath>

namespace {

// Above this gap (degrees) the replicated view snaps instead of easing: a teleport or a cut.
constexpr float ViewRotationSnapDegrees = 22.57f;
// Fraction of the gap closed per second while easing (capped at the whole gap per frame).
constexpr float ViewRotationEaseRate = 24.0f;

// std::fmod keeps the sign of Angle, so negative input comes out in (-360, 0] and is lifted by one
// turn: -30 gives 330, 725 gives 5.
float WrapTo360(float Angle) {
    Angle = std::fmod(Angle, 360.0f);
    return Angle < 0.0f ? Angle + 360.0f : Angle;
}

// One axis of the smoothing: Target and Smoothed both in degrees, the result in [0, 360).
float SmoothViewAxis(float Smoothed, float Target, float DeltaTime) {
    // Only Target is wrapped here; Smoothed is used as stored.
    Target = WrapTo360(Target);
    // Across 0 the short way: lift the smaller angle by a turn.
    if (std::fabs(Smoothed - Target) > 180.0f) {
        // Example: Smoothed 350, Target 10 gives a gap of 340, so Target becomes 370; the gap is
        // now 20 and eases, and the result is wrapped back.
        if (Smoothed < Target) {
            Smoothed += 360.0f;
        } else {
            Target += 360.0f;
        }
    }
    // A gap of exactly 22.57 still eases; anything larger jumps in one frame.
    if (std::fabs(Smoothed - Target) > ViewRotationSnapDegrees) {
        Smoothed = Target;
    } else {
        // At 60 fps DeltaTime is about 0.0167, so 0.4 of the gap closes; from DeltaTime 1/24 s up
        // the factor caps at 1 and the axis lands on the target.
        Smoothed += (Target - Smoothed) * FMath::Min(DeltaTime * ViewRotationEaseRate, 1.0f);
    }
    return WrapTo360(Smoothed);
}

} // namespace

void APlayerController::SetViewTargetWithBlend(AActor* NewViewTarget, float BlendTime, EViewTargetBlendFunction BlendFunc,
                                               float BlendExp, bool bLockOutgoing) {
    FViewTargetTransitionParams Params;
    Params.BlendTime = BlendTime;
    Params.BlendFunction = BlendFunc;
    Params.BlendExp = BlendExp;
    Params.bLockOutgoing = bLockOutgoing;
    SetViewTarget(NewViewTarget, Params);
}

void APlayerController::FOV(float NewFOV) {
    if (PlayerCameraManager) PlayerCameraManager->LockFieldOfView(NewFOV);
}

void APlayerController::SmoothReplicatedViewRotation(APawn*, float DeltaTime) {
    // Each axis eases on its own, so one axis may snap while another eases in the same frame.
    SmoothedTargetViewRotation.Pitch = SmoothViewAxis(SmoothedTargetViewRotation.Pitch, TargetViewRotation.Pitch, DeltaTime);
    SmoothedTargetViewRotation.Yaw = SmoothViewAxis(SmoothedTargetViewRotation.Yaw, TargetViewRotation.Yaw, DeltaTime);
    SmoothedTargetViewRotation.Roll = SmoothViewAxis(SmoothedTargetViewRotation.Roll, TargetViewRotation.Roll, DeltaTime);
}

void APlayerController::SetAudioListenerOverride(USceneComponent* AttachToComponent, FVector Location, FRotator Rotation) {
    bListenerOverridden = true;
    ListenerComponent = AttachToComponent;
    ListenerLocationOffset = Location;
    ListenerRotationOffset = Rotation;
}

void APlayerController::ClearAudioListenerOverride() {
    bListenerOverridden = false;
    // The offsets are left as they were, but GetListenerPosition ignores them once the flag is
    // false.
    ListenerComponent = nullptr;
}

void APlayerController::GetListenerPosition(FVector& OutLocation, FVector& OutFrontDir, FVector& OutRightDir) const {
    FVector Location;
    FRotator Rotation;
    if (bListenerOverridden) {
        // If the attached component is gone or was never given, the offsets are taken as a world
        // location and rotation.
        if (const USceneComponent* Component = static_cast<const USceneComponent*>(ListenerComponent.Get())) {
            const FRotator ComponentRotation = Component->GetComponentRotation();
            // The location offset is turned by the component's rotation, so it moves with the
            // component.
            Location = Component->GetComponentLocation() + ComponentRotation.RotateVector(ListenerLocationOffset);
            Rotation = ComponentRotation + ListenerRotationOffset;
        } else {
            Location = ListenerLocationOffset;
            Rotation = ListenerRotationOffset;
        }
    } else {
        GetPlayerViewPoint(Location, Rotation);
    }
    OutLocation = Location;
    // Front is the rotated X axis and right the rotated Y axis.
    OutFrontDir = Rotation.RotateVector(FVector(1.0f, 0.0f, 0.0f));
    OutRightDir = Rotation.RotateVector(FVector(0.0f, 1.0f, 0.0f));
}
