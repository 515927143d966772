// The primitive component on real components of actors in a world: collision settings from
// profiles, overlap begin and end with their events and ordering, move-ignore lists, render
// settings and the post-physics tick record.
#include "Components/PrimitiveComponent.h"

#include "Collision/CollisionProfile.h"

#include "ComponentTestFixture.h"
#include "HAL/ConsoleManager.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "../../../Core/Tests/StringTestPrinters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Tests UPrimitiveComponent on components registered to two initialised host actors. It covers the
// default block-all collision and how later settings and the owner's collision switch change it,
// and the overlap bookkeeping that UpdateOverlaps and BeginOverlapWith keep, together with their
// component and actor events. It also covers move-ignore lists, click dispatch, cull distance and
// render state, and the post-physics tick a subclass opts into. UOverlapListener turns each event
// into a text line in GEvents, which SetUp clears, so tests can assert exact event order.
// OverlapAt hands UpdateOverlaps a chosen end-of-move overlap list instead of querying physics.
std::vector<std::string> GEvents;

// Uses the object's FName converted to UTF-8, or "null" when no object is passed, so every event
// line stays printable.
std::string ComponentNameOf(const UObject* Object) { return Object ? ToUtf8ForTest(*Object->GetFName().ToString()) : std::string("null"); }
} // namespace

// Listens to one component's or actor's events and writes "Label Event Other/Body" lines. The
// overlap handlers take the leading arguments of the begin and end signatures, which both
// events' parameter blocks start with.
class UOverlapListener : public UObject {
    DECLARE_OBJECT_CLASS(UOverlapListener, UObject)
public:
    // Lines read "Label begin Actor/Component/BodyIndex". A body index of -1 marks the reverse
    // entry a component gets when another component begins overlapping it.
    void ComponentBegin(AActor* OtherActor, UPrimitiveComponent* OtherComp, int32 OtherBodyIndex) {
        GEvents.push_back(Label + " begin " + ComponentNameOf(OtherActor) + "/" + ComponentNameOf(OtherComp) + "/" + std::to_string(OtherBodyIndex));
    }
    void ComponentEnd(AActor* OtherActor, UPrimitiveComponent* OtherComp, int32 OtherBodyIndex) {
        GEvents.push_back(Label + " end " + ComponentNameOf(OtherActor) + "/" + ComponentNameOf(OtherComp) + "/" + std::to_string(OtherBodyIndex));
    }
    void ActorBegin(AActor* OtherActor) { GEvents.push_back(Label + " actor-begin " + ComponentNameOf(OtherActor)); }
    void ActorEnd(AActor* OtherActor) { GEvents.push_back(Label + " actor-end " + ComponentNameOf(OtherActor)); }
    // Records which component was clicked, so the click test can tell the component event from the
    // actor's.
    void Clicked(UPrimitiveComponent* Touched) { GEvents.push_back(Label + " clicked " + ComponentNameOf(Touched)); }
    void ActorClicked() { GEvents.push_back(Label + " actor-clicked"); }

    std::string Label;
};

// Each function is registered with its parameter names in the order of its C++ signature.
// ActorClicked takes no parameters.
IMPLEMENT_OBJECT_CLASS(UOverlapListener, u"/Script/EngineTests", CLF_None) {
    Builder.Function<&UOverlapListener::ComponentBegin>(u"ComponentBegin", FNF_None, u"OtherActor", u"OtherComp", u"OtherBodyIndex");
    Builder.Function<&UOverlapListener::ComponentEnd>(u"ComponentEnd", FNF_None, u"OtherActor", u"OtherComp", u"OtherBodyIndex");
    Builder.Function<&UOverlapListener::ActorBegin>(u"ActorBegin", FNF_None, u"OtherActor");
    Builder.Function<&UOverlapListener::ActorEnd>(u"ActorEnd", FNF_None, u"OtherActor");
    Builder.Function<&UOverlapListener::Clicked>(u"Clicked", FNF_None, u"TouchedComponent");
    Builder.Function<&UOverlapListener::ActorClicked>(u"ActorClicked");
}

