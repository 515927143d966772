// Mesh index and position-only vertex buffers: the storage width choice, the archive forms of
// new and old packages, and the upload to GPU buffers over the null back end; and the archive
// form of the static-lighting primitive settings.
#include "Rendering/GlowmillPrimitiveSettings.h"
#include "Rendering/MeshIndexBuffer.h"

#include "DynamicRHI.h"
#include "NullRHI.h"
#include "RHICommandList.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Tests FMeshIndexBuffer, FPositionOnlyVertexBuffer and FGlowmillPrimitiveSettings. It covers how
// index width follows the values and the stride choice, and the archive layout for current
// packages and for version 276. It also checks that a count running past the data is rejected and
// that GPU buffers are uploaded over the null RHI, which a fixture installs and shuts down around
// each upload test. CurrentVersion is the package version used to write and read the current
// layout; 276 selects the old layout.
constexpr int32 CurrentVersion = 500;

TEST(MeshIndexBuffer, StorageWidthFollowsTheStrideChoice) {
    struct FCase {
        const char* Name;
        TArray<uint32> Indices;
        FMeshIndexBuffer::EIndexStride Stride;
        bool bWide;
        TArray<uint32> ReadBack;
    };
    const FCase Cases[] = {
        {"auto, fits 16 bits", {0, 65535}, FMeshIndexBuffer::AutoStride, false, {0, 65535}},
        {"auto, needs 32 bits", {0, 65536}, FMeshIndexBuffer::AutoStride, true, {0, 65536}},
        {"forced 16 bits truncates", {7, 65536}, FMeshIndexBuffer::Force16Bit, false, {7, 0}},
        {"forced 32 bits", {1, 2, 3}, FMeshIndexBuffer::Force32Bit, true, {1, 2, 3}},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        FMeshIndexBuffer Buffer;
        Buffer.StoreIndices(Case.Indices, Case.Stride);
        EXPECT_EQ(Buffer.bWideIndices, Case.bWide);
        // The stored size is the count times 2 or 4; for example, three wide indices take 12
        // bytes.
        EXPECT_EQ(Buffer.IndexBytes.Num(), Case.Indices.Num() * (Case.bWide ? 4 : 2));
        EXPECT_EQ(Buffer.IndexView().NumIndices, Case.Indices.Num());
        TArray<uint32> Out;
        Buffer.CopyIndices(Out);
        EXPECT_EQ(Out, Case.ReadBack);
    }
}

TEST(MeshIndexBuffer, ArchiveRoundTripAndOldNarrowArrays) {
    FMeshIndexBuffer Source;
    // 70000 exceeds 65535, so auto chooses 32-bit storage.
    Source.StoreIndices({3, 70000, 9}, FMeshIndexBuffer::AutoStride);
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Writer.SetPackageFileVersion(CurrentVersion);
    Source.Serialize(Writer, true);
    // Width flag, element size 1, byte count, 12 bytes.
    EXPECT_EQ(Bytes.Num(), 4 + 4 + 4 + 12);

    FMeshIndexBuffer Loaded;
    FMemoryReader Reader(Bytes);
    Reader.SetPackageFileVersion(CurrentVersion);
    Loaded.Serialize(Reader, false);
    EXPECT_FALSE(Reader.IsError());
    EXPECT_TRUE(Loaded.bWideIndices);
    EXPECT_EQ(Loaded.IndexBytes, Source.IndexBytes);
    // Loading with false as the second Serialize argument leaves the buffer without CPU access.
    EXPECT_FALSE(Loaded.bNeedsCPUAccess);

    // Version 276 stored element size 2, a count and 16-bit indices.
    TArray<uint8> Old;
    FMemoryWriter OldWriter(Old);
    int32 ElementSize = 2, Count = 3;
    uint16 Indices[3] = {5, 6, 65535};
    // Writes the old layout by hand: element size 2, count 3, then three uint16 values, with no
    // width flag.
    OldWriter << ElementSize << Count << Indices[0] << Indices[1] << Indices[2];
    FMeshIndexBuffer FromOld;
    FMemoryReader OldReader(Old);
    // Only the reader's version selects the old layout; the writer above has no version set.
    OldReader.SetPackageFileVersion(276);
    FromOld.Serialize(OldReader, true);
    EXPECT_FALSE(FromOld.bWideIndices);
    // Three 16-bit indices take 6 bytes and stay narrow.
    EXPECT_EQ(FromOld.IndexBytes.Num(), 6);
    TArray<uint32> Out;
    FromOld.CopyIndices(Out);
    EXPECT_EQ(Out, (TArray<uint32>{5, 6, 65535}));
}

TEST(MeshIndexBuffer, RefusesACountPastTheEnd) {
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    // Width 0, element size 1 and a count of 2^30, with no data following.
    int32 Wide = 0, ElementSize = 1, Count = 1 << 30;
    Writer << Wide << ElementSize << Count;
    FMeshIndexBuffer Buffer;
    FMemoryReader Reader(Bytes);
    Reader.SetPackageFileVersion(CurrentVersion);
    Buffer.Serialize(Reader, true);
    // The count runs past the end of the archive, so the read fails and no bytes are kept.
    EXPECT_TRUE(Reader.IsError());
    EXPECT_EQ(Buffer.IndexBytes.Num(), 0);
}

