/*
 * Runs a player's controller: binds it to a local player or a connection, ticks input, moves it
 * through the Playing, Inactive and Spectating states, and possesses pawns. FW_CLIENT_CALL and
 * FW_SERVER_CALL run a function directly when this machine is the right side; otherwise they hand
 * the function's name to SendRemoteCall. Possession is a handshake. Possess leads to
 * ClientRestart, the client answers through ServerAcknowledgePossession, and throttled retries on
 * both sides repeat the exchange until AcknowledgedPawn equals Pawn. The camera manager, the
 * spectator pawn and the respawn timer are created and torn down along the controller's life
 * cycle.
 */
#include "Actors/PlayerController.h"

#include "Actors/CheatManager.h"
#include "Actors/Pawn.h"
#include "Camera/PlayerCameraManager.h"
#include "Components/SceneComponent.h"
#include "Engine/LocalPlayer.h"
#include "Engine/Player.h"
#include "Input/InputComponent.h"
#include "Input/PlayerInput.h"
#include "Internationalization/Text.h"
#include "Logging/MessageLog.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "World/ActorSpawnOptions.h"
#include "World/World.h"

// Reflected: the object references (so the collector clears them when their targets go), the
// configurable scales and the flags. Not reflected: the vector and rotator records of spectator
// sync and spawn location, and the controller's run-time state.
IMPLEMENT_OBJECT_CLASS_EX(APlayerController, u"/Script/Engine", CLF_Config, CASTCLASS_None, u"Game") {
    Builder.Property(u"Player", &APlayerController::Player);
    Builder.Property(u"AcknowledgedPawn", &APlayerController::AcknowledgedPawn);
    Builder.Property(u"PlayerCameraManager", &APlayerController::PlayerCameraManager);
    Builder.Property(u"PlayerCameraManagerClass", &APlayerController::PlayerCameraManagerClass);
    Builder.Property(u"bAutoManageActiveCameraTarget", FW_BIT_FIELD(APlayerController, bAutoManageActiveCameraTarget));
    Builder.Property(u"LastSpectatorStateSynchTime", &APlayerController::LastSpectatorStateSynchTime);
    Builder.Property(u"ClientCap", &APlayerController::ClientCap);
    Builder.Property(u"PlayerInput", &APlayerController::PlayerInput);
    Builder.Property(u"bPlayerIsWaiting", FW_BIT_FIELD(APlayerController, bPlayerIsWaiting));
    Builder.Property(u"NetPlayerIndex", &APlayerController::NetPlayerIndex);
    Builder.Property(u"NetConnection", &APlayerController::NetConnection);
    Builder.Property(u"InputYawScale", &APlayerController::InputYawScale, CPF_Config);
    Builder.Property(u"InputPitchScale", &APlayerController::InputPitchScale, CPF_Config);
    Builder.Property(u"InputRollScale", &APlayerController::InputRollScale, CPF_Config);
    Builder.Property(u"bShowMouseCursor", FW_BIT_FIELD(APlayerController, bShowMouseCursor));
    Builder.Property(u"bEnableClickEvents", FW_BIT_FIELD(APlayerController, bEnableClickEvents));
    Builder.Property(u"bEnableTouchEvents", FW_BIT_FIELD(APlayerController, bEnableTouchEvents));
    Builder.Property(u"bEnableMouseOverEvents", FW_BIT_FIELD(APlayerController, bEnableMouseOverEvents));
    Builder.Property(u"bEnableTouchOverEvents", FW_BIT_FIELD(APlayerController, bEnableTouchOverEvents));
    Builder.Property(u"bForceFeedbackEnabled", FW_BIT_FIELD(APlayerController, bForceFeedbackEnabled));
    Builder.Property(u"DefaultMouseCursor", &APlayerController::DefaultMouseCursor);
    Builder.Property(u"CurrentMouseCursor", &APlayerController::CurrentMouseCursor);
    Builder.Property(u"DefaultClickTraceChannel", &APlayerController::DefaultClickTraceChannel);
    Builder.Property(u"CurrentClickTraceChannel", &APlayerController::CurrentClickTraceChannel);
    Builder.Property(u"HitResultTraceDistance", &APlayerController::HitResultTraceDistance);
    Builder.Property(u"InactiveStateInputComponent", &APlayerController::InactiveStateInputComponent);
    Builder.Property(u"SpectatorPawn", &APlayerController::SpectatorPawn);
    Builder.Property(u"bIsLocalPlayerController", &APlayerController::bIsLocalPlayerController);
    Builder.Property(u"SeamlessTravelCount", &APlayerController::SeamlessTravelCount);
    Builder.Property(u"LastCompletedSeamlessTravelCount", &APlayerController::LastCompletedSeamlessTravelCount);
    Builder.Property(u"CheatManager", &APlayerController::CheatManager);
    Builder.Property(u"CheatClass", &APlayerController::CheatClass);
    // EnableCheats is registered both as a console-executable command and as a script-callable
    // function.
    Builder.Function<&APlayerController::EnableCheats>(u"EnableCheats", FNF_Exec | FNF_ScriptCallable);
}

