// The script canvas object: per-frame set-up, text operations through the frame's canvas, and
// the K2_ natives that build canvas items.
#include "Canvas/CanvasObject.h"

#include "Canvas/Canvas.h"
#include "Canvas/CanvasFont.h"
#include "Canvas/CanvasTextWrapper.h"
#include "GlobalResources.h"

#include <algorithm>
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectInitializer.h"

// Exposes these fields by name for reflection; DrawColor and the full sizes are not registered
// here.
IMPLEMENT_OBJECT_CLASS(UCanvas, u"/Script/Engine", 0) {
    Builder.Property(u"OrgX", &UCanvas::OrgX);
    Builder.Property(u"OrgY", &UCanvas::OrgY);
    Builder.Property(u"ClipX", &UCanvas::ClipX);
    Builder.Property(u"ClipY", &UCanvas::ClipY);
    Builder.Property(u"bCenterX", &UCanvas::bCenterX);
    Builder.Property(u"bCenterY", &UCanvas::bCenterY);
    Builder.Property(u"bNoSmooth", &UCanvas::bNoSmooth);
    Builder.Property(u"SizeX", &UCanvas::SizeX);
    Builder.Property(u"SizeY", &UCanvas::SizeY);
}

UCanvas::UCanvas(const FObjectInitializer& Initializer) : UObject(Initializer) {}

void UCanvas::Init(int32 Width, int32 Height, const FMatrix* InViewProjection) {
    // The full and current sizes both start at the frame size.
    SizeX = FullSizeX = Width;
    SizeY = FullSizeY = Height;
    SetView(InViewProjection);
    // Runs before the clip is set, restoring the default origin and draw colour; the clip then
    // covers the whole canvas.
    Reset(false);
    ClipX = float(SizeX);
    ClipY = float(SizeY);
}

void UCanvas::Reset(bool bKeepOrigin) {
    // Defaults come from the class default object, not from fixed constants.
    const UCanvas* Defaults = GetClass()->GetDefaultObject<UCanvas>();
    if (!bKeepOrigin) {
        OrgX = Defaults->OrgX;
        OrgY = Defaults->OrgY;
    }
    DrawColor = Defaults->DrawColor;
    // The centring and smoothing flags are cleared whether or not the origin is kept.
    bCenterX = false;
    bCenterY = false;
    bNoSmooth = false;
}

void UCanvas::Update() {
    // Repeats Init's reset and clip steps but leaves the sizes and the view alone.
    Reset(false);
    ClipX = float(SizeX);
    ClipY = float(SizeY);
}

void UCanvas::SetLinearDrawColor(const FLinearColor& Color, float AlphaOverride) {
    DrawColor = FColor(Color);
    // -1 means keep the alpha from the conversion. Otherwise alpha is scaled and clamped: 0.5
    // gives 127 (127.5 truncated), 1.2 gives 255, and -0.3 gives 0.
    if (AlphaOverride != -1.0f) {
        const float Alpha = AlphaOverride * 255.0f;
        DrawColor.A = uint8(Alpha <= 0.0f ? 0 : (Alpha >= 255.0f ? 255 : int32(Alpha)));
    }
}

void UCanvas::SetView(const FMatrix* InViewProjection) {
    bHasSceneView = InViewProjection != nullptr;
    // Without a view, Project maps every point to the clip centre with Z = 0.
    ViewProjection = InViewProjection ? *InViewProjection : FMatrix::Identity;
}

void UCanvas::DrawItem(FCanvasItem& Item) {
    // Without a DrawContext, drawing does nothing.
    if (DrawContext) DrawContext->DrawItem(Item);
}

void UCanvas::DrawItem(FCanvasItem& Item, const FVector2D& Position) {
    if (DrawContext) DrawContext->DrawItem(Item, Position);
}

void UCanvas::DrawItem(FCanvasItem& Item, float X, float Y) {
    if (DrawContext) DrawContext->DrawItem(Item, X, Y);
}

