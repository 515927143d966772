// Getting the world contexts back to a consistent state after a failed connection or travel or a
// disconnect: half-made connections are dropped, the old world's drivers closed, the game
// instance told, and the context sent somewhere safe ("?closed" travels to the default map).
// Every operation here tolerates drivers, worlds and contexts that match nothing.
#include "Engine/Engine.h"

#include "Engine/GameEngine.h"
#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "Engine/PendingNetGame.h"
#include "Internationalization/Text.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "UObject/NativeClass.h"
#include "World/World.h"

// Registers UNetDriver under /Script/Engine with no reflected properties; only UPendingNetGame
// below lists its driver pointers.
IMPLEMENT_OBJECT_CLASS(UNetDriver, u"/Script/Engine", 0) {}
IMPLEMENT_OBJECT_CLASS(UPendingNetGame, u"/Script/Engine", 0) {
    Builder.Property(u"NetDriver", &UPendingNetGame::NetDriver);
    Builder.Property(u"DemoNetDriver", &UPendingNetGame::DemoNetDriver);
}

// A driver with a server connection counts as a client and any other driver as a listen server.
// That includes a driver Shutdown has already run on, since Shutdown clears ServerConnection.
ENetMode UNetDriver::GetNetMode() const { return ServerConnection ? NM_Client : NM_ListenServer; }

// The reason string is ignored. Clearing World stops CloseWorldNetDrivers from matching the
// shut-down driver to its old world.
void UNetDriver::Shutdown(const FString&) {
    ServerConnection = nullptr;
    World = nullptr;
    bShutDown = true;
}

void UPendingNetGame::InitNetDriver() {
    ConnectionErrorText = u"Error initializing network layer.";
}

namespace NetFailureDetail {

const FName GameNetDriverName(u"GameNetDriver");
const FName PendingNetDriverName(u"PendingNetDriver");

// Only the two fixed driver names count, and only without a number suffix.
bool IsGameOrPendingDriver(const UNetDriver* Driver) {
    const FName Name = Driver->NetDriverName;
    return Name == GameNetDriverName || Name == PendingNetDriverName;
}

FWorldContext* ContextOfPendingDriver(const TArray<FWorldContext*>& Contexts, const UNetDriver* Driver) {
    for (FWorldContext* Context : Contexts) {
        if (Context->PendingNetGame && Context->PendingNetGame->NetDriver == Driver) return Context;
    }
    return nullptr;
}

// Shuts down and removes only the first entry named Name, passing a localized host-closed reason.
// Null entries are skipped, and when nothing matches nothing happens.
void DestroyNamedDriverOfContext(FWorldContext& Context, FName Name) {
    for (int32 Index = 0; Index < Context.ActiveNetDrivers.Num(); ++Index) {
        UNetDriver* const Driver = Context.ActiveNetDrivers[Index].NetDriver;
        if (!Driver || Driver->NetDriverName != Name) continue;
        Driver->Shutdown(FText::CreateLocalizedLiteral(u"Host closed the connection.", u"NetworkErrors", u"HostClosedConnection").ToString());
        // RemoveAtSwap moves the last entry into this slot, so the order of ActiveNetDrivers is
        // not kept.
        Context.ActiveNetDrivers.RemoveAtSwap(Index);
        return;
    }
}

} // namespace NetFailureDetail

// Only the game or pending driver is handled. With a world, the failure is handled only if that
// world's context registers a driver under the same name. The game instance is told first. A lost
// or timed-out connection on a non-client driver, such as a listen server losing one of its
// clients, stops there. Anything else leads to a disconnect, for example a timeout on a driver
// that holds a ServerConnection.
void UEngine::ReactToNetworkFailure(UWorld* World, UNetDriver* NetDriver, ENetworkFailure::Type Failure, const FString&) {
    using namespace NetFailureDetail;
    if (!NetDriver || !IsGameOrPendingDriver(NetDriver)) return;
    if (World && !FindNamedNetDriver(World, NetDriver->NetDriverName)) return;
    NotifyGameInstanceOfNetworkFailure(World, NetDriver, Failure);
    const bool bLostOnServer =
        (Failure == ENetworkFailure::ConnectionLost || Failure == ENetworkFailure::ConnectionTimeout) && NetDriver->GetNetMode() != NM_Client;
    if (!bLostOnServer) CallHandleDisconnectForFailure(World, NetDriver);
}

