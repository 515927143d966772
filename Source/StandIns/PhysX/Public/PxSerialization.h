// Physics-engine stand-in: collections of SDK objects and their serialized form, so that
// actors built once (with their shapes, materials and meshes) can be stored and created again
// in one step. The stored form is the stand-in's own: one block of its stored form (see
// PxCooking.h) of kind 4, whose payload lists the objects, each with its identifier, in an
// order where everything an object refers to comes before it. Objects the collection refers
// to but does not hold are written by identifier and must be found under the same identifier
// among the external references when read. Readers refuse damaged or inconsistent data with
// an error naming what was wrong, and create nothing then.
#pragma once

#include "PxPhysics.h"

#include <unordered_map>
#include <vector>

namespace physx {

using PxSerialObjectId = PxU64;
constexpr PxSerialObjectId PX_SERIAL_OBJECT_ID_INVALID = 0;

// A set of objects in the order they were added, each with an optional identifier unique in
// the collection. Releasing a collection does not release its objects.
class PxCollection {
public:
    // Adds Object (nothing when it is held already) under Id, unless Id names another object.
    void add(PxBase& Object, PxSerialObjectId Id = PX_SERIAL_OBJECT_ID_INVALID);
    bool contains(PxBase& Object) const { return Index.count(&Object) != 0; }
    // Gives a held object an identifier; refused when another object has it.
    void addId(PxBase& Object, PxSerialObjectId Id);
    PxSerialObjectId getId(const PxBase& Object) const;
    PxBase* find(PxSerialObjectId Id) const;
    PxU32 getNbObjects() const { return PxU32(Objects.size()); }
    PxBase& getObject(PxU32 At) const { return *Objects[At]; }
    void release();

    std::vector<PxBase*> Objects;
    std::vector<PxSerialObjectId> Ids;  // per object, PX_SERIAL_OBJECT_ID_INVALID when none
    std::unordered_map<const PxBase*, PxU32> Index;
    std::unordered_map<PxSerialObjectId, PxU32> ById;
};

PxCollection* PxCreateCollection();

// Knows how to create the SDK's objects when reading.
class PxSerializationRegistry {
public:
    void release();
    PxPhysics* Physics = nullptr;
};

struct PxSerialization {
    static PxSerializationRegistry* createSerializationRegistry(PxPhysics& Physics);
    // Gives every object without an identifier the next unused identifier from Base upwards,
    // in collection order.
    static void createSerialObjectIds(PxCollection& Collection, PxSerialObjectId Base);
    // Adds what the objects need (an actor's shapes, a shape's materials and mesh), except what
    // ExceptFor holds. Joints are not followed.
    static void complete(PxCollection& Collection, PxSerializationRegistry& Registry, const PxCollection* ExceptFor = nullptr,
                         bool bFollowJoints = false);
    // Writes the collection; false (with an error, and nothing written) when an object refers
    // to one that is neither in the collection nor identified among ExternalRefs.
    static bool serializeCollectionToBinary(PxOutputStream& Stream, PxCollection& Collection, PxSerializationRegistry& Registry,
                                            const PxCollection* ExternalRefs = nullptr, bool bExportNames = false);
    // Creates the objects stored at Block (actors are not added to any scene) and
    // returns a new collection of them with their identifiers; null with an error for damaged
    // data or a reference ExternalRefs cannot resolve. BlockSize bounds the reading; 0 trusts
    // the block's own header for its length.
    static PxCollection* createCollectionFromBinary(void* Block, PxSerializationRegistry& Registry,
                                                    const PxCollection* ExternalRefs = nullptr, PxU32 BlockSize = 0);
};

} // namespace physx
