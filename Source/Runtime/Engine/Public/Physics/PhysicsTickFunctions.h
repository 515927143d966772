// The four tick functions through which a world runs its physics scene inside the frame: start
// of physics (TG_StartPhysics), end of physics (TG_EndPhysics, after start), start of cloth
// (TG_StartCloth) and end of cloth (TG_EndCloth, after start of cloth). The world owns them and
// (un)registers them each frame in UWorld::PreparePhysicsFrame; each does nothing while its
// world has no physics scene. Game thread only.
#pragma once

#include "Tick/TickFunction.h"

class UWorld;

// What the four share: the world whose physics scene they drive.
struct FWorldPhysicsTickFunction : FTickFunction {
    UWorld* Target = nullptr;
};

#define FW_WORLD_PHYSICS_TICK_FUNCTION(Name)                                                                                                 \
    struct Name : FWorldPhysicsTickFunction {                                                                                                \
        void ExecuteTick(float DeltaTime, ELevelTick TickType, int32 CurrentThread, const FTaskGraphEventRef& MyCompletionGraphEvent) override; \
        FString DiagnosticMessage() override;                                                                                                \
    };
FW_WORLD_PHYSICS_TICK_FUNCTION(FStartPhysicsTickFunction)
FW_WORLD_PHYSICS_TICK_FUNCTION(FEndPhysicsTickFunction)
FW_WORLD_PHYSICS_TICK_FUNCTION(FStartClothSimulationFunction)
FW_WORLD_PHYSICS_TICK_FUNCTION(FEndClothSimulationFunction)
#undef FW_WORLD_PHYSICS_TICK_FUNCTION
