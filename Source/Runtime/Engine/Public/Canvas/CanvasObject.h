// UCanvas: the object through which gameplay code and scripts draw on a frame. It wraps the
// frame's FCanvas, keeps a drawing origin, clip size and draw colour for its text operations,
// and the view-projection used to project world points to the screen. Initialised per frame
// with Init, used, then reset. Its K2_ natives are stateless: empty sizes, missing fonts or
// textures draw nothing and fail silently. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Canvas/CanvasItem.h"
#include "Canvas/CanvasTextItem.h"
#include "Containers/String.h"
#include "Math/Color.h"
#include "Math/Matrix.h"
#include "UObject/NativeClassMacros.h"
#include "UObject/Object.h"

class FCanvas;
class FTexture;
class ICanvasFont;

class UCanvas : public UObject {
    DECLARE_OBJECT_CLASS(UCanvas, UObject)
public:
    explicit UCanvas(const FObjectInitializer& Initializer);

    // A frame of Width x Height pixels; ViewProjection null without a scene view.
    void Init(int32 Width, int32 Height, const FMatrix* ViewProjection);
    // Origin (unless kept) and draw colour from the class defaults; centring cleared.
    virtual void Reset(bool bKeepOrigin = false);
    void Update();
    void SetDrawColor(uint8 R, uint8 G, uint8 B, uint8 A = 255) { DrawColor = FColor(R, G, B, A); }
    void SetDrawColor(const FColor& Color) { DrawColor = Color; }
    // AlphaOverride -1 keeps the converted alpha.
    void SetLinearDrawColor(const FLinearColor& Color, float AlphaOverride = -1.0f);
    // The scene view's view-projection, or none (identity).
    void SetView(const FMatrix* ViewProjection);

    void DrawItem(FCanvasItem& Item);
    void DrawItem(FCanvasItem& Item, const FVector2D& Position);
    void DrawItem(FCanvasItem& Item, float X, float Y);
    // Draws wrapped (or, with bClipText, unwrapped) text at (X, Y) from the origin in DrawColor;
    // returns the height drawn.
    float DrawText(const ICanvasFont* Font, const FString& Text, float X, float Y, float XScale = 1.0f, float YScale = 1.0f,
                   const FFontRenderInfo& RenderInfo = FFontRenderInfo());
    // Wraps Text at the clip edge and draws (bDraw) or only measures it; returns the line count.
    int32 WrappedPrint(bool bDraw, float X, float Y, int32& OutWidth, int32& OutHeight, const ICanvasFont* Font, float ScaleX, float ScaleY,
                       bool bCenterTextX, bool bCenterTextY, const FString& Text, const FFontRenderInfo& RenderInfo);
    // Outputs untouched without a font.
    void StrLen(const ICanvasFont* Font, const FString& Text, float& OutWidth, float& OutHeight);
    void TextSize(const ICanvasFont* Font, const FString& Text, float& OutWidth, float& OutHeight, float ScaleX = 1.0f, float ScaleY = 1.0f);
    static FFontRenderInfo MakeFontRenderInfo(bool bClipText, bool bEnableShadow, const FLinearColor& GlowColor = FLinearColor(0, 0, 0, 0),
                                              const FVector2D& GlowOuterRadius = FVector2D(0, 0),
                                              const FVector2D& GlowInnerRadius = FVector2D(0, 0));
    // Screen X, Y and depth of a world point; the clip centre without a scene view.
    FVector Project(const FVector& WorldLocation) const;

    // ---- Script natives ----
    void K2_DrawLine(FVector2D ScreenPositionA, FVector2D ScreenPositionB, float Thickness, FLinearColor RenderColor);
    void K2_DrawText(const ICanvasFont* RenderFont, const FString& RenderText, FVector2D ScreenPosition, FLinearColor RenderColor, float Kerning,
                     FLinearColor ShadowColor, FVector2D ShadowOffset, bool bCentreX, bool bCentreY, bool bOutlined, FLinearColor OutlineColor);
    void K2_DrawTexture(const FTexture* RenderTexture, FVector2D ScreenPosition, FVector2D ScreenSize, FVector2D CoordinatePosition,
                        FVector2D CoordinateSize, FLinearColor RenderColor, int32 MaterialBlendMode, float Rotation, FVector2D PivotPoint);
    void K2_DrawTriangle(const FTexture* RenderTexture, const TArray<FCanvasUVTri>& Triangles);
    void K2_DrawBox(FVector2D ScreenPosition, FVector2D ScreenSize, float Thickness);
    void K2_DrawPolygon(const FTexture* RenderTexture, FVector2D ScreenPosition, FVector2D Radius, int32 NumberOfSides, FLinearColor RenderColor);
    FVector K2_Project(FVector WorldLocation) const { return Project(WorldLocation); }
    FVector2D K2_StrLen(const ICanvasFont* RenderFont, const FString& RenderText);
    FVector2D K2_TextSize(const ICanvasFont* RenderFont, const FString& RenderText, FVector2D Scale);

    float OrgX = 0.0f;
    float OrgY = 0.0f;
    float ClipX = 0.0f;
    float ClipY = 0.0f;
    FColor DrawColor = FColor(127, 127, 127, 255);
    bool bCenterX = false;
    bool bCenterY = false;
    bool bNoSmooth = false;
    int32 SizeX = 0;
    int32 SizeY = 0;
    FLinearColor ColorModulate = FLinearColor(1, 1, 1, 1);

    int32 FullSizeX = 0;
    int32 FullSizeY = 0;
    // The frame's canvas; not owned.
    FCanvas* DrawContext = nullptr;
    bool bHasSceneView = false;
    FMatrix ViewProjection = FMatrix::Identity;
};
