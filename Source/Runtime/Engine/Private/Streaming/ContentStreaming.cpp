/*
 * Keeps one process-wide set of streaming managers, forwards engine events to each of them, and
 * gathers the view positions that drive streaming each frame. Get creates the set on first use and
 * chooses whether to start the texture streamer from the command line and the r.TextureStreaming
 * setting; Shutdown deletes the set and makes any later Get fail its check. Views come in through
 * AddViewpoint and AddLocationRequest and go into one-frame and lasting lists, and UpdateStreaming
 * folds those lists into CombinedViewpoints before running each manager's update. Each tick sets
 * bClearViewpointsOnAdd, so the first add of the next frame empties the one-frame lists, while
 * lasting views stay until their duration runs out.
 */
#include "ContentStreaming.h"

#include "Actors/Actor.h"
#include "Components/PrimitiveComponent.h"
#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "HAL/ConsoleManager.h"
#include "Math/MathUtility.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Parse.h"
#include "MipBiasFade.h"
#include "RHI.h"
#include "RenderingThread.h"
#include "Streaming/LevelStreamingData.h"
#include "StreamingConsoleValues.h"
#include "Streaming/TextureStreamer.h"
#include "UObject/Class.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"
#include "World/Level.h"

#include <cmath>
#include <limits>

namespace ContentStreamingDetail {
// Owned here: created by Get and deleted by Shutdown.
FStreamingManagerSet* GStreamingManagerSet = nullptr;
// Once set, this is never cleared, so Get after Shutdown always fails its check.
bool GHasShutdown = false;

// The audio chunk streamer joins the set here once it exists; until then the set has none.
FStreamingManagerBase* MakeAudioStreamer() { return nullptr; }

// The test is per axis and strict: (0,0,0) matches (0.4,-0.4,0.49) but does not match (0.5,0,0).
bool SameOrigin(const FVector& A, const FVector& B) {
    return FMath::Abs(A.X - B.X) < 0.5f && FMath::Abs(A.Y - B.Y) < 0.5f && FMath::Abs(A.Z - B.Z) < 0.5f;
}

// Adds Viewpoint to List, merging it into every entry at the same place with the same screen
// sizes and override flag: they take its duration and, unless it is 1, its boost.
void AddOrMergeViewpoint(TArray<FStreamingViewpoint>& List, const FStreamingViewpoint& Viewpoint) {
    // The loop does not break, so several matching entries are all updated. For example, an
    // existing boost of 2 merged with a new boost of 1 stays 2, while its duration becomes the new
    // view's duration.
    bool bMerged = false;
    for (FStreamingViewpoint& Existing : List) {
        if (SameOrigin(Existing.Origin, Viewpoint.Origin) && FMath::Abs(Existing.ViewWidth - Viewpoint.ViewWidth) < 1e-8f &&
            FMath::Abs(Existing.FovScaledWidth - Viewpoint.FovScaledWidth) < 1e-8f && Existing.bOverrideLocation == Viewpoint.bOverrideLocation) {
            Existing.Duration = Viewpoint.Duration;
            if (FMath::Abs(Viewpoint.Boost - 1.0f) >= 1e-8f) Existing.Boost = Viewpoint.Boost;
            bMerged = true;
        }
    }
    if (!bMerged) List.Add(Viewpoint);
}

// Every texture in memory (streamable ones only with bOnlyStreamable) re-creates its resource.
void RecreateTextureResources(bool bOnlyStreamable) {
    TArray<IStreamableTexture*> Textures;
    for (FObjectArrayIterator It(UObject::StaticClass()); It; ++It) {
        // Objects that do not implement IStreamableTexture are skipped by the dynamic_cast.
        if (auto* Texture = dynamic_cast<IStreamableTexture*>(static_cast<UObject*>(*It))) {
            if (!bOnlyStreamable || Texture->bIsStreamable) Textures.Add(Texture);
        }
    }
    for (IStreamableTexture* Texture : Textures) Texture->RecreateResource();
}
} // namespace ContentStreamingDetail

using namespace ContentStreamingDetail;

