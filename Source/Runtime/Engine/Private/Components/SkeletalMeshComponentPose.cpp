// The skeletal mesh component's per-frame pose pipeline: tick gates, animation advance, required
// bones, evaluation (on the game thread or a worker), composition and what follows a new pose.
#include "Animation/AnimInstance.h"
#include "Animation/AnimUpdateRateTracker.h"
#include "Animation/BoneTransforms.h"
#include "Components/SkeletalMeshComponent.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "Misc/App.h"
#include "World/World.h"

#include <utility>

namespace SkeletalPoseDetail {

// Weights at or below this magnitude contribute nothing.
constexpr float MinVertexAnimWeight = 1e-8f;

// A missing console variable counts as allowed, so parallel evaluation then needs only threading
// enabled in the app and a task graph present.
bool ParallelEvaluationAllowed() {
    IConsoleVariable* Variable = FConsoleManager::Get().FindConsoleVariable(u"a.ParallelAnimEvaluation");
    return (Variable == nullptr || Variable->GetInt() != 0) && FApp::ShouldUseThreading() && GetTaskGraph() != nullptr;
}

// Evaluates the component's pose into its PoseEvaluation context on any worker.
class FPoseEvaluationTask {
public:
    // The raw pointer does the work and the weak pointer is what gets checked first, so a
    // component destroyed while the task is queued is never dereferenced.
    explicit FPoseEvaluationTask(USkeletalMeshComponent* InComponent) : Component(InComponent), WeakComponent(InComponent) {}
    int32 GetDesiredThread() const { return ENamedThreads::AnyThread; }
    void DoTask(int32 CurrentThread, const FTaskGraphEventRef& MyCompletionGraphEvent) {
        // Evaluates into the component's PoseEvaluation buffers only; the component's live bone
        // arrays are left for the game-thread completion task.
        if (WeakComponent.IsValid(false, true)) Component->RunPoseEvaluation();
    }

private:
    USkeletalMeshComponent* Component;
    FWeakObjectPtr WeakComponent;
};

// Takes the evaluated pose into the component on the game thread. It belongs to one evaluation:
// when that one was already finished (a later refresh waited for it), it does nothing, so it can
// never finish a newer evaluation whose task is still running.
class FPoseCompletionTask {
public:
    // Captures the evaluation event it was created for, so it can tell later whether that
    // evaluation is still the component's pending one.
    FPoseCompletionTask(USkeletalMeshComponent* InComponent, const FTaskGraphEventRef& InEvaluationEvent)
        : Component(InComponent), WeakComponent(InComponent), EvaluationEvent(InEvaluationEvent) {}
    int32 GetDesiredThread() const { return ENamedThreads::GameThread; }
    void DoTask(int32 CurrentThread, const FTaskGraphEventRef& MyCompletionGraphEvent) {
        // After a blocking settle, FinishPoseEvaluation has released PendingEvaluationEvent, and a
        // newer refresh may have stored a new event. In both cases the references differ and this
        // task does nothing.
        if (WeakComponent.IsValid() && Component->PendingEvaluationEvent.GetReference() == EvaluationEvent.GetReference()) {
            Component->FinishPoseEvaluation(true);
        }
    }

private:
    USkeletalMeshComponent* Component;
    FWeakObjectPtr WeakComponent;
    FTaskGraphEventRef EvaluationEvent;
};

} // namespace SkeletalPoseDetail

// ---- Tick ----

void USkeletalMeshComponent::TickComponent(float DeltaSeconds, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) {
    // The base tick runs the pose tick and the bone refresh. bOldForceRefPose is written only
    // after that, so WantsBoneRefresh in this tick compares against the previous tick's
    // bForceRefpose.
    RefreshEndPhysicsTickRegistration();
    USkinnedMeshComponent::TickComponent(DeltaSeconds, TickType, ThisTickFunction);
    bOldForceRefPose = bForceRefpose;
}

