// The batched-element record and its adders: plain appends, and the merging of triangles into
// as few mesh batches as their state and 16-bit index range allow.
#include "Canvas/BatchedElements.h"

#include "ImmediateDrawLimits.h"
#include "RHIResources.h"
#include "RenderResource.h"

#include <algorithm>
#include <climits>

namespace {


// Packs the low 24 bits of the id into the blue, green and red bytes, lowest byte first, and
// leaves alpha at 0; any higher bits are dropped. For example, 0x0A0B0C gives B=0x0C, G=0x0B and
// R=0x0A.
FColor PackHitProxyId(uint32 Id) {
    FColor Packed;
    Packed.B = uint8(Id & 0xFF);
    Packed.G = uint8((Id >> 8) & 0xFF);
    Packed.R = uint8((Id >> 16) & 0xFF);
    Packed.A = 0;
    return Packed;
}

// Keeps the red, green and blue channels but forces alpha to 1, so lines and points appended below
// are opaque whatever alpha the caller passed.
FLinearColor OpaqueCopy(const FLinearColor& Color) { return FLinearColor(Color.R, Color.G, Color.B, 1.0f); }

// Follows a texture reference to the texture it points at, then keeps the result only if it is 2D.
// A null texture, or one that is not 2D, gives null, which the size getters below turn into 0.
const FRHITexture2D* GetTexture2D(const FTexture* Texture) {
    if (!Texture) return nullptr;
    const FRHITexture* RHITexture = Texture->TextureRHI.GetReference();
    if (const auto* Reference = dynamic_cast<const FRHITextureReference*>(RHITexture)) RHITexture = Reference->GetReferencedTexture();
    return dynamic_cast<const FRHITexture2D*>(RHITexture);
}

} // namespace

FElementVertex::FElementVertex(const FVector4& InPosition, const FVector2D& InUV, const FLinearColor& InColor, uint32 HitProxyId)
    : Position(InPosition), UV(InUV), Color(InColor), HitProxyColor(PackHitProxyId(HitProxyId)) {}

// Splits blend modes into the two groups that RenderBatches tests against its Filter mask. The
// four opaque or alpha-tested modes form one group; every other value, unknown ones included,
// counts as translucent.
EBlendFilter GetBlendFilterOfMode(int32 BlendMode) {
    switch (BlendMode) {
    case ElemOpaque:
    case ElemAlphaTested:
    case ElemFieldAlphaTested:
    case ElemFieldAlphaTestedShadow: return BlendFilterOpaqueKinds;
    default: return BlendFilterTranslucentKinds;
    }
}

// Two infos with glow disabled compare equal whatever their colour and radii, so triangles that
// differ only in unused glow settings still share a batch in AddTriangle.
bool FDepthFieldGlowInfo::operator==(const FDepthFieldGlowInfo& Other) const {
    if (bEnableGlow != Other.bEnableGlow) return false;
    if (!bEnableGlow) return true;
    return GlowColor == Other.GlowColor && GlowOuterRadius.X == Other.GlowOuterRadius.X && GlowOuterRadius.Y == Other.GlowOuterRadius.Y &&
           GlowInnerRadius.X == Other.GlowInnerRadius.X && GlowInnerRadius.Y == Other.GlowInnerRadius.Y;
}

// Gives 0 for a null or non-2D texture; AppendSprite uses this size as the default U extent.
int32 GetTextureSizeX(const FTexture* Texture) {
    const FRHITexture2D* Texture2D = GetTexture2D(Texture);
    return Texture2D ? int32(Texture2D->GetSizeX()) : 0;
}

int32 GetTextureSizeY(const FTexture* Texture) {
    const FRHITexture2D* Texture2D = GetTexture2D(Texture);
    return Texture2D ? int32(Texture2D->GetSizeY()) : 0;
}

// Both limits come from the immediate-draw byte budgets: indices are counted in int32-sized slots
// and vertices in whole elements, and the vertex count is also capped so that relative indices fit
// in uint16.
FBatchedElements::FBatchedElements()
    : MaxMeshIndicesAllowed(GMaxImmediateIndexBytes / int32(sizeof(int32))),
      // 65535, not 65536: an index relative to the batch's first vertex must stay below the limit.
      MaxMeshVerticesAllowed(std::min(GMaxImmediateVertexBytes / int32(sizeof(FElementVertex)), 65535)) {}

// AddTriangle took one reference on the shader binding when it created each batch; this releases
// exactly that one reference per batch.
FBatchedElements::~FBatchedElements() {
    for (FMeshBatchEntry& Batch : MeshBatches) {
        if (Batch.ShaderBinding) Batch.ShaderBinding->Release();
    }
}

