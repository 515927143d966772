// FTextureStreamer: decides for every streamable 2D texture how many mips stay resident and asks
// the texture to stream mips in or out. One cycle is spread over NumSubsteps frames: setup and
// record refreshes in slices on the game thread, the wanted-mip pass (FTextureStreamingTask) on
// a pool thread, then the memory budget on the game thread. Game thread, except the task's work.
#pragma once

#include "ContentStreaming.h"
#include "Containers/Map.h"
#include "Streaming/StreamableTexture.h"

class FEvent;
class FTextureStreamer;
class FWorkerThreadPool;

// Flags of a FStreamedTextureRecord.
enum EStreamedTextureFlags : uint32 {
    STF_ForceFullyLoaded = 1u << 0,
    STF_ReadyForStreaming = 1u << 1,
    STF_InFlight = 1u << 2,
    STF_LightOrShadowMap = 1u << 3,
    STF_HasStaticInstances = 1u << 4,
    STF_HasDynamicInfo = 1u << 5,
    STF_LastRenderFallback = 1u << 6,
    STF_ForcedByLevel = 1u << 7,
    STF_KeptAfterInstanceRemoval = 1u << 8,
    STF_PerCycleMask = STF_HasStaticInstances | STF_HasDynamicInfo | STF_LastRenderFallback | STF_ForcedByLevel | STF_KeptAfterInstanceRemoval,
};

// One managed texture; the texture's StreamingIndex is its position in the streamer's array.
struct FStreamedTextureRecord {
    // Null once removed; the record goes at the next refresh of its slice.
    IStreamableTexture* Texture = nullptr;
    int32 TotalMips = 0;
    int32 ResidentMips = 0;
    int32 RequestedMips = 0;
    int32 TargetMips = 0;
    float DynamicScreenFactor = 0.0f;
    int32 MipFloor = 1;
    int32 MipCeiling = 1;
    // Element k-1: bytes with k mips (k up to GMaxTextureMipCount, capped at TotalMips).
    int32 MipSizes[GMaxTextureMipCount] = {};
    int32 ForcingLevelCount = 0;
    int32 LODGroup = 0;
    int32 LODBias = 0;
    int32 FixedMips = 0;
    int32 CinematicMipBias = 0;
    float SecondsSinceRendered = 0.0f;
    float ClosestDistance = 10000.0f;
    float DynamicClosestDistSq = 3.4028235e38f;
    double InstanceGoneTime = -3.4028235e38;
    double PrimitiveChangeTime = -3.4028235e38;
    int32 PrimitiveUseCount = 0;
    float Boost = 1.0f;
    uint32 Flags = 0;

    // Bytes with MipCount mips (0 for none).
    int64 SizeAt(int32 MipCount) const { return MipCount > 0 ? MipSizes[MipCount - 1] : 0; }
    bool Has(uint32 Flag) const { return (Flags & Flag) != 0; }
};

// Four placed instances of a texture, laid out for one 4-wide test; unused lanes lie at
// X = 3.4028235e38 with zero radius and texel scale.
struct alignas(16) FTextureInstanceBlock {
    float X[4], Y[4], Z[4], Radius[4], TexelScale[4];
};

struct FStreamingLevelRecord {
    ULevel* Level = nullptr;
    bool bRemove = false;
    TMap<IStreamableTexture*, TArray<FTextureInstanceBlock>> InstanceBlocksByTexture;
};

// One way of deciding a record's wanted mips: -1 when the rule has no opinion; the distance it
// found (3.4028235e38 for none).
class FMipRequestRule {
public:
    explicit FMipRequestRule(const TCHAR* InName) : Name(InName) {}
    virtual ~FMipRequestRule() = default;
    virtual void ComputeWantedMips(FTextureStreamer& Streamer, FStreamedTextureRecord& Record, float& OutWanted, float& OutDistance) const = 0;
    const TCHAR* const Name;
};

// The wanted-mip pass of one cycle; it sorts the records that want a change into Candidates.
class FTextureStreamingTask {
public:
    struct FCandidate {
        float Priority;
        int32 RecordIndex;
    };
    explicit FTextureStreamingTask(FTextureStreamer& InOwner);
    ~FTextureStreamingTask();

    // Runs the pass here when bRunInline or without a pool, else queues it on Pool.
    void Start(bool bRunInline, FWorkerThreadPool* Pool);
    // Waits for the pass; with bRunHereIfNotStarted a pass still queued is taken back and run here.
    void Finish(bool bRunHereIfNotStarted);
    // False while the pass runs; otherwise forgets its pool and true.
    bool TryReset();
    bool IsDone() const;
    // The pass itself (any thread).
    void DoWork();

