// Physics-engine stand-in: the foundation, the SDK object and what it creates (materials,
// meshes, height fields, shapes and rigid actors). Objects are created by PxPhysics and freed
// with release(); an actor releases the shapes only it holds. Actors in a scene are read under
// the scene's read lock and changed under its write lock (PxScene.h); objects outside any
// scene need no lock. Every setter refuses non-finite input: the value is left unchanged and an
// eINVALID_PARAMETER error goes to the foundation's error callback.
#pragma once

#include "PxStandIn.h"

#include <vector>

class btCollisionObject;
class btCollisionShape;
class btRigidBody;
class btTriangleIndexVertexArray;
class btBvhTriangleMeshShape;
class btTransform;

namespace physx {

class PxScene;
class PxShape;
class PxRigidActor;
struct PxSceneDesc;
struct FPxHeightFieldStorage;

// The size of a typical object, of a typical speed and of a typical mass in the caller's units
// (the engine passes 100 cm, 1000 cm/s, 100 kg). Bullet is tuned for objects about one unit
// across, so the stand-in simulates in lengths divided by Length; every value at this
// interface stays in the caller's units.
struct PxTolerancesScale {
    PxReal length = 1.0f;
    PxReal mass = 1000.0f;
    PxReal speed = 10.0f;
    bool isValid() const { return length > 0 && mass > 0 && speed > 0 && PxIsFinite(length); }
};

class PxFoundation {
public:
    PxErrorCallback& getErrorCallback() const { return *ErrorCallback; }
    void release();

private:
    friend PxFoundation* PxCreateFoundation(PxU32, PxErrorCallback&);
    PxErrorCallback* ErrorCallback = nullptr;
};

// One foundation per process. Returns null (and reports through ErrorCallback) for a wrong
// version or when a foundation exists already.
PxFoundation* PxCreateFoundation(PxU32 Version, PxErrorCallback& ErrorCallback);
// The process's foundation, or null.
PxFoundation* PxGetFoundation();

// --- Objects ---------------------------------------------------------------------------------

struct PxConcreteType {
    enum Enum : PxU16 { eUNDEFINED = 0, eHEIGHTFIELD, eCONVEX_MESH, eTRIANGLE_MESH, eRIGID_DYNAMIC, eRIGID_STATIC, eSHAPE, eMATERIAL };
};

// What the SDK's objects share: their concrete type, by which the objects of a collection are
// told apart (Object.is<PxShape>() is the shape or null).
class PxBase {
public:
    PxConcreteType::Enum getConcreteType() const { return ConcreteType; }
    template <class T> T* is() { return T::IsKind(ConcreteType) ? static_cast<T*>(this) : nullptr; }
    template <class T> const T* is() const { return T::IsKind(ConcreteType) ? static_cast<const T*>(this) : nullptr; }

protected:
    explicit PxBase(PxConcreteType::Enum Type) : ConcreteType(Type) {}
    PxConcreteType::Enum ConcreteType;
};

// --- Materials -------------------------------------------------------------------------------

struct PxCombineMode {
    // When two materials meet, the larger of their modes decides.
    enum Enum : PxU32 { eAVERAGE = 0, eMIN = 1, eMULTIPLY = 2, eMAX = 3 };
};

class PxMaterial : public PxBase {
public:
    PxMaterial() : PxBase(PxConcreteType::eMATERIAL) {}
    static bool IsKind(PxConcreteType::Enum Kind) { return Kind == PxConcreteType::eMATERIAL; }
    void setStaticFriction(PxReal Value);
    void setDynamicFriction(PxReal Value);
    void setRestitution(PxReal Value);
    PxReal getStaticFriction() const { return StaticFriction; }
    PxReal getDynamicFriction() const { return DynamicFriction; }
    PxReal getRestitution() const { return Restitution; }
    void setFrictionCombineMode(PxCombineMode::Enum Mode) { FrictionCombine = Mode; }
    void setRestitutionCombineMode(PxCombineMode::Enum Mode) { RestitutionCombine = Mode; }
    PxCombineMode::Enum getFrictionCombineMode() const { return FrictionCombine; }
    PxCombineMode::Enum getRestitutionCombineMode() const { return RestitutionCombine; }
    void release();
    void* userData = nullptr;

private:
    friend class PxPhysics;
    PxReal StaticFriction = 0.5f, DynamicFriction = 0.5f, Restitution = 0;
    PxCombineMode::Enum FrictionCombine = PxCombineMode::eAVERAGE;
    PxCombineMode::Enum RestitutionCombine = PxCombineMode::eAVERAGE;
};

// --- Meshes and height fields (created from cooked bytes, PxCooking.h) -----------------------

struct PxHullPolygon {
    PxReal mPlane[4];  // outward normal (0-2) and distance (3): n.x + d = 0 on the face
    PxU16 mNbVerts;
    PxU16 mIndexBase;  // first entry of this polygon in getIndexBuffer()
};

class PxConvexMesh : public PxBase {
public:
    PxConvexMesh() : PxBase(PxConcreteType::eCONVEX_MESH) {}
    static bool IsKind(PxConcreteType::Enum Kind) { return Kind == PxConcreteType::eCONVEX_MESH; }
    PxU32 getNbVertices() const { return PxU32(Vertices.size()); }
    const PxVec3* getVertices() const { return Vertices.data(); }
    PxU32 getNbPolygons() const { return PxU32(Polygons.size()); }
    bool getPolygonData(PxU32 Index, PxHullPolygon& Out) const;
    const PxU8* getIndexBuffer() const { return Indices.data(); }
    // Mass properties at density 1: volume, centre of mass and inertia about it (diagonal of
    // the tensor in mesh axes, products ignored).
    PxReal getVolume() const { return Volume; }
    PxVec3 getCenterOfMass() const { return CenterOfMass; }
    PxVec3 getUnitInertiaDiagonal() const { return UnitInertia; }
    PxBounds3 getLocalBounds() const { return Bounds; }
    void release();

