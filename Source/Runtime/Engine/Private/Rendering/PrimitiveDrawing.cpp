/*
 * Emits debug wire shapes as line segments through an FImmediateDrawInterface, and builds solid
 * cone, cylinder, sphere-section and box meshes as vertex and index arrays. Circles, half circles,
 * spheres and capsules share one point-stepping helper. The box drawers share one edge walker over
 * eight bit-indexed corners. The mesh builders append to caller-owned arrays and record the
 * current vertex count before adding, so their indices stay valid when several shapes are built
 * into the same arrays. Every mesh vertex goes through FMeshBuilderVertex, which packs its tangent
 * basis into bytes.
 */
#include "Rendering/PrimitiveDrawing.h"

#include "Engine/GameViewportClient.h"
#include "Math/MathUtility.h"

#include <cmath>

namespace {

// Maps a unit-range component onto a byte: -1 gives 0, 0 gives int(127.5) = 127, and 1 gives 255;
// values outside [-1, 1] clamp to the ends.
uint8 PackNormalComponent(float V) { return uint8(FMath::Clamp(int32((V + 1.0f) * 127.5f), 0, 255)); }

// The three world-plane circles of a sphere share this; X, Y, Z already carry the radius' scale.
void DrawThreeCircles(FImmediateDrawInterface& PDI, const FVector& Base, const FVector& X, const FVector& Y, const FVector& Z,
                      const FLinearColor& Color, float Radius, int32 NumSides, FDepthPriority DepthPriority, float Thickness, float DepthBias,
                      bool bScreenSpace) {
    // Each call pairs two of the axes, giving the XY, XZ and YZ rings; with unit axes these are
    // three great circles through Base.
    DrawLineCircle(PDI, Base, X, Y, Color, Radius, NumSides, DepthPriority, Thickness, DepthBias, bScreenSpace);
    DrawLineCircle(PDI, Base, X, Z, Color, Radius, NumSides, DepthPriority, Thickness, DepthBias, bScreenSpace);
    DrawLineCircle(PDI, Base, Y, Z, Color, Radius, NumSides, DepthPriority, Thickness, DepthBias, bScreenSpace);
}

// Draws NumSides chords starting at Base + X*Radius, stepping AngleStep radians from X toward Y. A
// step of 2π/N closes the loop, while π/N stops at the opposite point Base - X*Radius. X and Y are
// used unnormalized, so their lengths scale the radius along each.
void DrawCircleOfAngles(FImmediateDrawInterface& PDI, const FVector& Base, const FVector& X, const FVector& Y, const FLinearColor& Color,
                        float Radius, int32 NumSides, float AngleStep, FDepthPriority DepthPriority, float Thickness, float DepthBias,
                        bool bScreenSpace) {
    FVector Last = Base + X * Radius;
    for (int32 Side = 1; Side <= NumSides; ++Side) {
        const float Angle = AngleStep * float(Side);
        const FVector Point = Base + (X * std::cos(Angle) + Y * std::sin(Angle)) * Radius;
        PDI.DrawLine(Last, Point, Color, DepthPriority, Thickness, DepthBias, bScreenSpace);
        Last = Point;
    }
}

// The 12 edges of a box given its 8 corners indexed by bit 0 = +X, bit 1 = +Y, bit 2 = +Z.
void DrawBoxEdges(FImmediateDrawInterface& PDI, const FVector (&Corners)[8], const FLinearColor& Color, FDepthPriority DepthPriority,
                  float Thickness, float DepthBias, bool bScreenSpace) {
    // Joins each corner to the corner with one more bit set. When that bit is already set, Other
    // equals Corner and nothing is drawn. Of the 24 corner-axis pairs, 12 are self-pairs, so each
    // of the 12 edges is drawn exactly once.
    for (int32 Corner = 0; Corner < 8; ++Corner) {
        for (int32 Axis = 0; Axis < 3; ++Axis) {
            const int32 Other = Corner | (1 << Axis);
            if (Other != Corner) PDI.DrawLine(Corners[Corner], Corners[Other], Color, DepthPriority, Thickness, DepthBias, bScreenSpace);
        }
    }
}

} // namespace

// ---- Vertex ----

FMeshBuilderVertex::FMeshBuilderVertex(const FVector& InPosition, float U, float V, const FVector& InTangentX, const FVector& InTangentY,
                                       const FVector& InTangentZ)
    : Position(InPosition) {
    TextureCoordinate[0] = U;
    TextureCoordinate[1] = V;
    SetTangentBasis(InTangentX, InTangentY, InTangentZ);
}

