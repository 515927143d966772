// The process's global textures, vertex colour stream and declarations: made by the back end's
// device walk from what start-up linked, with the contents, feature levels and samplers they
// promise, and replaced in place when made again.
#include "Async/TaskGraphInterfaces.h"
#include "GlobalResources.h"
#include "HAL/ConsoleManager.h"
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "NullRHI.h"
#include "PixelFormat.h"
#include "RenderingThreadFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <utility>

namespace GlobalResourcesTests {

// The null back end, keeping what each texture lock wrote and what each creation was given.
class FRecordingRHI : public FNullDrvRHI {
public:
    // Keeps only the latest initializer. After the device walk it holds whichever sampler was
    // created last.
    FSamplerStateRHIRef RHICreateSamplerState(const FSamplerStateInitializerRHI& Initializer) override {
        LastSampler = Initializer;
        return FNullDrvRHI::RHICreateSamplerState(Initializer);
    }
    FVertexDeclarationRHIRef RHICreateVertexDeclaration(const FVertexDeclarationElementList& Elements) override {
        FVertexDeclarationRHIRef Declaration = FNullDrvRHI::RHICreateVertexDeclaration(Elements);
        // Keyed by the created declaration's pointer, so a test can find the elements from the
        // reference a getter returns.
        DeclarationElements[Declaration.GetReference()] = Elements;
        return Declaration;
    }
    FTexture3DRHIRef RHICreateTexture3D(uint32 SizeX, uint32 SizeY, uint32 SizeZ, uint8 Format, uint32 NumMips, uint32 Flags,
                                        FRHIResourceCreateInfo& CreateInfo) override {
        FTexture3DRHIRef Texture;
        uint32 Data = 0xBADBADu;
        // Only bulk data of exactly 4 bytes is read. Anything else records 0xBADBADu, which equals
        // none of the texels the tests expect.
        if (CreateInfo.BulkData && CreateInfo.BulkData->GetResourceBulkDataSize() == 4) {
            Data = *static_cast<const uint32*>(CreateInfo.BulkData->GetResourceBulkData());
        }
        Texture = FNullDrvRHI::RHICreateTexture3D(SizeX, SizeY, SizeZ, Format, NumMips, Flags, CreateInfo);
        // A 3D texture has no faces, so it is stored under face 0.
        Texels[{Texture.GetReference(), 0}] = Data;
        return Texture;
    }
    void* RHILockTexture2D(FRHITexture2D* Texture, uint32 MipIndex, EResourceLockMode LockMode, uint32& DestStride, bool bTail) override {
        // Remembers the mapped pointer so that the matching unlock can read what was written while
        // it was locked.
        return Locked = FNullDrvRHI::RHILockTexture2D(Texture, MipIndex, LockMode, DestStride, bTail);
    }
    void RHIUnlockTexture2D(FRHITexture2D* Texture, uint32 MipIndex, bool bTail) override {
        // The texel is read at unlock time, after the caller has filled the memory. The single
        // Locked slot means locks must not overlap.
        Texels[{Texture, 0}] = *static_cast<const uint32*>(Locked);
        FNullDrvRHI::RHIUnlockTexture2D(Texture, MipIndex, bTail);
    }
    void* RHILockTextureCubeFace(FRHITextureCube* Texture, uint32 Face, uint32 ArrayIndex, uint32 Mip, EResourceLockMode LockMode,
                                 uint32& DestStride, bool bTail) override {
        return Locked = FNullDrvRHI::RHILockTextureCubeFace(Texture, Face, ArrayIndex, Mip, LockMode, DestStride, bTail);
    }
    void RHIUnlockTextureCubeFace(FRHITextureCube* Texture, uint32 Face, uint32 ArrayIndex, uint32 Mip, bool bTail) override {
        // Stored per face so all six faces are checked separately. ArrayIndex is not part of the
        // key, so a later array slice overwrites an earlier one for the same face.
        Texels[{Texture, Face}] = *static_cast<const uint32*>(Locked);
        FNullDrvRHI::RHIUnlockTextureCubeFace(Texture, Face, ArrayIndex, Mip, bTail);
    }

    // The first texel of each texture (face), as last written.
    std::map<std::pair<const FRHITexture*, uint32>, uint32> Texels;
    // The element list each vertex declaration was created from.
    std::map<const FRHIVertexDeclaration*, FVertexDeclarationElementList> DeclarationElements;
    FSamplerStateInitializerRHI LastSampler;

private:
    // Pointer from the most recent texture lock.
    void* Locked = nullptr;
};

// Init runs the device walk over every global resource, so each test starts with all the global
// objects made and recorded.
class GlobalResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        RHI = new FRecordingRHI();
        // Kept as an FRecordingRHI pointer as well, so tests can read the recorded maps.
        GDynamicRHI = RHI;
        // The device walk makes every global resource's objects.
        RHI->Init();
        FRHICommandListExecutor::GetImmediateCommandList().RefreshContext();
    }
    void TearDown() override {
        // The feature-level test changes this global, so it is restored for the tests that follow.
        GMaxRHIFeatureLevel = ERHIFeatureLevel::SM5;
        RHIExit();
    }
    // std::map::at throws if no lock or creation was recorded for that texture and face, so an
    // unrecorded texture fails the test.
    uint32 TexelOf(const FTexture* Texture, uint32 Face = 0) const { return RHI->Texels.at({Texture->TextureRHI.GetReference(), Face}); }

    FRecordingRHI* RHI = nullptr;
};

