// FSceneSubstepper: splits one scene's frame step into equal sub-steps so that long frames stay
// stable. Game code writes forces, torques, radial forces and kinematic targets into the
// external buffer during a frame; the scene flips the buffers when it starts the step, and the
// sub-steps re-apply every request of the other buffer before each sub-step, moving kinematic
// targets through the interpolated poses. Each request is thus applied during exactly one frame.
// Game thread; the buffer index flips atomically because a step may read it from another thread.
#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "CoreTypes.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "Physics/PhysScene.h"

#include <atomic>

namespace physx {
class PxRigidDynamic;
class PxScene;
} // namespace physx

class FPhysXVehicleManager;

// A force on one rigid body, at Position (a world point) when given, else at its centre of mass
// as a force or, with bAccelChange, an acceleration; wakes the body.
void AddForceToPxRigidBody(physx::PxRigidDynamic& Body, const FVector& Force, const FVector* Position, bool bAccelChange);
// One radial force on one rigid body: nothing for a kinematic body or one whose centre of mass
// lies beyond Radius; else Strength (scaled by 1 - distance / Radius with RIF_Linear) along the
// direction from Origin, as a force or, with bAccelChange, an acceleration; wakes the body.
void AddRadialForceToPxRigidBody(physx::PxRigidDynamic& Body, const FVector& Origin, float Radius, float Strength,
                                 ERadialImpulseFalloff Falloff, bool bAccelChange);
// The same rule as one impulse or, with bVelChange, a velocity change.
void AddRadialImpulseToPxRigidBody(physx::PxRigidDynamic& Body, const FVector& Origin, float Radius, float Strength,
                                   ERadialImpulseFalloff Falloff, bool bVelChange);

class FSceneSubstepper {
public:
    explicit FSceneSubstepper(physx::PxScene* InScene) : Scene(InScene) {}

    // Splits FrameStep (clamped to MaxSubsteps x MaxSubstepDeltaTime of the physics settings)
    // into SubstepCount equal sub-steps; returns their length.
    float UpdateSubstepTime(float FrameStep);
    // Runs the sub-steps of the step that UpdateSubstepTime prepared; the last one's results are
    // left for the scene to fetch. False (nothing stepped) when the sub-step length is not
    // above zero.
    bool RunSubsteps();

    void BufferForce(FBodyInstance& Body, physx::PxRigidDynamic& Actor, const FVector& Force, const FVector* Position, bool bAccelChange);
    void BufferTorque(FBodyInstance& Body, physx::PxRigidDynamic& Actor, const FVector& Torque, bool bAccelChange);
    void BufferRadialForce(FBodyInstance& Body, physx::PxRigidDynamic& Actor, const FVector& Origin, float Radius, float Strength,
                           ERadialImpulseFalloff Falloff, bool bAccelChange);
    // Nothing for a body that simulates physics (it is not driven by targets).
    void BufferKinematicTarget(FBodyInstance& Body, physx::PxRigidDynamic& Actor, const FTransform& Target);
    // Vehicles to step before every sub-step (the synchronous scene's), or null.
    void SetVehicleManager(FPhysXVehicleManager* InVehicleManager) { VehicleManager = InVehicleManager; }
    void ForgetBody(FBodyInstance& Body) { TargetBuffers[WriteBufferIndex.load()].Remove(&Body); }
    void FlipTargetBuffers() { WriteBufferIndex.exchange(1 - WriteBufferIndex.load()); }

    uint32 GetSubstepCount() const { return SubstepCount; }
    float GetSubstepSeconds() const { return SubstepSeconds; }
    // Length of each sub-step of the last step, in order.
    const TArray<float>& GetLastSubstepTimes() const { return LastSubstepTimes; }

private:
    struct FForceRequest {
        FVector Force;
        FVector Position;
        bool bPosition;
        bool bAccelChange;
    };
    struct FTorqueRequest {
        FVector Torque;
        bool bAccelChange;
    };
    struct FRadialForceRequest {
        FVector Origin;
        float Radius;
        float Strength;
        ERadialImpulseFalloff Falloff;
        bool bAccelChange;
    };
    struct FBodyStepTargets {
        physx::PxRigidDynamic* Actor = nullptr;
        TArray<FForceRequest> ForceRequests;
        TArray<FTorqueRequest> TorqueRequests;
        TArray<FRadialForceRequest> RadialForceRequests;
        FTransform KinematicStart;
        FTransform KinematicTarget;
        bool bHasKinematicGoal = false;
    };

    FBodyStepTargets& TargetsFor(FBodyInstance& Body, physx::PxRigidDynamic& Actor);
    FPhysXVehicleManager* VehicleManager = nullptr;
    void ApplyBufferedTargets(float Alpha, float DeltaSeconds);

    TMap<FBodyInstance*, FBodyStepTargets> TargetBuffers[2];
    uint32 SubstepCount = 1;
    float SubstepSeconds = 0.0f;
    float FrameDeltaSeconds = 0.0f;
    std::atomic<int32> WriteBufferIndex{0};
    TArray<float> LastSubstepTimes;
    physx::PxScene* Scene;
};
