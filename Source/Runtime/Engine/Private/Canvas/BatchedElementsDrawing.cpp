// Drawing a batched-element record: every kind of element goes out in as few immediate draws as
// its state allows, its vertices written straight into the memory the command list hands out.
#include "Canvas/BatchedElements.h"

#include "Canvas/BatchedElementShaders.h"
#include "GlobalResources.h"
#include "HAL/MemoryOps.h"
#include "ImmediateDrawLimits.h"
#include "Misc/AssertionMacros.h"
#include "RHICommandList.h"

#include <algorithm>
#include <climits>

namespace {

// Each thick line takes 24 vertices, so one draw writes at most 49152 vertices.
constexpr int32 ThickLinesPerDraw = 2048;

// Takes the vertex budget in whole elements, rounds it down to even so that no line is split
// across draws, and caps it at 65536. A budget of 1001 vertices gives 1000.
int32 ThinLineVerticesPerDraw() {
    return std::min((GMaxImmediateVertexBytes / int32(sizeof(FElementVertex)) / 2) * 2, 65536);
}

// Gives the budget in whole triangles, with the vertex count capped at 65536 before the division
// by 3. At the cap this is 65536 / 3 = 21845 triangles.
int32 WireTrianglesPerDraw() {
    return std::min((GMaxImmediateVertexBytes / int32(sizeof(FElementVertex) * 3)) * 3, 65536) / 3;
}

// A vector whose length is at most 1e-4 (squared length at most 1e-8) becomes the zero vector
// rather than being divided by a near-zero length.
FVector SafeNormal(const FVector& V) {
    const float SizeSquared = V.SizeSquared();
    if (SizeSquared <= 1e-8f) return FVector(0.0f, 0.0f, 0.0f);
    return V * (1.0f / FMath::Sqrt(SizeSquared));
}

FVector4 Point4(const FVector& P) { return FVector4(P.X, P.Y, P.Z, 1.0f); }

// This w is the factor that the screen-size scaling for points and screen-space thick lines
// multiplies by.
float TransformedW(const FMatrix& Transform, const FVector& P) { return Transform.TransformFVector4(Point4(P)).W; }

// The rasterizer state of the next draws: solid or wireframe fill, never culled. The graphics
// back end that binds it arrives with the OpenGL wave; the null back end has no state to set.
void SetElementRasterizerState(FRHICommandListBase&, bool /*bWireframe*/, float /*DepthBias*/, float /*SlopeScaleDepthBias*/) {}

// Binds what a draw of BlendMode needs. A caller's shader binding binds its own shaders here;
// the built-in selection is bound by the graphics back end once one can take it.
void SetShadersAndBlend(FRHICommandListBase& CmdList, int32 FeatureLevel, int32 BlendMode, const FMatrix& Transform, float Gamma,
                        FElementShaderBinding* ShaderBinding, const FTexture* Texture, bool bHitTesting) {
    // The selection is computed even when there is no binding, but only its colour weights are
    // passed on, and only to a caller's binding.
    const FElementShaderSelection Selection = SelectShadersAndBlend(BlendMode, Gamma, Texture, bHitTesting, ShaderBinding != nullptr);
    if (ShaderBinding) ShaderBinding->BindElementShaders(CmdList, FeatureLevel, Transform, Gamma, Selection.ColorWeights, Texture);
}

// Vertices points at the batch's first vertex, and NumVertices bounds the indices that may be read
// from it.
void DrawImmediateIndexed(FRHICommandListBase& CmdList, uint32 NumVertices, uint32 NumPrimitives, const uint16* Indices,
                          const FElementVertex* Vertices) {
    // The RHI has no indexed draw from user memory yet, so the triangles go out expanded; the
    // indices are checked against the vertex count first so a bad batch never reads outside it.
    const uint32 NumIndices = IndexCountForPrimitives(NumPrimitives, PT_TriangleList);
    void* Destination = nullptr;
    CmdList.BeginDrawPrimitiveUP(PT_TriangleList, NumPrimitives, NumIndices, sizeof(FElementVertex), Destination);
    FElementVertex* Out = static_cast<FElementVertex*>(Destination);
    for (uint32 Index = 0; Index < NumIndices; ++Index) {
        // A default vertex replaces an out-of-range index, so the primitive count still matches
        // the number of vertices written.
        Out[Index] = Indices[Index] < NumVertices ? Vertices[Indices[Index]] : FElementVertex();
    }
    CmdList.EndDrawPrimitiveUP();
}

} // namespace

