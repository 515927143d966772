// The canvas: base transform and transform stack, depth layers and their draw order, batch
// merging by state, permissions of a flush, and the items recording into it.
#include "Canvas/Canvas.h"

#include "BatchedElementsTestUtils.h"
#include "Canvas/CanvasItem.h"
#include "Canvas/RenderTarget.h"
#include "GlobalResources.h"

#include <gtest/gtest.h>

namespace {

// The size can be set, so tests can build a zero-sized target as well as the 200 x 100 fixture.
class FFixedTarget : public FRenderTarget {
public:
    FFixedTarget(int32 X, int32 Y) : Size(X, Y) {}
    FIntPoint GetSizeXY() const override { return Size; }
    FIntPoint Size;
};

class CanvasTest : public ::testing::Test {
protected:
    FFixedTarget Target{200, 100};
    FCanvas Canvas{&Target, 0.0f, 0.0f, 0.0f, 3};
    FSizedTexture Texture{64, 32};

    // Does no bounds checks, so the layer and batch must exist.
    FCanvasElementBatch* ElementBatch(int32 Layer, int32 Batch) const {
        return Canvas.GetDepthLayers()[Layer]->Batches[Batch]->AsElementBatch();
    }
};

TEST_F(CanvasTest, BaseTransformMapsPixelsToClipSpace) {
    // The base transform scales x by 2/200 and flips y, so (0, 0) maps to clip (-1, 1) and (200,
    // 100) maps to (1, -1).
    const FVector4 TopLeft = Canvas.GetTransform().TransformFVector4(FVector4(0, 0, 0, 1));
    const FVector4 BottomRight = Canvas.GetTransform().TransformFVector4(FVector4(200, 100, 0, 1));
    EXPECT_FLOAT_EQ(TopLeft.X, -1.0f);
    EXPECT_FLOAT_EQ(TopLeft.Y, 1.0f);
    EXPECT_FLOAT_EQ(BottomRight.X, 1.0f);
    EXPECT_FLOAT_EQ(BottomRight.Y, -1.0f);

    FFixedTarget Empty(0, 0);
    FCanvas EmptyCanvas(&Empty, 0.0f, 0.0f, 0.0f, 3);
    // A zero width is taken as 1, giving a scale of 2/1.
    EXPECT_FLOAT_EQ(EmptyCanvas.GetTransform().M[0][0], 2.0f) << "a zero size is taken as 1";
}

TEST_F(CanvasTest, TransformStackComposesAndSplitsBatches) {
    FMatrix Shift = FMatrix::Identity;
    Shift.M[3][0] = 10.0f;
    Canvas.DrawTile(0, 0, 1, 1, 0, 0, 1, 1, FLinearColor(1, 1, 1, 1), &Texture);
    Canvas.PushTransform(Shift);
    const FVector4 Moved = Canvas.GetTransform().TransformFVector4(FVector4(0, 0, 0, 1));
    // The shift applies before the base, so 10 pixels becomes 10 * 2/200 = 0.1 in clip space.
    EXPECT_FLOAT_EQ(Moved.X, -1.0f + 20.0f / 200.0f);
    Canvas.DrawTile(0, 0, 1, 1, 0, 0, 1, 1, FLinearColor(1, 1, 1, 1), &Texture);
    Canvas.PushTransformOnBase(FMatrix::Identity);
    // Pushing identity onto the base returns to the plain base transform, whose CRC is the one
    // batch 0 was recorded under.
    EXPECT_EQ(Canvas.GetTransformEntry().MatrixCRC, Canvas.GetDepthLayers()[0]->Batches[0]->AsElementBatch()->GetData()->Transform.MatrixCRC);
    Canvas.PopTransform();
    Canvas.PopTransform();
    // This tile is back on the base transform. Only the latest batch, the shifted one, can take
    // it, so a third batch starts.
    Canvas.DrawTile(0, 0, 1, 1, 0, 0, 1, 1, FLinearColor(1, 1, 1, 1), &Texture);
    ASSERT_EQ(Canvas.GetDepthLayers()[0]->Batches.Num(), 3) << "a transform change starts a batch, and only the last batch is reused";
    Canvas.PopTransform();
    // The third pop finds only the base left and leaves it in place.
    EXPECT_EQ(Canvas.GetTransform().M[0][0], 2.0f / 200.0f) << "the base transform is never popped";
}

TEST_F(CanvasTest, TileRecordsTwoTrianglesWithAlphaScale) {
    Canvas.AlphaScale = 0.5f;
    // The test expects byte 1 of this id in the vertex's hit proxy red channel.
    Canvas.SetHitProxyId(0x010203);
    // A tile at (10, 20) sized 30 x 40 ends at (40, 60). UVs starting at (0.25, 0.5) with size
    // (0.5, 0.25) end at (0.75, 0.75). Its alpha is 0.8 * 0.5 = 0.4.
    Canvas.DrawTile(10, 20, 30, 40, 0.25f, 0.5f, 0.5f, 0.25f, FLinearColor(1, 0, 0, 0.8f), &Texture);
    const FCanvasElementBatch::FData& Data = *ElementBatch(0, 0)->GetData();
    EXPECT_EQ(Data.BlendMode, CBM_Translucent);
    const auto& Verts = Data.BatchedElements.GetMeshVerts();
    ASSERT_EQ(Verts.Num(), 4);
    EXPECT_EQ(Verts[3].Position.X, 40.0f);
    EXPECT_EQ(Verts[3].Position.Y, 60.0f);
    EXPECT_EQ(Verts[3].UV.X, 0.75f);
    EXPECT_EQ(Verts[3].UV.Y, 0.75f);
    EXPECT_FLOAT_EQ(Verts[0].Color.A, 0.4f);
    EXPECT_EQ(Verts[0].HitProxyColor.R, 1);
    const auto& Indices = Data.BatchedElements.GetMeshBatches()[0].Indices;
    // Two triangles share the 0 to 3 diagonal of the four corner vertices.
    const uint16 Expected[6] = {0, 1, 3, 0, 3, 2};
    ASSERT_EQ(Indices.Num(), 6);
    for (int32 Index = 0; Index < 6; ++Index) EXPECT_EQ(Indices[Index], Expected[Index]);

    // With no texture argument the tile records the solid white texture.
    Canvas.DrawTile(0, 0, 1, 1, 0, 0, 1, 1, FLinearColor(1, 1, 1, 1));
    EXPECT_EQ(ElementBatch(0, 1)->GetData()->Texture, GSolidWhiteTexture);
}

TEST_F(CanvasTest, InterleavedStatesKeepTheirOrder) {
    FCanvasTileItem Tile(FVector2D(0, 0), &Texture, FVector2D(4, 4), FLinearColor(1, 1, 1, 1));
    FCanvasLineItem Line(FVector2D(0, 0), FVector2D(5, 5));
    Canvas.DrawItem(Tile);
    Canvas.DrawItem(Line);
    Canvas.DrawItem(Tile);
    // The line between them breaks batching, so the second and third tiles cannot join the first.
    // The offset draw keeps the same state and joins the third tile's batch, giving 8 vertices.
    Canvas.DrawItem(Tile, 10.0f, 10.0f);
    ASSERT_EQ(Canvas.GetDepthLayers()[0]->Batches.Num(), 3);
    // The line batch records no blend mode and the Line element type.
    EXPECT_EQ(ElementBatch(0, 1)->GetData()->BlendMode, CBM_None);
    EXPECT_EQ(ElementBatch(0, 1)->GetData()->ElementType, ECanvasElementType::Line);
    EXPECT_EQ(ElementBatch(0, 2)->GetData()->BatchedElements.GetMeshVerts().Num(), 8);
}

TEST_F(CanvasTest, LayersFlushDeepestKeyFirst) {
    Canvas.PushDepthSortKey(5);
    Canvas.DrawTile(0, 0, 1, 1, 0, 0, 1, 1, FLinearColor(1, 0, 0, 1), &Texture);
    Canvas.PopDepthSortKey();
    Canvas.DrawTile(0, 0, 1, 1, 0, 0, 1, 1, FLinearColor(0, 1, 0, 1), &Texture);
    Canvas.PushDepthSortKey(9);
    Canvas.DrawTile(0, 0, 1, 1, 0, 0, 1, 1, FLinearColor(0, 0, 1, 1), &Texture);
    Canvas.PopDepthSortKey();
    Canvas.DrawTile(0, 0, 1, 1, 0, 0, 1, 1, FLinearColor(0, 1, 0, 1), &Texture);
    // Draws under keys 5, 0, 9 and 0 again make three layers, because the second key-0 draw reuses
    // the existing layer.
    ASSERT_EQ(Canvas.GetDepthLayers().Num(), 3);

    // Flushing records draws only with MayFlush set, or when forced.
    Canvas.SetPermissions(FCanvas::MayFlush);
    FRecordingCommandList CmdList;
    Canvas.FlushRenderThread(CmdList);
    const auto& Draws = CmdList.Run();
    ASSERT_EQ(Draws.size(), 3u);
    // Layers run from the highest key down: blue at 9, then red at 5, then the green key-0 tiles.
    EXPECT_EQ(Draws[0].Vertices[0].Color.B, 1.0f);
    EXPECT_EQ(Draws[1].Vertices[0].Color.R, 1.0f);
    EXPECT_EQ(Draws[2].Vertices[0].Color.G, 1.0f);
    // Two tiles of two triangles each.
    EXPECT_EQ(Draws[2].NumPrimitives, 4u) << "both key-0 tiles share one batch";
    // Without a view rect set, the flush uses the whole target.
    EXPECT_EQ(Canvas.GetViewRect(), FIntRect(0, 0, 200, 100));

    // The lookup still finds each layer after the sort moved them.
    Canvas.PushDepthSortKey(5);
    EXPECT_EQ(Canvas.GetDepthLayer(5).DepthSortKey, 5);
    EXPECT_EQ(Canvas.GetDepthLayer(0).DepthSortKey, 0);
    EXPECT_EQ(Canvas.GetDepthLayers().Num(), 3);

    // Without delete-on-render the same batches draw again.
    FRecordingCommandList Again;
    Canvas.FlushRenderThread(Again);
    EXPECT_EQ(Again.Run().size(), 3u);
}

TEST_F(CanvasTest, FlushPermissions) {
    Canvas.SetViewRect(FIntRect(10, 10, 50, 50));
    Canvas.DrawTile(0, 0, 1, 1, 0, 0, 1, 1, FLinearColor(1, 1, 1, 1), &Texture);
    // DeleteOnRender alone lacks MayFlush, so an unforced flush records nothing and nothing counts
    // as drawn.
    Canvas.SetPermissions(FCanvas::DeleteOnRender);
    FRecordingCommandList Unforced;
    Canvas.FlushRenderThread(Unforced);
    EXPECT_TRUE(Unforced.Run().empty());
    EXPECT_FALSE(Canvas.HasDrawnSomething());

    FRecordingCommandList Forced;
    // Forcing draws despite the missing permission. DeleteOnRender then removes the layers, and
    // the view rect set earlier is kept.
    Canvas.FlushRenderThread(Forced, true);
    EXPECT_EQ(Forced.Run().size(), 1u);
    EXPECT_TRUE(Canvas.HasDrawnSomething());
    EXPECT_EQ(Canvas.GetDepthLayers().Num(), 0) << "delete-on-render consumes the layers";
    EXPECT_EQ(Canvas.GetViewRect(), FIntRect(10, 10, 50, 50));

    // The game-thread flush runs the draw at once while no rendering thread runs.
    Canvas.SetPermissions(FCanvas::MayFlush | FCanvas::DeleteOnRender);
    Canvas.DrawTile(0, 0, 1, 1, 0, 0, 1, 1, FLinearColor(1, 1, 1, 1), &Texture);
    Canvas.Flush();
    EXPECT_EQ(Canvas.GetDepthLayers().Num(), 0);
}

TEST_F(CanvasTest, StereoWithoutADeviceDrawsOnce) {
    // With stereo on but no stereo device, the line is recorded once: two vertices.
    Canvas.bStereoRendering = true;
    FCanvasLineItem Line(FVector2D(0, 0), FVector2D(5, 5));
    Canvas.DrawItem(Line);
    EXPECT_EQ(ElementBatch(0, 0)->GetData()->BatchedElements.GetLineVerts().Num(), 2);
}

TEST(CanvasBlendModes, MaterialBlendModeConversion) {
    // Values 0 to 4 map in order. Any other value, such as 5 or -1, falls back to translucent.
    const int32 Cases[][2] = {{0, CBM_Opaque}, {1, CBM_Masked}, {2, CBM_Translucent}, {3, CBM_Additive}, {4, CBM_Modulate}, {5, CBM_Translucent}, {-1, CBM_Translucent}};
    for (const auto& Case : Cases) EXPECT_EQ(BlendModeToCanvasBlendMode(Case[0]), Case[1]) << Case[0];
}

} // namespace
