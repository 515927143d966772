// FTransform: rotation, translation and non-uniform scale, stored as three aligned four-float
// registers so that composing, relating and decomposing run four lanes at a time: Rotation
// (quaternion X, Y, Z, W), Translation (X, Y, Z, 0) and Scale3D (X, Y, Z, 0), in that order,
// 48 bytes. A point is scaled, then rotated, then translated. The fourth lanes of Translation
// and Scale3D are kept at 0. A plain value type with public fields.
#pragma once

#include "CoreTypes.h"
#include "Math/Quat.h"
#include "Math/Vector.h"
#include "Math/VectorRegister.h"

struct FMatrix;

struct alignas(16) FTransform {
    VectorRegister Rotation;
    VectorRegister Translation;
    VectorRegister Scale3D;

    // Rotation (0, 0, 0, 1), Translation (0, 0, 0), Scale3D (1, 1, 1).
    static const FTransform Identity;

    // The identity transform (constant-initialised, so usable from static initialisers).
    constexpr FTransform() : Rotation{0.0f, 0.0f, 0.0f, 1.0f}, Translation{0.0f, 0.0f, 0.0f, 0.0f}, Scale3D{1.0f, 1.0f, 1.0f, 0.0f} {}
    FTransform(const FQuat& InRotation, const FVector& InTranslation, const FVector& InScale3D = FVector(1.0f, 1.0f, 1.0f))
        : Rotation(InRotation.ToRegister()), Translation(MakeVectorRegister(InTranslation.X, InTranslation.Y, InTranslation.Z, 0.0f)),
          Scale3D(MakeVectorRegister(InScale3D.X, InScale3D.Y, InScale3D.Z, 0.0f)) {}
    // The decomposition of a matrix (SetFromMatrix).
    explicit FTransform(const FMatrix& InMatrix) { SetFromMatrix(InMatrix); }

    FORCEINLINE FQuat GetRotation() const { return FQuat::FromRegister(Rotation); }
    FORCEINLINE FVector GetTranslation() const {
        FVector V;
        VectorStoreFloat3(Translation, &V.X);
        return V;
    }
    FORCEINLINE FVector GetScale3D() const {
        FVector V;
        VectorStoreFloat3(Scale3D, &V.X);
        return V;
    }
    FORCEINLINE void SetRotation(const FQuat& Q) { Rotation = Q.ToRegister(); }
    FORCEINLINE void SetTranslation(const FVector& V) { Translation = MakeVectorRegister(V.X, V.Y, V.Z, 0.0f); }
    FORCEINLINE void SetScale3D(const FVector& V) { Scale3D = MakeVectorRegister(V.X, V.Y, V.Z, 0.0f); }

    // Replaces this transform with the decomposition of M: the axis-row lengths as scale (the
    // X scale negated when M mirrors), the rotation of the scale-free rows, renormalised (the
    // identity rotation when it collapses), and row 3 as translation.
    void SetFromMatrix(const FMatrix& M);
    // This transform expressed in the frame of Other (Other's inverse applied after this); the
    // identity transform when Other's rotation is not unit length within 0.01 in squared
    // length. Scale components of Other at or below 1e-8 in magnitude give 0 in the result.
    FTransform GetRelativeTransform(const FTransform& Other) const;
    // GetRelativeTransform written into this transform, without the unit-length test; only
    // scale components of Parent exactly 0 give 0.
    void SetRelativeTo(const FTransform& Parent);
    // The relative transform the other way round: Other expressed in the frame of this one
    // (rotation Other.Rotation * conjugate(this.Rotation)); no unit-length test.
    FTransform ReverseRelativeTransform(const FTransform& Other) const;
    // The matrix: the rotation's rows scaled by Scale3D X, Y, Z, and row 3 (Translation, 1).
    FMatrix ToMatrixWithScale() const;
};
