/*
 * Queues debug geometry into per-world batches instead of drawing it directly. Each shape is
 * broken into line segments by FDebugShapeLines, which picks a batch once through BatchFor.
 * Non-persistent shapes with no lifetime go to PerFrame, and everything else goes to Persistent.
 * FWorldDebugBatches::BeginFrame empties PerFrame each frame and ages the Persistent lines, points
 * and strings, dropping those whose time runs out. Nothing is queued for a null world, a world
 * without batches, or a dedicated server. Two helpers convert linear colours to 8-bit colours.
 */
#include "ScriptLibraries/DebugDrawing.h"

#include "Math/Matrix.h"
#include "Math/Plane.h"
#include "Math/Transform.h"
#include "Math/Vector2D.h"
#include "ScriptLibraries/DeroreSystemLibrary.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

namespace {

// A full turn in radians, used to step the vertex angles of circles, cylinders and cones.
constexpr float DebugTwoPi = 6.28318530718f;

// Ages shapes by one frame and drops those whose remaining life has just run out.
template <typename TShape>
void ExpireShapes(TArray<TShape>& Shapes, float DeltaSeconds) {
    // Walks backwards so that RemoveAt does not shift an unvisited element into the current slot.
    for (int32 Index = Shapes.Num() - 1; Index >= 0; --Index) {
        TShape& Shape = Shapes[Index];
        // A life of zero or less on entry is never aged, so persistent shapes (stored with -1)
        // stay until the batch is flushed.
        if (Shape.RemainingLifeTime <= 0.0f) continue;
        Shape.RemainingLifeTime -= DeltaSeconds;
        // Example: a life of 0.5 with a 0.3 s frame leaves 0.2 and the shape is kept; the next 0.3
        // s frame reaches -0.1 and the shape is removed.
        if (Shape.RemainingLifeTime <= 0.0f) Shapes.RemoveAt(Index);
    }
}

// The batch a shape goes to, or null when nothing may be drawn.
FDebugLineBatch* BatchFor(const UWorld* World, bool bPersistent, float LifeTime) {
    FWorldDebugBatches* Batches = GetWorldDebugBatches(World);
    // GetWorldDebugBatches returns null for a null world, so testing Batches first keeps World
    // from being dereferenced when it is null.
    if (!Batches || World->GetNetMode() == NM_DedicatedServer) return nullptr;
    // The ternary applies to the whole condition: a timed shape (LifeTime > 0) needs the
    // Persistent batch so that it can outlive a single frame.
    return bPersistent || LifeTime > 0.0f ? &Batches->Persistent : &Batches->PerFrame;
}

// Collects the segments of one shape and hands them to the batch together.
struct FDebugShapeLines {
    // Persistent shapes are stored with Life -1 so that the expiry pass skips them. A timed shape
    // keeps its LifeTime as the countdown.
    FDebugShapeLines(const UWorld* World, const FColor& InColor, bool bPersistent, float LifeTime, uint8 InDepthPriority,
                     float InThickness = 0.0f)
        : Batch(BatchFor(World, bPersistent, LifeTime)), Color(InColor), Life(bPersistent ? -1.0f : LifeTime), Depth(InDepthPriority),
          Thickness(InThickness) {}
    void Add(const FVector& Start, const FVector& End) const {
        // With no batch, segments are dropped here, so shape drawers need no check of their own.
        if (Batch) Batch->Lines.Add(FBatchedDebugLine{Start, End, Color, Thickness, Life, Depth});
    }
    // A circle of Segments lines around Center in the plane of the unit axes X and Y.
    void Circle(const FVector& Center, const FVector& X, const FVector& Y, float Radius, int32 Segments) const {
        // At least 4 segments, so a count of zero cannot divide by zero. Example: 4 segments put
        // vertices at 90, 180, 270 and 360 degrees, and the last vertex closes the loop at the
        // start point.
        Segments = std::max(Segments, 4);
        FVector Previous = Center + X * Radius;
        for (int32 Step = 1; Step <= Segments; ++Step) {
            const float Angle = DebugTwoPi * float(Step) / float(Segments);
            const FVector Next = Center + X * (Radius * std::cos(Angle)) + Y * (Radius * std::sin(Angle));
            Add(Previous, Next);
            Previous = Next;
        }
    }
    // Half a circle from +X through +Y to -X.
    void HalfCircle(const FVector& Center, const FVector& X, const FVector& Y, float Radius, int32 Segments) const {
        // There is no minimum here, so the caller must pass at least 1. The angle runs from 0 to
        // pi over Segments steps.
        FVector Previous = Center + X * Radius;
        for (int32 Step = 1; Step <= Segments; ++Step) {
            const float Angle = DebugTwoPi * 0.5f * float(Step) / float(Segments);
            const FVector Next = Center + X * (Radius * std::cos(Angle)) + Y * (Radius * std::sin(Angle));
            Add(Previous, Next);
            Previous = Next;
        }
    }
    // The 12 edges of a box given its 8 corners, indexed by the bits (x, y, z).
    void BoxEdges(const FVector (&Corners)[8]) const {
        // Each corner is joined to each corner that differs from it in exactly one bit. Only the
        // corner with that bit clear draws the edge, so each of the 12 edges is added once.
        // Example: corner 0 connects to 1, 2 and 4; corner 3 connects only to 7.
        for (int32 Corner = 0; Corner < 8; ++Corner) {
            for (int32 Bit = 1; Bit < 8; Bit <<= 1) {
                if (!(Corner & Bit)) Add(Corners[Corner], Corners[Corner | Bit]);
            }
        }
    }