namespace {
// Seat links. The local player keeps its controller; a network connection's link and owning
// actor belong to the connection class, which is not part of the engine yet.
APlayerController* ControllerOfPlayer(UPlayer* Player) {
    // Only local players carry a controller link. Any other player yields null, so AttachPlayer
    // finds no previous controller to detach for it.
    return Player && Player->IsA(ULocalPlayer::StaticClass()) ? static_cast<ULocalPlayer*>(Player)->PlayerController : nullptr;
}
void SetControllerOfPlayer(UPlayer* Player, APlayerController* Controller) {
    // Non-local players are left untouched; for them AttachPlayer records the link in
    // NetConnection.
    if (Player && Player->IsA(ULocalPlayer::StaticClass())) static_cast<ULocalPlayer*>(Player)->PlayerController = Controller;
}

// The game's rules. The game state (with its spectator class and game mode class) and the game
// mode's restart decisions are not part of the engine yet: no spectator pawn class, the engine's
// minimum respawn delay, and no restart.
UClass* SpectatorPawnClassOfGame(UWorld*) { return nullptr; }
// The Inactive state's respawn timer runs this long. For one second after it starts, StartFire
// cannot request a restart and Inactive applies no rotation input.
float MinRespawnDelayOfGame(UWorld*) { return 1.0f; }
bool GameModeLetsPlayerRestart(UWorld*, APlayerController*) { return false; }
void RestartPlayerThroughGameMode(UWorld*, APlayerController*) {}

// The pawn's fire operation belongs to the weapons of the game's pawns, which do not exist yet.
void StartPawnFire(APawn*, uint8) {}

// These names are compared against the camera manager's CameraStyle by UsesFreeCamera.
// RestoreCameraMode sets the "Default" one.
FName FreeCamStyle() { return FName(u"FreeCam"); }
FName FreeCamDefaultStyle() { return FName(u"FreeCam_Default"); }
FName DefaultCameraStyle() { return FName(u"Default"); }
} // namespace

// Ticking before physics and also while paused lets TickActor's pause branch keep processing
// input. The cheat manager class defaults to the base cheat class.
APlayerController::APlayerController(const FObjectInitializer& Initializer) : AController(Initializer) {
    NetPriority = 3.0f;
    PrimaryActorTick.TickGroup = TG_PrePhysics;
    PrimaryActorTick.bTickEvenWhenPaused = true;
    if (TransformComponent) TransformComponent->bAbsoluteRotation = true;
    CheatClass = UCheatManager::StaticClass();
}

// ---- Remote calls ----

bool APlayerController::IsNetClientWorld() const {
    const UWorld* World = GetWorld();
    // Without a world this is false, so server calls run locally.
    return World && World->GetNetMode() == NM_Client;
}

bool APlayerController::RunsClientCallsHere() const {
    // On a network client every client call runs here, as it does on a controller owned by a local
    // player.
    if (IsNetClientWorld() || bIsLocalPlayerController) return true;
    // The server's controller of a remote player: its owning client is the other machine.
    return !NetConnection && RemoteRole != ROLE_AutonomousProxy;
}

// Standalone, listen and dedicated servers all run server calls locally; only a network client
// forwards them.
bool APlayerController::RunsServerCallsHere() const { return !IsNetClientWorld(); }

float APlayerController::WorldTime() const {
    const UWorld* World = GetWorld();
    return World ? World->GetTimeSeconds() : 0.0f;
}

