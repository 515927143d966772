// A frame of the game viewport client drawn over a world with players: the views, the black
// margins around them, each HUD in its view; and the viewport's commands (SHOW, VIEWMODE).
#include "ViewportTestClasses.h"

#include "Actors/CheatManager.h"
#include "Actors/PlayerController.h"
#include "Canvas/Canvas.h"
#include "Canvas/CanvasObject.h"
#include "Canvas/RenderTarget.h"
#include "Engine/GameEngine.h"
#include "HAL/ConsoleManager.h"
#include "UObject/NativeClass.h"

// A player controller that looks from where the test says.
class AViewTestPlayerController : public APlayerController {
    DECLARE_OBJECT_CLASS(AViewTestPlayerController, APlayerController)
public:
    explicit AViewTestPlayerController(const FObjectInitializer& Initializer) : APlayerController(Initializer) {}
};
IMPLEMENT_OBJECT_CLASS(AViewTestPlayerController, u"/Script/EngineTest", CLF_None) {}

// Records each HUD draw: the canvas object's size and where the scene canvas put its origin.
class UHudRecordingViewportClient : public UGameViewportClient {
    DECLARE_OBJECT_CLASS_WITHIN(UHudRecordingViewportClient, UGameViewportClient, UEngine)
public:
    explicit UHudRecordingViewportClient(const FObjectInitializer& Initializer) : UGameViewportClient(Initializer) {}
    struct FHudDraw {
        APlayerController* Controller;
        float ClipX, ClipY, OriginX, OriginY;
    };
    void DrawPlayerHUD(APlayerController& Controller, UCanvas& Canvas, UCanvas&) override {
        // The pushed translation, undone from the base (pixels to clip space) it was pushed on.
        const FMatrix& Transform = Canvas.DrawContext->GetTransform();
        const FMatrix& Base = Canvas.DrawContext->GetBaseTransform();
        HudDraws.Add({&Controller, Canvas.ClipX, Canvas.ClipY, (Transform.M[3][0] - Base.M[3][0]) / Base.M[0][0],
                      (Transform.M[3][1] - Base.M[3][1]) / Base.M[1][1]});
    }
    int32 Renders = 0;
    void RenderScene(FCanvas&, const TArray<FPlayerView>& Views) override { Renders += Views.Num(); }
    TArray<FHudDraw> HudDraws;
};
IMPLEMENT_OBJECT_CLASS(UHudRecordingViewportClient, u"/Script/EngineTest", CLF_None) {}

namespace {

class FDrawTargetOfSize : public FRenderTarget {
public:
    explicit FDrawTargetOfSize(FIntPoint InSize) : Size(InSize) {}
    FIntPoint GetSizeXY() const override { return Size; }
    FIntPoint Size;
};

struct FTileRect {
    float MinX, MinY, MaxX, MaxY;
    bool operator==(const FTileRect& Other) const {
        return MinX == Other.MinX && MinY == Other.MinY && MaxX == Other.MaxX && MaxY == Other.MaxY;
    }
};

// The tiles recorded on Canvas, four mesh vertices each, in drawing order.
TArray<FTileRect> RecordedTiles(const FCanvas& Canvas) {
    TArray<FTileRect> Tiles;
    for (const FCanvasDepthLayer* Layer : Canvas.GetDepthLayers()) {
        for (FCanvasRenderBatch* Batch : Layer->Batches) {
            const FCanvasElementBatch* Elements = Batch->AsElementBatch();
            if (!Elements || !Elements->GetData()) continue;
            const TArray<FElementVertex>& Vertices = Elements->GetData()->BatchedElements.GetMeshVerts();
            for (int32 Index = 0; Index + 3 < Vertices.Num(); Index += 4) {
                Tiles.Add({Vertices[Index].Position.X, Vertices[Index].Position.Y, Vertices[Index + 3].Position.X, Vertices[Index + 3].Position.Y});
            }
        }
    }
    return Tiles;
}

class FViewportDrawTest : public FViewportClientTest {
protected:
    void SetUp() override {
        FViewportClientTest::SetUp();
        ClientClass = UHudRecordingViewportClient::StaticClass();
        Viewport.SizeXY = FIntPoint(1280, 720);
    }
    void TearDown() override {
        if (IConsoleVariable* Borders = FConsoleManager::Get().FindConsoleVariable(u"r.BlackBorders")) Borders->Set(0, EConsoleSetBy::Console);
        FViewportClientTest::TearDown();
    }
    // A client game whose players have view controllers; the world plays standalone.
    UHudRecordingViewportClient* MakeViewGame(int32 NumPlayers) {
        MakeClientGame(NumPlayers);
        for (ULocalPlayer* Player : Client->GetLocalPlayers()) {
            Player->PendingLevelPlayerControllerClass = AViewTestPlayerController::StaticClass();
            FString Error;
            EXPECT_TRUE(Player->SpawnPlayActor(FString(), Error, Setup.World));
        }
        Setup.World->NetMode = NM_Standalone;
        Client->SetViewport(&Viewport);
        return static_cast<UHudRecordingViewportClient*>(Client);
    }