// Sends a line to one of three stores. A nonzero thickness makes a thick-line entry; otherwise a
// nonzero depth bias makes a degenerate wireframe triangle; otherwise the line becomes two
// thin-line vertices. Thickness is tested first, so a thick line keeps its bias in its own entry.
void FBatchedElements::AppendLine(const FVector& Start, const FVector& End, const FLinearColor& Color, uint32 HitProxyId, float Thickness,
                                  float DepthBias, bool bScreenSpace) {
    const FLinearColor OpaqueColor = OpaqueCopy(Color);
    if (Thickness != 0.0f) {
        FThickLineEntry& Line = ThickLines[ThickLines.Emplace()];
        Line.Start = Start;
        Line.End = End;
        Line.Thickness = Thickness;
        Line.Color = OpaqueColor;
        Line.HitProxyId = HitProxyId;
        Line.LineDepthBias = DepthBias;
        Line.bScreenSpaceWidth = bScreenSpace ? 1u : 0u;
        return;
    }
    const FVector4 StartPos(Start.X, Start.Y, Start.Z, 1.0f);
    const FVector4 EndPos(End.X, End.Y, End.Z, 1.0f);
    if (DepthBias != 0.0f) {
        // A degenerate triangle drawn in wireframe carries the bias, which lines cannot.
        WireTriBiases.Add(DepthBias);
        WireTriVerts.Emplace(StartPos, FVector2D(0.0f, 0.0f), OpaqueColor, HitProxyId);
        WireTriVerts.Emplace(EndPos, FVector2D(0.0f, 0.0f), OpaqueColor, HitProxyId);
        // The third vertex repeats End, so the triangle has no area and its wireframe edges trace
        // Start to End. Each triangle adds one bias, so WireTriBiases[i] belongs to WireTriVerts
        // 3i to 3i+2.
        WireTriVerts.Emplace(EndPos, FVector2D(0.0f, 0.0f), OpaqueColor, HitProxyId);
        return;
    }
    LineVerts.Emplace(StartPos, FVector2D(0.0f, 0.0f), OpaqueColor, HitProxyId);
    LineVerts.Emplace(EndPos, FVector2D(0.0f, 0.0f), OpaqueColor, HitProxyId);
}

// The colour is stored as an 8-bit FColor after alpha is forced to 1, whereas lines keep a
// FLinearColor.
void FBatchedElements::AppendPoint(const FVector& Position, float Size, const FLinearColor& Color, uint32 HitProxyId) {
    FPointEntry& Point = Points[Points.Emplace()];
    Point.Position = Position;
    Point.Size = Size;
    Point.Color = FColor(OpaqueCopy(Color));
    Point.HitProxyId = HitProxyId;
}

// A USize or VSize of exactly 0 means the full texture extent in texels, or 0 if there is no 2D
// texture. For a 256x128 texture, USize=0 becomes 256 and VSize=0 becomes 128.
void FBatchedElements::AppendSprite(const FVector& Position, float SizeX, float SizeY, const FTexture* Texture, const FLinearColor& Color,
                                    uint32 HitProxyId, float U, float USize, float V, float VSize, uint8 BlendMode) {
    FSpriteEntry& Sprite = Sprites[Sprites.Emplace()];
    Sprite.Position = Position;
    Sprite.SizeX = SizeX;
    Sprite.SizeY = SizeY;
    Sprite.Texture = Texture;
    Sprite.Color = Color;
    Sprite.HitProxyId = HitProxyId;
    Sprite.U = U;
    Sprite.USize = USize == 0.0f ? float(GetTextureSizeX(Texture)) : USize;
    Sprite.V = V;
    Sprite.VSize = VSize == 0.0f ? float(GetTextureSizeY(Texture)) : VSize;
    Sprite.BlendMode = BlendMode;
}

// Returns the vertex's absolute index in MeshVerts. Callers pass these indices to AddTriangle,
// which stores them relative to a batch's FirstVertex.
int32 FBatchedElements::AppendMeshVertex(const FVector4& Position, const FVector2D& UV, const FLinearColor& Color, uint32 HitProxyId) {
    return MeshVerts.Emplace(Position, UV, Color, HitProxyId);
}

void FBatchedElements::AddTriangle(int32 V0, int32 V1, int32 V2, const FTexture* Texture, int32 BlendMode, const FDepthFieldGlowInfo& GlowInfo) {
    AddTriangle(V0, V1, V2, nullptr, Texture, BlendMode, GlowInfo);
}

