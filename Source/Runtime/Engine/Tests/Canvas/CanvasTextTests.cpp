// Text on the canvas: the measurement rule, word wrapping and the text item's passes.
#include "Canvas/CanvasTextItem.h"

#include "Canvas/Canvas.h"
#include "Canvas/CanvasTextWrapper.h"
#include "Canvas/RenderTarget.h"
#include "CanvasTestFont.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies an engine string into a standard string so gtest can compare and print wrapped lines.
std::u16string ToStd(const FString& S) { return std::u16string(*S); }

// The expectations imply the test font's A, B and C each advance 7 and stand 10 high. So "AB"
// measures 7 + kerning 2 + 7 = 16, which shows kerning between two letters is counted.
TEST(CanvasTextMeasure, KerningAndSpacingStopAtWordEnds) {
    FTestCanvasFont Font;
    Font.Kerning[{u'A', u'B'}] = 2;
    Font.Kerning[{u'A', u' '}] = 5;
    float Width = 0, Height = 0;
    MeasureCanvasText(&Font, u"AB", 2, 1, 1, FVector2D(0, 0), Width, Height);
    EXPECT_EQ(Width, 16.0f);
    EXPECT_EQ(Height, 10.0f);
    // "A B": A advances by its width only (a space follows); the space by width + kerning(A, space).
    MeasureCanvasText(&Font, u"A B", 3, 1, 1, FVector2D(0, 0), Width, Height);
    EXPECT_EQ(Width, 7.0f + 3.0f + 5.0f + 7.0f);
    // Spacing (2, 3) adds 2 after A but nothing after the last letter, giving 7 + 2 + 7 = 16. It
    // adds 3 to the height once, giving 10 + 3 = 13.
    MeasureCanvasText(&Font, u"AC", 2, 1, 1, FVector2D(2, 3), Width, Height);
    EXPECT_EQ(Width, 16.0f) << "spacing after A, none after the last letter";
    EXPECT_EQ(Height, 13.0f);

    // Starting both outputs at -1 shows the calls write them, including the null-font and
    // empty-string cases, which report zero.
    int32 IntWidth = -1, IntHeight = -1;
    // The height is 10 × 1.5 = 15, and the width 7 × 1.5 is cut to an integer.
    MeasureScaledText(&Font, 1.5f, 1.5f, IntWidth, IntHeight, u"C");
    EXPECT_EQ(IntWidth, 10) << "10.5 truncated";
    EXPECT_EQ(IntHeight, 15);
    MeasureScaledText(nullptr, 1, 1, IntWidth, IntHeight, u"C");
    EXPECT_EQ(IntWidth, 0);
    MeasureStringUnscaled(&Font, IntWidth, IntHeight, u"");
    EXPECT_EQ(IntWidth, 0);
    EXPECT_EQ(IntHeight, 0);
}

// The fixture is a 100 by 100 render target, a canvas drawing into it, and the test font. Wrap
// runs the canvas's wrapper at a given width and returns only each line's text.
class CanvasWrapTest : public ::testing::Test {
protected:
    class FTarget : public FRenderTarget {
    public:
        FIntPoint GetSizeXY() const override { return FIntPoint(100, 100); }
    } Target;
    FCanvas Canvas{&Target, 0.0f, 0.0f, 0.0f, 3};
    FTestCanvasFont Font;

    // LineData is handed straight to WrapText, so a test can read the per-line pairs the wrapper
    // fills.
    std::vector<std::u16string> Wrap(const TCHAR* Text, float Width, TArray<TPair<int32, int32>>* LineData = nullptr) {
        FCanvasTextSizing Sizing;
        Sizing.ExtentX = Width;
        Sizing.Font = &Font;
        TArray<FCanvasWrappedLine> Lines;
        Canvas.WrapText(Sizing, Text, Lines, LineData);
        std::vector<std::u16string> Out;
        for (const FCanvasWrappedLine& Line : Lines) Out.push_back(ToStd(Line.LineText));
        return Out;
    }
};

TEST_F(CanvasWrapTest, BreaksAtSpacesAndMandatoryBreaks) {
    using V = std::vector<std::u16string>;
    // At width 40, "AAA" is 21 wide and "AAA BBB" is 21 + 3 + 21 = 45, so each word goes on its
    // own line.
    EXPECT_EQ(Wrap(u"AAA BBB CCC", 40.0f), (V{u"AAA", u"BBB", u"CCC"}));
    EXPECT_EQ(Wrap(u"AA\nBB", 100.0f), (V{u"AA", u"BB"}));
    EXPECT_EQ(Wrap(u"AA\r\nBB", 100.0f), (V{u"AA", u"BB"})) << "CR LF is one break";
    EXPECT_EQ(Wrap(u"AA   BB", 20.0f), (V{u"AA", u"BB"})) << "trailing and leading spaces are dropped";
    EXPECT_TRUE(Wrap(u"", 20.0f).empty());
}

TEST_F(CanvasWrapTest, LongWordsBreakInsideAndNarrowWidthsMakeEmptyLines) {
    using V = std::vector<std::u16string>;
    // Three A's are 21 wide and four are 28, so at width 24 the unbroken word splits after every
    // third character.
    EXPECT_EQ(Wrap(u"AAAAAA", 24.0f), (V{u"AAA", u"AAA"}));
    TArray<TPair<int32, int32>> LineData;
    EXPECT_EQ(Wrap(u"AB", 2.0f, &LineData), (V{u"", u""})) << "no progress: as many empty lines as characters";
    // With width 2 not even one 7-wide glyph fits. The wrapper still emits one line per character,
    // and the first line's pair is (0, 0).
    ASSERT_EQ(LineData.Num(), 2);
    EXPECT_EQ(LineData[0].Key, 0);
    EXPECT_EQ(LineData[0].Value, 0);
}

