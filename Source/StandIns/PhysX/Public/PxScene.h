// Physics-engine stand-in: scenes. A scene steps its actors and joints over one Bullet world,
// decides which shape pairs touch through the caller's filter shader, reports contacts, sleep
// and joint breaks through the simulation event callback, and answers scene queries.
// Threads: any thread may step or query a scene, but readers must hold the read lock and
// writers the write lock (lockRead/lockWrite); a thread may take either lock again while it
// holds the write lock, and the read lock again while it holds the read lock.
#pragma once

#include "PxPhysics.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace physx {

class PxD6Joint;
struct FPxSceneWorld;

// --- Filtering -------------------------------------------------------------------------------

// Bits 0-3: object type (0 static actor, 1 dynamic actor); bit 4: kinematic; bit 5: the shape
// is a trigger.
using PxFilterObjectAttributes = PxU32;
struct PxFilterObjectFlag {
    enum Enum : PxU32 { eRIGID_STATIC = 0, eRIGID_DYNAMIC = 1, eKINEMATIC = 1u << 4, eTRIGGER = 1u << 5 };
};
inline bool PxFilterObjectIsKinematic(PxFilterObjectAttributes Attributes) { return (Attributes & PxFilterObjectFlag::eKINEMATIC) != 0; }
inline bool PxFilterObjectIsTrigger(PxFilterObjectAttributes Attributes) { return (Attributes & PxFilterObjectFlag::eTRIGGER) != 0; }
inline PxU32 PxGetFilterObjectType(PxFilterObjectAttributes Attributes) { return Attributes & 0xF; }

// What the shader returns: 0 keeps the pair; kill drops it until the two shapes part;
// suppress drops it while it lasts.
struct PxFilterFlag {
    enum Enum : PxU32 { eDEFAULT = 0, eKILL = 1, eSUPPRESS = 2 };
};
using PxFilterFlags = PxU32;

struct PxPairFlag {
    enum Enum : PxU32 {
        eSOLVE_CONTACT = 0x1,
        eMODIFY_CONTACTS = 0x2,
        eNOTIFY_TOUCH_FOUND = 0x4,
        eNOTIFY_TOUCH_PERSISTS = 0x8,
        eNOTIFY_TOUCH_LOST = 0x10,
        eNOTIFY_CONTACT_POINTS = 0x200,
        eDETECT_DISCRETE_CONTACT = 0x400,
        eDETECT_CCD_CONTACT = 0x800,
        eCONTACT_DEFAULT = eSOLVE_CONTACT | eDETECT_DISCRETE_CONTACT,
        // What a pair with a trigger shape asks for: reports of entering and leaving.
        eTRIGGER_DEFAULT = eNOTIFY_TOUCH_FOUND | eNOTIFY_TOUCH_LOST | eDETECT_DISCRETE_CONTACT,
    };
};
using PxPairFlags = PxU32;

// Decides every new pair of simulation shapes. ConstantBlock is the scene description's
// filterShaderData (copied into the scene). Runs on the stepping thread; must not call the
// stand-in.
using PxSimulationFilterShader = PxFilterFlags (*)(PxFilterObjectAttributes Attributes0, PxFilterData FilterData0,
                                                   PxFilterObjectAttributes Attributes1, PxFilterData FilterData1,
                                                   PxPairFlags& PairFlags, const void* ConstantBlock, PxU32 ConstantBlockSize);

// A shader that keeps every pair with the default contact flags (trigger flags for a pair with
// a trigger shape).
PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes,
                                              PxFilterData, PxPairFlags& PairFlags, const void*, PxU32);

// --- Simulation events -----------------------------------------------------------------------

struct PxContactPairPoint {
    PxVec3 position;    // world
    PxReal separation;  // negative when penetrating
    PxVec3 normal;      // world, from shape 1 towards shape 0
    PxVec3 impulse;     // applied along the normal this step
    PxU32 internalFaceIndex0, internalFaceIndex1;
};

