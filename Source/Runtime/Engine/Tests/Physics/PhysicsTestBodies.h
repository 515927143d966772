// Physics started once per test program through the engine's start-up, and a small owner of
// boxes in an FPhysScene that steps whole frames the way the world's physics ticks do.
#pragma once

#include "../EngineObjectSystemForTests.h"
#include "Physics/BodyInstance.h"
#include "Physics/PhysScene.h"
#include "Physics/PhysicsEngine.h"
#include "PxScene.h"

#include <memory>
#include <vector>

// The static local runs InitPhysicsEngine once per program, and later calls return that first
// result. The object system start is called on every call.
inline bool StartPhysicsForTests() {
    StartObjectSystemForEngineTests();
    static const bool bStarted = InitPhysicsEngine();
    return bStarted;
}

class FPhysicsTestBodies {
public:
    // One material with static and dynamic friction 0.6 and no restitution is shared by every
    // shape and released last.
    explicit FPhysicsTestBodies(FPhysScene& InScene) : Scene(InScene) { Material = GPhysXSDK->createMaterial(0.6f, 0.6f, 0); }
    ~FPhysicsTestBodies() {
        for (auto& Body : Bodies) {
            physx::PxRigidActor* Actor = Body->SyncActor;
            // Only a body whose state shows it was added is removed from the PhysX scene. Its
            // pending-list entries are dropped before the actor is released in every case.
            if (physx::PxScene* PxScene = Scene.GetPhysicsEngineScene(PST_Sync); PxScene && Body->PendingAddState == int32(EBodySceneState::Added))
                PxScene->removeActor(*Actor);
            Scene.RemoveBodyFromPendingLists(*Body);
            Actor->release();
        }
        Material->release();
    }
    FBodyInstance& AddStaticBox(const FVector& At, const FVector& Half, const physx::PxFilterData& Filter = physx::PxFilterData(0, ~0u, 0, 0)) {
        physx::PxRigidStatic* Actor = GPhysXSDK->createRigidStatic(physx::PxTransform(physx::PxVec3(At.X, At.Y, At.Z)));
        // The shape is created exclusive to one actor and attached to this one.
        Actor->attachShape(*MakeShape(physx::PxBoxGeometry(Half.X, Half.Y, Half.Z), Filter));
        return Add(*Actor, false);
    }
    // A simulating box (kinematic with bKinematic) of mass 8 kg for Half 100 / density 0.001.
    FBodyInstance& AddDynamicBox(const FVector& At, float Half, const physx::PxFilterData& Filter = physx::PxFilterData(0, ~0u, 0, 0),
                                 bool bKinematic = false) {
        physx::PxRigidDynamic* Actor = GPhysXSDK->createRigidDynamic(physx::PxTransform(physx::PxVec3(At.X, At.Y, At.Z)));
        Actor->attachShape(*MakeShape(physx::PxBoxGeometry(Half, Half, Half), Filter));
        // Mass and inertia follow from the box volume at density 0.001.
        physx::PxRigidBodyExt::updateMassAndInertia(*Actor, 0.001f);
        if (bKinematic) Actor->setRigidBodyFlag(physx::PxRigidBodyFlag::eKINEMATIC, true);
        // A kinematic box is recorded as not simulating.
        return Add(*Actor, !bKinematic);
    }
    // One world frame of physics: parameters, start, end.
    void StepFrame(float DeltaSeconds, const FVector& Gravity = FVector(0, 0, -980), float MaxDelta = 1.0f / 30) {
        // The steps must run in this order each frame: parameters, start, cloth and async scenes,
        // end.
        Scene.SetFrameParameters(&Gravity, DeltaSeconds, MaxDelta);
        Scene.StartFrame();
        Scene.StartClothAndAsyncScenes();
        Scene.EndFrame();
    }

private:
    physx::PxShape* MakeShape(const physx::PxGeometry& Geometry, const physx::PxFilterData& Filter) {
        physx::PxShape* Shape = GPhysXSDK->createShape(Geometry, *Material, true);
        Shape->setSimulationFilterData(Filter);
        return Shape;
    }
    FBodyInstance& Add(physx::PxRigidActor& Actor, bool bSimulate) {
        // Each body is held by unique_ptr, so its address survives vector growth while the scene's
        // pending lists refer to it.
        Bodies.push_back(std::make_unique<FBodyInstance>());
        FBodyInstance& Body = *Bodies.back();
        Body.SyncActor = &Actor;
        Body.bSimulatePhysics = bSimulate;
        // The body is queued rather than added at once, which is why the destructor checks
        // PendingAddState.
        Scene.QueueBodyForAdding(Body, Actor, PST_Sync);
        return Body;
    }
    FPhysScene& Scene;
    physx::PxMaterial* Material;
    // Owns every body made through Add, in creation order.
    std::vector<std::unique_ptr<FBodyInstance>> Bodies;
};
