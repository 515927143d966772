// FBatchedElements: simple 2D and 3D primitives (thin, thick and depth-biased lines, points,
// camera-facing sprites, indexed triangle meshes) collected now and drawn later, in a few
// immediate draws from CPU memory, by RenderBatches on the rendering thread. The canvas fills one
// record per element batch. A record is used by one thread at a time; textures are never owned.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Math/Color.h"
#include "Math/Matrix.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/Vector4.h"

class FRHICommandListBase;
class FTexture;

// The one vertex format of every batched draw (a GPU layout, stride 48).
struct FElementVertex {
    FVector4 Position;  // w is 1 for every vertex the record builds itself
    FVector2D UV;
    FLinearColor Color;
    FColor HitProxyColor; // hit-proxy id bits 0-7, 8-15, 16-23 in B, G, R; A = 0
    uint32 Padding = 0;

    FElementVertex() = default;
    FElementVertex(const FVector4& InPosition, const FVector2D& InUV, const FLinearColor& InColor, uint32 HitProxyId);
};
static_assert(sizeof(FElementVertex) == 48, "the GPU vertex layout is 48 bytes");

// 32-bit values; sprites store them in 8 bits. 12 to 43 are channel masks: value - 12 is a bit
// set of 1 red, 2 green, 4 blue, 8 alpha, 16 desaturate.
enum EElementBlendMode : int32 {
    ElemOpaque = 0,
    ElemAlphaTested = 1,
    ElemAlphaBlended = 2,
    ElemAdditive = 3,
    ElemMultiply = 4,
    ElemFieldAlphaTested = 5,
    ElemFieldAlphaTestedShadow = 6,
    ElemFieldAlphaBlended = 7,
    ElemFieldAlphaBlendedShadow = 8,
    ElemPremultiplied = 9,
    ElemAlphaBlendedRGBA = 10,
    ElemAlphaView = 11,
    ElemChannelMaskFirst = 12,
    ElemChannelMaskLast = 43,
};

// Which blend modes a draw accepts (a bit set).
enum EBlendFilter : uint32 {
    BlendFilterOpaqueKinds = 1,      // modes 0, 1, 5, 6
    BlendFilterTranslucentKinds = 2, // every other mode
    BlendFilterAll = 3,
};
EBlendFilter GetBlendFilterOfMode(int32 BlendMode);

// Glow of distance-field text. Two disabled glows are equal whatever their other fields hold.
struct FDepthFieldGlowInfo {
    uint32 bEnableGlow : 1 = 0;
    FLinearColor GlowColor;
    FVector2D GlowOuterRadius;
    FVector2D GlowInnerRadius;

    bool operator==(const FDepthFieldGlowInfo& Other) const;
    bool operator!=(const FDepthFieldGlowInfo& Other) const { return !(*this == Other); }
};

// A caller's object that binds its own shaders in place of the built-in ones. Plain (not atomic)
// count: whoever drops the last reference deletes it. Rendering thread once handed to a record.
class FElementShaderBinding {
public:
    virtual ~FElementShaderBinding() = default;
    virtual void BindElementShaders(FRHICommandListBase& CmdList, int32 FeatureLevel, const FMatrix& Transform, float Gamma,
                                    const FMatrix& ColorWeights, const FTexture* Texture) = 0;
    void AddRef() { ++NumRefs; }
    void Release() {
        if (--NumRefs == 0) delete this;
    }
    uint32 GetRefCount() const { return NumRefs; }

private:
    uint32 NumRefs = 0;
};

class FBatchedElements {
public:
    struct FPointEntry {
        FVector Position;
        float Size = 0.0f;
        FColor Color; // gamma-encoded, alpha 255
        uint32 HitProxyId = 0;
    };
    struct FThickLineEntry {
        FVector Start;
        FVector End;
        float Thickness = 0.0f;
        FLinearColor Color; // alpha 1
        uint32 HitProxyId = 0;
        float LineDepthBias = 0.0f;
        uint32 bScreenSpaceWidth = 0;
    };
    struct FSpriteEntry {
        FVector Position;
        float SizeX = 0.0f;
        float SizeY = 0.0f;
        const FTexture* Texture = nullptr;
        FLinearColor Color;
        uint32 HitProxyId = 0;
        float U = 0.0f, USize = 0.0f, V = 0.0f, VSize = 0.0f; // texels
        uint8 BlendMode = 0;
    };
    // Indices are relative to FirstVertex, three per triangle.
    struct FMeshBatchEntry {
        int32 FirstVertex = 0;
        int32 LastVertex = 0;
        TArray<uint16> Indices;
        const FTexture* Texture = nullptr;
        FElementShaderBinding* ShaderBinding = nullptr; // one reference held by the entry
        int32 BlendMode = ElemOpaque;
        FDepthFieldGlowInfo GlowInfo;
    };

    // Limits from the RHI's immediate-draw limits (largest int32 bytes here): 536870911 indices and
    // 65535 (not 65536) vertices a mesh batch may span.
    FBatchedElements();
    ~FBatchedElements();
    FBatchedElements(const FBatchedElements&) = delete;
    FBatchedElements& operator=(const FBatchedElements&) = delete;