    // Null when drawing is suppressed. Add then becomes a no-op.
    FDebugLineBatch* Batch;
    FColor Color;
    // Remaining lifetime copied into each segment: -1 for persistent shapes.
    float Life;
    uint8 Depth;
    // Zero unless the caller passes a thickness; only DrawDebugLine does.
    float Thickness;
};

// Two unit vectors perpendicular to Axis and to each other.
void PerpendicularAxes(const FVector& Axis, FVector& OutX, FVector& OutY) {
    // The helper vector is picked so that it is not nearly parallel to Axis, which keeps the cross
    // product from collapsing toward zero. OutY is a unit vector only when Axis is one.
    const FVector Helper = std::fabs(Axis.Z) < 0.999f ? FVector(0, 0, 1) : FVector(1, 0, 0);
    OutX = FVector::CrossProduct(Helper, Axis).SafeNormal();
    OutY = FVector::CrossProduct(Axis, OutX);
}

// Truncates rather than rounds and clamps to 0..255. Example: 0.5 maps to 127.
uint8 ByteFromUnit(float Value) { return uint8(std::clamp(int32(Value * 255.0f), 0, 255)); }

} // namespace

// Lines and points age at the same rate and by the same rules.
void FDebugLineBatch::AgeAndExpire(float DeltaSeconds) {
    ExpireShapes(Lines, DeltaSeconds);
    ExpireShapes(Points, DeltaSeconds);
}

// PerFrame is emptied entirely, whatever lifetimes it holds. Only the persistent batch and the
// strings count down.
void FWorldDebugBatches::BeginFrame(float DeltaSeconds) {
    PerFrame.Flush();
    Persistent.AgeAndExpire(DeltaSeconds);
    for (int32 Index = Strings.Num() - 1; Index >= 0; --Index) {
        FBatchedDebugString& String = Strings[Index];
        // Strings with a duration of zero or less are never aged. They remain until
        // FlushDebugStrings.
        if (String.Duration <= 0.0f) continue;
        String.Duration -= DeltaSeconds;
        if (String.Duration <= 0.0f) Strings.RemoveAt(Index);
    }
}

// A null world yields null, which every drawer treats as "draw nothing".
FWorldDebugBatches* GetWorldDebugBatches(const UWorld* World) { return World ? World->DebugBatches : nullptr; }

