// The dynamic RHI: the interface one graphics back end implements, and the global functions that
// rendering code calls instead of naming the back end. Operations are in dispatch order.
// Threading: every operation runs on the rendering thread (the game thread while rendering is not
// threaded), except Init and Shutdown (game thread) and the thread-ownership pair, which the
// rendering thread calls for itself when it starts and ends.
#pragma once

#include "CoreTypes.h"
#include "RHIResources.h"

class IRHICommandContext;

class FDynamicRHI {
public:
    virtual ~FDynamicRHI() = default;
    // Sets the back end's capabilities and marks the RHI initialised (GIsRHIInitialized).
    virtual void Init() = 0;
    // Releases what Init made; the object is deleted right after.
    virtual void Shutdown() = 0;

    virtual FSamplerStateRHIRef RHICreateSamplerState(const FSamplerStateInitializerRHI& Initializer) = 0;
    virtual FVertexDeclarationRHIRef RHICreateVertexDeclaration(const FVertexDeclarationElementList& Elements) = 0;
    virtual FIndexBufferRHIRef RHICreateIndexBuffer(uint32 Stride, uint32 Size, uint32 InUsage, FRHIResourceCreateInfo& CreateInfo) = 0;
    // The locked bytes, valid until the unlock.
    virtual void* RHILockIndexBuffer(FRHIIndexBuffer* IndexBuffer, uint32 Offset, uint32 Size, EResourceLockMode LockMode) = 0;
    virtual void RHIUnlockIndexBuffer(FRHIIndexBuffer* IndexBuffer) = 0;
    virtual FVertexBufferRHIRef RHICreateVertexBuffer(uint32 Size, uint32 InUsage, FRHIResourceCreateInfo& CreateInfo) = 0;
    virtual void* RHILockVertexBuffer(FRHIVertexBuffer* VertexBuffer, uint32 Offset, uint32 SizeRHI, EResourceLockMode LockMode) = 0;
    virtual void RHIUnlockVertexBuffer(FRHIVertexBuffer* VertexBuffer) = 0;
    // LastRenderTime: the owner's container, which must outlive the reference.
    virtual FTextureReferenceRHIRef RHICreateTextureReference(double* LastRenderTime) = 0;
    // Texture may be null: the reference then points at nothing.
    virtual void RHIUpdateTextureReference(FRHITextureReference* TextureRef, FRHITexture* NewTexture) = 0;
    virtual FTexture2DRHIRef RHICreateTexture2D(uint32 SizeX, uint32 SizeY, uint8 Format, uint32 NumMips, uint32 NumSamples,
                                                uint32 Flags, FRHIResourceCreateInfo& CreateInfo) = 0;
    virtual FTexture3DRHIRef RHICreateTexture3D(uint32 SizeX, uint32 SizeY, uint32 SizeZ, uint8 Format, uint32 NumMips, uint32 Flags,
                                                FRHIResourceCreateInfo& CreateInfo) = 0;
    // The mip's bytes, valid until the unlock; DestStride receives the bytes per row.
    virtual void* RHILockTexture2D(FRHITexture2D* Texture, uint32 MipIndex, EResourceLockMode LockMode, uint32& DestStride,
                                   bool bLockWithinMiptail) = 0;
    virtual void RHIUnlockTexture2D(FRHITexture2D* Texture, uint32 MipIndex, bool bLockWithinMiptail) = 0;
    virtual void RHIUpdateTexture2D(FRHITexture2D* Texture, uint32 MipIndex, const FUpdateTextureRegion2D& UpdateRegion,
                                    uint32 SourcePitch, const uint8* SourceData) = 0;
    virtual FTextureCubeRHIRef RHICreateTextureCube(uint32 Size, uint8 Format, uint32 NumMips, uint32 Flags, FRHIResourceCreateInfo& CreateInfo) = 0;
    virtual FTextureCubeRHIRef RHICreateTextureCubeArray(uint32 Size, uint32 ArraySize, uint8 Format, uint32 NumMips, uint32 Flags,
                                                         FRHIResourceCreateInfo& CreateInfo) = 0;
    // FaceIndex 0 to 5; ArrayIndex 0 for a plain cube. As RHILockTexture2D otherwise.
    virtual void* RHILockTextureCubeFace(FRHITextureCube* Texture, uint32 FaceIndex, uint32 ArrayIndex, uint32 MipIndex,
                                         EResourceLockMode LockMode, uint32& DestStride, bool bLockWithinMiptail) = 0;
    virtual void RHIUnlockTextureCubeFace(FRHITextureCube* Texture, uint32 FaceIndex, uint32 ArrayIndex, uint32 MipIndex,
                                          bool bLockWithinMiptail) = 0;
    // Moves to the next back buffer of the swap chain after a present.
    virtual void RHIAdvanceBackBufferFrame() = 0;
    // The calling thread takes over (or gives back) the device's immediate context.
    virtual void RHIAcquireThreadOwnership() = 0;
    virtual void RHIReleaseThreadOwnership() = 0;
    // Frees what the back end holds for resources whose last reference is gone.
    virtual void RHIFlushResources() = 0;
    virtual void RHITick(float DeltaTime) = 0;
    virtual void RHIWaitForGPUIdle() = 0;
    virtual void RHISuspendRendering() = 0;
    virtual void RHIResumeRendering() = 0;
    virtual bool RHIIsRenderingSuspended() = 0;
    // The back end's command context, which every new command list binds to; owned by the back end.
    virtual IRHICommandContext* RHIGetDefaultContext() = 0;

    // "NullDrv", ...; lives as long as the object.
    virtual const TCHAR* GetName() const = 0;
};

// The back end in use, null before RHIInit and after RHIExit.
extern FDynamicRHI* GDynamicRHI;