struct PxContactPair {
    PxShape* shapes[2];
    PxPairFlags events;  // which notification this is (eNOTIFY_TOUCH_*)
    PxU32 contactCount;
    // Copies up to Capacity points; returns the count copied. Valid only inside onContact.
    PxU32 extractContacts(PxContactPairPoint* Buffer, PxU32 Capacity) const;
    const PxContactPairPoint* Points = nullptr;
};

struct PxContactPairHeader {
    PxRigidActor* actors[2];
};

// A simulation shape of another actor entered (eNOTIFY_TOUCH_FOUND) or left
// (eNOTIFY_TOUCH_LOST) a trigger shape during the step. Pairs of two triggers or of two static
// actors are not reported; a pair whose actor or shape leaves the scene ends without a report.
struct PxTriggerPair {
    PxShape* triggerShape;
    PxRigidActor* triggerActor;
    PxShape* otherShape;
    PxRigidActor* otherActor;
    PxPairFlag::Enum status;
};

struct PxConstraintInfo {
    PxD6Joint* joint;
};

// Receives the step's events inside fetchResults, on the thread that fetches, with the scene's
// write lock held by the stand-in. The arrays live only for the call.
class PxSimulationEventCallback {
public:
    virtual ~PxSimulationEventCallback() = default;
    virtual void onConstraintBreak(PxConstraintInfo* Constraints, PxU32 Count) = 0;
    virtual void onWake(PxRigidActor** Actors, PxU32 Count) = 0;
    virtual void onSleep(PxRigidActor** Actors, PxU32 Count) = 0;
    virtual void onContact(const PxContactPairHeader& Header, const PxContactPair* Pairs, PxU32 Count) = 0;
    virtual void onTrigger(PxTriggerPair* Pairs, PxU32 Count) = 0;
};

// --- Scenes ----------------------------------------------------------------------------------

struct PxSceneFlag {
    enum Enum : PxU32 { eENABLE_ACTIVETRANSFORMS = 0x2, eENABLE_CCD = 0x1, eREQUIRE_RW_LOCK = 0x1000 };
};

// Debug-visualisation parameters of a scene (numbers as the engine passes them); 0 is the
// global scale, every other parameter is off at 0. The stand-in draws nothing: it keeps the
// values for the caller.
struct PxVisualizationParameter {
    enum Enum : PxU32 { eSCALE = 0, eWORLD_AXES = 1, eBODY_AXES = 2, eBODY_MASS_AXES = 3, eCONTACT_POINT = 7,
                        eCONTACT_NORMAL = 8, eCONTACT_ERROR = 9, eCONTACT_FORCE = 10, eCOLLISION_SHAPES = 13,
                        eJOINT_LOCAL_FRAMES = 21, eJOINT_LIMITS = 22, eNUM_VALUES = 32 };
};

struct PxSceneDesc {
    explicit PxSceneDesc(const PxTolerancesScale& Scale) : tolerancesScale(Scale) {}
    PxTolerancesScale tolerancesScale;
    PxVec3 gravity;
    PxSimulationFilterShader filterShader = &PxDefaultSimulationFilterShader;
    const void* filterShaderData = nullptr;
    PxU32 filterShaderDataSize = 0;
    PxSimulationEventCallback* simulationEventCallback = nullptr;
    PxReal bounceThresholdVelocity = 0.2f;
    PxU32 flags = 0;
    void* userData = nullptr;
    bool isValid() const { return filterShader != nullptr && gravity.isFinite() && tolerancesScale.isValid(); }
};

struct PxQueryHit {
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
    PxU32 faceIndex = 0xFFFFFFFFu;  // triangle of a triangle mesh or height field, else none
    PxVec3 position;                // world
    PxVec3 normal;                  // world, unit, against the query's direction
    PxReal distance = PX_MAX_F32;   // along the ray or sweep; 0 for initial overlaps
};

// ePOSTFILTER asks the hit-typed callback again once a hit is computed; eANY_HIT stops at the
// first blocking hit; eNO_BLOCK reports every blocking hit as a touch.
struct PxQueryFlag {
    enum Enum : PxU32 { eSTATIC = 1, eDYNAMIC = 2, ePREFILTER = 4, ePOSTFILTER = 8, eANY_HIT = 16, eNO_BLOCK = 32 };
};

