// FVector: a 3D vector of single-precision floats (X, Y, Z in that order, 12 bytes), used for
// points, directions and scales. A plain value type with public fields: operations return new
// values. Axis conventions: +X forward, +Y right, +Z up; rotations follow FRotator.
#pragma once

#include "CoreTypes.h"
#include "Math/MathUtility.h"

class FArchive;
class UPackageMap;
struct FRotator;

struct FVector {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;

    // (0, 0, 0).
    static const FVector ZeroVector;

    constexpr FVector() = default;
    explicit constexpr FVector(float InF) : X(InF), Y(InF), Z(InF) {}
    constexpr FVector(float InX, float InY, float InZ) : X(InX), Y(InY), Z(InZ) {}

    FORCEINLINE FVector operator+(const FVector& V) const { return FVector(X + V.X, Y + V.Y, Z + V.Z); }
    FORCEINLINE FVector operator-(const FVector& V) const { return FVector(X - V.X, Y - V.Y, Z - V.Z); }
    FORCEINLINE FVector operator*(float Scale) const { return FVector(X * Scale, Y * Scale, Z * Scale); }
    FORCEINLINE FVector operator/(float Scale) const { return FVector(X / Scale, Y / Scale, Z / Scale); }
    // Component by component.
    FORCEINLINE FVector operator*(const FVector& V) const { return FVector(X * V.X, Y * V.Y, Z * V.Z); }
    FORCEINLINE FVector operator/(const FVector& V) const { return FVector(X / V.X, Y / V.Y, Z / V.Z); }
    FORCEINLINE FVector operator-() const { return FVector(-X, -Y, -Z); }
    FORCEINLINE FVector& operator+=(const FVector& V) {
        X += V.X;
        Y += V.Y;
        Z += V.Z;
        return *this;
    }
    FORCEINLINE FVector& operator-=(const FVector& V) {
        X -= V.X;
        Y -= V.Y;
        Z -= V.Z;
        return *this;
    }
    FORCEINLINE FVector& operator*=(float Scale) {
        X *= Scale;
        Y *= Scale;
        Z *= Scale;
        return *this;
    }
    // Exact comparison of all three components.
    FORCEINLINE bool operator==(const FVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
    FORCEINLINE bool operator!=(const FVector& V) const { return !(*this == V); }
    // Every component within Tolerance.
    FORCEINLINE bool Equals(const FVector& V, float Tolerance = KINDA_SMALL_NUMBER) const {
        return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance && FMath::Abs(Z - V.Z) <= Tolerance;
    }
    FORCEINLINE float& operator[](int32 Index) { return (&X)[Index]; }
    FORCEINLINE float operator[](int32 Index) const { return (&X)[Index]; }

    // X*X + Y*Y + Z*Z, summed in that order.
    FORCEINLINE float SizeSquared() const { return X * X + Y * Y + Z * Z; }
    FORCEINLINE float Size() const { return FMath::Sqrt(SizeSquared()); }
    FORCEINLINE bool IsNearlyZero(float Tolerance = KINDA_SMALL_NUMBER) const {
        return FMath::Abs(X) <= Tolerance && FMath::Abs(Y) <= Tolerance && FMath::Abs(Z) <= Tolerance;
    }
    FORCEINLINE bool IsZero() const { return X == 0.0f && Y == 0.0f && Z == 0.0f; }
    FORCEINLINE FVector GetAbs() const { return FVector(FMath::Abs(X), FMath::Abs(Y), FMath::Abs(Z)); }

    static FORCEINLINE float DotProduct(const FVector& A, const FVector& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
    static FORCEINLINE FVector CrossProduct(const FVector& A, const FVector& B) {
        return FVector(A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X);
    }
    static FORCEINLINE float DistSquared(const FVector& A, const FVector& B) { return (B - A).SizeSquared(); }
    static FORCEINLINE float Dist(const FVector& A, const FVector& B) { return FMath::Sqrt(DistSquared(A, B)); }

    // The unit vector along this one: returned unchanged when its squared length is exactly 1,
    // the zero vector when the squared length is below Tolerance, otherwise scaled by the
    // refined reciprocal square root of the squared length.
    FORCEINLINE FVector SafeNormal(float Tolerance = SMALL_NUMBER) const {
        const float SquareSum = X * X + Y * Y + Z * Z;
        if (SquareSum == 1.0f) return *this;
        if (SquareSum < Tolerance) return FVector(0.0f, 0.0f, 0.0f);
        const float Scale = FMath::InvSqrt(SquareSum);
        return FVector(X * Scale, Y * Scale, Z * Scale);
    }

    // The rotator that points +X along this vector: Yaw and Pitch from atan2 in degrees, Roll 0.
    // The zero vector gives (0, 0, 0).
    FRotator Rotation() const;

    // Rotates about an axis through the origin by AngleDeg degrees (right-handed about Axis).
    // Axis is expected to be unit length and is not normalised: a longer axis also scales.
    FVector RotateAngleAxis(float AngleDeg, const FVector& Axis) const {
        float S, C;
        FMath::SinCos(AngleDeg * DEGREES_TO_RADIANS, S, C);
        const float XY = Axis.X * Axis.Y;
        const float YZ = Axis.Y * Axis.Z;
        const float ZX = Axis.Z * Axis.X;
        const float OMC = 1.0f - C;
        return FVector((OMC * Axis.X * Axis.X + C) * X + (OMC * XY - S * Axis.Z) * Y + (OMC * ZX + S * Axis.Y) * Z,
                       (OMC * XY + S * Axis.Z) * X + (OMC * Axis.Y * Axis.Y + C) * Y + (OMC * YZ - S * Axis.X) * Z,
                       (OMC * ZX - S * Axis.Y) * X + (OMC * YZ + S * Axis.X) * Y + (OMC * Axis.Z * Axis.Z + C) * Z);
    }

    // Two axes perpendicular to this vector (expected unit length; not normalised) and to each
    // other: Axis1 from +Z (or +X when this vector is mostly along Z) made perpendicular and
    // normalised, Axis2 = Axis1 x this.
    void FindPerpendicularAxes(FVector& Axis1, FVector& Axis2) const;

    // The network form: X, Y, Z as four bytes each in the archive's byte order. Always returns
    // true; bOutSuccess is left as it was.
    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);
};

FORCEINLINE FVector operator*(float Scale, const FVector& V) { return V * Scale; }
