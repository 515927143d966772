// FTransform's decomposition and relative transforms, four lanes at a time. Divisions are
// replaced by the processor's reciprocal estimates refined by Newton-Raphson steps, and
// branches on components by lane masks; the fourth lanes of Translation and Scale3D are cleared
// wherever arithmetic could have filled them.
#include "Math/Transform.h"

#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/VectorRegister.h"

const FTransform FTransform::Identity;

namespace TransformDetail {

FORCEINLINE VectorRegister XYZMask() { return MakeVectorRegisterBits(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0u); }

// 1 / S per lane: the estimate refined twice by R = 2R - R x R x S. Lanes whose magnitude is at
// or below Threshold (exactly 0 when Threshold is 0) give 0, so a collapsed scale axis stays
// collapsed instead of becoming infinite; the fourth lane is cleared.
FORCEINLINE VectorRegister SafeReciprocal(VectorRegister S, float Threshold) {
    VectorRegister R = VectorReciprocalEstimate(S);
    R = VectorSubtract(VectorAdd(R, R), VectorMultiply(VectorMultiply(R, R), S));
    R = VectorSubtract(VectorAdd(R, R), VectorMultiply(VectorMultiply(R, R), S));
    const VectorRegister Keep = VectorCompareGT(VectorAbs(S), VectorSetFloat1(Threshold));
    return VectorBitwiseAnd(VectorBitwiseAnd(R, Keep), XYZMask());
}

FORCEINLINE VectorRegister QuaternionConjugate(VectorRegister Q) {
    return VectorMultiply(Q, MakeVectorRegister(-1.0f, -1.0f, -1.0f, 1.0f));
}

// xyz of Q * (V, 0) * conjugate(Q) (V's fourth lane is ignored), fourth lane cleared.
FORCEINLINE VectorRegister QuaternionRotate(VectorRegister Q, VectorRegister V) {
    const VectorRegister Carried = VectorBitwiseAnd(V, XYZMask());
    const VectorRegister R = VectorQuaternionMultiply(VectorQuaternionMultiply(Q, Carried), QuaternionConjugate(Q));
    return VectorBitwiseAnd(R, XYZMask());
}

// xyz of conjugate(Q) * (V, 0) * Q: V rotated by the inverse of a unit Q.
FORCEINLINE VectorRegister QuaternionUnrotate(VectorRegister Q, VectorRegister V) {
    const VectorRegister Carried = VectorBitwiseAnd(V, XYZMask());
    const VectorRegister R = VectorQuaternionMultiply(VectorQuaternionMultiply(QuaternionConjugate(Q), Carried), Q);
    return VectorBitwiseAnd(R, XYZMask());
}

// GetRelativeTransform and SetRelativeTo share everything after the unit-length test.
FORCEINLINE void RelativeTo(const FTransform& This, const FTransform& Other, float ScaleThreshold, FTransform& Out) {
    const VectorRegister SafeRecip = SafeReciprocal(Other.Scale3D, ScaleThreshold);
    const VectorRegister Q = Other.Rotation;
    Out.Scale3D = VectorMultiply(This.Scale3D, SafeRecip);
    const VectorRegister Offset = VectorSubtract(This.Translation, Other.Translation);
    Out.Translation = VectorMultiply(QuaternionUnrotate(Q, Offset), SafeRecip);
    Out.Rotation = VectorQuaternionMultiply(QuaternionConjugate(Q), This.Rotation);
}

} // namespace TransformDetail

