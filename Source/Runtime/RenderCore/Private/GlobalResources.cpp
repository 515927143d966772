/*
 * Defines the engine's default GPU objects: 1x1 solid-colour 2D, cube and cube-array textures, a
 * zeroed volume texture, single-element float3 and float4 vertex declarations and a one-colour
 * white vertex buffer, plus the r.SimpleDynamicLighting console variable. Each is a render
 * resource whose InitRHI creates the GPU object, fills it through a lock or initial bulk data and,
 * for textures, attaches the shared point-wrap sampler. The cube, cube-array and volume textures
 * return early below their feature level without creating anything. Accessors hand out references
 * to the declarations' RHI references, so callers see whatever the latest InitRHI created.
 */
#include "GlobalResources.h"

#include "HAL/ConsoleManager.h"
#include "HAL/ConsoleVariableTable.h"
#include "PixelFormat.h"
#include "RHI.h"

#include <atomic>

namespace GlobalResourcesDetail {

// Every global texture is point-sampled and wrapped over its whole mip range.
FSamplerStateRHIRef CreatePointWrapSampler() { return RHICreateSamplerState(FSamplerStateInitializerRHI()); }

// Creation flag of the 2D, volume and cube-array textures, as the back ends read it.
constexpr uint32 GlobalTextureFlags = 8;

// Writes one packed colour (alpha in the top byte) as the first texel of a locked mip or face.
void WriteTexel(void* Locked, uint32 Color) { *static_cast<uint32*>(Locked) = Color; }

// A 1x1 BGRA8 texture with one mip that holds Color; the solid black and solid white globals are
// instances of it.
class FSolidColorTexture : public FTexture {
public:
    explicit FSolidColorTexture(uint32 InColor) : Color(InColor) {}
    void InitRHI() override {
        FRHIResourceCreateInfo CreateInfo;
        // One mip and one sample, so locking mip 0 reaches the only texel.
        FTexture2DRHIRef Texture2D = RHICreateTexture2D(1, 1, PF_B8G8R8A8, 1, 1, GlobalTextureFlags, CreateInfo);
        TextureRHI = Texture2D.GetReference();
        uint32 DestStride;
        // Locked write-only; the returned row stride is not needed for a single texel.
        WriteTexel(RHILockTexture2D(Texture2D.GetReference(), 0, RLM_WriteOnly, DestStride, false), Color);
        RHIUnlockTexture2D(Texture2D.GetReference(), 0, false);
        SamplerStateRHI = CreatePointWrapSampler();
    }

private:
    uint32 Color;
};

// A plain cube or a one-slice cube array, each face filled with the colour.
class FSolidColorCubeTexture : public FTexture {
public:
    // MinFeatureLevel decides whether InitRHI creates anything at all.
    FSolidColorCubeTexture(uint32 InColor, bool bInArray, ERHIFeatureLevel::Type InMinFeatureLevel)
        : Color(InColor), bArray(bInArray), MinFeatureLevel(InMinFeatureLevel) {}
    void InitRHI() override {
        // Below the minimum, InitRHI returns before creating the texture or setting the sampler.
        if (GetFeatureLevel() < MinFeatureLevel) return;
        FRHIResourceCreateInfo CreateInfo;
        FTextureCubeRHIRef TextureCube = bArray ? RHICreateTextureCubeArray(1, 1, PF_B8G8R8A8, 1, GlobalTextureFlags, CreateInfo)
                                                : RHICreateTextureCube(1, PF_B8G8R8A8, 1, 0, CreateInfo);
        TextureRHI = TextureCube.GetReference();
        // A cube has six faces; each one is locked at mip 0, written and unlocked separately.
        for (uint32 FaceIndex = 0; FaceIndex < 6; ++FaceIndex) {
            uint32 DestStride;
            WriteTexel(RHILockTextureCubeFace(TextureCube.GetReference(), FaceIndex, 0, 0, RLM_WriteOnly, DestStride, false), Color);
            RHIUnlockTextureCubeFace(TextureCube.GetReference(), FaceIndex, 0, 0, false);
        }
        SamplerStateRHI = CreatePointWrapSampler();
    }

private:
    uint32 Color;
    bool bArray;
    ERHIFeatureLevel::Type MinFeatureLevel;
};

// The one transparent-black texel of the volume texture, handed over as its initial data.
class FZeroTexelBulkData final : public FResourceBulkDataInterface {
public:
    // Points at the member texel, so this object must outlive the create call that reads it;
    // Discard has nothing to free.
    const void* GetResourceBulkData() const override { return &Texel; }
    uint32 GetResourceBulkDataSize() const override { return sizeof(Texel); }
    void Discard() override {}

private:
    uint32 Texel = 0;
};

// A 1x1x1 BGRA8 volume texture whose one texel is zero, created only from ES3_1 upward.
class FZeroVolumeTexture : public FTexture {
public:
    void InitRHI() override {
        if (GetFeatureLevel() < ERHIFeatureLevel::ES3_1) return;
        // The bulk data lives only in this stack frame, so the texture creation must read it
        // before InitRHI returns.
        FZeroTexelBulkData BulkData;
        FRHIResourceCreateInfo CreateInfo;
        CreateInfo.BulkData = &BulkData;
        TextureRHI = RHICreateTexture3D(1, 1, 1, PF_B8G8R8A8, 1, GlobalTextureFlags, CreateInfo).GetReference();
        SamplerStateRHI = CreatePointWrapSampler();
    }
};

// Builds a vertex declaration of a single element with the given type and stride.
class FVertexDeclarationResource : public FRenderResource {
public:
    FVertexDeclarationResource(EVertexElementType InType, uint16 InStride) : Type(InType), Stride(InStride) {}
    void InitRHI() override {
        FVertexElement Element;
        Element.Type = Type;
        Element.Stride = Stride;
        FVertexDeclarationElementList Elements;
        Elements.Add(Element);
        VertexDeclarationRHI = RHICreateVertexDeclaration(Elements);
    }
    // Dropping the reference lets UpdateRHI and device walks create a fresh declaration through
    // InitRHI.
    void ReleaseRHI() override { VertexDeclarationRHI.SafeRelease(); }

