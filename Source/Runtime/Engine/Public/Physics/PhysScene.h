// FPhysScene: a world's physics. It holds up to three physics-engine scenes (synchronous, cloth
// and the optional asynchronous one), each registered under a process-wide scene index, steps
// them once per frame (whole or in sub-steps), batches actor insertions and removals to the
// start of a frame and keeps the no-collision tables the pair filter reads. Game thread only;
// every change to a physics-engine scene is made under its write lock. The physics engine steps
// on the calling thread, so a step started by StartFrame is complete when EndFrame fetches it.
#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "CoreTypes.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "Physics/CollisionFilter.h"

namespace physx {
class PxRigidActor;
class PxRigidDynamic;
class PxScene;
} // namespace physx

class FPhysXVehicleManager;
class FSceneSubstepper;

enum EPhysicsSceneType : int32 { PST_Sync = 0, PST_Cloth = 1, PST_Async = 2, PST_MAX = 3 };

enum ERadialImpulseFalloff : uint8 { RIF_Constant = 0, RIF_Linear = 1, RIF_MAX = 2 };

// Where a body stands with its scene (FBodyInstance::PendingAddState); the scene changes it only
// through its pending lists.
enum class EBodySceneState : uint8 { NotAdded = 0, AwaitingAdd = 1, Added = 2, AwaitingRemove = 3, Removed = 4 };

struct FBodyInstance;

class FPhysScene {
public:
    // Reads the physics settings and creates the scenes; without a started physics engine it
    // creates none and every operation does nothing.
    FPhysScene();
    // Completes running steps, then hands the scenes to the deferred-release queue.
    ~FPhysScene();
    FPhysScene(const FPhysScene&) = delete;
    FPhysScene& operator=(const FPhysScene&) = delete;

    // The physics-engine scene of a type, or null (no such scene, or physics is off).
    physx::PxScene* GetPhysicsEngineScene(EPhysicsSceneType SceneType) const;
    int32 GetSceneIndex(EPhysicsSceneType SceneType) const { return SceneIndex[SceneType]; }
    int32 GetSceneTypeCount() const { return SceneTypeCount; }
    bool HasAsyncScene() const { return bHasAsyncScene; }
    const FNoCollisionTables& GetNoCollisionTables() const { return NoCollisionTables; }
    // PST_Async when the settings enable the asynchronous scene and the body asks for it.
    EPhysicsSceneType GetSceneTypeOfBody(const FBodyInstance& Body) const;

    // ---- The frame (the world's physics tick functions call these) ----
    // Stores the frame's delta and the largest step; with Gravity, sets it on every scene.
    void SetFrameParameters(const FVector* Gravity, float DeltaSeconds, float InMaxPhysicsDeltaTime);
    // Start of physics: applies the queued no-collision tables and memberships, then steps the
    // synchronous scene.
    void StartFrame();
    // Start of cloth: steps the cloth scene and, when present, the asynchronous one.
    void StartClothAndAsyncScenes();
    // End of physics: fetches the synchronous step (and the asynchronous one started last frame)
    // and ends the frame.
    void EndFrame();
    // Steps one scene type once per frame; false when no step started (already stepping, no
    // scene, or a step length not above zero).
    bool TickPhysScene(EPhysicsSceneType SceneType);
    // Fetches a running step's results; nothing when the type is not stepping.
    void CompleteSceneStep(EPhysicsSceneType SceneType);
    // Completes every running step.
    void WaitPhysScenes();
    bool IsSceneStepping(EPhysicsSceneType SceneType) const { return bSceneStepping[SceneType]; }
    float GetSmoothedStepTime(EPhysicsSceneType SceneType) const { return SmoothedStepTime[SceneType]; }
    FSceneSubstepper* GetSubstepper(EPhysicsSceneType SceneType) const { return SubSteppers[SceneType]; }

