// Canvas items recording themselves into the canvas's element batches.
#include "Canvas/CanvasItem.h"

#include "Canvas/Canvas.h"
#include "GlobalResources.h"
#include "Math/MathUtility.h"
#include "RenderResource.h"

namespace {

// Fmod keeps the sign of its first argument, so a negative remainder is lifted by 360 to land in
// [0, 360); for example, -90 gives 270 and 450 gives 90.
float NormalizeAxis360(float Angle) {
    float Result = FMath::Fmod(Angle, 360.0f);
    if (Result < 0.0f) Result += 360.0f;
    return Result;
}

// The offset sits in the fourth row, the layout used when a point is multiplied as a row vector,
// so (x, y, 0, 1) moves by (X, Y).
FMatrix TranslationMatrix(float X, float Y) {
    return FMatrix(FVector4(1, 0, 0, 0), FVector4(0, 1, 0, 0), FVector4(0, 0, 1, 0), FVector4(X, Y, 0, 1));
}

// A quad with corners 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right, as (x, y, 0, w)
// vertices of the item's colour, drawn as the triangles (0, 1, 3) and (0, 3, 2).
void AddQuad(FBatchedElements& Elements, float X0, float Y0, float X1, float Y1, float W, const FVector2D& UVMin, const FVector2D& UVMax,
             const FLinearColor& Color, uint32 HitId, FElementShaderBinding* Parameters, const FTexture* Texture, int32 BlendMode) {
    // Each call appends four new vertices and shares none with earlier quads; the UV corners
    // follow the position corners, so UVMin maps to (X0, Y0) and UVMax to (X1, Y1).
    const int32 V0 = Elements.AppendMeshVertex(FVector4(X0, Y0, 0, W), FVector2D(UVMin.X, UVMin.Y), Color, HitId);
    const int32 V1 = Elements.AppendMeshVertex(FVector4(X1, Y0, 0, W), FVector2D(UVMax.X, UVMin.Y), Color, HitId);
    const int32 V2 = Elements.AppendMeshVertex(FVector4(X0, Y1, 0, W), FVector2D(UVMin.X, UVMax.Y), Color, HitId);
    const int32 V3 = Elements.AppendMeshVertex(FVector4(X1, Y1, 0, W), FVector2D(UVMax.X, UVMax.Y), Color, HitId);
    // Both triangles share the diagonal from corner 0 (top-left) to corner 3 (bottom-right) and
    // have the same winding.
    Elements.AddTriangle(V0, V1, V3, Parameters, Texture, BlendMode, FDepthFieldGlowInfo());
    Elements.AddTriangle(V0, V3, V2, Parameters, Texture, BlendMode, FDepthFieldGlowInfo());
}

} // namespace

// Pushes a transform for the lifetime of this object. The rotation is skipped when all three
// angles normalise to zero, so a Yaw of 360 pushes nothing.
FCanvasItemRotation::FCanvasItemRotation(FCanvas& InCanvas, const FRotator& Rotation, const FVector2D& Position, const FVector2D& Size,
                                         const FVector2D& PivotPoint)
    : Canvas(InCanvas) {
    const FRotator Normalized(NormalizeAxis360(Rotation.Pitch), NormalizeAxis360(Rotation.Yaw), NormalizeAxis360(Rotation.Roll));
    if (Normalized.Pitch == 0.0f && Normalized.Yaw == 0.0f && Normalized.Roll == 0.0f) return;
    // The pivot is a fraction of the size. For example, Position (100, 50), Size (40, 20) and
    // Pivot (0.5, 0.5) give a centre of (120, 60).
    const float CentreX = Position.X + PivotPoint.X * Size.X;
    const float CentreY = Position.Y + PivotPoint.Y * Size.Y;
    // The product moves the centre to the origin, rotates it, and moves it back, so the item turns
    // about its pivot rather than about the canvas origin.
    Canvas.PushTransform(TranslationMatrix(-CentreX, -CentreY) * FMatrix::FromRotator(Normalized) * TranslationMatrix(CentreX, CentreY));
    // The flag makes the destructor pop only what this constructor pushed, which keeps pushes and
    // pops balanced.
    bPushed = true;
}

// As a local variable in Draw, this runs when Draw returns, after the quad has been batched under
// the pushed transform.
FCanvasItemRotation::~FCanvasItemRotation() {
    if (bPushed) Canvas.PopTransform();
}

// ---- Tile ----

FCanvasTileItem::FCanvasTileItem(const FVector2D& InPosition, const FVector2D& InSize, const FLinearColor& InColor)
    : FCanvasItem(InPosition), Size(InSize), Texture(GSolidWhiteTexture) {
    // The solid white texture lets Color alone decide what the tile looks like.
    Color = InColor;
}

FCanvasTileItem::FCanvasTileItem(const FVector2D& InPosition, const FTexture* InTexture, const FVector2D& InSize, const FVector2D& InTexCoordMin,
                                 const FVector2D& InTexCoordMax, const FLinearColor& InColor)
    : FCanvasItem(InPosition), Size(InSize), TexCoordMin(InTexCoordMin), TexCoordMax(InTexCoordMax), Texture(InTexture) {
    Color = InColor;
}

