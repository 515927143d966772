/*
 * Turns a body setup's convex elements, and the triangle data of the setup's outer object, into
 * cooked physics-engine meshes. It stores them as one byte block per format and reads that block
 * back into mesh objects. Build writes an 11-byte header (a byte-order flag, the convex and
 * mirrored convex counts, and two triangle-mesh flags). After it comes one result byte plus cooked
 * bytes per convex element, then the cooked triangle meshes. FCookedDataReader::Read walks the
 * same layout and releases everything it made if the data does not fit. FindOrBuildCookedData
 * finds or builds the block, LoadPhysicsMeshes gives the read meshes to the setup, and
 * SerializeToArchive saves or loads the block.
 */
#include "Physics/PhysXCookedData.h"

#include "Logging/LogMacros.h"
#include "Misc/AssertionMacros.h"
#include "Physics/BodySetup.h"
#include "Physics/PhysicsEngine.h"
#include "PxCooking.h"
#include "PxPhysics.h"
#include "Serialization/Archive.h"
#include "UObject/Class.h"
#include "UObject/Package.h"

#include <cstring>

DEFINE_LOG_CATEGORY_STATIC(LogPhysicsCooking, Log, All);

namespace {

const FName PhysXFormatName(u"PhysXPC");

// Cooks in process through the physics engine's cooking library.
class FPhysXFormat final : public IPhysXFormat {
public:
    // Fails when there is no cooking library or no points; otherwise asks the cooker to compute
    // the hull of the points and appends the cooked bytes to Out without clearing it.
    bool CookConvex(FName, const TArray<FVector>& Points, TArray<uint8>& Out) const override {
        if (GPhysXCooking == nullptr || Points.Num() == 0) return false;
        TArray<physx::PxVec3> EnginePoints;
        for (const FVector& Point : Points) EnginePoints.Add(physx::PxVec3(Point.X, Point.Y, Point.Z));
        physx::PxConvexMeshDesc Desc;
        Desc.points.data = EnginePoints.GetData();
        Desc.points.count = physx::PxU32(EnginePoints.Num());
        Desc.points.stride = sizeof(physx::PxVec3);
        Desc.flags = physx::PxConvexFlag::eCOMPUTE_CONVEX;
        return Append(Out, [&](physx::PxOutputStream& Stream) { return GPhysXCooking->cookConvexMesh(Desc, Stream); });
    }
    bool CookTriMesh(FName, const TArray<FVector>& Vertices, const TArray<int32>& Indices, const TArray<uint16>& MaterialIndices,
                     bool bFlipNormals, TArray<uint8>& Out, bool bDeformableMesh) const override {
        if (GPhysXCooking == nullptr) return false;
        TArray<physx::PxVec3> EnginePoints;
        for (const FVector& Point : Vertices) EnginePoints.Add(physx::PxVec3(Point.X, Point.Y, Point.Z));
        physx::PxTriangleMeshDesc Desc;
        Desc.points = {EnginePoints.GetData(), sizeof(physx::PxVec3), physx::PxU32(EnginePoints.Num())};
        // Indices are read as whole triangles of three int32, so one or two trailing indices are
        // ignored.
        Desc.triangles = {Indices.GetData(), 3 * sizeof(int32), physx::PxU32(Indices.Num() / 3)};
        if (MaterialIndices.Num() > 0) Desc.materialIndices = {MaterialIndices.GetData(), sizeof(uint16), physx::PxU32(MaterialIndices.Num())};
        Desc.flags = bFlipNormals ? physx::PxMeshFlag::eFLIPNORMALS : 0;
        // The deformable hint is for this call only.
        const physx::PxCookingParams Saved = GPhysXCooking->getParams();
        if (bDeformableMesh) {
            physx::PxCookingParams Params = Saved;
            Params.meshCookingHint = 8;
            GPhysXCooking->setParams(Params);
        }
        const bool bCooked = Append(Out, [&](physx::PxOutputStream& Stream) { return GPhysXCooking->cookTriangleMesh(Desc, Stream); });
        // Restored whether or not the cook succeeded.
        GPhysXCooking->setParams(Saved);
        return bCooked;
    }
    void GetSupportedFormats(TArray<FName>& Out) const override { Out.Add(PhysXFormatName); }
    uint16 GetVersion(FName) const override { return 0; }

private:
    // Cooks into a separate memory stream first, so a failed or empty cook leaves Out unchanged.
    // Only then are the bytes appended after what Out already holds.
    template <typename TCook> static bool Append(TArray<uint8>& Out, TCook&& Cook) {
        physx::PxDefaultMemoryOutputStream Stream;
        if (!Cook(Stream) || Stream.getSize() == 0) return false;
        const int32 Start = Out.AddUninitialized(int32(Stream.getSize()));
        std::memcpy(Out.GetData() + Start, Stream.getData(), Stream.getSize());
        return true;
    }
};

// The source of triangle data is the setup's outer object when that object implements the
// interface, otherwise null.
const ICollisionDataProvider* CollisionDataProviderOf(const UBodySetup* Setup) {
    return Setup != nullptr ? dynamic_cast<const ICollisionDataProvider*>(Setup->GetOuter()) : nullptr;
}

// Writes the value lowest byte first over bytes already allocated: 258 becomes 02 01 00 00.
void WriteInt32(TArray<uint8>& Out, int32 Offset, int32 Value) {
    const uint32 Bits = uint32(Value);
    for (int32 Byte = 0; Byte < 4; ++Byte) Out[Offset + Byte] = uint8(Bits >> (8 * Byte));
}

} // namespace

