// Collections and their serialized form. Every reference is written as a tag byte (0: the
// index of an earlier object of the same block, 1: an external identifier) and a u64.
#include "PxSerialization.h"
#include "PxInternal.h"
#include "PxStoredForm.h"

#include <algorithm>

namespace physx {

// --- Collections -----------------------------------------------------------------------------

PxCollection* PxCreateCollection() { return new PxCollection(); }

// Deletes only the collection object itself; the objects it holds are not released here.
void PxCollection::release() { delete this; }

// Adding an object that is already held does nothing, even when a different identifier is passed.
// PX_SERIAL_OBJECT_ID_INVALID may be held by any number of objects, but a valid identifier must
// name exactly one object.
void PxCollection::add(PxBase& Object, PxSerialObjectId Id) {
    if (contains(Object)) return;
    if (Id != PX_SERIAL_OBJECT_ID_INVALID && ById.count(Id)) {
        FW_PX_ERROR(eINVALID_PARAMETER, "PxCollection::add: identifier %llu names another object already", (unsigned long long)Id);
        return;
    }
    // Objects and Ids are parallel arrays indexed by position, Index maps an object to its
    // position, and ById maps a valid identifier back to that same position.
    Index[&Object] = PxU32(Objects.size());
    Objects.push_back(&Object);
    Ids.push_back(Id);
    if (Id != PX_SERIAL_OBJECT_ID_INVALID) ById[Id] = Index[&Object];
}

// Requires that the object is already held and that Id is valid and not yet in use. Because ById
// already contains an identifier the object holds, giving an object its own identifier again is
// refused.
void PxCollection::addId(PxBase& Object, PxSerialObjectId Id) {
    const auto Found = Index.find(&Object);
    if (Found == Index.end() || Id == PX_SERIAL_OBJECT_ID_INVALID || ById.count(Id)) {
        FW_PX_ERROR(eINVALID_PARAMETER, "PxCollection::addId: the object is not held, or identifier %llu is invalid or taken",
                    (unsigned long long)Id);
        return;
    }
    // The previous identifier is removed from ById so that it becomes free for other objects.
    if (Ids[Found->second] != PX_SERIAL_OBJECT_ID_INVALID) ById.erase(Ids[Found->second]);
    Ids[Found->second] = Id;
    ById[Id] = Found->second;
}

// Returns PX_SERIAL_OBJECT_ID_INVALID both for objects that are not held and for held objects that
// have no identifier.
PxSerialObjectId PxCollection::getId(const PxBase& Object) const {
    const auto Found = Index.find(&Object);
    return Found == Index.end() ? PX_SERIAL_OBJECT_ID_INVALID : Ids[Found->second];
}

PxBase* PxCollection::find(PxSerialObjectId Id) const {
    const auto Found = ById.find(Id);
    return Found == ById.end() ? nullptr : Objects[Found->second];
}

PxSerializationRegistry* PxSerialization::createSerializationRegistry(PxPhysics& Physics) {
    auto* Registry = new PxSerializationRegistry();
    Registry->Physics = &Physics;
    return Registry;
}

void PxSerializationRegistry::release() { delete this; }

// Numbering starts at Base but never below 1, and numbers already in use are skipped. For example,
// with Base 0 and identifiers 1 and 2 taken, the next object without an identifier gets 3 and the
// one after it gets 4.
void PxSerialization::createSerialObjectIds(PxCollection& Collection, PxSerialObjectId Base) {
    PxSerialObjectId Next = std::max<PxSerialObjectId>(Base, 1);
    for (PxU32 At = 0; At < Collection.getNbObjects(); ++At) {
        if (Collection.Ids[At] != PX_SERIAL_OBJECT_ID_INVALID) continue;
        while (Collection.ById.count(Next)) ++Next;
        // The while loop has already skipped taken numbers, so addId accepts this one.
        Collection.addId(*Collection.Objects[At], Next++);
    }
}

namespace {
// The objects an object refers to, in a fixed order (the order they are written in).
std::vector<PxBase*> References(PxBase& Object) {
    // For an actor this holds its shapes. For a shape it holds its mesh or height field, counted
    // only when the pointer matches the geometry type, followed by its materials. Any other object
    // has no references.
    std::vector<PxBase*> Out;
    if (PxRigidActor* Actor = Object.is<PxRigidActor>()) {
        Out.assign(Actor->Shapes.begin(), Actor->Shapes.end());
    } else if (PxShape* Shape = Object.is<PxShape>()) {
        const PxGeometry& G = Shape->Geometry;
        if (G.ConvexMesh && G.Type == PxGeometryType::eCONVEXMESH) Out.push_back(G.ConvexMesh);
        if (G.TriangleMesh && G.Type == PxGeometryType::eTRIANGLEMESH) Out.push_back(G.TriangleMesh);
        if (G.HeightField && G.Type == PxGeometryType::eHEIGHTFIELD) Out.push_back(G.HeightField);
        Out.insert(Out.end(), Shape->Materials.begin(), Shape->Materials.end());
    }
    return Out;
}

// Everything an object refers to is written before it.
int WriteRank(const PxBase& Object) {
    // Actors refer to shapes, and shapes refer to meshes and materials, so sorting by this rank
    // puts every target before the objects that refer to it.
    if (Object.is<PxRigidActor>()) return 2;
    if (Object.is<PxShape>()) return 1;
    return 0;
}

// A pose is written as seven floats, the position followed by quaternion x, y, z, w. ReadPose
// reads them back in the same order.
void WritePose(FWriter& W, const PxTransform& Pose) {
    W.Vec(Pose.p);
    W.F32(Pose.q.x);
    W.F32(Pose.q.y);
    W.F32(Pose.q.z);
    W.F32(Pose.q.w);
}

PxTransform ReadPose(FReader& R) {
    PxTransform Pose;
    Pose.p = R.Vec();
    Pose.q.x = R.F32();
    Pose.q.y = R.F32();
    Pose.q.z = R.F32();
    Pose.q.w = R.F32();
    return Pose;
}

void WriteFilter(FWriter& W, const PxFilterData& Data) {
    W.U32(Data.word0);
    W.U32(Data.word1);
    W.U32(Data.word2);
    W.U32(Data.word3);
}

PxFilterData ReadFilter(FReader& R) {
    // The first three words are read in separate statements because the evaluation order of
    // function arguments is unspecified. Only one read is left inside the constructor call, so the
    // words cannot be swapped.
    const PxU32 W0 = R.U32(), W1 = R.U32(), W2 = R.U32();
    return PxFilterData(W0, W1, W2, R.U32());
}

// A mesh or height field as its cooked block, behind its size.
template <class T> bool WriteEmbedded(FWriter& W, const T& Object, bool (*Cook)(const T&, PxOutputStream&)) {
    // The object is cooked into memory first so its size can be written ahead of its bytes.
    // ReadCooked reads the size with Count(1) and hands exactly that many bytes to the create
    // call.
    PxDefaultMemoryOutputStream Cooked;
    if (!Cook(Object, Cooked)) return false;
    W.U32(Cooked.getSize());
    W.Bytes.insert(W.Bytes.end(), Cooked.getData(), Cooked.getData() + Cooked.getSize());
    return true;
}

// WriteRef(object) writes a reference to an object; false when it cannot be referred to.
template <class FWriteRef> bool WriteObject(FWriter& W, PxBase& Object, const FWriteRef& WriteRef) {
    // Every object starts with its concrete type byte, which ReadObject switches on.
    W.U8(PxU8(Object.getConcreteType()));
    if (PxMaterial* Material = Object.is<PxMaterial>()) {
        W.F32(Material->getStaticFriction());
        W.F32(Material->getDynamicFriction());
        W.F32(Material->getRestitution());
        W.U8(PxU8(Material->getFrictionCombineMode()));
        W.U8(PxU8(Material->getRestitutionCombineMode()));
        return true;
    }
    if (PxConvexMesh* Mesh = Object.is<PxConvexMesh>()) return WriteEmbedded(W, *Mesh, &WriteConvexMesh);
    if (PxTriangleMesh* Mesh = Object.is<PxTriangleMesh>()) return WriteEmbedded(W, *Mesh, &WriteTriangleMesh);
    if (PxHeightField* Field = Object.is<PxHeightField>()) return WriteEmbedded(W, *Field, &WriteHeightField);
    if (PxShape* Shape = Object.is<PxShape>()) {
        const PxGeometry& G = Shape->Geometry;
        W.U8(PxU8(G.Type));
        W.Vec(G.HalfExtents);
        W.F32(G.Radius);
        W.F32(G.HalfHeight);
        W.Vec(G.Scale.scale);
        // The scale rotation is written as a pose built from the rotation alone, and ReadShape
        // keeps only the rotation part when it reads it back.
        WritePose(W, PxTransform(G.Scale.rotation));
        W.F32(G.HeightScale);
        W.F32(G.RowScale);
        W.F32(G.ColumnScale);
        const bool bMesh = G.Type == PxGeometryType::eCONVEXMESH || G.Type == PxGeometryType::eTRIANGLEMESH || G.Type == PxGeometryType::eHEIGHTFIELD;
        // When the geometry uses a mesh, that mesh is the first reference References returns, and
        // ReadShape expects it right after the scale fields.
        if (bMesh && !WriteRef(References(*Shape)[0])) return false;
        WritePose(W, Shape->LocalPose);
        WriteFilter(W, Shape->SimulationFilter);
        WriteFilter(W, Shape->QueryFilter);
        W.U8(Shape->Flags);
        W.F32(Shape->ContactOffset);
        W.U8(Shape->bExclusive);
        W.U32(PxU32(Shape->Materials.size()));
        for (PxMaterial* Material : Shape->Materials)
            if (!WriteRef(Material)) return false;
        return true;
    }
    // Any object that matched none of the cases above is treated as a rigid actor.
    PxRigidActor& Actor = *Object.is<PxRigidActor>();
    WritePose(W, Actor.getGlobalPose());
    if (PxRigidDynamic* Dynamic = Actor.isRigidDynamic()) {
        W.U8(Dynamic->BodyFlags);
        W.U8(Dynamic->bGravityDisabled);
        W.F32(Dynamic->Mass);
        W.Vec(Dynamic->Inertia);
        WritePose(W, Dynamic->CenterOfMass);
        W.F32(Dynamic->LinearDamping);
        W.F32(Dynamic->AngularDamping);
        W.F32(Dynamic->MaxAngularVelocity);
        W.F32(Dynamic->MaxDepenetrationVelocity);
        W.F32(Dynamic->SleepThreshold);
        W.U32(Dynamic->PositionIterations);
        W.U32(Dynamic->VelocityIterations);
    }
    W.U32(Actor.getNbShapes());
    for (PxShape* Shape : Actor.Shapes)
        if (!WriteRef(Shape)) return false;
    return true;
}
} // namespace

void PxSerialization::complete(PxCollection& Collection, PxSerializationRegistry&, const PxCollection* ExceptFor, bool) {
    // getNbObjects is re-read on each pass, so objects added inside the loop are visited as well.
    // This pulls in whole chains, such as an actor's shapes and then their meshes and materials.
    // Objects held by ExceptFor are left out.
    for (PxU32 At = 0; At < Collection.getNbObjects(); ++At)
        for (PxBase* Needed : References(*Collection.Objects[At]))
            if (!(ExceptFor && ExceptFor->contains(*Needed))) Collection.add(*Needed);
}

// The stream is laid out as an object count, then for each object its identifier followed by its
// WriteObject record, all inside one Collection block.
bool PxSerialization::serializeCollectionToBinary(PxOutputStream& Stream, PxCollection& Collection, PxSerializationRegistry&,
                                                  const PxCollection* ExternalRefs, bool) {
    std::vector<PxU32> Order(Collection.getNbObjects());
    for (PxU32 At = 0; At < Order.size(); ++At) Order[At] = At;
    std::stable_sort(Order.begin(), Order.end(),
                     [&](PxU32 A, PxU32 B) { return WriteRank(*Collection.Objects[A]) < WriteRank(*Collection.Objects[B]); });
    std::unordered_map<const PxBase*, PxU32> Written;
    FWriter W;
    W.U32(PxU32(Order.size()));
    // A target that has already been written is referred to by its position in write order.
    // Otherwise it must carry an identifier in ExternalRefs. A target that is neither fails the
    // whole write.
    const auto WriteRef = [&](PxBase* Target) {
        if (const auto Found = Written.find(Target); Found != Written.end()) {
            W.U8(0);
            W.U64(Found->second);
            return true;
        }
        const PxSerialObjectId Id = ExternalRefs ? ExternalRefs->getId(*Target) : PX_SERIAL_OBJECT_ID_INVALID;
        if (Id == PX_SERIAL_OBJECT_ID_INVALID) {
            FW_PX_ERROR(eINVALID_OPERATION,
                        "serializeCollectionToBinary: an object refers to one (type %u) that is neither in the collection nor "
                        "identified among the external references; complete the collection first",
                        unsigned(Target->getConcreteType()));
            return false;
        }
        W.U8(1);
        W.U64(Id);
        return true;
    };
    for (PxU32 At : Order) {
        PxBase& Object = *Collection.Objects[At];
        // The identifier is written even when it is invalid, and Read() then keeps the object
        // without one.
        W.U64(Collection.Ids[At]);
        if (!WriteObject(W, Object, WriteRef)) return false;
        // Since C++17 the right side of an assignment is evaluated first, so the first object
        // written gets 0, the next 1, and so on. These numbers match the positions in Created on
        // the reading side.
        Written[&Object] = PxU32(Written.size());
    }
    if (!WriteBlock(EKind::Collection, W, Stream)) {
        FW_PX_ERROR(eINVALID_OPERATION, "serializeCollectionToBinary: the stream did not take the data");
        return false;
    }
    return true;
}

namespace {
// Builds the objects of one payload; on any fault reports it, releases what it built and
// returns false.
class FCollectionReader {
public:
    // R is held by reference, so the FReader must outlive this object.
    FCollectionReader(PxPhysics& InPhysics, const PxCollection* InExternal, FReader& InR) : Physics(InPhysics), External(InExternal), R(InR) {}