// A primitive that counts its post-physics ticks.
class UPostPhysicsTestComponent : public UPrimitiveComponent {
    DECLARE_OBJECT_CLASS(UPostPhysicsTestComponent, UPrimitiveComponent)
public:
    explicit UPostPhysicsTestComponent(const FObjectInitializer& Initializer) : UPrimitiveComponent(Initializer) {
        // Allowing the tick here is what gets PostPhysicsComponentTick registered when the
        // component is registered; a plain primitive leaves it unregistered.
        PostPhysicsComponentTick.bCanEverTick = true;
    }
    // Counts calls only; the tick function passed in is not used.
    void PostPhysicsTick(FPrimitiveComponentPostPhysicsTickFunction&) override { ++PostPhysicsTicks; }
    int32 PostPhysicsTicks = 0;
};

IMPLEMENT_OBJECT_CLASS(UPostPhysicsTestComponent, u"/Script/EngineTests", CLF_None) {}

namespace {

class PrimitiveComponentTest : public ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        GEvents.clear();
        // Named Y so its event lines read "Y". Both actors are initialised afterwards; the Fresh
        // actor below shows that an owner not yet initialised keeps its overlaps through updates.
        Other = World->SpawnActor<AComponentHostActor>(FName(u"Y"));
        ASSERT_NE(Other, nullptr);
        Actor->PostInitializeComponents();
        Other->PostInitializeComponents();
    }
    UPrimitiveComponent* MakePrimitive(AActor* Owner, const TCHAR* Name) {
        // Named so event lines show it. Registration happens here because the overlap and tick
        // tests need registered components.
        UPrimitiveComponent* Component = NewObject<UPrimitiveComponent>(Owner, UPrimitiveComponent::StaticClass(), FName(Name));
        Component->RegisterComponentWithWorld(World);
        return Component;
    }
    UOverlapListener* Listen(const std::string& Label) {
        // Outered to the world. Each listener only writes lines under its label, so one can be
        // bound to several events.
        UOverlapListener* Listener = NewObject<UOverlapListener>(World, UOverlapListener::StaticClass());
        Listener->Label = Label;
        return Listener;
    }
    void ListenToComponent(UPrimitiveComponent* Component, const std::string& Label) {
        UOverlapListener* Listener = Listen(Label);
        Component->OnComponentBeginOverlap.InvocationList.Add(FScriptBinding(Listener, FName(u"ComponentBegin")));
        Component->OnComponentEndOverlap.InvocationList.Add(FScriptBinding(Listener, FName(u"ComponentEnd")));
    }
    void ListenToActor(AActor* Target, const std::string& Label) {
        UOverlapListener* Listener = Listen(Label);
        Target->OnActorBeginOverlap.InvocationList.Add(FScriptBinding(Listener, FName(u"ActorBegin")));
        Target->OnActorEndOverlap.InvocationList.Add(FScriptBinding(Listener, FName(u"ActorEnd")));
    }
    // A's overlaps at its end location are the given components (body 0).
    static void OverlapAt(UPrimitiveComponent* A, std::initializer_list<UPrimitiveComponent*> Others) {
        TArray<FOverlapInfo> AtEnd;
        for (UPrimitiveComponent* Each : Others) AtEnd.Add(FOverlapInfo(Each, 0));
        A->UpdateOverlaps(nullptr, true, &AtEnd);
    }
    AComponentHostActor* Other = nullptr;
};

