// The memory budget that turns the sorted candidates into mip changes, the eviction used when
// texture memory runs out, the blocking wait and the end of forced residency.
#include "Streaming/TextureStreamer.h"

#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformProcess.h"
#include "Math/MathUtility.h"
#include "RenderingThread.h"

// Byte counters updated atomically as changes begin, reallocate and finish.
FStreamingMemoryCounters GStreamingMemory;

// Adds the resident bytes to the changing total and the difference to pending growth or shrink; 4
// MB resident growing to 16 MB adds 4 MB changing and 12 MB growth.
void FStreamingMemoryCounters::OnChangeBegun(int64 Res, int64 Req) {
    FPlatformAtomics::InterlockedAdd(&ChangingResidentBytes, Res);
    if (Res < Req) {
        FPlatformAtomics::InterlockedAdd(&GrowPendingBytes, Req - Res);
    } else {
        FPlatformAtomics::InterlockedAdd(&ShrinkPendingBytes, Res - Req);
    }
}

// Drops the bytes held while reallocating and, for a shrink, its pending shrink.
void FStreamingMemoryCounters::OnReallocated(int64 Res, int64 Req) {
    FPlatformAtomics::InterlockedAdd(&ReallocatingBytes, -Res);
    if (Req < Res) FPlatformAtomics::InterlockedAdd(&ShrinkPendingBytes, -(Res - Req));
}

// Undoes the begin amounts for changing bytes and growth. When a reallocation remains, the
// resident bytes move to the reallocating total, and a shrink's pending bytes stay until
// OnReallocated.
void FStreamingMemoryCounters::OnChangeFinished(int64 Res, int64 Req, bool bReallocationOutstanding) {
    FPlatformAtomics::InterlockedAdd(&ChangingResidentBytes, -Res);
    if (bReallocationOutstanding) FPlatformAtomics::InterlockedAdd(&ReallocatingBytes, Res);
    if (Res < Req) FPlatformAtomics::InterlockedAdd(&GrowPendingBytes, -(Req - Res));
}

namespace TextureStreamerBudgetDetail {
// Adding zero atomically returns the current value.
int64 ReadCounter(volatile int64& Counter) { return FPlatformAtomics::InterlockedAdd(&Counter, 0); }
} // namespace TextureStreamerBudgetDetail

using namespace TextureStreamerBudgetDetail;

void FTextureStreamer::StartMipChange(FStreamedTextureRecord& Record, int32 MipCount) {
    IStreamableTexture& Texture = *Record.Texture;
    // Starts only when the texture has no pending change and the count differs; the ready flag is
    // always cleared so the record gets no second request this pass.
    if (!Texture.HasPendingMipChange() && MipCount != Texture.ResidentMips) {
        (MipCount > Texture.ResidentMips ? LastBudgetStats.Grown : LastBudgetStats.Shrunk) += 1;
        Texture.RequestedMips = MipCount;
        Record.RequestedMips = MipCount;
        Texture.BeginMipChange(Record.Has(STF_ForceFullyLoaded));
        Record.Flags |= STF_InFlight;
    }
    Record.Flags &= ~uint32(STF_ReadyForStreaming);
}

bool FTextureStreamer::RequestMipChange(FStreamedTextureRecord& Record, int32 TargetMips, bool bAllowGrowth) {
    // At the target already, it only reports whether a change is in flight.
    if (TargetMips == Record.ResidentMips) return Record.Has(STF_InFlight);
    if (Record.Texture && Record.Has(STF_ReadyForStreaming) && (TargetMips <= Record.ResidentMips || bAllowGrowth)) {
        StartMipChange(Record, TargetMips);
    }
    Record.Flags &= ~uint32(STF_ReadyForStreaming);
    return Record.Has(STF_InFlight);
}

bool FTextureStreamer::CancelChange(FStreamedTextureRecord& Record) {
    // The record's request falls back to resident before the texture is asked; the count rises
    // only on success.
    Record.RequestedMips = Record.ResidentMips;
    Record.Flags &= ~uint32(STF_ReadyForStreaming);
    const bool bCancelled = Record.Texture->TryCancelMipChange();
    if (bCancelled) ++LastBudgetStats.Cancelled;
    return bCancelled;
}