void FStreamingManagerBase::TickStreaming(float DeltaSeconds, bool bProcessEverything) {
    UpdateStreaming(DeltaSeconds, bProcessEverything);
    // The flag is only touched while the set exists and has not been shut down, because going
    // through Get here would either fail its check or create the set.
    if (!FStreamingManagerSet::HasShutdown() && GStreamingManagerSet) GStreamingManagerSet->bClearViewpointsOnAdd = true;
}

FStreamingManagerSet& FStreamingManagerSet::Get() {
    checkf(!GHasShutdown, u"The streaming managers are used after their shutdown.");
    if (!GStreamingManagerSet) {
        GStreamingManagerSet = new FStreamingManagerSet();
        // The switch runs before the setting is read, so -NoTextureStreaming has already forced
        // r.TextureStreaming to 0 when the texture streamer decision is made.
        ApplyNoTextureStreamingSwitch();
        // bCreating is true, so textures already in memory are not re-created during first
        // creation.
        GStreamingManagerSet->ApplyTextureStreamingSetting(true);
        if (FStreamingManagerBase* Audio = MakeAudioStreamer()) {
            GStreamingManagerSet->AudioStreamer = Audio;
            GStreamingManagerSet->Managers.Add(Audio);
        }
    }
    return *GStreamingManagerSet;
}

bool FStreamingManagerSet::HasShutdown() { return GHasShutdown; }

void FStreamingManagerSet::ApplyNoTextureStreamingSwitch() {
    // If the command line is not initialized yet, the switch is silently not applied.
    if (!FCommandLine::IsInitialized() || !FParseHelpers::HasParam(FCommandLine::Get(), u"NoTextureStreaming")) return;
    if (IConsoleVariable* Streaming = FConsoleManager::Get().FindConsoleVariable(u"r.TextureStreaming")) {
        Streaming->Set(u"0", EConsoleSetBy::Commandline);
    }
}

void FStreamingManagerSet::Shutdown() {
    // Deleting the set runs its destructor, which deletes every manager, including the texture
    // streamer.
    delete GStreamingManagerSet;
    GStreamingManagerSet = nullptr;
    GHasShutdown = true;
}

FStreamingManagerSet::FStreamingManagerSet() = default;

FStreamingManagerSet::~FStreamingManagerSet() {
    // The set owns its managers, and each pointer in Managers is deleted exactly once here.
    for (FStreamingManagerBase* Manager : Managers) delete Manager;
}

bool FStreamingManagerSet::ApplyTextureStreamingSetting(bool bCreating) {
    IConsoleVariable* Setting = FConsoleManager::Get().FindConsoleVariable(u"r.TextureStreaming");
    // A missing console variable counts as enabled. For example, RHI support with
    // r.TextureStreaming set to 0 gives false, and no RHI support always gives false.
    const bool bWanted = GRHISupportsTextureStreaming && (!Setting || Setting->GetInt() != 0);
    if (bWanted && !TextureStreamer) {
        if (GConfig) GConfig->GetFloat(u"TextureStreaming", u"LoadMapTimeLimit", LoadMapTimeLimit, GEngineIni);
        TextureStreamer = new FTextureStreamer();
        // Inserting at index 0 makes the texture streamer update, wait and answer commands before
        // any other manager.
        Managers.Insert(TextureStreamer, 0);
        // Streamable textures register when their resource is made, so the new streamer learns
        // of the ones already in memory by having them made again.
        if (!bCreating) RecreateTextureResources(false);
    } else if (!bWanted && TextureStreamer) {
        // The order matters here: textures are re-created while the streamer still exists, its
        // requests are waited on with no time limit and no logging, and only then is it removed
        // and deleted. The pointer is then nulled so a later call can create a new streamer.
        RecreateTextureResources(true);
        TextureStreamer->WaitForRequests(0.0f, false);
        Managers.Remove(TextureStreamer);
        delete TextureStreamer;
        TextureStreamer = nullptr;
    }
    // The return value is the desired state, not whether anything changed.
    return bWanted;
}

// ---- Viewpoints ----

void FStreamingManagerSet::StartNewFrameListsIfDue() {
    // The flag is consumed here, so only the first add after a tick clears the lists. Mode 0 keeps
    // the lasting views.
    if (!bClearViewpointsOnAdd) return;
    bClearViewpointsOnAdd = false;
    ClearViewpoints(0);
}