// The last clause allows at most one pose tick per world time value. TickPoseStep stores
// LastPoseTickTime, so a second tick at the same GetTimeSeconds() is refused.
bool USkeletalMeshComponent::WantsPoseTick() const {
    const UWorld* ComponentWorld = GetWorld();
    return USkinnedMeshComponent::WantsPoseTick() && IsRegistered() && AnimScriptInstance && !bAutonomousTickPose && !bPauseAnims &&
           ComponentWorld && ComponentWorld->AreActorsInitialized() && !bNoSkeletonUpdate &&
           LastPoseTickTime != ComponentWorld->GetTimeSeconds();
}

bool USkeletalMeshComponent::WantsBoneRefresh(bool bLODHasChanged) const {
    // A LOD change forces a refresh even when bNoSkeletonUpdate is set, because the required bones
    // change with the LOD.
    if (bLODHasChanged) return true;
    if (bNoSkeletonUpdate) return false;
    // When the reference pose was forced both last tick and this tick, and no morph weights or
    // instance morph curves exist, the pose cannot have changed and the refresh is skipped.
    const bool bSkipRefPose = bForceRefpose && bOldForceRefPose && MorphTargetWeights.Num() == 0 &&
                              (!AnimScriptInstance || AnimScriptInstance->MorphTargetCurves.Num() == 0);
    if (bSkipRefPose) return false;
    return bRecentlyRendered || MeshComponentUpdateFlag == AlwaysTickPoseAndRefreshBones;
}

void USkeletalMeshComponent::TickPoseStep(float DeltaTime, bool bNeedsValidRootMotion) {
    // The tracker is ticked first so that bSkipUpdate and AdditionalTime belong to this frame. A
    // skipped update also leaves LastPoseTickTime untouched.
    TickUpdateRateOptimization(DeltaTime, bNeedsValidRootMotion);
    if (bEnableUpdateRateOptimizations && UpdateRateTracker && UpdateRateTracker->bSkipUpdate) return;
    // AdditionalTime is added whenever a tracker exists, e.g. 0.016 + 0.032 gives an advance of
    // 0.048 seconds.
    AdvanceAnimation(DeltaTime + (UpdateRateTracker ? UpdateRateTracker->AdditionalTime : 0.0f));
    if (const UWorld* ComponentWorld = GetWorld()) LastPoseTickTime = ComponentWorld->GetTimeSeconds();
}

void USkeletalMeshComponent::AdvanceAnimation(float DeltaTime) {
    if (!SkeletalMesh || !AnimScriptInstance) return;
    // GlobalAnimRateScale scales the step: 0.016 s at a scale of 0.5 advances the instance by
    // 0.008 s.
    AnimScriptInstance->UpdateAnimation(DeltaTime * GlobalAnimRateScale);
    // The pointer is checked again after the update, so the curve merge below runs only if an
    // instance is still set.
    if (!AnimScriptInstance) return;
    // Component weights overwrite instance curves of the same name, so a weight set on the
    // component wins over what the update produced.
    for (const auto& Entry : MorphTargetWeights) AnimScriptInstance->MorphTargetCurves.FindOrAdd(Entry.Key) = Entry.Value;
    ApplyMaterialCurves();
}

void USkeletalMeshComponent::ApplyMaterialCurves() {
    // Curve values reach material scalar parameters once materials offer dynamic instances;
    // until then the instance's curves stay with the instance.
}

bool USkeletalMeshComponent::UpdatePredictedLOD() {
    const bool bChanged = USkinnedMeshComponent::UpdatePredictedLOD();
    // The cloth simulation follows the LOD here once cloth exists.
    if (bChanged) bRequiredBonesUpToDate = false;
    return bChanged;
}

bool USkeletalMeshComponent::AllocateBoneTransformBuffers() {
    // When the base keeps no bone buffers (no mesh, or a master pose component), LocalAtoms is
    // emptied as well, so it never outlives the space bases.
    if (!USkinnedMeshComponent::AllocateBoneTransformBuffers()) {
        LocalAtoms.Empty();
        return false;
    }
    const int32 NumBones = SkeletalMesh->RefSkeleton.GetNum();
    // The array is resized only when the bone count changes, so the current local pose survives
    // reallocation for the same mesh.
    if (LocalAtoms.Num() != NumBones) LocalAtoms.SetNum(NumBones);
    return true;
}

