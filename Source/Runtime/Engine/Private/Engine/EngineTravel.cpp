// Travel between maps: browsing an address, the per-frame travel tick that carries out the
// travel requested earlier (server travel, client travel, pending net games), the way back to
// the default map, and the game mode's shared content package. Requests are stored where they
// are made and carried out here, at a frame boundary, so no world is torn down under its caller.
#include "Actors/GameMode.h"
#include "Engine/Engine.h"

#include "Engine/GameEngine.h"
#include "Engine/GameInstance.h"
#include "Engine/PendingNetGame.h"
#include "Internationalization/Text.h"
#include "Logging/LogMacros.h"
#include "Misc/AssertionMacros.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/PackageName.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/Class.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY_STATIC(LogTravel, Log, All);

namespace TravelDetail {

// Source is the text used when no translation exists and Key is its localization key; every text
// here sits in the Engine namespace.
FString LocalizedText(const TCHAR* Source, const TCHAR* Key) {
    return FText::CreateLocalizedLiteral(Source, u"Engine", Key).ToString();
}

// Argument fills the {0} slot: Source "Invalid Link: {0}" with Argument "Maps/Arena.vortan" gives
// "Invalid Link: Maps/Arena.vortan".
FString LocalizedText(const TCHAR* Source, const TCHAR* Key, const FString& Argument) {
    return FText::Format(FText::CreateLocalizedLiteral(Source, u"Engine", Key), FText::FromString(Argument)).ToString();
}

// The default map with the local map options, as the game maps settings give them.
FString DefaultMapWithOptions() { return GetGameMapsSetting(u"GameDefaultMap") + GetGameMapsSetting(u"LocalMapOptions"); }

// An address carrying the defaults and the player's saved options.
FURL DefaultPlayerURL() {
    FURL URL;
    URL.LoadURLConfig(u"DefaultPlayer", GGameIni);
    return URL;
}

// A map text that names a link file: it ends in ".vortan", and that is the first ".vortan" in it.
bool IsLinkFileName(const FString& Map) {
    // The search is case-sensitive and only the first match counts: "Arena.vortan" finds 5, and 5
    // + 7 == 12 gives true; "a.vortan.vortan" finds 1, and 1 + 7 is not 15, so false;
    // "Arena.VORTAN" finds nothing.
    const int32 At = Map.Find(u".vortan", ESearchCase::CaseSensitive);
    return At != INDEX_NONE && At + 7 == Map.Len();
}

// Whether the file lies inside the engine's folders: the root folder or a mounted content folder.
bool IsInsideEngineFolders(const FString& FullPath) {
    TArray<FString> Folders;
    Folders.Add(FPaths::RootDir());
    TArray<FString> Roots;
    FPackageName::GetRootPaths(Roots, true);
    for (const FString& Root : Roots) Folders.Add(FPackageName::LongPackageNameToFilename(Root));
    for (const FString& Folder : Folders) {
        FString Full = FPaths::ConvertRelativePathToFull(Folder);
        // An empty folder would become "/" below and match every absolute path.
        if (Full.IsEmpty()) continue;
        // The trailing slash stops a folder "/Game" from matching "/GameExtra/x".
        if (!Full.EndsWith(u"/")) Full += u"/";
        if (FullPath.StartsWith(Full, ESearchCase::CaseSensitive)) return true;
    }
    return false;
}

// The [Link] Server address of the link file Map, or false. A link file comes with the game: a
// name that leads outside the engine's folders (an absolute path elsewhere, "..") is not one,
// so an address from outside cannot make the engine read arbitrary files as configuration.
bool ReadLinkServer(const FString& Map, FString& OutServer) {
    // The folder test runs on the full form of the path, not on the text as given; without a
    // configuration system nothing is read.
    const FString Full = FPaths::ConvertRelativePathToFull(Map);
    if (!GConfig || Full.IsEmpty() || !IsInsideEngineFolders(Full)) return false;
    return GConfig->GetString(u"Link", u"Server", OutServer, Full);
}

// The game mode is told that its world is about to be left; match states come with the game
// framework's game mode.
void TellGameModeWorldIsLeft(UWorld*) {}

// Advances a seamless travel in progress; seamless travel comes with the world travel state.
void TickSeamlessTravel(FWorldContext&) {}

} // namespace TravelDetail

// ---- Browsing ----