    std::vector<PxVec3> Vertices;
    std::vector<PxHullPolygon> Polygons;
    std::vector<PxU8> Indices;
    PxReal Volume = 0;
    PxVec3 CenterOfMass, UnitInertia;
    PxBounds3 Bounds;
};

class PxTriangleMesh : public PxBase {
public:
    PxTriangleMesh() : PxBase(PxConcreteType::eTRIANGLE_MESH) {}
    static bool IsKind(PxConcreteType::Enum Kind) { return Kind == PxConcreteType::eTRIANGLE_MESH; }
    ~PxTriangleMesh();
    PxU32 getNbVertices() const { return PxU32(Vertices.size()); }
    const PxVec3* getVertices() const { return Vertices.data(); }
    // The vertices to move in place; call refitBVH() after changing them.
    PxVec3* getVerticesForModification() { return Vertices.data(); }
    // Rebuilds the bounding-volume tree over the moved vertices; returns the new bounds.
    PxBounds3 refitBVH();
    PxU32 getNbTriangles() const { return PxU32(Triangles.size() / 3); }
    const PxU32* getTriangles() const { return Triangles.data(); }
    // Per-triangle material index (0 when the cooked mesh had none).
    PxU16 getTriangleMaterialIndex(PxU32 Triangle) const { return Triangle < Materials.size() ? Materials[Triangle] : 0; }
    PxBounds3 getLocalBounds() const;
    void release();

    std::vector<PxVec3> Vertices;
    std::vector<PxU32> Triangles;
    std::vector<PxU16> Materials;
    // Bullet's view of the arrays above (unscaled; shapes scale it to simulation units).
    btTriangleIndexVertexArray* MeshInterface = nullptr;
    btBvhTriangleMeshShape* Shape = nullptr;
};

struct PxHeightFieldSample {
    PxI16 height = 0;
    PxU8 materialIndex0 = 0;
    PxU8 materialIndex1 = 0;
};

// Columns run along X, rows along Y, heights along Z (this stand-in's up axis); sample
// (row, column) lies at (column x ColumnScale, row x RowScale) of the field's pose.
class PxHeightField : public PxBase {
public:
    PxHeightField() : PxBase(PxConcreteType::eHEIGHTFIELD) {}
    static bool IsKind(PxConcreteType::Enum Kind) { return Kind == PxConcreteType::eHEIGHTFIELD; }
    PxU32 getNbRows() const { return Rows; }
    PxU32 getNbColumns() const { return Columns; }
    PxReal getHeight(PxU32 Row, PxU32 Column) const { return Heights[Row * Columns + Column]; }
    PxReal getThickness() const { return Thickness; }
    void release();

