// Reflection captures: the stored forms of what they captured (compression round trip, RGBM
// encoding, seam sharing across faces, cache keys), their influence, and the capture queues.
#include "../Rendering/LightTestScene.h"

#include "Components/BoxReflectionCaptureComponent.h"
#include "Components/PlaneReflectionCaptureComponent.h"
#include "Components/ReflectionCaptureData.h"
#include "Components/SphereReflectionCaptureComponent.h"

#include <cstring>

namespace {

// Half-float bit patterns used as texel channel values; the names give the values the expected
// encodings are built from.
constexpr uint16 HalfOne = 0x3C00;
constexpr uint16 HalfFour = 0x4400;

// A full cubemap of edge Size, every texel (Value, Value, Value, 1) except the ones Paint sets.
TArray<uint8> MakeCubemapPayload(int32 Size, uint16 Value) {
    // Every texel is 8 bytes, four 16-bit channels, so the byte size divided by 8 gives the texel
    // count across all faces and mips.
    TArray<uint8> Payload;
    const int32 Texels = GetReflectionCaptureDataSize(Size, 8) / 8;
    Payload.SetNumZeroed(Texels * 8);
    FHalfFloatColor* Colors = reinterpret_cast<FHalfFloatColor*>(Payload.GetData());
    for (int32 Texel = 0; Texel < Texels; ++Texel) Colors[Texel] = FHalfFloatColor{Value, Value, Value, HalfOne};
    return Payload;
}

TEST(ReflectionCaptureDataTest, FullDataSurvivesCompressionAndRejectsDamagedData) {
    // 128 halves down to 1 through 128, 64, 32, 16, 8, 4, 2 and 1, which gives 8 mips; a 1-texel
    // edge has a single mip.
    EXPECT_EQ(GetReflectionCaptureNumMips(128), 8);
    EXPECT_EQ(GetReflectionCaptureNumMips(1), 1);
    // Each face holds 128² + 64² + … + 1² = 21845 texels; six faces at 8 bytes each give 21845 × 6
    // × 8 = 1048560.
    EXPECT_EQ(GetReflectionCaptureDataSize(128, 8), 1048560);

    TArray<uint8> Payload = MakeCubemapPayload(8, HalfOne);
    // Changing one byte makes the payload non-uniform, so the round trip must keep real content.
    Payload[17] = 0x5A;
    FReflectionCaptureFullData Data;
    Data.Compress(Payload);
    int32 StoredSizes[2];
    // The compressed block starts with two int32 values: the uncompressed size, then the number of
    // compressed bytes after that 8-byte header.
    std::memcpy(StoredSizes, Data.CompressedBytes.GetData(), sizeof(StoredSizes));
    EXPECT_EQ(StoredSizes[0], Payload.Num());
    EXPECT_EQ(StoredSizes[1], Data.CompressedBytes.Num() - 8);
    TArray<uint8> Restored;
    ASSERT_TRUE(Data.Decompress(Restored));
    EXPECT_EQ(Restored, Payload);

    struct {
        const char* What;
        int32 UncompressedSize;
        int32 CompressedSize;
    } Damaged[] = {{"cut short", StoredSizes[0], StoredSizes[1] + 1}, {"negative size", -1, StoredSizes[1]},
                   {"impossible expansion", 0x7FFFFFF0, StoredSizes[1]}};
    for (const auto& Case : Damaged) {
        SCOPED_TRACE(Case.What);
        FReflectionCaptureFullData Broken = Data;
        const int32 Sizes[2] = {Case.UncompressedSize, Case.CompressedSize};
        std::memcpy(Broken.CompressedBytes.GetData(), Sizes, sizeof(Sizes));
        // Every rejected block must also leave the output empty, not partly filled.
        EXPECT_FALSE(Broken.Decompress(Restored));
        EXPECT_TRUE(Restored.IsEmpty());
    }
}

TEST(ReflectionCaptureDataTest, RGBMKeepsColourRatiosAndFoldsBrightValues) {
    struct {
        FLinearColor Color;
        FColor Expected;
    } Cases[] = {
        // sqrt(1) / 16 = 0.0625: M byte ceil(15.9375) = 16, channels 0.0625 x 65025 / 16.
        {FLinearColor(1.0f, 1.0f, 1.0f, 1.0f), FColor(254, 254, 254, 16)},
        {FLinearColor(1.0f, 0.25f, 0.0f, 1.0f), FColor(254, 127, 0, 16)},
        // Black keeps the smallest multiplier.
        {FLinearColor(0.0f, 0.0f, 0.0f, 1.0f), FColor(0, 0, 0, 1)},
        {FLinearColor(-4.0f, 0.0f, 0.0f, 1.0f), FColor(0, 0, 0, 1)},
        // sqrt(256) / 16 = 1 passes 0.75: folded to 0.875.
        {FLinearColor(256.0f, 256.0f, 256.0f, 1.0f), FColor(254, 254, 254, 224)},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Color.R << " " << Case.Color.G << " " << Case.Color.B);
        // The M byte is the scale in alpha, and each colour channel is stored relative to it, so
        // the R:G:B ratios survive encoding.
        const FColor Encoded = EncodeRGBM(Case.Color);
        EXPECT_EQ(Encoded.R, Case.Expected.R);
        EXPECT_EQ(Encoded.G, Case.Expected.G);
        EXPECT_EQ(Encoded.B, Case.Expected.B);
        EXPECT_EQ(Encoded.A, Case.Expected.A);
    }
}

