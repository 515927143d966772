/*
 * Implements the world object: it creates a world in a package, sets up its persistent level and
 * systems, picks and spawns a game mode, keeps its actor and net-actor lists, serializes itself,
 * and tears itself down. A new world goes CreateInPackage → SetUpNewWorld → InitWorldSystems →
 * RegisterWorldComponents; a world about to play goes SetGameMode → InitializeActorsForPlay →
 * BeginWorldPlay; teardown goes CleanupWorld → FinishDestroy → destructor. Much of the code relies
 * on one layout rule: slot 0 of the persistent level's actor list holds the world settings actor,
 * which GetWorldSettings reads and RepairWorldSettings restores. Lifecycle points are announced
 * through the static FWorldEvents delegates, and GWorld is cleared whenever the world it points to
 * goes away.
 */
#include "World/World.h"
#include "World/LevelStreaming.h"

#include "Actors/GameMode.h"
#include "Engine/GameInstance.h"

#include "Engine/Engine.h"
#include "Engine/PendingNetGame.h"
#include "Misc/App.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Parse.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Physics/PhysScene.h"
#include "Physics/PhysicsSettings.h"
#include "RHI.h"
#include "Serialization/Archive.h"
#include "Tick/TickTaskManager.h"
#include "Tick/TimerManager.h"
#include "Engine/LatentActionManager.h"
#include "ScriptLibraries/DebugDrawing.h"
#include "UObject/ArrayProperty.h"
#include "UObject/Linker.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/ObjectVirtualDefaults.h"
#include "UObject/Package.h"
#include "UObject/UObjectHash.h"
#include "World/Level.h"
#include "World/WorldComposition.h"
#include "World/WorldSettings.h"

// Cleared by both FinishDestroy and the destructor when it points at the world being destroyed, so
// it never outlives that world.
UWorld* GWorld = nullptr;
int32 GPlayInEditorID = -1;

// In this file, WorldCreated fires in the constructor, the init pair fires around
// InitWorldSystems, PostWorldDuplicate fires in AfterDuplicate, WorldCleanup fires in CleanupWorld
// and PreWorldFinishDestroy fires in FinishDestroy.
FWorldEvents::FWorldEvent FWorldEvents::WorldCreated;
FWorldEvents::FWorldInitEvent FWorldEvents::PreWorldInit;
FWorldEvents::FWorldInitEvent FWorldEvents::PostWorldInit;
FWorldEvents::FWorldDuplicateEvent FWorldEvents::PostWorldDuplicate;
FWorldEvents::FWorldCleanupEvent FWorldEvents::WorldCleanup;
FWorldEvents::FWorldEvent FWorldEvents::PreWorldFinishDestroy;
TMulticastDelegate<void()> FWorldEvents::MapLoadStarting;
TMulticastDelegate<void()> FWorldEvents::MapLoadFinished;
TMulticastDelegate<void(ULevel*, UWorld*)> FWorldEvents::LevelLeftWorld;

// Keyed by the outermost package's name; PostLoad and FindWorldThroughRedirector read it to
// restore WorldType, and PostLoad uses Unassigned for a package with no entry.
TMap<FName, EWorldType::Type> UWorld::WorldTypeByPackageName;

// Reflected so that garbage collection follows them; none is a tagged property of a map package:
// SerializeToArchive writes the persistent level and the extra references itself, the rest is
// rebuilt when the world is initialised.
IMPLEMENT_OBJECT_CLASS(UWorld, u"/Script/Engine", 0) {
    Builder.Property(u"PersistentLevel", &UWorld::PersistentLevel, CPF_Transient);
    Builder.Property(u"ExtraReferencedObjects", &UWorld::ExtraReferencedObjects, CPF_Transient);
    Builder.Property(u"AuthorityGameMode", &UWorld::AuthorityGameMode, CPF_Transient);
    Builder.Property(u"Levels", &UWorld::Levels, CPF_Transient);
    Builder.Property(u"CurrentLevel", &UWorld::CurrentLevel, CPF_Transient);
    Builder.Property(u"OwningGameInstance", &UWorld::OwningGameInstance, CPF_Transient);
    Builder.Property(u"NetDriver", &UWorld::NetDriver, CPF_Transient);
    Builder.Property(u"DemoNetDriver", &UWorld::DemoNetDriver, CPF_Transient);
    // Saved with the map: its sub-levels.
    Builder.Property(u"StreamingLevels", &UWorld::StreamingLevels);
    Builder.Property(u"CurrentLevelPendingVisibility", &UWorld::CurrentLevelPendingVisibility, CPF_Transient);
    Builder.Property(u"WorldComposition", &UWorld::WorldComposition, CPF_Transient);
}