void USkeletalMeshComponent::ReleaseBoneTransformBuffers() {
    USkinnedMeshComponent::ReleaseBoneTransformBuffers();
    LocalAtoms.Empty();
}

// ---- Required bones ----

void USkeletalMeshComponent::RecomputeRequiredBones(int32 LODIndex) {
    if (!SkeletalMesh) return;
    const FReferenceSkeleton& RefSkeleton = SkeletalMesh->RefSkeleton;
    const TArray<FStaticLODModel>& Models = SkeletalMesh->Resource.LODModels;
    TArray<uint16> Required;
    // The chosen LOD's own bone list is used when that LOD exists; otherwise every bone of the
    // reference skeleton is required.
    if (Models.IsValidIndex(LODIndex)) {
        Required = Models[LODIndex].RequiredBones;
    } else {
        // A mesh without LOD render data animates every bone.
        for (int32 Bone = 0; Bone < RefSkeleton.GetNum(); ++Bone) Required.Add(uint16(Bone));
    }
    // Bones of physics bodies join the list here once physics assets exist.
    if (!GetMasterPoseComponent()) {
        // Only components without a master filter by visibility. A bone outside BoneVisibility
        // counts as not visible, so an empty visibility array leaves only the socket bones and
        // their ancestors.
        Required.RemoveAll([this](uint16 Bone) { return !BoneVisibility.IsValidIndex(Bone) || BoneVisibility[Bone] != BVS_Visible; });
    }
    TArray<uint16> AlwaysAnimatedSocketBones;
    TArray<uint16> OtherSocketBones;
    // Null sockets and socket bone names missing from the skeleton are skipped. AddUnique keeps
    // each bone once per list.
    for (const USkeletalMeshSocket* Socket : SkeletalMesh->GetActiveSocketList()) {
        const int32 Bone = Socket ? RefSkeleton.FindBoneIndex(Socket->BoneName) : -1;
        if (Bone < 0) continue;
        (Socket->bForceAlwaysAnimated ? AlwaysAnimatedSocketBones : OtherSocketBones).AddUnique(uint16(Bone));
    }
    // Both socket lists are sorted before MergeSorted, which merges sorted lists.
    AlwaysAnimatedSocketBones.Sort();
    BoneTransforms::MergeSorted(Required, AlwaysAnimatedSocketBones);
    BoneTransforms::CompleteWithAncestors(Required, RefSkeleton);
    // RequiredBoneIndices is the evaluated set: LOD bones that are visible, plus always-animated
    // socket bones, completed with their ancestors.
    RequiredBoneIndices = Required;

    OtherSocketBones.Sort();
    BoneTransforms::MergeSorted(Required, OtherSocketBones);
    BoneTransforms::CompleteWithAncestors(Required, RefSkeleton);
    // ComposeBoneIndices adds the remaining socket bones and their ancestors. It is the superset
    // that ComposeSpaceBases walks, so every socket gets a component-space transform.
    ComposeBoneIndices = std::move(Required);

    // Bones animation leaves out rest in their reference pose.
    int32 Next = 0;
    // The cursor match needs RequiredBoneIndices in ascending order. With {0,1,4}, bones 2 and 3
    // are reset to the reference pose.
    for (int32 Bone = 0; Bone < LocalAtoms.Num() && Bone < RefSkeleton.GetNum(); ++Bone) {
        if (Next < RequiredBoneIndices.Num() && RequiredBoneIndices[Next] == Bone) {
            ++Next;
            continue;
        }
        LocalAtoms[Bone] = RefSkeleton.PoseTransforms[Bone];
    }
    // The instance is told only after both lists are final.
    if (AnimScriptInstance) AnimScriptInstance->RecalcRequiredBones();
    bRequiredBonesUpToDate = true;
    // Emptying the caches makes the next update-rate-optimised refresh see an invalid cache, so it
    // evaluates and refills them.
    CachedLocalAtoms.Empty();
    CachedSpaceBases.Empty();
}

