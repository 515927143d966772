// FBodyInstance: the physics body of one primitive or one bone. It holds the designer's settings
// (collision, simulation, mass, damping, locks, sleep, solver iterations) and, while the body
// exists in a world, its physics-engine actors in the synchronous and asynchronous scenes. Game
// thread only. Every read of physics-engine state goes through RunUnderSceneReadLock or
// RunOnRigidBody/RunOnRigidDynamic(bWrite = false), every write through the write forms, so the
// scene's lock is held whichever thread steps it.
#pragma once

#include "CoreTypes.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "Physics/CollisionResponse.h"
#include "UObject/NameTypes.h"
#include "UObject/WeakObjectPtr.h"
#include "PxStandIn.h"

namespace physx {
class PxAggregate;
struct PxGeometry;
class PxMaterial;
class PxRigidActor;
class PxRigidDynamic;
class PxScene;
class PxShape;
} // namespace physx
class b2Body;
class UWorld;
struct FBox;
struct FHitResult;
struct FMTDResult;
struct FOverlapResult;
struct FQuat;
struct FTraceObjectParams;
struct FTraceQueryParams;
struct FTraceResponseParams;
struct FTraceShape;
class FPhysScene;
class UBodySetup;
class UPhysicalMaterial;
class UPrimitiveComponent;
struct FBodyInstance;
struct FConstraintInstance;
class UObject;
enum ERadialImpulseFalloff : uint8;

enum class EDOFMode : uint8 { Default = 0, SixDOF = 1, YZPlane = 2, XZPlane = 3, XYPlane = 4, CustomPlane = 5, None = 6 };
enum class ESleepFamily : uint8 { Normal = 0, Sensitive = 1 };
enum EWalkableSlopeBehavior : uint8 {
    WalkableSlope_Default = 0,
    WalkableSlope_Increase = 1,
    WalkableSlope_Decrease = 2,
    WalkableSlope_Unwalkable = 3,
};

struct FWalkableSlopeOverride {
    uint8 WalkableSlopeBehavior = WalkableSlope_Default;
    float WalkableSlopeAngle = 0.0f; // degrees
};
DECLARE_SCRIPT_STRUCT(FWalkableSlopeOverride)

// What physics-engine objects carry as user data so callbacks find the engine object behind
// them. Readers take the payload only when the kind matches.
struct FPhysicsUserData {
    enum EKind : int32 { Invalid = 0, BodyInstance = 1, PhysicalMaterial = 2, PhysScene = 3, ConstraintInstance = 4 };
    EKind Kind = Invalid;
    void* Payload = nullptr;

    // The body behind an actor's or shape's user data, or null.
    static FBodyInstance* GetBodyInstance(const void* UserData);
};

// What a body hands to shape attachment for every shape it builds: its collision mode, the
// filter words and the physics engine's shape and body flags.
struct FShapeCreationData {
    uint8 CollisionEnabled = NoCollision;  // ECollisionEnabled
    physx::PxFilterData SimFilterData;
    physx::PxFilterData QuerySimpleFilterData;
    physx::PxFilterData QueryComplexFilterData;
    uint8 SyncShapeFlags = 0;   // shapes in the synchronous scene, and shared shapes
    uint8 AsyncShapeFlags = 0;
    uint8 SimpleShapeFlags = 0;   // added for simple elements
    uint8 ComplexShapeFlags = 0;  // added for triangle-mesh shapes
    uint8 SyncBodyFlags = 0;      // rigid-body flags (continuous collision)
};

// What body creation reads of the component that owns a body (DescribeBodyOwner); a null owner
// is described by the defaults (a static body).
struct FBodyOwnerFacts {
    bool bMovable = false;               // mobility Movable: the body gets a rigid dynamic
    FVector ActorVelocity = FVector(0, 0, 0);  // velocity of the owner's actor, cm/s
};
FBodyOwnerFacts DescribeBodyOwner(const UPrimitiveComponent* Owner);

struct FBodyInstance {
    FBodyInstance();
    // Copies every member as it is, actor references and user-data record included: nothing is
    // created, released or re-pointed.
    FBodyInstance(const FBodyInstance&) = default;
    FBodyInstance& operator=(const FBodyInstance&) = default;

