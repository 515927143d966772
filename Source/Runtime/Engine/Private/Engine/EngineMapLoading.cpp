// Loading a map into a world context: the old world is torn down completely before the map
// package is loaded, so that a failed load leaves a context without a world, never a half-dead
// one. The order of the steps is part of the contract (streaming, networking and game code
// observe it through the world events).
#include "ContentStreaming.h"
#include "Engine/Engine.h"

#include "Actors/Actor.h"
#include "Engine/GameEngine.h"
#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "Engine/PendingNetGame.h"
#include "Logging/LogMacros.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CoreGlobals.h"
#include "Misc/PackageName.h"
#include "Misc/Parse.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/Class.h"
#include "UObject/GarbageCollection.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/Package.h"
#include "UObject/Property.h"
#include "UObject/UObjectHash.h"
#include "World/ActorIterator.h"
#include "World/Level.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY_STATIC(LogLoad, Log, All);

bool GUseSeekFreeLoading = false;

namespace MapLoadingDetail {

// A map name the package loader can be handed: a long package name or a short one. Anything
// else (a file path, "..", "None", "//") is not a map, and the loader must not see it: some of
// those are fatal to package creation, others name files outside the content folders.
bool IsLoadableMapName(const FString& Map) {
    if (Map.IsEmpty() || Map.Equals(u"None", ESearchCase::IgnoreCase)) return false;
    if (FPackageName::FindIllegalCharacters(Map)) return false;
    if (Map.Contains(u"//") || Map.Contains(u"..") || Map.Contains(u"\\")) return false;
    return FPackageName::IsShortName(Map) || FPackageName::CheckLongPackageName(Map);
}

// The package of Map already in memory, else loaded from disk; null when it cannot be had.
UPackage* FindOrLoadMapPackage(const FString& Map, uint32 LoadFlags) {
    if (UObject* Found = StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(*Map))) return static_cast<UPackage*>(Found);
    return LoadPackage(nullptr, *Map, LoadFlags);
}

// The world's players leave it: their controllers (and the controllers' pawns) go with the
// world. Player controllers come with the game framework; until then a player has none.
void DetachLocalPlayers(FWorldContext& Context) {
    if (!Context.OwningGameInstance) return;
    for (ULocalPlayer* Player : Context.OwningGameInstance->GetLocalPlayers()) {
        Player->PlayerController = nullptr;
        Player->bSentSplitJoin = false;
    }
}

// Everything inside the worlds of the world's levels is marked for the collection that follows,
// so nothing of the old map survives through a stray reference.
void MarkWorldObjectsPendingKill(UWorld* World) {
    TArray<UWorld*> LevelWorlds;
    for (ULevel* Level : World->GetLevels()) {
        if (!Level) continue;
        UObject* Outer = Level->GetOuter();
        while (Outer && !Outer->IsA(UWorld::StaticClass())) Outer = Outer->GetOuter();
        if (Outer) LevelWorlds.AddUnique(static_cast<UWorld*>(Outer));
    }
    for (UWorld* LevelWorld : LevelWorlds) {
        TArray<UObject*> Inner;
        CollectObjectsWithOuter(LevelWorld, Inner, true);
        for (UObject* Object : Inner) {
            if (!Object->IsPendingKill()) Object->MarkPendingKill();
        }
    }
}

// Unloads the context's current world: its drivers, players and actors leave it, it is cleaned
// up and everything in it marked for collection. The context has no world afterwards.
void UnloadCurrentWorld(UEngine& Engine, FWorldContext& Context, const FURL& URL) {
    UWorld* const World = Context.World();
    if (!URL.HasOption(u"quiet")) {
        Engine.TransitionType = TT_Loading;
        Engine.TransitionDescription = URL.Map;
        Engine.TransitionGameMode = URL.GetOption(u"Game=", u"");
        Engine.RedrawViewportsForLoad();
        Engine.TransitionType = TT_None;
    }
    Engine.CloseWorldNetDrivers(World);
    // Level streaming comes with the streaming levels; a world has none to flush yet.
    FWorldEvents::LevelLeftWorld.Broadcast(nullptr, World);
    DetachLocalPlayers(Context);

    // Actors spawned while others end play are visited too.
    for (FActorIterator It(World); It; ++It) It->RouteEndPlay(EEndPlayReason::LevelTransition);

    World->CleanupWorld(true, true, nullptr);
    // The debug display list of the viewport comes with the viewport client's debug display.
    Engine.NotifyWorldDestroyed(World);
    World->RemoveFromRoot();
    MarkWorldObjectsPendingKill(World);
    // A world's audio device comes with the audio subsystem: until then no sound plays to stop.

    for (UWorld** Slot : Context.WorldReferences) {
        if (*Slot == World) *Slot = nullptr;
    }
    Context.SetCurrentWorld(nullptr);
}

