// The primitive scene proxy base: the settings it snapshots from its component, the per-view
// shown and shadow tests with the owner rules, and the transform state the renderer hands it.
#include "Rendering/PrimitiveSceneProxy.h"

#include "../Components/ComponentTestFixture.h"
#include "Components/PrimitiveComponent.h"

#include <memory>

namespace {

// A concrete proxy for the tests: it reports its own size as its footprint and counts
// OnActorPositionChanged calls, so a test can see when the base calls it.
class FTestSceneProxy : public FSceneProxy {
public:
    using FSceneProxy::FSceneProxy;
    uint32 GetMemoryFootprint() const override { return sizeof(*this); }
    void OnActorPositionChanged() override { ++ActorPositionChanges; }
    int32 ActorPositionChanges = 0;
};

class PrimitiveSceneProxyTest : public ComponentTest {
protected:
    // The outer defaults to the fixture's Actor, which makes that actor the owner; passing the
    // World gives a primitive with no owning actor.
    UPrimitiveComponent* MakePrimitive(UObject* Outer = nullptr) {
        return NewObject<UPrimitiveComponent>(Outer ? Outer : Actor, UPrimitiveComponent::StaticClass());
    }
    // Each call snapshots the component's settings as they are now, so later changes need a new
    // proxy.
    static std::unique_ptr<FTestSceneProxy> ProxyOf(const UPrimitiveComponent* Component) {
        return std::make_unique<FTestSceneProxy>(Component);
    }
    // Only the viewing actor is set on the view; nullptr leaves no viewer for the owner rules to
    // match.
    static FSceneView ViewFrom(const AActor* ViewActor) {
        FSceneView View;
        View.ViewActor = ViewActor;
        return View;
    }
};

TEST_F(PrimitiveSceneProxyTest, ShownAndShadowFollowVisibilityAndHiddenShadowRules) {
    struct FCase {
        const char* Name;
        bool bHiddenInGame;
        bool bOwnerHidden;
        bool bCastHiddenShadow;
        bool bHiddenInViewSet;
        bool bShown;
        bool bShadow;
    };
    // Hidden in game hides both the primitive and its shadow unless bCastHiddenShadow keeps the
    // shadow. A hidden owner hides both. The view's hidden set keeps the primitive shown but drops
    // its shadow unless bCastHiddenShadow is set.
    const FCase Cases[] = {
        {"visible", false, false, false, false, true, true},
        {"hidden in game", true, false, false, false, false, false},
        {"hidden in game, hidden shadow", true, false, true, false, false, true},
        {"owner hidden", false, true, false, false, false, false},
        {"in the view's hidden set", false, false, false, true, true, false},
        {"in the hidden set, hidden shadow", false, false, true, true, true, true},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        UPrimitiveComponent* Primitive = MakePrimitive();
        Primitive->CastShadow = true;
        Primitive->bHiddenInGame = Case.bHiddenInGame;
        Primitive->bCastHiddenShadow = Case.bCastHiddenShadow;
        Actor->bHidden = Case.bOwnerHidden;
        auto Proxy = ProxyOf(Primitive);
        FSceneView View = ViewFrom(nullptr);
        // The view's hidden set is keyed by the component's id.
        if (Case.bHiddenInViewSet) View.HiddenPrimitives.Add(uint32(Primitive->PrimitiveComponentId));
        EXPECT_EQ(Proxy->IsShownInView(View), Case.bShown);
        EXPECT_EQ(Proxy->CastsShadowInView(View), Case.bShadow);
    }
    Actor->bHidden = false;
}

TEST_F(PrimitiveSceneProxyTest, NoShadowWithoutACastFlagEvenWhenHiddenShadowsAreOn) {
    UPrimitiveComponent* Primitive = MakePrimitive();
    Primitive->CastShadow = false;
    Primitive->bCastHiddenShadow = true;
    // The cast flag is required: bCastHiddenShadow on its own gives no shadow.
    EXPECT_FALSE(ProxyOf(Primitive)->CastsShadowInView(ViewFrom(nullptr)));
}

TEST_F(PrimitiveSceneProxyTest, OwnerRulesFollowTheOwnerChain) {
    AActor* Grandparent = World->SpawnActor<AComponentHostActor>();
    AActor* Stranger = World->SpawnActor<AComponentHostActor>();
    AActor* Parent = World->SpawnActor<AComponentHostActor>();
    // The owner chain is Actor → Parent → Grandparent, and Stranger is outside it.
    Parent->SetOwner(Grandparent);
    Actor->SetOwner(Parent);

    UPrimitiveComponent* NoSee = MakePrimitive();
    NoSee->CastShadow = true;
    NoSee->bOwnerNoSee = true;
    auto NoSeeProxy = ProxyOf(NoSee);
    // With bOwnerNoSee set, the proxy lists the whole chain, nearest owner first.
    ASSERT_EQ(NoSeeProxy->Owners.Num(), 3);
    EXPECT_EQ(NoSeeProxy->Owners[0], Actor);
    // Any actor in the chain counts as the owner, so the primitive and its shadow are hidden from
    // each of them.
    for (AActor* Viewer : {static_cast<AActor*>(Actor), Parent, Grandparent}) {
        EXPECT_FALSE(NoSeeProxy->IsShownInView(ViewFrom(Viewer)));
        EXPECT_FALSE(NoSeeProxy->CastsShadowInView(ViewFrom(Viewer)));
    }
    EXPECT_TRUE(NoSeeProxy->IsShownInView(ViewFrom(Stranger)));
    EXPECT_TRUE(NoSeeProxy->CastsShadowInView(ViewFrom(Stranger)));

    UPrimitiveComponent* OnlyOwner = MakePrimitive();
    OnlyOwner->bOnlyOwnerSee = true;
    auto OnlyOwnerProxy = ProxyOf(OnlyOwner);
    // bOnlyOwnerSee also accepts the top of the chain and rejects everyone else.
    EXPECT_TRUE(OnlyOwnerProxy->IsShownInView(ViewFrom(Grandparent)));
    EXPECT_FALSE(OnlyOwnerProxy->IsShownInView(ViewFrom(Stranger)));

    // Without an owning actor nobody is the owner: never shown, never a shadow.
    UPrimitiveComponent* Orphan = MakePrimitive(World);
    Orphan->CastShadow = true;
    Orphan->bOnlyOwnerSee = true;
    auto OrphanProxy = ProxyOf(Orphan);
    EXPECT_TRUE(OrphanProxy->Owners.IsEmpty());
    EXPECT_FALSE(OrphanProxy->IsShownInView(ViewFrom(Actor)));
    EXPECT_FALSE(OrphanProxy->CastsShadowInView(ViewFrom(Actor)));

    // The list is only kept for the owner rules.
    EXPECT_TRUE(ProxyOf(MakePrimitive())->Owners.IsEmpty());
}

TEST_F(PrimitiveSceneProxyTest, SnapshotClampsAndMapsSettings) {
    UPrimitiveComponent* Primitive = MakePrimitive();
    // This value is beyond the 16-bit signed range, so the proxy stores 32767.
    Primitive->TranslucencySortPriority = 100000;
    // A draw distance of zero becomes the largest float.
    Primitive->CachedMaxDrawDistance = 0.0f;
    Primitive->Mobility = EComponentMobility::Static;
    Primitive->DepthPriorityGroup = SDPG_Foreground;
    Primitive->bSelfShadowOnly = true;
    Primitive->CastShadow = true;
    Primitive->bCastDynamicShadow = true;
    auto Proxy = ProxyOf(Primitive);
    EXPECT_EQ(Proxy->TranslucencySortPriority, 32767);
    EXPECT_EQ(Proxy->MaxDrawDistance, 3.4028235e38f);
    EXPECT_EQ(Proxy->GetDepthPriorityGroup(), SDPG_Foreground);
    EXPECT_TRUE(Proxy->ProxyFlags & FSceneProxy::StaticMobility);
    EXPECT_FALSE(Proxy->ProxyFlags & FSceneProxy::MovableMobility);
    EXPECT_TRUE(Proxy->ProxyFlags & FSceneProxy::CastDynamicShadow);
    EXPECT_TRUE(Proxy->ProxyFlags & FSceneProxy::IndirectLightingCacheAllowed);
    // Self-only shadowing forces an inset shadow.
    EXPECT_TRUE(Proxy->ShadowFlags & FSceneProxy::CastInsetShadow);
    EXPECT_TRUE(Proxy->ShadowFlags & FSceneProxy::NotMovable);
    EXPECT_EQ(Proxy->OwnerName, Actor->GetFName());

    // A second proxy takes the new values: −100000 clamps to −32768, and a positive distance is
    // kept as it is.
    Primitive->TranslucencySortPriority = -100000;
    Primitive->CachedMaxDrawDistance = 500.0f;
    auto Second = ProxyOf(Primitive);
    EXPECT_EQ(Second->TranslucencySortPriority, -32768);
    EXPECT_EQ(Second->MaxDrawDistance, 500.0f);

    // The base relevance asks only for the main pass, drawn as opaque.
    const FPrimitiveViewRelevance Relevance = Proxy->GetViewRelevance(ViewFrom(nullptr));
    EXPECT_EQ(Relevance.Flags, FPrimitiveViewRelevance::RenderInMainPass | FPrimitiveViewRelevance::Opaque);
}

TEST_F(PrimitiveSceneProxyTest, TransformSetsMirroringAndActorPositionSkipsNoChange) {
    auto Proxy = ProxyOf(MakePrimitive());
    FMatrix Mirrored = FMatrix::Identity;
    // A negative X scale gives a negative determinant.
    Mirrored.M[0][0] = -1.0f;
    const FBoxSphereBounds Bounds(FVector(1, 2, 3), FVector(4, 4, 4), 7.0f);
    // The last argument sets the actor position to (1, 1, 1).
    Proxy->SetTransform(Mirrored, Bounds, Bounds, FVector(1, 1, 1));
    EXPECT_TRUE(Proxy->ProxyFlags & FSceneProxy::LocalToWorldDeterminantNegative);
    Proxy->SetTransform(FMatrix::Identity, Bounds, Bounds, FVector(1, 1, 1));
    EXPECT_FALSE(Proxy->ProxyFlags & FSceneProxy::LocalToWorldDeterminantNegative);

    const uint32 Updates = Proxy->UniformUpdateCount;
    // This is the same position as before, so there is no uniform update and no callback.
    Proxy->UpdateActorPosition(FVector(1, 1, 1));
    EXPECT_EQ(Proxy->UniformUpdateCount, Updates);
    EXPECT_EQ(Proxy->ActorPositionChanges, 0);
    // A new position is stored, raises the uniform update count by one and calls
    // OnActorPositionChanged.
    Proxy->UpdateActorPosition(FVector(2, 1, 1));
    EXPECT_EQ(Proxy->UniformUpdateCount, Updates + 1);
    EXPECT_EQ(Proxy->ActorPositionChanges, 1);
    EXPECT_EQ(Proxy->ActorPosition, FVector(2, 1, 1));

    // World-space state moves by (10, 0, 0): the bounds origin goes from 1 to 11, the row-3
    // translation from 0 to 10 and the actor position from 2 to 12. The local bounds stay put.
    Proxy->ApplyOriginShift(FVector(10, 0, 0));
    EXPECT_EQ(Proxy->Bounds.Origin, FVector(11, 2, 3));
    EXPECT_EQ(Proxy->LocalBounds.Origin, FVector(1, 2, 3));
    EXPECT_EQ(Proxy->LocalToWorld.M[3][0], 10.0f);
    EXPECT_EQ(Proxy->ActorPosition, FVector(12, 1, 1));
}

} // namespace