    int32 BodyIndex = -1;  // low 16 bits go into the simulation filter data
    int32 BoneIndex = -1;
    FVector Scale3D = FVector(1, 1, 1);
    uint32 SyncSceneIndex = 0;   // 0: not created
    uint32 AsyncSceneIndex = 0;  // 0: not created, or the world has no asynchronous scene
    // Responses as packages older than file version 255 stored them; read by the load fix-up.
    FCollisionResponseContainer ResponseToChannels;
    FName CollisionProfileName;
    uint8 CollisionEnabled = QueryAndPhysics;  // ECollisionEnabled
    uint8 ObjectType = ECC_WorldStatic;        // ECollisionChannel
    FCollisionResponse CollisionResponses;
    uint8 bUseCCD : 1 = false;
    uint8 bNotifyRigidBodyCollision : 1 = false;
    uint8 bSimulatePhysics : 1 = false;
    uint8 bOverrideMass : 1 = false;
    float MassInKg = 100.0f;
    float LinearDamping = 0.01f;
    float AngularDamping = 0.0f;
    uint8 bEnableGravity : 1 = true;
    uint8 bAutoWeld : 1 = false;
    uint8 bWeldedToParent : 1 = false;
    uint8 bStartAwake : 1 = true;
    uint8 bUpdateMassWhenScaleChanges : 1 = false;
    uint8 bLockTranslation : 1 = true;
    uint8 bLockRotation : 1 = true;
    uint8 bLockXTranslation : 1 = false;
    uint8 bLockYTranslation : 1 = false;
    uint8 bLockZTranslation : 1 = false;
    uint8 bLockXRotation : 1 = false;
    uint8 bLockYRotation : 1 = false;
    uint8 bLockZRotation : 1 = false;
    uint8 DOFMode = uint8(EDOFMode::Default);
    FVector CustomDOFPlaneNormal = FVector(0, 0, 0);
    FVector COMNudge = FVector(0, 0, 0);  // local space, added to the computed centre of mass
    float MassScale = 1.0f;               // clamped to 0.01..100 where used
    float MaxAngularVelocity = 400.0f;    // degrees per second
    FConstraintInstance* AxisLockConstraint = nullptr;  // owned
    FBodyInstance* WeldRoot = nullptr;
    uint8 bUseAsyncScene : 1 = false;
    uint8 bOverrideMaxDepenetrationVelocity : 1 = false;
    float MaxDepenetrationVelocity = 0.0f;  // 0: unlimited
    uint8 bOverrideWalkableSlopeOnInstance : 1 = false;
    FWalkableSlopeOverride WalkableSlopeOverride;
    UPhysicalMaterial* PhysMaterialOverride = nullptr;
    uint8 SleepFamily = uint8(ESleepFamily::Normal);
    float PhysicsBlendWeight = 0.0f;
    int32 PositionSolverIterationCount = 8;  // clamped to 1..255 when applied
    int32 VelocitySolverIterationCount = 1;
    physx::PxRigidActor* SyncActor = nullptr;
    physx::PxRigidActor* AsyncActor = nullptr;
    physx::PxAggregate* Aggregate = nullptr;  // owned
    const char* ActorDebugName = nullptr;     // shared with the creating batch; may be null
    uint64 RigidActorSyncId = 0;
    uint64 RigidActorAsyncId = 0;
    FVector SpawnVelocity = FVector(0, 0, 0);
    bool bWakeOnCreate = false;
    // The component that created the body: set by creation, cleared by termination.
    UPrimitiveComponent* OwningComponent = nullptr;
    FWeakObjectPtr Setup;  // the UBodySetup the shapes came from
    FPhysicsUserData EngineUserData;
    // Place in the physics scene's deferred lists, an EBodySceneState value.
    int32 PendingAddState = 0;
    b2Body* Body2D = nullptr;
    bool bSharesShapes = false;  // the synchronous and asynchronous actors hold the same shapes

    // ---- Queries (no lock taken) ----
    bool HasPhysicsBody() const { return SyncActor != nullptr || AsyncActor != nullptr || Body2D != nullptr; }
    bool IsSimulatingPhysics() const { return bSimulatePhysics && HasPhysicsBody(); }
    bool IsSimulationRequested() const { return bSimulatePhysics; }
    // A null scene counts as having an asynchronous scene.
    bool UsesAsyncScene(const FPhysScene* Scene) const;
    void SetUseAsyncScene(bool bUse) { bUseAsyncScene = bUse; }
    // Negative: the synchronous actor, else the asynchronous one; 0 synchronous; 1 and 2
    // asynchronous; above: null.
    physx::PxRigidActor* GetActorForScene(int32 SceneType) const;
    // The physics engine's only rigid-body kind is the rigid dynamic, so both answer the
    // synchronous (else asynchronous) actor when it is one.
    physx::PxRigidDynamic* GetRigidBody() const { return GetRigidDynamic(); }
    physx::PxRigidDynamic* GetRigidDynamic() const;
    FName GetCollisionProfileName() const { return CollisionProfileName; }
    ECollisionChannel GetObjectType() const { return ECollisionChannel(ObjectType); }
    ECollisionResponse GetResponseToChannel(int32 Channel) const { return CollisionResponses.GetResponse(Channel); }
    ECollisionEnabled GetEffectiveCollisionEnabled() const;
    UBodySetup* GetBodySetup() const;
    FWalkableSlopeOverride GetWalkableSlopeOverride() const;
    // Bytes the physics engine holds for the actors.
    SIZE_T GetEngineMemorySize() const;
    // Empties Shapes, appends the synchronous actor's shapes, then (unless shared) the
    // asynchronous actor's; returns how many came from the synchronous actor.
    int32 GetAllShapes(TArray<physx::PxShape*>& Shapes) const;