// Every load after the map's is a named step that waits for its subsystem.
void CancelPendingTextureStreaming() {}
void CancelSeamlessTravel(FWorldContext&) {}
void FlushRenderingForMapChange() {}
void InitializeWorldNavigationAndAI(UWorld*) {}
void FinishShaderCompilationForMap() {}

// The world LoadMap ends with a failure: the error, then MapLoadFinished as the pair of
// MapLoadStarting.
bool FailMapLoad(FString& Error, const FString& Map) {
    Error = FString::Printf(u"Failed to load package '%s'", *Map);
    FW_LOG(LogLoad, Error, u"%s", *Error);
    FWorldEvents::MapLoadFinished.Broadcast();
    return false;
}

} // namespace MapLoadingDetail

bool UEngine::LoadMap(FWorldContext& WorldContext, FURL URL, UPendingNetGame* Pending, FString& Error) {
    using namespace MapLoadingDetail;
    Error.Empty();
    FW_LOG(LogLoad, Log, u"LoadMap: %s", *URL.ToString());

    FWorldEvents::MapLoadStarting.Broadcast();
    // A name that cannot be a package fails before the current world is touched: an address
    // from outside (a console command, a server, a link file) cannot take the game down.
    if (!IsLoadableMapName(URL.Map)) return FailMapLoad(Error, URL.Map);
    CancelPendingTextureStreaming();
    bStartedLoadMapMovie = false;

    UWorld* const OldWorld = WorldContext.World();
    if (OldWorld && OldWorld->PersistentLevel) {
        ReleaseFullyLoadedPackages(WorldContext, FULLYLOAD_Map, OldWorld->PersistentLevel->GetOutermostObject()->GetFName().ToString());
    }
    ReleaseFullyLoadedPackages(WorldContext, FULLYLOAD_Game_PreLoadClass, FString());
    ReleaseFullyLoadedPackages(WorldContext, FULLYLOAD_Game_PostLoadClass, FString());
    ReleaseFullyLoadedPackages(WorldContext, FULLYLOAD_Mutator, FString());

    FlushAsyncLoading();
    AbandonPendingMapChange(WorldContext);
    CancelSeamlessTravel(WorldContext);

    if (OldWorld) UnloadCurrentWorld(*this, WorldContext, URL);

    if (bCookSeparateSharedMPGameContent && WorldContext.ObjectReferencers.Num() > 3) {
        WorldContext.ObjectReferencers[2] = nullptr;
        WorldContext.ObjectReferencers[3] = nullptr;
    }
    CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS), true);
    FlushRenderingForMapChange();
    if (!FStreamingManagerSet::HasShutdown()) FStreamingManagerSet::Get().CancelForcedStreaming();

    if (GUseSeekFreeLoading) {
        if (bCookSeparateSharedMPGameContent) RequestGameModeContent(WorldContext, URL);
        const FString LocalizedMap = URL.Map + u"_LOC";
        if (IsLoadableMapName(URL.Map) && FPackageName::PackageFileExists(LocalizedMap)) LoadPackage(nullptr, *LocalizedMap, 2);
    }

    // Play-in-editor maps are made by an editor, which this engine does not have: a context of
    // any type loads the map package itself.
    const FString MapAsGiven = URL.Map;
    const FName MapName(*URL.Map);
    UWorld::WorldTypeByPackageName.Add(MapName, EWorldType::Type(WorldContext.WorldType));
    UPackage* Package = FindOrLoadMapPackage(URL.Map, WorldContext.WorldType == EWorldType::PIE ? 524288u : 0u);
    UWorld::WorldTypeByPackageName.Remove(MapName);
    if (!Package) return FailMapLoad(Error, URL.Map);

    UWorld* NewWorld = UWorld::FindWorldInPackage(Package);
    if (!NewWorld) {
        NewWorld = UWorld::FindWorldThroughRedirector(Package);
        if (NewWorld) Package = static_cast<UPackage*>(NewWorld->GetOutermostObject());
    }
    // A package that holds no world is not a map.
    if (!NewWorld) return FailMapLoad(Error, URL.Map);
    if (GUseSeekFreeLoading && !Package->HasAnyPackageFlags(PackageFlag_Cooked)) {
        LowLevelFatalError(__FILE__, __LINE__, u"Map '%s' has not been cooked correctly! Most likely stale version on the XDK.",
                           *Package->GetFName().ToString());
    }

    NewWorld->OwningGameInstance = WorldContext.OwningGameInstance;
    GWorld = NewWorld;
    WorldContext.SetCurrentWorld(NewWorld);
    NewWorld->WorldType = EWorldType::Type(WorldContext.WorldType);
    if (WorldContext.WorldType == EWorldType::PIE) {
        NewWorld->ClearFlags(RF_Standalone);
    } else {
        NewWorld->AddToRoot();
    }

    if (!NewWorld->IsWorldInitialized()) {
        FWorldInitOptions Options;
        Options.bHitProxies = true;
        Options.bTraceCollision = false;
        NewWorld->InitWorldSystems(Options);
    }
    if (Pending) AdoptPendingNetDrivers(WorldContext);
    NewWorld->SetGameMode(URL);
    // The world's base sound mix comes with the audio subsystem.

    if (!Pending && (!GIsClient || URL.HasOption(u"Listen"))) {
        // A failed listen reports itself as a network failure; the map is still loaded.
        NewWorld->Listen(URL);
    }

    const TCHAR* Mutators = URL.GetOption(u"Mutator=", nullptr);
    if (Mutators) {
        TArray<FString> Names;
        FString(Mutators).ParseIntoArray(Names, u",", true);
        for (const FString& Name : Names) LoadAndRootPackages(NewWorld, FULLYLOAD_Mutator, Name);
    }
    LoadAndRootPackages(NewWorld, FULLYLOAD_Map, NewWorld->PersistentLevel ? NewWorld->PersistentLevel->GetOutermostObject()->GetFName().ToString()
                                                                          : Package->GetFName().ToString());
    InitializeWorldNavigationAndAI(NewWorld);
    NewWorld->InitializeActorsForPlay(URL, true);

    WorldContext.LastURL = URL;
    WorldContext.LastURL.Map = MapAsGiven;
    if (NewWorld->GetNetMode() == NM_Client) WorldContext.LastRemoteURL = WorldContext.LastURL;

    if (WorldContext.OwningGameInstance) {
        for (ULocalPlayer* Player : WorldContext.OwningGameInstance->GetLocalPlayers()) {
            FString PlayerError;
            if (!Player->SpawnPlayActor(URL.ToString(true), PlayerError, NewWorld)) {
                LowLevelFatalError(__FILE__, __LINE__, u"Couldn't spawn player: %s", *PlayerError);
            }
        }
    }
    FinishShaderCompilationForMap();
    if (!FStreamingManagerSet::HasShutdown()) FStreamingManagerSet::Get().OnLevelChanged();
    NewWorld->BeginWorldPlay();

    FWorldEvents::MapLoadFinished.Broadcast();
    NewWorld->bWorldWasLoadedThisTick = true;
    DrawViewports(false);
    if (!FStreamingManagerSet::HasShutdown()) FStreamingManagerSet::Get().ClearViewpoints(1);
    // Replay recording ("DemoRec") comes with the demo network driver.
    return true;
}

