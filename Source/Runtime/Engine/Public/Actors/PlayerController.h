// APlayerController: the controller of one human player. On the machine that owns the player it
// turns input into control rotation and pawn commands and owns the camera manager and the player
// input; on the server it stands for a remote player and answers its remote calls. It is always
// in one of the states "Playing", "Spectating" or "Inactive". Game thread only.
//
// Remote calls: a function named Client... runs on the machine that owns the player, one named
// Server... on the server. Calling one runs its body here when this machine is that side and
// otherwise hands it to SendRemoteCall.
#pragma once

#include "Actors/Controller.h"
#include "Camera/CameraTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Delegates/Delegate.h"
#include "Input/ForceFeedbackEffect.h"
#include "Input/InputMappings.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Misc/Guid.h"
#include "Tick/TimerManager.h"
#include "UObject/WeakObjectPtr.h"

class APlayerCameraManager;
class APlayerState;
enum ETravelType : uint8;
// Asked whether the game may resume (the game mode's pause requests).
using FCanUnpause = TDelegate<bool()>;
class USceneComponent;
enum ECollisionChannel : uint8;
struct FHitResult;
class FOutputDevice;
class UCheatManager;
class UInputComponent;
class ULocalPlayer;
class UPlayer;
class UPlayerInput;

class APlayerController : public AController {
    DECLARE_OBJECT_CLASS(APlayerController, AController)
public:
    // Network priority 3, ticks in TG_PrePhysics also while paused; the transform component
    // keeps an absolute rotation so it follows the control rotation.
    explicit APlayerController(const FObjectInitializer& Initializer);

    APlayerController* CastToPlayerController() override { return this; }

    // ---- Life cycle ----
    // Spawns the camera manager, then waits in "Spectating" (bPlayerIsWaiting) without running
    // the state change: the spectator pawn comes when a player is assigned.
    void PostInitializeComponents() override;
    // Packages stored at version 296 or older had no touch flag of their own: touch events
    // followed click events.
    void PostLoad() override;
    // Player (a local player or a network connection) takes this controller; a controller that
    // served Player before lets go of it. A local player gets the input system.
    virtual void AttachPlayer(UPlayer* InPlayer);
    // Drops the pawn (destroyed when nobody plays it any more), the spectator pawn and the camera
    // manager; clears the player input.
    void Destroyed() override;
    // Ticks the player's frame; a pause tick runs only the input frame.
    void TickActor(float DeltaSeconds, ELevelTick TickType, FActorTickFunction& ThisTickFunction) override;
    virtual void PlayerFrameTick(float DeltaTime);

    // ---- Locality ----
    // False on a dedicated server, true on a network client, otherwise bIsLocalPlayerController.
    bool IsLocalController() const override;
    bool IsLocalPlayerController() const override { return IsLocalController(); }
    // Player when it is a local player of this machine, else null.
    ULocalPlayer* GetLocalPlayer() const;

    // ---- States ----
    // Nothing for the current state; otherwise leave, change, enter, then rebuild the state's
    // input components.
    void EnterState(FName NewState) override;
    // Drops the pawn and starts the respawn delay (the game mode's minimum, 1 s without one).
    void OnEnterInactive() override;
    void OnPawnSpawnFailed() override;
    virtual void EnterPlayingState() {}
    virtual void LeavePlayingState();
    virtual void EnterSpectatingState();
    virtual void LeaveSpectatingState();
    virtual void BeginSpectatorOnly();
    bool IsRespawnDelayActive() const;
    // The respawn delay ran out; nothing here.
    virtual void OnRespawnDelayEnded() {}

