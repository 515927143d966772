/*
 * Runs a texture streaming manager that tracks streamable textures and loaded levels and spreads
 * each update over several calls. Textures and levels first land in pending lists. The first stage
 * of a cycle waits for the background task, resizes the pool, turns pending textures into records
 * and pending levels into level records with packed instance blocks, and drops levels marked for
 * removal. Later stages refresh the records in slices and start the task that works out wanted
 * mips on the worker pool; once it is done the budget pass turns its results into mip changes.
 * Each texture's StreamingIndex holds its slot in either the pending list or the records array.
 */
#include "Streaming/TextureStreamer.h"

#include "HAL/ConsoleManager.h"
#include "HAL/PlatformTime.h"
#include "Math/MathUtility.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Parse.h"
#include "Misc/WorkerThreadPool.h"
#include "World/Level.h"
#include "StreamingConsoleValues.h"

// Pool status shared by the constructor and ApplyPoolSizeRule, which read and set its size.
FTexturePoolStatus GTexturePool;

// Seconds since engine start; the streamer stores all its timestamps on this clock.
double StreamingSecondsNow() { return FPlatformTime::Seconds() - GStartTime; }

namespace TextureStreamerDetail {

// Texture groups' streamed-mip limits come with the device profiles' texture LOD settings; until
// then no group limits its streamed mips.
void ReadNumStreamedMipsByGroup(int32 (&OutNumStreamedMips)[TEXTUREGROUP_Count]) {
    // -1 stands for no limit on the group.
    for (int32& Value : OutNumStreamedMips) Value = -1;
}

// Packs a level's instances of one texture four to a block.
TArray<FTextureInstanceBlock> PackInstances(const TArray<FStreamableTextureInstance>& Instances) {
    // Lanes left unused in the last block keep X at the float maximum and zero radius and texel
    // scale; 6 instances give two blocks, the second with lanes 2 and 3 empty.
    TArray<FTextureInstanceBlock> Blocks;
    for (int32 Index = 0; Index < Instances.Num(); ++Index) {
        const int32 Lane = Index % 4;
        if (Lane == 0) {
            // A new block starts every fourth instance and all four lanes are set empty before any
            // is filled.
            FTextureInstanceBlock& Block = Blocks[Blocks.AddDefaulted()];
            for (int32 Empty = 0; Empty < 4; ++Empty) {
                Block.X[Empty] = 3.4028235e38f;
                Block.Y[Empty] = Block.Z[Empty] = Block.Radius[Empty] = Block.TexelScale[Empty] = 0.0f;
            }
        }
        FTextureInstanceBlock& Block = Blocks.Last();
        const FStreamableTextureInstance& Instance = Instances[Index];
        Block.X[Lane] = Instance.BoundingSphereCenter.X;
        Block.Y[Lane] = Instance.BoundingSphereCenter.Y;
        Block.Z[Lane] = Instance.BoundingSphereCenter.Z;
        Block.Radius[Lane] = Instance.BoundingSphereRadius;
        Block.TexelScale[Lane] = Instance.TexelFactor;
    }
    return Blocks;
}

bool IsManageable(const IStreamableTexture* Texture) {
    // A texture with no more mips than the minimum resident count has nothing to stream.
    return Texture && Texture->bIsStreamable && !Texture->IsPendingDestruction() && Texture->GetNumMips() > GMinTextureResidentMipCount;
}

} // namespace TextureStreamerDetail

using namespace TextureStreamerDetail;

// Defined with the wanted-mip pass.
FMipRequestRule* MakeStaticInstanceRule();
FMipRequestRule* MakeLevelForcedRule();

