// UEngine: the engine object, the one instance GEngine that owns the run's time, its world
// contexts (one per world it manages), its deferred console commands and its garbage collection
// cadence. The concrete class comes from the ini ("/Script/Engine.Engine" GameEngine), normally
// UGameEngine. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "Delegates/MulticastDelegate.h"
#include "Engine/EngineStats.h"
#include "Engine/WorldContext.h"
#include "Math/Color.h"
#include "Math/FloatRange.h"
#include "Misc/Exec.h"
#include "UObject/NativeClassMacros.h"
#include "UObject/Object.h"
#include "Registrations/EngineEnums.h"

class IEngineLoop;
class FViewport;
class UWorld;
class UFont;
class UPhysicalMaterial;
class ULocalPlayer;
class FOutputDevice;
class FReferenceCollector;
class UClass;
class UNetDriver;
class UPendingNetGame;
struct FURL;
enum ENetMode : uint8;

// The screen transition the game engine shows (one byte).
enum ETransitionType : uint8 {
    TT_None = 0,
    TT_Paused = 1,
    TT_Loading = 2,
    TT_Saving = 3,
    TT_Connecting = 4,
    TT_Precaching = 5,
    TT_WaitingToConnect = 6,
};

// How a client corrects a replicated rigid body towards the server's state: past the thresholds
// it moves by the interpolation fractions, or fixes the whole error over 1/RecipFixTime seconds.
struct FRigidBodyErrorCorrection {
    float LinearDeltaThresholdSq = 5.0f;
    float LinearInterpAlpha = 0.2f;
    float LinearRecipFixTime = 1.0f;
    float AngularDeltaThreshold = 0.6283185f;  // pi / 5
    float AngularInterpAlpha = 0.1f;
    float AngularRecipFixTime = 1.0f;
    float BodySpeedThresholdSq = 0.2f;
};
DECLARE_SCRIPT_STRUCT(FRigidBodyErrorCorrection)

// What UEngine::Browse answers.
namespace EBrowseResult {
enum Type : uint8 {
    Success = 0,
    Failure = 1,
    // A connection to a server is under way; the travel tick finishes it.
    Pending = 2,
};
} // namespace EBrowseResult

// (world, failure, error text)
using FOnTravelFailure = TMulticastDelegate<void(UWorld*, ETravelFailure::Type, const FString&)>;
// (world, network driver, failure, error text)
using FOnNetworkFailure = TMulticastDelegate<void(UWorld*, UNetDriver*, ENetworkFailure::Type, const FString&)>;
// (world)
using FOnWorldChanged = TMulticastDelegate<void(UWorld*)>;

class UEngine : public UObject, public FExec {
    DECLARE_OBJECT_CLASS(UEngine, UObject)
public:
    // Deletes the world contexts (their worlds are objects and go their own way).
    ~UEngine() override;
    // The engine leaves the root set; GEngine is cleared when it was this object.
    void FinishDestroy() override;
    // The garbage collector's native reference function of the engine classes: the objects of
    // every world context.
    static void ReportReferencedObjects(UObject* Engine, FReferenceCollector& Collector);

