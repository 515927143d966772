/*
 * Owns a set of physics-engine scenes (synchronous, cloth and, when settings enable it,
 * asynchronous), registers them by index in a process-wide map and drives their stepping. A frame
 * runs SetFrameParameters, then StartFrame (which applies queued no-collision tables and body
 * membership, then starts the synchronous step), then StartClothAndAsyncScenes, then EndFrame,
 * which fetches results. Body additions and removals are queued and applied only at frame start
 * under each scene's write lock. Forces, torques and kinematic targets go to a substepper when
 * substepping, otherwise straight to the actor.
 */
#include "Physics/PhysScene.h"

#include "Logging/LogMacros.h"
#include "Physics/BodyInstance.h"
#include "Physics/ConstraintInstance.h"
#include "Physics/PhysSubstepping.h"
#include "Physics/PhysicsEngine.h"
#include "Physics/PhysicsSettings.h"
#include "PhysXConversions.h"
#include "PxD6Joint.h"
#include "PxScene.h"
#include "Vehicles/PhysXVehicleManager.h"

#include <algorithm>
#include <cmath>

DEFINE_LOG_CATEGORY_STATIC(LogPhysScene, Log, All);

namespace {

// Every physics-engine scene of the process by its index; indices only grow, so a stale index
// never finds another world's scene.
TMap<int32, physx::PxScene*>& SceneMap() {
    static TMap<int32, physx::PxScene*> Map;
    return Map;
}
// Indices start at 1 so that 0 can mean no scene, which GetPhysicsEngineScene checks before
// looking in the map.
int32 GNextSceneIndex = 1;
// The smoothed step length a new scene starts from; the settings' value once the first scene
// of the process is built.
float GInitialAverageFrameRate = 0.016f;
bool GInitialAverageFrameRateRead = false;

// Scene flags as the physics engine numbers them.
constexpr uint32 SceneFlagActiveTransforms = 0x2;
constexpr uint32 SceneFlagStabilization = 0x40;
constexpr uint32 SceneFlagPCM = 0x200;
constexpr uint32 SceneFlagRequireLocks = 0x1000;
constexpr uint32 SceneFlagAdaptiveForce = 0x10;

// The simulation events of every scene: a joint the step broke is reported to its constraint
// (found through the joint's user data). Holds no state, so one serves all scenes.
class FPhysSceneEvents final : public physx::PxSimulationEventCallback {
public:
    void onConstraintBreak(physx::PxConstraintInfo* Constraints, physx::PxU32 Count) override {
        for (physx::PxU32 Index = 0; Index < Count; ++Index) {
            // Joints without user data, or whose user data is not a constraint instance, are
            // skipped.
            const auto* UserData = static_cast<const FPhysicsUserData*>(Constraints[Index].joint->userData);
            if (UserData != nullptr && UserData->Kind == FPhysicsUserData::ConstraintInstance)
                static_cast<FConstraintInstance*>(UserData->Payload)->NotifyBroken();
        }
    }
    // The remaining events are received and ignored.
    void onWake(physx::PxRigidActor**, physx::PxU32) override {}
    void onSleep(physx::PxRigidActor**, physx::PxU32) override {}
    void onContact(const physx::PxContactPairHeader&, const physx::PxContactPair*, physx::PxU32) override {}
    void onTrigger(physx::PxTriggerPair*, physx::PxU32) override {}
};

template <class T> void RemoveSwap(TArray<T>& Array, int32 Index) {
    // Moves the last element into the hole, which takes constant time but does not keep order. The
    // index must be valid. Two parallel arrays stay paired only when both are called with the same
    // index.
    Array[Index] = Array[Array.Num() - 1];
    Array.RemoveAt(Array.Num() - 1);
}

} // namespace