    FVertexDeclarationRHIRef VertexDeclarationRHI;

private:
    EVertexElementType Type;
    uint16 Stride;
};

// The float3 stride is three 4-byte floats, 12 bytes; the float4 declaration below uses 16.
TGlobalRenderResource<FVertexDeclarationResource> GFloat3VertexDeclaration(VET_Float3, uint16(12));
TGlobalRenderResource<FVertexDeclarationResource> GFloat4VertexDeclaration(VET_Float4, uint16(16));

// Registers r.SimpleDynamicLighting as an integer defaulting to 0, flagged for a rendering-thread
// copy; IsSimpleDynamicLightingEnabled reads it.
const FConsoleVariableRow GGlobalResourceVariables[] = {
    {u"r.SimpleDynamicLighting", EConsoleVariableKind::Int, u"0", CF_RenderThreadCopy,
     u"Whether dynamic lights are drawn the simple way (unshadowed, one pass)."},
};
FConsoleVariableTable GGlobalResourceVariableTable(GGlobalResourceVariables);

} // namespace GlobalResourcesDetail

// Made at start-up, before any rendering thread or device: the holders only link the textures,
// and the back end's walk fills them. Never deleted.
FTexture* GSolidBlackTexture = new TGlobalRenderResource<GlobalResourcesDetail::FSolidColorTexture>(0xFF000000u);
// Alpha sits in the top byte, so 0xFF000000 is opaque black and 0xFFFFFFFF is opaque white.
FTexture* GSolidWhiteTexture = new TGlobalRenderResource<GlobalResourcesDetail::FSolidColorTexture>(0xFFFFFFFFu);
FTexture* GSolidBlackCubeTexture =
    new TGlobalRenderResource<GlobalResourcesDetail::FSolidColorCubeTexture>(0xFF000000u, false, ERHIFeatureLevel::ES2);
FTexture* GZeroVolumeTexture = new TGlobalRenderResource<GlobalResourcesDetail::FZeroVolumeTexture>();
// Colour 0 fills every face with transparent black; this texture is created only from SM5 upward.
FTexture* GZeroCubeArrayTexture =
    new TGlobalRenderResource<GlobalResourcesDetail::FSolidColorCubeTexture>(0u, true, ERHIFeatureLevel::SM5);

TGlobalRenderResource<FWhiteVertexColorBuffer> GWhiteVertexColorBuffer;

// Creates a 4-byte static vertex buffer holding one opaque white packed colour, written through a
// write-only lock.
void FWhiteVertexColorBuffer::InitRHI() {
    FRHIResourceCreateInfo CreateInfo;
    // 0x800 is carried for the back ends' bookkeeping only; they read the static bit.
    VertexBufferRHI = RHICreateVertexBuffer(sizeof(uint32), BUF_Static | 0x800, CreateInfo);
    *static_cast<uint32*>(RHILockVertexBuffer(VertexBufferRHI.GetReference(), 0, sizeof(uint32), RLM_WriteOnly)) = 0xFFFFFFFFu;
    RHIUnlockVertexBuffer(VertexBufferRHI.GetReference());
}

// Returns a reference to the holder's RHI reference, so a caller always sees the declaration made
// by the latest InitRHI.
FVertexDeclarationRHIRef& GetFloat3VertexDeclaration() { return GlobalResourcesDetail::GFloat3VertexDeclaration.VertexDeclarationRHI; }
FVertexDeclarationRHIRef& GetFloat4VertexDeclaration() { return GlobalResourcesDetail::GFloat4VertexDeclaration.VertexDeclarationRHI; }

bool IsSimpleDynamicLightingEnabled() {
    // Caches the variable's value block after the first lookup, so later calls skip the search by
    // name.
    static std::atomic<const TConsoleVariableData<int32>*> Values{nullptr};
    const TConsoleVariableData<int32>* Found = Values.load(std::memory_order_acquire);
    // Two threads may both miss here and both look the variable up before either store lands.
    if (!Found) {
        Found = FConsoleManager::Get().FindConsoleVariable(u"r.SimpleDynamicLighting")->AsIntValues();
        // The release store pairs with the acquire load above, so a thread that sees the pointer
        // also sees what it points to.
        Values.store(Found, std::memory_order_release);
    }
    // Any nonzero value turns simple dynamic lighting on.
    return Found->GetValueOnAnyThread() != 0;
}