TEST_F(PrimitiveComponentTest, NewPrimitivesBlockEverythingThroughTheBlockAllProfile) {
    UPrimitiveComponent* A = MakePrimitive(Actor, u"A");
    UPrimitiveComponent* B = MakePrimitive(Actor, u"B");
    // Each new primitive gets a larger id than the one made before it.
    EXPECT_LT(A->PrimitiveComponentId, B->PrimitiveComponentId);
    EXPECT_TRUE(A->bGenerateOverlapEvents);
    EXPECT_EQ(A->VisibilityId, -1);
    EXPECT_EQ(A->LastRenderTime, -1000.0f);
    EXPECT_EQ(A->GetCollisionObjectType(), ECC_WorldStatic);
    EXPECT_EQ(A->GetCollisionResponseToChannel(ECC_Pawn), ECR_Block);
    // The profile name and enabled mode are checked only when any profile is loaded. Without one,
    // only the block response above is expected.
    if (UCollisionProfile::Get()->GetNumOfProfiles() > 0) {
        EXPECT_EQ(A->GetCollisionProfileName(), FName(u"BlockAll"));
        EXPECT_EQ(A->GetCollisionEnabled(), QueryAndPhysics);
    }

    A->SetCollisionObjectType(ECC_Pawn);
    // Changing the object type moves the component off its profile onto "Custom".
    EXPECT_EQ(A->GetCollisionProfileName(), FName(u"Custom"));
    EXPECT_EQ(A->GetCollisionObjectType(), ECC_Pawn);
    A->SetCollisionResponseToChannel(ECC_Camera, ECR_Overlap);
    EXPECT_EQ(A->GetCollisionResponseToChannels().GetResponse(ECC_Camera), ECR_Overlap);

    // The owner's collision switch wins over the body's mode.
    A->SetCollisionEnabled(QueryOnly);
    EXPECT_EQ(A->GetCollisionEnabled(), QueryOnly);
    Actor->bActorEnableCollision = false;
    // Turning off the actor's collision makes the component report NoCollision whatever its own
    // mode, and it then asks for no physics state.
    EXPECT_EQ(A->GetCollisionEnabled(), NoCollision);
    EXPECT_FALSE(A->ShouldCreatePhysicsState());
    Actor->bActorEnableCollision = true;
    EXPECT_TRUE(A->ShouldCreatePhysicsState());
}

TEST_F(PrimitiveComponentTest, OverlapsBeginAndEndSymmetricallyWithEventsInOrder) {
    UPrimitiveComponent* A = MakePrimitive(Actor, u"A");
    UPrimitiveComponent* B = MakePrimitive(Other, u"B");
    ListenToComponent(A, "A");
    ListenToComponent(B, "B");
    ListenToActor(Actor, "X");
    ListenToActor(Other, "Y");
    const std::string X = ComponentNameOf(Actor);

    OverlapAt(A, {B});
    ASSERT_EQ(A->OverlappingComponents.Num(), 1);
    EXPECT_EQ(A->OverlappingComponents[0].GetComponent(), B);
    EXPECT_EQ(A->OverlappingComponents[0].GetBodyIndex(), 0);
    ASSERT_EQ(B->OverlappingComponents.Num(), 1);
    EXPECT_EQ(B->OverlappingComponents[0].GetComponent(), A);
    // A holds the entry for B's body 0. B holds a reverse entry for A with body index -1.
    EXPECT_EQ(B->OverlappingComponents[0].GetBodyIndex(), -1);
    EXPECT_TRUE(A->IsOverlappingActor(Other));
    EXPECT_TRUE(B->IsOverlappingComponent(A));
    EXPECT_FALSE(A->IsOverlappingActor(nullptr));
    // Component events come first, A's before B's; then the actor events follow, X's before Y's.
    EXPECT_EQ(GEvents, (std::vector<std::string>{"A begin Y/B/0", "B begin " + X + "/A/-1", "X actor-begin Y", "Y actor-begin " + X}));

    GEvents.clear();
    // An unchanged end list raises no events.
    OverlapAt(A, {B});  // still there: nothing happens
    EXPECT_TRUE(GEvents.empty());

    OverlapAt(A, {});
    EXPECT_EQ(A->OverlappingComponents.Num(), 0);
    EXPECT_EQ(B->OverlappingComponents.Num(), 0);
    EXPECT_EQ(GEvents, (std::vector<std::string>{"A end Y/B/0", "B end " + X + "/A/-1", "X actor-end Y", "Y actor-end " + X}));
}