    PxU32 Rows = 0, Columns = 0;
    PxReal Thickness = 0;
    std::vector<PxReal> Heights;  // row-major samples as heights
    std::vector<PxU8> Materials;
    PxReal MinHeight = 0, MaxHeight = 0;
};

// --- Geometry --------------------------------------------------------------------------------

struct PxGeometryType {
    enum Enum : PxU32 { eSPHERE, ePLANE, eCAPSULE, eBOX, eCONVEXMESH, eTRIANGLEMESH, eHEIGHTFIELD, eINVALID = 0xFFFFFFFFu };
};

// A 3-axis scale applied in the frame of Rotation (identity for the engine's meshes).
struct PxMeshScale {
    PxVec3 scale{1, 1, 1};
    PxQuat rotation;
    PxMeshScale() = default;
    explicit PxMeshScale(const PxVec3& S) : scale(S) {}
};

// One record for every kind (in place of one class per kind), filled by the constructors below.
struct PxGeometry {
    PxGeometryType::Enum Type = PxGeometryType::eINVALID;
    PxVec3 HalfExtents;        // box
    PxReal Radius = 0;         // sphere, capsule
    PxReal HalfHeight = 0;     // capsule: half the length of its axis (X) between the caps
    PxConvexMesh* ConvexMesh = nullptr;
    PxTriangleMesh* TriangleMesh = nullptr;
    PxHeightField* HeightField = nullptr;
    PxMeshScale Scale;
    PxReal HeightScale = 1, RowScale = 1, ColumnScale = 1;
    PxGeometryType::Enum getType() const { return Type; }
    // Positive finite sizes and a mesh for the mesh kinds.
    bool isValid() const;
    // Sphere, box, capsule or convex mesh: the kinds that can be swept, be triggers or be
    // measured against.
    bool isConvexKind() const {
        return Type == PxGeometryType::eSPHERE || Type == PxGeometryType::eBOX || Type == PxGeometryType::eCAPSULE ||
               Type == PxGeometryType::eCONVEXMESH;
    }
};
PxGeometry PxSphereGeometry(PxReal Radius);
PxGeometry PxBoxGeometry(PxReal HalfX, PxReal HalfY, PxReal HalfZ);
PxGeometry PxCapsuleGeometry(PxReal Radius, PxReal HalfHeight);
// A half-space: the plane x = 0 of its pose, solid on the negative X side.
PxGeometry PxPlaneGeometry();
PxGeometry PxConvexMeshGeometry(PxConvexMesh* Mesh, const PxMeshScale& Scale = PxMeshScale());
PxGeometry PxTriangleMeshGeometry(PxTriangleMesh* Mesh, const PxMeshScale& Scale = PxMeshScale());
PxGeometry PxHeightFieldGeometry(PxHeightField* Field, PxReal HeightScale, PxReal RowScale, PxReal ColumnScale);

// --- Shapes ----------------------------------------------------------------------------------

struct PxShapeFlag {
    enum Enum : PxU8 { eSIMULATION_SHAPE = 1, eSCENE_QUERY_SHAPE = 2, eTRIGGER_SHAPE = 4, eVISUALIZATION = 8 };
};

class PxShape : public PxBase {
public:
    PxShape() : PxBase(PxConcreteType::eSHAPE) {}
    static bool IsKind(PxConcreteType::Enum Kind) { return Kind == PxConcreteType::eSHAPE; }
    const PxGeometry& getGeometry() const { return Geometry; }
    PxGeometryType::Enum getGeometryType() const { return Geometry.Type; }
    // Replaces the geometry with one of the same kind. Refused with an error (shape unchanged)
    // for invalid geometry, another kind, or a shared shape while attached: callers clone those.
    void setGeometry(const PxGeometry& NewGeometry);
    // Pose relative to the actor.
    void setLocalPose(const PxTransform& Pose);
    PxTransform getLocalPose() const { return LocalPose; }
    void setSimulationFilterData(const PxFilterData& Data) { SimulationFilter = Data; }
    PxFilterData getSimulationFilterData() const { return SimulationFilter; }
    void setQueryFilterData(const PxFilterData& Data) { QueryFilter = Data; }
    PxFilterData getQueryFilterData() const { return QueryFilter; }
    // A shape is a trigger or a simulation shape, not both: flags that would make it both are
    // refused with an error. A trigger shape does not collide; it reports what enters and
    // leaves it through the simulation event callback's onTrigger.
    void setFlag(PxShapeFlag::Enum Flag, bool bValue);
    void setFlags(PxU8 InFlags);
    PxU8 getFlags() const { return Flags; }
    void setContactOffset(PxReal Offset);
    PxReal getContactOffset() const { return ContactOffset; }
    void setMaterials(PxMaterial* const* InMaterials, PxU16 Count);
    PxU16 getNbMaterials() const { return PxU16(Materials.size()); }
    PxMaterial* getMaterial(PxU32 Index) const { return Index < Materials.size() ? Materials[Index] : nullptr; }
    bool isExclusive() const { return bExclusive; }
    // The actor an exclusive shape is attached to (null when detached or shared).
    PxRigidActor* getActor() const { return bExclusive ? Actor : nullptr; }
    // Frees the shape once no actor holds it.
    void release();
    void* userData = nullptr;

