// FCanvas: the two-dimensional drawing context of one render target for one frame or pass. Items
// and callers hand it primitives, which it collects into depth layers of batches sharing one
// drawing state; a flush draws the layers, deepest key first. It also owns the transform stack
// every primitive is recorded under and the word wrapper of wrapped text.
// One thread at a time: the game thread builds and calls Flush, or the rendering thread builds
// and calls FlushRenderThread. Batches cross to the rendering thread only inside render commands.
#pragma once

#include "CoreTypes.h"
#include "Canvas/BatchedElements.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Math/IntRect.h"
#include "Math/Matrix.h"
#include "Templates/SharedPointer.h"

class FCanvas;
class FCanvasItem;
class FCanvasTextWrapper;
class FRenderTarget;
class FRHICommandListBase;
class FTexture;
class UWorld;
struct FCanvasTextSizing;
struct FCanvasWrappedLine;
struct FVector2D;

// The blend mode recorded with element batches (the batched elements' numbering).
enum ECanvasBlendMode : int32 {
    CBM_Opaque = 0,
    CBM_Masked = 1,
    CBM_Translucent = 2,
    CBM_Additive = 3,
    CBM_Modulate = 4,
    CBM_MaskedDistanceField = 5,
    CBM_MaskedDistanceFieldShadowed = 6,
    CBM_TranslucentDistanceField = 7,
    CBM_TranslucentDistanceFieldShadowed = 8,
    CBM_TranslucentAlphaOnly = 11,
    CBM_None = 44, // line batches
};

// Material blend modes 0 (opaque), 1 (masked), 3 (additive) and 4 (modulate) keep their number;
// every other value is translucent.
ECanvasBlendMode BlendModeToCanvasBlendMode(int32 MaterialBlendMode);

// A transform with the checksum batches compare it by (16 floats compared as one word).
struct FCanvasTransformEntry {
    FMatrix Matrix;
    uint32 MatrixCRC = 0;

    FCanvasTransformEntry() = default;
    explicit FCanvasTransformEntry(const FMatrix& InMatrix);
};

class FCanvasElementBatch;

// A batch of primitives that draw with one state.
class FCanvasRenderBatch {
public:
    virtual ~FCanvasRenderBatch() = default;
    // Draws on CmdList; returns whether anything was drawn. Rendering thread.
    virtual bool RenderOnRenderThread(FRHICommandListBase& CmdList, const FCanvas& Canvas) = 0;
    // Hands the draw to the rendering thread. Game thread.
    virtual bool RenderOnGameThread(const FCanvas& Canvas) = 0;
    virtual FCanvasElementBatch* AsElementBatch() { return nullptr; }
};

enum class ECanvasElementType : int32 { Line = 0, Triangle = 1 };

// Primitives of one texture, blend mode, element type, transform and glow.
class FCanvasElementBatch : public FCanvasRenderBatch {
public:
    struct FData {
        FBatchedElements BatchedElements;
        FElementShaderBinding* ElementParameters = nullptr; // one reference held
        const FTexture* Texture = nullptr;
        ECanvasBlendMode BlendMode = CBM_Opaque;
        ECanvasElementType ElementType = ECanvasElementType::Triangle;
        FCanvasTransformEntry Transform;
        FDepthFieldGlowInfo GlowInfo;
        ~FData();
    };

    FCanvasElementBatch(FElementShaderBinding* ElementParameters, const FTexture* Texture, ECanvasBlendMode BlendMode,
                        ECanvasElementType ElementType, const FCanvasTransformEntry& Transform, const FDepthFieldGlowInfo& GlowInfo);
    ~FCanvasElementBatch() override;

    bool RenderOnRenderThread(FRHICommandListBase& CmdList, const FCanvas& Canvas) override;
    bool RenderOnGameThread(const FCanvas& Canvas) override;
    FCanvasElementBatch* AsElementBatch() override { return this; }

    bool IsMatch(FElementShaderBinding* ElementParameters, const FTexture* Texture, ECanvasBlendMode BlendMode, ECanvasElementType ElementType,
                 const FCanvasTransformEntry& Transform, const FDepthFieldGlowInfo& GlowInfo) const;
    // Null once a delete-on-render draw has taken the data.
    FData* GetData() const { return Data; }

private:
    FData* Data;
};

struct FCanvasDepthLayer {
    int32 DepthSortKey = 0;
    TArray<FCanvasRenderBatch*> Batches; // owned
};

class FCanvas {
public:
    enum ECanvasPermissions : uint32 {
        MayFlush = 1,
        DeleteOnRender = 2,
    };

    // Times are handed to material batches.
    FCanvas(FRenderTarget* RenderTarget, float RealTime, float WorldTime, float WorldDeltaTime, int32 FeatureLevel);
    // Times from World (real, game and delta time); 0 without a world.
    FCanvas(FRenderTarget* RenderTarget, UWorld* World, int32 FeatureLevel);
    ~FCanvas();
    FCanvas(const FCanvas&) = delete;
    FCanvas& operator=(const FCanvas&) = delete;

