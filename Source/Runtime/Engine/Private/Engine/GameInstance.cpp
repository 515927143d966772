/*
 * Runs the game's instance: it owns the local players, sets up the game world context and loads
 * the start-up map. InitForGameEngine registers a game world context with the engine, gives it an
 * empty world, then calls Init. Start then browses to the map named on the command line, or to the
 * configured default. Local players are created, added and removed only here, and each change is
 * passed on to the context's game viewport client when there is one. The garbage collector sees
 * the player list through ReportReferencedObjects, and Exec handles the OPEN console command.
 */
#include "Engine/GameInstance.h"

#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "HAL/PlatformMisc.h"
#include "Internationalization/Text.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CString.h"
#include "Misc/MessageDialog.h"
#include "Misc/OutputDevice.h"
#include "Misc/PackageName.h"
#include "Misc/Parse.h"
#include "UObject/ArrayProperty.h"
#include "UObject/GarbageCollection.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectProperty.h"
#include "World/URL.h"
#include "World/World.h"

// Registers the class. It hooks in the custom reference collector and exposes LocalPlayers as a
// reflected property.
IMPLEMENT_OBJECT_CLASS_EX(UGameInstance, u"/Script/Engine", 0, CASTCLASS_None, u"Game") {
    Builder.GetClass()->ReferenceCollectorFn = &UGameInstance::ReportReferencedObjects;
    Builder.Property(u"LocalPlayers", &UGameInstance::LocalPlayers);
}

// The local players live as long as their game instance. The collector gets copies: it may clear
// what it is handed, but a player slot changes only through the instance's own add and remove.
void UGameInstance::ReportReferencedObjects(UObject* Object, FReferenceCollector& Collector) {
    const TArray<ULocalPlayer*>& Players = static_cast<UGameInstance*>(Object)->LocalPlayers;
    const int32 Count = Players.Num();
    for (int32 Index = 0; Index < Count; ++Index) {
        ULocalPlayer* Player = Players[Index];
        Collector.AddReferencedObject(Player, Object);
    }
}

// Reads one key of the game maps section of the engine config. The result is empty when GConfig is
// not yet set up.
FString GetGameMapsSetting(const TCHAR* Key) {
    FString Value;
    if (GConfig) GConfig->GetString(u"/Script/EngineSettings.GameMapsSettings", Key, Value, GEngineIni);
    return Value;
}

// Null after Shutdown or before InitForGameEngine, since both leave WorldContext unset.
UWorld* UGameInstance::GetWorld() const { return WorldContext ? WorldContext->World() : nullptr; }

// Null when the outer is not an engine, so callers that dereference the result depend on the
// instance having been created inside one.
UEngine* UGameInstance::GetEngine() const {
    UObject* Outer = GetOuter();
    return Outer && Outer->IsA(UEngine::StaticClass()) ? static_cast<UEngine*>(Outer) : nullptr;
}

// ---- Life ----

void UGameInstance::InitForGameEngine() {
    // The context lives in the engine's list. The instance keeps only a pointer to it, and the
    // back pointer lets the context find its owner.
    WorldContext = &GetEngine()->AddWorldContext(EWorldType::Game);
    WorldContext->OwningGameInstance = this;
    // The empty world the game plays in until the first map replaces it. The engine is not told:
    // nothing of it is loaded yet.
    UWorld* DummyWorld = NewObject<UWorld>(GetTransientPackageObject());
    DummyWorld->WorldType = EWorldType::Game;
    // Rooted so the garbage collector keeps it while nothing else refers to it.
    DummyWorld->AddToRoot();
    DummyWorld->OwningGameInstance = this;
    WorldContext->SetCurrentWorld(DummyWorld);
    // Init runs only after the context has a current world, so GetWorld already returns the empty
    // world from within it.
    Init();
}

// Drops only the pointer. After this, GetWorld returns null and CreateLocalPlayer works without a
// viewport, which caps it at one player.
void UGameInstance::Shutdown() { WorldContext = nullptr; }

namespace GameInstanceDetail {

// Source is the English text with a "{0}" slot that receives the map name. Key is its localization
// key in the "Engine" namespace.
FText MapNotFoundText(const TCHAR* Source, const TCHAR* Key, const FString& Map) {
    return FText::Format(FText::CreateLocalizedLiteral(Source, u"Engine", Key), FText::FromString(Map));
}

// What the user is told when the start-up map cannot be reached; the run then ends.
void ExitBecauseMapNotFound(const TCHAR* Source, const TCHAR* Key, const FString& Map) {
    ShowMessageDialog(EMessageDialogType::Ok, MapNotFoundText(Source, Key, Map));
    FPlatformMisc::RequestExit(false);
}

} // namespace GameInstanceDetail