FColor DebugColorGamma(const FLinearColor& Color) {
    // Uses a plain 2.2 power curve on colour, while alpha is scaled without a curve. Example: R =
    // 0.5 gives 0.5^(1/2.2) ≈ 0.730, which is 186.
    constexpr float InverseGamma = 1.0f / 2.2f;
    return FColor(ByteFromUnit(std::pow(Color.R, InverseGamma)), ByteFromUnit(std::pow(Color.G, InverseGamma)),
                  ByteFromUnit(std::pow(Color.B, InverseGamma)), ByteFromUnit(Color.A));
}

FColor DebugColorSRGB(const FLinearColor& Color) {
    auto Encode = [](float Channel, bool bCurve) {
        float C = std::clamp(Channel, 0.0f, 1.0f);
        // Applies the standard piecewise sRGB curve after clamping to 0..1. Example: 0.5 becomes
        // about 0.735 and rounds to 188.
        if (bCurve) C = C <= 0.0031308f ? C * 12.92f : 1.055f * std::pow(C, 1.0f / 2.4f) - 0.055f;
        return uint8(std::lround(C * 255.0f));
    };
    // Alpha is clamped and rounded but never curved.
    return FColor(Encode(Color.R, true), Encode(Color.G, true), Encode(Color.B, true), Encode(Color.A, false));
}

void DrawDebugLine(const UWorld* World, const FVector& Start, const FVector& End, const FColor& Color, bool bPersistent, float LifeTime,
                   uint8 DepthPriority, float Thickness) {
    // A temporary builder is used for a single segment; this is the only shape that passes a
    // thickness through.
    FDebugShapeLines(World, Color, bPersistent, LifeTime, DepthPriority, Thickness).Add(Start, End);
}

void DrawDebugPoint(const UWorld* World, const FVector& Position, float Size, const FColor& Color, bool bPersistent, float LifeTime,
                    uint8 DepthPriority) {
    if (FDebugLineBatch* Batch = BatchFor(World, bPersistent, LifeTime)) {
        // Points are kept apart from lines in the same batch, with the same life convention.
        Batch->Points.Add(FBatchedDebugPoint{Position, Color, Size, bPersistent ? -1.0f : LifeTime, DepthPriority});
    }
}

void DrawDebugDirectionalArrow(const UWorld* World, const FVector& Start, const FVector& End, float ArrowSize, const FColor& Color,
                               bool bPersistent, float LifeTime, uint8 DepthPriority) {
    const FDebugShapeLines Lines(World, Color, bPersistent, LifeTime, DepthPriority);
    // The shaft is always queued, even when Start equals End.
    Lines.Add(Start, End);
    const FVector Direction = (End - Start).SafeNormal();
    // With no direction there is no plane for the head, so only the shaft is drawn.
    if (Direction.IsZero()) return;
    FVector X, Y;
    PerpendicularAxes(Direction, X, Y);
    // Each barb runs back ArrowSize along the shaft and ArrowSize sideways, which gives 45-degree
    // barbs in the plane of the shaft and X.
    Lines.Add(End, End - Direction * ArrowSize + X * ArrowSize);
    Lines.Add(End, End - Direction * ArrowSize - X * ArrowSize);
}

void DrawDebugBox(const UWorld* World, const FVector& Center, const FVector& Extent, const FColor& Color, bool bPersistent, float LifeTime,
                  uint8 DepthPriority) {
    // The axis-aligned overload delegates with the identity rotation.
    DrawDebugBox(World, Center, Extent, FQuat::Identity, Color, bPersistent, LifeTime, DepthPriority);
}

void DrawDebugBox(const UWorld* World, const FVector& Center, const FVector& Extent, const FQuat& Rotation, const FColor& Color,
                  bool bPersistent, float LifeTime, uint8 DepthPriority) {
    FVector Corners[8];
    for (int32 Corner = 0; Corner < 8; ++Corner) {
        // Bit 1 selects +X, bit 2 +Y and bit 4 +Z, matching the layout BoxEdges expects. Example:
        // corner 5 is (+X, -Y, +Z).
        const FVector Local((Corner & 1) ? Extent.X : -Extent.X, (Corner & 2) ? Extent.Y : -Extent.Y, (Corner & 4) ? Extent.Z : -Extent.Z);
        Corners[Corner] = Center + Rotation.RotateVector(Local);
    }
    FDebugShapeLines(World, Color, bPersistent, LifeTime, DepthPriority).BoxEdges(Corners);
}

