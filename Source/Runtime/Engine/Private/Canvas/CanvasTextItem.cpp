// The text item: centring, outline, shadow and main passes over the font's glyph pages.
#include "Canvas/CanvasTextItem.h"

#include "Canvas/CanvasFont.h"
#include "Canvas/CanvasTextWrapper.h"
#include "RenderResource.h"

#include <cwctype>

FCanvasTextItem::FCanvasTextItem(const FVector2D& InPosition, const FString& InText, const ICanvasFont* InFont, const FLinearColor& InColor)
    : FCanvasItem(InPosition), Text(InText), Font(InFont) {
    Color = InColor;
    // Text defaults to translucent blending, whatever FCanvasItem sets.
    BlendMode = CBM_Translucent;
}

void FCanvasTextItem::Draw(FCanvas* Canvas) {
    if (!Canvas || !Font || Text.IsEmpty()) return;
    const bool bShadow = FontRenderInfo.bEnableShadow != 0;
    // Turning on shadows with a zero offset replaces both the offset and ShadowColor on the item
    // itself, so the change persists after Draw.
    if (bShadow && ShadowOffset.X == 0.0f && ShadowOffset.Y == 0.0f) {
        ShadowOffset = FVector2D(1, 1);
        ShadowColor = FLinearColor(0, 0, 0, 1);
    }
    if (Font->UsesDistanceFieldAlpha()) {
        // Only Masked and Translucent are remapped, and BlendMode is written back, so later draws
        // see the distance-field mode.
        if (BlendMode == CBM_Masked) BlendMode = bShadow ? CBM_MaskedDistanceFieldShadowed : CBM_MaskedDistanceField;
        else if (BlendMode == CBM_Translucent) BlendMode = bShadow ? CBM_TranslucentDistanceFieldShadowed : CBM_TranslucentDistanceField;
    }
    // Runtime glyph atlases hold coverage in alpha only.
    if (Font->GetFontCacheType() == EFontCacheType::Runtime) BlendMode = CBM_TranslucentAlphaOnly;

    FVector2D DrawPos = Position;
    if (bCentreX || bCentreY) {
        // Runtime fonts are measured by the UI font service, which arrives with the UI renderer.
        float Width = 0.0f, Height = 0.0f;
        // Runtime fonts are not measured, so their width and height stay 0 and centring moves
        // nothing.
        if (Font->GetFontCacheType() == EFontCacheType::Offline) {
            MeasureCanvasText(Font, *Text, Text.Len(), Scale.X, Scale.Y, FVector2D(0, 0), Width, Height);
        }
        // Truncation toward zero: a width of 51 moves the pen by -25, not -25.5.
        if (bCentreX) DrawPos.X += float(int32(-Width / 2.0f));
        if (bCentreY) DrawPos.Y += float(int32(-Height / 2.0f));
    }

    // Clearing the batch makes the first glyph of the first pass look one up.
    BatchedElements = nullptr;
    if (bOutlined) {
        FLinearColor Outline = OutlineColor;
        Outline.A *= Canvas->AlphaScale;
        const FVector2D Offsets[4] = {FVector2D(-1, -1), FVector2D(-1, 1), FVector2D(1, 1), FVector2D(1, -1)};
        // The four diagonal copies are appended before the shadow and main passes, so those passes
        // land after the outline in the batch.
        for (const FVector2D& Offset : Offsets) DrawStringInternal(*Canvas, DrawPos + Offset, Outline);
    }
    if (bShadow) {
        // The shadow takes its alpha from the main Color, not from ShadowColor.
        const FLinearColor Shadow(ShadowColor.R, ShadowColor.G, ShadowColor.B, Color.A * Canvas->AlphaScale);
        DrawStringInternal(*Canvas, DrawPos + ShadowOffset, Shadow);
    }
    FLinearColor Main = Color;
    Main.A *= Canvas->AlphaScale;
    DrawStringInternal(*Canvas, DrawPos, Main);
}

void FCanvasTextItem::DrawStringInternal(FCanvas& Canvas, const FVector2D& DrawPos, const FLinearColor& DrawColor) {
    // Reset on every pass, so after Draw MeasuredSize holds the size from the main pass.
    MeasuredSize = FVector2D(0, 0);
    // Runtime fonts draw through the UI framework's font cache, which arrives with the UI
    // renderer; until then they draw nothing.
    if (Font->GetFontCacheType() == EFontCacheType::Offline) DrawStringOffline(Canvas, DrawPos, DrawColor);
}

