// The wanted-mip pass: every ready record's allowed range, wanted mips and, when it wants a
// change, its priority; then the candidates in priority order.
#include "Streaming/TextureStreamer.h"

#include "HAL/Event.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformProcess.h"
#include "Math/MathUtility.h"
#include "Misc/WorkerThreadPool.h"

#include <cmath>
#include <xmmintrin.h>

namespace TextureStreamingTaskDetail {

// The largest finite float; it seeds the minimum searches and stands for "no distance yet".
constexpr float MaxFloat = 3.4028235e38f;

// The processor's reciprocal square root estimate, as the 4-wide instance test uses it.
float RsqrtEstimate(float Value) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(Value))); }

// Instances placed in the registered levels: the closest instance decides, through the largest
// screen factor any view gives it.
class FStaticInstanceRule final : public FMipRequestRule {
public:
    FStaticInstanceRule() : FMipRequestRule(u"Static") {}
    // Starts from no request (-1 mips at MaxFloat) and returns it unchanged when there is no
    // viewpoint. Each block holds four instances, one per lane; for every level, block and view,
    // the loops keep each lane's smallest squared distance and its largest screen factor, stopping
    // all loops once the record must be fully loaded.
    void ComputeWantedMips(FTextureStreamer& Streamer, FStreamedTextureRecord& Record, float& OutWanted, float& OutDistance) const override {
        OutWanted = -1.0f;
        OutDistance = MaxFloat;
        if (Streamer.ThreadViewpoints.Num() == 0) return;
        // Record.Boost is set back to 1 at the end of every pass in DoWork, so a boost applied to
        // a record lasts for one pass.
        const float GroupBoost = Streamer.GroupDistanceFactor(Record) * Record.Boost;
        const bool bHeightmap = Record.LODGroup == TEXTUREGROUP_Terrain_Heightmap;
        // Per-lane results gather across every level, block and view seen so far, and are only
        // reduced to one value at the end of each level.
        float MinDistSq[4] = {MaxFloat, MaxFloat, MaxFloat, MaxFloat};
        float MaxFactor[4] = {-MaxFloat, -MaxFloat, -MaxFloat, -MaxFloat};
        bool bDone = false;
        for (const FStreamingLevelRecord& Level : Streamer.Levels) {
            if (bDone) break;
            const TArray<FTextureInstanceBlock>* Blocks = Level.InstanceBlocksByTexture.Find(Record.Texture);
            if (!Blocks) continue;
            for (int32 BlockIndex = 0; BlockIndex < Blocks->Num() && !bDone; ++BlockIndex) {
                const FTextureInstanceBlock& Block = (*Blocks)[BlockIndex];
                for (int32 ViewIndex = 0; ViewIndex < Streamer.ThreadViewpoints.Num() && !bDone; ++ViewIndex) {
                    const FStreamingViewpoint& View = Streamer.ThreadViewpoints[ViewIndex];
                    const float ViewFactor = View.Boost * View.ViewWidth * GroupBoost;
                    float DistSq[4];
                    bool bInside = false;
                    float MinTexelScale = MaxFloat;
                    bool bAnyTexelScale = false;
                    for (int32 Lane = 0; Lane < 4; ++Lane) {
                        const float DX = View.Origin.X - Block.X[Lane], DY = View.Origin.Y - Block.Y[Lane], DZ = View.Origin.Z - Block.Z[Lane];
                        // Squared distance to the centre minus the squared radius: a view 10 units
                        // from the centre of a radius-6 instance gives 100 - 36 = 64. The value is
                        // negative inside the sphere.
                        DistSq[Lane] = DX * DX + DY * DY + DZ * DZ - Block.Radius[Lane] * Block.Radius[Lane];
                        MinDistSq[Lane] = FMath::Min(MinDistSq[Lane], DistSq[Lane]);
                        // Any lane under 1, which includes being inside the sphere, makes the
                        // record want its ceiling at distance 1 and ends the search.
                        bInside |= DistSq[Lane] < 1.0f;
                        MinTexelScale = FMath::Min(MinTexelScale, Block.TexelScale[Lane]);
                        bAnyTexelScale |= Block.TexelScale[Lane] > 0.0f;
                    }
                    if (bInside) {
                        OutWanted = float(Record.MipCeiling);
                        OutDistance = 1.0f;
                        bDone = true;
                        break;
                    }
                    if (bHeightmap) {
                        if (MinTexelScale <= 0.0f) {
                            // floor() of a non-positive scale, the way the vector unit rounds it.
                            const int32 Floor = int32(std::nearbyint(2.0f * MinTexelScale - 0.5f)) >> 1;
                            // Example: MinTexelScale -2.5 gives nearbyint(-5.5) = -6, and -6 >> 1
                            // = -3. With MipCeiling 12 the request becomes 12 + 3 - 13 = 2 mips.
                            OutWanted = FMath::Max(OutWanted, float(Record.MipCeiling - Floor - 13));
                            // No other source can raise the request above the ceiling, so the
                            // search stops here.
                            if (OutWanted >= float(Record.MipCeiling)) {
                                OutDistance = 1.0f;
                                bDone = true;
                                break;
                            }
                        }
                        // A heightmap block with no positive texel scale adds no factor and does
                        // not mark the record as placed.
                        if (!bAnyTexelScale) continue;
                    }
                    for (int32 Lane = 0; Lane < 4; ++Lane) {
                        // The factor is the texel scale times the view factor over the distance.
                        // Clamping to 1 keeps inside lanes finite. Example: DistSq 64 gives an
                        // estimate of about 0.125; with TexelScale 2 and ViewFactor 1000 that is
                        // about 250.
                        const float Factor = RsqrtEstimate(FMath::Max(DistSq[Lane], 1.0f)) * Block.TexelScale[Lane] * ViewFactor;
                        MaxFactor[Lane] = FMath::Max(MaxFactor[Lane], Factor);
                    }
                    // Records marked here are the only ones the per-level step below turns into a
                    // request.
                    Record.Flags |= STF_HasStaticInstances;
                }
            }
            // A heightmap that has no positive factor after this level keeps whatever the
            // non-positive-scale branch requested, or -1, at distance 1.
            if (bHeightmap && !bDone && !(MaxFactor[0] > 0.0f || MaxFactor[1] > 0.0f || MaxFactor[2] > 0.0f || MaxFactor[3] > 0.0f)) {
                OutDistance = 1.0f;
                bDone = true;
            }
            if (Record.Has(STF_HasStaticInstances) && !bDone) {
                const float Closest = FMath::Min(FMath::Min(MinDistSq[0], MinDistSq[1]), FMath::Min(MinDistSq[2], MinDistSq[3]));
                // A negative closest value means the view is inside an instance, so the record
                // gets its ceiling. The negated test also sends NaN this way.
                if (!(Closest >= 0.0f)) {
                    OutWanted = float(Record.MipCeiling);
                    OutDistance = 1.0f;
                } else if (Closest > 1.0f) {
                    const float Factor = FMath::Max(FMath::Max(FMath::Max(MaxFactor[0], MaxFactor[1]), FMath::Max(MaxFactor[2], MaxFactor[3])), 0.0f);
                    // log2 of the largest factor plus one: a factor of 250 asks for about 8.97
                    // mips. A factor of 0 gives -infinity, which leaves the earlier request in
                    // place.
                    OutWanted = FMath::Max(OutWanted, std::log2(Factor) + 1.0f);
                    // Since Closest is above 1 its square root is the smaller value, so this is
                    // the distance itself: 64 becomes 8.
                    OutDistance = FMath::Min(Closest, std::sqrt(Closest));
                } else {
                    OutWanted = float(Record.MipCeiling);
                    OutDistance = 1.0f;
                }
            }
        }
    }
};