    FDrawTargetOfSize Target{FIntPoint(1280, 720)};
    FCanvas SceneCanvas{&Target, 0.0f, 0.0f, 0.0f, 3};
};

TEST_F(FViewportDrawTest, OnePlayerGetsBlackBordersAndItsHud) {
    UHudRecordingViewportClient* const Recording = MakeViewGame(1);
    FConsoleManager::Get().FindConsoleVariable(u"r.BlackBorders")->Set(4, EConsoleSetBy::Console);
    Recording->Draw(&Viewport, &SceneCanvas);

    EXPECT_EQ(Recording->Renders, 1);
    const TArray<FTileRect> Tiles = RecordedTiles(SceneCanvas);
    ASSERT_EQ(Tiles.Num(), 4) << "only the margins of (4, 4)-(1276, 716)";
    EXPECT_EQ(Tiles[0], (FTileRect{0, 0, 4, 720}));
    EXPECT_EQ(Tiles[1], (FTileRect{1276, 0, 1280, 720}));
    EXPECT_EQ(Tiles[2], (FTileRect{0, 0, 1280, 4}));
    EXPECT_EQ(Tiles[3], (FTileRect{0, 716, 1280, 720}));
    ASSERT_EQ(Recording->HudDraws.Num(), 1);
    EXPECT_EQ(Recording->HudDraws[0].ClipX, 1280.0f);
    EXPECT_EQ(Recording->HudDraws[0].ClipY, 720.0f);
}

TEST_F(FViewportDrawTest, SplitScreenHudsDrawInTheirOwnViews) {
    Config.SetString(u"/Script/EngineSettings.GameMapsSettings", u"TwoPlayerSplitscreenLayout", u"Vertical", GEngineIni);
    UHudRecordingViewportClient* const Recording = MakeViewGame(2);
    Recording->Draw(&Viewport, &SceneCanvas);

    ASSERT_EQ(Recording->HudDraws.Num(), 2);
    // The controllers are walked in the world's order; each draw sits at its view's corner.
    for (const auto& Draw : Recording->HudDraws) {
        EXPECT_EQ(Draw.ClipX, 640.0f);
        EXPECT_EQ(Draw.ClipY, 720.0f);
        const bool bFirst = Draw.Controller == Client->GetLocalPlayers()[0]->PlayerController;
        EXPECT_EQ(Draw.OriginX, bFirst ? 0.0f : 640.0f);
        EXPECT_EQ(Draw.OriginY, 0.0f);
    }
    // Two views tiling the whole viewport: the margins are empty strips.
    for (const FTileRect& Tile : RecordedTiles(SceneCanvas)) EXPECT_TRUE(Tile.MinX == Tile.MaxX || Tile.MinY == Tile.MaxY);
    EXPECT_EQ(SceneCanvas.GetTransformEntry().MatrixCRC, FCanvasTransformEntry(SceneCanvas.GetBaseTransform()).MatrixCRC)
        << "every pushed transform was popped";
}

TEST_F(FViewportDrawTest, WithoutViewsTheWholeViewportIsBlackAndNoHudDraws) {
    UHudRecordingViewportClient* const Recording = MakeViewGame(1);
    Client->GetLocalPlayers()[0]->ScreenSizeFraction = FVector2D(0.0f, 0.0f);
    Recording->Draw(&Viewport, &SceneCanvas);
    EXPECT_EQ(Recording->Renders, 0);
    EXPECT_EQ(Recording->HudDraws.Num(), 0);
    const TArray<FTileRect> Tiles = RecordedTiles(SceneCanvas);
    ASSERT_EQ(Tiles.Num(), 1);
    EXPECT_EQ(Tiles[0], (FTileRect{0, 0, 1280, 720}));
}

TEST_F(FViewportDrawTest, ShowListsAndTogglesFlagsOnlyInStandaloneGames) {
    MakeViewGame(1);
    const FString Listing = Client->ConsoleCommand(u"SHOW");
    TArray<FString> Lines;
    Listing.ParseIntoArray(Lines, u"\n", true);
    ASSERT_EQ(Lines.Num(), FEngineShowFlags::Count);
    EXPECT_LT(Lines.IndexOfByKey(FString(u"AmbientCubemap=1")), Lines.IndexOfByKey(FString(u"AmbientOcclusion=1")));

    const int32 Bloom = FEngineShowFlags::FindIndex(u"bloom");
    ASSERT_NE(Bloom, INDEX_NONE);
    Client->ConsoleCommand(u"show Bloom");
    EXPECT_FALSE(Client->ClientShowFlags.Get(Bloom));
    EXPECT_TRUE(GDisallowNetworkTravel) << "display changes count as cheats";
    GDisallowNetworkTravel = false;

    Setup.World->NetMode = NM_Client;
    Client->ConsoleCommand(u"SHOW Bloom");
    EXPECT_FALSE(Client->ClientShowFlags.Get(Bloom)) << "ignored in a networked world";
    EXPECT_FALSE(GDisallowNetworkTravel);
}

TEST_F(FViewportDrawTest, ViewModesNeedCheatsAndFallBackToLit) {
    MakeViewGame(1);
    EXPECT_EQ(Client->ConsoleCommand(u"VIEWMODE Unlit"), FString()) << "no cheat manager: nothing";
    EXPECT_EQ(Client->CurrentViewMode, EViewModeIndex::Lit);
    APlayerController* Controller = Client->GetLocalPlayers()[0]->PlayerController;
    Controller->CheatManager = NewObject<UCheatManager>(Controller, UCheatManager::StaticClass());

    EXPECT_EQ(Client->ConsoleCommand(u"VIEWMODE unlit"), FString(u"Set new viewmode: Unlit\n"));
    EXPECT_EQ(Client->CurrentViewMode, 2);
    EXPECT_FALSE(Client->ClientShowFlags.Get(u"Lighting"));
    EXPECT_EQ(Client->ConsoleCommand(u"VIEWMODE StationaryLightOverlap"),
              FString(u"Set new viewmode: StationaryLightOverlap\nThis view mode is currently not supported in game.\n"));
    EXPECT_EQ(Client->CurrentViewMode, EViewModeIndex::Lit);
    EXPECT_EQ(Client->ConsoleCommand(u"VIEWMODE Sepia"), FString(u"Error: view mode not recognized: Sepia\n"));

    Client->CurrentViewMode = 6;
    EXPECT_EQ(Client->ConsoleCommand(u"NEXTVIEWMODE"), FString(u"New view mode: \n"));
    EXPECT_EQ(Client->CurrentViewMode, 7);
    Client->CurrentViewMode = 0;
    Client->ConsoleCommand(u"PREVVIEWMODE");
    EXPECT_EQ(Client->CurrentViewMode, 16);
}

} // namespace