    // ---- Start-up and frame (called by the engine loop) ----
    // Reads the switches "nosound", "noailogging" and "enableailogging".
    virtual void ParseCommandline();
    // Loads the configured settings and keeps the loop.
    virtual void Init(IEngineLoop* InEngineLoop);
    // One frame of the engine: DeltaSeconds of game time; bIdleMode while the game is in the
    // background and should do as little as it can. The engine object itself cannot tick: the
    // game engine does (calling this version is fatal).
    virtual void Tick(float DeltaSeconds, bool bIdleMode);
    // ---- Engine services (Engine/EngineInit.cpp) ----
    // Keeps the screen saver off while at least one disable request is outstanding, through a
    // thread that nudges the system every 50 seconds. Never made when the environment sets
    // "VT-DisallowScreenSaverInhibitor" to a true word or the platform has no threads; an enable
    // without an outstanding disable does nothing.
    void EnableScreenSaver(bool bEnable);
    // Disable requests outstanding; the inhibitor thread runs while it is above 0.
    int32 ScreenSaverInhibitorSemaphore = 0;
    bool HasScreenSaverInhibitor() const { return ScreenSaverInhibitor != nullptr; }
    // Starts the audio back end named by [Audio] AudioDeviceModuleName; true when an audio
    // device manager exists afterwards. A missing module or a device that does not start leaves
    // the engine silent, without a message.
    virtual bool StartAudioDevices();
    virtual void StopAudioDevices();
    // Made by StartAudioDevices; owned by the engine; null while there is no audio.
    class FAudioDeviceRegistry* GetAudioDeviceManager() const { return AudioDeviceManager; }
    // At process shutdown: the scalability sink, the analytics, the screen-saver inhibitor and the
    // audio devices go, in that order.
    virtual void ReleaseEngineServices();
    // ---- Hardware survey (Engine/HardwareSurvey.cpp) ----
    // Marks a survey pending when enabled and due (called once at the end of start-up).
    void StartHardwareSurvey();
    // While pending, asks the platform for its record without waiting and reports it once ready.
    void PollHardwareSurvey();
    // False without analytics; else due when the stored date is missing, malformed or more than
    // 30 days old.
    virtual bool IsHardwareSurveyDue();
    // Stores today's date and sends the three survey events; nothing without analytics.
    virtual void ReportHardwareSurvey(const struct FHardwareSurveyRecord& Record);

    // The exit hook of the engine loop, before the modules unload: the game engine ends play
    // in every world here.
    virtual void ShutdownWorlds() {}
    // Whether the game engine has finished its start-up.
    virtual bool IsEngineInitialized() const { return bEngineInitialized; }

    // ---- Frame time (once per frame, before the engine ticks) ----
    // Advances FApp's clock for the frame: fixed steps with "UseFixedTimeStep" (or
    // bUseFixedFrameRate), else real time, waiting when the frame came sooner than the maximum
    // tick rate allows; a standalone game's delta is then limited to UGameEngine::MaxDeltaTime.
    // A negative delta (a broken platform clock) is fatal.
    void UpdateTimeAndFrameRate();
    // The frame-rate cap in frames per second, 0 for none: the smoothed rate within
    // SmoothedFrameRateRange, replaced by "t.MaxFPS" when that is above 0; "t.UnsteadyFPS"
    // replaces both with a random walk in [8, 32] and "CauseHitches" stalls 0.2 s every second.
    virtual float ComputeMaxTickRate(float DeltaTime, bool bAllowFrameRateSmoothing);
    // The running average of frame times used by frame-rate smoothing.
    virtual void UpdateFrameTimeAverage(float DeltaTime, bool bAllowFrameRateSmoothing);
    virtual void ResetFrameTimeAverage() { AverageFrameTime = 0.01f; }

    // How a frame waits out a maximum tick rate (frames per second, 0 for none) after
    // MeasuredDelta seconds of work: the whole wait, and the coarse sleep taken before yielding
    // out the rest (it stops 2 ms early, and is skipped for waits of 5 ms or less).
    struct FFrameWait {
        float WaitSeconds = 0.0f;
        float SleepSeconds = 0.0f;
    };
    static FFrameWait ComputeFrameWait(float TickRateCap, float MeasuredDelta);
    // Limits FApp::DeltaTime to UGameEngine::MaxDeltaTime when every player of the first game
    // context is local (a standalone game); remote players keep the real delta, so that the
    // server's time does not fall behind theirs. Nothing for other engine classes.
    void ClampDeltaTimeOfStandaloneGame();

