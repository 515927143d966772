/*
 * Geometry helpers: averaging points, testing coplanarity, intersecting a segment with a plane,
 * building a 2D convex hull by gift wrapping, and fitting a minimum-area rectangle.
 * MinimumAreaRectangle estimates a plane normal and builds a frame from it. It projects the points
 * into that frame, runs ConvexHull2D on the local X and Y coordinates, then tries hull edges as
 * rectangle sides and keeps the smallest area. Both plane-intersection entry points share one
 * routine and differ only in how they compute the numerator of the segment parameter.
 */
#include "ScriptLibraries/DeroreMathLibrary.h"

#include "Math/Matrix.h"

#include <cmath>

FVector UDeroreMathLibrary::GetVectorArrayAverage(const TArray<FVector>& Vectors) {
    FVector Sum(0.0f, 0.0f, 0.0f);
    for (const FVector& Vector : Vectors) Sum += Vector;
    // An empty array returns the zero vector instead of dividing by zero.
    return Vectors.Num() > 0 ? Sum * (1.0f / float(Vectors.Num())) : Sum;
}

bool UDeroreMathLibrary::PointsAreCoplanar(const TArray<FVector>& Points, float Tolerance) {
    // Three or fewer points always lie in a plane, so no normal is computed for them.
    if (Points.Num() <= 3) return true;
    // The normal comes from the first three points only, and every later point is measured by its
    // distance from that plane.
    const FVector Normal = UDeroreMathLibrary::Normal(FVector::CrossProduct(Points[1] - Points[0], Points[2] - Points[0]));
    for (int32 Index = 3; Index < Points.Num(); ++Index) {
        if (std::fabs(FVector::DotProduct(Points[Index] - Points[0], Normal)) > Tolerance) return false;
    }
    return true;
}

namespace DeroreMathGeometryDetail {

// Solves for T in LineStart + T*Direction on the plane, with T = Numerator / dot(Normal,
// Direction). T is always written. Intersection is set to the hit point only for hits within the
// segment, and is zero otherwise.
bool IntersectSegment(const FVector& LineStart, const FVector& LineEnd, float Numerator, const FVector& Normal, float& T,
                      FVector& Intersection) {
    const FVector Direction = LineEnd - LineStart;
    const float Denominator = FVector::DotProduct(Normal, Direction);
    Intersection = FVector(0.0f, 0.0f, 0.0f);
    // A segment parallel to the plane has a zero denominator, and T is set to -1.
    if (Denominator == 0.0f) {
        T = -1.0f;
        return false;
    }
    T = Numerator / Denominator;
    // Only 0 <= T <= 1 counts as a hit. For example, from (0,0,0) to (0,0,10) against the plane
    // z=4, T is 0.4 and the point is (0,0,4). Against a plane at z=12, T is 1.2 and the result is
    // false.
    if (T >= 0.0f && T <= 1.0f) {
        Intersection = LineStart + Direction * T;
        return true;
    }
    return false;
}

} // namespace DeroreMathGeometryDetail

bool UDeroreMathLibrary::LinePlaneIntersection(const FVector& LineStart, const FVector& LineEnd, const FPlane& APlane, float& T,
                                               FVector& Intersection) {
    const FVector Normal(APlane.X, APlane.Y, APlane.Z);
    // The FPlane form is dot(Normal, P) = W, so the numerator is W minus dot(Normal, LineStart).
    return DeroreMathGeometryDetail::IntersectSegment(LineStart, LineEnd, APlane.W - FVector::DotProduct(Normal, LineStart),
                                                      Normal, T, Intersection);
}

bool UDeroreMathLibrary::LinePlaneIntersection_OriginNormal(const FVector& LineStart, const FVector& LineEnd, FVector PlaneOrigin,
                                                            FVector PlaneNormal, float& T, FVector& Intersection) {
    // With an origin and a normal, the numerator is dot(Origin - Start, Normal). The normal's
    // length cancels in the ratio, so it need not be unit length.
    return DeroreMathGeometryDetail::IntersectSegment(LineStart, LineEnd, FVector::DotProduct(PlaneOrigin - LineStart, PlaneNormal),
                                                      PlaneNormal, T, Intersection);
}