// Textures a registered level wants fully loaded.
class FLevelForcedRule final : public FMipRequestRule {
public:
    FLevelForcedRule() : FMipRequestRule(u"LevelForced") {}
    // Any forcing level asks for the ceiling. The distance stays at MaxFloat, so this rule never
    // moves the record's closest distance.
    void ComputeWantedMips(FTextureStreamer&, FStreamedTextureRecord& Record, float& OutWanted, float& OutDistance) const override {
        OutWanted = -1.0f;
        OutDistance = MaxFloat;
        if (Record.ForcingLevelCount <= 0) return;
        Record.Flags |= STF_ForcedByLevel;
        OutWanted = float(Record.MipCeiling);
    }
};

void ComputeAllowedMips(const FTextureStreamer& Streamer, FStreamedTextureRecord& Record) {
    int32 Bias = Record.LODBias;
    if (Record.Has(STF_ForceFullyLoaded)) Bias = FMath::Max(0, Bias - Record.CinematicMipBias);
    if (Record.LODGroup == TEXTUREGROUP_Skybox) Record.Flags |= STF_ForceFullyLoaded;
    if (Streamer.OnlyStreamInTextures != 0 && Record.SecondsSinceRendered < 300.0f) Record.Flags |= STF_ForceFullyLoaded;
    const int32 Mips = Record.TotalMips - Bias;
    Record.MipFloor = FMath::Min(FMath::Min(Record.TotalMips, Record.FixedMips), FMath::Max(GMinTextureResidentMipCount, Mips));
    Record.MipCeiling = FMath::Min(GMaxTextureMipCount, FMath::Max(Mips, Record.MipFloor));
    if (Record.Has(STF_ForceFullyLoaded)) {
        Record.MipFloor = Record.MipCeiling;
        return;
    }
    const int32 Group = Record.LODGroup;
    // A group outside the table counts as -1 and leaves the floor alone.
    const int32 Streamed = Group >= 0 && Group < TEXTUREGROUP_Count ? Streamer.NumStreamedMipsByGroup[Group] : -1;
    // This can only raise the floor, capped at the ceiling. With 12 total mips and 5 streamed the
    // floor moves from 4 to min(7, 10) = 7.
    if (Streamed >= 0 && Record.TotalMips - Streamed >= Record.MipFloor) {
        Record.MipFloor = FMath::Min(Record.TotalMips - Streamed, Record.MipCeiling);
    }
}

