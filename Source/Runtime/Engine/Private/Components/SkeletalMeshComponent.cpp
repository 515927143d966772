/*
 * Drives a skeletal mesh component's animation, single-node playback, morph target weights, hidden
 * bones, cached bounds and an end-of-physics tick. Registering, starting up or changing the mesh
 * all run InitAnimation, which settles any pending evaluation, drops an anim instance that no
 * longer matches, and builds a new one through CreateAnimScriptInstance according to
 * AnimationMode. Playback calls act only when the instance is a UAnimSingleNodeInstance and
 * otherwise do nothing or return zero. RefreshBounds keeps a local-space copy of the bounds so
 * later calls only transform it. The end-physics tick is registered only while the component
 * simulates or blends physics and its primary tick is registered.
 */
#include "Components/SkeletalMeshComponent.h"

#include "Animation/AnimInstance.h"
#include "Animation/BoneTransforms.h"
#include "Misc/App.h"
#include "Physics/PhysicsSettings.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StructProperty.h"
#include "World/World.h"

// Registers each listed member as a reflected property under its name; bit-field flags go through
// FW_BIT_FIELD instead of a member pointer.
IMPLEMENT_OBJECT_CLASS(USkeletalMeshComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"AnimScriptInstance", &USkeletalMeshComponent::AnimScriptInstance);
    Builder.Property(u"CachedLocalAtoms", &USkeletalMeshComponent::CachedLocalAtoms);
    Builder.Property(u"CachedSpaceBases", &USkeletalMeshComponent::CachedSpaceBases);
    Builder.Property(u"GlobalAnimRateScale", &USkeletalMeshComponent::GlobalAnimRateScale);
    Builder.Property(u"bHasValidBodies", FW_BIT_FIELD(USkeletalMeshComponent, bHasValidBodies));
    Builder.Property(u"bBlendPhysics", FW_BIT_FIELD(USkeletalMeshComponent, bBlendPhysics));
    Builder.Property(u"bEnablePhysicsOnDedicatedServer", FW_BIT_FIELD(USkeletalMeshComponent, bEnablePhysicsOnDedicatedServer));
    Builder.Property(u"bUpdateJointsFromAnimation", FW_BIT_FIELD(USkeletalMeshComponent, bUpdateJointsFromAnimation));
    Builder.Property(u"bDisableClothSimulation", FW_BIT_FIELD(USkeletalMeshComponent, bDisableClothSimulation));
    Builder.Property(u"bCollideWithEnvironment", FW_BIT_FIELD(USkeletalMeshComponent, bCollideWithEnvironment));
    Builder.Property(u"bCollideWithAttachedChildren", FW_BIT_FIELD(USkeletalMeshComponent, bCollideWithAttachedChildren));
    Builder.Property(u"bLocalSpaceSimulation", FW_BIT_FIELD(USkeletalMeshComponent, bLocalSpaceSimulation));
    Builder.Property(u"bClothMorphTarget", FW_BIT_FIELD(USkeletalMeshComponent, bClothMorphTarget));
    Builder.Property(u"bResetAfterTeleport", FW_BIT_FIELD(USkeletalMeshComponent, bResetAfterTeleport));
    Builder.Property(u"TeleportDistanceThreshold", &USkeletalMeshComponent::TeleportDistanceThreshold);
    Builder.Property(u"TeleportRotationThreshold", &USkeletalMeshComponent::TeleportRotationThreshold);
    Builder.Property(u"ClothBlendWeight", &USkeletalMeshComponent::ClothBlendWeight);
    Builder.Property(u"RootBoneTranslation", &USkeletalMeshComponent::RootBoneTranslation);
    Builder.Property(u"bNoSkeletonUpdate", FW_BIT_FIELD(USkeletalMeshComponent, bNoSkeletonUpdate));
    Builder.Property(u"bPauseAnims", FW_BIT_FIELD(USkeletalMeshComponent, bPauseAnims));
    Builder.Property(u"bEnablePerPolyCollision", FW_BIT_FIELD(USkeletalMeshComponent, bEnablePerPolyCollision));
    Builder.Property(u"bAutonomousTickPose", FW_BIT_FIELD(USkeletalMeshComponent, bAutonomousTickPose));
    Builder.Property(u"bForceRefpose", FW_BIT_FIELD(USkeletalMeshComponent, bForceRefpose));
    Builder.Property(u"bOldForceRefPose", FW_BIT_FIELD(USkeletalMeshComponent, bOldForceRefPose));
    Builder.Property(u"bShowPrePhysBones", FW_BIT_FIELD(USkeletalMeshComponent, bShowPrePhysBones));
    Builder.Property(u"bRequiredBonesUpToDate", FW_BIT_FIELD(USkeletalMeshComponent, bRequiredBonesUpToDate));
    Builder.Property(u"bAnimTreeInitialised", FW_BIT_FIELD(USkeletalMeshComponent, bAnimTreeInitialised));
    Builder.Property(u"bEnableLineCheckWithBounds", FW_BIT_FIELD(USkeletalMeshComponent, bEnableLineCheckWithBounds));
    Builder.Property(u"LineCheckBoundsScale", &USkeletalMeshComponent::LineCheckBoundsScale);
    Builder.Property(u"RagdollAggregateThreshold", &USkeletalMeshComponent::RagdollAggregateThreshold);
    Builder.Property(u"LastPoseTickTime", &USkeletalMeshComponent::LastPoseTickTime);
}

