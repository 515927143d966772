// The network forms of planes, quaternions, rotators and vectors. One function per type both writes
// (saving archive) and reads (loading archive); the layouts go on the wire and must match
// between peers:
//   FPlane    X, Y, Z, W each as a signed 16-bit integer (rounded, halves upward)
//   FQuat     X, Y, Z as 4-byte floats (W rebuilt by the receiver, non-negative)
//   FRotator  per Pitch, Yaw, Roll: a presence bit, then a 16-bit angle when the bit is 1
//   FVector2D X, Y as 4-byte floats;  FVector X, Y, Z as 4-byte floats
// Floats and the 16-bit angles are in the archive's byte order. A short read shows only in the
// archive's error flag.
#include "Math/MathUtility.h"
#include "Math/Plane.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Serialization/Archive.h"

bool FPlane::NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess) {
    float* Components[4] = {&X, &Y, &Z, &W};
    for (float* Component : Components) {
        int16 Short = Ar.IsLoading() ? 0 : int16(FMath::FloorToInt(*Component + 0.5f));
        Ar << Short;
        if (Ar.IsLoading()) *Component = float(Short);
    }
    return true;
}

bool FQuat::NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess) {
    if (Ar.IsSaving()) {
        // Send a unit quaternion with W >= 0 (Q and -Q are the same rotation), so that the
        // receiver can rebuild W from the other three.
        const float SquareSum = X * X + Y * Y + Z * Z + W * W;
        if (SquareSum > SMALL_NUMBER) {
            const float Scale = FMath::InvSqrt(SquareSum);
            X *= Scale;
            Y *= Scale;
            Z *= Scale;
            W *= Scale;
            if (W < 0.0f) {
                X = -X;
                Y = -Y;
                Z = -Z;
                W = -W;
            }
        } else {
            *this = FQuat::Identity;
        }
    }
    Ar << X << Y << Z;
    if (Ar.IsLoading()) {
        const float XYZSquared = X * X + Y * Y + Z * Z;
        const float WSquared = 1.0f - XYZSquared;
        if (WSquared >= 0.0f) {
            W = FMath::Sqrt(WSquared);
        } else {
            // Rounding on the way pushed the vector part past unit length: renormalise it.
            W = 0.0f;
            const float Scale = FMath::InvSqrt(XYZSquared);
            X *= Scale;
            Y *= Scale;
            Z *= Scale;
        }
    }
    bOutSuccess = true;
    return true;
}

void FRotator::SerializeCompressedShort(FArchive& Ar) {
    // 65536 steps per turn (0.0027777778 is 1/360); 360 wraps to 0 and -90 to 49152.
    const auto Compress = [](float Angle) { return uint16(FMath::RoundToInt(Angle * 65536.0f * 0.0027777778f) & 0xFFFF); };
    // Loading starts from zeros, so a short read leaves zero angles rather than stale ones.
    const bool bLoading = Ar.IsLoading();
    uint16 Compressed[3] = {0, 0, 0};
    if (!bLoading) {
        Compressed[0] = Compress(Pitch);
        Compressed[1] = Compress(Yaw);
        Compressed[2] = Compress(Roll);
    }
    for (uint16& Short : Compressed) {
        uint8 bPresent = Short != 0 ? 1 : 0;
        Ar.SerializeBits(&bPresent, 1);
        if (bPresent) {
            Ar << Short;
        } else {
            Short = 0;
        }
    }
    if (bLoading) {
        const auto Decompress = [](uint16 Short) { return float(Short) * 360.0f * (1.0f / 65536.0f); };
        Pitch = Decompress(Compressed[0]);
        Yaw = Decompress(Compressed[1]);
        Roll = Decompress(Compressed[2]);
    }
}

bool FRotator::NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess) {
    SerializeCompressedShort(Ar);
    bOutSuccess = true;
    return true;
}

bool FVector2D::NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess) {
    Ar << X << Y;
    return true;
}

bool FVector::NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess) {
    Ar << X << Y << Z;
    return true;
}
