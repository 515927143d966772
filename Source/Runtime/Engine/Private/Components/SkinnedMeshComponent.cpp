/*
 * Base skinned mesh component: it registers reflected properties and owns the render mesh object,
 * the two component-space bone buffers and the bone visibility array. TickComponent works out
 * whether the mesh was rendered recently, then calls the virtual WantsPoseTick/TickPoseStep,
 * UpdatePredictedLOD and WantsBoneRefresh, and ends in FollowMasterPose or RefreshBoneTransforms,
 * which subclasses override. A component with a master pose component keeps no bone buffers of its
 * own. Bone, socket and skinning queries read the master's space bases through MasterBoneIndexMap.
 * The render object is created in CreateRenderState_Concurrent, updated in SendRenderDynamicData
 * and handed to deferred clean-up on destruction of the render state.
 */
#include "Components/SkinnedMeshComponent.h"

#include "Actors/Actor.h"
#include "Animation/AnimUpdateRateTracker.h"
#include "Animation/BoneTransforms.h"
#include "Animation/SkeletalMeshObject.h"
#include "Misc/App.h"
#include "RenderingThread.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StructProperty.h"
#include "World/World.h"

// Each entry exposes a field under the given name; bit fields go through FW_BIT_FIELD.
IMPLEMENT_OBJECT_CLASS(USkinnedMeshComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"SkeletalMesh", &USkinnedMeshComponent::SkeletalMesh);
    Builder.Property(u"bUseBoundsFromMasterPoseComponent", FW_BIT_FIELD(USkinnedMeshComponent, bUseBoundsFromMasterPoseComponent));
    Builder.Property(u"ForcedLodModel", &USkinnedMeshComponent::ForcedLodModel);
    Builder.Property(u"MinLodModel", &USkinnedMeshComponent::MinLodModel);
    Builder.Property(u"PredictedLODLevel", &USkinnedMeshComponent::PredictedLODLevel);
    Builder.Property(u"OldPredictedLODLevel", &USkinnedMeshComponent::OldPredictedLODLevel);
    Builder.Property(u"MaxDistanceFactor", &USkinnedMeshComponent::MaxDistanceFactor);
    Builder.Property(u"StreamingDistanceMultiplier", &USkinnedMeshComponent::StreamingDistanceMultiplier);
    Builder.Property(u"bForceWireframe", FW_BIT_FIELD(USkinnedMeshComponent, bForceWireframe));
    Builder.Property(u"bDisplayBones", FW_BIT_FIELD(USkinnedMeshComponent, bDisplayBones));
    Builder.Property(u"bDisableMorphTarget", FW_BIT_FIELD(USkinnedMeshComponent, bDisableMorphTarget));
    Builder.Property(u"bHideSkin", FW_BIT_FIELD(USkinnedMeshComponent, bHideSkin));
    Builder.Property(u"bPerBoneMotionBlur", FW_BIT_FIELD(USkinnedMeshComponent, bPerBoneMotionBlur));
    Builder.Property(u"bComponentUseFixedSkelBounds", FW_BIT_FIELD(USkinnedMeshComponent, bComponentUseFixedSkelBounds));
    Builder.Property(u"bConsiderAllBodiesForBounds", FW_BIT_FIELD(USkinnedMeshComponent, bConsiderAllBodiesForBounds));
    Builder.Property(u"bForceMeshObjectUpdate", FW_BIT_FIELD(USkinnedMeshComponent, bForceMeshObjectUpdate));
    Builder.Property(u"bChartDistanceFactor", FW_BIT_FIELD(USkinnedMeshComponent, bChartDistanceFactor));
    Builder.Property(u"bCanHighlightSelectedSections", FW_BIT_FIELD(USkinnedMeshComponent, bCanHighlightSelectedSections));
    Builder.Property(u"bRecentlyRendered", FW_BIT_FIELD(USkinnedMeshComponent, bRecentlyRendered));
    Builder.Property(u"ProgressiveDrawingFraction", &USkinnedMeshComponent::ProgressiveDrawingFraction);
    Builder.Property(u"CustomSortAlternateIndexMode", &USkinnedMeshComponent::CustomSortAlternateIndexMode);
    Builder.Property(u"bCachedLocalBoundsUpToDate", &USkinnedMeshComponent::bCachedLocalBoundsUpToDate);
    Builder.Property(u"bEnableUpdateRateOptimizations", &USkinnedMeshComponent::bEnableUpdateRateOptimizations);
    Builder.Property(u"bDisplayDebugUpdateRateOptimizations", &USkinnedMeshComponent::bDisplayDebugUpdateRateOptimizations);
}

// "r.SkeletalMeshLODBias", registered with the rendering view console variables.
extern int32 GSkeletalMeshLODBias;

namespace SkinnedMeshDetail {

// Hands the render object to the rendering thread's deferred clean-up, which deletes it once the
// thread no longer uses it.
class FMeshObjectCleanup : public FDeferredCleanupInterface {
public:
    explicit FMeshObjectCleanup(FSkeletalMeshObject* InObject) : Object(InObject) {}
    // Deletes the render object, then this clean-up object last, since nothing of it is touched
    // after delete this.
    void FinishCleanup() override {
        delete Object;
        delete this;
    }

private:
    FSkeletalMeshObject* Object;
};

// Uniform when the three components lie within this of each other.
constexpr float UniformScaleTolerance = 1.0e-4f;
// A component rendered within this many seconds counts as recently rendered.
constexpr float RecentlyRenderedSeconds = 1.0f;

// (1,1,1.00005) counts as uniform; (1,1,1.001) does not.
bool IsUniformScale(const FVector& S) {
    return FMath::Abs(S.X - S.Y) <= UniformScaleTolerance && FMath::Abs(S.X - S.Z) <= UniformScaleTolerance &&
           FMath::Abs(S.Y - S.Z) <= UniformScaleTolerance;
}

// Only the origin moves; extent and radius stay as they are.
FBoxSphereBounds MovedBounds(const FBoxSphereBounds& Bounds, const FVector& Offset) {
    return FBoxSphereBounds(Bounds.Origin + Offset, Bounds.BoxExtent, Bounds.SphereRadius);
}

} // namespace SkinnedMeshDetail

