/*
 * Builds a render-side snapshot of a primitive component and answers per-view visibility and
 * shadow questions from it. The constructor packs the component's switches into the ProxyFlags and
 * ShadowFlags bit masks and copies its scalar settings, so later queries read only the proxy.
 * Transform changes go through SetTransform, which rebuilds the packed uniform block before
 * calling OnTransformChanged. UpdateActorPosition and SetCollisionEnabledFlag queue their changes
 * as render commands instead of applying them at once.
 */
#include "Rendering/PrimitiveSceneProxy.h"

#include "Actors/Actor.h"
#include "Components/PrimitiveComponent.h"
#include "RenderingThread.h"
#include "World/Level.h"
#include "World/World.h"

#include <algorithm>
#include <cstring>

namespace {

bool ComponentHasStaticLighting(const UPrimitiveComponent& Component) {
    // The base component supports no static lighting; derived proxies that do set the bits
    // themselves after this constructor.
    const bool bSupportsStaticLighting = false;
    return (Component.Mobility == EComponentMobility::Static || Component.bLightAsIfStatic) && bSupportsStaticLighting;
}

uint32 Bit(bool bSet, uint32 Flag) { return bSet ? Flag : 0u; }

} // namespace

FSceneProxy::FSceneProxy(const UPrimitiveComponent* InComponent, FName InResourceName)
    : ResourceName(InResourceName), Component(InComponent) {
    // InComponent is dereferenced immediately, so it must be non-null; the proxy also keeps the
    // pointer.
    const UPrimitiveComponent& C = *InComponent;
    const AActor* Owner = C.GetOwner();
    // Since the helper returns false for every component, the three static-lighting bits below all
    // start clear; StaticLightingValid simply mirrors HasStaticLighting.
    const bool bHasStaticLighting = ComponentHasStaticLighting(C);
    const bool bStaticLightingValid = bHasStaticLighting;
    const uint8 StaticGroup = uint8(C.DepthPriorityGroup);

    // Each depth priority group gets three bits (the value is masked with 7) at its own shift, and
    // IndirectLightingCacheAllowed is set unconditionally. ShownInGame needs bVisible and not
    // bHiddenInGame, while VisibleFlag tracks bVisible alone.
    ProxyFlags = Bit(C.bVisible && !C.bHiddenInGame, ShownInGame) | Bit(C.bVisible, VisibleFlag) | Bit(C.bReceivesDecals, ReceivesDecals) |
                 Bit(C.bOnlyOwnerSee, OnlyOwnerSee) | Bit(C.bOwnerNoSee, OwnerNoSee) |
                 Bit(C.bUseViewOwnerDepthPriorityGroup, UseViewOwnerDepthPriorityGroup) |
                 Bit(C.bHasMotionBlurVelocityMeshes, HasMotionBlurVelocityMeshes) | (uint32(StaticGroup & 7u) << StaticDepthPriorityShift) |
                 (uint32(C.ViewOwnerDepthPriorityGroup & 7u) << ViewOwnerDepthPriorityShift) | Bit(bHasStaticLighting, HasStaticLighting) |
                 Bit(C.bRenderCustomDepth, RenderCustomDepth) | Bit(C.bRenderInMainPass, RenderInMainPass) |
                 Bit(C.IsCollisionEnabled(), CollisionEnabled) | Bit(C.bTreatAsBackgroundForOcclusion, TreatAsBackgroundForOcclusion) |
                 Bit(bHasStaticLighting && !C.bHasCachedStaticLighting, StaticLightingUnbuilt) |
                 Bit(bStaticLightingValid, StaticLightingValid) | IndirectLightingCacheAllowed |
                 Bit(C.CastShadow && C.bCastDynamicShadow, CastDynamicShadow) |
                 Bit(C.bAffectDynamicIndirectLighting, AffectDynamicIndirectLighting) |
                 Bit(C.bAffectDistanceFieldLighting, AffectDistanceFieldLighting);
    // Each casting bit requires CastShadow as well as its specific switch. bSelfShadowOnly also
    // forces CastInsetShadow, UseEditorDepthTest is always set, and NotMovable covers every
    // mobility except Movable.
    ShadowFlags = Bit(C.CastShadow && C.bCastStaticShadow, CastStaticShadow) |
                  Bit(C.CastShadow && C.bCastDynamicShadow && C.bCastVolumetricTranslucentShadow, CastVolumetricTranslucentShadow) |
                  Bit(C.bCastHiddenShadow, CastHiddenShadow) | Bit(C.bCastShadowAsTwoSided, CastShadowAsTwoSided) |
                  Bit(C.bSelfShadowOnly, SelfShadowOnly) | Bit(C.bSelfShadowOnly || C.bCastInsetShadow, CastInsetShadow) |
                  Bit(C.bCastCinematicShadow, CastCinematicShadow) | Bit(C.bCastFarShadow, CastFarShadow) |
                  Bit(C.bLightAsIfStatic, LightAsIfStatic) | Bit(C.bLightAttachmentsAsGroup, LightAttachmentsAsGroup) | UseEditorDepthTest |
                  Bit(C.bUseAsOccluder, UseAsOccluder) | Bit(C.Mobility != EComponentMobility::Movable, NotMovable) |
                  Bit(C.bSelectable, Selectable) | Bit(C.bHasPerInstanceHitProxies, HasPerInstanceHitProxies) |
                  Bit(C.bUseEditorCompositing, UseEditorCompositing);

    LpvBiasMultiplier = C.LpvBiasMultiplier;
    IndirectLightingCacheQuality = int32(C.IndirectLightingCacheQuality);
    UWorld* World = C.GetWorld();
    Scene = World ? World->Scene : nullptr;
    PrimitiveComponentId = uint32(C.PrimitiveComponentId);
    if (Owner) OwnerName = Owner->GetFName();
    if (const UObject* Outermost = C.GetOutermostObject()) LevelName = Outermost->GetFName();
    // Clamped to the int16 range before narrowing, so 40000 is stored as 32767.
    TranslucencySortPriority = int16(std::clamp(C.TranslucencySortPriority, -32768, 32767));
    VisibilityId = C.VisibilityId;
    // A non-positive cached distance means no limit and becomes the largest float.
    MaxDrawDistance = C.CachedMaxDrawDistance > 0.0f ? C.CachedMaxDrawDistance : 3.4028235e38f;
    MinDrawDistance = C.MinDrawDistance;

    // StaticLightingUnbuilt is kept only when StaticLightingValid is also set.
    if ((ProxyFlags & StaticLightingUnbuilt) && !(ProxyFlags & StaticLightingValid)) ProxyFlags &= ~StaticLightingUnbuilt;
    // Static sets only StaticMobility and Movable sets only MovableMobility; any other mobility
    // leaves both clear.
    ProxyFlags = (ProxyFlags & ~(StaticMobility | MovableMobility)) | Bit(C.Mobility == EComponentMobility::Static, StaticMobility) |
                 Bit(C.Mobility == EComponentMobility::Movable, MovableMobility);

    if (Owner) {
        // A hidden owner hides the proxy in game even when the component itself is visible.
        if (Owner->bHidden) ProxyFlags &= ~ShownInGame;
        // The owner chain is gathered only when an owner-based rule or the view-owner depth group
        // can use it.
        if (C.bOnlyOwnerSee || C.bOwnerNoSee || C.bUseViewOwnerDepthPriorityGroup) {
            // A loop in the owner chain would otherwise never end; each actor is listed once.
            for (const AActor* Actor = Owner; Actor && !Owners.Contains(Actor); Actor = Actor->GetOwner()) Owners.Add(Actor);
        }
    }

    const ULevel* Level = C.GetComponentLevel();
    // A component with no level counts as being in a visible level.
    ProxyFlags |= Bit(!Level || Level->bIsVisible, LevelVisible);
}

