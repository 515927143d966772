#include "Actors/Controller.h"

#include "Actors/Pawn.h"
#include "Components/SceneComponent.h"
#include "Math/MathUtility.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"
#include "UObject/WeakObjectPtr.h"
#include "World/World.h"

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
    SetControlRotation(InPawn->K2_GetActorRotation());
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
    MoveActorToWithRotation(NewLocation, NewRotation);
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