TEST_F(PrimitiveComponentTest, ActorEventsWaitForTheFirstAndLastPairOfComponents) {
    UPrimitiveComponent* A1 = MakePrimitive(Actor, u"A1");
    UPrimitiveComponent* A2 = MakePrimitive(Actor, u"A2");
    UPrimitiveComponent* B = MakePrimitive(Other, u"B");
    // The actor's overlap answer walks its attachment tree from the root; the two are siblings,
    // as a component's overlap update also updates its children.
    USceneComponent* Root = NewObject<USceneComponent>(Actor, USceneComponent::StaticClass());
    Actor->AssignRootComponent(Root);
    A1->AttachTo(Root);
    A2->AttachTo(Root);
    ListenToActor(Actor, "X");
    // The first component pair to overlap raises the actor begin. A2's later overlap with the same
    // actor raises nothing more at actor level.
    OverlapAt(A1, {B});
    OverlapAt(A2, {B});
    EXPECT_EQ(GEvents, (std::vector<std::string>{"X actor-begin Y"}));
    GEvents.clear();
    OverlapAt(A1, {});
    // A2 still overlaps B, so the actor overlap does not end yet.
    EXPECT_TRUE(GEvents.empty());
    OverlapAt(A2, {});
    EXPECT_EQ(GEvents, (std::vector<std::string>{"X actor-end Y"}));
}

TEST_F(PrimitiveComponentTest, PendingOverlapNotFoundAtTheEndBeginsAndEndsInOneUpdate) {
    UPrimitiveComponent* A = MakePrimitive(Actor, u"A");
    UPrimitiveComponent* Trigger = MakePrimitive(Other, u"Trigger");
    ListenToComponent(A, "A");
    FHitResult Sweep;
    Sweep.Component = Trigger;
    Sweep.Actor = Other;
    // Item becomes the body index of the overlap taken from the sweep, which is why the events
    // show body 2.
    Sweep.Item = 2;
    const TArray<FOverlapInfo> Pending = {FOverlapInfo(Sweep)};
    const TArray<FOverlapInfo> AtEnd;
    // The trigger met during the move is missing from the empty end list. It begins and then ends
    // in the same update, and neither side keeps an entry.
    A->UpdateOverlaps(&Pending, true, &AtEnd);
    EXPECT_EQ(GEvents, (std::vector<std::string>{"A begin Y/Trigger/2", "A end Y/Trigger/2"}));
    EXPECT_EQ(A->OverlappingComponents.Num(), 0);
    EXPECT_EQ(Trigger->OverlappingComponents.Num(), 0);
}

TEST_F(PrimitiveComponentTest, WhatKeepsOrEndsOverlaps) {
    UPrimitiveComponent* A = MakePrimitive(Actor, u"A");
    UPrimitiveComponent* B = MakePrimitive(Other, u"B");
    UPrimitiveComponent* C = MakePrimitive(Other, u"C");

    // The same entry twice is added once.
    A->BeginOverlapWith(FOverlapInfo(B, 0), true);
    A->BeginOverlapWith(FOverlapInfo(B, 0), true);
    // The same component and body index is stored once.
    EXPECT_EQ(A->OverlappingComponents.Num(), 1);

    // An owner not yet initialised keeps whatever overlaps there are.
    AComponentHostActor* Fresh = World->SpawnActor<AComponentHostActor>(FName(u"Fresh"));
    UPrimitiveComponent* D = MakePrimitive(Fresh, u"D");
    D->BeginOverlapWith(FOverlapInfo(B, 0), false);
    OverlapAt(D, {});
    EXPECT_EQ(D->OverlappingComponents.Num(), 1);
    // The overlap is ignored when the other owner (Fresh) is not initialised, or when a component
    // would overlap itself, but not between the two initialised actors.
    EXPECT_TRUE(UPrimitiveComponent::IsOverlapIgnored(World, Actor, A, Fresh, D));
    EXPECT_FALSE(UPrimitiveComponent::IsOverlapIgnored(World, Actor, A, Other, B));
    EXPECT_TRUE(UPrimitiveComponent::IsOverlapIgnored(World, Actor, A, Actor, A));

    // Switching overlap events off ends everything on the next update, last entry first.
    A->BeginOverlapWith(FOverlapInfo(C, 0), false);
    ListenToComponent(A, "A");
    // The listener is bound only after both overlaps exist, so the only lines are the ends.
    // Entries end last first: C, which was added after B, goes first.
    A->bGenerateOverlapEvents = false;
    A->UpdateOverlaps();
    EXPECT_EQ(GEvents, (std::vector<std::string>{"A end Y/C/0", "A end Y/B/0"}));
    // B held reverse entries for both A and D; only A's is removed.
    EXPECT_EQ(B->OverlappingComponents.Num(), 1);  // D's entry stays
}