    TArray<FCandidate> Candidates;
    int64 ResidentBytes = 0;
    int64 InFlightResidentBytes = 0;
    int64 PendingGrowBytes = 0;
    int64 PendingShrinkBytes = 0;
    int64 WantedGrowBytes = 0;
    int64 WantedShrinkBytes = 0;
    int32 NumWanting = 0;

private:
    class FPoolWork;
    // The pool thread's run: the pass, then the completion signal.
    void RunQueuedWork();
    FTextureStreamer& Owner;
    FPoolWork* Work = nullptr;
    volatile int32 InProgress = 0;
    FEvent* DoneEvent = nullptr;
    FWorkerThreadPool* QueuedPool = nullptr;
};

class FTextureStreamer final : public FStreamingManagerBase {
public:
    // Reads the "TextureStreaming" section of the engine ini and sets the pool size.
    FTextureStreamer();
    // Finishes the task first.
    ~FTextureStreamer() override;

    // ---- Manager operations ----
    void UpdateStreaming(float DeltaSeconds, bool bProcessEverything = false) override;
    int32 WaitForRequests(float TimeLimitSeconds, bool bLogResults) override;
    void CancelForcedStreaming() override;
    void OnLevelChanged() override {}
    void IgnoreWorldForFrames(int32) override {}
    void RegisterLevel(ULevel* Level) override;
    void UnregisterLevel(ULevel* Level) override;

    // ---- Textures ----
    // Runs one whole cycle now (for all textures); nothing while the set is paused.
    void UpdateSingleTexture(IStreamableTexture* Texture);
    // A texture whose streamable resource was created; it joins at the next cycle start.
    void AddTexture(IStreamableTexture* Texture);
    // A texture whose resource is released or destroyed; its StreamingIndex becomes -1.
    void RemoveTexture(IStreamableTexture* Texture);
    bool IsStreamedTexture(const IStreamableTexture* Texture) const;
    // Frees at least max(BytesRequired, MinEvictSize) by dropping one mip at a time from the
    // largest non-character textures first; whether enough was freed. Waits for the rendering
    // thread.
    bool EvictTextureMemory(int64 BytesRequired);
    // The one way a record's texture is asked for a new mip count; whether a change is in flight.
    bool RequestMipChange(FStreamedTextureRecord& Record, int32 TargetMips, bool bAllowGrowth);

    // ---- Settings (ini section "TextureStreaming") ----
    int64 MemoryMargin = 0;
    int64 MinEvictSize = 0;
    int64 InFlightBudget = 0;
    float LightmapStreamingFactor = 1.0f;
    float ShadowmapStreamingFactor = 0.09f;
    bool bUseDynamicStreaming = false;
    float BoostPlayerTextures = 3.0f;
    bool bNeverStreamOutTextures = false;
    // Frames per cycle.
    int32 NumSubsteps = 5;

    // ---- State read by the rules, the task and the budget ----
    int32 NumStreamedMipsByGroup[TEXTUREGROUP_Count] = {};
    TArray<FStreamingLevelRecord> Levels;
    TArray<FStreamingViewpoint> ThreadViewpoints;
    float MipBias = 0.0f;
    TArray<FStreamedTextureRecord> StreamedTextures;
    TArray<FMipRequestRule*> Rules;
    // Position in the cycle: 0 setup, then slices; the last stage waits for the task and runs
    // the budget.
    int32 Stage = 0;
    // "r.OnlyStreamInTextures" for the pass, read once per cycle on the game thread.
    int32 OnlyStreamInTextures = 0;
    // Seconds since start for the current pass.
    double NowSeconds = 0.0;

    // The distance factor of the record's texture group.
    float GroupDistanceFactor(const FStreamedTextureRecord& Record) const;
    // Last budget pass: textures asked to grow, to shrink, and in-flight changes cancelled.
    struct FBudgetStats {
        int32 Grown = 0, Shrunk = 0, Cancelled = 0;
    } LastBudgetStats;

private:
    void StartCycle();
    void ApplyPoolSizeRule();
    void AddPendingTextures();
    void AddPendingLevels();
    void RefreshRecord(FStreamedTextureRecord& Record);
    void RefreshSlice(int32 SliceEnd);
    void RunBudget(bool bProcessEverything);
    void RunPriorityPass(int64 AvailableNow, int64 AvailableLater, int64 TemporaryBytes);
    void RunFallbackPass(int64 TemporaryBytes);
    // Starts the change to Record.RequestedMips (or TargetMips) without RequestMipChange's checks.
    void StartMipChange(FStreamedTextureRecord& Record, int32 MipCount);
    bool CancelChange(FStreamedTextureRecord& Record);

    TArray<IStreamableTexture*> PendingTextures;
    TArray<ULevel*> LevelsToAdd;
    int32 SliceCursor = 0;
    FTextureStreamingTask* Task = nullptr;
    IStreamableTexture* SingleTexture = nullptr;
    int64 InitialPoolSize = 0;
    double LastPoolSizeChangeTime = 0.0;
    int32 LastPoolSizeSetting = -1;
};

// Seconds since the process started, the clock of render times and forced residency.
double StreamingSecondsNow();
