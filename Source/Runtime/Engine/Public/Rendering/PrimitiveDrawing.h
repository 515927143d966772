// Debug geometry for scene proxies and debug renderers: wire shapes made of lines, emitted
// through FImmediateDrawInterface, and the vertex and index data of solid shapes. Rendering
// thread while a view is drawn; the functions keep no state and allocate only temporaries.
// Angles are radians unless a parameter says degrees; a circle of N segments is N lines starting
// at angle 0, the last one closing it exactly.
#pragma once

#include "Containers/Array.h"
#include "Math/BoxSphereBounds.h"
#include "Math/Box.h"
#include "Math/Color.h"
#include "Math/Matrix.h"
#include "Math/Transform.h"

struct FEngineShowFlags;

// Depth-priority groups: SDPG_World = 0, SDPG_Foreground = 1.
using FDepthPriority = uint8;

// Where the line functions draw; the renderer's view element collectors implement it.
class FImmediateDrawInterface {
public:
    virtual ~FImmediateDrawInterface() = default;
    // A hint: NumLines lines of this kind follow, so the batch can be sized once.
    virtual void ReserveLines(FDepthPriority DepthPriority, int32 NumLines, bool bDepthBiased = false, bool bThickLines = false) = 0;
    virtual void DrawLine(const FVector& Start, const FVector& End, const FLinearColor& Color, FDepthPriority DepthPriority,
                          float Thickness = 0.0f, float DepthBias = 0.0f, bool bScreenSpace = false) = 0;
    virtual void DrawPoint(const FVector& Position, const FLinearColor& Color, float PointSize, FDepthPriority DepthPriority) = 0;
};

// The 32-byte vertex of solid shapes.
struct FMeshBuilderVertex {
    FVector Position;
    float TextureCoordinate[2] = {0.0f, 0.0f};
    // Packed unit vectors: each component (v + 1) * 127.5 truncated, clamped to 0..255. TangentX's
    // fourth byte is 128; TangentZ's is the basis sign: 255 when det(X, Y, Z) >= 0, else 0.
    uint8 TangentX[4] = {255, 127, 127, 128};
    uint8 TangentZ[4] = {127, 127, 255, 255};
    FColor Color = FColor(255, 255, 255, 255);

    FMeshBuilderVertex() = default;
    FMeshBuilderVertex(const FVector& InPosition, float U, float V, const FVector& InTangentX, const FVector& InTangentY,
                       const FVector& InTangentZ);
    // TangentY only decides the sign; it is not stored.
    void SetTangentBasis(const FVector& InTangentX, const FVector& InTangentY, const FVector& InTangentZ);
};
static_assert(sizeof(FMeshBuilderVertex) == 32, "the mesh builder's vertex stream is 32 bytes per vertex");

// ---- Wire shapes: arguments after the interface as the shape needs them ----
void DrawLineCircle(FImmediateDrawInterface& PDI, const FVector& Base, const FVector& X, const FVector& Y, const FLinearColor& Color,
                    float Radius, int32 NumSides, FDepthPriority DepthPriority, float Thickness = 0.0f, float DepthBias = 0.0f,
                    bool bScreenSpace = false);
// From +X through +Y to -X.
void DrawLineHalfCircle(FImmediateDrawInterface& PDI, const FVector& Base, const FVector& X, const FVector& Y, const FLinearColor& Color,
                        float Radius, int32 NumSides, FDepthPriority DepthPriority, float Thickness = 0.0f, float DepthBias = 0.0f,
                        bool bScreenSpace = false);
// A jump arc rising |End - Start| * HeightFactor above the straight line at its middle.
void DrawLineArc(FImmediateDrawInterface& PDI, const FVector& Start, const FVector& End, float HeightFactor, int32 NumSegments,
                 const FLinearColor& Color, FDepthPriority DepthPriority, float Thickness = 0.0f, bool bScreenSpace = false);
void DrawLineArrowHead(FImmediateDrawInterface& PDI, const FVector& Tip, const FVector& Origin, float Size, const FLinearColor& Color,
                       FDepthPriority DepthPriority, float Thickness = 0.0f, bool bScreenSpace = false);
void DrawLineDashed(FImmediateDrawInterface& PDI, const FVector& Start, const FVector& End, const FLinearColor& Color, float DashSize,
                    FDepthPriority DepthPriority, float DepthBias = 0.0f);
// Along the matrix's X axis from its origin; ArrowSize is the head's size.
void DrawLineArrow(FImmediateDrawInterface& PDI, const FMatrix& ArrowToWorld, const FLinearColor& Color, float Length, float ArrowSize,
                   FDepthPriority DepthPriority, float Thickness = 0.0f);
void DrawLineOrientedBox(FImmediateDrawInterface& PDI, const FVector& Base, const FVector& X, const FVector& Y, const FVector& Z,
                         const FVector& Extent, const FLinearColor& Color, FDepthPriority DepthPriority, float Thickness = 0.0f,
                         float DepthBias = 0.0f, bool bScreenSpace = false);
