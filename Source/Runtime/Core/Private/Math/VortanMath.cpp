// Vectors, rotators, rotation conversions, matrices and quaternions. Every formula is written
// in the order its result depends on: single-precision rounding makes a*b*c differ from
// a*(b*c), and callers compare some of these results bit for bit.
#include "Math/Matrix.h"
#include "Math/MathUtility.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/VectorRegister.h"

// Constant-initialised (constexpr constructors), so other static initialisers may use them.
const FVector FVector::ZeroVector(0.0f, 0.0f, 0.0f);
const FRotator FRotator::ZeroRotator(0.0f, 0.0f, 0.0f);
const FQuat FQuat::Identity(0.0f, 0.0f, 0.0f, 1.0f);
const FMatrix FMatrix::Identity(FVector4(1.0f, 0.0f, 0.0f, 0.0f), FVector4(0.0f, 1.0f, 0.0f, 0.0f), FVector4(0.0f, 0.0f, 1.0f, 0.0f),
                                FVector4(0.0f, 0.0f, 0.0f, 1.0f));

// ---- Vectors ----

FRotator FVector::Rotation() const {
    FRotator R;
    R.Yaw = FMath::RadiansToDegrees(FMath::Atan2(Y, X));
    R.Pitch = FMath::RadiansToDegrees(FMath::Atan2(Z, FMath::Sqrt(X * X + Y * Y)));
    R.Roll = 0.0f;
    return R;
}

void FVector::FindPerpendicularAxes(FVector& Axis1, FVector& Axis2) const {
    const FVector& N = *this;
    const float AbsX = FMath::Abs(N.X);
    const float AbsY = FMath::Abs(N.Y);
    const float AbsZ = FMath::Abs(N.Z);
    // Seed with an axis far from N so the projection below cannot vanish for a unit N.
    FVector Seed = (AbsZ > AbsX && AbsZ > AbsY) ? FVector(1.0f, 0.0f, 0.0f) : FVector(0.0f, 0.0f, 1.0f);
    const float Along = DotProduct(Seed, N);
    Seed = FVector(Seed.X - N.X * Along, Seed.Y - N.Y * Along, Seed.Z - N.Z * Along);
    Axis1 = Seed.SafeNormal();
    Axis2 = CrossProduct(Axis1, N);
}

// ---- Scalar angle helpers ----

float FMath::ClampAngle(float AngleDegrees, float MinAngleDegrees, float MaxAngleDegrees) {
    const float HalfRange = FRotator::ClampAxis(MaxAngleDegrees - MinAngleDegrees) * 0.5f;
    const float Centre = FRotator::ClampAxis(MinAngleDegrees + HalfRange);
    const float DeltaFromCentre = FRotator::NormalizeAxis(AngleDegrees - Centre);
    if (DeltaFromCentre > HalfRange) return FRotator::NormalizeAxis(Centre + HalfRange);
    if (DeltaFromCentre < -HalfRange) return FRotator::NormalizeAxis(Centre - HalfRange);
    return FRotator::NormalizeAxis(AngleDegrees);
}

FVector FMath::MirrorVectorByNormal(const FVector& InDirection, const FVector& InNormal) {
    const FVector N = InNormal.SafeNormal();
    const float Twice = 2.0f * FVector::DotProduct(InDirection, N);
    return FVector(InDirection.X - N.X * Twice, InDirection.Y - N.Y * Twice, InDirection.Z - N.Z * Twice);
}

// ---- Rotator and quaternion conversions ----

FRotator::FRotator(const FQuat& Quat) { *this = Quat.Rotator(); }

FQuat FRotator::Quaternion() const {
    // Half angles: pi / 360 per degree.
    const float HalfDegreeToRadians = 0.008726646f;
    alignas(16) float Sines[4];
    alignas(16) float Cosines[4];
    VectorRegister S, C;
    VectorSinCos(VectorMultiply(MakeVectorRegister(Pitch, Yaw, Roll, 0.0f), VectorSetFloat1(HalfDegreeToRadians)), S, C);
    _mm_store_ps(Sines, S);
    _mm_store_ps(Cosines, C);
    const float SP = Sines[0], CP = Cosines[0];
    const float SY = Sines[1], CY = Cosines[1];
    const float SR = Sines[2], CR = Cosines[2];
    return FQuat(CR * SP * SY - SR * CP * CY,
                 -CR * SP * CY - SR * CP * SY,
                 CR * CP * SY - SR * SP * CY,
                 CR * CP * CY + SR * SP * SY);
}

