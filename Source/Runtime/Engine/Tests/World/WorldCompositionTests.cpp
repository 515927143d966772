// World composition: tiles of real map packages stream in and out by the distance of the view
// to their bounds (with level-of-detail variants further out), the cool-down between changes,
// origin rebasing requests, absolute positions over parent chains and the tile name rules.
#include "LevelStreamingTestFixture.h"

#include "World/WorldComposition.h"

namespace {

// Call order for a test: MakeComposition, then AddTile for each tile, then FinishTiles.
// TilesStreaming index i is the record for TileList index i, which is what StreamingOf relies on.
class FWorldCompositionTest : public FLevelStreamingTest {
protected:
    void MakeComposition() {
        MakeHost();
        // The composition is created with the host world as its outer and attached to that world.
        Composition = NewObject<UWorldComposition>(Host, UWorldComposition::StaticClass());
        Host->WorldComposition = Composition;
    }
    // A tile at Position (absolute, no parent) whose content spans 1000 units from it, streamed
    // within Distance.
    FWorldTile& AddTile(const TCHAR* PackageName, FIntPoint Position, int32 Distance) {
        // AddDefaulted returns the new index. The returned reference is valid only until a later
        // AddTile grows the list and moves its elements.
        FWorldTile& Tile = Composition->TileList[Composition->TileList.AddDefaulted()];
        Tile.PackageName = FName(PackageName);
        Tile.Info.Position = Position;
        // The bounds are relative to Position: a 1000 by 1000 square on the plane, 100 units deep
        // each way.
        Tile.Info.Bounds = FBox(FVector(0.0f, 0.0f, -100.0f), FVector(1000.0f, 1000.0f, 100.0f));
        Tile.Info.Layer.StreamingDistance = Distance;
        return Tile;
    }
    // Streaming records for the tiles, as the world's streaming levels.
    void FinishTiles() {
        // Records must exist before absolute positions are computed, because parent links are
        // resolved by tile package name.
        Composition->CreateStreamingRecords();
        Composition->ComputeAbsolutePositions();
        // The records replace the world's streaming levels, so the host's frames load and unload
        // the tiles.
        Host->StreamingLevels = Composition->TilesStreaming;
    }
    ULevelStreaming* StreamingOf(int32 TileIndex) const { return Composition->TilesStreaming[TileIndex]; }

    UWorldComposition* Composition = nullptr;
};

} // namespace

TEST_F(FWorldCompositionTest, TilesWithinStreamingDistanceOfTheViewLoadAndTheOthersUnload) {
    WriteSubLevel(u"TileWest", 1);
    WriteSubLevel(u"TileEast", 2);
    MakeComposition();
    // A threshold of zero lets every state change take effect at once, with no cool-down.
    Composition->TilesStreamingTimeThreshold = 0.0;
    AddTile(u"/Stream/TileWest", FIntPoint(0, 0), 500);
    AddTile(u"/Stream/TileEast", FIntPoint(10000, 0), 500);
    FinishTiles();

    // Exactly at the streaming distance from the west tile's box; a million units above it
    // still counts (tiles are tested on the plane).
    Composition->UpdateStreamingStateAt({FVector(-500.0f, 500.0f, 1000000.0f)});
    EXPECT_TRUE(StreamingOf(0)->bShouldBeLoaded);
    EXPECT_TRUE(StreamingOf(0)->bShouldBeVisible);
    EXPECT_FALSE(StreamingOf(1)->bShouldBeLoaded);
    ASSERT_GT(FramesUntil([&] { return StreamingOf(0)->IsLevelVisible(); }), 0);
    EXPECT_FALSE(StreamingOf(1)->IsLevelLoaded());

    // The view walks east: the west tile goes, the east one comes.
    Composition->UpdateStreamingStateAt({FVector(10500.0f, 500.0f, 0.0f)});
    EXPECT_FALSE(StreamingOf(0)->bShouldBeLoaded);
    EXPECT_TRUE(StreamingOf(1)->bShouldBeVisible);
    ASSERT_GT(FramesUntil([&] { return !StreamingOf(0)->IsLevelLoaded(); }), 0);
    // Game worlds load again once the streamed-out level has been collected.
    Collect();
    ASSERT_GT(FramesUntil([&] { return StreamingOf(1)->IsLevelVisible(); }), 0);

    // A tile that opted out of distance streaming is left alone.
    StreamingOf(0)->bDisableDistanceStreaming = true;
    // The view is inside the west tile, yet the tile, which is already unloaded, stays unloaded
    // because distance streaming no longer decides it.
    Composition->UpdateStreamingStateAt({FVector(500.0f, 500.0f, 0.0f)});
    EXPECT_FALSE(StreamingOf(0)->bShouldBeLoaded);
}

