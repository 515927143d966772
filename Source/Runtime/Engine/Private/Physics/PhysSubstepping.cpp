/*
 * Splits a physics frame into sub-steps and feeds buffered per-body requests into the physics
 * scene at each one. UpdateSubstepTime must run first: it fixes the frame length, the sub-step
 * count and the sub-step length that RunSubsteps then uses. The Buffer calls record forces,
 * torques, radial forces and kinematic goals per body into the write buffer of TargetBuffers.
 * Before each sub-step, ApplyBufferedTargets replays the other buffer onto the actors, moving
 * kinematic bodies part way to their goal by the sub-step's alpha, and empties it after the last
 * sub-step.
 */
#include "Physics/PhysSubstepping.h"

#include "Math/Quat.h"
#include "Physics/BodyInstance.h"
#include "Physics/PhysicsSettings.h"
#include "PhysXConversions.h"
#include "PxScene.h"
#include "Vehicles/PhysXVehicleManager.h"

#include <algorithm>
#include <cmath>

namespace {
// True when the actor is driven by kinematic targets instead of by the solver; radial requests
// skip such actors.
bool IsKinematic(const physx::PxRigidDynamic& Actor) { return (Actor.getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC) != 0; }
} // namespace

// With a position, the request is split into a linear force and the torque (r × F) that it makes
// about the world-space centre of mass, and bAccelChange is then ignored. Without one, the force
// goes through the centre of mass, as an acceleration when bAccelChange is set. Each call passes
// true so a sleeping body wakes.
void AddForceToPxRigidBody(physx::PxRigidDynamic& Body, const FVector& Force, const FVector* Position, bool bAccelChange) {
    if (Position) {
        // A force at a point: the force itself plus the torque it makes about the centre of mass.
        const physx::PxVec3 CenterOfMass = Body.getGlobalPose().transform(Body.getCMassLocalPose().p);
        Body.addForce(ToPx(Force), physx::PxForceMode::eFORCE, true);
        Body.addTorque((ToPx(*Position) - CenterOfMass).cross(ToPx(Force)), physx::PxForceMode::eFORCE, true);
    } else {
        Body.addForce(ToPx(Force), bAccelChange ? physx::PxForceMode::eACCELERATION : physx::PxForceMode::eFORCE, true);
    }
}

// Radial forces and impulses share the rule; Mode says how the vector acts.
static void AddRadialToPxRigidBody(physx::PxRigidDynamic& Body, const FVector& Origin, float Radius, float Strength,
                                   ERadialImpulseFalloff Falloff, physx::PxForceMode::Enum Mode) {
    if (IsKinematic(Body)) return;
    const physx::PxVec3 CenterOfMass = Body.getGlobalPose().transform(Body.getCMassLocalPose().p);
    // Direction runs from the origin to the world-space centre of mass, so a positive Strength
    // pushes the body away.
    physx::PxVec3 Direction = CenterOfMass - ToPx(Origin);
    const float Distance = Direction.magnitude();
    if (Distance > Radius) return;
    // At zero distance the direction stays the zero vector, so the body gets no push.
    if (Distance > 0.0f) Direction = Direction * (1.0f / Distance);
    // Linear falloff scales by the remaining fraction of the radius: Radius 100, Distance 25 and
    // Strength 1000 give 1000 × 0.75 = 750. Any other falloff keeps the full strength.
    if (Falloff == RIF_Linear) Strength *= 1.0f - Distance / Radius;
    Body.addForce(Direction * Strength, Mode, true);
}

void AddRadialForceToPxRigidBody(physx::PxRigidDynamic& Body, const FVector& Origin, float Radius, float Strength,
                                 ERadialImpulseFalloff Falloff, bool bAccelChange) {
    AddRadialToPxRigidBody(Body, Origin, Radius, Strength, Falloff, bAccelChange ? physx::PxForceMode::eACCELERATION : physx::PxForceMode::eFORCE);
}