    // ---- Collision filtering ----
    // Fills the collision mode and the filter words. Nothing without an actor (or 2D body) or
    // without a body setup; only the mode when there is no collision or no engine actor.
    void BuildShapeFilterData(FShapeCreationData& ShapeData, bool bForceSimpleAsComplex = false) const;
    // Runs after BuildShapeFilterData on the same data; creation passes CollisionEnabled.
    void BuildShapeFlags(FShapeCreationData& ShapeData, ECollisionEnabled UseCollisionEnabled, bool bUseComplexAsSimple) const;
    // Rewrites filter words and shape flags of every live shape under the write locks.
    void UpdatePhysicsFilterData(bool bForceSimpleAsComplex = false);
    // Not verifying: takes the named profile's settings (an unknown name becomes "Custom").
    // Verifying: only renames to "Custom" when the profile is missing or differs.
    void ApplyCollisionProfile(bool bVerify = false);
    void SetCollisionProfileName(FName ProfileName);
    void SetCollisionEnabled(ECollisionEnabled NewType, bool bUpdatePhysicsFilterData = true);
    void SetResponseToChannel(int32 Channel, ECollisionResponse NewResponse);
    void SetResponseToAllChannels(ECollisionResponse NewResponse);
    void SetNotifyRigidBodyCollision(bool bNewNotify);
    // Load-time upgrade of responses stored by older packages; Owner is the loaded component
    // or body setup.
    void FixupLoadedCollisionData(const UObject* Owner);

    // Triangle meshes with complex materials get those, in order; other shapes SimpleMaterial.
    static void ApplyMaterialToShape_AssumesLocked(physx::PxShape& Shape, physx::PxMaterial* SimpleMaterial,
                                                   const TArray<UPhysicalMaterial*>& ComplexMaterials, bool bSharedShape);

    // ---- Mass and dynamic properties ----
    // The physical material of simple shapes: the override, else the body setup's, else null.
    UPhysicalMaterial* GetSimplePhysicalMaterial() const;
    void RecomputeMass();
    void SetMassScale(float InMassScale);
    void ApplyDamping();
    void SetMaxAngularVelocity(float DegreesPerSecond, bool bAddToCurrent);
    // The caller holds the write lock of the body's scene.
    void ApplyDynamicSettings_AssumesLocked();
    float GetMass() const;  // kilograms, 0 without a rigid body
    FVector GetInertiaTensor() const;
    FVector GetCentreOfMass() const;  // world position
    static int32 CountSimulationShapes(const physx::PxRigidActor& Actor);

    // ---- Creation and termination (BodyInstanceCreation.cpp) ----
    // Makes this body's physics-engine actor(s) from Setup at Transform (scale included) and
    // adds them to Scene's physics-engine scenes: a rigid static unless the owner is movable,
    // then a rigid dynamic, kinematic unless bSimulatePhysics. A body that has actors already is
    // left as it is; geometry that yields no shapes makes no actor. Scene may be null (actors are
    // made but added nowhere). Not re-entrant: single creation reuses one static batch.
    // Aggregate: the physics-engine stand-in has none, so a given one is bypassed as a full one
    // would be and the actors go to the scenes directly.
    void InitBody(UBodySetup* InSetup, const FTransform& Transform, UPrimitiveComponent* Owner, FPhysScene* Scene,
                  physx::PxAggregate* Aggregate = nullptr);
    // The same with the owner's facts given, for callers that know them.
    void InitBody(UBodySetup* InSetup, const FTransform& Transform, UPrimitiveComponent* Owner, const FBodyOwnerFacts& OwnerFacts,
                  FPhysScene* Scene);
    // Static bodies for many instances of one setup (Transforms[i] for Bodies[i]); their actors
    // are queued with Scene and join it at the start of its next frame.
    static void InitStaticBodyBatch(const TArray<FBodyInstance*>& Bodies, const TArray<FTransform>& Transforms, UBodySetup* InSetup,
                                    UPrimitiveComponent* Owner, FPhysScene* Scene);
    // Releases the actors (under their scenes' write locks), the aggregate and the axis lock,
    // and forgets owner and setup. Harmless on a body never created and when called twice.
    void TermBody();