// ---- Evaluation ----

void USkeletalMeshComponent::EvaluatePose(USkeletalMesh* InMesh, UAnimInstance* InInstance, TArray<FTransform>& OutLocalAtoms,
                                          TArray<FActiveVertexAnim>& OutVertexAnims, FVector& OutRootBoneTranslation) const {
    if (!InMesh) return;
    const FReferenceSkeleton& RefSkeleton = InMesh->RefSkeleton;
    // The instance is used only when its RequiredBones are valid and bound to this very mesh and
    // the component's bone lists are current; otherwise the reference pose is output.
    const bool bInstanceUsable = InMesh->Skeleton && InInstance && bRequiredBonesUpToDate && InInstance->RequiredBones.IsValid() &&
                                 InInstance->RequiredBones.BoundAsset.Get() == InMesh;
    if (bInstanceUsable) {
        // A forced reference pose skips EvaluateAnimation but still takes the instance's morph
        // curves and vertex anims below.
        if (bForceRefpose) {
            BoneTransforms::FillWithRefPose(OutLocalAtoms, RefSkeleton);
        } else {
            TArray<FTransform> Pose;
            // The instance starts from the reference pose. An empty result falls back to the
            // reference pose rather than an empty array.
            BoneTransforms::FillWithRefPose(Pose, RefSkeleton);
            InInstance->EvaluateAnimation(Pose);
            if (Pose.Num() == 0) {
                BoneTransforms::FillWithRefPose(OutLocalAtoms, RefSkeleton);
            } else {
                OutLocalAtoms = std::move(Pose);
                BoneTransforms::NormalizeRotations(OutLocalAtoms);
            }
        }
        OutVertexAnims = BuildActiveVertexAnims(InMesh, InInstance->MorphTargetCurves, InInstance->VertexAnims);
    } else {
        BoneTransforms::FillWithRefPose(OutLocalAtoms, RefSkeleton);
        // Without a usable instance, only the component's own MorphTargetWeights feed morphs. With
        // no weights, OutVertexAnims keeps its previous contents.
        if (MorphTargetWeights.Num() > 0) OutVertexAnims = BuildActiveVertexAnims(InMesh, MorphTargetWeights, TArray<FActiveVertexAnim>());
    }
    if (OutLocalAtoms.Num() > 0 && RefSkeleton.GetNum() > 0) {
        // Root translation is bone 0's offset from its reference position: root at (0,0,5) against
        // a reference (0,0,0) gives (0,0,5). With an empty pose or skeleton, the out value is left
        // unchanged.
        OutRootBoneTranslation = OutLocalAtoms[0].GetTranslation() - RefSkeleton.PoseTransforms[0].GetTranslation();
    }
}

void USkeletalMeshComponent::ComposeSpaceBases(const USkeletalMesh* InMesh, const TArray<FTransform>& InLocalAtoms,
                                               TArray<FTransform>& OutSpaceBases) const {
    if (!InMesh || InLocalAtoms.Num() == 0 || OutSpaceBases.Num() == 0) return;
    const FReferenceSkeleton& RefSkeleton = InMesh->RefSkeleton;
    // The root is copied as is. The loop starts at slot 1 and relies on slot 0 being the root and
    // on each parent coming earlier in ComposeBoneIndices, so OutSpaceBases[Parent] is already
    // composed in this pass.
    OutSpaceBases[0] = InLocalAtoms[0];
    for (int32 Slot = 1; Slot < ComposeBoneIndices.Num(); ++Slot) {
        const int32 Bone = ComposeBoneIndices[Slot];
        // Bones outside either array are skipped. Bones not in ComposeBoneIndices keep whatever
        // transform the buffer already held.
        if (Bone >= OutSpaceBases.Num() || Bone >= InLocalAtoms.Num()) continue;
        const int32 Parent = RefSkeleton.GetParentIndex(Bone);
        OutSpaceBases[Bone] = BoneTransforms::Compose(InLocalAtoms[Bone], OutSpaceBases[Parent]);
    }
    BoneTransforms::NormalizeRotations(OutSpaceBases);
}