    // ---- World contexts ----
    // A new context of WorldType named "Context_<NextWorldContextHandle>"; the handle counter
    // only grows, so names are never reused. The engine owns the record.
    FWorldContext& AddWorldContext(uint8 WorldType);
    // The context of World, or null; never creates one.
    FWorldContext* FindWorldContext(const UWorld* World);
    // The first context whose world, game viewport or name is the argument. A lookup that finds
    // nothing adds a context of type none to GEngine and answers that, so callers always get a
    // record.
    FWorldContext& GetWorldContextFromWorld(const UWorld* World);
    FWorldContext& GetWorldContextFromGameViewport(const UGameViewportClient* Viewport);
    FWorldContext& GetWorldContextFromHandle(FName ContextName);
    const TArray<FWorldContext*>& GetWorldContexts() const { return WorldContexts; }
    // Broadcast WorldAddedEvent / WorldDestroyedEvent.
    virtual void NotifyWorldAdded(UWorld* World);
    virtual void NotifyWorldDestroyed(UWorld* World);
    // Per-world state kept in the world's context.
    void SetCommitMapChange(UWorld* World, bool bCommit);
    void AddPendingLevelStreamingStatus(UWorld* World, FName PackageName, bool bShouldBeLoaded, bool bShouldBeVisible, int32 LODIndex);
    // Records a travel of World's client to NextURL, carried out by the context's next travel
    // tick; a later call before that replaces it. The context's last URL loses "Listen" (and
    // the saved "DefaultPlayer" option with it), so the next map does not host a game.
    void SetClientTravel(UWorld* World, const TCHAR* NextURL, ETravelType TravelType);
    // Every game instance drops the players whose viewport client lost its viewport, and every
    // context whose viewport client lost it forgets that client (GameViewport too when it is the
    // same), so a closed window ends its client's part of the game.
    void DiscardClosedGameViewports();
    // Fatal when a world other than a secondary scene's or an inactive one outlives its context.
    virtual void CheckWorldsCleanedUp();

    // ---- Travel (Engine/EngineTravel.cpp, Engine/EngineMapLoading.cpp) ----
    // Sends the context to URL. A map text ending in ".vortan" names a link file (inside the
    // engine's folders) whose [Link] Server is the real address; "failed" or "closed" loads the
    // default map (fatal when even that fails); "restart" repeats the last URL; a local map is
    // loaded at once (Success or Failure); a server address starts a pending net game
    // (Pending), Failure when no network driver can be made. Error is emptied first and says
    // why on Failure (empty for an unknown protocol).
    virtual EBrowseResult::Type Browse(FWorldContext& WorldContext, FURL URL, FString& Error);
    // Replaces the context's world by the world of the map package URL names: the old world is
    // torn down and collected first, then the new one is installed, initialised, given its game
    // mode, its actors initialised, its players spawned and play begun. False, with Error
    // "Failed to load package '<map>'", when the package cannot be loaded; the context then has
    // no world. MapLoadStarting and MapLoadFinished always come in pairs. Fatal: an uncooked map
    // while GUseSeekFreeLoading, or a local player that cannot be spawned.
    virtual bool LoadMap(FWorldContext& WorldContext, FURL URL, UPendingNetGame* Pending, FString& Error);
    // Once per frame per context: server travel (after its countdown), else client travel, else
    // the pending net game; failures are broadcast through OnTravelFailure / OnNetworkFailure.
    void TickWorldTravel(FWorldContext& WorldContext, float DeltaSeconds);
    // Browses to the default map with the local map options; fatal when that fails.
    void ReturnToDefaultMap(FWorldContext& WorldContext);
    // Whether the map exists locally; a short name (no "/") is searched in the mounted content
    // and replaced by its long name.
    bool ResolveMapName(FString& MapName);
    // The pending net game's drivers move to the context's new world.
    virtual void AdoptPendingNetDrivers(FWorldContext& WorldContext);
    // Every entry of FullyLoadType whose Tag equals Tag (any Tag when empty) lets its objects go.
    void ReleaseFullyLoadedPackages(FWorldContext& WorldContext, EFullyLoadPackageType FullyLoadType, const FString& Tag);
    // Loads and roots the packages of the matching entries of the world's context (Tag
    // "___TAILONLY___": only the last entry).
    void LoadAndRootPackages(UWorld* World, EFullyLoadPackageType FullyLoadType, const FString& Tag);
    // ---- Map changes (Engine/EngineMapChange.cpp) ----
    // Starts loading LevelNames (the first becomes the new persistent level) in the background.
    // False, with MapChangeFailure "Current map change still in progress", while one is prepared.
    bool PrepareMapChange(FWorldContext& WorldContext, const TArray<FName>& LevelNames);
    // Commits a change the context asked for (bCommitMapChange), waiting for the loads first.
    void CommitMapChangeIfRequested(FWorldContext& WorldContext);
    // Makes the prepared levels the world's: the world's streaming levels are dropped, the first
    // level joins as a persistent streaming level with the new map's own streaming levels, and
    // every prepared level is loaded and shown. False, with MapChangeFailure saying why, when none
    // is prepared, not every level has arrived, or the first level's load failed (the current
    // levels then stay).
    bool CommitMapChange(FWorldContext& WorldContext);
    // Forgets the map change the context was preparing.
    void AbandonPendingMapChange(FWorldContext& WorldContext);
    bool HasMapChangeInPreparation(const FWorldContext& WorldContext) const { return WorldContext.MapChangeLevelNames.Num() > 0; }
    // bCommitMapChange of World's context; false when no context holds World.
    bool IsMapChangeCommitRequested(const UWorld* World);
    // Once per frame per world: updates its level streaming and, while a level is becoming
    // visible or packages are loading, completes it at once, bracketed by the streaming-pause
    // handlers (the begin handler only with a game viewport).
    void FinishPendingLevelStreaming(UWorld* World);
    // Set by start-up movies and rendering pauses to cover a blocking streaming flush; optional.
    TDelegate<void(FViewport*)> BeginStreamingPauseHandler;
    TDelegate<void()> EndStreamingPauseHandler;
    // Spawns the actors of ServerActors then RuntimeServerActors ("Class Key=Value ...") in a
    // server's world, setting their configurable properties.
    virtual void SpawnConfiguredServerActors(UWorld* World);
    // With separately cooked game-mode content: loads the game mode's content package
    // asynchronously; once loaded, slot 2 of the context's ObjectReferencers holds it.
    void RequestGameModeContent(FWorldContext& WorldContext, const FURL& URL);
    // "<game mode class name>_SF" for the game mode URL plays ("Game=", aliases resolved).
    static FString GameModeContentPackageName(const FURL& URL);
    // Redraws the viewports (bPresent: shows the frame); nothing in the base engine.
    virtual void DrawViewports(bool bPresent = true) {}
    virtual void RedrawViewportsForLoad() { DrawViewports(true); }