USkinnedMeshComponent::USkinnedMeshComponent(const FObjectInitializer& Initializer) : UMeshComponent(Initializer) {
    PrimaryComponentTick.bCanEverTick = true;
    PrimaryComponentTick.TickGroup = TG_PrePhysics;
}

// Deletes a render object still held. DestroyRenderState_Concurrent hands its object to deferred
// clean-up and nulls the pointer, so that one is not deleted here.
USkinnedMeshComponent::~USkinnedMeshComponent() { delete RenderMeshObject; }

// ---- Lifecycle ----

void USkinnedMeshComponent::OnRegister() {
    // The tracker, the bone buffers and the master bone map are set up before the base
    // registration runs, and the LOD is predicted last.
    UpdateRateTracker = RegisterUpdateRateTracker(*this);
    AllocateBoneTransformBuffers();
    RebuildMasterBoneIndexMap();
    UMeshComponent::OnRegister();
    UpdatePredictedLOD();
}

// Buffers are released before the base unregisters; the tracker is unregistered after it and the
// pointer cleared.
void USkinnedMeshComponent::OnUnregister() {
    ReleaseBoneTransformBuffers();
    UMeshComponent::OnUnregister();
    UnregisterUpdateRateTracker(*this);
    UpdateRateTracker = nullptr;
}

void USkinnedMeshComponent::CreateRenderState_Concurrent() {
    if (SkeletalMesh) {
        const int32 NumLODs = SkeletalMesh->Resource.LODModels.Num();
        // LODInfo is rebuilt with one fresh entry per LOD model whenever the counts differ, so
        // earlier entries are dropped.
        if (LODInfo.Num() != NumLODs) {
            LODInfo.Empty(NumLODs);
            LODInfo.SetNum(NumLODs);
        }
        const bool bToBeRendered = bVisible && !bHiddenInGame;
        // A render object is created only outside commandlets, for a visible component not hidden
        // in game, and only if none exists. CPU skinning is chosen for the world's feature level,
        // or feature level 0 without a world.
        if (!GIsRunningCommandlet && bToBeRendered && !RenderMeshObject) {
            const int32 FeatureLevel = World ? World->FeatureLevel : 0;
            RenderMeshObject = new FSkeletalMeshObject(*SkeletalMesh, SkeletalMesh->Resource.RequiresCPUSkinning(FeatureLevel));
        }
    }
    UMeshComponent::CreateRenderState_Concurrent();
    // The vertex anims are refreshed and pushed once the base render state exists, so the first
    // frame shows the current morphs.
    if (SkeletalMesh && RenderMeshObject) {
        RefreshActiveVertexAnims();
        RenderMeshObject->Update(GetRenderLOD(), *this, ActiveVertexAnims);
        RenderMeshObject->bHasMorphTargets = ActiveVertexAnims.Num() > 0;
    }
}

void USkinnedMeshComponent::DestroyRenderState_Concurrent() {
    // The base state goes first. The render object then has its resources released and is deleted
    // by the rendering thread's deferred clean-up.
    UMeshComponent::DestroyRenderState_Concurrent();
    if (RenderMeshObject) {
        RenderMeshObject->ReleaseResources();
        BeginCleanup(new SkinnedMeshDetail::FMeshObjectCleanup(RenderMeshObject));
        RenderMeshObject = nullptr;
    }
}

int32 USkinnedMeshComponent::GetRenderLOD() const {
    const USkinnedMeshComponent* Master = GetMasterPoseComponent();
    // A follower renders at its master's predicted LOD. The value is clamped to the render
    // object's LOD range, e.g. LOD 3 with two LODs gives 1. Without a render object it is 0.
    const int32 LOD = Master ? Master->PredictedLODLevel : PredictedLODLevel;
    const int32 MaxLOD = RenderMeshObject ? RenderMeshObject->GetNumLODs() - 1 : 0;
    return FMath::Clamp(LOD, 0, FMath::Max(MaxLOD, 0));
}

void USkinnedMeshComponent::SendRenderDynamicData() {
    UMeshComponent::SendRenderDynamicData();
    if (!RenderMeshObject || !SkeletalMesh) return;
    // Updates are skipped only for an object already updated once that is neither forced, recently
    // rendered nor set to always tick, so the first update always goes through.
    if (!bForceMeshObjectUpdate && !bRecentlyRendered && MeshComponentUpdateFlag != AlwaysTickPoseAndRefreshBones &&
        RenderMeshObject->HasBeenUpdatedAtLeastOnce()) {
        return;
    }
    const int32 LOD = GetRenderLOD();
    const bool bSimplified = SkeletalMesh->LODInfo.IsValidIndex(LOD) && SkeletalMesh->LODInfo[LOD].bHasBeenSimplified;
    // This empties the component's own ActiveVertexAnims, not just what is sent, on a simplified
    // LOD or with morph targets disabled.
    if (bSimplified || bDisableMorphTarget) ActiveVertexAnims.Empty();
    RenderMeshObject->Update(LOD, *this, ActiveVertexAnims);
    RenderMeshObject->MarkUpdated();
    RenderMeshObject->bHasMorphTargets = ActiveVertexAnims.Num() > 0;
}

