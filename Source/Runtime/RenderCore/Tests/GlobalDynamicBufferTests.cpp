// The global dynamic buffers over the null back end: allocations bump through pooled buffers per
// stride and mode, and a commit unlocks, uploads staged bytes and starts every buffer empty.
#include "GlobalDynamicBuffers.h"
#include "NullRHI.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <type_traits>

namespace GlobalDynamicBufferTests {

// Each test gets a fresh null back end, and fresh index and vertex pools through the field
// initialisers below, so no buffer or offset carries over from an earlier test.
class GlobalDynamicBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GDynamicRHI must be set before Init. The immediate command list is then refreshed so its
        // context comes from this back end.
        GDynamicRHI = new FNullDrvRHI();
        GDynamicRHI->Init();
        FRHICommandListExecutor::GetImmediateCommandList().RefreshContext();
    }
    void TearDown() override {
        // The pools hold RHI buffers, so they are destroyed before RHIExit, while the back end
        // that made those buffers still exists.
        Indices.reset();
        Vertices.reset();
        RHIExit();
    }
    template <typename RHIBufferType>
    static const uint8* ReadBack(RHIBufferType* Buffer, uint32 Offset) {
        const uint8* Bytes;
        if constexpr (std::is_same_v<RHIBufferType, FRHIIndexBuffer>) {
            Bytes = static_cast<const uint8*>(RHILockIndexBuffer(Buffer, Offset, 4, RLM_ReadOnly));
            RHIUnlockIndexBuffer(Buffer);
        } else {
            Bytes = static_cast<const uint8*>(RHILockVertexBuffer(Buffer, Offset, 4, RLM_ReadOnly));
            RHIUnlockVertexBuffer(Buffer);
        }
        return Bytes;
    }

    std::unique_ptr<FGlobalDynamicIndexBuffer> Indices = std::make_unique<FGlobalDynamicIndexBuffer>();
    std::unique_ptr<FGlobalDynamicVertexBuffer> Vertices = std::make_unique<FGlobalDynamicVertexBuffer>();
};

TEST_F(GlobalDynamicBufferTest, EachIndexStrideHasItsOwnBuffersAndCountsIndicesInIt) {
    const FDynamicIndexAllocation Short = Indices->Allocate(10, 2);
    const FDynamicIndexAllocation Long = Indices->Allocate(10, 4);
    const FDynamicIndexAllocation Next = Indices->Allocate(5, 2);
    ASSERT_TRUE(Short.IsValid() && Long.IsValid() && Next.IsValid());
    EXPECT_NE(Short.IndexBuffer, Long.IndexBuffer);
    EXPECT_EQ(Long.IndexBuffer->Stride, 4u);
    EXPECT_EQ(Long.FirstIndex, 0u);
    EXPECT_EQ(Next.IndexBuffer, Short.IndexBuffer);
    EXPECT_EQ(Next.FirstIndex, 10u);
    // FirstIndex counts indices but Buffer moves in bytes: 10 two-byte indices put Next 20 bytes
    // past Short.
    EXPECT_EQ(Next.Buffer, Short.Buffer + 20);
    EXPECT_EQ(Short.IndexBuffer->BufferSize, 65536u);
    EXPECT_EQ(Short.IndexBuffer->GetResourceName(), FString(u"FDynamicIndexBuffer"));

    EXPECT_FALSE(Indices->Allocate(10, 3).IsValid()) << "only 2- and 4-byte indices";
    // One request above a step gets a buffer of its own, rounded up to whole steps.
    const FDynamicIndexAllocation Large = Indices->Allocate(70000, 2);
    // 70000 two-byte indices are 140000 bytes, which rounds up to three 65536-byte steps, giving
    // 196608.
    EXPECT_EQ(Large.IndexBuffer->BufferSize, 196608u);
    EXPECT_EQ(Large.FirstIndex, 0u);

    // Written indices reach the GPU buffer at the commit, which unlocks everything.
    const uint16 Written[5] = {7, 8, 9, 10, 11};
    std::memcpy(Next.Buffer, Written, sizeof(Written));
    // Commit covers both strides and the oversized buffer alike: each is unlocked and its byte
    // count goes back to 0.
    Indices->Commit();
    for (const FDynamicIndexAllocation* Allocation : {&Short, &Long, &Large}) {
        EXPECT_EQ(Allocation->IndexBuffer->MappedBuffer, nullptr);
        EXPECT_EQ(Allocation->IndexBuffer->AllocatedByteCount, 0u);
    }
    // Next began at byte 20 of the 2-byte buffer, so reading 4 bytes there gives back the indices
    // 7 and 8.
    EXPECT_EQ(std::memcmp(ReadBack(Next.IndexBuffer->IndexBufferRHI.GetReference(), 20), Written, 4), 0);
}