    // ---- Failures and disconnects (Engine/EngineNetFailures.cpp) ----
    // The engine's own handlers of OnNetworkFailure and OnTravelFailure, bound by Init.
    virtual void ReactToNetworkFailure(UWorld* World, UNetDriver* NetDriver, ENetworkFailure::Type Failure, const FString& Error);
    virtual void ReactToTravelFailure(UWorld* World, ETravelFailure::Type Failure, const FString& Error);
    // Closes the pending net game's connection and driver and forgets it.
    virtual void AbandonPendingNetGame(FWorldContext& WorldContext);
    virtual void AbandonAllPendingNetGames();
    // AbandonPendingNetGame for every context whose pending net game uses NetDriver.
    virtual void AbandonPendingNetGameOfDriver(UNetDriver* NetDriver);
    // Abandons World's context's pending net game and keeps Pending (may be null) in its place.
    virtual void ReplacePendingNetGame(UWorld* World, UPendingNetGame* Pending);
    // Destroys the context that holds World (keeping the order of the others).
    virtual void RemoveWorldContext(UWorld* World);
    virtual void NotifyGameInstanceOfNetworkFailure(UWorld* World, UNetDriver* NetDriver, ENetworkFailure::Type Failure);
    virtual void NotifyGameInstanceOfTravelFailure(UWorld* World, ETravelFailure::Type Failure);
    // Aborts World's match and lets its first local player handle the disconnect.
    void CallHandleDisconnectForFailure(UWorld* World, UNetDriver* NetDriver);
    // Sends World's context back to the default map ("?closed" client travel), or destroys the
    // driver when no context holds World.
    void HandleDisconnect(UWorld* World, UNetDriver* NetDriver);
    // Destroys World's game and demo drivers and every active driver that serves World.
    void CloseWorldNetDrivers(UWorld* World);
    void DestroyNamedNetDriver(UWorld* World, FName NetDriverName);
    // The active driver of World's context with that name, or null.
    UNetDriver* FindNamedNetDriver(const UWorld* World, FName NetDriverName);