    // Stand-in internals.
    PxGeometry Geometry;
    PxTransform LocalPose;
    PxFilterData SimulationFilter, QueryFilter;
    PxU8 Flags = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eVISUALIZATION;
    PxReal ContactOffset = 0.02f;
    std::vector<PxMaterial*> Materials;
    bool bExclusive = true;
    bool bReleased = false;
    PxU32 AttachCount = 0;
    PxRigidActor* Actor = nullptr;
    PxReal LengthScale = 1;  // simulation units per caller unit
    // Bullet's shape in simulation units, at the shape frame (a wrapper carries any offset).
    btCollisionShape* BulletShape = nullptr;
    btTransform* BulletOffset = nullptr;  // shape frame to Bullet shape frame, or null
    std::vector<btCollisionShape*> OwnedBulletShapes;
};

// --- Rigid actors ----------------------------------------------------------------------------

struct PxForceMode {
    enum Enum : PxU32 { eFORCE = 0, eIMPULSE = 1, eVELOCITY_CHANGE = 2, eACCELERATION = 3 };
};

struct PxActorType {
    enum Enum : PxU32 { eRIGID_STATIC = 0, eRIGID_DYNAMIC = 1 };
};

class PxRigidDynamic;
class PxRigidStatic;

class PxRigidActor : public PxBase {
public:
    static bool IsKind(PxConcreteType::Enum Kind) { return Kind == PxConcreteType::eRIGID_STATIC || Kind == PxConcreteType::eRIGID_DYNAMIC; }
    virtual ~PxRigidActor();
    PxActorType::Enum getType() const { return Type; }
    PxRigidDynamic* isRigidDynamic();
    PxRigidStatic* isRigidStatic();
    // Removes the actor from its scene (waking actors that touch it) and frees it.
    void release();
    PxScene* getScene() const { return Scene; }
    PxTransform getGlobalPose() const;
    // Teleports the actor (and wakes a dynamic one when bAutowake).
    void setGlobalPose(const PxTransform& Pose, bool bAutowake = true);
    bool attachShape(PxShape& Shape);
    void detachShape(PxShape& Shape, bool bWakeOnLostTouch = true);
    PxU32 getNbShapes() const { return PxU32(Shapes.size()); }
    // Copies up to BufferSize shape pointers from StartIndex; returns the count written.
    PxU32 getShapes(PxShape** Buffer, PxU32 BufferSize, PxU32 StartIndex = 0) const;
    // World bounds of all shapes, grown about their centre by Inflation.
    PxBounds3 getWorldBounds(PxReal Inflation = 1.01f) const;
    void* userData = nullptr;