namespace {
// Morph weights this close to zero count as zero when removal is asked for.
constexpr float ZeroMorphWeight = 0.00001f;
} // namespace

// When physics settings exist they supply the dedicated-server simulation flag and the ragdoll
// aggregate threshold; without them the class defaults stay.
USkeletalMeshComponent::USkeletalMeshComponent(const FObjectInitializer& Initializer) : USkinnedMeshComponent(Initializer) {
    if (const UPhysicsSettings* Settings = UPhysicsSettings::Get()) {
        bEnablePhysicsOnDedicatedServer = Settings->bSimulateSkeletalMeshOnDedicatedServer;
        RagdollAggregateThreshold = Settings->RagdollAggregateThreshold;
    }
}

// ---- Lifecycle ----

void USkeletalMeshComponent::OnRegister() {
    // The base registration runs first; InitAnimation returns at once unless the component has a
    // mesh and is registered.
    USkinnedMeshComponent::OnRegister();
    InitAnimation(false);
    // In a commandlet, a component set to tick its pose only when rendered has its tick switched
    // off entirely.
    if (MeshComponentUpdateFlag == OnlyTickPoseWhenRendered && GIsRunningCommandlet) SetComponentTickEnabled(false);
}

void USkeletalMeshComponent::OnUnregister() {
    // Cloth simulation resources are released here once cloth exists.
    if (AnimScriptInstance) AnimScriptInstance->UninitializeAnimation();
    USkinnedMeshComponent::OnUnregister();
}

void USkeletalMeshComponent::ComponentStartUp() {
    USkinnedMeshComponent::ComponentStartUp();
    // InitAnimation is not forced here, so a blueprint instance of the right class survives, and a
    // single-node instance is rebuilt with its asset, time, rate and flags carried over.
    InitAnimation(false);
}

void USkeletalMeshComponent::BeginDestroy() {
    // The evaluation task reads this component; it must be done before the component goes.
    SettlePendingEvaluation(true, false);
    USkinnedMeshComponent::BeginDestroy();
}

void USkeletalMeshComponent::SetSkeletalMesh(USkeletalMesh* NewMesh) {
    // Passing the current mesh returns early, so the animation is not rebuilt.
    if (NewMesh == SkeletalMesh) return;
    USkinnedMeshComponent::SetSkeletalMesh(NewMesh);
    // Physics state and valid bodies are refreshed here once physics assets exist.
    InitAnimation(false);
}

// ---- Animation modes and instance ----

void USkeletalMeshComponent::SetAnimationMode(EAnimationMode::Type InAnimationMode) {
    // Changing the mode discards the current instance and forces a new one; setting the same mode
    // keeps everything.
    if (AnimationMode == InAnimationMode) return;
    AnimationMode = InAnimationMode;
    AnimScriptInstance = nullptr;
    CreateAnimScriptInstance(true);
}