void USkinnedMeshComponent::TickComponent(float DeltaSeconds, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) {
    UMeshComponent::TickComponent(DeltaSeconds, TickType, ThisTickFunction);
    const UWorld* ComponentWorld = GetWorld();
    // At world time 10.0, a last render at 9.5 counts as recently rendered; one at 8.9 does not.
    bRecentlyRendered = ComponentWorld && LastRenderTime > ComponentWorld->GetTimeSeconds() - SkinnedMeshDetail::RecentlyRenderedSeconds;
    if (WantsPoseTick()) TickPoseStep(DeltaSeconds, false);
    // The LOD is updated after the pose tick and before the refresh test, so a change is reported
    // to WantsBoneRefresh in the same tick.
    const bool bLODChanged = UpdatePredictedLOD();
    if (!WantsBoneRefresh(bLODChanged)) return;
    if (GetMasterPoseComponent()) {
        FollowMasterPose();
    } else {
        RefreshBoneTransforms(&ThisTickFunction);
    }
}

bool USkinnedMeshComponent::WantsPoseTick() const {
    // Update flags ordered below OnlyTickPoseWhenRendered tick the pose every tick; the others
    // tick it only when recently rendered.
    return MeshComponentUpdateFlag < OnlyTickPoseWhenRendered || bRecentlyRendered;
}

bool USkinnedMeshComponent::WantsBoneRefresh(bool bLODHasChanged) const {
    // Refreshes on a LOD change, when recently rendered, or always under
    // AlwaysTickPoseAndRefreshBones.
    return bLODHasChanged || bRecentlyRendered || MeshComponentUpdateFlag == AlwaysTickPoseAndRefreshBones;
}

void USkinnedMeshComponent::TickPoseStep(float DeltaTime, bool bNeedsValidRootMotion) {
    TickUpdateRateOptimization(DeltaTime, bNeedsValidRootMotion);
}

void USkinnedMeshComponent::RefreshBoneTransforms(FActorComponentTickFunction* TickFunction) {
    // Every concrete skinned component supplies its own pose; the base has none to refresh.
    checkf(false, u"Pure virtual not implemented (USkinnedMeshComponent::RefreshBoneTransforms)");
}

// The base follower takes nothing from the master; it only marks render data dirty.
void USkinnedMeshComponent::FollowMasterPose() { FlagRenderDynamicDataDirty(); }

bool USkinnedMeshComponent::UpdatePredictedLOD() {
    int32 LOD = 0;
    if (SkeletalMesh) {
        const int32 MaxLOD = RenderMeshObject ? RenderMeshObject->GetNumLODs() - 1 : 0;
        // ForcedLodModel counts from 1, with values below 1 meaning automatic: forced 2 picks LOD
        // 1. Automatic uses the suggested LOD plus GSkeletalMeshLODBias, e.g. 1 + 1 = 2 with
        // MaxLOD 3. Without a render object it is MaxLOD, which is then 0.
        if (ForcedLodModel < 1) {
            LOD = RenderMeshObject ? FMath::Clamp(RenderMeshObject->GetSuggestedLOD() + GSkeletalMeshLODBias, 0, MaxLOD) : MaxLOD;
        } else {
            LOD = FMath::Clamp(ForcedLodModel - 1, 0, MaxLOD);
        }
        // MinLodModel applies only when the mesh has that LOD: a minimum of 3 with MaxLOD 3 lifts
        // 2 to 3, while a minimum of 2 with MaxLOD 1 is ignored.
        if (MinLodModel > 0 && MaxLOD >= MinLodModel) LOD = FMath::Clamp(LOD, MinLodModel, MaxLOD);
    }
    PredictedLODLevel = LOD;
    if (RenderMeshObject) MaxDistanceFactor = RenderMeshObject->GetScreenSizeFactor();
    // The change is reported once: OldPredictedLODLevel is updated at once, so the next call
    // returns false unless the LOD moves again.
    const bool bChanged = PredictedLODLevel != OldPredictedLODLevel;
    OldPredictedLODLevel = PredictedLODLevel;
    return bChanged;
}

void USkinnedMeshComponent::TickUpdateRateOptimization(float DeltaTime, bool bNeedsValidRootMotion) {
    // Nothing happens without the flag, an owner and a tracker.
    if (!bEnableUpdateRateOptimizations || !GetOwner() || !UpdateRateTracker) return;
    UpdateRateTracker->TickUpdateRateTracker(*this, DeltaTime, bNeedsValidRootMotion);
    if (bDisplayDebugUpdateRateOptimizations) DrawUpdateRateDebugBox();
}

void USkinnedMeshComponent::DrawUpdateRateDebugBox() const {
    // The box (at Bounds, coloured by UpdateRateDebugColour) is drawn once the world offers debug
    // drawing; until then the colour is all there is to show.
    (void)UpdateRateDebugColour();
}

FColor USkinnedMeshComponent::UpdateRateDebugColour() const {
    // Black without a tracker or in Trailing mode, yellow while updates are skipped, green
    // otherwise.
    if (!UpdateRateTracker || UpdateRateTracker->UpdateMode == EUpdateRateMode::Trailing) return FColor(0, 0, 0, 255);
    return UpdateRateTracker->bSkipUpdate ? FColor(255, 255, 0, 255) : FColor(0, 255, 0, 255);
}

// ---- Mesh exchange ----

void USkinnedMeshComponent::SetSkeletalMesh(USkeletalMesh* NewMesh) {
    // Setting the same mesh does nothing.
    if (NewMesh == SkeletalMesh) return;
    UWorld* RegisteredWorld = IsRegistered() ? World : nullptr;
    if (RegisteredWorld) {
        // A registered component is unregistered with World cleared during the exchange, then
        // registered again with the new mesh, so buffers, bone map and render state are rebuilt.
        // World is restored before the register events run.
        ExecuteUnregisterEvents();
        World = nullptr;
    }
    SkeletalMesh = NewMesh;
    MarkLocalBoundsStale();
    if (RegisteredWorld) {
        World = RegisteredWorld;
        ExecuteRegisterEvents();
    }
    // The texture streamer learns of the new mesh once it tracks primitives.
}

// ---- Bone buffers ----

