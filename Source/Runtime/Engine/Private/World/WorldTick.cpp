// The world's frame: one call of UWorld::Tick advances the clocks, runs the tick groups through
// the tick task manager, the world's timers and the end-of-frame work, and collects garbage at
// its interval. Read top to bottom it is the frame's order.
#include "World/World.h"

#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/LatentActionManager.h"
#include "ScriptLibraries/DebugDrawing.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "Misc/AssertionMacros.h"
#include "Serialization/AsyncLoading.h"
#include "Tick/TickTaskManager.h"
#include "Tick/TimerManager.h"
#include "UObject/GarbageCollection.h"
#include "World/Level.h"
#include "World/WorldComposition.h"
#include "World/WorldSettings.h"

namespace WorldTickDetail {

// One frame of game time is never shorter or longer than this, however long the real frame took.
constexpr float MinFrameDelta = 0.0005f;
constexpr float MaxFrameDelta = 0.4f;
// An incremental purge destroys objects for at most this long per tick.
constexpr float IncrementalPurgeSeconds = 0.002f;

int32 CollectGarbageEveryFrame() {
    // Registered before main (Registrations/PhysicsTickFrameTimeConsoleVariables.cpp).
    static IConsoleVariable* const Variable = FConsoleManager::Get().FindConsoleVariable(u"CollectGarbageEveryFrame");
    checkf(Variable != nullptr, u"Console variable %s is not registered", u"CollectGarbageEveryFrame");
    return Variable->GetInt();
}

float DilatedClampedDelta(float RawDelta, const AWorldSettings* Settings) {
    float Delta = RawDelta;
    if (Settings) Delta *= Settings->MatineeTimeDilation * Settings->TimeDilation * Settings->DemoPlayTimeDilation;
    if (Delta < MinFrameDelta) return MinFrameDelta;
    if (Delta >= MaxFrameDelta) return MaxFrameDelta;
    return Delta;
}

// Runs one tick group; the blocking ones wait for it and every group before it.
void RunTickGroup(UWorld& World, ETickingGroup Group, bool bBlockTillComplete) {
    FTickTaskManagerInterface::Get().RunGroup(Group, bBlockTillComplete);
    World.CurrentTickGroup = Group + 1;
}

// The services the frame calls in its order that come with later subsystems: each is where that
// subsystem's per-frame work goes, and does nothing until it exists.
void BeginHeadMountedDisplayFrame(UWorld&) {}
void EndHeadMountedDisplayFrame(UWorld&) {}
// A client whose connection to the server closed reports it through the engine's network
// failure event; worlds have no net driver yet.
void CheckServerConnection(UWorld&, float) {}
// While the server connection is pending, actors do not tick; without a net driver it is open.
bool IsServerConnectionReady(const UWorld&) { return true; }
void ShiftWorldOriginIfRequested(UWorld&) {}
void TickNavigation(UWorld&, float) {}
void DeliverAsyncTraceResults(UWorld&) {}
void LaunchAsyncTraces(UWorld&) {}
// The collision tree is built once, before the physics groups.
void PrebuildCollisionTree(UWorld&) {}
void FlushPhysicsSceneCommands(UWorld&) {}
void ResetLatentActionsProcessed(UWorld& World) { World.GetLatentActionManager().StartFrame(); }
// Every object whose actor did not update its own latent actions this frame.
void ProcessLatentActions(UWorld& World, float DeltaSeconds) { World.GetLatentActionManager().ProcessLatentActions(nullptr, DeltaSeconds); }
void TickFrameTickables(UWorld&, float, ELevelTick, bool) {}
void TickLevelSequencePlayers(UWorld&, float) {}
void UpdatePlayerCameras(UWorld&, float, bool) {}
// Components' render states refreshed at the end of the frame, and the captures deferred to it.
void FlushEndOfFrameUpdates(UWorld&) {}
void UpdateSceneAndCaptures(UWorld&) {}
void TickEffectsSystem(UWorld&, float) {}

} // namespace WorldTickDetail

