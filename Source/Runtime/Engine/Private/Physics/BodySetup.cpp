/*
 * Registers the collision element structs and UBodySetup with the reflection system, then
 * implements the setup's geometry math and its object lifecycle. Volume comes from the aggregate
 * geometry: primitives are scaled by the smallest scale component, while convex hulls are
 * integrated from their cooked polygons per axis. ComputeMass turns that volume, a material
 * density and an exponent into a mass. Loading upgrades older packages field by field before and
 * after LoadPhysicsMeshes. Cooked physics meshes are never released directly: ReleasePhysicsMeshes
 * queues them on global pending-kill lists and clears the pointers, and both destruction and
 * ResetCookedData go through it.
 */
#include "Physics/BodySetup.h"

#include "Logging/LogMacros.h"
#include "Math/MathUtility.h"
#include "Physics/PhysicalMaterial.h"
#include "Physics/PhysicsEngine.h"
#include "PhysXConversions.h"
#include "PxPhysics.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"

#include <cmath>

// Vectors, quaternions, matrices and transforms have no property kind yet: element placement is
// native-only state until they do, and the element structs describe their scalar members.
IMPLEMENT_SCRIPT_STRUCT(FKSphereElem, u"/Script/Engine", SF_NoFlags) { Builder.Property(u"Radius", &FKSphereElem::Radius); }
// The box's X, Y and Z are the values GetVolume multiplies together.
IMPLEMENT_SCRIPT_STRUCT(FKBoxElem, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"X", &FKBoxElem::X);
    Builder.Property(u"Y", &FKBoxElem::Y);
    Builder.Property(u"Z", &FKBoxElem::Z);
}
// Radius and Length are the values GetVolume uses for the capsule-shaped volume.
IMPLEMENT_SCRIPT_STRUCT(FKSphylElem, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"Radius", &FKSphylElem::Radius);
    Builder.Property(u"Length", &FKSphylElem::Length);
}
// The convex element registers no members, so its hull and transform exist only in native code.
IMPLEMENT_SCRIPT_STRUCT(FKConvexElem, u"/Script/Engine", SF_NoFlags) {}
// All four element arrays are reflected, so they are loaded and copied as data. Cooked mesh
// pointers inside convex elements are not among them.
IMPLEMENT_SCRIPT_STRUCT(FKAggregateGeom, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"SphereElems", &FKAggregateGeom::SphereElems);
    Builder.Property(u"BoxElems", &FKAggregateGeom::BoxElems);
    Builder.Property(u"SphylElems", &FKAggregateGeom::SphylElems);
    Builder.Property(u"ConvexElems", &FKAggregateGeom::ConvexElems);
}

// Registers the setup's persistent fields. The two deprecated fields stay registered so that
// PostLoad can read them from older packages.
IMPLEMENT_OBJECT_CLASS(UBodySetup, u"/Script/Engine", CLF_None) {
    Builder.Property(u"AggGeom", &UBodySetup::AggGeom);
    Builder.Property(u"BoneName", &UBodySetup::BoneName);
    Builder.Property(u"PhysicsType", &UBodySetup::PhysicsType);
    // PostLoad reads this to choose PhysicsType for packages older than version 267.
    Builder.Property(u"bAlwaysFullAnimWeight", FW_BIT_FIELD(UBodySetup, bAlwaysFullAnimWeight_DEPRECATED), CPF_Deprecated);
    Builder.Property(u"bConsiderForBounds", FW_BIT_FIELD(UBodySetup, bConsiderForBounds));
    Builder.Property(u"bMeshCollideAll", FW_BIT_FIELD(UBodySetup, bMeshCollideAll));
    Builder.Property(u"bDoubleSidedGeometry", FW_BIT_FIELD(UBodySetup, bDoubleSidedGeometry));
    Builder.Property(u"bGenerateNonMirroredCollision", FW_BIT_FIELD(UBodySetup, bGenerateNonMirroredCollision));
    Builder.Property(u"bSharedCookedData", FW_BIT_FIELD(UBodySetup, bSharedCookedData));
    Builder.Property(u"bGenerateMirroredCollision", FW_BIT_FIELD(UBodySetup, bGenerateMirroredCollision));
    Builder.Property(u"PhysMaterial", &UBodySetup::PhysMaterial);
    Builder.Property(u"CollisionReponse", &UBodySetup::CollisionReponse);
    Builder.Property(u"CollisionTraceFlag", &UBodySetup::CollisionTraceFlag);
    Builder.Property(u"DefaultInstance", &UBodySetup::DefaultInstance);
    Builder.Property(u"WalkableSlopeOverride", &UBodySetup::WalkableSlopeOverride);
    // PostLoad copies this into all three components of BuildScale3D for packages older than
    // version 344.
    Builder.Property(u"BuildScale", &UBodySetup::BuildScale_DEPRECATED, CPF_Deprecated);
}