FSceneProxy::~FSceneProxy() = default;

// The base proxy reports main-pass opaque relevance for every view.
FPrimitiveViewRelevance FSceneProxy::GetViewRelevance(const FSceneView&) const {
    FPrimitiveViewRelevance Relevance;
    Relevance.Flags = FPrimitiveViewRelevance::RenderInMainPass | FPrimitiveViewRelevance::Opaque;
    return Relevance;
}

// OnlyOwnerSee rejects views whose ViewActor is not in the owner chain, including every view when
// the chain is empty. OwnerNoSee rejects views whose ViewActor is in the chain.
bool FSceneProxy::PassesOwnerRules(const FSceneView& View) const {
    if (ProxyFlags & OnlyOwnerSee) {
        if (Owners.Num() == 0 || !Owners.Contains(View.ViewActor)) return false;
    }
    if (ProxyFlags & OwnerNoSee) {
        if (Owners.Num() != 0 && Owners.Contains(View.ViewActor)) return false;
    }
    return true;
}

bool FSceneProxy::IsShownInView(const FSceneView& View) const {
    if (!(ProxyFlags & ShownInGame)) return false;
    // Level visibility is enforced only when LevelNeedsFullVisibility is set.
    if ((ProxyFlags & LevelNeedsFullVisibility) && !(ProxyFlags & LevelVisible)) return false;
    return PassesOwnerRules(View);
}

bool FSceneProxy::CastsShadowInView(const FSceneView& View) const {
    // A proxy with neither static nor dynamic casting never casts. CastHiddenShadow then returns
    // true before the visibility, hidden-list and owner checks, so a hidden primitive can still
    // cast.
    if (!(ShadowFlags & CastStaticShadow) && !(ProxyFlags & CastDynamicShadow)) return false;
    if (ShadowFlags & CastHiddenShadow) return true;
    if (!(ProxyFlags & ShownInGame)) return false;
    if (View.HiddenPrimitives.Contains(PrimitiveComponentId)) return false;
    return PassesOwnerRules(View);
}

