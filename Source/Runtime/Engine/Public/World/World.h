// UWorld: one playable world: its persistent level and the levels streamed into it, the
// per-world systems the map needs (scene, physics, navigation, AI) and its game. Its life cycle:
// created in a package (CreateInPackage) or loaded with one (PostLoad), initialised
// (InitWorldSystems), its actors initialised for play (InitializeActorsForPlay), play begun
// (BeginWorldPlay), cleaned up (CleanupWorld) and destroyed by garbage collection (FinishDestroy).
// FWorldEvents tells other subsystems about each step. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Math/IntVector.h"
#include "Delegates/MulticastDelegate.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtr.h"
#include "World/URL.h"
#include "Actors/Info.h"
#include "Physics/PhysicsTickFunctions.h"
#include "Tick/TickFunction.h"

class AActor;
class APhysicsVolume;
class UPrimitiveComponent;
class AWorldSettings;
struct FActorSpawnOptions;
struct FRotator;
struct FVector;
class FPhysScene;
class FSceneInterface;
struct FHitResult;
struct FOverlapResult;
struct FTraceObjectParams;
struct FTraceQueryParams;
struct FTraceResponseParams;
struct FTraceShape;
struct FQuat;
struct FVector;
enum ECollisionChannel : uint8;
class FTickTaskLevel;
class ULevel;
class ULevelStreaming;
class ULocalPlayer;
struct FTransform;
class UGameInstance;
class UGameViewportClient;
class FOutputDevice;
class UNetDriver;
class UObjectRedirector;
class UPackage;
class AGameMode;
class AGameState;
class APlayerController;
class UPlayer;
class IInterface_PostProcessVolume;
class FTimerManager;
class FLatentActionManager;
struct FWorldDebugBatches;

// The kind of a world and of its world context (one byte, stored as such).
namespace EWorldType {
enum Type : uint8 {
    // A context created by a lookup that found nothing.
    None = 0,
    Game = 1,
    Editor = 2,
    PIE = 3,
    // The world a self-contained secondary scene creates for itself.
    Preview = 4,
    // A world loaded from disk before anything gave it a role; level streaming keeps such worlds
    // loaded but out of play.
    Unassigned = 5,
    Inactive = Unassigned,
};
} // namespace EWorldType

// Network role of a world.
enum ENetMode : uint8 {
    NM_Standalone = 0,
    NM_DedicatedServer = 1,
    NM_ListenServer = 2,
    NM_Client = 3,
};

// Package flag: the package holds a world (set when a world is made in it or saved with it).
constexpr uint32 PackageFlag_ContainsMap = 0x00020000u;
// Package flag: the package was cooked for a platform that runs only cooked content.
constexpr uint32 PackageFlag_Cooked = 0x00000200u;

// Which per-world systems InitWorldSystems (and SetUpNewWorld) makes.
struct FWorldInitOptions {
    // Allocate the render scene (and the physics scene with bPhysicsScene).
    bool bInitScenes = true;
    bool bAllowAudio = true;
    // The scene keeps hit proxies (for picking in tools).
    bool bHitProxies = false;
    // Create the physics scene and the physics collision handler.
    bool bPhysicsScene = true;
    // Create the navigation system, when the world settings enable it.
    bool bNavigation = true;
    bool bAISystem = true;
    // Recorded on the world: whether it simulates physics.
    bool bPhysicsSimulation = true;
    // Carried with the options; the world's initialisation does not read it.
    bool bTraceCollision = false;
    // World, persistent level and its model keep the undo-record flag.
    bool bTransactional = true;
    // The scene gets an effects system.
    bool bFXSystem = true;
};

// Process-wide events about worlds. Handlers are called most recently added first.
struct FWorldEvents {
    using FWorldEvent = TMulticastDelegate<void(UWorld*)>;
    using FWorldInitEvent = TMulticastDelegate<void(UWorld*, const FWorldInitOptions&)>;
    // World, play-ended flag, clean-up-resources flag.
    using FWorldCleanupEvent = TMulticastDelegate<void(UWorld*, bool, bool)>;
    // World, duplicated-for-play-in-editor flag.
    using FWorldDuplicateEvent = TMulticastDelegate<void(UWorld*, bool)>;