void FStreamingManagerSet::AddViewpoint(const FVector& Origin, float ScreenSize, float FovScreenSize, float BoostFactor,
                                        bool bOverrideLocation, float Duration, AActor* BoostActor) {
    // An origin with any coordinate of magnitude 1e20 or more is dropped before anything else,
    // including before the frame lists are cleared.
    if (FMath::Abs(Origin.X) >= 1e20f || FMath::Abs(Origin.Y) >= 1e20f || FMath::Abs(Origin.Z) >= 1e20f) return;
    FStreamingViewpoint Viewpoint;
    Viewpoint.Origin = Origin;
    Viewpoint.ViewWidth = ScreenSize;
    Viewpoint.FovScaledWidth = FovScreenSize;
    // The boost is scaled by r.Streaming.Boost, which defaults to 1: a BoostFactor of 2 with a
    // console value of 1.5 gives 3.
    Viewpoint.Boost = BoostFactor * StreamingConsoleFloat(u"r.Streaming.Boost", 1.0f);
    Viewpoint.bOverrideLocation = bOverrideLocation;
    Viewpoint.BoostActor = FWeakObjectPtr(BoostActor);
    StartNewFrameListsIfDue();
    // A positive Duration puts the view in the lasting list; zero or a negative value makes it a
    // one-frame view.
    if (Duration > 0.0f) {
        Viewpoint.Duration = Duration;
        AddOrMergeViewpoint(LastingViewpoints, Viewpoint);
        return;
    }
    // A one-frame view where a lasting one stands replaces it.
    for (int32 Index = LastingViewpoints.Num() - 1; Index >= 0; --Index) {
        if (SameOrigin(LastingViewpoints[Index].Origin, Origin)) LastingViewpoints.RemoveAtSwap(Index);
    }
    AddOrMergeViewpoint(PendingViewpoints, Viewpoint);
}

// Requests are never merged, so repeated requests pile up until the next clear or rebuild turns
// them into views.
void FStreamingManagerSet::AddLocationRequest(const FVector& Location, float BoostFactor, bool bOverrideLocation, float Duration) {
    StartNewFrameListsIfDue();
    FStreamingLocationRequest Request;
    Request.Location = Location;
    Request.Boost = BoostFactor * StreamingConsoleFloat(u"r.Streaming.Boost", 1.0f);
    Request.Duration = Duration;
    Request.bOverrideLocation = bOverrideLocation;
    LocationRequests.Add(Request);
}

// Mode 1 also drops the lasting views; any other value keeps them.
void FStreamingManagerSet::ClearViewpoints(int32 Mode) {
    PendingViewpoints.Empty();
    LocationRequests.Empty();
    if (Mode == 1) LastingViewpoints.Empty();
}

bool FStreamingManagerSet::IsSplitScreenPlay() const {
    return GEngine && GEngine->GameViewport && GEngine->GameViewport->ActiveSplitscreenLayout != ESplitscreenLayout::None;
}