// Only TangentX and TangentZ are stored; TangentY survives only as the sign in TangentZ[3], which
// is 255 when Z·(X×Y) >= 0 and 0 otherwise. For the identity basis the dot is 1, so TangentX packs
// to (255,127,127,128) and TangentZ to (127,127,255,255).
void FMeshBuilderVertex::SetTangentBasis(const FVector& InTangentX, const FVector& InTangentY, const FVector& InTangentZ) {
    TangentX[0] = PackNormalComponent(InTangentX.X);
    TangentX[1] = PackNormalComponent(InTangentX.Y);
    TangentX[2] = PackNormalComponent(InTangentX.Z);
    TangentX[3] = 128;
    TangentZ[0] = PackNormalComponent(InTangentZ.X);
    TangentZ[1] = PackNormalComponent(InTangentZ.Y);
    TangentZ[2] = PackNormalComponent(InTangentZ.Z);
    const float Determinant = FVector::DotProduct(InTangentZ, FVector::CrossProduct(InTangentX, InTangentY));
    TangentZ[3] = Determinant >= 0.0f ? 255 : 0;
}

// ---- Wire shapes ----

void DrawLineCircle(FImmediateDrawInterface& PDI, const FVector& Base, const FVector& X, const FVector& Y, const FLinearColor& Color,
                    float Radius, int32 NumSides, FDepthPriority DepthPriority, float Thickness, float DepthBias, bool bScreenSpace) {
    // Zero or negative side counts draw nothing, which also keeps the step from dividing by zero.
    // With NumSides 4 the points land at 90, 180, 270 and 360 degrees from X, and the last equals
    // the start.
    if (NumSides <= 0) return;
    DrawCircleOfAngles(PDI, Base, X, Y, Color, Radius, NumSides, 2.0f * PI / float(NumSides), DepthPriority, Thickness, DepthBias,
                       bScreenSpace);
}

void DrawLineHalfCircle(FImmediateDrawInterface& PDI, const FVector& Base, const FVector& X, const FVector& Y, const FLinearColor& Color,
                        float Radius, int32 NumSides, FDepthPriority DepthPriority, float Thickness, float DepthBias, bool bScreenSpace) {
    // The π/NumSides step makes the same NumSides chords cover only half a turn, from +X through
    // +Y to -X.
    if (NumSides <= 0) return;
    DrawCircleOfAngles(PDI, Base, X, Y, Color, Radius, NumSides, PI / float(NumSides), DepthPriority, Thickness, DepthBias, bScreenSpace);
}

void DrawLineArc(FImmediateDrawInterface& PDI, const FVector& Start, const FVector& End, float HeightFactor, int32 NumSegments,
                 const FLinearColor& Color, FDepthPriority DepthPriority, float Thickness, bool bScreenSpace) {
    if (NumSegments <= 0) return;
    const FVector Delta = End - Start;
    const float Height = Delta.Size() * HeightFactor;
    FVector Last = Start;
    for (int32 Segment = 1; Segment <= NumSegments; ++Segment) {
        const float T = float(Segment) / float(NumSegments);
        // The arc is a parabola raised along world Z whatever the line's direction. Rise runs from
        // -1 to 1, so the lift factor 1 - Rise² is 0 at both ends and 1 at the middle. Example: a
        // 100-unit line with HeightFactor 0.2 has Height 20, and with 4 segments the points at T =
        // 0.25, 0.5 and 0.75 lift by 15, 20 and 15.
        const float Rise = 2.0f * T - 1.0f;
        const FVector Point = Start + Delta * T + FVector(0.0f, 0.0f, (1.0f - Rise * Rise) * Height);
        PDI.DrawLine(Last, Point, Color, DepthPriority, Thickness, 0.0f, bScreenSpace);
        Last = Point;
    }
}

void DrawLineArrowHead(FImmediateDrawInterface& PDI, const FVector& Tip, const FVector& Origin, float Size, const FLinearColor& Color,
                       FDepthPriority DepthPriority, float Thickness, bool bScreenSpace) {
    // Both barbs run from Tip back toward Origin, spread sideways by the cross product with world
    // +Y scaled to a third of Size. When Tip equals Origin the direction stays zero and both lines
    // collapse onto Tip.
    FVector Direction = Origin - Tip;
    if (Direction.SizeSquared() > 1e-8f) Direction = Direction.SafeNormal();
    const FVector Side = FVector::CrossProduct(FVector(0.0f, 1.0f, 0.0f), Direction) * (Size / 3.0f);
    PDI.DrawLine(Tip, Tip + Direction * Size + Side, Color, DepthPriority, Thickness, 0.0f, bScreenSpace);
    PDI.DrawLine(Tip, Tip + Direction * Size - Side, Color, DepthPriority, Thickness, 0.0f, bScreenSpace);
}