// Reads engine ini settings and the command line, picks the initial pool size, derives the byte
// amounts, installs two mip request rules and creates the task, which takes a reference to this
// streamer.
FTextureStreamer::FTextureStreamer() {
    // Kept free in the pool, and the least one eviction frees, when the ini names none.
    int32 MarginMB = 20, MinEvictMB = 10;
    if (GConfig) {
        GConfig->GetInt(u"TextureStreaming", u"MemoryMargin", MarginMB, GEngineIni);
        GConfig->GetInt(u"TextureStreaming", u"MinEvictSize", MinEvictMB, GEngineIni);
        GConfig->GetFloat(u"TextureStreaming", u"LightmapStreamingFactor", LightmapStreamingFactor, GEngineIni);
        GConfig->GetFloat(u"TextureStreaming", u"ShadowmapStreamingFactor", ShadowmapStreamingFactor, GEngineIni);
        GConfig->GetBool(u"TextureStreaming", u"UseDynamicStreaming", bUseDynamicStreaming, GEngineIni);
        GConfig->GetFloat(u"TextureStreaming", u"BoostPlayerTextures", BoostPlayerTextures, GEngineIni);
        GConfig->GetBool(u"TextureStreaming", u"NeverStreamOutTextures", bNeverStreamOutTextures, GEngineIni);
    }
    // The command-line switch turns the setting on whatever the ini says.
    if (FCommandLine::IsInitialized() && FParseHelpers::HasParam(FCommandLine::Get(), u"NeverStreamOutTextures")) {
        bNeverStreamOutTextures = true;
    }

    // A pool size console value in MB overrides; otherwise a percentage-based size already in the
    // pool is kept; otherwise the size is zero, which later sends RunBudget to the fallback pass.
    const int32 PoolSetting = StreamingConsoleInt(u"r.Streaming.PoolSize", -1);
    if (PoolSetting != -1) {
        // MB to bytes: 1000 << 20 is 1048576000.
        InitialPoolSize = int64(PoolSetting) << 20;
        GTexturePool.PoolSizeBytes = InitialPoolSize;
    } else if (GTexturePool.PoolSizeVRAMPercentage != 0) {
        InitialPoolSize = GTexturePool.PoolSizeBytes;
    } else {
        InitialPoolSize = 0;
        GTexturePool.PoolSizeBytes = 0;
    }

    MemoryMargin = int64(MarginMB) << 20;
    MinEvictSize = int64(MinEvictMB) << 20;
    // Changes in flight may hold at most half the margin; the default 20 MB margin gives 10 MB.
    InFlightBudget = MemoryMargin / 2;
    ReadNumStreamedMipsByGroup(NumStreamedMipsByGroup);
    Rules.Add(MakeStaticInstanceRule());
    Rules.Add(MakeLevelForcedRule());
    Task = new FTextureStreamingTask(*this);
}

FTextureStreamer::~FTextureStreamer() {
    // The task is finished before it and the rules are deleted, and every texture still tracked
    // gets StreamingIndex -1 so none points into the freed arrays.
    Task->Finish(true);
    delete Task;
    for (FMipRequestRule* Rule : Rules) delete Rule;
    for (FStreamedTextureRecord& Record : StreamedTextures) {
        if (Record.Texture) Record.Texture->StreamingIndex = -1;
    }
    for (IStreamableTexture* Texture : PendingTextures) Texture->StreamingIndex = -1;
}

// Per-group distance multiplier: lightmaps and shadowmaps use their ini factors, all other groups
// 1.
float FTextureStreamer::GroupDistanceFactor(const FStreamedTextureRecord& Record) const {
    if (Record.LODGroup == TEXTUREGROUP_Lightmap) return LightmapStreamingFactor;
    if (Record.LODGroup == TEXTUREGROUP_Shadowmap) return ShadowmapStreamingFactor;
    return 1.0f;
}

// ---- Registration ----

void FTextureStreamer::AddTexture(IStreamableTexture* Texture) {
    // This is the pending-list index; AddPendingTextures replaces it with the record index.
    Texture->StreamingIndex = PendingTextures.Add(Texture);
}