    // ---- Motion, forces, sleep and simulation (BodyInstanceMotion.cpp) ----
    // The actor's pose with scale 1 (identity without an actor); read under the read lock.
    FTransform GetWorldTransform() const;
    FTransform GetWorldTransform_AssumesLocked() const;
    // Ignored when the transform holds a NaN or its rotation is not of unit length (within
    // 0.0001). A kinematic body moved without teleport gets it as its kinematic target (reached
    // at the end of the next step); otherwise the pose is set at once.
    void SetBodyTransform(const FTransform& NewTransform, bool bTeleport);
    void SetLinearVelocity(const FVector& Velocity, bool bAddToCurrent);
    FVector GetLinearVelocity() const;  // cm/s, zero without a rigid body
    void SetAngularVelocity(const FVector& DegreesPerSecond, bool bAddToCurrent);
    FVector GetAngularVelocity() const;  // degrees per second
    FVector GetAngularVelocity_AssumesLocked() const;
    FVector GetVelocityAtPoint_AssumesLocked(const FVector& Point) const;
    // Forces and impulses do nothing on a kinematic body. Substepped forces are buffered when the
    // body's scene sub-steps.
    void AddForce(const FVector& Force, bool bAllowSubstepping, bool bAccelChange);
    void AddForceAtPosition(const FVector& Force, const FVector& Position, bool bAllowSubstepping);
    void AddTorque(const FVector& Torque, bool bAllowSubstepping, bool bAccelChange);
    void AddImpulse(const FVector& Impulse, bool bVelChange);
    void AddImpulseAtPosition(const FVector& Impulse, const FVector& Position);
    void AddAngularImpulse(const FVector& AngularImpulse, bool bVelChange);
    void AddRadialImpulse(const FVector& Origin, float Radius, float Strength, ERadialImpulseFalloff Falloff, bool bVelChange);
    void AddRadialForce(const FVector& Origin, float Radius, float Strength, ERadialImpulseFalloff Falloff, bool bAccelChange,
                        bool bAllowSubstepping);
    // Wake and PutToSleep act on simulated rigid dynamics only.
    void Wake();
    void PutToSleep();
    bool IsAwake() const;  // false without a rigid dynamic
    bool IsDynamic() const;
    // Stores the flag; when it changed, the actor follows and an enabled body wakes.
    void SetGravityEnabled(bool bEnabled);
    // Unless bMaintainBlendWeight, PhysicsBlendWeight becomes 1 when simulating, else 0.
    void SetBodySimulatePhysics(bool bSimulate, bool bMaintainBlendWeight = false);
    // Kinematic flag, continuous collision and wake from the simulation request.
    void ApplySimulationState();
    // Default follows the physics settings' default degrees of freedom.
    EDOFMode GetEffectiveDOFMode(EDOFMode Mode) const;
    // Normal of the plane the resolved mode keeps the body in; zero for none.
    FVector GetLockedPlaneNormal() const;

    // ---- Live shape updates and welding (BodyInstanceShapes.cpp) ----
    // Rescales the live shapes in place (spheres keep uniform, capsules X-Y uniform scale).
    // False when nothing changed: no actor, a change of 0.0001 or less, or every rescaled shape
    // invalid (each reported to the "PIE" message log and left as it was).
    bool UpdateBodyScale(const FVector& NewScale);
    // Gives every shape the current simple and complex materials.
    void ReapplyMaterials();
    // The override, the owner's body's override, the setup's material, the owner's slot-0
    // material's, else the default physical material; never null.
    UPhysicalMaterial* GetSimpleShapeMaterial() const;
    // One per material slot of the owner (the default physical material for an empty slot);
    // empty without an owner.
    void GetComplexShapeMaterials(TArray<UPhysicalMaterial*>& OutMaterials) const;
    // Moves the setup's triangle-mesh vertices (one position each, in order) and refreshes the
    // triangle-mesh shapes so that queries and contacts see them.
    void RefreshTriangleMeshVertices(const TArray<FVector>& NewPositions);
    // Moves Child's geometry onto this body's actors at ChildTransform (world) and releases the
    // child's own actors; the moved shapes keep naming Child. False without Child's setup.
    bool Weld(FBodyInstance* Child, const FTransform& ChildTransform);
    // Removes the shapes naming Child from this body's actors; the child has no actor after.
    void UnWeld(FBodyInstance* Child);
    // Materials, filter data, mass and damping after the shape set changed.
    void RefreshAfterShapeChange();

