// The actor's side of the net driver's decisions: whom it is relevant to, how urgently it wants
// to be sent, when it leaves dormancy and which driver and net mode it runs under.
#include "Actors/Actor.h"

#include "Actors/Pawn.h"
#include "Actors/PlayerController.h"
#include "Components/SceneComponent.h"
#include "Engine/Engine.h"
#include "Engine/PendingNetGame.h"
#include "Registrations/EngineClasses.h"
#include "UObject/Class.h"
#include "World/World.h"

namespace {

bool IsSkeletalMeshComponent(const USceneComponent* Component) {
    // The class is looked up once, on the first call, and that result (null included) is kept for
    // every later call.
    static UClass* const SkeletalMeshClass = FindEngineClass(u"USkeletalMeshComponent");
    return SkeletalMeshClass && Component->IsA(SkeletalMeshClass);
}

// The game network manager's switch for distance-based relevancy; on until the manager carries
// its settings.
bool UsesDistanceBasedRelevancy() { return true; }

} // namespace

// The walk starts at this actor itself, so an actor counts as in its own owner chain, then follows
// each Owner link until one is null.
bool AActor::IsInOwnerChainOf(const AActor* Other) const {
    for (const AActor* Link = this; Link; Link = Link->Owner) {
        if (Link == Other) return true;
    }
    return false;
}

// The checks run in order and the first that decides wins: ownership and view-target ties make
// even hidden or far actors relevant, owner relevancy and attachment hand the question to another
// actor, and only then do hidden state and distance rule. The distance test is strict: a root 100
// units away with NetCullDistanceSquared 10000 gives 10000 < 10000, so not relevant.
bool AActor::IsNetRelevantFor(const AActor* RealViewer, const AActor* ViewTarget, const FVector& SrcLocation) const {
    if (bAlwaysRelevant) return true;
    if (ViewTarget && IsInOwnerChainOf(ViewTarget)) return true;
    if (RealViewer && IsInOwnerChainOf(RealViewer)) return true;
    if (ViewTarget && (ViewTarget == this || ViewTarget == static_cast<const AActor*>(Instigator))) return true;
    if (bNetUseOwnerRelevancy && Owner) return Owner->IsNetRelevantFor(RealViewer, ViewTarget, SrcLocation);
    if (bOnlyRelevantToOwner) return false;
    if (RootComponent && RootComponent->AttachParent) {
        USceneComponent* const Parent = RootComponent->AttachParent;
        AActor* const ParentActor = Parent->GetOwner();
        if (ParentActor && (IsSkeletalMeshComponent(Parent) || ParentActor == Owner))
            return ParentActor->IsNetRelevantFor(RealViewer, ViewTarget, SrcLocation);
    }
    if (bHidden && (!RootComponent || !IsRootCollisionActive())) return false;
    if (!RootComponent) return false;
    if (!UsesDistanceBasedRelevancy()) return true;
    return (RootComponent->GetComponentLocation() - SrcLocation).SizeSquared() < NetCullDistanceSquared;
}

// Time is scaled by where the actor stands against the view, then multiplied by NetPriority; for
// example, a view target with NetPriority 3 and Time 2 gets 3 * 8 = 24.
float AActor::ComputeNetPriority(const FVector& ViewPos, const FVector& ViewDir, APlayerController* Viewer, AActor* ViewTarget,
                                 float Time, bool bLowBandwidth) {
    // With owner relevancy the whole answer is the owner's, and this actor's own state is not
    // read.
    if (bNetUseOwnerRelevancy && Owner) return Owner->ComputeNetPriority(ViewPos, ViewDir, Viewer, ViewTarget, Time, bLowBandwidth);
    if (ViewTarget && (ViewTarget == this || ViewTarget == static_cast<AActor*>(Instigator))) {
        Time *= 4.0f;
    } else if (!bHidden && RootComponent) {
        const FVector Delta = RootComponent->GetComponentLocation() - ViewPos;
        const float DistSq = Delta.SizeSquared();
        const float Dot = FVector::DotProduct(Delta, ViewDir);
        // A negative dot product means the actor lies behind the view position; the farther it is,
        // the smaller its share.
        if (Dot < 0.0f) {
            // Behind the viewer.
            if (DistSq > 4000000.0f) Time *= 0.2f;
            else if (DistSq > 250000.0f) Time *= 0.4f;
        } else if (DistSq < 64000000.0f && Dot * Dot > 0.5f * DistSq) {
            // Near and within the view cone.
            Time *= 2.0f;
        } else if (DistSq > 9998244.0f) {
            Time *= 0.4f;
        }
    }
    return NetPriority * Time;
}

UNetDriver* AActor::GetActorNetDriver() const {
    UWorld* World = GetWorld();
    if (!World) return nullptr;
    // The game driver's name maps straight to the world's own driver; any other name is looked up
    // through the engine.
    if (NetDriverName == FName(u"GameNetDriver")) return World->NetDriver;
    return GEngine ? GEngine->FindNamedNetDriver(World, NetDriverName) : nullptr;
}

// The actor's named driver decides first, then the world's demo driver, and with neither the actor
// is standalone.
ENetMode AActor::GetActorNetMode() const {
    if (UNetDriver* Driver = GetActorNetDriver()) return Driver->GetNetMode();
    UWorld* World = GetWorld();
    if (World && World->DemoNetDriver) return World->DemoNetDriver->GetNetMode();
    return NM_Standalone;
}

void AActor::FlushNetDormancy() {
    // Clients leave dormancy alone, as do actors that are never dormant or already awake; an
    // initial dormancy becomes full dormancy here.
    if (GetActorNetMode() == NM_Client || DormancyState == DORM_Never || DormancyState == DORM_Awake) return;
    if (DormancyState == DORM_Initial) DormancyState = DORM_DormantAll;
    if (!bReplicates) return;
    if (UWorld* World = GetWorld()) World->AddNetActor(this);
    // The driver wakes the actor on every connection where it sleeps once drivers keep
    // per-connection dormancy.
}

void AActor::ForceNetUpdate() {
    // Only states beyond awake are touched here, and clients skip this part as they do in
    // FlushNetDormancy.
    if (DormancyState > DORM_Awake && GetActorNetMode() != NM_Client) {
        if (DormancyState == DORM_Initial) DormancyState = DORM_DormantAll;
        if (bReplicates) {
            if (UWorld* World = GetWorld()) World->AddNetActor(this);
        }
    }
    // NetUpdateTime never moves later: at world time 10 with NetUpdateTime 12 it becomes 9.99.
    if (UWorld* World = GetWorld()) NetUpdateTime = FMath::Min(NetUpdateTime, World->GetTimeSeconds() - 0.01f);
}

void AActor::ForceNetRelevant() {
    // Only an actor with no remote role is switched to always relevant; one with a role already
    // only gets the forced update at the end.
    if (!bNetLoadOnClient) return;
    if (RemoteRole == ROLE_None) {
        if (Role == ROLE_Authority) {
            // The actor is added to the world's net actors only when it was not replicating
            // before, so it is not added twice.
            if (!bReplicates) {
                if (UWorld* World = GetWorld()) World->AddNetActor(this);
            }
            RemoteRole = ROLE_SimulatedProxy;
            bReplicates = true;
        }
        bAlwaysRelevant = true;
        // A zero update frequency is raised to 0.1 so that the now relevant actor still gets
        // updates.
        if (NetUpdateFrequency == 0.0f) NetUpdateFrequency = 0.1f;
    }
    ForceNetUpdate();
}
