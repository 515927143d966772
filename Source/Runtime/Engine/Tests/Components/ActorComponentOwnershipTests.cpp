// The actor's side of its components: the four lists, batch registration with parents before
// children, and the class and tag queries.
#include "ComponentTestFixture.h"

#include "UObject/NativeClass.h"

// Registers the three test classes used by the fixture with the object system, all under the same
// script package and with no class flags.
IMPLEMENT_OBJECT_CLASS(AComponentHostActor, u"/Script/EngineTests", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(UJournalComponent, u"/Script/EngineTests", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(UPlainTestComponent, u"/Script/EngineTests", CLF_None) {}

namespace {

// Counts entries by pointer identity, so a result of 2 exposes a duplicate and 0 an absence, which
// a plain contains-check could not tell apart; a nullptr Component counts the null entries.
int32 CountOf(const TArray<UActorComponent*>& List, const UActorComponent* Component) {
    int32 Count = 0;
    for (const UActorComponent* Entry : List) Count += Entry == Component ? 1 : 0;
    return Count;
}

} // namespace

// Each case fixes a creation method and replication flag: Native joins only the owned list, both
// construction-script methods join BlueprintCreatedComponents, and Instance joins
// InstanceComponents. The replicated list follows bReplicates alone, whatever the method.
TEST_F(ComponentTest, ComponentsJoinTheListsOfHowTheyWereMadeOnce) {
    struct FCase {
        EComponentCreationMethod Method;
        bool bReplicates;
        bool bInConstructionList;
        bool bInInstanceList;
    };
    for (const FCase& Case : {FCase{EComponentCreationMethod::Native, false, false, false},
                              FCase{EComponentCreationMethod::SimpleConstructionScript, true, true, false},
                              FCase{EComponentCreationMethod::UserConstructionScript, false, true, false},
                              FCase{EComponentCreationMethod::Instance, true, false, true}}) {
        UJournalComponent* Component = Make("c");
        // Make already lists the component, so it is taken off first and re-tracked once its
        // method and replication flag match the case.
        Actor->UntrackOwnedComponent(Component);
        Component->CreationMethod = Case.Method;
        Component->bReplicates = Case.bReplicates;
        Actor->TrackOwnedComponent(Component);
        // Tracking the same component twice must still leave exactly one entry in each list it
        // belongs to.
        Actor->TrackOwnedComponent(Component);
        // The case's method as an integer is streamed into every failure message to show which
        // case failed.
        const int32 Method = int32(Case.Method);
        EXPECT_EQ(CountOf(Actor->OwnedComponentArray, Component), 1) << Method;
        EXPECT_EQ(CountOf(Actor->ReplicatedComponentArray, Component), Case.bReplicates ? 1 : 0) << Method;
        EXPECT_EQ(CountOf(Actor->BlueprintCreatedComponents, Component), Case.bInConstructionList ? 1 : 0) << Method;
        EXPECT_EQ(CountOf(Actor->InstanceComponents, Component), Case.bInInstanceList ? 1 : 0) << Method;

        // Untracking clears the component from all four lists, whatever its method or replication
        // flag.
        Actor->UntrackOwnedComponent(Component);
        EXPECT_EQ(CountOf(Actor->OwnedComponentArray, Component), 0) << Method;
        EXPECT_EQ(CountOf(Actor->ReplicatedComponentArray, Component), 0) << Method;
        EXPECT_EQ(CountOf(Actor->BlueprintCreatedComponents, Component), 0) << Method;
        EXPECT_EQ(CountOf(Actor->InstanceComponents, Component), 0) << Method;
    }
}

// Even when the component to remove is in no list, untracking sweeps null entries. Here owned goes
// from [Kept, nullptr] to [Kept] and replicated from [nullptr] to empty.
TEST_F(ComponentTest, UntrackingAnUnlistedComponentPurgesClearedEntries) {
    UJournalComponent* Kept = Make("kept");
    UJournalComponent* Unlisted = Make("unlisted");
    // The first untrack takes Unlisted out of the lists, so the second finds nothing of its own to
    // remove.
    Actor->UntrackOwnedComponent(Unlisted);
    // What the collector leaves behind when it clears a component.
    Actor->OwnedComponentArray.Add(nullptr);
    Actor->ReplicatedComponentArray.Add(nullptr);
    Actor->UntrackOwnedComponent(Unlisted);
    ASSERT_EQ(Actor->OwnedComponentArray.Num(), 1);
    EXPECT_EQ(Actor->OwnedComponentArray[0], Kept);
    EXPECT_EQ(Actor->ReplicatedComponentArray.Num(), 0);
}

// AddToInstanceComponents stamps the creation method as Instance, while removing the component
// from the list leaves that stamp in place.
TEST_F(ComponentTest, InstanceListingAndSetIsReplicatedKeepTheListsInStep) {
    UJournalComponent* Component = Make("c");
    Actor->AddToInstanceComponents(Component);
    EXPECT_EQ(Component->CreationMethod, EComponentCreationMethod::Instance);
    Actor->RemoveFromInstanceComponents(Component);
    EXPECT_EQ(CountOf(Actor->InstanceComponents, Component), 0);
    // Taken off the list, the component stays an instance component.
    EXPECT_EQ(Component->CreationMethod, EComponentCreationMethod::Instance);

    // Setting replication on twice checks that the replicated list gains only one entry.
    Component->SetIsReplicated(true);
    Component->SetIsReplicated(true);
    EXPECT_EQ(CountOf(Actor->GetReplicatedComponents(), Component), 1);
    Component->SetIsReplicated(false);
    EXPECT_EQ(CountOf(Actor->GetReplicatedComponents(), Component), 0);
}

// Rebuilding finds Nested even though its outer is Top rather than the actor, and skips Dead
// because it is pending kill.
TEST_F(ComponentTest, RebuildFindsNestedComponentsAndSkipsPendingKill) {
    UJournalComponent* Top = Make("top");
    UJournalComponent* Nested = NewObject<UJournalComponent>(Top, UJournalComponent::StaticClass());
    UJournalComponent* Dead = Make("dead");
    Dead->MarkPendingKill();
    Top->bReplicates = true;
    // With the owned list emptied first, every entry found afterwards can only come from the
    // rebuild.
    Actor->OwnedComponentArray.Empty();
    Actor->RebuildOwnedComponentArrays();
    EXPECT_EQ(CountOf(Actor->OwnedComponentArray, Top), 1);
    EXPECT_EQ(CountOf(Actor->OwnedComponentArray, Nested), 1);
    EXPECT_EQ(CountOf(Actor->OwnedComponentArray, Dead), 0);
    // Only Top had bReplicates set, so the rebuilt replicated list holds one entry.
    EXPECT_EQ(Actor->ReplicatedComponentArray.Num(), 1);
    // A nested component's owner is the actor, not the component it lives in.
    EXPECT_EQ(Nested->GetOwner(), Actor);
}

// Five components with a limit of 2 take three calls: a and b, then c and d, then e. Only the call
// that finishes returns true, and registration follows list order.
TEST_F(ComponentTest, BatchesRegisterAtMostTheLimitUntilEveryComponentIsDone) {
    for (const char* Label : {"a", "b", "c", "d", "e"}) Make(Label);
    EXPECT_FALSE(Actor->RegisterComponentsInBatches(2));
    EXPECT_EQ(Journal.size(), 2u);
    EXPECT_FALSE(Actor->RegisterComponentsInBatches(2));
    // The actor's registered notification waits until the whole walk is done, so two partial
    // batches leave it at zero.
    EXPECT_EQ(Actor->RegisteredCalls, 0);
    EXPECT_TRUE(Actor->RegisterComponentsInBatches(2));
    const std::vector<std::string> Expected{"register a", "register b", "register c", "register d", "register e"};
    EXPECT_EQ(Journal, Expected);
    EXPECT_EQ(Actor->RegisteredCalls, 1);
    // Each registered component is bound to the fixture's world.
    for (UActorComponent* Component : Actor->OwnedComponentArray) EXPECT_EQ(Component->World, World);
}

// The list holds child, skipped-parent, parent and root, and child's attach chain runs child, then
// skipped, then parent.
TEST_F(ComponentTest, ParentsRegisterBeforeChildrenAndCountAgainstTheLimit) {
    UJournalComponent* Child = Make("child");
    UJournalComponent* Skipped = Make("skipped-parent");
    UJournalComponent* Parent = Make("parent");
    Child->AttachParent = Skipped;
    Skipped->AttachParent = Parent;
    // Not auto-registering: passed over, but the walk goes on above it.
    Skipped->bAutoRegister = false;
    // The root is registered first and outside the limit.
    UJournalComponent* Root = Make("root");
    // The actor accepts one of its own components as root. The foreign component is refused
    // further down.
    ASSERT_TRUE(Actor->AssignRootComponent(Root));

    // With a limit of 1, root registers outside the limit. The walk from child then climbs past
    // the non-auto-registering skipped component and registers parent, which uses up the limit, so
    // child waits for the next call.
    EXPECT_FALSE(Actor->RegisterComponentsInBatches(1));
    EXPECT_EQ(Journal, (std::vector<std::string>{"register root", "register parent"}));
    EXPECT_FALSE(Actor->RegisterComponentsInBatches(1));
    EXPECT_EQ(Journal, (std::vector<std::string>{"register root", "register parent", "register child"}));
    // Only the skipped component remains, and since it never registers, this call finishes and
    // returns true.
    EXPECT_TRUE(Actor->RegisterComponentsInBatches(1));
    EXPECT_FALSE(Skipped->IsRegistered());
    EXPECT_EQ(Actor->RegisteredCalls, 1);
}

// A limit of 0 registers everything in one call. The component with bAutoRegister off and the
// pending-kill one stay unregistered, yet the walk still reports done.
TEST_F(ComponentTest, ComponentsTheWalkMayNotRegisterStillCountAsDone) {
    UJournalComponent* Manual = Make("manual");
    Manual->bAutoRegister = false;
    UJournalComponent* Dead = Make("dead");
    Dead->MarkPendingKill();
    Make("live");
    EXPECT_TRUE(Actor->RegisterComponentsInBatches(0));
    EXPECT_EQ(Journal, (std::vector<std::string>{"register live"}));
    EXPECT_FALSE(Manual->IsRegistered());
    EXPECT_FALSE(Dead->IsRegistered());
}

TEST_F(ComponentTest, AttachmentCyclesAndRefusedParentsEndTheWalk) {
    // Components attached in a ring: the walk ends, each registered once.
    UJournalComponent* First = Make("first");
    UJournalComponent* Second = Make("second");
    UJournalComponent* Third = Make("third");
    First->AttachParent = Second;
    Second->AttachParent = Third;
    Third->AttachParent = First;
    // A ring of attach parents must not loop forever: the walk stops and each of the three
    // registers exactly once.
    EXPECT_TRUE(Actor->RegisterComponentsInBatches(0));
    EXPECT_EQ(Journal.size(), 3u);

    // Outside a world nothing registers: the parent comes up again and the walk gives up.
    AComponentHostActor* Loose = NewObject<AComponentHostActor>(GetTransientPackageObject(), AComponentHostActor::StaticClass());
    // Loose was made in the transient package rather than spawned into a world, so none of its
    // components can register.
    UJournalComponent* Child = Make("child", Loose);
    Child->AttachParent = Make("parent", Loose);
    // The parent stays unregistered and comes up again, so the walk gives up, returns false and
    // never notifies the actor.
    EXPECT_FALSE(Loose->RegisterComponentsInBatches(0));
    EXPECT_EQ(Loose->RegisteredCalls, 0);
}

TEST_F(ComponentTest, UnregisterAndReregisterReachEveryComponentAndTellTheActor) {
    UJournalComponent* A = Make("a");
    UJournalComponent* B = Make("b");
    // Both components register before the unregister and reregister steps are checked.
    Actor->RegisterAllActorComponents();
    ASSERT_TRUE(A->IsRegistered() && B->IsRegistered());
    // Unregistering clears each component's World and notifies the actor once.
    Actor->UnregisterAllActorComponents();
    EXPECT_FALSE(A->IsRegistered());
    EXPECT_FALSE(B->IsRegistered());
    EXPECT_EQ(A->World, nullptr);
    EXPECT_EQ(Actor->UnregisteredCalls, 1);

    // Reregistering runs a full unregister and register, which raises both actor counters to 2.
    Actor->ReregisterAllActorComponents();
    EXPECT_TRUE(A->IsRegistered() && B->IsRegistered());
    EXPECT_EQ(Actor->UnregisteredCalls, 2);
    EXPECT_EQ(Actor->RegisteredCalls, 2);
}

TEST_F(ComponentTest, CreatedNotificationsRunOnceAndMarkingKillsEveryComponent) {
    UJournalComponent* A = Make("a");
    UJournalComponent* B = Make("b");
    // B is notified ahead of time; the actor-wide call must still reach A.
    B->OnComponentSpawned();
    Actor->NotifyComponentsCreated();
    EXPECT_TRUE(A->IsSpawnedNotified());
    // Marking every component pending kill also clears each one's spawned-notified state.
    Actor->MarkAllComponentsPendingKill();
    for (UJournalComponent* Component : {A, B}) {
        EXPECT_TRUE(Component->IsPendingKill());
        EXPECT_FALSE(Component->IsSpawnedNotified());
    }
}

// After the insert the owned list is [First, nullptr, Plain, Second]. The queries must skip the
// null and return matches in list order, not in the order the tags were added.
TEST_F(ComponentTest, ClassAndTagQueriesSkipNullsAndKeepListOrder) {
    UJournalComponent* First = Make("first");
    UPlainTestComponent* Plain = NewObject<UPlainTestComponent>(Actor, UPlainTestComponent::StaticClass());
    UJournalComponent* Second = Make("second");
    Actor->OwnedComponentArray.Insert(nullptr, 1);
    const FName Tag(u"Loot");
    Second->ComponentTags.Add(Tag);
    First->ComponentTags.Add(Tag);

    EXPECT_EQ(Actor->GetComponentsByClass(UActorComponent::StaticClass()),
              (TArray<UActorComponent*>{First, Plain, Second}));
    EXPECT_EQ(Actor->GetComponentsByClass(USceneComponent::StaticClass()), (TArray<UActorComponent*>{First, Second}));
    // An actor class never matches a component, and a null class matches nothing.
    EXPECT_TRUE(Actor->GetComponentsByClass(AActor::StaticClass()).IsEmpty());
    EXPECT_TRUE(Actor->GetComponentsByClass(nullptr).IsEmpty());
    EXPECT_EQ(Actor->GetComponentsByTag(UActorComponent::StaticClass(), Tag), (TArray<UActorComponent*>{First, Second}));
    EXPECT_EQ(Actor->GetComponentByClass(UPlainTestComponent::StaticClass()), Plain);
    EXPECT_EQ(Actor->GetComponentByClass(nullptr), nullptr);
    EXPECT_EQ(Actor->GetComponentByClass(AActor::StaticClass()), nullptr);

    // Scenes starts with a null entry, and the expected result shows the query replaces the
    // contents rather than appending to them.
    TArray<USceneComponent*> Scenes{nullptr};
    Actor->GetComponentsOfClass(Scenes);
    EXPECT_EQ(Scenes, (TArray<USceneComponent*>{First, Second}));
}

// A component owned by another actor can neither become this actor's root nor be destroyed through
// this actor.
TEST_F(ComponentTest, ScriptDestroyDisposesOnlyOwnComponentsAndClearsTheRoot) {
    AComponentHostActor* Other = World->SpawnActor<AComponentHostActor>();
    UJournalComponent* Foreign = Make("foreign", Other);
    UJournalComponent* Root = Make("root");
    Actor->AssignRootComponent(Root);
    EXPECT_FALSE(Actor->AssignRootComponent(Foreign));
    EXPECT_EQ(Actor->RootComponent, Root);
    Actor->RegisterAllActorComponents();

    Actor->K2_DestroyComponent(Foreign);
    EXPECT_FALSE(Foreign->IsPendingKill());
    // Destroying its own root component kills it, unregisters it, clears RootComponent and drops
    // it from the owned list.
    Actor->K2_DestroyComponent(Root);
    EXPECT_TRUE(Root->IsPendingKill());
    EXPECT_FALSE(Root->IsRegistered());
    EXPECT_EQ(Actor->RootComponent, nullptr);
    EXPECT_EQ(CountOf(Actor->OwnedComponentArray, Root), 0);
}

TEST_F(ComponentTest, LevelComponentUpdatesRegisterAndClearEveryActorsComponents) {
    UJournalComponent* Component = Make("c");
    ULevel* Level = Actor->GetLevel();
    // A level-wide update registers the components of the actors in the level, and clearing
    // unregisters them.
    Level->UpdateLevelComponents(false);
    EXPECT_TRUE(Component->IsRegistered());
    Level->ClearLevelComponents();
    EXPECT_FALSE(Component->IsRegistered());
}

// The sizes 0, 24 and 30 fall on either side of the twenty-four-entry point named in the test, and
// each snapshot must keep its order.
TEST_F(ComponentTest, SnapshotsSpillPastTwentyFourEntries) {
    TArray<UActorComponent*> Many;
    for (int32 Index = 0; Index < 30; ++Index) Many.Add(Make("m"));
    for (int32 Count : {0, 24, 30}) {
        // Source holds the first Count pointers of Many.
        TArray<UActorComponent*> Source(Many.GetData(), Count);
        const FComponentSnapshot Snapshot(Source);
        ASSERT_EQ(Snapshot.Num(), Count);
        for (int32 Index = 0; Index < Count; ++Index) EXPECT_EQ(Snapshot[Index], Many[Index]);
        // The copy stays put while the list changes.
        Source.Empty();
        if (Count > 0) {
            EXPECT_EQ(Snapshot[Count - 1], Many[Count - 1]);
        }
    }
}
