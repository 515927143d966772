// FSceneProxy: the rendering-thread mirror of one primitive component. The constructor (game
// thread, from the component's CreateSceneProxy) snapshots every rendering, shadowing,
// visibility and owner setting the renderer needs; afterwards the proxy is touched only on the
// rendering thread and never follows its component pointer again. The renderer owns the proxy
// and deletes it on the rendering thread. Derived proxies override drawing and relevance and keep
// the base's data and its shown-in-view and shadow-in-view tests.
#pragma once

#include "Containers/Array.h"
#include "Containers/Set.h"
#include "Math/BoxSphereBounds.h"
#include "Math/Color.h"
#include "Math/Matrix.h"
#include "UObject/NameTypes.h"

class AActor;
class UPrimitiveComponent;
class FSceneInterface;

// What the proxy's per-view tests need of a view; the renderer's view fills it.
struct FSceneView {
    // Null for views without one.
    const AActor* ViewActor = nullptr;
    // PrimitiveComponentIds hidden in this view.
    TSet<uint32> HiddenPrimitives;
};

// The renderer's view relevance as the base answers it: bit 5 render-in-main-pass, bit 9 opaque;
// bits 1-4 dynamic, draw, shadow, custom depth; bits 10-13 the material flags.
struct FPrimitiveViewRelevance {
    uint16 ShadingModelMask = 0;
    uint32 Flags = 0;
    enum : uint32 {
        Dynamic = 1u << 1,
        Draw = 1u << 2,
        Shadow = 1u << 3,
        CustomDepth = 1u << 4,
        RenderInMainPass = 1u << 5,
        Opaque = 1u << 9,
    };
};

class FSceneProxy {
public:
    // ProxyFlags bits (bit 0 lowest); bits 13-15 and 16-18 hold depth-priority groups.
    enum EProxyFlag : uint32 {
        LocalToWorldDeterminantNegative = 1u << 0,
        ShownInGame = 1u << 1,
        VisibleFlag = 1u << 2,
        ReceivesDecals = 1u << 3,
        OnlyOwnerSee = 1u << 4,
        OwnerNoSee = 1u << 5,
        StaticMobility = 1u << 6,
        MovableMobility = 1u << 7,
        OwnerSelected = 1u << 8,
        ComponentSelected = 1u << 9,
        Hovered = 1u << 10,
        UseViewOwnerDepthPriorityGroup = 1u << 11,
        HasMotionBlurVelocityMeshes = 1u << 12,
        HasStaticLighting = 1u << 19,
        RenderCustomDepth = 1u << 20,
        RenderInMainPass = 1u << 21,
        LevelNeedsFullVisibility = 1u << 22,
        LevelVisible = 1u << 23,
        CollisionEnabled = 1u << 24,
        TreatAsBackgroundForOcclusion = 1u << 25,
        StaticLightingUnbuilt = 1u << 26,
        StaticLightingValid = 1u << 27,
        IndirectLightingCacheAllowed = 1u << 28,
        CastDynamicShadow = 1u << 29,
        AffectDynamicIndirectLighting = 1u << 30,
        AffectDistanceFieldLighting = 1u << 31,
    };
    static constexpr uint32 StaticDepthPriorityShift = 13;
    static constexpr uint32 ViewOwnerDepthPriorityShift = 16;

    enum EShadowFlag : uint32 {
        CastStaticShadow = 1u << 0,
        CastVolumetricTranslucentShadow = 1u << 1,
        CastHiddenShadow = 1u << 2,
        CastShadowAsTwoSided = 1u << 3,
        SelfShadowOnly = 1u << 4,
        CastInsetShadow = 1u << 5,
        CastCinematicShadow = 1u << 6,
        CastFarShadow = 1u << 7,
        LightAsIfStatic = 1u << 8,
        LightAttachmentsAsGroup = 1u << 9,
        UseEditorDepthTest = 1u << 12,
        HasHeightfieldRepresentation = 1u << 14,
        UseAsOccluder = 1u << 16,
        NotMovable = 1u << 17,
        Selectable = 1u << 18,
        HasPerInstanceHitProxies = 1u << 19,
        UseEditorCompositing = 1u << 20,
    };