// One shared format object; callers get null while no cooking library exists.
const IPhysXFormat* GetPhysXFormat() {
    static const FPhysXFormat Format;
    return GPhysXCooking != nullptr ? &Format : nullptr;
}

// Without a setup, both mirror flags default to true.
FDerivedDataPhysXCooker::FDerivedDataPhysXCooker(FName InFormat, UBodySetup* InBodySetup)
    : BodySetup(InBodySetup), Provider(CollisionDataProviderOf(InBodySetup)), FormatName(InFormat),
      bGenerateNonMirroredMeshes(InBodySetup == nullptr || InBodySetup->bGenerateNonMirroredCollision),
      bGenerateMirroredMeshes(InBodySetup == nullptr || InBodySetup->bGenerateMirroredCollision), Format(GetPhysXFormat()) {
    if (BodySetup != nullptr) DataGuid = BodySetup->SetupGuid;
    if (Provider != nullptr) MeshId = Provider->GetMeshId();
}

// The key holds the format, setup GUID, mesh id, both mirror flags, a fixed number and the format
// version (0xFFFF when there is no format), so a change to any of them gives a new key.
FString FDerivedDataPhysXCooker::GetPluginSpecificCacheKeySuffix() const {
    return FString::Printf(u"%s_%s_%s_%d_%d_%hu_%hu", *FormatName.ToString(), *DataGuid.ToString(), *MeshId,
                           int32(bGenerateNonMirroredMeshes), int32(bGenerateMirroredMeshes), uint16(13107),
                           uint16(Format != nullptr ? Format->GetVersion(FormatName) : 0xFFFF));
}

bool FDerivedDataPhysXCooker::Build(TArray<uint8>& OutData) {
    // Reserves the header first and fills it in at the end, once the counts are known. Byte 0 set
    // to 1 tells the reader that the integers are stored lowest byte first.
    const int32 Start = OutData.AddZeroed(11);
    OutData[Start] = 1;
    int32 NumConvex = 0, NumMirroredConvex = 0;
    uint8 bTriMesh = 0, bMirroredTriMesh = 0;
    // Convex meshes are skipped when the setup uses complex geometry as simple. All non-mirrored
    // entries come before the mirrored ones, the order the reader expects.
    if (BodySetup != nullptr && BodySetup->CollisionTraceFlag != CTF_UseComplexAsSimple && BodySetup->AggGeom.ConvexElems.Num() > 0) {
        if (bGenerateNonMirroredMeshes) NumConvex = BuildConvex(OutData, false);
        if (bGenerateMirroredMeshes) NumMirroredConvex = BuildConvex(OutData, true);
    }
    const bool bUseAllTriangles = BodySetup != nullptr && BodySetup->bMeshCollideAll;
    // Triangle meshes are skipped when simple geometry is used as complex; with no setup they are
    // still cooked if the provider has data. The mirrored one also needs the provider to want it.
    if ((BodySetup == nullptr || BodySetup->CollisionTraceFlag != CTF_UseSimpleAsComplex) && Provider != nullptr &&
        Provider->ContainsPhysicsTriMeshData(bUseAllTriangles)) {
        if (bGenerateNonMirroredMeshes) bTriMesh = BuildTriMesh(OutData, false, bUseAllTriangles);
        if (bGenerateMirroredMeshes && Provider->WantsNegXTriMesh()) bMirroredTriMesh = BuildTriMesh(OutData, true, bUseAllTriangles);
    }
    // The counts are element counts, not successful cooks: a failed entry still takes its zero
    // result byte.
    WriteInt32(OutData, Start + 1, NumConvex);
    WriteInt32(OutData, Start + 5, NumMirroredConvex);
    OutData[Start + 9] = bTriMesh;
    OutData[Start + 10] = bMirroredTriMesh;
    return true;
}

