/*
 * Drives skeletal mesh components made by the SkeletalMeshTest fixture through bone selection,
 * pose evaluation, playback, morph weights, tick gating and update-rate throttling, and checks the
 * bone arrays, flags and trackers that result. Poses are produced in a fixed order:
 * AdvanceAnimation moves the animation, then RefreshBoneTransforms composes local atoms into the
 * space bases that GetSpaceBases returns. ParallelPoseTest adds a task graph so one component's
 * evaluation can run on a worker while the game thread's serial result serves as the reference.
 * The update-rate tests step GFrameCounter by hand before each TickPoseStep or
 * TickUpdateRateOptimization call, because the per-owner tracker makes its decision from the frame
 * number.
 */
#include "SkeletalMeshTestFixture.h"

#include "Animation/AnimUpdateRateTracker.h"
#include "Async/TaskGraphInterfaces.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "Misc/App.h"

using namespace SkeletalTest;

namespace {
// ASSERT stops the comparison on a count mismatch. Otherwise each bone's translation and the Z
// component of its rotation quaternion must agree.
void ExpectSamePose(const TArray<FTransform>& A, const TArray<FTransform>& B) {
    ASSERT_EQ(A.Num(), B.Num());
    for (int32 Bone = 0; Bone < A.Num(); ++Bone) {
        ExpectBoneVector(A[Bone].GetTranslation(), B[Bone].GetTranslation(), 1e-5f);
        EXPECT_NEAR(A[Bone].GetRotation().Z, B[Bone].GetRotation().Z, 1e-6f) << "bone " << Bone;
    }
}
} // namespace

TEST_F(SkeletalMeshTest, RequiredBonesOfALODIncludeParentsAndSocketBones) {
    EXPECT_EQ(Mesh->Resource.LODModels[1].RequiredBones, (TArray<uint16>{Root, Spine}));
    USkeletalMeshComponent* Component = AddComponent<USkeletalMeshComponent>();
    Mesh->Sockets[0]->bForceAlwaysAnimated = false;
    Component->LocalAtoms[Hand] = FTransform(FQuat::Identity, FVector(9.0f, 9.0f, 9.0f));
    // With the socket not forced, LOD 1 needs only Root and Spine. The socket's chain is still
    // composed, and Hand's 9,9,9 value is replaced by its reference pose.
    Component->RecomputeRequiredBones(1);
    EXPECT_EQ(Component->RequiredBoneIndices, (TArray<uint16>{Root, Spine}));
    // The socket's bone is still composed, from its reference pose.
    EXPECT_EQ(Component->ComposeBoneIndices, (TArray<uint16>{Root, Spine, Arm, Hand}));
    ExpectBoneVector(Component->LocalAtoms[Hand].GetTranslation(), FVector(0.0f, 5.0f, 0.0f));

    Mesh->Sockets[0]->bForceAlwaysAnimated = true;
    // Once the socket is forced always animated, recomputing (here for LOD 2) adds Arm and Hand to
    // the required bones.
    Component->RecomputeRequiredBones(2);
    EXPECT_EQ(Component->RequiredBoneIndices, (TArray<uint16>{Root, Spine, Arm, Hand}));
}

TEST_F(SkeletalMeshTest, EvaluatedPoseComposesIntoTheReadBuffer) {
    USkeletalMeshComponent* Component = AddSwinging();
    ASSERT_NE(Swing(Component), nullptr);
    Component->AdvanceAnimation(QuarterTurn);
    Component->RefreshBoneTransforms();
    ExpectBoneVector(Component->GetSpaceBases()[Hand].GetTranslation(), FVector(-5.0f, 5.0f, 10.0f));
    // A game-thread refresh writes straight into the read buffer, leaving no swap pending.
    EXPECT_FALSE(Component->bPendingSpaceBasesSwap);

    // Hiding zeroes the bone's local scale (the renderer collapses the subtree) and asks for new
    // required bones; unhiding restores scale 1 whatever the reference scale.
    Component->HideBoneIndex(Arm, PBO_None);
    EXPECT_EQ(Component->LocalAtoms[Arm].GetScale3D(), FVector::ZeroVector);
    EXPECT_FALSE(Component->bRequiredBonesUpToDate);
    // Hand is reported hidden because its parent Arm is.
    EXPECT_TRUE(Component->IsBoneIndexHidden(Hand));
    Component->UnHideBoneIndex(Arm);
    EXPECT_EQ(Component->LocalAtoms[Arm].GetScale3D(), FVector(1.0f, 1.0f, 1.0f));
}