void UEngine::AdoptPendingNetDrivers(FWorldContext& WorldContext) {
    UPendingNetGame* const Pending = WorldContext.PendingNetGame;
    UWorld* const World = WorldContext.World();
    if (!Pending || !World) return;
    World->NetDriver = Pending->NetDriver;
    if (UNetDriver* Driver = Pending->NetDriver) {
        Driver->NetDriverName = FName(u"GameNetDriver");
        Driver->World = World;
    }
    if (UNetDriver* Demo = Pending->DemoNetDriver) {
        Demo->World = World;
        World->DemoNetDriver = Demo;
    }
    // The navigation system is released with the world's navigation.
}

void UEngine::ReleaseFullyLoadedPackages(FWorldContext& WorldContext, EFullyLoadPackageType FullyLoadType, const FString& Tag) {
    for (FFullyLoadedPackagesInfo& Info : WorldContext.PackagesToFullyLoad) {
        if (Info.FullyLoadType != FullyLoadType) continue;
        if (!Tag.IsEmpty() && !Info.Tag.Equals(Tag, ESearchCase::IgnoreCase)) continue;
        for (UObject* Object : Info.LoadedObjects) {
            if (Object) Object->RemoveFromRoot();
        }
        Info.LoadedObjects.Empty();
    }
}

