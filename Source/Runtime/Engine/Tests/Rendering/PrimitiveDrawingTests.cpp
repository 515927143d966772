// Debug drawing: how many lines each wire shape emits at fixed parameters and where they lie, the
// dashed line's reservation and dashes, and the solid shapes' vertices, normals and winding.
#include "Rendering/PrimitiveDrawing.h"

#include "RecordingDrawInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

const FLinearColor White(1.0f, 1.0f, 1.0f, 1.0f);
const FVector AxisX(1, 0, 0), AxisY(0, 1, 0), AxisZ(0, 0, 1);

// Compares each component within a tolerance, since the positions are built from sines and
// cosines.
void ExpectNear(const FVector& Actual, const FVector& Expected, float Tolerance = 1e-4f) {
    EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
    EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
    EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}

TEST(PrimitiveDrawing, WireShapesEmitTheirLineCounts) {
    struct FCase {
        const char* Name;
        std::function<void(FRecordingDrawInterface&)> Draw;
        size_t Lines;
    };
    // The cone call fills this array with its rim points; the cone case captures it by reference.
    TArray<FVector> ConeVerts;
    // Expected line counts at these side counts: a circle or half circle draws one line per
    // segment and a box its 12 edges. A sphere draws three circles of 16. A cylinder draws 8 steps
    // of bottom, top and vertical. A capsule draws two rings of 8, four half circles of 4 and 4
    // verticals. With 3 sides it draws two rings of 3, four one-segment half circles (3/2 = 1) and
    // 4 verticals. An arrow draws a shaft plus 4 head lines; a star draws one line per axis.
    const FCase Cases[] = {
        {"circle", [](auto& P) { DrawLineCircle(P, FVector(0), AxisX, AxisY, White, 5, 12, 0); }, 12},
        {"half circle", [](auto& P) { DrawLineHalfCircle(P, FVector(0), AxisX, AxisY, White, 5, 7, 0); }, 7},
        {"box", [](auto& P) { DrawLineBox(P, FBox(FVector(-1), FVector(1)), White, 0); }, 12},
        {"oriented box", [](auto& P) { DrawLineOrientedBox(P, FVector(0), AxisX, AxisY, AxisZ, FVector(1, 2, 3), White, 0); }, 12},
        {"sphere", [](auto& P) { DrawLineSphere(P, FVector(0), White, 10, 16, 0); }, 48},
        {"cylinder", [](auto& P) { DrawLineCylinder(P, FVector(0), AxisX, AxisY, AxisZ, White, 2, 5, 8, 0); }, 24},
        {"capsule", [](auto& P) { DrawLineCapsule(P, FVector(0), AxisX, AxisY, AxisZ, White, 2, 5, 8, 0); }, 2 * 8 + 4 * 4 + 4},
        {"capsule of 3 sides", [](auto& P) { DrawLineCapsule(P, FVector(0), AxisX, AxisY, AxisZ, White, 2, 5, 3, 0); }, 6 + 4 + 4},
        {"cone", [&](auto& P) { DrawLineCone(P, ConeVerts, FTransform(), 10, 30, 6, White, 0); }, 12},
        {"arrow", [](auto& P) { DrawLineArrow(P, FMatrix::Identity, White, 10, 2, 0); }, 5},
        {"arrow head", [](auto& P) { DrawLineArrowHead(P, FVector(0), FVector(10, 0, 0), 3, White, 0); }, 2},
        {"star", [](auto& P) { DrawLineStar(P, FVector(0), 3, White, 0); }, 3},
        {"arc of 0 segments", [](auto& P) { DrawLineArc(P, FVector(0), FVector(10, 0, 0), 0.5f, 0, White, 0); }, 0},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Each case draws into a fresh recorder, so counts from different cases never mix.
        FRecordingDrawInterface PDI;
        Case.Draw(PDI);
        EXPECT_EQ(PDI.Lines.size(), Case.Lines);
    }
}