// Gift wrapping in the XY plane; Z is ignored.
void UDeroreMathLibrary::ConvexHull2D(const TArray<FVector>& Points, TArray<int32>& OutIndices) {
    OutIndices.Reset();
    const int32 Count = Points.Num();
    if (Count == 0) return;
    int32 Start = 0;
    int32 End = 0;
    // Start is the point with the lowest X (lowest Y on ties) and End the one with the highest X
    // (highest Y on ties). Both are hull vertices.
    for (int32 Index = 1; Index < Count; ++Index) {
        const FVector& P = Points[Index];
        if (P.X < Points[Start].X || (P.X == Points[Start].X && P.Y < Points[Start].Y)) Start = Index;
        if (P.X > Points[End].X || (P.X == Points[End].X && P.Y > Points[End].Y)) End = Index;
    }
    OutIndices.Add(Start);
    // If every point shares the same X and Y, Start equals End and the hull is that single index.
    if (Start == End) return;
    int32 Current = Start;
    bool bLowerChain = true;
    int32 FirstCandidate = End;
    for (;;) {
        int32 Candidate = FirstCandidate;
        for (int32 Index = 0; Index < Count; ++Index) {
            if (Index == Candidate || Index == Current) continue;
            const FVector& V = Points[Current];
            const FVector& C = Points[Candidate];
            const FVector& P = Points[Index];
            // Cross is the z part of (C - V) x (P - V). Below -0.001, P lies clockwise of the
            // current candidate as seen from V, so P replaces it.
            const float Cross = (P.Y - V.Y) * (C.X - V.X) - (P.X - V.X) * (C.Y - V.Y);
            if (Cross < -0.001f) {
                Candidate = Index;
            } else if (Cross < 0.001f) {
                const bool bFarther = bLowerChain ? (C.X < P.X || (C.X == P.X && C.Y < P.Y))
                                                  : (P.X < C.X || (P.X == C.X && P.Y < C.Y));
                if (bFarther) Candidate = Index;
            }
        }
        // Reaching End switches to the return chain, whose search starts from Start so the wrap
        // can close.
        if (Candidate == End) {
            bLowerChain = false;
            FirstCandidate = Start;
        }
        // Arriving back at Start finishes the hull; Start was added first and is not repeated.
        if (Candidate == Start) return;
        // A march that does not close (degenerate input) must not run forever.
        if (OutIndices.Num() >= Count) {
            // The empty result reaches MinimumAreaRectangle as a hull with no edges to try, so it
            // reports zero side lengths.
            OutIndices.Reset();
            return;
        }
        OutIndices.Add(Candidate);
        Current = Candidate;
    }
}