class MeshBufferRHITest : public ::testing::Test {
protected:
    void SetUp() override {
        // The null back end provides real buffer objects with no GPU present; it is installed
        // before any InitRHI call.
        GDynamicRHI = new FNullDrvRHI();
        GDynamicRHI->Init();
        FRHICommandListExecutor::GetImmediateCommandList().RefreshContext();
    }
    // Shuts the RHI down after each test.
    void TearDown() override { RHIExit(); }
};

TEST_F(MeshBufferRHITest, UploadCreatesStaticBuffersWithTheContents) {
    FMeshIndexBuffer Indices(false);
    Indices.InitRHI();
    // With no indices stored, InitRHI creates no buffer.
    EXPECT_FALSE(Indices.IndexBufferRHI.IsValid());

    Indices.StoreIndices({1, 2, 3}, FMeshIndexBuffer::AutoStride);
    Indices.InitRHI();
    ASSERT_TRUE(Indices.IndexBufferRHI.IsValid());
    // Auto chooses 16 bits for 1, 2 and 3: a stride of 2 and 3 × 2 = 6 bytes.
    EXPECT_EQ(Indices.IndexBufferRHI->GetStride(), 2u);
    EXPECT_EQ(Indices.IndexBufferRHI->GetSize(), 6u);
    // A read-only lock reads back the uploaded contents; the buffer must be unlocked before it is
    // released.
    const uint16* Uploaded = static_cast<const uint16*>(RHILockIndexBuffer(Indices.IndexBufferRHI.GetReference(), 0, 6, RLM_ReadOnly));
    EXPECT_EQ(Uploaded[2], 3);
    RHIUnlockIndexBuffer(Indices.IndexBufferRHI.GetReference());
    // Without CPU access the copy goes once uploaded.
    EXPECT_EQ(Indices.IndexBytes.Num(), 0);
    Indices.ReleaseRHI();

    FPositionOnlyVertexBuffer Positions;
    Positions.CreatePositionData(true);
    // Each position is three floats, which is 12 bytes.
    EXPECT_EQ(Positions.Stride, 12u);
    Positions.PositionData->Positions = {FVector(1, 2, 3), FVector(4, 5, 6)};
    Positions.NumVertices = 2;
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Positions.Serialize(Writer, true);
    FPositionOnlyVertexBuffer Loaded;
    FMemoryReader Reader(Bytes);
    Loaded.Serialize(Reader, true);
    ASSERT_NE(Loaded.PositionData, nullptr);
    EXPECT_EQ(Loaded.NumVertices, 2u);
    EXPECT_EQ(Loaded.PositionData->Positions[1], FVector(4, 5, 6));
    Loaded.InitRHI();
    ASSERT_TRUE(Loaded.VertexBufferRHI.IsValid());
    // Two positions at 12 bytes each make 24.
    EXPECT_EQ(Loaded.VertexBufferRHI->GetSize(), 24u);
    const float* Floats = static_cast<const float*>(RHILockVertexBuffer(Loaded.VertexBufferRHI.GetReference(), 0, 24, RLM_ReadOnly));
    // The floats are 1 to 6, so index 4 is the second vector's Y, which is 5.
    EXPECT_EQ(Floats[4], 5.0f);
    RHIUnlockVertexBuffer(Loaded.VertexBufferRHI.GetReference());
    // Unlike the index buffer without CPU access, the positions stay on the CPU after upload.
    EXPECT_EQ(Loaded.PositionData->Positions.Num(), 2);
    Loaded.ReleaseRHI();
}

TEST(GlowmillPrimitiveSettings, ArchiveOrderAndRoundTrip) {
    FGlowmillPrimitiveSettings Settings;
    Settings.bShadowIndirectOnly = 1;
    Settings.FullyOccludedSamplesFraction = 0.25f;
    Settings.DiffuseBoost = 3.0f;
    TArray<FGlowmillPrimitiveSettings> Records{Settings, FGlowmillPrimitiveSettings()};
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Writer << Records;
    // A 4-byte array count plus 32 bytes for each of the two records gives 68.
    ASSERT_EQ(Bytes.Num(), 4 + 2 * 32);
    // The fraction follows the two leading flags.
    float Third;
    // Offset 4 skips the array count, and 8 more bytes skip the two 4-byte flags to reach the
    // fraction.
    std::memcpy(&Third, Bytes.GetData() + 4 + 8, 4);
    EXPECT_EQ(Third, 0.25f);

    TArray<FGlowmillPrimitiveSettings> Loaded;
    FMemoryReader Reader(Bytes);
    Reader << Loaded;
    ASSERT_EQ(Loaded.Num(), 2);
    EXPECT_EQ(Loaded[0].bShadowIndirectOnly, 1u);
    EXPECT_EQ(Loaded[0].bUseTwoSidedLighting, 0u);
    EXPECT_EQ(Loaded[0].FullyOccludedSamplesFraction, 0.25f);
    EXPECT_EQ(Loaded[0].DiffuseBoost, 3.0f);
    // The second record was default-constructed and keeps its exponent of 8 through the round
    // trip.
    EXPECT_EQ(Loaded[1].EmissiveLightFalloffExponent, 8.0f);
}

} // namespace