    // At the end of every world's construction (class default objects included).
    static FWorldEvent WorldCreated;
    static FWorldInitEvent PreWorldInit;
    static FWorldInitEvent PostWorldInit;
    static FWorldDuplicateEvent PostWorldDuplicate;
    static FWorldCleanupEvent WorldCleanup;
    // Before an initialised world releases its systems.
    static FWorldEvent PreWorldFinishDestroy;
    // Around every map load; each MapLoadStarting is followed by one MapLoadFinished.
    static TMulticastDelegate<void()> MapLoadStarting;
    static TMulticastDelegate<void()> MapLoadFinished;
    // A level (null: every level) leaves the world.
    static TMulticastDelegate<void(ULevel*, UWorld*)> LevelLeftWorld;
};

class UWorld : public UObject {
    DECLARE_OBJECT_CLASS(UWorld, UObject)
public:
    // Takes the world's tick list and raises WorldCreated; no level exists yet.
    explicit UWorld(const FObjectInitializer& Initializer);
    // Frees what FinishDestroy did not (a world destroyed without garbage collection).
    ~UWorld() override;

    // ---- Life cycle ----
    // A new world named WorldName ("NewWorld" when none) in Package (a new package with a
    // generated name when null, the transient package under a commandlet), set up with scenes,
    // physics and audio, and navigation and AI for editor worlds only. FeatureLevel 4 or more
    // means none given: the process default is used. The package ends up not dirty. With
    // bAddToRoot the world stays alive until removed from the root set; with bInformEngine the
    // engine (when there is one) is told of the new world.
    static UWorld* CreateInPackage(EWorldType::Type InWorldType, bool bInformEngine, FName WorldName = FName(),
                                   UPackage* Package = nullptr, bool bAddToRoot = true, int32 InFeatureLevel = 4);
    // Gives a constructed world its persistent level and world settings, then initialises it.
    void SetUpNewWorld(const FWorldInitOptions& Options);
    // Makes the world's systems as Options say; once per world (later calls do nothing).
    void InitWorldSystems(const FWorldInitOptions& Options);
    // Prepares the levels' actors for play with InURL (the world keeps InURL unless it has the
    // option "load"); bResetTime sets the world clocks to 0. Actors are initialised once; later
    // calls only sort actor lists and tell navigation, AI and streaming again.
    void InitializeActorsForPlay(const FURL& InURL, bool bResetTime = true);
    // Chooses the game mode class for the map InURL opens (its "GAME=" option through the game
    // mode's aliases, the world settings' default game mode and map prefixes, the project's
    // default game mode, else AGameMode) and spawns it as AuthorityGameMode. False on a client,
    // when the world has a game mode already, or when the spawn fails.
    bool SetGameMode(const FURL& InURL);
    // Starts play through the authority game mode (nothing without one).
    void BeginWorldPlay();
    // Makes the world host a network game at InURL. Network drivers are not part of the engine
    // yet: none can be made, so this broadcasts the engine's network failure
    // NetDriverCreateFailure and answers false.
    bool Listen(FURL& InURL);
    // Ends the world's use: raises WorldCleanup, unregisters components and, with
    // bCleanupResources, frees the systems' resources; the worlds of streamed levels follow.
    // NewWorld is the world that follows (may be null).
    void CleanupWorld(bool bSessionEnded = true, bool bCleanupResources = true, UWorld* NewWorld = nullptr);
    void RegisterWorldComponents(bool bRerunConstructionScripts, bool bCurrentLevelOnly);
    void UnregisterWorldComponents();

    // The first world directly inside Package, or null.
    static UWorld* FindWorldInPackage(UPackage* Package);
    // The world a redirector directly inside Package points to (with OutRedirector set when not
    // null), or null; the world takes the type stored for the redirector's package.
    static UWorld* FindWorldThroughRedirector(UPackage* Package, UObjectRedirector** OutRedirector = nullptr);

    // ---- Object operations ----
    UWorld* GetWorld() const override { return const_cast<UWorld*>(this); }
    void PostLoad() override;
    void FinishDestroy() override;
    void SerializeToArchive(FArchive& Ar) override;
    void AfterDuplicate(bool bDuplicateForPIE) override;
    // Registers the persistent level's components for the save when they are not (the result
    // says whether AfterRootSave must clear them again).
    bool BeforeRootSave() override;
    void AfterRootSave(bool bCleanupIsRequired) override;