// Gives the number of vertices a non-indexed draw of NumPrimitives needs. Lists multiply, a strip
// adds 2, and a patch list multiplies by its points per patch: 4 primitives of a 3-point patch
// list take 12. An unknown type is a fatal error.
uint32 IndexCountForPrimitives(uint32 NumPrimitives, uint32 PrimitiveType) {
    switch (PrimitiveType) {
    case PT_TriangleList: return NumPrimitives * 3;
    case PT_TriangleStrip: return NumPrimitives + 2;
    case PT_LineList: return NumPrimitives * 2;
    case PT_PointList: return NumPrimitives;
    default:
        if (PrimitiveType >= PT_1_ControlPointPatchList && PrimitiveType <= PT_32_ControlPointPatchList) {
            // This relies on the patch-list values running consecutively from 1 to 32 control
            // points, so the offset plus one is the number of points per patch.
            return NumPrimitives * (PrimitiveType - PT_1_ControlPointPatchList + 1);
        }
        LowLevelFatalError(__FILE__, __LINE__, u"Unknown primitive type: %u", PrimitiveType);
    }
}

// Copies NumVertices times VertexStride bytes, so VertexData must hold that many vertices. For
// example, 10 lines with a 32-byte stride copy 20 vertices, or 640 bytes.
void DrawImmediate(FRHICommandListBase& CmdList, uint32 PrimitiveType, uint32 NumPrimitives, const void* VertexData, uint32 VertexStride) {
    const uint32 NumVertices = IndexCountForPrimitives(NumPrimitives, PrimitiveType);
    void* Destination = nullptr;
    CmdList.BeginDrawPrimitiveUP(PrimitiveType, NumPrimitives, NumVertices, VertexStride, Destination);
    FMemoryOps::Memcpy(Destination, VertexData, SIZE_T(NumVertices) * VertexStride);
    CmdList.EndDrawPrimitiveUP();
}

// Draws every point in a single call as two triangles of six vertices. Unlike lines, points are
// not split by the vertex budget.
void FBatchedElements::DrawPointQuads(FRHICommandListBase& CmdList, const FMatrix& Transform, uint32 ViewportSizeX, const FVector& CameraX,
                                      const FVector& CameraY) const {
    if (Points.Num() == 0) return;
    const uint32 NumPoints = uint32(Points.Num());
    void* Destination = nullptr;
    CmdList.BeginDrawPrimitiveUP(PT_TriangleList, 2 * NumPoints, 6 * NumPoints, sizeof(FElementVertex), Destination);
    FElementVertex* Out = static_cast<FElementVertex*>(Destination);
    for (const FPointEntry& Point : Points) {
        // Scaling by w keeps a point the same size in pixels at any distance.
        const float W = TransformedW(Transform, Point.Position);
        // The half-size is Size * W / ViewportSizeX along each camera axis. A point of size 4 at w
        // = 10 in an 800-pixel viewport gets a half-size of 0.05.
        const FVector X = CameraX * (Point.Size * W / float(ViewportSizeX));
        const FVector Y = CameraY * (-Point.Size * W / float(ViewportSizeX));
        const FLinearColor Color(Point.Color);
        const FVector& P = Point.Position;
        *Out++ = FElementVertex(Point4(P + X - Y), FVector2D(1, 0), Color, Point.HitProxyId);
        *Out++ = FElementVertex(Point4(P + X + Y), FVector2D(1, 1), Color, Point.HitProxyId);
        *Out++ = FElementVertex(Point4(P - X - Y), FVector2D(0, 0), Color, Point.HitProxyId);
        *Out++ = FElementVertex(Point4(P + X + Y), FVector2D(1, 1), Color, Point.HitProxyId);
        *Out++ = FElementVertex(Point4(P - X - Y), FVector2D(0, 0), Color, Point.HitProxyId);
        *Out++ = FElementVertex(Point4(P - X + Y), FVector2D(0, 1), Color, Point.HitProxyId);
    }
    CmdList.EndDrawPrimitiveUP();
}

