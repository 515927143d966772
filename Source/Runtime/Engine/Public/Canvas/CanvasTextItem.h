// FCanvasTextItem: one string drawn glyph by glyph from a font's glyph pages, with optional
// centring, outline and drop shadow. The only way the canvas draws text.
#pragma once

#include "CoreTypes.h"
#include "Canvas/CanvasItem.h"
#include "Containers/String.h"

class ICanvasFont;

struct FFontRenderInfo {
    uint32 bClipText : 1 = 0;
    uint32 bEnableShadow : 1 = 0;
    FDepthFieldGlowInfo GlowInfo;
};

class FCanvasTextItem : public FCanvasItem {
public:
    // Translucent by default.
    FCanvasTextItem(const FVector2D& InPosition, const FString& InText, const ICanvasFont* InFont, const FLinearColor& InColor);

    using FCanvasItem::Draw;
    // Draws nothing without a canvas, a font or text. Leaves the size of the main pass in
    // MeasuredSize. May adjust ShadowOffset, ShadowColor and BlendMode for the font.
    void Draw(FCanvas* Canvas) override;

    FString Text;
    const ICanvasFont* Font;
    // Extra advance after every glyph, unscaled pixels.
    float ExtraSpacing = 0.0f;
    // Homogeneous w of glyph vertices.
    float Depth = 1.0f;
    FFontRenderInfo FontRenderInfo;
    FLinearColor ShadowColor = FLinearColor(0, 0, 0, 1);
    FVector2D ShadowOffset = FVector2D(0, 0);
    FVector2D MeasuredSize = FVector2D(0, 0);
    bool bCentreX = false;
    bool bCentreY = false;
    bool bOutlined = false;
    FLinearColor OutlineColor = FLinearColor(0, 0, 0, 1);
    FVector2D Scale = FVector2D(1, 1);

private:
    void DrawStringInternal(FCanvas& Canvas, const FVector2D& DrawPos, const FLinearColor& DrawColor);
    void DrawStringOffline(FCanvas& Canvas, const FVector2D& DrawPos, const FLinearColor& DrawColor);

    FBatchedElements* BatchedElements = nullptr;
};

// Draws String at (X, Y) with a one-pixel drop shadow (a distance-field font draws its own);
// returns the drawn height in whole pixels.
int32 DrawStringWithShadow(FCanvas* Canvas, float X, float Y, const FString& String, const ICanvasFont* Font, const FLinearColor& Color,
                           const FLinearColor& ShadowColor = FLinearColor(0, 0, 0, 1));