namespace {

// CreateInPackage treats any InFeatureLevel of 4 or more as "not given": 4 falls back to
// GMaxRHIFeatureLevel, while 2 is kept as 2.
constexpr int32 FeatureLevelNotGiven = 4;
// Package versions below which a world carries records it no longer uses.
constexpr int32 VersionWithoutEditorCameras = 448;
// Only tested inside the branch for versions below 448, so it matters only to packages older than
// both.
constexpr int32 VersionWithoutOldReference = 409;

template <typename T>
void SerializeObjectRef(FArchive& Ar, T*& Ref) {
    UObject* Object = Ref;
    Ar << Object;
    if (Ar.IsLoading() || Ar.ModifiesReferences()) Ref = static_cast<T*>(Object);
}

template <typename T>
void SerializeObjectRefs(FArchive& Ar, TArray<T*>& Refs) {
    int32 Num = Refs.Num();
    Ar << Num;
    if (Ar.IsLoading()) {
        if (!Ar.CanLoadCount(Num, 4)) return;
        Refs.SetNum(Num);
    }
    for (int32 Index = 0; Index < Num; ++Index) SerializeObjectRef(Ar, Refs[Index]);
}

// The game mode class of that name, or null when it names none or no game mode class.
UClass* LoadGameModeClass(const FString& ClassName) {
    // An empty name returns at once instead of attempting a load; otherwise the load is limited to
    // subclasses of AGameMode.
    if (ClassName.IsEmpty()) return nullptr;
    return StaticLoadClassOfBase(AGameMode::StaticClass(), nullptr, *ClassName);
}

// The game maps settings object is not part of the engine yet; its GlobalDefaultGameMode is read
// from where that object keeps it in the engine ini.
FString GetGlobalDefaultGameMode() {
    FString ClassName;
    // With no config system the empty string comes back, and LoadGameModeClass then gives null.
    if (GConfig) GConfig->GetString(u"/Script/EngineSettings.GameMapsSettings", u"GlobalDefaultGameMode", ClassName, GEngineIni);
    return ClassName;
}

bool StartsWithIgnoringCase(const FString& Text, const FString& Prefix) {
    // The length test comes first so a short text is never compared against a longer prefix;
    // "VEDPIE_0_Arena" with prefix "vedpie" gives true.
    return Text.Len() >= Prefix.Len() && Text.Left(Prefix.Len()).Equals(Prefix, ESearchCase::IgnoreCase);
}

// The class of world settings actor a new map gets (the engine's configured class comes with the
// engine's settings).
UClass* GetWorldSettingsClass() { return AWorldSettings::StaticClass(); }

} // namespace

// ---- Construction and destruction ----

UWorld::UWorld(const FObjectInitializer& Initializer) : UObject(Initializer) {
    // A default only; CreateInPackage overwrites it with the requested level.
    FeatureLevel = GMaxRHIFeatureLevel;
    // Owned by the world and deleted in the destructor; they are made for the default object too.
    LatentActionManager = new FLatentActionManager();
    DebugBatches = new FWorldDebugBatches();
    // The default object is never played: it takes no tick list.
    if (!HasAnyFlags(RF_ClassDefaultObject)) {
        // The tick list is freed in FinishDestroy, or in the destructor if FinishDestroy did not
        // run.
        TickTaskLevel = FTickTaskManagerInterface::Get().AllocateTickList();
        TimerManager = new FTimerManager();
    }
    // Fires before WorldType, the persistent level or any system exists, so listeners see a bare
    // object.
    FWorldEvents::WorldCreated.Broadcast(this);
}

UWorld::~UWorld() {
    // FinishDestroy nulls TickTaskLevel after freeing it, so this check keeps the list from being
    // freed twice.
    if (TickTaskLevel) FTickTaskManagerInterface::Get().FreeTickList(TickTaskLevel);
    delete TimerManager;
    delete LatentActionManager;
    delete DebugBatches;
    if (GWorld == this) GWorld = nullptr;
}

