// ULocalPlayer: one player of this machine (a controller or a split-screen participant), owned
// by the game instance's player list for the whole game, across map changes. It holds what
// belongs to the seat rather than to the pawn: the viewport client it is shown in and its share
// of the viewport, the physical controller it reads, the controller it drives; it spawns that
// controller when a world is entered, answers its own console commands and builds the view it
// sees each frame. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Engine/Player.h"
#include "Math/IntRect.h"
#include "Math/Matrix.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"

class AController;
class APlayerController;
class FOutputDevice;
class FViewport;
class UClass;
class UGameInstance;
class UGameViewportClient;
class UNetDriver;
class UWorld;
struct FMinimalViewInfo;

class UEngine;

// Which field of view stays as the camera gave it when the view's shape differs from the camera's.
enum EAspectRatioAxisConstraint : uint8 {
    AspectRatio_MaintainYFOV = 0,
    AspectRatio_MaintainXFOV = 1,
    AspectRatio_MajorAxisFOV = 2,
};

// Which eye a view is drawn for.
enum EStereoscopicPass : uint8 { eSSP_FULL = 0, eSSP_LEFT_EYE = 1, eSSP_RIGHT_EYE = 2 };

// The part of the view set-up the local player computes: where the view lies in the viewport and
// how the world projects into it.
struct FLocalPlayerProjection {
    FIntRect ViewRect;
    // ViewRect narrowed to the camera's aspect ratio when the camera asks for that.
    FIntRect ConstrainedViewRect;
    FVector ViewOrigin = FVector::ZeroVector;
    // World to view axes: world forward becomes view depth, world right view X, world up view Y.
    FMatrix ViewRotationMatrix;
    FMatrix ProjectionMatrix;
};

// Made with the engine as its outer.
class ULocalPlayer : public UPlayer {
    DECLARE_OBJECT_CLASS_WITHIN(ULocalPlayer, UPlayer, UEngine)
public:
    explicit ULocalPlayer(const FObjectInitializer& Initializer);

    // The game instance has listed the player: it now belongs to InViewportClient (may be
    // null) and plays with controller InControllerId.
    virtual void OnAddedToGame(UGameViewportClient* InViewportClient, int32 InControllerId);
    // The game instance has taken the player off its list.
    virtual void OnRemovedFromGame() {}
    // Stores the viewport client and the controller id.
    virtual void AttachToViewportClient(UGameViewportClient* InViewportClient, int32 InControllerId);
    // Gives the player its controller for World: a server or standalone world logs the player
    // into its game; a client world spawns PendingLevelPlayerControllerClass. False, with
    // OutError saying why, when the player has no controller afterwards.
    virtual bool SpawnPlayActor(const FString& URL, FString& OutError, UWorld* World);
    // On a network client: asks the server to let this split-screen player join.
    virtual void SendSplitJoin() {}
    // The connection of World's game (NetDriver) is lost: the engine sends the world home.
    virtual void HandleDisconnect(UWorld* World, UNetDriver* NetDriver);
    // Takes NewId; another local player of the same game that held NewId gets this player's old
    // id, so two players swap ids instead of sharing one.
    virtual void ChangeControllerId(int32 NewId);
    // Drives Controller from now on (null: none).
    virtual void AssignPlayerController(AController* Controller);
    // Extra URL options ("?Key=Value") the game adds when the player logs in; none here.
    virtual FString ExtraLoginOptions() const { return FString(); }
    // Runs one console line: the player's own commands, then the objects of its controller
    // (APlayerController::ExecOnPlayerObjects), then the engine. True when one took it.
    virtual bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar);
    // The player's own console commands; true when handled:
    //   r.LockView [args]                    locks or frees this player's view (see LockedViews)
    //   LISTMOVEBODY, MOVECOMPTIMES          accepted, nothing else
    bool ExecOwnCommand(const TCHAR* Cmd);

    UWorld* GetWorld() const override;
    UGameInstance* GetGameInstance() const;
    // The controller the player drives, as the controller actor it is; null before it has one.
    AController* GetController() const { return Controller; }
    // The player's position in its game instance's player list; 255 when it is not listed.
    uint8 GetNetPlayerIndex(UWorld* World) const;

    // ---- The view (LocalPlayerView.cpp) ----
    // The view point the player sees from: a locked view, else the controller's camera and view
    // point. A right or left eye on an active stereo device takes the device's wider field of view.
    void ResolveViewPoint(FMinimalViewInfo& InOutView, EStereoscopicPass StereoPass = eSSP_FULL) const;
    // The player's view rectangle, view origin, rotation and projection in Viewport. False
    // without a viewport, without a controller, or for an empty viewport.
    bool ComputeProjection(const FViewport* Viewport, EStereoscopicPass StereoPass, FLocalPlayerProjection& Out);

    // The viewport client the player belongs to; null once it was removed from the game.
    UGameViewportClient* ViewportClient = nullptr;
    // The player's share of the viewport, as fractions of its size; set by the split-screen
    // layout. A view is only built when both sizes are above 0.
    FVector2D ScreenOriginFraction{0.0f, 0.0f};
    FVector2D ScreenSizeFraction{0.0f, 0.0f};
    EAspectRatioAxisConstraint AspectRatioAxisConstraint = AspectRatio_MaintainYFOV;
    // Class of the controller spawned in a client world; a player controller class.
    UClass* PendingLevelPlayerControllerClass = nullptr;
    // The physical controller the player reads; -1 only while it is being changed.
    int32 ControllerId = 0;
    // The player controller spawned for this player in the current world; null before login.
    // Set together with the controller actor by AssignPlayerController.
    APlayerController* PlayerController = nullptr;
    // Field of view of the last projection over the camera's default (not below 0.01): how much
    // nearer than usual things look, for level of detail.
    float LODDistanceFactor = 1.0f;
    // A split-screen join request was sent to the server for the current map.
    bool bSentSplitJoin = false;

private:
    AController* Controller = nullptr;
};

// The process-wide register of locked views behind "r.LockView": views frozen at a place for
// debugging, per player, and named views to lock at again. A player's lock goes with the player.
namespace LockedViews {
// True only while Player is locked; then the locked place.
bool Find(const ULocalPlayer* Player, FVector& OutLocation, FRotator& OutRotation, float& OutFOV);
// One "r.LockView" command with its arguments split at white space:
//   (none)               frees a locked player, else locks it where it looks now
//   Name                 locks at the named view, storing the current one under Name first
//                        when there is none ("?" does nothing)
//   X Y Z Pitch Yaw Roll locks there with field of view 90
//   Name X Y Z P Y R     stores the view under Name and locks there
void ApplyLockViewCommand(ULocalPlayer* Player, const TArray<FString>& Args);
void UnlockPlayer(const ULocalPlayer* Player);
// Every named view as text "r.LockView" takes back: "Name x y z pitch yaw roll" joined by ";\n".
FString CopyNamedViews();
} // namespace LockedViews