    // Size of the primitive shader parameter block the renderer's uniform buffer holds.
    static constexpr int32 UniformBlockBytes = 272;

    // Game thread only: reads Component (and its owners and level) and never again.
    explicit FSceneProxy(const UPrimitiveComponent* Component, FName ResourceName = FName());
    virtual ~FSceneProxy();
    FSceneProxy(const FSceneProxy&) = delete;
    FSceneProxy& operator=(const FSceneProxy&) = delete;

    // ---- Per-view answers (rendering thread) ----
    virtual FPrimitiveViewRelevance GetViewRelevance(const FSceneView& View) const;
    virtual void GetLightRelevance(bool& bDynamic, bool& bRelevant, bool& bLightMapped, bool& bShadowMapped) const {
        bDynamic = true;
        bRelevant = true;
        bLightMapped = false;
        bShadowMapped = false;
    }
    virtual uint8 GetDepthPriorityGroup() const { return uint8((ProxyFlags >> StaticDepthPriorityShift) & 7u); }
    virtual FBoxSphereBounds GetBounds() const { return Bounds; }
    virtual bool HasDistanceFieldRepresentation() const { return false; }
    // Bytes the derived proxy holds; every proxy answers it.
    virtual uint32 GetMemoryFootprint() const = 0;
    virtual void OnTransformChanged() {}
    virtual void OnActorPositionChanged() {}
    // World origin shifting: moves Bounds, LocalToWorld's translation and ActorPosition.
    virtual void ApplyOriginShift(const FVector& Offset);

    // Not shown when hidden in game, in an invisible level that needs full visibility, or when
    // the owner rules exclude the view's actor. Does not read the view's hidden set.
    bool IsShownInView(const FSceneView& View) const;
    // Hidden shadows cast regardless; otherwise as IsShownInView plus the view's hidden set,
    // without the level test.
    bool CastsShadowInView(const FSceneView& View) const;
    bool IsSelected() const { return (ProxyFlags & (OwnerSelected | ComponentSelected)) != 0; }
    bool IsHovered() const { return (ProxyFlags & Hovered) != 0; }
    void SetSelection(bool bOwnerSelected, bool bComponentSelected);
    // Rendering thread: called by the renderer when the primitive is added or moved.
    void SetTransform(const FMatrix& NewLocalToWorld, const FBoxSphereBounds& NewBounds, const FBoxSphereBounds& NewLocalBounds,
                      const FVector& NewActorPosition);
    // Game thread; the update runs as a render command (at once when rendering is not threaded)
    // and does nothing when the position is unchanged.
    void UpdateActorPosition(const FVector& NewActorPosition);
    // Game thread, after the component changed the collision of its bodies.
    void SetCollisionEnabledFlag(bool bEnabled);

    // ---- Snapshot ----
    FLinearColor DrawColorA = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
    FLinearColor DrawColorB = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
    FLinearColor DrawColorC = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
    uint32 ProxyFlags = 0;
    uint32 ShadowFlags = 0;
    float LpvBiasMultiplier = 1.0f;
    int32 IndirectLightingCacheQuality = 0;
    FMatrix LocalToWorld = FMatrix::Identity;
    FBoxSphereBounds Bounds;
    FBoxSphereBounds LocalBounds;
    FVector ActorPosition;
    // The owning actor and its owner chain, first the owner; filled only for the owner rules.
    TArray<const AActor*> Owners;
    FSceneInterface* Scene = nullptr;
    uint32 PrimitiveComponentId = 0;
    FName OwnerName;
    FName ResourceName;
    FName LevelName;
    int16 TranslucencySortPriority = 0;
    int32 VisibilityId = -1;
    float MaxDrawDistance = 3.4028235e38f;
    float MinDrawDistance = 0.0f;
    // The primitive shader parameter block, rebuilt by SetTransform and UpdateActorPosition.
    alignas(16) uint8 UniformContents[UniformBlockBytes] = {};
    // How often the parameter block was rebuilt; the renderer uploads it after each rebuild.
    uint32 UniformUpdateCount = 0;
    // Diagnostics only; never dereferenced on the rendering thread.
    const UPrimitiveComponent* Component = nullptr;

private:
    bool PassesOwnerRules(const FSceneView& View) const;
    void RebuildUniformContents();
};