UWorld* UWorld::CreateInPackage(EWorldType::Type InWorldType, bool bInformEngine, FName WorldName, UPackage* Package,
                                bool bAddToRoot, int32 InFeatureLevel) {
    if (!Package) {
        // Commandlets put the world in the transient package; otherwise a new, uniquely named
        // public package is made.
        Package = GIsRunningCommandlet
                      ? GetTransientPackageObject()
                      : static_cast<UPackage*>(StaticNewObject(UPackage::StaticClass(), nullptr,
                                                               MakeUniqueObjectName(nullptr, UPackage::StaticClass()),
                                                               RF_Public));
    }
    if (InWorldType == EWorldType::PIE) Package->SetPackageFlags(PackageFlag_PlaySession);
    // The transient package is never flagged as holding a map.
    if (Package != GetTransientPackageObject()) Package->SetPackageFlags(PackageFlag_ContainsMap);

    // An unnamed world is called NewWorld.
    UWorld* World = NewObject<UWorld>(Package, UWorld::StaticClass(), WorldName.IsNone() ? FName(u"NewWorld") : WorldName,
                                      RF_Transactional);
    World->WorldType = InWorldType;
    World->FeatureLevel = InFeatureLevel < FeatureLevelNotGiven ? InFeatureLevel : int32(GMaxRHIFeatureLevel);

    // Worlds made here trace collision but do not simulate physics, and only editor worlds get
    // navigation and AI; the other fields keep their FWorldInitOptions defaults.
    FWorldInitOptions Options;
    Options.bTraceCollision = true;
    Options.bPhysicsSimulation = false;
    Options.bNavigation = Options.bAISystem = InWorldType == EWorldType::Editor;
    World->SetUpNewWorld(Options);

    // The setup work counts as part of creation, so the package starts out clean.
    Package->SetDirtyFlag(false);
    if (bAddToRoot) World->AddToRoot();
    // The engine is told only when one exists and the caller asked for it.
    if (GEngine && bInformEngine) GEngine->NotifyWorldAdded(World);
    return World;
}

void UWorld::SetUpNewWorld(const FWorldInitOptions& Options) {
    // Undoes the transactional flag that CreateInPackage gave the world.
    if (!Options.bTransactional) ClearFlags(RF_Transactional);

    PersistentLevel = NewObject<ULevel>(this, ULevel::StaticClass(), FName(u"PersistentLevel"));
    PersistentLevel->Initialize(FURL());
    PersistentLevel->OwningWorld = this;
    if (Options.bTransactional) {
        PersistentLevel->SetFlags(RF_Transactional);
    } else {
        PersistentLevel->ClearFlags(RF_Transactional);
    }
    // Must be set before the spawn below: SpawnActor is given no level, and the settings actor has
    // to land in the empty persistent level, at index 0, where GetWorldSettings looks for it.
    CurrentLevel = PersistentLevel;

    SpawnActor(GetWorldSettingsClass(), GetWorldSettingsClass()->GetFName(), RF_Transactional);

    // Runs after the settings actor exists, because the navigation step reads it.
    InitWorldSystems(Options);
    RegisterWorldComponents(true, false);
}

void UWorld::InitWorldSystems(const FWorldInitOptions& Options) {
    // A second call returns here without broadcasting anything, so the init events fire once per
    // world.
    if (bIsWorldInitialized) return;
    FWorldEvents::PreWorldInit.Broadcast(this, Options);

    if (Options.bInitScenes) {
        if (Options.bPhysicsScene) MakePhysicsScene();
        bHitProxies = Options.bHitProxies;
        bShouldSimulatePhysics = Options.bPhysicsSimulation;
        AllocateScene(Options);
    }
    if (Options.bNavigation) {
        // This runs before RepairWorldSettings below, so it sees whatever actor is at index 0 at
        // this point; without a settings actor there, no navigation system is created.
        if (AWorldSettings* Settings = GetWorldSettings(); Settings && Settings->bEnableNavigationSystem) {
            CreateNavigationSystem();
        }
    }
    if (Options.bAISystem) CreateAISystemIfNeeded();
    CreateParameterCollectionInstances();

    if (PersistentLevel) {
        // A level loaded or made elsewhere moves under the world that plays it.
        if (PersistentLevel->GetOuter() != this) PersistentLevel->Rename(*PersistentLevel->GetFName().ToString(), this);
        // The level list is rebuilt to hold only the persistent level; any level listed before is
        // dropped from it.
        Levels.Empty();
        Levels.Add(PersistentLevel);
        PersistentLevel->OwningWorld = this;
        PersistentLevel->bIsVisible = true;
        RepairWorldSettings();
    }

    // Without a persistent level the world gets a default URL.
    URL = PersistentLevel ? PersistentLevel->URL : FURL();
    CurrentLevel = PersistentLevel;
    bAllowAudioPlayback = Options.bAllowAudio;

    const FString DefaultMap = FPaths::GetBaseFilename(FURL::GetGameDefaultMap());
    // Base file names are compared without regard to case: a default map "/Game/Maps/Entry" and a
    // map name "entry" set the flag.
    bIsDefaultLevel = FPaths::GetBaseFilename(GetMapName()).Equals(DefaultMap, ESearchCase::IgnoreCase);

    bIsWorldInitialized = true;
    FWorldEvents::PostWorldInit.Broadcast(this, Options);
}

