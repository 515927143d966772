/*
 * A rendering backend that creates no GPU objects. Vertex and index buffers keep their bytes in
 * CPU memory so that locks return real pointers. Textures are bare descriptions whose initial data
 * is discarded, and texture locks and up-draws hand out growing scratch arrays shared between
 * calls. Init fixes the capabilities and gives GPU objects to render resources created before it.
 * The module hands out a new FNullDrvRHI on every CreateRHI call.
 */
#include "NullRHI.h"

#include "HAL/MemoryOps.h"
#include "Modules/ModuleManager.h"
#include "RenderResource.h"

namespace NullDrvDetail {

// A buffer whose bytes live in CPU memory, starting with the creation data when given.
template <typename BufferType>
class TNullBuffer : public BufferType {
public:
    template <typename... ArgTypes>
    TNullBuffer(FRHIResourceCreateInfo& CreateInfo, uint32 Size, ArgTypes... Args) : BufferType(Args...) {
        Bytes.AddZeroed(int32(Size));
        if (FResourceBulkDataInterface* const BulkData = CreateInfo.BulkData) {
            const uint32 Copied = BulkData->GetResourceBulkDataSize() < Size ? BulkData->GetResourceBulkDataSize() : Size;
            FMemoryOps::Memcpy(Bytes.GetData(), BulkData->GetResourceBulkData(), Copied);
            BulkData->Discard();
        }
    }
    // Points into Bytes, which is only resized in the constructor, so the pointer stays valid as
    // long as the buffer does.
    uint8* Lock(uint32 Offset) { return Bytes.GetData() + Offset; }

private:
    TArray<uint8> Bytes;
};

using FNullVertexBuffer = TNullBuffer<FRHIVertexBuffer>;
using FNullIndexBuffer = TNullBuffer<FRHIIndexBuffer>;

} // namespace NullDrvDetail

// DrawScratch only grows and is shared by every up-draw on this context. For example, 10 vertices
// of stride 32 need 320 bytes. The pointer lasts until a larger request resizes the array.
void FNullDrvCommandContext::RHIBeginDrawPrimitiveUP(uint32, uint32, uint32 NumVertices, uint32 VertexDataStride, void*& OutVertexData) {
    const int32 Size = int32(NumVertices * VertexDataStride);
    if (DrawScratch.Num() < Size) DrawScratch.SetNum(Size);
    OutVertexData = DrawScratch.GetData();
}

FNullDrvRHI::FNullDrvRHI() {
    // Shaders are still compiled for a real format, so that the global shader map exists.
    GMaxRHIShaderPlatform = ShaderFormatToShaderPlatform(FName(u"PCD3D_SM5"));
}

// None of the capabilities depends on the machine. Each feature level maps to its PCD3D shader
// platform.
void FNullDrvRHI::Init() {
    // Fixed capabilities: nothing is ever allocated on a device, so any size is accepted.
    GMaxTextureDimensions = 16384;
    GRHISupportsRHIThread = false;
    GMaxRHIFeatureLevel = ERHIFeatureLevel::SM5;
    GShaderPlatformForFeatureLevel[ERHIFeatureLevel::ES2] = SP_PCD3D_ES2;
    GShaderPlatformForFeatureLevel[ERHIFeatureLevel::ES3_1] = SP_PCD3D_ES3_1;
    GShaderPlatformForFeatureLevel[ERHIFeatureLevel::SM4] = SP_PCD3D_SM4;
    GShaderPlatformForFeatureLevel[ERHIFeatureLevel::SM5] = SP_PCD3D_SM5;
    // Resources initialised before the device existed are linked without GPU objects: they get
    // them now, every resource's dynamic objects before any resource's static ones.
    for (FRenderResource::FLink* Link = *FRenderResource::GetResourceList(); Link; Link = Link->Next) Link->Resource->InitDynamicRHI();
    // Both passes walk the global resource list from its head; the dynamic pass completes over
    // every resource before the static pass starts.
    for (FRenderResource::FLink* Link = *FRenderResource::GetResourceList(); Link; Link = Link->Next) Link->Resource->InitRHI();
    GIsRHIInitialized = true;
}

void FNullDrvRHI::Shutdown() {}

FIndexBufferRHIRef FNullDrvRHI::RHICreateIndexBuffer(uint32 Stride, uint32 Size, uint32 InUsage, FRHIResourceCreateInfo& CreateInfo) {
    // Size appears twice: once as the byte count for the CPU copy, then with Stride and InUsage
    // for the base buffer.
    return new NullDrvDetail::FNullIndexBuffer(CreateInfo, Size, Stride, Size, InUsage);
}

void* FNullDrvRHI::RHILockIndexBuffer(FRHIIndexBuffer* IndexBuffer, uint32 Offset, uint32, EResourceLockMode) {
    // The cast holds only for index buffers made by RHICreateIndexBuffer above; the lock size and
    // mode are ignored.
    return static_cast<NullDrvDetail::FNullIndexBuffer*>(IndexBuffer)->Lock(Offset);
}

FVertexBufferRHIRef FNullDrvRHI::RHICreateVertexBuffer(uint32 Size, uint32 InUsage, FRHIResourceCreateInfo& CreateInfo) {
    return new NullDrvDetail::FNullVertexBuffer(CreateInfo, Size, Size, InUsage);
}