void DrawLineBox(FImmediateDrawInterface& PDI, const FBox& Box, const FLinearColor& Color, FDepthPriority DepthPriority,
                 float Thickness = 0.0f, float DepthBias = 0.0f, bool bScreenSpace = false);
void DrawLineBox(FImmediateDrawInterface& PDI, const FMatrix& BoxToWorld, const FBox& Box, const FLinearColor& Color,
                 FDepthPriority DepthPriority, float Thickness = 0.0f, float DepthBias = 0.0f, bool bScreenSpace = false);
void DrawLineCapsule(FImmediateDrawInterface& PDI, const FVector& Base, const FVector& X, const FVector& Y, const FVector& Z,
                     const FLinearColor& Color, float Radius, float HalfHeight, int32 NumSides, FDepthPriority DepthPriority,
                     float Thickness = 0.0f, float DepthBias = 0.0f, bool bScreenSpace = false);
void DrawLineCylinder(FImmediateDrawInterface& PDI, const FVector& Base, const FVector& X, const FVector& Y, const FVector& Z,
                      const FLinearColor& Color, float Radius, float HalfHeight, int32 NumSides, FDepthPriority DepthPriority,
                      float Thickness = 0.0f, float DepthBias = 0.0f, bool bScreenSpace = false);
// Appends NumSides rim points to Verts (the whole array is recomputed around the cone's X axis)
// and draws apex-to-rim and rim lines. ConeAngle in degrees, clamped to 0.001 .. 1.554343 rad.
void DrawLineCone(FImmediateDrawInterface& PDI, TArray<FVector>& Verts, const FTransform& ConeToWorld, float ConeLength, float ConeAngle,
                  int32 NumSides, const FLinearColor& Color, FDepthPriority DepthPriority, float Thickness = 0.0f, float DepthBias = 0.0f,
                  bool bScreenSpace = false);
void DrawLineCone(FImmediateDrawInterface& PDI, TArray<FVector>& Verts, const FMatrix& ConeToWorld, float ConeLength, float ConeAngle,
                  int32 NumSides, const FLinearColor& Color, FDepthPriority DepthPriority, float Thickness = 0.0f, float DepthBias = 0.0f,
                  bool bScreenSpace = false);
// Three great circles in the world planes XY, XZ, YZ.
void DrawLineSphere(FImmediateDrawInterface& PDI, const FVector& Base, const FLinearColor& Color, float Radius, int32 NumSides,
                    FDepthPriority DepthPriority, float Thickness = 0.0f, float DepthBias = 0.0f, bool bScreenSpace = false);
void DrawLineSphere(FImmediateDrawInterface& PDI, const FTransform& Transform, const FLinearColor& Color, float Radius, int32 NumSides,
                    FDepthPriority DepthPriority, float Thickness = 0.0f, float DepthBias = 0.0f, bool bScreenSpace = false);
void DrawLineStar(FImmediateDrawInterface& PDI, const FVector& Position, float Size, const FLinearColor& Color, FDepthPriority DepthPriority);
// Only with the "Bounds" show flag and either the "Game" flag or bDrawInEditor.
void DrawPrimitiveBounds(FImmediateDrawInterface& PDI, const FEngineShowFlags& ShowFlags, const FBoxSphereBounds& Bounds, bool bDrawInEditor);

// ---- Solid shapes: vertex and index data ----
// A unit-length direction on an elliptical cone of opening angles Angle1 (XY) and Angle2 (XZ).
FVector ComputeConeSurfacePoint(float Angle1, float Angle2, float Azimuth);
// Appends NumSides triangles (three vertices each); a negative Scale reverses the winding.
void BuildConeMeshData(float Angle1, float Angle2, float Scale, float XOffset, int32 NumSides, TArray<FMeshBuilderVertex>& OutVerts,
                       TArray<int32>& OutIndices);
// Appends 2 * NumSides vertices (bottom ring, then top ring), capped at both ends.
void BuildCylinderMeshData(const FVector& Base, const FVector& X, const FVector& Y, const FVector& Z, float Radius, float HalfHeight,
                           int32 NumSides, TArray<FMeshBuilderVertex>& OutVerts, TArray<int32>& OutIndices);
// A unit sphere section between polar angles StartAngle and EndAngle: (NumSides + 1) x (NumRings
// + 1) vertices (the seam has its own copy) and 2 * NumSides * NumRings triangles.
void BuildSphereSectionMeshData(int32 NumSides, int32 NumRings, float StartAngle, float EndAngle, TArray<FMeshBuilderVertex>& OutVerts,
                                TArray<int32>& OutIndices);
// The unit box's six faces of four vertices; the local-to-world of a solid box is scale by radii,
// then the box-to-world matrix.
void BuildBoxMeshData(TArray<FMeshBuilderVertex>& OutVerts, TArray<int32>& OutIndices);