int32 UCanvas::WrappedPrint(bool bDraw, float X, float Y, int32& OutWidth, int32& OutHeight, const ICanvasFont* Font, float ScaleX, float ScaleY,
                            bool bCenterTextX, bool bCenterTextY, const FString& Text, const FFontRenderInfo& RenderInfo) {
    // Returns the line count, the widest line in OutWidth, and the line count times the font's
    // tallest character times ScaleY in OutHeight. A negative clip or a null font returns 0 and
    // leaves the outputs untouched.
    if (ClipX < 0.0f || ClipY < 0.0f || !Font) return 0;
    FCanvasTextSizing Sizing;
    // The wrap width is what is left from the pen to the right clip edge; for example, ClipX 800,
    // OrgX 0 and X 600 give 200.
    Sizing.ExtentX = ClipX - (X + OrgX);
    Sizing.Scale = FVector2D(ScaleX, ScaleY);
    Sizing.Font = Font;
    TArray<FCanvasWrappedLine> Lines;
    if (DrawContext) {
        DrawContext->WrapText(Sizing, *Text, Lines);
    } else {
        // Without a frame canvas the lines are only measured.
        FCanvasTextWrapper Wrapper;
        Wrapper.Run(*Text, Sizing, Lines, nullptr);
    }

    float LineY = Y + OrgY;
    if (bCenterTextY) {
        float TotalLinesHeight = 0.0f;
        for (const FCanvasWrappedLine& Line : Lines) TotalLinesHeight += Line.Extent.Y;
        // Vertical centring moves the block up by half the summed line extents, although lines
        // then step by the tallest character.
        LineY -= TotalLinesHeight / 2.0f;
    }
    // One item is reused for every line, with only its Text replaced each time.
    FCanvasTextItem Item(FVector2D(0, 0), FString(), Font, FLinearColor(DrawColor));
    Item.BlendMode = CBM_Translucent;
    Item.FontRenderInfo = RenderInfo;
    Item.Scale = FVector2D(ScaleX, ScaleY);

    float MaxWidth = 0.0f, TotalHeight = 0.0f;
    for (const FCanvasWrappedLine& Line : Lines) {
        float LineX = X + OrgX;
        // Each line is centred on its own width.
        if (bCenterTextX) LineX -= Line.Extent.X / 2.0f;
        float LineWidth = 0.0f;
        if (bDraw && DrawContext) {
            Item.Text = Line.LineText;
            DrawContext->DrawItem(Item, LineX, LineY);
            // The width comes from what Draw measured; with a runtime font this is 0, because
            // those fonts draw nothing.
            LineWidth = Item.MeasuredSize.X;
        } else {
            int32 Width = 0, Height = 0;
            // Lines that are only measured use the truncated integer measure.
            MeasureScaledText(Font, ScaleX, ScaleY, Width, Height, *Line.LineText);
            LineWidth = float(Width);
        }
        MaxWidth = std::max(MaxWidth, LineWidth);
        // Lines step by the font's tallest character, not by each line's own height.
        LineY += Font->GetMaxCharHeight() * ScaleY;
        TotalHeight += Font->GetMaxCharHeight() * ScaleY;
    }
    // Both outputs are truncated toward zero.
    OutWidth = int32(MaxWidth);
    OutHeight = int32(TotalHeight);
    return Lines.Num();
}

float UCanvas::DrawText(const ICanvasFont* Font, const FString& Text, float X, float Y, float XScale, float YScale, const FFontRenderInfo& RenderInfo) {
    int32 Width = 0, Height = 0;
    const bool bClip = RenderInfo.bClipText != 0;
    // In clip mode the wrapped pass only measures; the whole text is then drawn below as one
    // unwrapped item. The height returned is always that of the wrapped layout.
    WrappedPrint(!bClip, X, Y, Width, Height, Font, XScale, YScale, bCenterX, bCenterY, Text, RenderInfo);
    if (bClip && DrawContext) {
        // The int32 casts snap the origin toward zero, so -3.7 becomes -3 and 12.9 becomes 12.
        FCanvasTextItem Item(FVector2D(float(int32(X + OrgX)), float(int32(Y + OrgY))), Text, Font, FLinearColor(DrawColor));
        Item.BlendMode = CBM_Translucent;
        Item.FontRenderInfo = RenderInfo;
        Item.Scale = FVector2D(XScale, YScale);
        DrawContext->DrawItem(Item);
    }
    return float(Height);
}