bool USkinnedMeshComponent::AllocateBoneTransformBuffers() {
    // Only a component with its own mesh and no master keeps bone buffers.
    if (SkeletalMesh && !GetMasterPoseComponent()) {
        const int32 NumBones = SkeletalMesh->RefSkeleton.GetNum();
        // An unchanged bone count keeps both buffers and the visibility states, so hidden bones
        // stay hidden.
        if (SpaceBases[ReadSpaceBases].Num() == NumBones) return true;
        for (TArray<FTransform>& Buffer : SpaceBases) {
            Buffer.Empty(NumBones);
            // Both buffers get identity transforms and every bone becomes visible.
            Buffer.Init(FTransform(), NumBones);
        }
        BoneVisibility.Empty(NumBones);
        BoneVisibility.Init(BVS_Visible, NumBones);
        return true;
    }
    // Followers and components without a mesh hold no bone buffers and return false.
    ReleaseBoneTransformBuffers();
    return false;
}

void USkinnedMeshComponent::ReleaseBoneTransformBuffers() {
    SpaceBases[0].Empty();
    SpaceBases[1].Empty();
    BoneVisibility.Empty();
}

void USkinnedMeshComponent::SwapSpaceBasesBuffers() {
    bPendingSpaceBasesSwap = false;
    if (bDoubleBufferedSpaceBases) {
        // Double-buffered: the buffer just written becomes the read buffer and the editable index
        // flips, e.g. read 0 / editable 1 becomes read 1 / editable 0. Single-buffered: both are
        // 0.
        ReadSpaceBases = EditableSpaceBases;
        EditableSpaceBases = 1 - EditableSpaceBases;
    } else {
        ReadSpaceBases = EditableSpaceBases = 0;
    }
}

void USkinnedMeshComponent::EnableSpaceBasesDoubleBuffer(bool bInDoubleBufferedSpaceBases) {
    bDoubleBufferedSpaceBases = bInDoubleBufferedSpaceBases;
    // Switching double buffering on makes the editable buffer the one not being read. Switching it
    // off makes both indices the same.
    EditableSpaceBases = bInDoubleBufferedSpaceBases ? 1 - ReadSpaceBases : ReadSpaceBases;
}

// ---- Bone queries ----

int32 USkinnedMeshComponent::GetNumBones() const { return SkeletalMesh ? SkeletalMesh->RefSkeleton.GetNum() : 0; }

int32 USkinnedMeshComponent::GetBoneIndex(FName BoneName) const {
    // A none name or a missing mesh gives -1.
    return SkeletalMesh && !BoneName.IsNone() ? SkeletalMesh->RefSkeleton.FindBoneIndex(BoneName) : -1;
}

FName USkinnedMeshComponent::GetBoneName(int32 BoneIndex) const {
    return SkeletalMesh && BoneIndex >= 0 && BoneIndex < GetNumBones() ? SkeletalMesh->RefSkeleton.GetBoneName(BoneIndex) : FName();
}

FName USkinnedMeshComponent::GetParentBone(FName BoneName) const {
    const int32 BoneIndex = GetBoneIndex(BoneName);
    // Both the root (index 0) and an unknown name return an empty name.
    if (BoneIndex <= 0) return FName();
    return SkeletalMesh->RefSkeleton.GetBoneName(SkeletalMesh->RefSkeleton.GetParentIndex(BoneIndex));
}

const TArray<FTransform>& USkinnedMeshComponent::GetPoseSourceSpaceBases(const TArray<int32>*& OutIndexMap) const {
    if (const USkinnedMeshComponent* Master = GetMasterPoseComponent()) {
        // A follower reads the master's space bases and needs the map to turn its own bone indices
        // into the master's.
        OutIndexMap = &MasterBoneIndexMap;
        return Master->GetSpaceBases();
    }
    OutIndexMap = nullptr;
    return GetSpaceBases();
}

const FTransform* USkinnedMeshComponent::FindComponentSpaceBone(int32 BoneIndex) const {
    const TArray<int32>* IndexMap = nullptr;
    const TArray<FTransform>& Source = GetPoseSourceSpaceBases(IndexMap);
    int32 SourceIndex = BoneIndex;
    if (IndexMap) {
        if (BoneIndex < 0 || BoneIndex >= IndexMap->Num()) return nullptr;
        // A bone the master lacks maps to -1 and yields null, like any index out of range.
        SourceIndex = (*IndexMap)[BoneIndex];
    }
    if (SourceIndex < 0 || SourceIndex >= Source.Num()) return nullptr;
    return &Source[SourceIndex];
}

FTransform USkinnedMeshComponent::GetBoneWorldTransform(int32 BoneIndex, const FTransform& LocalToWorld) const {
    const FTransform* Bone = FindComponentSpaceBone(BoneIndex);
    // The component-space bone is composed onto LocalToWorld. An unknown bone gives an identity
    // transform.
    return Bone ? BoneTransforms::Compose(*Bone, LocalToWorld) : FTransform();
}

FTransform USkinnedMeshComponent::GetBoneWorldTransform(int32 BoneIndex) const {
    return IsRegistered() ? GetBoneWorldTransform(BoneIndex, ComponentToWorld) : FTransform();
}

FMatrix USkinnedMeshComponent::GetBoneWorldMatrix(int32 BoneIndex) const {
    const FTransform* Bone = IsRegistered() ? FindComponentSpaceBone(BoneIndex) : nullptr;
    // The bone matrix is followed by the component matrix, so component space comes first and
    // world space last. An unregistered component or unknown bone gives identity.
    return Bone ? Bone->ToMatrixWithScale() * ComponentToWorld.ToMatrixWithScale() : FMatrix::Identity;
}

