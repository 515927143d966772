// The texture streamer over test textures placed in a level: wanted mips from the view's
// distance and screen size, priorities and the memory budget, the cycle spread over frames,
// eviction and registration.
#include "../Engine/EngineTestFixture.h"
#include "StreamingTestTexture.h"

#include "ContentStreaming.h"
#include "UObject/NativeClass.h"
#include "World/Level.h"

#include <iterator>

IMPLEMENT_OBJECT_CLASS(UStreamingTestTexture, u"/Script/EngineTests", CLF_None) {}

namespace {

class FTextureStreamerTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineTest::StartObjectSystem();
        GTexturePool = FTexturePoolStatus();
        FStreamingManagerSet::Get().ClearViewpoints(1);
        Streamer = new FTextureStreamer();
        Level = NewObject<ULevel>(GetTransientPackageObject(), ULevel::StaticClass());
        Level->AddToRoot();
    }
    void TearDown() override {
        delete Streamer;
        Level->RemoveFromRoot();
        for (UStreamingTestTexture* Texture : Textures) Texture->RemoveFromRoot();
        GTexturePool = FTexturePoolStatus();
        FStreamingManagerSet::Get().ClearViewpoints(1);
    }

    // A pool of Megabytes through the RHI's share-of-video-memory rule.
    static void LimitPool(int64 Megabytes, int64 AllocatedBytes) {
        GTexturePool.PoolSizeVRAMPercentage = 100;
        GTexturePool.TotalGraphicsMemoryBytes = Megabytes << 20;
        GTexturePool.AllocatedBytes = AllocatedBytes;
    }
    // The only view this frame.
    static void ViewFrom(const FVector& Origin, float Width) {
        FStreamingManagerSet& Set = FStreamingManagerSet::Get();
        Set.ClearViewpoints(1);
        Set.AddViewpoint(Origin, Width, Width);
        Set.UpdateStreaming(0.0f);
    }
    UStreamingTestTexture* AddTexture(int32 ResidentMips, int32 NumMips = 12) {
        auto* Texture = NewObject<UStreamingTestTexture>(GetTransientPackageObject(), UStreamingTestTexture::StaticClass());
        Texture->AddToRoot();
        Texture->NumMips = NumMips;
        Texture->bIsStreamable = true;
        Texture->ResidentMips = Texture->RequestedMips = ResidentMips;
        Texture->LastRenderSeconds = StreamingSecondsNow();
        Streamer->AddTexture(Texture);
        Textures.Add(Texture);
        return Texture;
    }
    // Texture used once in the level, in a sphere of radius 10 around At.
    UStreamingTestTexture* PlaceTexture(const FVector& At, int32 ResidentMips = 7, float TexelFactor = 64.0f) {
        UStreamingTestTexture* Texture = AddTexture(ResidentMips);
        FStreamableTextureInstance Instance;
        Instance.BoundingSphereCenter = At;
        Instance.BoundingSphereRadius = 10.0f;
        Instance.TexelFactor = TexelFactor;
        Level->StreamableTextureMap.FindOrAdd(Texture).Add(Instance);
        return Texture;
    }
    // One whole cycle now.
    void RunCycle() { Streamer->UpdateStreaming(0.0f, true); }
    const FStreamedTextureRecord& RecordOf(const UStreamingTestTexture* Texture) const {
        return Streamer->StreamedTextures[Texture->StreamingIndex];
    }

    FTextureStreamer* Streamer = nullptr;
    ULevel* Level = nullptr;
    TArray<UStreamingTestTexture*> Textures;
};

} // namespace

TEST_F(FTextureStreamerTest, WantedMipsFollowTheViewsDistanceAndScreenSize) {
    // 12 mips, of which 7 always stay: wanted = log2(width * texel factor / distance) + 1.
    struct FCase {
        float Distance;
        int32 WantedAt1024;
        int32 WantedAt512;
    };
    const FCase Cases[] = {
        {5.0f, 12, 12},      // inside the instance's sphere: everything
        {50.0f, 11, 10},
        {100.0f, 10, 9},
        {400.0f, 8, 7},
        {20000.0f, 7, 7},    // far away: the resident minimum
        // Beyond any wish (log2 below -1): a texture drawn moments ago keeps everything.
        {1000000.0f, 12, 12},
    };
    TArray<UStreamingTestTexture*> Placed;
    for (int32 Index = 0; Index < int32(std::size(Cases)); ++Index) {
        // Rows far apart, so that each texture's nearest instance is its own.
        Placed.Add(PlaceTexture(FVector(Cases[Index].Distance, float(Index) * 1e8f, 0.0f)));
    }
    Streamer->RegisterLevel(Level);
    for (const float Width : {1024.0f, 512.0f}) {
        for (int32 Index = 0; Index < Placed.Num(); ++Index) {
            ViewFrom(FVector(0.0f, float(Index) * 1e8f, 0.0f), Width);
            RunCycle();
            const int32 Expected = Width == 1024.0f ? Cases[Index].WantedAt1024 : Cases[Index].WantedAt512;
            EXPECT_EQ(RecordOf(Placed[Index]).TargetMips, Expected) << "distance " << Cases[Index].Distance << " width " << Width;
        }
    }
}

