// Random points, directions and colours from the process-wide generator (FPlatformMath::Rand).
// The number and order of draws of each function is fixed: callers that seed the generator
// reproduce their results.
#include "Math/Box.h"
#include "Math/Color.h"
#include "Math/MathUtility.h"
#include "Math/Matrix.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"

FVector FMath::RandomPointInBoundingBox(const FBox& Box) {
    // Z is drawn first, then Y, then X.
    const float RandZ = FRand();
    const float RandY = FRand();
    const float RandX = FRand();
    return FVector(RandX * (Box.Max.X - Box.Min.X) + Box.Min.X, RandY * (Box.Max.Y - Box.Min.Y) + Box.Min.Y,
                   RandZ * (Box.Max.Z - Box.Min.Z) + Box.Min.Z);
}

FVector FMath::RandomUnitVectorInCone(const FVector& Dir, float ConeHalfAngleRad) {
    if (!(ConeHalfAngleRad > 0.0f)) return Dir.SafeNormal();
    const float RandU = FRand();
    const float RandV = FRand();
    // A point on the sphere (Theta around, Phi down from the pole), folded into the cone.
    const float Theta = RandU * TWO_PI;
    float Phi = Acos(Clamp(2.0f * RandV - 1.0f, -1.0f, 1.0f));
    Phi = Fmod(Phi, ConeHalfAngleRad);
    const FMatrix DirMatrix = FMatrix::FromRotator(Dir.Rotation());
    const FVector DirZ = DirMatrix.GetRow(0);
    const FVector DirY = DirMatrix.GetRow(1);
    FVector Result = Dir.RotateAngleAxis(RadiansToDegrees(Phi), DirY);
    Result = Result.RotateAngleAxis(RadiansToDegrees(Theta), DirZ);
    return Result.SafeNormal();
}

FColor FColor::MakeRandomHueColor() {
    const uint8 Hue = uint8(FMath::TruncToInt(FMath::FRand() * 255.0f));
    return FColor(FLinearColor::FromHSV8(Hue, 0, 255));
}