    PxCollection* Read() {
        // Each record needs at least ten bytes, so a count that cannot fit in the remaining
        // payload reads as zero and sets R.bFailed.
        const PxU32 Count = R.Count(10);
        for (PxU32 At = 0; At < Count && !bFailed; ++At) {
            const PxSerialObjectId Id = R.U64();
            PxBase* Made = ReadObject();
            if (!Made) break;
            Created.push_back(Made);
            // The duplicate object is already in Created, so it is released along with the rest.
            // The loop stops on its next check of bFailed.
            if (Id != PX_SERIAL_OBJECT_ID_INVALID && Ids.count(Id)) Fail("two objects have the same identifier");
            Ids[Id] = Made;
            CreatedIds.push_back(Id);
        }
        // Trailing bytes after the last object count as damage, just like a read past the end.
        if (!bFailed && (R.bFailed || R.At != R.Size)) Fail("a count or value does not fit its payload");
        if (bFailed) {
            ReleaseCreated();
            return nullptr;
        }
        PxCollection* Collection = PxCreateCollection();
        // Only after every object is built are they placed in the collection, each with its stored
        // identifier.
        for (size_t At = 0; At < Created.size(); ++At) Collection->add(*Created[At], CreatedIds[At]);
        return Collection;
    }

private:
    PxPhysics& Physics;
    const PxCollection* External;
    FReader& R;
    // Only the first fault is reported; later calls to Fail just return null.
    bool bFailed = false;
    // Objects are kept in build order, so a tag-0 reference value is an index into this vector.
    std::vector<PxBase*> Created;
    std::vector<PxSerialObjectId> CreatedIds;
    // Used only to detect duplicate identifiers among the objects read.
    std::unordered_map<PxSerialObjectId, PxBase*> Ids;

