// FQuat: a rotation as a quaternion (X, Y, Z, W in that order, W the scalar part, 16 bytes).
// Rotations are expected to be unit length; operations that need it say so and none
// renormalises unless it says so. Product: A * B applies B first, then A. A vector v is carried
// as the quaternion (v, 0). A plain value type.
#pragma once

#include "CoreTypes.h"
#include "Math/MathUtility.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/VectorRegister.h"

class FArchive;
class UPackageMap;
struct FMatrix;

struct alignas(16) FQuat {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    float W = 0.0f;

    // (0, 0, 0, 1).
    static const FQuat Identity;

    constexpr FQuat() = default;
    constexpr FQuat(float InX, float InY, float InZ, float InW) : X(InX), Y(InY), Z(InZ), W(InW) {}
    // The rotation held in a matrix whose axis rows are unit length; the identity when any axis
    // row is all below 0.0001 in magnitude. Not renormalised.
    explicit FQuat(const FMatrix& M);

    FORCEINLINE VectorRegister ToRegister() const { return VectorLoad(&X); }
    static FORCEINLINE FQuat FromRegister(VectorRegister V) {
        FQuat Q;
        VectorStore(V, &Q.X);
        return Q;
    }

    // (aw bx + ax bw + ay bz - az by, aw by - ax bz + ay bw + az bx,
    //  aw bz + ax by - ay bx + az bw, aw bw - ax bx - ay by - az bz), each summed left to right.
    FORCEINLINE FQuat operator*(const FQuat& B) const {
        return FromRegister(VectorQuaternionMultiply(ToRegister(), B.ToRegister()));
    }
    FORCEINLINE FQuat operator*(float Scale) const { return FQuat(X * Scale, Y * Scale, Z * Scale, W * Scale); }
    FORCEINLINE FQuat operator+(const FQuat& Q) const { return FQuat(X + Q.X, Y + Q.Y, Z + Q.Z, W + Q.W); }
    FORCEINLINE FQuat operator-() const { return FQuat(-X, -Y, -Z, -W); }
    // Exact comparison of all four components (Q and -Q, the same rotation, compare unequal).
    FORCEINLINE bool operator==(const FQuat& Q) const { return X == Q.X && Y == Q.Y && Z == Q.Z && W == Q.W; }
    FORCEINLINE bool operator!=(const FQuat& Q) const { return !(*this == Q); }
    // Every component within Tolerance (no sign folding).
    FORCEINLINE bool Equals(const FQuat& Q, float Tolerance = KINDA_SMALL_NUMBER) const {
        return FMath::Abs(X - Q.X) <= Tolerance && FMath::Abs(Y - Q.Y) <= Tolerance && FMath::Abs(Z - Q.Z) <= Tolerance &&
               FMath::Abs(W - Q.W) <= Tolerance;
    }
    FORCEINLINE float SizeSquared() const { return X * X + Y * Y + Z * Z + W * W; }

    // The conjugate (-X, -Y, -Z, W): the inverse rotation of a unit quaternion.
    FORCEINLINE FQuat Inverse() const { return FQuat(-X, -Y, -Z, W); }

    // V rotated by a unit quaternion: xyz of Q * (V, 0) * conjugate(Q), computed in the shorter
    // form V + W T + Q x T with T = 2 (Q x V) (for a unit Q the same rotation; a longer Q does
    // not scale V here).
    FORCEINLINE FVector RotateVector(const FVector& V) const {
        const FVector Q(X, Y, Z);
        const FVector T = FVector::CrossProduct(Q, V) * 2.0f;
        return V + T * W + FVector::CrossProduct(Q, T);
    }

    // The rotator of this rotation, each angle in (-180, 180]; within 0.0000005 of the poles
    // (Pitch +/-90) the pole branches fix Pitch and fold the rest into Yaw and Roll.
    FRotator Rotator() const;
    // Rotator() as the Euler vector (Roll, Pitch, Yaw).
    FVector Euler() const;
    // The quaternion of the rotator (Pitch Euler.Y, Yaw Euler.Z, Roll Euler.X).
    static FQuat MakeFromEuler(const FVector& Euler);

    // Spherical interpolation from Quat1 (Alpha 0) to Quat2 (Alpha 1) along the shorter arc (so
    // at Alpha 1 the result is -Quat2 when the two point into opposite hemispheres); a linear
    // blend when the two are within 0.9999 in cosine. Not renormalised.
    static FQuat Slerp(const FQuat& Quat1, const FQuat& Quat2, float Alpha);
    // The shortest rotation carrying the direction of Vector1 onto that of Vector2 (both
    // expected unit length); a half turn about a perpendicular axis when they are opposite.
    static FQuat FromTwoVectors(const FVector& Vector1, const FVector& Vector2);

    // The network form: normalised with W made non-negative (this value is changed to what is
    // sent; a zero quaternion is sent as the identity), then X, Y, Z as four bytes each; W is
    // rebuilt on receipt. Always returns true and sets bOutSuccess.
    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);
};