TEST_F(SkeletalMeshTest, PlaybackControlsOnlyDriveASingleNodeInstance) {
    USkeletalMeshComponent* Component = AddSwinging();
    UAnimSequenceBase* Sequence = NewObject<UAnimSequenceBase>(Mesh);
    Sequence->SequenceLength = 2.0f;
    Component->SetAnimation(Sequence);
    Component->Play(true);
    Component->SetPosition(1.0f);
    // Before PlayAnimation creates a single-node instance, Play and SetPosition have no effect.
    EXPECT_FALSE(Component->IsPlaying());
    EXPECT_EQ(Component->GetPosition(), 0.0f);
    EXPECT_EQ(Component->GetPlayRate(), 0.0f);

    Component->PlayAnimation(Sequence, false);
    EXPECT_EQ(Component->GetAnimationMode(), EAnimationMode::AnimationSingleNode);
    ASSERT_NE(Component->AsSingleNodeInstance(), nullptr);
    EXPECT_TRUE(Component->IsPlaying());
    EXPECT_FALSE(Component->AsSingleNodeInstance()->bLooping);
    Component->SetPosition(0.5f);
    Component->SetPlayRate(2.0f);
    Component->AdvanceAnimation(0.25f);
    // 0.5 + 0.25 * 2 = 1.0.
    EXPECT_FLOAT_EQ(Component->GetPosition(), 1.0f);

    // A non-forced re-creation carries the old instance's state over.
    UAnimSingleNodeInstance* Old = Component->AsSingleNodeInstance();
    // Passing false does not force a clean instance, so position 1 and rate 2 carry over to the
    // new one.
    Component->CreateAnimScriptInstance(false);
    EXPECT_NE(Component->AsSingleNodeInstance(), Old);
    EXPECT_FLOAT_EQ(Component->GetPosition(), 1.0f);
    EXPECT_FLOAT_EQ(Component->GetPlayRate(), 2.0f);

    Component->SetAnimation(Sequence);
    // Setting the animation again stops playback.
    EXPECT_FALSE(Component->IsPlaying());
}

TEST_F(SkeletalMeshTest, AnimInstanceClassMustTargetTheMeshSkeleton) {
    USkeletalMeshComponent* Component = AddComponent<USkeletalMeshComponent>();
    Component->SetAnimInstanceClass(UActorComponent::StaticClass());
    // A class that is not an animation instance is rejected, so no instance exists.
    EXPECT_EQ(Component->AnimBlueprintGeneratedClass, nullptr);
    EXPECT_EQ(Component->GetAnimInstance(), nullptr);

    // Clearing the default object's TargetSkeleton makes the class fail the skeleton check. The
    // mode still switches, but no instance is made.
    UArmSwingAnimInstance::StaticClass()->GetDefaultObject<UArmSwingAnimInstance>()->TargetSkeleton = nullptr;
    Component->SetAnimInstanceClass(UArmSwingAnimInstance::StaticClass());
    EXPECT_EQ(Component->GetAnimationMode(), EAnimationMode::AnimationBlueprint);
    EXPECT_EQ(Component->GetAnimInstance(), nullptr);
}

TEST_F(SkeletalMeshTest, MorphWeightsReachActiveVertexAnimsWithoutAnInstance) {
    USkeletalMeshComponent* Component = AddComponent<USkeletalMeshComponent>();
    Component->SetMorphTarget(FName(u"smile"), 0.000005f, true);
    // With the third argument true, this tiny weight is not stored; with false it is.
    EXPECT_EQ(Component->MorphTargetWeights.Num(), 0);
    Component->SetMorphTarget(FName(u"smile"), 0.000005f, false);
    EXPECT_FLOAT_EQ(Component->GetMorphTarget(FName(u"smile")), 0.000005f);
    Component->SetMorphTarget(FName(u"smile"), 0.5f);
    Component->SetMorphTarget(FName(u"frown"), 0.5f);
    Component->RefreshBoneTransforms();
    ASSERT_EQ(Component->ActiveVertexAnims.Num(), 1);
    EXPECT_EQ(Component->ActiveVertexAnims[0].VertAnim, Mesh->MorphTargets[0]);
    // Only one entry appears, the mesh's first morph target with weight 0.5; the frown weight adds
    // no second entry.
    EXPECT_FLOAT_EQ(Component->ActiveVertexAnims[0].Weight, 0.5f);
}