void DrawLineDashed(FImmediateDrawInterface& PDI, const FVector& Start, const FVector& End, const FLinearColor& Color, float DashSize,
                    FDepthPriority DepthPriority, float DepthBias) {
    const FVector Delta = End - Start;
    const float Length = Delta.Size();
    // A dash size of zero (or below) would loop forever and reserve without bound: one line.
    if (!(DashSize > 0.0f)) {
        PDI.ReserveLines(DepthPriority, 1, DepthBias != 0.0f, false);
        PDI.DrawLine(Start, End, Color, DepthPriority, 0.0f, DepthBias, false);
        return;
    }
    // Reserves one line per dash-plus-gap period of 2*DashSize. The loop draws full dashes while
    // more than one dash length remains, and any leftover is drawn to End as a shorter final dash.
    // Example: Length 8 with DashSize 3 reserves ceil(8/6) = 2 and draws 0 to 3, then 6 to 8.
    // Length 10 draws 0 to 3 and 6 to 9, leaving Remaining at -2, so no tail is added.
    PDI.ReserveLines(DepthPriority, FMath::CeilToInt(Length / (2.0f * DashSize)), DepthBias != 0.0f, false);
    const FVector Direction = Delta.SafeNormal();
    FVector Current = Start;
    float Remaining = Length;
    while (DashSize < Remaining) {
        PDI.DrawLine(Current, Current + Direction * DashSize, Color, DepthPriority, 0.0f, DepthBias, false);
        Current = Current + Direction * (2.0f * DashSize);
        Remaining -= 2.0f * DashSize;
    }
    if (Remaining > 0.0f) PDI.DrawLine(Current, End, Color, DepthPriority, 0.0f, DepthBias, false);
}

void DrawLineArrow(FImmediateDrawInterface& PDI, const FMatrix& ArrowToWorld, const FLinearColor& Color, float Length, float ArrowSize,
                   FDepthPriority DepthPriority, float Thickness) {
    // The arrow lies along ArrowToWorld's local +X: a shaft from the local origin to the tip at
    // Length. Four barbs then run from the tip back to (Length - ArrowSize, ±ArrowSize,
    // ±ArrowSize), forming a pyramid rather than a flat head.
    const FVector Tip = ArrowToWorld.TransformPosition(FVector(Length, 0.0f, 0.0f));
    PDI.DrawLine(Tip, ArrowToWorld.TransformPosition(FVector(0.0f, 0.0f, 0.0f)), Color, DepthPriority, Thickness, 0.0f, false);
    const float A = ArrowSize;
    const FVector Barbs[4] = {FVector(Length - A, A, A), FVector(Length - A, A, -A), FVector(Length - A, -A, A), FVector(Length - A, -A, -A)};
    for (const FVector& Barb : Barbs) PDI.DrawLine(Tip, ArrowToWorld.TransformPosition(Barb), Color, DepthPriority, Thickness, 0.0f, false);
}

void DrawLineOrientedBox(FImmediateDrawInterface& PDI, const FVector& Base, const FVector& X, const FVector& Y, const FVector& Z,
                         const FVector& Extent, const FLinearColor& Color, FDepthPriority DepthPriority, float Thickness, float DepthBias,
                         bool bScreenSpace) {
    FVector Corners[8];
    for (int32 Corner = 0; Corner < 8; ++Corner) {
        // Corner bits pick the sign of each half-extent, matching the bit layout DrawBoxEdges
        // expects. X, Y and Z are not normalized, so their lengths scale Extent.
        Corners[Corner] = Base + X * ((Corner & 1) ? Extent.X : -Extent.X) + Y * ((Corner & 2) ? Extent.Y : -Extent.Y) +
                          Z * ((Corner & 4) ? Extent.Z : -Extent.Z);
    }
    DrawBoxEdges(PDI, Corners, Color, DepthPriority, Thickness, DepthBias, bScreenSpace);
}

void DrawLineBox(FImmediateDrawInterface& PDI, const FBox& Box, const FLinearColor& Color, FDepthPriority DepthPriority, float Thickness,
                 float DepthBias, bool bScreenSpace) {
    // Delegates with the identity matrix, so Box is drawn axis-aligned in world space.
    DrawLineBox(PDI, FMatrix::Identity, Box, Color, DepthPriority, Thickness, DepthBias, bScreenSpace);
}

