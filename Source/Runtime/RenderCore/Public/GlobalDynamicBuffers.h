// Shared dynamic buffers for geometry made anew each frame (dynamic meshes, particles, UI
// batches): the rendering thread takes space from a global allocator, writes vertices or indices
// straight into locked GPU memory (or a CPU staging block), and the renderer commits the
// allocators once a frame before drawing, which unlocks every buffer and starts them empty again.
// Buffers are made on demand in 64 KiB steps and kept for the rest of the process.
// Threading: rendering thread only (the game thread while rendering is not threaded).
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "RenderResource.h"

class FDynamicIndexBuffer : public FIndexBuffer {
public:
    FDynamicIndexBuffer(uint32 InStride, uint32 InBufferSize) : BufferSize(InBufferSize), Stride(InStride) {}
    void InitRHI() override;
    void ReleaseRHI() override;
    FString GetResourceName() const override { return FString(u"FDynamicIndexBuffer"); }
    // Locks the whole buffer write-only; recorded commands run first.
    void Lock();
    void Unlock();

    // The locked memory, null while unlocked.
    uint8* MappedBuffer = nullptr;
    uint32 BufferSize;
    // Bytes handed out since the last commit.
    uint32 AllocatedByteCount = 0;
    // Bytes per index: 2 or 4.
    uint32 Stride;
};

class FDynamicVertexBuffer : public FVertexBuffer {
public:
    explicit FDynamicVertexBuffer(uint32 InBufferSize) : BufferSize(InBufferSize) {}
    ~FDynamicVertexBuffer() override { FreeStagingBuffer(); }
    void InitRHI() override;
    void ReleaseRHI() override;
    FString GetResourceName() const override { return FString(u"FDynamicVertexBuffer"); }
    void Lock();
    void Unlock();
    void FreeStagingBuffer();

    uint8* MappedBuffer = nullptr;
    // A CPU block of BufferSize bytes, 16-byte aligned, uploaded at the commit; null when none. A
    // buffer is either mapped or staged within a frame, never both.
    uint8* StagingBuffer = nullptr;
    uint32 BufferSize;
    uint32 AllocatedByteCount = 0;
};

// Where to write an allocation. Buffer is null when the request was refused.
struct FDynamicIndexAllocation {
    uint8* Buffer = nullptr;
    FDynamicIndexBuffer* IndexBuffer = nullptr;
    // The allocation's first index in IndexBuffer.
    uint32 FirstIndex = 0;
    bool IsValid() const { return Buffer != nullptr; }
};

struct FDynamicVertexAllocation {
    uint8* Buffer = nullptr;
    FDynamicVertexBuffer* VertexBuffer = nullptr;
    // The allocation's byte offset in VertexBuffer.
    uint32 VertexOffset = 0;
    bool IsValid() const { return Buffer != nullptr; }
};

// The allocators own their buffers; destroying one releases and deletes them.
class FGlobalDynamicIndexBuffer {
public:
    FGlobalDynamicIndexBuffer();
    ~FGlobalDynamicIndexBuffer();
    FGlobalDynamicIndexBuffer(const FGlobalDynamicIndexBuffer&) = delete;
    FGlobalDynamicIndexBuffer& operator=(const FGlobalDynamicIndexBuffer&) = delete;
    // The process's allocator, made on first use and destroyed at exit.
    static FGlobalDynamicIndexBuffer& Get();

    // Room for NumIndices indices of IndexStride bytes (2 or 4; any other stride is refused),
    // valid until the next Commit.
    FDynamicIndexAllocation Allocate(uint32 NumIndices, uint32 IndexStride);
    // Unlocks every buffer written this frame; call once a frame before the frame's draws.
    void Commit();

private:
    struct FPool {
        TArray<FDynamicIndexBuffer*> Buffers;
        FDynamicIndexBuffer* CurrentBuffer = nullptr;
        uint32 Stride = 0;
    };
    // Strides 2 and 4.
    FPool Pools[2];
};

class FGlobalDynamicVertexBuffer {
public:
    FGlobalDynamicVertexBuffer() = default;
    ~FGlobalDynamicVertexBuffer();
    FGlobalDynamicVertexBuffer(const FGlobalDynamicVertexBuffer&) = delete;
    FGlobalDynamicVertexBuffer& operator=(const FGlobalDynamicVertexBuffer&) = delete;
    static FGlobalDynamicVertexBuffer& Get();

    // Room for SizeInBytes bytes, valid until the next Commit. With bUseStagingBuffer the bytes go
    // to a CPU block that Commit uploads, so the writer needs no locked GPU buffer.
    FDynamicVertexAllocation Allocate(uint32 SizeInBytes, bool bUseStagingBuffer = false);
    // Uploads staged bytes and unlocks every buffer; once a frame before the frame's draws.
    void Commit();

private:
    TArray<FDynamicVertexBuffer*> Buffers;
    FDynamicVertexBuffer* CurrentBuffer = nullptr;
};
