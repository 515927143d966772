// Canvas items: rotation about a pivot, tile sizes, box corners, polygon fans and triangle colours.
#include "Canvas/CanvasItem.h"

#include "BatchedElementsTestUtils.h"
#include "Canvas/Canvas.h"
#include "Canvas/RenderTarget.h"

#include <gtest/gtest.h>

namespace {

class FItemTarget : public FRenderTarget {
public:
    FIntPoint GetSizeXY() const override { return FIntPoint(100, 100); }
};

class CanvasItemTest : public ::testing::Test {
protected:
    FItemTarget Target;
    FCanvas Canvas{&Target, 0.0f, 0.0f, 0.0f, 3};
    FSizedTexture Texture{64, 32};

    // Dereferences layer 0 and the given batch without checks, so the caller must already have
    // drawn enough to create them.
    const FCanvasElementBatch::FData& Batch(int32 Index) const { return *Canvas.GetDepthLayers()[0]->Batches[Index]->AsElementBatch()->GetData(); }
    // The batch's transform relative to the base, applied to a pixel.
    FVector2D Placed(int32 BatchIndex, float X, float Y) const {
        // The batch matrix is the item's own transform composed with the base transform, so
        // multiplying by the base's inverse leaves only the item's part, and the result comes out
        // in pixels.
        const FMatrix Relative = Batch(BatchIndex).Transform.Matrix * Canvas.GetBaseTransform().Inverse();
        const FVector4 P = Relative.TransformFVector4(FVector4(X, Y, 0, 1));
        return FVector2D(P.X, P.Y);
    }
};

TEST_F(CanvasItemTest, TileRotationAboutItsPivot) {
    FCanvasTileItem Full(FVector2D(10, 10), &Texture, FVector2D(20, 20), FLinearColor(1, 1, 1, 1));
    // A 360 degree turn is expected to push nothing, so the batch keeps the canvas's current
    // transform entry.
    Full.Rotation = FRotator(0, 360, 0);
    Canvas.DrawItem(Full);
    EXPECT_EQ(Batch(0).Transform.MatrixCRC, Canvas.GetTransformEntry().MatrixCRC) << "360 degrees normalises to no rotation";

    FCanvasTileItem Turned(FVector2D(10, 10), &Texture, FVector2D(20, 20), FLinearColor(1, 1, 1, 1));
    Turned.Rotation = FRotator(0, 90, 0);
    // A pivot of (0.5, 0.5) on a 20 x 20 tile at (10, 10) is pixel (20, 20), which stays fixed.
    // The corner (10, 10) lies 10 left and 10 above it, and a 90 degree turn takes it to (30, 10).
    Turned.PivotPoint = FVector2D(0.5f, 0.5f);
    Canvas.DrawItem(Turned);
    // The rotated draw carries a different transform from the first tile, so it cannot join batch
    // 0.
    ASSERT_EQ(Canvas.GetDepthLayers()[0]->Batches.Num(), 2);
    const FVector2D Centre = Placed(1, 20, 20);
    EXPECT_NEAR(Centre.X, 20.0f, 1e-4f);
    EXPECT_NEAR(Centre.Y, 20.0f, 1e-4f);
    const FVector2D Corner = Placed(1, 10, 10);
    EXPECT_NEAR(Corner.X, 30.0f, 1e-4f);
    EXPECT_NEAR(Corner.Y, 10.0f, 1e-4f);
    EXPECT_EQ(Canvas.GetTransformEntry().MatrixCRC, Batch(0).Transform.MatrixCRC) << "the rotation is popped after the draw";
}

TEST_F(CanvasItemTest, TileSizeFromTextureAndDepth) {
    // Without a size argument the tile takes the texture's 64 x 32.
    FCanvasTileItem Tile(FVector2D(1, 2), &Texture, FLinearColor(1, 1, 1, 1));
    EXPECT_EQ(Tile.Size.X, 64.0f);
    EXPECT_EQ(Tile.Size.Y, 32.0f);
    Tile.Depth = 2.0f;
    Canvas.AlphaScale = 0.5f;
    Canvas.DrawItem(Tile);
    // Vertex 3 is the bottom-right corner. Its X and Y are multiplied by the depth as the
    // homogeneous W, so (1 + 64) * 2 = 130 and (2 + 32) * 2 = 68. The alpha is 1 * 0.5.
    const FElementVertex& Last = Batch(0).BatchedElements.GetMeshVerts()[3];
    EXPECT_EQ(Last.Position.X, 130.0f);
    EXPECT_EQ(Last.Position.Y, 68.0f);
    EXPECT_EQ(Last.Position.W, 2.0f);
    EXPECT_EQ(Last.Color.A, 0.5f);
}

TEST_F(CanvasItemTest, BoxDrawsItsDistinctCornersInALoop) {
    // A box of zero height has only two distinct corners, so it draws one edge there and back: two
    // lines of two vertices each.
    FCanvasBoxItem Flat(FVector2D(5, 5), FVector2D(10, 0));
    Canvas.DrawItem(Flat);
    EXPECT_EQ(Flat.Corners.Num(), 2);
    EXPECT_EQ(Batch(0).BatchedElements.GetLineVerts().Num(), 4) << "there and back";
    FCanvasBoxItem Point(FVector2D(5, 5), FVector2D(0, 0));
    Canvas.DrawItem(Point);
    // All the box draws share one state and go into batch 0. A box of zero size has one corner and
    // adds a single line of two vertices.
    EXPECT_EQ(Batch(0).BatchedElements.GetLineVerts().Num(), 6) << "one zero-length line";
    FCanvasBoxItem Thick(FVector2D(0, 0), FVector2D(4, 4));
    Thick.Thickness = 2.0f;
    Canvas.DrawItem(Thick);
    // With a thickness set, the four edges are recorded as thick lines instead of plain line
    // vertices.
    EXPECT_EQ(Batch(0).BatchedElements.GetThickLines().Num(), 4);
}

TEST_F(CanvasItemTest, PolygonFanOnTheEllipse) {
    // Each of the 4 triangles fans from the centre (50, 50) to two neighbouring points on the 10 x
    // 20 ellipse. The points start at angle zero and run towards +Y, and Expected repeats the
    // first point to close the fan.
    FCanvasPolygonItem Polygon(FVector2D(50, 50), FVector2D(10, 20), 4, &Texture, FLinearColor(1, 0, 0, 1));
    ASSERT_EQ(Polygon.Triangles.Num(), 4);
    const FVector2D Expected[5] = {FVector2D(60, 50), FVector2D(50, 70), FVector2D(40, 50), FVector2D(50, 30), FVector2D(60, 50)};
    for (int32 Side = 0; Side < 4; ++Side) {
        EXPECT_EQ(Polygon.Triangles[Side].V0_Pos.X, 50.0f);
        EXPECT_NEAR(Polygon.Triangles[Side].V1_Pos.X, Expected[Side].X, 1e-4f);
        EXPECT_NEAR(Polygon.Triangles[Side].V1_Pos.Y, Expected[Side].Y, 1e-4f);
        EXPECT_NEAR(Polygon.Triangles[Side].V2_Pos.X, Expected[Side + 1].X, 1e-4f);
        EXPECT_NEAR(Polygon.Triangles[Side].V2_Pos.Y, Expected[Side + 1].Y, 1e-4f);
        // The colour given to the constructor reaches every triangle vertex.
        EXPECT_EQ(Polygon.Triangles[Side].V2_Color.R, 1.0f);
    }
    Polygon.BlendMode = CBM_Additive;
    Polygon.SetColor(FLinearColor(0, 1, 0, 1));
    Canvas.DrawItem(Polygon);
    EXPECT_EQ(Batch(0).BlendMode, CBM_Additive);
    // Four triangles give 4 * 3 = 12 indices.
    EXPECT_EQ(Batch(0).BatchedElements.GetMeshBatches()[0].Indices.Num(), 12);
    EXPECT_EQ(Batch(0).BatchedElements.GetMeshVerts()[0].Color.G, 1.0f) << "the colour reaches the owned triangles";
}

TEST_F(CanvasItemTest, LinePositionedDrawsMoveItsStart) {
    FCanvasLineItem Line(FVector2D(0, 0), FVector2D(5, 5));
    // Drawing with a position overrides Start but leaves Position as it was. The first line vertex
    // at Y = 3 shows the draw used the new start.
    Line.Draw(&Canvas, FVector2D(2, 3));
    EXPECT_EQ(Line.Start.X, 2.0f);
    EXPECT_EQ(Line.Position.X, 0.0f);
    EXPECT_EQ(Batch(0).BatchedElements.GetLineVerts()[0].Position.Y, 3.0f);
}

} // namespace