    // Stand-in internals.
    PxActorType::Enum Type = PxActorType::eRIGID_STATIC;
    class PxPhysics* Physics = nullptr;
    PxScene* Scene = nullptr;
    std::vector<PxShape*> Shapes;
    PxTransform Pose;            // while outside a scene (inside one, Bullet holds it)
    PxTransform CenterOfMass;    // actor frame to mass frame (dynamic actors)
    btCollisionObject* Object = nullptr;
    btCollisionShape* Compound = nullptr;  // owned when the actor needs more than one shape
    bool bShapesDirty = true;
    // Rebuilds the Bullet collision shape from the attached shapes.
    void RebuildCollisionShape();

protected:
    explicit PxRigidActor(PxConcreteType::Enum Kind) : PxBase(Kind) {}
};

class PxRigidStatic : public PxRigidActor {
public:
    PxRigidStatic() : PxRigidActor(PxConcreteType::eRIGID_STATIC) { Type = PxActorType::eRIGID_STATIC; }
    static bool IsKind(PxConcreteType::Enum Kind) { return Kind == PxConcreteType::eRIGID_STATIC; }
};

struct PxRigidBodyFlag {
    enum Enum : PxU8 { eKINEMATIC = 1, eUSE_KINEMATIC_TARGET_FOR_SCENE_QUERIES = 2, eENABLE_CCD = 4 };
};

class PxRigidDynamic : public PxRigidActor {
public:
    PxRigidDynamic();
    ~PxRigidDynamic() override;
    static bool IsKind(PxConcreteType::Enum Kind) { return Kind == PxConcreteType::eRIGID_DYNAMIC; }
    void setMass(PxReal Mass);
    PxReal getMass() const { return Mass; }
    PxReal getInvMass() const { return Mass > 0 ? 1.0f / Mass : 0.0f; }
    void setMassSpaceInertiaTensor(const PxVec3& Inertia);
    PxVec3 getMassSpaceInertiaTensor() const { return Inertia; }
    // Centre of mass and principal axes relative to the actor.
    void setCMassLocalPose(const PxTransform& Pose);
    PxTransform getCMassLocalPose() const { return CenterOfMass; }
    void setLinearDamping(PxReal Damping);
    void setAngularDamping(PxReal Damping);
    PxReal getLinearDamping() const { return LinearDamping; }
    PxReal getAngularDamping() const { return AngularDamping; }
    PxVec3 getLinearVelocity() const;
    PxVec3 getAngularVelocity() const;  // radians per second
    void setLinearVelocity(const PxVec3& Velocity, bool bAutowake = true);
    void setAngularVelocity(const PxVec3& Velocity, bool bAutowake = true);
    void setMaxAngularVelocity(PxReal Value);
    PxReal getMaxAngularVelocity() const { return MaxAngularVelocity; }
    void setMaxDepenetrationVelocity(PxReal Value);
    PxReal getMaxDepenetrationVelocity() const { return MaxDepenetrationVelocity; }
    void addForce(const PxVec3& Force, PxForceMode::Enum Mode = PxForceMode::eFORCE, bool bAutowake = true);
    void addTorque(const PxVec3& Torque, PxForceMode::Enum Mode = PxForceMode::eFORCE, bool bAutowake = true);
    void clearForce();
    void clearTorque();
    void setRigidBodyFlag(PxRigidBodyFlag::Enum Flag, bool bValue);
    PxU8 getRigidBodyFlags() const { return BodyFlags; }
    // Gravity off when bDisabled.
    void setGravityDisabled(bool bDisabled);
    // A kinematic actor reaches Target at the end of the next step, moving through it with the
    // velocity that takes it there, so it pushes what is in its way.
    void setKinematicTarget(const PxTransform& Target);
    bool getKinematicTarget(PxTransform& Out) const;
    // Sleeping: an actor sleeps once its mass-normalised kinetic energy stayed below the sleep
    // threshold for as long as its wake counter (seconds; 0.4 after any wake-up) ran.
    void setSleepThreshold(PxReal Threshold);
    PxReal getSleepThreshold() const { return SleepThreshold; }
    void setWakeCounter(PxReal Seconds);
    PxReal getWakeCounter() const;
    bool isSleeping() const;
    void wakeUp();
    void putToSleep();
    void setSolverIterationCounts(PxU32 Position, PxU32 Velocity = 1);
    void getSolverIterationCounts(PxU32& Position, PxU32& Velocity) const { Position = PositionIterations; Velocity = VelocityIterations; }