void DrawLineBox(FImmediateDrawInterface& PDI, const FMatrix& BoxToWorld, const FBox& Box, const FLinearColor& Color,
                 FDepthPriority DepthPriority, float Thickness, float DepthBias, bool bScreenSpace) {
    FVector Corners[8];
    for (int32 Corner = 0; Corner < 8; ++Corner) {
        // Corners are picked from Min or Max per bit in the box's own space and then transformed,
        // so a rotated BoxToWorld yields a rotated box.
        Corners[Corner] = BoxToWorld.TransformPosition(
            FVector((Corner & 1) ? Box.Max.X : Box.Min.X, (Corner & 2) ? Box.Max.Y : Box.Min.Y, (Corner & 4) ? Box.Max.Z : Box.Min.Z));
    }
    DrawBoxEdges(PDI, Corners, Color, DepthPriority, Thickness, DepthBias, bScreenSpace);
}

void DrawLineCapsule(FImmediateDrawInterface& PDI, const FVector& Base, const FVector& X, const FVector& Y, const FVector& Z,
                     const FLinearColor& Color, float Radius, float HalfHeight, int32 NumSides, FDepthPriority DepthPriority, float Thickness,
                     float DepthBias, bool bScreenSpace) {
    // The axes are normalized for direction, while their lengths become scale factors: Z's length
    // scales HalfHeight, and the larger of X's and Y's lengths scales Radius.
    const FVector XAxis = X.SafeNormal(1e-8f);
    const FVector YAxis = Y.SafeNormal(1e-8f);
    const FVector ZAxis = Z.SafeNormal(1e-8f);
    const float ScaledHalfHeight = HalfHeight * Z.Size();
    // The radius is capped at the scaled half height, so the straight section never goes negative.
    // Example with unit axes: Radius 10 and HalfHeight 30 give ScaledRadius 10 and
    // CylinderHalfHeight 20, so the cap centers sit at ±20 and the tips reach ±30. Radius 50
    // clamps to 30, and the straight part shrinks to zero.
    const float ScaledRadius = FMath::Clamp(FMath::Max(X.Size(), Y.Size()) * Radius, 0.0f, ScaledHalfHeight);
    const float CylinderHalfHeight = FMath::Max(ScaledHalfHeight - ScaledRadius, 0.0f);
    const FVector Top = Base + ZAxis * CylinderHalfHeight;
    const FVector Bottom = Base - ZAxis * CylinderHalfHeight;

    DrawLineCircle(PDI, Top, XAxis, YAxis, Color, ScaledRadius, NumSides, DepthPriority, Thickness, DepthBias, bScreenSpace);
    DrawLineCircle(PDI, Bottom, XAxis, YAxis, Color, ScaledRadius, NumSides, DepthPriority, Thickness, DepthBias, bScreenSpace);
    // Each cap is two half circles of NumSides/2 segments in perpendicular planes. Passing +ZAxis
    // at Top and -ZAxis at Bottom makes the arcs bulge outward. A NumSides of 1 gives 0 half
    // sides, which DrawLineHalfCircle skips.
    const int32 HalfSides = NumSides / 2;
    DrawLineHalfCircle(PDI, Top, YAxis, ZAxis, Color, ScaledRadius, HalfSides, DepthPriority, Thickness, DepthBias, bScreenSpace);
    DrawLineHalfCircle(PDI, Top, XAxis, ZAxis, Color, ScaledRadius, HalfSides, DepthPriority, Thickness, DepthBias, bScreenSpace);
    DrawLineHalfCircle(PDI, Bottom, YAxis, -ZAxis, Color, ScaledRadius, HalfSides, DepthPriority, Thickness, DepthBias, bScreenSpace);
    DrawLineHalfCircle(PDI, Bottom, XAxis, -ZAxis, Color, ScaledRadius, HalfSides, DepthPriority, Thickness, DepthBias, bScreenSpace);
    // Four straight lines at 0, 90, 180 and 270 degrees around the axis join the two rings.
    for (int32 Quarter = 0; Quarter < 4; ++Quarter) {
        const float Angle = 0.5f * PI * float(Quarter);
        const FVector Offset = (XAxis * std::cos(Angle) + YAxis * std::sin(Angle)) * ScaledRadius;
        PDI.DrawLine(Bottom + Offset, Top + Offset, Color, DepthPriority, Thickness, DepthBias, bScreenSpace);
    }
}