void UWorld::RepairWorldSettings() {
    // Requires PersistentLevel to be non-null; InitWorldSystems calls this only when it is.
    TArray<AActor*>& Actors = PersistentLevel->Actors;
    UClass* SettingsClass = GetWorldSettingsClass();
    if (Actors.Num() > 0 && Actors[0] && Actors[0]->IsA(SettingsClass)) return;

    // The new settings actor is spawned at the end of the list and swapped to the front; a
    // wrong first actor is destroyed rather than failing the load. Copying the old actor's
    // properties over comes with the engine's unrelated-object copy.
    AActor* Old = Actors.Num() > 0 ? Actors[0] : nullptr;
    if (Old) Old->Rename(nullptr, PersistentLevel);
    ULevel* SavedCurrent = CurrentLevel;
    // SpawnActor is given no level here either, so CurrentLevel is pointed at the persistent level
    // for the spawn and then restored.
    CurrentLevel = PersistentLevel;
    AActor* Settings = SpawnActor(SettingsClass, SettingsClass->GetFName(), RF_Transactional);
    CurrentLevel = SavedCurrent;
    if (!Settings) return;
    // Worked case: [A, B] with A not a settings actor becomes [A, B, S] after the spawn (NewIndex
    // 2), then [S, B, A] after the swap, and A is destroyed. If the list was empty, S is the only
    // entry and already sits at index 0.
    const int32 NewIndex = Actors.Num() - 1;
    if (Actors.Num() == 1) return;
    Actors[NewIndex] = Actors[0];
    Actors[0] = Settings;
    if (Old) DestroyActor(Old);
    // The swap moved the old first actor to the end, so the list is sorted again afterwards.
    PersistentLevel->SortActorList();
}

void UWorld::RegisterWorldComponents(bool bRerunConstructionScripts, bool bCurrentLevelOnly) {
    // Line batchers are set up before any level registers its components.
    CreateLineBatchers();
    if (bCurrentLevelOnly) {
        if (CurrentLevel) CurrentLevel->UpdateLevelComponents(bRerunConstructionScripts);
    } else {
        // Streamed levels that are not visible register their components when they are shown.
        for (ULevel* Level : Levels) {
            // The persistent level always registers; other levels register only while visible.
            if (Level && (Level == PersistentLevel || Level->bIsVisible)) Level->UpdateLevelComponents(bRerunConstructionScripts);
        }
    }
}

void UWorld::UnregisterWorldComponents() {
    // Every level is cleared, visible or not, before the line batchers are released.
    for (ULevel* Level : Levels) {
        if (Level) Level->ClearLevelComponents();
    }
    UnregisterLineBatchers();
}

void UWorld::InitializeActorsForPlay(const FURL& InURL, bool bResetTime) {
    // All three clocks restart together.
    if (bResetTime) TimeSeconds = RealTimeSeconds = AudioTimeSeconds = 0.0f;

    // Options are rebuilt as "?a?b": Op {"listen", "game=X"} gives "?listen?game=X".
    FString Options;
    for (const FString& Option : InURL.Op) {
        Options += u"?";
        Options += Option;
    }
    // A URL that loads a saved game keeps the address the world was opened with.
    if (!InURL.HasOption(u"load")) URL = InURL;

    // Only the current level's components are registered here, and construction scripts are not
    // rerun.
    RegisterWorldComponents(false, true);
    for (ULevel* Level : Levels) {
        // With the index at 0, GetNetRelevantActorCount counts every actor in each level.
        if (Level) Level->iFirstNetRelevantActor = 0;
    }

    // A repeat call after actors were initialized skips straight to sorting. An empty persistent
    // level counts as not initialized, so initialization runs again in that case.
    const bool bAlreadyInitialized = bActorsInitialized && PersistentLevel && PersistentLevel->Actors.Num() > 0;
    if (!bAlreadyInitialized) {
        for (ULevel* Level : Levels) {
            if (Level) Level->InitializeNetworkActors();
        }
        // bStartup stays true only while network actors, the game mode and level actors are being
        // initialized.
        bStartup = true;
        bActorsInitialized = true;
        if (AuthorityGameMode && !AuthorityGameMode->IsActorInitialized()) {
            FString Error;
            // The game mode is set up for the map before any level routes actor initialization.
            AuthorityGameMode->InitForMap(FPaths::GetBaseFilename(InURL.Map), Options, Error);
        }
        for (ULevel* Level : Levels) {
            if (Level) Level->RouteActorInitialize();
        }
        bStartup = false;
    }

    for (ULevel* Level : Levels) {
        if (Level) Level->SortActorList();
    }
    NotifyNavigationActorsInitialized();
}

