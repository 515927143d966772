// Body creation and termination: a batch of bodies sharing one setup, owner and physics scene
// becomes physics-engine actors with shapes in the world's scenes, and later gives them back.
// Actors and shapes are built before any scene lock is taken (nothing can see them yet); each
// scene's write lock is then taken once for all the adds and the dynamic settings of the batch.
#include "Physics/BodyInstance.h"

#include "Physics/BodySetup.h"
#include "Physics/PhysScene.h"
#include "Physics/PhysicalMaterial.h"
#include "Physics/PhysicsEngine.h"
#include "Physics/PhysicsSettings.h"
#include "PhysXConversions.h"
#include "PxPhysics.h"
#include "PxScene.h"

namespace {

// The working record of one creation call.
struct FBodyCreationBatch {
    const TArray<FBodyInstance*>& Bodies;
    const TArray<FTransform>& Transforms;
    UBodySetup* Setup = nullptr;
    UPrimitiveComponent* Owner = nullptr;
    FPhysScene* PhysScene = nullptr;
    bool bStatic = true;
    bool bWakeOnCreate = false;
    FVector InitialVelocity = FVector(0, 0, 0);
    physx::PxScene* SyncScene = nullptr;
    physx::PxScene* AsyncScene = nullptr;

    FBodyCreationBatch(const TArray<FBodyInstance*>& InBodies, const TArray<FTransform>& InTransforms, UBodySetup* InSetup,
                       UPrimitiveComponent* InOwner, FPhysScene* InPhysScene)
        : Bodies(InBodies), Transforms(InTransforms), Setup(InSetup), Owner(InOwner), PhysScene(InPhysScene) {
        if (PhysScene == nullptr) return;
        SyncScene = PhysScene->GetPhysicsEngineScene(PST_Sync);
        if (PhysScene->HasAsyncScene()) AsyncScene = PhysScene->GetPhysicsEngineScene(PST_Async);
    }
    bool HasAsyncScene() const { return PhysScene != nullptr && PhysScene->HasAsyncScene(); }
};

// The actors one creation call made, by the scene they go to.
struct FCreatedActors {
    TArray<physx::PxRigidActor*> SyncActors;
    TArray<physx::PxRigidActor*> AsyncActors;
    TArray<physx::PxRigidActor*> DynamicActors;
    bool bDynamicActorsAreAsync = false;
};

enum class ECreationPass : uint8 { AddedByCaller, QueuedWithScene };

void ReleaseActor(physx::PxRigidActor*& Actor) {
    if (Actor != nullptr) Actor->release();
    Actor = nullptr;
}

} // namespace