    // ---- Actors ----
    // A new actor of Class created in a level of this world (Options.TargetLevel, else the
    // owner's level, else CurrentLevel), appended to that level's actor list, initialised
    // (components registered, owner set, constructed unless Options.bDelayConstruction) and
    // announced through ActorSpawnedEvent. Location and Rotation may be null: the template's root
    // placement is used. Null on refusal (bad class, template or transform, a construction script
    // or tear-down under way, no level, blocked placement; each logged) and when the actor
    // destroyed itself while initialising without Options.bForceSpawn.
    AActor* SpawnActor(UClass* Class, const FVector* Location, const FRotator* Rotation, const FActorSpawnOptions& Options);
    // The same with only a name and object flags.
    AActor* SpawnActor(UClass* Class, FName Name = FName(), EObjectFlags Flags = RF_NoFlags);
    template <typename T>
    T* SpawnActor(FName Name = FName(), EObjectFlags Flags = RF_NoFlags) {
        return static_cast<T*>(SpawnActor(T::StaticClass(), Name, Flags));
    }
    // A player joins the world: the authority game mode logs it in with the URL's options and
    // portal and, on success, the new controller takes the player (a local player or a network
    // connection) and the game mode's post-login runs. Null, with the reason in OutError, when
    // login fails or the world has no game mode.
    APlayerController* SpawnPlayerController(UPlayer* NewPlayer, ENetRole RemoteRole, const FURL& InURL, const FString& UniqueId,
                                             FString& OutError, uint8 InNetPlayerIndex = 0);
    // Takes Actor out of the world: ends its play, detaches it from parent and attached actors,
    // clears its owner, tells the net drivers, empties its level slot, unregisters its components
    // and ticks and marks it pending kill (memory is freed by the next garbage collection). True
    // when destroyed or already being destroyed. False, changing nothing, for null, an actor of
    // another world, and in game worlds for the world settings actor and a non-authority copy
    // (unless bNetForce or the actor is net-temporary).
    bool DestroyActor(AActor* Actor, bool bNetForce = false, bool bShouldModifyLevel = true);
    // Whether Actor's root collision placed at Location overlaps blocking geometry; OutAdjustment
    // (may be null) receives a proposed push-out, zero when there is none. Rotation is not used.
    bool EncroachingBlockingGeometry(AActor* Actor, FVector Location, FRotator Rotation, FVector* OutAdjustment = nullptr);
    // Moves Location until Actor placed there no longer encroaches blocking geometry, trying the
    // proposed push-outs. True when Location is free; on false Location may hold partial moves.
    bool FindUnobstructedSpot(AActor* Actor, FVector& Location, FRotator Rotation);
    // Empties Actor's slot in its level's actor list (the list keeps its length; sorting
    // compacts it) and takes it off NetActorList. With bShouldModifyLevel a transactional level
    // records itself in the open transaction first.
    void RemoveActor(AActor* Actor, bool bShouldModifyLevel);
    // The first actor of the persistent level when it is a world settings actor, else null.
    AWorldSettings* GetWorldSettings() const;
    // Whether Actor is not null and belongs to this world.
    bool HoldsActor(const AActor* Actor) const;
    // Records a transactional Level in the open transaction without dirtying its package.
    void MarkLevelModified(ULevel* Level) const;
    // Appends Actor to NetActorList once when its level is one of Levels (null and pending-kill
    // actors are ignored).
    void AddNetActor(AActor* Actor);
    // Removes Actor's first entry from NetActorList; the last entry takes its place.
    void RemoveNetActor(AActor* Actor);
    // Actors that may be relevant to the network, over all levels.
    int32 GetNetRelevantActorCount() const;
    // Raised with every actor spawned into the world.
    using FOnActorSpawned = TMulticastDelegate<void(AActor*)>;
    FDelegateHandle AddOnActorSpawnedHandler(const FOnActorSpawned::FDelegate& Handler);
    void RemoveOnActorSpawnedHandler(FDelegateHandle Handle);

