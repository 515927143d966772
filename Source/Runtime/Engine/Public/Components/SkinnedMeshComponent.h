// USkinnedMeshComponent: a mesh component that draws a skeletal mesh deformed by a pose of bones.
// It keeps the pose as component-space bone transforms in two buffers: the animation update
// writes SpaceBases[EditableSpaceBases] (possibly on a worker) while everybody else reads
// SpaceBases[ReadSpaceBases]; the swap happens on the game thread. A component may instead follow
// the pose of a master pose component, reading the master's buffer through a bone index map.
// Also here: bone and socket queries, per-bone hiding, LOD choice, render data, bounds and
// CPU-skinned vertex positions. Game thread only.
#pragma once

#include "Animation/SkeletalMesh.h"
#include "Components/MeshComponent.h"
#include "Math/Color.h"
#include "Math/Matrix.h"

class FSkeletalMeshObject;
class UPhysicsAsset;
struct FAnimUpdateRateTracker;

enum EMeshComponentUpdateFlag : uint8 {
    AlwaysTickPoseAndRefreshBones = 0,
    AlwaysTickPose = 1,
    OnlyTickPoseWhenRendered = 2,
};

enum EBoneVisibilityStatus : uint8 {
    BVS_HiddenByParent = 0,
    BVS_Visible = 1,
    BVS_ExplicitlyHidden = 2,
};

namespace EBoneSpaces {
enum Type : uint8 { WorldSpace = 0, ComponentSpace = 1 };
} // namespace EBoneSpaces

enum EPhysBodyOp : uint8 { PBO_None = 0, PBO_Term = 1, PBO_Disable = 2 };

namespace EComponentSocketType {
enum Type : uint8 { Invalid = 0, Bone = 1, Socket = 2 };
} // namespace EComponentSocketType

struct FSkelMeshComponentLODInfo {
    TArray<bool> HiddenMaterials;
};

class USkinnedMeshComponent : public UMeshComponent {
    DECLARE_OBJECT_CLASS(USkinnedMeshComponent, UMeshComponent)
public:
    explicit USkinnedMeshComponent(const FObjectInitializer& Initializer);
    ~USkinnedMeshComponent() override;

    // ---- Component lifecycle ----
    void OnRegister() override;
    void OnUnregister() override;
    void CreateRenderState_Concurrent() override;
    void DestroyRenderState_Concurrent() override;
    void SendRenderDynamicData() override;
    void TickComponent(float DeltaSeconds, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) override;

    // ---- Virtual operations of skinned meshes ----
    virtual void SetPhysicsAsset(UPhysicsAsset* NewPhysicsAsset, bool bForceReInit = false) { PhysicsAssetOverride = NewPhysicsAsset; }
    // Re-registers a registered component around the exchange; nothing for the current mesh.
    virtual void SetSkeletalMesh(USkeletalMesh* NewMesh);
    // Component-space position of LOD 0's vertex VertexIndex under the current pose; zero without
    // a mesh or render object.
    virtual FVector GetVertexSkinnedPosition(int32 VertexIndex) const;
    virtual void ComputeAllSkinnedPositions(TArray<FVector>& OutPositions) const;
    // Turns the current pose into bone transforms. TickFunction is the component's tick function
    // when called from the tick (work may then finish after this returns), else null.
    virtual void RefreshBoneTransforms(FActorComponentTickFunction* TickFunction = nullptr);
    virtual void TickPoseStep(float DeltaTime, bool bNeedsValidRootMotion);
    virtual void FollowMasterPose();
    // Chooses PredictedLODLevel; true when it changed.
    virtual bool UpdatePredictedLOD();
    virtual bool WantsBoneRefresh(bool bLODHasChanged) const;
    virtual bool WantsPoseTick() const;
    // Sizes both bone buffers and BoneVisibility to the mesh's bones (identity / visible); drops
    // them and answers false without a mesh or with a valid master.
    virtual bool AllocateBoneTransformBuffers();
    virtual void ReleaseBoneTransformBuffers();
    virtual UMorphTarget* FindMeshMorphTarget(FName MorphTargetName) const;
    virtual void HideBoneIndex(int32 BoneIndex, EPhysBodyOp PhysBodyOption);
    virtual void UnHideBoneIndex(int32 BoneIndex);
    virtual void RefreshActiveVertexAnims() {}
    virtual bool IsPlayingMontageRootMotion() const { return false; }
    virtual bool IsRootMotionFromEverything() const { return false; }