void FCanvasTextItem::DrawStringOffline(FCanvas& Canvas, const FVector2D& DrawPos, const FLinearColor& DrawColor) {
    const uint32 HitId = Canvas.GetHitProxyId();
    const TCHAR* Chars = *Text;
    const int32 Length = Text.Len();
    const float MaxCharHeight = Font->GetMaxCharHeight();
    float LineX = 0.0f, LineY = 0.0f;
    const FTexture* CurrentTexture = nullptr;
    FVector2D InvTextureSize(0, 0);
    for (int32 Index = 0; Index < Length; ++Index) {
        const TCHAR Ch = Chars[Index];
        // Characters that fail to map are skipped with no advance; a line terminator counts only
        // if it maps to a valid index.
        const int32 CharIndex = Font->RemapChar(Ch);
        if (CharIndex < 0 || CharIndex >= Font->GetNumCharacters()) continue;
        // The first mapped character makes the height one line, and each terminator adds another.
        if (MeasuredSize.Y == 0.0f) MeasuredSize.Y = MaxCharHeight * Scale.Y;
        if (IsCanvasLineTerminator(Ch)) {
            MeasuredSize.Y += MaxCharHeight * Scale.Y;
            LineY += MaxCharHeight * Scale.Y;
            LineX = 0.0f;
            continue;
        }
        const FFontCharacter& Glyph = Font->GetCharacter(CharIndex);
        if (Glyph.TextureIndex >= Font->GetNumTextures()) continue;
        const FTexture* Page = Font->GetTextureResource(Glyph.TextureIndex);
        if (!Page) continue;
        // A new batch is fetched only when the glyph page changes, so glyphs on different pages go
        // to separate batches.
        if (Page != CurrentTexture || !BatchedElements) {
            CurrentTexture = Page;
            BatchedElements = Canvas.FindOrAddElementBatch(ECanvasElementType::Triangle, nullptr, Page, BlendMode, FontRenderInfo.GlowInfo);
            const int32 PageSizeX = GetTextureSizeX(Page), PageSizeY = GetTextureSizeY(Page);
            // A page with zero size gives zero UVs instead of a division by zero.
            InvTextureSize = FVector2D(PageSizeX > 0 ? 1.0f / float(PageSizeX) : 0.0f, PageSizeY > 0 ? 1.0f / float(PageSizeY) : 0.0f);
        }
        const float X = DrawPos.X + LineX;
        // The glyph's vertical offset is scaled with the text.
        const float Y = DrawPos.Y + LineY + float(Glyph.VerticalOffset) * Scale.Y;
        const float SizeX = float(Glyph.USize) * Scale.X;
        const float SizeY = float(Glyph.VSize) * Scale.Y;
        const float U0 = float(Glyph.StartU) * InvTextureSize.X, V0 = float(Glyph.StartV) * InvTextureSize.Y;
        const float U1 = float(Glyph.StartU + Glyph.USize) * InvTextureSize.X, V1 = float(Glyph.StartV + Glyph.VSize) * InvTextureSize.Y;
        // As with tiles, positions are multiplied by Depth and W is Depth.
        const int32 A = BatchedElements->AppendMeshVertex(FVector4(X * Depth, Y * Depth, 0, Depth), FVector2D(U0, V0), DrawColor, HitId);
        const int32 B = BatchedElements->AppendMeshVertex(FVector4((X + SizeX) * Depth, Y * Depth, 0, Depth), FVector2D(U1, V0), DrawColor, HitId);
        const int32 C = BatchedElements->AppendMeshVertex(FVector4(X * Depth, (Y + SizeY) * Depth, 0, Depth), FVector2D(U0, V1), DrawColor, HitId);
        const int32 D =
            BatchedElements->AppendMeshVertex(FVector4((X + SizeX) * Depth, (Y + SizeY) * Depth, 0, Depth), FVector2D(U1, V1), DrawColor, HitId);
        BatchedElements->AddTriangle(A, B, D, Page, BlendMode, FontRenderInfo.GlowInfo);
        BatchedElements->AddTriangle(A, D, C, Page, BlendMode, FontRenderInfo.GlowInfo);

        float Advance = SizeX;
        // The last glyph of a word gets no kerning or spacing.
        const bool bNextIsGlyph = Index + 1 < Length && !std::iswspace(wint_t(Chars[Index + 1]));
        // Kerning and ExtraSpacing are scaled by Scale.X; for example, kerning 1 with spacing 2 at
        // scale 2 adds 6.
        if (bNextIsGlyph) Advance += (float(Font->GetKerning()) + ExtraSpacing) * Scale.X;
        LineX += Advance;
        // MeasuredSize.X keeps the furthest pen position reached on any line.
        if (LineX > MeasuredSize.X) MeasuredSize.X = LineX;
    }
}

int32 DrawStringWithShadow(FCanvas* Canvas, float X, float Y, const FString& String, const ICanvasFont* Font, const FLinearColor& Color,
                           const FLinearColor& ShadowColor) {
    FCanvasTextItem Item(FVector2D(X, Y), String, Font, Color);
    // Distance-field fonts get a shadowed blend mode instead of a separate shadow pass; Draw
    // leaves that mode as it is unless the font is a runtime font.
    if (Font && Font->UsesDistanceFieldAlpha()) {
        Item.BlendMode = CBM_MaskedDistanceFieldShadowed;
    } else {
        Item.FontRenderInfo.bEnableShadow = 1;
        Item.ShadowOffset = FVector2D(1, 1);
        Item.ShadowColor = ShadowColor;
    }
    if (Canvas) Canvas->DrawItem(Item);
    // Returns the height measured by the main pass, or 0 when Canvas is null, because nothing was
    // drawn.
    return int32(Item.MeasuredSize.Y);
}
