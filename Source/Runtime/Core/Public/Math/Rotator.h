// FRotator: a rotation as three angles in degrees (Pitch, Yaw, Roll in that order, 12 bytes).
// Yaw turns about Z (+X toward +Y), Pitch raises +X toward +Z, Roll turns about X (+Z toward
// +Y). The rotation is Roll first, then Pitch, then Yaw. A plain value type; angles are not
// wrapped unless an operation says so. The trigonometry is the library's polynomial kernel
// (FMath::SinCos), never the C library's.
#pragma once

#include "CoreTypes.h"
#include "Math/MathUtility.h"
#include "Math/Vector.h"
#include "Math/VectorRegister.h"

class FArchive;
class UPackageMap;
struct FQuat;

struct FRotator {
    float Pitch = 0.0f;
    float Yaw = 0.0f;
    float Roll = 0.0f;

    // (0, 0, 0).
    static const FRotator ZeroRotator;

    constexpr FRotator() = default;
    constexpr FRotator(float InPitch, float InYaw, float InRoll) : Pitch(InPitch), Yaw(InYaw), Roll(InRoll) {}
    // The rotator of a quaternion (FQuat::Rotator): each angle in (-180, 180].
    explicit FRotator(const FQuat& Quat);

    FORCEINLINE FRotator operator+(const FRotator& R) const { return FRotator(Pitch + R.Pitch, Yaw + R.Yaw, Roll + R.Roll); }
    FORCEINLINE FRotator operator-(const FRotator& R) const { return FRotator(Pitch - R.Pitch, Yaw - R.Yaw, Roll - R.Roll); }
    FORCEINLINE FRotator operator*(float Scale) const { return FRotator(Pitch * Scale, Yaw * Scale, Roll * Scale); }
    // Exact comparison of all three angles (no wrapping).
    FORCEINLINE bool operator==(const FRotator& R) const { return Pitch == R.Pitch && Yaw == R.Yaw && Roll == R.Roll; }
    FORCEINLINE bool operator!=(const FRotator& R) const { return !(*this == R); }

    // fmodf(Angle, 360), plus 360 when negative: [0, 360).
    static FORCEINLINE float ClampAxis(float Angle) {
        Angle = FMath::Fmod(Angle, 360.0f);
        if (Angle < 0.0f) Angle += 360.0f;
        return Angle;
    }
    // ClampAxis, minus 360 above 180: (-180, 180].
    static FORCEINLINE float NormalizeAxis(float Angle) {
        Angle = ClampAxis(Angle);
        if (Angle > 180.0f) Angle -= 360.0f;
        return Angle;
    }

    // The upper 3 x 3 of the rotation matrix (FMatrix::FromRotator): Rows[0..2] are the images
    // of the X, Y and Z axes. The single place its element formulas are written.
    FORCEINLINE void GetRotationRows(float Rows[3][3]) const {
        // The three angles through the four-wide kernel: the same bits as three scalar calls.
        alignas(16) float Sines[4];
        alignas(16) float Cosines[4];
        VectorRegister S, C;
        VectorSinCos(VectorMultiply(MakeVectorRegister(Pitch, Yaw, Roll, 0.0f), VectorSetFloat1(DEGREES_TO_RADIANS)), S, C);
        _mm_store_ps(Sines, S);
        _mm_store_ps(Cosines, C);
        const float SP = Sines[0], CP = Cosines[0];
        const float SY = Sines[1], CY = Cosines[1];
        const float SR = Sines[2], CR = Cosines[2];
        Rows[0][0] = CP * CY;
        Rows[0][1] = CP * SY;
        Rows[0][2] = SP;
        Rows[1][0] = SR * SP * CY - CR * SY;
        Rows[1][1] = SR * SP * SY + CR * CY;
        Rows[1][2] = -SR * CP;
        Rows[2][0] = -(CR * SP * CY + SR * SY);
        Rows[2][1] = CY * SR - CR * SP * SY;
        Rows[2][2] = CR * CP;
    }

    // The direction V rotated by this rotator: V.X x row 0 + V.Y x row 1 + V.Z x row 2.
    FORCEINLINE FVector RotateVector(const FVector& V) const {
        float M[3][3];
        GetRotationRows(M);
        return FVector(V.X * M[0][0] + V.Y * M[1][0] + V.Z * M[2][0],
                       V.X * M[0][1] + V.Y * M[1][1] + V.Z * M[2][1],
                       V.X * M[0][2] + V.Y * M[1][2] + V.Z * M[2][2]);
    }
    // The inverse rotation: the transposed matrix applied to V.
    FORCEINLINE FVector UnrotateVector(const FVector& V) const {
        float M[3][3];
        GetRotationRows(M);
        return FVector(V.X * M[0][0] + V.Y * M[0][1] + V.Z * M[0][2],
                       V.X * M[1][0] + V.Y * M[1][1] + V.Z * M[1][2],
                       V.X * M[2][0] + V.Y * M[2][1] + V.Z * M[2][2]);
    }
    // The unit vector the rotator points along: +X turned by Pitch and Yaw (Roll has no effect).
    FORCEINLINE FVector ToDirection() const {
        float SP, CP, SY, CY;
        FMath::SinCos(Pitch * DEGREES_TO_RADIANS, SP, CP);
        FMath::SinCos(Yaw * DEGREES_TO_RADIANS, SY, CY);
        return FVector(CY * CP, SY * CP, SP);
    }

    // The Euler vector (Roll, Pitch, Yaw) in degrees, and back.
    FORCEINLINE FVector Euler() const { return FVector(Roll, Pitch, Yaw); }
    static FORCEINLINE FRotator MakeFromEuler(const FVector& Euler) { return FRotator(Euler.Y, Euler.Z, Euler.X); }

    // The quaternion of this rotation, from the half angles through the polynomial kernel; not
    // renormalised.
    FQuat Quaternion() const;

    // Each angle as 16 bits (C x 360 / 65536 degrees) behind a presence bit; a zero angle costs
    // the bit alone. Loaded angles are in [0, 360).
    void SerializeCompressedShort(FArchive& Ar);
    // The network form (SerializeCompressedShort). Always returns true and sets bOutSuccess.
    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);
};