// Same rule as the radial force, but as an impulse, or as a direct velocity change when bVelChange
// is set.
void AddRadialImpulseToPxRigidBody(physx::PxRigidDynamic& Body, const FVector& Origin, float Radius, float Strength,
                                   ERadialImpulseFalloff Falloff, bool bVelChange) {
    AddRadialToPxRigidBody(Body, Origin, Radius, Strength, Falloff, bVelChange ? physx::PxForceMode::eVELOCITY_CHANGE : physx::PxForceMode::eIMPULSE);
}

// Clamps the frame to MaxSubsteps × MaxSubstepDeltaTime, then uses the fewest sub-steps no longer
// than MaxSubstepDeltaTime that cover it. Example: MaxSubsteps 6, MaxSubstepDeltaTime 0.016 and
// FrameStep 0.05 give ceil(3.125) = 4 sub-steps of 0.0125. A zero frame step still yields one
// sub-step, of zero length, which RunSubsteps then refuses to run.
float FSceneSubstepper::UpdateSubstepTime(float FrameStep) {
    const UPhysicsSettings* Settings = UPhysicsSettings::Get();
    // A setting below 1 is treated as 1, so the count and the clamp stay positive.
    const int32 MaxSubsteps = std::max(Settings->MaxSubsteps, 1);
    const float MaxSubstepDeltaTime = Settings->MaxSubstepDeltaTime;
    FrameStep = std::min(FrameStep, float(MaxSubsteps) * MaxSubstepDeltaTime);
    FrameDeltaSeconds = FrameStep;
    const float Needed = std::ceil(FrameStep * (1.0f / MaxSubstepDeltaTime));
    SubstepCount = uint32(std::min(float(MaxSubsteps), Needed > 0.0f ? Needed : 1.0f));
    SubstepSeconds = FrameStep / float(SubstepCount);
    return SubstepSeconds;
}

// Fetches results between sub-steps because the scene must finish one simulate before the next
// starts. The last simulate is left running for the caller to fetch. Returns false without
// stepping when there is no scene or the sub-step length is not positive, which also catches NaN.
bool FSceneSubstepper::RunSubsteps() {
    if (!(SubstepSeconds > 0.0f) || !Scene) return false;
    LastSubstepTimes.Reset();
    // Alpha is the fraction of the frame done after each sub-step: with 4 sub-steps it goes 0.25,
    // 0.5, 0.75 and then exactly 1.
    const float AlphaPerSubstep = SubstepSeconds / FrameDeltaSeconds;
    float Alpha = 0.0f;
    float SimulatedSeconds = 0.0f;
    for (uint32 Started = 1; Started <= SubstepCount; ++Started) {
        float StepSeconds;
        if (Started < SubstepCount) {
            StepSeconds = SubstepSeconds;
            SimulatedSeconds += SubstepSeconds;
            Alpha += AlphaPerSubstep;
        } else {
            // The remainder, so that the sub-steps add up to the frame step whatever the rounding.
            StepSeconds = FrameDeltaSeconds - SimulatedSeconds;
            Alpha = 1.0f;
        }
        // Buffered requests are applied again before every simulate, so a buffered force acts on
        // each sub-step of the frame.
        ApplyBufferedTargets(Alpha, StepSeconds);
        if (VehicleManager) VehicleManager->StepVehicles(StepSeconds);
        // Holds each length run, in order, until the next RunSubsteps resets it.
        LastSubstepTimes.Add(StepSeconds);
        Scene->simulate(StepSeconds);
        if (Started < SubstepCount) Scene->fetchResults(true);
    }
    return true;
}

// Returns the entry for Body in the current write buffer, creating it on first use, and records
// the actor that ApplyBufferedTargets will drive.
FSceneSubstepper::FBodyStepTargets& FSceneSubstepper::TargetsFor(FBodyInstance& Body, physx::PxRigidDynamic& Actor) {
    FBodyStepTargets& Targets = TargetBuffers[WriteBufferIndex.load()].FindOrAdd(&Body);
    Targets.Actor = &Actor;
    return Targets;
}