void FTextureStreamer::RemoveTexture(IStreamableTexture* Texture) {
    const int32 Index = Texture->StreamingIndex;
    // The same index can point into either array, so the stored pointer is compared before
    // removing.
    if (PendingTextures.IsValidIndex(Index) && PendingTextures[Index] == Texture) {
        PendingTextures.RemoveAtSwap(Index);
        // Swap removal moves the last pending texture into the freed slot, so that texture's index
        // is updated.
        if (PendingTextures.IsValidIndex(Index)) PendingTextures[Index]->StreamingIndex = Index;
    } else if (StreamedTextures.IsValidIndex(Index) && StreamedTextures[Index].Texture == Texture) {
        // Only the record's pointer is cleared here; RefreshSlice removes the record later,
        // keeping record indices stable during a cycle.
        StreamedTextures[Index].Texture = nullptr;
    }
    Texture->StreamingIndex = -1;
}

bool FTextureStreamer::IsStreamedTexture(const IStreamableTexture* Texture) const {
    // True for a manageable texture whose StreamingIndex lies within the records array.
    return Texture && StreamedTextures.IsValidIndex(Texture->StreamingIndex) && IsManageable(Texture);
}

void FTextureStreamer::RegisterLevel(ULevel* Level) {
    // The level waits until the next cycle's start; AddUnique keeps a second registration from
    // adding it twice.
    LevelsToAdd.AddUnique(Level);
    // Dynamic primitives of the level are tracked once primitives report the textures they use.
}

// Removal is deferred: the record is flagged and dropped at the next StartCycle. Each static
// texture of the level gets InstanceGoneTime set to now and each forced texture's forcing count
// drops by one, never below zero; the flag stops a second unregister from doing this again.
void FTextureStreamer::UnregisterLevel(ULevel* Level) {
    LevelsToAdd.Remove(Level);
    for (FStreamingLevelRecord& Record : Levels) {
        if (Record.Level != Level || Record.bRemove) continue;
        Record.bRemove = true;
        const double Now = StreamingSecondsNow();
        for (const auto& Pair : Level->StreamableTextureMap) {
            auto* Texture = dynamic_cast<IStreamableTexture*>(Pair.Key);
            if (IsStreamedTexture(Texture)) StreamedTextures[Texture->StreamingIndex].InstanceGoneTime = Now;
        }
        for (const auto& Pair : Level->ForcedStreamTextures) {
            auto* Texture = dynamic_cast<IStreamableTexture*>(Pair.Key);
            if (!IsStreamedTexture(Texture)) continue;
            int32& Count = StreamedTextures[Texture->StreamingIndex].ForcingLevelCount;
            Count = FMath::Max(Count - 1, 0);
        }
    }
}

// ---- The staged update ----

void FTextureStreamer::ApplyPoolSizeRule() {
    // With a fixed pool size the pool is left alone.
    if (StreamingConsoleInt(u"r.Streaming.UseFixedPoolSize", 0) != 0) return;
    const int32 Setting = StreamingConsoleInt(u"r.Streaming.PoolSize", -1);
    int64 Target = InitialPoolSize;
    if (Setting != -1) {
        Target = int64(Setting) << 20;
    } else if (GTexturePool.PoolSizeVRAMPercentage > 0 && GTexturePool.TotalGraphicsMemoryBytes > 0) {
        int64 Available = GTexturePool.TotalGraphicsMemoryBytes;
        if (GTexturePool.RenderTargetMemoryKB > 0) Available -= GTexturePool.RenderTargetMemoryKB * 1024;
        const int64 TargetMB = int64(double(GTexturePool.PoolSizeVRAMPercentage) * 0.01 * double(Available) / 1024.0 / 1024.0);
        Target = TargetMB << 20;
    }
    // Growing takes effect at once; a smaller pool waits, so a passing dip does not evict.
    const double Now = FApp::CurrentTime;
    // A shrink with an unchanged setting is applied only once 10 seconds have passed since the
    // last applied change.
    if (Setting != LastPoolSizeSetting || Target > GTexturePool.PoolSizeBytes || Now - LastPoolSizeChangeTime > 10.0) {
        GTexturePool.PoolSizeBytes = Target;
        LastPoolSizeSetting = Setting;
        LastPoolSizeChangeTime = Now;
    }
}