FCanvasTileItem::FCanvasTileItem(const FVector2D& InPosition, const FTexture* InTexture, const FVector2D& InSize, const FLinearColor& InColor)
    : FCanvasItem(InPosition), Size(InSize), Texture(InTexture) {
    Color = InColor;
}

// The tile's size is taken from the texture's own dimensions.
FCanvasTileItem::FCanvasTileItem(const FVector2D& InPosition, const FTexture* InTexture, const FLinearColor& InColor)
    : FCanvasItem(InPosition), Size(float(GetTextureSizeX(InTexture)), float(GetTextureSizeY(InTexture))), Texture(InTexture) {
    Color = InColor;
}

void FCanvasTileItem::Draw(FCanvas* Canvas) {
    if (!Canvas || !Texture) return;
    // Rotated stays in scope until the end of Draw, so any transform it pushes covers both the
    // batch lookup and the quad.
    FCanvasItemRotation Rotated(*Canvas, Rotation, Position, Size, PivotPoint);
    FBatchedElements* Elements = Canvas->FindOrAddElementBatch(ECanvasElementType::Triangle, ElementParameters, Texture, BlendMode);
    FLinearColor ActualColor = Color;
    // Only alpha is scaled by the canvas's AlphaScale; RGB is left as given.
    ActualColor.A *= Canvas->AlphaScale;
    // X and Y are multiplied by Depth and W is set to Depth, so dividing by W gives the screen
    // position back. For example, (10, 20) at Depth 2 becomes (20, 40, 0, 2).
    AddQuad(*Elements, Position.X * Depth, Position.Y * Depth, (Position.X + Size.X) * Depth, (Position.Y + Size.Y) * Depth, Depth, TexCoordMin,
            TexCoordMax, ActualColor, Canvas->GetHitProxyId(), ElementParameters, Texture, BlendMode);
}

// ---- Line and box ----

void FCanvasLineItem::Draw(FCanvas* Canvas) {
    if (!Canvas) return;
    // Lines share a batch that has no parameters, no texture and no blend mode.
    FBatchedElements* Elements = Canvas->FindOrAddElementBatch(ECanvasElementType::Line, nullptr, nullptr, CBM_None);
    Elements->AppendLine(Start, End, Color, Canvas->GetHitProxyId(), Thickness, 0.0f, false);
}

void FCanvasBoxItem::Draw(FCanvas* Canvas) {
    if (!Canvas) return;
    // Corners is rebuilt on every draw, with room for four entries.
    Corners.Empty(4);
    const FVector Candidates[4] = {FVector(Position.X, Position.Y, 0), FVector(Position.X + Size.X, Position.Y, 0),
                                   FVector(Position.X + Size.X, Position.Y + Size.Y, 0), FVector(Position.X, Position.Y + Size.Y, 0)};
    // Repeated corners are dropped. A box of size (0, 10) keeps only (x, y) and (x, y+10), so its
    // two lines trace the same segment in both directions; a box of size (0, 0) keeps one corner
    // and draws one line from it to itself.
    for (const FVector& Corner : Candidates) {
        bool bPresent = false;
        for (const FVector& Existing : Corners) bPresent |= Existing.X == Corner.X && Existing.Y == Corner.Y && Existing.Z == Corner.Z;
        if (!bPresent) Corners.Add(Corner);
    }
    FBatchedElements* Elements = Canvas->FindOrAddElementBatch(ECanvasElementType::Line, nullptr, nullptr, CBM_None);
    const int32 NumCorners = Corners.Num();
    for (int32 Index = 0; Index < NumCorners; ++Index) {
        // The modulo wraps the last corner back to the first, closing the outline.
        Elements->AppendLine(Corners[Index], Corners[(Index + 1) % NumCorners], Color, Canvas->GetHitProxyId(), Thickness, 0.0f, false);
    }
}

// ---- Triangles and polygons ----

FCanvasTriangleItem::FCanvasTriangleItem(const FVector2D& PointA, const FVector2D& PointB, const FVector2D& PointC, const FTexture* InTexture)
    : FCanvasItem(PointA), Texture(InTexture) {
    // Only the positions are set; UVs and colours keep their FCanvasUVTri defaults.
    FCanvasUVTri Triangle;
    Triangle.V0_Pos = PointA;
    Triangle.V1_Pos = PointB;
    Triangle.V2_Pos = PointC;
    Triangles.Add(Triangle);
}

FCanvasTriangleItem::FCanvasTriangleItem(const TArray<FCanvasUVTri>& InTriangles, const FTexture* InTexture)
    : FCanvasItem(FVector2D(0, 0)), Texture(InTexture), Triangles(InTriangles) {
    // Position becomes the first vertex when there is one; an empty list leaves it at (0, 0).
    if (Triangles.Num() > 0) Position = Triangles[0].V0_Pos;
}