void* FNullDrvRHI::RHILockVertexBuffer(FRHIVertexBuffer* VertexBuffer, uint32 Offset, uint32, EResourceLockMode) {
    // The cast holds only for vertex buffers made by RHICreateVertexBuffer above; the lock size
    // and mode are ignored.
    return static_cast<NullDrvDetail::FNullVertexBuffer*>(VertexBuffer)->Lock(Offset);
}

FTextureReferenceRHIRef FNullDrvRHI::RHICreateTextureReference(double* LastRenderTime) {
    return new FRHITextureReference(LastRenderTime);
}

void FNullDrvRHI::RHIUpdateTextureReference(FRHITextureReference* TextureRef, FRHITexture* NewTexture) {
    // A null reference is ignored; a null NewTexture is passed on as given.
    if (TextureRef) TextureRef->SetReferencedTexture(NewTexture);
}

namespace NullDrvDetail {
// Initial data is taken (and dropped) as the creation call promises.
void DiscardBulkData(FRHIResourceCreateInfo& CreateInfo) {
    // Initial data is discarded without being read, since textures here hold no bytes.
    if (CreateInfo.BulkData) CreateInfo.BulkData->Discard();
}
} // namespace NullDrvDetail

FTexture2DRHIRef FNullDrvRHI::RHICreateTexture2D(uint32 SizeX, uint32 SizeY, uint8 Format, uint32 NumMips, uint32 NumSamples, uint32 Flags,
                                                 FRHIResourceCreateInfo& CreateInfo) {
    NullDrvDetail::DiscardBulkData(CreateInfo);
    return new FRHITexture2D(SizeX, SizeY, NumMips, NumSamples, Format, Flags);
}

FTexture3DRHIRef FNullDrvRHI::RHICreateTexture3D(uint32 SizeX, uint32 SizeY, uint32 SizeZ, uint8 Format, uint32 NumMips, uint32 Flags,
                                                 FRHIResourceCreateInfo& CreateInfo) {
    NullDrvDetail::DiscardBulkData(CreateInfo);
    return new FRHITexture3D(SizeX, SizeY, SizeZ, NumMips, Format, Flags);
}

FTextureCubeRHIRef FNullDrvRHI::RHICreateTextureCube(uint32 Size, uint8 Format, uint32 NumMips, uint32 Flags, FRHIResourceCreateInfo& CreateInfo) {
    NullDrvDetail::DiscardBulkData(CreateInfo);
    // A plain cube is the array form with array size 1 and the array flag off.
    return new FRHITextureCube(Size, 1, false, NumMips, Format, Flags);
}

FTextureCubeRHIRef FNullDrvRHI::RHICreateTextureCubeArray(uint32 Size, uint32 ArraySize, uint8 Format, uint32 NumMips, uint32 Flags,
                                                          FRHIResourceCreateInfo& CreateInfo) {
    NullDrvDetail::DiscardBulkData(CreateInfo);
    return new FRHITextureCube(Size, ArraySize, true, NumMips, Format, Flags);
}

void* FNullDrvRHI::RHILockTexture2D(FRHITexture2D* Texture, uint32 MipIndex, EResourceLockMode, uint32& DestStride, bool) {
    // Only the size and mip are used; every texture lock hands out the same scratch memory.
    return LockTextureScratch(Texture->GetSizeX(), Texture->GetSizeY(), MipIndex, DestStride);
}

void* FNullDrvRHI::RHILockTextureCubeFace(FRHITextureCube* Texture, uint32, uint32, uint32 MipIndex, EResourceLockMode, uint32& DestStride,
                                          bool) {
    return LockTextureScratch(Texture->GetSize(), Texture->GetSize(), MipIndex, DestStride);
}

// Each mip halves both sides, down to 1, and assumes 16 bytes per texel. For 256x128 at mip 2:
// 64x32, stride 1024, 32768 bytes. At mip 8, 256 becomes 1 and 128 clamps from 0 to 1.
// TextureScratch only grows, so an earlier lock's pointer lasts until a larger lock resizes it.
void* FNullDrvRHI::LockTextureScratch(uint32 SizeX, uint32 SizeY, uint32 MipIndex, uint32& DestStride) {
    const uint32 MipSizeX = SizeX >> MipIndex ? SizeX >> MipIndex : 1;
    const uint32 MipSizeY = SizeY >> MipIndex ? SizeY >> MipIndex : 1;
    DestStride = MipSizeX * 16;
    const SIZE_T Size = SIZE_T(DestStride) * MipSizeY;
    if (SIZE_T(TextureScratch.Num()) < Size) TextureScratch.SetNum(int32(Size));
    return TextureScratch.GetData();
}

namespace NullDrvDetail {
class FNullDynamicRHIModule : public IDynamicRHIModule {
public:
    bool IsSupported() override { return true; }
    // Each call hands out a new FNullDrvRHI.
    FDynamicRHI* CreateRHI() override { return new FNullDrvRHI(); }
};
} // namespace NullDrvDetail

// Registers the module under the name NullDrv.
IMPLEMENT_MODULE(NullDrvDetail::FNullDynamicRHIModule, NullDrv);