    // ---- Spectator pawn ----
    // Null when one exists, for a controller that is not local or without a game state.
    virtual APawn* CreateSpectatorPawn();
    // Spawns a SpectatorClass pawn at the spawn location facing the control rotation (owned by
    // this controller, transient), possesses and restarts it; null when the spawn fails.
    APawn* SpawnSpectatorPawnOfClass(UClass* SpectatorClass);
    // False unless spectating.
    virtual bool AssignSpectatorPawn(APawn* NewSpectatorPawn);
    virtual void RemoveSpectatorPawn();
    APawn* GetSpectatorPawn() const { return SpectatorPawn; }
    virtual void StoreSpawnLocation(const FVector& Location) {
        SpawnLocation = Location;
        LastSpectatorSyncLocation = Location;
    }
    // Enters spectating while waiting without a spectator pawn.
    virtual void OnPlayerAssigned();
    virtual void OnSpectatorClassReceived() { OnPlayerAssigned(); }

    // ---- Possession (server side) ----
    // Authority only (a warning in the "PIE" log otherwise): takes the pawn, tells the owning
    // client to restart with it and enters "Playing".
    void Possess(APawn* InPawn) override;
    void UnPossess() override;
    void AssignPawn(APawn* NewPawn) override;
    virtual void DiscardPawnOnLeave();
    // The pawn is going: let go and wait "Inactive" for the next one. A player's controller
    // outlives its pawn, also before the game has given it a player state.
    void OnPawnDestroying(APawn* InPawn) override;
    // The pawn is this controller's and the client confirmed it; otherwise retries the restart.
    virtual bool AcceptClientMoveData(APawn* MovedPawn, float TimeStamp);
    virtual void RetryClientRestartThrottled();

    // ---- Possession (owning client side) ----
    virtual void AcknowledgePawn(APawn* NewPawn);
    virtual void CheckClientPossessionThrottled();
    virtual void SyncSpectatorStateThrottled();

    // ---- Remote call bodies of the handshake and the states ----
    virtual void ClientRestart(APawn* NewPawn);
    virtual void ClientRetryClientRestart(APawn* NewPawn);
    virtual void ClientGotoState(FName NewState);
    virtual void ClientReset();
    virtual void ClientSetSpectatorWaiting(bool bWaiting);
    virtual void ClientSetViewTarget(AActor* NewViewTarget, const FViewTargetTransitionParams& Params = FViewTargetTransitionParams()) {
        SetViewTarget(NewViewTarget, Params);
    }
    virtual void ServerAcknowledgePossession(APawn* AcknowledgedBy);
    virtual void ServerCheckClientPossession();
    virtual void ServerSetSpectatorLocation(const FVector& NewLocation, const FRotator& NewRotation);
    virtual void ServerRestartPlayer();
    virtual void ServerSetSpectatorWaiting(bool bWaiting);
    virtual void ServerShortTimeout();
    virtual void ServerViewNextPlayer() {}
    // Carries a remote call whose body runs on the other machine. The net driver that will carry
    // it is not part of the engine yet, so the call goes nowhere.
    virtual void SendRemoteCall(FName FunctionName) {}

    // ---- Fire ----
    // Asks for a restart while waiting or inactive, views the next player while spectating,
    // otherwise fires the pawn (not in cinematic mode).
    virtual void StartFire(uint8 FireModeNum = 0);

    // ---- View target and camera ----
    // The camera manager's target when there is one.
    AActor* GetViewTarget() override;
    virtual void SetViewTarget(AActor* NewViewTarget, const FViewTargetTransitionParams& Params = FViewTargetTransitionParams());
    virtual void AutoSelectViewTarget(AActor* NewViewTarget) { SetViewTarget(NewViewTarget); }
    virtual void CreateCameraManager();
    // Back to the camera style "Default".
    virtual void RestoreCameraMode();
    // The camera manager's style is one of the free-camera styles.
    bool UsesFreeCamera() const;
    virtual FVector GetFocalLocation() const;

