// UAISystemBase: the abstract base of a world's AI system. The world creates one from the class
// the configuration names and calls its four hooks; an AI module supplies the real class.
#pragma once

#include "Containers/String.h"
#include "UObject/NameTypes.h"
#include "UObject/Object.h"

struct FIntVector;

class UAISystemBase : public UObject {
    DECLARE_OBJECT_CLASS(UAISystemBase, UObject)
public:
    explicit UAISystemBase(const FObjectInitializer& Initializer) : UObject(Initializer) {}

    // The first three must be overridden: the base versions are fatal.
    virtual void InitializeActorsForPlay(bool bTimeGotReset);
    virtual void WorldOriginLocationChanged(FIntVector OldOriginLocation, FIntVector NewOriginLocation);
    virtual void CleanupWorld(bool bSessionEnded, bool bCleanupResources, UWorld* NewWorld);
    // When the world begins play, after the game mode started play.
    virtual void StartPlay() {}

    // The configured AI system class path of the class default object; empty when there is none.
    static FString GetAISystemClassName();

    // ---- Settings (engine configuration, the class's section) ----
    FString AISystemClassName;
    FName AISystemModuleName;
};
