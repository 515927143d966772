// Body setups made in the transient package and bodies given actors and shapes in an
// FPhysScene the way body creation will make them: the actor at a pose, the body's filter data
// and shape flags, the setup's shapes, then the actor added to the synchronous scene.
#pragma once

#include "PhysicsTestBodies.h"
#include "Physics/BodyInstance.h"
#include "Physics/BodySetup.h"
#include "Physics/PhysicalMaterial.h"
#include "PxPhysics.h"
#include "UObject/ObjectInitializer.h"

inline UBodySetup* NewBodySetup() { return NewObject<UBodySetup>(GetTransientPackageObject()); }

inline FKConvexElem MakeConvexBox(float Half) {
    FKConvexElem Convex;
    for (int32 Corner = 0; Corner < 8; ++Corner)
        Convex.VertexData.Add(FVector(Corner & 1 ? Half : -Half, Corner & 2 ? Half : -Half, Corner & 4 ? Half : -Half));
    return Convex;
}

// Owns the actors it gives bodies and releases them (and the bodies' scene state) at the end.
class FBodyMaker {
public:
    explicit FBodyMaker(FPhysScene& InScene) : Scene(InScene) {}
    ~FBodyMaker() {
        for (FBodyInstance* Body : Bodies) {
            Scene.RemoveBodyFromPendingLists(*Body);
            physx::PxSceneWriteLock Lock(*Scene.GetPhysicsEngineScene(PST_Sync));
            if (Body->SyncActor != nullptr) Body->SyncActor->release();
            Body->SyncActor = nullptr;
            Body->SyncSceneIndex = 0;
        }
    }
    // Static without bDynamic; a dynamic body simulates unless bKinematic.
    void Make(FBodyInstance& Body, UBodySetup& Setup, const FVector& Scale = FVector(1, 1, 1), bool bDynamic = false,
              bool bKinematic = false, const physx::PxVec3& At = physx::PxVec3(0, 0, 0)) {
        Body.Setup = &Setup;
        Body.Scale3D = Scale;
        Body.bSimulatePhysics = bDynamic && !bKinematic;
        physx::PxRigidActor* Actor = bDynamic ? static_cast<physx::PxRigidActor*>(GPhysXSDK->createRigidDynamic(physx::PxTransform(At)))
                                              : GPhysXSDK->createRigidStatic(physx::PxTransform(At));
        Body.SyncActor = Actor;
        Body.SyncSceneIndex = uint32(Scene.GetSceneIndex(PST_Sync));
        Actor->userData = &Body.EngineUserData;
        FShapeCreationData ShapeData;
        Body.BuildShapeFilterData(ShapeData);
        Body.BuildShapeFlags(ShapeData, ECollisionEnabled(Body.CollisionEnabled), Setup.CollisionTraceFlag == CTF_UseComplexAsSimple);
        if (bKinematic) ShapeData.SyncBodyFlags |= physx::PxRigidBodyFlag::eKINEMATIC;
        Setup.AttachShapesToActor(&Body, *Actor, 0, Scale, UPhysicalMaterial::GetDefaultPhysicalMaterial()->GetEngineMaterial(), {}, ShapeData,
                                  FTransform(), nullptr, false);
        physx::PxScene& EngineScene = *Scene.GetPhysicsEngineScene(PST_Sync);
        physx::PxSceneWriteLock Lock(EngineScene);
        EngineScene.addActor(*Actor);
        Body.PendingAddState = int32(EBodySceneState::Added);
        if (bDynamic) Body.ApplyDynamicSettings_AssumesLocked();
        Bodies.push_back(&Body);
    }

private:
    FPhysScene& Scene;
    std::vector<FBodyInstance*> Bodies;
};