DEFINE_LOG_CATEGORY_STATIC(LogBodySetup, Log, All);

namespace {

// The convex hull's signed volume: each polygon fanned from its first corner, one sixth of the
// triple product per fan triangle, corners scaled per axis.
float ConvexVolume(const physx::PxConvexMesh& Mesh, const FVector& Scale) {
    // Polygon corners are stored as byte-sized indices into the vertex array, starting at each
    // polygon's mIndexBase.
    const physx::PxVec3* Vertices = Mesh.getVertices();
    const physx::PxU8* Indices = Mesh.getIndexBuffer();
    auto Corner = [&](physx::PxU32 Index) {
        const physx::PxVec3& V = Vertices[Indices[Index]];
        return FVector(V.x * Scale.X, V.y * Scale.Y, V.z * Scale.Z);
    };
    float Volume = 0.0f;
    for (physx::PxU32 PolygonIndex = 0; PolygonIndex < Mesh.getNbPolygons(); ++PolygonIndex) {
        physx::PxHullPolygon Polygon;
        // Polygons that cannot be read, or that have two corners or fewer, add nothing.
        if (!Mesh.getPolygonData(PolygonIndex, Polygon) || Polygon.mNbVerts <= 2) continue;
        const FVector A = Corner(Polygon.mIndexBase);
        // A polygon with n corners gives n-2 triangles. For example, a quad fans into (0,1,2) and
        // (0,2,3).
        for (physx::PxU32 Fan = 1; Fan + 1 < Polygon.mNbVerts; ++Fan) {
            const FVector B = Corner(Polygon.mIndexBase + Fan);
            const FVector C = Corner(Polygon.mIndexBase + Fan + 1);
            Volume += FVector::DotProduct(A, FVector::CrossProduct(B, C)) / 6.0f;
        }
    }
    return Volume;
}

} // namespace

float FKAggregateGeom::GetVolume(const FVector& Scale) const {
    // Spheres, boxes and capsules are scaled only by the smallest component. With scale (2,3,4), a
    // box with X=Y=Z=1 gives 8. Convex hulls use the full per-axis scale.
    const float MinScale = FMath::Min3(Scale.X, Scale.Y, Scale.Z);
    float Volume = 0.0f;
    for (const FKSphereElem& Sphere : SphereElems) Volume += 4.1886854f * std::pow(MinScale * Sphere.Radius, 3.0f);
    for (const FKBoxElem& Box : BoxElems) Volume += (MinScale * Box.X) * (MinScale * Box.Y) * (MinScale * Box.Z);
    for (const FKSphylElem& Sphyl : SphylElems) {
        const float Radius = MinScale * Sphyl.Radius;
        Volume += (MinScale * Sphyl.Length + 1.3333f * Radius) * Radius * Radius * PI;
    }
    for (const FKConvexElem& Convex : ConvexElems)
        if (Convex.ConvexMesh != nullptr) Volume += ConvexVolume(*Convex.ConvexMesh, Scale);
    return Volume;
}

UBodySetup::UBodySetup(const FObjectInitializer& Initializer) : UObject(Initializer) {
    // Every new setup's default instance starts with the physics-body object type.
    DefaultInstance.ObjectType = ECC_PhysicsBody;
}

bool UBodySetup::IsTemplateOrInTemplate() const {
    // Walks the whole outer chain, so a setup nested under a template also counts as one.
    for (const UObject* Object = this; Object != nullptr; Object = Object->GetOuter())
        if (Object->IsTemplate()) return true;
    return false;
}

void UBodySetup::OnPropertiesInitialized() {
    Super::OnPropertiesInitialized();
    // Only setups outside templates get a fresh guid when their properties are initialized.
    if (!IsTemplateOrInTemplate()) SetupGuid = FGuid::NewGuid();
}

