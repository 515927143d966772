/*
 * Produces random booleans, integers, floats, rotators, unit vectors and box points in one of two
 * ways. The unseeded functions draw from the shared FPlatformMath::Rand() generator through the
 * two free helpers. The stream functions draw from the caller's FRandomStream through Mutable,
 * which advances the stream the caller passed. Each function draws in a fixed order, so a seeded
 * stream replays its results only if the same calls run in the same sequence.
 */
#include "ScriptLibraries/DeroreMathLibrary.h"

#include "HAL/PlatformMath.h"
#include "ScriptLibraries/ScriptRandom.h"

#include <cmath>

// Scales one Rand() result by a fixed factor to a float. Every unseeded float, rotator and vector
// draw in this file uses it.
float ScriptRandomUnitFraction() { return float(FPlatformMath::Rand()) * 3.0518509e-5f; }
int32 ScriptRandomIndexBelow(int32 Count) {
    // A non-positive Count returns 0 without drawing. Otherwise the scaled draw is multiplied by
    // Count and truncated: Count 3 with Rand() 20000 gives 0.610 * 3 = 1.83, which truncates to
    // index 1.
    if (Count <= 0) return 0;
    return FPlatformMath::TruncToInt(float(FPlatformMath::Rand()) * (1.0f / 32768.0f) * float(Count));
}

namespace DeroreMathRandomDetail {

// Script streams are passed by constant reference and still advance: the caller's variable is
// the stream, and every draw writes its new seed back there.
FRandomStream& Mutable(const FRandomStream& Stream) { return const_cast<FRandomStream&>(Stream); }

} // namespace DeroreMathRandomDetail

using namespace DeroreMathRandomDetail;