    PxBase* Fail(const char* What) {
        if (!bFailed) FW_PX_ERROR(eINVALID_PARAMETER, "createCollectionFromBinary: %s; nothing was created", What);
        bFailed = true;
        return nullptr;
    }

    template <class T> T* ReadRef() {
        const PxU8 Tag = R.U8();
        const PxU64 Value = R.U64();
        PxBase* Target = nullptr;
        // A tag-0 value must be below Created.size(), meaning it names an object already built.
        // Any tag other than 0 or 1 leaves Target null and fails.
        if (Tag == 0 && Value < Created.size()) Target = Created[Value];
        else if (Tag == 1 && External) Target = External->find(Value);
        else if (Tag == 1) return static_cast<T*>(Fail("the data refers to external objects but none were given"));
        // A target of the wrong type fails too, for example a tag-0 index that lands on a material
        // where a shape was expected.
        T* Typed = Target ? Target->is<T>() : nullptr;
        return Typed ? Typed : static_cast<T*>(Fail(Tag == 1 ? "an external reference is missing or of the wrong type"
                                                             : "a reference names no earlier object of its type"));
    }

    PxBase* ReadCooked(PxConcreteType::Enum Type) {
        const PxU32 Size = R.Count(1);
        if (R.bFailed) return Fail("a mesh's size does not fit its payload");
        // The input reads straight from the payload bytes, and Take then moves R past the block
        // whether or not the create call uses all of it.
        PxDefaultMemoryInputData In(R.Data + R.At, Size);
        R.Take(Size);
        PxBase* Made = Type == PxConcreteType::eCONVEX_MESH     ? static_cast<PxBase*>(Physics.createConvexMesh(In))
                       : Type == PxConcreteType::eTRIANGLE_MESH ? static_cast<PxBase*>(Physics.createTriangleMesh(In))
                                                                : static_cast<PxBase*>(Physics.createHeightField(In));
        // A mesh that was built without consuming its whole block is recorded in Created so that
        // ReleaseCreated frees it.
        if (Made && In.tell() != Size) {
            Created.push_back(Made);
            CreatedIds.push_back(PX_SERIAL_OBJECT_ID_INVALID);
            return Fail("a mesh is shorter than its stored size");
        }
        return Made ? Made : Fail("a mesh is damaged");
    }