FPhysScene::FPhysScene() {
    const UPhysicsSettings* Settings = UPhysicsSettings::Get();
    bSubstepping = Settings->bSubstepping;
    bSubsteppingAsync = Settings->bSubsteppingAsync;
    bHasAsyncScene = Settings->bEnableAsyncScene;
    // Types are numbered sync, cloth, async, as the factor table below shows, so a count of 2
    // creates only the synchronous and cloth scenes.
    SceneTypeCount = bHasAsyncScene ? 3 : 2;
    float Factors[PST_MAX] = {Settings->SyncSceneSmoothingFactor, 0.0f, Settings->AsyncSceneSmoothingFactor};
    if (!GInitialAverageFrameRateRead) {
        GInitialAverageFrameRate = Settings->InitialAverageFrameRate;
        GInitialAverageFrameRateRead = true;
    }
    for (int32 Type = 0; Type < SceneTypeCount; ++Type) {
        InitPhysicsEngineScene(EPhysicsSceneType(Type));
        bSceneStepping[Type] = false;
        // Each scene starts smoothing from the process-wide initial value.
        SmoothedStepTime[Type] = GInitialAverageFrameRate;
        // NaN fails both comparisons of clamp's contract, so it is caught first.
        StepSmoothingFactor[Type] = std::isnan(Factors[Type]) ? 0.0f : std::clamp(Factors[Type], 0.0f, 1.0f);
    }
    // Without an asynchronous scene its index is 0, so lookups of it return null.
    if (!bHasAsyncScene) SceneIndex[PST_Async] = 0;
}

FPhysScene::~FPhysScene() {
    // Running steps are completed before any scene is torn down. Every type is visited, and types
    // whose index finds no scene return early in TermPhysicsEngineScene.
    WaitPhysScenes();
    for (int32 Type = 0; Type < PST_MAX; ++Type) TermPhysicsEngineScene(EPhysicsSceneType(Type));
}

void FPhysScene::InitPhysicsEngineScene(EPhysicsSceneType SceneType) {
    // Without an SDK no scene, substepper or vehicle manager is made.
    if (!GPhysXSDK) return;
    const UPhysicsSettings* Settings = UPhysicsSettings::Get();
    physx::PxSceneDesc Desc(GPhysXSDK->getTolerancesScale());
    Desc.filterShader = &PhysicsSimulationFilterShader;
    // The pair filter finds this scene's no-collision tables through the scene's address.
    const FPhysScene* Self = this;
    // The engine copies filterShaderDataSize bytes from here when it creates the scene, so the
    // pointer value, not this local, reaches the filter.
    Desc.filterShaderData = &Self;
    Desc.filterShaderDataSize = sizeof(Self);
    Desc.bounceThresholdVelocity = Settings->BounceThresholdVelocity;
    Desc.flags = SceneFlagActiveTransforms | SceneFlagStabilization;
    if (Settings->bEnablePCM) Desc.flags |= SceneFlagPCM;
    if (Settings->bWarnMissingLocks) Desc.flags |= SceneFlagRequireLocks;
    if (SceneType == PST_Async) Desc.flags |= SceneFlagAdaptiveForce;
    Desc.userData = this;
    // One stateless callback object serves every scene of the process.
    static FPhysSceneEvents Events;
    Desc.simulationEventCallback = &Events;
    physx::PxScene* Scene = GPhysXSDK->createScene(Desc);
    // On failure, no substepper or vehicle manager is made for this type.
    if (!Scene) {
        FW_LOG(LogPhysScene, Error, u"The physics engine refused to create physics scene type %d; that scene is off.", int32(SceneType));
        return;
    }
    Scene->userData = this;
    // Each new scene takes a fresh index that is never reused.
    const int32 Index = GNextSceneIndex++;
    SceneMap().Add(Index, Scene);
    SceneIndex[SceneType] = Index;
    // The cloth scene steps without a substepper. The synchronous scene also gets the vehicle
    // manager, which is attached to the substepper just created.
    if (SceneType != PST_Cloth) SubSteppers[SceneType] = new FSceneSubstepper(Scene);
    if (SceneType == PST_Sync) {
        VehicleManager = new FPhysXVehicleManager(Scene);
        SubSteppers[SceneType]->SetVehicleManager(VehicleManager);
    }
}

void FPhysScene::TermPhysicsEngineScene(EPhysicsSceneType SceneType) {
    physx::PxScene* Scene = GetPhysicsEngineScene(SceneType);
    if (!Scene) return;
    // The vehicle manager and the substepper are deleted before the scene is released.
    if (SceneType == PST_Sync) {
        delete VehicleManager;
        VehicleManager = nullptr;
    }
    delete SubSteppers[SceneType];
    SubSteppers[SceneType] = nullptr;
    // A step's work may still refer to the scene until the next safe point.
    if (FPhysicsCommandQueue* Queue = GetPhysicsCommandQueue()) Queue->DeferredReleaseScene(Scene);
    else Scene->release();
    // Clearing the index makes later lookups of this type return null.
    SceneMap().Remove(SceneIndex[SceneType]);
    SceneIndex[SceneType] = 0;
}