// Texture is null here, so these triangles merge only with batches that also have no texture and
// the same binding.
void FBatchedElements::AddTriangle(int32 V0, int32 V1, int32 V2, FElementShaderBinding* ShaderBinding, int32 BlendMode) {
    AddTriangle(V0, V1, V2, ShaderBinding, nullptr, BlendMode, FDepthFieldGlowInfo());
}

// Uses the first existing batch that has the same texture, binding, blend mode and glow, still has
// index room, and can reach all three vertices. Otherwise it opens a new batch based at the
// smallest of the three.
void FBatchedElements::AddTriangle(int32 V0, int32 V1, int32 V2, FElementShaderBinding* ShaderBinding, const FTexture* Texture, int32 BlendMode,
                                   const FDepthFieldGlowInfo& GlowInfo) {
    // The offset from the batch base must lie in [0, MaxMeshVerticesAllowed) to fit a uint16
    // index. With a limit of 65535 and First at 1000, vertices 1000 to 66534 pass.
    const auto InRange = [this](int32 Index, int32 First) { return Index - First >= 0 && Index - First < MaxMeshVerticesAllowed; };
    FMeshBatchEntry* Batch = nullptr;
    for (FMeshBatchEntry& Candidate : MeshBatches) {
        // The comparison is strict, so a batch is full one triangle early. With a limit of 3000, a
        // batch holding 2994 indices accepts a triangle, but one holding 2997 does not, so no
        // batch grows past 2997.
        if (Candidate.Texture == Texture && Candidate.ShaderBinding == ShaderBinding && Candidate.BlendMode == BlendMode &&
            Candidate.Indices.Num() + 3 < MaxMeshIndicesAllowed && Candidate.GlowInfo == GlowInfo && InRange(V0, Candidate.FirstVertex) &&
            InRange(V1, Candidate.FirstVertex) && InRange(V2, Candidate.FirstVertex)) {
            Batch = &Candidate;
            break;
        }
    }
    if (!Batch) {
        const int32 MinVertex = std::min({V0, V1, V2});
        // If the three vertices span the full window or more, no batch can index them, and the
        // triangle is dropped without recording anything.
        if (!InRange(V0, MinVertex) || !InRange(V1, MinVertex) || !InRange(V2, MinVertex)) return;
        Batch = &MeshBatches[MeshBatches.Emplace()];
        Batch->Texture = Texture;
        Batch->ShaderBinding = ShaderBinding;
        // The batch keeps its own reference, which the destructor releases.
        if (ShaderBinding) ShaderBinding->AddRef();
        Batch->BlendMode = BlendMode;
        Batch->GlowInfo = GlowInfo;
        Batch->FirstVertex = MinVertex;
        // This is only a starting value; the max below raises it. LastVertex sets how many
        // vertices DrawImmediateIndexed may read.
        Batch->LastVertex = V0;
    }
    Batch->Indices.Add(uint16(V0 - Batch->FirstVertex));
    Batch->Indices.Add(uint16(V1 - Batch->FirstVertex));
    Batch->Indices.Add(uint16(V2 - Batch->FirstVertex));
    // For example, with FirstVertex 10, vertices 10, 12 and 11 are stored as 0, 2 and 1, and
    // LastVertex becomes at least 12.
    Batch->LastVertex = std::max({Batch->LastVertex, V0, V1, V2});
}

// Reserves room for NumLines more lines in the store that AppendLine picks for the same flags,
// tested in the same order: thickness first, then bias. Capacity only grows, never shrinks.
void FBatchedElements::ReserveLineCapacity(int32 NumLines, bool bDepthBiased, bool bThickLines) {
    const auto Grow = [](auto& Array, int32 More) {
        const int32 Needed = Array.Num() + More;
        if (Array.Max() < Needed) Array.Reserve(Needed);
    };
    if (bThickLines) {
        Grow(ThickLines, NumLines);
    } else if (bDepthBiased) {
        Grow(WireTriBiases, NumLines);
        // Each depth-biased line takes one bias and three vertices.
        Grow(WireTriVerts, NumLines * 3);
    } else {
        Grow(LineVerts, NumLines * 2);
    }
}

// WireTriBiases stands for the depth-biased lines because it has one entry per triangle. Mesh
// vertices with no batch count as nothing to draw.
bool FBatchedElements::HasPrimsToDraw() const {
    return LineVerts.Num() > 0 || Points.Num() > 0 || Sprites.Num() > 0 || MeshBatches.Num() > 0 || ThickLines.Num() > 0 ||
           WireTriBiases.Num() > 0;
}