    // ---- Bones ----
    // -1 for the empty name, without a mesh or when absent.
    int32 GetBoneIndex(FName BoneName) const;
    FName GetBoneName(int32 BoneIndex) const;
    // The empty name for the root, an absent bone or without a mesh.
    FName GetParentBone(FName BoneName) const;
    int32 GetNumBones() const;
    FMatrix GetBoneWorldMatrix(int32 BoneIndex) const;
    // Identity when unregistered or when the bone's transform is unavailable.
    FTransform GetBoneWorldTransform(int32 BoneIndex) const;
    FTransform GetBoneWorldTransform(int32 BoneIndex, const FTransform& LocalToWorld) const;
    // Zero vector when absent.
    FVector GetBoneLocationInSpace(FName BoneName, EBoneSpaces::Type Space) const;
    // The bone nearest TestLocation (world); with IgnoreScale >= 0 bones whose scaled X axis is
    // not longer than IgnoreScale are skipped. Lowest index wins ties.
    FName FindNearestBone(const FVector& TestLocation, FVector* BoneLocation = nullptr, float IgnoreScale = -1.0f) const;
    void TransformToBoneSpace(FName BoneName, const FVector& InPosition, const FRotator& InRotation, FVector& OutPosition,
                              FRotator& OutRotation) const;
    void TransformFromBoneSpace(FName BoneName, const FVector& InPosition, const FRotator& InRotation, FVector& OutPosition,
                                FRotator& OutRotation) const;
    // The read buffer of the component whose pose this one shows (its own or the master's).
    const TArray<FTransform>& GetSpaceBases() const { return SpaceBases[ReadSpaceBases]; }
    TArray<FTransform>& GetEditableSpaceBases() { return SpaceBases[EditableSpaceBases]; }

    // ---- Sockets ----
    // A socket of that name wins over a bone of that name.
    FName GetSocketBoneName(FName InSocketName) const;
    FTransform GetSocketTransform(FName InSocketName, ERelativeTransformSpace TransformSpace = RTS_World) const override;
    bool DoesSocketExist(FName InSocketName) const override { return !GetSocketBoneName(InSocketName).IsNone(); }
    bool HasSockets() const override;
    // Appends sockets, then bones.
    void ListSupportedSockets(TArray<FComponentSocketDescription>& OutSockets) const override;

    // ---- Hidden bones ----
    void HideBoneByName(FName BoneName, EPhysBodyOp PhysBodyOption);
    void UnHideBoneByName(FName BoneName);
    bool IsBoneHiddenByName(FName BoneName) const;
    // Answered from the master's states when a master is valid.
    bool IsBoneIndexHidden(int32 BoneIndex) const;

    // ---- Buffers and master pose ----
    void SwapSpaceBasesBuffers();
    void EnableSpaceBasesDoubleBuffer(bool bInDoubleBufferedSpaceBases);
    void SetMasterPoseComponent(USkinnedMeshComponent* NewMasterBoneComponent);
    USkinnedMeshComponent* GetMasterPoseComponent() const;
    void RebuildMasterBoneIndexMap();
    void MarkLocalBoundsStale();
    void MarkFollowersRenderDirty();

    // ---- Materials and bounds ----
    UMaterialInterface* GetMaterial(int32 ElementIndex) const override;
    int32 GetNumMaterials() const override;
    // Every slot's material, nulls included.
    void CollectUsedMaterials(TArray<UMaterialInterface*>& OutMaterials) const;
    UPhysicsAsset* GetPhysicsAssetOf() const;
    FBoxSphereBounds ComputeBounds(const FTransform& LocalToWorld) const override;
    FString GetDetailedInfo() const;
    FColor GetVertexColourAt(int32 VertexIndex) const;
    FSkeletalMeshObject* GetRenderMeshObject() const { return RenderMeshObject; }