    // ---- Frame tick (World/WorldTick.cpp) ----
    // Advances the world by one frame of DeltaSeconds (raw, undilated): clocks, tick groups
    // through the tick task manager, timers, end-of-frame updates and garbage collection at its
    // interval. The game engine calls it once a frame with LEVELTICK_All.
    void Tick(ELevelTick TickType, float DeltaSeconds);
    // Whether game time stands still: a pauser is set and its pause is due, a client waits for
    // asynchronous loading, the world's context has a map change to commit, or play in editor
    // is stepped in the debugger.
    bool IsPaused() const;
    // Makes the next tick collect garbage (with a full purge when bFullPurge, or when one was
    // requested already).
    void RequestGarbageCollection(bool bFullPurge = false);
    // The next collection that falls due is skipped once.
    void SkipNextGarbageCollection() { bSkipNextCollection = true; }
    // Removes null actor entries from every level's actor list (slots 0 and 1 are kept).
    void CompactLevelActorLists();
    // The world's own timers; owned by the world.
    FTimerManager& GetTimerManager() const { return *TimerManager; }
    // The timer manager of the world's game instance when it has one (game instances keep none
    // yet), else the world's own.
    FTimerManager& ResolveTimerManager() const;
    // The world's pending latent script calls (owned by the world; class default objects too).
    FLatentActionManager& GetLatentActionManager() const { return *LatentActionManager; }

    // Network drivers bind these: receive before the clocks advance (raw delta), send after the
    // tick groups (raw delta), and after-send once end-of-frame updates are under way.
    TMulticastDelegate<void(float)> NetReceiveEvent;
    TMulticastDelegate<void(float)> NetSendEvent;
    TMulticastDelegate<void()> NetAfterSendEvent;
    // Set while the tick runs (cleared only around the collision tree's first build).
    bool bTicking = false;
    // The tick group being run; one past TG_PostUpdateWork once the frame's groups are done.
    int32 CurrentTickGroup = 0;
    // Game seconds since this world last collected garbage.
    float SecondsSincePurge = 0.0f;
    bool bFullPurgePending = false;
    bool bSkipNextCollection = false;
    // A pause asked for through the world settings' Pauser takes effect only from this game time.
    float PauseNotBeforeSeconds = 0.0f;
    // A client asked to block until asynchronous loading completes.
    bool bBlockOnAsyncLoadRequested = false;
    // The world ticks as LEVELTICK_ViewportsOnly; the pending flag takes over at the end of a tick.
    bool bOnlyPlayersTick = false;
    bool bOnlyPlayersTickPending = false;
    // Play-in-editor debugger pause, and the one frame it lets through.
    bool bDebugPaused = false;
    bool bDebugStepOneFrame = false;

    // ---- Queries ----
    bool IsGameWorld() const { return WorldType == EWorldType::Game || WorldType == EWorldType::PIE; }
    ENetMode GetNetMode() const { return NetMode; }
    // Whether the world has authority (it is not a network client).
    bool IsServer() const { return NetMode != NM_Client; }
    // The short name of the world's package ("Level01" for /Game/Maps/Level01).
    FString GetMapName() const;