EBrowseResult::Type UEngine::Browse(FWorldContext& WorldContext, FURL URL, FString& Error) {
    using namespace TravelDetail;
    // Clearing ClientTravelURL first uses up a client travel request in this call however the call
    // ends; otherwise TickWorldTravel would browse to it again every frame.
    Error.Empty();
    WorldContext.ClientTravelURL.Empty();

    // The link's Server address replaces the whole request, map and options alike, as an absolute
    // address with no base; a bad link fails here without broadcasting a travel failure.
    if (IsLinkFileName(URL.Map)) {
        FString Server;
        if (!ReadLinkServer(URL.Map, Server)) {
            Error = LocalizedText(u"Invalid Link: {0}", u"InvalidLink", URL.Map);
            return EBrowseResult::Failure;
        }
        URL = FURL(nullptr, *Server, TRAVEL_Absolute);
    }

    if (!URL.Valid) {
        Error = LocalizedText(u"Invalid URL: {0}", u"InvalidUrl", URL.ToString());
        OnTravelFailure.Broadcast(WorldContext.World(), ETravelFailure::InvalidURL, Error);
        return EBrowseResult::Failure;
    }

    // A failed or closed connection sends the game back to the default map, with this address as
    // the base for the options; a failed load there is fatal, since no map is left to fall back
    // to.
    if (URL.HasOption(u"failed") || URL.HasOption(u"closed")) {
        if (WorldContext.PendingNetGame) AbandonPendingNetGame(WorldContext);
        if (UWorld* World = WorldContext.World()) FLinkerRegistry::Get().ResetPackageLinkers(World->GetOuter());
        const FString DefaultMap = DefaultMapWithOptions();
        if (!LoadMap(WorldContext, FURL(&URL, *DefaultMap, TRAVEL_Partial), nullptr, Error)) {
            LowLevelFatalError(__FILE__, __LINE__, u"Failed to load default map (%s). Error: (%s)", *DefaultMap, *Error);
        }
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS), true);
        // LastURL loses these markers so that a later "restart", which copies LastURL, does not
        // send the game to the default map again.
        WorldContext.LastURL.RemoveOption(u"failed");
        WorldContext.LastURL.RemoveOption(u"closed");
        return EBrowseResult::Success;
    }

    // The whole last address replaces this one, options included, and the checks below apply to it
    // as to any other.
    if (URL.HasOption(u"restart")) URL = WorldContext.LastURL;

    // SET sets this flag when it changes a variable outside a network game, so hosting is refused
    // for the rest of the run.
    if (GDisallowNetworkTravel && URL.HasOption(u"listen")) {
        Error = LocalizedText(u"Console commands were used which are disallowed in netplay.  You must restart the game to create a match.",
                              u"UsedCheatCommands");
        OnTravelFailure.Broadcast(WorldContext.World(), ETravelFailure::CheatCommands, Error);
        return EBrowseResult::Failure;
    }

    if (URL.IsLocalInternal()) return LoadMap(WorldContext, URL, nullptr, Error) ? EBrowseResult::Success : EBrowseResult::Failure;

    // A client that reaches for a server starts a pending net game. Any earlier one is abandoned
    // and the world's drivers are closed first. Pending means TickWorldTravel finishes the
    // connection in later frames.
    if (URL.IsInternal() && GIsClient) {
        if (WorldContext.PendingNetGame) AbandonPendingNetGame(WorldContext);
        if (UWorld* World = WorldContext.World()) CloseWorldNetDrivers(World);
        UPendingNetGame* Pending = NewObject<UPendingNetGame>(GetTransientPackageObject());
        WorldContext.PendingNetGame = Pending;
        Pending->Initialize(URL);
        Pending->InitNetDriver();
        if (!Pending->NetDriver) {
            OnTravelFailure.Broadcast(WorldContext.World(), ETravelFailure::PendingNetGameCreateFailure, Pending->ConnectionErrorText);
            WorldContext.PendingNetGame = nullptr;
            return EBrowseResult::Failure;
        }
        return EBrowseResult::Pending;
    }
    if (URL.IsInternal()) {
        Error = LocalizedText(u"Servers can't open network URLs", u"ServerOpen");
        return EBrowseResult::Failure;
    }
    // Any other address, neither local nor internal, fails with an empty error text.
    return EBrowseResult::Failure;
}

// ---- The travel tick ----

