/*
 * Hands out per-frame scratch space for dynamic index and vertex data from pools of volatile GPU
 * buffers, reached through the two allocators' Get singletons. Allocate tries the current buffer,
 * then the first pooled buffer with room, then a new buffer sized by NewBufferSize. It returns a
 * pointer into the buffer's mapped or staged memory together with the offset where those bytes
 * will sit on the GPU. Commit ends the frame: it unlocks every mapped buffer and uploads staged
 * vertex bytes, and Unlock sets each buffer's count back to zero, so the same buffers are refilled
 * from offset 0 next frame. Allocations must be written before Commit, and the pointers they hold
 * are stale after it.
 */
#include "GlobalDynamicBuffers.h"

#include "HAL/MemoryOps.h"
#include "RHI.h"

namespace GlobalDynamicBuffersDetail {
// Buffers grow in these steps; a larger request gets a buffer of its own, rounded up.
constexpr uint32 AllocationStep = 65536;

uint32 NewBufferSize(uint32 SizeInBytes) {
    // Rounds up to a whole number of steps, adding in 64 bits so the addition cannot wrap; a
    // request of 70000 bytes becomes 2 steps, 131072 bytes.
    const uint32 Rounded = uint32((uint64(SizeInBytes) + AllocationStep - 1) / AllocationStep * AllocationStep);
    // A zero-byte request rounds to 0, so the minimum lifts it to one step.
    return Rounded > AllocationStep ? Rounded : AllocationStep;
}

template <typename BufferType>
void ReleaseAndDelete(TArray<BufferType*>& Buffers) {
    for (BufferType* Buffer : Buffers) {
        // Releasing first takes the resource off the resource list; deleting it while still
        // initialised would hit the render resource destructor's fatal check.
        Buffer->ReleaseResource();
        delete Buffer;
    }
    Buffers.Empty();
}
} // namespace GlobalDynamicBuffersDetail

// ---- Buffers ----

void FDynamicIndexBuffer::InitRHI() {
    // Runs at creation and again whenever the device is re-created; the new buffer starts unmapped
    // and empty, so the next Allocate locks it afresh.
    FRHIResourceCreateInfo CreateInfo;
    IndexBufferRHI = RHICreateIndexBuffer(Stride, BufferSize, BUF_Volatile, CreateInfo);
    MappedBuffer = nullptr;
    AllocatedByteCount = 0;
}

void FDynamicIndexBuffer::ReleaseRHI() {
    FIndexBuffer::ReleaseRHI();
    MappedBuffer = nullptr;
    AllocatedByteCount = 0;
}

void FDynamicIndexBuffer::Lock() {
    // Maps the whole buffer write-only; each allocation then writes at a higher offset inside this
    // one mapping.
    MappedBuffer = static_cast<uint8*>(RHILockIndexBuffer(IndexBufferRHI.GetReference(), 0, BufferSize, RLM_WriteOnly));
}

void FDynamicIndexBuffer::Unlock() {
    RHIUnlockIndexBuffer(IndexBufferRHI.GetReference());
    MappedBuffer = nullptr;
    // Clearing the count here is what frees the buffer's space for the next frame.
    AllocatedByteCount = 0;
}

void FDynamicVertexBuffer::InitRHI() {
    FRHIResourceCreateInfo CreateInfo;
    VertexBufferRHI = RHICreateVertexBuffer(BufferSize, BUF_Volatile, CreateInfo);
    MappedBuffer = nullptr;
    AllocatedByteCount = 0;
    // A re-created buffer also starts with no staged bytes, matching its zero count.
    FreeStagingBuffer();
}

void FDynamicVertexBuffer::ReleaseRHI() {
    FVertexBuffer::ReleaseRHI();
    MappedBuffer = nullptr;
    AllocatedByteCount = 0;
    FreeStagingBuffer();
}

void FDynamicVertexBuffer::Lock() {
    MappedBuffer = static_cast<uint8*>(RHILockVertexBuffer(VertexBufferRHI.GetReference(), 0, BufferSize, RLM_WriteOnly));
}

void FDynamicVertexBuffer::Unlock() {
    RHIUnlockVertexBuffer(VertexBufferRHI.GetReference());
    MappedBuffer = nullptr;
    AllocatedByteCount = 0;
}

void FDynamicVertexBuffer::FreeStagingBuffer() {
    // Staging memory comes from FMemoryOps::Malloc in Allocate and is returned the same way.
    if (StagingBuffer) FMemoryOps::Free(StagingBuffer);
    StagingBuffer = nullptr;
}

// ---- Index allocator ----

FGlobalDynamicIndexBuffer::FGlobalDynamicIndexBuffer() {
    // Pools are indexed by stride / 4, so 2-byte indices land in pool 0 and 4-byte indices in pool
    // 1.
    Pools[0].Stride = 2;
    Pools[1].Stride = 4;
}

FGlobalDynamicIndexBuffer::~FGlobalDynamicIndexBuffer() {
    for (FPool& Pool : Pools) GlobalDynamicBuffersDetail::ReleaseAndDelete(Pool.Buffers);
}

FGlobalDynamicIndexBuffer& FGlobalDynamicIndexBuffer::Get() {
    static FGlobalDynamicIndexBuffer Allocator;
    return Allocator;
}