void UBodySetup::PostLoad() {
    Super::PostLoad();
    const int32 Version = GetPackageFileVersion();
    // Must run before the rest of the upgrades so that BuildScale3D holds a value for everything
    // after it.
    if (Version < 344) BuildScale3D = FVector(BuildScale_DEPRECATED, BuildScale_DEPRECATED, BuildScale_DEPRECATED);
    DefaultInstance.FixupLoadedCollisionData(this);
    if (Version < 267) {
        // The old flag takes priority; otherwise the default instance's simulation flag decides
        // between kinematic and default.
        if (bAlwaysFullAnimWeight_DEPRECATED) PhysicsType = PhysType_Simulated;
        else if (!DefaultInstance.bSimulatePhysics) PhysicsType = PhysType_Kinematic;
        else PhysicsType = PhysType_Default;
    }
    // Older packages whose default instance had no collision get their collision response
    // disabled.
    if (Version < 284 && DefaultInstance.CollisionEnabled == NoCollision) CollisionReponse = BodyCollision_Disabled;
    LoadPhysicsMeshes();
    // Hull transforms that are not finite reset to identity; this applies only to packages at or
    // below version 307.
    if (Version <= 307) {
        for (FKConvexElem& Convex : AggGeom.ConvexElems)
            if (!IsFiniteWithScale(Convex.Transform)) Convex.Transform = FTransform::Identity;
    }
}

void UBodySetup::BeginDestroy() {
    Super::BeginDestroy();
    AggGeom.FreeRenderInfo();
}

void UBodySetup::FinishDestroy() {
    ReleasePhysicsMeshes();
    Super::FinishDestroy();
}

int64 UBodySetup::GetResourceSizeBytes(int32 SizeMode) {
    int64 Size = Super::GetResourceSizeBytes(SizeMode);
    auto TriangleMeshSize = [](const physx::PxTriangleMesh* Mesh) -> int64 {
        // An estimate: vertices plus three 32-bit indices per triangle. For example, 100 vertices
        // and 50 triangles give 100×12 + 50×3×4 = 1800 bytes.
        return Mesh == nullptr ? 0 : int64(Mesh->getNbVertices() * sizeof(physx::PxVec3) + Mesh->getNbTriangles() * 3 * sizeof(physx::PxU32));
    };
    auto ConvexMeshSize = [](const physx::PxConvexMesh* Mesh) -> int64 {
        return Mesh == nullptr ? 0 : int64(Mesh->getNbVertices() * sizeof(physx::PxVec3) + Mesh->getNbPolygons() * sizeof(physx::PxHullPolygon));
    };
    Size += TriangleMeshSize(TriangleMesh) + TriangleMeshSize(MirroredTriangleMesh);
    // Both the normal and the mirrored hull of each convex element are counted.
    for (const FKConvexElem& Convex : AggGeom.ConvexElems) Size += ConvexMeshSize(Convex.ConvexMesh) + ConvexMeshSize(Convex.MirroredConvexMesh);
    // Only the cooked data stored under the PhysXPC format name is added.
    if (const TArray<uint8>* Cooked = CookedData.Find(FName(u"PhysXPC"))) Size += Cooked->Num();
    return Size;
}

float UBodySetup::ComputeVolume(const FVector& Scale) const { return AggGeom.GetVolume(Scale); }

float UBodySetup::ComputeMass(UPrimitiveComponent* Component) const {
    // Primitive components are not built yet: a component's scale and body instance join here
    // with them. Until then the setup's own default instance at unit scale decides.
    (void)Component;
    // The setup's own default instance and a unit scale decide the mass, whatever component is
    // passed.
    const FBodyInstance& Instance = DefaultInstance;
    const FVector Scale(1, 1, 1);
    // The instance's material override takes precedence over the setup's material.
    const UPhysicalMaterial* Material = Instance.PhysMaterialOverride != nullptr ? Instance.PhysMaterialOverride : PhysMaterial;
    // Without any material, density is 1 per unit volume and the exponent is 0.75.
    float DensityPerUnit = 1.0f;
    float Exponent = 0.75f;
    if (Material != nullptr) {
        // Density is scaled by 0.001 with a floor of 9e-5. For example, density 1 and volume
        // 1,000,000 give a base of 1000, which raised to the power 0.75 is about 177.8, then
        // multiplied by MassScale.
        DensityPerUnit = FMath::Max(9e-5f, Material->Density * 0.001f);
        Exponent = Material->RaiseMassToPower;
    }
    // The exponent is kept between 0.0001 and 1, and a negative volume counts as zero, so the
    // result is never NaN from a negative base.
    Exponent = FMath::Clamp(Exponent, 0.0001f, 1.0f);
    const float Volume = FMath::Max(0.0f, ComputeVolume(Scale));
    return std::pow(Volume * DensityPerUnit, Exponent) * Instance.MassScale;
}