    // ---- Console commands ----
    // The world's commands, typed in the context of InWorld (may be null); true when handled:
    //   TRACETAG [tag]              traces with this tag are drawn (none without a tag)
    //   FLUSHPERSISTENTDEBUGLINES   removes the world's persistent debug lines
    //   LOGACTORCOUNTS              "Num Actors: %i": InWorld's actor slots over its levels
    //   DEMOREC [name], DEMOPLAY file, DEMOSTOP   replays of InWorld's game instance
    // Everything else goes to the physics commands.
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar);
    // Traces whose tag equals it are drawn for debugging; none: no tag.
    FName DebugDrawTraceTag;
    virtual bool AllowsAudioPlayback() const { return bAllowAudioPlayback; }
    // URL as text.
    virtual FString GetLocalURLText() const;
    // "host:port" of URL.
    virtual FString GetAddressText() const;
    bool IsWorldInitialized() const { return bIsWorldInitialized; }
    // Components draw and collide by game rules (not editor rules) in game worlds.
    bool UsesGameVisibilityRules() const { return IsGameWorld(); }
    // Both need a persistent level holding actors.
    bool AreActorsInitialized() const;
    bool HasBegunPlay() const;
    float GetTimeSeconds() const { return TimeSeconds; }
    float GetRealTimeSeconds() const { return RealTimeSeconds; }
    float GetAudioTimeSeconds() const { return AudioTimeSeconds; }
    float GetDeltaSeconds() const { return DeltaTimeSeconds; }
    // World seconds since Time (a world time).
    float TimeSince(float Time) const { return TimeSeconds - Time; }
    // The game viewport of the world's context in the engine; null without engine or context.
    UGameViewportClient* GetGameViewport() const;
    ULevel* GetLevel(int32 Index) const { return Levels[Index]; }
    const TArray<ULevel*>& GetLevels() const { return Levels; }
    // The world settings' gravity along Z; 0 without a persistent level or world settings.
    float GetGravityZ() const;
    // The project's default gravity along Z (the physics settings' default), cm/s^2.
    float GetSettingsGravityZ() const;
    // The audio device that plays this world's sounds (index in the low 24 bits, generation in
    // the high 8; uint32(-1) for none).
    void SetAudioDeviceHandle(uint32 InHandle) { AudioDeviceHandle = InHandle; }
    uint32 GetAudioDeviceHandle() const { return AudioDeviceHandle; }

    // ---- Collision queries ----
    // Traces, sweeps and overlaps against the world's physics scenes (the asynchronous one too
    // when the query parameters ask). All false, with no hit, without a physics scene; single
    // queries still reset OutHit and fill its TraceStart and TraceEnd. Channel forms answer
    // whether a blocking hit (or overlap) was found; ForObjects forms and OverlapMulti whether
    // anything was found. A sweep of a nearly zero shape is a line trace. Game thread, or the
    // asynchronous trace workers.
    bool LineTraceTest(const FVector& Start, const FVector& End, ECollisionChannel Channel, const FTraceQueryParams& Params,
                       const FTraceResponseParams& ResponseParams) const;
    bool LineTraceSingle(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel Channel,
                         const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams) const;
    bool LineTraceSingleForObjects(FHitResult& OutHit, const FVector& Start, const FVector& End, const FTraceQueryParams& Params,
                                   const FTraceObjectParams& ObjectParams) const;
    // OutHits: the touches in time order, then the block that ends them.
    bool LineTraceMulti(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, ECollisionChannel Channel,
                        const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams) const;
    bool LineTraceMultiForObjects(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FTraceQueryParams& Params,
                                  const FTraceObjectParams& ObjectParams) const;
    bool SweepTest(const FVector& Start, const FVector& End, const FQuat& Rotation, ECollisionChannel Channel, const FTraceShape& Shape,
                   const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams) const;
    bool SweepSingle(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rotation, ECollisionChannel Channel,
                     const FTraceShape& Shape, const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams) const;
    bool SweepSingleForObjects(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rotation,
                               const FTraceObjectParams& ObjectParams, const FTraceShape& Shape, const FTraceQueryParams& Params) const;
    bool SweepMulti(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rotation, ECollisionChannel Channel,
                    const FTraceShape& Shape, const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams) const;
    bool SweepMultiForObjects(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rotation,
                              const FTraceObjectParams& ObjectParams, const FTraceShape& Shape, const FTraceQueryParams& Params) const;
    bool OverlapTest(const FVector& Position, const FQuat& Rotation, ECollisionChannel Channel, const FTraceShape& Shape,
                     const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams) const;
    // OutOverlaps is emptied first; one entry per component and body, blocking when any was.
    bool OverlapMultiChannel(TArray<FOverlapResult>& OutOverlaps, const FVector& Position, const FQuat& Rotation, ECollisionChannel Channel,
                             const FTraceShape& Shape, const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams) const;
    bool OverlapMulti(TArray<FOverlapResult>& OutOverlaps, const FVector& Position, const FQuat& Rotation, const FTraceObjectParams& ObjectParams,
                      const FTraceShape& Shape, const FTraceQueryParams& Params) const;
    bool OverlapBlockingTest(const FVector& Position, const FQuat& Rotation, ECollisionChannel Channel, const FTraceShape& Shape,
                             const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams) const;
    // The queries of a primitive component's own shapes (spheres, boxes, capsules and convex
    // meshes of its body; the component itself is never reported), with its own responses.
    // Sweep: each shape's hits in time order, shapes one after another in the body's order; true
    // when a blocking hit was found. Overlap: every shape's overlaps at the pose, appended; true
    // when one blocks. OwnChannel: on the component's object channel, true when any was found.
    // All false for a null component or one without a body.
    bool ComponentSweepMulti(TArray<FHitResult>& OutHits, UPrimitiveComponent* Component, const FVector& Start, const FVector& End,
                             const FQuat& Rotation, const FTraceQueryParams& Params) const;
    bool ComponentOverlapMulti(TArray<FOverlapResult>& OutOverlaps, const UPrimitiveComponent* Component, const FVector& Position,
                               const FQuat& Rotation, ECollisionChannel Channel, const FTraceQueryParams& Params,
                               const FTraceObjectParams& ObjectParams) const;
    bool ComponentOverlapMultiOwnChannel(TArray<FOverlapResult>& OutOverlaps, const UPrimitiveComponent* Component, const FVector& Position,
                                         const FQuat& Rotation, const FTraceQueryParams& Params, const FTraceObjectParams& ObjectParams) const;

    // Package name -> type for worlds loaded from that package (play-in-editor duplication and
    // seamless travel fill it); a loaded world whose package is not here is Unassigned.
    static TMap<FName, EWorldType::Type> WorldTypeByPackageName;

    EWorldType::Type WorldType = EWorldType::None;
    ENetMode NetMode = NM_Standalone;
    // Rendering feature level of the world's scene (ERHIFeatureLevel).
    int32 FeatureLevel = 0;
    // The level that always exists; its first actor is the world settings actor.
    ULevel* PersistentLevel = nullptr;
    // The persistent level first, then the streamed levels.
    TArray<ULevel*> Levels;
    // The level that receives newly spawned actors.
    ULevel* CurrentLevel = nullptr;
    // Kept alive with the world.
    TArray<UObject*> ExtraReferencedObjects;
    // The game instance that plays this world, if any.
    UGameInstance* OwningGameInstance = nullptr;
    // The game mode on the authority (server or standalone); null on clients.
    AGameMode* AuthorityGameMode = nullptr;
    // The replicated game state of this world (on clients too); set by the game state itself.
    AGameState* GameState = nullptr;
    // The address the world was opened with.
    FURL URL;
    // Actors spawned into the world's levels that take part in networking; not owned.
    TArray<AActor*> NetActorList;
    FOnActorSpawned ActorSpawnedEvent;
    // The world's physics (owned); null without physics scene or while physics is off.
    FPhysScene* PhysicsScene = nullptr;
    // The world's render scene (not owned: the renderer that made it releases it); null when
    // nothing renders this world, and then components create no render state.
    FSceneInterface* Scene = nullptr;
    // ---- Physics steps of the frame (Physics/WorldPhysicsTick.cpp) ----
    // Before the frame's tick groups: (un)registers the four physics tick functions with the
    // persistent level by bShouldSimulatePhysics, releases the physics objects given up last
    // frame, and hands the physics scene gravity, DeltaSeconds and the largest step allowed.
    void PreparePhysicsFrame(float DeltaSeconds);
    // Takes the physics tick functions out of their tick list (world teardown).
    void UnregisterPhysicsTickFunctions();
    FStartPhysicsTickFunction StartPhysicsTickFunction;
    FEndPhysicsTickFunction EndPhysicsTickFunction;
    FStartClothSimulationFunction StartClothTickFunction;
    FEndClothSimulationFunction EndClothTickFunction;
    // The network drivers of the world's game and of a replay; null while there are none.
    UNetDriver* NetDriver = nullptr;
    UNetDriver* DemoNetDriver = nullptr;
    // Levels a map change is preparing.
    TArray<FName> PreparingLevelNames;
    // A server travel waiting for its countdown (seconds), and its ETravelType.
    FString ServerTravelURL;
    uint8 ServerTravelType = 0;
    float ServerTravelCountdown = 0.0f;
    // The world's own tick functions (owned: freed by FinishDestroy).
    FTickTaskLevel* TickTaskLevel = nullptr;
    // The world's own timers (owned; null for the class default object).
    FTimerManager* TimerManager = nullptr;
    FLatentActionManager* LatentActionManager = nullptr;
    // Debug shapes drawn into the world, waiting for a renderer (owned; ScriptLibraries/DebugDrawing.h).
    FWorldDebugBatches* DebugBatches = nullptr;

    // World clocks in seconds.
    float TimeSeconds = 0.0f;
    float RealTimeSeconds = 0.0f;
    float AudioTimeSeconds = 0.0f;
    float DeltaTimeSeconds = 0.0f;

    // ---- Level streaming (World/WorldStreaming.cpp) ----
    // How a flush of level streaming completes it.
    enum EFlushLevelStreamingType : int32 { NoFlush = 0, FullFlush = 1, VisibilityFlush = 2 };
    // Steps AddToWorld toward making Level visible in this world; each call does as much as the
    // engine's per-frame budget allows once the match has started (all at once before that and
    // outside game worlds). Call again each frame until Level->bIsVisible. Does nothing while
    // another level is becoming visible.
    void AddToWorld(ULevel* Level, const FTransform& LevelTransform);
    // Hides a visible level: its actors end play, its components unregister and, in game worlds,
    // it leaves Levels. Waits (does nothing) while any level is becoming visible.
    void RemoveFromWorld(ULevel* Level);
    // Appends Level to Levels once and raises LevelsChangedEvent; false for null.
    bool AddLevelToList(ULevel* Level);
    // Loads, shows, hides and releases the levels of StreamingLevels as their wishes say; drops
    // records whose removal was requested once they hold nothing. Nothing while frozen.
    void UpdateLevelStreaming();
    // One record's step of UpdateLevelStreaming.
    void UpdateStreamingLevel(ULevelStreaming* StreamingLevel);
    // Completes level streaming now (loading blocks, association runs unbudgeted), skipping
    // ExcludeFromFirstFlush's package in the first loading flush.
    void FlushLevelStreaming(EFlushLevelStreamingType FlushType = FullFlush, FName ExcludeFromFirstFlush = FName());
    // Steps physics six times 0.1 s so streamed bodies come to rest; once per world.
    void SettlePhysics();
    // Whether every always-loaded record has its level loaded and visible.
    bool AreAlwaysLoadedLevelsLoaded() const;
    bool IsVisibilityRequestPending() const { return CurrentLevelPendingVisibility != nullptr; }
    bool ContainsLevel(const ULevel* Level) const { return Levels.Contains(const_cast<ULevel*>(Level)); }
    // Queues Level's package to be dropped at the next garbage collection (not in commandlets).
    static void RequestLevelUnload(ULevel* Level);
    // Takes Level off the unload queue again (it was adopted once more).
    static void ForgetPendingLevelUnload(ULevel* Level);
    // Levels whose packages the next garbage collection drops (weak), and the packages the last
    // collection dropped.
    static TArray<FWeakObjectPtr> LevelsPendingUnload;
    static TArray<FName> PackagesAwaitingUnload;
    // A level finished becoming visible in a world, or left it.
    static TMulticastDelegate<void(ULevel*, UWorld*)> LevelAddedToWorld;
    static TMulticastDelegate<void(ULevel*, UWorld*)> LevelRemovedFromWorld;
    // Levels gained or lost a level.
    TMulticastDelegate<void()> LevelsChangedEvent;
    // The world's sub-levels, in update order; entries may be null.
    TArray<ULevelStreaming*> StreamingLevels;
    // Put before the short names of instanced streaming levels (play in editor).
    FString StreamingLevelsPrefix;
    // The one level AddToWorld is associating; null when none.
    ULevel* CurrentLevelPendingVisibility = nullptr;
    EFlushLevelStreamingType StreamingFlushMode = NoFlush;
    // Volumes: 0 every tick, N > 0 skip the next N evaluations, -1 never.
    int32 VolumeStreamingSkipFrames = 0;
    // Build tasks components started while registering that have not finished (atomic).
    volatile int32 PendingPreRegisterTasks = 0;
    bool bLevelStreamingFrozen = false;
    bool bForceUnloadAllStreamingLevels = false;
    bool bForceAllStreamingLevelsVisible = false;
    bool bPhysicsSettled = false;

    // ---- Physics volumes (Actors/PhysicsVolume.cpp) ----
    // The volume of components outside every other volume, spawned into the current level on
    // first use; null without a current level.
    APhysicsVolume* GetDefaultPhysicsVolume();
    // Physics volumes besides the default one.
    int32 GetNonDefaultPhysicsVolumeCount() const;
    // Every physics volume initialised in the world (the default one included); stale entries
    // resolve to null.
    TArray<FWeakObjectPtr> PhysicsVolumes;
    FWeakObjectPtr DefaultPhysicsVolume;

    // ---- Audio volumes (Actors/Volume.cpp) ----
    // Head of the registered audio volumes, highest priority first, linked through their
    // NextLowerPriorityVolume.
    FWeakObjectPtr HighestPriorityAudioVolume;

    // ---- Post-process contributors (World/PostProcessContributors.cpp) ----
    // Everything registered that contributes post-process settings, in ascending priority; not
    // owned (each contributor leaves the list when it is unregistered).
    TArray<IInterface_PostProcessVolume*> PostProcessVolumes;
    // Inserts Contributor after every entry of lower or equal priority (equal priorities keep
    // their registration order); nothing when the walk meets it already listed.
    static void AddPostProcessContributor(IInterface_PostProcessVolume* Contributor, TArray<IInterface_PostProcessVolume*>& List);
    // Removes the first occurrence; the others keep their order.
    static void RemovePostProcessContributor(IInterface_PostProcessVolume* Contributor, TArray<IInterface_PostProcessVolume*>& List);

    // ---- World state ----
    // The map is the game's default map.
    bool bIsDefaultLevel = false;
    bool bActorsInitialized = false;
    // Set by the world settings' begin-play notification.
    bool bBegunPlay = false;
    bool bMatchStarted = false;
    // Set only while the levels route actor initialisation.
    bool bStartup = false;
    bool bAllowAudioPlayback = false;
    bool bHitProxies = false;
    bool bShouldSimulatePhysics = false;
    // Set by the map load that made this the context's world.
    bool bWorldWasLoadedThisTick = false;
    // Non-zero while a construction script runs; spawning is refused then unless allowed.
    uint8 bRunningConstructionScript = 0;
    // Set while the world is being torn down; spawning is refused then.
    bool bTearingDown = false;

    // ---- Streaming volumes, world composition, cameras and map changes (World/LevelStreamingVolume.cpp,
    //      World/WorldComposition*.cpp, World/WorldOperations.cpp) ----
    // Rewrites the wishes of the streaming levels volumes govern from where the player controllers
    // that use streaming volumes look from (or OverrideViewLocation); every change is told to
    // every player controller. Honours VolumeStreamingSkipFrames.
    void UpdateStreamingFromVolumes(const FVector* OverrideViewLocation = nullptr);
    // Adds Camera once; the player index is not kept (the camera answers it itself).
    void RegisterAutoActivateCamera(AActor* Camera, int32 PlayerIndex);
    // Whether the world's context prepares a map change; prepares one (false, with the context's
    // failure text, while another is prepared); forgets it; asks the engine to commit it.
    bool IsPreparingMapChange();
    bool PrepareMapChange(const TArray<FName>& LevelNames);
    void CancelPendingMapChange();
    void CommitMapChange();
    bool IsPlayInEditor() const { return WorldType == EWorldType::PIE; }
    // Level's script actor; CurrentLevel's for null.
    AActor* GetLevelScriptActor(ULevel* Level = nullptr) const;
    // Appends CurrentLevel's matinee actors in actor order (OutActors is not emptied).
    void GetMatineeActors(TArray<AActor*>& OutActors) const;
    // The renderer's count of visible primitives whose static lighting is not built.
    void SetUnbuiltLightingCount(int32 Count);
    // Cameras that activate themselves for a local player, in registration order (weak).
    TArray<FWeakObjectPtr> AutoCameraActorList;
    // The tile map of a world built as a world composition (owned as a sub-object); null otherwise.
    class UWorldComposition* WorldComposition = nullptr;
    // Where the world's origin lies in the absolute space of a world composition, and where a
    // shift was asked to move it.
    FIntVector OriginLocation;
    FIntVector RequestedOriginLocation;
    int32 UnbuiltLightingObjectCount = 0;
    double LastUnbuiltLightingTime = 0.0;