    // ---- Bodies ----
    // Adds the actor at the start of the next frame (a body awaiting removal is kept instead).
    void QueueBodyForAdding(FBodyInstance& Body, physx::PxRigidActor& Actor, EPhysicsSceneType SceneType);
    // Removes the actor at the start of the next frame (a body still awaiting addition is
    // simply dropped from the add list).
    void QueueBodyForRemoval(FBodyInstance& Body, physx::PxRigidActor& Actor, EPhysicsSceneType SceneType);
    // Forgets the body everywhere the scene still holds it for a later frame.
    void RemoveBodyFromPendingLists(FBodyInstance& Body);
    void ApplyPendingMembership();
    // Table null: the identifier's table is removed. Applied at the start of the next frame.
    void QueueNoCollisionTable(uint32 OwnerIdentifier, const TSet<FRigidBodyIndexPair>* Table);
    void ApplyNoCollisionTableChanges();

    // Forces, torques, radial forces and kinematic targets. With bAllowSubstepping and
    // sub-stepping on for the body's scene they are buffered and applied before every sub-step
    // of the next step; else at once, waking the body. Non-finite input is refused with a
    // warning. Force and torque with bAccelChange ignore the body's mass.
    void AddForceToBody(FBodyInstance& Body, const FVector& Force, const FVector* Position, bool bAllowSubstepping, bool bAccelChange);
    void AddTorqueToBody(FBodyInstance& Body, const FVector& Torque, bool bAllowSubstepping, bool bAccelChange);
    void AddRadialForceToBody(FBodyInstance& Body, const FVector& Origin, float Radius, float Strength,
                              ERadialImpulseFalloff Falloff, bool bAccelChange, bool bAllowSubstepping);
    void SetBodyKinematicTarget(FBodyInstance& Body, const FTransform& Target, bool bAllowSubstepping);
    // Shifts every scene by -Offset (world-origin rebasing).
    void ApplyWorldOffset(const FVector& Offset);

    // The scene registered under an index, or null.
    static physx::PxScene* FindPhysicsEngineSceneByIndex(int32 Index);

    // The wheeled vehicles of the synchronous scene (null without that scene). Owned here.
    FPhysXVehicleManager* GetVehicleManager() const { return VehicleManager; }

private:
    void InitPhysicsEngineScene(EPhysicsSceneType SceneType);
    void TermPhysicsEngineScene(EPhysicsSceneType SceneType);
    void FinishPhysicsFrame();
    bool IsSubstepping(EPhysicsSceneType SceneType) const;
    physx::PxRigidActor* ActorOf(const FBodyInstance& Body) const;
    // Routes one change to a simulated body: to its scene's sub-stepper when the change may be
    // sub-stepped and the scene sub-steps (Buffer(Substepper, Dynamic)), else applied at once
    // under the scene's write lock (Apply(Dynamic)). Bodies without a dynamic actor are skipped.
    template <typename FBuffer, typename FApply>
    void ApplyToDynamicBody(FBodyInstance& Body, bool bAllowSubstepping, FBuffer&& Buffer, FApply&& Apply);

    struct FPendingMembership {
        TArray<FBodyInstance*> AddBodies;
        TArray<physx::PxRigidActor*> AddActors;
        TArray<FBodyInstance*> RemoveBodies;
        TArray<physx::PxRigidActor*> RemoveActors;
    };
    struct FNoCollisionTableChange {
        uint32 OwnerIdentifier;
        bool bRemove;
        TSet<FRigidBodyIndexPair> Table;
    };

    bool bHasAsyncScene = false;
    bool bSubstepping = false;
    bool bSubsteppingAsync = false;
    int32 SceneTypeCount = 2;
    int32 SceneIndex[PST_MAX] = {};
    bool bSceneStepping[PST_MAX] = {};
    float SmoothedStepTime[PST_MAX] = {};
    float StepSmoothingFactor[PST_MAX] = {};
    float FrameDeltaSeconds = 0.0f;
    float MaxPhysicsDeltaTime = 0.0f;
    // The delta the synchronous scene took this frame; the asynchronous scene steps with it.
    float SyncStepDeltaSeconds = 0.0f;
    FPendingMembership PendingMembership[PST_MAX];
    FSceneSubstepper* SubSteppers[PST_MAX] = {};
    FPhysXVehicleManager* VehicleManager = nullptr;
    FNoCollisionTables NoCollisionTables;
    TArray<FNoCollisionTableChange> NoCollisionTableChanges;
};