// One forwarding function per operation, with its arguments and result. Calling one while
// GDynamicRHI is null is a programming error. Those that change or read GPU memory (locks,
// unlocks, updates) first flush the immediate command list when called on the rendering thread,
// so that recorded commands run before the memory changes; creation needs no flush.
inline FSamplerStateRHIRef RHICreateSamplerState(const FSamplerStateInitializerRHI& Initializer) {
    return GDynamicRHI->RHICreateSamplerState(Initializer);
}
// More than MaxVertexElementCount elements is a fatal error: no back end can lay them out.
FVertexDeclarationRHIRef RHICreateVertexDeclaration(const FVertexDeclarationElementList& Elements);
inline FIndexBufferRHIRef RHICreateIndexBuffer(uint32 Stride, uint32 Size, uint32 InUsage, FRHIResourceCreateInfo& CreateInfo) {
    return GDynamicRHI->RHICreateIndexBuffer(Stride, Size, InUsage, CreateInfo);
}
void* RHILockIndexBuffer(FRHIIndexBuffer* IndexBuffer, uint32 Offset, uint32 Size, EResourceLockMode LockMode);
void RHIUnlockIndexBuffer(FRHIIndexBuffer* IndexBuffer);
inline FVertexBufferRHIRef RHICreateVertexBuffer(uint32 Size, uint32 InUsage, FRHIResourceCreateInfo& CreateInfo) {
    return GDynamicRHI->RHICreateVertexBuffer(Size, InUsage, CreateInfo);
}
void* RHILockVertexBuffer(FRHIVertexBuffer* VertexBuffer, uint32 Offset, uint32 SizeRHI, EResourceLockMode LockMode);
void RHIUnlockVertexBuffer(FRHIVertexBuffer* VertexBuffer);
inline FTextureReferenceRHIRef RHICreateTextureReference(double* LastRenderTime) {
    return GDynamicRHI->RHICreateTextureReference(LastRenderTime);
}
inline void RHIUpdateTextureReference(FRHITextureReference* TextureRef, FRHITexture* NewTexture) {
    GDynamicRHI->RHIUpdateTextureReference(TextureRef, NewTexture);
}
inline FTexture2DRHIRef RHICreateTexture2D(uint32 SizeX, uint32 SizeY, uint8 Format, uint32 NumMips, uint32 NumSamples, uint32 Flags,
                                           FRHIResourceCreateInfo& CreateInfo) {
    return GDynamicRHI->RHICreateTexture2D(SizeX, SizeY, Format, NumMips, NumSamples, Flags, CreateInfo);
}
inline FTexture3DRHIRef RHICreateTexture3D(uint32 SizeX, uint32 SizeY, uint32 SizeZ, uint8 Format, uint32 NumMips, uint32 Flags,
                                           FRHIResourceCreateInfo& CreateInfo) {
    return GDynamicRHI->RHICreateTexture3D(SizeX, SizeY, SizeZ, Format, NumMips, Flags, CreateInfo);
}
void* RHILockTexture2D(FRHITexture2D* Texture, uint32 MipIndex, EResourceLockMode LockMode, uint32& DestStride, bool bLockWithinMiptail);
void RHIUnlockTexture2D(FRHITexture2D* Texture, uint32 MipIndex, bool bLockWithinMiptail);
void RHIUpdateTexture2D(FRHITexture2D* Texture, uint32 MipIndex, const FUpdateTextureRegion2D& UpdateRegion, uint32 SourcePitch,
                        const uint8* SourceData);
inline FTextureCubeRHIRef RHICreateTextureCube(uint32 Size, uint8 Format, uint32 NumMips, uint32 Flags, FRHIResourceCreateInfo& CreateInfo) {
    return GDynamicRHI->RHICreateTextureCube(Size, Format, NumMips, Flags, CreateInfo);
}
inline FTextureCubeRHIRef RHICreateTextureCubeArray(uint32 Size, uint32 ArraySize, uint8 Format, uint32 NumMips, uint32 Flags,
                                                    FRHIResourceCreateInfo& CreateInfo) {
    return GDynamicRHI->RHICreateTextureCubeArray(Size, ArraySize, Format, NumMips, Flags, CreateInfo);
}
void* RHILockTextureCubeFace(FRHITextureCube* Texture, uint32 FaceIndex, uint32 ArrayIndex, uint32 MipIndex, EResourceLockMode LockMode,
                             uint32& DestStride, bool bLockWithinMiptail);
void RHIUnlockTextureCubeFace(FRHITextureCube* Texture, uint32 FaceIndex, uint32 ArrayIndex, uint32 MipIndex, bool bLockWithinMiptail);
inline void RHIAdvanceBackBufferFrame() { GDynamicRHI->RHIAdvanceBackBufferFrame(); }
inline void RHIAcquireThreadOwnership() { GDynamicRHI->RHIAcquireThreadOwnership(); }
inline void RHIReleaseThreadOwnership() { GDynamicRHI->RHIReleaseThreadOwnership(); }
inline void RHIFlushResources() { GDynamicRHI->RHIFlushResources(); }
inline void RHITick(float DeltaTime) { GDynamicRHI->RHITick(DeltaTime); }
inline void RHIWaitForGPUIdle() { GDynamicRHI->RHIWaitForGPUIdle(); }
inline void RHISuspendRendering() { GDynamicRHI->RHISuspendRendering(); }
inline void RHIResumeRendering() { GDynamicRHI->RHIResumeRendering(); }
inline bool RHIIsRenderingSuspended() { return GDynamicRHI->RHIIsRenderingSuspended(); }
inline IRHICommandContext* RHIGetDefaultContext() { return GDynamicRHI->RHIGetDefaultContext(); }