    PxBase* ReadObject() {
        const auto Type = PxConcreteType::Enum(R.U8());
        switch (Type) {
        case PxConcreteType::eMATERIAL: {
            const PxReal Static = R.F32(), Dynamic = R.F32(), Restitution = R.F32();
            const PxU8 Friction = R.U8(), Bounce = R.U8();
            // All fields are read before any check. R.bFailed covers both a short payload and a
            // non-finite float.
            if (R.bFailed || Friction > PxCombineMode::eMAX || Bounce > PxCombineMode::eMAX) return Fail("a material is damaged");
            PxMaterial* Material = Physics.createMaterial(Static, Dynamic, Restitution);
            Material->setFrictionCombineMode(PxCombineMode::Enum(Friction));
            Material->setRestitutionCombineMode(PxCombineMode::Enum(Bounce));
            return Material;
        }
        case PxConcreteType::eCONVEX_MESH:
        case PxConcreteType::eTRIANGLE_MESH:
        case PxConcreteType::eHEIGHTFIELD: return ReadCooked(Type);
        case PxConcreteType::eSHAPE: return ReadShape();
        case PxConcreteType::eRIGID_STATIC:
        case PxConcreteType::eRIGID_DYNAMIC: return ReadActor(Type == PxConcreteType::eRIGID_DYNAMIC);
        default: return Fail("an object is of an unknown type");
        }
    }