physx::PxScene* FPhysScene::FindPhysicsEngineSceneByIndex(int32 Index) {
    physx::PxScene* const* Found = SceneMap().Find(Index);
    return Found ? *Found : nullptr;
}

physx::PxScene* FPhysScene::GetPhysicsEngineScene(EPhysicsSceneType SceneType) const {
    return SceneIndex[SceneType] ? FindPhysicsEngineSceneByIndex(SceneIndex[SceneType]) : nullptr;
}

EPhysicsSceneType FPhysScene::GetSceneTypeOfBody(const FBodyInstance& Body) const {
    // This uses the settings' current async flag, so a body marked for the asynchronous scene
    // falls back to the synchronous one whenever that flag is off.
    return UPhysicsSettings::Get()->bEnableAsyncScene && Body.bUseAsyncScene ? PST_Async : PST_Sync;
}

bool FPhysScene::IsSubstepping(EPhysicsSceneType SceneType) const {
    // Cloth never substeps.
    return (SceneType == PST_Sync && bSubstepping) || (SceneType == PST_Async && bSubsteppingAsync);
}

physx::PxRigidActor* FPhysScene::ActorOf(const FBodyInstance& Body) const {
    return GetSceneTypeOfBody(Body) == PST_Async ? Body.AsyncActor : Body.SyncActor;
}

// ---- The frame ----

void FPhysScene::SetFrameParameters(const FVector* Gravity, float DeltaSeconds, float InMaxPhysicsDeltaTime) {
    FrameDeltaSeconds = DeltaSeconds;
    MaxPhysicsDeltaTime = InMaxPhysicsDeltaTime;
    if (!Gravity) return;
    // The step lengths above are stored even when gravity is refused or absent. A null Gravity
    // leaves every scene's gravity unchanged.
    if (!IsFinite(*Gravity)) {
        FW_LOG(LogPhysScene, Warning, u"Non-finite gravity refused; the scenes keep their gravity.");
        return;
    }
    for (int32 Type = 0; Type < PST_MAX; ++Type) {
        if (physx::PxScene* Scene = GetPhysicsEngineScene(EPhysicsSceneType(Type))) {
            physx::PxSceneWriteLock Lock(*Scene);
            Scene->setGravity(ToPx(*Gravity));
        }
    }
}

void FPhysScene::StartFrame() {
    // Tables and membership are applied first, so this step already filters and simulates with
    // them.
    ApplyNoCollisionTableChanges();
    ApplyPendingMembership();
    TickPhysScene(PST_Sync);
    // The asynchronous scene steps with this recorded delta, so StartFrame must run before
    // StartClothAndAsyncScenes in each frame.
    SyncStepDeltaSeconds = FrameDeltaSeconds;
}

void FPhysScene::StartClothAndAsyncScenes() {
    TickPhysScene(PST_Cloth);
    if (bHasAsyncScene) TickPhysScene(PST_Async);
}

void FPhysScene::EndFrame() {
    // The asynchronous scene's step of the previous frame ends before this frame's results are used.
    if (bHasAsyncScene) CompleteSceneStep(PST_Async);
    CompleteSceneStep(PST_Sync);
    FinishPhysicsFrame();
}