    // Stand-in internals.
    btRigidBody* Body() const;
    void ApplyMassToBody();
    PxReal Mass = 1;
    PxVec3 Inertia{1, 1, 1};
    PxReal LinearDamping = 0, AngularDamping = 0.05f;
    PxReal MaxAngularVelocity = 7, MaxDepenetrationVelocity = PX_MAX_F32;
    PxReal SleepThreshold = 5e-5f;
    PxU8 BodyFlags = 0;
    bool bGravityDisabled = false;
    bool bHasKinematicTarget = false;
    PxTransform KinematicTarget;
    PxU32 PositionIterations = 4, VelocityIterations = 1;
    bool bReportedSleeping = false;  // last state told to onSleep/onWake
};

// --- SDK -------------------------------------------------------------------------------------

class PxPhysics {
public:
    ~PxPhysics();
    const PxTolerancesScale& getTolerancesScale() const { return Scale; }
    PxScene* createScene(const PxSceneDesc& Desc);
    PxMaterial* createMaterial(PxReal StaticFriction, PxReal DynamicFriction, PxReal Restitution);
    // The live materials in creation order: copies up to BufferSize from StartIndex and returns
    // the count written.
    PxU32 getNbMaterials() const { return PxU32(Materials.size()); }
    PxU32 getMaterials(PxMaterial** Buffer, PxU32 BufferSize, PxU32 StartIndex = 0) const;
    // Null (with an error) for invalid geometry, a material missing, or a non-finite pose.
    PxShape* createShape(const PxGeometry& Geometry, PxMaterial* const* Materials, PxU16 MaterialCount,
                         bool bExclusive = false, PxU8 Flags = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eVISUALIZATION);
    PxShape* createShape(const PxGeometry& Geometry, PxMaterial& Material, bool bExclusive = false);
    PxRigidStatic* createRigidStatic(const PxTransform& Pose);
    PxRigidDynamic* createRigidDynamic(const PxTransform& Pose);
    // Meshes from the stand-in's cooked bytes (PxCooking.h); null with an error for damaged
    // data. The stream is left just past the mesh's bytes.
    PxConvexMesh* createConvexMesh(PxInputStream& Stream);
    PxTriangleMesh* createTriangleMesh(PxInputStream& Stream);
    PxHeightField* createHeightField(PxInputStream& Stream);
    void release();

    PxTolerancesScale Scale;
    PxReal LengthScale = 1;  // simulation units per caller unit: 1 / Scale.length
    std::vector<PxMaterial*> Materials;
};

// Null with an error for a wrong version, no foundation or an invalid scale. One per process.
PxPhysics* PxCreateBasePhysics(PxU32 Version, PxFoundation& Foundation, const PxTolerancesScale& Scale);
PxPhysics* PxCreatePhysics(PxU32 Version, PxFoundation& Foundation, const PxTolerancesScale& Scale);

// Mass and inertia of a dynamic actor from its simulation shapes at Density (mass per cubic
// caller unit); sets mass, the mass-space inertia and the centre of mass. False (and nothing
// changed) when no simulation shape has volume.
struct PxRigidBodyExt {
    static bool updateMassAndInertia(PxRigidDynamic& Body, PxReal Density);
    // Velocity of the body at a world point.
    static PxVec3 getVelocityAtPos(const PxRigidDynamic& Body, const PxVec3& Point);
};

} // namespace physx