    PxBase* ReadShape() {
        PxGeometry G;
        G.Type = PxGeometryType::Enum(R.U8());
        G.HalfExtents = R.Vec();
        G.Radius = R.F32();
        G.HalfHeight = R.F32();
        G.Scale.scale = R.Vec();
        G.Scale.rotation = ReadPose(R).q;
        G.HeightScale = R.F32();
        G.RowScale = R.F32();
        G.ColumnScale = R.F32();
        if (G.Type == PxGeometryType::eCONVEXMESH) G.ConvexMesh = ReadRef<PxConvexMesh>();
        if (G.Type == PxGeometryType::eTRIANGLEMESH) G.TriangleMesh = ReadRef<PxTriangleMesh>();
        if (G.Type == PxGeometryType::eHEIGHTFIELD) G.HeightField = ReadRef<PxHeightField>();
        const PxTransform LocalPose = ReadPose(R);
        const PxFilterData Simulation = ReadFilter(R), Query = ReadFilter(R);
        const PxU8 Flags = R.U8();
        const PxReal ContactOffset = R.F32();
        const bool bExclusive = R.U8() != 0;
        // Each material reference is nine bytes, a tag byte followed by a u64, which bounds the
        // count.
        std::vector<PxMaterial*> Materials(R.Count(9));
        for (PxMaterial*& Material : Materials) Material = ReadRef<PxMaterial>();
        // Any bad reference has already been reported by ReadRef.
        if (bFailed) return nullptr;
        // The shape needs at least one material, and the upper limit keeps the count within the
        // PxU16 that createShape takes.
        if (R.bFailed || !G.isValid() || !LocalPose.isValid() || Materials.empty() || Materials.size() > 0xFFFF)
            return Fail("a shape is damaged");
        PxShape* Shape = Physics.createShape(G, Materials.data(), PxU16(Materials.size()), bExclusive, Flags);
        if (!Shape) return Fail("a shape cannot be made from its stored settings");
        Shape->setLocalPose(LocalPose);
        Shape->setSimulationFilterData(Simulation);
        Shape->setQueryFilterData(Query);
        Shape->setContactOffset(ContactOffset);
        return Shape;
    }

