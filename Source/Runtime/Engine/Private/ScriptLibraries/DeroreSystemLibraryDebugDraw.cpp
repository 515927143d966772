// Debug drawing for scripts: each native converts the script's colour (by the gamma or the sRGB
// rule, as each shape always has), rotator or degrees and records the shape in the world.
#include "ScriptLibraries/DeroreSystemLibrary.h"

#include "Math/Plane.h"
#include "Math/Quat.h"
#include "ScriptLibraries/DebugDrawing.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

namespace {

// π/180, so 90 degrees becomes about 1.5708 radians.
constexpr float DegreesToRadians = 0.017453292f;

} // namespace

// The newest sample always goes to index 0, so the oldest samples sit at the end.
void FDebugFloatHistory::AddSample(float Value) {
    // In auto mode the range widens to take in every raw value. For example, with Min 0 and Max
    // 10, adding 12 stores 12 and raises Max to 12.
    if (bAutoAdjustMinMax) {
        MinValue = std::min(MinValue, Value);
        MaxValue = std::max(MaxValue, Value);
        Samples.Insert(Value, 0);
    } else {
        // With a fixed range the value is clamped instead: with Min 0 and Max 10, adding 12 stores
        // 10.
        Samples.Insert(std::clamp(Value, MinValue, MaxValue), 0);
    }
    // MaxSamples is a float and is truncated. With MaxSamples 3.5 and four samples, 4 > 3.5, so
    // three samples are kept and index 3 onward, the oldest, is removed.
    if (float(Samples.Num()) > MaxSamples) {
        const int32 Keep = int32(MaxSamples);
        Samples.RemoveAt(Keep, Samples.Num() - Keep);
    }
}

// Lines, arrows, points and frustums convert their colour with DebugColorGamma. The other shapes
// here use DebugColorSRGB, and the coordinate system takes no colour.
void UDeroreSystemLibrary::DrawDebugLine(UObject* Context, const FVector LineStart, const FVector LineEnd, FLinearColor LineColor,
                                         float Duration, float Thickness) {
    ::DrawDebugLine(WorldOfContext(Context), LineStart, LineEnd, DebugColorGamma(LineColor), false, Duration, 0, Thickness);
}

void UDeroreSystemLibrary::DrawDebugArrow(UObject* Context, const FVector LineStart, const FVector LineEnd, float ArrowSize,
                                          FLinearColor LineColor, float Duration) {
    DrawDebugDirectionalArrow(WorldOfContext(Context), LineStart, LineEnd, ArrowSize, DebugColorGamma(LineColor), false, Duration, 0);
}

void UDeroreSystemLibrary::DrawDebugPoint(UObject* Context, const FVector Position, float Size, FLinearColor PointColor, float Duration) {
    ::DrawDebugPoint(WorldOfContext(Context), Position, Size, DebugColorGamma(PointColor), false, Duration, 0);
}

void UDeroreSystemLibrary::DrawDebugBox(UObject* Context, const FVector Center, FVector Extent, FLinearColor LineColor, const FRotator Rotation,
                                        float Duration) {
    UWorld* World = WorldOfContext(Context);
    // Only an exactly zero rotator takes the axis-aligned overload. Any nonzero component, however
    // small, goes through the quaternion.
    if (Rotation.Pitch == 0.0f && Rotation.Yaw == 0.0f && Rotation.Roll == 0.0f) {
        ::DrawDebugBox(World, Center, Extent, DebugColorSRGB(LineColor), false, Duration, 0);
    } else {
        ::DrawDebugBox(World, Center, Extent, Rotation.Quaternion(), DebugColorSRGB(LineColor), false, Duration, 0);
    }
}

// The capsule takes the quaternion even for a zero rotator.
void UDeroreSystemLibrary::DrawDebugCapsule(UObject* Context, const FVector Center, float HalfHeight, float Radius, const FRotator Rotation,
                                            FLinearColor LineColor, float Duration) {
    ::DrawDebugCapsule(WorldOfContext(Context), Center, HalfHeight, Radius, Rotation.Quaternion(), DebugColorSRGB(LineColor), false, Duration,
                       0);
}

void UDeroreSystemLibrary::DrawDebugSphere(UObject* Context, const FVector Center, float Radius, int32 Segments, FLinearColor LineColor,
                                           float Duration) {
    ::DrawDebugSphere(WorldOfContext(Context), Center, Radius, Segments, DebugColorSRGB(LineColor), false, Duration, 0);
}

void UDeroreSystemLibrary::DrawDebugCylinder(UObject* Context, const FVector Start, const FVector End, float Radius, int32 Segments,
                                             FLinearColor LineColor, float Duration) {
    ::DrawDebugCylinder(WorldOfContext(Context), Start, End, Radius, Segments, DebugColorSRGB(LineColor), false, Duration, 0);
}

