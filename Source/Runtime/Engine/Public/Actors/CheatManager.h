// UCheatManager: the developer console commands that bend the rules of a running game (flying,
// invulnerability, slow motion, spawning and destroying, looking through other actors, the debug
// camera, streaming by hand, collision probes and position bookmarks). One belongs to each local
// player controller that allows cheats; that controller is its outer and offers it every console
// line, so each command below is a console command of the same name. Game thread only.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "UObject/Object.h"

class AActor;
class ADebugCameraController;
class APawn;
class APlayerController;
class UClass;
class UWorld;
struct FHitResult;
enum ECollisionChannel : uint8;

// One capsule probe sweep; the per-frame probe step that fills them is not part of the engine yet.
struct FDebugTraceInfo {
    FVector LineTraceStart = FVector::ZeroVector;
    FVector LineTraceEnd = FVector::ZeroVector;
    FVector HitLocation = FVector::ZeroVector;
    FVector HitNormal = FVector::ZeroVector;
    FVector CapsulePosition = FVector::ZeroVector;
    float CapsuleHalfHeight = 0.0f;
    float CapsuleRadius = 0.0f;
    bool bInsideOfObject = false;
};

class UCheatManager : public UObject {
    DECLARE_OBJECT_CLASS_WITHIN(UCheatManager, UObject, APlayerController)
public:
    explicit UCheatManager(const FObjectInitializer& Initializer);

    // The controller that made this manager (its outer); null only for the class default.
    APlayerController* GetOuterPlayerController() const;

    // ---- Movement and rules (messages go to the controller's ClientMessage) ----
    // Toggles the pawn's bCanBeDamaged; "No APawn* possessed" without a pawn.
    virtual void God();
    // A character pawn flies (with collision), flies through everything, or walks again.
    virtual void Fly();
    virtual void Ghost();
    virtual void Walk();
    // The world's time dilation, T clamped to [0.0001, 20].
    virtual void Slomo(float T);
    // Pauses through the game mode, unpausing by default after Delay seconds of world time.
    virtual void FreezeFrame(float Delay);
    // The pawn (or, from a debug camera, the original player's pawn) to where the view looks.
    virtual void Teleport();
    // A character's capsule and mesh scaled by F from the class defaults.
    virtual void ChangeSize(float F);
    // Only players' actors tick, or everything ticks again.
    virtual void PlayersOnly();

    // ---- Target, destroy and summon ----
    // The target is what the camera looks at within 100000 units; nothing without a hit.
    void DamageTarget(float DamageAmount);
    virtual void DestroyTarget();
    void DestroyAllPawnsExceptTarget();
    virtual void DestroyAll(UClass* aClass);
    virtual void DestroyPawns(UClass* aClass);
    // Spawns an actor class (short name, or "/Package.Class") in front of the controller; a
    // refused name or a failed spawn is silent.
    virtual void Summon(const FString& ClassName);

    // ---- Views (no blend, cubic) ----
    virtual void ViewSelf();
    virtual void ViewPlayer(const FString& S);
    virtual void ViewActor(FName ActorName);
    // Cycles through the actors of DesiredClass, wrapping around; ViewSelf when there are none.
    virtual void ViewClass(UClass* DesiredClass);

    // ---- Streaming by hand ("All": every streaming level of the world) ----
    virtual void StreamLevelIn(FName PackageName);
    virtual void OnlyLoadLevel(FName PackageName);
    virtual void StreamLevelOut(FName PackageName);
    virtual void SendLevelStreamingStatus(FName PackageName, bool bShouldBeLoaded, bool bShouldBeVisible);

    // ---- Debug camera ----
    virtual void ToggleDebugCamera();
    // Local player controllers only; the debug camera controller is spawned once and reused.
    virtual void ActivateDebugCamera();
    virtual void DeactivateDebugCamera();