TEST_F(GlobalResourcesTest, TheDeviceWalkFillsEveryTextureWithItsColour) {
    EXPECT_EQ(TexelOf(GSolidBlackTexture), 0xFF000000u);
    EXPECT_EQ(TexelOf(GSolidWhiteTexture), 0xFFFFFFFFu);
    EXPECT_EQ(TexelOf(GZeroVolumeTexture), 0u);
    // A cube map has six faces. Every face of each cube texture must hold the colour.
    for (uint32 Face = 0; Face < 6; ++Face) {
        EXPECT_EQ(TexelOf(GSolidBlackCubeTexture, Face), 0xFF000000u) << Face;
        EXPECT_EQ(TexelOf(GZeroCubeArrayTexture, Face), 0u) << Face;
    }
    const FRHITextureCube* const CubeArray = static_cast<const FRHITextureCube*>(GZeroCubeArrayTexture->TextureRHI.GetReference());
    EXPECT_TRUE(CubeArray->IsArray());
    // The cube array is an array texture with a single slice.
    EXPECT_EQ(CubeArray->GetArraySize(), 1u);
    EXPECT_EQ(GSolidBlackTexture->TextureRHI->GetFormat(), PF_B8G8R8A8);
    EXPECT_EQ(GSolidBlackTexture->TextureRHI->GetFlags(), 8u);
    EXPECT_EQ(GSolidBlackCubeTexture->TextureRHI->GetFlags(), 0u);

    // Point-sampled, wrapped, over every mip; no deferred-pass sampler.
    for (const FTexture* Texture : {GSolidBlackTexture, GSolidWhiteTexture, GSolidBlackCubeTexture, GZeroVolumeTexture, GZeroCubeArrayTexture}) {
        EXPECT_TRUE(Texture->SamplerStateRHI.IsValid());
        EXPECT_FALSE(Texture->DeferredPassSamplerStateRHI.IsValid());
    }
    EXPECT_EQ(RHI->LastSampler.Filter, 0);
    EXPECT_EQ(RHI->LastSampler.AddressW, 0);
    // The largest finite float, so no mip level is excluded from sampling.
    EXPECT_EQ(RHI->LastSampler.MaxMipLevel, 3.4028235e38f);
}

TEST_F(GlobalResourcesTest, LowerFeatureLevelsLeaveTheTexturesTheyCannotHaveNull) {
    static const struct {
        ERHIFeatureLevel::Type Level;
        bool bVolume, bCubeArray;
    } Rows[] = {{ERHIFeatureLevel::ES2, false, false}, {ERHIFeatureLevel::SM4, true, false}, {ERHIFeatureLevel::SM5, true, true}};
    for (const auto& Row : Rows) {
        GMaxRHIFeatureLevel = Row.Level;
        // The level is set first, then each texture is remade, so creation sees the level of the
        // current row.
        for (FTexture* Texture : {GSolidBlackTexture, GSolidBlackCubeTexture, GZeroVolumeTexture, GZeroCubeArrayTexture}) Texture->UpdateRHI();
        EXPECT_TRUE(GSolidBlackTexture->TextureRHI.IsValid());
        EXPECT_TRUE(GSolidBlackCubeTexture->TextureRHI.IsValid());
        EXPECT_EQ(GZeroVolumeTexture->TextureRHI.IsValid(), Row.bVolume) << Row.Level;
        EXPECT_EQ(GZeroVolumeTexture->SamplerStateRHI.IsValid(), Row.bVolume) << Row.Level;
        EXPECT_EQ(GZeroCubeArrayTexture->TextureRHI.IsValid(), Row.bCubeArray) << Row.Level;
        EXPECT_EQ(GZeroCubeArrayTexture->SamplerStateRHI.IsValid(), Row.bCubeArray) << Row.Level;
    }
}

