// The least of the network layer that travel drives: a network driver (named, attached to one
// world, client when it has a server connection) and the pending net game, the connection to a
// server that a browse starts and a later travel tick completes. The network drivers themselves
// are not part of the engine yet: no driver can be made, so connecting to a server fails with
// the pending net game's connection error. Game thread only.
#pragma once

#include "Containers/String.h"
#include "UObject/Object.h"
#include "World/URL.h"

class AActor;
class UWorld;
enum ENetMode : uint8;

class UNetDriver : public UObject {
    DECLARE_OBJECT_CLASS(UNetDriver, UObject)
public:
    // Client (NM_Client) when the driver has a server connection, else a server.
    virtual ENetMode GetNetMode() const;
    // Closes every connection (clients are told ErrorText) and detaches the driver from its world.
    virtual void Shutdown(const FString& ErrorText);
    // Closes the connection to the server, if any.
    virtual void CloseServerConnection() { ServerConnection = nullptr; }
    // Actor has left the world: the driver forgets it and tells the connections that knew it.
    // A driver without connections has nothing to tell.
    virtual void NotifyActorDestroyed(AActor* Actor) { (void)Actor; }

    // "GameNetDriver" for a world's game driver, "PendingNetDriver" for a pending net game's.
    FName NetDriverName;
    // The world the driver serves; null while it serves none.
    UWorld* World = nullptr;
    // The connection to the server on a client; null on a server.
    UObject* ServerConnection = nullptr;
    // Set by Shutdown; the driver then serves nothing.
    bool bShutDown = false;
};

class UPendingNetGame : public UObject {
    DECLARE_OBJECT_CLASS(UPendingNetGame, UObject)
public:
    // Keeps the server's address for the connection.
    void Initialize(const FURL& InURL) { URL = InURL; }
    // Makes the pending driver and starts connecting. Without network drivers there is none to
    // make: NetDriver stays null and ConnectionErrorText says why.
    virtual void InitNetDriver();
    // Drives the connection for a frame.
    virtual void Tick(float DeltaSeconds) {}
    // Asks the server to let this client join, once it has connected.
    virtual void SendJoin() { bJoinSent = true; }

    FURL URL;
    UNetDriver* NetDriver = nullptr;
    UNetDriver* DemoNetDriver = nullptr;
    // Why the connection failed; empty while nothing failed.
    FString ConnectionErrorText;
    // The server accepted the connection.
    bool bConnected = false;
    bool bJoinSent = false;
};