FVector USkinnedMeshComponent::GetBoneLocationInSpace(FName BoneName, EBoneSpaces::Type Space) const {
    const int32 BoneIndex = GetBoneIndex(BoneName);
    if (BoneIndex < 0) return FVector::ZeroVector;
    // Component space returns the bone's translation. Every other space uses the origin of the
    // world matrix.
    if (Space == EBoneSpaces::ComponentSpace) {
        const FTransform* Bone = FindComponentSpaceBone(BoneIndex);
        return Bone ? Bone->GetTranslation() : FVector::ZeroVector;
    }
    return GetBoneWorldMatrix(BoneIndex).GetOrigin();
}

FName USkinnedMeshComponent::FindNearestBone(const FVector& TestLocation, FVector* BoneLocation, float IgnoreScale) const {
    if (BoneLocation) *BoneLocation = FVector::ZeroVector;
    if (!SkeletalMesh) return FName();
    // The test point is moved into component space and compared with this component's own
    // GetSpaceBases.
    const FVector TestLocal = SceneComponentMath::WorldToParentSpace(TestLocation, ComponentToWorld);
    const TArray<FTransform>& Bones = GetSpaceBases();
    int32 Best = -1;
    float BestDistSquared = 3.4e38f;
    for (int32 Bone = 0; Bone < Bones.Num(); ++Bone) {
        // A non-negative IgnoreScale skips bones whose scaled X axis is no longer than it, e.g. X
        // scale 0.05 under 0.1. A negative value keeps every bone.
        if (IgnoreScale >= 0.0f) {
            const FVector XAxis = Bones[Bone].GetRotation().RotateVector(FVector(Bones[Bone].GetScale3D().X, 0.0f, 0.0f));
            if (XAxis.SizeSquared() <= IgnoreScale * IgnoreScale) continue;
        }
        const float DistSquared = (TestLocal - Bones[Bone].GetTranslation()).SizeSquared();
        if (DistSquared < BestDistSquared) {
            Best = Bone;
            BestDistSquared = DistSquared;
        }
    }
    if (Best < 0) return FName();
    // The location is reported back in world space.
    if (BoneLocation) *BoneLocation = BoneTransforms::TransformPosition(ComponentToWorld, Bones[Best].GetTranslation());
    return SkeletalMesh->RefSkeleton.GetBoneName(Best);
}

void USkinnedMeshComponent::TransformToBoneSpace(FName BoneName, const FVector& InPosition, const FRotator& InRotation,
                                                 FVector& OutPosition, FRotator& OutRotation) const {
    const int32 BoneIndex = GetBoneIndex(BoneName);
    if (BoneIndex < 0) return;
    // The inverse of the bone's world matrix takes world values into bone space. An unknown bone
    // leaves both outputs untouched.
    const FMatrix WorldToBone = GetBoneWorldMatrix(BoneIndex).Inverse();
    OutPosition = WorldToBone.TransformPosition(InPosition);
    OutRotation = (FMatrix::FromRotator(InRotation) * WorldToBone).Rotator();
}

void USkinnedMeshComponent::TransformFromBoneSpace(FName BoneName, const FVector& InPosition, const FRotator& InRotation,
                                                   FVector& OutPosition, FRotator& OutRotation) const {
    const int32 BoneIndex = GetBoneIndex(BoneName);
    if (BoneIndex < 0) return;
    // The bone's world matrix takes bone-space values into world space. An unknown bone leaves
    // both outputs untouched.
    const FMatrix BoneToWorld = GetBoneWorldMatrix(BoneIndex);
    OutPosition = BoneToWorld.TransformPosition(InPosition);
    OutRotation = (FMatrix::FromRotator(InRotation) * BoneToWorld).Rotator();
}

// ---- Sockets ----

FName USkinnedMeshComponent::GetSocketBoneName(FName InSocketName) const {
    if (!SkeletalMesh) return FName();
    // A socket name gives its bone. A bone name is returned as it is. Anything else gives an empty
    // name.
    if (const USkeletalMeshSocket* Socket = SkeletalMesh->FindSocket(InSocketName)) return Socket->BoneName;
    return GetBoneIndex(InSocketName) >= 0 ? InSocketName : FName();
}

FTransform USkinnedMeshComponent::GetSocketTransform(FName InSocketName, ERelativeTransformSpace TransformSpace) const {
    FTransform Result = ComponentToWorld;
    if (!InSocketName.IsNone()) {
        // A bone name wins over a socket of the same name. A none or unknown name leaves the
        // component's own world transform.
        const int32 BoneIndex = GetBoneIndex(InSocketName);
        if (BoneIndex >= 0) {
            Result = GetBoneWorldTransform(BoneIndex);
        } else if (const USkeletalMeshSocket* Socket = SkeletalMesh ? SkeletalMesh->FindSocket(InSocketName) : nullptr) {
            const int32 SocketBone = GetBoneIndex(Socket->BoneName);
            // The socket's local offset is composed onto its bone's world transform. A socket
            // whose bone is missing leaves the component transform.
            if (SocketBone >= 0) Result = BoneTransforms::Compose(Socket->GetSocketLocalTransform(), GetBoneWorldTransform(SocketBone));
        }
    }
    // The world result is made relative to the owner actor, to the component, or returned as world
    // for any other space. Without an owner, Actor space gives the world transform.
    switch (TransformSpace) {
    case RTS_Actor: {
        const AActor* Actor = GetOwner();
        return Actor ? Result.GetRelativeTransform(Actor->GetTransform()) : Result;
    }
    case RTS_Component: return Result.GetRelativeTransform(ComponentToWorld);
    default: return Result;
    }
}

// True whenever the mesh has any bone, since bones also count as sockets.
bool USkinnedMeshComponent::HasSockets() const { return SkeletalMesh && SkeletalMesh->RefSkeleton.GetNum() > 0; }