// What a shape is to a hit-typed query: skipped, reported as a touch, or a block that ends the
// query at its distance.
struct PxQueryHitType {
    enum Enum : PxU32 { eNONE = 0, eTOUCH = 1, eBLOCK = 2 };
};

// Decides which shapes a query sees: a shape is tested when its actor's kind is in Flags and,
// with ePREFILTER, the callback returns true for it.
class PxQueryFilterCallback {
public:
    virtual ~PxQueryFilterCallback() = default;
    virtual bool preFilter(const PxFilterData& QueryData, const PxShape* Shape, const PxRigidActor* Actor) = 0;
};

// The hit-typed filter of the queries that report touches as well as a block. Called on the
// querying thread, under the caller's read lock; must not call the stand-in's scene.
class PxQueryHitFilterCallback {
public:
    virtual ~PxQueryHitFilterCallback() = default;
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& QueryData, const PxShape* Shape, const PxRigidActor* Actor) = 0;
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& QueryData, const PxQueryHit& Hit) = 0;
};

// The nearest block plus up to maxNbTouches touches written to the caller's array (touches
// beyond it are dropped). Touches farther than the block are not reported; touches come in no
// particular order.
struct PxHitBuffer {
    PxHitBuffer(PxQueryHit* Touches = nullptr, PxU32 MaxTouches = 0) : touches(Touches), maxNbTouches(MaxTouches) {}
    PxQueryHit block;
    bool hasBlock = false;
    PxQueryHit* touches;
    PxU32 maxNbTouches;
    PxU32 nbTouches = 0;
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }
};

struct PxQueryFilterData {
    PxFilterData data;
    PxU32 flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
};

// Up to MaxHits overlapping shapes, in no particular order.
struct PxOverlapBuffer {
    std::vector<PxQueryHit> touches;
    PxU32 maxHits = 64;
};

class PxScene {
public:
    ~PxScene();
    void release();
    PxPhysics& getPhysics() const { return *Physics; }

    // Reentrant read/write lock (see the header's opening lines). File and Line name the
    // caller for diagnostics only.
    void lockRead(const char* File = nullptr, PxU32 Line = 0);
    void unlockRead();
    void lockWrite(const char* File = nullptr, PxU32 Line = 0);
    void unlockWrite();

    void setGravity(const PxVec3& Gravity);
    PxVec3 getGravity() const { return Gravity; }
    void addActor(PxRigidActor& Actor);
    void addActors(PxRigidActor* const* Actors, PxU32 Count);
    void removeActor(PxRigidActor& Actor, bool bWakeOnLostTouch = true);
    void removeActors(PxRigidActor* const* Actors, PxU32 Count, bool bWakeOnLostTouch = true);
    PxU32 getNbActors() const { return PxU32(Actors.size()); }
    PxD6Joint* findJointOf(const PxRigidActor& Actor) const;

    // Steps by ElapsedTime seconds on the calling thread; CompletionTask (optional) is released
    // when the step is done. A non-positive or non-finite time is refused with an error.
    void simulate(PxReal ElapsedTime, PxBaseTask* CompletionTask = nullptr);
    // Delivers the step's events to the simulation event callback; true when a step was waiting.
    bool fetchResults(bool bBlock = true);
    bool checkResults(bool bBlock = false) const { return bStepDone; }
    // Refused (with an error) for a parameter out of range or a non-finite or negative value.
    void setVisualizationParameter(PxVisualizationParameter::Enum Parameter, PxReal Value);
    PxReal getVisualizationParameter(PxVisualizationParameter::Enum Parameter) const {
        return Parameter < PxVisualizationParameter::eNUM_VALUES ? Visualization[Parameter] : 0.0f;
    }
    // Shifts every position in the scene by -Shift (the engine's world-origin rebasing).
    void shiftOrigin(const PxVec3& Shift);