bool FPhysScene::TickPhysScene(EPhysicsSceneType SceneType) {
    // A scene still stepping cannot start again until CompleteSceneStep has fetched its results.
    if (bSceneStepping[SceneType]) return false;
    const bool bSubstepType = IsSubstepping(SceneType);
    // The buffers flip before the step is checked, so they flip even when the step is rejected
    // below.
    if (bSubstepType && SubSteppers[SceneType]) SubSteppers[SceneType]->FlipTargetBuffers();
    float Step = SceneType == PST_Async ? SyncStepDeltaSeconds : FrameDeltaSeconds;
    // The step is clamped to the maximum: a 0.1 s frame with a 0.0333 maximum steps 0.0333.
    Step = std::min(Step, MaxPhysicsDeltaTime);
    // Zero, negative and NaN steps all fail this test and start nothing.
    if (!(Step > 0.0f)) return false;
    const float Factor = StepSmoothingFactor[SceneType];
    // Exponential smoothing: factor 0.5, previous 0.016 and step 0.0333 give 0.5*0.016 +
    // 0.5*0.0333 = 0.02465. A factor of 0 uses the step as it is, and a factor of 1 never moves
    // from the start value.
    SmoothedStepTime[SceneType] = Factor * SmoothedStepTime[SceneType] + (1.0f - Factor) * Step;

    bool bStarted = false;
    if (physx::PxScene* Scene = GetPhysicsEngineScene(SceneType)) {
        // Vehicles take their inputs once per frame and step with every (sub-)step.
        if (SceneType == PST_Sync && VehicleManager) VehicleManager->PrepareVehicles(Step);
        if (bSubstepType && SubSteppers[SceneType]) {
            // Substepping works from the raw clamped step, while the direct path below uses the
            // smoothed one.
            SubSteppers[SceneType]->UpdateSubstepTime(Step);
            bStarted = SubSteppers[SceneType]->RunSubsteps();
        } else {
            if (SceneType == PST_Sync && VehicleManager) VehicleManager->StepVehicles(SmoothedStepTime[SceneType]);
            Scene->simulate(SmoothedStepTime[SceneType]);
            bStarted = true;
        }
    }
    // A scene is marked as stepping only when a step started, so CompleteSceneStep skips scenes
    // that did not start.
    bSceneStepping[SceneType] = bStarted;
    const UPhysicsSettings* Settings = UPhysicsSettings::Get();
    // Settings are read after the step, so a change to them takes effect from the next tick.
    bSubstepping = Settings->bSubstepping;
    bSubsteppingAsync = Settings->bSubsteppingAsync;
    return bStarted;
}

void FPhysScene::CompleteSceneStep(EPhysicsSceneType SceneType) {
    if (!bSceneStepping[SceneType]) return;
    // Blocks until the scene's step is done. The flag clears even when the scene is gone.
    if (physx::PxScene* Scene = GetPhysicsEngineScene(SceneType)) Scene->fetchResults(true);
    bSceneStepping[SceneType] = false;
}

void FPhysScene::WaitPhysScenes() {
    for (int32 Type = 0; Type < PST_MAX; ++Type) CompleteSceneStep(EPhysicsSceneType(Type));
}

void FPhysScene::FinishPhysicsFrame() {
    // Moving components to their bodies and dispatching contact notifications come with the
    // primitive components and the body instance; the step's results are fetched already.
}

// ---- Bodies ----

void FPhysScene::QueueBodyForAdding(FBodyInstance& Body, physx::PxRigidActor& Actor, EPhysicsSceneType SceneType) {
    FPendingMembership& Pending = PendingMembership[SceneType];
    // A body not yet added, or already waiting, is queued with its actor. A body awaiting removal
    // just has that removal cancelled, since its actor is still in the scene. Any other state
    // leaves the body as it is.
    switch (EBodySceneState(Body.PendingAddState)) {
        case EBodySceneState::NotAdded:
        case EBodySceneState::AwaitingAdd:
            Body.PendingAddState = int32(EBodySceneState::AwaitingAdd);
            Pending.AddBodies.Add(&Body);
            Pending.AddActors.Add(&Actor);
            break;
        case EBodySceneState::AwaitingRemove: {
            Body.PendingAddState = int32(EBodySceneState::Added);
            // The removal lists are parallel, so both lose the same index.
            const int32 Index = Pending.RemoveBodies.Find(&Body);
            if (Index != INDEX_NONE) {
                RemoveSwap(Pending.RemoveBodies, Index);
                RemoveSwap(Pending.RemoveActors, Index);
            }
            break;
        }
        default: break;
    }
}

void FPhysScene::QueueBodyForRemoval(FBodyInstance& Body, physx::PxRigidActor& Actor, EPhysicsSceneType SceneType) {
    // A body whose add has not happened yet never reaches the scene: it is dropped from the add
    // lists and returns to NotAdded.
    if (Body.PendingAddState == int32(EBodySceneState::AwaitingAdd)) {
        RemoveBodyFromPendingLists(Body);
        Body.PendingAddState = int32(EBodySceneState::NotAdded);
    } else if (Body.PendingAddState == int32(EBodySceneState::Added)) {
        Body.PendingAddState = int32(EBodySceneState::AwaitingRemove);
        PendingMembership[SceneType].RemoveBodies.Add(&Body);
        PendingMembership[SceneType].RemoveActors.Add(&Actor);
    }
}

