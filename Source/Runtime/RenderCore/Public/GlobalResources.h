// GPU objects that exist once for the whole process and never change: solid-colour textures bound
// where a material or pass has no texture of its own, a white vertex colour stream for meshes
// without vertex colours, and one-element vertex declarations for screen passes. All are render
// resources linked at start-up; the back end's list walk makes their GPU objects once its device
// exists. The pointers are for the game thread; the GPU references they hold, the rendering thread's.
#pragma once

#include "CoreTypes.h"
#include "RenderResource.h"

// 1x1 B8G8R8A8, opaque black and opaque white.
extern FTexture* GSolidBlackTexture;
extern FTexture* GSolidWhiteTexture;
// A cube of edge 1, every face opaque black.
extern FTexture* GSolidBlackCubeTexture;
// 1x1x1, transparent black; null references below feature level ES3_1.
extern FTexture* GZeroVolumeTexture;
// One cube of edge 1, transparent black; null references below feature level SM5.
extern FTexture* GZeroCubeArrayTexture;

// One 4-byte vertex of opaque white. Bind it with stride 0 and element type VET_Color so every
// vertex reads it.
class FWhiteVertexColorBuffer : public FVertexBuffer {
public:
    void InitRHI() override;
};
extern TGlobalRenderResource<FWhiteVertexColorBuffer> GWhiteVertexColorBuffer;

// The declarations of one float3 (stride 12) or float4 (stride 16) attribute 0 in stream 0. The
// reference itself, not a copy: read before the device exists it is null, and it becomes the
// live declaration once the back end has made it.
FVertexDeclarationRHIRef& GetFloat3VertexDeclaration();
FVertexDeclarationRHIRef& GetFloat4VertexDeclaration();

// Whether "r.SimpleDynamicLighting" is non-zero: the game thread's copy on the game thread, the
// rendering thread's copy elsewhere, so a change reaches the rendering thread in order with the
// render commands around it.
bool IsSimpleDynamicLightingEnabled();
