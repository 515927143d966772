/*
 * Holds the engine's shared state and bookkeeping: it registers the engine class's and the rigid
 * body error correction struct's reflected properties, defines the engine globals, and owns the
 * list of world contexts. Each context is a plain heap object. The engine names it from a running
 * counter, deletes it on destruction and reports its objects to garbage collection through a
 * registered collector function. The context lookups never fail: a miss adds a fresh context of
 * type None to GEngine, so every caller gets a writable context. Player, network role and garbage
 * collection queries all walk this same list.
 */
#include "Engine/Engine.h"

#include "Audio/AudioDeviceRegistry.h"
#include "Engine/EngineDefaultObjects.h"

#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Logging/LogMacros.h"
#include "Misc/App.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CommandLine.h"
#include "Misc/LogRedirector.h"
#include "Misc/Parse.h"
#include "Modules/ModuleManager.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/GarbageCollection.h"
#include "Misc/CString.h"
#include "Serialization/ArchiveTraceRoute.h"
#include "UObject/Property.h"
#include "UObject/UObjectHash.h"
#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "World/URL.h"
#include "World/World.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"

DEFINE_LOG_CATEGORY_STATIC(LogEngine, Log, All);

// Cleared again only in FinishDestroy, and only by the instance it points at.
UEngine* GEngine = nullptr;
bool GIsDemoMode = false;
bool GAreScreenMessagesEnabled = true;

IMPLEMENT_SCRIPT_STRUCT(FRigidBodyErrorCorrection, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"LinearDeltaThresholdSq", &FRigidBodyErrorCorrection::LinearDeltaThresholdSq);
    Builder.Property(u"LinearInterpAlpha", &FRigidBodyErrorCorrection::LinearInterpAlpha);
    Builder.Property(u"LinearRecipFixTime", &FRigidBodyErrorCorrection::LinearRecipFixTime);
    Builder.Property(u"AngularDeltaThreshold", &FRigidBodyErrorCorrection::AngularDeltaThreshold);
    Builder.Property(u"AngularInterpAlpha", &FRigidBodyErrorCorrection::AngularInterpAlpha);
    Builder.Property(u"AngularRecipFixTime", &FRigidBodyErrorCorrection::AngularRecipFixTime);
    Builder.Property(u"BodySpeedThresholdSq", &FRigidBodyErrorCorrection::BodySpeedThresholdSq);
}