void UDeroreMathLibrary::MinimumAreaRectangle(UObject* /*WorldContextObject*/, const TArray<FVector>& InVerts,
                                              const FVector& SampleSurfaceNormal, FVector& OutRectCenter,
                                              FRotator& OutRectRotation, float& OutSideLengthX, float& OutSideLengthY,
                                              bool /*bDebugDraw*/) {
    // Empty input returns without writing any output.
    const int32 Count = InVerts.Num();
    if (Count == 0) return;
    const FVector& P0 = InVerts[0];
    // The normal comes from three vertices spread across the array and is then flipped to face
    // SampleSurfaceNormal. With 6 vertices these are indices 0, 2 and 4. With fewer than 3
    // vertices, indices repeat and the cross product is zero.
    const FVector& P1 = InVerts[Count / 3];
    const FVector& P2 = InVerts[2 * Count / 3];
    FVector PlaneNormal = FVector::CrossProduct(P1 - P0, P2 - P1);
    if (FVector::DotProduct(PlaneNormal, SampleSurfaceNormal) < 0.0f) PlaneNormal = -PlaneNormal;

    FVector FrameX, FrameY, FrameZ;
    GetAxes(MakeRotFromZX(PlaneNormal, FVector(1.0f, 0.0f, 0.0f)), FrameX, FrameY, FrameZ);
    // The center is the plain average of all the vertices, not the center of the chosen rectangle.
    OutRectCenter = GetVectorArrayAverage(InVerts);
    // The frame's rows are orthonormal, so its inverse is its transpose: components along each axis.
    TArray<FVector> Local;
    Local.Reserve(Count);
    for (const FVector& Vertex : InVerts) {
        Local.Add(FVector(FVector::DotProduct(Vertex, FrameX), FVector::DotProduct(Vertex, FrameY),
                          FVector::DotProduct(Vertex, FrameZ)));
    }
    TArray<int32> Hull;
    ConvexHull2D(Local, Hull);

    FVector SideX(0.0f, 0.0f, 0.0f);
    FVector SideY(0.0f, 0.0f, 0.0f);
    float BestArea = 0.0f;
    bool bHaveBest = false;
    // Each tried edge joins hull entries Edge-1 and Edge. A hull of two or fewer entries tries
    // none, which leaves bHaveBest false.
    for (int32 Edge = 1; Edge < Hull.Num() - 1; ++Edge) {
        // An exact unit direction: with the processor's square-root estimate, the equal areas of
        // a rectangle's two edges would compare by estimate noise, differently per processor.
        const FVector D = Local[Hull[Edge]] - Local[Hull[Edge - 1]];
        const float LengthSquared = D.SizeSquared();
        const FVector E = LengthSquared < 1e-8f ? FVector(0.0f, 0.0f, 0.0f) : D * (1.0f / std::sqrt(LengthSquared));
        float MinA = 0.0f, MaxA = 0.0f, MinB = 0.0f, MaxB = 0.0f;
        // Projects each hull point, taken relative to Hull[0], onto the edge direction (A) and its
        // perpendicular (B). The mins and maxes start at 0 because Hull[0] itself projects to 0.
        for (const int32 HullIndex : Hull) {
            const FVector D = Local[HullIndex] - Local[Hull[0]];
            const float A = D.X * E.X + D.Y * E.Y;
            const float B = -D.X * E.Y + D.Y * E.X;
            MinA = FMin(MinA, A);
            MaxA = FMax(MaxA, A);
            MinB = FMin(MinB, B);
            MaxB = FMax(MaxB, B);
        }
        const float ExtentA = MaxA - MinA;
        const float ExtentB = MaxB - MinB;
        const float Area = ExtentA * ExtentB;
        // The first candidate is always taken. Later ones replace it only with a strictly smaller
        // area, so the earliest of equal areas wins.
        if (!bHaveBest || Area < BestArea) {
            bHaveBest = true;
            BestArea = Area;
            // Sides are kept in local XY, scaled by the extents. For example, E=(1,0) with extents
            // 4 and 2 gives SideX (4,0,0) and SideY (0,2,0).
            SideX = FVector(E.X * ExtentA, E.Y * ExtentA, 0.0f);
            SideY = FVector(-E.Y * ExtentB, E.X * ExtentB, 0.0f);
        }
    }
    // Maps the local sides back to world space as combinations of the frame axes.
    const FVector WorldSideX = FrameX * SideX.X + FrameY * SideX.Y + FrameZ * SideX.Z;
    const FVector WorldSideY = FrameX * SideY.X + FrameY * SideY.Y + FrameZ * SideY.Z;
    // Without a candidate edge the rectangle is empty and lies in the plane frame.
    OutRectRotation = bHaveBest ? MakeRotFromZX(PlaneNormal, WorldSideX) : MakeRotFromZX(PlaneNormal, FVector(1.0f, 0.0f, 0.0f));
    // For a unit-length E these lengths equal the best ExtentA and ExtentB; with no candidate they
    // are 0.
    OutSideLengthX = WorldSideX.Size();
    OutSideLengthY = WorldSideY.Size();
}