void FPhysScene::RemoveBodyFromPendingLists(FBodyInstance& Body) {
    // Buffered substep work for the body is forgotten only when it has an actor in its scene type.
    if (ActorOf(Body)) {
        if (FSceneSubstepper* Substepper = SubSteppers[GetSceneTypeOfBody(Body)]) Substepper->ForgetBody(Body);
    }
    // Every scene type's add list is searched, and only the first occurrence in each list is
    // removed.
    for (FPendingMembership& Pending : PendingMembership) {
        const int32 Index = Pending.AddBodies.Find(&Body);
        if (Index == INDEX_NONE) continue;
        RemoveSwap(Pending.AddBodies, Index);
        RemoveSwap(Pending.AddActors, Index);
    }
}

void FPhysScene::ApplyPendingMembership() {
    for (int32 Type = 0; Type < PST_MAX; ++Type) {
        FPendingMembership& Pending = PendingMembership[Type];
        physx::PxScene* Scene = GetPhysicsEngineScene(EPhysicsSceneType(Type));
        // For each type, additions run before removals. Bodies are marked Added even when the
        // scene is missing, and the lists are emptied either way.
        if (Pending.AddBodies.Num() > 0) {
            if (Scene) {
                physx::PxSceneWriteLock Lock(*Scene);
                Scene->addActors(Pending.AddActors.GetData(), physx::PxU32(Pending.AddActors.Num()));
            }
            for (FBodyInstance* Body : Pending.AddBodies) Body->PendingAddState = int32(EBodySceneState::Added);
            Pending.AddBodies.Empty();
            Pending.AddActors.Empty();
        }
        if (Pending.RemoveBodies.Num() > 0) {
            if (Scene) {
                physx::PxSceneWriteLock Lock(*Scene);
                // The final true asks the engine to wake bodies that lose contact with the removed
                // actors.
                Scene->removeActors(Pending.RemoveActors.GetData(), physx::PxU32(Pending.RemoveActors.Num()), true);
            }
            for (FBodyInstance* Body : Pending.RemoveBodies) Body->PendingAddState = int32(EBodySceneState::Removed);
            Pending.RemoveBodies.Empty();
            Pending.RemoveActors.Empty();
        }
    }
}

void FPhysScene::QueueNoCollisionTable(uint32 OwnerIdentifier, const TSet<FRigidBodyIndexPair>* Table) {
    NoCollisionTableChanges.Add(FNoCollisionTableChange());
    FNoCollisionTableChange& Change = NoCollisionTableChanges.Last();
    Change.OwnerIdentifier = OwnerIdentifier;
    // A null table means the owner's table is dropped. Otherwise the table is copied, so the
    // caller's set may change afterwards.
    Change.bRemove = Table == nullptr;
    if (Table) Change.Table = *Table;
}

void FPhysScene::ApplyNoCollisionTableChanges() {
    // Changes apply in queue order, so a later change for the same owner wins: an add followed by
    // a remove in one frame leaves no table.
    for (FNoCollisionTableChange& Change : NoCollisionTableChanges) {
        if (Change.bRemove) NoCollisionTables.Remove(Change.OwnerIdentifier);
        else NoCollisionTables.Add(Change.OwnerIdentifier, std::move(Change.Table));
    }
    NoCollisionTableChanges.Empty();
}

template <typename FBuffer, typename FApply>
void FPhysScene::ApplyToDynamicBody(FBodyInstance& Body, bool bAllowSubstepping, FBuffer&& Buffer, FApply&& Apply) {
    physx::PxRigidActor* Actor = ActorOf(Body);
    // Static actors, and bodies with no actor in their scene type, are ignored.
    physx::PxRigidDynamic* Dynamic = Actor ? Actor->isRigidDynamic() : nullptr;
    if (!Dynamic) return;
    const EPhysicsSceneType SceneType = GetSceneTypeOfBody(Body);
    // With substepping on for the body's scene, the change is buffered for the substeps. Without a
    // substepper it is applied directly under the write lock.
    if (bAllowSubstepping && IsSubstepping(SceneType) && SubSteppers[SceneType]) {
        Buffer(*SubSteppers[SceneType], *Dynamic);
        return;
    }
    physx::PxScene* Scene = GetPhysicsEngineScene(SceneType);
    if (!Scene) return;
    physx::PxSceneWriteLock Lock(*Scene);
    Apply(*Dynamic);
}