void FBatchedElements::DrawThickLines(FRHICommandListBase& CmdList, const FMatrix& Transform, uint32 ViewportSizeX, const FVector& CameraX,
                                      const FVector& CameraY, const FMatrix* ProjectionMatrix) const {
    // An M[3][3] of at least 1 is treated as orthographic, and the zoom is the reciprocal of the x
    // scale: M[0][0] = 0.5 gives a zoom of 2. Only screen-space widths use it.
    float OrthoZoom = 1.0f;
    if (ProjectionMatrix && ProjectionMatrix->M[3][3] >= 1.0f) OrthoZoom = 1.0f / ProjectionMatrix->M[0][0];

    // Bias is rasterizer state set once per draw, so each draw covers one run of consecutive lines
    // with equal bias, up to ThickLinesPerDraw lines. Equal biases separated by a different bias
    // go in separate draws.
    for (int32 First = 0; First < ThickLines.Num();) {
        const float Bias = ThickLines[First].LineDepthBias;
        int32 Last = First + 1;
        while (Last < ThickLines.Num() && Last - First < ThickLinesPerDraw && ThickLines[Last].LineDepthBias == Bias) ++Last;
        const uint32 NumLines = uint32(Last - First);

        SetElementRasterizerState(CmdList, false, 0.0f, Bias);
        void* Destination = nullptr;
        // Each line takes 8 triangles and 24 vertices: the eight Emit rows below write three
        // vertices each.
        CmdList.BeginDrawPrimitiveUP(PT_TriangleList, 8 * NumLines, 24 * NumLines, sizeof(FElementVertex), Destination);
        FElementVertex* Out = static_cast<FElementVertex*>(Destination);
        for (int32 LineIndex = First; LineIndex < Last; ++LineIndex) {
            const FThickLineEntry& Line = ThickLines[LineIndex];
            // A negative thickness is drawn at its absolute value.
            const float Thickness = FMath::Abs(Line.Thickness);
            float StartScale = 1.0f, EndScale = 1.0f, ScreenFactor = 1.0f, Zoom = 1.0f;
            // Screen-space widths are converted from pixels using each end's own w, so the two
            // ends can get different world widths. Thickness 3 at w = 10 in an 800-pixel viewport
            // gives 3 * 2 * 10 / 800 = 0.075.
            if (Line.bScreenSpaceWidth) {
                StartScale = TransformedW(Transform, Line.Start) / float(ViewportSizeX);
                EndScale = TransformedW(Transform, Line.End) / float(ViewportSizeX);
                ScreenFactor = 2.0f;
                Zoom = OrthoZoom;
            }
            const float StartThickness = Thickness * ScreenFactor * Zoom * StartScale;
            const float EndThickness = Thickness * ScreenFactor * Zoom * EndScale;
            const FVector XS = CameraX * (StartThickness / 2.0f), YS = CameraY * (StartThickness / 2.0f);
            const FVector XE = CameraX * (EndThickness / 2.0f), YE = CameraY * (EndThickness / 2.0f);
            const FVector& S = Line.Start;
            const FVector& E = Line.End;
            const auto Emit = [&](const FVector& P, float U, float V) { *Out++ = FElementVertex(Point4(P), FVector2D(U, V), Line.Color, Line.HitProxyId); };
            // Squares at both ends, then two diagonal bands joining them: the line looks the same
            // whichever way it turns to the camera.
            Emit(S + XS - YS, 1, 0), Emit(S + XS + YS, 1, 1), Emit(S - XS - YS, 0, 0);
            Emit(S + XS + YS, 1, 1), Emit(S - XS - YS, 0, 0), Emit(S - XS + YS, 0, 1);
            Emit(E + XE - YE, 1, 0), Emit(E + XE + YE, 1, 1), Emit(E - XE - YE, 0, 0);
            Emit(E + XE + YE, 1, 1), Emit(E - XE - YE, 0, 0), Emit(E - XE + YE, 0, 1);
            // Each band is two triangles stretched between matching corners of the two end
            // squares.
            Emit(S - XS - YS, 0, 0), Emit(S + XS + YS, 1, 1), Emit(E - XE - YE, 0, 0);
            Emit(S + XS + YS, 1, 1), Emit(E + XE + YE, 1, 1), Emit(E - XE - YE, 0, 0);
            Emit(S - XS + YS, 0, 1), Emit(S + XS - YS, 1, 0), Emit(E - XE + YE, 0, 1);
            Emit(S + XS - YS, 1, 0), Emit(E + XE - YE, 1, 0), Emit(E - XE + YE, 0, 1);
        }
        CmdList.EndDrawPrimitiveUP();
        First = Last;
    }
}