    // ---- AI logging: nothing in this build ----
    virtual void ToggleAILogging() {}
    virtual bool ServerToggleAILogging_Validate() { return true; }
    virtual void ServerToggleAILogging_Implementation() {}

    // ---- Collision probes ----
    virtual void DebugCapsuleSweep();
    virtual void DebugCapsuleSweepSize(float HalfHeight, float Radius);
    virtual void DebugCapsuleSweepChannel(ECollisionChannel Channel);
    virtual void DebugCapsuleSweepComplex(bool bTraceComplex);
    virtual void DebugCapsuleSweepCapture();
    virtual void DebugCapsuleSweepPawn();
    virtual void DebugCapsuleSweepClear();
    // The distance from the view to every volume, in the log (near 0, far 1000 and beyond).
    virtual void TestCollisionDistance();

    // ---- Tools of other systems ----
    virtual void WidgetReflector();
    virtual void TextureAtlasVisualizer();
    virtual void FontAtlasVisualizer();
    virtual void RebuildNavigation();
    virtual void DumpOnlineSessionState();
    virtual void DumpVoiceMutingState() {}
    void InvertMouse();
    void SetMouseSensitivityToDefault();
    void SetNavDrawDistance(float DrawDistance);
    void SetWorldOrigin();
    virtual void FlushLog();

    // ---- Position bookmarks ----
    // "BugItGo X Y Z Pitch Yaw Roll" goes back to a logged place.
    virtual void BugItGo(float X, float Y, float Z, float Pitch, float Yaw, float Roll);
    // Location and rotation as "X,Y,Z" and "P,Y,R" texts (the BugLoc and BugRot URL options).
    virtual void BugItGoFromText(const FString& TheLocation, const FString& TheRotation);
    // Asks for a screenshot with the description and builds the bookmark strings.
    virtual void BugIt(const FString& ScreenShotDescription);
    virtual void BugItStringCreator(FVector ViewLocation, FRotator ViewRotation, FString& GoString, FString& LocString);
    // Writes the bookmark strings of the current view point to the log (LogCheatManager).
    virtual void LogLoc();
    virtual void BugItApply(const FVector& TheLocation, const FRotator& TheRotation);
    // Receives the description and both strings after BugIt; nothing here.
    virtual void BugItWorker(const FString& Description, const FString& GoString, const FString& LocString) {}

    // ---- Record ----
    ADebugCameraController* DebugCameraControllerRef = nullptr;
    // A debug camera controller class; another class gives no debug camera.
    UClass* DebugCameraControllerClass = nullptr;
    uint32 bCapsuleSweepEnabled : 1 = 0;
    uint32 bCapsuleSweepPawns : 1 = 0;
    uint32 bCapsuleSweepComplex : 1 = 0;
    float CapsuleSweepDistance = 10000.0f;
    float CapsuleSweepHalfHeight = 23.0f;
    float CapsuleSweepRadius = 21.0f;
    // Read by the per-frame probe step.
    float CapsuleSweepPawnInterval = 30.0f;
    // ECC_Pawn.
    ECollisionChannel CapsuleSweepChannel = ECollisionChannel(2);
    TArray<FDebugTraceInfo> CapsuleSweepRecords;
    TArray<FDebugTraceInfo> PawnSweepRecords;
    int32 CurrentSweepIndex = 0;
    int32 CurrentPawnSweepIndex = 0;

private:
    UWorld* ControllerWorld() const;
    APawn* ControlledPawn() const;
    void Message(const FString& Text, const TCHAR* Type = nullptr) const;
    // The pawn-channel hit of the camera's line of sight; false without a camera or a hit.
    bool TraceCameraTarget(FHitResult& OutHit) const;
    void SetViewTarget(AActor* Target) const;
    // The bookmark strings of the controller's view point, placed at the pawn when it has one.
    void CurrentBookmark(FString& OutGoString, FString& OutLocString);
};

// Squared distance within which navigation debug drawing shows; SetNavDrawDistance writes it.
extern float GNavDebugDrawDistanceSquared;