void USkeletalMeshComponent::EvaluateAndCompose(USkeletalMesh* InMesh, UAnimInstance* InInstance, TArray<FTransform>& OutSpaceBases,
                                                TArray<FTransform>& OutLocalAtoms, TArray<FActiveVertexAnim>& OutVertexAnims,
                                                FVector& OutRootBoneTranslation) const {
    // With no mesh or no space-base buffer, nothing is evaluated and every out parameter keeps its
    // value.
    if (!InMesh || OutSpaceBases.Num() == 0) return;
    EvaluatePose(InMesh, InInstance, OutLocalAtoms, OutVertexAnims, OutRootBoneTranslation);
    ComposeSpaceBases(InMesh, OutLocalAtoms, OutSpaceBases);
}

TArray<FActiveVertexAnim> USkeletalMeshComponent::BuildActiveVertexAnims(const USkeletalMesh* InMesh, const TMap<FName, float>& Weights,
                                                                         const TArray<FActiveVertexAnim>& InVertexAnims) const {
    TArray<FActiveVertexAnim> Result;
    // Incoming vertex anims are kept only if their weight passes the threshold and they belong to
    // InMesh.
    for (const FActiveVertexAnim& Anim : InVertexAnims) {
        if (FMath::Abs(Anim.Weight) > SkeletalPoseDetail::MinVertexAnimWeight && Anim.VertAnim && Anim.VertAnim->BaseSkelMesh == InMesh) Result.Add(Anim);
    }
    for (const auto& Entry : Weights) {
        // The threshold is on the magnitude, so negative weights such as -0.5 are kept.
        if (FMath::Abs(Entry.Value) <= SkeletalPoseDetail::MinVertexAnimWeight) continue;
        UMorphTarget* Target = InMesh ? InMesh->FindMorphTarget(Entry.Key) : nullptr;
        if (!Target) continue;
        bool bMerged = false;
        for (FActiveVertexAnim& Existing : Result) {
            if (Existing.VertAnim == Target) {
                // A duplicate target keeps the larger signed weight: an existing 0.3 with a curve
                // of 0.7 becomes 0.7, but against a curve of -0.9 it stays 0.3.
                Existing.Weight = FMath::Max(Existing.Weight, Entry.Value);
                bMerged = true;
                break;
            }
        }
        if (!bMerged) Result.Add(FActiveVertexAnim{Target, Entry.Value, 0.0f});
    }
    return Result;
}

// ---- Bone refresh ----