void USkeletalMeshComponent::SetAnimInstanceClass(UClass* NewClass) {
    // A null class clears both the class and the instance but leaves AnimationMode as it was.
    if (!NewClass) {
        AnimBlueprintGeneratedClass = nullptr;
        AnimScriptInstance = nullptr;
        return;
    }
    // The mode becomes AnimationBlueprint even when the class is rejected or unchanged.
    AnimationMode = EAnimationMode::AnimationBlueprint;
    // Anim-graph classes are anim instance classes; anything else counts as none.
    UClass* const InstanceClass = NewClass->IsChildOf(UAnimInstance::StaticClass()) ? NewClass : nullptr;
    // Returns before the instance is reset, so setting the same class again keeps the running
    // instance.
    if (InstanceClass == AnimBlueprintGeneratedClass) return;
    AnimBlueprintGeneratedClass = InstanceClass;
    AnimScriptInstance = nullptr;
    // Forced, so CreateAnimScriptInstance builds a fresh instance even if one of this class
    // existed.
    InitAnimation(true);
}

UAnimSingleNodeInstance* USkeletalMeshComponent::AsSingleNodeInstance() const {
    return AnimScriptInstance && AnimScriptInstance->IsA(UAnimSingleNodeInstance::StaticClass())
               ? static_cast<UAnimSingleNodeInstance*>(AnimScriptInstance)
               : nullptr;
}

// Modes are tried in order. The blueprint branch returns only when it made an instance. A
// blueprint instance whose skeleton does not match falls through to the last line, which only
// reinitializes whatever instance exists. Single-node mode always makes a new instance. Any other
// mode reinitializes the existing instance, if one exists.
void USkeletalMeshComponent::CreateAnimScriptInstance(bool bForceReinit) {
    if (!IsRegistered()) return;
    if (AnimationMode == EAnimationMode::AnimationBlueprint && AnimBlueprintGeneratedClass && SkeletalMesh) {
        const UAnimInstance* ClassDefaults = AnimBlueprintGeneratedClass->GetDefaultObject<UAnimInstance>();
        USkeleton* const TargetSkeleton = ClassDefaults ? ClassDefaults->TargetSkeleton : nullptr;
        // Example: with bForceReinit false and an instance already of AnimBlueprintGeneratedClass,
        // no instance is needed, and the existing one is reinitialized further down.
        const bool bNeedsInstance =
            bForceReinit || !AnimScriptInstance || AnimScriptInstance->GetClass() != AnimBlueprintGeneratedClass;
        // A null target skeleton, or one differing from the mesh's skeleton, creates nothing.
        if (TargetSkeleton && TargetSkeleton == SkeletalMesh->Skeleton && bNeedsInstance) {
            AnimScriptInstance = NewObject<UAnimInstance>(this, AnimBlueprintGeneratedClass);
            AnimScriptInstance->InitializeAnimation();
            return;
        }
    }
    if (AnimationMode == EAnimationMode::AnimationSingleNode) {
        // Read before AnimScriptInstance is overwritten below; afterwards AsSingleNodeInstance
        // would return the new instance.
        UAnimSingleNodeInstance* const OldInstance = bForceReinit ? nullptr : AsSingleNodeInstance();
        UAnimSingleNodeInstance* const NewInstance =
            NewObject<UAnimSingleNodeInstance>(this, UAnimSingleNodeInstance::StaticClass());
        AnimScriptInstance = NewInstance;
        NewInstance->InitializeAnimation();
        if (OldInstance) {
            FSingleAnimationPlayData OldState;
            OldState.AnimToPlay = OldInstance->CurrentAsset;
            OldState.SavedPosition = OldInstance->CurrentTime;
            OldState.SavedPlayRate = OldInstance->PlayRate;
            OldState.bSavedLooping = OldInstance->bLooping;
            OldState.bSavedPlaying = OldInstance->bPlaying;
            // Applied after InitializeAnimation so initialization does not wipe the carried-over
            // state.
            OldState.ApplySingleNodeState(*NewInstance);
        }
        return;
    }
    if (AnimScriptInstance) AnimScriptInstance->InitializeAnimation();
}

void FSingleAnimationPlayData::ApplySingleNodeState(UAnimSingleNodeInstance& Instance) const {
    // The asset is set first so the position, rate and flags that follow apply to it.
    Instance.SetAnimationAsset(AnimToPlay, true, 1.0f);
    Instance.SetPosition(SavedPosition, false);
    Instance.SetPlayRate(SavedPlayRate);
    Instance.SetPlaying(bSavedPlaying);
    Instance.SetLooping(bSavedLooping);
}