    // Closest blocking hit along the ray within Distance; false when nothing is hit. Origin
    // and the unit Direction must be finite.
    bool raycast(const PxVec3& Origin, const PxVec3& UnitDir, PxReal Distance, PxQueryHit& Hit,
                 const PxQueryFilterData& Filter = PxQueryFilterData(), PxQueryFilterCallback* FilterCall = nullptr) const;
    // Closest hit of Geometry (sphere, box, capsule or convex) moved from Pose along UnitDir.
    // A shape the geometry already overlaps at Pose is hit at distance 0.
    bool sweep(const PxGeometry& Geometry, const PxTransform& Pose, const PxVec3& UnitDir, PxReal Distance,
               PxQueryHit& Hit, const PxQueryFilterData& Filter = PxQueryFilterData(),
               PxQueryFilterCallback* FilterCall = nullptr) const;
    // Shapes Geometry overlaps at Pose; true when at least one was found.
    bool overlap(const PxGeometry& Geometry, const PxTransform& Pose, PxOverlapBuffer& Hits,
                 const PxQueryFilterData& Filter = PxQueryFilterData(), PxQueryFilterCallback* FilterCall = nullptr) const;

    // Hit-typed forms: every shape the filter does not drop is tested and sorted into Hits as a
    // block or a touch (without ePREFILTER or a callback, as a block). True when any hit was
    // reported. Same inputs and failures as the forms above.
    bool raycast(const PxVec3& Origin, const PxVec3& UnitDir, PxReal Distance, PxHitBuffer& Hits,
                 const PxQueryFilterData& Filter, PxQueryHitFilterCallback* FilterCall) const;
    bool sweep(const PxGeometry& Geometry, const PxTransform& Pose, const PxVec3& UnitDir, PxReal Distance, PxHitBuffer& Hits,
               const PxQueryFilterData& Filter, PxQueryHitFilterCallback* FilterCall) const;
    bool overlap(const PxGeometry& Geometry, const PxTransform& Pose, PxHitBuffer& Hits, const PxQueryFilterData& Filter,
                 PxQueryHitFilterCallback* FilterCall) const;

    void* userData = nullptr;

    // Stand-in internals.
    PxPhysics* Physics = nullptr;
    PxVec3 Gravity;
    PxSimulationFilterShader FilterShader = nullptr;
    std::vector<PxU8> FilterShaderData;
    PxSimulationEventCallback* EventCallback = nullptr;
    std::vector<PxRigidActor*> Actors;
    std::vector<PxD6Joint*> Joints;
    std::unique_ptr<FPxSceneWorld> World;
    bool bStepDone = false;
    PxReal Visualization[PxVisualizationParameter::eNUM_VALUES] = {};
    PxReal LastStep = 1.0f / 60.0f;
    void FilterPair(const PxRigidActor& A, const PxRigidActor& B, bool& bKeep) const;
    void AddJoint(PxD6Joint& Joint);
    // Drops, without a report, the trigger pairs of a shape (or of every shape of an actor).
    void ForgetTriggerPairsOf(const PxShape* Shape, const PxRigidActor* Actor);
    void RemoveJoint(PxD6Joint& Joint);

private:
    std::mutex LockMutex;
    std::condition_variable LockChanged;
    std::atomic<uint64_t> WriterThread{0};
    PxU32 WriterDepth = 0;
    PxU32 Readers = 0;
};

// Holds a scene's read or write lock for a scope.
class PxSceneReadLock {
public:
    explicit PxSceneReadLock(PxScene& InScene, const char* File = nullptr, PxU32 Line = 0) : Scene(InScene) { Scene.lockRead(File, Line); }
    ~PxSceneReadLock() { Scene.unlockRead(); }
    PxSceneReadLock(const PxSceneReadLock&) = delete;
    PxSceneReadLock& operator=(const PxSceneReadLock&) = delete;
private:
    PxScene& Scene;
};

class PxSceneWriteLock {
public:
    explicit PxSceneWriteLock(PxScene& InScene, const char* File = nullptr, PxU32 Line = 0) : Scene(InScene) { Scene.lockWrite(File, Line); }
    ~PxSceneWriteLock() { Scene.unlockWrite(); }
    PxSceneWriteLock(const PxSceneWriteLock&) = delete;
    PxSceneWriteLock& operator=(const PxSceneWriteLock&) = delete;
private:
    PxScene& Scene;
};

} // namespace physx