void USkeletalMeshComponent::RefreshBoneTransforms(FActorComponentTickFunction* TickFunction) {
    if (!SkeletalMesh || GetSpaceBases().Num() == 0) return;
    // Stale bone lists are rebuilt first, because EvaluatePose refuses the instance while
    // bRequiredBonesUpToDate is false.
    if (!bRequiredBonesUpToDate) RecomputeRequiredBones(PredictedLODLevel);
    if (AnimScriptInstance) AnimScriptInstance->PreEvaluateAnimation();

    const FAnimUpdateRateTracker* Tracker = UpdateRateTracker;
    // Update-rate optimisation is in effect only with the flag, a tracker, and either LookAhead
    // mode or an evaluation rate above 1.
    const bool bDoURO = bEnableUpdateRateOptimizations && Tracker &&
                        (Tracker->UpdateMode == EUpdateRateMode::LookAhead || Tracker->EvaluationRate > 1);
    const int32 NumBones = SkeletalMesh->RefSkeleton.GetNum();
    // After RecomputeRequiredBones has emptied the caches, their counts (0) differ from the live
    // arrays, so the cache is invalid and this refresh evaluates and refills it.
    const bool bInvalidCache = bDoURO && (LocalAtoms.Num() != NumBones || LocalAtoms.Num() != CachedLocalAtoms.Num() ||
                                          GetSpaceBases().Num() != CachedSpaceBases.Num());
    // Evaluation is skipped only when optimisation is on, the cache is valid and the tracker asks
    // to skip.
    const bool bEvaluate = !bDoURO || bInvalidCache || !Tracker->bSkipEvaluation;
    // Work a tick starts on the task graph can only hold the tick open when the tick has an event.
    const bool bParallel = PoseEvaluation.bDoEvaluation && TickFunction && TickFunction->GetCompletionEvent().IsValid() &&
                           SkeletalPoseDetail::ParallelEvaluationAllowed();

    // If an evaluation is still pending, this refresh ends here. Off the parallel path it first
    // waits for that evaluation and applies it; on the parallel path it leaves the running task
    // alone, so at most one evaluation is in flight.
    if (SettlePendingEvaluation(!bParallel, true)) return;

    PoseEvaluation.SkeletalMesh = SkeletalMesh;
    PoseEvaluation.AnimInstance = AnimScriptInstance;
    PoseEvaluation.bDoEvaluation = bEvaluate;
    // Interpolation needs a valid cache. It evaluates into the caches, and the live pose then
    // blends toward them.
    PoseEvaluation.bDoInterpolation = bDoURO && !bInvalidCache && Tracker->bInterpolateSkippedFrames;
    // The caches are refilled after evaluating when they were invalid, or when optimisation
    // evaluates without interpolating.
    PoseEvaluation.bDuplicateToCacheBones = bInvalidCache || (bDoURO && bEvaluate && !PoseEvaluation.bDoInterpolation);
    if (!bDoURO) {
        CachedLocalAtoms.Empty();
        CachedSpaceBases.Empty();
    }

    if (bParallel) {
        // The context buffers are seeded from the component only when their bone count differs,
        // e.g. on the first run or after a mesh change. Afterwards FinishPoseEvaluation swaps
        // buffers, so no per-frame copy is made.
        if (PoseEvaluation.LocalAtoms.Num() != NumBones) {
            PoseEvaluation.LocalAtoms = LocalAtoms;
            PoseEvaluation.SpaceBases = GetSpaceBases();
            PoseEvaluation.VertexAnims = ActiveVertexAnims;
        }
        // The worker task runs on any thread. The completion task waits on it and runs on the game
        // thread. The tick's completion event waits on the completion task, so the tick does not
        // end before the pose is taken in.
        PendingEvaluationEvent = TGraphTask<SkeletalPoseDetail::FPoseEvaluationTask>::CreateTask().ConstructAndDispatchWhenReady(this);
        FTaskGraphEventArray Prerequisites;
        Prerequisites.Add(PendingEvaluationEvent);
        const FTaskGraphEventRef Completion =
            TGraphTask<SkeletalPoseDetail::FPoseCompletionTask>::CreateTask(&Prerequisites, ENamedThreads::GameThread)
                .ConstructAndDispatchWhenReady(this, PendingEvaluationEvent);
        TickFunction->GetCompletionEvent()->DontCompleteUntil(Completion);
        return;
    }

    if (PoseEvaluation.bDoEvaluation) {
        if (PoseEvaluation.bDoInterpolation) {
            // With interpolation, the fresh pose goes into the caches as the blend target;
            // otherwise it goes straight into the live buffers.
            EvaluateAndCompose(SkeletalMesh, AnimScriptInstance, CachedSpaceBases, CachedLocalAtoms, ActiveVertexAnims, RootBoneTranslation);
        } else {
            EvaluateAndCompose(SkeletalMesh, AnimScriptInstance, GetEditableSpaceBases(), LocalAtoms, ActiveVertexAnims,
                               RootBoneTranslation);
        }
    } else if (!PoseEvaluation.bDoInterpolation) {
        // A skipped evaluation without interpolation restores the cached pose. A skipped one with
        // interpolation keeps the live pose, which ApplyEvaluatedPose then blends toward the
        // caches.
        LocalAtoms = CachedLocalAtoms;
        GetEditableSpaceBases() = CachedSpaceBases;
    }
    ApplyEvaluatedPose(PoseEvaluation);
    // Without a tick there is no later point that would show the new pose.
    if (!TickFunction && bPendingSpaceBasesSwap) SwapSpaceBasesBuffers();
}