TEST_F(PrimitiveComponentTest, CachedOverlapsAreIgnoredWhenSwitchedOff) {
    IConsoleVariable* Cached = FConsoleManager::Get().FindConsoleVariable(u"p.AllowCachedOverlaps");
    ASSERT_NE(Cached, nullptr);
    UPrimitiveComponent* A = MakePrimitive(Actor, u"A");
    UPrimitiveComponent* B = MakePrimitive(Other, u"B");
    // With cached overlaps off, the end list OverlapAt passes is not used.
    Cached->Set(u"0", EConsoleSetBy::Console);
    OverlapAt(A, {B});
    // Set back to 1 so later tests see cached overlaps allowed again.
    Cached->Set(u"1", EConsoleSetBy::Console);
    EXPECT_EQ(A->OverlappingComponents.Num(), 0);  // the world was asked instead
}

TEST_F(PrimitiveComponentTest, OverlapQueriesAndMoveIgnoreLists) {
    UPrimitiveComponent* A = MakePrimitive(Actor, u"A");
    UPrimitiveComponent* B1 = MakePrimitive(Other, u"B1");
    UPrimitiveComponent* B2 = MakePrimitive(Other, u"B2");
    A->BeginOverlapWith(FOverlapInfo(B1, 0), false);
    // B1's bodies 0 and 1 are separate entries on A, so A holds three entries in all.
    A->BeginOverlapWith(FOverlapInfo(B1, 1), false);
    A->BeginOverlapWith(FOverlapInfo(B2, 0), false);
    EXPECT_EQ(B1->OverlappingComponents.Num(), 1);  // one reverse entry for several bodies

    TArray<AActor*> Actors;
    // Both B1 and B2 belong to Other, which is returned once. Filtering by a class that no actor
    // has returns none.
    A->GetOverlappingActors(Actors, AComponentHostActor::StaticClass());
    EXPECT_EQ(Actors.Num(), 1);
    A->GetOverlappingActors(Actors, UPrimitiveComponent::StaticClass());
    EXPECT_EQ(Actors.Num(), 0);
    TArray<UPrimitiveComponent*> Components;
    A->GetOverlappingComponents(Components);
    // Returns one element per entry, so B1 counts twice and the total is three.
    EXPECT_EQ(Components.Num(), 3);
    TArray<FOverlapInfo> WithOther;
    EXPECT_TRUE(A->CollectOverlapsWithActor(Other, WithOther));
    EXPECT_EQ(WithOther.Num(), 3);
    // A null actor collects nothing and returns false.
    EXPECT_FALSE(A->CollectOverlapsWithActor(nullptr, WithOther));

    A->IgnoreActorWhenMoving(Other, true);
    A->IgnoreActorWhenMoving(Other, true);
    // Ignoring the same actor twice keeps a single entry.
    EXPECT_EQ(A->GetMoveIgnoreActors().Num(), 1);
    AComponentHostActor* Doomed = World->SpawnActor<AComponentHostActor>(FName(u"Doomed"));
    A->IgnoreActorWhenMoving(Doomed, true);
    Doomed->MarkPendingKill();
    // Once Doomed is collected, the ignore list holds only Other.
    CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    const TArray<AActor*> Left = A->GetMoveIgnoreActors();
    ASSERT_EQ(Left.Num(), 1);
    EXPECT_EQ(Left[0], Other);
    A->IgnoreActorWhenMoving(Other, false);
    EXPECT_EQ(A->GetMoveIgnoreActors().Num(), 0);
}