    // ---- Players and network role ----
    // The local players of the world's (or viewport's) context's game instance; an empty list
    // when the context has none. The list belongs to the game instance.
    const TArray<ULocalPlayer*>& GetLocalPlayers(const UWorld* World);
    const TArray<ULocalPlayer*>& GetLocalPlayers(const UGameViewportClient* Viewport);
    int32 GetLocalPlayerCount(const UWorld* World) { return GetLocalPlayers(World).Num(); }
    int32 GetLocalPlayerCount(const UGameViewportClient* Viewport) { return GetLocalPlayers(Viewport).Num(); }
    // Null when Index is outside the list.
    ULocalPlayer* GetLocalPlayerAt(const UWorld* World, int32 Index);
    ULocalPlayer* GetFirstLocalPlayer(const UWorld* World);
    // With a world: whether its game has more than one local player; without: whether any
    // context's game instance has.
    bool HasSeveralLocalPlayers(const UWorld* World);
    // Decided by the first game context with a world (in play in editor, the context of the
    // current instance); false when there is none.
    bool IsClientGame();
    bool IsDedicatedServerGame();
    // Standalone when World is null.
    static ENetMode GetNetMode(const UWorld* World);
    // Null for no object. Checked: objects whose class cannot name a world give GWorld.
    UWorld* GetWorldFromContextObject(const UObject* Object, bool bChecked = true) const;

    // ---- Fonts (resolved at start-up) ----
    static UFont* GetTinyFont();
    static UFont* GetSmallFont();
    static UFont* GetMediumFont();
    static UFont* GetLargeFont();
    static UFont* GetSubtitleFont();
    // ---- Default objects (Engine/EngineDefaultObjects.cpp) ----
    // Turns the configured paths of [/Script/Engine.Engine] (the "...Name" keys) into the objects
    // and classes the rest of the engine reads from here, once, during Init. A path that names
    // nothing leaves its property null and is logged as an error naming the key and the path;
    // start-up goes on.
    virtual void ResolveDefaultObjects();
    FString DefaultPhysMaterialName;
    UPhysicalMaterial* DefaultPhysMaterial = nullptr;
    FString TinyFontName, SmallFontName, MediumFontName, LargeFontName, SubtitleFontName;
    FString ConsoleClassName, GameViewportClientClassName, LocalPlayerClassName, WorldSettingsClassName,
        NavigationSystemClassName, AvoidanceManagerClassName, PhysicsCollisionHandlerClassName,
        GameUserSettingsClassName, LevelScriptActorClassName;
    UClass* ConsoleClass = nullptr;
    UClass* WorldSettingsClass = nullptr;
    UClass* NavigationSystemClass = nullptr;
    UClass* AvoidanceManagerClass = nullptr;
    UClass* PhysicsCollisionHandlerClass = nullptr;
    UClass* GameUserSettingsClass = nullptr;
    UClass* LevelScriptActorClass = nullptr;

    // Runs the commands DeferredCommands holds now, in order, through Exec (replies to the log),
    // then removes exactly those; commands deferred meanwhile wait for the next frame.
    void TickDeferredCommands();