bool UWorld::SetGameMode(const FURL& InURL) {
    // Only a server without a game mode picks one; otherwise the result is false and nothing
    // changes.
    if (!IsServer() || AuthorityGameMode) return false;

    FString Options;
    FString GameParam;
    for (const FString& Option : InURL.Op) {
        Options += u"?";
        Options += Option;
        // The last option that holds "GAME=" wins.
        TCHAR Value[256];
        // The value is read into a 256-character buffer.
        if (FParseHelpers::ValueToBuffer(*Option, u"GAME=", Value, 256)) GameParam = Value;
    }

    AWorldSettings* Settings = GetWorldSettings();
    UClass* Candidate = Settings ? Settings->DefaultGameMode : nullptr;
    // A settings default that is not a game mode class is discarded.
    if (Candidate && !Candidate->IsChildOf(AGameMode::StaticClass())) Candidate = nullptr;

    if (!GameParam.IsEmpty()) {
        const FString ClassName = AGameMode::ResolveGameClassAlias(GameParam);
        LoadPackagesForGameMode(ClassName, false);
        // If the named class fails to load, the world settings default remains the candidate.
        if (UClass* Named = LoadGameModeClass(ClassName)) Candidate = Named;
    }

    UClass* Final = nullptr;
    const FString MapBaseName = FPaths::GetBaseFilename(InURL.Map);
    if (!Candidate) {
        FString MapName = MapBaseName;
        // Play-in-editor copies drop "VEDPIE_<instance>_" before prefix matching: for instance 2,
        // "VEDPIE_2_Arena" loses 9 characters and becomes "Arena". With no world context the
        // prefix is built with -1.
        if (StartsWithIgnoringCase(MapName, u"VEDPIE")) {
            const FWorldContext* Context = GEngine ? GEngine->FindWorldContext(this) : nullptr;
            const FString PIEPrefix = FString::Printf(u"%s_%d_", u"VEDPIE", Context ? Context->PlayInEditorInstance : -1);
            MapName = MapName.Mid(PIEPrefix.Len());
        }
        if (Settings) {
            for (const FGameModePrefix& Entry : Settings->DefaultMapPrefixes) {
                // An empty prefix would match every map, so it is skipped. The first entry whose
                // class loads wins; entries that fail to load fall through to the next.
                if (Entry.Prefix.IsEmpty() || !StartsWithIgnoringCase(MapName, Entry.Prefix)) continue;
                if ((Candidate = LoadGameModeClass(Entry.GameMode)) != nullptr) break;
            }
        }
        // Automation tests use the base game mode class instead of the configured global default.
        if (!Candidate) Candidate = GIsRunningAutomationTest ? AGameMode::StaticClass() : LoadGameModeClass(GetGlobalDefaultGameMode());
        // If every source fails, the base class is used as is and GetClassForMap is not asked.
        if (!Candidate) Final = AGameMode::StaticClass();
    }
    if (!Final) {
        // Candidate is non-null here, because Final was set whenever it was null. Its default
        // object may choose a different class for this map; a null result, or one that is not a
        // game mode class, makes the call return false without spawning anything.
        const AGameMode* Defaults = Candidate->GetDefaultObject<AGameMode>();
        UClass* ForMap = Defaults ? Defaults->GetClassForMap(MapBaseName, Options, InURL.Portal) : nullptr;
        Final = ForMap && ForMap->IsChildOf(AGameMode::StaticClass()) ? ForMap : nullptr;
    }
    if (!Final) return false;

    LoadPackagesForGameMode(Final->GetPathString(), true);
    // A game mode is never saved with the map: each play session chooses its own.
    AuthorityGameMode = static_cast<AGameMode*>(SpawnActor(Final, FName(), EObjectFlags(RF_Transactional | RF_Transient)));
    return AuthorityGameMode != nullptr;
}

void UWorld::BeginWorldPlay() {
    if (AuthorityGameMode) AuthorityGameMode->StartPlay();
}

bool UWorld::Listen(FURL&) {
    // Always fails here: it reports a network driver creation failure through the engine, when one
    // exists, and returns false.
    if (GEngine) GEngine->OnNetworkFailure.Broadcast(this, nullptr, ENetworkFailure::NetDriverCreateFailure, FString(u"Error creating network driver."));
    return false;
}