FRotator FQuat::Rotator() const {
    const float SingularityTest = Z * X - W * Y;
    const float YawY = 2.0f * (W * Z + X * Y);
    const float YawX = 1.0f - 2.0f * (Y * Y + Z * Z);
    // Within 0.0000005 of a pole the Roll and Yaw of the regular formulas are ill-conditioned:
    // Pitch is fixed at the pole and the rest of the rotation goes into Yaw and Roll.
    const float SingularityThreshold = 0.4999995f;
    float PitchRad, YawRad, RollRad;
    if (SingularityTest < -SingularityThreshold) {
        PitchRad = 4.712389f; // three half pi: wraps to -90 degrees below
        YawRad = FMath::Atan2(YawY, YawX);
        RollRad = -YawRad - 2.0f * FMath::Atan2(X, W);
    } else if (SingularityTest > SingularityThreshold) {
        PitchRad = HALF_PI;
        YawRad = FMath::Atan2(YawY, YawX);
        RollRad = YawRad - 2.0f * FMath::Atan2(X, W);
    } else {
        PitchRad = FMath::FastAsin(2.0f * SingularityTest);
        YawRad = FMath::Atan2(YawY, YawX);
        RollRad = FMath::Atan2(-2.0f * (W * X + Y * Z), 1.0f - 2.0f * (X * X + Y * Y));
    }
    const VectorRegister Degrees =
        VectorNormalizeAngles(VectorMultiply(MakeVectorRegister(PitchRad, YawRad, RollRad, 0.0f), VectorSetFloat1(RADIANS_TO_DEGREES)));
    alignas(16) float Lanes[4];
    _mm_store_ps(Lanes, Degrees);
    return FRotator(Lanes[0], Lanes[1], Lanes[2]);
}

FVector FQuat::Euler() const { return Rotator().Euler(); }

FQuat FQuat::MakeFromEuler(const FVector& Euler) { return FRotator::MakeFromEuler(Euler).Quaternion(); }

FQuat::FQuat(const FMatrix& M) {
    const float Tiny = KINDA_SMALL_NUMBER;
    for (int32 Row = 0; Row < 3; ++Row) {
        if (FMath::Abs(M.M[Row][0]) < Tiny && FMath::Abs(M.M[Row][1]) < Tiny && FMath::Abs(M.M[Row][2]) < Tiny) {
            *this = FQuat::Identity;
            return;
        }
    }
    const float Trace = M.M[0][0] + M.M[1][1] + M.M[2][2];
    if (Trace > 0.0f) {
        const float InvS = FMath::InvSqrt(Trace + 1.0f);
        W = 0.5f * (1.0f / InvS);
        const float S = 0.5f * InvS;
        X = (M.M[1][2] - M.M[2][1]) * S;
        Y = (M.M[2][0] - M.M[0][2]) * S;
        Z = (M.M[0][1] - M.M[1][0]) * S;
        return;
    }
    // The largest diagonal element gives the best-conditioned component; ties keep the lower.
    int32 I = 0;
    if (M.M[1][1] > M.M[0][0]) I = 1;
    if (M.M[2][2] > M.M[I][I]) I = 2;
    static constexpr int32 Next[3] = {1, 2, 0};
    const int32 J = Next[I];
    const int32 K = Next[J];
    float S = M.M[I][I] - M.M[J][J] - M.M[K][K] + 1.0f;
    const float InvS = FMath::InvSqrt(S);
    float Q[4];
    Q[I] = 0.5f * (1.0f / InvS);
    S = 0.5f * InvS;
    Q[3] = (M.M[J][K] - M.M[K][J]) * S;
    Q[J] = (M.M[I][J] + M.M[J][I]) * S;
    Q[K] = (M.M[I][K] + M.M[K][I]) * S;
    X = Q[0];
    Y = Q[1];
    Z = Q[2];
    W = Q[3];
}

FMatrix FMatrix::FromQuat(const FQuat& Q) {
    const float X2 = Q.X + Q.X;
    const float Y2 = Q.Y + Q.Y;
    const float Z2 = Q.Z + Q.Z;
    const float XX = Q.X * X2, XY = Q.X * Y2, XZ = Q.X * Z2;
    const float YY = Q.Y * Y2, YZ = Q.Y * Z2, ZZ = Q.Z * Z2;
    const float WX = Q.W * X2, WY = Q.W * Y2, WZ = Q.W * Z2;
    return FMatrix(FVector(1.0f - (YY + ZZ), XY + WZ, XZ - WY), FVector(XY - WZ, 1.0f - (XX + ZZ), YZ + WX),
                   FVector(XZ + WY, YZ - WX, 1.0f - (XX + YY)), FVector::ZeroVector);
}

