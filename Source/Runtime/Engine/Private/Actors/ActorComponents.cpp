// The actor's side of its components: the component lists, registering them with the world
// (all at once or in bounded batches) and finding them by class or tag.
#include "Actors/Actor.h"

#include "Components/ActorComponent.h"
#include "Components/SceneComponent.h"
#include "UObject/GarbageCollection.h"
#include "UObject/UObjectHash.h"

#include <algorithm>
#include <limits>

// Copies the component list so callers can walk it while components are added or removed
// underneath. A list of up to InlineCount entries goes into the fixed Inline buffer and a longer
// one into Spilled. Data points at whichever buffer holds the copy, so the rest of the snapshot
// reads through Data alone.
FComponentSnapshot::FComponentSnapshot(const TArray<UActorComponent*>& Components) : Count(Components.Num()) {
    if (Count <= InlineCount) {
        std::copy(Components.GetData(), Components.GetData() + Count, Inline);
        Data = Inline;
    } else {
        Spilled = Components;
        Data = Spilled.GetData();
    }
}

namespace {

// The list a component belongs in besides the owned (and replicated) one, by how it was made;
// null for a native component.
TArray<UActorComponent*>* CreationList(AActor& Actor, const UActorComponent& Component) {
    // The construction-script check comes first, so a script-created component goes to
    // BlueprintCreatedComponents even if its CreationMethod says Instance.
    if (Component.IsCreatedByConstructionScript()) return &Actor.BlueprintCreatedComponents;
    if (Component.CreationMethod == EComponentCreationMethod::Instance) return &Actor.InstanceComponents;
    return nullptr;
}

void RemoveNullEntries(TArray<UActorComponent*>& List) {
    List.RemoveAll([](const UActorComponent* Entry) { return Entry == nullptr; });
}

// The highest parent on Component's attachment chain that is unregistered, has the same owner,
// wants automatic registration and is not pending kill; null when none. The walk passes over
// parents that do not qualify. An attachment cycle of unregistered components would keep the walk
// going for ever: it stops on coming back to Component and after MaxSteps parents (more than a
// chain of distinct owned components can have).
USceneComponent* FindHighestUnregisteredParent(const UActorComponent* Component, int32 MaxSteps) {
    // Only scene components have an attachment chain, so any other component has no parent to
    // register first.
    if (!Component->IsA(USceneComponent::StaticClass())) return nullptr;
    const USceneComponent* Scene = static_cast<const USceneComponent*>(Component);
    USceneComponent* Highest = nullptr;
    int32 Steps = 0;
    // The walk ends at the first parent that is null, is Component itself, belongs to another
    // owner or is already registered, or once MaxSteps parents have been passed. For example, with
    // C attached to A (unregistered, auto-register), A to B (unregistered, no auto-register) and B
    // to R (registered), the result is A: B is passed over and the walk stops at R.
    for (USceneComponent* Parent = Scene->AttachParent;
         Parent && Parent != Component && Parent->GetOwner() == Component->GetOwner() && !Parent->IsRegistered() &&
         Steps < MaxSteps;
         Parent = Parent->AttachParent, ++Steps) {
        // Highest is overwritten on each qualifying parent, so the one nearest the top of the
        // chain wins.
        if (Parent->bAutoRegister && !Parent->IsPendingKill()) Highest = Parent;
    }
    return Highest;
}

} // namespace

// ---- Lists ----

void AActor::CollectComponentReferences(UObject* Object, FReferenceCollector& Collector) {
    AActor* Actor = static_cast<AActor*>(Object);
    for (UActorComponent*& Component : Actor->OwnedComponentArray) Collector.AddReferencedObject(Component, Actor);
}

void AActor::TrackOwnedComponent(UActorComponent* Component) {
    // AddUnique keeps each list free of duplicates when a component is tracked twice.
    OwnedComponentArray.AddUnique(Component);
    if (Component->ComponentReplicates()) ReplicatedComponentArray.AddUnique(Component);
    if (TArray<UActorComponent*>* List = CreationList(*this, *Component)) List->AddUnique(Component);
}