void DrawLineCylinder(FImmediateDrawInterface& PDI, const FVector& Base, const FVector& X, const FVector& Y, const FVector& Z,
                      const FLinearColor& Color, float Radius, float HalfHeight, int32 NumSides, FDepthPriority DepthPriority, float Thickness,
                      float DepthBias, bool bScreenSpace) {
    if (NumSides <= 0) return;
    const float AngleStep = 2.0f * PI / float(NumSides);
    // Unlike the capsule, the axes are used raw: Z's length scales HalfHeight and the X and Y
    // lengths scale Radius. Each step draws the bottom and top ring segments plus one vertical
    // line at the segment's start, giving NumSides verticals in total.
    const FVector Up = Z * HalfHeight;
    FVector Previous = Base + X * Radius;
    for (int32 Side = 1; Side <= NumSides; ++Side) {
        const float Angle = AngleStep * float(Side);
        const FVector Next = Base + (X * std::cos(Angle) + Y * std::sin(Angle)) * Radius;
        PDI.DrawLine(Previous - Up, Next - Up, Color, DepthPriority, Thickness, DepthBias, bScreenSpace);
        PDI.DrawLine(Previous + Up, Next + Up, Color, DepthPriority, Thickness, DepthBias, bScreenSpace);
        PDI.DrawLine(Previous - Up, Previous + Up, Color, DepthPriority, Thickness, DepthBias, bScreenSpace);
        Previous = Next;
    }
}

void DrawLineCone(FImmediateDrawInterface& PDI, TArray<FVector>& Verts, const FTransform& ConeToWorld, float ConeLength, float ConeAngle,
                  int32 NumSides, const FLinearColor& Color, FDepthPriority DepthPriority, float Thickness, float DepthBias,
                  bool bScreenSpace) {
    // ConeAngle is in degrees. Its radian value is clamped into [0.001, 1.554343], so zero or
    // negative angles still give a thin cone.
    const float Theta = FMath::Clamp(ConeAngle * (PI / 180.0f), 0.001f, 1.554343f);
    Verts.AddUninitialized(FMath::Max(NumSides, 0));
    // Count is the array's length after appending NumSides slots, so any entries already in Verts
    // are overwritten and become rim points too. An empty array yields exactly NumSides rim
    // points, which stay in Verts for the caller.
    const int32 Count = Verts.Num();
    if (Count == 0) return;
    const FMatrix ToWorld = ConeToWorld.ToMatrixWithScale();
    for (int32 Index = 0; Index < Count; ++Index) {
        const float Phi = 2.0f * PI * float(Index) / float(Count);
        // Each rim point lies ConeLength from the apex at angle Theta away from local +X, with Phi
        // turning it around that axis.
        const FVector Local(ConeLength * std::cos(Theta), ConeLength * std::sin(Theta) * std::cos(Phi), ConeLength * std::sin(Theta) * std::sin(Phi));
        Verts[Index] = ToWorld.TransformPosition(Local);
    }
    // The apex is the transform's translation, the image of the local origin.
    const FVector Apex = ConeToWorld.GetTranslation();
    for (int32 Index = 0; Index < Count; ++Index) PDI.DrawLine(Apex, Verts[Index], Color, DepthPriority, Thickness, DepthBias, bScreenSpace);
    for (int32 Index = 0; Index + 1 < Count; ++Index) {
        PDI.DrawLine(Verts[Index], Verts[Index + 1], Color, DepthPriority, Thickness, DepthBias, bScreenSpace);
    }
    // Closes the ring; with a single rim point this draws a zero-length line from that point to
    // itself.
    PDI.DrawLine(Verts[Count - 1], Verts[0], Color, DepthPriority, Thickness, DepthBias, bScreenSpace);
}

void DrawLineCone(FImmediateDrawInterface& PDI, TArray<FVector>& Verts, const FMatrix& ConeToWorld, float ConeLength, float ConeAngle,
                  int32 NumSides, const FLinearColor& Color, FDepthPriority DepthPriority, float Thickness, float DepthBias,
                  bool bScreenSpace) {
    // Converts the matrix to an FTransform and reuses the transform overload.
    DrawLineCone(PDI, Verts, FTransform(ConeToWorld), ConeLength, ConeAngle, NumSides, Color, DepthPriority, Thickness, DepthBias,
                 bScreenSpace);
}

void DrawLineSphere(FImmediateDrawInterface& PDI, const FVector& Base, const FLinearColor& Color, float Radius, int32 NumSides,
                    FDepthPriority DepthPriority, float Thickness, float DepthBias, bool bScreenSpace) {
    // World axes at unit length, so the three rings are true circles of Radius.
    DrawThreeCircles(PDI, Base, FVector(1.0f, 0.0f, 0.0f), FVector(0.0f, 1.0f, 0.0f), FVector(0.0f, 0.0f, 1.0f), Color, Radius, NumSides,
                     DepthPriority, Thickness, DepthBias, bScreenSpace);
}