// The request starts from the dynamic primitives and is raised by each rule. Distance always takes
// the smallest value and wanted mips the largest. The result is clamped to the allowed range to
// give TargetMips.
void ComputeWantedMips(FTextureStreamer& Streamer, FStreamedTextureRecord& Record) {
    float Wanted = -1.0f, Distance = MaxFloat;
    if (Record.Has(STF_HasDynamicInfo)) {
        // A screen factor of 3 asks for log2(3) + 1, about 2.58 mips.
        Wanted = std::log2(FMath::Max(Record.DynamicScreenFactor, 0.0f)) + 1.0f;
        Distance = std::sqrt(Record.DynamicClosestDistSq);
    }
    // With the floor equal to the ceiling there is nothing to choose, so the rules and fallbacks
    // are skipped.
    if (Record.MipCeiling == Record.MipFloor) {
        Wanted = float(Record.MipCeiling);
    } else {
        for (FMipRequestRule* Rule : Streamer.Rules) {
            float RuleWanted, RuleDistance;
            Rule->ComputeWantedMips(Streamer, Record, RuleWanted, RuleDistance);
            Wanted = FMath::Max(Wanted, RuleWanted);
            Distance = FMath::Min(Distance, RuleDistance);
        }
        // Nothing placed asks for the texture: when it was last drawn decides.
        const bool bInUse = Record.PrimitiveUseCount >= 1 || Streamer.NowSeconds - Record.PrimitiveChangeTime < 91.0;
        // The fallbacks run when nothing asked for the texture, or when primitives still use it or
        // changed it within the last 91 seconds.
        if (Wanted <= 0.0f || bInUse) {
            const double SinceGone = Streamer.NowSeconds - Record.InstanceGoneTime;
            // The record is kept when it was last drawn no later than 5 seconds after its
            // instances went away. Example: instances gone 20 s ago and last drawn 10 s ago gives
            // 10 - 20 = -10, so it is not kept, because something drew it well after the removal.
            if (SinceGone < 91.0 && double(Record.SecondsSinceRendered) - SinceGone > -5.0) {
                Record.Flags |= STF_KeptAfterInstanceRemoval;
                // The record keeps what it has resident, but never more than one mip below its
                // ceiling.
                Wanted = FMath::Max(Wanted, float(FMath::Min(Record.MipCeiling - 1, Record.ResidentMips)));
                Distance = FMath::Min(Distance, 1000.0f);
            }
            // Tested again because the step above may have raised Wanted.
            if (Wanted <= 0.0f || bInUse) {
                Record.Flags |= STF_LastRenderFallback;
                const float Seconds = Record.SecondsSinceRendered;
                // Drawn within 45 s, the record wants its ceiling at distance 0. Within 90 s it
                // wants one mip less at distance 1000. After that it wants 0 at distance 10000.
                // Each case can only lower the distance.
                if (Seconds < 45.0f) {
                    Wanted = FMath::Max(Wanted, float(Record.MipCeiling));
                    Distance = FMath::Min(Distance, 0.0f);
                } else if (Seconds < 90.0f) {
                    Wanted = FMath::Max(Wanted, float(Record.MipCeiling - 1));
                    Distance = FMath::Min(Distance, 1000.0f);
                } else {
                    Wanted = FMath::Max(Wanted, 0.0f);
                    Distance = FMath::Min(Distance, 10000.0f);
                }
            }
        }
    }
    // ComputePriority reads this distance.
    Record.ClosestDistance = Distance;
    const bool bTerrain = Record.LODGroup == TEXTUREGROUP_Terrain_Heightmap || Record.LODGroup == TEXTUREGROUP_Terrain_Weightmap;
    const float Bias = bTerrain ? 0.0f : Streamer.MipBias;
    // Truncation toward zero: Wanted 8.97 with ceiling 10 and bias 1 gives int(7.97) = 7. A
    // request of -1 falls below the floor, so the floor is used.
    Record.TargetMips = FMath::Max(Record.MipFloor, int32(FMath::Min(Wanted, float(Record.MipCeiling)) - Bias));
}