    PxBase* ReadActor(bool bDynamic) {
        const PxTransform Pose = ReadPose(R);
        if (R.bFailed || !Pose.isValid()) return Fail("an actor's pose is damaged");
        PxRigidActor* Actor = nullptr;
        if (bDynamic) {
            // The actor is recorded in Created before its remaining fields are read, so every
            // failure after this point still releases it.
            PxRigidDynamic* Dynamic = Physics.createRigidDynamic(Pose);
            Actor = Dynamic;
            Created.push_back(Actor);  // released with the rest should a later field be damaged
            CreatedIds.push_back(PX_SERIAL_OBJECT_ID_INVALID);
            const PxU8 BodyFlags = R.U8();
            Dynamic->setGravityDisabled(R.U8() != 0);
            const PxReal Mass = R.F32();
            const PxVec3 Inertia = R.Vec();
            const PxTransform MassFrame = ReadPose(R);
            const PxReal Linear = R.F32(), Angular = R.F32(), MaxSpin = R.F32(), MaxDepenetration = R.F32(), Sleep = R.F32();
            const PxU32 Position = R.U32(), Velocity = R.U32();
            // Fields are only applied once all of them have been read and checked.
            if (R.bFailed || !MassFrame.isValid()) return Fail("a dynamic actor's settings are damaged");
            // Only these three flags are restored from the stored byte; any other bits in it are
            // ignored.
            for (PxU8 Flag : {PxU8(PxRigidBodyFlag::eKINEMATIC), PxU8(PxRigidBodyFlag::eUSE_KINEMATIC_TARGET_FOR_SCENE_QUERIES),
                              PxU8(PxRigidBodyFlag::eENABLE_CCD)})
                if (BodyFlags & Flag) Dynamic->setRigidBodyFlag(PxRigidBodyFlag::Enum(Flag), true);
            Dynamic->setMass(Mass);
            Dynamic->setMassSpaceInertiaTensor(Inertia);
            Dynamic->setCMassLocalPose(MassFrame);
            Dynamic->setLinearDamping(Linear);
            Dynamic->setAngularDamping(Angular);
            Dynamic->setMaxAngularVelocity(MaxSpin);
            Dynamic->setMaxDepenetrationVelocity(MaxDepenetration);
            Dynamic->setSleepThreshold(Sleep);
            // The stored counts are clamped before use: position iterations to 1..255 and velocity
            // iterations to 0..255. For example, a stored position count of 0 becomes 1, and a
            // velocity count of 300 becomes 255.
            Dynamic->setSolverIterationCounts(std::clamp<PxU32>(Position, 1, 255), std::min<PxU32>(Velocity, 255));
        } else {
            Actor = Physics.createRigidStatic(Pose);
            Created.push_back(Actor);
            CreatedIds.push_back(PX_SERIAL_OBJECT_ID_INVALID);
        }
        // Each shape reference is nine bytes.
        const PxU32 ShapeCount = R.Count(9);
        for (PxU32 At = 0; At < ShapeCount && !bFailed; ++At) {
            PxShape* Shape = ReadRef<PxShape>();
            // A null shape means ReadRef has already failed, and the loop then stops.
            if (Shape && !Actor->attachShape(*Shape)) Fail("a shape cannot be attached to its actor");
        }
        // On failure the actor stays in Created, so ReleaseCreated frees it.
        if (bFailed || R.bFailed) return Fail("an actor's shape list is damaged");
        // Entered once more by Read(); it is kept once.
        Created.pop_back();
        CreatedIds.pop_back();
        return Actor;
    }

