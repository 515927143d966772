// ALevelScriptActor: the native base of the actor that runs a level's own script; every level
// has one (ULevel::LevelScriptActor). It always takes input from every player, replicates to
// every client, and its two script functions reach across levels and players. Game thread only.
#pragma once

#include "Actors/Actor.h"

class ALevelScriptActor : public AActor {
    DECLARE_OBJECT_CLASS(ALevelScriptActor, AActor)
public:
    explicit ALevelScriptActor(const FObjectInitializer& Initializer);

    // Level-script input is on or off for every player at once: Controller is not used.
    void EnableInput(APlayerController* Controller) override;
    void DisableInput(APlayerController* Controller) override;
    // A level script class made from a blueprint gets its input component here, bound to the
    // class's input bindings.
    void PreInitializeComponents() override;

    // Calls the parameterless reflected function EventName on the script actor of every level of
    // the world; whether any level had one.
    virtual bool RemoteEvent(FName EventName);
    // Every player controller of the world switches its cinematic mode.
    virtual void SetCinematicMode(bool bCinematicMode, bool bHidePlayer = true, bool bAffectsHUD = true, bool bAffectsMovement = false,
                                  bool bAffectsTurning = false);

    // The level script receives input from the player controllers.
    uint32 bInputEnabled : 1 = 1;
};