void FStreamingManagerSet::RebuildViewpoints(float DeltaSeconds) {
    // Reserves space for the most entries the combined list can get, which is one per pending
    // view, lasting view and request.
    CombinedViewpoints.Empty(PendingViewpoints.Num() + LastingViewpoints.Num() + LocationRequests.Num());

    // Requests have no screen of their own: they borrow the first view's, else an 80-degree one.
    float ScreenSize = 1280.0f;
    // The fallback FOV-scaled width works out to 1280 / tan(0.698) ≈ 1525.
    float FovScreenSize = 1280.0f / std::tan(0.69813174f);
    if (PendingViewpoints.Num() > 0) {
        ScreenSize = PendingViewpoints[0].ViewWidth;
        FovScreenSize = PendingViewpoints[0].FovScaledWidth;
    } else if (LastingViewpoints.Num() > 0) {
        ScreenSize = LastingViewpoints[0].ViewWidth;
        FovScreenSize = LastingViewpoints[0].FovScaledWidth;
    }
    for (int32 Index = 0; Index < LocationRequests.Num(); ++Index) {
        // Copied first: the add may empty the request list when no view came this frame.
        const FStreamingLocationRequest Request = LocationRequests[Index];
        // Each request goes through AddViewpoint, so it faces the same far-origin filter and is
        // routed by its Duration into the lasting list or the one-frame list like any view.
        AddViewpoint(Request.Location, ScreenSize, FovScreenSize, Request.Boost, Request.bOverrideLocation, Request.Duration);
    }

    // For example, two pending views in split screen shrink a width of 1920 to 1440, while a
    // single view keeps its full width.
    const float SplitScreenFactor = PendingViewpoints.Num() > 1 && IsSplitScreenPlay() ? 0.75f : 1.0f;
    // Lasting views are added before pending ones, identical views collapse through
    // AddOrMergeViewpoint, and views with bOverrideLocation are left out.
    for (const TArray<FStreamingViewpoint>* List : {&LastingViewpoints, &PendingViewpoints}) {
        for (const FStreamingViewpoint& Viewpoint : *List) {
            if (Viewpoint.bOverrideLocation) continue;
            FStreamingViewpoint Combined = Viewpoint;
            Combined.ViewWidth *= SplitScreenFactor;
            AddOrMergeViewpoint(CombinedViewpoints, Combined);
        }
    }
    // Aging happens after the combine step. A view with 0.5 seconds left and 0.3-second frames is
    // still included in two rebuilds: its duration drops to 0.2 after the first and to -0.1 after
    // the second, when it is removed.
    for (int32 Index = LastingViewpoints.Num() - 1; Index >= 0; --Index) {
        LastingViewpoints[Index].Duration -= DeltaSeconds;
        if (LastingViewpoints[Index].Duration <= 0.0f) LastingViewpoints.RemoveAtSwap(Index);
    }
}

// ---- The managers' operations ----

void FStreamingManagerSet::TickStreaming(float DeltaSeconds, bool bProcessEverything) {
    // The setting is checked on every tick with bCreating false, so changing r.TextureStreaming at
    // runtime starts or stops the streamer and re-creates textures.
    ApplyTextureStreamingSetting(false);
    UpdateStreaming(DeltaSeconds, bProcessEverything);
    // The flag is set after the update, so the first add in the next frame starts new one-frame
    // lists.
    bClearViewpointsOnAdd = true;
}

void FStreamingManagerSet::UpdateStreaming(float DeltaSeconds, bool bProcessEverything) {
    // Views are rebuilt even while paused, so lasting views keep aging while the managers are
    // skipped.
    RebuildViewpoints(DeltaSeconds);
    if (PauseCount != 0) return;
    // If RepeatCount is 0 or less, no manager runs in this call. It is reset to 1 afterward, so a
    // higher count applies only once.
    for (int32 Pass = 0; Pass < RepeatCount; ++Pass) {
        // The texture streamer's stages assume the render commands of the last pass have run.
        if (Pass > 0) FlushRenderingCommands();
        for (FStreamingManagerBase* Manager : Managers) Manager->UpdateStreaming(DeltaSeconds, bProcessEverything);
    }
    RepeatCount = 1;
}

int32 FStreamingManagerSet::StreamAllNow(float TimeLimitSeconds) {
    // Mips that arrive meanwhile show at once instead of fading in.
    const float SavedMipFading = GEnableMipLevelFading;
    GEnableMipLevelFading = -1.0f;
    FlushRenderingCommands();
    // A limit within 1e-8 of zero is replaced by LoadMapTimeLimit, the value read from the engine
    // config when the texture streamer was created.
    if (FMath::Abs(TimeLimitSeconds) < 1e-8f) TimeLimitSeconds = LoadMapTimeLimit;
    // A zero delta with bProcessEverything set asks every manager for a full update before the
    // wait starts.
    UpdateStreaming(0.0f, true);
    const int32 Pending = WaitForRequests(TimeLimitSeconds, true);
    // The saved fading value is restored after the wait, and the number of requests still pending
    // is returned to the caller.
    GEnableMipLevelFading = SavedMipFading;
    return Pending;
}

int32 FStreamingManagerSet::WaitForRequests(float TimeLimitSeconds, bool bLogResults) {
    int32 Pending = 0;
    // The result is the sum of the requests each manager reports as still pending after the wait.
    for (FStreamingManagerBase* Manager : Managers) Pending += Manager->WaitForRequests(TimeLimitSeconds, bLogResults);
    return Pending;
}

