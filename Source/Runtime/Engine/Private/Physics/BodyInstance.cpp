/*
 * Registers the reflected properties of the walkable-slope override and the body instance, and
 * gives the body instance its accessors for physics-engine actors, scene locks and derived
 * settings. A body may hold a synchronous actor, an asynchronous actor or both, and most accessors
 * take the sync actor first and fall back to the async one. The lock helpers find the scene from
 * the stored scene index of the actor they chose, so each lock call must be paired with its
 * matching unlock on the scene pointer it handed back. EngineUserData names the body itself, which
 * lets FPhysicsUserData::GetBodyInstance trace a shape's or actor's user data back to its body.
 */
#include "Physics/BodyInstance.h"

#include "Actors/Actor.h"
#include "Components/PrimitiveComponent.h"

#include "Physics/BodySetup.h"
#include "Physics/PhysScene.h"
#include "PxPhysics.h"
#include "PxScene.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"

// Vectors and the physical-material reference join the description once their property kinds
// and class exist; until then they are native-only state.
IMPLEMENT_SCRIPT_STRUCT(FWalkableSlopeOverride, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"WalkableSlopeBehavior", &FWalkableSlopeOverride::WalkableSlopeBehavior);
    Builder.Property(u"WalkableSlopeAngle", &FWalkableSlopeOverride::WalkableSlopeAngle);
}

IMPLEMENT_SCRIPT_STRUCT(FBodyInstance, u"/Script/Engine", SF_NoFlags) {
    // Registered as deprecated so that older data still loads into it; FixupLoadedCollisionData
    // copies it into CollisionResponses for package versions below 255.
    Builder.Property(u"ResponseToChannels", &FBodyInstance::ResponseToChannels, CPF_Deprecated);
    Builder.Property(u"CollisionProfileName", &FBodyInstance::CollisionProfileName);
    Builder.Property(u"CollisionEnabled", &FBodyInstance::CollisionEnabled);
    Builder.Property(u"ObjectType", &FBodyInstance::ObjectType);
    Builder.Property(u"CollisionResponses", &FBodyInstance::CollisionResponses);
    Builder.Property(u"bUseCCD", FW_BIT_FIELD(FBodyInstance, bUseCCD));
    Builder.Property(u"bNotifyRigidBodyCollision", FW_BIT_FIELD(FBodyInstance, bNotifyRigidBodyCollision));
    Builder.Property(u"bSimulatePhysics", FW_BIT_FIELD(FBodyInstance, bSimulatePhysics));
    Builder.Property(u"bOverrideMass", FW_BIT_FIELD(FBodyInstance, bOverrideMass));
    Builder.Property(u"MassInKg", &FBodyInstance::MassInKg);
    Builder.Property(u"LinearDamping", &FBodyInstance::LinearDamping);
    Builder.Property(u"AngularDamping", &FBodyInstance::AngularDamping);
    Builder.Property(u"bEnableGravity", FW_BIT_FIELD(FBodyInstance, bEnableGravity));
    Builder.Property(u"bAutoWeld", FW_BIT_FIELD(FBodyInstance, bAutoWeld));
    Builder.Property(u"bStartAwake", FW_BIT_FIELD(FBodyInstance, bStartAwake));
    Builder.Property(u"bUpdateMassWhenScaleChanges", FW_BIT_FIELD(FBodyInstance, bUpdateMassWhenScaleChanges));
    Builder.Property(u"bLockTranslation", FW_BIT_FIELD(FBodyInstance, bLockTranslation));
    Builder.Property(u"bLockRotation", FW_BIT_FIELD(FBodyInstance, bLockRotation));
    Builder.Property(u"bLockXTranslation", FW_BIT_FIELD(FBodyInstance, bLockXTranslation));
    Builder.Property(u"bLockYTranslation", FW_BIT_FIELD(FBodyInstance, bLockYTranslation));
    Builder.Property(u"bLockZTranslation", FW_BIT_FIELD(FBodyInstance, bLockZTranslation));
    Builder.Property(u"bLockXRotation", FW_BIT_FIELD(FBodyInstance, bLockXRotation));
    Builder.Property(u"bLockYRotation", FW_BIT_FIELD(FBodyInstance, bLockYRotation));
    Builder.Property(u"bLockZRotation", FW_BIT_FIELD(FBodyInstance, bLockZRotation));
    Builder.Property(u"DOFMode", &FBodyInstance::DOFMode);
    Builder.Property(u"MassScale", &FBodyInstance::MassScale);
    Builder.Property(u"MaxAngularVelocity", &FBodyInstance::MaxAngularVelocity);
    Builder.Property(u"bUseAsyncScene", FW_BIT_FIELD(FBodyInstance, bUseAsyncScene));
    Builder.Property(u"bOverrideMaxDepenetrationVelocity", FW_BIT_FIELD(FBodyInstance, bOverrideMaxDepenetrationVelocity));
    Builder.Property(u"MaxDepenetrationVelocity", &FBodyInstance::MaxDepenetrationVelocity);
    Builder.Property(u"bOverrideWalkableSlopeOnInstance", FW_BIT_FIELD(FBodyInstance, bOverrideWalkableSlopeOnInstance));
    Builder.Property(u"WalkableSlopeOverride", &FBodyInstance::WalkableSlopeOverride);
    Builder.Property(u"SleepFamily", &FBodyInstance::SleepFamily);
    Builder.Property(u"PhysicsBlendWeight", &FBodyInstance::PhysicsBlendWeight);
    Builder.Property(u"PositionSolverIterationCount", &FBodyInstance::PositionSolverIterationCount);
    Builder.Property(u"VelocitySolverIterationCount", &FBodyInstance::VelocitySolverIterationCount);
    Builder.Property(u"RigidActorSyncId", &FBodyInstance::RigidActorSyncId);
    Builder.Property(u"RigidActorAsyncId", &FBodyInstance::RigidActorAsyncId);
}