void DrawLineSphere(FImmediateDrawInterface& PDI, const FTransform& Transform, const FLinearColor& Color, float Radius, int32 NumSides,
                    FDepthPriority DepthPriority, float Thickness, float DepthBias, bool bScreenSpace) {
    // Rows 0 to 2 of the scaled matrix are the local axes with scale included. DrawCircleOfAngles
    // multiplies them by Radius, so non-uniform scale draws ellipses.
    const FMatrix M = Transform.ToMatrixWithScale();
    const FVector X(M.M[0][0], M.M[0][1], M.M[0][2]);
    const FVector Y(M.M[1][0], M.M[1][1], M.M[1][2]);
    const FVector Z(M.M[2][0], M.M[2][1], M.M[2][2]);
    DrawThreeCircles(PDI, Transform.GetTranslation(), X, Y, Z, Color, Radius, NumSides, DepthPriority, Thickness, DepthBias, bScreenSpace);
}

// Three world-axis lines of length 2*Size crossing at Position, drawn with DrawLine's remaining
// parameters left at their defaults.
void DrawLineStar(FImmediateDrawInterface& PDI, const FVector& Position, float Size, const FLinearColor& Color, FDepthPriority DepthPriority) {
    PDI.DrawLine(Position + FVector(Size, 0.0f, 0.0f), Position - FVector(Size, 0.0f, 0.0f), Color, DepthPriority);
    PDI.DrawLine(Position + FVector(0.0f, Size, 0.0f), Position - FVector(0.0f, Size, 0.0f), Color, DepthPriority);
    PDI.DrawLine(Position + FVector(0.0f, 0.0f, Size), Position - FVector(0.0f, 0.0f, Size), Color, DepthPriority);
}

void DrawPrimitiveBounds(FImmediateDrawInterface& PDI, const FEngineShowFlags& ShowFlags, const FBoxSphereBounds& Bounds, bool bDrawInEditor) {
    const bool bGame = ShowFlags.Get(u"Game");
    // Draws only when the Bounds flag is on and either the Game flag is set or the caller allows
    // editor drawing. The game view uses depth group 0; otherwise group 1 is used.
    if (!ShowFlags.Get(u"Bounds") || !(bGame || bDrawInEditor)) return;
    const FDepthPriority Group = bGame ? 0 : 1;
    const FLinearColor BoxColor(FColor(72, 72, 255, 255));
    const FLinearColor SphereColor(FColor(255, 255, 0, 255));
    // The box spans Origin ± BoxExtent, and the sphere uses a fixed 32 sides.
    DrawLineBox(PDI, FBox(Bounds.Origin - Bounds.BoxExtent, Bounds.Origin + Bounds.BoxExtent), BoxColor, Group);
    DrawLineSphere(PDI, Bounds.Origin, SphereColor, Bounds.SphereRadius, 32, Group);
}

// ---- Solid shapes ----

FVector ComputeConeSurfacePoint(float Angle1, float Angle2, float Azimuth) {
    // Returns a unit direction on an elliptical cone around +X. The clamped angles give the
    // ellipse semi-axes sin(A1/2) and sin(A2/2); Psi is the azimuth mapped onto that ellipse and
    // RSquared is its squared radius there. With r = sin(α/2), the result equals (cos α, sin α
    // cosPsi, sin α sinPsi), which lies α from +X. Example: A1 = A2 = π/2 gives r² = 0.5 and the
    // point (0, cos Azimuth, sin Azimuth).
    const float A1 = FMath::Clamp(Angle1, 0.01f, 3.1315928f);
    const float A2 = FMath::Clamp(Angle2, 0.01f, 3.1315928f);
    const float SinX = std::sin(0.5f * A1);
    const float SinY = std::sin(0.5f * A2);
    const float Psi = std::atan2(std::sin(Azimuth) * SinY, std::cos(Azimuth) * SinX);
    const float CosPsi = std::cos(Psi);
    const float SinPsi = std::sin(Psi);
    const float RSquared = (SinY * SinY * SinX * SinX) / (CosPsi * CosPsi * SinY * SinY + SinPsi * SinPsi * SinX * SinX);
    const float Spread = 2.0f * std::sqrt(RSquared) * std::sqrt(1.0f - RSquared);
    return FVector(1.0f - 2.0f * RSquared, Spread * CosPsi, Spread * SinPsi);
}

