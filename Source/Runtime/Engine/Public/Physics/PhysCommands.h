// The physics debug console commands: PXVIS toggles debug-visualisation parameters of a world's
// physics scenes, APEXVIS those of the destruction layer (absent here, so it only reports), PVD
// connects the external visual debugger (none here) and PHYSXSHARED prints the serialized size
// of the physics objects shared between assets. Game thread only.
#pragma once

#include "CoreTypes.h"

class FOutputDevice;
class FPhysScene;
class UWorld;
namespace physx {
class PxCollection;
}

// True when the command was one of these (whatever its outcome); the response goes to Ar.
bool ExecPhysCommands(const TCHAR* Cmd, FOutputDevice& Ar, UWorld* World);
// The same against one physics scene (null: the world has none).
bool ExecPhysSceneCommands(const TCHAR* Cmd, FOutputDevice& Ar, FPhysScene* Scene);

// The process-wide collection of physics objects shared between assets, made on first use.
physx::PxCollection& GetPhysXSharedCollection();
