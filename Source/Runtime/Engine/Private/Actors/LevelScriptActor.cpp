/*
 * Replicated, always-relevant script actor for one level. When its class is blueprint-generated,
 * it gets an input component before its components initialise. It relays a named event to every
 * level's script actor, and cinematic mode to every player controller in the world. EnableInput
 * and DisableInput only flip bInputEnabled, whatever controller is passed.
 */
#include "Actors/LevelScriptActor.h"

#include "Actors/PlayerController.h"
#include "Input/InputComponent.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/UObjectGlobals.h"
#include "World/ActorIterator.h"
#include "World/Level.h"
#include "World/World.h"

IMPLEMENT_OBJECT_CLASS(ALevelScriptActor, u"/Script/Engine", CLF_None) {
    Builder.Property(u"bInputEnabled", FW_BIT_FIELD(ALevelScriptActor, bInputEnabled));
}

namespace LevelScriptActorDetail {
// Input bindings of a blueprint-generated class bind here, parent class first, once blueprint
// classes and their dynamic binding objects exist; until then a generated class binds nothing.
void BindBlueprintInputBindings(UClass&, UInputComponent&) {}

bool IsBlueprintGeneratedClass(const UClass* Class) {
    // The class is looked up by path once and cached in a function-local static. If it is not
    // registered by the first call, the cached null makes every later check false.
    static UClass* const GeneratedClass =
        static_cast<UClass*>(StaticFindObject(UClass::StaticClass(), nullptr, u"/Script/Engine.BlueprintGeneratedClass"));
    return Class && GeneratedClass && Class->IsA(GeneratedClass);
}
} // namespace LevelScriptActorDetail

using namespace LevelScriptActorDetail;

ALevelScriptActor::ALevelScriptActor(const FObjectInitializer& Initializer) : AActor(Initializer) {
    PrimaryActorTick.bCanEverTick = true;
    bCanBeDamaged = false;
    RemoteRole = ROLE_SimulatedProxy;
    bReplicates = true;
    bAlwaysRelevant = true;
}

void ALevelScriptActor::EnableInput(APlayerController*) { bInputEnabled = true; }
void ALevelScriptActor::DisableInput(APlayerController*) { bInputEnabled = false; }

void ALevelScriptActor::PreInitializeComponents() {
    if (IsBlueprintGeneratedClass(GetClass())) {
        // Created and bound before AActor::PreInitializeComponents, so the component exists when
        // the base initialisation runs.
        InputComponent = NewObject<UInputComponent>(this, UInputComponent::StaticClass());
        InputComponent->RegisterWithOwnerWorld();
        BindBlueprintInputBindings(*GetClass(), *InputComponent);
    }
    AActor::PreInitializeComponents();
}

bool ALevelScriptActor::RemoteEvent(FName EventName) {
    UWorld* World = GetWorld();
    if (!World) return false;
    bool bHandled = false;
    // Each loaded level's script actor with a matching parameterless function is called, so one
    // name can run in several levels. The result is true if any call ran.
    for (ULevel* Level : World->GetLevels()) {
        AActor* Script = Level ? Level->LevelScriptActor : nullptr;
        if (!Script) continue;
        UFunction* Function = Script->GetClass()->FindFunctionNamed(EventName);
        // An event that needs arguments cannot be sent by name alone.
        if (!Function || Function->ParameterCount != 0) continue;
        Script->InvokeReflectedFunction(Function, nullptr);
        bHandled = true;
    }
    return bHandled;
}

void ALevelScriptActor::SetCinematicMode(bool bCinematicMode, bool bHidePlayer, bool bAffectsHUD, bool bAffectsMovement, bool bAffectsTurning) {
    UWorld* World = GetWorld();
    if (!World) return;
    // Applies to every player controller in the world, local or remote.
    for (FActorIterator It(World, APlayerController::StaticClass()); It; ++It) {
        static_cast<APlayerController*>(*It)->SetCinematicMode(bCinematicMode, bHidePlayer, bAffectsHUD, bAffectsMovement, bAffectsTurning);
    }
}