bool UDeroreMathLibrary::RandomBool() { return ScriptRandomIndexBelow(2) == 1; }
float UDeroreMathLibrary::RandomFloat() { return ScriptRandomUnitFraction(); }
float UDeroreMathLibrary::RandomFloatInRange(float Min, float Max) { return Min + (Max - Min) * ScriptRandomUnitFraction(); }
int32 UDeroreMathLibrary::RandomInteger(int32 Max) { return ScriptRandomIndexBelow(Max); }
int32 UDeroreMathLibrary::RandomIntegerInRange(int32 Min, int32 Max) {
    // The range is computed in uint32, so extreme bounds wrap instead of overflowing. Both ends
    // are inclusive: Min 5, Max 7 gives Range 3. Min 7, Max 5 gives Range -1, so the function
    // returns Min.
    const int32 Range = int32(uint32(Max) - uint32(Min) + 1u);
    if (Range <= 0) return Min;
    return Min + ScriptRandomIndexBelow(Range);
}
FRotator UDeroreMathLibrary::RandomRotator(bool bRoll) {
    // Draws run Yaw, Pitch, Roll, while FRotator takes Pitch first. With bRoll false the third
    // draw is skipped.
    const float Yaw = ScriptRandomUnitFraction() * 360.0f;
    const float Pitch = ScriptRandomUnitFraction() * 360.0f;
    const float Roll = bRoll ? ScriptRandomUnitFraction() * 360.0f : 0.0f;
    return FRotator(Pitch, Yaw, Roll);
}
FVector UDeroreMathLibrary::RandomUnitVector() {
    FVector Result;
    float SizeSquared;
    // Rejection sampling: points in the cube that fall outside the unit ball, or almost at the
    // origin, are redrawn. This makes the normalized direction uniform.
    do {
        Result.X = ScriptRandomUnitFraction() * 2.0f - 1.0f;
        Result.Y = ScriptRandomUnitFraction() * 2.0f - 1.0f;
        Result.Z = ScriptRandomUnitFraction() * 2.0f - 1.0f;
        SizeSquared = Result.SizeSquared();
    } while (SizeSquared > 1.0f || SizeSquared < 0.0001f);
    return Result * (1.0f / std::sqrt(SizeSquared));
}
FVector UDeroreMathLibrary::RandomUnitVectorInCone(FVector ConeDir, float ConeHalfAngle) {
    // ConeHalfAngle is in radians, since it bounds an acos result and passes through
    // RadiansToDegrees. A non-positive angle returns the normalized ConeDir without drawing.
    if (ConeHalfAngle <= 0.0f) return Normal(ConeDir);
    const float U1 = ScriptRandomUnitFraction();
    float V = ScriptRandomUnitFraction() * 2.0f - 1.0f;
    V = V < -1.0f ? -1.0f : (V > 1.0f ? 1.0f : V);
    FVector XAxis, YAxis, ZAxis;
    GetAxes(Conv_VectorToRotator(ConeDir), XAxis, YAxis, ZAxis);
    // ConeDir is tilted about its own Y axis by this angle, then spun about its X axis by U1 of a
    // full turn.
    const float Angle = std::fmod(std::acos(V), ConeHalfAngle);
    FVector Result = RotateAngleAxis(ConeDir, RadiansToDegrees(Angle), YAxis);
    Result = RotateAngleAxis(Result, RadiansToDegrees(U1 * 6.2831855f), XAxis);
    return Normal(Result);
}
FVector UDeroreMathLibrary::RandomPointInBoundingBox(const FVector& Origin, const FVector& BoxExtent) {
    const FVector Min = Origin - BoxExtent;
    const FVector Max = Origin + BoxExtent;
    FVector Point;
    // The coordinates are drawn Z, Y, X in that order. A negative extent swaps Min and Max, but
    // the point still spans the box.
    Point.Z = Min.Z + (Max.Z - Min.Z) * ScriptRandomUnitFraction();
    Point.Y = Min.Y + (Max.Y - Min.Y) * ScriptRandomUnitFraction();
    Point.X = Min.X + (Max.X - Min.X) * ScriptRandomUnitFraction();
    return Point;
}
FRandomStream UDeroreMathLibrary::MakeRandomStream(int32 InitialSeed) { return FRandomStream(InitialSeed); }
void UDeroreMathLibrary::BreakRandomStream(const FRandomStream& InRandomStream, int32& InitialSeed) {
    // Gives the seed set at creation or by the last Initialize, not the stream's current position.
    InitialSeed = InRandomStream.GetInitialSeed();
}
void UDeroreMathLibrary::SeedRandomStream(FRandomStream& Stream) { Stream.Initialize(FPlatformMath::Rand()); }
void UDeroreMathLibrary::SetRandomStreamSeed(FRandomStream& Stream, int32 NewSeed) { Stream.Initialize(NewSeed); }
void UDeroreMathLibrary::ResetRandomStream(const FRandomStream& Stream) { Mutable(Stream).Reset(); }
float UDeroreMathLibrary::RandomFloatFromStream(const FRandomStream& Stream) { return Mutable(Stream).GetFraction(); }
float UDeroreMathLibrary::RandomFloatInRangeFromStream(float Min, float Max, const FRandomStream& Stream) {
    return Min + (Max - Min) * Mutable(Stream).GetFraction();
}
bool UDeroreMathLibrary::RandomBoolFromStream(const FRandomStream& Stream) {
    // The factor keeps the product below 2, so truncation gives only 0 or 1.
    return FPlatformMath::TruncToInt(Mutable(Stream).GetFraction() * 1.99999f) == 1;
}
int32 UDeroreMathLibrary::RandomIntegerFromStream(int32 Max, const FRandomStream& Stream) {
    if (Max <= 0) return 0;
    // Subtracting a small amount keeps the top result at Max - 1: Max 4 with fraction 0.9 gives
    // 3.59, which truncates to 3.
    return FPlatformMath::TruncToInt(Mutable(Stream).GetFraction() * (float(Max) - 0.00001f));
}
int32 UDeroreMathLibrary::RandomIntegerInRangeFromStream(int32 Min, int32 Max, const FRandomStream& Stream) {
    const int32 Range = int32(uint32(Max) - uint32(Min) + 1u);
    if (Range <= 0) return Min;
    return Min + FPlatformMath::TruncToInt(Mutable(Stream).GetFraction() * (float(Range) - 0.00001f));
}
FRotator UDeroreMathLibrary::RandomRotatorFromStream(bool bRoll, const FRandomStream& Stream) {
    FRandomStream& Draws = Mutable(Stream);
    const float Yaw = Draws.GetFraction() * 360.0f;
    const float Pitch = Draws.GetFraction() * 360.0f;
    const float Roll = bRoll ? Draws.GetFraction() * 360.0f : 0.0f;
    return FRotator(Pitch, Yaw, Roll);
}
FVector UDeroreMathLibrary::RandomUnitVectorFromStream(const FRandomStream& Stream) {
    FRandomStream& Draws = Mutable(Stream);
    FVector Result;
    float SizeSquared;
    do {
        // Each rejected try spends three draws, so how far the stream advances depends on the
        // values it yields.
        Result.X = Draws.GetFraction() * 2.0f - 1.0f;
        Result.Y = Draws.GetFraction() * 2.0f - 1.0f;
        Result.Z = Draws.GetFraction() * 2.0f - 1.0f;
        SizeSquared = Result.SizeSquared();
    } while (SizeSquared > 1.0f || SizeSquared < 0.0001f);
    return Result * FPlatformMath::InvSqrt(SizeSquared);
}