    // ---- Pointer, touch and screen queries (PlayerControllerPointer.cpp) ----
    // Each needs a local player with a viewport client and a viewport; without them the
    // queries answer false (hit results in their default state, sizes 0 by 0).
    // The mouse in viewport pixels; false when the mouse is not over the viewport.
    bool GetMousePosition(float& LocationX, float& LocationY) const;
    void GetViewportSize(int32& SizeX, int32& SizeY) const;
    // A world point on the near plane under the screen point and the unit direction into the view.
    bool DeprojectScreenPositionToWorld(float ScreenX, float ScreenY, FVector& WorldLocation, FVector& WorldDirection) const;
    bool DeprojectMousePositionToWorld(FVector& WorldLocation, FVector& WorldDirection) const;
    // False for a point behind the view.
    bool ProjectWorldLocationToScreen(const FVector& WorldLocation, FVector2D& ScreenLocation) const;
    // Line traces of HitResultTraceDistance from the screen point into the view, tagged "ClickableTrace".
    bool HitAtScreenByChannel(const FVector2D& ScreenPosition, ECollisionChannel Channel, bool bTraceComplex, FHitResult& HitResult) const;
    // ObjectTypes: collision channels; each adds its bit to the object query.
    bool HitAtScreenForObjects(const FVector2D& ScreenPosition, const TArray<ECollisionChannel>& ObjectTypes, bool bTraceComplex,
                               FHitResult& HitResult) const;
    bool GetHitResultUnderCursor(ECollisionChannel TraceChannel, bool bTraceComplex, FHitResult& HitResult) const;
    bool GetHitResultUnderCursorForObjects(const TArray<ECollisionChannel>& ObjectTypes, bool bTraceComplex, FHitResult& HitResult) const;
    // Fingers 0 to 10 that are down.
    bool GetHitResultUnderFinger(ETouchIndex::Type FingerIndex, ECollisionChannel TraceChannel, bool bTraceComplex,
                                 FHitResult& HitResult) const;
    // With click events on, a left-button event over the viewport reaches the primitive under
    // the cursor (the hovered one with mouse-over events); true when it was such an event.
    bool DispatchClick(const FKey& Key, EInputEvent EventType);
    // A touch reaches the primitive under the finger; enter and leave follow the finger.
    void DispatchTouch(uint32 Handle, ETouchType::Type Type, const FVector2D& TouchLocation);
    // Once per input frame: cursor-over and touch-over enter and leave events.
    void UpdateCursorAndTouchOver();
    // The primitive under the cursor after the last input frame (mouse-over events only).
    FWeakObjectPtr HoveredPrimitive;
    // Per finger 0 to 10, the primitive it is over (touch-over events only).
    FWeakObjectPtr TouchedPrimitives[11];

    // ---- Force feedback (PlayerControllerForceFeedback.cpp) ----
    // Starts Effect; a Tag other than none first stops the effects playing under that tag.
    virtual void ClientPlayForceFeedback(UForceFeedbackEffect* Effect, bool bLooping, FName Tag);
    // Stops the effects matching Effect (null: any) and Tag (none: any); null and none stop all.
    virtual void ClientStopForceFeedback(UForceFeedbackEffect* Effect, FName Tag);
    // Once per input frame: combines the effects into ForceFeedbackValues and sends them (zeros
    // while paused or disabled) to the platform for the local player's controller id.
    virtual void UpdateForceFeedback(float DeltaTime, bool bGamePaused);
    // The motors stop when play ends.
    void EndPlay(EEndPlayReason::Type Reason) override;
    struct FDynamicForceFeedbackDetails {
        uint32 bAffectsLeftLarge : 1 = 1;
        uint32 bAffectsLeftSmall : 1 = 1;
        uint32 bAffectsRightLarge : 1 = 1;
        uint32 bAffectsRightSmall : 1 = 1;
        float Intensity = 0.0f;
    };
    TArray<FActiveForceFeedbackEffect> ActiveForceFeedbackEffects;
    // Latent action id to the details it refreshes every frame; the action adds and removes it.
    TMap<int32, FDynamicForceFeedbackDetails> DynamicForceFeedbackEffects;
    // This frame's motor values (shown by the debug display even when not sent).
    FForceFeedbackMotorValues ForceFeedbackValues;