void DrawDebugSphere(const UWorld* World, const FVector& Center, float Radius, int32 Segments, const FColor& Color, bool bPersistent,
                     float LifeTime, uint8 DepthPriority) {
    const FDebugShapeLines Lines(World, Color, bPersistent, LifeTime, DepthPriority);
    // Draws three great circles in the world XY, XZ and YZ planes; Circle raises Segments to at
    // least 4.
    const FVector X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    Lines.Circle(Center, X, Y, Radius, Segments);
    Lines.Circle(Center, X, Z, Radius, Segments);
    Lines.Circle(Center, Y, Z, Radius, Segments);
}

void DrawDebugCapsule(const UWorld* World, const FVector& Center, float HalfHeight, float Radius, const FQuat& Rotation, const FColor& Color,
                      bool bPersistent, float LifeTime, uint8 DepthPriority) {
    const FDebugShapeLines Lines(World, Color, bPersistent, LifeTime, DepthPriority);
    const FVector X = Rotation.RotateVector(FVector(1, 0, 0));
    const FVector Y = Rotation.RotateVector(FVector(0, 1, 0));
    const FVector Z = Rotation.RotateVector(FVector(0, 0, 1));
    // HalfHeight includes the hemispheres. Example: HalfHeight 100 and Radius 30 put the cap
    // centres at ±70 along Z, so the tips reach ±100. A HalfHeight below Radius makes both centres
    // coincide.
    const float Straight = std::max(HalfHeight - Radius, 0.0f);
    const FVector Top = Center + Z * Straight;
    const FVector Bottom = Center - Z * Straight;
    constexpr int32 Segments = 16;
    Lines.Circle(Top, X, Y, Radius, Segments);
    Lines.Circle(Bottom, X, Y, Radius, Segments);
    // Each cap is two perpendicular half circles from +X (or +Y) over the pole. The bottom caps
    // use -Z so that they bulge away from the top.
    Lines.HalfCircle(Top, X, Z, Radius, Segments / 2);
    Lines.HalfCircle(Top, Y, Z, Radius, Segments / 2);
    Lines.HalfCircle(Bottom, X, Z * -1.0f, Radius, Segments / 2);
    Lines.HalfCircle(Bottom, Y, Z * -1.0f, Radius, Segments / 2);
    // Four straight side lines join the rings at ±X and ±Y.
    for (const FVector& Side : {X, Y, X * -1.0f, Y * -1.0f}) Lines.Add(Top + Side * Radius, Bottom + Side * Radius);
}

void DrawDebugCylinder(const UWorld* World, const FVector& Start, const FVector& End, float Radius, int32 Segments, const FColor& Color,
                       bool bPersistent, float LifeTime, uint8 DepthPriority) {
    const FDebugShapeLines Lines(World, Color, bPersistent, LifeTime, DepthPriority);
    FVector X, Y;
    // The rings lie in the plane perpendicular to the Start-to-End axis.
    PerpendicularAxes((End - Start).SafeNormal(), X, Y);
    // This is clamped here as well, because Circle only clamps its own copy and the connecting
    // lines below must use the same count.
    Segments = std::max(Segments, 4);
    Lines.Circle(Start, X, Y, Radius, Segments);
    Lines.Circle(End, X, Y, Radius, Segments);
    // The side lines use angles 0 to Segments-1. These match the ring vertices, which Circle
    // places at angles 1 to Segments.
    for (int32 Step = 0; Step < Segments; ++Step) {
        const float Angle = DebugTwoPi * float(Step) / float(Segments);
        const FVector Offset = X * (Radius * std::cos(Angle)) + Y * (Radius * std::sin(Angle));
        Lines.Add(Start + Offset, End + Offset);
    }
}

