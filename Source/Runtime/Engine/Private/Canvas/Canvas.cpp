// The canvas: transform stack, depth layers and batch merging, flushing to the rendering thread.
#include "Canvas/Canvas.h"

#include "Canvas/CanvasItem.h"
#include "Canvas/CanvasTextWrapper.h"
#include "Canvas/RenderTarget.h"
#include "GlobalResources.h"
#include "Misc/Crc.h"
#include "RHICommandList.h"
#include "RenderResource.h"
#include "RenderingThread.h"
#include "World/World.h"

#include <algorithm>

namespace {

// A missing render target counts as size 0 by 0.
FIntPoint TargetSize(const FRenderTarget* RenderTarget) { return RenderTarget ? RenderTarget->GetSizeXY() : FIntPoint(0, 0); }

// Binds the render target's texture as the only colour target, the default rasterizer state and
// the viewport. The graphics back end that takes these arrives with the OpenGL wave; the null
// back end has no state to set.
void SetCanvasTargetAndViewport(FRHICommandListBase&, const FRenderTarget*, const FIntRect& /*Viewport*/) {}

// The font cache service lets its glyph atlases upload what was rasterised since the last
// flush. Offline fonts need nothing; runtime font atlases arrive with the UI renderer.
void UploadPendingGlyphs() {}

// Every blend group is drawn, and no projection matrix is passed, so screen-space thick lines get
// no orthographic zoom.
void DrawElementData(FRHICommandListBase& CmdList, FCanvasElementBatch::FData& Data, int32 FeatureLevel, bool bVerticalFlip, FIntPoint Size,
                     bool bHitTesting, float Gamma) {
    Data.BatchedElements.RenderBatches(CmdList, FeatureLevel, bVerticalFlip, Data.Transform.Matrix, uint32(Size.X), uint32(Size.Y), bHitTesting,
                                       Gamma, nullptr, BlendFilterAll);
}

} // namespace

// Values 0, 1, 3 and 4 map to the listed modes; every other value, 2 included, maps to
// translucent.
ECanvasBlendMode BlendModeToCanvasBlendMode(int32 MaterialBlendMode) {
    switch (MaterialBlendMode) {
    case 0: return CBM_Opaque;
    case 1: return CBM_Masked;
    case 3: return CBM_Additive;
    case 4: return CBM_Modulate;
    default: return CBM_Translucent;
    }
}

// The CRC of the raw matrix bytes is computed once, so IsMatch can compare transforms with a
// single integer. Matrices whose bytes differ, even 0.0 against -0.0, get different CRCs and do
// not merge.
FCanvasTransformEntry::FCanvasTransformEntry(const FMatrix& InMatrix)
    : Matrix(InMatrix), MatrixCRC(FCrc::MemoryCrc32(&InMatrix, int32(sizeof(FMatrix)), 0)) {}

// ---- Element batches ----

FCanvasElementBatch::FData::~FData() {
    // Drops the reference that the batch constructor took.
    if (ElementParameters) ElementParameters->Release();
}

// Data lives on the heap so that a render command can take it and outlive this batch.
FCanvasElementBatch::FCanvasElementBatch(FElementShaderBinding* ElementParameters, const FTexture* Texture, ECanvasBlendMode BlendMode,
                                         ECanvasElementType ElementType, const FCanvasTransformEntry& Transform, const FDepthFieldGlowInfo& GlowInfo)
    : Data(new FData) {
    Data->ElementParameters = ElementParameters;
    if (ElementParameters) ElementParameters->AddRef();
    Data->Texture = Texture;
    Data->BlendMode = BlendMode;
    Data->ElementType = ElementType;
    Data->Transform = Transform;
    Data->GlowInfo = GlowInfo;
}

// Data may already be null after it was handed off under delete-on-render; deleting null does
// nothing.
FCanvasElementBatch::~FCanvasElementBatch() { delete Data; }