// FWorldContext objects are allocated with new, not as objects, so the collector reaches their
// references only through the function registered on the next line.
IMPLEMENT_OBJECT_CLASS(UEngine, u"/Script/Engine", CLF_Abstract | CLF_Config) {
    Builder.GetClass()->ReferenceCollectorFn = &UEngine::ReportReferencedObjects;
    Builder.Property(u"TimeBetweenPurgingPendingKillObjects", &UEngine::TimeBetweenPurgingPendingKillObjects, CPF_Config);
    Builder.Property(u"bUseFixedFrameRate", &UEngine::bUseFixedFrameRate, CPF_Config);
    Builder.Property(u"FixedFrameRate", &UEngine::FixedFrameRate, CPF_Config);
    Builder.Property(u"bSmoothFrameRate", &UEngine::bSmoothFrameRate, CPF_Config);
    Builder.Property(u"bHardwareSurveyEnabled", &UEngine::bHardwareSurveyEnabled, CPF_Config);
    Builder.Property(u"bPauseOnLossOfFocus", &UEngine::bPauseOnLossOfFocus, CPF_Config);
    Builder.Property(u"NearClipPlane", &UEngine::NearClipPlane, CPF_Config);
    Builder.Property(u"MaximumLoopIterationCount", &UEngine::MaximumLoopIterationCount, CPF_Config);
    // Not a config property: the counter that names new contexts starts from its class default.
    Builder.Property(u"NextWorldContextHandle", &UEngine::NextWorldContextHandle);
    Builder.Property(u"SmoothedFrameRateRange", &UEngine::SmoothedFrameRateRange, CPF_Config);
    Builder.Property(u"AsyncLoadingTimeLimit", &UEngine::AsyncLoadingTimeLimit, CPF_Config);
    Builder.Property(u"bAsyncLoadingUseFullTimeLimit", &UEngine::bAsyncLoadingUseFullTimeLimit, CPF_Config);
    Builder.Property(u"PriorityAsyncLoadingExtraTime", &UEngine::PriorityAsyncLoadingExtraTime, CPF_Config);
    Builder.Property(u"bCanBlueprintsTickByDefault", &UEngine::bCanBlueprintsTickByDefault, CPF_Config);
    Builder.Property(u"SelectionHighlightIntensity", &UEngine::SelectionHighlightIntensity, CPF_Config);
    Builder.Property(u"BSPSelectionHighlightIntensity", &UEngine::BSPSelectionHighlightIntensity, CPF_Config);
    Builder.Property(u"HoverHighlightIntensity", &UEngine::HoverHighlightIntensity, CPF_Config);
    Builder.Property(u"SelectionHighlightIntensityBillboards", &UEngine::SelectionHighlightIntensityBillboards, CPF_Config);
    Builder.Property(u"PhysicErrorCorrection", &UEngine::PhysicErrorCorrection, CPF_Config);
    Builder.Property(u"C_WorldBox", &UEngine::C_WorldBox, CPF_Config);
    Builder.Property(u"C_BrushWire", &UEngine::C_BrushWire, CPF_Config);
    Builder.Property(u"C_AddWire", &UEngine::C_AddWire, CPF_Config);
    Builder.Property(u"C_SubtractWire", &UEngine::C_SubtractWire, CPF_Config);
    Builder.Property(u"C_SemiSolidWire", &UEngine::C_SemiSolidWire, CPF_Config);
    Builder.Property(u"C_NonSolidWire", &UEngine::C_NonSolidWire, CPF_Config);
    Builder.Property(u"C_WireBackground", &UEngine::C_WireBackground, CPF_Config);
    Builder.Property(u"C_ScaleBoxHi", &UEngine::C_ScaleBoxHi, CPF_Config);
    Builder.Property(u"C_VolumeCollision", &UEngine::C_VolumeCollision, CPF_Config);
    Builder.Property(u"C_BSPCollision", &UEngine::C_BSPCollision, CPF_Config);
    Builder.Property(u"C_OrthoBackground", &UEngine::C_OrthoBackground, CPF_Config);
    Builder.Property(u"C_Volume", &UEngine::C_Volume, CPF_Config);
    Builder.Property(u"C_BrushShape", &UEngine::C_BrushShape, CPF_Config);
    DescribeEngineDefaultObjectProperties(Builder);
}

IMPLEMENT_MODULE(FDefaultModuleImpl, Engine);

// Read once, at the first call, from a function-local static; later changes to the command line
// are not seen.
bool FixedTimeStepRequested() {
    static const bool bRequested = FParseHelpers::HasParam(FCommandLine::Get(), u"UseFixedTimeStep");
    return bRequested;
}

namespace EngineDetail {
// What the player queries answer for a context without a game instance.
const TArray<ULocalPlayer*>& EmptyPlayerList() {
    // Function-local static, so the returned reference stays valid after the caller returns.
    static const TArray<ULocalPlayer*> Empty;
    return Empty;
}
const TArray<ULocalPlayer*>& PlayersOf(const FWorldContext& Context) {
    // A context with no game instance yields an empty list rather than null, so callers can index
    // and count without a check.
    return Context.OwningGameInstance ? Context.OwningGameInstance->GetLocalPlayers() : EmptyPlayerList();
}
} // namespace EngineDetail

// The engine owns every context in WorldContexts; references handed out by the lookups dangle once
// this runs.
UEngine::~UEngine() {
    for (FWorldContext* Context : WorldContexts) delete Context;
}