void FSceneSubstepper::BufferForce(FBodyInstance& Body, physx::PxRigidDynamic& Actor, const FVector& Force, const FVector* Position, bool bAccelChange) {
    // Forces, torques and radial forces are buffered only for simulating bodies; kinematic goals
    // only for bodies that do not simulate.
    if (!Body.bSimulatePhysics) return;
    // The position is copied and marked by a flag, so the request keeps no pointer from the
    // caller.
    TargetsFor(Body, Actor).ForceRequests.Add({Force, Position ? *Position : FVector(0.0f), Position != nullptr, bAccelChange});
}

void FSceneSubstepper::BufferTorque(FBodyInstance& Body, physx::PxRigidDynamic& Actor, const FVector& Torque, bool bAccelChange) {
    if (!Body.bSimulatePhysics) return;
    TargetsFor(Body, Actor).TorqueRequests.Add({Torque, bAccelChange});
}

void FSceneSubstepper::BufferRadialForce(FBodyInstance& Body, physx::PxRigidDynamic& Actor, const FVector& Origin, float Radius, float Strength,
                                         ERadialImpulseFalloff Falloff, bool bAccelChange) {
    if (!Body.bSimulatePhysics) return;
    TargetsFor(Body, Actor).RadialForceRequests.Add({Origin, Radius, Strength, Falloff, bAccelChange});
}

void FSceneSubstepper::BufferKinematicTarget(FBodyInstance& Body, physx::PxRigidDynamic& Actor, const FTransform& Target) {
    if (Body.bSimulatePhysics) return;
    FBodyStepTargets& Targets = TargetsFor(Body, Actor);
    Targets.bHasKinematicGoal = true;
    // The start is the actor's pose at buffering time, and sub-steps blend from it to Target. A
    // later call for the same body replaces both.
    Targets.KinematicStart = ToEngine(Actor.getGlobalPose());
    Targets.KinematicTarget = Target;
}

void FSceneSubstepper::ApplyBufferedTargets(float Alpha, float) {
    // Reads the buffer that the Buffer calls are not writing to, and holds the scene write lock
    // while it touches actors.
    TMap<FBodyInstance*, FBodyStepTargets>& Internal = TargetBuffers[1 - WriteBufferIndex.load()];
    physx::PxSceneWriteLock Lock(*Scene);
    for (auto& Pair : Internal) {
        FBodyStepTargets& Targets = Pair.Value;
        physx::PxRigidDynamic* Actor = Targets.Actor;
        if (!Actor) continue;
        for (const FForceRequest& Request : Targets.ForceRequests)
            AddForceToPxRigidBody(*Actor, Request.Force, Request.bPosition ? &Request.Position : nullptr, Request.bAccelChange);
        for (const FTorqueRequest& Request : Targets.TorqueRequests)
            Actor->addTorque(ToPx(Request.Torque), Request.bAccelChange ? physx::PxForceMode::eACCELERATION : physx::PxForceMode::eFORCE, true);
        for (const FRadialForceRequest& Request : Targets.RadialForceRequests)
            AddRadialForceToPxRigidBody(*Actor, Request.Origin, Request.Radius, Request.Strength, Request.Falloff, Request.bAccelChange);
        // The simulate flag is checked again because the body may have begun simulating after the
        // goal was buffered. At Alpha 0.5 the target sits half way in translation, and the
        // rotation is slerped half way.
        if (Targets.bHasKinematicGoal && Pair.Key && !Pair.Key->bSimulatePhysics) {
            const float Clamped = std::clamp(Alpha, 0.0f, 1.0f);
            const FVector Start = Targets.KinematicStart.GetTranslation();
            const FVector Position = Start + (Targets.KinematicTarget.GetTranslation() - Start) * Clamped;
            const FQuat Rotation = FQuat::Slerp(Targets.KinematicStart.GetRotation(), Targets.KinematicTarget.GetRotation(), Clamped);
            Actor->setKinematicTarget(ToPx(FTransform(Rotation, Position)));
        }
    }
    // Requests are kept until the last sub-step and then dropped; Empty keeps the allocation for
    // the next frame.
    if (Alpha >= 1.0f) Internal.Empty(Internal.Num());
}