// The game instance hears of the failure first, then the world's pending game is abandoned, and
// only then does the disconnect run with the world's main driver, which may be null.
void UEngine::ReactToTravelFailure(UWorld* World, ETravelFailure::Type Failure, const FString&) {
    if (!World) return;
    NotifyGameInstanceOfTravelFailure(World, Failure);
    ReplacePendingNetGame(World, nullptr);
    CallHandleDisconnectForFailure(World, World->NetDriver);
}

void UEngine::NotifyGameInstanceOfNetworkFailure(UWorld* World, UNetDriver* NetDriver, ENetworkFailure::Type Failure) {
    // A null driver counts as a server. When the world has its own game instance, that is the only
    // one told. Otherwise each context whose pending game uses this driver is told, which may be
    // none or several.
    const bool bIsServer = !NetDriver || NetDriver->GetNetMode() != NM_Client;
    if (World && World->OwningGameInstance) {
        World->OwningGameInstance->HandleNetworkError(Failure, bIsServer);
        return;
    }
    for (FWorldContext* Context : WorldContexts) {
        if (Context->PendingNetGame && Context->PendingNetGame->NetDriver == NetDriver && Context->OwningGameInstance) {
            Context->OwningGameInstance->HandleNetworkError(Failure, bIsServer);
        }
    }
}

void UEngine::NotifyGameInstanceOfTravelFailure(UWorld* World, ETravelFailure::Type Failure) {
    if (World && World->OwningGameInstance) World->OwningGameInstance->HandleTravelError(Failure);
}

// With a world, the world's first local player handles the disconnect. Without one, only a pending
// driver can be traced, through the context whose pending game holds it, and that context also
// supplies the world. When no player is found, no call is made.
void UEngine::CallHandleDisconnectForFailure(UWorld* World, UNetDriver* NetDriver) {
    ULocalPlayer* Player = nullptr;
    if (World) {
        // The match state "Aborted" comes with the game framework's game mode.
        Player = GetFirstLocalPlayer(World);
    } else {
        if (!NetDriver || NetDriver->NetDriverName != NetFailureDetail::PendingNetDriverName) return;
        FWorldContext* Context = NetFailureDetail::ContextOfPendingDriver(WorldContexts, NetDriver);
        if (!Context || !Context->OwningGameInstance) return;
        Player = Context->OwningGameInstance->GetFirstLocalPlayer();
        World = Context->World();
    }
    if (Player) Player->HandleDisconnect(World, NetDriver);
}

// Any pending game on this driver is dropped first. A null World matches the first context that
// has no world, and that context then also travels to "?closed".
void UEngine::HandleDisconnect(UWorld* World, UNetDriver* NetDriver) {
    AbandonPendingNetGameOfDriver(NetDriver);
    for (FWorldContext* Context : WorldContexts) {
        if (Context->World() != World) continue;
        Context->LastURL.RemoveOption(u"Listen");
        Context->LastURL.RemoveOption(u"LAN");
        // The drivers are closed by the load that follows, not here.
        SetClientTravel(World, u"?closed", TRAVEL_Absolute);
        return;
    }
    if (!NetDriver) return;
    if (World) {
        DestroyNamedNetDriver(World, NetDriver->NetDriverName);
        return;
    }
    // Without a world the driver is shut down here. Every Game context is then sent by partial
    // travel to a URL built from the DefaultPlayer config and the default map settings.
    NetDriver->Shutdown(FString());
    FURL Base;
    Base.LoadURLConfig(u"DefaultPlayer", GGameIni);
    const FURL Home(&Base, *(GetGameMapsSetting(u"GameDefaultMap") + GetGameMapsSetting(u"LocalMapOptions")), TRAVEL_Partial);
    for (FWorldContext* Context : WorldContexts) {
        if (Context->WorldType != EWorldType::Game) continue;
        Context->ClientTravelURL = Home.ToString();
        Context->ClientTravelType = TRAVEL_Partial;
    }
}

