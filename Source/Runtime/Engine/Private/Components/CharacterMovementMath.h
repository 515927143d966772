// Small vector helpers the character movement sources share.
#pragma once

#include "Collision/HitResult.h"
#include "Math/Vector.h"

namespace CharacterMovementMath {
inline float SizeSquared2D(const FVector& V) { return V.X * V.X + V.Y * V.Y; }
inline float Size2D(const FVector& V) { return FMath::Sqrt(SizeSquared2D(V)); }

// V with Z dropped, normalised; zero when its horizontal part is (nearly) zero.
inline FVector SafeNormal2D(const FVector& V) {
    const float SquareSum = SizeSquared2D(V);
    if (SquareSum == 1.0f) return FVector(V.X, V.Y, 0.0f);
    if (SquareSum < SMALL_NUMBER) return FVector::ZeroVector;
    const float Scale = FMath::InvSqrt(SquareSum);
    return FVector(V.X * Scale, V.Y * Scale, 0.0f);
}

// V scaled down to MaxSize when longer; zero when MaxSize is below 0.0001.
inline FVector ClampToMaxSize(const FVector& V, float MaxSize) {
    if (MaxSize < KINDA_SMALL_NUMBER) return FVector::ZeroVector;
    const float SizeSquared = V.SizeSquared();
    if (SizeSquared > MaxSize * MaxSize) return V * (MaxSize / FMath::Sqrt(SizeSquared));
    return V;
}

// Blocking and not started inside what it struck.
inline bool IsValidBlockingHit(const FHitResult& Hit) { return Hit.bBlockingHit && !Hit.bStartPenetrating; }

// Whether a move blocked in water or in the air may climb the top of what it hit: a steep wall
// (|normal Z| below 0.2) met while moving neither steeply up nor down (UpDown: the share of the
// move's direction that points down).
inline bool MayStepUpOffGround(const FHitResult& Hit, float UpDown) {
    return FMath::Abs(Hit.ImpactNormal.Z) < 0.2f && UpDown < 0.5f && UpDown > -0.2f;
}
} // namespace CharacterMovementMath