void USkeletalMeshComponent::InitAnimation(bool bForceReinit) {
    if (!SkeletalMesh || !IsRegistered()) return;
    // The evaluation task reads this component, and the instance may be replaced below, so it is
    // settled first.
    if (IsEvaluationPending()) {
        SettlePendingEvaluation(true, false);
    }
    // Example: an instance of another class, or one whose CurrentSkeleton is set but differs from
    // the mesh's skeleton, is dropped; a null CurrentSkeleton alone keeps it.
    if (AnimScriptInstance && ((AnimBlueprintGeneratedClass && AnimScriptInstance->GetClass() != AnimBlueprintGeneratedClass) ||
                               (AnimScriptInstance->CurrentSkeleton && AnimScriptInstance->CurrentSkeleton != SkeletalMesh->Skeleton))) {
        AnimScriptInstance = nullptr;
    }
    RecomputeRequiredBones(0);
    CreateAnimScriptInstance(bForceReinit);
    // A zero-length advance plus a bone refresh gives a valid pose at once without moving
    // animation time.
    AdvanceAnimation(0.0f);
    RefreshBoneTransforms(nullptr);
    UpdateComponentToWorld();
}

// ---- Single-node playback ----

void USkeletalMeshComponent::PlayAnimation(UAnimationAsset* NewAnimToPlay, bool bLooping) {
    // The instance is replaced only when leaving another mode; in single-node mode the existing
    // instance is reused.
    if (AnimationMode != EAnimationMode::AnimationSingleNode) {
        AnimationMode = EAnimationMode::AnimationSingleNode;
        AnimScriptInstance = nullptr;
        CreateAnimScriptInstance(true);
    }
    SetAnimation(NewAnimToPlay);
    Play(bLooping);
}

void USkeletalMeshComponent::SetAnimation(UAnimationAsset* NewAnimToPlay) {
    if (UAnimSingleNodeInstance* Instance = AsSingleNodeInstance()) {
        // Setting an asset also stops playback, so Play must follow to start it.
        Instance->SetAnimationAsset(NewAnimToPlay, false, 1.0f);
        Instance->bPlaying = false;
    }
}

void USkeletalMeshComponent::Play(bool bLooping) {
    if (UAnimSingleNodeInstance* Instance = AsSingleNodeInstance()) {
        // Play neither rewinds nor changes the rate; it only sets looping and the playing flag.
        Instance->bLooping = bLooping;
        Instance->bPlaying = true;
    }
}

void USkeletalMeshComponent::Stop() {
    if (UAnimSingleNodeInstance* Instance = AsSingleNodeInstance()) Instance->bPlaying = false;
}

bool USkeletalMeshComponent::IsPlaying() const {
    const UAnimSingleNodeInstance* Instance = AsSingleNodeInstance();
    return Instance && Instance->bPlaying;
}

void USkeletalMeshComponent::SetPosition(float InPos, bool bFireNotifies) {
    if (UAnimSingleNodeInstance* Instance = AsSingleNodeInstance()) Instance->SetPosition(InPos, bFireNotifies);
}

float USkeletalMeshComponent::GetPosition() const {
    const UAnimSingleNodeInstance* Instance = AsSingleNodeInstance();
    // Zero also comes back when no single-node instance exists, so it does not prove the time is
    // zero.
    return Instance ? Instance->CurrentTime : 0.0f;
}

void USkeletalMeshComponent::SetPlayRate(float Rate) {
    if (UAnimSingleNodeInstance* Instance = AsSingleNodeInstance()) Instance->SetPlayRate(Rate);
}

float USkeletalMeshComponent::GetPlayRate() const {
    const UAnimSingleNodeInstance* Instance = AsSingleNodeInstance();
    // As with GetPosition, zero may mean there is no single-node instance.
    return Instance ? Instance->PlayRate : 0.0f;
}

// ---- Morph targets ----

void USkeletalMeshComponent::SetMorphTarget(FName MorphTargetName, float Value, bool bRemoveZeroWeight) {
    // Example: 0.000005 or -0.000005 with removal asked removes the entry; without removal, the
    // same value is stored as given.
    if (bRemoveZeroWeight && FMath::Abs(Value) <= ZeroMorphWeight) {
        MorphTargetWeights.Remove(MorphTargetName);
        return;
    }
    MorphTargetWeights.FindOrAdd(MorphTargetName) = Value;
}