// Everything creation does to one body, shared by single and batch creation. Returns the dynamic
// actor when one was made, null when the body was skipped or static (bCreated tells them apart).
static physx::PxRigidDynamic* CreateActorAndShapesForBody(FBodyInstance& Body, const FTransform& Transform, const FBodyCreationBatch& Batch,
                                                         bool& bCreated) {
    bCreated = false;
    Body.OwningComponent = Batch.Owner;
    Body.Setup = Batch.Setup;
    Body.Scale3D = Transform.GetScale3D();
    Body.ActorDebugName = nullptr;
    Body.bSharesShapes = Batch.bStatic && Batch.HasAsyncScene() && UPhysicsSettings::Get()->bEnableShapeSharing;

    // A body with actors keeps them; creating again must not leak or duplicate them.
    if (Body.SyncActor != nullptr || Body.AsyncActor != nullptr) {
        Body.OwningComponent = nullptr;
        Body.Setup = nullptr;
        return nullptr;
    }
    Body.EngineUserData = FPhysicsUserData{FPhysicsUserData::BodyInstance, &Body};

    const physx::PxTransform Pose = ToPx(Transform);
    physx::PxRigidDynamic* Dynamic = nullptr;
    if (Batch.bStatic) {
        Body.SyncActor = GPhysXSDK->createRigidStatic(Pose);
        if (Batch.HasAsyncScene()) Body.AsyncActor = GPhysXSDK->createRigidStatic(Pose);
    } else {
        Dynamic = GPhysXSDK->createRigidDynamic(Pose);
        (Body.UsesAsyncScene(Batch.PhysScene) ? Body.AsyncActor : Body.SyncActor) = Dynamic;
        if (!Body.bSimulatePhysics) Dynamic->setRigidBodyFlag(physx::PxRigidBodyFlag::eKINEMATIC, true);
    }

    FShapeCreationData ShapeData;
    const bool bComplexAsSimple = Batch.Setup->CollisionTraceFlag == CTF_UseComplexAsSimple;
    Body.BuildShapeFilterData(ShapeData, bComplexAsSimple);
    Body.BuildShapeFlags(ShapeData, ECollisionEnabled(Body.CollisionEnabled), bComplexAsSimple);
    if (Dynamic != nullptr) {
        if (!Body.bSimulatePhysics) ShapeData.SyncBodyFlags |= physx::PxRigidBodyFlag::eKINEMATIC;
        ShapeData.SyncBodyFlags |= physx::PxRigidBodyFlag::eUSE_KINEMATIC_TARGET_FOR_SCENE_QUERIES;
    }
    UPhysicalMaterial* SimplePhysMaterial = Body.GetSimplePhysicalMaterial();
    if (SimplePhysMaterial == nullptr) SimplePhysMaterial = UPhysicalMaterial::GetDefaultPhysicalMaterial();
    physx::PxMaterial* SimpleMaterial = SimplePhysMaterial->GetEngineMaterial();
    // Per-slot materials of triangle meshes come from the owner's materials, which primitive
    // components supply; without them the triangle mesh takes the simple material.
    const TArray<UPhysicalMaterial*> ComplexMaterials;

    TArray<physx::PxShape*> SharedShapes;
    if (Body.SyncActor != nullptr) {
        Batch.Setup->AttachShapesToActor(&Body, *Body.SyncActor, PST_Sync, Body.Scale3D, SimpleMaterial, ComplexMaterials, ShapeData,
                                         FTransform(), Body.bSharesShapes ? &SharedShapes : nullptr, false);
    }
    if (Body.AsyncActor != nullptr) {
        if (Body.bSharesShapes) {
            for (physx::PxShape* Shape : SharedShapes) Body.AsyncActor->attachShape(*Shape);
        } else {
            Batch.Setup->AttachShapesToActor(&Body, *Body.AsyncActor, PST_Async, Body.Scale3D, SimpleMaterial, ComplexMaterials,
                                             ShapeData, FTransform(), nullptr, false);
        }
    }
    const bool bShapesMissing = (Body.SyncActor != nullptr && Body.SyncActor->getNbShapes() == 0) ||
                                (Body.AsyncActor != nullptr && Body.AsyncActor->getNbShapes() == 0);
    if (bShapesMissing) {
        ReleaseActor(Body.SyncActor);
        ReleaseActor(Body.AsyncActor);
        Body.OwningComponent = nullptr;
        Body.Setup = nullptr;
        return nullptr;
    }
    for (physx::PxRigidActor* Actor : {Body.SyncActor, Body.AsyncActor})
        if (Actor != nullptr) Actor->userData = &Body.EngineUserData;
    if (Dynamic != nullptr && !Body.bEnableGravity) Dynamic->setGravityDisabled(true);

    Body.SyncSceneIndex = Batch.PhysScene != nullptr ? uint32(Batch.PhysScene->GetSceneIndex(PST_Sync)) : 0;
    Body.AsyncSceneIndex = Batch.HasAsyncScene() ? uint32(Batch.PhysScene->GetSceneIndex(PST_Async)) : 0;
    Body.SpawnVelocity = Batch.InitialVelocity;
    Body.bWakeOnCreate = Batch.bWakeOnCreate;
    bCreated = true;
    return Dynamic;
}

