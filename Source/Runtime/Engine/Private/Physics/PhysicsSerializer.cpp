/*
 * Stores and restores a binary snapshot of rigid actors so they can be created from bytes instead
 * of body by body. SerializeActors collects the bodies' actors into a collection and writes a
 * 128-byte header followed by the engine's binary form. SerializeToArchive keeps the snapshot
 * under the SnapshotFormat key. When the command-line switch is present, LoadActorsFromBinary
 * reads the snapshot back into ActorsById, which FindActorById answers from. Meshes and materials
 * are not in the snapshot: both sides rebuild them as a shared collection from the same body
 * setups and materials, and the stored first shared id lines up their ids.
 */
#include "Physics/PhysicsSerializer.h"

#include "Logging/LogMacros.h"
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"
#include "Physics/BodyInstance.h"
#include "Physics/BodySetup.h"
#include "Physics/PhysicalMaterial.h"
#include "Physics/PhysicsEngine.h"
#include "PxSerialization.h"
#include "Serialization/Archive.h"
#include "UObject/NativeClass.h"

#include <cstring>

DEFINE_LOG_CATEGORY_STATIC(LogPhysicsSerializer, Log, All);

IMPLEMENT_OBJECT_CLASS(UPhysicsSerializer, u"/Script/Engine", CLF_None) {}

namespace {

const FName SnapshotFormat(u"PhysXPC");
constexpr int32 SnapshotHeaderSize = 128;  // marker, first shared identifier, zero padding
constexpr int32 VersionPhysicsSerializer = 450;

// The shared objects of a snapshot, identified from FirstId upwards in the fixed order.
physx::PxCollection* MakeSharedCollection(const TArray<UBodySetup*>& BodySetups, const TArray<UPhysicalMaterial*>& PhysicalMaterials,
                                          physx::PxSerialObjectId FirstId) {
    physx::PxCollection* Shared = physx::PxCreateCollection();
    for (UPhysicalMaterial* Material : PhysicalMaterials)
        if (Material != nullptr)
            if (physx::PxMaterial* EngineMaterial = Material->GetEngineMaterial()) Shared->add(*EngineMaterial);
    const auto AddMesh = [&](physx::PxBase* Mesh) {
        if (Mesh != nullptr) Shared->add(*Mesh);
    };
    for (UBodySetup* Setup : BodySetups) {
        if (Setup == nullptr) continue;
        AddMesh(Setup->TriangleMesh);
        AddMesh(Setup->MirroredTriangleMesh);
        for (const FKConvexElem& Convex : Setup->AggGeom.ConvexElems) {
            AddMesh(Convex.ConvexMesh);
            AddMesh(Convex.MirroredConvexMesh);
        }
    }
    // Ids run upward from FirstId, so saving and loading must pass the same body setups and
    // materials in the same order, or actors will resolve to the wrong meshes.
    physx::PxSerialization::createSerialObjectIds(*Shared, FirstId);
    return Shared;
}

uint64 SwapBytes64(uint64 Value) {
    uint64 Result = 0;
    // Reverses the byte order: 0x0102030405060708 becomes 0x0807060504030201.
    for (int32 Byte = 0; Byte < 8; ++Byte) Result = (Result << 8) | ((Value >> (8 * Byte)) & 0xFF);
    return Result;
}

} // namespace

UPhysicsSerializer::UPhysicsSerializer(const FObjectInitializer& Initializer) : UObject(Initializer) {}

void UPhysicsSerializer::SerializeToArchive(FArchive& Ar) {
    UObject::SerializeToArchive(Ar);
    // Older packages have no snapshot field at all.
    if (Ar.GetPackageFileVersion() < VersionPhysicsSerializer) return;
    // Only saving computes it. Loading overwrites it from the stream, and a false value ends the
    // load there.
    bool bCooked = Ar.IsSaving() && SnapshotData.Contains(SnapshotFormat);
    Ar << bCooked;
    if (!bCooked) return;
    if (Ar.IsSaving()) {
        FName Format = SnapshotFormat;
        int32 Count = 1;
        // Only the SnapshotFormat entry is written, so Count is 1 on save.
        Ar << Count << Format << *SnapshotData.Find(SnapshotFormat);
        return;
    }
    int32 Count = 0;
    Ar << Count;
    for (int32 Entry = 0; Entry < Count && !Ar.IsError(); ++Entry) {
        FName Format;
        Ar << Format;
        // Entries land in the map by format, and a repeated format keeps its last bytes.
        Ar << SnapshotData.FindOrAdd(Format);
    }
}