    // ---- Update-rate optimisation ----
    void TickUpdateRateOptimization(float DeltaTime, bool bNeedsValidRootMotion);

    // ---- Record ----
    USkeletalMesh* SkeletalMesh = nullptr;
    uint32 bUseBoundsFromMasterPoseComponent : 1 = 0;
    TArray<FActiveVertexAnim> ActiveVertexAnims;
    UPhysicsAsset* PhysicsAssetOverride = nullptr;
    int32 ForcedLodModel = 0;
    int32 MinLodModel = 0;
    int32 PredictedLODLevel = 0;
    int32 OldPredictedLODLevel = 0;
    float MaxDistanceFactor = 0.0f;
    TArray<FSkelMeshComponentLODInfo> LODInfo;
    float StreamingDistanceMultiplier = 1.0f;
    FColor WireframeColor = FColor(221, 221, 28, 255);
    uint32 bForceWireframe : 1 = 0;
    uint32 bDisplayBones : 1 = 0;
    uint32 bDisableMorphTarget : 1 = 0;
    uint32 bHideSkin : 1 = 0;
    uint32 bPerBoneMotionBlur : 1 = 1;
    uint32 bComponentUseFixedSkelBounds : 1 = 0;
    uint32 bConsiderAllBodiesForBounds : 1 = 0;
    EMeshComponentUpdateFlag MeshComponentUpdateFlag = AlwaysTickPoseAndRefreshBones;
    uint32 bForceMeshObjectUpdate : 1 = 0;
    uint32 bChartDistanceFactor : 1 = 0;
    uint32 bCanHighlightSelectedSections : 1 = 0;
    uint32 bRecentlyRendered : 1 = 0;
    float ProgressiveDrawingFraction = 1.0f;
    uint8 CustomSortAlternateIndexMode = 0;
    FBoxSphereBounds CachedLocalBounds;
    bool bCachedLocalBoundsUpToDate = false;
    bool bEnableUpdateRateOptimizations = false;
    bool bDisplayDebugUpdateRateOptimizations = false;

    // ---- Runtime state ----
    FWeakObjectPtr MasterPoseComponent;
    TArray<FTransform> SpaceBases[2];
    int32 EditableSpaceBases = 0;
    int32 ReadSpaceBases = 1;
    bool bDoubleBufferedSpaceBases = true;
    bool bPendingSpaceBasesSwap = false;
    TArray<FWeakObjectPtr> PoseFollowers;
    TArray<int32> MasterBoneIndexMap;
    TArray<uint8> BoneVisibility;
    // Owned.
    FSkeletalMeshObject* RenderMeshObject = nullptr;
    // Shared by the owner's skinned components; not owned.
    FAnimUpdateRateTracker* UpdateRateTracker = nullptr;

protected:
    // Walks the bones once in index order: parents precede children, so hiding propagates.
    void RecomputeBoneVisibility();
    // The LOD the render object shows: PredictedLODLevel, or the master's, clamped to its LODs.
    int32 GetRenderLOD() const;
    // The bone buffer and index map skinning reads: the master's through the map, else our own.
    const TArray<FTransform>& GetPoseSourceSpaceBases(const TArray<int32>*& OutIndexMap) const;
    // A bone's component-space transform from that source; null when unavailable.
    const FTransform* FindComponentSpaceBone(int32 BoneIndex) const;
    void DrawUpdateRateDebugBox() const;
    // Black while trailing; while looking ahead green when updating, yellow when skipping.
    FColor UpdateRateDebugColour() const;
    // Bounds from the mesh, the master or the physics asset, moved by RootOffset.
    FBoxSphereBounds CalcMeshBound(const FVector& RootOffset, bool bUsePhysicsAsset, const FTransform& LocalToWorld) const;
};
