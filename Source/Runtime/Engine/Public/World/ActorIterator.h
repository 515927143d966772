// Walking every actor of a class in a world. The candidates are gathered from the global object
// list once, at the start; actors spawned into the world during the walk are visited after
// them. Only actors of the world in a visible level are handed out, and a world settings actor
// only from the persistent level. Game thread only; the world must outlive the iterator.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Delegates/MulticastDelegate.h"

class AActor;
class UClass;
class UObject;
class UWorld;

class FActorIterator {
public:
    // Class null: AActor; a class that is not an actor class visits nothing. Positioned on the
    // first qualifying actor.
    explicit FActorIterator(UWorld* InWorld, UClass* InClass = nullptr);
    ~FActorIterator();
    FActorIterator(const FActorIterator&) = delete;
    FActorIterator& operator=(const FActorIterator&) = delete;

    // Moves to the next qualifying actor, or to the end.
    void Advance();
    FActorIterator& operator++() {
        Advance();
        return *this;
    }
    explicit operator bool() const { return !bReachedEnd; }
    AActor* operator*() const { return CurrentActor; }
    AActor* operator->() const { return CurrentActor; }
    // Candidates examined so far.
    int32 GetConsideredCount() const { return ConsideredCount; }

private:
    bool Qualifies(UObject* Candidate) const;

    UWorld* World;
    UClass* WantedClass = nullptr;
    TArray<UObject*> GatheredObjects;
    TArray<AActor*> SpawnedActors;
    // Position in GatheredObjects followed by SpawnedActors; -1 before the first.
    int32 Index = -1;
    int32 ConsideredCount = 0;
    bool bReachedEnd = false;
    AActor* CurrentActor = nullptr;
    FDelegateHandle SpawnedHandle;
};