    // ---- Console commands (Engine/EngineCommands.cpp, Engine/MapCommands.cpp) ----
    // Offers the line to the object system, the allocator, then the engine's own words (FLUSHLOG,
    // GAMEVER, STAT, CRACKURL, DEFER, OPEN, STREAMMAP, SERVERTRAVEL, SAY, DISCONNECT, RECONNECT,
    // TRAVEL, CE, GAMMA, SCALABILITY), the console variables and commands, DUMPTICKS and
    // CANCELASYNCLOAD. The first that recognises the line decides the answer: an engine word that
    // answers false is not offered further. True when handled.
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override;
    // The map commands; each gets the text after its word. OPEN and TRAVEL record a client travel
    // (a missing local map is reported, nothing recorded); STREAMMAP prepares and commits a map
    // change at once; SERVERTRAVEL is handled only on a server, SAY only on a dedicated server.
    virtual bool ExecOpen(const TCHAR* Cmd, FOutputDevice& Ar, UWorld* InWorld);
    virtual bool ExecTravel(const TCHAR* Cmd, FOutputDevice& Ar, UWorld* InWorld);
    virtual bool ExecStreamMap(const TCHAR* Cmd, FOutputDevice& Ar, UWorld* InWorld);
    virtual bool ExecServerTravel(const TCHAR* Cmd, FOutputDevice& Ar, UWorld* InWorld);
    virtual bool ExecSay(const TCHAR* Cmd, FOutputDevice& Ar, UWorld* InWorld);
    virtual bool ExecDisconnect(const TCHAR* Cmd, FOutputDevice& Ar, UWorld* InWorld);
    virtual bool ExecReconnect(const TCHAR* Cmd, FOutputDevice& Ar, UWorld* InWorld);
    // Prints the parts of the URL in Cmd, one per line, or "BAD URL". Always handled.
    bool ExecCrackURL(const TCHAR* Cmd, FOutputDevice& Ar);
    // The line "GameVersion Branch: ..., Configuration: ..., Version: ..., CommandLine: ...".
    static FString GameVersionLine();
    // Display gamma of every viewport ("GAMMA", clamped to [0.5, 5]).
    float DisplayGamma = 2.2f;
    // Movie capture was asked for at start-up; only then are STARTMOVIECAPTURE and
    // STOPMOVIECAPTURE recognised.
    bool bStartWithMatineeCapture = false;

    // ---- Engine statistics (Engine/EngineStats.cpp) ----
    // Fills EngineStatTable (called by Init).
    void InitializeEngineStats();
    // "STAT <name> ...": the engine stat whose command name starts Cmd flips its shown state on
    // ViewportClient (when given) and runs its toggle. False when no engine stat matches, or the
    // toggle (or the missing client) says so.
    bool HandleEngineStatCommand(UWorld* World, UGameViewportClient* ViewportClient, const TCHAR* Cmd);
    // Whether Name is the command name of an engine stat (ignoring case).
    bool IsEngineStat(const FString& Name) const;
    // Makes ViewportClient the stat viewport client and runs "STAT <Name>" (replies to the log).
    void ExecEngineStat(UWorld* World, UGameViewportClient* ViewportClient, const TCHAR* Name);
    // Executes the stat when ViewportClient's shown state of it differs from bShow.
    void SetEngineStat(UWorld* World, UGameViewportClient* ViewportClient, const TCHAR* Name, bool bShow);
    // SetEngineStat for each name: in order when showing, in reverse when hiding.
    void SetEngineStats(UWorld* World, UGameViewportClient* ViewportClient, const TArray<FString>& Names, bool bShow);
    // The viewport client every STAT command runs for (null when there is none): the game
    // viewport at the first console line, replaced only by ExecEngineStat.
    static UGameViewportClient* GetStatViewportClient();
    static void SetStatViewportClient(UGameViewportClient* ViewportClient);
    // The stats' toggles (EngineStatTable); each answers the STAT command.
    bool ToggleStatNamedEvents(UWorld* World, UGameViewportClient* ViewportClient, const TCHAR* Stream);
    bool ToggleStatFPS(UWorld* World, UGameViewportClient* ViewportClient, const TCHAR* Stream);
    bool ToggleStatUnit(UWorld* World, UGameViewportClient* ViewportClient, const TCHAR* Stream);
    bool ToggleStatDetailed(UWorld* World, UGameViewportClient* ViewportClient, const TCHAR* Stream);
    bool ToggleStatHitches(UWorld* World, UGameViewportClient* ViewportClient, const TCHAR* Stream);
    bool ToggleStatSounds(UWorld* World, UGameViewportClient* ViewportClient, const TCHAR* Stream);
    TArray<FEngineStatEntry> EngineStatTable;