void UPhysicsSerializer::LoadActorsFromBinary(const TArray<UBodySetup*>& BodySetups, const TArray<UPhysicalMaterial*>& PhysicalMaterials) {
    // Without the switch ActorsById stays empty and bodies are created one by one.
    if (!FCommandLine::IsInitialized() || !FParseHelpers::HasParam(FCommandLine::Get(), u"PhysxSerialization")) return;
    const TArray<uint8>* Block = SnapshotData.Find(SnapshotFormat);
    if (Block == nullptr || GPhysXSDK == nullptr) return;
    const auto ReportDamaged = [&](const TCHAR* What) {
        FW_LOG(LogPhysicsSerializer, Warning, u"Damaged physics snapshot in package %s, object %s (%s): its bodies are created one by one",
               *GetOutermostObject()->GetPathString(), *GetPathString(), What);
    };
    // A block holding only the header, or less, has no collection to read.
    if (Block->Num() <= SnapshotHeaderSize) {
        ReportDamaged(u"shorter than its header");
        return;
    }
    uint64 FirstSharedId = 0;
    // Bytes 1 to 8 hold the id as SerializeActors wrote it.
    std::memcpy(&FirstSharedId, Block->GetData() + 1, sizeof(FirstSharedId));
    // A marker of 0, rather than the 1 SerializeActors writes, makes the id be read with its bytes
    // reversed.
    if ((*Block)[0] == 0) FirstSharedId = SwapBytes64(FirstSharedId);

    physx::PxSerializationRegistry* Registry = physx::PxSerialization::createSerializationRegistry(*GPhysXSDK);
    physx::PxCollection* Shared = MakeSharedCollection(BodySetups, PhysicalMaterials, FirstSharedId);
    // The collection reader works on its own copy of the bytes: the block stays as loaded.
    TArray<uint8> Bytes;
    Bytes.Append(Block->GetData() + SnapshotHeaderSize, Block->Num() - SnapshotHeaderSize);
    // Shared is passed as the external references, so the actors link to meshes and materials that
    // already exist.
    physx::PxCollection* Actors = physx::PxSerialization::createCollectionFromBinary(Bytes.GetData(), *Registry, Shared, uint32(Bytes.Num()));
    if (Actors == nullptr) {
        ReportDamaged(u"the physics engine refused its collection");
    } else {
        for (physx::PxU32 Index = 0; Index < Actors->getNbObjects(); ++Index) {
            physx::PxBase& Object = Actors->getObject(Index);
            if (physx::PxRigidActor* Actor = Object.is<physx::PxRigidActor>()) {
                const uint64 Id = Actors->getId(Object);
                // A repeated id keeps the later actor.
                if (physx::PxRigidActor** Existing = ActorsById.Find(Id)) *Existing = Actor;
                else ActorsById.Add(Id, Actor);
            } else if (physx::PxShape* Shape = Object.is<physx::PxShape>()) {
                Shape->release();  // the actors hold their shapes
            }
        }
        // Releasing the collections and the registry leaves the actors themselves alive in
        // ActorsById.
        Actors->release();
    }
    Shared->release();
    Registry->release();
}

physx::PxRigidActor* UPhysicsSerializer::FindActorById(uint64 Id) const {
    physx::PxRigidActor* const* Found = ActorsById.Find(Id);
    return Found != nullptr ? *Found : nullptr;
}

bool UPhysicsSerializer::SerializeActors(const TArray<FBodyInstance*>& Bodies, const TArray<UBodySetup*>& BodySetups,
                                         const TArray<UPhysicalMaterial*>& PhysicalMaterials, TArray<uint8>& Out) {
    Out.Empty();
    if (GPhysXSDK == nullptr) return false;
    physx::PxSerializationRegistry* Registry = physx::PxSerialization::createSerializationRegistry(*GPhysXSDK);
    physx::PxCollection* Actors = physx::PxCreateCollection();
    physx::PxRigidActor* LastActor = nullptr;
    for (FBodyInstance* Body : Bodies) {
        if (Body == nullptr) continue;
        // Each actor is added under the id stored on its body; createSerialObjectIds below gives
        // ids, counting from 1, to those without one.
        if (Body->SyncActor != nullptr) Actors->add(*(LastActor = Body->SyncActor), Body->RigidActorSyncId);
        if (Body->AsyncActor != nullptr) Actors->add(*(LastActor = Body->AsyncActor), Body->RigidActorAsyncId);
    }
    physx::PxSerialization::createSerialObjectIds(*Actors, 1);
    // Shared ids start one past the id of the last actor added: actors 1, 2 and 3 give 4, and no
    // actors gives 1.
    const uint64 FirstSharedId = LastActor != nullptr ? Actors->getId(*LastActor) + 1 : 1;
    physx::PxCollection* Shared = MakeSharedCollection(BodySetups, PhysicalMaterials, FirstSharedId);
    for (FBodyInstance* Body : Bodies) {
        if (Body == nullptr) continue;
        // Ids are written back to the bodies so that after loading each body can find its actor
        // with FindActorById.
        if (Body->SyncActor != nullptr) Body->RigidActorSyncId = Actors->getId(*Body->SyncActor);
        if (Body->AsyncActor != nullptr) Body->RigidActorAsyncId = Actors->getId(*Body->AsyncActor);
    }
    Out.AddZeroed(SnapshotHeaderSize);
    Out[0] = 1;
    // Writes marker 1 and the id in this machine's byte order; the rest of the header stays zero.
    std::memcpy(Out.GetData() + 1, &FirstSharedId, sizeof(FirstSharedId));
    // Adds to the actors' collection the objects they reference that Shared does not hold, such as
    // their shapes; joints are not followed.
    physx::PxSerialization::complete(*Actors, *Registry, Shared, false);
    physx::PxDefaultMemoryOutputStream Stream;
    const bool bWritten = physx::PxSerialization::serializeCollectionToBinary(Stream, *Actors, *Registry, Shared);
    if (bWritten) Out.Append(Stream.getData(), int32(Stream.getSize()));
    else Out.Empty();
    Actors->release();
    Shared->release();
    Registry->release();
    return bWritten;
}