// Only a pending game whose driver has a server connection gets that connection closed and the
// driver removed by name from this context. The name is read before NetDriver is cleared. The
// pending game pointer is nulled either way.
void UEngine::AbandonPendingNetGame(FWorldContext& WorldContext) {
    UPendingNetGame* const Pending = WorldContext.PendingNetGame;
    if (Pending && Pending->NetDriver && Pending->NetDriver->ServerConnection) {
        Pending->NetDriver->CloseServerConnection();
        NetFailureDetail::DestroyNamedDriverOfContext(WorldContext, Pending->NetDriver->NetDriverName);
        Pending->NetDriver = nullptr;
    }
    WorldContext.PendingNetGame = nullptr;
}

void UEngine::AbandonAllPendingNetGames() {
    for (FWorldContext* Context : WorldContexts) AbandonPendingNetGame(*Context);
}

// Without this check, a null driver would match and abandon every pending game that has no driver.
void UEngine::AbandonPendingNetGameOfDriver(UNetDriver* NetDriver) {
    if (!NetDriver) return;
    for (FWorldContext* Context : WorldContexts) {
        if (Context->PendingNetGame && Context->PendingNetGame->NetDriver == NetDriver) AbandonPendingNetGame(*Context);
    }
}

void UEngine::ReplacePendingNetGame(UWorld* World, UPendingNetGame* Pending) {
    FWorldContext& Context = GetWorldContextFromWorld(World);
    AbandonPendingNetGame(Context);
    Context.PendingNetGame = Pending;
}

// The main and demo pointers are cleared before their drivers are destroyed by name. The sweep
// then catches any other driver still bound to this world.
void UEngine::CloseWorldNetDrivers(UWorld* World) {
    if (!World) return;
    if (UNetDriver* Driver = World->NetDriver) {
        World->NetDriver = nullptr;
        DestroyNamedNetDriver(World, Driver->NetDriverName);
    }
    if (UNetDriver* Demo = World->DemoNetDriver) {
        World->DemoNetDriver = nullptr;
        DestroyNamedNetDriver(World, Demo->NetDriverName);
    }
    FWorldContext& Context = GetWorldContextFromWorld(World);
    for (int32 Index = 0; Index < Context.ActiveNetDrivers.Num();) {
        UNetDriver* const Driver = Context.ActiveNetDrivers[Index].NetDriver;
        if (Driver && Driver->World == World) {
            // The removal moves the last entry here: this position is examined again.
            NetFailureDetail::DestroyNamedDriverOfContext(Context, Driver->NetDriverName);
        } else {
            ++Index;
        }
    }
}

void UEngine::DestroyNamedNetDriver(UWorld* World, FName NetDriverName) {
    NetFailureDetail::DestroyNamedDriverOfContext(GetWorldContextFromWorld(World), NetDriverName);
}

UNetDriver* UEngine::FindNamedNetDriver(const UWorld* World, FName NetDriverName) {
    const FWorldContext* Context = FindWorldContext(World);
    if (!Context) return nullptr;
    for (const FNamedNetDriver& Entry : Context->ActiveNetDrivers) {
        if (Entry.NetDriver && Entry.NetDriver->NetDriverName == NetDriverName) return Entry.NetDriver;
    }
    return nullptr;
}

// Every world-reference slot pointing at World is nulled and the current world reset before the
// context is deleted. The other contexts keep their order, and an unknown world changes nothing.
void UEngine::RemoveWorldContext(UWorld* World) {
    for (int32 Index = 0; Index < WorldContexts.Num(); ++Index) {
        FWorldContext* const Context = WorldContexts[Index];
        if (Context->World() != World) continue;
        for (UWorld** Slot : Context->WorldReferences) {
            if (*Slot == World) *Slot = nullptr;
        }
        Context->SetCurrentWorld(nullptr);
        WorldContexts.RemoveAt(Index);
        delete Context;
        return;
    }
}