// Appends without clearing OutSockets: first the active sockets, then every bone of the reference
// skeleton.
void USkinnedMeshComponent::ListSupportedSockets(TArray<FComponentSocketDescription>& OutSockets) const {
    if (!SkeletalMesh) return;
    for (const USkeletalMeshSocket* Socket : SkeletalMesh->GetActiveSocketList()) {
        if (Socket) OutSockets.Add(FComponentSocketDescription{Socket->SocketName, EComponentSocketType::Socket});
    }
    for (const FMeshBoneInfo& Bone : SkeletalMesh->RefSkeleton.BoneEntries) {
        OutSockets.Add(FComponentSocketDescription{Bone.Name, EComponentSocketType::Bone});
    }
}

// ---- Hidden bones ----

void USkinnedMeshComponent::HideBoneIndex(int32 BoneIndex, EPhysBodyOp PhysBodyOption) {
    // Ignored on followers and for out-of-range indices. The bone is marked explicitly hidden, and
    // the state then spreads to its descendants.
    if (GetMasterPoseComponent() || BoneIndex < 0 || BoneIndex >= BoneVisibility.Num()) return;
    BoneVisibility[BoneIndex] = BVS_ExplicitlyHidden;
    RecomputeBoneVisibility();
}

void USkinnedMeshComponent::UnHideBoneIndex(int32 BoneIndex) {
    if (GetMasterPoseComponent() || BoneIndex < 0 || BoneIndex >= BoneVisibility.Num()) return;
    BoneVisibility[BoneIndex] = BVS_Visible;
    RecomputeBoneVisibility();
}

// A single pass in index order relies on parents having lower indices, so a parent's state is
// final before its children are visited. Hiding bone 2 turns its child 5 into HiddenByParent;
// unhiding 2 makes 5 visible again unless 5 was hidden explicitly.
void USkinnedMeshComponent::RecomputeBoneVisibility() {
    if (!SkeletalMesh || GetMasterPoseComponent()) return;
    const FReferenceSkeleton& RefSkeleton = SkeletalMesh->RefSkeleton;
    const int32 NumBones = FMath::Min(BoneVisibility.Num(), RefSkeleton.GetNum());
    for (int32 Bone = 0; Bone < NumBones; ++Bone) {
        if (BoneVisibility[Bone] == BVS_ExplicitlyHidden) continue;
        const int32 Parent = RefSkeleton.GetParentIndex(Bone);
        BoneVisibility[Bone] = Parent < 0 || BoneVisibility[Parent] == BVS_Visible ? BVS_Visible : BVS_HiddenByParent;
    }
}

bool USkinnedMeshComponent::IsBoneIndexHidden(int32 BoneIndex) const {
    const USkinnedMeshComponent* Component = this;
    // Climbs the master chain while a master exists. A component without a master whose visibility
    // array lacks the index reports not hidden.
    while (Component->GetMasterPoseComponent() || BoneIndex < 0 || BoneIndex >= Component->BoneVisibility.Num()) {
        const USkinnedMeshComponent* Master = Component->GetMasterPoseComponent();
        if (!Master) return false;
        Component = Master;
    }
    return Component->BoneVisibility[BoneIndex] != BVS_Visible;
}

void USkinnedMeshComponent::HideBoneByName(FName BoneName, EPhysBodyOp PhysBodyOption) {
    const int32 BoneIndex = GetBoneIndex(BoneName);
    if (BoneIndex >= 0) HideBoneIndex(BoneIndex, PhysBodyOption);
}

void USkinnedMeshComponent::UnHideBoneByName(FName BoneName) {
    const int32 BoneIndex = GetBoneIndex(BoneName);
    if (BoneIndex >= 0) UnHideBoneIndex(BoneIndex);
}

// Unknown names are never hidden; HideBoneByName and UnHideBoneByName ignore them.
bool USkinnedMeshComponent::IsBoneHiddenByName(FName BoneName) const {
    const int32 BoneIndex = GetBoneIndex(BoneName);
    return BoneIndex >= 0 && IsBoneIndexHidden(BoneIndex);
}

// ---- Master pose ----

USkinnedMeshComponent* USkinnedMeshComponent::GetMasterPoseComponent() const {
    return static_cast<USkinnedMeshComponent*>(MasterPoseComponent.Get());
}

void USkinnedMeshComponent::SetMasterPoseComponent(USkinnedMeshComponent* NewMasterBoneComponent) {
    MasterPoseComponent = NewMasterBoneComponent;
    // This component is added to the new master's followers only once. Followers whose objects are
    // gone are pruned in the same pass.
    if (USkinnedMeshComponent* Master = GetMasterPoseComponent()) {
        bool bAlreadyFollowing = false;
        Master->PoseFollowers.RemoveAll([this, &bAlreadyFollowing](const FWeakObjectPtr& Follower) {
            const UObject* Object = Follower.Get();
            if (Object == this) bAlreadyFollowing = true;
            return Object == nullptr;
        });
        if (!bAlreadyFollowing) Master->PoseFollowers.Add(FWeakObjectPtr(this));
    }
    // For a follower this releases its own bone buffers. The map is rebuilt for the new master, or
    // left empty when there is none.
    AllocateBoneTransformBuffers();
    RebuildMasterBoneIndexMap();
}

void USkinnedMeshComponent::RebuildMasterBoneIndexMap() {
    MasterBoneIndexMap.Empty();
    const USkinnedMeshComponent* Master = GetMasterPoseComponent();
    if (!SkeletalMesh || !Master || !Master->SkeletalMesh) return;
    const int32 NumBones = SkeletalMesh->RefSkeleton.GetNum();
    MasterBoneIndexMap.SetNum(NumBones);
    for (int32 Bone = 0; Bone < NumBones; ++Bone) {
        // The same mesh maps each bone to itself. Otherwise bones are matched by name, and a bone
        // the master lacks maps to -1.
        MasterBoneIndexMap[Bone] = SkeletalMesh == Master->SkeletalMesh
                                       ? Bone
                                       : Master->SkeletalMesh->RefSkeleton.FindBoneIndex(SkeletalMesh->RefSkeleton.GetBoneName(Bone));
    }
}