TEST(PrimitiveDrawing, BoxAndSpherePointsLieOnTheShape) {
    FRecordingDrawInterface Box;
    // The half-extents are 1, 2 and 3, so every corner has coordinates ±1, ±2, ±3.
    DrawLineBox(Box, FBox(FVector(-1, -2, -3), FVector(1, 2, 3)), White, 0);
    for (const FRecordedLine& Line : Box.Lines) {
        // Every edge joins two corners differing on exactly one axis.
        const FVector D = Line.End - Line.Start;
        const int32 Axes = int32(D.X != 0) + int32(D.Y != 0) + int32(D.Z != 0);
        EXPECT_EQ(Axes, 1);
        // The start of each edge must be a corner, so its magnitude equals the half-extent on
        // every axis.
        EXPECT_EQ(std::abs(Line.Start.X), 1.0f);
        EXPECT_EQ(std::abs(Line.Start.Y), 2.0f);
        EXPECT_EQ(std::abs(Line.Start.Z), 3.0f);
    }

    FRecordingDrawInterface Sphere;
    // The sphere has 8 segments per circle and radius 10 around (5, 0, 0). It uses depth priority
    // 1, which every line must carry.
    DrawLineSphere(Sphere, FVector(5, 0, 0), White, 10, 8, 1);
    for (const FRecordedLine& Line : Sphere.Lines) {
        EXPECT_NEAR((Line.Start - FVector(5, 0, 0)).Size(), 10.0f, 1e-4f);
        EXPECT_EQ(Line.DepthPriority, 1);
    }
    // Each circle starts and ends exactly at angle 0.
    ExpectNear(Sphere.Lines[0].Start, FVector(15, 0, 0));
    ExpectNear(Sphere.Lines[7].End, FVector(15, 0, 0));
    // With 8 segments, the second line starts 45 degrees round, in the XY plane.
    ExpectNear(Sphere.Lines[1].Start, FVector(5 + 10 * std::sqrt(0.5f), 10 * std::sqrt(0.5f), 0));
}

TEST(PrimitiveDrawing, CylinderConeAndArrowPositions) {
    FRecordingDrawInterface Cylinder;
    // The cylinder uses four steps of 90 degrees, radius 2 and half-height 5.
    DrawLineCylinder(Cylinder, FVector(0), AxisX, AxisY, AxisZ, White, 2, 5, 4, 0);
    // First step from angle 0 to pi/2: bottom, top, then the vertical at the start point.
    ExpectNear(Cylinder.Lines[0].Start, FVector(2, 0, -5));
    ExpectNear(Cylinder.Lines[0].End, FVector(0, 2, -5));
    ExpectNear(Cylinder.Lines[1].End, FVector(0, 2, 5));
    ExpectNear(Cylinder.Lines[2].Start, FVector(2, 0, -5));
    ExpectNear(Cylinder.Lines[2].End, FVector(2, 0, 5));

    FRecordingDrawInterface Cone;
    TArray<FVector> Verts;
    // The transform only translates by 100 along Z; the cone has length 10, an angle of 90 degrees
    // and 4 sides.
    DrawLineCone(Cone, Verts, FTransform(FQuat(0, 0, 0, 1), FVector(0, 0, 100)), 10, 90, 4, White, 0);
    ASSERT_EQ(Verts.Num(), 4);
    // 90 degrees is clamped to 1.554343 rad.
    ExpectNear(Verts[0], FVector(10 * std::cos(1.554343f), 10 * std::sin(1.554343f), 100));
    // The first line is a spoke from the apex, and the last is the rim edge that closes on the
    // first rim point.
    ExpectNear(Cone.Lines[0].Start, FVector(0, 0, 100));
    ExpectNear(Cone.Lines.back().End, Verts[0]);

    FRecordingDrawInterface Arrow;
    FMatrix Offset = FMatrix::Identity;
    // Row 3 holds the translation, so this moves the arrow 7 along Z.
    Offset.M[3][2] = 7.0f;
    DrawLineArrow(Arrow, Offset, White, 10, 2, 0);
    // The shaft runs from the tip at length 10 back to the origin.
    ExpectNear(Arrow.Lines[0].Start, FVector(10, 0, 7));
    ExpectNear(Arrow.Lines[0].End, FVector(0, 0, 7));
    // The fifth recorded line ends at a head point 2 back from the tip and 2 off in −Y and −Z.
    ExpectNear(Arrow.Lines[4].End, FVector(8, -2, 5));
}