float ComputePriority(const FStreamedTextureRecord& Record) {
    // Heightmaps get a fixed priority of 1000, whatever their distance or mips.
    if (Record.LODGroup == TEXTUREGROUP_Terrain_Heightmap) return 1000.0f;
    const float Distance = FMath::Clamp(Record.ClosestDistance, 1.0f, 10000.0f);
    // The distance is clamped to 1..10000: 100 gives 1 - 0.1 = 0.9, and 10000 gives 0.
    const float DistanceTerm = 1.0f - std::sqrt(Distance * 0.0001f);
    const float MipTerm = float(Record.TargetMips) * (1.0f / 14.0f);
    // A record drawn less than a second ago counts as 1/90. One drawn 45 s ago gives 0.5, which
    // scales the distance term by 0.75.
    const float RenderTerm = Record.SecondsSinceRendered >= 1.0f ? FMath::Min(Record.SecondsSinceRendered, 90.0f) / 90.0f : 1.0f / 90.0f;
    // A record that is forced fully loaded adds 100.
    return (1.0f - RenderTerm * 0.5f) * DistanceTerm + MipTerm + (Record.Has(STF_ForceFullyLoaded) ? 100.0f : 0.0f);
}

} // namespace TextureStreamingTaskDetail

using namespace TextureStreamingTaskDetail;

FMipRequestRule* MakeStaticInstanceRule() { return new FStaticInstanceRule(); }
FMipRequestRule* MakeLevelForcedRule() { return new FLevelForcedRule(); }

// The pool's view of the task: runs the pass and signals its end.
class FTextureStreamingTask::FPoolWork final : public IPoolWork {
public:
    explicit FPoolWork(FTextureStreamingTask& InTask) : Task(InTask) {}
    void DoWork() override { Task.RunQueuedWork(); }
    // Abandon also runs the pass, so RunQueuedWork triggers the done event in either case and
    // Finish's wait returns.
    void Abandon() override { Task.RunQueuedWork(); }
    FTextureStreamingTask& Task;
};

// One pool item is made here and handed to the pool again by every Start.
FTextureStreamingTask::FTextureStreamingTask(FTextureStreamer& InOwner) : Owner(InOwner), Work(new FPoolWork(*this)) {}

FTextureStreamingTask::~FTextureStreamingTask() {
    // Called before the deletes so that no pool thread still holds Work or the event.
    Finish(true);
    delete Work;
    if (DoneEvent) FPlatformProcess::ReturnSyncEventToPool(DoneEvent);
}

void FTextureStreamingTask::RunQueuedWork() {
    DoWork();
    // The event is read before the count drops to zero, so the member is not read once the task
    // reports itself done.
    FEvent* Event = DoneEvent;
    FPlatformAtomics::InterlockedDecrement(&InProgress);
    Event->Trigger();
}