void UEngine::FinishDestroy() {
    RemoveFromRoot();
    // The class default object never clears the global, and another engine instance leaves it
    // alone.
    if (!HasAnyFlags(RF_ClassDefaultObject) && GEngine == this) GEngine = nullptr;
    Super::FinishDestroy();
}

void UEngine::Tick(float, bool) {
    // UEngine is abstract here: a subclass must override Tick, and reaching this body stops the
    // process.
    LowLevelFatalError(__FILE__, __LINE__, u"Pure virtual not implemented (%s)", u"UEngine::Tick");
}

// ---- World contexts ----

FWorldContext& UEngine::AddWorldContext(uint8 WorldType) {
    // The context is heap-allocated and kept by pointer, so references returned to callers stay
    // valid while more contexts are added.
    FWorldContext* Context = new FWorldContext();
    Context->WorldType = WorldType;
    TCHAR Name[32];
    // Post-increment, so a counter at 0 names this context "Context_0" and leaves 1 for the next,
    // which gives "Context_1".
    FCString::Sprintf(Name, u"Context_%d", NextWorldContextHandle++);
    Context->ContextName = FName(Name);
    WorldContexts.Add(Context);
    return *Context;
}

// Linear scan that returns the first match; a null World matches the first context that has no
// world.
FWorldContext* UEngine::FindWorldContext(const UWorld* World) {
    for (FWorldContext* Context : WorldContexts) {
        if (Context->World() == World) return Context;
    }
    return nullptr;
}

FWorldContext& UEngine::GetWorldContextFromWorld(const UWorld* World) {
    if (FWorldContext* Context = FindWorldContext(World)) return *Context;
    // On a miss a new context of type None is appended to GEngine's list. Repeated misses for the
    // same world therefore each add another context, and a setter such as SetCommitMapChange
    // writes into that fresh context.
    return GEngine->AddWorldContext(EWorldType::None);
}

FWorldContext& UEngine::GetWorldContextFromGameViewport(const UGameViewportClient* Viewport) {
    for (FWorldContext* Context : WorldContexts) {
        if (Context->GameViewport == Viewport) return *Context;
    }
    // Same fallback as the world lookup: no matching viewport adds a context of type None rather
    // than returning null.
    return GEngine->AddWorldContext(EWorldType::None);
}

FWorldContext& UEngine::GetWorldContextFromHandle(FName ContextName) {
    for (FWorldContext* Context : WorldContexts) {
        if (Context->ContextName == ContextName) return *Context;
    }
    return GEngine->AddWorldContext(EWorldType::None);
}

void UEngine::ReportReferencedObjects(UObject* Object, FReferenceCollector& Collector) {
    // Registered as the class's collector, so Object is always the engine being scanned.
    UEngine* const Engine = static_cast<UEngine*>(Object);
    for (FWorldContext* Context : Engine->WorldContexts) Context->ReportReferencedObjects(Collector);
    if (Engine->AudioDeviceManager) Engine->AudioDeviceManager->ReportReferencedObjects(Collector);
}

void FWorldContext::ReportReferencedObjects(FReferenceCollector& Collector) {
    // Each slot is passed by reference, so the collector can update or clear it in place.
    Collector.AddReferencedObject(PendingNetGame);
    for (ULevel*& Level : LoadedLevelsForPendingMapChange) Collector.AddReferencedObject(Level);
    Collector.AddReferencedObject(GameViewport);
    Collector.AddReferencedObject(OwningGameInstance);
    for (FNamedNetDriver& Driver : ActiveNetDrivers) Collector.AddReferencedObject(Driver.NetDriver);
    Collector.AddReferencedObject(CurrentWorld);
    for (UObject*& Referencer : ObjectReferencers) Collector.AddReferencedObject(Referencer);
}

void FWorldContext::SetCurrentWorld(UWorld* World) {
    if (World) World->SetAudioDeviceHandle(AudioDeviceHandle);
    // The slots are compared against the old CurrentWorld, so they must be redirected before
    // CurrentWorld is overwritten below.
    for (UWorld** Slot : WorldReferences) {
        if (*Slot == CurrentWorld) *Slot = World;
    }
    CurrentWorld = World;
}