void FSceneProxy::SetSelection(bool bInOwnerSelected, bool bInComponentSelected) {
    // Replaces both selection bits together and keeps every other bit.
    ProxyFlags = (ProxyFlags & ~(OwnerSelected | ComponentSelected)) | Bit(bInOwnerSelected, OwnerSelected) |
                 Bit(bInComponentSelected, ComponentSelected);
}

void FSceneProxy::RebuildUniformContents() {
    // The block's layout belongs to the renderer's primitive parameter declaration; the values the
    // base owns go in declaration order: local-to-world, actor position, world and local bounds,
    // then the per-primitive switches.
    uint8* Out = UniformContents;
    // Put copies bytes and advances Out, so the order of calls fixes the layout: 64 bytes of
    // matrix, then 25 floats (100 bytes), 164 bytes in all. UniformContents must hold at least
    // that many bytes. The zeros pad each three-component vector to four floats.
    auto Put = [&Out](const void* Source, size_t Bytes) {
        std::memcpy(Out, Source, Bytes);
        Out += Bytes;
    };
    Put(&LocalToWorld.M[0][0], 64);
    const float Rest[] = {ActorPosition.X, ActorPosition.Y, ActorPosition.Z, Bounds.SphereRadius,
                          Bounds.Origin.X, Bounds.Origin.Y, Bounds.Origin.Z, 0.0f,
                          Bounds.BoxExtent.X, Bounds.BoxExtent.Y, Bounds.BoxExtent.Z, 0.0f,
                          LocalBounds.Origin.X, LocalBounds.Origin.Y, LocalBounds.Origin.Z, 0.0f,
                          LocalBounds.BoxExtent.X, LocalBounds.BoxExtent.Y, LocalBounds.BoxExtent.Z, 0.0f,
                          (ProxyFlags & ReceivesDecals) ? 1.0f : 0.0f,
                          HasDistanceFieldRepresentation() ? 1.0f : 0.0f,
                          (ShadowFlags & HasHeightfieldRepresentation) ? 1.0f : 0.0f,
                          (ShadowFlags & UseEditorDepthTest) ? 1.0f : 0.0f,
                          LpvBiasMultiplier};
    Put(Rest, sizeof(Rest));
    // Counts rebuilds of the uniform block.
    ++UniformUpdateCount;
}

void FSceneProxy::SetTransform(const FMatrix& NewLocalToWorld, const FBoxSphereBounds& NewBounds, const FBoxSphereBounds& NewLocalBounds,
                               const FVector& NewActorPosition) {
    LocalToWorld = NewLocalToWorld;
    // Records whether the new transform mirrors geometry through a negative determinant; the bit
    // is recomputed on every call rather than accumulated.
    ProxyFlags = (ProxyFlags & ~LocalToWorldDeterminantNegative) | Bit(LocalToWorld.Determinant() < 0.0f, LocalToWorldDeterminantNegative);
    Bounds = NewBounds;
    LocalBounds = NewLocalBounds;
    ActorPosition = NewActorPosition;
    // The uniforms are rebuilt before OnTransformChanged, so the hook sees the new block.
    RebuildUniformContents();
    OnTransformChanged();
}

void FSceneProxy::UpdateActorPosition(const FVector& NewActorPosition) {
    // Runs later as a render command that captures this, so the proxy must still exist when it
    // executes. An exactly equal position skips both the rebuild and OnActorPositionChanged.
    EnqueueRenderCommand([this, NewActorPosition] {
        if (NewActorPosition.X == ActorPosition.X && NewActorPosition.Y == ActorPosition.Y && NewActorPosition.Z == ActorPosition.Z) return;
        ActorPosition = NewActorPosition;
        RebuildUniformContents();
        OnActorPositionChanged();
    });
}

void FSceneProxy::SetCollisionEnabledFlag(bool bEnabled) {
    // Queued like UpdateActorPosition, so the bit changes in render-command order rather than at
    // the call.
    EnqueueRenderCommand([this, bEnabled] { ProxyFlags = (ProxyFlags & ~CollisionEnabled) | Bit(bEnabled, CollisionEnabled); });
}

void FSceneProxy::ApplyOriginShift(const FVector& Offset) {
    FBoxSphereBounds NewBounds = Bounds;
    NewBounds.Origin = NewBounds.Origin + Offset;
    FMatrix NewLocalToWorld = LocalToWorld;
    // Adds Offset to row 3 of LocalToWorld, the bounds origin and the actor position. LocalBounds
    // stay unchanged because they are local. The shift is applied directly rather than queued, and
    // it goes through SetTransform so the uniforms rebuild and the hook fires.
    NewLocalToWorld.M[3][0] += Offset.X;
    NewLocalToWorld.M[3][1] += Offset.Y;
    NewLocalToWorld.M[3][2] += Offset.Z;
    SetTransform(NewLocalToWorld, NewBounds, LocalBounds, ActorPosition + Offset);
}
