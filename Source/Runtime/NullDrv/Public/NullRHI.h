// The null back end: an RHI that draws nothing. Chosen with "nullrhi", for commandlets, and
// where the platform has no back end of its own. Buffers keep their bytes in CPU memory, so that
// what is written through a lock reads back; texture locks hand out scratch memory. Threading as
// the dynamic RHI's (DynamicRHI.h).
#pragma once

#include "Containers/Array.h"
#include "RHI.h"
#include "RHICommandList.h"

// Accepts every command and draws nothing; draws from user memory get scratch memory to fill.
class FNullDrvCommandContext : public IRHICommandContext {
public:
    void RHIBeginFrame() override {}
    void RHIEndFrame() override {}
    void RHIBeginScene() override {}
    void RHIEndScene() override {}
    void RHIPushEvent(const TCHAR*) override {}
    void RHIPopEvent() override {}
    void RHIBeginDrawPrimitiveUP(uint32 PrimitiveType, uint32 NumPrimitives, uint32 NumVertices, uint32 VertexDataStride,
                                 void*& OutVertexData) override;
    void RHIEndDrawPrimitiveUP() override {}

private:
    TArray<uint8> DrawScratch;
};

class FNullDrvRHI : public FDynamicRHI {
public:
    // Also fixes the shader platform the engine compiles for, from the back end's shader format.
    FNullDrvRHI();
    void Init() override;
    void Shutdown() override;

    FSamplerStateRHIRef RHICreateSamplerState(const FSamplerStateInitializerRHI&) override { return new FRHISamplerState(); }
    FVertexDeclarationRHIRef RHICreateVertexDeclaration(const FVertexDeclarationElementList&) override { return new FRHIVertexDeclaration(); }
    FIndexBufferRHIRef RHICreateIndexBuffer(uint32 Stride, uint32 Size, uint32 InUsage, FRHIResourceCreateInfo& CreateInfo) override;
    void* RHILockIndexBuffer(FRHIIndexBuffer* IndexBuffer, uint32 Offset, uint32 Size, EResourceLockMode LockMode) override;
    void RHIUnlockIndexBuffer(FRHIIndexBuffer*) override {}
    FVertexBufferRHIRef RHICreateVertexBuffer(uint32 Size, uint32 InUsage, FRHIResourceCreateInfo& CreateInfo) override;
    void* RHILockVertexBuffer(FRHIVertexBuffer* VertexBuffer, uint32 Offset, uint32 SizeRHI, EResourceLockMode LockMode) override;
    void RHIUnlockVertexBuffer(FRHIVertexBuffer*) override {}
    FTextureReferenceRHIRef RHICreateTextureReference(double* LastRenderTime) override;
    void RHIUpdateTextureReference(FRHITextureReference* TextureRef, FRHITexture* NewTexture) override;
    FTexture2DRHIRef RHICreateTexture2D(uint32 SizeX, uint32 SizeY, uint8 Format, uint32 NumMips, uint32 NumSamples, uint32 Flags,
                                        FRHIResourceCreateInfo& CreateInfo) override;
    FTexture3DRHIRef RHICreateTexture3D(uint32 SizeX, uint32 SizeY, uint32 SizeZ, uint8 Format, uint32 NumMips, uint32 Flags,
                                        FRHIResourceCreateInfo& CreateInfo) override;
    void* RHILockTexture2D(FRHITexture2D* Texture, uint32 MipIndex, EResourceLockMode LockMode, uint32& DestStride,
                           bool bLockWithinMiptail) override;
    void RHIUnlockTexture2D(FRHITexture2D*, uint32, bool) override {}
    void RHIUpdateTexture2D(FRHITexture2D*, uint32, const FUpdateTextureRegion2D&, uint32, const uint8*) override {}
    FTextureCubeRHIRef RHICreateTextureCube(uint32 Size, uint8 Format, uint32 NumMips, uint32 Flags, FRHIResourceCreateInfo& CreateInfo) override;
    FTextureCubeRHIRef RHICreateTextureCubeArray(uint32 Size, uint32 ArraySize, uint8 Format, uint32 NumMips, uint32 Flags,
                                                 FRHIResourceCreateInfo& CreateInfo) override;
    void* RHILockTextureCubeFace(FRHITextureCube* Texture, uint32 FaceIndex, uint32 ArrayIndex, uint32 MipIndex, EResourceLockMode LockMode,
                                 uint32& DestStride, bool bLockWithinMiptail) override;
    void RHIUnlockTextureCubeFace(FRHITextureCube*, uint32, uint32, uint32, bool) override {}
    void RHIAdvanceBackBufferFrame() override {}
    void RHIAcquireThreadOwnership() override {}
    void RHIReleaseThreadOwnership() override {}
    void RHIFlushResources() override {}
    void RHITick(float) override {}
    void RHIWaitForGPUIdle() override {}
    void RHISuspendRendering() override {}
    void RHIResumeRendering() override {}
    bool RHIIsRenderingSuspended() override { return false; }
    IRHICommandContext* RHIGetDefaultContext() override { return &Context; }
    const TCHAR* GetName() const override { return u"NullDrv"; }

private:
    // Memory a texture lock hands out for a mip of that size, at 16 bytes a texel; DestStride
    // receives its row pitch.
    void* LockTextureScratch(uint32 SizeX, uint32 SizeY, uint32 MipIndex, uint32& DestStride);

    FNullDrvCommandContext Context;
    TArray<uint8> TextureScratch;
};
