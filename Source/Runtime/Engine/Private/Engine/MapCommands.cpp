// The console commands that move players between maps or out of a game. They only record or
// check requests: the travel tick and the map-change commit carry them out.
#include "Engine/Engine.h"

#include "Actors/GameMode.h"
#include "Misc/CoreGlobals.h"
#include "Misc/OutputDevice.h"
#include "World/URL.h"
#include "World/World.h"

namespace MapCommandsDetail {

// OPEN and TRAVEL: a server address is not checked here (the server knows its maps); a local map
// must exist.
bool TravelToText(UEngine& Engine, const TCHAR* Cmd, FOutputDevice& Ar, UWorld* InWorld, ETravelType TravelType) {
    FWorldContext& Context = Engine.GetWorldContextFromWorld(InWorld);
    const FURL TestURL(&Context.LastURL, Cmd, TravelType);
    // A rejected text parses as the default map, which would exist: the typed map does not.
    if (!TestURL.Valid) {
        Ar.LogFormat(u"ERROR: The map '%s' does not exist.", Cmd);
        return true;
    }
    FString MapName = TestURL.Map;
    if (!TestURL.IsLocalInternal() || Engine.ResolveMapName(MapName)) {
        Engine.SetClientTravel(InWorld, Cmd, TravelType);
    } else {
        Ar.LogFormat(u"ERROR: The map '%s' does not exist.", *TestURL.Map);
    }
    return true;
}

// A server travel the world's next travel tick carries out, relative to the current address.
// The game mode's own preparation of a server travel comes with its travel handling.
void StartServerTravel(UWorld* World, const FString& URL) {
    World->ServerTravelURL = URL;
    World->ServerTravelType = TRAVEL_Relative;
    World->ServerTravelCountdown = 0.0f;
}

// Every player hears the text once the game mode can message its players; until then a dedicated
// server's SAY reaches nobody.
void BroadcastToPlayers(AGameMode* /*GameMode*/, const FString& /*Text*/) {}

} // namespace MapCommandsDetail

bool UEngine::ExecOpen(const TCHAR* Cmd, FOutputDevice& Ar, UWorld* InWorld) {
    return MapCommandsDetail::TravelToText(*this, Cmd, Ar, InWorld, TRAVEL_Absolute);
}

bool UEngine::ExecTravel(const TCHAR* Cmd, FOutputDevice& Ar, UWorld* InWorld) {
    return MapCommandsDetail::TravelToText(*this, Cmd, Ar, InWorld, TRAVEL_Partial);
}

bool UEngine::ExecStreamMap(const TCHAR* Cmd, FOutputDevice& Ar, UWorld* InWorld) {
    FWorldContext& Context = GetWorldContextFromWorld(InWorld);
    const FURL TestURL(&Context.LastURL, Cmd, TRAVEL_Partial);
    // A rejected text would stream the default map in.
    if (!TestURL.Valid) {
        Ar.LogFormat(u"ERROR: The map '%s' does not exist.", Cmd);
        return true;
    }
    if (!TestURL.IsLocalInternal()) {
        Ar.Log(u"ERROR: Can only perform streaming load for local URLs.");
        return true;
    }
    FString MapName = TestURL.Map;
    if (!ResolveMapName(MapName)) {
        Ar.LogFormat(u"ERROR: The map '%s' does not exist.", *MapName);
        return true;
    }
    TArray<FName> LevelNames;
    LevelNames.Add(FName(*MapName));
    PrepareMapChange(Context, LevelNames);
    Context.bCommitMapChange = true;
    CommitMapChangeIfRequested(Context);
    return true;
}

bool UEngine::ExecServerTravel(const TCHAR* Cmd, FOutputDevice& Ar, UWorld* InWorld) {
    if (!InWorld || !InWorld->IsServer()) return false;
    FString MapName(Cmd);
    if (ResolveMapName(MapName)) {
        MapCommandsDetail::StartServerTravel(InWorld, MapName);
    } else {
        Ar.LogFormat(u"ERROR: The map '%s' is either short package name or does not exist.", Cmd);
    }
    return true;
}

bool UEngine::ExecSay(const TCHAR* Cmd, FOutputDevice& Ar, UWorld* InWorld) {
    // Players talk through their controllers; only a dedicated server speaks through here.
    if (GIsClient) return false;
    if (InWorld && InWorld->AuthorityGameMode) MapCommandsDetail::BroadcastToPlayers(InWorld->AuthorityGameMode, FString(Cmd));
    return true;
}

bool UEngine::ExecDisconnect(const TCHAR* Cmd, FOutputDevice& Ar, UWorld* InWorld) {
    HandleDisconnect(InWorld, InWorld ? InWorld->NetDriver : nullptr);
    return true;
}

bool UEngine::ExecReconnect(const TCHAR* Cmd, FOutputDevice& Ar, UWorld* InWorld) {
    const FWorldContext& Context = GetWorldContextFromWorld(InWorld);
    if (Context.LastRemoteURL.Valid && !Context.LastRemoteURL.Host.IsEmpty()) {
        SetClientTravel(InWorld, *Context.LastRemoteURL.ToString(), TRAVEL_Absolute);
    }
    return true;
}

bool UEngine::ExecCrackURL(const TCHAR* Cmd, FOutputDevice& Ar) {
    const FURL URL(nullptr, Cmd, TRAVEL_Absolute);
    if (!URL.Valid) {
        Ar.Log(u"BAD URL");
        return true;
    }
    Ar.LogFormat(u"     Protocol: %s", *URL.Protocol);
    Ar.LogFormat(u"         Host: %s", *URL.Host);
    Ar.LogFormat(u"         Port: %i", URL.Port);
    Ar.LogFormat(u"          Map: %s", *URL.Map);
    Ar.LogFormat(u"   NumOptions: %i", URL.Op.Num());
    for (int32 Index = 0; Index < URL.Op.Num(); ++Index) Ar.LogFormat(u"     Option %i: %s", Index, *URL.Op[Index]);
    Ar.LogFormat(u"       Portal: %s", *URL.Portal);
    Ar.LogFormat(u"       String: '%s'", *URL.ToString());
    return true;
}