// The u## #Function paste turns the function's name into the UTF-16 name that is sent. Only that
// name reaches SendRemoteCall; the arguments are used only when the call runs locally.
#define FW_CLIENT_CALL(Function, ...)                                            \
    do {                                                                         \
        if (RunsClientCallsHere()) Function(__VA_ARGS__);                        \
        else SendRemoteCall(FName(u## #Function));                              \
    } while (0)
// Same shape as FW_CLIENT_CALL, with locality decided by RunsServerCallsHere.
#define FW_SERVER_CALL(Function, ...)                                            \
    do {                                                                         \
        if (RunsServerCallsHere()) Function(__VA_ARGS__);                        \
        else SendRemoteCall(FName(u## #Function));                              \
    } while (0)

// ---- Life cycle ----

void APlayerController::PostInitializeComponents() {
    AController::PostInitializeComponents();
    // The camera manager is created first so that RestoreCameraMode has a manager whose style it
    // can set.
    CreateCameraManager();
    RestoreCameraMode();
    InstallCheatManager(false);
    // The spectator pawn needs a player (or the game's spectator class): it comes with
    // OnPlayerAssigned, so the state is stored without running its entry.
    bPlayerIsWaiting = true;
    StateName = NAME_Spectating;
}

void APlayerController::PostLoad() {
    AController::PostLoad();
    if (GetPackageFileVersion() <= 296) bEnableTouchEvents = bEnableClickEvents;
}

ULocalPlayer* APlayerController::GetLocalPlayer() const {
    return Player && Player->IsA(ULocalPlayer::StaticClass()) ? static_cast<ULocalPlayer*>(Player) : nullptr;
}

void APlayerController::AttachPlayer(UPlayer* InPlayer) {
    if (!InPlayer) return;
    // A local player keeps a single controller: a previous controller loses its Player before this
    // one takes over.
    APlayerController* Previous = ControllerOfPlayer(InPlayer);
    if (Previous && Previous != this) Previous->Player = nullptr;
    Player = InPlayer;
    SetControllerOfPlayer(InPlayer, this);
    // A local player gets an input system. Any other player is recorded as the network connection,
    // which RunsClientCallsHere and PlayerFrameTick consult.
    if (GetLocalPlayer()) {
        bIsLocalPlayerController = true;
        CreateInputSystem();
    } else {
        NetConnection = InPlayer;
    }
    UpdateStateInputComponents();
    // This runs last so that entering spectating sees the player, the locality flag and the input
    // components already set.
    OnPlayerAssigned();
}

void APlayerController::OnPlayerAssigned() {
    // The spectator pawn is made only while still spectating and only when none exists.
    if (IsInStateNamed(NAME_Spectating) && !SpectatorPawn) EnterSpectatingState();
}

void APlayerController::Destroyed() {
    if (Pawn) {
        // On the authority, a controller whose player has left destroys its pawn. Otherwise the
        // pawn is only released.
        if (!Player && HasAuthority()) {
            DiscardPawnOnLeave();
        } else {
            UnPossess();
        }
    }
    if (SpectatorPawn) RemoveSpectatorPawn();
    if (PlayerCameraManager) PlayerCameraManager->Destroy();
    PlayerCameraManager = nullptr;
    // Clearing the timer keeps OnRespawnDelayEnded from firing after the controller is gone.
    if (UWorld* World = GetWorld(); World && RespawnDelayTimer.IsValid()) World->ResolveTimerManager().ClearTimer(RespawnDelayTimer);
    PlayerInput = nullptr;
    CheatManager = nullptr;
    AController::Destroyed();
}

void APlayerController::TickActor(float DeltaSeconds, ELevelTick TickType, FActorTickFunction& ThisTickFunction) {
    // While paused, and unless a full tick is wanted, input is processed with the pause argument
    // true, pending rotation is discarded, and only PerFrameTick runs: no state logic.
    if (TickType == LEVELTICK_PauseTick && !bFullTickWhenPaused) {
        if (PlayerInput) RunInputFrame(DeltaSeconds, true);
        PendingRotationInput = FRotator::ZeroRotator;
        if (!IsPendingKill()) PerFrameTick(DeltaSeconds);
        return;
    }
    if (TickType == LEVELTICK_ViewportsOnly && !WantsViewportOnlyTick()) return;
    if (IsPendingKill() || !GetWorld()) return;

    // The server's copy of a remote player's controller does no input work. It only follows the
    // view rotation of a viewed pawn that is not its own.
    const bool bServesRemotePlayer = !IsNetClientWorld() && RemoteRole == ROLE_AutonomousProxy && !IsLocalPlayerController();
    if (bServesRemotePlayer) {
        // Forcing position updates of a silent client needs the movement component's network
        // prediction data, which the engine does not keep yet.
        APawn* Viewed = PlayerCameraManager ? PlayerCameraManager->GetCurrentViewTargetPawn() : nullptr;
        if (Viewed && Viewed != Pawn) TargetViewRotation = Viewed->GetEyesViewRotation();
    } else if (Role > ROLE_SimulatedProxy) {
        // The input system is created lazily, and only for controllers with no player or a local
        // one.
        if (!PlayerInput && (!Player || GetLocalPlayer())) CreateInputSystem();
        if (PlayerInput) PlayerFrameTick(DeltaSeconds);
        if (IsPendingKill()) return;
    }
    if (!IsPendingKill()) PerFrameTick(DeltaSeconds);
    // Pending rotation is cleared every tick, so input never carries over into the next frame.
    PendingRotationInput = FRotator::ZeroRotator;
}

void APlayerController::PlayerFrameTick(float DeltaTime) {
    if (!bShortTimeoutSent) {
        // The flag makes this call happen only on the first player frame; nothing in this file
        // clears it.
        bShortTimeoutSent = true;
        FW_SERVER_CALL(ServerShortTimeout);
    }
    // A zero delta is processed like a paused frame.
    RunInputFrame(DeltaTime, DeltaTime == 0.0f);
    // A connection keeps no link back to its controller yet: it is served by the one holding it.
    const bool bServesPlayer = Player && (ControllerOfPlayer(Player) == this || Player == NetConnection);
    if (!bServesPlayer) return;
    // Rotation input is applied in Playing only once the pawn is acknowledged, in Inactive only
    // after the respawn delay, and in Spectating always. For example, an Inactive controller 0.4 s
    // into its one-second delay ignores look input.
    bool bApplyRotation = false;
    if (IsInStateNamed(NAME_Playing)) {
        if (!Pawn) {
            EnterState(NAME_Inactive);
        } else {
            bApplyRotation = Pawn == AcknowledgedPawn;
        }
    } else if (IsInStateNamed(NAME_Inactive)) {
        // Clients without authority poll the server about possession while Inactive.
        if (Role < ROLE_Authority) CheckClientPossessionThrottled();
        bApplyRotation = !IsRespawnDelayActive();
    } else if (IsInStateNamed(NAME_Spectating)) {
        if (Role < ROLE_Authority) SyncSpectatorStateThrottled();
        bApplyRotation = true;
    }
    if (bApplyRotation) ApplyRotationInput(DeltaTime);
}

// ---- Locality ----

bool APlayerController::IsLocalController() const {
    const UWorld* World = GetWorld();
    // With no world the controller is treated as standalone and falls back to its locality flag.
    const ENetMode NetMode = World ? World->GetNetMode() : NM_Standalone;
    if (NetMode == NM_DedicatedServer) return false;
    if (NetMode == NM_Client) return true;
    return bIsLocalPlayerController;
}

// ---- States ----

void APlayerController::EnterState(FName NewState) {
    // Re-entering the current state is a no-op, so no leave or enter hook runs twice.
    if (NewState == StateName) return;
    if (StateName == NAME_Spectating) {
        LeaveSpectatingState();
    } else if (StateName == NAME_Playing) {
        LeavePlayingState();
    }
    // Leave hooks run before the base class switches StateName and enter hooks after it. Inactive
    // has no hook in this method.
    AController::EnterState(NewState);
    if (StateName == NAME_Playing) {
        EnterPlayingState();
    } else if (StateName == NAME_Spectating) {
        EnterSpectatingState();
    }
    // Input components are refreshed after every real state change.
    UpdateStateInputComponents();
}

void APlayerController::LeavePlayingState() {
    // Leaving Playing resets the pawn's replicated view pitch to a level view.
    if (Pawn) Pawn->RemoteViewPitch = APawn::CompressViewPitch(0.0f);
}

void APlayerController::EnterSpectatingState() {
    // Any pawn is released and any existing spectator pawn is replaced by a fresh one.
    // AssignSpectatorPawn accepts it because StateName already reads Spectating at this point.
    if (Pawn) UnPossess();
    RemoveSpectatorPawn();
    AssignSpectatorPawn(CreateSpectatorPawn());
}

void APlayerController::LeaveSpectatingState() {
    bPlayerIsWaiting = false;
    RemoveSpectatorPawn();
}

void APlayerController::OnEnterInactive() {
    // The pawn's back link is cleared only when it still points at this controller.
    if (Pawn && Pawn->Controller == this) Pawn->Controller = nullptr;
    AssignPawn(nullptr);
    UWorld* World = GetWorld();
    if (!World) return;
    // This is a one-shot timer. While it is active, IsRespawnDelayActive blocks restarts from
    // StartFire and rotation input in Inactive.
    World->ResolveTimerManager().SetTimer(RespawnDelayTimer, FTimerDelegate::CreateUObject(this, &APlayerController::OnRespawnDelayEnded),
                                      MinRespawnDelayOfGame(World), false);
}

bool APlayerController::IsRespawnDelayActive() const {
    const UWorld* World = GetWorld();
    return World && World->ResolveTimerManager().IsTimerActive(RespawnDelayTimer);
}

void APlayerController::OnPawnSpawnFailed() {
    AController::OnPawnSpawnFailed();
    EnterState(NAME_Inactive);
    FW_CLIENT_CALL(ClientGotoState, NAME_Inactive);
}

void APlayerController::BeginSpectatorOnly() {
    EnterState(NAME_Spectating);
    // The flag is cleared after the state change, so a later StartFire views the next player
    // instead of asking for a restart.
    bPlayerIsWaiting = false;
}

// ---- Spectator pawn ----

APawn* APlayerController::CreateSpectatorPawn() {
    UWorld* World = GetWorld();
    // Only local controllers get a spectator pawn, and only one at a time.
    if (SpectatorPawn || !IsLocalController() || !World) return nullptr;
    UClass* SpectatorClass = SpectatorPawnClassOfGame(World);
    if (!SpectatorClass || !SpectatorClass->IsChildOf(APawn::StaticClass())) return nullptr;
    APawn* Spawned = SpawnSpectatorPawnOfClass(SpectatorClass);
    // The spectator pawn lives only on this machine and is not replicated.
    if (Spawned) Spawned->bReplicates = false;
    return Spawned;
}

APawn* APlayerController::SpawnSpectatorPawnOfClass(UClass* SpectatorClass) {
    UWorld* World = GetWorld();
    if (!World || !SpectatorClass) return nullptr;
    FActorSpawnOptions Options;
    Options.Owner = this;
    Options.bNoCollisionFail = true;
    Options.NewObjectFlags = EObjectFlags(RF_Transactional | RF_Transient);
    const FRotator Rotation = GetControlRotation();
    // The spawn uses the location stored when the last pawn was released (see AssignPawn) and the
    // current control rotation.
    APawn* Spawned = static_cast<APawn*>(World->SpawnActor(SpectatorClass, &SpawnLocation, &Rotation, Options));
    if (!Spawned) return nullptr;
    Spawned->OnPossessed(this);
    Spawned->PawnClientRestart();
    Spawned->SetActorTickEnabled(true);
    return Spawned;
}

bool APlayerController::AssignSpectatorPawn(APawn* NewSpectatorPawn) {
    if (!IsInStateNamed(NAME_Spectating)) return false;
    // The tick prerequisite moves from the old spectator pawn to the new one, so it never refers
    // to a pawn that is gone.
    if (SpectatorPawn) PrimaryActorTick.RemovePrerequisite(SpectatorPawn, SpectatorPawn->PrimaryActorTick);
    SpectatorPawn = NewSpectatorPawn;
    // The controller ticks after the pawn it rides on.
    if (SpectatorPawn) PrimaryActorTick.AddPrerequisite(SpectatorPawn, SpectatorPawn->PrimaryActorTick);
    // With no spectator pawn, the view falls back to the controller itself.
    AutoSelectViewTarget(SpectatorPawn ? static_cast<AActor*>(SpectatorPawn) : this);
    return true;
}

void APlayerController::RemoveSpectatorPawn() {
    if (!SpectatorPawn) return;
    APawn* Leaving = SpectatorPawn;
    // The view target is moved off the pawn before the pawn is destroyed.
    if (GetViewTarget() == Leaving) SetViewTarget(this);
    Leaving->OnUnpossessed();
    if (UWorld* World = GetWorld()) World->DestroyActor(Leaving);
    // Outside spectating the assignment is refused; the reference goes either way.
    if (!AssignSpectatorPawn(nullptr)) SpectatorPawn = nullptr;
}

// ---- Possession (server side) ----

void APlayerController::Possess(APawn* InPawn) {
    // Without authority, possession is refused: a warning goes to the PIE message log and nothing
    // changes.
    if (!HasAuthority()) {
        FMessageLog Log(FName(u"PIE"));
        Log.Warning(FText::Format(FText::CreateLocalizedLiteral(u"Possess function should only be used by the network authority for {0}",
                                                                u"PlayerController", u"PlayerControllerPossessAuthorityOnly"),
                                  FText::FromString(GetFName().ToString())));
        return;
    }
    if (!InPawn) return;
    // Both this controller's current pawn and the target's current controller are released before
    // the new link is made.
    if (Pawn && Pawn != InPawn) UnPossess();
    if (InPawn->Controller) InPawn->Controller->UnPossess();

    InPawn->OnPossessed(this);
    SetControlRotation(InPawn->K2_GetActorRotation());
    AssignPawn(InPawn);
    InPawn->SetActorTickEnabled(true);

    // Clearing the acknowledgement makes AcceptClientMoveData reject moves until the client
    // confirms the new pawn.
    AcknowledgedPawn = nullptr;
    // Only a controller that is not local restarts the pawn here. A local one does so through
    // ClientRestart's PawnClientRestart.
    if (!IsLocalPlayerController()) InPawn->RestartPawn();
    FW_CLIENT_CALL(ClientRestart, InPawn);
    EnterState(NAME_Playing);
    if (bAutoManageActiveCameraTarget) {
        AutoSelectViewTarget(Pawn);
        RestoreCameraMode();
    }
}

void APlayerController::UnPossess() {
    if (Pawn) {
        APawn* Leaving = Pawn;
        // The authority switches replication back on for the released pawn, which a
        // spectator-style setup may have turned off.
        if (HasAuthority()) Leaving->bReplicates = true;
        Leaving->OnUnpossessed();
        if (GetViewTarget() == Leaving) SetViewTarget(this);
    }
    AssignPawn(nullptr);
}

void APlayerController::AssignPawn(APawn* NewPawn) {
    if (!NewPawn) {
        // The camera location is remembered (or, without a camera manager, the last one is kept)
        // as the spot where a spectator pawn will spawn.
        StoreSpawnLocation(PlayerCameraManager ? PlayerCameraManager->GetCameraLocation() : SpawnLocation);
        if (bAutoManageActiveCameraTarget) AutoSelectViewTarget(this);
    }
    AController::AssignPawn(NewPawn);
}

void APlayerController::DiscardPawnOnLeave() {
    // Let go before the pawn goes, so its farewell does not re-enter this controller's
    // destruction through the Inactive state.
    APawn* Leaving = Pawn;
    AssignPawn(nullptr);
    if (Leaving) Leaving->Destroy();
}

void APlayerController::OnPawnDestroying(APawn* InPawn) {
    if (!InPawn || InPawn != Pawn) return;
    UnPossess();
    EnterState(NAME_Inactive);
}

bool APlayerController::AcceptClientMoveData(APawn* MovedPawn, float) {
    // Moves are accepted only for the current pawn, on a server, and only after the client has
    // acknowledged it. Otherwise the client is nudged to restart.
    if (!MovedPawn || MovedPawn != Pawn || IsNetClientWorld()) return false;
    if (AcknowledgedPawn == Pawn) return true;
    RetryClientRestartThrottled();
    return false;
}

void APlayerController::RetryClientRestartThrottled() {
    // Retries are at least 0.5 s apart. For example, after one at t=10.0, a request at 10.4 is
    // skipped and one at 10.6 is sent.
    if (AcknowledgedPawn == Pawn || WorldTime() - LastPossessionRetryTime <= 0.5f) return;
    FW_CLIENT_CALL(ClientRetryClientRestart, Pawn);
    LastPossessionRetryTime = WorldTime();
}

// ---- Possession (owning client side) ----

void APlayerController::ClientRestart(APawn* NewPawn) {
    ResetIgnoreInputFlags();
    AcknowledgedPawn = nullptr;
    AssignPawn(NewPawn);
    // A torn-off pawn is dropped at once, and the server is told that no pawn is acknowledged.
    if (Pawn && Pawn->bTearOff) {
        UnPossess();
        AssignPawn(nullptr);
        AcknowledgePawn(nullptr);
        return;
    }
    if (!Pawn) {
        // The pawn has not reached this machine yet; the server answers with a retry.
        FW_SERVER_CALL(ServerCheckClientPossession);
        return;
    }
    AcknowledgePawn(Pawn);
    // The client sets the pawn's back link itself before restarting it.
    Pawn->Controller = this;
    Pawn->PawnClientRestart();
    // With authority, Possess has already entered Playing and chosen the camera target.
    if (Role < ROLE_Authority) {
        EnterState(NAME_Playing);
        if (bAutoManageActiveCameraTarget) {
            AutoSelectViewTarget(Pawn);
            RestoreCameraMode();
        }
    }
}

void APlayerController::AcknowledgePawn(APawn* NewPawn) {
    // Only a local controller acknowledges. The server's copy of a remote player learns of it
    // through ServerAcknowledgePossession.
    if (!IsLocalPlayerController()) return;
    AcknowledgedPawn = NewPawn;
    if (NewPawn) NewPawn->ResetBaseEyeHeight();
    FW_SERVER_CALL(ServerAcknowledgePossession, NewPawn);
}

void APlayerController::ServerAcknowledgePossession(APawn* AcknowledgedBy) { AcknowledgedPawn = AcknowledgedBy; }

void APlayerController::CheckClientPossessionThrottled() {
    // The client polls at most every 0.25 s while it holds a pawn it has not acknowledged.
    if (!Pawn || Pawn == AcknowledgedPawn || WorldTime() - LastPossessionRetryTime <= 0.25f) return;
    FW_SERVER_CALL(ServerCheckClientPossession);
    LastPossessionRetryTime = WorldTime();
}

void APlayerController::ServerCheckClientPossession() {
    if (AcknowledgedPawn == Pawn) return;
    // Zeroing the last retry time lets the throttle pass the retry at once unless world time is
    // still at most 0.5 s.
    LastPossessionRetryTime = 0.0f;
    RetryClientRestartThrottled();
}

void APlayerController::ClientRetryClientRestart(APawn* NewPawn) {
    if (!NewPawn) return;
    // A retry for a pawn that is already fully set up and acknowledged does nothing, so repeated
    // retries are harmless.
    if (Pawn == NewPawn && NewPawn->Controller == this && AcknowledgedPawn == Pawn) return;
    AssignPawn(NewPawn);
    NewPawn->Controller = this;
    ClientRestart(Pawn);
}

void APlayerController::ClientGotoState(FName NewState) { EnterState(NewState); }

void APlayerController::ClientReset() {
    RestoreCameraMode();
    SetViewTarget(this);
    bPlayerIsWaiting = true;
    EnterState(NAME_Spectating);
}

void APlayerController::SyncSpectatorStateThrottled() {
    // Spectator position reports are sent at most every 0.25 s.
    if (WorldTime() - LastSpectatorStateSynchTime <= 0.25f) return;
    FW_SERVER_CALL(ServerSetSpectatorLocation, GetFocalLocation(), GetControlRotation());
    LastSpectatorStateSynchTime = WorldTime();
}

void APlayerController::ServerSetSpectatorLocation(const FVector& NewLocation, const FRotator& NewRotation) {
    const float Now = WorldTime();
    if (IsInStateNamed(NAME_Spectating)) {
        LastSpectatorSyncLocation = NewLocation;
        LastSpectatorSyncRotation = NewRotation;
        // While both sides agree on spectating, the state is re-sent to the client when more than
        // 2 s have passed since the last recorded sync.
        if (Now - LastSpectatorStateSynchTime > 2.0f) {
            FW_CLIENT_CALL(ClientGotoState, StateName);
            LastSpectatorStateSynchTime = Now;
        }
        return;
    }
    // A second report at the same timestamp is ignored.
    if (Now == LastSpectatorStateSynchTime) return;
    // The client still spectates although the server moved on: tell it again.
    if (AcknowledgedPawn == Pawn) {
        FW_CLIENT_CALL(ClientGotoState, StateName);
        FW_CLIENT_CALL(ClientSetViewTarget, GetViewTarget());
    } else {
        RetryClientRestartThrottled();
    }
    LastSpectatorStateSynchTime = Now;
}

void APlayerController::ServerRestartPlayer() {
    if (IsNetClientWorld()) return;
    // A restart is allowed only from Inactive or from a waiting spectator. Otherwise a controller
    // with a pawn resends that pawn's restart.
    const bool bMayRestart = IsInStateNamed(NAME_Inactive) || (IsInStateNamed(NAME_Spectating) && bPlayerIsWaiting);
    if (!bMayRestart) {
        if (Pawn) FW_CLIENT_CALL(ClientRetryClientRestart, Pawn);
        return;
    }
    if (!GameModeLetsPlayerRestart(GetWorld(), this)) return;
    UnPossess();
    RestartPlayerThroughGameMode(GetWorld(), this);
}

void APlayerController::ServerSetSpectatorWaiting(bool) {
    if (IsInStateNamed(NAME_Spectating)) bPlayerIsWaiting = true;
}

void APlayerController::ClientSetSpectatorWaiting(bool) {
    if (IsInStateNamed(NAME_Spectating)) bPlayerIsWaiting = true;
}

// ---- Fire ----

void APlayerController::StartFire(uint8 FireModeNum) {
    // The first matching case wins: a restart request once the respawn delay is over, then viewing
    // the next player while spectating, then firing the pawn outside cinematic mode.
    const bool bWaitingToPlay = (IsInStateNamed(NAME_Spectating) && bPlayerIsWaiting) || IsInStateNamed(NAME_Inactive);
    if (bWaitingToPlay && !IsRespawnDelayActive()) {
        FW_SERVER_CALL(ServerRestartPlayer);
    } else if (IsInStateNamed(NAME_Spectating)) {
        FW_SERVER_CALL(ServerViewNextPlayer);
    } else if (Pawn && !bCinematicModeActive) {
        StartPawnFire(Pawn, FireModeNum);
    }
}

// ---- View target and camera ----

AActor* APlayerController::GetViewTarget() {
    AActor* Target = PlayerCameraManager ? PlayerCameraManager->GetCurrentViewTarget() : nullptr;
    // With no camera manager, or no target in it, the base class answer is used.
    return Target ? Target : AController::GetViewTarget();
}

void APlayerController::SetViewTarget(AActor* NewViewTarget, const FViewTargetTransitionParams& Params) {
    // Without a camera manager the request is dropped.
    if (PlayerCameraManager) PlayerCameraManager->ChangeViewTarget(NewViewTarget, Params);
}

void APlayerController::CreateCameraManager() {
    UWorld* World = GetWorld();
    // The configured class is used, or else the base class. A world-less controller or a class
    // that is not a camera manager leaves no manager.
    UClass* ManagerClass = PlayerCameraManagerClass ? PlayerCameraManagerClass : APlayerCameraManager::StaticClass();
    if (!World || !ManagerClass->IsChildOf(APlayerCameraManager::StaticClass())) {
        PlayerCameraManager = nullptr;
        return;
    }
    FActorSpawnOptions Options;
    Options.Owner = this;
    Options.Instigator = Instigator;
    // Made for this play session only: never saved with the level.
    Options.NewObjectFlags = EObjectFlags(RF_Transactional | RF_Transient);
    PlayerCameraManager = static_cast<APlayerCameraManager*>(World->SpawnActor(ManagerClass, nullptr, nullptr, Options));
    if (PlayerCameraManager) PlayerCameraManager->SetUpForController(this);
}

void APlayerController::RestoreCameraMode() {
    if (PlayerCameraManager) PlayerCameraManager->CameraStyle = DefaultCameraStyle();
}

bool APlayerController::UsesFreeCamera() const {
    // Both free-camera style names count as free camera.
    return PlayerCameraManager &&
           (PlayerCameraManager->CameraStyle == FreeCamStyle() || PlayerCameraManager->CameraStyle == FreeCamDefaultStyle());
}

FVector APlayerController::GetFocalLocation() const {
    // The focus is the possessed pawn, otherwise the spectator pawn, otherwise the controller
    // itself.
    const APawn* Focus = Pawn ? Pawn : SpectatorPawn;
    return (Focus ? static_cast<const AActor*>(Focus) : this)->K2_GetActorLocation();
}

#undef FW_CLIENT_CALL
#undef FW_SERVER_CALL
