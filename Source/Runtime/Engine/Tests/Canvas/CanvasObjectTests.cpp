// The script canvas object: per-frame set-up, its natives' checks, wrapped text and projection.
#include "Canvas/CanvasObject.h"

#include "../EngineObjectSystemForTests.h"
#include "Canvas/Canvas.h"
#include "Canvas/RenderTarget.h"
#include "CanvasTestFont.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"

#include <gtest/gtest.h>

namespace {

// Its size matches the 100 x 50 given to Init, so the projection and clip checks use the same
// frame.
class FFrameTarget : public FRenderTarget {
public:
    FIntPoint GetSizeXY() const override { return FIntPoint(100, 50); }
};

class CanvasObjectTest : public ::testing::Test {
protected:
    // The object system must be running before NewObject. DrawContext is pointed at the fixture's
    // canvas, so the natives record their draws there.
    void SetUp() override {
        StartObjectSystemForEngineTests();
        Object = NewObject<UCanvas>(GetTransientPackageObject());
        Object->Init(100, 50, nullptr);
        Object->DrawContext = &Canvas;
    }
    // Assumes depth layer 0 and the given batch exist.
    const FBatchedElements& Elements(int32 Batch = 0) const {
        return Canvas.GetDepthLayers()[0]->Batches[Batch]->AsElementBatch()->GetData()->BatchedElements;
    }