void UCanvas::StrLen(const ICanvasFont* Font, const FString& Text, float& OutWidth, float& OutHeight) {
    // A null font leaves the outputs unchanged; otherwise MeasureCanvasText zeroes them before
    // measuring at scale 1.
    if (!Font) return;
    MeasureCanvasText(Font, *Text, Text.Len(), 1.0f, 1.0f, FVector2D(0, 0), OutWidth, OutHeight);
}

void UCanvas::TextSize(const ICanvasFont* Font, const FString& Text, float& OutWidth, float& OutHeight, float ScaleX, float ScaleY) {
    if (!Font) return;
    int32 Width = 0, Height = 0;
    // The result is truncated to whole pixels before being returned as floats.
    MeasureScaledText(Font, ScaleX, ScaleY, Width, Height, *Text);
    OutWidth = float(Width);
    OutHeight = float(Height);
}

FFontRenderInfo UCanvas::MakeFontRenderInfo(bool bClipText, bool bEnableShadow, const FLinearColor& GlowColor, const FVector2D& GlowOuterRadius,
                                            const FVector2D& GlowInnerRadius) {
    FFontRenderInfo Info;
    Info.bClipText = bClipText ? 1 : 0;
    Info.bEnableShadow = bEnableShadow ? 1 : 0;
    // Glow is on exactly when GlowColor's alpha is nonzero, and the radii are copied only then.
    Info.GlowInfo.bEnableGlow = GlowColor.A != 0.0f ? 1 : 0;
    if (Info.GlowInfo.bEnableGlow) {
        Info.GlowInfo.GlowColor = GlowColor;
        Info.GlowInfo.GlowOuterRadius = GlowOuterRadius;
        Info.GlowInfo.GlowInnerRadius = GlowInnerRadius;
    }
    return Info;
}

FVector UCanvas::Project(const FVector& WorldLocation) const {
    FVector4 Clip(0, 0, 0, 0);
    if (bHasSceneView) {
        const FVector4 Homogeneous = ViewProjection.TransformFVector4(FVector4(WorldLocation.X, WorldLocation.Y, WorldLocation.Z, 1.0f));
        // W is replaced by 0.0001 when it is zero, which avoids dividing by zero.
        const float W = Homogeneous.W != 0.0f ? Homogeneous.W : 0.0001f;
        // W is kept undivided so its sign can later show whether the point is in front.
        Clip = FVector4(Homogeneous.X / W, Homogeneous.Y / W, Homogeneous.Z / W, Homogeneous.W);
    }
    // The projection's vertical sign is 1 on every back end of this program.
    const float SignY = 1.0f;
    // Clip X from -1 to 1 maps to 0 to ClipX, and Y is flipped. With ClipX 800 and Clip.X 0.5, x
    // is 400 + 200 = 600; with ClipY 600 and Clip.Y 0.5, y is 300 - 150 = 150. Z is 0 when W is
    // not positive.
    return FVector(ClipX / 2.0f + ClipX / 2.0f * Clip.X, ClipY / 2.0f - SignY * ClipY / 2.0f * Clip.Y, Clip.W > 0.0f ? Clip.Z : 0.0f);
}

void UCanvas::K2_DrawLine(FVector2D ScreenPositionA, FVector2D ScreenPositionB, float Thickness, FLinearColor RenderColor) {
    // Lines of zero length are skipped.
    if (ScreenPositionA.X == ScreenPositionB.X && ScreenPositionA.Y == ScreenPositionB.Y) return;
    FCanvasLineItem Line(ScreenPositionA, ScreenPositionB);
    Line.Thickness = Thickness;
    Line.SetColor(RenderColor);
    DrawItem(Line);
}

