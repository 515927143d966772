// Canvas items: small values that describe one drawable (tile, line, box outline, textured
// triangles, regular polygon) and record themselves into an FCanvas. Build one on the stack, set
// its fields and hand it to FCanvas::DrawItem. Positions and sizes are render-target pixels under
// the canvas's current transform. The text item is in CanvasTextItem.h.
#pragma once

#include "CoreTypes.h"
#include "Canvas/Canvas.h"
#include "Containers/Array.h"
#include "Math/Color.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"

class FCanvas;
class FTexture;

// One textured triangle in pixels (reflected "CanvasUVTri").
struct FCanvasUVTri {
    FVector2D V0_Pos, V0_UV;
    FLinearColor V0_Color = FLinearColor(1, 1, 1, 1);
    FVector2D V1_Pos, V1_UV;
    FLinearColor V1_Color = FLinearColor(1, 1, 1, 1);
    FVector2D V2_Pos, V2_UV;
    FLinearColor V2_Color = FLinearColor(1, 1, 1, 1);
};

class FCanvasItem {
public:
    explicit FCanvasItem(const FVector2D& InPosition) : Position(InPosition) {}
    virtual ~FCanvasItem() = default;

    virtual void Draw(FCanvas* Canvas, float X, float Y) {
        Position = FVector2D(X, Y);
        Draw(Canvas);
    }
    virtual void Draw(FCanvas* Canvas, const FVector2D& InPosition) {
        Position = InPosition;
        Draw(Canvas);
    }
    virtual void Draw(FCanvas* Canvas) = 0;
    virtual void SetColor(const FLinearColor& InColor) { Color = InColor; }

    FVector2D Position;
    // 0 means the canvas's default stereo depth.
    int32 StereoDepth = 0;
    ECanvasBlendMode BlendMode = CBM_Opaque;
    bool bStopTime = false;
    FElementShaderBinding* ElementParameters = nullptr;
    FLinearColor Color = FLinearColor(1, 1, 1, 1);
};

// A textured quad, optionally rotated about a pivot (a fraction of its size). A tile without a
// texture is a material tile; materials do not draw yet, so it records nothing.
class FCanvasTileItem : public FCanvasItem {
public:
    FCanvasTileItem(const FVector2D& InPosition, const FVector2D& InSize, const FLinearColor& InColor);
    FCanvasTileItem(const FVector2D& InPosition, const FTexture* InTexture, const FVector2D& InSize, const FVector2D& InTexCoordMin, const FVector2D& InTexCoordMax,
                    const FLinearColor& InColor);
    FCanvasTileItem(const FVector2D& InPosition, const FTexture* InTexture, const FVector2D& InSize, const FLinearColor& InColor);
    // Size = the texture's size in texels.
    FCanvasTileItem(const FVector2D& InPosition, const FTexture* InTexture, const FLinearColor& InColor);

    using FCanvasItem::Draw;
    void Draw(FCanvas* Canvas) override;

    FVector2D Size;
    float Depth = 1.0f;
    FVector2D TexCoordMin = FVector2D(0, 0);
    FVector2D TexCoordMax = FVector2D(1, 1);
    const FTexture* Texture = nullptr;
    FRotator Rotation;
    FVector2D PivotPoint = FVector2D(0, 0);
};

// One line; the positioned draws move its start.
class FCanvasLineItem : public FCanvasItem {
public:
    FCanvasLineItem() : FCanvasItem(FVector2D(0, 0)) {}
    FCanvasLineItem(const FVector2D& InStart, const FVector2D& InEnd)
        : FCanvasItem(InStart), Start(InStart.X, InStart.Y, 0.0f), End(InEnd.X, InEnd.Y, 0.0f) {}

    void Draw(FCanvas* Canvas) override;
    void Draw(FCanvas* Canvas, float X, float Y) override {
        Start.X = X;
        Start.Y = Y;
        Draw(Canvas);
    }
    void Draw(FCanvas* Canvas, const FVector2D& InPosition) override { Draw(Canvas, InPosition.X, InPosition.Y); }
    void Draw(FCanvas* Canvas, const FVector2D& InStart, const FVector2D& InEnd) {
        Start.X = InStart.X;
        Start.Y = InStart.Y;
        End.X = InEnd.X;
        End.Y = InEnd.Y;
        Draw(Canvas);
    }

    FVector Start;
    FVector End;
    float Thickness = 0.0f;
};

// The outline of a rectangle: its distinct corners joined in a loop.
class FCanvasBoxItem : public FCanvasItem {
public:
    FCanvasBoxItem(const FVector2D& InPosition, const FVector2D& InSize) : FCanvasItem(InPosition), Size(InSize) {}

    using FCanvasItem::Draw;
    void Draw(FCanvas* Canvas) override;

    FVector2D Size;
    float Thickness = 0.0f;
    TArray<FVector> Corners; // rebuilt at each draw
};

// Textured triangles; SetColor colours every vertex.
class FCanvasTriangleItem : public FCanvasItem {
public:
    FCanvasTriangleItem(const FVector2D& PointA, const FVector2D& PointB, const FVector2D& PointC, const FTexture* InTexture);
    explicit FCanvasTriangleItem(const TArray<FCanvasUVTri>& InTriangles, const FTexture* InTexture);

    using FCanvasItem::Draw;
    void Draw(FCanvas* Canvas) override;
    void SetColor(const FLinearColor& InColor) override;

    const FTexture* Texture = nullptr;
    TArray<FCanvasUVTri> Triangles;
};

// A filled regular polygon (or ellipse approximation) as a fan of triangles. Set the number of
// sides by sizing Triangles, then call BuildFan.
class FCanvasPolygonItem : public FCanvasItem {
public:
    FCanvasPolygonItem(const FVector2D& InPosition, const FVector2D& InRadius, int32 NumSides, const FTexture* InTexture, const FLinearColor& InColor);
    ~FCanvasPolygonItem() override;
    FCanvasPolygonItem(const FCanvasPolygonItem&) = delete;
    FCanvasPolygonItem& operator=(const FCanvasPolygonItem&) = delete;

    using FCanvasItem::Draw;
    void Draw(FCanvas* Canvas) override;
    void SetColor(const FLinearColor& InColor) override;
    // Rebuilds the fan around InPosition; replaces the owned triangle item.
    void BuildFan(const FVector2D& InPosition, const FVector2D& InRadius);

    TArray<FCanvasUVTri> Triangles;
    FCanvasTriangleItem* TriangleItem = nullptr; // owned
    const FTexture* Texture = nullptr;
};

// Pushes the rotation of an item about its pivot onto the canvas for the item's lifetime; pushes
// nothing when the rotation normalises to zero.
class FCanvasItemRotation {
public:
    FCanvasItemRotation(FCanvas& Canvas, const FRotator& Rotation, const FVector2D& Position, const FVector2D& Size, const FVector2D& PivotPoint);
    ~FCanvasItemRotation();

private:
    FCanvas& Canvas;
    bool bPushed = false;
};