void FPhysScene::AddForceToBody(FBodyInstance& Body, const FVector& Force, const FVector* Position, bool bAllowSubstepping, bool bAccelChange) {
    // Non-finite input is refused before anything is buffered or applied.
    if (!IsFinite(Force) || (Position && !IsFinite(*Position))) {
        FW_LOG(LogPhysScene, Warning, u"AddForceToBody: non-finite force or position refused.");
        return;
    }
    ApplyToDynamicBody(
        Body, bAllowSubstepping,
        [&](FSceneSubstepper& Substepper, physx::PxRigidDynamic& Dynamic) {
            Substepper.BufferForce(Body, Dynamic, Force, Position, bAccelChange);
        },
        [&](physx::PxRigidDynamic& Dynamic) { AddForceToPxRigidBody(Dynamic, Force, Position, bAccelChange); });
}

void FPhysScene::AddTorqueToBody(FBodyInstance& Body, const FVector& Torque, bool bAllowSubstepping, bool bAccelChange) {
    if (!IsFinite(Torque)) {
        FW_LOG(LogPhysScene, Warning, u"AddTorqueToBody: non-finite torque refused.");
        return;
    }
    ApplyToDynamicBody(
        Body, bAllowSubstepping,
        [&](FSceneSubstepper& Substepper, physx::PxRigidDynamic& Dynamic) {
            Substepper.BufferTorque(Body, Dynamic, Torque, bAccelChange);
        },
        [&](physx::PxRigidDynamic& Dynamic) {
            // Acceleration mode ignores mass, and the final true wakes a sleeping body.
            Dynamic.addTorque(ToPx(Torque), bAccelChange ? physx::PxForceMode::eACCELERATION : physx::PxForceMode::eFORCE,
                              true);
        });
}

void FPhysScene::AddRadialForceToBody(FBodyInstance& Body, const FVector& Origin, float Radius, float Strength,
                                      ERadialImpulseFalloff Falloff, bool bAccelChange, bool bAllowSubstepping) {
    if (!IsFinite(Origin) || !std::isfinite(Radius) || !std::isfinite(Strength)) {
        FW_LOG(LogPhysScene, Warning, u"AddRadialForceToBody: non-finite origin, radius or strength refused.");
        return;
    }
    ApplyToDynamicBody(
        Body, bAllowSubstepping,
        [&](FSceneSubstepper& Substepper, physx::PxRigidDynamic& Dynamic) {
            Substepper.BufferRadialForce(Body, Dynamic, Origin, Radius, Strength, Falloff, bAccelChange);
        },
        [&](physx::PxRigidDynamic& Dynamic) {
            AddRadialForceToPxRigidBody(Dynamic, Origin, Radius, Strength, Falloff, bAccelChange);
        });
}

void FPhysScene::SetBodyKinematicTarget(FBodyInstance& Body, const FTransform& Target, bool bAllowSubstepping) {
    if (!IsFinite(Target)) {
        FW_LOG(LogPhysScene, Warning, u"SetBodyKinematicTarget: non-finite target refused.");
        return;
    }
    ApplyToDynamicBody(
        Body, bAllowSubstepping,
        [&](FSceneSubstepper& Substepper, physx::PxRigidDynamic& Dynamic) {
            Substepper.BufferKinematicTarget(Body, Dynamic, Target);
        },
        [&](physx::PxRigidDynamic& Dynamic) { Dynamic.setKinematicTarget(ToPx(Target)); });
}

void FPhysScene::ApplyWorldOffset(const FVector& Offset) {
    if (!IsFinite(Offset)) return;
    for (int32 Type = 0; Type < PST_MAX; ++Type) {
        if (physx::PxScene* Scene = GetPhysicsEngineScene(EPhysicsSceneType(Type))) {
            physx::PxSceneWriteLock Lock(*Scene);
            // shiftOrigin subtracts its argument from every position, so passing the negated
            // offset moves everything by +Offset.
            Scene->shiftOrigin(-ToPx(Offset));
        }
    }
}
