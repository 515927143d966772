// The null back end behind the dynamic RHI: buffers keep what a lock wrote, and a lock first runs
// the immediate list's recorded commands.
#include "NullRHI.h"
#include "RenderResource.h"

#include <gtest/gtest.h>

#include <cstring>

namespace NullRHITests {

// Each test installs a new null back end as GDynamicRHI and initialises it. The immediate command
// list is then refreshed so that its context is this back end's default context, which the first
// test checks before it records anything.
class NullRHITest : public ::testing::Test {
protected:
    void SetUp() override {
        GDynamicRHI = new FNullDrvRHI();
        GDynamicRHI->Init();
        FRHICommandListExecutor::GetImmediateCommandList().RefreshContext();
    }
    void TearDown() override { RHIExit(); }
};

TEST_F(NullRHITest, ALockFirstRunsTheRecordedCommandsAndBuffersKeepTheirBytes) {
    FRHIResourceCreateInfo CreateInfo;
    FVertexBufferRHIRef Buffer = RHICreateVertexBuffer(64, BUF_Static, CreateInfo);
    ASSERT_TRUE(Buffer.IsValid());
    EXPECT_EQ(Buffer->GetSize(), 64u);

    // A recorded command writes the buffer; the lock below must see its write.
    FRHICommandListImmediate& Immediate = FRHICommandListExecutor::GetImmediateCommandList();
    EXPECT_EQ(Immediate.GetContext(), GDynamicRHI->RHIGetDefaultContext());
    FRHIVertexBuffer* const Raw = Buffer.GetReference();
    // The lambda captures the raw pointer, not the reference-counted handle. Buffer keeps the
    // object alive for the whole test. The lambda is only recorded here and has not run yet.
    Immediate.EnqueueLambda([Raw](FRHICommandListBase&) {
        uint8* const Bytes = static_cast<uint8*>(GDynamicRHI->RHILockVertexBuffer(Raw, 0, 64, RLM_WriteOnly));
        std::memset(Bytes, 0x5A, 64);
        GDynamicRHI->RHIUnlockVertexBuffer(Raw);
    });
    // This reads 4 bytes at offset 8 through the global lock. The queue must be empty afterwards,
    // so the lock ran the recorded lambda first. Read[0] is byte 8 of the buffer, which the
    // lambda's memset set to 0x5A.
    const uint8* const Read = static_cast<const uint8*>(RHILockVertexBuffer(Raw, 8, 4, RLM_ReadOnly));
    EXPECT_FALSE(Immediate.HasCommands());
    EXPECT_EQ(Read[0], 0x5A);
    RHIUnlockVertexBuffer(Raw);

    // A recorded draw from user memory reaches the context.
    void* Vertices = nullptr;
    // One primitive of 3 vertices at a stride of 16 needs 3 × 16 = 48 bytes of vertex memory,
    // which is exactly what the memset below fills.
    Immediate.BeginDrawPrimitiveUP(4, 1, 3, 16, Vertices);
    std::memset(Vertices, 0, 48);
    Immediate.EndDrawPrimitiveUP();
    Immediate.ImmediateFlush();
    EXPECT_FALSE(Immediate.HasCommands());
}

TEST_F(NullRHITest, ATextureReferencePointsAtWhatItWasLastGiven) {
    double LastRenderTime = 0.0;
    FRHIResourceCreateInfo CreateInfo;
    // The texture is 16 × 8 with one mip. At 16 bytes a texel, a lock of mip 1 is 8 texels wide,
    // so the expected row pitch is 8 × 16 = 128.
    FTexture2DRHIRef Texture = RHICreateTexture2D(16, 8, 2, 1, 1, 0, CreateInfo);
    FTextureReferenceRHIRef Reference = RHICreateTextureReference(&LastRenderTime);
    // A new reference points at nothing. Updating it with nullptr returns it to that state.
    EXPECT_EQ(Reference->GetReferencedTexture(), nullptr);
    RHIUpdateTextureReference(Reference.GetReference(), Texture.GetReference());
    EXPECT_EQ(Reference->GetReferencedTexture(), Texture.GetReference());
    RHIUpdateTextureReference(Reference.GetReference(), nullptr);
    EXPECT_EQ(Reference->GetReferencedTexture(), nullptr);
    uint32 Stride = 0;
    EXPECT_NE(RHILockTexture2D(Texture.GetReference(), 1, RLM_WriteOnly, Stride, false), nullptr);
    EXPECT_EQ(Stride, 8u * 16u);
    RHIUnlockTexture2D(Texture.GetReference(), 1, false);
}

// Records the order of the device walk's calls across resources.
struct FWalkedResource : FRenderResource {
    // Logs Id + "D" when its dynamic RHI objects are made and Id + "I" when its RHI objects are
    // made, so the log records the order of the walk.
    FWalkedResource(TArray<FString>& InLog, const TCHAR* InId) : Log(InLog), Id(InId) {}
    void InitDynamicRHI() override { Log.Add(Id + FString(u"D")); }
    void InitRHI() override { Log.Add(Id + FString(u"I")); }
    TArray<FString>& Log;
    FString Id;
};

// Resources initialised while no back end exists log nothing and get no RHI objects. Only Init,
// run afterwards, creates them.
TEST(NullRHIDeviceWalkTest, ResourcesListedBeforeTheDeviceGetTheirObjectsWhenItStarts) {
    TArray<FString> Log;
    FWalkedResource A(Log, u"A"), B(Log, u"B");
    FTextureReference Reference;
    A.InitResource();
    B.InitResource();
    Reference.InitResource();
    EXPECT_TRUE(Log.IsEmpty());
    EXPECT_FALSE(Reference.TextureReferenceRHI.IsValid());

    GDynamicRHI = new FNullDrvRHI();
    GDynamicRHI->Init();
    EXPECT_TRUE(GIsRHIInitialized);
    // Every dynamic object first, walking from the newest resource.
    const TArray<FString> Expected = {u"BD", u"AD", u"BI", u"AI"};
    EXPECT_EQ(Log, Expected);
    ASSERT_TRUE(Reference.TextureReferenceRHI.IsValid());
    // The reference's RHI object was created with the address of the resource's own LastRenderTime
    // member as its container.
    EXPECT_EQ(Reference.TextureReferenceRHI->GetLastRenderTimeContainer(), &Reference.LastRenderTime);

    // Releasing all three resources drops the reference's RHI object, which the check below
    // confirms, before RHIExit runs.
    for (FRenderResource* Resource : {static_cast<FRenderResource*>(&A), static_cast<FRenderResource*>(&B),
                                      static_cast<FRenderResource*>(&Reference)}) {
        Resource->ReleaseResource();
    }
    EXPECT_FALSE(Reference.TextureReferenceRHI.IsValid());
    RHIExit();
}

} // namespace NullRHITests