bool FCanvasElementBatch::IsMatch(FElementShaderBinding* ElementParameters, const FTexture* Texture, ECanvasBlendMode BlendMode,
                                  ECanvasElementType ElementType, const FCanvasTransformEntry& Transform, const FDepthFieldGlowInfo& GlowInfo) const {
    // A batch whose data was given away matches nothing, so the canvas opens a new batch.
    return Data && Data->ElementParameters == ElementParameters && Data->Texture == Texture && Data->BlendMode == BlendMode &&
           Data->ElementType == ElementType && Data->Transform.MatrixCRC == Transform.MatrixCRC && Data->GlowInfo == GlowInfo;
}

namespace {
struct FElementDrawParameters {
    int32 FeatureLevel;
    bool bVerticalFlip;
    FIntPoint Size;
    bool bHitTesting;
    float Gamma;
    bool bDeleteOnRender;
};

// Gamma is 1 for a texture that ignores gamma conversion, otherwise 1 over the display gamma.
// Without a target the display gamma is 2.2, giving about 0.4545.
FElementDrawParameters GetDrawParameters(const FCanvas& Canvas, const FCanvasElementBatch::FData& Data) {
    const FRenderTarget* Target = Canvas.GetRenderTarget();
    const bool bIgnoreGamma = Data.Texture && Data.Texture->bIgnoreGammaConversions;
    const float DisplayGamma = Target ? Target->GetDisplayGamma() : 2.2f;
    // No shader platform of this program needs its vertical axis switched.
    const bool bPlatformNeedsFlip = false;
    return {Canvas.GetFeatureLevel(), bPlatformNeedsFlip && !Canvas.bNoVerticalFlip, TargetSize(Target), Canvas.IsHitTesting(),
            bIgnoreGamma ? 1.0f : 1.0f / DisplayGamma, Canvas.HasPermission(FCanvas::DeleteOnRender)};
}
} // namespace

// Draws straight onto CmdList. Under delete-on-render the data is freed at once, so a second call
// returns false.
bool FCanvasElementBatch::RenderOnRenderThread(FRHICommandListBase& CmdList, const FCanvas& Canvas) {
    if (!Data || !Data->BatchedElements.HasPrimsToDraw()) return false;
    const FElementDrawParameters Parameters = GetDrawParameters(Canvas, *Data);
    DrawElementData(CmdList, *Data, Parameters.FeatureLevel, Parameters.bVerticalFlip, Parameters.Size, Parameters.bHitTesting, Parameters.Gamma);
    if (Parameters.bDeleteOnRender) {
        delete Data;
        Data = nullptr;
    }
    return true;
}

// The parameters are captured by value, so the command never reads the canvas after it is
// enqueued.
bool FCanvasElementBatch::RenderOnGameThread(const FCanvas& Canvas) {
    if (!Data || !Data->BatchedElements.HasPrimsToDraw()) return false;
    const FElementDrawParameters Parameters = GetDrawParameters(Canvas, *Data);
    FData* const DrawData = Data;
    // Under delete-on-render the command owns the data; otherwise the batch keeps it and must
    // outlive the command (the caller flushes rendering commands before destroying the canvas).
    if (Parameters.bDeleteOnRender) Data = nullptr;
    // Runs later on the rendering thread against the immediate command list.
    EnqueueRenderCommand([DrawData, Parameters] {
        DrawElementData(FRHICommandListExecutor::GetImmediateCommandList(), *DrawData, Parameters.FeatureLevel, Parameters.bVerticalFlip,
                        Parameters.Size, Parameters.bHitTesting, Parameters.Gamma);
        if (Parameters.bDeleteOnRender) delete DrawData;
    });
    return true;
}

// ---- Canvas ----

FCanvas::FCanvas(FRenderTarget* InRenderTarget, float InRealTime, float InWorldTime, float InWorldDeltaTime, int32 InFeatureLevel)
    : RealTime(InRealTime), WorldTime(InWorldTime), WorldDeltaTime(InWorldDeltaTime), RenderTarget(InRenderTarget), FeatureLevel(InFeatureLevel) {
    Init();
}