    // ---- Copying properties between unrelated objects (Engine/EngineCopyProperties.cpp) ----
    struct FCopyPropertiesParams {
        // Also redirects the old class's parent's default subobject of each matched name.
        bool bReplaceDefaultSubobjectsAggressively = false;
        // Values are written as differences from the defaults; when false every value is.
        bool bCopyOnlyChangedValues = true;
        bool bReplaceClassReferences = true;
        // The property writer and reader also get port flag 0x8000000.
        bool bExtraPortFlag = false;
        // An actor keeps the RootComponent it had before the copy.
        bool bKeepRootComponent = true;
    };
    // Moves OldObject's state into NewObject, as a rule an object of another class: properties
    // by name and type, subobjects by name, instanced subobjects only the old object owns are
    // duplicated into the new one, and every reference NewObject and its subobjects held to the
    // old object, its subobjects or (as the options say) its class now points at their
    // counterparts; old subobjects without a counterpart are cleared. Game thread.
    static void CopyPropertiesForUnrelatedObjects(UObject* OldObject, UObject* NewObject, const FCopyPropertiesParams& Params);
    // With the default options.
    static void CopyPropertiesForUnrelatedObjects(UObject* OldObject, UObject* NewObject);
    // The notification that objects were replaced (old -> new, null: cleared); nothing here.
    virtual void NotifyToolsOfObjectReplacement(const TMap<UObject*, UObject*>& ReplacementMap) {}

    // ---- Garbage collection ----
    // Makes the next tick of every world collect (with a full purge when bFullPurge).
    void RequestGarbageCollection(bool bFullPurge = false);

    // Command lines to run on the next frame (console command "DEFER", engine services).
    TArray<FString> DeferredCommands;
    // Seconds of game time between two collections; 0 or less: never collect on time.
    float TimeBetweenPurgingPendingKillObjects = 60.0f;
    bool bUseFixedFrameRate = false;
    float FixedFrameRate = 30.0f;
    bool bSmoothFrameRate = true;
    // Bounds of the smoothed frame rate; an open bound does not limit it. The engine ini sets the
    // shipped range; without it nothing limits the rate.
    FFloatRange SmoothedFrameRateRange{FFloatRangeBound::Open(), FFloatRangeBound::Open()};
    float AverageFrameTime = 0.01f;
    // Cleared by "nosound" and in commandlets; audio starts only while set.
    bool bSoundAllowed = true;
    bool bDisableAILogging = false;
    bool bEnableOnScreenDebugMessages = true;
    bool bEnableOnScreenDebugMessagesDisplay = true;
    bool bHardwareSurveyEnabled = true;
    bool bHardwareSurveyPending = false;
    // Pause the HUDs while the window is not in focus.
    bool bPauseOnLossOfFocus = false;
    // Set by the game engine at the end of its start-up.
    bool bEngineInitialized = false;
    uint32 GetMainAudioDeviceHandle() const { return MainAudioDeviceHandle; }
    float NearClipPlane = 10.0f;
    int32 MaximumLoopIterationCount = 1000000;
    uint8 TransitionType = TT_None;
    // What a loading screen shows: the map being loaded and its "Game=" option.
    FString TransitionDescription;
    FString TransitionGameMode;
    bool bStartedLoadMapMovie = false;
    // Game-mode content is cooked into packages of its own, loaded with the map.
    bool bCookSeparateSharedMPGameContent = false;
    // Lines "Class Key=Value ..." of actors every server spawns into its maps.
    TArray<FString> ServerActors;
    TArray<FString> RuntimeServerActors;
    UGameViewportClient* GameViewport = nullptr;
    // The classes of the game's viewport client and local players; null: the base classes.
    UClass* GameViewportClientClass = nullptr;
    UClass* LocalPlayerClass = nullptr;
    // Milliseconds of asynchronous loading a frame allows; bAsyncLoadingUseFullTimeLimit: the
    // loader may use all of it even when a package finishes early.
    float AsyncLoadingTimeLimit = 5.0f;
    bool bAsyncLoadingUseFullTimeLimit = true;
    // Milliseconds of extra loading a world tick pumps while its settings ask for high-priority
    // loading.
    float PriorityAsyncLoadingExtraTime = 20.0f;
    bool bCanBlueprintsTickByDefault = true;
    // How strongly the editor tints selected and hovered things.
    float SelectionHighlightIntensity = 0.0f;
    float BSPSelectionHighlightIntensity = 0.0f;
    float HoverHighlightIntensity = 10.0f;
    float SelectionHighlightIntensityBillboards = 0.25f;
    // How a client pulls a replicated rigid body towards the server's state.
    FRigidBodyErrorCorrection PhysicErrorCorrection;
    // Colours of the editor's and debug views' world box, brush wires, scale boxes and volumes.
    FColor C_WorldBox{0, 0, 40};
    FColor C_BrushWire{192, 0, 0};
    FColor C_AddWire{127, 127, 255};
    FColor C_SubtractWire{255, 127, 127};
    FColor C_SemiSolidWire{127, 255, 0};
    FColor C_NonSolidWire{63, 192, 32};
    FColor C_WireBackground{0, 0, 0};
    FColor C_ScaleBoxHi{223, 149, 157};
    FColor C_VolumeCollision{149, 223, 157};
    FColor C_BSPCollision{149, 157, 223};
    FColor C_OrthoBackground{30, 30, 30};
    FColor C_Volume{255, 196, 255};
    FColor C_BrushShape{128, 255, 128};
    // Level streaming: loads wait for the world's streaming update instead of blocking; a level's
    // association with its world may take this many milliseconds a frame, registering this many
    // components per batch.
    bool bUseBackgroundLevelStreaming = true;
    float LevelStreamingActorsUpdateTimeLimit = 5.0f;
    int32 LevelStreamingComponentsRegistrationGranularity = 10;
    UFont* TinyFont = nullptr;
    UFont* SmallFont = nullptr;
    UFont* MediumFont = nullptr;
    UFont* LargeFont = nullptr;
    UFont* SubtitleFont = nullptr;
    // How named network drivers are made.
    TArray<FNetDriverDefinition> NetDriverDefinitions;
    // The number the next world context is named after.
    int32 NextWorldContextHandle = 0;
    // Handle of the main audio device (index in the low 24 bits, generation in the high 8);
    // uint32(-1) for none.
    uint32 MainAudioDeviceHandle = uint32(-1);