void DrawDebugCone(const UWorld* World, const FVector& Origin, const FVector& Direction, float Length, float AngleWidth, float AngleHeight,
                   int32 NumSides, const FColor& Color, bool bPersistent, float LifeTime, uint8 DepthPriority) {
    const FDebugShapeLines Lines(World, Color, bPersistent, LifeTime, DepthPriority);
    const FVector Axis = Direction.SafeNormal();
    if (Axis.IsZero()) return;
    FVector X, Y;
    PerpendicularAxes(Axis, X, Y);
    // At least one side, so the angle step never divides by zero.
    NumSides = std::max(NumSides, 1);
    FVector Previous;
    // Runs NumSides+1 times. The last rim point (angle two pi) repeats the first and closes the
    // rim. Rays from the origin are added only for the first NumSides points.
    for (int32 Side = 0; Side <= NumSides; ++Side) {
        const float Angle = DebugTwoPi * float(Side) / float(NumSides);
        // An elliptical cone: each half angle sets the opening along its own axis.
        const FVector Rim = Origin + (Axis * std::cos(std::max(AngleWidth, AngleHeight)) + X * (std::sin(AngleWidth) * std::cos(Angle)) +
                                      Y * (std::sin(AngleHeight) * std::sin(Angle))) *
                                         Length;
        // With equal angles, each rim point lies exactly Length from Origin.
        if (Side < NumSides) Lines.Add(Origin, Rim);
        if (Side > 0) Lines.Add(Previous, Rim);
        Previous = Rim;
    }
}

void DrawDebugCoordinateSystem(const UWorld* World, const FVector& Location, const FRotator& Rotation, float Scale, bool bPersistent,
                               float LifeTime, uint8 DepthPriority) {
    const FQuat Quat = Rotation.Quaternion();
    // Red, green and blue mark the rotated X, Y and Z axes. Each axis needs its own builder
    // because the colour differs.
    const FColor Colors[3] = {FColor(255, 0, 0, 255), FColor(0, 255, 0, 255), FColor(0, 0, 255, 255)};
    const FVector Axes[3] = {FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)};
    for (int32 Axis = 0; Axis < 3; ++Axis) {
        FDebugShapeLines(World, Colors[Axis], bPersistent, LifeTime, DepthPriority).Add(Location, Location + Quat.RotateVector(Axes[Axis]) * Scale);
    }
}

void DrawDebugFrustum(const UWorld* World, const FTransform& FrustumToWorld, const FColor& Color, bool bPersistent, float LifeTime,
                      uint8 DepthPriority) {
    const FMatrix ToWorld = FrustumToWorld.ToMatrixWithScale();
    FVector Corners[8];
    for (int32 Corner = 0; Corner < 8; ++Corner) {
        // The local cube has x and y in {-1, 1} and z in {0, 1}. The transform, including its
        // scale, maps this cube to the frustum drawn by BoxEdges.
        const FVector Local((Corner & 1) ? 1.0f : -1.0f, (Corner & 2) ? 1.0f : -1.0f, (Corner & 4) ? 1.0f : 0.0f);
        Corners[Corner] = ToWorld.TransformPosition(Local);
    }
    FDebugShapeLines(World, Color, bPersistent, LifeTime, DepthPriority).BoxEdges(Corners);
}

void DrawDebugSolidPlane(const UWorld* World, const FPlane& Plane, const FVector& Location, float Size, const FColor& Color, bool bPersistent,
                         float LifeTime, uint8 DepthPriority) {
    const FVector Normal = FVector(Plane.X, Plane.Y, Plane.Z).SafeNormal();
    if (Normal.IsZero()) return;
    // Moves Location along the normal by its distance from the plane N·P = W. Example: normal
    // (0,0,1), W 100 and Location (5,5,40) give Center (5,5,100).
    const FVector Center = Location - Normal * (FVector::DotProduct(Normal, Location) - Plane.W);
    FVector X, Y;
    PerpendicularAxes(Normal, X, Y);
    // The corners lie at ±(X±Y)·Size, so each side is 2·Size long.
    const FVector Corners[4] = {Center + (X + Y) * Size, Center + (X - Y) * Size, Center - (X + Y) * Size, Center - (X - Y) * Size};
    const FDebugShapeLines Lines(World, Color, bPersistent, LifeTime, DepthPriority);
    // The modulo joins the last corner back to the first, giving four edges.
    for (int32 Corner = 0; Corner < 4; ++Corner) Lines.Add(Corners[Corner], Corners[(Corner + 1) % 4]);
}