// Gives null for null user data or for a record of any other kind, so callers can pass any shape's
// or actor's userData, provided that pointer really is an FPhysicsUserData.
FBodyInstance* FPhysicsUserData::GetBodyInstance(const void* UserData) {
    const FPhysicsUserData* Record = static_cast<const FPhysicsUserData*>(UserData);
    return Record != nullptr && Record->Kind == BodyInstance ? static_cast<FBodyInstance*>(Record->Payload) : nullptr;
}

// The user data records this body as its payload; creation assigns it again with the body's own
// address before actors are pointed at it.
FBodyInstance::FBodyInstance() : CollisionProfileName(u"Custom"), EngineUserData{FPhysicsUserData::BodyInstance, this} {}

// With no scene to ask, the flag alone decides; with a scene, that scene must also have an async
// scene. For example, bUseAsyncScene set and a scene without one gives false, so creation puts a
// dynamic actor in the sync slot.
bool FBodyInstance::UsesAsyncScene(const FPhysScene* Scene) const {
    return bUseAsyncScene && (Scene == nullptr || Scene->HasAsyncScene());
}

// A negative type means any scene and prefers the sync actor; 0 is the sync actor; 1 and 2 both
// give the async actor; anything above 2 gives null.
physx::PxRigidActor* FBodyInstance::GetActorForScene(int32 SceneType) const {
    if (SceneType < 0) return SyncActor != nullptr ? SyncActor : AsyncActor;
    if (SceneType == 0) return SyncActor;
    if (SceneType <= 2) return AsyncActor;
    return nullptr;
}

// Null when there are no actors or when the preferred actor is static; the async actor is looked
// at only when there is no sync actor.
physx::PxRigidDynamic* FBodyInstance::GetRigidDynamic() const {
    return AsRigidDynamic(SyncActor != nullptr ? SyncActor : AsyncActor);
}

// An owner actor with collision switched off turns every body's answer into NoCollision; with no
// owning component or owner, the stored setting is returned unchanged.
ECollisionEnabled FBodyInstance::GetEffectiveCollisionEnabled() const {
    const AActor* OwnerActor = OwningComponent != nullptr ? OwningComponent->GetOwner() : nullptr;
    if (OwnerActor != nullptr && !OwnerActor->bActorEnableCollision) return NoCollision;
    return ECollisionEnabled(CollisionEnabled);
}

UBodySetup* FBodyInstance::GetBodySetup() const { return static_cast<UBodySetup*>(Setup.Get()); }

// The instance's own override wins when it is flagged, or when there is no body setup to ask.
FWalkableSlopeOverride FBodyInstance::GetWalkableSlopeOverride() const {
    const UBodySetup* BodySetup = GetBodySetup();
    if (bOverrideWalkableSlopeOnInstance || BodySetup == nullptr) return WalkableSlopeOverride;
    return BodySetup->WalkableSlopeOverride;
}

// Sums object sizes: one rigid-dynamic or rigid-static object per actor, plus one shape object per
// attached shape. For example, a dynamic sync actor with 3 shapes gives sizeof(PxRigidDynamic) + 3
// * sizeof(PxShape).
SIZE_T FBodyInstance::GetEngineMemorySize() const {
    // The stand-in keeps an actor and its shapes as plain objects: count what they hold.
    SIZE_T Size = 0;
    for (physx::PxRigidActor* Actor : {SyncActor, AsyncActor}) {
        if (Actor == nullptr) continue;
        Size += Actor->isRigidDynamic() != nullptr ? sizeof(physx::PxRigidDynamic) : sizeof(physx::PxRigidStatic);
        Size += Actor->getNbShapes() * sizeof(physx::PxShape);
    }
    return Size;
}