void UGameInstance::Start() {
    using namespace GameInstanceDetail;
    FURL DefaultURL;
    DefaultURL.LoadURLConfig(u"DefaultPlayer", GGameIni);
    const FString DefaultMap = GetGameMapsSetting(u"GameDefaultMap");
    const FString DefaultMapWithOptions = DefaultMap + GetGameMapsSetting(u"LocalMapOptions");

    // The first token names the map; a switch there means the user named none.
    TCHAR Token[4096] = {};
    const TCHAR* CommandLine = FCommandLine::Get();
    // With no token at all, or a first token such as "-log", the configured default map and its
    // local options are used instead.
    if (!FParseHelpers::TokenToBuffer(CommandLine, Token, 4096, false) || Token[0] == u'-') {
        FCString::Strncpy(Token, *DefaultMapWithOptions, 4096);
    }

    UEngine* const Engine = GetEngine();
    FString Error;
    // TRAVEL_Partial fills the parts the token leaves out from the "DefaultPlayer" URL settings.
    const FURL URL(&DefaultURL, Token, TRAVEL_Partial);
    if (URL.Valid && Engine->Browse(*WorldContext, URL, Error) == EBrowseResult::Success) return;

    // When the failing token is the default map itself, no fallback is left, so the run ends
    // without asking. The comparison ignores case.
    if (FCString::Stricmp(Token, *DefaultMap) == 0) {
        ExitBecauseMapNotFound(u"The map specified on the commandline '{0}' could not be found. Exiting.", u"MapNotFoundNoFallback",
                               URL.Map);
        return;
    }
    // A map other than the default lets the user choose between loading the default and quitting.
    // A URL that names the default map, for example one built from the default map plus options,
    // falls through and is browsed again without asking.
    if (FCString::Stricmp(*URL.Map, *DefaultMap) != 0) {
        const FText Question = MapNotFoundText(
            u"The map specified on the commandline '{0}' could not be found. Would you like to load the default map instead?",
            u"MapNotFound", URL.Map);
        if (ShowMessageDialog(EMessageDialogType::OkCancel, Question) != EMessageDialogResult::Ok) {
            FPlatformMisc::RequestExit(false);
            return;
        }
    }
    const FURL DefaultMapURL(&DefaultURL, *DefaultMapWithOptions, TRAVEL_Partial);
    if (Engine->Browse(*WorldContext, DefaultMapURL, Error) != EBrowseResult::Success) {
        // The default map also failed, so the user is told and the run ends.
        ExitBecauseMapNotFound(u"The default map '{0}' could not be found. Exiting.", u"DefaultMapNotFound", DefaultMap);
    }
}

// ---- Local players ----

ULocalPlayer* UGameInstance::CreateLocalPlayer(int32 ControllerId, FString& OutError, bool bSpawnActor) {
    UGameViewportClient* const ViewportClient = WorldContext ? WorldContext->GameViewport : nullptr;
    // Without a game viewport only one player is allowed.
    const int32 MaxPlayers = ViewportClient ? ViewportClient->GetMaxSplitscreenPlayers() : 1;
    auto IdInUse = [this](int32 Id) {
        for (const ULocalPlayer* Player : LocalPlayers) {
            if (Player->ControllerId == Id) return true;
        }
        return false;
    };
    // Also checked for a negative id, which then only clashes with an existing player holding that
    // same negative id.
    if (IdInUse(ControllerId)) {
        OutError = FString::Printf(u"A local player already exists for controller ID %d,", ControllerId);
        return nullptr;
    }
    if (LocalPlayers.Num() >= MaxPlayers) {
        OutError = FString::Printf(u"Maximum number of players (%d) already created.  Unable to create more.", MaxPlayers);
        return nullptr;
    }
    // A negative id asks for the lowest free one. For example, with players on ids 0 and 1 and
    // four allowed, the result is 2. If every id below MaxPlayers is taken, the loop stops at
    // MaxPlayers.
    if (ControllerId < 0) {
        for (ControllerId = 0; ControllerId < MaxPlayers && IdInUse(ControllerId); ++ControllerId) {
        }
    }

    UEngine* const Engine = GetEngine();
    UClass* PlayerClass = Engine ? Engine->LocalPlayerClass : nullptr;
    // The engine's configured class is used only when it derives from ULocalPlayer. Otherwise the
    // base class is used.
    if (!PlayerClass || !PlayerClass->IsChildOf(ULocalPlayer::StaticClass())) PlayerClass = ULocalPlayer::StaticClass();
    ULocalPlayer* const Player = NewObject<ULocalPlayer>(Engine ? static_cast<UObject*>(Engine) : GetTransientPackageObject(), PlayerClass);
    const int32 Index = AddLocalPlayer(Player, ControllerId);

    UWorld* const World = GetWorld();
    // Index is -1 only for a null player. A player is spawned in the world only on request and
    // only when a world exists.
    if (bSpawnActor && Index != -1 && World) {
        if (World->GetNetMode() == NM_Client) {
            // A client asks the server to admit the extra player instead of spawning its own
            // actor.
            Player->SendSplitJoin();
        } else if (!Player->SpawnPlayActor(FString(), OutError, World)) {
            // The failed player is taken back out, and OutError keeps what SpawnPlayActor left in
            // it.
            RemoveLocalPlayer(Player);
            return nullptr;
        }
    }
    return Player;
}

