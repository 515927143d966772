// USkeletalMeshComponent: a skinned mesh component whose pose comes from an anim instance. Each
// tick it advances the instance, evaluates local bone transforms for the bones its LOD needs,
// composes them into component space (on a task-graph worker when allowed, finishing on the game
// thread) and hands the result to physics and rendering; update-rate optimisation may skip or
// interpolate frames. It also keeps its own morph target weights and the single-node playback
// controls. Game thread only, except the evaluation task, which writes only PoseEvaluation.
#pragma once

#include "Async/TaskGraphInterfaces.h"
#include "Components/SkinnedMeshComponent.h"
#include "Containers/Map.h"

class UAnimationAsset;
class UAnimInstance;
class UAnimSingleNodeInstance;
class UCanvas;
class UClass;
struct FRootMotionMovementParams;

namespace EAnimationMode {
enum Type : uint8 { AnimationBlueprint = 0, AnimationSingleNode = 1 };
} // namespace EAnimationMode

enum class EKinematicBonesUpdateToPhysics : uint8 { SkipSimulatingBones = 0, SkipAllBones = 1 };

// The starting state of a single-node instance.
struct FSingleAnimationPlayData {
    UAnimationAsset* AnimToPlay = nullptr;
    UObject* VertexAnimToPlay = nullptr;
    bool bSavedLooping = true;
    bool bSavedPlaying = true;
    float SavedPosition = 0.0f;
    float SavedPlayRate = 1.0f;

    void ApplySingleNodeState(UAnimSingleNodeInstance& Instance) const;
};

// What one evaluation reads and writes; the parallel task writes only here.
struct FPoseEvaluationContext {
    UAnimInstance* AnimInstance = nullptr;
    USkeletalMesh* SkeletalMesh = nullptr;
    TArray<FTransform> SpaceBases;
    TArray<FTransform> LocalAtoms;
    TArray<FActiveVertexAnim> VertexAnims;
    FVector RootBoneTranslation;
    bool bDoInterpolation = false;
    bool bDoEvaluation = false;
    bool bDuplicateToCacheBones = false;
};

// Runs the component's end-of-physics step after the world's physics, in TG_PreCloth.
struct FSkeletalMeshEndPhysicsTick : FTickFunction {
    FSkeletalMeshEndPhysicsTick();
    void ExecuteTick(float DeltaTime, ELevelTick TickType, int32 CurrentThread, const FTaskGraphEventRef& MyCompletionGraphEvent) override;
    FString DiagnosticMessage() override;

    class USkeletalMeshComponent* Target = nullptr;  // not owned
};

class USkeletalMeshComponent : public USkinnedMeshComponent {
    DECLARE_OBJECT_CLASS(USkeletalMeshComponent, USkinnedMeshComponent)
public:
    explicit USkeletalMeshComponent(const FObjectInitializer& Initializer);

    // ---- Component lifecycle ----
    void OnRegister() override;
    void OnUnregister() override;
    void ComponentStartUp() override;
    void TickComponent(float DeltaSeconds, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) override;
    void BeginDestroy() override;

    // ---- Animation modes and instance ----
    void SetAnimationMode(EAnimationMode::Type InAnimationMode);
    EAnimationMode::Type GetAnimationMode() const { return AnimationMode; }
    // A class that is not an anim instance class counts as none; null clears class and instance.
    void SetAnimInstanceClass(UClass* NewClass);
    UAnimInstance* GetAnimInstance() const { return AnimScriptInstance; }
    UAnimSingleNodeInstance* AsSingleNodeInstance() const;
    // Nothing without a mesh or unregistered; waits for and discards a pending evaluation.
    virtual void InitAnimation(bool bForceReinit = true);
    // Nothing unless registered.
    void CreateAnimScriptInstance(bool bForceReinit = true);

    // ---- Single-node playback (no effect unless the instance is a single-node one) ----
    void PlayAnimation(UAnimationAsset* NewAnimToPlay, bool bLooping);
    void SetAnimation(UAnimationAsset* NewAnimToPlay);
    void Play(bool bLooping);
    void Stop();
    bool IsPlaying() const;
    void SetPosition(float InPos, bool bFireNotifies = true);
    float GetPosition() const;
    void SetPlayRate(float Rate);
    float GetPlayRate() const;

    // ---- Morph targets ----
    // With bRemoveZeroWeight a weight within 1e-5 of zero removes the entry.
    void SetMorphTarget(FName MorphTargetName, float Value, bool bRemoveZeroWeight = true);
    float GetMorphTarget(FName MorphTargetName) const;
    void ClearMorphTargets() { MorphTargetWeights.Empty(); }

    // ---- Pose update ----
    bool WantsPoseTick() const override;
    bool WantsBoneRefresh(bool bLODHasChanged) const override;
    void TickPoseStep(float DeltaTime, bool bNeedsValidRootMotion) override;
    void RefreshBoneTransforms(FActorComponentTickFunction* TickFunction = nullptr) override;
    void FollowMasterPose() override;
    void RefreshActiveVertexAnims() override;
    bool IsPlayingMontageRootMotion() const override;
    bool IsRootMotionFromEverything() const override;
    bool UpdatePredictedLOD() override;
    bool AllocateBoneTransformBuffers() override;
    void ReleaseBoneTransformBuffers() override;
    void HideBoneIndex(int32 BoneIndex, EPhysBodyOp PhysBodyOption) override;
    void UnHideBoneIndex(int32 BoneIndex) override;
    void SetSkeletalMesh(USkeletalMesh* NewMesh) override;