// Followers are marked too, since CalcMeshBound can hand them the master's Bounds.
void USkinnedMeshComponent::MarkLocalBoundsStale() {
    bCachedLocalBoundsUpToDate = false;
    for (const FWeakObjectPtr& Follower : PoseFollowers) {
        if (UObject* Object = Follower.Get()) static_cast<USkinnedMeshComponent*>(Object)->bCachedLocalBoundsUpToDate = false;
    }
}

void USkinnedMeshComponent::MarkFollowersRenderDirty() {
    for (const FWeakObjectPtr& Follower : PoseFollowers) {
        if (UObject* Object = Follower.Get()) static_cast<USkinnedMeshComponent*>(Object)->FlagRenderDynamicDataDirty();
    }
}

UMorphTarget* USkinnedMeshComponent::FindMeshMorphTarget(FName MorphTargetName) const {
    return SkeletalMesh ? SkeletalMesh->FindMorphTarget(MorphTargetName) : nullptr;
}

// ---- Materials ----

UMaterialInterface* USkinnedMeshComponent::GetMaterial(int32 ElementIndex) const {
    // A non-null override for the slot wins over the mesh's material. A slot with neither gives
    // null.
    if (OverrideMaterials.IsValidIndex(ElementIndex) && OverrideMaterials[ElementIndex]) return OverrideMaterials[ElementIndex];
    if (SkeletalMesh && SkeletalMesh->Materials.IsValidIndex(ElementIndex)) return SkeletalMesh->Materials[ElementIndex];
    return nullptr;
}

int32 USkinnedMeshComponent::GetNumMaterials() const { return SkeletalMesh ? SkeletalMesh->Materials.Num() : 0; }

void USkinnedMeshComponent::CollectUsedMaterials(TArray<UMaterialInterface*>& OutMaterials) const {
    if (!SkeletalMesh) return;
    // Covers the larger of the mesh and override counts, so null entries can appear for slots with
    // no material.
    const int32 NumSlots = FMath::Max(SkeletalMesh->Materials.Num(), OverrideMaterials.Num());
    for (int32 Slot = 0; Slot < NumSlots; ++Slot) OutMaterials.Add(GetMaterial(Slot));
}

UPhysicsAsset* USkinnedMeshComponent::GetPhysicsAssetOf() const {
    // An override physics asset is used before the mesh's own.
    if (PhysicsAssetOverride) return PhysicsAssetOverride;
    return SkeletalMesh ? SkeletalMesh->PhysicsAsset : nullptr;
}

FString USkinnedMeshComponent::GetDetailedInfo() const {
    return SkeletalMesh ? SkeletalMesh->GetDetailedInfo() : FString(u"No_SkeletalMesh");
}

// ---- Bounds ----

FBoxSphereBounds USkinnedMeshComponent::ComputeBounds(const FTransform& LocalToWorld) const {
    // Bounds with no root offset and no physics asset.
    return CalcMeshBound(FVector::ZeroVector, false, LocalToWorld);
}

FBoxSphereBounds USkinnedMeshComponent::CalcMeshBound(const FVector& RootOffset, bool bUsePhysicsAsset, const FTransform& LocalToWorld) const {
    // Without a mesh every branch below is skipped, leaving a zero-size bound at the transform's
    // location.
    FBoxSphereBounds Result(LocalToWorld.GetTranslation(), FVector::ZeroVector, 0.0f);
    const bool bWouldBeDrawn = (bVisible && !bHiddenInGame) || bCastHiddenShadow;
    const USkinnedMeshComponent* Master = GetMasterPoseComponent();
    // Hidden components and fixed skeletal bounds use the mesh's imported bounds shifted by
    // RootOffset. The master's imported bounds are reached only when this component has no mesh of
    // its own.
    if (SkeletalMesh && (!bWouldBeDrawn || bComponentUseFixedSkelBounds)) {
        Result = SkinnedMeshDetail::MovedBounds(SkeletalMesh->ImportedBounds, RootOffset).TransformBy(LocalToWorld);
    } else if (Master && Master->SkeletalMesh && bComponentUseFixedSkelBounds) {
        Result = SkinnedMeshDetail::MovedBounds(Master->SkeletalMesh->ImportedBounds, RootOffset).TransformBy(LocalToWorld);
    } else if (SkeletalMesh && Master && bUseBoundsFromMasterPoseComponent && SkinnedMeshDetail::IsUniformScale(LocalToWorld.GetScale3D()) &&
               (SkeletalMesh->RefSkeleton.GetNum() == GetSpaceBases().Num() || Master->GetPhysicsAssetOf())) {
        Result = Master->Bounds;
    } else if (SkeletalMesh) {
        // Physics-asset bounds join once physics assets report the bounds of their bodies.
        Result = SkinnedMeshDetail::MovedBounds(SkeletalMesh->ImportedBounds, RootOffset).TransformBy(LocalToWorld);
    }
    // BoundsScale grows every result: 2 turns an extent of (10,10,10) into (20,20,20), and the
    // radius doubles too.
    Result.BoxExtent = Result.BoxExtent * BoundsScale;
    Result.SphereRadius *= BoundsScale;
    return Result;
}

// ---- CPU-skinned positions ----