    // A non-zero thickness makes a thick line; else a non-zero bias a depth-biased one (a
    // degenerate triangle start, end, end); else a thin line. The colour's alpha becomes 1.
    void AppendLine(const FVector& Start, const FVector& End, const FLinearColor& Color, uint32 HitProxyId, float Thickness = 0.0f,
                 float DepthBias = 0.0f, bool bScreenSpace = false);
    void AppendPoint(const FVector& Position, float Size, const FLinearColor& Color, uint32 HitProxyId);
    // A USize or VSize of exactly 0 takes the texture's width or height (texels).
    void AppendSprite(const FVector& Position, float SizeX, float SizeY, const FTexture* Texture, const FLinearColor& Color, uint32 HitProxyId,
                   float U, float USize, float V, float VSize, uint8 BlendMode = ElemOpaque);
    // Returns the vertex's index for AddTriangle.
    int32 AppendMeshVertex(const FVector4& Position, const FVector2D& UV, const FLinearColor& Color, uint32 HitProxyId);
    // Joins the first mesh batch of equal state whose range holds the three indices, else starts
    // one; a triangle whose indices cannot share any batch (spread over 65535 vertices or more)
    // is dropped without a message.
    void AddTriangle(int32 V0, int32 V1, int32 V2, const FTexture* Texture, int32 BlendMode, const FDepthFieldGlowInfo& GlowInfo = {});
    void AddTriangle(int32 V0, int32 V1, int32 V2, FElementShaderBinding* ShaderBinding, int32 BlendMode);
    void AddTriangle(int32 V0, int32 V1, int32 V2, FElementShaderBinding* ShaderBinding, const FTexture* Texture, int32 BlendMode,
                     const FDepthFieldGlowInfo& GlowInfo);
    // Room for N more lines of one kind (thick tested first); only capacity changes.
    void ReserveLineCapacity(int32 NumLines, bool bDepthBiased = false, bool bThickLines = false);

    bool HasPrimsToDraw() const;

    // Draws everything on CmdList: thin lines, points, thick and depth-biased lines (opaque kinds
    // only), then sprites (sorted in place by texture and blend mode), then mesh batches; each kind
    // in as few draws as its state allows. Transform takes the elements' space to clip space.
    // Returns false, doing nothing, when the record is empty. Rendering thread.
    bool RenderBatches(FRHICommandListBase& CmdList, int32 FeatureLevel, bool bNeedToSwitchVerticalAxis, const FMatrix& Transform, uint32 ViewportSizeX,
              uint32 ViewportSizeY, bool bHitTesting, float Gamma, const FMatrix* ProjectionMatrix = nullptr, uint32 Filter = BlendFilterAll);

    const TArray<FElementVertex>& GetLineVerts() const { return LineVerts; }
    const TArray<FPointEntry>& GetPoints() const { return Points; }
    const TArray<float>& GetWireTriBiases() const { return WireTriBiases; }
    const TArray<FElementVertex>& GetWireTriVerts() const { return WireTriVerts; }
    const TArray<FThickLineEntry>& GetThickLines() const { return ThickLines; }
    const TArray<FSpriteEntry>& GetSprites() const { return Sprites; }
    const TArray<FMeshBatchEntry>& GetMeshBatches() const { return MeshBatches; }
    const TArray<FElementVertex>& GetMeshVerts() const { return MeshVerts; }
    int32 GetMeshIndexLimit() const { return MaxMeshIndicesAllowed; }
    int32 GetMeshVertexLimit() const { return MaxMeshVerticesAllowed; }

private:
    void DrawPointQuads(FRHICommandListBase& CmdList, const FMatrix& Transform, uint32 ViewportSizeX, const FVector& CameraX,
                        const FVector& CameraY) const;
    void DrawThickLines(FRHICommandListBase& CmdList, const FMatrix& Transform, uint32 ViewportSizeX, const FVector& CameraX,
                        const FVector& CameraY, const FMatrix* ProjectionMatrix) const;

    TArray<FElementVertex> LineVerts;
    TArray<FPointEntry> Points;
    TArray<float> WireTriBiases;
    TArray<FElementVertex> WireTriVerts;
    TArray<FThickLineEntry> ThickLines;
    TArray<FSpriteEntry> Sprites;
    int32 MaxMeshIndicesAllowed;
    int32 MaxMeshVerticesAllowed;
    TArray<FMeshBatchEntry> MeshBatches;
    TArray<FElementVertex> MeshVerts;
};

// Primitive types of immediate draws.
enum EPrimitiveType : uint32 {
    PT_TriangleList = 0,
    PT_TriangleStrip = 1,
    PT_LineList = 2,
    PT_PointList = 4,
    PT_1_ControlPointPatchList = 5,
    PT_32_ControlPointPatchList = 36,
};
// Vertices (or indices) N primitives of Type take. Fatal "Unknown primitive type: %u" for 3 and
// anything above 36.
uint32 IndexCountForPrimitives(uint32 NumPrimitives, uint32 PrimitiveType);
// One draw from CPU memory: copies the vertices into the space the command list hands out.
void DrawImmediate(FRHICommandListBase& CmdList, uint32 PrimitiveType, uint32 NumPrimitives, const void* VertexData, uint32 VertexStride);

// The width and height in texels of a texture resource's RHI texture; (0, 0) without one.
int32 GetTextureSizeX(const FTexture* Texture);
int32 GetTextureSizeY(const FTexture* Texture);