void UEngine::SetClientTravel(UWorld* World, const TCHAR* NextURL, ETravelType TravelType) {
    FWorldContext& Context = GetWorldContextFromWorld(World);
    Context.ClientTravelURL = NextURL;
    Context.ClientTravelType = TravelType;
    // A listen option left over from the last URL is removed so that it does not carry into the
    // next travel.
    if (Context.LastURL.HasOption(u"Listen")) Context.LastURL.RemoveOption(u"Listen");
}

void UEngine::DiscardClosedGameViewports() {
    for (FWorldContext* Context : WorldContexts) {
        if (Context->OwningGameInstance) Context->OwningGameInstance->DiscardClosedViewportPlayers();
        UGameViewportClient* const Client = Context->GameViewport;
        if (Client && !Client->HasViewport()) {
            // The engine's own GameViewport is cleared too when it is the closed client, so no
            // pointer to it survives in either place.
            if (GameViewport == Client) GameViewport = nullptr;
            Context->GameViewport = nullptr;
        }
    }
}

void UEngine::NotifyWorldAdded(UWorld* World) { WorldAddedEvent.Broadcast(World); }

void UEngine::NotifyWorldDestroyed(UWorld* World) { WorldDestroyedEvent.Broadcast(World); }

void UEngine::SetCommitMapChange(UWorld* World, bool bCommit) { GetWorldContextFromWorld(World).bCommitMapChange = bCommit; }

void UEngine::AddPendingLevelStreamingStatus(UWorld* World, FName PackageName, bool bShouldBeLoaded, bool bShouldBeVisible,
                                             int32 LODIndex) {
    FLevelStreamingStatus Status;
    Status.PackageName = PackageName;
    Status.bShouldBeLoaded = bShouldBeLoaded;
    Status.bShouldBeVisible = bShouldBeVisible;
    Status.LODIndex = LODIndex;
    GetWorldContextFromWorld(World).PendingLevelStreamingStatusUpdates.Add(Status);
}