// FindRef yields the default zero for absent names, so removed and zero weights read alike.
float USkeletalMeshComponent::GetMorphTarget(FName MorphTargetName) const { return MorphTargetWeights.FindRef(MorphTargetName); }

// ---- Bones hidden with their pose ----

void USkeletalMeshComponent::HideBoneIndex(int32 BoneIndex, EPhysBodyOp PhysBodyOption) {
    // The base hides the bone first; the pose change needs a mesh and a valid LocalAtoms index,
    // otherwise only the base call has effect.
    USkinnedMeshComponent::HideBoneIndex(BoneIndex, PhysBodyOption);
    if (!SkeletalMesh || !LocalAtoms.IsValidIndex(BoneIndex)) return;
    // A zero scale collapses the bone's whole subtree; terminating its bodies (PBO_Term) joins
    // once the component owns physics bodies.
    LocalAtoms[BoneIndex].SetScale3D(FVector::ZeroVector);
    // Cleared so the required bone set is recomputed with the change.
    bRequiredBonesUpToDate = false;
}

void USkeletalMeshComponent::UnHideBoneIndex(int32 BoneIndex) {
    USkinnedMeshComponent::UnHideBoneIndex(BoneIndex);
    if (!SkeletalMesh || !LocalAtoms.IsValidIndex(BoneIndex)) return;
    // Sets unit scale rather than whatever scale the bone held before it was hidden.
    LocalAtoms[BoneIndex].SetScale3D(FVector(1.0f, 1.0f, 1.0f));
    bRequiredBonesUpToDate = false;
}

// ---- Remaining operations ----

bool USkeletalMeshComponent::IsInGameWorld() const {
    const UWorld* ComponentWorld = GetWorld();
    return ComponentWorld && ComponentWorld->IsGameWorld();
}

// Rotation comes from bone 0's world transform, normalized or identity. Position comes from bone 0
// in game worlds; elsewhere it is the reference-pose root translation taken through
// ComponentToWorld. Scale is the component's.
FMatrix USkeletalMeshComponent::GetRootAlignedMatrix() const {
    const FTransform Root = GetBoneWorldTransform(0);
    FVector Position = Root.GetTranslation();
    if (!IsInGameWorld() && SkeletalMesh && SkeletalMesh->RefSkeleton.GetNum() > 0) {
        Position = BoneTransforms::TransformPosition(ComponentToWorld, SkeletalMesh->RefSkeleton.PoseTransforms[0].GetTranslation());
    }
    const FQuat Rotation = SceneComponentMath::NormalizedOrIdentity(Root.GetRotation());
    const FVector Scale = ComponentToWorld.GetScale3D();
    return FTransform(Rotation, Position, Scale).ToMatrixWithScale();
}

// Unlike IsInGameWorld, an owner running its construction script counts as not playing; no owner
// counts as playing.
bool USkeletalMeshComponent::IsInPlayingWorld() const {
    const UWorld* ComponentWorld = GetWorld();
    if (!ComponentWorld || !ComponentWorld->IsGameWorld()) return false;
    const AActor* Actor = GetOwner();
    return !Actor || !Actor->bInUserConstructionScript;
}

void USkeletalMeshComponent::DetachAndUnregisterComponent(UActorComponent* Component) {
    if (!Component) return;
    // Scene components are detached before the component is unregistered from the world.
    if (Component->IsA(USceneComponent::StaticClass())) static_cast<USceneComponent*>(Component)->DetachFromParent(false, true);
    Component->UnregisterComponentWorld();
}

// ---- Bounds ----

FBoxSphereBounds USkeletalMeshComponent::ComputeBounds(const FTransform& LocalToWorld) const {
    // With fixed skeleton bounds and a skeletal master that has a mesh, the master's root
    // translation is used so both share one bound.
    FVector RootOffset = RootBoneTranslation;
    const USkinnedMeshComponent* Master = GetMasterPoseComponent();
    if (Master && Master->IsA(USkeletalMeshComponent::StaticClass()) && Master->SkeletalMesh && bComponentUseFixedSkelBounds) {
        RootOffset = static_cast<const USkeletalMeshComponent*>(Master)->RootBoneTranslation;
    }
    // Cloth bounds are added here once cloth exists.
    return CalcMeshBound(RootOffset, bHasValidBodies, LocalToWorld);
}