TEST(ReflectionCaptureDataTest, EncodingSharesBorderTexelsBetweenFaces) {
    constexpr int32 Size = 4;
    TArray<uint8> Payload = MakeCubemapPayload(Size, HalfOne);
    FHalfFloatColor* Colors = reinterpret_cast<FHalfFloatColor*>(Payload.GetData());
    // Face 0's top-left corner is cube corner 7, shared with face 2's bottom-right and face 4's
    // top-right; face 0's left column meets face 4's right column.
    Colors[0] = FHalfFloatColor{HalfFour, HalfFour, HalfFour, HalfOne};
    // Texel index Size is the first texel of face 0's second row, which is on its left column.
    Colors[1 * Size] = FHalfFloatColor{HalfFour, HalfFour, HalfFour, HalfOne};
    FReflectionCaptureFullData Full;
    Full.Compress(Payload);
    FReflectionCaptureEncodedData Encoded;
    // Encoding rewrites each 8-byte half-float texel as a 4-byte RGBM FColor, so the output is
    // half the payload's size.
    EncodeCubemapData(Full, 1.0f, Encoded, Size);
    ASSERT_EQ(Encoded.Bytes.Num(), Payload.Num() / 2);
    const FColor* Out = reinterpret_cast<const FColor*>(Encoded.Bytes.GetData());
    const int32 FaceTexels = Size * Size;

    // The expected values match averaging the shared texels: the corner joins one texel of 4 with
    // two of 1, (4 + 1 + 1) / 3 = 2.
    const FColor Corner = EncodeRGBM(FLinearColor(2.0f, 2.0f, 2.0f, 1.0f));
    EXPECT_EQ(Out[0], Corner);
    EXPECT_EQ(Out[2 * FaceTexels + FaceTexels - 1], Corner);
    EXPECT_EQ(Out[4 * FaceTexels + Size - 1], Corner);
    // Face 4's right column walks the same way as face 0's left column.
    const FColor Edge = EncodeRGBM(FLinearColor(2.5f, 2.5f, 2.5f, 1.0f));
    EXPECT_EQ(Out[1 * Size], Edge);
    EXPECT_EQ(Out[4 * FaceTexels + 1 * Size + Size - 1], Edge);
    const FColor Plain = EncodeRGBM(FLinearColor(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(Out[FaceTexels + 1 * Size + 1], Plain);
    // The 1x1 mip is the last texel of each face block.
    EXPECT_EQ(Out[Encoded.Bytes.Num() / 4 - 1], Plain);

    // Brightness scales everything; data of the wrong size gives nothing.
    EncodeCubemapData(Full, 4.0f, Encoded, Size);
    // Brightness 4 multiplies the plain texel value of 1 by 4 before it is encoded.
    EXPECT_EQ(reinterpret_cast<const FColor*>(Encoded.Bytes.GetData())[FaceTexels + Size + 1], EncodeRGBM(FLinearColor(4.0f, 4.0f, 4.0f, 4.0f)));
    // A size of 8 does not match data built for size 4, so encoding gives no bytes.
    EncodeCubemapData(Full, 1.0f, Encoded, 8);
    EXPECT_TRUE(Encoded.Bytes.IsEmpty());
}

TEST(ReflectionCaptureDataTest, CacheKeysNameTheStateAndAreSafe) {
    const FGuid StateId(0x01234567u, 0x89ABCDEFu, 0u, 0xFFu);
    // The keys end in StateId's four 32-bit words in order, each as eight upper-case hex digits,
    // after a fixed prefix for each kind of data.
    EXPECT_EQ(BuildFullDataKey(StateId), FString(u"REFL_FULL_0C6693969CB849AE9F4120FF5812F4D2_0123456789ABCDEF00000000000000FF"));
    EXPECT_EQ(BuildEncodedDataKey(StateId), FString(u"REFL_ENC_96DFC022836B48889143E9DF484C3296_0123456789ABCDEF00000000000000FF"));
    // A space becomes $20 and a slash $2f, while letters, the underscore and upper case stay as
    // they are.
    EXPECT_EQ(MakeCacheKeySafe(FString(u"a b/c_D")), FString(u"a$20b$2fc_D"));
}

using ReflectionCaptureTest = LightWorldTest;

TEST_F(ReflectionCaptureTest, InfluenceFollowsTheShapeAndScale) {
    // A new sphere capture is Static and reaches a radius of 3000 before anything is changed.
    USphereReflectionCaptureComponent* Sphere = NewObject<USphereReflectionCaptureComponent>(Host);
    EXPECT_EQ(Sphere->Mobility, EComponentMobility::Static);
    EXPECT_EQ(Sphere->GetInfluenceBoundingRadius(), 3000.0f);

    UBoxReflectionCaptureComponent* Box = NewObject<UBoxReflectionCaptureComponent>(Host);
    Box->SetWorldScale3D(FVector(200.0f, 300.0f, 100.0f));
    // sqrt(300^2 + 400^2 + 200^2)
    EXPECT_NEAR(Box->GetInfluenceBoundingRadius(), 538.5165f, 0.01f);

    UPlaneReflectionCaptureComponent* Plane = NewObject<UPlaneReflectionCaptureComponent>(Host);
    Plane->SetWorldScale3D(FVector(1.0f, 300.0f, 400.0f));
    EXPECT_FLOAT_EQ(Plane->GetInfluenceBoundingRadius(), 1000.0f);
    const FReflectionCaptureRenderProxy Proxy(*Plane);
    EXPECT_EQ(Proxy.Shape, EReflectionCaptureShape::Plane);
    EXPECT_FLOAT_EQ(Proxy.InfluenceRadius, 1000.0f);
    EXPECT_TRUE(Proxy.BoxScales.Equals(FVector(1.0f, 300.0f, 400.0f), 1.e-3f));
    EXPECT_TRUE(FVector(Proxy.ReflectionPlane).Equals(FVector(1.0f, 0.0f, 0.0f)));
    EXPECT_NEAR(Proxy.ReflectionXAxisAndYScale.W, 0.75f, 1.e-5f);
}

TEST_F(ReflectionCaptureTest, QueuedCapturesReachOnlyTheirOwnWorldsScene) {
    // The pending queues are static and shared across tests, so they are emptied first to start
    // from a known state.
    UReflectionCaptureComponent::PendingReflectionCaptures.Empty();
    UReflectionCaptureComponent::PendingReflectionCapturesOnLoad.Empty();
    // Creating a capture sets bNeedsCapture and puts it on the on-load queue.
    USphereReflectionCaptureComponent* Here = NewNamedObject<USphereReflectionCaptureComponent>(Host, FName(u"Here"));
    EXPECT_TRUE(Here->bNeedsCapture);
    EXPECT_TRUE(UReflectionCaptureComponent::PendingReflectionCapturesOnLoad.Contains(Here));

    UWorld* Elsewhere = UWorld::CreateInPackage(EWorldType::Game, false);
    AActor* Stranger = Elsewhere->SpawnActor<AActor>();
    USphereReflectionCaptureComponent* There = NewNamedObject<USphereReflectionCaptureComponent>(Stranger, FName(u"There"));

    // An invisible capture asks for nothing.
    USphereReflectionCaptureComponent* Hidden = NewNamedObject<USphereReflectionCaptureComponent>(Host, FName(u"Hidden"));
    // Takes Hidden off the on-load queue, so only MarkCaptureDirty could queue it again.
    UReflectionCaptureComponent::PendingReflectionCapturesOnLoad.Remove(Hidden);
    Hidden->bVisible = false;
    Hidden->MarkCaptureDirty();
    EXPECT_FALSE(UReflectionCaptureComponent::PendingReflectionCaptures.Contains(Hidden));

    const FGuid OldState = Here->StateId;
    // Marking dirty after giving the capture data produces a new StateId, drops the full data and
    // flags that the data must be saved.
    Here->ReplaceFullData(new FReflectionCaptureFullData());
    Here->MarkCaptureDirty();
    EXPECT_NE(Here->StateId, OldState);
    EXPECT_EQ(Here->FullData, nullptr);
    EXPECT_TRUE(Here->bNeedsDataSave);

    // Processing for World captures only Here; There belongs to another world and stays on the
    // on-load queue.
    UReflectionCaptureComponent::ProcessPendingCaptures(World);
    EXPECT_EQ(Scene.Calls, (std::vector<std::string>{"captured Here"}));
    EXPECT_FALSE(Here->bNeedsCapture);
    EXPECT_TRUE(UReflectionCaptureComponent::PendingReflectionCapturesOnLoad.Contains(There));

    // Destroying a capture takes it off the on-load queue.
    There->ConditionalBeginDestroy();
    EXPECT_FALSE(UReflectionCaptureComponent::PendingReflectionCapturesOnLoad.Contains(There));
    Elsewhere->RemoveFromRoot();
}

} // namespace