// Lists the sync actor's shapes first and the async actor's after them, and returns the sync count
// so callers can split the two ranges: an index at or above the return value is an async shape.
// Async shapes are left out when they are shared, since they are the same objects. Shapes is
// emptied first, so a body without actors gets back an empty array and 0.
int32 FBodyInstance::GetAllShapes(TArray<physx::PxShape*>& Shapes) const {
    Shapes.Empty();
    int32 NumSyncShapes = 0;
    RunUnderSceneReadLock([&] {
        if (SyncActor != nullptr) {
            NumSyncShapes = int32(SyncActor->getNbShapes());
            // The array grows before getShapes because the engine writes straight into its
            // storage; the async block is written at the offset NumSyncShapes.
            Shapes.AddUninitialized(NumSyncShapes);
            SyncActor->getShapes(Shapes.GetData(), uint32(NumSyncShapes));
        }
        if (AsyncActor != nullptr && !bSharesShapes) {
            const int32 NumAsyncShapes = int32(AsyncActor->getNbShapes());
            Shapes.AddUninitialized(NumAsyncShapes);
            AsyncActor->getShapes(Shapes.GetData() + NumSyncShapes, uint32(NumAsyncShapes));
        }
    });
    return NumSyncShapes;
}

// Picks the sync actor's scene when there is a sync actor, and the async actor's scene otherwise.
// When the index resolves to no scene it returns null without locking, and UnlockRead accepts that
// null.
physx::PxScene* FBodyInstance::LockSceneForRead() const {
    physx::PxScene* Scene = FPhysScene::FindPhysicsEngineSceneByIndex(int32(SyncActor != nullptr ? SyncSceneIndex : AsyncSceneIndex));
    if (Scene != nullptr) Scene->lockRead(__FILE__, __LINE__);
    return Scene;
}

void FBodyInstance::UnlockRead(physx::PxScene* Scene) {
    if (Scene != nullptr) Scene->unlockRead();
}

// Locks, sync side first, each scene that holds one of the body's actors. The array records which
// scenes were locked, so UnlockWrite releases exactly those.
void FBodyInstance::LockScenesForWrite(physx::PxScene* (&Scenes)[2]) const {
    Scenes[0] = SyncActor != nullptr ? FPhysScene::FindPhysicsEngineSceneByIndex(int32(SyncSceneIndex)) : nullptr;
    Scenes[1] = AsyncActor != nullptr ? FPhysScene::FindPhysicsEngineSceneByIndex(int32(AsyncSceneIndex)) : nullptr;
    for (physx::PxScene* Scene : Scenes)
        if (Scene != nullptr) Scene->lockWrite(__FILE__, __LINE__);
}

void FBodyInstance::UnlockWrite(physx::PxScene* (&Scenes)[2]) {
    for (physx::PxScene* Scene : Scenes)
        if (Scene != nullptr) Scene->unlockWrite();
}

// Chooses the same actor GetRigidDynamic looks at and locks its scene for reading or for writing.
// Scene is cleared first, so the caller can always hand it to UnlockChosen with the same bWrite,
// even when no actor or scene was found.
physx::PxRigidActor* FBodyInstance::LockChosenActor(bool bWrite, physx::PxScene*& Scene) const {
    physx::PxRigidActor* Actor = SyncActor != nullptr ? SyncActor : AsyncActor;
    Scene = nullptr;
    if (Actor == nullptr) return nullptr;
    Scene = FPhysScene::FindPhysicsEngineSceneByIndex(int32(Actor == SyncActor ? SyncSceneIndex : AsyncSceneIndex));
    if (Scene != nullptr) {
        if (bWrite) Scene->lockWrite(__FILE__, __LINE__);
        else Scene->lockRead(__FILE__, __LINE__);
    }
    return Actor;
}

void FBodyInstance::UnlockChosen(physx::PxScene* Scene, bool bWrite) {
    if (Scene == nullptr) return;
    if (bWrite) Scene->unlockWrite();
    else Scene->unlockRead();
}

// isRigidDynamic yields null for a static actor.
physx::PxRigidDynamic* FBodyInstance::AsRigidDynamic(physx::PxRigidActor* Actor) {
    return Actor != nullptr ? Actor->isRigidDynamic() : nullptr;
}