int32 FDerivedDataPhysXCooker::BuildConvex(TArray<uint8>& OutData, bool bMirrored) {
    const TArray<FKConvexElem>& Elements = BodySetup->AggGeom.ConvexElems;
    for (const FKConvexElem& Element : Elements) {
        // A copy, so mirroring (negating X) never touches the element's own vertices.
        TArray<FVector> Points = Element.VertexData;
        if (bMirrored)
            for (FVector& Point : Points) Point.X = -Point.X;
        // The result byte goes in before the cooked bytes that the format appends, and is set to 1
        // only if they were written.
        const int32 ResultByte = OutData.Add(0);
        OutData[ResultByte] = Format != nullptr && Format->CookConvex(FormatName, Points, OutData) ? 1 : 0;
    }
    return Elements.Num();
}

bool FDerivedDataPhysXCooker::BuildTriMesh(TArray<uint8>& OutData, bool bMirrored, bool bUseAllTriangles) {
    ICollisionDataProvider::FTriMeshData Data;
    Provider->GetPhysicsTriMeshData(Data, bUseAllTriangles);
    const int32 NumTriangles = Data.Indices.Num() / 3;
    // With no triangles, no vertices, more material indices than triangles, or no format, nothing
    // is written and the header flag stays 0.
    if (NumTriangles == 0 || Data.Vertices.Num() == 0 || Data.MaterialIndices.Num() > NumTriangles || Format == nullptr) return false;
    if (bMirrored)
        for (FVector& Vertex : Data.Vertices) Vertex.X = -Vertex.X;
    // Skeletal meshes are the deforming ones; they do not exist yet, so no outer deforms.
    const bool bDeformableMesh = false;
    // Negating X reverses the winding of each triangle, so mirroring toggles the flip flag: an
    // unflipped mesh is cooked flipped when mirrored.
    return Format->CookTriMesh(FormatName, Data.Vertices, Data.Indices, Data.MaterialIndices, Data.bFlipNormals != bMirrored, OutData,
                               bDeformableMesh);
}

// On success the reader's lists own the created meshes; on failure those meshes are released and
// the lists left empty.
bool FCookedDataReader::Read(const TArray<uint8>& Blob) {
    physx::PxDefaultMemoryInputData Stream(Blob.GetData(), physx::PxU32(Blob.Num()));
    uint8 Header[11];
    bool bDamaged = Stream.read(Header, sizeof(Header)) != sizeof(Header);
    auto ReadInt32 = [&](int32 Offset) {
        uint32 Value = 0;
        for (int32 Byte = 0; Byte < 4; ++Byte) {
            // Byte 0 picks the order: nonzero, as Build writes, means lowest byte first, and zero
            // means highest byte first.
            const int32 Shift = Header[0] != 0 ? 8 * Byte : 8 * (3 - Byte);
            Value |= uint32(Header[Offset + Byte]) << Shift;
        }
        return int32(Value);
    };
    const int32 NumConvex = bDamaged ? 0 : ReadInt32(1);
    const int32 NumMirroredConvex = bDamaged ? 0 : ReadInt32(5);
    // Every entry takes at least its result byte: larger counts cannot be real.
    bDamaged = bDamaged || NumConvex < 0 || NumMirroredConvex < 0 || int64(NumConvex) + NumMirroredConvex > Blob.Num() || Header[9] > 1 ||
               Header[10] > 1;
    auto ReadConvexList = [&](int32 Count, TArray<physx::PxConvexMesh*>& Out) {
        for (int32 Entry = 0; Entry < Count && !bDamaged; ++Entry) {
            uint8 bCooked = 0;
            if (Stream.read(&bCooked, 1) != 1 || bCooked > 1) {
                bDamaged = true;
                break;
            }
            physx::PxConvexMesh* Mesh = bCooked ? GPhysXSDK->createConvexMesh(Stream) : nullptr;
            bDamaged = bCooked && Mesh == nullptr;
            Out.Add(Mesh);
        }
    };
    // With no SDK nothing is created, yet Read still returns true with empty lists.
    if (!bDamaged && GPhysXSDK != nullptr) {
        ReadConvexList(NumConvex, ConvexMeshes);
        ReadConvexList(NumMirroredConvex, ConvexMeshesNegX);
        // Triangle meshes follow all convex entries, and each is read only when its header flag is
        // 1.
        if (!bDamaged && Header[9]) bDamaged = (TriMesh = GPhysXSDK->createTriangleMesh(Stream)) == nullptr;
        if (!bDamaged && Header[10]) bDamaged = (TriMeshNegX = GPhysXSDK->createTriangleMesh(Stream)) == nullptr;
    }
    if (!bDamaged) return true;
    // Nothing else has seen these meshes yet, so they can go at once.
    for (TArray<physx::PxConvexMesh*>* List : {&ConvexMeshes, &ConvexMeshesNegX}) {
        for (physx::PxConvexMesh* Mesh : *List)
            if (Mesh != nullptr) Mesh->release();
        List->Empty();
    }
    for (physx::PxTriangleMesh** Mesh : {&TriMesh, &TriMeshNegX}) {
        if (*Mesh != nullptr) (*Mesh)->release();
        *Mesh = nullptr;
    }
    return false;
}