    // ---- View target, camera and audio listener (PlayerControllerView.cpp) ----
    void SetViewTargetWithBlend(AActor* NewViewTarget, float BlendTime = 0.0f, EViewTargetBlendFunction BlendFunc = VTBlend_Linear,
                                float BlendExp = 0.0f, bool bLockOutgoing = false);
    // Sets the camera manager's field of view (degrees); nothing without one.
    virtual void FOV(float NewFOV);
    // Eases SmoothedTargetViewRotation toward TargetViewRotation the short way round each axis;
    // a gap above 22.57 degrees snaps.
    virtual void SmoothReplicatedViewRotation(APawn* TargetPawn, float DeltaTime);
    // The listener follows AttachToComponent (null: stays at Location and Rotation themselves).
    void SetAudioListenerOverride(USceneComponent* AttachToComponent, FVector Location, FRotator Rotation);
    void ClearAudioListenerOverride();
    // Where the player hears from, and the listener's forward and right axes.
    virtual void GetListenerPosition(FVector& OutLocation, FVector& OutFrontDir, FVector& OutRightDir) const;
    FRotator SmoothedTargetViewRotation;
    uint32 bListenerOverridden : 1 = 0;
    FWeakObjectPtr ListenerComponent;
    FVector ListenerLocationOffset = FVector::ZeroVector;
    FRotator ListenerRotationOffset;

    // ---- Input system (PlayerControllerInput.cpp) ----
    // The player input and the controller's own input component; resets cursor and trace channel.
    virtual void CreateInputSystem();
    virtual void CreateInputComponent();
    // The Inactive state's look component exists exactly while a local controller is inactive.
    virtual void UpdateStateInputComponents();
    virtual void SetupInactiveStateInputComponent(UInputComponent* Component);
    // Ordered by ascending priority; among equal priorities the latest pushed comes last. Null
    // is ignored; a component already on the stack moves.
    void StackInputComponent(UInputComponent* Component);
    // False when Component was not on the stack.
    bool UnstackInputComponent(UInputComponent* Component);
    // Bottom first: the pawn's components, level scripts, this controller's, the pushed ones.
    virtual void CollectInputStack(TArray<UInputComponent*>& OutStack);
    virtual void RunInputStack(float DeltaTime, bool bGamePaused);
    void RunInputFrame(float DeltaTime, bool bGamePaused);
    // Input enabling of this controller itself: another controller's request is ignored.
    void EnableInput(APlayerController* ForController);
    void DisableInput(APlayerController* ForController);

    // ---- Raw input from the viewport client (each answers whether it was handled) ----
    bool InputKey(const FKey& Key, EInputEvent EventType, float AmountDepressed, bool bGamepad) override;
    bool InputAxis(const FKey& Key, float Delta, float DeltaTime, int32 NumSamples, bool bGamepad) override;
    // The touchpad index is device data the player input does not keep.
    bool InputTouch(uint32 Handle, ETouchType::Type Type, const FVector2D& TouchLocation, uint32 TouchpadIndex = 0) override;
    bool InputMotion(const FVector& Tilt, const FVector& RotationRate, const FVector& Gravity,
                     const FVector& Acceleration) override;
    virtual void ReleaseAllKeys();
    // What the viewport asks of its player's controller.
    void FlushPressedKeys() override { ReleaseAllKeys(); }
    bool ShouldShowMouseCursor() const override { return bShowMouseCursor; }
    EMouseCursor::Type GetMouseCursor() const override {
        return ShouldShowMouseCursor() ? EMouseCursor::Type(CurrentMouseCursor) : EMouseCursor::None;
    }
    APlayerCameraManager* GetViewCameraManager() const override { return PlayerCameraManager; }
    // Around the player input's stack run.
    virtual void PreProcessInput(float DeltaTime, bool bGamePaused) {}
    virtual void AfterInputProcessed(float DeltaTime, bool bGamePaused);