void UCanvas::K2_DrawText(const ICanvasFont* RenderFont, const FString& RenderText, FVector2D ScreenPosition, FLinearColor RenderColor,
                          float Kerning, FLinearColor ShadowColor, FVector2D ShadowOffset, bool bCentreX, bool bCentreY, bool bOutlined,
                          FLinearColor OutlineColor) {
    // Empty text is skipped; a null font is caught later by the item's Draw.
    if (RenderText.IsEmpty()) return;
    FCanvasTextItem Item(ScreenPosition, RenderText, RenderFont, RenderColor);
    Item.ExtraSpacing = Kerning;
    Item.ShadowColor = ShadowColor;
    Item.ShadowOffset = ShadowOffset;
    Item.bCentreX = bCentreX;
    Item.bCentreY = bCentreY;
    Item.bOutlined = bOutlined;
    Item.OutlineColor = OutlineColor;
    DrawItem(Item);
}

void UCanvas::K2_DrawTexture(const FTexture* RenderTexture, FVector2D ScreenPosition, FVector2D ScreenSize, FVector2D CoordinatePosition,
                             FVector2D CoordinateSize, FLinearColor RenderColor, int32 MaterialBlendMode, float Rotation, FVector2D PivotPoint) {
    if (ScreenSize.X <= 0.0f || ScreenSize.Y <= 0.0f) return;
    // A null texture falls back to solid white. The UV maximum is the start plus the size, so
    // CoordinateSize (0.5, 1) from (0.25, 0) covers U 0.25 to 0.75.
    FCanvasTileItem Tile(ScreenPosition, RenderTexture ? RenderTexture : GSolidWhiteTexture, ScreenSize, CoordinatePosition,
                         FVector2D(CoordinatePosition.X + CoordinateSize.X, CoordinatePosition.Y + CoordinateSize.Y), RenderColor);
    Tile.BlendMode = BlendModeToCanvasBlendMode(MaterialBlendMode);
    // Only yaw is set, which is the turn applied in the screen plane about the pivot.
    Tile.Rotation.Yaw = Rotation;
    Tile.PivotPoint = PivotPoint;
    DrawItem(Tile);
}

void UCanvas::K2_DrawTriangle(const FTexture* RenderTexture, const TArray<FCanvasUVTri>& Triangles) {
    // An empty list returns before any item is built.
    if (Triangles.Num() == 0) return;
    FCanvasTriangleItem Item(Triangles, RenderTexture ? RenderTexture : GSolidWhiteTexture);
    DrawItem(Item);
}

void UCanvas::K2_DrawBox(FVector2D ScreenPosition, FVector2D ScreenSize, float Thickness) {
    if (ScreenSize.X <= 0.0f || ScreenSize.Y <= 0.0f) return;
    FCanvasBoxItem Box(ScreenPosition, ScreenSize);
    Box.Thickness = Thickness;
    DrawItem(Box);
}

void UCanvas::K2_DrawPolygon(const FTexture* RenderTexture, FVector2D ScreenPosition, FVector2D Radius, int32 NumberOfSides,
                             FLinearColor RenderColor) {
    // At least three sides and a positive radius on both axes are needed.
    if (Radius.X <= 0.0f || Radius.Y <= 0.0f || NumberOfSides < 3) return;
    FCanvasPolygonItem Polygon(ScreenPosition, Radius, NumberOfSides, RenderTexture ? RenderTexture : GSolidWhiteTexture, RenderColor);
    DrawItem(Polygon);
}

FVector2D UCanvas::K2_StrLen(const ICanvasFont* RenderFont, const FString& RenderText) {
    FVector2D Size(0, 0);
    // Empty text, or a null font (StrLen returns early), gives (0, 0).
    if (!RenderText.IsEmpty()) StrLen(RenderFont, RenderText, Size.X, Size.Y);
    return Size;
}

FVector2D UCanvas::K2_TextSize(const ICanvasFont* RenderFont, const FString& RenderText, FVector2D Scale) {
    FVector2D Size(0, 0);
    // Empty text, or a null font (TextSize returns early), gives (0, 0).
    if (!RenderText.IsEmpty()) TextSize(RenderFont, RenderText, Size.X, Size.Y, Scale.X, Scale.Y);
    return Size;
}