FRotator FMatrix::Rotator() const {
    const FVector XAxis = GetRow(0);
    const FVector YAxis = GetRow(1);
    const FVector ZAxis = GetRow(2);
    FRotator R(FMath::RadiansToDegrees(FMath::Atan2(XAxis.Z, FMath::Sqrt(XAxis.X * XAxis.X + XAxis.Y * XAxis.Y))),
               FMath::RadiansToDegrees(FMath::Atan2(XAxis.Y, XAxis.X)), 0.0f);
    // Roll: the angle of the matrix's Y and Z axes against the Y axis that Pitch and Yaw alone
    // would give.
    const FVector SYAxis = FMatrix::FromRotator(R).GetRow(1);
    R.Roll = FMath::RadiansToDegrees(FMath::Atan2(FVector::DotProduct(ZAxis, SYAxis), FVector::DotProduct(YAxis, SYAxis)));
    return R;
}

// ---- Quaternions ----

FQuat FQuat::Slerp(const FQuat& Quat1, const FQuat& Quat2, float Alpha) {
    const float RawCosom = Quat2.X * Quat1.X + Quat2.Y * Quat1.Y + Quat2.Z * Quat1.Z + Quat2.W * Quat1.W;
    const float Cosom = FMath::Abs(RawCosom);
    float Scale0, Scale1;
    if (Cosom < 0.9999f) {
        const float Omega = FMath::Acos(FMath::Clamp(Cosom, -1.0f, 1.0f));
        const float InvSin = 1.0f / FMath::Sin(Omega);
        Scale0 = FMath::Sin((1.0f - Alpha) * Omega) * InvSin;
        Scale1 = FMath::Sin(Alpha * Omega) * InvSin;
    } else {
        // Nearly the same rotation: sin(Omega) is too small to divide by; blend linearly.
        Scale0 = 1.0f - Alpha;
        Scale1 = Alpha;
    }
    // Q and -Q are the same rotation; negating one end takes the shorter arc.
    if (RawCosom < 0.0f) Scale1 = -Scale1;
    return FQuat(Scale0 * Quat1.X + Scale1 * Quat2.X, Scale0 * Quat1.Y + Scale1 * Quat2.Y, Scale0 * Quat1.Z + Scale1 * Quat2.Z,
                 Scale0 * Quat1.W + Scale1 * Quat2.W);
}

FQuat FQuat::FromTwoVectors(const FVector& Vector1, const FVector& Vector2) {
    const FVector Cross = FVector::CrossProduct(Vector1, Vector2);
    const float CrossMag = FMath::Sqrt(Cross.SizeSquared());
    const float Dot = FVector::DotProduct(Vector1, Vector2);
    if (CrossMag >= KINDA_SMALL_NUMBER) {
        float Angle = FMath::Asin(FMath::Clamp(CrossMag, -1.0f, 1.0f));
        if (Dot < 0.0f) Angle = PI - Angle;
        float SinHalf, CosHalf;
        FMath::SinCos(Angle * 0.5f, SinHalf, CosHalf);
        const float InvMag = 1.0f / CrossMag;
        return FQuat(Cross.X * InvMag * SinHalf, Cross.Y * InvMag * SinHalf, Cross.Z * InvMag * SinHalf, CosHalf);
    }
    if (Dot > -KINDA_SMALL_NUMBER) return FQuat::Identity;
    // Opposite directions: any axis perpendicular to them gives a half turn.
    FVector Axis = Vector1.SizeSquared() > Vector2.SizeSquared() ? Vector1 : Vector2;
    const float LengthSquared = Axis.SizeSquared();
    if (LengthSquared > SMALL_NUMBER) Axis = Axis * FMath::InvSqrt(LengthSquared);
    FVector Axis1, Axis2;
    Axis.FindPerpendicularAxes(Axis1, Axis2);
    return FQuat(Axis1.X, Axis1.Y, Axis1.Z, 0.0f);
}

// ---- Matrices ----