    void AdvanceAnimation(float DeltaTime);
    // Chooses the bones LOD LODIndex animates (RequiredBoneIndices) and composes
    // (ComposeBoneIndices); bones not animated get their reference pose in LocalAtoms.
    void RecomputeRequiredBones(int32 LODIndex);
    void EvaluatePose(USkeletalMesh* InMesh, UAnimInstance* InInstance, TArray<FTransform>& OutLocalAtoms,
                      TArray<FActiveVertexAnim>& OutVertexAnims, FVector& OutRootBoneTranslation) const;
    void ComposeSpaceBases(const USkeletalMesh* InMesh, const TArray<FTransform>& InLocalAtoms, TArray<FTransform>& OutSpaceBases) const;
    void EvaluateAndCompose(USkeletalMesh* InMesh, UAnimInstance* InInstance, TArray<FTransform>& OutSpaceBases,
                            TArray<FTransform>& OutLocalAtoms, TArray<FActiveVertexAnim>& OutVertexAnims,
                            FVector& OutRootBoneTranslation) const;
    // The evaluation task's body: evaluates into PoseEvaluation.
    void RunPoseEvaluation();
    // On the game thread: takes the evaluated pose in (when bApply and nothing changed meanwhile).
    void FinishPoseEvaluation(bool bApply);
    // False when no evaluation is pending; with bBlockOnTask waits and finishes it.
    bool SettlePendingEvaluation(bool bBlockOnTask, bool bApply);
    void ApplyEvaluatedPose(FPoseEvaluationContext& Context);
    TArray<FActiveVertexAnim> BuildActiveVertexAnims(const USkeletalMesh* InMesh, const TMap<FName, float>& Weights,
                                                     const TArray<FActiveVertexAnim>& InVertexAnims) const;
    void ApplyMaterialCurves();
    FRootMotionMovementParams TakeRootMotion();
    FTransform RootMotionToWorldSpace(const FTransform& InTransform);
    bool IsEvaluationPending() const { return PendingEvaluationEvent.GetReference() != nullptr; }

    // ---- Bounds ----
    // Moved by the root bone's offset (or the master's, with fixed skeletal bounds).
    FBoxSphereBounds ComputeBounds(const FTransform& LocalToWorld) const override;
    // Reuses the cached component-space bounds until a new pose or mesh makes them stale.
    void RefreshBounds() override;

    // ---- Physics hooks and remaining operations ----
    // The end-of-physics tick is registered exactly while the component simulates or blends
    // physics into its bones and its own tick is registered.
    void RefreshEndPhysicsTickRegistration();
    void RegisterComponentTicks(bool bRegister) override;
    // After physics: shows a pose whose swap waited for physics blending.
    void EndPhysicsTickComponent();
    bool IsInGameWorld() const;
    // A game or play-in-editor world, and an owner not running its construction script.
    bool IsInPlayingWorld() const;
    // Detaches Component (world position not kept) and unregisters it.
    virtual void DetachAndUnregisterComponent(UActorComponent* Component);
    FMatrix GetRootAlignedMatrix() const;

    // ---- Record ----
    EAnimationMode::Type AnimationMode = EAnimationMode::AnimationBlueprint;
    UClass* AnimBlueprintGeneratedClass = nullptr;
    UAnimInstance* AnimScriptInstance = nullptr;
    FSingleAnimationPlayData AnimationData;
    TArray<FTransform> CachedLocalAtoms;
    TArray<FTransform> CachedSpaceBases;
    float GlobalAnimRateScale = 1.0f;
    uint32 bHasValidBodies : 1 = 0;
    EKinematicBonesUpdateToPhysics KinematicBonesUpdateType = EKinematicBonesUpdateToPhysics::SkipSimulatingBones;
    uint32 bBlendPhysics : 1 = 0;
    uint32 bEnablePhysicsOnDedicatedServer : 1 = 0;
    uint32 bUpdateJointsFromAnimation : 1 = 0;
    uint32 bDisableClothSimulation : 1 = 0;
    uint32 bCollideWithEnvironment : 1 = 0;
    uint32 bCollideWithAttachedChildren : 1 = 0;
    uint32 bLocalSpaceSimulation : 1 = 0;
    uint32 bClothMorphTarget : 1 = 0;
    uint32 bResetAfterTeleport : 1 = 1;
    float TeleportDistanceThreshold = 300.0f;
    float TeleportRotationThreshold = 0.0f;
    float ClothBlendWeight = 1.0f;
    FVector RootBoneTranslation;
    uint32 bNoSkeletonUpdate : 1 = 0;
    uint32 bPauseAnims : 1 = 0;
    uint32 bEnablePerPolyCollision : 1 = 0;
    uint32 bAutonomousTickPose : 1 = 0;
    uint32 bForceRefpose : 1 = 0;
    uint32 bOldForceRefPose : 1 = 0;
    uint32 bShowPrePhysBones : 1 = 0;
    uint32 bRequiredBonesUpToDate : 1 = 0;
    uint32 bAnimTreeInitialised : 1 = 0;
    uint32 bEnableLineCheckWithBounds : 1 = 0;
    FVector LineCheckBoundsScale = FVector(1.0f, 1.0f, 1.0f);
    int32 RagdollAggregateThreshold = 0;
    float LastPoseTickTime = -1.0f;

    // ---- Runtime state ----
    TMap<FName, float> MorphTargetWeights;
    TArray<FTransform> LocalAtoms;
    TArray<uint16> RequiredBoneIndices;
    TArray<uint16> ComposeBoneIndices;
    FPoseEvaluationContext PoseEvaluation;
    FTaskGraphEventRef PendingEvaluationEvent;
    FSkeletalMeshEndPhysicsTick EndPhysicsTick;
};