// Three paths: defer to the base when using the attach parent's bound, reuse the cached local
// bounds when still valid, or compute fresh bounds and cache their local-space copy.
void USkeletalMeshComponent::RefreshBounds() {
    if (bUseAttachParentBound && AttachParent) {
        USkinnedMeshComponent::RefreshBounds();
        return;
    }
    // Only transforms the cached local box, skipping a full bound computation.
    if (bCachedLocalBoundsUpToDate) {
        Bounds = CachedLocalBounds.TransformBy(ComponentToWorld);
        return;
    }
    Bounds = ComputeBounds(ComponentToWorld);
    bCachedLocalBoundsUpToDate = true;
    // Scale components too small to invert collapse that axis; a fully collapsed transform keeps
    // the bounds as they are.
    const FVector Scale = ComponentToWorld.GetScale3D();
    // Example: scale (2, 1e-9, 1) gives inverse (0.5, 0, 1), collapsing Y in the cached local
    // bounds.
    const auto Reciprocal = [](float S) { return FMath::Abs(S) > 1e-8f ? 1.0f / S : 0.0f; };
    const FVector InverseScale(Reciprocal(Scale.X), Reciprocal(Scale.Y), Reciprocal(Scale.Z));
    FTransform WorldToLocal;
    if (!InverseScale.IsZero()) {
        const FQuat InverseRotation = ComponentToWorld.GetRotation().Inverse();
        // Inverts scale, rotation and translation: the world translation is negated, rotated back,
        // then scaled.
        WorldToLocal = FTransform(InverseRotation, InverseScale * InverseRotation.RotateVector(-ComponentToWorld.GetTranslation()), InverseScale);
    }
    // Later calls take the cached path with this local copy while bCachedLocalBoundsUpToDate stays
    // set.
    CachedLocalBounds = Bounds.TransformBy(WorldToLocal);
}

// ---- End-of-physics tick ----

FSkeletalMeshEndPhysicsTick::FSkeletalMeshEndPhysicsTick() {
    // Placed in the pre-cloth group, enabled from the start.
    TickGroup = TG_PreCloth;
    bCanEverTick = true;
    bStartWithTickEnabled = true;
}

void FSkeletalMeshEndPhysicsTick::ExecuteTick(float DeltaTime, ELevelTick TickType, int32 CurrentThread,
                                              const FTaskGraphEventRef& MyCompletionGraphEvent) {
    // Runs only on full level ticks and skips targets that are pending kill or unreachable.
    if (TickType == LEVELTICK_All && Target && !Target->IsPendingKill() && !Target->HasAnyFlags(RF_Unreachable)) Target->EndPhysicsTickComponent();
}

FString FSkeletalMeshEndPhysicsTick::DiagnosticMessage() { return FString(u"[USkeletalMeshComponent::EndPhysicsTick]"); }

void USkeletalMeshComponent::RegisterComponentTicks(bool bRegister) {
    USkinnedMeshComponent::RegisterComponentTicks(bRegister);
    // The end-physics tick depends on the primary tick's registration, so it is rechecked after
    // the base registers or unregisters.
    RefreshEndPhysicsTickRegistration();
}

void USkeletalMeshComponent::RefreshEndPhysicsTickRegistration() {
    // Clothing joins the reasons once meshes carry clothing assets.
    const bool bWanted = (IsSimulatingPhysics() || bBlendPhysics) && PrimaryComponentTick.IsTickFunctionRegistered();
    // Nothing to do when the registration already matches what is wanted.
    if (bWanted == EndPhysicsTick.IsTickFunctionRegistered()) return;
    if (!bWanted) {
        EndPhysicsTick.UnRegisterTickFunction();
        return;
    }
    // The target and the prerequisite on the world's end-physics tick are set only when setup
    // succeeds, so this tick runs after the world's physics step.
    if (SetupComponentTickFunction(EndPhysicsTick)) {
        EndPhysicsTick.Target = this;
        if (UWorld* ComponentWorld = GetWorld()) EndPhysicsTick.AddPrerequisite(ComponentWorld, ComponentWorld->EndPhysicsTickFunction);
    }
}

void USkeletalMeshComponent::EndPhysicsTickComponent() {
    // Physics bodies write their blended bones here once the component owns bodies.
    if (bPendingSpaceBasesSwap) {
        SwapSpaceBasesBuffers();
        UpdateComponentToWorld();
        FlagRenderDynamicDataDirty();
    }
}