void UEngine::CheckWorldsCleanedUp() {
    TArray<UObject*> Worlds;
    // Class default objects are excluded, so only real worlds are checked.
    CollectObjectsOfClass(UWorld::StaticClass(), Worlds, true, RF_ClassDefaultObject);
    for (UObject* Object : Worlds) {
        UWorld* World = static_cast<UWorld*>(Object);
        // Preview and inactive worlds may outlive their contexts and are skipped.
        if (World->WorldType == EWorldType::Preview || World->WorldType == EWorldType::Inactive) continue;
        // A world still held by a context counts as live; only worlds with no context are
        // reported.
        if (FindWorldContext(World) != nullptr) continue;
        // Logs the references to the leftover world before the fatal error below stops the process
        // at the first such world.
        Exec(nullptr, *FString::Printf(u"OBJ REFS CLASS=WORLD NAME=%s", *World->GetPathString()), FLogRedirector::Get());
        // The chain that keeps the world alive: the world first, back to the root that holds it.
        FString Chain;
        const TMap<UObject*, UProperty*> Route =
            FArchiveTraceRoute::FindShortestRootPath(World, true, EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
        for (const auto& Link : Route) {
            Chain += FString::Printf(u"   %s%s%s\r\n", *Link.Key->GetClassAndPathName(), Link.Value ? u" -> " : u"",
                                     Link.Value ? *Link.Value->GetFName().ToString() : u"");
        }
        LowLevelFatalError(__FILE__, __LINE__, u"%s not cleaned up by garbage collection!\r\n%s", *World->GetClassAndPathName(), *Chain);
    }
}

// ---- Players and network role ----

const TArray<ULocalPlayer*>& UEngine::GetLocalPlayers(const UWorld* World) {
    // Goes through GetWorldContextFromWorld, so an unknown world adds a context and yields an
    // empty list.
    return EngineDetail::PlayersOf(GetWorldContextFromWorld(World));
}

const TArray<ULocalPlayer*>& UEngine::GetLocalPlayers(const UGameViewportClient* Viewport) {
    return EngineDetail::PlayersOf(GetWorldContextFromGameViewport(Viewport));
}

ULocalPlayer* UEngine::GetLocalPlayerAt(const UWorld* World, int32 Index) {
    const TArray<ULocalPlayer*>& Players = GetLocalPlayers(World);
    // An out-of-range index, including any index into an empty list, gives null instead of
    // failing.
    return Players.IsValidIndex(Index) ? Players[Index] : nullptr;
}

ULocalPlayer* UEngine::GetFirstLocalPlayer(const UWorld* World) { return GetLocalPlayerAt(World, 0); }

bool UEngine::HasSeveralLocalPlayers(const UWorld* World) {
    // With a world, only that world's context counts; with null, any context holding more than one
    // player answers true.
    if (World) return GetLocalPlayerCount(World) > 1;
    for (const FWorldContext* Context : WorldContexts) {
        if (Context->OwningGameInstance && Context->OwningGameInstance->GetNumLocalPlayers() > 1) return true;
    }
    return false;
}

namespace EngineDetail {
// The context that decides the game's network role: the first game context with a world, or in
// play in editor the current instance's.
const FWorldContext* GameRoleContext(const TArray<FWorldContext*>& Contexts) {
    for (const FWorldContext* Context : Contexts) {
        if (Context->World() == nullptr) continue;
        // GPlayInEditorID of -1 selects the first Game context; any other value selects the PIE
        // context whose instance number equals it.
        if (GPlayInEditorID == -1 ? Context->WorldType == EWorldType::Game
                                  : Context->WorldType == EWorldType::PIE && Context->PlayInEditorInstance == GPlayInEditorID) {
            return Context;
        }
    }
    return nullptr;
}
} // namespace EngineDetail

bool UEngine::IsClientGame() {
    const FWorldContext* Context = EngineDetail::GameRoleContext(WorldContexts);
    // With no matching context the answer is false, so a standalone process is neither client nor
    // dedicated server.
    return Context && Context->World()->GetNetMode() == NM_Client;
}

bool UEngine::IsDedicatedServerGame() {
    const FWorldContext* Context = EngineDetail::GameRoleContext(WorldContexts);
    return Context && Context->World()->GetNetMode() == NM_DedicatedServer;
}

// A null world is treated as standalone.
ENetMode UEngine::GetNetMode(const UWorld* World) { return World ? World->GetNetMode() : NM_Standalone; }

UWorld* UEngine::GetWorldFromContextObject(const UObject* Object, bool bChecked) const {
    if (!Object) return nullptr;
    // Unchecked, the object's own GetWorld result is returned, null included.
    if (!bChecked) return Object->GetWorld();
    // Checked, an object that does not implement GetWorld gets the global GWorld instead.
    return Object->ImplementsGetWorld() ? Object->GetWorld() : GWorld;
}

// The font getters read GEngine, not this, so they answer for the global engine whichever instance
// is called.
UFont* UEngine::GetTinyFont() { return GEngine->TinyFont; }
UFont* UEngine::GetSmallFont() { return GEngine->SmallFont; }
UFont* UEngine::GetMediumFont() { return GEngine->MediumFont; }
UFont* UEngine::GetLargeFont() { return GEngine->LargeFont; }
UFont* UEngine::GetSubtitleFont() { return GEngine->SubtitleFont; }

// ---- Garbage collection ----

void UEngine::RequestGarbageCollection(bool bFullPurge) {
    for (FWorldContext* Context : WorldContexts) {
        // Contexts without a world are skipped; each world receives the same full-purge flag.
        if (UWorld* World = Context->World()) World->RequestGarbageCollection(bFullPurge);
    }
}
