// The physics steps of a world's frame. The world's tick calls PreparePhysicsFrame before its tick
// groups run; the tick task manager then runs start of physics in TG_StartPhysics, end of
// physics in TG_EndPhysics, and the cloth pair in TG_StartCloth and TG_EndCloth, so everything in
// TG_PrePhysics runs before the step and everything from TG_PostPhysics on sees its results.
#include "Physics/PhysScene.h"
#include "Physics/PhysicsEngine.h"
#include "Physics/PhysicsSettings.h"
#include "Physics/PhysicsTickFunctions.h"
#include "World/Level.h"
#include "World/World.h"

namespace {

// Registers a record that must tick and is not registered, or unregisters one that must not;
// an end record depends on its start record while registered.
void BringPhysicsTickInLine(UWorld& World, FTickFunction& Function, ETickingGroup Group, FTickFunction* StartFunction) {
    const bool bShouldTick = World.bShouldSimulatePhysics;
    if (bShouldTick && !Function.IsTickFunctionRegistered()) {
        Function.TickGroup = Group;
        World.PersistentLevel->EnsureTickList();
        Function.RegisterTickFunction(World.PersistentLevel);
        if (StartFunction != nullptr) Function.AddPrerequisite(&World, *StartFunction);
    } else if (!bShouldTick && Function.IsTickFunctionRegistered()) {
        if (StartFunction != nullptr) Function.RemovePrerequisite(&World, *StartFunction);
        Function.UnRegisterTickFunction();
    }
}

} // namespace

void UWorld::PreparePhysicsFrame(float DeltaSeconds) {
    FWorldPhysicsTickFunction* const Records[] = {&StartPhysicsTickFunction, &EndPhysicsTickFunction, &StartClothTickFunction,
                                                  &EndClothTickFunction};
    for (FWorldPhysicsTickFunction* Record : Records) {
        Record->bCanEverTick = true;
        Record->Target = this;
    }

    bool bOutOfLine = false;
    for (FWorldPhysicsTickFunction* Record : Records) bOutOfLine = bOutOfLine || Record->IsTickFunctionRegistered() != bShouldSimulatePhysics;
    if (bOutOfLine && PersistentLevel != nullptr) {
        BringPhysicsTickInLine(*this, StartPhysicsTickFunction, TG_StartPhysics, nullptr);
        BringPhysicsTickInLine(*this, EndPhysicsTickFunction, TG_EndPhysics, &StartPhysicsTickFunction);
        BringPhysicsTickInLine(*this, StartClothTickFunction, TG_StartCloth, nullptr);
        BringPhysicsTickInLine(*this, EndClothTickFunction, TG_EndCloth, &StartClothTickFunction);
    }

    if (PhysicsScene == nullptr) return;
    ReleasePendingPhysicsResources();
    const FVector Gravity(0.0f, 0.0f, GetGravityZ());
    PhysicsScene->SetFrameParameters(&Gravity, DeltaSeconds, UPhysicsSettings::Get()->MaxPhysicsDeltaTime);
}

void UWorld::UnregisterPhysicsTickFunctions() {
    EndPhysicsTickFunction.RemovePrerequisite(this, StartPhysicsTickFunction);
    EndClothTickFunction.RemovePrerequisite(this, StartClothTickFunction);
    StartPhysicsTickFunction.UnRegisterTickFunction();
    EndPhysicsTickFunction.UnRegisterTickFunction();
    StartClothTickFunction.UnRegisterTickFunction();
    EndClothTickFunction.UnRegisterTickFunction();
}

void FStartPhysicsTickFunction::ExecuteTick(float, ELevelTick, int32, const FTaskGraphEventRef&) {
    if (Target != nullptr && Target->PhysicsScene != nullptr) Target->PhysicsScene->StartFrame();
}
FString FStartPhysicsTickFunction::DiagnosticMessage() { return FString(TEXT("FStartPhysicsTickFunction")); }

void FEndPhysicsTickFunction::ExecuteTick(float, ELevelTick, int32, const FTaskGraphEventRef&) {
    // The physics scene steps on the thread that starts it, so the step is complete by now and
    // its results are fetched inside this tick; nothing is left to wait for.
    if (Target != nullptr && Target->PhysicsScene != nullptr) Target->PhysicsScene->EndFrame();
}
FString FEndPhysicsTickFunction::DiagnosticMessage() { return FString(TEXT("FEndPhysicsTickFunction")); }

void FStartClothSimulationFunction::ExecuteTick(float, ELevelTick, int32, const FTaskGraphEventRef&) {
    if (Target != nullptr && Target->PhysicsScene != nullptr) Target->PhysicsScene->StartClothAndAsyncScenes();
}
FString FStartClothSimulationFunction::DiagnosticMessage() { return FString(TEXT("FStartClothSimulationFunction")); }

void FEndClothSimulationFunction::ExecuteTick(float, ELevelTick, int32, const FTaskGraphEventRef&) {
    if (Target != nullptr && Target->PhysicsScene != nullptr) Target->PhysicsScene->CompleteSceneStep(PST_Cloth);
}
FString FEndClothSimulationFunction::DiagnosticMessage() { return FString(TEXT("FEndClothSimulationFunction (end of the cloth step)")); }