void BuildConeMeshData(float Angle1, float Angle2, float Scale, float XOffset, int32 NumSides, TArray<FMeshBuilderVertex>& OutVerts,
                       TArray<int32>& OutIndices) {
    if (NumSides <= 0) return;
    TArray<FVector> Rim;
    TArray<FVector> FaceNormals;
    for (int32 Side = 0; Side < NumSides; ++Side) {
        // Rim points are unit cone directions scaled by Scale and shifted by XOffset along X, so
        // the apex sits at (XOffset, 0, 0).
        Rim.Add(ComputeConeSurfacePoint(Angle1, Angle2, 2.0f * PI * float(Side) / float(NumSides)) * Scale + FVector(XOffset, 0.0f, 0.0f));
    }
    // Each face normal is the unnormalized cross product of two consecutive rim points, wrapping
    // from the last point back to the first.
    for (int32 Side = 0; Side < NumSides; ++Side) FaceNormals.Add(FVector::CrossProduct(Rim[Side], Rim[(Side + 1) % NumSides]));
    const FVector Apex(XOffset, 0.0f, 0.0f);
    const FVector TangentX(1.0f, 0.0f, 0.0f);
    // Each side writes its own three vertices (apex, this rim point, next rim point), so no vertex
    // is shared and 3*NumSides vertices are appended. U is 0 at the apex and 1 on the rim; V is
    // the side's fraction of the turn.
    for (int32 Side = 0; Side < NumSides; ++Side) {
        const int32 Next = (Side + 1) % NumSides;
        const int32 Previous = (Side + NumSides - 1) % NumSides;
        const FVector Face = FaceNormals[Side];
        // Rim vertices average the two adjacent face normals for smooth shading, while the apex
        // takes the face normal itself.
        const FVector SideNormal = (FaceNormals[Previous] + Face).SafeNormal();
        const FVector NextNormal = (Face + FaceNormals[Next]).SafeNormal();
        // Indices are offset by the vertex count before this triangle, so appending into arrays
        // that already hold a mesh stays consistent.
        const int32 First = OutVerts.Num();
        const float V = float(Side) / float(NumSides);
        OutVerts.Add(FMeshBuilderVertex(Apex, 0.0f, V, TangentX, FVector::CrossProduct(Face, TangentX), Face));
        OutVerts.Add(FMeshBuilderVertex(Rim[Side], 1.0f, V, TangentX, FVector::CrossProduct(SideNormal, TangentX), SideNormal));
        OutVerts.Add(FMeshBuilderVertex(Rim[Next], 1.0f, float(Next) / float(NumSides), TangentX, FVector::CrossProduct(NextNormal, TangentX),
                                        NextNormal));
        // A negative Scale mirrors the rim through the origin, so the last two indices swap to
        // reverse the winding.
        if (Scale >= 0.0f) {
            OutIndices.Add(First);
            OutIndices.Add(First + 1);
            OutIndices.Add(First + 2);
        } else {
            OutIndices.Add(First);
            OutIndices.Add(First + 2);
            OutIndices.Add(First + 1);
        }
    }
}

void BuildCylinderMeshData(const FVector& Base, const FVector& X, const FVector& Y, const FVector& Z, float Radius, float HalfHeight,
                           int32 NumSides, TArray<FMeshBuilderVertex>& OutVerts, TArray<int32>& OutIndices) {
    if (NumSides <= 0) return;
    // Vertices are laid out as the bottom ring at First to First+S-1, then the top ring at First+S
    // to First+2S-1. Caps and sides share these vertices, so cap vertices carry the radial side
    // normals.
    const int32 First = OutVerts.Num();
    const FVector TangentX = -Z;
    for (int32 Ring = 0; Ring < 2; ++Ring) {
        const FVector Offset = Z * (Ring == 0 ? -HalfHeight : HalfHeight);
        for (int32 Side = 0; Side < NumSides; ++Side) {
            // Side+1 starts each ring one step past X, so the last vertex of each ring sits on X
            // itself.
            const float Angle = 2.0f * PI * float(Side + 1) / float(NumSides);
            const FVector Radial = X * std::cos(Angle) + Y * std::sin(Angle);
            const FVector Normal = Radial.SafeNormal();
            OutVerts.Add(FMeshBuilderVertex(Base + Radial * Radius + Offset, float(Side) / float(NumSides), float(Ring), TangentX,
                                            FVector::CrossProduct(TangentX, Normal), Normal));
        }
    }
    const int32 S = NumSides;
    auto Triangle = [&](int32 A, int32 B, int32 C) {
        OutIndices.Add(First + A);
        OutIndices.Add(First + B);
        OutIndices.Add(First + C);
    };
    // Each cap is a fan of S-2 triangles, and the top fan lists its vertices in reverse so it
    // faces the other way. Example with S = 4: bottom (0,1,2), (0,2,3) and top (6,5,4), (7,6,4). S
    // below 3 yields no cap triangles.
    for (int32 M = 2; M < S; ++M) {
        Triangle(0, M - 1, M);
        Triangle(S + M, S + M - 1, S);
    }
    // Two triangles per side quad, wrapping K = S-1 back to 0; with S = 4, K = 3 gives (3,7,0) and
    // (7,4,0).
    for (int32 K = 0; K < S; ++K) {
        const int32 T = (K + 1) % S;
        Triangle(K, S + K, T);
        Triangle(S + K, S + T, T);
    }
}