bool FMatrix::operator==(const FMatrix& Other) const {
    for (int32 Row = 0; Row < 4; ++Row) {
        for (int32 Column = 0; Column < 4; ++Column) {
            if (M[Row][Column] != Other.M[Row][Column]) return false;
        }
    }
    return true;
}

bool FMatrix::Equals(const FMatrix& Other, float Tolerance) const {
    for (int32 Row = 0; Row < 4; ++Row) {
        for (int32 Column = 0; Column < 4; ++Column) {
            if (FMath::Abs(M[Row][Column] - Other.M[Row][Column]) > Tolerance) return false;
        }
    }
    return true;
}

float FMatrix::Determinant() const {
    const float M23 = M[2][2] * M[3][3] - M[2][3] * M[3][2];
    const float M13 = M[1][2] * M[3][3] - M[1][3] * M[3][2];
    const float M12 = M[1][2] * M[2][3] - M[1][3] * M[2][2];
    const float M03 = M[0][2] * M[3][3] - M[0][3] * M[3][2];
    const float M02 = M[0][2] * M[2][3] - M[0][3] * M[2][2];
    const float M01 = M[0][2] * M[1][3] - M[0][3] * M[1][2];
    return M[0][0] * (M[1][1] * M23 - M[2][1] * M13 + M[3][1] * M12) -
           M[1][0] * (M[0][1] * M23 - M[2][1] * M03 + M[3][1] * M02) +
           M[2][0] * (M[0][1] * M13 - M[1][1] * M03 + M[3][1] * M01) -
           M[3][0] * (M[0][1] * M12 - M[1][1] * M02 + M[2][1] * M01);
}