private:
    // Systems that come with their own subsystems: each call is where that system is made or
    // released for this world, and does nothing until the subsystem exists.
    void MakePhysicsScene();
    void DestroyPhysicsScene();
    void AllocateScene(const FWorldInitOptions& Options);
    void ReleaseScene();
    void CreateNavigationSystem();
    void CleanupNavigationSystem(bool bFinalDestruction);
    void NotifyNavigationActorsInitialized();
    void CreateAISystemIfNeeded();
    void CreateParameterCollectionInstances();
    void CreateLineBatchers();
    void UnregisterLineBatchers();

    // Where the world's context fully loads the packages configured for a game mode class
    // (before it is resolved, after it, and for every game mode); comes with the engine's
    // package lists.
    void LoadPackagesForGameMode(const FString& ClassName, bool bAfterClassResolved);

    // The tick's last step: a requested full purge, an incremental purge of 2 ms, or a collection
    // once the engine's interval has passed since the last one.
    void ConditionalCollectGarbage(float DeltaSeconds);

    // Makes the persistent level's first actor a world settings actor.
    void RepairWorldSettings();

    bool bIsWorldInitialized = false;
    uint32 AudioDeviceHandle = uint32(-1);
};

// The current world of the process: what objects that cannot name their world fall back to.
extern UWorld* GWorld;
// The current play-in-editor instance, -1 outside play in editor.
extern int32 GPlayInEditorID;
