// UGameInstance: one running game for the whole life of the process. It outlives map changes,
// owns the local players, plays in one world context of the engine (its outer), starts the first
// map and answers the console command "OPEN". The game engine makes exactly one at start-up.
// Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Misc/Exec.h"
#include "UObject/Object.h"
#include "Registrations/EngineEnums.h"

class APlayerController;
class FOutputDevice;
class UEngine;
class ULocalPlayer;
class UWorld;
struct FWorldContext;

class FReferenceCollector;

class UGameInstance : public UObject, public FExec {
    DECLARE_OBJECT_CLASS(UGameInstance, UObject)
public:
    // The world of the instance's context; null without a context.
    UWorld* GetWorld() const override;
    // The engine the instance was made by (its outer); null when made elsewhere.
    UEngine* GetEngine() const;
    FWorldContext* GetWorldContext() const { return WorldContext; }

    // ---- Life ----
    // The game engine's start-up: a new world context of type Game with an empty game world,
    // owned by this instance, then Init.
    void InitForGameEngine();
    virtual void Init() {}
    // Forgets the world context (the engine keeps the record).
    virtual void Shutdown();
    // Browses to the first map: the command line's first token, or the default map with its
    // options. A map that cannot be reached asks the user whether to try the default map
    // (unattended: no) or says it cannot be found; both end in a normal exit request.
    virtual void Start();

    // The game's reactions to a failed connection (bIsServer: this process serves the game) and
    // to a failed travel; the engine has already sent the world somewhere safe. Nothing here.
    virtual void HandleNetworkError(ENetworkFailure::Type FailureType, bool bIsServer) {}
    virtual void HandleTravelError(ETravelFailure::Type FailureType) {}

    // ---- Local players ----
    // A new player for ControllerId (a negative id takes the lowest free one). Null, with
    // OutError saying why, when the id is taken, the viewport client's split-screen maximum is
    // reached, or bSpawnActor was asked and the player could not join the world.
    ULocalPlayer* CreateLocalPlayer(int32 ControllerId, FString& OutError, bool bSpawnActor);
    // CreateLocalPlayer for controller 0, without joining the world (the map is not loaded yet).
    virtual ULocalPlayer* CreateInitialPlayer(FString& OutError);
    // Lists Player (once) and tells it and the viewport client; answers the number of players
    // before the call, or -1 for a null player.
    int32 AddLocalPlayer(ULocalPlayer* Player, int32 ControllerId);
    // Takes Player off the list and away from its viewport client. Always true.
    bool RemoveLocalPlayer(ULocalPlayer* Player);
    // Removes every player whose viewport client has lost its viewport (a closed window).
    void DiscardClosedViewportPlayers();
    ULocalPlayer* GetFirstLocalPlayer() const { return LocalPlayers.Num() > 0 ? LocalPlayers[0] : nullptr; }
    // The controller of the first player (in list order) that has one, or null.
    APlayerController* GetFirstLocalPlayerController() const;
    const TArray<ULocalPlayer*>& GetLocalPlayers() const { return LocalPlayers; }
    int32 GetNumLocalPlayers() const { return LocalPlayers.Num(); }
    // Garbage collection's view of the instance: its local players, in order.
    static void ReportReferencedObjects(UObject* Object, FReferenceCollector& Collector);

    // ---- Console commands ----
    // "OPEN <url>": travels the world's client to the URL (relative to the context's last URL,
    // absolute travel). Always handled, also when the map does not exist (Ar is told).
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override;
    virtual bool OpenMapCommand(const TCHAR* Cmd, FOutputDevice& Ar, UWorld* InWorld);

    // In creation order; index 0 is the first game player. Kept alive by this list.
    TArray<ULocalPlayer*> LocalPlayers;

protected:
    // Not owned: the engine owns its contexts. Null after Shutdown.
    FWorldContext* WorldContext = nullptr;
};

// A setting of the game maps ("GameDefaultMap", "LocalMapOptions", "GameInstanceClass", ...),
// empty when not configured. The settings object is not part of the engine yet: the values are
// read from where it keeps them in the engine ini.
FString GetGameMapsSetting(const TCHAR* Key);