void FTextureStreamer::RunBudget(bool bProcessEverything) {
    // A positive pool size runs the priority pass with memory budgets; a zero size runs the
    // fallback pass.
    const int64 Allocated = GTexturePool.AllocatedBytes;
    const int64 PoolSize = GTexturePool.PoolSizeBytes;
    ++WantingSerial;
    WantingCount = Task->NumWanting;
    if (PoolSize > 0) {
        const int64 Free = FMath::Max<int64>(0, PoolSize - Allocated);
        const int64 Grow = ReadCounter(GStreamingMemory.GrowPendingBytes);
        const int64 Changing = ReadCounter(GStreamingMemory.ChangingResidentBytes);
        const int64 Shrink = ReadCounter(GStreamingMemory.ShrinkPendingBytes);
        const int64 Reallocating = ReadCounter(GStreamingMemory.ReallocatingBytes);
        // Pool 1000, allocated 900, margin 20, growth 30, changing 40, shrink 10 and reallocating
        // 5 (MB) give now 10, later 65 and temporary 45.
        RunPriorityPass(Free - MemoryMargin - Grow - Changing, Free - MemoryMargin - Grow + Shrink + Reallocating, Changing + Reallocating);
    } else {
        RunFallbackPass(Task->InFlightResidentBytes);
    }
}

// Serves the candidates from the highest priority down while two walks from the low end take
// memory back: first lowering textures to their wanted mips, then to their minimum. "Now" is
// memory free at once, "later" what is free once the changes in flight settle.
void FTextureStreamer::RunPriorityPass(int64 AvailableNow, int64 AvailableLater, int64 TemporaryBytes) {
    const TArray<FTextureStreamingTask::FCandidate>& Candidates = Task->Candidates;
    TArray<int32> DeferredStarts;
    // Hi moves down from the highest priority, Lo marks the lowest candidate not yet lowered to
    // its floor, and Walk is where the first eviction walk resumes.
    int32 Hi = 0;
    int32 Lo = Candidates.Num() - 1;
    int32 Walk = Candidates.Num() - 1;

    // One visit of an eviction walk; bToMinimum: the second walk's rules.
    auto VisitForEviction = [&](int32 Position, bool bToMinimum, bool& bMoving) {
        FStreamedTextureRecord& Record = StreamedTextures[Candidates[Position].RecordIndex];
        if (!Record.Texture || !Record.Has(STF_ReadyForStreaming)) return;
        if (Record.Has(STF_InFlight)) {
            const bool bUnwantedGrowth = Record.RequestedMips > Record.ResidentMips && (bToMinimum || Record.RequestedMips > Record.TargetMips);
            if (bUnwantedGrowth) {
                const int64 Difference = Record.SizeAt(Record.RequestedMips) - Record.SizeAt(Record.ResidentMips);
                if (CancelChange(Record)) AvailableLater += Difference;
            }
            return;
        }
        const int32 Goal = bToMinimum ? Record.MipFloor : Record.TargetMips;
        if (Goal < Record.RequestedMips) {
            TemporaryBytes += Record.SizeAt(Record.RequestedMips);
            AvailableLater += Record.SizeAt(Record.RequestedMips) - Record.SizeAt(Goal);
            if (Record.RequestedMips == Record.ResidentMips) DeferredStarts.Add(Candidates[Position].RecordIndex);
            Record.RequestedMips = Goal;
        }
        if (Record.RequestedMips > Record.MipFloor) bMoving = false;
    };

    // Stops when Hi passes Lo or changes in flight reach the budget.
    while (Hi <= Lo && TemporaryBytes < InFlightBudget) {
        FStreamedTextureRecord& Record = StreamedTextures[Candidates[Hi].RecordIndex];
        if (Record.Texture) {
            if (Record.Has(STF_InFlight) && Record.RequestedMips < Record.ResidentMips && Record.RequestedMips < Record.TargetMips) {
                // A shrink in flight that is no longer wanted is called back when memory allows.
                const int64 Difference = Record.SizeAt(Record.ResidentMips) - Record.SizeAt(Record.RequestedMips);
                if (Difference > AvailableLater && CancelChange(Record)) AvailableLater -= Difference;
            }
            // AvailableLater is charged for growth even when it cannot start now, so the walks
            // below free room for it.
            if (!Record.Has(STF_InFlight) && Record.TargetMips > Record.ResidentMips) {
                const int64 Growth = Record.SizeAt(Record.TargetMips) - Record.SizeAt(Record.ResidentMips);
                AvailableLater -= Growth;
                if (Growth <= AvailableNow && TemporaryBytes < InFlightBudget) {
                    // The resident bytes count as temporary while the change runs.
                    TemporaryBytes += Record.SizeAt(Record.ResidentMips);
                    AvailableNow -= Growth;
                    if (Record.Has(STF_ReadyForStreaming)) StartMipChange(Record, Record.TargetMips);
                }
            }
        }
        if (AvailableLater < 0) {
            // Lo follows the first walk down only while the walk has started at Lo.
            bool bMoving = Walk == Lo;
            for (; Walk > 0 && TemporaryBytes < InFlightBudget && AvailableLater < 0; --Walk) {
                VisitForEviction(Walk, false, bMoving);
                if (bMoving) --Lo;
            }
        }
        // The second walk lowers candidates between Lo and Hi to their floor; Walk is pulled back
        // so the first walk does not revisit them.
        if (AvailableLater < 0) {
            bool bMoving = true;
            int32 LastVisited = Walk;
            for (int32 Position = Lo; Position > Hi && TemporaryBytes < InFlightBudget && AvailableLater < 0; --Position) {
                VisitForEviction(Position, true, bMoving);
                if (bMoving) --Lo;
                LastVisited = Position;
            }
            Walk = FMath::Min(Walk, LastVisited);
        }
        ++Hi;
    }
    // Deferred starts run after all accounting, with each record rechecked because later visits
    // may have changed it.
    for (int32 RecordIndex : DeferredStarts) {
        FStreamedTextureRecord& Record = StreamedTextures[RecordIndex];
        if (Record.Texture && Record.RequestedMips != Record.ResidentMips && Record.Has(STF_ReadyForStreaming)) {
            StartMipChange(Record, Record.RequestedMips);
        }
    }
}