TEST_F(SkeletalMeshTest, PoseTickGatesAndOncePerWorldTime) {
    USkeletalMeshComponent* Component = AddSwinging();
    Component->LastPoseTickTime = World->GetTimeSeconds();
    // A pose tick already happened at this world time, so no second one is wanted.
    EXPECT_FALSE(Component->WantsPoseTick());
    Component->MeshComponentUpdateFlag = OnlyTickPoseWhenRendered;
    // OnlyTickPoseWhenRendered with argument false wants no refresh.
    EXPECT_FALSE(Component->WantsBoneRefresh(false));
    Component->bNoSkeletonUpdate = true;
    EXPECT_TRUE(Component->WantsBoneRefresh(true));
    Component->bNoSkeletonUpdate = false;
    Component->MeshComponentUpdateFlag = AlwaysTickPoseAndRefreshBones;
    Component->bForceRefpose = Component->bOldForceRefPose = true;
    // When both the current and the old force-refpose flags are set, no refresh is wanted.
    EXPECT_FALSE(Component->WantsBoneRefresh(false));
}

// Evaluation on a task-graph worker, finished by the game thread before the tick completes, must
// give the pose the game-thread path gives.
class ParallelPoseTest : public SkeletalMeshTest {
protected:
    void SetUp() override {
        // Starts a task graph with two workers only when none exists, and records this so TearDown
        // shuts down only a graph this fixture started.
        if (!GetTaskGraph()) {
            StartupTaskGraph(2);
            GetTaskGraph()->AttachCurrentThread(ENamedThreads::GameThread);
            bStartedTaskGraph = true;
        }
        // The task graph must exist before the base fixture builds the world.
        SkeletalMeshTest::SetUp();
    }
    void TearDown() override {
        SkeletalMeshTest::TearDown();
        if (bStartedTaskGraph) ShutdownTaskGraph();
    }
    bool bStartedTaskGraph = false;
};

TEST_F(ParallelPoseTest, WorkerEvaluationMatchesTheGameThreadPath) {
    // The parallel path needs threads, so without them there is nothing to compare.
    if (!FApp::ShouldUseThreading()) GTEST_SKIP() << "no threading on this machine";
    USkeletalMeshComponent* Serial = AddSwinging();
    USkeletalMeshComponent* Parallel = AddSwinging();
    for (USkeletalMeshComponent* Component : {Serial, Parallel}) {
        Component->bPauseAnims = true;
        Component->AdvanceAnimation(0.7f);
    }
    Serial->RefreshBoneTransforms();
    // A worker tick that waits for the component's gives the component's tick a completion event,
    // which the parallel path needs to hold the tick open.
    IConsoleVariable* AsyncTicks = FConsoleManager::Get().FindConsoleVariable(u"tick.AllowAsyncComponentTicks");
    ASSERT_NE(AsyncTicks, nullptr);
    const int32 OldAsyncTicks = AsyncTicks->GetInt();
    AsyncTicks->Set(1, EConsoleSetBy::Console);
    // The core count override and the console variable are restored right after Frame, so later
    // tests tick as before.
    FTickTaskManager::Get().OverrideCoreCount(4);
    UJournalComponent* Dependent = Make("dependent");
    Dependent->Journal = nullptr;
    Dependent->PrimaryComponentTick.bCanEverTick = true;
    Dependent->PrimaryComponentTick.bMayRunOnWorker = true;
    Dependent->PrimaryComponentTick.TickGroup = Parallel->PrimaryComponentTick.TickGroup;
    Dependent->RegisterComponentWithWorld(World);
    // The worker tick waits on Parallel's tick, which gives Parallel the completion event.
    Dependent->AddTickPrerequisiteComponent(Parallel);
    const int32 WorkerEvaluationsBefore = Swing(Parallel)->WorkerEvaluations;
    Frame();
    FTickTaskManager::Get().OverrideCoreCount(0);
    AsyncTicks->Set(OldAsyncTicks, EConsoleSetBy::Console);
    EXPECT_EQ(Dependent->Ticks, 1);
    // The rising count shows the evaluation really ran on a worker.
    EXPECT_GT(Swing(Parallel)->WorkerEvaluations, WorkerEvaluationsBefore);
    // The game thread finished the worker's evaluation before the frame ended.
    EXPECT_FALSE(Parallel->IsEvaluationPending());
    ExpectSamePose(Parallel->GetSpaceBases(), Serial->GetSpaceBases());
    ExpectBoneVector(Parallel->GetSpaceBases()[Hand].GetTranslation(),
                     FVector(-5.0f * std::sin(0.7f), 5.0f + 5.0f * std::cos(0.7f), 10.0f));
}