    FFrameTarget Target;
    FCanvas Canvas{&Target, 0.0f, 0.0f, 0.0f, 3};
    FTestCanvasFont Font;
    UCanvas* Object = nullptr;
};

TEST_F(CanvasObjectTest, InitAndResetFromDefaults) {
    // Init sets the clip extent to the frame size.
    EXPECT_EQ(Object->ClipX, 100.0f);
    EXPECT_EQ(Object->ClipY, 50.0f);
    Object->OrgX = 5.0f;
    Object->bCenterX = true;
    // Red 1 becomes byte 255. Alpha 1 scaled by 0.5 comes out as 127, not 128.
    Object->SetLinearDrawColor(FLinearColor(1, 0, 0, 1), 0.5f);
    EXPECT_EQ(Object->DrawColor.R, 255);
    EXPECT_EQ(Object->DrawColor.A, 127);
    // Reset(true) keeps the origin but clears centring and sets the draw colour to opaque mid
    // grey. Update then zeroes the origin.
    Object->Reset(true);
    EXPECT_EQ(Object->OrgX, 5.0f);
    EXPECT_FALSE(Object->bCenterX);
    EXPECT_EQ(Object->DrawColor, FColor(127, 127, 127, 255));
    Object->Update();
    EXPECT_EQ(Object->OrgX, 0.0f);
}

TEST_F(CanvasObjectTest, NativesRejectEmptyInput) {
    // Each native here gets degenerate input: a zero-length line, a zero-width box, a negative
    // texture height, a two-sided polygon, empty text and no triangles. None of them is expected
    // to create a depth layer.
    Object->K2_DrawLine(FVector2D(1, 1), FVector2D(1, 1), 1.0f, FLinearColor(1, 1, 1, 1));
    Object->K2_DrawBox(FVector2D(1, 1), FVector2D(0, 5), 1.0f);
    Object->K2_DrawTexture(nullptr, FVector2D(0, 0), FVector2D(5, -1), FVector2D(0, 0), FVector2D(1, 1), FLinearColor(1, 1, 1, 1), 0, 0, FVector2D());
    Object->K2_DrawPolygon(nullptr, FVector2D(5, 5), FVector2D(3, 3), 2, FLinearColor(1, 1, 1, 1));
    Object->K2_DrawText(&Font, FString(), FVector2D(0, 0), FLinearColor(1, 1, 1, 1), 0, FLinearColor(), FVector2D(), false, false, false, FLinearColor());
    Object->K2_DrawTriangle(nullptr, TArray<FCanvasUVTri>());
    EXPECT_EQ(Canvas.GetDepthLayers().Num(), 0);
    EXPECT_EQ(Object->K2_StrLen(&Font, FString()).X, 0.0f);
    // Both an empty string and a missing font measure as zero width.
    EXPECT_EQ(Object->K2_StrLen(nullptr, FString(u"ab")).X, 0.0f);

    // A zero thickness still records a line; the end vertex keeps Y = 5.
    Object->K2_DrawLine(FVector2D(1, 1), FVector2D(4, 5), 0.0f, FLinearColor(1, 0, 0, 1));
    // A null texture is still drawn, and blend argument 3 records as additive. The line and the
    // tile land in separate batches.
    Object->K2_DrawTexture(nullptr, FVector2D(0, 0), FVector2D(5, 5), FVector2D(0, 0), FVector2D(1, 1), FLinearColor(1, 1, 1, 1), 3, 0, FVector2D());
    ASSERT_EQ(Canvas.GetDepthLayers()[0]->Batches.Num(), 2);
    EXPECT_EQ(Elements(0).GetLineVerts()[1].Position.Y, 5.0f);
    EXPECT_EQ(Canvas.GetDepthLayers()[0]->Batches[1]->AsElementBatch()->GetData()->BlendMode, CBM_Additive);
}

TEST_F(CanvasObjectTest, MeasuringNatives) {
    // Two 7 pixel glyphs give 14. The height is the glyph height of 10, not the font's maximum of
    // 12.
    const FVector2D Length = Object->K2_StrLen(&Font, FString(u"ab"));
    EXPECT_EQ(Length.X, 14.0f);
    EXPECT_EQ(Length.Y, 10.0f);
    // At scale 1.5, 7 * 1.5 = 10.5, and the reported width is 10.
    const FVector2D Scaled = Object->K2_TextSize(&Font, FString(u"a"), FVector2D(1.5f, 1.5f));
    EXPECT_EQ(Scaled.X, 10.0f);
    float Width = -1.0f, Height = -1.0f;
    // The -1 starting values show that a null font leaves both outputs untouched.
    Object->StrLen(nullptr, FString(u"a"), Width, Height);
    EXPECT_EQ(Width, -1.0f) << "no output without a font";
}

TEST_F(CanvasObjectTest, WrappedTextStepsByTheTallestCharacter) {
    // The origin is added to the x of 16 passed below, so drawing starts at 26.
    Object->OrgX = 10.0f;
    int32 Width = 0, Height = 0;
    // From x = 16 + 10 the clip edge leaves 74 pixels; the middle of the last B of
    // "AAAAAAAA BBB" lies at 76.5, so the text wraps at the space.
    EXPECT_EQ(Object->WrappedPrint(true, 16, 0, Width, Height, &Font, 1, 1, false, false, FString(u"AAAAAAAA BBB"), FFontRenderInfo()), 2);
    // The widest line is "AAAAAAAA", 8 * 7 = 56 pixels. The height is two lines stepped by the
    // font's maximum height of 12.
    EXPECT_EQ(Width, 56);
    EXPECT_EQ(Height, 24);
    const auto& Verts = Elements().GetMeshVerts();
    // Only 8 A and 3 B glyphs produce quads, 4 vertices each. The space at the wrap draws nothing.
    ASSERT_EQ(Verts.Num(), 11 * 4);
    EXPECT_EQ(Verts[0].Position.X, 26.0f);
    // Vertex 32 is the first vertex of glyph 9, the first B, which starts the second line one 12
    // pixel step down.
    EXPECT_EQ(Verts[32].Position.Y, 12.0f);
    // DrawText returns one line's height, the font's maximum of 12.
    EXPECT_EQ(Object->DrawText(&Font, FString(u"ab"), 0, 0), 12.0f);
    // A null font returns zero lines.
    EXPECT_EQ(Object->WrappedPrint(true, 0, 0, Width, Height, nullptr, 1, 1, false, false, FString(u"ab"), FFontRenderInfo()), 0);
}

TEST_F(CanvasObjectTest, ProjectThroughTheView) {
    // With no view set, the point lands at the centre of the 100 x 50 frame with Z = 0.
    const FVector Centre = Object->Project(FVector(5, 5, 5));
    EXPECT_EQ(Centre.X, 50.0f);
    EXPECT_EQ(Centre.Y, 25.0f);
    EXPECT_EQ(Centre.Z, 0.0f);
    FMatrix View = FMatrix::Identity;
    View.M[2][3] = 1.0f; // w = z
    View.M[3][3] = 0.0f;
    Object->SetView(&View);
    // Here w = z = 2, so x/w = 0.5 maps to (0.5 + 1) / 2 * 100 = 75. y/w = 0.25 maps to (1 - 0.25)
    // / 2 * 50 = 18.75, and z/w = 1.
    const FVector Ahead = Object->Project(FVector(1, 0.5f, 2));
    EXPECT_FLOAT_EQ(Ahead.X, 75.0f);
    EXPECT_FLOAT_EQ(Ahead.Y, 18.75f);
    EXPECT_FLOAT_EQ(Ahead.Z, 1.0f);
    // A negative w puts the point behind the camera, and its Z is returned as 0.
    EXPECT_EQ(Object->Project(FVector(1, 0, -2)).Z, 0.0f) << "behind the camera";
}

TEST(CanvasObject, FontRenderInfoEnablesGlowByAlpha) {
    // A glow colour with alpha 0 leaves the glow disabled and its outer radius at zero. The second
    // call's alpha of 0.5 enables it and takes the radius (1, 2).
    const FFontRenderInfo Plain = UCanvas::MakeFontRenderInfo(true, false, FLinearColor(1, 0, 0, 0), FVector2D(1, 1));
    EXPECT_EQ(Plain.bClipText, 1u);
    EXPECT_EQ(Plain.GlowInfo.bEnableGlow, 0u);
    EXPECT_EQ(Plain.GlowInfo.GlowOuterRadius.X, 0.0f);
    const FFontRenderInfo Glow = UCanvas::MakeFontRenderInfo(false, true, FLinearColor(1, 0, 0, 0.5f), FVector2D(1, 2));
    EXPECT_EQ(Glow.GlowInfo.bEnableGlow, 1u);
    EXPECT_EQ(Glow.GlowInfo.GlowOuterRadius.Y, 2.0f);
}

} // namespace