TEST_F(FWorldCompositionTest, FartherViewsSeeTheLevelOfDetailVariants) {
    MakeComposition();
    Composition->TilesStreamingTimeThreshold = 0.0;
    FWorldTile& Tile = AddTile(u"/Stream/Hill", FIntPoint(0, 0), 1000);
    Tile.LODPackageNames = {FName(u"/Stream/Hill_LOD1"), FName(u"/Stream/Hill_LOD2")};
    Tile.Info.LODEntries.SetNum(2);
    Tile.Info.LODEntries[0].RelativeStreamingDistance = 2000;
    Tile.Info.LODEntries[1].RelativeStreamingDistance = 5000;
    FinishTiles();
    struct FCase {
        float X;
        bool bVisible;
        int32 LODIndex;
    };
    // Each level of detail's distance is added to the tile's own 1000, not to the previous
    // entry's. That gives a base tile up to 1000 away (the edge included), LOD0 up to 3000, and
    // LOD1 up to 6000. With the box starting at x=0, the view at -2500 is 2500 away and sees LOD0,
    // -5500 sees LOD1, and -7000 sees nothing.
    const FCase Cases[] = {{500.0f, true, -1}, {-1000.0f, true, -1}, {-2500.0f, true, 0}, {-5500.0f, true, 1}, {-7000.0f, false, -1}};
    for (const FCase& Case : Cases) {
        TArray<FDistanceVisibleLevel> Visible, Hidden;
        Composition->GetDistanceVisibleLevels({FVector(Case.X, 500.0f, 0.0f)}, Visible, Hidden);
        ASSERT_EQ(Visible.Num(), Case.bVisible ? 1 : 0) << Case.X;
        if (Case.bVisible) {
            EXPECT_EQ(Visible[0].LODIndex, Case.LODIndex) << Case.X;
        }
    }
}

TEST_F(FWorldCompositionTest, ATileChangesAtMostOncePerThresholdUnlessStreamingIsFlushed) {
    MakeComposition();
    // Within a 3600 second threshold, a second change to the same tile is refused.
    Composition->TilesStreamingTimeThreshold = 3600.0;
    AddTile(u"/Stream/Yard", FIntPoint(0, 0), 500);
    FinishTiles();
    // The first change is at least the threshold after time 0 only in a long-running process.
    Composition->TileList[0].LastStateChangeTime = FApp::CurrentTime - 7200.0;
    // True means the change was applied, here loading and showing the tile.
    EXPECT_TRUE(Composition->CommitTileStreamingState(Host, 0, true, true, false, -1));
    // This falls inside the threshold after the first change, so it is refused and the level stays
    // loaded.
    EXPECT_FALSE(Composition->CommitTileStreamingState(Host, 0, false, false, false, -1));
    EXPECT_TRUE(StreamingOf(0)->bShouldBeLoaded);
    Host->StreamingFlushMode = UWorld::FullFlush;
    // A full flush bypasses the threshold, so the unload goes through at once.
    EXPECT_TRUE(Composition->CommitTileStreamingState(Host, 0, false, false, false, -1));
    EXPECT_FALSE(Composition->CommitTileStreamingState(Host, 0, false, false, false, -1)) << "nothing to change";
    // An index past the end of the tile list is refused rather than used.
    EXPECT_FALSE(Composition->CommitTileStreamingState(Host, 7, true, true, false, -1));
    // The flush mode is put back so later commits on this host are throttled again.
    Host->StreamingFlushMode = UWorld::NoFlush;
}

TEST_F(FWorldCompositionTest, AViewFarFromTheOriginRequestsARebase) {
    MakeComposition();
    Composition->RebaseOriginDistance = 100000.0f;
    Host->OriginLocation = FIntVector(1, 2, 3);
    // On the plane, x=120000 is farther than 100000, so a rebase is requested to origin plus view:
    // (1+120000, 2+0, 3). Height is left out in 2D mode.
    Composition->EvaluateWorldOriginLocation(FVector(120000.0f, 0.0f, 500000.0f));
    EXPECT_EQ(Host->RequestedOriginLocation, FIntVector(120001, 2, 3));
    Host->RequestedOriginLocation = FIntVector();
    Composition->EvaluateWorldOriginLocation(FVector(90000.0f, 0.0f, 500000.0f));
    // At x=90000 the view is within the distance on the plane, so nothing is requested.
    EXPECT_EQ(Host->RequestedOriginLocation, FIntVector());
    Composition->bRebaseOriginIn3DSpace = true;
    Composition->EvaluateWorldOriginLocation(FVector(90000.0f, 0.0f, 500000.0f));
    // In 3D the height of 500000 counts, so the same view now asks for (90001, 2, 500003).
    EXPECT_EQ(Host->RequestedOriginLocation, FIntVector(90001, 2, 500003));
}

