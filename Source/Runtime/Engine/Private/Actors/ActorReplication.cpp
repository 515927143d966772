// The actor's replicated state on both sides of a connection: its roles, the movement and
// attachment records packed before a send and applied after a receipt, and the receipt bracket
// that gives received visibility and owner changes their local side effects.
#include "Actors/Actor.h"

#include "Components/SceneComponent.h"
#include "World/World.h"

namespace {

// The values a receipt overwrites, kept from BeforeNetReceive to AfterNetReceive of one actor.
struct FReceiveScratch {
    bool bHidden = false;
    AActor* Owner = nullptr;
};
FReceiveScratch GReceiveScratch;

} // namespace

void AActor::SetReplicates(bool bInReplicates) {
    if (Role != ROLE_Authority && bInReplicates) return;
    if (!bReplicates && bInReplicates) {
        if (UWorld* World = GetWorld()) World->AddNetActor(this);
    }
    RemoteRole = bInReplicates ? ROLE_SimulatedProxy : ROLE_None;
    bReplicates = bInReplicates;
}

void AActor::SetAutonomousProxy(bool bInAutonomousProxy) {
    if (!bReplicates) return;
    RemoteRole = bInAutonomousProxy ? ROLE_AutonomousProxy : ROLE_SimulatedProxy;
}

void AActor::CopyRemoteRoleFrom(const AActor* Template) {
    if (!Template) return;
    RemoteRole = Template->RemoteRole;
    if (RemoteRole != ROLE_None) {
        if (UWorld* World = GetWorld()) World->AddNetActor(this);
    }
}

void AActor::CaptureReplicatedMovement() {
    if (!RootComponent) return;
    if (RootComponent->IsSimulatingPhysics()) {
        // The body's own state (angular velocity, sleep) is read here once bodies report it;
        // until then the pose and velocity come from the component.
        ReplicatedMovement.Location = RootComponent->GetComponentLocation();
        ReplicatedMovement.Rotation = RootComponent->GetComponentRotation();
        ReplicatedMovement.LinearVelocity = GetVelocity();
        ReplicatedMovement.bRepPhysics = true;
    } else if (!RootComponent->AttachParent) {
        ReplicatedMovement.Location = RootComponent->GetComponentLocation();
        ReplicatedMovement.Rotation = RootComponent->GetComponentRotation();
        ReplicatedMovement.LinearVelocity = GetVelocity();
        ReplicatedMovement.bRepPhysics = false;
    } else if (AttachmentReplication.AttachParent) {
        AttachmentReplication.LocationOffset = RootComponent->RelativeLocation;
        AttachmentReplication.RotationOffset = RootComponent->RelativeRotation;
        AttachmentReplication.RelativeScale3D = RootComponent->RelativeScale3D;
    }
}

void AActor::OnRep_ReplicatedMovement() {
    if (RootComponent && RootComponent->IsSimulatingPhysics()) {
        // Rigid-body state is handed to the root's body once bodies accept it.
        return;
    }
    if (Role != ROLE_SimulatedProxy) return;
    ApplyReplicatedVelocity(ReplicatedMovement.LinearVelocity);
    ApplyReplicatedLocationAndRotation();
}

void AActor::ApplyReplicatedLocationAndRotation() {
    if (!RootComponent || !RootComponent->IsRegistered()) return;
    const FVector Current = RootComponent->GetComponentLocation();
    const FRotator CurrentRotation = RootComponent->GetComponentRotation();
    const FVector& Target = ReplicatedMovement.Location;
    const FRotator& TargetRotation = ReplicatedMovement.Rotation;
    if (Current.X == Target.X && Current.Y == Target.Y && Current.Z == Target.Z && CurrentRotation.Pitch == TargetRotation.Pitch &&
        CurrentRotation.Yaw == TargetRotation.Yaw && CurrentRotation.Roll == TargetRotation.Roll)
        return;
    RootComponent->MoveComponent(Target - Current, TargetRotation.Quaternion(), false, nullptr);
}

void AActor::BeforeNetReceive() {
    GReceiveScratch.bHidden = bHidden;
    GReceiveScratch.Owner = Owner;
}

void AActor::AfterNetReceive() {
    const bool bReceivedHidden = bHidden;
    AActor* const ReceivedOwner = Owner;
    // Put the old values back so the setters see a change and run their side effects.
    bHidden = GReceiveScratch.bHidden;
    Owner = GReceiveScratch.Owner;
    GReceiveScratch = FReceiveScratch();
    if (bReceivedHidden != bool(bHidden)) SetActorHiddenInGame(bReceivedHidden);
    if (ReceivedOwner != Owner) SetOwner(ReceivedOwner);
}