void UEngine::TickWorldTravel(FWorldContext& WorldContext, float DeltaSeconds) {
    using namespace TravelDetail;
    // Seamless travel goes first because it may leave the context without a world; with none, the
    // default map is loaded before the failure is reported, so listeners get the new world.
    TickSeamlessTravel(WorldContext);
    if (!WorldContext.World()) {
        ReturnToDefaultMap(WorldContext);
        OnTravelFailure.Broadcast(WorldContext.World(), ETravelFailure::ServerTravelFailure,
                                  FString(u"UEngine::TickWorldTravel has no world after ticking seamless travel handler."));
        return;
    }

    UWorld* const World = WorldContext.World();
    if (!World->ServerTravelURL.IsEmpty()) {
        // The countdown shrinks by each frame's time: from 0.5 with frames of 0.2 it reads 0.3,
        // 0.1 and then -0.1, so the travel starts on the third frame.
        World->ServerTravelCountdown -= DeltaSeconds;
        if (World->ServerTravelCountdown <= 0.0f) {
            TellGameModeWorldIsLeft(World);
            FString Error;
            const FURL URL(&WorldContext.LastURL, *World->ServerTravelURL, ETravelType(World->ServerTravelType));
            // A Pending result counts as a failure here. If the world is still there, the request
            // is emptied so it is not retried every frame; if not, the default map is loaded
            // first.
            if (Browse(WorldContext, URL, Error) != EBrowseResult::Success) {
                if (UWorld* Still = WorldContext.World()) {
                    Still->ServerTravelURL.Empty();
                } else {
                    ReturnToDefaultMap(WorldContext);
                }
                OnTravelFailure.Broadcast(WorldContext.World(), ETravelFailure::ServerTravelFailure, Error);
            }
            return;
        }
    }

    // Browse empties ClientTravelURL itself, so the request runs once; a Pending result is
    // accepted here.
    if (!WorldContext.ClientTravelURL.IsEmpty()) {
        TellGameModeWorldIsLeft(World);
        FString Error;
        const FURL URL(&WorldContext.LastURL, *WorldContext.ClientTravelURL, ETravelType(WorldContext.ClientTravelType));
        if (Browse(WorldContext, URL, Error) == EBrowseResult::Failure) {
            if (!WorldContext.World()) ReturnToDefaultMap(WorldContext);
            OnTravelFailure.Broadcast(WorldContext.World(), ETravelFailure::ClientTravelFailure, Error);
        }
        return;
    }

    UPendingNetGame* Pending = WorldContext.PendingNetGame;
    if (!Pending) {
        if (TransitionType == TT_WaitingToConnect) TransitionType = TT_None;
        return;
    }
    Pending->Tick(DeltaSeconds);
    // The field is read again after the tick instead of reusing the earlier value.
    Pending = WorldContext.PendingNetGame;
    // A connection error reports a network failure and abandons the pending game.
    if (Pending && !Pending->ConnectionErrorText.IsEmpty()) {
        OnNetworkFailure.Broadcast(nullptr, Pending->NetDriver, ENetworkFailure::PendingConnectionFailure, Pending->ConnectionErrorText);
        AbandonPendingNetGame(WorldContext);
        return;
    }
    // Loading waits until the connection stands and no join has been sent yet.
    if (!Pending || !Pending->bConnected || Pending->bJoinSent) return;

    FString MapName = Pending->URL.Map;
    // A map the client cannot find locally sends it to the default map and reports the package as
    // missing, passing the redirect address.
    if (!ResolveMapName(MapName)) {
        ReturnToDefaultMap(WorldContext);
        // The engine's own travel-failure handler abandons the pending net game.
        OnTravelFailure.Broadcast(WorldContext.World(), ETravelFailure::PackageMissing, Pending->URL.RedirectURL);
        return;
    }
    FString Error;
    // Success needs LoadMap to return true and also leave the error text empty.
    if (LoadMap(WorldContext, Pending->URL, Pending, Error) && Error.IsEmpty()) {
        // The connecting transition lasts until each local player has a player controller; a frame
        // is drawn before the join is sent.
        TransitionType = TT_Connecting;
        DrawViewports(true);
        Pending->SendJoin();
        // The new world owns the driver now.
        Pending->NetDriver = nullptr;
    } else {
        ReturnToDefaultMap(WorldContext);
        OnTravelFailure.Broadcast(WorldContext.World(), ETravelFailure::LoadMapFailure, Error);
    }
    // The pending game is dropped on both branches.
    WorldContext.PendingNetGame = nullptr;
}

void UEngine::ReturnToDefaultMap(FWorldContext& WorldContext) {
    // The default map is reached relative to the player's saved address, so those options carry
    // over; failing to browse there is fatal.
    const FURL Base = TravelDetail::DefaultPlayerURL();
    FString Error;
    if (Browse(WorldContext, FURL(&Base, *TravelDetail::DefaultMapWithOptions(), TRAVEL_Partial), Error) != EBrowseResult::Success) {
        LowLevelFatalError(__FILE__, __LINE__, u"%s", *Error);
    }
}