// Controller 0, no actor: the world may still be the empty one from InitForGameEngine.
ULocalPlayer* UGameInstance::CreateInitialPlayer(FString& OutError) { return CreateLocalPlayer(0, OutError, false); }

int32 UGameInstance::AddLocalPlayer(ULocalPlayer* Player, int32 ControllerId) {
    if (!Player) return -1;
    // Read before adding, so it is the slot the player takes when the player is new.
    const int32 Index = LocalPlayers.Num();
    LocalPlayers.AddUnique(Player);
    UGameViewportClient* const ViewportClient = WorldContext ? WorldContext->GameViewport : nullptr;
    // The player is told of the viewport, which may be null, before the viewport is told of the
    // player.
    Player->OnAddedToGame(ViewportClient, ControllerId);
    if (ViewportClient) ViewportClient->NotifyPlayerAdded(Index, Player);
    return Index;
}

bool UGameInstance::RemoveLocalPlayer(ULocalPlayer* Player) {
    // Releasing the controller's hold on the viewport and destroying an authority controller
    // come with the player controller.
    const int32 Index = LocalPlayers.Find(Player);
    if (Index != INDEX_NONE) {
        Player->OnRemovedFromGame();
        LocalPlayers.RemoveAt(Index);
        UGameViewportClient* const ViewportClient = WorldContext ? WorldContext->GameViewport : nullptr;
        if (ViewportClient) ViewportClient->NotifyPlayerRemoved(Index, Player);
    }
    // Cleared even for a player that was not in the list.
    Player->ViewportClient = nullptr;
    return true;
}

void UGameInstance::DiscardClosedViewportPlayers() {
    // Walks backwards because RemoveLocalPlayer shifts only the later entries, so each player is
    // visited exactly once.
    for (int32 Index = LocalPlayers.Num() - 1; Index >= 0; --Index) {
        ULocalPlayer* const Player = LocalPlayers[Index];
        if (Player->ViewportClient && !Player->ViewportClient->HasViewport()) RemoveLocalPlayer(Player);
    }
}

// Returns the first controller in player order. Players without a controller are skipped.
APlayerController* UGameInstance::GetFirstLocalPlayerController() const {
    for (const ULocalPlayer* Player : LocalPlayers) {
        if (Player->PlayerController) return Player->PlayerController;
    }
    return nullptr;
}

// ---- Console commands ----

bool UGameInstance::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) {
    const TCHAR* Cursor = Cmd;
    // MatchCommand moves Cursor past the word, so only the URL reaches OpenMapCommand. Any other
    // command returns false, which leaves it for the next handler.
    if (FParseHelpers::MatchCommand(Cursor, u"OPEN")) return OpenMapCommand(Cursor, Ar, InWorld);
    return false;
}

bool UGameInstance::OpenMapCommand(const TCHAR* Cmd, FOutputDevice& Ar, UWorld* InWorld) {
    // Parsed against the last URL the context travelled to, when there is a context.
    const FURL TestURL(WorldContext ? &WorldContext->LastURL : nullptr, Cmd, TRAVEL_Absolute);
    // A server's address is not checked here: the server knows its maps.
    if (!TestURL.IsLocalInternal() || FPackageName::FindPackageOnDisk(TestURL.Map)) {
        // Travel uses the raw command text, not the parsed URL.
        GetEngine()->SetClientTravel(InWorld, Cmd, TRAVEL_Absolute);
    } else {
        Ar.LogFormat(u"ERROR: The map '%s' does not exist.", *TestURL.Map);
    }
    // Reports the command as handled even when the map was missing, so no other handler runs it.
    return true;
}