// Resets the per-cycle values (mip bounds to 1 and the full count, closest distance to 10000),
// recomputes the forced flag, and, for a manageable texture ready to stream, refreshes its status
// and re-reads its mip counts, since the refresh can change them.
void FTextureStreamer::RefreshRecord(FStreamedTextureRecord& Record) {
    IStreamableTexture& Texture = *Record.Texture;
    Record.ResidentMips = Texture.ResidentMips;
    Record.RequestedMips = Texture.RequestedMips;
    Record.MipFloor = 1;
    Record.MipCeiling = Record.TotalMips;
    Record.SecondsSinceRendered = float(FMath::Max(NowSeconds - Texture.GetLastRenderSeconds(), 0.0));
    Record.ClosestDistance = 10000.0f;
    const bool bForced = Texture.IsForcedResident(NowSeconds) || Record.ForcingLevelCount > 0;
    // Clears the forced, in-flight and ready flags before setting forced again when it applies.
    Record.Flags = (Record.Flags & ~(STF_ForceFullyLoaded | STF_InFlight | STF_ReadyForStreaming)) | (bForced ? STF_ForceFullyLoaded : 0u);
    Record.LODBias = Texture.CachedCombinedLODBias;
    Record.CinematicMipBias = Texture.bUseCinematicMipLevels ? Texture.NumCinematicMipLevels : 0;
    if (IsManageable(&Texture) && Texture.IsReadyForStreaming()) {
        Record.Flags |= STF_ReadyForStreaming;
        // A true result marks a mip change still in flight.
        if (Texture.RefreshStreamingStatus(true)) Record.Flags |= STF_InFlight;
        Record.ResidentMips = Texture.ResidentMips;
        Record.RequestedMips = Texture.RequestedMips;
    }
}

// Each pending texture becomes a record holding its size for each mip count up to
// GMaxTextureMipCount; MipSizes[n - 1] is the size for n mips.
void FTextureStreamer::AddPendingTextures() {
    for (IStreamableTexture* Texture : PendingTextures) {
        FStreamedTextureRecord Record;
        Record.Texture = Texture;
        Record.TotalMips = Texture->GetNumMips();
        Record.ResidentMips = Texture->ResidentMips;
        Record.RequestedMips = Texture->RequestedMips;
        Record.TargetMips = Texture->ResidentMips;
        Record.LODGroup = Texture->LODGroup;
        Record.FixedMips = Texture->CountNonStreamingMips();
        for (int32 MipCount = 1; MipCount <= FMath::Min(Record.TotalMips, GMaxTextureMipCount); ++MipCount) {
            Record.MipSizes[MipCount - 1] = Texture->GetSizeForMips(MipCount);
        }
        if (Texture->IsStreamedLightOrShadowMap()) Record.Flags |= STF_LightOrShadowMap;
        // StreamingIndex now points at the record rather than the pending slot.
        Texture->StreamingIndex = StreamedTextures.Add(Record);
        RefreshRecord(StreamedTextures.Last());
    }
    PendingTextures.Empty();
}

// Each level record counts one forcing level on each of its forced textures that already has a
// record, and stores its static instances packed per texture.
void FTextureStreamer::AddPendingLevels() {
    for (ULevel* Level : LevelsToAdd) {
        FStreamingLevelRecord& LevelRecord = Levels[Levels.AddDefaulted()];
        LevelRecord.Level = Level;
        for (const auto& Pair : Level->ForcedStreamTextures) {
            auto* Texture = dynamic_cast<IStreamableTexture*>(Pair.Key);
            // The pointer is compared because an index can still refer to a pending texture.
            if (IsStreamedTexture(Texture) && StreamedTextures[Texture->StreamingIndex].Texture == Texture) {
                ++StreamedTextures[Texture->StreamingIndex].ForcingLevelCount;
            }
        }
        for (const auto& Pair : Level->StreamableTextureMap) {
            if (auto* Texture = dynamic_cast<IStreamableTexture*>(Pair.Key)) {
                LevelRecord.InstanceBlocksByTexture.Add(Texture, PackInstances(Pair.Value));
            }
        }
    }
    LevelsToAdd.Empty();
}