void UWorld::Tick(ELevelTick TickType, float DeltaSeconds) {
    using namespace WorldTickDetail;
    const float RawDelta = DeltaSeconds;
    BeginHeadMountedDisplayFrame(*this);
    AWorldSettings* const Settings = GetWorldSettings();

    bTicking = true;
    DebugBatches->BeginFrame(RawDelta);
    // Decided once: a pause that begins during the frame takes effect on the next one.
    const bool bPaused = IsPaused();

    NetReceiveEvent.Broadcast(RawDelta);
    if (NetMode == NM_Client) CheckServerConnection(*this, RawDelta);

    RealTimeSeconds += RawDelta;
    if (!bPaused) AudioTimeSeconds += RawDelta;
    DeltaSeconds = DilatedClampedDelta(RawDelta, Settings);
    DeltaTimeSeconds = DeltaSeconds;
    if (!bPaused) TimeSeconds += DeltaSeconds;

    if (bOnlyPlayersTick) TickType = LEVELTICK_ViewportsOnly;

    if (Settings && (Settings->bHighPriorityLoading || Settings->bHighPriorityLoadingLocal) && GEngine) {
        ProcessAsyncLoading(true, true, GEngine->PriorityAsyncLoadingExtraTime * 0.001f);
    }
    ShiftWorldOriginIfRequested(*this);
    if (!bPaused) TickNavigation(*this, DeltaSeconds);

    const bool bDoingActorTicks = TickType != LEVELTICK_TimeOnly && !bPaused && IsServerConnectionReady(*this);
    ResetLatentActionsProcessed(*this);

    FTickTaskManagerInterface& TickManager = FTickTaskManagerInterface::Get();
    if (bDoingActorTicks) {
        DeliverAsyncTraceResults(*this);
        PreparePhysicsFrame(DeltaSeconds);
        CurrentTickGroup = TG_PrePhysics;
        TickManager.BeginFrame(this, TickTaskLevel, Levels, DeltaSeconds, TickType);
        RunTickGroup(*this, TG_PrePhysics, true);
        // The build may spawn and destroy, which is refused while the world counts as ticking.
        bTicking = false;
        PrebuildCollisionTree(*this);
        bTicking = true;
        RunTickGroup(*this, TG_StartPhysics, true);
        // During-physics work overlaps the simulation; later groups wait for it.
        RunTickGroup(*this, TG_DuringPhysics, false);
        RunTickGroup(*this, TG_EndPhysics, true);
        FlushPhysicsSceneCommands(*this);
        for (ETickingGroup Group : {TG_PreCloth, TG_StartCloth, TG_EndCloth, TG_PostPhysics}) RunTickGroup(*this, Group, true);
    } else if (bPaused) {
        TickManager.RunPausedFrame(this, TickTaskLevel, Levels, DeltaSeconds, LEVELTICK_PauseTick);
    }

    if (!bPaused) ProcessLatentActions(*this, DeltaSeconds);
    if (TickType != LEVELTICK_TimeOnly && !bPaused) ResolveTimerManager().Tick(DeltaSeconds);
    TickFrameTickables(*this, DeltaSeconds, TickType, bPaused);
    if (TickType != LEVELTICK_TimeOnly && !bPaused) TickLevelSequencePlayers(*this, DeltaSeconds);
    UpdatePlayerCameras(*this, DeltaSeconds, bPaused);
    if (!bPaused && IsGameWorld()) {
        if (NetMode != NM_Client) UpdateStreamingFromVolumes();
        if (WorldComposition) WorldComposition->UpdateStreamingState();
    }

    if (bDoingActorTicks) {
        RunTickGroup(*this, TG_PostUpdateWork, true);
        TickManager.FinishFrame();
        LaunchAsyncTraces(*this);
    }

    NetSendEvent.Broadcast(RawDelta);
    FlushEndOfFrameUpdates(*this);
    NetAfterSendEvent.Broadcast();
    UpdateSceneAndCaptures(*this);
    if (!bPaused) TickEffectsSystem(*this, DeltaSeconds);

    if (bDebugStepOneFrame) {
        bDebugPaused = true;
        bDebugStepOneFrame = false;
    }
    bTicking = false;

    ConditionalCollectGarbage(DeltaSeconds);

    if (bOnlyPlayersTickPending) {
        bOnlyPlayersTick = true;
        bOnlyPlayersTickPending = false;
    }
    EndHeadMountedDisplayFrame(*this);
}

void UWorld::ConditionalCollectGarbage(float DeltaSeconds) {
    const EObjectFlags KeepFlags = EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS);
    const float Interval = GEngine ? GEngine->TimeBetweenPurgingPendingKillObjects : 0.0f;
    if (bFullPurgePending) {
        // Refused while loading holds the collector: the request stays for a later tick.
        if (CollectGarbageIfIdle(KeepFlags, true)) {
            CompactLevelActorLists();
            bFullPurgePending = false;
            SecondsSincePurge = 0.0f;
        }
    } else if (HasBegunPlay()) {
        SecondsSincePurge += DeltaSeconds;
        if (bSkipNextCollection) {
            bSkipNextCollection = false;
        } else if (IsPurgePending() || SecondsSincePurge <= Interval || Interval <= 0.0f) {
            PurgeGarbageIncrementally(true, WorldTickDetail::IncrementalPurgeSeconds);
        } else if (!IsLoadingAsync() && CollectGarbageIfIdle(KeepFlags, false)) {
            CompactLevelActorLists();
            SecondsSincePurge = 0.0f;
        }
    }
    if (WorldTickDetail::CollectGarbageEveryFrame() > 0) {
        bFullPurgePending = true;
        SecondsSincePurge = Interval + 1.0f;
    }
}

bool UWorld::IsPaused() const {
    const AWorldSettings* Settings = GetWorldSettings();
    if (Settings && Settings->Pauser && PauseNotBeforeSeconds <= TimeSeconds) return true;
    if (bBlockOnAsyncLoadRequested && NetMode == NM_Client) return true;
    if (GEngine) {
        const FWorldContext* Context = GEngine->FindWorldContext(this);
        if (Context && Context->bCommitMapChange) return true;
    }
    return WorldType == EWorldType::PIE && bDebugPaused;
}

void UWorld::RequestGarbageCollection(bool bFullPurge) {
    SecondsSincePurge = (GEngine ? GEngine->TimeBetweenPurgingPendingKillObjects : 0.0f) + 1.0f;
    bFullPurgePending = bFullPurgePending || bFullPurge;
}

void UWorld::CompactLevelActorLists() {
    for (ULevel* Level : Levels) {
        if (!Level) continue;
        // The first two slots keep their place: the world settings and the default brush.
        for (int32 Index = Level->Actors.Num() - 1; Index >= 2; --Index) {
            if (Level->Actors[Index]) continue;
            Level->Actors.RemoveAt(Index);
            if (Index <= Level->iFirstNetRelevantActor) --Level->iFirstNetRelevantActor;
        }
    }
}

FTimerManager& UWorld::ResolveTimerManager() const { return *TimerManager; }
