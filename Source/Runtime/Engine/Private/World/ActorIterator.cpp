/*
 * Walks the actors of a world that are instances of a requested actor class, or of every actor
 * class when none is given. The constructor gathers the existing non-default, non-pending-kill
 * objects of each matching subclass and registers a spawn handler, so actors spawned during the
 * walk are appended. Advance moves one index across the gathered objects and then the spawned
 * ones, and stops at the first object that passes Qualifies. The handler captures this, so the
 * destructor removes it.
 */
#include "World/ActorIterator.h"

#include "Actors/Actor.h"
#include "UObject/Class.h"
#include "UObject/UObjectHash.h"
#include "World/Level.h"
#include "World/World.h"
#include "World/WorldSettings.h"

FActorIterator::FActorIterator(UWorld* InWorld, UClass* InClass) : World(InWorld) {
    UClass* const Requested = InClass ? InClass : AActor::StaticClass();
    // A non-actor class leaves WantedClass null, so nothing is gathered, no handler is added, and
    // Advance ends at once.
    WantedClass = Requested->IsChildOf(AActor::StaticClass()) ? Requested : nullptr;
    if (WantedClass) {
        // The object hash's class tree misses classes whose registration completed before the
        // class of classes had its own, so the subclasses are found from the class objects.
        TArray<UObject*> Classes;
        CollectObjectsOfClass(UClass::StaticClass(), Classes, true);
        for (UObject* Class : Classes) {
            if (!static_cast<UClass*>(Class)->IsChildOf(WantedClass)) continue;
            CollectObjectsOfClass(static_cast<UClass*>(Class), GatheredObjects, false, EObjectFlags(RF_ClassDefaultObject | RF_PendingKill));
        }
        SpawnedHandle = World->AddOnActorSpawnedHandler(UWorld::FOnActorSpawned::FDelegate::CreateLambda([this](AActor* Actor) {
            if (Actor->IsA(WantedClass)) SpawnedActors.AddUnique(Actor);
        }));
    }
    Advance();
}

FActorIterator::~FActorIterator() {
    if (SpawnedHandle.IsValid()) World->RemoveOnActorSpawnedHandler(SpawnedHandle);
}

bool FActorIterator::Qualifies(UObject* Candidate) const {
    if (!Candidate) return false;
    AActor* const Actor = static_cast<AActor*>(Candidate);
    ULevel* const Level = Actor->GetLevel();
    if (!Level || !Level->bIsVisible || Actor->GetWorld() != World) return false;
    // World settings actors count only from the persistent level.
    return Level == World->PersistentLevel || !Actor->IsA(AWorldSettings::StaticClass());
}

void FActorIterator::Advance() {
    // The sum is re-read on each step, so actors spawned mid-walk are reached. With 3 gathered
    // objects, Index 4 reads SpawnedActors[1].
    while (++Index < GatheredObjects.Num() + SpawnedActors.Num()) {
        ++ConsideredCount;
        UObject* const Candidate = Index < GatheredObjects.Num() ? GatheredObjects[Index] : SpawnedActors[Index - GatheredObjects.Num()];
        if (Qualifies(Candidate)) {
            CurrentActor = static_cast<AActor*>(Candidate);
            return;
        }
    }
    CurrentActor = nullptr;
    bReachedEnd = true;
}