TEST_F(GlobalResourcesTest, MakingAgainReplacesTheObjectsAndReleasesTheOldOnes) {
    FTextureRHIRef OldTexture = GSolidWhiteTexture->TextureRHI;
    FSamplerStateRHIRef OldSampler = GSolidWhiteTexture->SamplerStateRHI;
    // A reference to the global handle, so after the second walk it shows the new declaration,
    // while OldDeclaration keeps the old pointer.
    FVertexDeclarationRHIRef& Declaration = GetFloat4VertexDeclaration();
    const FRHIVertexDeclaration* const OldDeclaration = Declaration.GetReference();
    // A second device walk.
    RHI->Init();
    EXPECT_NE(GSolidWhiteTexture->TextureRHI.GetReference(), OldTexture.GetReference());
    // A count of 1 means the global dropped its reference when it was remade, and only the local
    // copy is left.
    EXPECT_EQ(OldTexture->GetRefCount(), 1u) << "only this test still holds the old texture";
    EXPECT_EQ(OldSampler->GetRefCount(), 1u);
    EXPECT_NE(Declaration.GetReference(), OldDeclaration) << "the reference handed out earlier sees the new declaration";
}

TEST_F(GlobalResourcesTest, StreamsAndDeclarationsHoldTheirOneElement) {
    const uint8* const Color = static_cast<const uint8*>(
        RHILockVertexBuffer(GWhiteVertexColorBuffer.VertexBufferRHI.GetReference(), 0, 4, RLM_ReadOnly));
    for (int32 Channel = 0; Channel < 4; ++Channel) EXPECT_EQ(Color[Channel], 0xFF);
    RHIUnlockVertexBuffer(GWhiteVertexColorBuffer.VertexBufferRHI.GetReference());
    EXPECT_EQ(GWhiteVertexColorBuffer.VertexBufferRHI->GetSize(), 4u);
    EXPECT_EQ(GWhiteVertexColorBuffer.VertexBufferRHI->GetUsage(), 0x801u);

    static const struct {
        // Each getter returns the global handle by reference.
        FVertexDeclarationRHIRef& (*Get)();
        EVertexElementType Type;
        uint16 Stride;
    } Rows[] = {{&GetFloat3VertexDeclaration, VET_Float3, 12}, {&GetFloat4VertexDeclaration, VET_Float4, 16}};
    for (const auto& Row : Rows) {
        // Finds the elements recorded when this declaration was created. at() throws if it was
        // created some other way.
        const FVertexDeclarationElementList& Elements = RHI->DeclarationElements.at(Row.Get().GetReference());
        ASSERT_EQ(Elements.Num(), 1);
        EXPECT_EQ(Elements[0].StreamIndex, 0);
        EXPECT_EQ(Elements[0].Offset, 0);
        EXPECT_EQ(Elements[0].Type, Row.Type);
        EXPECT_EQ(Elements[0].AttributeIndex, 0);
        // The stride is the element's size: three floats are 12 bytes and four floats are 16.
        EXPECT_EQ(Elements[0].Stride, Row.Stride);
        EXPECT_EQ(Elements[0].bUseInstanceIndex, 0);
    }
}

class SimpleDynamicLightingTest : public FRenderingThreadFixture {};

TEST_F(SimpleDynamicLightingTest, TheRenderingThreadSeesAChangeInOrderWithItsCommands) {
    // The rendering thread runs separately, so the queued commands below run apart from the game
    // thread.
    StartRenderingThread();
    ASSERT_TRUE(GIsThreadedRendering);
    IConsoleVariable* const Variable = FConsoleManager::Get().FindConsoleVariable(u"r.SimpleDynamicLighting");
    ASSERT_NE(Variable, nullptr);
    // With this flag the rendering thread reads its own copy, updated in order with the commands
    // already queued.
    EXPECT_EQ(Variable->GetFlags() & CF_RenderThreadCopy, uint32(CF_RenderThreadCopy));
    EXPECT_FALSE(IsSimpleDynamicLightingEnabled());

    // A manual-reset event from the pool, so it stays signalled once triggered.
    FEvent* const Release = FPlatformProcess::GetSyncEventFromPool(true);
    std::atomic<int32> SeenBefore{-1}, SeenAfter{-1};
    // Held on the rendering thread until after the change was made on the game thread.
    EnqueueRenderCommand([&] {
        Release->Wait();
        // This command was queued before the Set. Although it only reads after the change, it must
        // still see 0.
        SeenBefore = IsSimpleDynamicLightingEnabled();
    });
    Variable->Set(u"1", EConsoleSetBy::Console);
    // Queued after the Set, so this command sees 1.
    EnqueueRenderCommand([&] { SeenAfter = IsSimpleDynamicLightingEnabled(); });
    EXPECT_TRUE(IsSimpleDynamicLightingEnabled()) << "the game thread reads its own copy at once";
    // Released only after the game thread has read its own copy.
    Release->Trigger();
    FlushRenderingCommands();
    // Returned only after the flush, once no command can still wait on it.
    FPlatformProcess::ReturnSyncEventToPool(Release);
    EXPECT_EQ(SeenBefore.load(), 0);
    EXPECT_EQ(SeenAfter.load(), 1);
    // Restores the default and flushes so the rendering thread's copy is back at 0 for later
    // tests.
    Variable->Set(u"0", EConsoleSetBy::Console);
    FlushRenderingCommands();
}

} // namespace GlobalResourcesTests