// Without a world, the three times keep their member defaults.
FCanvas::FCanvas(FRenderTarget* InRenderTarget, UWorld* World, int32 InFeatureLevel) : RenderTarget(InRenderTarget), FeatureLevel(InFeatureLevel) {
    if (World) {
        RealTime = World->GetRealTimeSeconds();
        WorldTime = World->GetTimeSeconds();
        WorldDeltaTime = World->GetDeltaSeconds();
    }
    Init();
}

// Both constructors call this. It seeds each stack with one bottom entry that the pop functions
// never remove, and treats a zero target size as 1.
void FCanvas::Init() {
    CachedStereoTransforms[0] = FMatrix::Identity;
    CachedStereoTransforms[1] = FMatrix::Identity;
    const FIntPoint Size = TargetSize(RenderTarget);
    const float Width = Size.X > 0 ? float(Size.X) : 1.0f;
    const float Height = Size.Y > 0 ? float(Size.Y) : 1.0f;
    // Pixels to clip space: (x, y) maps to (2x/W - 1, 1 - 2y/H). Every back end here has a
    // projection y sign of 1 and a minimum clip depth of 0, so no adjustment follows.
    const FMatrix Base(FVector4(2.0f / Width, 0, 0, 0), FVector4(0, -2.0f / Height, 0, 0), FVector4(0, 0, 1, 0), FVector4(-1, 1, 0, 1));
    // For an 800 by 600 target, pixel (400, 300) maps to (0, 0) and pixel (0, 0) maps to (-1, 1).
    TransformStack.Add(FCanvasTransformEntry(Base));
    SortKeyStack.Add(0);
}

// The canvas owns its layers and their batches. Any left after flushes without delete-on-render
// are freed here.
FCanvas::~FCanvas() {
    for (FCanvasDepthLayer* Layer : DepthLayers) {
        for (FCanvasRenderBatch* Batch : Layer->Batches) delete Batch;
        delete Layer;
    }
}

// Under the row-vector order the base matrix uses, Matrix applies before the current top, so it
// works in the current transform's local space.
void FCanvas::PushTransform(const FMatrix& Matrix) { TransformStack.Add(FCanvasTransformEntry(Matrix * GetTransform())); }

void FCanvas::PushTransformOnBase(const FMatrix& Matrix) { TransformStack.Add(FCanvasTransformEntry(Matrix * GetBaseTransform())); }

void FCanvas::PopTransform() {
    // The base transform stays: everything recorded needs one.
    if (TransformStack.Num() > 1) TransformStack.Pop();
}

// The bottom key 0 always stays.
void FCanvas::PopDepthSortKey() {
    if (SortKeyStack.Num() > 1) SortKeyStack.Pop();
}

// Tries the cached last layer first, then the map, then creates a layer. New layers are appended
// and their index recorded, so the map stays valid until PrepareFlush sorts the layers and
// rebuilds it.
FCanvasDepthLayer& FCanvas::GetDepthLayer(int32 DepthSortKey) {
    if (LastLayerIndex >= 0 && LastLayerIndex < DepthLayers.Num() && DepthLayers[LastLayerIndex]->DepthSortKey == DepthSortKey) {
        return *DepthLayers[LastLayerIndex];
    }
    if (const int32* Found = DepthLayerIndex.Find(DepthSortKey)) {
        LastLayerIndex = *Found;
        return *DepthLayers[LastLayerIndex];
    }
    FCanvasDepthLayer* Layer = new FCanvasDepthLayer;
    Layer->DepthSortKey = DepthSortKey;
    LastLayerIndex = DepthLayers.Add(Layer);
    DepthLayerIndex.Add(DepthSortKey, LastLayerIndex);
    return *Layer;
}