TEST_F(FTextureStreamerTest, ALevelForcesItsTexturesFullyLoadedUntilItLeaves) {
    UStreamingTestTexture* Near = PlaceTexture(FVector(100.0f, 0.0f, 0.0f));
    UStreamingTestTexture* Forced = PlaceTexture(FVector(100000.0f, 0.0f, 0.0f));
    Level->ForcedStreamTextures.Add(Forced, true);
    Streamer->RegisterLevel(Level);
    ViewFrom(FVector(0.0f, 0.0f, 0.0f), 1024.0f);
    RunCycle();
    EXPECT_EQ(RecordOf(Near).TargetMips, 10);
    EXPECT_EQ(RecordOf(Forced).TargetMips, 12);
    EXPECT_TRUE(RecordOf(Forced).Has(STF_ForceFullyLoaded));

    Streamer->UnregisterLevel(Level);
    Streamer->UnregisterLevel(Level);
    EXPECT_EQ(RecordOf(Forced).ForcingLevelCount, 0);
}

TEST_F(FTextureStreamerTest, TheNearerTextureGrowsFirstWhenThePoolHoldsOnlyOneGrowth) {
    // Both want 11 mips (22 MB more each); 60 MB minus the 20 MB margin leaves room for one.
    LimitPool(60, 0);
    UStreamingTestTexture* Far = PlaceTexture(FVector(60.0f, 0.0f, 0.0f));
    UStreamingTestTexture* Near = PlaceTexture(FVector(0.0f, 50.0f, 0.0f));
    Streamer->RegisterLevel(Level);
    ViewFrom(FVector(0.0f, 0.0f, 0.0f), 1024.0f);
    RunCycle();
    ASSERT_EQ(RecordOf(Near).TargetMips, 11);
    ASSERT_EQ(RecordOf(Far).TargetMips, 11);
    EXPECT_EQ(Near->BeginCount, 1);
    EXPECT_EQ(Near->RequestedMips, 11);
    EXPECT_EQ(Far->BeginCount, 0);

    // Once the first growth is resident and allocated, the second no longer fits either.
    GTexturePool.AllocatedBytes = UStreamingTestTexture::SizeOf(11) + UStreamingTestTexture::SizeOf(7);
    RunCycle();
    EXPECT_EQ(Near->ResidentMips, 11);
    EXPECT_EQ(Far->BeginCount, 0);
    // A larger pool lets it in.
    LimitPool(200, GTexturePool.AllocatedBytes);
    RunCycle();
    EXPECT_EQ(Far->BeginCount, 1);
}

TEST_F(FTextureStreamerTest, AFullPoolGivesUpTheLeastWantedMipsFirst) {
    // Three fully resident textures (89 MB each) in a 250 MB pool: 20 MB must come back.
    LimitPool(250, 3 * int64(UStreamingTestTexture::SizeOf(12)));
    UStreamingTestTexture* Kept = PlaceTexture(FVector(5.0f, 0.0f, 0.0f), 12);
    UStreamingTestTexture* Middle = PlaceTexture(FVector(0.0f, 400.0f, 0.0f), 12);
    UStreamingTestTexture* Farthest = PlaceTexture(FVector(0.0f, 0.0f, 2000.0f), 12);
    Streamer->RegisterLevel(Level);
    ViewFrom(FVector(0.0f, 0.0f, 0.0f), 1024.0f);
    RunCycle();
    EXPECT_EQ(Kept->BeginCount, 0);
    EXPECT_EQ(Middle->BeginCount, 0);
    ASSERT_EQ(Farthest->BeginCount, 1);
    EXPECT_EQ(Farthest->RequestedMips, RecordOf(Farthest).TargetMips);
    EXPECT_LT(Farthest->RequestedMips, 12);
}

TEST_F(FTextureStreamerTest, WithoutALimitedPoolEveryWantedChangeIsRequestedWithinTheInFlightBudget) {
    UStreamingTestTexture* Grows = PlaceTexture(FVector(50.0f, 0.0f, 0.0f));
    UStreamingTestTexture* Shrinks = PlaceTexture(FVector(0.0f, 100000.0f, 0.0f), 12);
    Streamer->RegisterLevel(Level);
    ViewFrom(FVector(0.0f, 0.0f, 0.0f), 1024.0f);
    RunCycle();
    EXPECT_EQ(Grows->RequestedMips, 11);
    EXPECT_EQ(Shrinks->RequestedMips, 7);

    // No budget for changes in flight: nothing is asked.
    UStreamingTestTexture* Waits = PlaceTexture(FVector(0.0f, 0.0f, 50.0f));
    Streamer->InFlightBudget = 0;
    RunCycle();
    EXPECT_EQ(Waits->BeginCount, 0);
}

