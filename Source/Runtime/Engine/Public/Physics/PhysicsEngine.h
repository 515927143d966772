// The physics engine as a process-wide service: start-up and shutdown of the SDK and cooking,
// the reporter that turns its errors into log lines, and the deferred releases that keep
// physics-engine objects alive until a point where no step can be using them. Game thread only,
// except the error reporter, which the physics engine calls from any of its threads.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "CoreTypes.h"
#include "PxStandIn.h"

namespace physx {
class PxConvexMesh;
class PxCooking;
class PxHeightField;
class PxMaterial;
class PxPhysics;
class PxScene;
class PxSimulationEventCallback;
class PxTriangleMesh;
} // namespace physx

// Null before start-up, after a failed start-up and after shutdown.
extern physx::PxPhysics* GPhysXSDK;
extern physx::PxCooking* GPhysXCooking;

// Creates the SDK and the cooking library once per process (later calls return the first
// result). False when the physics engine could not start: the error is logged, both globals stay
// null and every physics scene made afterwards is empty, so nothing runs on a missing SDK.
bool InitPhysicsEngine();
// Flushes the command queue and releases cooking and the SDK. The foundation stays, so a later
// InitPhysicsEngine in the same process does nothing.
void TermPhysicsEngine();

// The physics engine's libraries are loaded from their exact folders under the engine's
// binaries before anything calls into them, so that imports resolved by file name find them
// already loaded. A library that cannot be loaded leaves a null handle, silently: the failure
// shows at the first call into it. InitPhysicsEngine loads them, TermPhysicsEngine unloads.
void LoadPhysicsEngineModules();
// Frees every library but the tools-extension one, which stays mapped until the process ends.
void UnloadPhysicsEngineModules();
// Full paths of the libraries in load order: the engine folder, the library's root and
// "Win64/VS2013/" concatenated as they are, then the file name.
TArray<FString> GetPhysicsEngineModulePaths();

// Logs each physics-engine error as "PHYSX: file (line) code : message". Reports from line 223
// are a known harmless warning of the engine's and are dropped. Keeps no state.
class FPhysicsErrorReporter : public physx::PxErrorCallback {
public:
    void reportError(physx::PxErrorCode::Enum Code, const char* Message, const char* File, int Line) override;
};

// Physics-engine objects to give up only between steps. Entries run in the order queued.
class FPhysicsCommandQueue {
public:
    void DeferredReleaseScene(physx::PxScene* Scene);
    // Takes ownership of Callback (null is skipped when the queue runs).
    void DeferredDeleteEventCallback(physx::PxSimulationEventCallback* Callback);
    // Performs every entry without removing any.
    void RunQueuedCommands();
    void RunAndEmpty();
    int32 Num() const { return Commands.Num(); }

private:
    enum class ECommand : int32 { ReleaseScene = 1, DeleteEventCallback = 3 };
    struct FCommand {
        void* Object;
        ECommand Command;
    };
    TArray<FCommand> Commands;
};

// The process-wide queue; null outside start-up and shutdown. Flushed before each garbage
// collection and at shutdown.
FPhysicsCommandQueue* GetPhysicsCommandQueue();

// Objects given up by their owners, released at the start of the next physics frame of any
// world (ReleasePendingPhysicsResources).
extern TArray<physx::PxConvexMesh*> GPhysXPendingKillConvex;
extern TArray<physx::PxTriangleMesh*> GPhysXPendingKillTriMesh;
extern TArray<physx::PxHeightField*> GPhysXPendingKillHeightfield;
extern TArray<physx::PxMaterial*> GPhysXPendingKillMaterial;
void ReleasePendingPhysicsResources();