void AActor::UntrackOwnedComponent(UActorComponent* Component) {
    // The creation list is looked up before anything is removed, because it depends only on how
    // the component was made.
    TArray<UActorComponent*>* List = CreationList(*this, *Component);
    if (OwnedComponentArray.Remove(Component) > 0) {
        ReplicatedComponentArray.Remove(Component);
        if (List) List->Remove(Component);
        return;
    }
    // Not listed: the garbage collector may have cleared entries; tidy those instead.
    RemoveNullEntries(OwnedComponentArray);
    RemoveNullEntries(ReplicatedComponentArray);
    if (List) RemoveNullEntries(*List);
}

void AActor::AddToInstanceComponents(UActorComponent* Component) {
    // Setting Instance makes CreationList pick InstanceComponents from now on, unless the
    // component was created by a construction script.
    Component->CreationMethod = EComponentCreationMethod::Instance;
    InstanceComponents.AddUnique(Component);
}

void AActor::RemoveFromInstanceComponents(UActorComponent* Component) { InstanceComponents.Remove(Component); }

// Rebuilds both lists from every object nested under this actor, skipping those flagged pending
// kill. The creation lists are left as they are.
void AActor::RebuildOwnedComponentArrays() {
    OwnedComponentArray.Empty();
    ReplicatedComponentArray.Empty();
    TArray<UObject*> Inside;
    CollectObjectsWithOuter(this, Inside, true, RF_PendingKill);
    for (UObject* Object : Inside) {
        if (!Object->IsA(UActorComponent::StaticClass())) continue;
        UActorComponent* Component = static_cast<UActorComponent*>(Object);
        OwnedComponentArray.Add(Component);
        if (Component->ComponentReplicates()) ReplicatedComponentArray.Add(Component);
    }
}

void AActor::RebuildReplicatedComponents() {
    // Null entries, which the garbage collector may leave in the owned list, are skipped.
    ReplicatedComponentArray.Reset();
    for (UActorComponent* Component : OwnedComponentArray) {
        if (Component && Component->ComponentReplicates()) ReplicatedComponentArray.Add(Component);
    }
}

void AActor::UpdateReplicatedComponent(UActorComponent* Component) {
    if (Component->ComponentReplicates()) {
        ReplicatedComponentArray.AddUnique(Component);
    } else {
        ReplicatedComponentArray.Remove(Component);
    }
}

bool AActor::AssignRootComponent(USceneComponent* NewRootComponent) {
    // A root owned by another actor is refused and the old root stays. Null is accepted and clears
    // the root.
    if (NewRootComponent && NewRootComponent->GetOwner() != this) return false;
    RootComponent = NewRootComponent;
    return true;
}

// ---- Registration ----

bool AActor::RegisterComponentsInBatches(int32 MaxCount) {
    // A MaxCount of zero or less means no limit.
    const int32 Limit = MaxCount > 0 ? MaxCount : std::numeric_limits<int32>::max();
    UWorld* const World = GetWorld();
    // The root is registered first and does not count against the limit.
    if (RootComponent && !RootComponent->IsRegistered()) {
        RootComponent->SaveToTransaction(false);
        RootComponent->RegisterComponentWithWorld(World);
    }

    const FComponentSnapshot Components = SnapshotOwnedComponents();
    // Parents registered ahead of their children; meeting one again means the chain loops.
    TArray<USceneComponent*> SteppedTo;
    int32 Registered = 0;
    int32 Processed = 0;
    // Stops once Limit components are registered and returns false, and the caller calls again;
    // components already registered are skipped on the next call. For example, with Limit 2 and
    // three parentless components A, B and C, the first call registers A and B and ends with
    // Processed at 2 of 3, so it returns false. The second call registers C and returns true.
    for (int32 Index = 0; Index < Components.Num() && Registered < Limit;) {
        UActorComponent* Component = Components[Index];
        if (Component && !Component->IsRegistered() && Component->bAutoRegister && !Component->IsPendingKill()) {
            UActorComponent* Chosen = Component;
            // The snapshot size bounds the parent walk, since no chain of distinct owned
            // components can be longer.
            USceneComponent* Parent = FindHighestUnregisteredParent(Component, Components.Num());
            if (Parent) {
                // A parent that was already registered but is found again did not become
                // registered, so the chain loops. The break leaves Processed short, so the call
                // returns false.
                if (SteppedTo.Contains(Parent)) break;
                SteppedTo.Add(Parent);
                Chosen = Parent;
            }
            Chosen->SaveToTransaction(false);
            Chosen->RegisterComponentWithWorld(World);
            ++Registered;
            // The child waits at the same index for its next turn.
            if (Parent) continue;
        }
        ++Index;
        ++Processed;
    }

    // AfterAllComponentsRegistered runs only on the call that passes every index.
    if (Processed != Components.Num()) return false;
    AfterAllComponentsRegistered();
    return true;
}

