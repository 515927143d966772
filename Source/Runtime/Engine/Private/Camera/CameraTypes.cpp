/*
 * Moves one camera view part of the way toward another, compares two views field by field, and
 * turns a linear blend progress into an eased weight. GetBlendAlpha supplies the weight that
 * BlendTowardView is given during a view-target transition.
 */
#include "Camera/CameraTypes.h"

#include "Math/MathUtility.h"

void FMinimalViewInfo::BlendTowardView(const FMinimalViewInfo& Other, float Weight) {
    // Weight 0 leaves this view as it is and 1 reaches Other; for example, X going from 0 toward
    // 100 with Weight 0.25 becomes 25. Nothing clamps Weight, so values outside 0..1 overshoot.
    Location += (Other.Location - Location) * Weight;
    // Each axis turns the shorter way round: 170 to -170 passes through 180, not 0.
    const FRotator Delta(FRotator::NormalizeAxis(Other.Rotation.Pitch - Rotation.Pitch),
                         FRotator::NormalizeAxis(Other.Rotation.Yaw - Rotation.Yaw),
                         FRotator::NormalizeAxis(Other.Rotation.Roll - Rotation.Roll));
    Rotation = Rotation + Delta * Weight;
    FOV += (Other.FOV - FOV) * Weight;
    OrthoWidth += (Other.OrthoWidth - OrthoWidth) * Weight;
    OrthoNearClipPlane += (Other.OrthoNearClipPlane - OrthoNearClipPlane) * Weight;
    OrthoFarClipPlane += (Other.OrthoFarClipPlane - OrthoFarClipPlane) * Weight;
    AspectRatio += (Other.AspectRatio - AspectRatio) * Weight;
    // Flags cannot be blended, so each flag ends up true if either view has it set.
    bConstrainAspectRatio = bConstrainAspectRatio | Other.bConstrainAspectRatio;
    bUseFieldOfViewForLOD = bUseFieldOfViewForLOD | Other.bUseFieldOfViewForLOD;
}

bool FMinimalViewInfo::Equals(const FMinimalViewInfo& Other) const {
    // Every field is compared exactly, with no tolerance, so views that differ by any rounding
    // count as different.
    return Location.X == Other.Location.X && Location.Y == Other.Location.Y && Location.Z == Other.Location.Z &&
           Rotation == Other.Rotation && FOV == Other.FOV && OrthoWidth == Other.OrthoWidth &&
           OrthoNearClipPlane == Other.OrthoNearClipPlane && OrthoFarClipPlane == Other.OrthoFarClipPlane &&
           AspectRatio == Other.AspectRatio && bConstrainAspectRatio == Other.bConstrainAspectRatio &&
           bUseFieldOfViewForLOD == Other.bUseFieldOfViewForLOD && ProjectionMode == Other.ProjectionMode &&
           PostProcessBlendWeight == Other.PostProcessBlendWeight;
}

float FViewTargetTransitionParams::GetBlendAlpha(float Alpha) const {
    switch (BlendFunction) {
    case VTBlend_Linear:
        return Alpha;
    case VTBlend_Cubic:
        // Hermite from 0 to 1 with flat ends.
        return Alpha * Alpha * (3.0f - 2.0f * Alpha);
    case VTBlend_EaseIn:
        // With BlendExp 2, an Alpha of 0.5 gives 0.25, which starts slowly. EaseOut uses the
        // reciprocal exponent, so the same input gives about 0.707.
        return FMath::Pow(Alpha, BlendExp);
    case VTBlend_EaseOut:
        return FMath::Pow(Alpha, 1.0f / BlendExp);
    case VTBlend_EaseInOut:
        // The two halves meet at 0.5 when Alpha is 0.5; with BlendExp 2, an Alpha of 0.25 gives
        // 0.5 * 0.5^2 = 0.125.
        return Alpha < 0.5f ? 0.5f * FMath::Pow(2.0f * Alpha, BlendExp)
                            : 1.0f - 0.5f * FMath::Pow(2.0f * (1.0f - Alpha), BlendExp);
    }
    // A blend function not listed gives weight 0, so the view stays at its starting point.
    return 0.0f;
}