    // Failure notifications; the engine's own handlers are bound at start-up.
    FOnTravelFailure OnTravelFailure;
    FOnNetworkFailure OnNetworkFailure;
    FOnWorldChanged WorldAddedEvent;
    FOnWorldChanged WorldDestroyedEvent;

protected:
    IEngineLoop* EngineLoop = nullptr;

private:
    class FRunnableThread* ScreenSaverInhibitor = nullptr;
    class FScreenSaverInhibitorRunnable* ScreenSaverInhibitorRunnable = nullptr;
    class FAudioDeviceRegistry* AudioDeviceManager = nullptr;
    class IAudioDeviceModule* AudioDeviceModule = nullptr;
    // Owned, in creation order; records never move, so references to them stay valid.
    TArray<FWorldContext*> WorldContexts;
    double LastRealTime = 0.0;
    bool bTimeInitialised = false;
    bool bWasFixedStepping = false;
    // Frame-rate distortions for testing ("CauseHitches", "t.UnsteadyFPS").
    float HitchAccumulator = 0.0f;
    float LastUnsteadyRate = 20.0f;
};

// The engine object; null before the engine loop creates it.
extern UEngine* GEngine;
// Whether the command line asks for fixed time steps ("UseFixedTimeStep"); read once.
bool FixedTimeStepRequested();
// A demo build shows no on-screen messages.
extern bool GIsDemoMode;
// Whether on-screen debug messages are shown; pre-initialisation decides (default true).
extern bool GAreScreenMessagesEnabled;
// The keep flags of the collections a frame asks for: objects with any of them are kept even
// when nothing references them.
inline constexpr uint32 GARBAGE_COLLECTION_KEEPFLAGS = 0x00800804;
// Requests for named profiling events (STAT NAMEDEVENTS); never below 0.
extern int32 GCycleStatsShouldEmitNamedEvents;
// Set by a platform that runs only cooked content: a map package without PackageFlag_Cooked is
// then fatal to load.
extern bool GUseSeekFreeLoading;
// The map name the process starts with (base name, no extension): the command line's first
// token, or the default map when it gives none.
FString StartupMapNameFromCommandLine(const TCHAR* CommandLine);