FMatrix FMatrix::Inverse() const {
    const VectorRegister R0 = VectorLoad(M[0]);
    const VectorRegister R1 = VectorLoad(M[1]);
    const VectorRegister R2 = VectorLoad(M[2]);
    const VectorRegister R3 = VectorLoad(M[3]);
    // A matrix with no axes at all (a pure translation of zero axes, say) has no inverse; the
    // identity is the harmless answer callers rely on.
    const VectorRegister Tiny = VectorSetFloat1(SMALL_NUMBER);
    const int32 TinyLanes = VectorMaskBits(VectorCompareLT(VectorAbs(R0), Tiny)) & VectorMaskBits(VectorCompareLT(VectorAbs(R1), Tiny)) &
                            VectorMaskBits(VectorCompareLT(VectorAbs(R2), Tiny));
    if ((TinyLanes & 7) == 7) return FMatrix::Identity;
    const float Det = Determinant();
    if (Det == 0.0f || FMath::IsNaN(Det)) return FMatrix::Identity;

    // The adjugate from the twelve 2 x 2 minors of the row pairs (0, 1) and (2, 3), four lanes at
    // a time; the divisor is the determinant expanded over the same minors. Lane by lane this is
    // the scalar cofactor formula in the same order (signs ride on the operands, exactly).
    //   MinorsS = (S0, S1, S2, S3), MinorsC = (C0, C1, C2, C3), Minors45 = (S4, S5, C4, C5) with
    //   Sk from rows 0 and 1 and Ck from rows 2 and 3: column pairs (0,1) (0,2) (0,3) (1,2) (1,3) (2,3).
    const VectorRegister MinorsS = VectorSubtract(VectorMultiply(VectorSwizzle(R0, 0, 0, 0, 1), VectorSwizzle(R1, 1, 2, 3, 2)),
                                                  VectorMultiply(VectorSwizzle(R1, 0, 0, 0, 1), VectorSwizzle(R0, 1, 2, 3, 2)));
    const VectorRegister MinorsC = VectorSubtract(VectorMultiply(VectorSwizzle(R2, 0, 0, 0, 1), VectorSwizzle(R3, 1, 2, 3, 2)),
                                                  VectorMultiply(VectorSwizzle(R3, 0, 0, 0, 1), VectorSwizzle(R2, 1, 2, 3, 2)));
    const VectorRegister Minors45 = VectorSubtract(VectorMultiply(VectorShuffle(R0, R2, 1, 2, 1, 2), VectorShuffle(R1, R3, 3, 3, 3, 3)),
                                                   VectorMultiply(VectorShuffle(R1, R3, 1, 2, 1, 2), VectorShuffle(R0, R2, 3, 3, 3, 3)));
    alignas(16) float S[4], C[4], Q[4];
    _mm_store_ps(S, MinorsS);
    _mm_store_ps(C, MinorsC);
    _mm_store_ps(Q, Minors45);
    const float CofactorDet = S[0] * Q[3] - S[1] * Q[2] + S[2] * C[3] + S[3] * C[2] - Q[0] * C[1] + Q[1] * C[0];
    const VectorRegister Reciprocal = VectorSetFloat1(1.0f / CofactorDet);

    // Element pairs of the columns: K0 = (a10, a00, a30, a20), K1 = (a11, a01, a31, a21), ...
    const VectorRegister Low01 = _mm_unpacklo_ps(R1, R0);
    const VectorRegister Low23 = _mm_unpacklo_ps(R3, R2);
    const VectorRegister High01 = _mm_unpackhi_ps(R1, R0);
    const VectorRegister High23 = _mm_unpackhi_ps(R3, R2);
    const VectorRegister Plus = MakeVectorRegister(1.0f, -1.0f, 1.0f, -1.0f);
    const VectorRegister Minus = MakeVectorRegister(-1.0f, 1.0f, -1.0f, 1.0f);
    const VectorRegister K0 = _mm_movelh_ps(Low01, Low23);
    const VectorRegister K1 = _mm_movehl_ps(Low23, Low01);
    const VectorRegister K2 = _mm_movelh_ps(High01, High23);
    const VectorRegister K3 = _mm_movehl_ps(High23, High01);
    // Mk = (Ck, Ck, Sk, Sk).
    const VectorRegister M0 = VectorShuffle(MinorsC, MinorsS, 0, 0, 0, 0);
    const VectorRegister M1 = VectorShuffle(MinorsC, MinorsS, 1, 1, 1, 1);
    const VectorRegister M2 = VectorShuffle(MinorsC, MinorsS, 2, 2, 2, 2);
    const VectorRegister M3 = VectorShuffle(MinorsC, MinorsS, 3, 3, 3, 3);
    const VectorRegister M4 = VectorSwizzle(Minors45, 2, 2, 0, 0);
    const VectorRegister M5 = VectorSwizzle(Minors45, 3, 3, 1, 1);
    const auto Row = [](VectorRegister A, VectorRegister MA, VectorRegister B, VectorRegister MB, VectorRegister Cc, VectorRegister MC) {
        return VectorAdd(VectorAdd(VectorMultiply(A, MA), VectorMultiply(B, MB)), VectorMultiply(Cc, MC));
    };
    FMatrix Result;
    VectorStore(VectorMultiply(Row(VectorMultiply(K1, Plus), M5, VectorMultiply(K2, Minus), M4, VectorMultiply(K3, Plus), M3), Reciprocal), Result.M[0]);
    VectorStore(VectorMultiply(Row(VectorMultiply(K0, Minus), M5, VectorMultiply(K2, Plus), M2, VectorMultiply(K3, Minus), M1), Reciprocal), Result.M[1]);
    VectorStore(VectorMultiply(Row(VectorMultiply(K0, Plus), M4, VectorMultiply(K1, Minus), M2, VectorMultiply(K3, Plus), M0), Reciprocal), Result.M[2]);
    VectorStore(VectorMultiply(Row(VectorMultiply(K0, Minus), M3, VectorMultiply(K1, Plus), M1, VectorMultiply(K2, Minus), M0), Reciprocal), Result.M[3]);
    return Result;
}

FVector FMatrix::ExtractAndRemoveScale(float Tolerance) {
    FVector Scale3D(0.0f, 0.0f, 0.0f);
    for (int32 Row = 0; Row < 3; ++Row) {
        const float SquareSum = M[Row][0] * M[Row][0] + M[Row][1] * M[Row][1] + M[Row][2] * M[Row][2];
        if (SquareSum > Tolerance) {
            // A true square root and division: decomposed transforms keep their exact scale.
            const float Length = FMath::Sqrt(SquareSum);
            const float InvLength = 1.0f / Length;
            Scale3D[Row] = Length;
            M[Row][0] *= InvLength;
            M[Row][1] *= InvLength;
            M[Row][2] *= InvLength;
        }
    }
    return Scale3D;
}