// Overwrites all three vertex colours of every triangle.
void FCanvasTriangleItem::SetColor(const FLinearColor& InColor) {
    for (FCanvasUVTri& Triangle : Triangles) {
        Triangle.V0_Color = InColor;
        Triangle.V1_Color = InColor;
        Triangle.V2_Color = InColor;
    }
}

void FCanvasTriangleItem::Draw(FCanvas* Canvas) {
    if (!Canvas) return;
    FBatchedElements* Elements = Canvas->FindOrAddElementBatch(ECanvasElementType::Triangle, ElementParameters, Texture, BlendMode);
    const uint32 HitId = Canvas->GetHitProxyId();
    for (const FCanvasUVTri& Triangle : Triangles) {
        // W is fixed at 1; unlike tiles and text, triangles are not scaled by Depth.
        const int32 V0 = Elements->AppendMeshVertex(FVector4(Triangle.V0_Pos.X, Triangle.V0_Pos.Y, 0, 1), Triangle.V0_UV, Triangle.V0_Color, HitId);
        const int32 V1 = Elements->AppendMeshVertex(FVector4(Triangle.V1_Pos.X, Triangle.V1_Pos.Y, 0, 1), Triangle.V1_UV, Triangle.V1_Color, HitId);
        const int32 V2 = Elements->AppendMeshVertex(FVector4(Triangle.V2_Pos.X, Triangle.V2_Pos.Y, 0, 1), Triangle.V2_UV, Triangle.V2_Color, HitId);
        // With ElementParameters set, the triangle is added without Texture; otherwise Texture is
        // used.
        if (ElementParameters) {
            Elements->AddTriangle(V0, V1, V2, ElementParameters, BlendMode);
        } else {
            Elements->AddTriangle(V0, V1, V2, Texture, BlendMode);
        }
    }
}

FCanvasPolygonItem::FCanvasPolygonItem(const FVector2D& InPosition, const FVector2D& InRadius, int32 NumSides, const FTexture* InTexture,
                                       const FLinearColor& InColor)
    : FCanvasItem(InPosition), Texture(InTexture) {
    Color = InColor;
    // Sizes Triangles to one zeroed entry per side, which BuildFan then fills.
    Triangles.SetNumZeroed(NumSides);
    BuildFan(InPosition, InRadius);
}

// The polygon owns the triangle item that BuildFan allocates.
FCanvasPolygonItem::~FCanvasPolygonItem() { delete TriangleItem; }

void FCanvasPolygonItem::SetColor(const FLinearColor& InColor) {
    // Changes only the triangle item's copy of the triangles. Triangles and Color stay as they
    // were, so a later BuildFan brings back the old colour.
    if (TriangleItem) TriangleItem->SetColor(InColor);
}

void FCanvasPolygonItem::BuildFan(const FVector2D& InPosition, const FVector2D& InRadius) {
    // Deleting first means repeated builds do not leak the previous item; an empty Triangles array
    // leaves TriangleItem null, and Draw then does nothing.
    delete TriangleItem;
    TriangleItem = nullptr;
    const int32 NumSides = Triangles.Num();
    if (NumSides == 0) return;
    // 2π divided by the side count; for example, 4 sides give a step of π/2.
    const float AngleStep = 6.2831855f * (1.0f / float(NumSides));
    const auto Rim = [&](int32 Index) {
        const float Angle = float(Index) * AngleStep;
        return FVector2D(InPosition.X + InRadius.X * FMath::Cos(Angle), InPosition.Y + InRadius.Y * FMath::Sin(Angle));
    };
    // Equal to Rim(0), the rim point at angle 0.
    FVector2D Previous(InPosition.X + InRadius.X, InPosition.Y);
    // Triangle k is (centre, rim k-1, rim k). The last one ends at angle 2π, which is back at the
    // start point up to rounding. With centre (0, 0) and radius (10, 5), four sides visit (10, 0),
    // (0, 5), (-10, 0), (0, -5).
    for (int32 Side = 1; Side <= NumSides; ++Side) {
        const FVector2D Next = Rim(Side);
        FCanvasUVTri& Triangle = Triangles[Side - 1];
        Triangle.V0_Pos = InPosition;
        Triangle.V1_Pos = Previous;
        Triangle.V2_Pos = Next;
        Triangle.V0_Color = Triangle.V1_Color = Triangle.V2_Color = Color;
        Previous = Next;
    }
    // The triangle item copies Triangles into its own array, so later edits to this array do not
    // reach it without another BuildFan.
    TriangleItem = new FCanvasTriangleItem(Triangles, Texture);
}

void FCanvasPolygonItem::Draw(FCanvas* Canvas) {
    if (!TriangleItem) return;
    // Only BlendMode is forwarded before each draw; the triangle item keeps its own
    // ElementParameters.
    TriangleItem->BlendMode = BlendMode;
    TriangleItem->Draw(Canvas);
}