FDynamicIndexAllocation FGlobalDynamicIndexBuffer::Allocate(uint32 NumIndices, uint32 IndexStride) {
    FDynamicIndexAllocation Allocation;
    // Any other stride gets the default, empty allocation.
    if (IndexStride != 2 && IndexStride != 4) return Allocation;
    FPool& Pool = Pools[IndexStride / 4];
    const uint32 SizeInBytes = NumIndices * IndexStride;

    FDynamicIndexBuffer* Buffer = Pool.CurrentBuffer;
    // Only when the current buffer has no room is the pool scanned from its start (first fit),
    // which can reuse space left in earlier buffers.
    if (!Buffer || Buffer->AllocatedByteCount + SizeInBytes > Buffer->BufferSize) {
        Buffer = nullptr;
        for (FDynamicIndexBuffer* Candidate : Pool.Buffers) {
            if (Candidate->AllocatedByteCount + SizeInBytes <= Candidate->BufferSize) {
                Buffer = Candidate;
                break;
            }
        }
        if (!Buffer) {
            // A new buffer takes this pool's stride, so a pool never mixes 16-bit and 32-bit
            // indices.
            Buffer = new FDynamicIndexBuffer(IndexStride, GlobalDynamicBuffersDetail::NewBufferSize(SizeInBytes));
            Pool.Buffers.Add(Buffer);
            Buffer->InitResource();
        }
        Pool.CurrentBuffer = Buffer;
    }
    // The current buffer too: a device walk may have re-created it since it was locked.
    if (!Buffer->MappedBuffer) Buffer->Lock();
    Allocation.Buffer = Buffer->MappedBuffer + Buffer->AllocatedByteCount;
    Allocation.IndexBuffer = Buffer;
    // Every allocation in a pool is a whole number of indices, so the byte count divides exactly:
    // after ten 2-byte indices (20 bytes) the next allocation starts at index 10.
    Allocation.FirstIndex = Buffer->AllocatedByteCount / IndexStride;
    Buffer->AllocatedByteCount += SizeInBytes;
    return Allocation;
}

void FGlobalDynamicIndexBuffer::Commit() {
    for (FPool& Pool : Pools) {
        for (FDynamicIndexBuffer* Buffer : Pool.Buffers) {
            if (Buffer->MappedBuffer) Buffer->Unlock();
        }
        // Dropping the current buffer makes the next frame's first Allocate begin its search at
        // the pool's first buffer.
        Pool.CurrentBuffer = nullptr;
    }
}

// ---- Vertex allocator ----

FGlobalDynamicVertexBuffer::~FGlobalDynamicVertexBuffer() { GlobalDynamicBuffersDetail::ReleaseAndDelete(Buffers); }

FGlobalDynamicVertexBuffer& FGlobalDynamicVertexBuffer::Get() {
    static FGlobalDynamicVertexBuffer Allocator;
    return Allocator;
}

FDynamicVertexAllocation FGlobalDynamicVertexBuffer::Allocate(uint32 SizeInBytes, bool bUseStagingBuffer) {
    // A buffer serves one mode a frame: staged bytes are copied over the mapped memory at the commit.
    auto Fits = [SizeInBytes, bUseStagingBuffer](const FDynamicVertexBuffer* Buffer) {
        // A buffer with neither a mapping nor a staging block is free for either mode; once one
        // mode has touched it this frame, requests of the other mode skip it.
        const bool bOtherMode = bUseStagingBuffer ? Buffer->MappedBuffer != nullptr : Buffer->StagingBuffer != nullptr;
        return !bOtherMode && Buffer->AllocatedByteCount + SizeInBytes <= Buffer->BufferSize;
    };
    // Same search order as the index pools: the current buffer, then first fit, then a new buffer.
    FDynamicVertexBuffer* Buffer = CurrentBuffer && Fits(CurrentBuffer) ? CurrentBuffer : nullptr;
    if (!Buffer) {
        for (FDynamicVertexBuffer* Candidate : Buffers) {
            if (Fits(Candidate)) {
                Buffer = Candidate;
                break;
            }
        }
        if (!Buffer) {
            Buffer = new FDynamicVertexBuffer(GlobalDynamicBuffersDetail::NewBufferSize(SizeInBytes));
            Buffers.Add(Buffer);
            Buffer->InitResource();
        }
    }
    uint8* Base;
    if (bUseStagingBuffer) {
        // Staging memory covers the whole buffer and is 16-byte aligned, so every later staged
        // allocation in the frame fits inside it.
        if (!Buffer->StagingBuffer) Buffer->StagingBuffer = static_cast<uint8*>(FMemoryOps::Malloc(Buffer->BufferSize, 16));
        Base = Buffer->StagingBuffer;
    } else {
        if (!Buffer->MappedBuffer) Buffer->Lock();
        Base = Buffer->MappedBuffer;
    }
    CurrentBuffer = Buffer;

    FDynamicVertexAllocation Allocation;
    Allocation.Buffer = Base + Buffer->AllocatedByteCount;
    Allocation.VertexBuffer = Buffer;
    // VertexOffset is in bytes and equals the offset into the staging or mapped memory.
    Allocation.VertexOffset = Buffer->AllocatedByteCount;
    Buffer->AllocatedByteCount += SizeInBytes;
    return Allocation;
}

void FGlobalDynamicVertexBuffer::Commit() {
    for (FDynamicVertexBuffer* Buffer : Buffers) {
        if (Buffer->MappedBuffer) {
            Buffer->Unlock();
        } else if (Buffer->StagingBuffer) {
            Buffer->Lock();
            // Only the allocated prefix is copied, and it is copied before Unlock resets the
            // count.
            FMemoryOps::Memcpy(Buffer->MappedBuffer, Buffer->StagingBuffer, Buffer->AllocatedByteCount);
            Buffer->FreeStagingBuffer();
            Buffer->Unlock();
        }
    }
    CurrentBuffer = nullptr;
}
