/*
 * Starts and stops the process-wide physics engine and holds its globals: the SDK, the cooking
 * library, the deferred-release lists and a command queue. InitPhysicsEngine loads the libraries,
 * then creates the foundation, SDK, queue and cooking library in that order, each needing what
 * came before. TermPhysicsEngine drains the queue and the pending lists before releasing cooking
 * and the SDK. The queue defers releasing scenes and deleting event callbacks until RunAndEmpty,
 * and ReleasePendingPhysicsResources does the same for convex meshes, triangle meshes, height
 * fields and materials.
 */
#include "Physics/PhysicsEngine.h"

#include "PhysicsConsoleValues.h"

#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "Logging/LogMacros.h"
#include "PxCooking.h"
#include "PxPhysics.h"
#include "PxScene.h"

DEFINE_LOG_CATEGORY_STATIC(LogPhysics, Log, All);

physx::PxPhysics* GPhysXSDK = nullptr;
physx::PxCooking* GPhysXCooking = nullptr;
TArray<physx::PxConvexMesh*> GPhysXPendingKillConvex;
TArray<physx::PxTriangleMesh*> GPhysXPendingKillTriMesh;
TArray<physx::PxHeightField*> GPhysXPendingKillHeightfield;
TArray<physx::PxMaterial*> GPhysXPendingKillMaterial;

namespace {

// Owned for the life of the process: the foundation keeps calling the reporter until exit.
FPhysicsErrorReporter GPhysXErrorReporter;
physx::PxFoundation* GPhysXFoundation = nullptr;
FPhysicsCommandQueue* GPhysCommandQueue = nullptr;
bool GPhysicsStartupSucceeded = false;

} // namespace

void FPhysicsErrorReporter::reportError(physx::PxErrorCode::Enum Code, const char* Message, const char* File, int Line) {
    if (Line == 223) return;
    FW_LOG(LogPhysics, Warning, u"PHYSX: %s (%d) %d : %s", *FString(File ? File : ""), Line, int32(Code), *FString(Message ? Message : ""));
}

FPhysicsCommandQueue* GetPhysicsCommandQueue() { return GPhysCommandQueue; }

bool InitPhysicsEngine() {
    using namespace physx;
    // A second call does nothing and returns the first result, so a failure after the foundation
    // exists is not retried.
    if (GPhysXFoundation) return GPhysicsStartupSucceeded;
    LoadPhysicsEngineModules();
    GPhysXFoundation = PxCreateFoundation(PX_PHYSICS_VERSION, GPhysXErrorReporter);
    if (!GPhysXFoundation) {
        FW_LOG(LogPhysics, Error, u"Physics engine start-up failed: the physics foundation could not be created; physics is off.");
        return false;
    }

    PxTolerancesScale Scale;
    // Console values are read once, here; changing them later does not reach the running SDK. The
    // defaults are length 100, mass 100 and speed 1000.
    Scale.length = PhysicsConsoleFloat(u"p.ToleranceScale_Length", 100.0f);
    Scale.mass = PhysicsConsoleFloat(u"p.ToleranceScale_Mass", 100.0f);
    Scale.speed = PhysicsConsoleFloat(u"p.ToleranceScale_Speed", 1000.0f);
    GPhysXSDK = PxCreatePhysics(PX_PHYSICS_VERSION, *GPhysXFoundation, Scale);
    if (!GPhysXSDK) {
        // Everything below needs the SDK; running scenes on a null SDK would only crash later.
        FW_LOG(LogPhysics, Error, u"Physics engine start-up failed: the physics SDK could not be created (tolerance scale %f, %f, %f); physics is off.",
               double(Scale.length), double(Scale.mass), double(Scale.speed));
        return false;
    }

    GPhysCommandQueue = new FPhysicsCommandQueue();

    PxCookingParams Params(Scale);
    Params.meshPreprocessParams = 7;  // weld vertices, drop unreferenced vertices, drop duplicate triangles
    // Skin width follows the length scale: 0.025 x 100 gives 2.5.
    Params.skinWidth = 0.025f * Scale.length;
    GPhysXCooking = PxCreateCooking(PX_PHYSICS_VERSION, *GPhysXFoundation, Params);
    // A missing cooking library is logged, but start-up still counts as succeeded.
    if (!GPhysXCooking) FW_LOG(LogPhysics, Error, u"Physics engine start-up: the cooking library could not be created; collision cannot be cooked at run time.");
    GPhysicsStartupSucceeded = true;
    return true;
}

void TermPhysicsEngine() {
    if (!GPhysXFoundation) return;
    if (GPhysCommandQueue) {
        // Queued scene releases and callback deletions run before the SDK is released, since they
        // act on objects the SDK created.
        GPhysCommandQueue->RunAndEmpty();
        delete GPhysCommandQueue;
        GPhysCommandQueue = nullptr;
    }
    ReleasePendingPhysicsResources();
    if (GPhysXCooking) GPhysXCooking->release();
    GPhysXCooking = nullptr;
    if (GPhysXSDK) GPhysXSDK->release();
    GPhysXSDK = nullptr;
    UnloadPhysicsEngineModules();
    GPhysicsStartupSucceeded = false;
}

void FPhysicsCommandQueue::DeferredReleaseScene(physx::PxScene* Scene) {
    if (Scene) Commands.Add({Scene, ECommand::ReleaseScene});
}

void FPhysicsCommandQueue::DeferredDeleteEventCallback(physx::PxSimulationEventCallback* Callback) {
    // Null is queued as well; deleting it is a no-op.
    Commands.Add({Callback, ECommand::DeleteEventCallback});
}

// Leaves the list in place, so a second run would act on the same objects again; RunAndEmpty
// clears the list after one pass.
void FPhysicsCommandQueue::RunQueuedCommands() {
    for (const FCommand& Entry : Commands) {
        switch (Entry.Command) {
            case ECommand::ReleaseScene: static_cast<physx::PxScene*>(Entry.Object)->release(); break;
            case ECommand::DeleteEventCallback: delete static_cast<physx::PxSimulationEventCallback*>(Entry.Object); break;
        }
    }
}

void FPhysicsCommandQueue::RunAndEmpty() {
    RunQueuedCommands();
    Commands.Empty();
}

namespace {
// Null entries are skipped, each slot is nulled, and then the array is cleared.
template <class T> void ReleaseAll(TArray<T*>& Objects) {
    for (T*& Object : Objects) {
        if (Object) Object->release();
        Object = nullptr;
    }
    Objects.Empty();
}
} // namespace

void ReleasePendingPhysicsResources() {
    ReleaseAll(GPhysXPendingKillConvex);
    ReleaseAll(GPhysXPendingKillTriMesh);
    ReleaseAll(GPhysXPendingKillHeightfield);
    ReleaseAll(GPhysXPendingKillMaterial);
}
