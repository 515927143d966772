// The records a camera passes around: one point of view (FMinimalViewInfo), a time-stamped cache
// entry, a view target with its view, and the parameters of a blend between view targets.
// Plain values; game thread only.
#pragma once

#include "CoreTypes.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"

class AActor;
class APlayerState;

enum ECameraProjectionMode : uint8 {
    ECameraProjection_Perspective = 0,
    ECameraProjection_Orthographic = 1,
};

// One point of view: where the camera is, where it looks and how it projects.
struct FMinimalViewInfo {
    FVector Location = FVector::ZeroVector;
    FRotator Rotation;
    // Horizontal field of view, degrees.
    float FOV = 90.0f;
    float OrthoWidth = 512.0f;
    float OrthoNearClipPlane = 0.0f;
    float OrthoFarClipPlane = 2097152.0f;
    // Width / height; exactly the float 0x3faaaaab.
    float AspectRatio = 1.3333334f;
    uint32 bConstrainAspectRatio : 1 = 0;
    uint32 bUseFieldOfViewForLOD : 1 = 1;
    ECameraProjectionMode ProjectionMode = ECameraProjection_Perspective;
    float PostProcessBlendWeight = 0.0f;

    // Moves this view toward Other by Weight (0 keeps this view, 1 gives Other's): distances and
    // angles of the lens linearly, each rotation axis along the shorter way round; the two lens
    // flags become set when either view has them.
    void BlendTowardView(const FMinimalViewInfo& Other, float Weight);
    bool Equals(const FMinimalViewInfo& Other) const;
};

// A point of view and the world game time it was computed at.
struct FCameraCacheEntry {
    float TimeStamp = 0.0f;
    FMinimalViewInfo POV;
};

// How a blend from one view target to the next is weighted over its time.
enum EViewTargetBlendFunction : uint8 {
    VTBlend_Linear = 0,
    VTBlend_Cubic = 1,
    VTBlend_EaseIn = 2,
    VTBlend_EaseOut = 3,
    VTBlend_EaseInOut = 4,
};

struct FViewTargetTransitionParams {
    // Seconds; 0 or less switches at once.
    float BlendTime = 0.0f;
    EViewTargetBlendFunction BlendFunction = VTBlend_Cubic;
    // Exponent of the ease functions.
    float BlendExp = 2.0f;
    // The outgoing view stays frozen while the blend runs.
    uint32 bLockOutgoing : 1 = 0;

    // The blend weight at Alpha (0 to 1 through the blend time); 0 for an unknown function.
    float GetBlendAlpha(float Alpha) const;
};

// An actor the camera looks through, its computed view and whose player it follows.
struct FTViewTarget {
    AActor* Target = nullptr;
    FMinimalViewInfo POV;
    // The player whose pawn the camera follows (kept across the pawn being replaced); not owned.
    APlayerState* PlayerState = nullptr;

    bool Equals(const FTViewTarget& Other) const {
        return Target == Other.Target && PlayerState == Other.PlayerState && POV.Equals(Other.POV);
    }
};
