#include "Actors/Controller.h"

#include "Actors/Pawn.h"
#include "Components/SceneComponent.h"
#include "Containers/Map.h"
#include "Math/MathUtility.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"
#include "UObject/WeakObjectPtr.h"
#include "World/World.h"

namespace {
struct FPlacement {
    // Tells a live entry from one whose actor died and whose address was reused.
    FWeakObjectPtr Actor;
    FVector Location = FVector::ZeroVector;
    FRotator Rotation;
};

TMap<const AActor*, FPlacement>& Placements() {
    static TMap<const AActor*, FPlacement> Table;
    return Table;
}

const FPlacement* FindPlacement(const AActor* Actor) {
    const FPlacement* Entry = Actor ? Placements().Find(Actor) : nullptr;
    return Entry && Entry->Actor.Get(true) == Actor ? Entry : nullptr;
}

} // namespace

FVector ActorPlacement::GetLocation(const AActor* Actor) {
    // An actor with a root stands where its root is: the table is only for actors without one.
    if (Actor && Actor->RootComponent) return Actor->K2_GetActorLocation();
    const FPlacement* Entry = FindPlacement(Actor);
    return Entry ? Entry->Location : FVector::ZeroVector;
}

FRotator ActorPlacement::GetRotation(const AActor* Actor) {
    if (Actor && Actor->RootComponent) return Actor->K2_GetActorRotation();
    const FPlacement* Entry = FindPlacement(Actor);
    return Entry ? Entry->Rotation : FRotator::ZeroRotator;
}

// Entries of destroyed actors are dropped whenever the table has doubled since the last sweep,
// so it stays proportional to the live actors at an amortised constant cost per placement.
static void PruneDeadPlacements() {
    static int32 SweepAtCount = 64;
    TMap<const AActor*, FPlacement>& Table = Placements();
    if (Table.Num() < SweepAtCount) return;
    TArray<const AActor*> Dead;
    for (const auto& Pair : Table) {
        if (Pair.Value.Actor.Get(true) != Pair.Key) Dead.Add(Pair.Key);
    }
    for (const AActor* Actor : Dead) Table.Remove(Actor);
    SweepAtCount = FMath::Max(64, Table.Num() * 2);
}

void ActorPlacement::SetLocationAndRotation(AActor* Actor, const FVector& Location, const FRotator& Rotation) {
    if (!Actor) return;
    if (Actor->RootComponent) {
        Actor->RootComponent->SetWorldLocationAndRotation(Location, Rotation);
        return;
    }
    if (!Placements().Contains(Actor)) PruneDeadPlacements();
    FPlacement& Entry = Placements().FindOrAdd(Actor);
    Entry.Actor = Actor;
    Entry.Location = Location;
    Entry.Rotation = Rotation;
}

// Reflected: the possession links, the root and the aim. Not reflected: StartSpot (run-time).
IMPLEMENT_OBJECT_CLASS(AController, u"/Script/Engine", CLF_Abstract) {
    Builder.Property(u"Pawn", &AController::Pawn);
    Builder.Property(u"TransformComponent", &AController::TransformComponent);
    Builder.Property(u"bAttachToPawn", FW_BIT_FIELD(AController, bAttachToPawn));
    Builder.Property(u"StateName", &AController::StateName);
}

AController::AController(const FObjectInitializer& Initializer) : AActor(Initializer) {
    PrimaryActorTick.bCanEverTick = true;
    bHidden = true;
    bOnlyRelevantToOwner = true;
    bCanBeDamaged = false;
    TransformComponent = Initializer.CreateDefaultSubobject<USceneComponent>(this, FName(u"TransformComponent0"));
    AssignRootComponent(TransformComponent);
}

void AController::Possess(APawn* InPawn) {
    // Possession is decided by the authority alone; elsewhere the pawn arrives by replication.
    if (Role != ROLE_Authority || !InPawn) return;
    if (Pawn && Pawn != InPawn) UnPossess();
    if (InPawn->Controller) InPawn->Controller->UnPossess();
    InPawn->OnPossessed(this);
    AssignPawn(InPawn);
    SetControlRotation(ActorPlacement::GetRotation(InPawn));
    InPawn->RestartPawn();
}

void AController::UnPossess() {
    if (!Pawn) return;
    Pawn->OnUnpossessed();
    AssignPawn(nullptr);
}

void AController::AssignPawn(APawn* NewPawn) { Pawn = NewPawn; }

void AController::OnPawnDestroying(APawn* InPawn) {
    if (!InPawn || InPawn != Pawn) return;
    UnPossess();
    EnterState(NAME_Inactive);
    // A controller without a player has nothing left to steer; a player's stays for a new pawn.
    if (!PlayerState) Destroy();
}

void AController::SetControlRotation(const FRotator& NewRotation) { ControlRotation = NewRotation; }

void AController::SetInitialLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation) {
    ActorPlacement::SetLocationAndRotation(this, NewLocation, NewRotation);
    SetControlRotation(NewRotation);
}

void AController::ClientSetRotation(const FRotator& NewRotation, bool) {
    SetControlRotation(NewRotation);
    if (Pawn) Pawn->ApplyControlRotation(GetControlRotation(), 0.0f);
}

AActor* AController::GetViewTarget() { return Pawn ? static_cast<AActor*>(Pawn) : this; }

void AController::GetControllerViewPoint(FVector& OutLocation, FRotator& OutRotation) const {
    GetActorEyesViewPoint(OutLocation, OutRotation);
}

void AController::GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const {
    if (Pawn) Pawn->GetActorEyesViewPoint(OutLocation, OutRotation);
}

bool AController::IsLocalController() const {
    const UWorld* World = GetWorld();
    const ENetMode NetMode = World ? World->GetNetMode() : NM_Standalone;
    if (NetMode == NM_Standalone) return true;
    if (NetMode == NM_Client && Role == ROLE_AutonomousProxy) return true;
    return RemoteRole != ROLE_AutonomousProxy && Role == ROLE_Authority;
}

void AController::EnterState(FName NewState) {
    if (NewState == StateName) return;
    if (StateName == NAME_Inactive) OnLeaveInactive();
    StateName = NewState;
    if (StateName == NAME_Inactive) OnEnterInactive();
}

void AController::OnPawnSpawnFailed() { EnterState(NAME_Inactive); }

void AController::Destroyed() {
    UnPossess();
    AActor::Destroyed();
}