    // Shapes first (an attached shape survives its release until its actor goes), then the
    // actors, then what the shapes used.
    void ReleaseCreated() {
        // Objects of each kind are released in Created order.
        for (PxBase* Object : Created)
            if (PxShape* Shape = Object->is<PxShape>()) Shape->release();
        for (PxBase* Object : Created)
            if (PxRigidActor* Actor = Object->is<PxRigidActor>()) Actor->release();
        for (PxBase* Object : Created) {
            if (PxMaterial* Material = Object->is<PxMaterial>()) Material->release();
            if (PxConvexMesh* Mesh = Object->is<PxConvexMesh>()) Mesh->release();
            if (PxTriangleMesh* Mesh = Object->is<PxTriangleMesh>()) Mesh->release();
            if (PxHeightField* Field = Object->is<PxHeightField>()) Field->release();
        }
        Created.clear();
    }
};
} // namespace

PxCollection* PxSerialization::createCollectionFromBinary(void* Block, PxSerializationRegistry& Registry, const PxCollection* ExternalRefs,
                                                          PxU32 BlockSize) {
    // A null block is refused before any of its bytes are read.
    if (!Block) {
        FW_PX_ERROR(eINVALID_PARAMETER, "createCollectionFromBinary: no data");
        return nullptr;
    }
    const auto* Bytes = static_cast<const PxU8*>(Block);
    if (BlockSize == 0) {
        // Without a size the header's own payload size bounds the reading (ReadBlock checks
        // the magic before trusting it).
        FReader Header{Bytes, 16};
        // Skips the magic, version and kind fields to reach the payload size. For example, a
        // stored size of 100 gives a BlockSize of 116, and any stored size is capped at 2^30.
        Header.Take(8);
        BlockSize = 16 + std::min<PxU32>(Header.U32(), 1u << 30);
    }
    PxDefaultMemoryInputData In(Bytes, BlockSize);
    std::vector<PxU8> Payload;
    // ReadBlock removes the header, so the reader below works only on the payload bytes.
    if (!ReadBlock(In, EKind::Collection, Payload)) return nullptr;
    FReader R{Payload.data(), PxU32(Payload.size())};
    // Registry.Physics was set by createSerializationRegistry, and every object is created through
    // it.
    return FCollectionReader(*Registry.Physics, ExternalRefs, R).Read();
}

} // namespace physx