static void CreateActorsAndShapes(const FBodyCreationBatch& Batch, FCreatedActors& Out) {
    for (int32 Index = 0; Index < Batch.Bodies.Num(); ++Index) {
        FBodyInstance& Body = *Batch.Bodies[Index];
        bool bCreated = false;
        physx::PxRigidDynamic* Dynamic = CreateActorAndShapesForBody(Body, Batch.Transforms[Index], Batch, bCreated);
        if (!bCreated) continue;
        if (Dynamic != nullptr) Out.bDynamicActorsAreAsync = Body.bUseAsyncScene && Batch.HasAsyncScene();
        if (Body.SyncActor != nullptr) Out.SyncActors.Add(Body.SyncActor);
        if (Body.AsyncActor != nullptr) Out.AsyncActors.Add(Body.AsyncActor);
        if (Dynamic != nullptr) Out.DynamicActors.Add(Dynamic);
        if (Batch.SyncScene != nullptr) Body.PendingAddState = int32(EBodySceneState::Added);
    }
}

static void AddActorsToScenes(const FBodyCreationBatch& Batch, const FCreatedActors& Created) {
    const bool bDynamicInSync = Created.DynamicActors.Num() > 0 && !Created.bDynamicActorsAreAsync;
    const bool bDynamicInAsync = Created.DynamicActors.Num() > 0 && Created.bDynamicActorsAreAsync;
    physx::PxScene* SyncScene = (Created.SyncActors.Num() > 0 || bDynamicInSync) ? Batch.SyncScene : nullptr;
    physx::PxScene* AsyncScene = (Created.AsyncActors.Num() > 0 || bDynamicInAsync) ? Batch.AsyncScene : nullptr;
    if (SyncScene != nullptr) SyncScene->lockWrite(__FILE__, __LINE__);
    if (AsyncScene != nullptr) AsyncScene->lockWrite(__FILE__, __LINE__);
    if (SyncScene != nullptr) SyncScene->addActors(Created.SyncActors.GetData(), physx::PxU32(Created.SyncActors.Num()));
    if (AsyncScene != nullptr) AsyncScene->addActors(Created.AsyncActors.GetData(), physx::PxU32(Created.AsyncActors.Num()));
    if (!Batch.bStatic)
        for (FBodyInstance* Body : Batch.Bodies) Body->ApplyDynamicSettings_AssumesLocked();
    if (AsyncScene != nullptr) AsyncScene->unlockWrite();
    if (SyncScene != nullptr) SyncScene->unlockWrite();
}

void FBodyInstance::InitBody(UBodySetup* InSetup, const FTransform& Transform, UPrimitiveComponent* Owner, FPhysScene* Scene,
                             physx::PxAggregate* Aggregate) {
    (void)Aggregate;
    InitBody(InSetup, Transform, Owner, DescribeBodyOwner(Owner), Scene);
}

void FBodyInstance::InitBody(UBodySetup* InSetup, const FTransform& Transform, UPrimitiveComponent* Owner, const FBodyOwnerFacts& OwnerFacts,
                             FPhysScene* Scene) {
    if (GPhysXSDK == nullptr || InSetup == nullptr) return;
    // One-element batches reused by every call: single creation is the common case and must not
    // allocate. Hence not re-entrant.
    static TArray<FBodyInstance*> SingleBody;
    static TArray<FTransform> SingleTransform;
    SingleBody.SetNum(1);
    SingleTransform.SetNum(1);
    SingleBody[0] = this;
    SingleTransform[0] = Transform;

    FBodyCreationBatch Batch(SingleBody, SingleTransform, InSetup, Owner, Scene);
    Batch.bStatic = !OwnerFacts.bMovable;
    Batch.InitialVelocity = OwnerFacts.ActorVelocity;
    Batch.bWakeOnCreate = OwnerFacts.ActorVelocity.Size() > 0.0001f;

    FCreatedActors Created;
    CreateActorsAndShapes(Batch, Created);
    AddActorsToScenes(Batch, Created);
    SingleBody[0] = nullptr;
}