void UBodySetup::ResetCookedData() {
    // The meshes are released and a new guid is assigned. Cooked data is kept when
    // bSharedCookedData marks it as shared.
    ReleasePhysicsMeshes();
    SetupGuid = FGuid::NewGuid();
    if (!bSharedCookedData) CookedData.Empty();
}

void UBodySetup::ReleasePhysicsMeshes() {
    for (FKConvexElem& Convex : AggGeom.ConvexElems) {
        for (physx::PxConvexMesh** Mesh : {&Convex.ConvexMesh, &Convex.MirroredConvexMesh}) {
            // Pointers are cleared after queuing, so a second call finds nothing and queues no
            // mesh twice.
            if (*Mesh == nullptr) continue;
            GPhysXPendingKillConvex.Add(*Mesh);
            *Mesh = nullptr;
        }
    }
    for (physx::PxTriangleMesh** Mesh : {&TriangleMesh, &MirroredTriangleMesh}) {
        if (*Mesh == nullptr) continue;
        GPhysXPendingKillTriMesh.Add(*Mesh);
        *Mesh = nullptr;
    }
    // The flag is cleared so that the meshes count as not built until they are created again.
    bPhysicsMeshesCreated = false;
    AggGeom.FreeRenderInfo();
}

void UBodySetup::CopyPhysicsPropertiesFrom(const UBodySetup* Source) {
    // Source must be non-null; it is dereferenced throughout. The triangle meshes are not copied.
    AggGeom.SphereElems = Source->AggGeom.SphereElems;
    AggGeom.BoxElems = Source->AggGeom.BoxElems;
    AggGeom.SphylElems = Source->AggGeom.SphylElems;
    AggGeom.ConvexElems = Source->AggGeom.ConvexElems;
    // The meshes stay the source's: a second owner would release them twice.
    for (FKConvexElem& Convex : AggGeom.ConvexElems) {
        Convex.ConvexMesh = nullptr;
        Convex.MirroredConvexMesh = nullptr;
    }
    AggGeom.FreeRenderInfo();
    DefaultInstance = Source->DefaultInstance;
    PhysMaterial = Source->PhysMaterial;
    PhysicsType = Source->PhysicsType;
    bDoubleSidedGeometry = Source->bDoubleSidedGeometry;
}

void UBodySetup::UpgradeElementsFromMatrices() {
    // Spheres take only their center from the matrix; boxes and capsules also take their rotation.
    for (FKSphereElem& Sphere : AggGeom.SphereElems) Sphere.Center = Sphere.TM.GetOrigin();
    for (FKBoxElem& Box : AggGeom.BoxElems) {
        Box.Center = Box.TM.GetOrigin();
        Box.Orientation = FQuat(Box.TM);
    }
    for (FKSphylElem& Sphyl : AggGeom.SphylElems) {
        Sphyl.Center = Sphyl.TM.GetOrigin();
        Sphyl.Orientation = FQuat(Sphyl.TM);
    }
}

void UBodySetup::UpdateTriangleMeshVertices(const TArray<FVector>& NewPositions) {
    if (TriangleMesh == nullptr) return;
    physx::PxVec3* Vertices = TriangleMesh->getVerticesForModification();
    // Fewer positions than vertices would leave the mesh half moved; more would write past it.
    const int32 Count = FMath::Min(NewPositions.Num(), int32(TriangleMesh->getNbVertices()));
    for (int32 Index = 0; Index < Count; ++Index)
        Vertices[Index] = physx::PxVec3(NewPositions[Index].X, NewPositions[Index].Y, NewPositions[Index].Z);
    // After the vertices move, the mesh's bounding volume hierarchy is refitted to them, so
    // queries see the new positions.
    TriangleMesh->refitBVH();
}