void FStreamingManagerSet::CancelForcedStreaming() {
    for (FStreamingManagerBase* Manager : Managers) Manager->CancelForcedStreaming();
}
void FStreamingManagerSet::OnLevelChanged() {
    for (FStreamingManagerBase* Manager : Managers) Manager->OnLevelChanged();
}
void FStreamingManagerSet::IgnoreWorldForFrames(int32 FrameCount) {
    for (FStreamingManagerBase* Manager : Managers) Manager->IgnoreWorldForFrames(FrameCount);
}
bool FStreamingManagerSet::HandleCommand(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) {
    for (FStreamingManagerBase* Manager : Managers) {
        // The first manager that handles the command ends the search, which means the texture
        // streamer is asked first because it sits at index 0.
        if (Manager->HandleCommand(InWorld, Cmd, Ar)) return true;
    }
    return false;
}
void FStreamingManagerSet::RegisterLevel(ULevel* Level) {
    for (FStreamingManagerBase* Manager : Managers) Manager->RegisterLevel(Level);
}
void FStreamingManagerSet::UnregisterLevel(ULevel* Level) {
    for (FStreamingManagerBase* Manager : Managers) Manager->UnregisterLevel(Level);
}
void FStreamingManagerSet::RegisterOrBuildLevel(ULevel* Level) {
    // A null level is ignored. A level whose data is not built yet gets it built instead of being
    // registered in this call.
    if (!Level) return;
    if (Level->bStreamingDataBuilt) {
        RegisterLevel(Level);
    } else {
        BuildLevelStreamingData(*Level);
    }
}
void FStreamingManagerSet::OnActorSpawned(AActor* Actor) {
    for (FStreamingManagerBase* Manager : Managers) Manager->OnActorSpawned(Actor);
}
void FStreamingManagerSet::OnActorDestroyed(AActor* Actor) {
    for (FStreamingManagerBase* Manager : Managers) Manager->OnActorDestroyed(Actor);
}

namespace ContentStreamingDetail {
bool IsMeshComponent(const UPrimitiveComponent* Primitive) {
    // The class is looked up once and cached. If it is not found, null is cached and every
    // primitive is rejected from then on.
    static UClass* const MeshClass = static_cast<UClass*>(StaticFindObject(UClass::StaticClass(), nullptr, u"/Script/Engine.MeshComponent"));
    return Primitive && MeshClass && Primitive->IsA(MeshClass);
}
} // namespace ContentStreamingDetail

void FStreamingManagerSet::OnPrimitiveAttached(UPrimitiveComponent* Primitive, int32 DynamicKind) {
    // Primitives that are not mesh components never reach any manager; the detached and updated
    // events use the same filter.
    if (!IsMeshComponent(Primitive)) return;
    for (FStreamingManagerBase* Manager : Managers) Manager->OnPrimitiveAttached(Primitive, DynamicKind);
}
void FStreamingManagerSet::OnPrimitiveDetached(UPrimitiveComponent* Primitive) {
    if (!IsMeshComponent(Primitive)) return;
    for (FStreamingManagerBase* Manager : Managers) Manager->OnPrimitiveDetached(Primitive);
}
void FStreamingManagerSet::OnPrimitiveUpdated(UPrimitiveComponent* Primitive) {
    if (!IsMeshComponent(Primitive)) return;
    for (FStreamingManagerBase* Manager : Managers) Manager->OnPrimitiveUpdated(Primitive);
}

int32 FStreamingManagerSet::GetWantingCount() const {
    int32 Count = 0;
    // The result is the sum of every manager's wanting count; with no managers it is 0.
    for (FStreamingManagerBase* Manager : Managers) Count += Manager->GetWantingCount();
    return Count;
}
int32 FStreamingManagerSet::GetWantingSerial() const {
    // The result is the smallest serial among the managers; with no managers it stays at the int32
    // maximum.
    int32 Serial = std::numeric_limits<int32>::max();
    for (FStreamingManagerBase* Manager : Managers) Serial = FMath::Min(Serial, Manager->GetWantingSerial());
    return Serial;
}