void UWorld::CleanupWorld(bool bSessionEnded, bool bCleanupResources, UWorld* NewWorld) {
    FWorldEvents::WorldCleanup.Broadcast(this, bSessionEnded, bCleanupResources);
    // Navigation is torn down only when resources are cleaned up; the net-actor list and
    // components are cleared in every case.
    if (bCleanupResources) CleanupNavigationSystem(false);
    NetActorList.Empty();
    UnregisterWorldComponents();

    // A streamed level that is still inside its own world's package cleans that world up too.
    for (ULevel* Level : Levels) {
        UObject* LevelOuter = Level ? Level->GetOuter() : nullptr;
        // A streamed level whose outer is another world has that world cleaned up with the same
        // arguments.
        if (LevelOuter && LevelOuter != this && LevelOuter->IsA(UWorld::StaticClass())) {
            static_cast<UWorld*>(LevelOuter)->CleanupWorld(bSessionEnded, bCleanupResources, NewWorld);
        }
    }
}

void UWorld::FinishDestroy() {
    UnregisterPhysicsTickFunctions();
    // Scene, physics and navigation are torn down only when InitWorldSystems ran and made them.
    if (bIsWorldInitialized) {
        FWorldEvents::PreWorldFinishDestroy.Broadcast(this);
        CleanupNavigationSystem(true);
        DestroyPhysicsScene();
        ReleaseScene();
    }
    if (GWorld == this) GWorld = nullptr;
    if (TickTaskLevel) {
        FTickTaskManagerInterface::Get().FreeTickList(TickTaskLevel);
        // Nulled so the destructor does not free the tick list a second time.
        TickTaskLevel = nullptr;
    }

    // The package stops being a map package with its last world.
    if (UObject* Outer = GetOuter(); Outer && Outer->IsA(UPackage::StaticClass())) {
        TArray<UObject*> Inner;
        CollectObjectsWithOuter(Outer, Inner, false);
        bool bOtherWorld = false;
        for (UObject* Object : Inner) {
            // Another world in the same package that has not finished destroying keeps the map
            // flag on the package.
            if (Object != this && Object->IsA(UWorld::StaticClass()) && !Object->HasAnyFlags(RF_FinishDestroyed)) bOtherWorld = true;
        }
        if (!bOtherWorld) static_cast<UPackage*>(Outer)->ClearPackageFlags(PackageFlag_ContainsMap);
    }
    // The base class runs last, after the world's own teardown.
    UObject::FinishDestroy();
}

// ---- Loading, saving, duplication ----

void UWorld::PostLoad() {
    const FName PackageName = GetOutermostObject()->GetFName();
    const EWorldType::Type* Stored = WorldTypeByPackageName.Find(PackageName);
    // WorldType is not saved with the world; it comes from the table filled per package name.
    WorldType = Stored ? *Stored : EWorldType::Unassigned;
    UObject::PostLoad();
    // Set after the base PostLoad, so the world starts with its persistent level as the current
    // one.
    CurrentLevel = PersistentLevel;
    CreateParameterCollectionInstances();
}

void UWorld::SerializeToArchive(FArchive& Ar) {
    UObject::SerializeToArchive(Ar);
    SerializeObjectRef(Ar, PersistentLevel);

    // The old records are still read so the archive position lines up with the fields that follow.
    if (Ar.IsLoading() && Ar.GetPackageFileVersion() < VersionWithoutEditorCameras) {
        // Four editor camera records: location, rotation (three floats each) and zoom.
        for (int32 Index = 0; Index < 4 * 7; ++Index) {
            float Dropped = 0.0f;
            Ar << Dropped;
        }
        if (Ar.GetPackageFileVersion() < VersionWithoutOldReference) {
            UObject* Dropped = nullptr;
            Ar << Dropped;
        }
    }

    // Runtime references are visited only by archives that neither load nor save, such as
    // reference collectors, so they never reach a map file.
    if (!Ar.IsLoading() && !Ar.IsSaving()) {
        SerializeObjectRefs(Ar, Levels);
        SerializeObjectRef(Ar, CurrentLevel);
        Ar << URL;
        SerializeObjectRef(Ar, AuthorityGameMode);
    }
    SerializeObjectRefs(Ar, ExtraReferencedObjects);

    // Only real, persistent archives mark the archive and its package as holding a map; the
    // default object never does.
    if (Ar.IsPersistent() && !HasAnyFlags(RF_ClassDefaultObject)) {
        Ar.bContainsMap = true;
        if (UObject* Outermost = GetOutermostObject(); Outermost->IsA(UPackage::StaticClass())) {
            static_cast<UPackage*>(Outermost)->SetPackageFlags(PackageFlag_ContainsMap);
        }
    }
    if (Ar.GetPortFlags() & PPF_DuplicatingForPlay) {
        // Origin shifting is not kept yet: the rebasing origin is always zero.
        int32 Origin[6] = {};
        // Six integers pass through the archive at both ends of a duplication for play; the values
        // read back are discarded.
        for (int32& Value : Origin) Ar << Value;
    }
    // A world in a play-session package loses its Public and Standalone flags on every
    // serialization pass.
    if (UObject* Outermost = GetOutermostObject(); Outermost->IsA(UPackage::StaticClass()) &&
                                                   static_cast<UPackage*>(Outermost)->HasAnyPackageFlags(PackageFlag_PlaySession)) {
        ClearFlags(EObjectFlags(RF_Public | RF_Standalone));
    }
}