const TArray<uint8>* UBodySetup::FindOrBuildCookedData(FName Format) {
    if (IsTemplateOrInTemplate()) return nullptr;
    const ICollisionDataProvider* Provider = CollisionDataProviderOf(this);
    const bool bHasConvex = AggGeom.ConvexElems.Num() > 0;
    // Returns null for a setup with neither convex elements nor a provider, or one not marked as
    // holding cooked data.
    if ((!bHasConvex && Provider == nullptr) || !bHasCookedData) return nullptr;
    TMap<FName, TArray<uint8>>& Container = CookedDataOverride != nullptr ? *CookedDataOverride : CookedData;
    const bool bContained = Container.Contains(Format);
    // FindOrAdd leaves an entry even when nothing is built below, so later calls find an empty
    // block and return null without building again.
    TArray<uint8>& Block = Container.FindOrAdd(Format);
    if (!bContained) {
        if (!bHasConvex && !Provider->ContainsPhysicsTriMeshData(bMeshCollideAll)) return nullptr;
        FDerivedDataPhysXCooker Cooker(Format, this);
        // The built bytes replace the block only when the cooker can build; otherwise the block
        // stays empty and null is returned.
        if (Cooker.CanBuild()) {
            TArray<uint8> Built;
            Cooker.Build(Built);
            Block = Built;
        }
    }
    return Block.Num() > 0 ? &Block : nullptr;
}

void UBodySetup::LoadPhysicsMeshes() {
    // Returns at once while bPhysicsMeshesCreated is set.
    if (bPhysicsMeshesCreated) return;
    const TArray<uint8>* Cooked = FindOrBuildCookedData(PhysXFormatName);
    if (Cooked == nullptr) {
        ReleasePhysicsMeshes();
    } else {
        FCookedDataReader Reader;
        const bool bRead = Reader.Read(*Cooked);
        // The old meshes are released only after the new block has been read, and before the new
        // ones are assigned.
        ReleasePhysicsMeshes();
        if (!bRead) {
            FString Package;
            AppendPathName(GetOutermostObject(), nullptr, Package);
            FW_LOG(LogPhysicsCooking, Error, u"Damaged cooked collision data in package %s, object %s: its collision meshes are skipped",
                   *Package, *GetClassAndPathName());
        }
        if (CollisionTraceFlag != CTF_UseComplexAsSimple) {
            // If a wanted list came back empty, every convex element is dropped rather than kept
            // without a mesh.
            if ((bGenerateNonMirroredCollision && Reader.ConvexMeshes.Num() == 0) ||
                (bGenerateMirroredCollision && Reader.ConvexMeshesNegX.Num() == 0))
                AggGeom.ConvexElems.Empty();
            for (int32 Index = 0; Index < AggGeom.ConvexElems.Num(); ++Index) {
                // Entries past a shorter list leave their element without a mesh.
                if (bGenerateNonMirroredCollision && Index < Reader.ConvexMeshes.Num())
                    AggGeom.ConvexElems[Index].ConvexMesh = Reader.ConvexMeshes[Index];
                if (bGenerateMirroredCollision && Index < Reader.ConvexMeshesNegX.Num())
                    AggGeom.ConvexElems[Index].MirroredConvexMesh = Reader.ConvexMeshesNegX[Index];
            }
        }
        if (bGenerateNonMirroredCollision) TriangleMesh = Reader.TriMesh;
        if (bGenerateMirroredCollision) MirroredTriangleMesh = Reader.TriMeshNegX;
        // Must follow the assignments, because it releases only the meshes none of them took.
        ReleaseUnclaimedMeshes(Reader);
    }
    // Unless the cooked bytes are shared, they are freed once the meshes exist.
    if (!bSharedCookedData) CookedData.Empty();
    bPhysicsMeshesCreated = true;
}