void USkeletalMeshComponent::RunPoseEvaluation() {
    FPoseEvaluationContext& Context = PoseEvaluation;
    // Works only on the context's own buffers. It still reads the component's bone lists and flags
    // through EvaluatePose and ComposeSpaceBases.
    if (!Context.SkeletalMesh || Context.SpaceBases.Num() == 0) return;
    EvaluatePose(Context.SkeletalMesh, Context.AnimInstance, Context.LocalAtoms, Context.VertexAnims, Context.RootBoneTranslation);
    ComposeSpaceBases(Context.SkeletalMesh, Context.LocalAtoms, Context.SpaceBases);
}

void USkeletalMeshComponent::FinishPoseEvaluation(bool bApply) {
    // Releasing the event first makes any completion task of this evaluation find a different
    // reference and do nothing.
    PendingEvaluationEvent.SafeRelease();
    FPoseEvaluationContext& Context = PoseEvaluation;
    // The result is applied only if the mesh, the instance and the space-base count are still
    // those the evaluation was started with.
    const bool bStillCurrent = Context.AnimInstance == AnimScriptInstance && Context.SkeletalMesh == SkeletalMesh &&
                               Context.SkeletalMesh != nullptr && GetSpaceBases().Num() == Context.SpaceBases.Num();
    if (bApply && bStillCurrent) {
        // Swapping hands the component's old buffers to the context. With equal bone counts they
        // become the next evaluation's buffers, so the re-seed above is not needed.
        std::swap(Context.SpaceBases, Context.bDoInterpolation ? CachedSpaceBases : GetEditableSpaceBases());
        std::swap(Context.LocalAtoms, Context.bDoInterpolation ? CachedLocalAtoms : LocalAtoms);
        std::swap(Context.VertexAnims, ActiveVertexAnims);
        std::swap(Context.RootBoneTranslation, RootBoneTranslation);
        ApplyEvaluatedPose(Context);
    }
    // Cleared even when the result is dropped, so the context holds no mesh or instance between
    // evaluations.
    Context.AnimInstance = nullptr;
    Context.SkeletalMesh = nullptr;
}

bool USkeletalMeshComponent::SettlePendingEvaluation(bool bBlockOnTask, bool bApply) {
    // Returns false only when nothing is pending. With a pending evaluation it returns true
    // whether or not it blocked.
    if (!IsEvaluationPending()) return false;
    if (bBlockOnTask) {
        FTaskGraphEventArray Events;
        Events.Add(PendingEvaluationEvent);
        // Waits on the game thread until the task is done, then finishes it here. The later
        // completion task then sees a released event and does nothing.
        GetTaskGraph()->WaitForEvents(Events, ENamedThreads::GameThread);
        FinishPoseEvaluation(bApply);
    }
    return true;
}

void USkeletalMeshComponent::ApplyEvaluatedPose(FPoseEvaluationContext& Context) {
    if (AnimScriptInstance) AnimScriptInstance->PostEvaluateAnimation();
    Context.AnimInstance = nullptr;
    Context.SkeletalMesh = nullptr;
    // Done after the live buffers hold the fresh pose, so the caches match what was just
    // evaluated.
    if (Context.bDuplicateToCacheBones) {
        CachedSpaceBases = GetEditableSpaceBases();
        CachedLocalAtoms = LocalAtoms;
    }
    // Only RequiredBoneIndices are blended toward the caches, by the tracker's alpha.
    if (Context.bDoInterpolation && UpdateRateTracker) {
        const float Alpha = UpdateRateTracker->GetBlendAlpha();
        BoneTransforms::BlendTowards(LocalAtoms, CachedLocalAtoms, RequiredBoneIndices, Alpha);
        // With double buffering, the read buffer is copied into the editable one first, so the
        // blend starts from the pose now shown.
        if (bDoubleBufferedSpaceBases) GetEditableSpaceBases() = GetSpaceBases();
        BoneTransforms::BlendTowards(GetEditableSpaceBases(), CachedSpaceBases, RequiredBoneIndices, Alpha);
    }
    // Marked pending first, so the swap below, or a later one at the end of the tick, makes the
    // editable buffer the read buffer.
    bPendingSpaceBasesSwap = true;
    MarkLocalBoundsStale();
    // Kinematic bodies and joint motors follow the editable pose here once the component owns
    // physics bodies; blending physics into the bones then keeps the swap for the end of physics.
    if (!bBlendPhysics) {
        if (bPendingSpaceBasesSwap) SwapSpaceBasesBuffers();
        UpdateComponentToWorld();
    }
    FlagRenderDynamicDataDirty();
}