// Used without a pool size: each candidate in order until temporary bytes reach the budget.
// Unwanted changes in flight are cancelled, except growth when textures never stream out; other
// records go to their target, except shrinks when textures never stream out.
void FTextureStreamer::RunFallbackPass(int64 TemporaryBytes) {
    for (const FTextureStreamingTask::FCandidate& Candidate : Task->Candidates) {
        if (TemporaryBytes >= InFlightBudget) break;
        FStreamedTextureRecord& Record = StreamedTextures[Candidate.RecordIndex];
        if (!Record.Texture) continue;
        if (Record.Has(STF_InFlight)) {
            const bool bUnwantedGrowth = Record.ResidentMips < Record.RequestedMips && Record.TargetMips < Record.RequestedMips;
            const bool bUnwantedShrink = Record.RequestedMips < Record.ResidentMips && Record.RequestedMips < Record.TargetMips;
            if ((bUnwantedGrowth && !bNeverStreamOutTextures) || bUnwantedShrink) CancelChange(Record);
            continue;
        }
        if (Record.ResidentMips == Record.TargetMips || (bNeverStreamOutTextures && Record.ResidentMips >= Record.TargetMips)) continue;
        RequestMipChange(Record, Record.TargetMips, true);
        // Counts the resident bytes even when no change could start.
        TemporaryBytes += Record.SizeAt(Record.ResidentMips);
    }
}

// Each round flushes rendering commands and drops records whose texture is gone or has no change
// in progress, then sleeps 10 ms. A time limit of zero or less waits until all are done; returns
// how many still have changes in progress.
int32 FTextureStreamer::WaitForRequests(float TimeLimitSeconds, bool /*bLogResults*/) {
    TArray<int32> Pending;
    for (int32 Index = 0; Index < StreamedTextures.Num(); ++Index) Pending.Add(Index);
    const double Start = StreamingSecondsNow();
    for (;;) {
        FlushRenderingCommands();
        for (int32 Slot = Pending.Num() - 1; Slot >= 0; --Slot) {
            IStreamableTexture* Texture = StreamedTextures[Pending[Slot]].Texture;
            if (!Texture || !Texture->RefreshStreamingStatus(false)) Pending.RemoveAt(Slot);
        }
        if (Pending.Num() == 0 || (TimeLimitSeconds > 0.0f && StreamingSecondsNow() - Start > TimeLimitSeconds)) break;
        FPlatformProcess::Sleep(0.01f);
    }
    return Pending.Num();
}