class CanvasTextItemTest : public CanvasWrapTest {
protected:
    // Returns the batched elements of the given batch in the first depth layer. The tests expect
    // DrawItem to put every glyph quad there.
    const FBatchedElements& Elements(int32 Batch = 0) const {
        return Canvas.GetDepthLayers()[0]->Batches[Batch]->AsElementBatch()->GetData()->BatchedElements;
    }
};

TEST_F(CanvasTextItemTest, GlyphQuadsAndMeasuredSize) {
    Font.UniformKerning = 1;
    FCanvasTextItem Item(FVector2D(10, 20), FString(u"ab c\ncd"), &Font, FLinearColor(1, 1, 1, 1));
    Item.ExtraSpacing = 1.0f;
    Canvas.DrawItem(Item);
    // "ab c": a advances 7 + 1 + 1, b 7 (a space follows), the space 3 + 2, c 7 (a line feed follows).
    EXPECT_EQ(Item.MeasuredSize.X, 28.0f);
    EXPECT_EQ(Item.MeasuredSize.Y, 24.0f) << "two lines of the maximum character height";
    // Each glyph is a four-vertex quad, so vertex 4 is the first corner of b. Its X is 10 + 9 =
    // 19.
    const auto& Verts = Elements().GetMeshVerts();
    ASSERT_EQ(Verts.Num(), 6 * 4) << "one quad per glyph, the line feed none";
    EXPECT_EQ(Verts[4].Position.X, 19.0f);
    // The expected U puts a in a grid of 16 columns, each 16 texels wide, across 256 texels. Its
    // left edge is its column times 16 over 256.
    const float AU = float(('a' % 16) * 16) / 256.0f;
    EXPECT_FLOAT_EQ(Verts[0].UV.X, AU);
    // Vertex 16 starts the fifth quad, which is the c of the second line. Its Y is 20 + 12 = 32,
    // with 12 as the line height.
    EXPECT_EQ(Verts[16].Position.Y, 32.0f) << "the second line starts one maximum height lower";
    EXPECT_EQ(Canvas.GetDepthLayers()[0]->Batches[0]->AsElementBatch()->GetData()->BlendMode, CBM_Translucent);
}

// The passes are drawn in order: outlines first (vertices 0 to 31), then the shadow (32 to 39),
// then the main text (40 to 47).
TEST_F(CanvasTextItemTest, ShadowOutlineAndCentring) {
    FCanvasTextItem Item(FVector2D(50, 50), FString(u"ab"), &Font, FLinearColor(1, 1, 1, 0.5f));
    Item.FontRenderInfo.bEnableShadow = 1;
    Item.bOutlined = true;
    Item.bCentreX = true;
    Item.bCentreY = true;
    Canvas.DrawItem(Item);
    EXPECT_EQ(Item.ShadowOffset.X, 1.0f);
    const auto& Verts = Elements().GetMeshVerts();
    ASSERT_EQ(Verts.Num(), 6 * 2 * 4) << "four outline passes, a shadow and the main pass";
    // Width 14 and height 10 centre the text by (-7, -5).
    EXPECT_EQ(Verts[40].Position.X, 43.0f);
    EXPECT_EQ(Verts[40].Position.Y, 45.0f);
    EXPECT_EQ(Verts[32].Position.X, 44.0f) << "the shadow one pixel right";
    EXPECT_EQ(Verts[32].Color.R, 0.0f);
    EXPECT_EQ(Verts[32].Color.A, 0.5f) << "the shadow takes the text's alpha";
    // The first outline pass sits one pixel left of the centred text, at 43 - 1 = 42.
    EXPECT_EQ(Verts[0].Position.X, 42.0f);
    EXPECT_EQ(Item.MeasuredSize.X, 14.0f);
}

// A distance-field font with a shadow selects the shadowed distance-field blend mode. A
// runtime-cached font instead selects alpha-only blending and, as expected here, reports zero
// measured width.
TEST_F(CanvasTextItemTest, BlendModesFollowTheFont) {
    Font.bDistanceField = true;
    FCanvasTextItem Item(FVector2D(0, 0), FString(u"a"), &Font, FLinearColor(1, 1, 1, 1));
    Item.FontRenderInfo.bEnableShadow = 1;
    Canvas.DrawItem(Item);
    EXPECT_EQ(Item.BlendMode, CBM_TranslucentDistanceFieldShadowed);

    Font.CacheType = EFontCacheType::Runtime;
    FCanvasTextItem Runtime(FVector2D(0, 0), FString(u"a"), &Font, FLinearColor(1, 1, 1, 1));
    Canvas.DrawItem(Runtime);
    EXPECT_EQ(Runtime.BlendMode, CBM_TranslucentAlphaOnly);
    EXPECT_EQ(Runtime.MeasuredSize.X, 0.0f);

    FCanvasTextItem Empty(FVector2D(0, 0), FString(u""), &Font, FLinearColor(1, 1, 1, 1));
    // Presetting MeasuredSize shows that DrawItem returns before measuring when the string is
    // empty.
    Empty.MeasuredSize = FVector2D(3, 3);
    Canvas.DrawItem(Empty);
    EXPECT_EQ(Empty.MeasuredSize.X, 3.0f) << "nothing happens for an empty string";
}

TEST_F(CanvasTextItemTest, DrawStringWithShadowReturnsTheHeight) {
    // The returned 12 is the glyph height. The 16 vertices are two glyphs drawn in two passes, the
    // shadow and the text.
    EXPECT_EQ(DrawStringWithShadow(&Canvas, 0, 0, FString(u"ab"), &Font, FLinearColor(1, 1, 1, 1)), 12);
    EXPECT_EQ(Elements().GetMeshVerts().Num(), 16);
}

} // namespace
