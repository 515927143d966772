// Transform arithmetic of the scene component: composing a relative transform under a parent
// part by part, and the tolerant comparisons that decide whether a transform changed.
#pragma once

#include "Math/Rotator.h"
#include "Math/Transform.h"

#include "Collision/HitResult.h"

namespace SceneComponentMath {

// A quaternion too short to normalise becomes the identity.
inline FQuat NormalizedOrIdentity(const FQuat& Q) {
    const float SizeSquared = Q.SizeSquared();
    if (SizeSquared < SMALL_NUMBER) return FQuat::Identity;
    return Q * (1.0f / FMath::Sqrt(SizeSquared));
}

// q and -q are one rotation.
inline bool RotationsEqual(const FQuat& A, const FQuat& B, float Tolerance) {
    return (FMath::Abs(A.X - B.X) <= Tolerance && FMath::Abs(A.Y - B.Y) <= Tolerance && FMath::Abs(A.Z - B.Z) <= Tolerance &&
            FMath::Abs(A.W - B.W) <= Tolerance) ||
           (FMath::Abs(A.X + B.X) <= Tolerance && FMath::Abs(A.Y + B.Y) <= Tolerance && FMath::Abs(A.Z + B.Z) <= Tolerance &&
            FMath::Abs(A.W + B.W) <= Tolerance);
}

// Lanes X, Y, Z of V (W cleared).
inline VectorRegister VectorXYZ(VectorRegister V) {
    return VectorBitwiseAnd(V, MakeVectorRegisterBits(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0u));
}

// Every lane of |A - B| (or, for the sum, |A + B|) within Tolerance.
inline bool AllLanesWithin(VectorRegister Difference, VectorRegister Tolerance) {
    return _mm_movemask_ps(VectorCompareGT(VectorAbs(Difference), Tolerance)) == 0;
}

// Rotation and translation within Tolerance per component (q and -q alike), scale within
// Tolerance squared in squared distance. Run on the transform's registers: this test decides,
// for every component a move reaches, whether anything downstream is told.
inline bool TransformsEqual(const FTransform& A, const FTransform& B, float Tolerance) {
    const VectorRegister Tol = VectorSetFloat1(Tolerance);
    if (!AllLanesWithin(VectorSubtract(A.Rotation, B.Rotation), Tol) && !AllLanesWithin(VectorAdd(A.Rotation, B.Rotation), Tol)) {
        return false;
    }
    if (!AllLanesWithin(VectorSubtract(A.Translation, B.Translation), Tol)) return false;
    const FVector ScaleDelta = A.GetScale3D() - B.GetScale3D();
    return ScaleDelta.X * ScaleDelta.X + ScaleDelta.Y * ScaleDelta.Y + ScaleDelta.Z * ScaleDelta.Z <= Tolerance * Tolerance;
}

// V (W lane 0) rotated by the unit quaternion Q: V + W·T + Q×T with T = 2·(Q×V), the order of
// FQuat::RotateVector.
inline VectorRegister VectorRotate(VectorRegister Q, VectorRegister V) {
    const VectorRegister Axis = VectorXYZ(Q);
    const auto Cross = [](VectorRegister A, VectorRegister B) {
        return VectorSubtract(VectorMultiply(VectorSwizzle(A, 1, 2, 0, 3), VectorSwizzle(B, 2, 0, 1, 3)),
                              VectorMultiply(VectorSwizzle(A, 2, 0, 1, 3), VectorSwizzle(B, 1, 2, 0, 3)));
    };
    const VectorRegister T = VectorMultiply(Cross(Axis, V), VectorSetFloat1(2.0f));
    return VectorAdd(VectorAdd(V, VectorMultiply(T, VectorReplicate(Q, 3))), Cross(Axis, T));
}

// Each part under the parent unless that part is absolute: the parent's rotation before the
// relative one, the relative translation scaled, rotated and moved by the parent, scales
// multiplied component by component.
inline FTransform ComposeUnderParent(const FTransform& Relative, const FTransform& Parent, bool bAbsoluteLocation,
                                     bool bAbsoluteRotation, bool bAbsoluteScale) {
    FTransform Result;
    Result.Rotation = bAbsoluteRotation ? Relative.Rotation : VectorQuaternionMultiply(Parent.Rotation, Relative.Rotation);
    Result.Translation = bAbsoluteLocation ? Relative.Translation
                                           : VectorAdd(VectorRotate(Parent.Rotation, VectorMultiply(Parent.Scale3D, Relative.Translation)),
                                                       Parent.Translation);
    Result.Scale3D = bAbsoluteScale ? Relative.Scale3D : VectorMultiply(Relative.Scale3D, Parent.Scale3D);
    return Result;
}

// World location into the space of a parent transform: translation removed, inverse rotation
// applied, divided by the scale.
inline FVector WorldToParentSpace(const FVector& Location, const FTransform& Parent) {
    return Parent.GetRotation().Inverse().RotateVector(Location - Parent.GetTranslation()) / Parent.GetScale3D();
}

// Per component: 1/s when s is not 0, else 0.
inline FVector SafeScaleReciprocal(const FVector& Scale) {
    return FVector(Scale.X != 0.0f ? 1.0f / Scale.X : 0.0f, Scale.Y != 0.0f ? 1.0f / Scale.Y : 0.0f,
                   Scale.Z != 0.0f ? 1.0f / Scale.Z : 0.0f);
}

// Difference reduced modulo 360 into -180 .. 180, equal at magnitude 1e-4 or less.
inline bool RotatorsEqual(const FRotator& A, const FRotator& B) {
    return FMath::Abs(FRotator::NormalizeAxis(A.Pitch - B.Pitch)) <= KINDA_SMALL_NUMBER &&
           FMath::Abs(FRotator::NormalizeAxis(A.Yaw - B.Yaw)) <= KINDA_SMALL_NUMBER &&
           FMath::Abs(FRotator::NormalizeAxis(A.Roll - B.Roll)) <= KINDA_SMALL_NUMBER;
}

inline bool IsFiniteVector(const FVector& V) {
    return FMath::IsFinite(V.X) && FMath::IsFinite(V.Y) && FMath::IsFinite(V.Z);
}

// An empty hit: everything zero, time 1.
inline void ResetHit(FHitResult* Hit) {
    if (Hit) {
        *Hit = FHitResult();
        Hit->Time = 1.0f;
    }
}

} // namespace SceneComponentMath