void UBodySetup::ReleaseUnclaimedMeshes(const FCookedDataReader& Reader) {
    // Meshes the reader made that no element or pointer took would otherwise never be released.
    auto Claimed = [&](const void* Mesh) {
        // Compares addresses only, against both triangle pointers and both meshes of every convex
        // element.
        if (Mesh == TriangleMesh || Mesh == MirroredTriangleMesh) return true;
        for (const FKConvexElem& Convex : AggGeom.ConvexElems)
            if (Mesh == Convex.ConvexMesh || Mesh == Convex.MirroredConvexMesh) return true;
        return false;
    };
    for (const TArray<physx::PxConvexMesh*>* List : {&Reader.ConvexMeshes, &Reader.ConvexMeshesNegX})
        for (physx::PxConvexMesh* Mesh : *List)
            if (Mesh != nullptr && !Claimed(Mesh)) Mesh->release();
    for (physx::PxTriangleMesh* Mesh : {Reader.TriMesh, Reader.TriMeshNegX})
        if (Mesh != nullptr && !Claimed(Mesh)) Mesh->release();
}

void UBodySetup::SerializeToArchive(FArchive& Ar) {
    Super::SerializeToArchive(Ar);
    Ar << SetupGuid;
    // A setup loaded without a valid GUID gets a new one, and its package is marked dirty so that
    // the new GUID gets saved.
    if (Ar.IsLoading() && !SetupGuid.IsValid()) {
        if (UPackage* Package = dynamic_cast<UPackage*>(GetOutermostObject())) Package->SetDirtyFlag(true);
        SetupGuid = FGuid::NewGuid();
    }
    // This system saves only cooked content, so every saved setup carries its cooked data.
    uint32 bCooked = Ar.IsSaving() ? 1 : 0;
    Ar << bCooked;
    if (bCooked && Ar.IsSaving()) {
        // Set true first because FindOrBuildCookedData returns null while it is false; the stored
        // value is whether a block came back.
        bHasCookedData = true;
        bHasCookedData = FindOrBuildCookedData(PhysXFormatName) != nullptr;
        uint32 bHasCookedDataWord = bHasCookedData;
        Ar << bHasCookedDataWord;
        SerializeCookedData(Ar);
    } else if (bCooked) {
        // Packages from version 287 on carry the flag word; older ones keep the current
        // bHasCookedData.
        if (GetPackageFileVersion() >= 287) {
            uint32 bHasCookedDataWord = 0;
            Ar << bHasCookedDataWord;
            bHasCookedData = bHasCookedDataWord != 0;
        }
        SerializeCookedData(Ar);
    } else if (Ar.IsLoading()) {
        FW_LOG(LogPhysicsCooking, Fatal, u"This platform requires cooked packages, and physX data was not cooked into %s.",
               *GetClassAndPathName());
    }
    // Packages at version 270 or older also have their elements converted from matrices.
    if (Ar.IsLoading() && GetPackageFileVersion() <= 270) UpgradeElementsFromMatrices();
}

void UBodySetup::SerializeCookedData(FArchive& Ar) {
    if (Ar.IsSaving()) {
        // Only the one format this platform uses, and only when it holds bytes.
        const TArray<uint8>* Block = (CookedDataOverride != nullptr ? *CookedDataOverride : CookedData).Find(PhysXFormatName);
        // Count 0 is written when the block is missing or empty, and nothing follows it.
        int32 Count = Block != nullptr && Block->Num() > 0 ? 1 : 0;
        Ar << Count;
        if (Count == 0) return;
        FName Name = PhysXFormatName;
        TArray<uint8> Bytes = *Block;
        Ar << Name;
        Ar << Bytes;
        return;
    }
    int32 Count = 0;
    Ar << Count;
    // Each stored format fills its own entry in CookedData, never the override; reading stops
    // early on an archive error.
    for (int32 Entry = 0; Entry < Count && !Ar.IsError(); ++Entry) {
        FName Name;
        Ar << Name;
        Ar << CookedData.FindOrAdd(Name);
    }
}