    // ---- Rotation input ----
    // Val times the axis scale, nothing while look input is ignored.
    virtual void AddPitchInput(float Val);
    virtual void AddYawInput(float Val);
    virtual void AddRollInput(float Val);
    // Turns the gathered input into the control rotation (through the camera's limits) and turns
    // the pawn to it.
    virtual void ApplyRotationInput(float DeltaTime);

    // ---- Ignoring input (counted: a matched true and false restores the previous state) ----
    virtual void SetIgnoreMoveInput(bool bNewMoveInput);
    virtual void SetIgnoreLookInput(bool bNewLookInput);
    virtual bool IsMoveInputIgnored() const { return MoveInputIgnoreCount != 0; }
    virtual bool IsLookInputIgnored() const { return LookInputIgnoreCount != 0; }
    // Both counts from the class default controller.
    virtual void ResetIgnoreInputFlags();
    virtual void ClientIgnoreMoveInput(bool bIgnore) { SetIgnoreMoveInput(bIgnore); }
    virtual void ClientIgnoreLookInput(bool bIgnore) { SetIgnoreLookInput(bIgnore); }
    virtual void SetCinematicMode(bool bInCinematicMode, bool bHidePlayer, bool bAffectsHUD, bool bAffectsMovement,
                                  bool bAffectsTurning);
    virtual void ClientSetCinematicMode(bool bInCinematicMode, bool bAffectsMovement, bool bAffectsTurning, bool bAffectsHUD);
    // Raises or lowers each ignore count once per change of the mode.
    virtual void ApplyCinematicInputBlock(bool bInCinematicMode, bool bAffectsMovement, bool bAffectsTurning);

    // ---- Input state for scripts (0, false or the zero vector without a player input) ----
    float GetInputAnalogKeyState(const FKey& Key) const;
    FVector GetInputVectorKeyState(const FKey& Key) const;
    float GetInputKeyTimeDown(const FKey& Key) const;
    bool IsInputKeyDown(const FKey& Key) const;
    bool WasInputKeyJustPressed(const FKey& Key) const;
    bool WasInputKeyJustReleased(const FKey& Key) const;
    // 0 and 0 for a stick value that is neither stick.
    void GetInputAnalogStickState(uint8 WhichStick, float& StickX, float& StickY) const;
    void GetInputMotionState(FVector& Tilt, FVector& RotationRate, FVector& Gravity, FVector& Acceleration) const;
    void GetInputMouseDelta(float& DeltaX, float& DeltaY) const;
    // Fingers 0 to 10; for another index the location is left as it is and the flag is false.
    void GetInputTouchState(int32 FingerIndex, float& LocationX, float& LocationY, bool& bIsCurrentlyPressed) const;