void UWorld::AfterDuplicate(bool bDuplicateForPIE) {
    UObject::AfterDuplicate(bDuplicateForPIE);
    // A copy that is not for play fixes up its level ownership, its current level and its
    // package's map flag; the play-copy event fires in both cases.
    if (!bDuplicateForPIE) {
        if (PersistentLevel && !PersistentLevel->OwningWorld) PersistentLevel->OwningWorld = this;
        if (!CurrentLevel) CurrentLevel = PersistentLevel;
        if (UObject* Outermost = GetOutermostObject(); Outermost->IsA(UPackage::StaticClass())) {
            static_cast<UPackage*>(Outermost)->SetPackageFlags(PackageFlag_ContainsMap);
        }
    }
    FWorldEvents::PostWorldDuplicate.Broadcast(this, bDuplicateForPIE);
}

bool UWorld::BeforeRootSave() {
    // Returns true only when it registered the persistent level's components itself; AfterRootSave
    // clears them only when given true, so a level that was already registered is left as it was.
    if (!PersistentLevel || PersistentLevel->AreComponentsCurrentlyRegistered()) return false;
    PersistentLevel->UpdateLevelComponents(false);
    return true;
}

void UWorld::AfterRootSave(bool bCleanupIsRequired) {
    if (bCleanupIsRequired && PersistentLevel) PersistentLevel->ClearLevelComponents();
}

UWorld* UWorld::FindWorldInPackage(UPackage* Package) {
    if (!Package) return nullptr;
    TArray<UObject*> Inner;
    CollectObjectsWithOuter(Package, Inner, false);
    // Returns the first world among the package's inner objects, in the order
    // CollectObjectsWithOuter gives them.
    for (UObject* Object : Inner) {
        if (Object->IsA(UWorld::StaticClass())) return static_cast<UWorld*>(Object);
    }
    return nullptr;
}

UWorld* UWorld::FindWorldThroughRedirector(UPackage* Package, UObjectRedirector** OutRedirector) {
    if (!Package) return nullptr;
    TArray<UObject*> Inner;
    CollectObjectsWithOuter(Package, Inner, false);
    for (UObject* Object : Inner) {
        if (!Object->IsA(UObjectRedirector::StaticClass())) continue;
        UObjectRedirector* Redirector = static_cast<UObjectRedirector*>(Object);
        UObject* Destination = Redirector->DestinationObject;
        if (!Destination || !Destination->IsA(UWorld::StaticClass())) continue;
        UWorld* World = static_cast<UWorld*>(Destination);
        // The world type is looked up under the name of the package holding the redirector, not
        // the world's own package.
        if (const EWorldType::Type* Stored = WorldTypeByPackageName.Find(Package->GetFName())) World->WorldType = *Stored;
        // The out parameter is optional and is written only when a world is found.
        if (OutRedirector) *OutRedirector = Redirector;
        return World;
    }
    return nullptr;
}

// ---- Actors ----

void UWorld::RemoveActor(AActor* Actor, bool bShouldModifyLevel) {
    if (!Actor) return;
    if (ULevel* Level = Actor->GetLevel()) {
        // The slot is left empty so indices held during iteration stay valid.
        const int32 Index = Level->Actors.Find(Actor);
        if (Index != INDEX_NONE) {
            // The level is recorded for undo before the slot is cleared, and only when asked for
            // and a transaction is open.
            if (bShouldModifyLevel && GUndo) MarkLevelModified(Level);
            Level->Actors[Index] = nullptr;
        }
    }
    // Runs even when the actor has no level or was not found in it.
    RemoveNetActor(Actor);
}

bool UWorld::HoldsActor(const AActor* Actor) const { return Actor && Actor->GetWorld() == this; }

