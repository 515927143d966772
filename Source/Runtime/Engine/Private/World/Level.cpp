#include "World/Level.h"

#include "Actors/Actor.h"
#include "Tick/TickTaskManager.h"
#include "UObject/ArrayProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StructProperty.h"
#include "World/World.h"

IMPLEMENT_OBJECT_CLASS(ULevel, u"/Script/Engine", CLF_None) {
    Builder.Property(u"Actors", &ULevel::Actors);
    Builder.Property(u"URL", &ULevel::URL);
    Builder.Property(u"OwningWorld", &ULevel::OwningWorld, CPF_Transient);
}

ULevel::~ULevel() {
    if (TickTaskLevel) FTickTaskManagerInterface::Get().FreeTickList(TickTaskLevel);
}

void ULevel::EnsureTickList() {
    if (!TickTaskLevel) TickTaskLevel = FTickTaskManagerInterface::Get().AllocateTickList();
}

void ULevel::Initialize(const FURL& InURL) { URL = InURL; }

// Construction scripts do not run again yet; the flag is for when they do.
void ULevel::UpdateLevelComponents(bool /*bRerunConstructionScripts*/) {
    bAreComponentsCurrentlyRegistered = true;
    // By index: registering may spawn actors, whose components are registered too.
    for (int32 Index = 0; Index < Actors.Num(); ++Index) {
        if (AActor* Actor = Actors[Index]; Actor && !Actor->IsPendingKill()) Actor->RegisterAllActorComponents();
    }
}

void ULevel::ClearLevelComponents() {
    bAreComponentsCurrentlyRegistered = false;
    for (int32 Index = 0; Index < Actors.Num(); ++Index) {
        if (AActor* Actor = Actors[Index]) Actor->UnregisterAllActorComponents();
    }
}

// Where actors that replicate get their network start-up state; nothing replicates yet.
void ULevel::InitializeNetworkActors() {}

void ULevel::RouteActorInitialize() {
    // By index: an actor's initialisation may spawn further actors, which are initialised too.
    for (int32 Index = 0; Index < Actors.Num(); ++Index) {
        AActor* Actor = Actors[Index];
        if (!Actor || Actor->IsActorInitialized() || Actor->IsPendingKillPending()) continue;
        Actor->PreInitializeComponents();
        Actor->PostInitializeComponents();
    }
}

void ULevel::SortActorList() {
    // Slot 0 keeps its actor (the world settings of a persistent level) even when it is empty.
    int32 Kept = Actors.Num() > 0 ? 1 : 0;
    for (int32 Index = 1; Index < Actors.Num(); ++Index) {
        if (Actors[Index]) Actors[Kept++] = Actors[Index];
    }
    Actors.SetNum(Kept);
    // Until actors replicate, every actor counts as not network-relevant.
    iFirstNetRelevantActor = Actors.Num();
}