void UDeroreSystemLibrary::DrawDebugCone(UObject* Context, const FVector Origin, const FVector Direction, float Length, float AngleWidth,
                                         float AngleHeight, int32 NumSides, FLinearColor LineColor) {
    // This variant never took a duration: it always draws for one frame.
    ::DrawDebugCone(WorldOfContext(Context), Origin, Direction, Length, AngleWidth, AngleHeight, NumSides, DebugColorSRGB(LineColor), false,
                    -1.0f, 0);
}

// Differs from DrawDebugCone only in converting both angles from degrees and in passing Duration.
// For example, 45 degrees becomes about 0.785.
void UDeroreSystemLibrary::DrawDebugConeInDegrees(UObject* Context, const FVector Origin, const FVector Direction, float Length,
                                                  float AngleWidth, float AngleHeight, int32 NumSides, FLinearColor LineColor, float Duration) {
    ::DrawDebugCone(WorldOfContext(Context), Origin, Direction, Length, AngleWidth * DegreesToRadians, AngleHeight * DegreesToRadians,
                    NumSides, DebugColorSRGB(LineColor), false, Duration, 0);
}

// The axes are drawn in the helper's own colours, since no colour is passed.
void UDeroreSystemLibrary::DrawDebugCoordinateSystem(UObject* Context, const FVector AxisLoc, const FRotator AxisRot, float Scale,
                                                     float Duration) {
    ::DrawDebugCoordinateSystem(WorldOfContext(Context), AxisLoc, AxisRot, Scale, false, Duration, 0);
}

// A unit quaternion has squared size 1. A rotation of squared size 0.995 is drawn, while 1.02 is
// skipped with nothing drawn.
void UDeroreSystemLibrary::DrawDebugFrustum(UObject* Context, const FTransform& FrustumTransform, FLinearColor FrustumColor, float Duration) {
    // A rotation that is not a unit quaternion would shear the drawing into something else.
    if (std::fabs(1.0f - FrustumTransform.GetRotation().SizeSquared()) > 0.01f) return;
    ::DrawDebugFrustum(WorldOfContext(Context), FrustumTransform, DebugColorGamma(FrustumColor), false, Duration, 0);
}

void UDeroreSystemLibrary::DrawDebugPlane(UObject* Context, const FPlane& PlaneCoordinates, const FVector Location, float Size,
                                          FLinearColor PlaneColor, float Duration) {
    // Drawn through the solid-plane helper at Location, with Size passed through.
    DrawDebugSolidPlane(WorldOfContext(Context), PlaneCoordinates, Location, Size, DebugColorSRGB(PlaneColor), false, Duration, 0);
}

// TestBaseActor and Duration are passed through as given; only the colour is converted.
void UDeroreSystemLibrary::DrawDebugString(UObject* Context, const FVector TextLocation, const FString& Text, AActor* TestBaseActor,
                                           FLinearColor TextColor, float Duration) {
    ::DrawDebugString(WorldOfContext(Context), TextLocation, Text, TestBaseActor, DebugColorSRGB(TextColor), Duration);
}

void UDeroreSystemLibrary::DrawDebugFloatHistoryTransform(UObject* Context, const FDebugFloatHistory& FloatHistory,
                                                          const FTransform& DrawTransform, FVector2D DrawSize, FLinearColor DrawColor,
                                                          float Duration) {
    // The history's samples are drawn in the frame that DrawTransform gives.
    DrawDebugFloatHistory(WorldOfContext(Context), FloatHistory, DrawTransform, DrawSize, DebugColorSRGB(DrawColor), false, Duration, 0);
}

void UDeroreSystemLibrary::DrawDebugFloatHistoryLocation(UObject* Context, const FDebugFloatHistory& FloatHistory, FVector DrawLocation,
                                                         FVector2D DrawSize, FLinearColor DrawColor, float Duration) {
    // Builds a transform with no rotation at DrawLocation, so this variant only places the graph.
    DrawDebugFloatHistory(WorldOfContext(Context), FloatHistory, FTransform(FQuat::Identity, DrawLocation), DrawSize,
                          DebugColorSRGB(DrawColor), false, Duration, 0);
}

// Works on a copy and leaves the argument unchanged, so script must store the returned history for
// the sample to persist.
FDebugFloatHistory UDeroreSystemLibrary::AddFloatHistorySample(float Value, const FDebugFloatHistory& FloatHistory) {
    FDebugFloatHistory Copy = FloatHistory;
    Copy.AddSample(Value);
    return Copy;
}

// Both flushes act on whatever world the context resolves to.
void UDeroreSystemLibrary::FlushDebugStrings(UObject* Context) { ::FlushDebugStrings(WorldOfContext(Context)); }

void UDeroreSystemLibrary::FlushPersistentDebugLines(UObject* Context) { ::FlushPersistentDebugLines(WorldOfContext(Context)); }
