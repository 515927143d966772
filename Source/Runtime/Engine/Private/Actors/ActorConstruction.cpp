// What an actor does after the world created it for a spawn: post-spawn initialisation, the
// construction that may be deferred to the caller, the post-construction step, and ownership.
#include "Actors/Actor.h"

#include "Components/ActorComponent.h"
#include "Components/SceneComponent.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "Misc/AssertionMacros.h"
#include "World/World.h"

namespace {

// Native scene components left unattached hang under the root, keeping their relative offsets;
// without a root the first of them becomes it (the actor's own root only when it owns it).
USceneComponent* AttachNativeSceneComponents(AActor* Actor) {
    USceneComponent* Root = Actor->RootComponent;
    for (UActorComponent* Component : Actor->SnapshotOwnedComponents()) {
        if (!Component || !Component->IsA(USceneComponent::StaticClass())) continue;
        USceneComponent* Scene = static_cast<USceneComponent*>(Component);
        if (Scene->AttachParent || Scene->CreationMethod != EComponentCreationMethod::Native) continue;
        if (!Root) {
            Root = Scene;
            if (Scene->GetOwner() == Actor) Actor->RootComponent = Scene;
        } else if (Scene != Root) {
            Scene->AttachTo(Root, FName(), EAttachLocation::KeepRelativeOffset);
        }
    }
    return Root;
}

FVector RootRelativeScale(const AActor* Actor) {
    return Actor->RootComponent ? Actor->RootComponent->RelativeScale3D : FVector(1.0f, 1.0f, 1.0f);
}

} // namespace

void AActor::InitializeSpawned(const FVector& Location, const FRotator& Rotation, AActor* InOwner, APawn* InInstigator,
                               bool bOwnedRemotely, bool bNoFail, bool bDeferConstruction) {
    if (UWorld* World = GetWorld()) SpawnTimeSeconds = World->GetTimeSeconds();
    SwapNetRoles(bOwnedRemotely);
    if (USceneComponent* Root = AttachNativeSceneComponents(this)) Root->SetWorldLocationAndRotation(Location, Rotation);
    NotifyComponentsCreated();
    RegisterAllActorComponents();
    SetOwner(InOwner);
    Instigator = InInstigator;
    // Registration may have destroyed the actor (a component's registration or a hook did).
    if (IsPendingKill() && !bNoFail) return;
    AfterActorCreated();
    if (bDeferConstruction) return;
    FinishDeferredSpawning(FTransform(Rotation.Quaternion(), Location, RootRelativeScale(this)), true);
}

void AActor::FinishDeferredSpawning(const FTransform& Transform, bool bIsDefaultTransform) {
    if (bSpawningFinished) return;
    bSpawningFinished = true;
    RunActorConstruction(Transform, bIsDefaultTransform);
    CompleteActorConstruction();
}

void AActor::RunActorConstruction(const FTransform& Transform, bool bIsDefaultTransform) {
    if (RootComponent && !bIsDefaultTransform) RootComponent->SetWorldTransform(Transform);
    // Construction scripts come with script-authored classes; native classes build their
    // components in their constructors, so only the hook remains.
    OnConstructed();
}

void AActor::CompleteActorConstruction() {
    UWorld* const World = GetWorld();
    // Actors spawned before the world initialises its actors are initialised with the level's
    // actors; only later ones initialise here.
    const bool bWorldActorsInitialized = World && World->AreActorsInitialized();
    const bool bRemoteAuthorityCopy = bExchangedRoles && RemoteRole == ROLE_Authority;
    if (!bWorldActorsInitialized) {
        // Recorded for undo as if already gone, so that undoing the spawn removes it. An actor
        // that destroyed itself while initialising stays gone.
        const bool bWasPendingKill = IsPendingKill();
        MarkPendingKill();
        SaveToTransaction(false);
        if (!bWasPendingKill) ClearFlags(RF_PendingKill);
        return;
    }
    PreInitializeComponents();
    for (UActorComponent* Component : SnapshotOwnedComponents()) {
        if (Component && Component->IsRegistered() && Component->bWantsStartUp && !Component->IsStartedUp()) {
            Component->ComponentStartUp();
        }
    }
    PostInitializeComponents();
    if (!bActorInitDone && !IsPendingKill()) {
        LowLevelFatalError(__FILE__, __LINE__,
                           u"%s failed to route PostInitializeComponents.  Please call Super::PostInitializeComponents() in your <className>::PostInitializeComponents() function. ",
                           *DescribeForDebug());
    }
    // A copy that another machine has authority over begins play when that machine says so.
    if (World->HasBegunPlay() && !bRemoteAuthorityCopy && !IsPendingKill() && !HasActorBegunPlay()) {
        for (UActorComponent* Component : SnapshotOwnedComponents()) {
            if (Component && Component->IsRegistered() && Component->bWantsBeginPlay && !Component->HasBegunPlay()) {
                Component->StartComponentPlay();
            }
        }
        BeginPlay();
    }
}

void AActor::SetOwner(AActor* NewOwner) {
    if (Owner == NewOwner || IsPendingKill()) return;
    for (const AActor* Link = NewOwner; Link; Link = Link->Owner) {
        if (Link == this) return;
    }
    if (Owner) Owner->Children.Remove(this);
    Owner = NewOwner;
    if (NewOwner) NewOwner->Children.Add(this);
}

void AActor::SwapNetRoles(bool bRemoteOwned) {
    if (!bExchangedRoles && bRemoteOwned) {
        const ENetRole Local = Role;
        Role = RemoteRole;
        RemoteRole = Local;
    }
    bExchangedRoles = true;
}