void UEngine::LoadAndRootPackages(UWorld* World, EFullyLoadPackageType FullyLoadType, const FString& Tag) {
    FWorldContext& Context = GetWorldContextFromWorld(World);
    const bool bTailOnly = Tag.Equals(u"___TAILONLY___", ESearchCase::IgnoreCase);
    const int32 First = bTailOnly ? Context.PackagesToFullyLoad.Num() - 1 : 0;
    for (int32 Index = First < 0 ? 0 : First; Index < Context.PackagesToFullyLoad.Num(); ++Index) {
        FFullyLoadedPackagesInfo& Info = Context.PackagesToFullyLoad[Index];
        const bool bTagMatches = Tag.IsEmpty() || bTailOnly || Info.Tag.Equals(Tag, ESearchCase::IgnoreCase);
        if (!bTagMatches || (Info.FullyLoadType != FullyLoadType && !bTailOnly)) continue;
        for (const FName& Name : Info.PackagesToLoad) {
            // A seek-free "_SF" build of the package is preferred over the package itself. The
            // package is loaded by its name: a package already in memory is then found, not read
            // again through a second loader.
            FString PackageName = Name.ToString() + u"_SF";
            if (!FPackageName::PackageFileExists(PackageName)) PackageName = Name.ToString();
            if (!MapLoadingDetail::IsLoadableMapName(PackageName) || !FPackageName::PackageFileExists(PackageName)) continue;
            UPackage* Package = MapLoadingDetail::FindOrLoadMapPackage(PackageName, 0);
            if (!Package) continue;
            Package->AddToRoot();
            Info.LoadedObjects.Add(Package);
            TArray<UObject*> Inner;
            CollectObjectsWithOuter(Package, Inner, true);
            for (UObject* Object : Inner) {
                if (Object->HasAnyFlags(RF_ClassDefaultObject)) continue;
                Object->AddToRoot();
                Info.LoadedObjects.Add(Object);
            }
        }
    }
}

void UEngine::SpawnConfiguredServerActors(UWorld* World) {
    TArray<FString> Lines = ServerActors;
    Lines.Append(RuntimeServerActors);
    for (const FString& Line : Lines) {
        const TCHAR* Cursor = *Line;
        TCHAR ClassName[2048];
        if (!FParseHelpers::TokenToBuffer(Cursor, ClassName, 2048, false)) continue;
        UClass* Class = StaticLoadClassOfBase(AActor::StaticClass(), nullptr, ClassName);
        AActor* Actor = Class ? World->SpawnActor(Class) : nullptr;
        if (!Actor) continue;
        TCHAR Token[2048];
        while (FParseHelpers::TokenToBuffer(Cursor, Token, 2048, false)) {
            const FString Pair(Token);
            FString Key, Value;
            if (!Pair.Split(u"=", &Key, &Value)) continue;
            for (UProperty* Property = Class->PropertyChain; Property; Property = Property->NextInPropertyLink) {
                if (Property->HasAnyPropertyFlags(CPF_Config) && Property->GetFName().ToString().Equals(Key, ESearchCase::IgnoreCase)) {
                    Property->ImportText(*Value, reinterpret_cast<uint8*>(Actor) + Property->Offset, 0, Actor);
                }
            }
        }
    }
}