// Only the layer's last batch is tried, which keeps drawing order within the layer. Alternating
// between two textures opens a new batch on every switch.
FBatchedElements* FCanvas::FindOrAddElementBatch(ECanvasElementType ElementType, FElementShaderBinding* ElementParameters, const FTexture* Texture,
                                                 ECanvasBlendMode BlendMode, const FDepthFieldGlowInfo& GlowInfo) {
    FCanvasDepthLayer& Layer = GetDepthLayer(GetDepthSortKey());
    const FCanvasTransformEntry& Transform = GetTransformEntry();
    if (Layer.Batches.Num() > 0) {
        FCanvasElementBatch* Last = Layer.Batches.Last()->AsElementBatch();
        if (Last && Last->IsMatch(ElementParameters, Texture, BlendMode, ElementType, Transform, GlowInfo)) {
            return &Last->GetData()->BatchedElements;
        }
    }
    FCanvasElementBatch* Batch = new FCanvasElementBatch(ElementParameters, Texture, BlendMode, ElementType, Transform, GlowInfo);
    Layer.Batches.Add(Batch);
    return &Batch->GetData()->BatchedElements;
}

bool FCanvas::GetEyeTransforms(int32 StereoDepth, FMatrix& OutLeft, FMatrix& OutRight) {
    if (!bStereoRendering) return false;
    // No stereo rendering device exists in this program, so the cache is never refreshed and
    // the item is drawn once.
    (void)StereoDepth;
    OutLeft = CachedStereoTransforms[0];
    OutRight = CachedStereoTransforms[1];
    return false;
}

void FCanvas::DrawItemOnce(FCanvasItem& Item) { Item.Draw(this); }

// A StereoDepth of 0 means the canvas default is used.
void FCanvas::DrawItem(FCanvasItem& Item) {
    const int32 Depth = Item.StereoDepth != 0 ? Item.StereoDepth : DefaultStereoDepth;
    FMatrix Left, Right;
    if (GetEyeTransforms(Depth, Left, Right)) {
        PushTransform(Left);
        DrawItemOnce(Item);
        PopTransform();
        PushTransform(Right);
        DrawItemOnce(Item);
        PopTransform();
        return;
    }
    DrawItemOnce(Item);
}

void FCanvas::DrawItem(FCanvasItem& Item, const FVector2D& Position) {
    Item.Position = Position;
    DrawItem(Item);
}

void FCanvas::DrawItem(FCanvasItem& Item, float X, float Y) { DrawItem(Item, FVector2D(X, Y)); }

// A null texture draws with solid white, and alpha is scaled by AlphaScale. The tile is four
// corner vertices and two triangles, (00, 10, 11) and (00, 11, 01), which share the diagonal.
void FCanvas::DrawTile(float X, float Y, float SizeX, float SizeY, float U, float V, float SizeU, float SizeV, const FLinearColor& Color,
                       const FTexture* Texture, bool bAlphaBlend) {
    const FTexture* const DrawTexture = Texture ? Texture : GSolidWhiteTexture;
    FLinearColor ActualColor = Color;
    ActualColor.A *= AlphaScale;
    FBatchedElements* Elements = FindOrAddElementBatch(ECanvasElementType::Triangle, nullptr, DrawTexture,
                                                       bAlphaBlend ? CBM_Translucent : CBM_Opaque);
    const uint32 HitId = GetHitProxyId();
    const int32 V00 = Elements->AppendMeshVertex(FVector4(X, Y, 0, 1), FVector2D(U, V), ActualColor, HitId);
    const int32 V10 = Elements->AppendMeshVertex(FVector4(X + SizeX, Y, 0, 1), FVector2D(U + SizeU, V), ActualColor, HitId);
    const int32 V01 = Elements->AppendMeshVertex(FVector4(X, Y + SizeY, 0, 1), FVector2D(U, V + SizeV), ActualColor, HitId);
    const int32 V11 = Elements->AppendMeshVertex(FVector4(X + SizeX, Y + SizeY, 0, 1), FVector2D(U + SizeU, V + SizeV), ActualColor, HitId);
    const int32 BlendMode = bAlphaBlend ? CBM_Translucent : CBM_Opaque;
    Elements->AddTriangle(V00, V10, V11, DrawTexture, BlendMode);
    Elements->AddTriangle(V00, V11, V01, DrawTexture, BlendMode);
}