void AActor::UnregisterAllActorComponents() {
    for (UActorComponent* Component : SnapshotOwnedComponents()) {
        if (Component && Component->IsRegistered()) Component->UnregisterComponentWorld();
    }
    // Runs even when no component was registered.
    AfterAllComponentsUnregistered();
}

void AActor::ReregisterAllActorComponents() {
    UnregisterAllActorComponents();
    RegisterAllActorComponents();
}

void AActor::MarkAllComponentsPendingKill() {
    for (UActorComponent* Component : SnapshotOwnedComponents()) {
        if (!Component) continue;
        // Each component is told it is disposed before it is flagged pending kill.
        Component->OnComponentDisposed();
        Component->MarkPendingKill();
    }
}

void AActor::FlagAllComponentsRenderStateDirty() {
    for (UActorComponent* Component : SnapshotOwnedComponents()) {
        if (Component && Component->IsRegistered()) Component->FlagRenderStateDirty();
    }
}

void AActor::NotifyComponentsCreated() {
    for (UActorComponent* Component : SnapshotOwnedComponents()) {
        if (Component && !Component->IsSpawnedNotified()) Component->OnComponentSpawned();
    }
}

// ---- Queries ----

bool AActor::IsComponentOfClass(const UActorComponent* Component, const UClass* Class) {
    // A null component never matches.
    return Component && Component->IsA(Class);
}

UActorComponent* AActor::GetComponentByClass(UClass* ComponentClass) const {
    // A class outside UActorComponent returns null without scanning. Otherwise the first match in
    // owned-list order is returned.
    if (!ComponentClass || !ComponentClass->IsChildOf(UActorComponent::StaticClass())) return nullptr;
    for (UActorComponent* Component : OwnedComponentArray) {
        if (IsComponentOfClass(Component, ComponentClass)) return Component;
    }
    return nullptr;
}

TArray<UActorComponent*> AActor::GetComponentsByClass(UClass* ComponentClass) const {
    TArray<UActorComponent*> Found;
    if (!ComponentClass || !ComponentClass->IsChildOf(UActorComponent::StaticClass())) return Found;
    for (UActorComponent* Component : OwnedComponentArray) {
        if (IsComponentOfClass(Component, ComponentClass)) Found.Add(Component);
    }
    return Found;
}

TArray<UActorComponent*> AActor::GetComponentsByTag(UClass* ComponentClass, FName Tag) const {
    TArray<UActorComponent*> Found = GetComponentsByClass(ComponentClass);
    // Tags are checked only on class matches, so a null or non-component class yields an empty
    // result.
    Found.RemoveAll([Tag](const UActorComponent* Component) { return !Component->ComponentHasTag(Tag); });
    return Found;
}

void AActor::K2_DestroyComponent(UActorComponent* Component) {
    // Components owned by another actor are ignored.
    if (Component && Component->GetOwner() == this) Component->DisposeComponent(false);
}