TEST_F(GlobalDynamicBufferTest, AFullCurrentBufferFallsBackToAnEarlierOneWithRoomAndCommitStartsOver) {
    const FDynamicIndexAllocation First = Indices->Allocate(30000, 2);
    const FDynamicIndexAllocation Second = Indices->Allocate(65000, 2);
    ASSERT_NE(First.IndexBuffer, Second.IndexBuffer);
    // 30000 indices take 60000 of the first 65536 bytes. 65000 indices need 130000 bytes, so they
    // get a new buffer of two steps, 131072, with 1072 bytes left over.
    EXPECT_EQ(Second.IndexBuffer->BufferSize, 131072u);
    // 1072 bytes left in the current buffer, 5536 in the first.
    const FDynamicIndexAllocation Third = Indices->Allocate(2000, 2);
    // The 4000 bytes asked for exceed the 1072 left in the current buffer but fit in the 5536 left
    // in the first buffer, so they go there, starting at index 30000.
    EXPECT_EQ(Third.IndexBuffer, First.IndexBuffer);
    EXPECT_EQ(Third.FirstIndex, 30000u);

    Indices->Commit();
    const FDynamicIndexAllocation AfterCommit = Indices->Allocate(1, 2);
    EXPECT_EQ(AfterCommit.IndexBuffer, First.IndexBuffer);
    // After a commit the first buffer is handed out again from index 0.
    EXPECT_EQ(AfterCommit.FirstIndex, 0u);
    // A second commit unlocks this last allocation's buffer before the fixture frees the pool.
    Indices->Commit();
}

TEST_F(GlobalDynamicBufferTest, StagedAndMappedVertexDataNeverShareABufferInAFrame) {
    const FDynamicVertexAllocation Mapped = Vertices->Allocate(100);
    const FDynamicVertexAllocation Staged = Vertices->Allocate(100, true);
    const FDynamicVertexAllocation MappedAgain = Vertices->Allocate(100);
    const FDynamicVertexAllocation StagedAgain = Vertices->Allocate(100, true);
    ASSERT_NE(Mapped.VertexBuffer, Staged.VertexBuffer);
    EXPECT_EQ(Staged.VertexBuffer->MappedBuffer, nullptr);
    EXPECT_EQ(Mapped.VertexBuffer->StagingBuffer, nullptr);
    EXPECT_EQ(MappedAgain.VertexBuffer, Mapped.VertexBuffer);
    // Each allocation is 100 bytes, so the second allocation in the same mode begins where the
    // first ended.
    EXPECT_EQ(MappedAgain.VertexOffset, 100u);
    EXPECT_EQ(StagedAgain.VertexBuffer, Staged.VertexBuffer);
    EXPECT_EQ(StagedAgain.VertexOffset, 100u);
    // Staged blocks come back 16-byte aligned.
    EXPECT_EQ(reinterpret_cast<UPTRINT>(Staged.Buffer) % 16, 0u);

    const uint8 Bytes[4] = {1, 2, 3, 4};
    std::memcpy(StagedAgain.Buffer, Bytes, 4);
    std::memcpy(MappedAgain.Buffer, Bytes, 4);
    // The staged bytes go to the GPU buffer by upload and the mapped bytes by the unlock. Both
    // land at offset 100.
    Vertices->Commit();
    // The staged bytes were uploaded and their block freed.
    EXPECT_EQ(Staged.VertexBuffer->StagingBuffer, nullptr);
    EXPECT_EQ(Staged.VertexBuffer->AllocatedByteCount, 0u);
    EXPECT_EQ(std::memcmp(ReadBack(Staged.VertexBuffer->VertexBufferRHI.GetReference(), 100), Bytes, 4), 0);
    EXPECT_EQ(std::memcmp(ReadBack(Mapped.VertexBuffer->VertexBufferRHI.GetReference(), 100), Bytes, 4), 0);

    // Next frame the modes may swap buffers.
    const FDynamicVertexAllocation Swapped = Vertices->Allocate(8, true);
    // Mode is chosen per frame, so after the commit a staged request may take the buffer that was
    // mapped last frame, starting at offset 0.
    EXPECT_EQ(Swapped.VertexBuffer, Mapped.VertexBuffer);
    EXPECT_EQ(Swapped.VertexOffset, 0u);
    // A commit leaves no open mapping or staging block for teardown.
    Vertices->Commit();
}

} // namespace GlobalDynamicBufferTests