// ---- Master pose, morphs and root motion ----

void USkeletalMeshComponent::FollowMasterPose() {
    const USkinnedMeshComponent* Master = GetMasterPoseComponent();
    // Vertex anims come from the master only when it is a skeletal mesh component with an
    // instance; otherwise the follower keeps its current ones. The render data is marked dirty in
    // every case.
    if (Master && Master->IsA(USkeletalMeshComponent::StaticClass())) {
        const UAnimInstance* MasterInstance = static_cast<const USkeletalMeshComponent*>(Master)->AnimScriptInstance;
        if (MasterInstance) {
            ActiveVertexAnims = BuildActiveVertexAnims(SkeletalMesh, MasterInstance->MorphTargetCurves, MasterInstance->VertexAnims);
        }
    }
    FlagRenderDynamicDataDirty();
}

void USkeletalMeshComponent::RefreshActiveVertexAnims() {
    // Without a mesh or an instance the list is emptied rather than kept.
    if (SkeletalMesh && AnimScriptInstance) {
        ActiveVertexAnims = BuildActiveVertexAnims(SkeletalMesh, AnimScriptInstance->MorphTargetCurves, AnimScriptInstance->VertexAnims);
    } else {
        ActiveVertexAnims.Empty();
    }
}

bool USkeletalMeshComponent::IsPlayingMontageRootMotion() const { return AnimScriptInstance && AnimScriptInstance->HasRootMotionMontage(); }

bool USkeletalMeshComponent::IsRootMotionFromEverything() const {
    return AnimScriptInstance && AnimScriptInstance->RootMotionMode == ERootMotionMode::RootMotionFromEverything;
}

FRootMotionMovementParams USkeletalMeshComponent::TakeRootMotion() {
    if (!AnimScriptInstance) return FRootMotionMovementParams();
    // Without update-rate optimisation the whole extracted root motion is consumed (alpha 1);
    // otherwise the tracker's root-motion alpha is passed on.
    const float Alpha = bEnableUpdateRateOptimizations && UpdateRateTracker ? UpdateRateTracker->GetRootMotionAlpha() : 1.0f;
    return AnimScriptInstance->ConsumeExtractedRootMotion(Alpha);
}

FTransform USkeletalMeshComponent::RootMotionToWorldSpace(const FTransform& InTransform) {
    // ComponentToWorld is brought up to date first so the conversion uses the current transform.
    if (!bWorldToComponentUpdated) UpdateComponentToWorld();
    const FQuat WorldRotation = ComponentToWorld.GetRotation();
    // Translation is scaled by the component scale, then rotated: with a 90° yaw and unit scale, a
    // forward move (1,0,0) becomes (0,1,0).
    const FVector Translation = WorldRotation.RotateVector(ComponentToWorld.GetScale3D() * InTransform.GetTranslation());
    // The rotation delta is re-expressed in world axes by conjugating with the world rotation. The
    // result always has unit scale.
    const FQuat Rotation = (WorldRotation * InTransform.GetRotation()) * WorldRotation.Inverse();
    return FTransform(Rotation, Translation, FVector(1.0f, 1.0f, 1.0f));
}
