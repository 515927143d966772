// Cooked collision data of a body setup: one blob per physics format holding the cooked convex
// hulls (as they are and X-mirrored) and triangle meshes. The cooker writes it, the reader turns
// it back into physics-engine meshes. Game thread only; the cooker is not thread-safe.
//
// Blob layout (integers little-endian unless byte 0 is 0, then byte-swapped):
//   [0] u8 little-endian marker (writers write 1)   [1] i32 convex entries N
//   [5] i32 mirrored convex entries M               [9] u8 triangle mesh present
//   [10] u8 mirrored triangle mesh present          [11] N entries, M entries, meshes
// A convex entry is a u8 success byte, followed by the cooked hull when it is 1. Cooked streams
// carry no length: a reader advances by what the physics engine consumed.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Math/Vector.h"
#include "Misc/Guid.h"
#include "UObject/NameTypes.h"

namespace physx {
class PxConvexMesh;
class PxTriangleMesh;
} // namespace physx
class UBodySetup;

// What an outer object (a static mesh, say) offers for complex collision.
class ICollisionDataProvider {
public:
    virtual ~ICollisionDataProvider() = default;
    struct FTriMeshData {
        TArray<FVector> Vertices;
        TArray<int32> Indices;  // three per triangle
        TArray<uint16> MaterialIndices;  // one per triangle, or none
        bool bFlipNormals = false;
    };
    virtual bool ContainsPhysicsTriMeshData(bool bUseAllTriangles) const = 0;
    virtual bool GetPhysicsTriMeshData(FTriMeshData& Out, bool bUseAllTriangles) const = 0;
    virtual bool WantsNegXTriMesh() const = 0;
    virtual FString GetMeshId() const = 0;
};

// The physics cooking format: cooks hulls and triangle meshes into the physics engine's stream
// form. Null while the physics engine's cooking is not started.
class IPhysXFormat {
public:
    virtual ~IPhysXFormat() = default;
    // Append the cooked stream to Out; false (nothing appended) when cooking failed.
    virtual bool CookConvex(FName Format, const TArray<FVector>& Points, TArray<uint8>& Out) const = 0;
    virtual bool CookTriMesh(FName Format, const TArray<FVector>& Vertices, const TArray<int32>& Indices,
                             const TArray<uint16>& MaterialIndices, bool bFlipNormals, TArray<uint8>& Out, bool bDeformableMesh) const = 0;
    virtual void GetSupportedFormats(TArray<FName>& Out) const = 0;
    virtual uint16 GetVersion(FName Format) const = 0;
};
const IPhysXFormat* GetPhysXFormat();

class FDerivedDataPhysXCooker {
public:
    FDerivedDataPhysXCooker(FName InFormat, UBodySetup* InBodySetup);
    const TCHAR* GetPluginName() const { return u"PhysX"; }
    const TCHAR* GetVersionString() const { return u"{1F0627AE-ABEB-4206-8D78-E16BEB5DDC7E}"; }
    FString GetPluginSpecificCacheKeySuffix() const;
    bool IsBuildThreadsafe() const { return false; }
    // Writes the blob; always true.
    bool Build(TArray<uint8>& OutData);
    bool CanBuild() const { return Format != nullptr; }

private:
    int32 BuildConvex(TArray<uint8>& OutData, bool bMirrored);
    bool BuildTriMesh(TArray<uint8>& OutData, bool bMirrored, bool bUseAllTriangles);

    UBodySetup* BodySetup;
    const ICollisionDataProvider* Provider = nullptr;
    FName FormatName;
    bool bGenerateNonMirroredMeshes;
    bool bGenerateMirroredMeshes;
    const IPhysXFormat* Format;
    FGuid DataGuid;
    FString MeshId;
};

// The meshes of one blob, in entry order; an entry that did not cook is null. The reader owns
// nothing after reading: the caller takes the meshes.
struct FCookedDataReader {
    TArray<physx::PxConvexMesh*> ConvexMeshes;
    TArray<physx::PxConvexMesh*> ConvexMeshesNegX;
    physx::PxTriangleMesh* TriMesh = nullptr;
    physx::PxTriangleMesh* TriMeshNegX = nullptr;
    // False for a damaged blob (short, inconsistent counts, or a stream the physics engine
    // refused): then no mesh is kept (any already made are released).
    bool Read(const TArray<uint8>& Blob);
};