// Does nothing and returns false when there are no layers, or when flushing is not permitted and
// not forced.
bool FCanvas::PrepareFlush(bool bForce) {
    if ((!HasPermission(MayFlush) && !bForce) || DepthLayers.Num() == 0) return false;
    UploadPendingGlyphs();
    // A smaller key is drawn later, so it ends up on top.
    DepthLayers.Sort([](const FCanvasDepthLayer* A, const FCanvasDepthLayer* B) { return A->DepthSortKey > B->DepthSortKey; });
    // The lookup map indexes the layers, which the sort has moved.
    DepthLayerIndex.Empty();
    for (int32 Index = 0; Index < DepthLayers.Num(); ++Index) DepthLayerIndex.Add(DepthLayers[Index]->DepthSortKey, Index);
    LastLayerIndex = -1;
    const FIntPoint Size = TargetSize(RenderTarget);
    // An empty or inverted view rect (area at most 0) falls back to the whole target; the int64
    // product cannot overflow.
    const int64 ViewArea = int64(ViewRect.Max.X - ViewRect.Min.X) * int64(ViewRect.Max.Y - ViewRect.Min.Y);
    if (ViewArea <= 0) ViewRect = FIntRect(0, 0, Size.X, Size.Y);
    return true;
}

// Without delete-on-render the layers stay, so a later flush draws them again along with anything
// added since.
void FCanvas::FinishFlush() {
    if (!HasPermission(DeleteOnRender)) return;
    for (FCanvasDepthLayer* Layer : DepthLayers) {
        for (FCanvasRenderBatch* Batch : Layer->Batches) delete Batch;
        delete Layer;
    }
    DepthLayers.Empty();
    DepthLayerIndex.Empty();
    LastLayerIndex = -1;
}

// The first command binds the target and viewport, then each batch enqueues its own draw after it,
// so the order is kept. Only this path honours bUseFullTargetViewport.
void FCanvas::Flush(bool bForce) {
    if (!PrepareFlush(bForce)) return;
    FIntRect Viewport = ViewRect;
    if (bUseFullTargetViewport) {
        const FIntPoint Size = TargetSize(RenderTarget);
        Viewport = FIntRect(0, 0, Size.X, Size.Y);
    }
    const FRenderTarget* Target = RenderTarget;
    EnqueueRenderCommand([Target, Viewport] { SetCanvasTargetAndViewport(FRHICommandListExecutor::GetImmediateCommandList(), Target, Viewport); });
    for (FCanvasDepthLayer* Layer : DepthLayers) {
        for (FCanvasRenderBatch* Batch : Layer->Batches) {
            if (Batch->RenderOnGameThread(*this)) bDrewSomething = true;
        }
    }
    FinishFlush();
}

// Draws directly on CmdList with ViewRect as the viewport, with no commands enqueued.
void FCanvas::FlushRenderThread(FRHICommandListBase& CmdList, bool bForce) {
    if (!PrepareFlush(bForce)) return;
    SetCanvasTargetAndViewport(CmdList, RenderTarget, ViewRect);
    for (FCanvasDepthLayer* Layer : DepthLayers) {
        for (FCanvasRenderBatch* Batch : Layer->Batches) {
            if (Batch->RenderOnRenderThread(CmdList, *this)) bDrewSomething = true;
        }
    }
    FinishFlush();
}

void FCanvas::WrapText(FCanvasTextSizing& Parameters, const TCHAR* Text, TArray<FCanvasWrappedLine>& OutLines,
                       TArray<TPair<int32, int32>>* OutLineData) {
    // The wrapper is created on first use and reused by later calls.
    if (!TextWrapper) TextWrapper = MakeShared<FCanvasTextWrapper>();
    TextWrapper->Run(Text, Parameters, OutLines, OutLineData);
}