namespace SkinnedMeshDetail {

// Skinning matrix of a section's bone: inverse reference matrix, then the posed bone.
FMatrix SkinningMatrix(const USkeletalMesh& Mesh, const TArray<FTransform>& PoseSource, const TArray<int32>* IndexMap, int32 MeshBone) {
    int32 PoseBone = MeshBone;
    // For followers the mesh bone goes through the master map. A bone missing from the pose, or
    // without an inverse reference matrix, contributes identity.
    if (IndexMap) PoseBone = IndexMap->IsValidIndex(MeshBone) ? (*IndexMap)[MeshBone] : -1;
    const FMatrix Pose = PoseSource.IsValidIndex(PoseBone) ? PoseSource[PoseBone].ToMatrixWithScale() : FMatrix::Identity;
    const FMatrix InvRef = Mesh.RefBasesInvMatrix.IsValidIndex(MeshBone) ? Mesh.RefBasesInvMatrix[MeshBone] : FMatrix::Identity;
    // The inverse reference matrix takes a reference-pose vertex into bone space, and the posed
    // matrix takes it back into component space.
    return InvRef * Pose;
}

template <typename TMatrixOf>
FVector SkinSoftVertex(const FSoftSkinVertex& Vertex, const FSkelMeshSection& Section, TMatrixOf&& MatrixOf) {
    FVector Result = FVector::ZeroVector;
    // Byte weights are normalised by 255, e.g. 128 and 127 give about 0.502 and 0.498. Zero
    // weights are skipped, and section-local bone indices go through BoneMap.
    for (int32 Influence = 0; Influence < FSoftSkinVertex::MaxInfluences; ++Influence) {
        const uint8 Weight = Vertex.InfluenceWeights[Influence];
        if (Weight == 0) continue;
        const int32 MeshBone = Section.BoneMap[Vertex.InfluenceBones[Influence]];
        Result += MatrixOf(MeshBone).TransformPosition(Vertex.Position) * (float(Weight) / 255.0f);
    }
    return Result;
}

} // namespace SkinnedMeshDetail

FVector USkinnedMeshComponent::GetVertexSkinnedPosition(int32 VertexIndex) const {
    // Only LOD 0 is used. A missing mesh, render object or LOD, or a negative index, gives the
    // zero vector.
    if (!SkeletalMesh || !RenderMeshObject || SkeletalMesh->Resource.LODModels.Num() == 0 || VertexIndex < 0) return FVector::ZeroVector;
    const TArray<int32>* IndexMap = nullptr;
    const TArray<FTransform>& PoseSource = GetPoseSourceSpaceBases(IndexMap);
    const auto MatrixOf = [&](int32 MeshBone) { return SkinnedMeshDetail::SkinningMatrix(*SkeletalMesh, PoseSource, IndexMap, MeshBone); };
    // The index counts through the sections, each with its rigid vertices before its soft ones.
    // With 10 rigid and 20 soft in section 0, index 25 is soft vertex 15; an index past the end
    // gives zero.
    int32 Remaining = VertexIndex;
    for (const FSkelMeshSection& Section : SkeletalMesh->Resource.LODModels[0].Sections) {
        if (Remaining < Section.RigidVertices.Num()) {
            const FRigidSkinVertex& Vertex = Section.RigidVertices[Remaining];
            return MatrixOf(Section.BoneMap[Vertex.Bone]).TransformPosition(Vertex.Position);
        }
        Remaining -= Section.RigidVertices.Num();
        if (Remaining < Section.SoftVertices.Num()) return SkinnedMeshDetail::SkinSoftVertex(Section.SoftVertices[Remaining], Section, MatrixOf);
        Remaining -= Section.SoftVertices.Num();
    }
    return FVector::ZeroVector;
}

void USkinnedMeshComponent::ComputeAllSkinnedPositions(TArray<FVector>& OutPositions) const {
    OutPositions.Empty();
    if (!SkeletalMesh || !RenderMeshObject || SkeletalMesh->Resource.LODModels.Num() == 0) return;
    const FStaticLODModel& Model = SkeletalMesh->Resource.LODModels[0];
    const TArray<int32>* IndexMap = nullptr;
    const TArray<FTransform>& PoseSource = GetPoseSourceSpaceBases(IndexMap);
    // Each bone's matrix once, rather than once per influence.
    TArray<FMatrix> Matrices;
    Matrices.SetNum(SkeletalMesh->RefBasesInvMatrix.Num());
    // One matrix per entry of RefBasesInvMatrix. Bones outside that range fall back to identity
    // through MatrixOf.
    for (int32 Bone = 0; Bone < Matrices.Num(); ++Bone) Matrices[Bone] = SkinnedMeshDetail::SkinningMatrix(*SkeletalMesh, PoseSource, IndexMap, Bone);
    const auto MatrixOf = [&](int32 MeshBone) -> const FMatrix& {
        return Matrices.IsValidIndex(MeshBone) ? Matrices[MeshBone] : FMatrix::Identity;
    };
    OutPositions.Reserve(Model.NumVertices());
    // The output follows the same section, rigid-then-soft order, so entry i matches
    // GetVertexSkinnedPosition(i).
    for (const FSkelMeshSection& Section : Model.Sections) {
        for (const FRigidSkinVertex& Vertex : Section.RigidVertices) {
            OutPositions.Add(MatrixOf(Section.BoneMap[Vertex.Bone]).TransformPosition(Vertex.Position));
        }
        for (const FSoftSkinVertex& Vertex : Section.SoftVertices) OutPositions.Add(SkinnedMeshDetail::SkinSoftVertex(Vertex, Section, MatrixOf));
    }
}

FColor USkinnedMeshComponent::GetVertexColourAt(int32 VertexIndex) const {
    const FColor White(255, 255, 255, 255);
    if (!SkeletalMesh || !RenderMeshObject || SkeletalMesh->Resource.LODModels.Num() == 0 || VertexIndex < 0) return White;
    // Uses the same index walk as GetVertexSkinnedPosition. Out-of-range indices and missing data
    // give white.
    int32 Remaining = VertexIndex;
    for (const FSkelMeshSection& Section : SkeletalMesh->Resource.LODModels[0].Sections) {
        if (Remaining < Section.RigidVertices.Num()) return Section.RigidVertices[Remaining].Color;
        Remaining -= Section.RigidVertices.Num();
        if (Remaining < Section.SoftVertices.Num()) return Section.SoftVertices[Remaining].Color;
        Remaining -= Section.SoftVertices.Num();
    }
    return White;
}