namespace VortanMathDetail {

// A reference direction for building the other axes: +Z, or +X when Direction is so nearly
// vertical that a cross product with +Z would vanish.
FORCEINLINE FVector FallbackAxis(const FVector& Direction) {
    return FMath::Abs(Direction.Z) < 1.0f - KINDA_SMALL_NUMBER ? FVector(0.0f, 0.0f, 1.0f) : FVector(1.0f, 0.0f, 0.0f);
}

// The secondary direction of a two-axis constructor, replaced by the fallback when it is
// parallel to the primary one.
FORCEINLINE FVector SecondaryAxis(const FVector& Primary, const FVector& Secondary) {
    const FVector S = Secondary.SafeNormal();
    if (FMath::Abs(FMath::Abs(FVector::DotProduct(Primary, S)) - 1.0f) < SMALL_NUMBER) return FallbackAxis(Primary);
    return S;
}

FORCEINLINE FMatrix FromAxes(const FVector& X, const FVector& Y, const FVector& Z) { return FMatrix(X, Y, Z, FVector::ZeroVector); }

} // namespace VortanMathDetail

FMatrix FMatrix::MakeFromX(const FVector& XAxis) {
    using namespace VortanMathDetail;
    const FVector NewX = XAxis.SafeNormal();
    const FVector NewY = FVector::CrossProduct(FallbackAxis(NewX), NewX).SafeNormal();
    return FromAxes(NewX, NewY, FVector::CrossProduct(NewX, NewY));
}

FMatrix FMatrix::MakeFromY(const FVector& YAxis) {
    using namespace VortanMathDetail;
    const FVector NewY = YAxis.SafeNormal();
    const FVector NewZ = FVector::CrossProduct(FallbackAxis(NewY), NewY).SafeNormal();
    return FromAxes(FVector::CrossProduct(NewY, NewZ), NewY, NewZ);
}

FMatrix FMatrix::MakeFromZ(const FVector& ZAxis) {
    using namespace VortanMathDetail;
    const FVector NewZ = ZAxis.SafeNormal();
    const FVector NewX = FVector::CrossProduct(FallbackAxis(NewZ), NewZ).SafeNormal();
    return FromAxes(NewX, FVector::CrossProduct(NewZ, NewX), NewZ);
}

FMatrix FMatrix::MakeFromXY(const FVector& XAxis, const FVector& YAxis) {
    using namespace VortanMathDetail;
    const FVector NewX = XAxis.SafeNormal();
    const FVector NewZ = FVector::CrossProduct(NewX, SecondaryAxis(NewX, YAxis)).SafeNormal();
    return FromAxes(NewX, FVector::CrossProduct(NewZ, NewX), NewZ);
}

FMatrix FMatrix::MakeFromXZ(const FVector& XAxis, const FVector& ZAxis) {
    using namespace VortanMathDetail;
    const FVector NewX = XAxis.SafeNormal();
    const FVector NewY = FVector::CrossProduct(SecondaryAxis(NewX, ZAxis), NewX).SafeNormal();
    return FromAxes(NewX, NewY, FVector::CrossProduct(NewX, NewY));
}

FMatrix FMatrix::MakeFromYX(const FVector& YAxis, const FVector& XAxis) {
    using namespace VortanMathDetail;
    const FVector NewY = YAxis.SafeNormal();
    const FVector NewZ = FVector::CrossProduct(SecondaryAxis(NewY, XAxis), NewY).SafeNormal();
    return FromAxes(FVector::CrossProduct(NewY, NewZ), NewY, NewZ);
}

FMatrix FMatrix::MakeFromYZ(const FVector& YAxis, const FVector& ZAxis) {
    using namespace VortanMathDetail;
    const FVector NewY = YAxis.SafeNormal();
    const FVector NewX = FVector::CrossProduct(NewY, SecondaryAxis(NewY, ZAxis)).SafeNormal();
    return FromAxes(NewX, NewY, FVector::CrossProduct(NewX, NewY));
}

FMatrix FMatrix::MakeFromZX(const FVector& ZAxis, const FVector& XAxis) {
    using namespace VortanMathDetail;
    const FVector NewZ = ZAxis.SafeNormal();
    const FVector NewY = FVector::CrossProduct(NewZ, SecondaryAxis(NewZ, XAxis)).SafeNormal();
    return FromAxes(FVector::CrossProduct(NewY, NewZ), NewY, NewZ);
}

FMatrix FMatrix::MakeFromZY(const FVector& ZAxis, const FVector& YAxis) {
    using namespace VortanMathDetail;
    const FVector NewZ = ZAxis.SafeNormal();
    const FVector NewX = FVector::CrossProduct(SecondaryAxis(NewZ, YAxis), NewZ).SafeNormal();
    return FromAxes(NewX, FVector::CrossProduct(NewZ, NewX), NewZ);
}