// Draws in a fixed order: the opaque-group kinds as one block, then sprites, then mesh batches. It
// returns false only when nothing was recorded, even if Filter then skips every kind.
bool FBatchedElements::RenderBatches(FRHICommandListBase& CmdList, int32 FeatureLevel, bool /*bNeedToSwitchVerticalAxis*/,
                                     const FMatrix& Transform, uint32 ViewportSizeX, uint32 /*ViewportSizeY*/, bool bHitTesting, float Gamma,
                                     const FMatrix* ProjectionMatrix, uint32 Filter) {
    if (!HasPrimsToDraw()) return false;

    // CameraX and CameraY are the world directions of the transform's x and y axes. They build the
    // camera-facing quads for points, thick lines and sprites.
    const FMatrix InvTransform = Transform.Inverse();
    const FVector CameraX = SafeNormal(InvTransform.TransformVector(FVector(1.0f, 0.0f, 0.0f)));
    const FVector CameraY = SafeNormal(InvTransform.TransformVector(FVector(0.0f, 1.0f, 0.0f)));
    SetElementRasterizerState(CmdList, false, 0.0f, 0.0f);

    // Thin lines, points, thick lines and wireframe triangles are always drawn opaque with the
    // solid white texture, and only when Filter includes the opaque group.
    const bool bHasOpaqueKinds = LineVerts.Num() > 0 || Points.Num() > 0 || ThickLines.Num() > 0 || WireTriBiases.Num() > 0;
    if (bHasOpaqueKinds && (Filter & BlendFilterOpaqueKinds) != 0) {
        SetShadersAndBlend(CmdList, FeatureLevel, ElemOpaque, Transform, Gamma, nullptr, GSolidWhiteTexture, bHitTesting);

        // A trailing odd vertex is dropped. Each chunk is also kept even, so no line's two
        // vertices are split between draws.
        const int32 NumLineVerts = LineVerts.Num() & ~1;
        const int32 BatchSize = ThinLineVerticesPerDraw();
        for (int32 First = 0; First < NumLineVerts;) {
            const int32 Count = std::min(BatchSize, NumLineVerts - First) & ~1;
            DrawImmediate(CmdList, PT_LineList, uint32(Count / 2), &LineVerts[First], sizeof(FElementVertex));
            First += Count;
        }

        DrawPointQuads(CmdList, Transform, ViewportSizeX, CameraX, CameraY);

        if (ThickLines.Num() > 0) {
            DrawThickLines(CmdList, Transform, ViewportSizeX, CameraX, CameraY, ProjectionMatrix);
            SetElementRasterizerState(CmdList, false, 0.0f, 0.0f);
        }

        if (WireTriBiases.Num() > 0) {
            const int32 MaxPerDraw = WireTrianglesPerDraw();
            // As with thick lines, each draw covers a run of equal biases capped at MaxPerDraw.
            // Triangle i's vertices start at 3 * i.
            for (int32 First = 0; First < WireTriBiases.Num();) {
                const float Bias = WireTriBiases[First];
                int32 Last = std::min(First + MaxPerDraw, WireTriBiases.Num());
                for (int32 Index = First + 1; Index < Last; ++Index) {
                    if (WireTriBiases[Index] != Bias) {
                        Last = Index;
                        break;
                    }
                }
                SetElementRasterizerState(CmdList, true, Bias, 0.0f);
                DrawImmediate(CmdList, PT_TriangleList, uint32(Last - First), &WireTriVerts[3 * First], sizeof(FElementVertex));
                First = Last;
            }
            SetElementRasterizerState(CmdList, false, 0.0f, 0.0f);
        }
    }

    if (Sprites.Num() > 0) {
        // Sorting by texture pointer, then blend mode, lets each pair flush once. It reorders the
        // stored sprites in place, so their draw order follows pointer order, not append order.
        Sprites.Sort([](const FSpriteEntry& A, const FSpriteEntry& B) {
            if (A.Texture != B.Texture) return A.Texture < B.Texture;
            return A.BlendMode < B.BlendMode;
        });
        // The projection's vertical sign is 1 on every back end of this program.
        const float ProjectionSignY = 1.0f;
        // The starting state is taken from the first sorted sprite, even if Filter later skips
        // that sprite.
        const FTexture* CurrentTexture = Sprites[0].Texture;
        int32 CurrentBlendMode = Sprites[0].BlendMode;
        TArray<FElementVertex> Pending;
        Pending.Reserve(6);
        const auto FlushPending = [&] {
            SetShadersAndBlend(CmdList, FeatureLevel, CurrentBlendMode, Transform, Gamma, nullptr, CurrentTexture, bHitTesting);
            DrawImmediate(CmdList, PT_TriangleList, uint32(Pending.Num() / 3), Pending.GetData(), sizeof(FElementVertex));
            Pending.Empty(6);
        };
        for (const FSpriteEntry& Sprite : Sprites) {
            // A skipped sprite neither adds vertices nor changes the current texture and blend
            // mode.
            if ((GetBlendFilterOfMode(Sprite.BlendMode) & Filter) == 0) continue;
            if (Sprite.Texture != CurrentTexture || Sprite.BlendMode != CurrentBlendMode) {
                if (Pending.Num() > 0) FlushPending();
                CurrentTexture = Sprite.Texture;
                CurrentBlendMode = Sprite.BlendMode;
            }
            // Texel coordinates become normalized UVs by dividing by the texture size: U 64 with
            // USize 64 on a 256-wide texture gives 0.25 to 0.5.
            const float TextureSizeX = float(GetTextureSizeX(Sprite.Texture));
            const float TextureSizeY = float(GetTextureSizeY(Sprite.Texture));
            const float U0 = Sprite.U / TextureSizeX, U1 = (Sprite.U + Sprite.USize) / TextureSizeX;
            const float V0 = Sprite.V / TextureSizeY, V1 = (Sprite.V + Sprite.VSize) / TextureSizeY;
            const FVector SX = CameraX * Sprite.SizeX;
            const FVector SY = CameraY * (-Sprite.SizeY * ProjectionSignY);
            const FVector& P = Sprite.Position;
            Pending.Emplace(Point4(P + SX - SY), FVector2D(U1, V0), Sprite.Color, Sprite.HitProxyId);
            Pending.Emplace(Point4(P + SX + SY), FVector2D(U1, V1), Sprite.Color, Sprite.HitProxyId);
            Pending.Emplace(Point4(P - SX - SY), FVector2D(U0, V0), Sprite.Color, Sprite.HitProxyId);
            Pending.Emplace(Point4(P + SX + SY), FVector2D(U1, V1), Sprite.Color, Sprite.HitProxyId);
            Pending.Emplace(Point4(P - SX - SY), FVector2D(U0, V0), Sprite.Color, Sprite.HitProxyId);
            Pending.Emplace(Point4(P - SX + SY), FVector2D(U0, V1), Sprite.Color, Sprite.HitProxyId);
        }
        // Draws whatever is left for the last texture and blend mode.
        if (Pending.Num() > 0 && (GetBlendFilterOfMode(CurrentBlendMode) & Filter) != 0) FlushPending();
    }

    // Each mesh batch is one draw, in creation order. Indices are relative to FirstVertex, so
    // MeshVerts[FirstVertex] is index 0, and the vertex count is LastVertex - FirstVertex + 1.
    for (const FMeshBatchEntry& Batch : MeshBatches) {
        if ((GetBlendFilterOfMode(Batch.BlendMode) & Filter) == 0) continue;
        SetShadersAndBlend(CmdList, FeatureLevel, Batch.BlendMode, Transform, Gamma, Batch.ShaderBinding, Batch.Texture, bHitTesting);
        DrawImmediateIndexed(CmdList, uint32(Batch.LastVertex - Batch.FirstVertex + 1), uint32(Batch.Indices.Num() / 3), Batch.Indices.GetData(),
                             &MeshVerts[Batch.FirstVertex]);
    }
    return true;
}