// Textures are added before levels so a level's forced textures registered in the same cycle
// already have records when the forcing counts are raised.
void FTextureStreamer::StartCycle() {
    Task->Finish(true);
    ApplyPoolSizeRule();
    LastBudgetStats = FBudgetStats();
    NowSeconds = StreamingSecondsNow();
    AddPendingTextures();
    // Walks backwards so RemoveAtSwap never skips an entry.
    for (int32 Index = Levels.Num() - 1; Index >= 0; --Index) {
        if (Levels[Index].bRemove) Levels.RemoveAtSwap(Index);
    }
    AddPendingLevels();
    // Textures of actors the views follow get the player boost once actors report their textures.
    ThreadViewpoints = FStreamingManagerSet::Get().GetCombinedViewpoints();
    // A negative mip bias counts as zero.
    MipBias = FMath::Max(0.0f, StreamingConsoleFloat(u"r.Streaming.MipBias", 0.0f));
    OnlyStreamInTextures = StreamingConsoleInt(u"r.OnlyStreamInTextures", 0);
    for (FStreamedTextureRecord& Record : StreamedTextures) {
        Record.DynamicScreenFactor = 0.0f;
        Record.DynamicClosestDistSq = 3.4028235e38f;
    }
}

void FTextureStreamer::RefreshSlice(int32 SliceEnd) {
    // Records whose texture was removed are dropped here. The record swapped in from the end gets
    // its index fixed, and the slice end moves back one because the array shrank.
    for (int32 Index = SliceCursor; Index < SliceEnd && Index < StreamedTextures.Num();) {
        FStreamedTextureRecord& Record = StreamedTextures[Index];
        if (!Record.Texture) {
            StreamedTextures.RemoveAtSwap(Index);
            if (StreamedTextures.IsValidIndex(Index) && StreamedTextures[Index].Texture) StreamedTextures[Index].Texture->StreamingIndex = Index;
            --SliceEnd;
            continue;
        }
        RefreshRecord(Record);
        ++Index;
    }
    SliceCursor = SliceEnd;
}

// With N substeps, stages 0 to N-2 refresh a slice each, stage N-2 also starts the task, and stage
// N-1 runs the budget once the task is done, otherwise waiting there. With N = 4, stages 0, 1 and
// 2 refresh thirds of the records, and stage 3 runs the budget.
void FTextureStreamer::UpdateStreaming(float DeltaSeconds, bool bProcessEverything) {
    const int32 SavedSubsteps = NumSubsteps;
    // Processing everything or a single texture forces a one-stage cycle; the substep count is
    // restored at the end.
    if (bProcessEverything || SingleTexture) {
        Task->Finish(true);
        Stage = 0;
        NumSubsteps = 1;
    }
    if (Stage == 0) {
        StartCycle();
        SliceCursor = 0;
    }
    const int32 SliceStages = NumSubsteps >= 2 ? NumSubsteps - 1 : 1;
    if (Stage < SliceStages) {
        RefreshSlice(int32(int64(Stage + 1) * StreamedTextures.Num() / SliceStages));
    }
    if (Stage == (NumSubsteps >= 2 ? NumSubsteps - 2 : 0)) {
        // Resets the task when it can, otherwise waits for it to finish first.
        if (!Task->TryReset()) Task->Finish(true);
        Task->Start(NumSubsteps == 1, GWorkerThreadPool);
    }
    if (Stage < NumSubsteps - 1) {
        ++Stage;
    } else if (Task->IsDone()) {
        RunBudget(bProcessEverything);
        Stage = 0;
    }
    NumSubsteps = SavedSubsteps;
}

void FTextureStreamer::UpdateSingleTexture(IStreamableTexture* Texture) {
    // Does nothing while streaming is paused; otherwise runs a whole one-stage cycle with
    // SingleTexture set.
    if (FStreamingManagerSet::Get().PauseCount != 0) return;
    SingleTexture = Texture;
    UpdateStreaming(0.0f, false);
    SingleTexture = nullptr;
}