TEST_F(SkeletalMeshTest, UpdateRateOptimisationSkipsAndCatchesUpUnseenMeshes) {
    USkeletalMeshComponent* Component = AddSwinging();
    Component->bEnableUpdateRateOptimizations = true;
    UArmSwingAnimInstance* Instance = Swing(Component);
    // One frame hands the owner its phase; then start at phase 0, away from the wrap at 255.
    ++GFrameCounter;
    Component->TickPoseStep(0.1f, false);
    FAnimUpdateRateTracker& Tracker = *Component->UpdateRateTracker;
    // After the next increment, GFrameCounter plus FrameOffset is exactly 255000.
    GFrameCounter = 255ull * 1000ull - Tracker.FrameOffset - 1ull;
    Tracker.TickedPoseOffestTime = 0.0f;
    Instance->AccumulatedTime = 0.0f;
    TArray<float> TimeAfterFrame;
    for (int32 Frame = 0; Frame < 8; ++Frame) {
        ++GFrameCounter;
        Component->TickPoseStep(0.1f, false);
        TimeAfterFrame.Add(Instance->AccumulatedTime);
    }
    // Unseen and not player controlled: one update in four, each covering the skipped frames.
    int32 Updates = 0;
    float Previous = 0.0f;
    for (float Time : TimeAfterFrame) {
        if (Time != Previous) {
            ++Updates;
            if (Updates > 1) {
                // The first change is left unchecked; each later one covers four 0.1 frames, 0.4
                // in all.
                EXPECT_NEAR(Time - Previous, 0.4f, 1e-5f);
            }
        }
        Previous = Time;
    }
    // Eight frames at one update in four give two updates.
    EXPECT_EQ(Updates, 2);
    EXPECT_EQ(Component->UpdateRateTracker->UpdateRate, 4);
    EXPECT_EQ(Component->UpdateRateTracker->EvaluationRate, 4);

    // The skipped evaluations blend toward the last evaluated pose.
    Component->RefreshBoneTransforms();
    Component->UpdateRateTracker->bInterpolateSkippedFrames = true;
    Component->UpdateRateTracker->bSkipEvaluation = true;
    const FVector Before = Component->GetSpaceBases()[Hand].GetTranslation();
    // Offsets the cached Hand pose by 4 in X, so the blend is visible.
    Component->CachedSpaceBases[Hand].SetTranslation(Before + FVector(4.0f, 0.0f, 0.0f));
    Component->RefreshBoneTransforms();
    const float Alpha = Component->UpdateRateTracker->GetBlendAlpha();
    EXPECT_NEAR(Alpha, 0.25f + 1.0f / 8.0f, 1e-6f);
    // Alpha is 0.375, so Hand moves 4 * 0.375 = 1.5 in X toward the cached pose.
    ExpectBoneVector(Component->GetSpaceBases()[Hand].GetTranslation(), Before + FVector(4.0f * Alpha, 0.0f, 0.0f));
}

TEST_F(SkeletalMeshTest, ComponentsOfOneOwnerShareOneDecisionPerFrame) {
    USkeletalMeshComponent* Body = AddComponent<USkeletalMeshComponent>();
    USkeletalMeshComponent* Head = AddComponent<USkeletalMeshComponent>();
    FAnimUpdateRateTracker* Tracker = FindUpdateRateTracker(Actor);
    ASSERT_NE(Tracker, nullptr);
    // Both components on one Actor get the same tracker.
    EXPECT_EQ(Body->UpdateRateTracker, Tracker);
    EXPECT_EQ(Head->UpdateRateTracker, Tracker);
    Body->bEnableUpdateRateOptimizations = Head->bEnableUpdateRateOptimizations = true;

    ++GFrameCounter;
    Body->TickUpdateRateOptimization(0.1f, false);
    EXPECT_EQ(Tracker->UpdateRate, 4);
    Tracker->UpdateRate = 7;
    Head->TickUpdateRateOptimization(0.1f, false);
    // Head's tick in the same frame keeps the hand-set 7 instead of recomputing 4, so each owner
    // decides once per frame.
    EXPECT_EQ(Tracker->UpdateRate, 7);

    Body->UnregisterComponentWorld();
    // The tracker lives until the owner's last component unregisters.
    EXPECT_EQ(FindUpdateRateTracker(Actor), Tracker);
    Head->UnregisterComponentWorld();
    EXPECT_EQ(FindUpdateRateTracker(Actor), nullptr);
}