void FBodyInstance::InitStaticBodyBatch(const TArray<FBodyInstance*>& Bodies, const TArray<FTransform>& Transforms, UBodySetup* InSetup,
                                        UPrimitiveComponent* Owner, FPhysScene* Scene) {
    if (GPhysXSDK == nullptr || InSetup == nullptr || Bodies.Num() != Transforms.Num()) return;
    FBodyCreationBatch Batch(Bodies, Transforms, InSetup, Owner, Scene);
    Batch.bStatic = true;
    const FBodyOwnerFacts OwnerFacts = DescribeBodyOwner(Owner);
    Batch.InitialVelocity = OwnerFacts.ActorVelocity;
    Batch.bWakeOnCreate = OwnerFacts.ActorVelocity.Size() > 0.0001f;
    for (int32 Index = 0; Index < Bodies.Num(); ++Index) {
        FBodyInstance& Body = *Bodies[Index];
        bool bCreated = false;
        CreateActorAndShapesForBody(Body, Transforms[Index], Batch, bCreated);
        if (!bCreated || Scene == nullptr) continue;
        if (Body.SyncActor != nullptr) Scene->QueueBodyForAdding(Body, *Body.SyncActor, PST_Sync);
        if (Body.AsyncActor != nullptr) Scene->QueueBodyForAdding(Body, *Body.AsyncActor, PST_Async);
    }
}

void FBodyInstance::TermBody() {
    // Two-dimensional bodies are released by their world once they exist; nothing creates one yet.
    Body2D = nullptr;
    // Welded shapes name their body in their user data: a welded child takes its shapes back
    // off the root, and a root going away leaves its children without one.
    if (WeldRoot != nullptr) {
        WeldRoot->UnWeld(this);
        WeldRoot = nullptr;
    }
    RunUnderSceneWriteLocks([&] {
        for (physx::PxRigidActor* Actor : {SyncActor, AsyncActor}) {
            if (Actor == nullptr) continue;
            for (physx::PxShape* Shape : Actor->Shapes) {
                FBodyInstance* Welded = FPhysicsUserData::GetBodyInstance(Shape->userData);
                if (Welded != nullptr && Welded != this && Welded->WeldRoot == this) Welded->WeldRoot = nullptr;
            }
        }
    });
    ReleaseEngineActors();
    PendingAddState = int32(EBodySceneState::NotAdded);
    // The physics-engine stand-in has no aggregates, so a body never owns one.
    Aggregate = nullptr;
    Setup = nullptr;
    OwningComponent = nullptr;
    // The axis lock joint goes with constraint instances; nothing makes one yet.
    AxisLockConstraint = nullptr;
}

void FBodyInstance::ReleaseEngineActors() {
    struct FSide {
        physx::PxRigidActor*& Actor;
        uint32& SceneIndex;
    };
    for (FSide Side : {FSide{SyncActor, SyncSceneIndex}, FSide{AsyncActor, AsyncSceneIndex}}) {
        physx::PxScene* Scene = Side.SceneIndex != 0 ? FPhysScene::FindPhysicsEngineSceneByIndex(int32(Side.SceneIndex)) : nullptr;
        if (Scene != nullptr) {
            physx::PxSceneWriteLock Lock(*Scene);
            if (Side.Actor != nullptr) {
                // The scene must not add, remove or drive a released actor in a later frame.
                if (FPhysScene* PhysScene = static_cast<FPhysScene*>(Scene->userData)) PhysScene->RemoveBodyFromPendingLists(*this);
                ReleaseActor(Side.Actor);
            }
        } else {
            // No scene resolves: the body was made without one, or its world's scene went first.
            // A scene taken down only lets go of its actors, so the body still owns its actor
            // and frees it here rather than leaking it.
            ReleaseActor(Side.Actor);
        }
        Side.SceneIndex = 0;
    }
}
