// How an actor leaves a running world: the refusals, the notifications, detaching from parent and
// attached actors, the network and the level. The object stays in memory, pending kill, until
// the next garbage collection.
#include "World/World.h"

#include "Actors/Actor.h"
#include "Actors/GameMode.h"
#include "Components/ActorComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/Engine.h"
#include "Engine/PendingNetGame.h"
#include "World/Level.h"
#include "World/WorldSettings.h"

namespace {

// A player controller whose player is a remote connection is not destroyed here: its connection
// is asked to close and the controller goes when the connection does. Player controllers and
// connections are not part of the engine yet, so no actor is handed over.
bool HandOverToRemoteConnection(AActor* Actor) {
    (void)Actor;
    return false;
}

USceneComponent* AsSceneComponent(UActorComponent* Component) {
    return Component && Component->IsA(USceneComponent::StaticClass()) ? static_cast<USceneComponent*>(Component) : nullptr;
}

// Components of other actors that hang on one of Actor's components let go of it and stay where
// they stand in the world.
void DetachAttachedActors(AActor* Actor) {
    for (UActorComponent* Component : Actor->SnapshotOwnedComponents()) {
        USceneComponent* Parent = AsSceneComponent(Component);
        if (!Parent) continue;
        // Detaching shrinks the child list being walked.
        const TArray<USceneComponent*> Children = Parent->AttachChildren;
        for (USceneComponent* Child : Children) {
            AActor* const ChildOwner = Child ? Child->GetOwner() : nullptr;
            if (ChildOwner && ChildOwner != Actor) Child->DetachFromParent(true, true);
        }
    }
}

// The actor's end of play (when it was initialised and its world plays), its components' shut
// down, then its own destroyed notification and the script event.
void RouteActorDestroyed(UWorld* World, AActor* Actor) {
    if (Actor->IsActorInitialized()) {
        if (World->HasBegunPlay() && Actor->HasActorBegunPlay()) {
            Actor->EndPlay(EEndPlayReason::Destroyed);
            for (UActorComponent* Component : Actor->SnapshotOwnedComponents()) {
                if (Component && Component->HasBegunPlay()) Component->StopComponentPlay(EEndPlayReason::Destroyed);
            }
        }
        for (UActorComponent* Component : Actor->SnapshotOwnedComponents()) {
            if (Component && Component->IsStartedUp()) Component->ComponentShutDown();
        }
    }
    Actor->Destroyed();
    Actor->OnDestroyed.InvokeAll(nullptr);
}

} // namespace

bool UWorld::DestroyActor(AActor* Actor, bool bNetForce, bool bShouldModifyLevel) {
    if (!Actor) return false;
    // A repeated request, also one from the notifications below, is already being served.
    if (Actor->IsPendingKillPending()) return true;
    ULevel* const Level = Actor->GetLevel();
    if (!Level || Level->OwningWorld != this) return false;

    if (IsGameWorld()) {
        if (Actor == GetWorldSettings()) return false;
        // A copy another machine has authority over goes when that machine says so, unless it
        // was made for this machine alone.
        if (Actor->Role != ROLE_Authority && !bNetForce && !Actor->bNetTemporary) return false;
        if (HandOverToRemoteConnection(Actor)) return false;
    } else {
        Actor->SaveToTransaction(true);
    }

    Actor->bPendingKillPending = true;
    RouteActorDestroyed(this, Actor);

    DetachAttachedActors(Actor);
    if (USceneComponent* Root = Actor->RootComponent; Root && Root->AttachParent) {
        if (AActor* ParentActor = Root->AttachParent->GetOwner()) ParentActor->SaveToTransaction(true);
        Root->DetachFromParent(true, true);
    }
    if (Actor->GetOwner()) Actor->SetOwner(nullptr);

    if (GEngine) {
        if (UNetDriver* Driver = GEngine->FindNamedNetDriver(this, Actor->NetDriverName)) Driver->NotifyActorDestroyed(Actor);
    }
    if (DemoNetDriver) DemoNetDriver->NotifyActorDestroyed(Actor);

    RemoveActor(Actor, bShouldModifyLevel);
    // The world keeps no pointer to an actor that garbage collection is about to free.
    if (AuthorityGameMode == Actor) AuthorityGameMode = nullptr;
    Actor->UnregisterAllActorComponents();
    Actor->MarkPendingKill();
    Actor->MarkAllComponentsPendingKill();
    Actor->RegisterPrimaryTick(false);
    for (UActorComponent* Component : Actor->SnapshotOwnedComponents()) {
        if (Component) Component->RegisterComponentTicks(false);
    }
    return true;
}