void FTransform::SetFromMatrix(const FMatrix& InMatrix) {
    using namespace TransformDetail;
    FMatrix M = InMatrix;
    const FVector Scale = M.ExtractAndRemoveScale(SMALL_NUMBER);
    Scale3D = MakeVectorRegister(Scale.X, Scale.Y, Scale.Z, 0.0f);
    // A mirroring matrix has no rotation; fold the mirror into a negative X scale and flip the
    // X axis so that what remains is a rotation.
    if (InMatrix.Determinant() < 0.0f) {
        Scale3D = VectorMultiply(Scale3D, MakeVectorRegister(-1.0f, 1.0f, 1.0f, 1.0f));
        M.M[0][0] = -M.M[0][0];
        M.M[0][1] = -M.M[0][1];
        M.M[0][2] = -M.M[0][2];
    }
    const VectorRegister Quat = FQuat(M).ToRegister();
    Translation = MakeVectorRegister(InMatrix.M[3][0], InMatrix.M[3][1], InMatrix.M[3][2], 0.0f);

    // Renormalise: one Newton-Raphson step on the estimate, r + r (0.5 - (0.5 s) r r).
    const VectorRegister SquareSum = VectorDot4LeftToRight(Quat, Quat);
    const VectorRegister Half = VectorSetFloat1(0.5f);
    const VectorRegister R0 = VectorReciprocalSqrtEstimate(SquareSum);
    const VectorRegister Step =
        VectorSubtract(Half, VectorMultiply(VectorMultiply(VectorMultiply(Half, SquareSum), R0), R0));
    const VectorRegister R1 = VectorAdd(R0, VectorMultiply(R0, Step));
    const VectorRegister Usable = VectorCompareGE(SquareSum, VectorSetFloat1(SMALL_NUMBER));
    Rotation = VectorSelect(Usable, VectorMultiply(Quat, R1), MakeVectorRegister(0.0f, 0.0f, 0.0f, 1.0f));
}

FTransform FTransform::GetRelativeTransform(const FTransform& Other) const {
    using namespace TransformDetail;
    // The conjugate stands in for the inverse only for a unit rotation.
    const float SquareSum = VectorGetComponent(VectorDot4LeftToRight(Other.Rotation, Other.Rotation), 0);
    if (FMath::Abs(1.0f - SquareSum) > 0.01f) return FTransform::Identity;
    FTransform Result;
    RelativeTo(*this, Other, SMALL_NUMBER, Result);
    return Result;
}

void FTransform::SetRelativeTo(const FTransform& Parent) {
    FTransform Result;
    TransformDetail::RelativeTo(*this, Parent, 0.0f, Result);
    *this = Result;
}

FTransform FTransform::ReverseRelativeTransform(const FTransform& Other) const {
    using namespace TransformDetail;
    FTransform Result;
    const VectorRegister Recip = SafeReciprocal(Scale3D, 0.0f);
    Result.Scale3D = VectorMultiply(Other.Scale3D, Recip);
    Result.Rotation = VectorQuaternionMultiply(Other.Rotation, QuaternionConjugate(Rotation));
    const VectorRegister Carried = QuaternionRotate(Result.Rotation, Translation);
    Result.Translation = VectorBitwiseAnd(VectorSubtract(Other.Translation, VectorMultiply(Result.Scale3D, Carried)), XYZMask());
    return Result;
}

FMatrix FTransform::ToMatrixWithScale() const {
    const FQuat Q = GetRotation();
    const FVector S = GetScale3D();
    const FVector T = GetTranslation();
    const float X2 = Q.X + Q.X;
    const float Y2 = Q.Y + Q.Y;
    const float Z2 = Q.Z + Q.Z;
    const float XX = Q.X * X2, XY = Q.X * Y2, XZ = Q.X * Z2;
    const float YY = Q.Y * Y2, YZ = Q.Y * Z2, ZZ = Q.Z * Z2;
    const float WX = Q.W * X2, WY = Q.W * Y2, WZ = Q.W * Z2;
    return FMatrix(FVector((1.0f - (YY + ZZ)) * S.X, (XY + WZ) * S.X, (XZ - WY) * S.X),
                   FVector((XY - WZ) * S.Y, (1.0f - (XX + ZZ)) * S.Y, (YZ + WX) * S.Y),
                   FVector((XZ + WY) * S.Z, (YZ - WX) * S.Z, (1.0f - (XX + YY)) * S.Z), T);
}