void UWorld::MarkLevelModified(ULevel* Level) const {
    // Only transactional levels are recorded.
    if (Level && Level->HasAnyFlags(RF_Transactional)) Level->SaveToTransaction(false);
}

void UWorld::AddNetActor(AActor* Actor) {
    if (!Actor || Actor->IsPendingKill()) return;
    // Only actors in one of this world's levels are added, and never twice.
    if (Levels.Contains(Actor->GetLevel()) && !NetActorList.Contains(Actor)) NetActorList.Add(Actor);
}

void UWorld::RemoveNetActor(AActor* Actor) {
    if (!Actor) return;
    const int32 Index = NetActorList.Find(Actor);
    // RemoveAtSwap moves the last entry into the freed slot, so the list's order is not kept.
    if (Index != INDEX_NONE) NetActorList.RemoveAtSwap(Index);
}

int32 UWorld::GetNetRelevantActorCount() const {
    int32 Count = 0;
    for (const ULevel* Level : Levels) {
        // Counts slots from each level's first net-relevant index: 10 actors with the index at 3
        // gives 7. Slots emptied by RemoveActor still count.
        if (Level) Count += Level->Actors.Num() - Level->iFirstNetRelevantActor;
    }
    return Count;
}

FDelegateHandle UWorld::AddOnActorSpawnedHandler(const FOnActorSpawned::FDelegate& Handler) {
    return ActorSpawnedEvent.Add(Handler);
}

void UWorld::RemoveOnActorSpawnedHandler(FDelegateHandle Handle) { ActorSpawnedEvent.Remove(Handle); }

AWorldSettings* UWorld::GetWorldSettings() const {
    if (!PersistentLevel || PersistentLevel->Actors.Num() == 0) return nullptr;
    AActor* First = PersistentLevel->Actors[0];
    // Relies on the settings actor sitting at index 0; any other actor there gives null.
    return First && First->IsA(AWorldSettings::StaticClass()) ? static_cast<AWorldSettings*>(First) : nullptr;
}

// ---- Queries ----

bool UWorld::AreActorsInitialized() const {
    // An empty persistent level reads as not initialized, even after initialization ran.
    return bActorsInitialized && PersistentLevel && PersistentLevel->Actors.Num() > 0;
}

bool UWorld::HasBegunPlay() const { return bBegunPlay && PersistentLevel && PersistentLevel->Actors.Num() > 0; }

UGameViewportClient* UWorld::GetGameViewport() const {
    const FWorldContext* Context = GEngine ? GEngine->FindWorldContext(this) : nullptr;
    return Context ? Context->GameViewport : nullptr;
}

float UWorld::GetGravityZ() const {
    AWorldSettings* Settings = GetWorldSettings();
    // Without a settings actor the gravity is 0, while GetSettingsGravityZ always reads the
    // project physics settings.
    return Settings ? Settings->GetGravityZ() : 0.0f;
}

float UWorld::GetSettingsGravityZ() const { return UPhysicsSettings::Get()->DefaultGravityZ; }

FString UWorld::GetMapName() const { return FPackageName::ShortNameOf(GetOutermostObject()->GetFName().ToString()); }

FString UWorld::GetLocalURLText() const { return URL.ToString(); }

// Formats the URL's host and port as "host:port".
FString UWorld::GetAddressText() const { return FString::Printf(u"%s:%i", *URL.Host, URL.Port); }

// ---- Systems that come with their own subsystems ----

void UWorld::LoadPackagesForGameMode(const FString&, bool) {}
void UWorld::MakePhysicsScene() {
    // Made at most once; a second call keeps the existing scene.
    if (!PhysicsScene) PhysicsScene = new FPhysScene();
}
void UWorld::DestroyPhysicsScene() {
    delete PhysicsScene;
    // Nulled so that MakePhysicsScene can create the scene again and a repeated destroy does
    // nothing.
    PhysicsScene = nullptr;
}
void UWorld::AllocateScene(const FWorldInitOptions&) {}
void UWorld::ReleaseScene() {}
void UWorld::CreateNavigationSystem() {}
void UWorld::CleanupNavigationSystem(bool) {}
void UWorld::NotifyNavigationActorsInitialized() {}
void UWorld::CreateAISystemIfNeeded() {}
void UWorld::CreateParameterCollectionInstances() {}
void UWorld::CreateLineBatchers() {}
void UWorld::UnregisterLineBatchers() {
    // DebugBatches is made in every world's constructor, so it is non-null here; both the
    // per-frame and the persistent batches are flushed.
    DebugBatches->PerFrame.Flush();
    DebugBatches->Persistent.Flush();
}