TEST_F(FTextureStreamerTest, TheCycleIsSpreadOverFramesAndTheBudgetRunsAtItsLastStage) {
    UStreamingTestTexture* Texture = PlaceTexture(FVector(50.0f, 0.0f, 0.0f));
    Streamer->RegisterLevel(Level);
    ViewFrom(FVector(0.0f, 0.0f, 0.0f), 1024.0f);
    ASSERT_EQ(Streamer->NumSubsteps, 5);
    for (int32 Frame = 0; Frame < Streamer->NumSubsteps - 1; ++Frame) {
        Streamer->UpdateStreaming(0.016f);
        EXPECT_EQ(Texture->BeginCount, 0) << "frame " << Frame;
        EXPECT_EQ(Streamer->Stage, Frame + 1);
    }
    // The last stage waits for the wanted-mip pass (which may still run on a pool thread).
    int32 Frames = Streamer->NumSubsteps - 1;
    while (Texture->BeginCount == 0 && Frames < 1000) {
        Streamer->UpdateStreaming(0.016f);
        ++Frames;
    }
    EXPECT_EQ(Texture->BeginCount, 1);
    EXPECT_EQ(Streamer->Stage, 0);
    EXPECT_EQ(Streamer->GetWantingSerial(), 1);
    EXPECT_EQ(Streamer->GetWantingCount(), 1);
}

TEST_F(FTextureStreamerTest, EvictionFreesAtLeastTheMinimumAndLowersCharactersLast) {
    UStreamingTestTexture* World = AddTexture(12);
    UStreamingTestTexture* Character = AddTexture(12);
    Character->LODGroup = TEXTUREGROUP_Character;
    RunCycle();
    // A one-byte request frees MinEvictSize: one mip off the world texture is enough.
    ASSERT_EQ(Streamer->MinEvictSize, int64(10) << 20);
    EXPECT_TRUE(Streamer->EvictTextureMemory(1));
    EXPECT_EQ(World->ResidentMips, 11);
    EXPECT_EQ(Character->ResidentMips, 12);
    // More than the world texture can give in one pass reaches the character texture.
    EXPECT_TRUE(Streamer->EvictTextureMemory(int64(100) << 20));
    EXPECT_LT(Character->ResidentMips, 12);
    // Never below the resident minimum: what cannot be freed is reported.
    EXPECT_FALSE(Streamer->EvictTextureMemory(int64(1) << 40));
    EXPECT_EQ(World->ResidentMips, GMinTextureResidentMipCount);
    EXPECT_EQ(Character->ResidentMips, GMinTextureResidentMipCount);
}

TEST_F(FTextureStreamerTest, TexturesJoinAtTheNextCycleAndLeaveTheirSlotUntilItIsRefreshed) {
    UStreamingTestTexture* Small = AddTexture(7, 7);
    UStreamingTestTexture* Pending = AddTexture(8);
    UStreamingTestTexture* Managed = AddTexture(8);
    EXPECT_FALSE(Streamer->IsStreamedTexture(Managed));
    Streamer->RemoveTexture(Pending);
    EXPECT_EQ(Pending->StreamingIndex, -1);
    RunCycle();
    EXPECT_TRUE(Streamer->IsStreamedTexture(Managed));
    EXPECT_FALSE(Streamer->IsStreamedTexture(Small));
    ASSERT_EQ(Streamer->StreamedTextures.Num(), 2);

    Streamer->RemoveTexture(Managed);
    EXPECT_EQ(Managed->StreamingIndex, -1);
    EXPECT_EQ(Streamer->StreamedTextures.Num(), 2);
    RunCycle();
    ASSERT_EQ(Streamer->StreamedTextures.Num(), 1);
    EXPECT_EQ(Streamer->StreamedTextures[0].Texture, static_cast<IStreamableTexture*>(Small));
    EXPECT_EQ(Small->StreamingIndex, 0);
}

TEST_F(FTextureStreamerTest, WaitingReturnsThePendingChangesLeftAtTheTimeLimit) {
    UStreamingTestTexture* Texture = PlaceTexture(FVector(50.0f, 0.0f, 0.0f));
    Texture->bHoldChanges = true;
    Streamer->RegisterLevel(Level);
    ViewFrom(FVector(0.0f, 0.0f, 0.0f), 1024.0f);
    RunCycle();
    ASSERT_TRUE(Texture->bChangePending);
    EXPECT_EQ(Streamer->WaitForRequests(0.05f, false), 1);
    Texture->bHoldChanges = false;
    EXPECT_EQ(Streamer->WaitForRequests(0.0f, false), 0);
    EXPECT_EQ(Texture->ResidentMips, 11);
}