TEST(PrimitiveDrawing, DashedLineReservesAndEndsAtTheEnd) {
    struct FCase {
        float Length;
        int32 Reserved;
        size_t Lines;
        float LastStartX;
    };
    // Dash size 2: exactly two dash sizes is one dash; 2.5 dash sizes add a half-dash tail; a
    // line shorter than a dash is one segment.
    const FCase Cases[] = {{4.0f, 1, 1, 0.0f}, {5.0f, 2, 2, 4.0f}, {1.0f, 1, 1, 0.0f}};
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(Case.Length);
        FRecordingDrawInterface PDI;
        // The dash size is 2, drawn from the origin along X, and ReserveLines must be called
        // exactly once with the count.
        DrawLineDashed(PDI, FVector(0), FVector(Case.Length, 0, 0), White, 2.0f, 0, 0.0f);
        ASSERT_EQ(PDI.Reserved.size(), 1u);
        EXPECT_EQ(PDI.Reserved[0], Case.Reserved);
        ASSERT_EQ(PDI.Lines.size(), Case.Lines);
        EXPECT_NEAR(PDI.Lines.back().Start.X, Case.LastStartX, 1e-5f);
        // With length 4, the one dash covers 0 to 2 and the gap from 2 to 4 draws nothing, so the
        // last end is 2. Otherwise the last segment ends at the line's end, for example the tail
        // from 4 to 5.
        EXPECT_NEAR(PDI.Lines.back().End.X, Case.Length == 4.0f ? 2.0f : Case.Length, 1e-5f);
    }
    // A zero dash size draws the whole line once instead of looping.
    FRecordingDrawInterface Degenerate;
    DrawLineDashed(Degenerate, FVector(0), FVector(3, 0, 0), White, 0.0f, 0, 0.0f);
    EXPECT_EQ(Degenerate.Lines.size(), 1u);
}

TEST(PrimitiveDrawing, ArcRisesAtTheMiddle) {
    FRecordingDrawInterface PDI;
    // Two segments from the origin to (10, 0, 0) with a factor of 0.5 put the middle point at 5 in
    // Z.
    DrawLineArc(PDI, FVector(0), FVector(10, 0, 0), 0.5f, 2, White, 0);
    ASSERT_EQ(PDI.Lines.size(), 2u);
    ExpectNear(PDI.Lines[0].End, FVector(5, 0, 5));
    ExpectNear(PDI.Lines[1].End, FVector(10, 0, 0));
    FRecordingDrawInterface Straight;
    // With one segment there is no middle point, so the arc is a straight line.
    DrawLineArc(Straight, FVector(0), FVector(10, 0, 0), 0.5f, 1, White, 0);
    ASSERT_EQ(Straight.Lines.size(), 1u);
    ExpectNear(Straight.Lines[0].End, FVector(10, 0, 0));
}