    // ---- Queries against this body alone (BodyInstanceQueries.cpp) ----
    // The nearest hit of the segment on the body's simple (or, with bTraceComplex, complex)
    // shapes. False for a segment of 0.0001 or less and without a hit.
    bool LineTrace(FHitResult& OutHit, const FVector& Start, const FVector& End, bool bTraceComplex, bool bReturnPhysicalMaterial = false) const;
    // The first shape, in shape order, that Shape (unrotated) hits moving from Start to End; a
    // nearly zero shape is a line trace.
    bool Sweep(FHitResult& OutHit, const FVector& Start, const FVector& End, const FTraceShape& Shape, bool bTraceComplex) const;
    // Whether Shape at Position and Rotation overlaps the body; OutMTD (optional) gets the
    // separation from the first overlapping shape.
    bool OverlapShape(const FVector& Position, const FQuat& Rotation, const FTraceShape& Shape, FMTDResult* OutMTD = nullptr) const;
    bool OverlapGeometry(const physx::PxGeometry& Geometry, const physx::PxTransform& Pose, FMTDResult* OutMTD = nullptr) const;
    // Whether the body's own shapes placed at Position and Rotation overlap any of Bodies.
    bool OverlapsAnyBody(const FVector& Position, const FQuat& Rotation, const TArray<FBodyInstance*>& Bodies) const;
    // The world's overlaps of the body's convex-kind shapes placed at Position and Rotation
    // (WorldToComponent, when given, places them relative to the body's current pose); true
    // when one blocks.
    bool OverlapMulti(TArray<FOverlapResult>& OutOverlaps, const UWorld* World, const FTransform* WorldToComponent, const FVector& Position,
                      const FQuat& Rotation, uint8 TestChannel, const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams,
                      const FTraceObjectParams& ObjectParams) const;
    // Distance (cm) from Location to the body's non-triangle-mesh shapes, 0 inside one;
    // OutClosest the nearest point (Location when inside). -1 when no shape could be measured.
    float GetDistanceToBody(const FVector& Location, FVector& OutClosest) const;
    // World bounds of a rigid body (grown by 1%); an invalid box for static or missing actors.
    FBox GetBounds() const;

    // ---- Scene locks ----
    template <typename TOperation> void RunUnderSceneReadLock(TOperation&& Operation) const {
        physx::PxScene* Scene = LockSceneForRead();
        Operation();
        UnlockRead(Scene);
    }
    // The synchronous scene's lock is taken first and released first.
    template <typename TOperation> void RunUnderSceneWriteLocks(TOperation&& Operation) const {
        physx::PxScene* Scenes[2];
        LockScenesForWrite(Scenes);
        Operation();
        UnlockWrite(Scenes);
    }
    // Runs Operation(PxRigidDynamic&) under the read or write lock of the chosen actor's scene
    // (synchronous actor, else asynchronous) when that actor is a rigid body; false when it did
    // not run (a static actor's scene lock is still taken and released).
    template <typename TOperation> bool RunOnRigidBody(TOperation&& Operation, bool bWrite) const {
        return RunOnRigidDynamic(Operation, bWrite);
    }
    template <typename TOperation> bool RunOnRigidDynamic(TOperation&& Operation, bool bWrite) const {
        physx::PxScene* Scene = nullptr;
        physx::PxRigidActor* Actor = LockChosenActor(bWrite, Scene);
        if (Actor == nullptr) return false;
        physx::PxRigidDynamic* Dynamic = AsRigidDynamic(Actor);
        if (Dynamic != nullptr) Operation(*Dynamic);
        UnlockChosen(Scene, bWrite);
        return Dynamic != nullptr;
    }

private:
    // Releases the actors under their scenes' write locks and clears the scene indices.
    void ReleaseEngineActors();
    physx::PxScene* LockSceneForRead() const;
    static void UnlockRead(physx::PxScene* Scene);
    void LockScenesForWrite(physx::PxScene* (&Scenes)[2]) const;
    static void UnlockWrite(physx::PxScene* (&Scenes)[2]);
    // The actor RunOnRigid* works on (synchronous, else asynchronous) and its scene, locked.
    physx::PxRigidActor* LockChosenActor(bool bWrite, physx::PxScene*& Scene) const;
    static void UnlockChosen(physx::PxScene* Scene, bool bWrite);
    static physx::PxRigidDynamic* AsRigidDynamic(physx::PxRigidActor* Actor);
};
DECLARE_SCRIPT_STRUCT(FBodyInstance)
