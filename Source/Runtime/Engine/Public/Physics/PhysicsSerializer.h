// UPhysicsSerializer: a snapshot of the physics engine's static actors (with their shapes) made
// when content is cooked, so that thousands of instance bodies are created in one step at run
// time (with the "PhysxSerialization" switch): each body takes its ready-made actor by
// identifier, bodies without one are created the normal way. Game thread only.
//
// Snapshot block ("PhysXPC"): [0] u8 little-endian marker (1; 0 means the identifier is
// byte-swapped), [1] u64 first identifier of the shared objects, zero padding to [128], then
// the physics engine's binary collection of the actors. Shared objects (engine materials of the
// physical materials, then per body setup its triangle meshes and each hull, as they are and
// mirrored, null ones skipped) are identified from the first shared identifier upwards; reader
// and writer must be given the same lists in the same order.
#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "UObject/Object.h"

namespace physx {
class PxRigidActor;
} // namespace physx
class UBodySetup;
class UPhysicalMaterial;
struct FBodyInstance;

class UPhysicsSerializer : public UObject {
    DECLARE_OBJECT_CLASS(UPhysicsSerializer, UObject)
public:
    explicit UPhysicsSerializer(const FObjectInitializer& Initializer);

    // Saving for cooking writes the snapshot; loading reads every format stored. Nothing from
    // packages older than file version 450.
    void SerializeToArchive(FArchive& Ar) override;

    // Recreates the snapshot's actors (outside any scene). Nothing without the switch or a
    // snapshot; a damaged snapshot is reported naming this object and its package, and every
    // body then is created the normal way.
    void LoadActorsFromBinary(const TArray<UBodySetup*>& BodySetups, const TArray<UPhysicalMaterial*>& PhysicalMaterials);
    // The recreated actor with that identifier, or null. Owned by whoever takes it.
    physx::PxRigidActor* FindActorById(uint64 Id) const;
    // Writes the snapshot of the bodies' actors into Out (emptied first); bodies without an
    // identifier get one and keep it (RigidActorSyncId / RigidActorAsyncId). False when the
    // physics engine could not write the collection.
    static bool SerializeActors(const TArray<FBodyInstance*>& Bodies, const TArray<UBodySetup*>& BodySetups,
                                const TArray<UPhysicalMaterial*>& PhysicalMaterials, TArray<uint8>& Out);

    TMap<FName, TArray<uint8>> SnapshotData;  // by physics format
    TMap<uint64, physx::PxRigidActor*> ActorsById;
};