    // ---- Console commands and cheats (PlayerControllerCommands.cpp) ----
    // Runs the lines of Cmd (split at line breaks and at "|" outside quotes, "//" remarks
    // dropped) through the player, in turn; a line nobody takes writes "Command not recognized:
    // <line>". Answers the collected output when !bWriteToLog, else the empty string; nothing
    // runs without a player.
    virtual FString ConsoleCommand(const FString& Cmd, bool bWriteToLog = true);
    virtual void ConsoleKey(FKey Key) {}
    // A cheat manager only when the game mode allows cheats for this controller.
    virtual void EnableCheats() { InstallCheatManager(false); }
    // With bForce, or without a cheat manager when the game mode allows cheats: a new CheatClass
    // object with this controller as its outer becomes CheatManager (none when CheatClass is not
    // a cheat manager class).
    virtual void InstallCheatManager(bool bForce);
    virtual void ServerToggleAILogging();
    // Offers one command line, until one takes it, to the world, the player input, this
    // controller, its pawn (or spectator pawn), the game instance, the game mode, the cheat
    // manager, the game state and the camera manager. True when one took it.
    bool ExecOnPlayerObjects(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar);
    // A message for the player (Type none: "Event"); written to the log until the HUD's message
    // list exists. Nothing on a dedicated server.
    virtual void ClientMessage(const FString& S, FName Type = FName(), float MsgLifeTime = 0.0f);
    // The streaming level of PackageName takes the wishes; nothing for an unknown package.
    virtual void ClientUpdateLevelStreamingStatus(FName PackageName, bool bNewShouldBeLoaded, bool bNewShouldBeVisible,
                                                  bool bNewShouldBlockOnLoad, int32 LODIndex);
    // ---- Remote calls: travel, messages, camera, names, voice (PlayerControllerRemote.cpp,
    // PlayerControllerTravel.cpp) ----
    // Server side: counts a relative seamless travel, then sends ClientTravelInternal.
    void ClientTravel(const FString& URL, ETravelType TravelType, bool bSeamless = false, FGuid MapPackageGuid = FGuid());
    virtual void ClientTravelInternal(const FString& URL, ETravelType TravelType, bool bSeamless, FGuid MapPackageGuid);
    virtual void PreClientTravel(const FString& PendingURL, ETravelType TravelType, bool bIsSeamlessTravel) {}
    // The world's seamless travel to URL (relative, no package identifier).
    virtual void StartSeamlessTravel(const FString& URL);
    // Standalone games only.
    virtual void LocalTravel(const FString& URL);
    virtual void RestartLevel();
    // The text goes to the player's console (the log until the HUD's message list exists);
    // Type "Say" with a sender prefixes the sender's name.
    virtual void ClientTeamMessage(APlayerState* SenderPlayerState, const FString& S, FName Type, float MsgLifeTime = 0.0f);
    // Hands the announcement to the class default object of Message, a local-message class;
    // nothing for any other class, on a dedicated server or without a game state.
    virtual void ClientReceiveLocalizedMessage(UClass* Message, int32 Switch = 0, APlayerState* RelatedPlayerState_1 = nullptr,
                                               APlayerState* RelatedPlayerState_2 = nullptr, UObject* OptionalObject = nullptr);
    // CamPitchAndYaw: pitch in the upper 16 bits, yaw in the lower, each a 65536th of a turn.
    virtual void ServerUpdateCamera(FVector CamLoc, int32 CamPitchAndYaw);
    // Sends ServerChangeName; an empty name sends nothing.
    void SetName(const FString& S);
    virtual void ServerChangeName(const FString& S);
    bool ServerChangeName_Validate(const FString& S) const { return !S.IsEmpty(); }
    void Pause();
    virtual void ServerPause();
    bool ServerPause_Validate() const { return IsLocalController(); }
    // Server with an authority game mode only; answers whether the game is (still) paused.
    virtual bool RequestPause(bool bPause, const FCanUnpause& CanUnpauseDelegate = FCanUnpause());
    bool CanUnpauseByDefault() const;
    // Unique ids are the players' online identities as text (empty: none).
    virtual void ServerMutePlayer(const FString& PlayerId);
    virtual void ServerUnmutePlayer(const FString& PlayerId);
    static bool ServerMutePlayer_Validate(const FString& PlayerId) { return !PlayerId.IsEmpty(); }
    virtual void ClientMutePlayer(const FString& PlayerId);
    virtual void ClientUnmutePlayer(const FString& PlayerId);
    virtual void ClientVoiceHandshakeComplete() { VoiceMuteState.bVoiceHandshakeDone = true; }
    bool IsPlayerMuted(const FString& PlayerId) const { return VoiceMuteState.VoicePacketFilter.Contains(PlayerId); }
    struct FVoiceMuteState {
        TArray<FString> MutedPlayers;         // muted by this player
        TArray<FString> GameplayMutedPlayers; // muted by gameplay
        TArray<FString> VoicePacketFilter;    // whose voice packets this player does not get
        bool bVoiceHandshakeDone = false;
    };
    FVoiceMuteState VoiceMuteState;