TEST(PrimitiveDrawing, SolidShapesBuildTheirMeshes) {
    TArray<FMeshBuilderVertex> Verts;
    TArray<int32> Indices;
    // The sphere section has 8 by 4 segments over 0 to π.
    BuildSphereSectionMeshData(8, 4, 0.0f, PI, Verts, Indices);
    // There is one more vertex than segments in each direction, so seams and poles get their own
    // vertices: 9 × 5.
    EXPECT_EQ(Verts.Num(), 9 * 5);
    // Each quad is two triangles, which is six indices.
    EXPECT_EQ(Indices.Num(), 8 * 4 * 6);
    ExpectNear(Verts[0].Position, FVector(0, 0, 1));
    // Vertices run in columns of 5, from the top pole down to the bottom one.
    ExpectNear(Verts[4].Position, FVector(0, 0, -1));
    for (const FMeshBuilderVertex& V : Verts) EXPECT_NEAR(V.Position.Size(), 1.0f, 1e-5f);

    TArray<FMeshBuilderVertex> CylinderVerts;
    TArray<int32> CylinderIndices;
    // The cylinder has radius 2, half-height 5 and 6 sides.
    BuildCylinderMeshData(FVector(0), AxisX, AxisY, AxisZ, 2, 5, 6, CylinderVerts, CylinderIndices);
    // There is one ring of 6 vertices at each end.
    EXPECT_EQ(CylinderVerts.Num(), 12);
    // Each cap is a fan of 6 − 2 triangles, and each side is two triangles.
    EXPECT_EQ(CylinderIndices.Num(), 3 * (2 * (6 - 2) + 2 * 6));
    // The first ring point is at angle 2 pi / S.
    ExpectNear(CylinderVerts[0].Position, FVector(2 * std::cos(PI / 3), 2 * std::sin(PI / 3), -5));
    // The top ring starts at index 6, directly above the bottom ring's first point.
    ExpectNear(CylinderVerts[6].Position, FVector(2 * std::cos(PI / 3), 2 * std::sin(PI / 3), 5));

    TArray<FMeshBuilderVertex> BoxVerts;
    TArray<int32> BoxIndices;
    BuildBoxMeshData(BoxVerts, BoxIndices);
    // Each face has four vertices, so faces keep their own normals; 6 faces × 2 triangles × 3
    // indices gives 36.
    EXPECT_EQ(BoxVerts.Num(), 24);
    EXPECT_EQ(BoxIndices.Num(), 36);
    for (const FMeshBuilderVertex& V : BoxVerts) ExpectNear(V.Position.GetAbs(), FVector(1, 1, 1));

    // A negative scale reverses every triangle.
    TArray<FMeshBuilderVertex> Up, Down;
    TArray<int32> UpIndices, DownIndices;
    // Five sides give 5 triangles; the third argument is the scale whose sign decides the winding.
    BuildConeMeshData(0.5f, 0.5f, 1.0f, 0.0f, 5, Up, UpIndices);
    BuildConeMeshData(0.5f, 0.5f, -1.0f, 0.0f, 5, Down, DownIndices);
    ASSERT_EQ(UpIndices.Num(), 15);
    ASSERT_EQ(DownIndices.Num(), 15);
    for (int32 Tri = 0; Tri < 5; ++Tri) {
        // Reversed winding swaps each triangle's second and third index.
        EXPECT_EQ(UpIndices[Tri * 3 + 1], DownIndices[Tri * 3 + 2]);
        EXPECT_EQ(UpIndices[Tri * 3 + 2], DownIndices[Tri * 3 + 1]);
    }
}

TEST(PrimitiveDrawing, ConeSurfacePointClampsAndStaysUnitLength) {
    // Zero angles are raised to a small minimum, so the point sits just off the axis but still has
    // unit length.
    const FVector Narrow = ComputeConeSurfacePoint(0.0f, 0.0f, 0.3f);
    EXPECT_NEAR(Narrow.Size(), 1.0f, 1e-5f);
    const float R2 = std::sin(0.005f) * std::sin(0.005f);
    EXPECT_NEAR(Narrow.X, 1.0f - 2.0f * R2, 1e-6f);
    // Angles of 4 are above the upper clamp, so the expected X uses the clamped angle instead.
    const FVector Wide = ComputeConeSurfacePoint(4.0f, 4.0f, 0.0f);
    EXPECT_NEAR(Wide.X, 1.0f - 2.0f * std::pow(std::sin(0.5f * 3.1315928f), 2.0f), 1e-5f);
}

TEST(PrimitiveDrawing, TangentBasisSignFollowsHandedness) {
    FMeshBuilderVertex Vertex;
    Vertex.SetTangentBasis(AxisX, AxisY, AxisZ);
    // The fourth byte of TangentZ holds the handedness: 255 for this basis, and 0 once Y is
    // flipped below.
    EXPECT_EQ(Vertex.TangentZ[3], 255);
    EXPECT_EQ(Vertex.TangentZ[2], 255);
    EXPECT_EQ(Vertex.TangentX[0], 255);
    EXPECT_EQ(Vertex.TangentX[1], 127);
    EXPECT_EQ(Vertex.TangentX[3], 128);
    Vertex.SetTangentBasis(AxisX, -AxisY, AxisZ);
    EXPECT_EQ(Vertex.TangentZ[3], 0);
}

} // namespace