// A short name counts only if a package of that name is found on disk, and is then rewritten in
// place to the long name; a long name counts when that package is in memory or its file exists.
bool UEngine::ResolveMapName(FString& MapName) {
    // Play-in-editor prefixes come with play in editor, which needs an editor.
    if (FPackageName::IsShortName(MapName)) {
        FString LongName;
        if (!FPackageName::FindPackageOnDisk(MapName, &LongName)) return false;
        MapName = LongName;
        return true;
    }
    return StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(*MapName)) != nullptr || FPackageName::PackageFileExists(MapName);
}

// The first command-line token is the map unless there is none or it is a switch starting with
// '-', in which case the default map is used. Only the base name is returned:
// "/Game/Maps/Arena?listen" gives "Arena".
FString StartupMapNameFromCommandLine(const TCHAR* CommandLine) {
    const FURL Base = TravelDetail::DefaultPlayerURL();
    TCHAR Token[4096] = {};
    const TCHAR* Cursor = CommandLine;
    FString Text;
    if (Cursor && FParseHelpers::TokenToBuffer(Cursor, Token, 4096, false) && Token[0] != u'-') {
        Text = Token;
    } else {
        Text = TravelDetail::DefaultMapWithOptions();
    }
    return FPaths::GetBaseFilename(FURL(&Base, *Text, TRAVEL_Partial).Map);
}

// ---- Game-mode content ----

FString UEngine::GameModeContentPackageName(const FURL& URL) {
    FString GameName = URL.GetOption(u"Game=", u"");
    if (GameName.IsEmpty()) {
        const FString DefaultClassName = GetGameMapsSetting(u"GlobalDefaultGameMode");
        UClass* DefaultClass = DefaultClassName.IsEmpty() ? nullptr : StaticLoadClassOfBase(AGameMode::StaticClass(), nullptr, *DefaultClassName);
        if (const AGameMode* Defaults = DefaultClass ? DefaultClass->GetDefaultObject<AGameMode>() : nullptr) {
            FString Options;
            for (const FString& Option : URL.Op) Options += u"?" + Option;
            if (UClass* ForMap = Defaults->GetClassForMap(URL.Map, Options, URL.Portal)) GameName = ForMap->GetPathString();
        }
    }
    GameName = AGameMode::ResolveGameClassAlias(GameName);
    int32 Dot = INDEX_NONE;
    if (GameName.FindLastChar(u'.', Dot)) GameName = GameName.Mid(Dot + 1);
    return GameName + u"_SF";
}

void UEngine::RequestGameModeContent(FWorldContext& WorldContext, const FURL& URL) {
    // Slots 2 and 3 are cleared, which releases the previous request's referencer; a shorter array
    // is left for the callback to grow.
    if (WorldContext.ObjectReferencers.Num() > 3) {
        WorldContext.ObjectReferencers[2] = nullptr;
        WorldContext.ObjectReferencers[3] = nullptr;
    }
    const FString PackageName = GameModeContentPackageName(URL);
    FString LongName;
    if (!FPackageName::FindPackageOnDisk(PackageName, &LongName)) return;
    // The callback captures the context's name, not a reference, and looks the context up again
    // when the load ends.
    const FName ContextName = WorldContext.ContextName;
    LoadPackageAsync(LongName, FAsyncLoadCallback::CreateLambda([ContextName](const FName&, UPackage* Package, EPackageLoadResult) {
        if (!GEngine) return;
        FWorldContext& Context = GEngine->GetWorldContextFromHandle(ContextName);
        // The array grows to four so that slot 2 exists; the slot is cleared before the search, so
        // a failed load leaves it empty.
        if (Context.ObjectReferencers.Num() < 4) Context.ObjectReferencers.SetNum(4);
        Context.ObjectReferencers[2] = nullptr;
        if (!Package) return;
        UClass* ReferencerClass = StaticLoadClassOfBase(UObject::StaticClass(), nullptr, u"/Script/Engine.ObjectReferencer");
        if (!ReferencerClass) return;
        TArray<UObject*> Referencers;
        // Class default objects are left out of the search; the first referencer whose outermost
        // object is the loaded package goes into slot 2.
        CollectObjectsOfClass(ReferencerClass, Referencers, true, RF_ClassDefaultObject);
        for (UObject* Referencer : Referencers) {
            if (Referencer->GetOutermostObject() == Package) {
                Context.ObjectReferencers[2] = Referencer;
                return;
            }
        }
    }));
}