    // Made by InstallCheatManager (outer: this controller); null while cheats are off.
    UCheatManager* CheatManager = nullptr;
    // UCheatManager unless configured otherwise.
    UClass* CheatClass = nullptr;

    // ---- Reflected record ----
    // The local player or network connection served; null until attached; not owned.
    UPlayer* Player = nullptr;
    // The pawn the owning client confirmed it possesses.
    APawn* AcknowledgedPawn = nullptr;
    APlayerCameraManager* PlayerCameraManager = nullptr;
    // Null: the base camera manager class.
    UClass* PlayerCameraManagerClass = nullptr;
    uint32 bAutoManageActiveCameraTarget : 1 = 1;
    FRotator TargetViewRotation;
    float LastSpectatorStateSynchTime = 0.0f;
    FVector LastSpectatorSyncLocation = FVector::ZeroVector;
    FRotator LastSpectatorSyncRotation;
    int32 ClientCap = 0;
    // Created by CreateInputSystem (outer: this controller).
    UPlayerInput* PlayerInput = nullptr;
    // Spectating while waiting to (re)spawn.
    uint32 bPlayerIsWaiting : 1 = 0;
    // 0 for a connection's primary player, N+1 for its N-th child connection.
    uint8 NetPlayerIndex = 0;
    // The remote player's connection (server side), by its UPlayer base; not owned.
    UPlayer* NetConnection = nullptr;
    // Multipliers of rotation input (configuration).
    float InputYawScale = 1.0f;
    float InputPitchScale = 1.0f;
    float InputRollScale = 1.0f;
    uint32 bShowMouseCursor : 1 = 0;
    uint32 bEnableClickEvents : 1 = 0;
    uint32 bEnableTouchEvents : 1 = 1;
    uint32 bEnableMouseOverEvents : 1 = 0;
    uint32 bEnableTouchOverEvents : 1 = 0;
    uint32 bForceFeedbackEnabled : 1 = 1;
    // EMouseCursor values: 1 is the default arrow.
    uint8 DefaultMouseCursor = 1;
    uint8 CurrentMouseCursor = 1;
    // ECollisionChannel values: 3 is visibility.
    uint8 DefaultClickTraceChannel = 3;
    uint8 CurrentClickTraceChannel = 3;
    // World units.
    float HitResultTraceDistance = 100000.0f;
    // Exists only in the Inactive state of a local controller.
    UInputComponent* InactiveStateInputComponent = nullptr;
    APawn* SpectatorPawn = nullptr;
    // Where the controller sits when it has no pawn.
    FVector SpawnLocation = FVector::ZeroVector;
    bool bIsLocalPlayerController = false;
    uint16 SeamlessTravelCount = 0;
    uint16 LastCompletedSeamlessTravelCount = 0;

    // ---- Run-time state ----
    uint32 bShortTimeoutSent : 1 = 0;
    uint32 bCinematicModeActive : 1 = 0;
    uint32 bCinematicBlocksMove : 1 = 0;
    uint32 bCinematicBlocksLook : 1 = 0;
    // The controller's own input component takes part in input.
    uint32 bControllerInputEnabled : 1 = 1;
    uint32 bFullTickWhenPaused : 1 = 0;
    uint32 bUsesStreamingVolumes : 1 = 1;
    // Pitch, yaw and roll input gathered this frame; zeroed at the end of each tick.
    FRotator PendingRotationInput;
    // Lowest priority first; dead entries drop out when the stack is next built.
    TArray<FWeakObjectPtr> PushedInputComponents;
    uint8 MoveInputIgnoreCount = 0;
    uint8 LookInputIgnoreCount = 0;
    FTimerHandle RespawnDelayTimer;
    // World time of the last possession retry or check.
    float LastPossessionRetryTime = 0.0f;

    // Whether a Client (Server) call's body runs on this machine.
    bool RunsClientCallsHere() const;
    bool RunsServerCallsHere() const;

private:
    bool IsNetClientWorld() const;
    float WorldTime() const;
};