TEST_F(PrimitiveComponentTest, ClicksReachTheActorThenTheComponent) {
    UPrimitiveComponent* A = MakePrimitive(Actor, u"A");
    UOverlapListener* Listener = Listen("L");
    Actor->OnClicked.InvocationList.Add(FScriptBinding(Listener, FName(u"ActorClicked")));
    A->OnClicked.InvocationList.Add(FScriptBinding(Listener, FName(u"Clicked")));
    A->RaiseClicked();
    // The actor's click handler runs before the component's.
    EXPECT_EQ(GEvents, (std::vector<std::string>{"L actor-clicked", "L clicked A"}));
}

TEST_F(PrimitiveComponentTest, DrawDistancesAndRenderSettings) {
    UPrimitiveComponent* A = MakePrimitive(Actor, u"A");
    A->SetCullDistance(0.0f);
    A->SetCullDistance(-5.0f);
    // Zero and negative cull distances leave the draw distance at 0.
    EXPECT_EQ(A->LDMaxDrawDistance, 0.0f);
    A->SetCastShadow(true);
    EXPECT_TRUE(A->CastShadow);

    A->LDMaxDrawDistance = 5000.0f;
    A->CreateRenderState_Concurrent();
    // Creating render state caches the current draw distance.
    EXPECT_EQ(A->CachedMaxDrawDistance, 5000.0f);
    A->SetCullDistance(8000.0f);
    EXPECT_EQ(A->LDMaxDrawDistance, 8000.0f);
    // A larger cull distance changes the setting but not the cached value of 5000.
    EXPECT_EQ(A->CachedMaxDrawDistance, 5000.0f);
    A->SetCullDistance(3000.0f);
    // A smaller cull distance also lowers the cached value.
    EXPECT_EQ(A->CachedMaxDrawDistance, 3000.0f);

    A->InvalidateLightingCache();
    EXPECT_FALSE(A->bHasCachedStaticLighting);
    // A plain primitive is loaded for the server, and marking it editor-only makes IsEditorOnly
    // true.
    EXPECT_TRUE(A->NeedsLoadForServer());
    A->MarkEditorOnly();
    EXPECT_TRUE(A->IsEditorOnly());
}

TEST_F(PrimitiveComponentTest, PostPhysicsTickRunsOnlyWhenASubclassAsksForIt) {
    UPrimitiveComponent* Plain = MakePrimitive(Actor, u"Plain");
    EXPECT_FALSE(Plain->PostPhysicsComponentTick.IsTickFunctionRegistered());
    UPostPhysicsTestComponent* Ticking =
        NewObject<UPostPhysicsTestComponent>(Actor, UPostPhysicsTestComponent::StaticClass(), FName(u"Ticking"));
    Ticking->RegisterComponentWithWorld(World);
    ASSERT_TRUE(Ticking->PostPhysicsComponentTick.IsTickFunctionRegistered());
    // The subclass's tick is registered in the post-physics group. Its diagnostic ends with the
    // name of the function it calls.
    EXPECT_EQ(Ticking->PostPhysicsComponentTick.TickGroup, TG_PostPhysics);
    const FString Diagnostic = Ticking->PostPhysicsComponentTick.DiagnosticMessage();
    EXPECT_TRUE(Diagnostic.EndsWith(u"[UPrimitiveComponent::PostPhysicsTick]"));
    // A single frame runs the post-physics tick once.
    Frame();
    EXPECT_EQ(Ticking->PostPhysicsTicks, 1);
    Ticking->UnregisterComponentWorld();
    // Unregistering the component also unregisters its tick.
    EXPECT_FALSE(Ticking->PostPhysicsComponentTick.IsTickFunctionRegistered());
}

} // namespace