    // Draws an item, once per eye under stereo rendering; the positioned forms move it first.
    void DrawItem(FCanvasItem& Item);
    void DrawItem(FCanvasItem& Item, const FVector2D& Position);
    void DrawItem(FCanvasItem& Item, float X, float Y);
    // One quad in pixels; the white texture without one; translucent unless bAlphaBlend is false.
    void DrawTile(float X, float Y, float SizeX, float SizeY, float U, float V, float SizeU, float SizeV, const FLinearColor& Color,
                  const FTexture* Texture = nullptr, bool bAlphaBlend = true);

    // Draws every layer, deepest key first. Without MayFlush only a forced flush draws. With
    // DeleteOnRender the batches are consumed; otherwise the next flush draws them again.
    void Flush(bool bForce = false);
    void FlushRenderThread(FRHICommandListBase& CmdList, bool bForce = false);

    // Pushes Matrix applied before the current (or the base) transform.
    void PushTransform(const FMatrix& Matrix);
    void PushTransformOnBase(const FMatrix& Matrix);
    void PopTransform();
    const FCanvasTransformEntry& GetTransformEntry() const { return TransformStack.Last(); }
    const FMatrix& GetTransform() const { return TransformStack.Last().Matrix; }
    const FMatrix& GetBaseTransform() const { return TransformStack[0].Matrix; }

    void PushDepthSortKey(int32 Key) { SortKeyStack.Add(Key); }
    void PopDepthSortKey();
    int32 GetDepthSortKey() const { return SortKeyStack.Last(); }

    void SetViewRect(const FIntRect& Rect) { ViewRect = Rect; }
    const FIntRect& GetViewRect() const { return ViewRect; }

    FCanvasDepthLayer& GetDepthLayer(int32 DepthSortKey);
    const TArray<FCanvasDepthLayer*>& GetDepthLayers() const { return DepthLayers; }
    // The list to record primitives of this state into: the current layer's last batch when it
    // matches, else a new batch appended to the layer (so interleaved states keep their order).
    FBatchedElements* FindOrAddElementBatch(ECanvasElementType ElementType, FElementShaderBinding* ElementParameters, const FTexture* Texture,
                                            ECanvasBlendMode BlendMode, const FDepthFieldGlowInfo& GlowInfo = {});

    // False unless stereo rendering is on and a stereo device gives the eye transforms.
    bool GetEyeTransforms(int32 StereoDepth, FMatrix& OutLeft, FMatrix& OutRight);
    // Breaks Text into lines that fit Parameters.ExtentX; OutLineData (optional) gets each
    // line's (start, end) in Text.
    void WrapText(FCanvasTextSizing& Parameters, const TCHAR* Text, TArray<FCanvasWrappedLine>& OutLines,
                  TArray<TPair<int32, int32>>* OutLineData = nullptr);

    // The 32-bit id stamped on every vertex; all bits set without a hit proxy.
    uint32 GetHitProxyId() const { return CurrentHitProxyId; }
    void SetHitProxyId(uint32 Id) { CurrentHitProxyId = Id; }
    bool IsHitTesting() const { return bHitTesting; }
    void SetHitTesting(bool bInHitTesting) { bHitTesting = bInHitTesting; }

    FRenderTarget* GetRenderTarget() const { return RenderTarget; }
    int32 GetFeatureLevel() const { return FeatureLevel; }
    bool HasPermission(uint32 Flag) const { return (Permissions & Flag) != 0; }
    void SetPermissions(uint32 Flags) { Permissions = Flags; }
    bool HasDrawnSomething() const { return bDrewSomething; }

    float AlphaScale = 1.0f;
    bool bUseFullTargetViewport = false;
    // When true the vertical axis is never switched for the shader platform.
    bool bNoVerticalFlip = true;
    bool bStereoRendering = false;
    int32 DefaultStereoDepth = 150;
    float RealTime = 0.0f;
    float WorldTime = 0.0f;
    float WorldDeltaTime = 0.0f;

private:
    void Init();
    // Sorts the layers, deepest key first, and fills an empty view rectangle with the target.
    bool PrepareFlush(bool bForce);
    void FinishFlush();
    void DrawItemOnce(FCanvasItem& Item);

    TSharedPtr<FCanvasTextWrapper> TextWrapper;
    TArray<int32> SortKeyStack;
    TArray<FCanvasTransformEntry> TransformStack;
    FIntRect ViewRect;
    FRenderTarget* RenderTarget;
    bool bHitTesting = false;
    uint32 CurrentHitProxyId = 0xFFFFFFFFu;
    uint32 Permissions = 0xFFFFFFFFu;
    bool bDrewSomething = false;
    int32 FeatureLevel;
    FMatrix CachedStereoTransforms[2];
    int32 CachedStereoWidth = -1;
    int32 CachedStereoHeight = -1;
    int32 CachedStereoDepth = -1;
    TArray<FCanvasDepthLayer*> DepthLayers; // owned
    TMap<int32, int32> DepthLayerIndex;
    int32 LastLayerIndex = -1;
};