void FTextureStreamer::CancelForcedStreaming() {
    const double Now = StreamingSecondsNow();
    for (FStreamedTextureRecord& Record : StreamedTextures) {
        IStreamableTexture* Texture = Record.Texture;
        // Only textures whose forced residency has not yet run out are touched.
        if (!Texture || !(Texture->ForceMipLevelsToBeResidentTimestamp >= Now)) continue;
        Texture->SetForceResidentSeconds(-1.0f, false);
        // InstanceGoneTime is pushed far into the past.
        Record.InstanceGoneTime = -3.4028235e38;
        // The last-render fallback would otherwise keep the forced mips.
        if (Texture->HasResource()) Texture->ResetLastRenderTime();
    }
    // The next update starts a new cycle.
    Stage = 0;
}

namespace TextureStreamerBudgetDetail {
struct FEvictionCandidate {
    IStreamableTexture* Texture;
    int64 ResidentSize;
    // Stored as an int so the sort can compare it directly.
    int32 bIsCharacter;
    int32 MinMips;
};

bool IsCharacterGroup(int32 Group) {
    return Group == TEXTUREGROUP_Character || Group == TEXTUREGROUP_CharacterNormalMap || Group == TEXTUREGROUP_CharacterSpecular;
}

// Rendering thread: one mip at a time off the largest textures, characters only after a full
// pass over the rest; the bytes freed.
int64 EvictOnRenderingThread(TArray<FEvictionCandidate>& Candidates, int64 Required) {
    // Non-character textures come first, larger resident sizes before smaller.
    Candidates.Sort([](const FEvictionCandidate& A, const FEvictionCandidate& B) {
        return A.bIsCharacter != B.bIsCharacter ? A.bIsCharacter < B.bIsCharacter : A.ResidentSize > B.ResidentSize;
    });
    int64 Freed = 0;
    bool bSkipCharacters = true;
    bool bLowered = true;
    // The first round skips characters; rounds go on while a round lowered something, and
    // characters join after the first round, so enough freed in the first round leaves them
    // untouched.
    while (Freed < Required && (bLowered || bSkipCharacters)) {
        bLowered = false;
        for (FEvictionCandidate& Candidate : Candidates) {
            if (Freed >= Required) break;
            if (bSkipCharacters && Candidate.bIsCharacter) continue;
            IStreamableTexture& Texture = *Candidate.Texture;
            const int32 NewMips = Texture.ResidentMips - 1;
            // A texture stays as it is at its minimum or when reallocation fails.
            if (NewMips < Candidate.MinMips || !Texture.TryReallocateMips(NewMips)) continue;
            // Size at the previous resident count, one mip above the new one.
            const int64 Before = Texture.GetSizeForMips(NewMips + 1);
            Texture.ResidentMips = NewMips;
            Texture.RequestedMips = NewMips;
            Candidate.ResidentSize = Texture.GetSizeForMips(NewMips);
            Freed += Before - Candidate.ResidentSize;
            bLowered = true;
        }
        bSkipCharacters = false;
    }
    return Freed;
}
} // namespace TextureStreamerBudgetDetail

bool FTextureStreamer::EvictTextureMemory(int64 BytesRequired) {
    const double Now = StreamingSecondsNow();
    TArray<FEvictionCandidate> Candidates;
    for (const FStreamedTextureRecord& Record : StreamedTextures) {
        IStreamableTexture* Texture = Record.Texture;
        // Skyboxes, textures forced resident, those with changes in progress and those already at
        // the minimum are never evicted.
        if (!Texture || Texture->LODGroup == TEXTUREGROUP_Skybox) continue;
        if (!Texture->bIsStreamable || Texture->IsPendingDestruction() || Texture->GetNumMips() <= GMinTextureResidentMipCount ||
            !Texture->IsReadyForStreaming() || Texture->ResidentMips <= GMinTextureResidentMipCount || Texture->IsForcedResident(Now) ||
            !Texture->HasResource() || Texture->RefreshStreamingStatus(false)) {
            continue;
        }
        Candidates.Add({Texture, Texture->GetSizeForMips(Texture->ResidentMips), IsCharacterGroup(Texture->LODGroup) ? 1 : 0,
                        GMinTextureResidentMipCount});
    }
    // At least MinEvictSize is sought: 2 MB asked with the default 10 MB minimum seeks 10 MB.
    const int64 Required = FMath::Max(BytesRequired, MinEvictSize);
    int64 Freed = 0;
    EnqueueRenderCommand([&Candidates, &Freed, Required] { Freed = EvictOnRenderingThread(Candidates, Required); });
    // The flush waits for the command, so the captured locals outlive it and Freed holds its
    // result afterwards.
    FlushRenderingCommands();
    Stage = 0;
    return Freed >= Required;
}