TEST_F(FWorldCompositionTest, AbsolutePositionsSumTheParentChainAndACycleIsBroken) {
    MakeComposition();
    AddTile(u"/Stream/A", FIntPoint(10, 0), 0).Info.ParentTilePackage = FString(u"/Stream/B");
    AddTile(u"/Stream/B", FIntPoint(5, 5), 0).Info.ParentTilePackage = FString(u"/Stream/A");
    AddTile(u"/Stream/C", FIntPoint(1, 1), 0).Info.ParentTilePackage = FString(u"/Stream/A_LOD1");
    Composition->TileList[0].LODPackageNames = {FName(u"/Stream/A_LOD1")};
    // A and B are each other's parent. Only B's link is cut, to "None", so B keeps (5,5) and A
    // sums to (10,0)+(5,5)=(15,5). C's parent A_LOD1 resolves to tile A, giving
    // (1,1)+(15,5)=(16,6).
    FinishTiles();
    EXPECT_EQ(Composition->TileList[0].Info.AbsolutePosition, FIntPoint(15, 5));
    EXPECT_EQ(Composition->TileList[1].Info.ParentTilePackage, FString(u"None"));
    EXPECT_EQ(Composition->TileList[1].Info.AbsolutePosition, FIntPoint(5, 5));
    EXPECT_EQ(Composition->TileList[2].Info.AbsolutePosition, FIntPoint(16, 6));
    EXPECT_EQ(Composition->FindTileIndex(FName(u"/Stream/A_LOD1")), 0);
    EXPECT_TRUE(Composition->IsDistanceDependentLevel(FName(u"/Stream/A_LOD1")));
    EXPECT_FALSE(Composition->IsDistanceDependentLevel(FName(u"/Stream/Nowhere")));
}

TEST(FWorldTileNamesTest, LevelOfDetailSuffixesAndRecordEquality) {
    struct FCase {
        const TCHAR* Name;
        int32 Index;
        const TCHAR* Base;
    };
    // Only suffixes "_LOD1" through "_LOD4" count, in any case. They return the index and the name
    // without the suffix. "_LOD0", "_LOD5" and "_LODX" return -1 and leave the name whole.
    const FCase Cases[] = {{u"/Game/Map/TileA", 0, u"/Game/Map/TileA"}, {u"/Game/Map/TileA_LOD1", 1, u"/Game/Map/TileA"},
                           {u"/Game/Map/TileA_lod4", 4, u"/Game/Map/TileA"}, {u"/Game/Map/TileA_LOD5", -1, u"/Game/Map/TileA_LOD5"},
                           {u"/Game/Map/TileA_LOD0", -1, u"/Game/Map/TileA_LOD0"}, {u"/Game/Map/TileA_LODX", -1, u"/Game/Map/TileA_LODX"}};
    for (const FCase& Case : Cases) {
        FString Base;
        EXPECT_EQ(SplitTileLODSuffix(FString(Case.Name), Base), Case.Index) << Case.Index;
        EXPECT_EQ(Base, FString(Case.Base));
    }

    FWorldTileRecord A, B;
    A.Bounds = B.Bounds = FBox(FVector(0.0f, 0.0f, 0.0f), FVector(100.0f, 100.0f, 100.0f));
    B.Bounds.Max.X = 100.4f;
    B.ParentTilePackage = FString(u"none");
    A.ParentTilePackage = FString(u"NONE");
    B.AbsolutePosition = FIntPoint(7, 7);
    // The records still count as equal: bounds may differ by 0.4, parent names compare without
    // case, and AbsolutePosition is not compared.
    EXPECT_TRUE(AreTileRecordsEqual(A, B));
    B.Bounds.Max.X = 100.6f;
    // A bounds difference of 0.6 is past the tolerance.
    EXPECT_FALSE(AreTileRecordsEqual(A, B));
}
