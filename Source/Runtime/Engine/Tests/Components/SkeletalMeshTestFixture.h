// A small generated skeletal mesh for the skinned component tests: root, spine (10 up), arm (5 to
// the side of the spine) and hand (5 further), with a "grip" socket on the hand, three LODs
// (screen sizes 1, 0.5, 0.25; LOD 1 animates the spine, LOD 2 nothing), one skinned section and
// a morph target; plus an anim instance that swings the arm about Z by its accumulated time.
#pragma once

#include "ComponentTestFixture.h"

#include "Animation/AnimInstance.h"
#include "Animation/AnimationAsset.h"
#include "Animation/SkeletalMesh.h"
#include "Animation/Skeleton.h"
#include "Components/PoseableMeshComponent.h"
#include "Components/SkeletalMeshComponent.h"
#include "UObject/ObjectInitializer.h"

#include <atomic>
#include <cmath>
#include <thread>

// Swings the arm by AccumulatedTime radians about Z and notes where it evaluated.
class UArmSwingAnimInstance : public UAnimInstance {
    DECLARE_OBJECT_CLASS(UArmSwingAnimInstance, UAnimInstance)
public:
    explicit UArmSwingAnimInstance(const FObjectInitializer& Initializer) : UAnimInstance(Initializer) {}
    void EvaluateAnimation(TArray<FTransform>& OutPose) override {
        if (OutPose.Num() > 2) OutPose[2].SetRotation(FQuat(0.0f, 0.0f, std::sin(AccumulatedTime * 0.5f), std::cos(AccumulatedTime * 0.5f)));
        ++Evaluations;
        if (std::this_thread::get_id() != GameThreadId) ++WorkerEvaluations;
    }
    std::thread::id GameThreadId = std::this_thread::get_id();
    std::atomic<int32> Evaluations{0};
    std::atomic<int32> WorkerEvaluations{0};
};

namespace SkeletalTest {
enum EBone : int32 { Root = 0, Spine = 1, Arm = 2, Hand = 3 };
constexpr float QuarterTurn = 1.5707964f;

inline FQuat YawQuat(float Radians) { return FQuat(0.0f, 0.0f, std::sin(Radians * 0.5f), std::cos(Radians * 0.5f)); }

inline USkeletalMesh* MakeMesh() {
    USkeletalMesh* Mesh = NewObject<USkeletalMesh>(GetTransientPackageObject());
    Mesh->AddToRoot();
    USkeleton* Skeleton = NewObject<USkeleton>(Mesh);
    Mesh->Skeleton = Skeleton;
    FReferenceSkeleton& Ref = Mesh->RefSkeleton;
    Ref.AddBone(FName(u"root"), -1, FTransform());
    Ref.AddBone(FName(u"spine"), Root, FTransform(FQuat::Identity, FVector(0.0f, 0.0f, 10.0f)));
    Ref.AddBone(FName(u"arm"), Spine, FTransform(FQuat::Identity, FVector(0.0f, 5.0f, 0.0f)));
    Ref.AddBone(FName(u"hand"), Arm, FTransform(FQuat::Identity, FVector(0.0f, 5.0f, 0.0f)));
    Skeleton->ReferenceSkeleton = Ref;
    Mesh->CalculateInvRefMatrices();

    USkeletalMeshSocket* Grip = NewObject<USkeletalMeshSocket>(Mesh);
    Grip->SocketName = FName(u"grip");
    Grip->BoneName = FName(u"hand");
    Grip->RelativeLocation = FVector(1.0f, 0.0f, 0.0f);
    Mesh->Sockets.Add(Grip);

    Mesh->SetLODRequiredBones(0, {Root, Spine, Arm, Hand});
    Mesh->SetLODRequiredBones(1, {Spine});
    Mesh->SetLODRequiredBones(2, {});
    Mesh->LODInfo.SetNum(3);
    Mesh->LODInfo[0].ScreenSize = 1.0f;
    Mesh->LODInfo[1].ScreenSize = 0.5f;
    Mesh->LODInfo[2].ScreenSize = 0.25f;

    // A rigid vertex on the arm and a soft one shared 20/80 between arm and hand.
    FSkelMeshSection Section;
    Section.BoneMap = {Root, Spine, Arm, Hand};
    FRigidSkinVertex Rigid;
    Rigid.Position = FVector(0.0f, 8.0f, 10.0f);
    Rigid.Bone = 2;
    Section.RigidVertices.Add(Rigid);
    FSoftSkinVertex Soft;
    Soft.Position = FVector(0.0f, 12.0f, 10.0f);
    Soft.InfluenceBones[0] = 2;
    Soft.InfluenceWeights[0] = 51;
    Soft.InfluenceBones[1] = 3;
    Soft.InfluenceWeights[1] = 204;
    Soft.Color = FColor(10, 20, 30, 255);
    Section.SoftVertices.Add(Soft);
    Mesh->Resource.LODModels[0].Sections.Add(Section);
    Mesh->ImportedBounds = FBoxSphereBounds(FVector(0.0f, 5.0f, 10.0f), FVector(5.0f, 10.0f, 10.0f), 15.0f);

    UMorphTarget* Smile = NewObject<UMorphTarget>(Mesh, UMorphTarget::StaticClass(), FName(u"smile"));
    Smile->BaseSkelMesh = Mesh;
    Mesh->MorphTargets.Add(Smile);
    return Mesh;
}
} // namespace SkeletalTest

class SkeletalMeshTest : public ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        Mesh = SkeletalTest::MakeMesh();
        UArmSwingAnimInstance::StaticClass()->GetDefaultObject<UArmSwingAnimInstance>()->TargetSkeleton = Mesh->Skeleton;
    }
    void TearDown() override {
        Mesh->RemoveFromRoot();
        ComponentTest::TearDown();
    }
    template <typename T>
    T* AddComponent(AActor* Owner = nullptr, USkeletalMesh* WithMesh = nullptr) {
        T* Component = NewObject<T>(Owner ? Owner : Actor, T::StaticClass());
        Component->SkeletalMesh = WithMesh ? WithMesh : Mesh;
        Component->RegisterComponentWithWorld(World);
        return Component;
    }
    // A skeletal component driven by the arm-swing instance.
    USkeletalMeshComponent* AddSwinging(AActor* Owner = nullptr) {
        USkeletalMeshComponent* Component = AddComponent<USkeletalMeshComponent>(Owner);
        Component->SetAnimInstanceClass(UArmSwingAnimInstance::StaticClass());
        return Component;
    }
    static UArmSwingAnimInstance* Swing(USkeletalMeshComponent* Component) {
        return static_cast<UArmSwingAnimInstance*>(Component->GetAnimInstance());
    }
    USkeletalMesh* Mesh = nullptr;
};

inline void ExpectBoneVector(const FVector& Actual, const FVector& Expected, float Tolerance = 1e-3f) {
    EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
    EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
    EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}