void DrawDebugCamera(const UWorld* World, const FVector& Location, const FRotator& Rotation, float FOVDeg, float Scale, const FColor& Color,
                     bool bPersistent, float LifeTime, uint8 DepthPriority) {
    const FQuat Quat = Rotation.Quaternion();
    // The body box has a half-extent of 8·Scale. The view cone below is 30·Scale long with 4
    // sides.
    DrawDebugBox(World, Location, FVector(8, 8, 8) * Scale, Quat, Color, bPersistent, LifeTime, DepthPriority);
    // Converts degrees to radians and halves the result. Example: a 90-degree FOV gives about
    // 0.785 per side.
    const float HalfAngle = FOVDeg * 0.5f * 0.017453292f;
    DrawDebugCone(World, Location, Quat.RotateVector(FVector(1, 0, 0)), 30.0f * Scale, HalfAngle, HalfAngle, 4, Color, bPersistent, LifeTime,
                  DepthPriority);
}

void DrawDebugFloatHistory(const UWorld* World, const FDebugFloatHistory& History, const FTransform& DrawTransform, const FVector2D& DrawSize,
                           const FColor& Color, bool bPersistent, float LifeTime, uint8 DepthPriority) {
    const FDebugShapeLines Lines(World, Color, bPersistent, LifeTime, DepthPriority);
    const int32 Count = History.Samples.Num();
    // A line graph needs at least two samples. The builder is created before this check, but
    // nothing is queued.
    if (Count < 2) return;
    const float Range = History.MaxValue - History.MinValue;
    const FMatrix ToWorld = DrawTransform.ToMatrixWithScale();
    auto PointAt = [&](int32 Index) {
        // Each sample is normalised to 0..1 of the history's range, and a zero or inverted range
        // draws flat. Example: Min 0, Max 10 and sample 5 give half of DrawSize.Y. X spreads the
        // samples evenly, Index/(Count-1), across DrawSize.X in the local XZ plane.
        const float Height = Range > 0.0f ? (History.Samples[Index] - History.MinValue) / Range : 0.0f;
        return ToWorld.TransformPosition(FVector(DrawSize.X * float(Index) / float(Count - 1), 0.0f, DrawSize.Y * Height));
    };
    for (int32 Index = 1; Index < Count; ++Index) Lines.Add(PointAt(Index - 1), PointAt(Index));
}

void DrawDebugString(const UWorld* World, const FVector& TextLocation, const FString& Text, AActor* TestBaseActor, const FColor& Color,
                     float Duration) {
    FWorldDebugBatches* Batches = GetWorldDebugBatches(World);
    // Uses the same suppression rule as BatchFor. Strings go to their own list and are aged by
    // Duration in BeginFrame.
    if (!Batches || World->GetNetMode() == NM_DedicatedServer) return;
    Batches->Strings.Add(FBatchedDebugString{TextLocation, Text, TestBaseActor, Color, Duration});
}

void FlushDebugStrings(const UWorld* World) {
    // Empties the string list at once, whatever the remaining durations.
    if (FWorldDebugBatches* Batches = GetWorldDebugBatches(World)) Batches->Strings.Reset();
}

void FlushPersistentDebugLines(const UWorld* World) {
    // Removes the queued persistent lines and points at once, whatever their remaining life.
    if (FWorldDebugBatches* Batches = GetWorldDebugBatches(World)) Batches->Persistent.Flush();
}