void FTextureStreamingTask::Start(bool bRunInline, FWorkerThreadPool* Pool) {
    // Every byte total and the wanted count start from zero each pass. The candidate list is
    // reserved for one entry per record.
    ResidentBytes = InFlightResidentBytes = PendingGrowBytes = PendingShrinkBytes = WantedGrowBytes = WantedShrinkBytes = 0;
    NumWanting = 0;
    Candidates.Empty(Owner.StreamedTextures.Num());
    FPlatformAtomics::InterlockedIncrement(&InProgress);
    // The inline path runs and finishes here without touching the event or the pool.
    if (bRunInline || !Pool) {
        DoWork();
        FPlatformAtomics::InterlockedDecrement(&InProgress);
        return;
    }
    if (!DoneEvent) DoneEvent = FPlatformProcess::GetSyncEventFromPool(true);
    // The event is reused between passes, so it is reset before queuing; otherwise the previous
    // pass's trigger would satisfy Wait.
    DoneEvent->Reset();
    QueuedPool = Pool;
    Pool->AddWork(Work);
}

void FTextureStreamingTask::Finish(bool bRunHereIfNotStarted) {
    if (QueuedPool) {
        // Work that the pool has not started is taken back and run on this thread. Either way the
        // event is triggered before the wait returns.
        if (bRunHereIfNotStarted && QueuedPool->RetractWork(Work)) RunQueuedWork();
        DoneEvent->Wait();
        QueuedPool = nullptr;
    } else if (FPlatformAtomics::AtomicRead(&InProgress) != 0) {
        DoWork();
        FPlatformAtomics::InterlockedDecrement(&InProgress);
    }
}

bool FTextureStreamingTask::TryReset() {
    // Returns false while a pass is counted as running. Otherwise it clears the queued pool
    // through Finish, whose wait returns at once.
    if (FPlatformAtomics::AtomicRead(&InProgress) != 0) return false;
    Finish(false);
    return true;
}

bool FTextureStreamingTask::IsDone() const { return FPlatformAtomics::AtomicRead(&InProgress) == 0; }

// Every record adds its resident bytes, has its per-cycle flags cleared and its boost reset. Only
// records that have a texture and are ready get allowed and wanted mips and are counted in the
// totals.
void FTextureStreamingTask::DoWork() {
    TArray<FStreamedTextureRecord>& Records = Owner.StreamedTextures;
    for (int32 Index = 0; Index < Records.Num(); ++Index) {
        FStreamedTextureRecord& Record = Records[Index];
        ResidentBytes += Record.SizeAt(Record.ResidentMips);
        Record.Flags &= ~uint32(STF_PerCycleMask);
        if (Record.DynamicScreenFactor > 0.0f) Record.Flags |= STF_HasDynamicInfo;
        if (Record.Texture && Record.Has(STF_ReadyForStreaming)) {
            ComputeAllowedMips(Owner, Record);
            ComputeWantedMips(Owner, Record);
            if (Record.ResidentMips < Record.TargetMips) ++NumWanting;
            // Candidates are records that want to grow, or that could shrink because their floor
            // is below their resident mips.
            if (Record.ResidentMips < Record.TargetMips || Record.MipFloor < Record.ResidentMips) {
                Candidates.Add({ComputePriority(Record), Index});
            }
            const int64 Resident = Record.SizeAt(Record.ResidentMips);
            // A record with a request in flight is measured against the requested mips; any other
            // record is measured against its target.
            if (Record.Has(STF_InFlight)) {
                InFlightResidentBytes += Resident;
                const int64 Change = FMath::Abs(Record.SizeAt(Record.RequestedMips) - Resident);
                (Record.ResidentMips < Record.RequestedMips ? PendingGrowBytes : PendingShrinkBytes) += Change;
            } else {
                const int64 Change = FMath::Abs(Record.SizeAt(Record.TargetMips) - Resident);
                (Record.ResidentMips < Record.TargetMips ? WantedGrowBytes : WantedShrinkBytes) += Change;
            }
        }
        Record.Boost = 1.0f;
    }
    Candidates.Sort([](const FCandidate& A, const FCandidate& B) {
        // Highest priority first; equal priorities fall back to record index, so the order does
        // not depend on the sort.
        return A.Priority != B.Priority ? A.Priority > B.Priority : A.RecordIndex < B.RecordIndex;
    });
}