void BuildSphereSectionMeshData(int32 NumSides, int32 NumRings, float StartAngle, float EndAngle, TArray<FMeshBuilderVertex>& OutVerts,
                                TArray<int32>& OutIndices) {
    if (NumSides <= 0 || NumRings <= 0) return;
    const int32 First = OutVerts.Num();
    // Builds a (NumSides+1) by (NumRings+1) grid. The column at Side = NumSides repeats Side 0's
    // positions with U = 1, giving the texture seam its own vertices.
    for (int32 Side = 0; Side <= NumSides; ++Side) {
        const FRotator Yaw(0.0f, 360.0f * float(Side) / float(NumSides), 0.0f);
        for (int32 Ring = 0; Ring <= NumRings; ++Ring) {
            const float A = StartAngle + (EndAngle - StartAngle) * float(Ring) / float(NumRings);
            // A runs from StartAngle to EndAngle, measured from +Z in the YZ profile plane, giving
            // a unit-radius point whose position doubles as its normal. TangentY is the negated
            // derivative of that point along A. Both are then rotated by the side's share of 360
            // degrees.
            const FVector Position(0.0f, std::sin(A), std::cos(A));
            const FVector TangentY(0.0f, -std::cos(A), std::sin(A));
            const FVector RotatedPosition = Yaw.RotateVector(Position);
            OutVerts.Add(FMeshBuilderVertex(RotatedPosition, float(Side) / float(NumSides), float(Ring) / float(NumRings),
                                            Yaw.RotateVector(FVector(1.0f, 0.0f, 0.0f)), Yaw.RotateVector(TangentY), RotatedPosition));
        }
    }
    for (int32 Side = 0; Side < NumSides; ++Side) {
        for (int32 Ring = 0; Ring < NumRings; ++Ring) {
            // E is vertex (Side, Ring+1) with a column stride of NumRings+1, so E-1 is (Side,
            // Ring), E+NumRings is (Side+1, Ring) and E+NumRings+1 is (Side+1, Ring+1). Example:
            // NumRings 2, Side 0, Ring 0 gives First plus 0,3,1 and 3,4,1.
            const int32 E = First + Side * (NumRings + 1) + Ring + 1;
            const int32 Tri[6] = {E - 1, E + NumRings, E, E + NumRings, E + NumRings + 1, E};
            for (int32 Index : Tri) OutIndices.Add(Index);
        }
    }
}

void BuildBoxMeshData(TArray<FMeshBuilderVertex>& OutVerts, TArray<int32>& OutIndices) {
    // Six rotations of one face: the quad at z = +1 spanning x and y in [-1, 1] is rotated
    // together with its tangent frame, so each face's normal is its rotated +Z. Each face adds 4
    // vertices and 6 indices, 24 and 36 in total.
    static const FRotator FaceRotations[6] = {FRotator(0, 0, 0), FRotator(90, 0, 0), FRotator(-90, 0, 0),
                                              FRotator(0, 0, 90), FRotator(0, 0, -90), FRotator(180, 0, 0)};
    const FVector Corners[4] = {FVector(-1, -1, 1), FVector(-1, 1, 1), FVector(1, 1, 1), FVector(1, -1, 1)};
    const float UVs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (const FRotator& Rotation : FaceRotations) {
        const int32 First = OutVerts.Num();
        for (int32 Corner = 0; Corner < 4; ++Corner) {
            OutVerts.Add(FMeshBuilderVertex(Rotation.RotateVector(Corners[Corner]), UVs[Corner][0], UVs[Corner][1],
                                            Rotation.RotateVector(FVector(1, 0, 0)), Rotation.RotateVector(FVector(0, 1, 0)),
                                            Rotation.RotateVector(FVector(0, 0, 1))));
        }
        // Splits the quad into two triangles along its 0-2 diagonal.
        const int32 Tri[6] = {0, 1, 2, 0, 2, 3};
        for (int32 Index : Tri) OutIndices.Add(First + Index);
    }
}
