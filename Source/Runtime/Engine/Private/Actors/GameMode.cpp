// The game mode's record, its URL option rules and its part in choosing a game mode for a map.
// Login is GameModeLogin.cpp; start-up, the match and pausing are GameModeMatch.cpp.
#include "Actors/GameMode.h"

#include "Actors/GameState.h"
#include "Actors/PlayerState.h"
#include "Misc/CString.h"
#include "Registrations/EngineClasses.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectProperty.h"

// Reflected: the switches, counts, classes and the actors it spawned. Not reflected: MatchState
// (read through GetMatchState), the pause requests and the aliases (configuration).
IMPLEMENT_OBJECT_CLASS_EX(AGameMode, u"/Script/Engine", CLF_None, CASTCLASS_None, u"Game") {
    // Bit-field switches are registered through FW_BIT_FIELD. Every other member is passed as a
    // plain member pointer.
    Builder.Property(u"bUseSeamlessTravel", FW_BIT_FIELD(AGameMode, bUseSeamlessTravel));
    Builder.Property(u"bPauseable", FW_BIT_FIELD(AGameMode, bPauseable));
    Builder.Property(u"bStartPlayersAsSpectators", FW_BIT_FIELD(AGameMode, bStartPlayersAsSpectators));
    Builder.Property(u"bDelayedStart", FW_BIT_FIELD(AGameMode, bDelayedStart));
    Builder.Property(u"DefaultPawnClass", &AGameMode::DefaultPawnClass);
    Builder.Property(u"HUDClass", &AGameMode::HUDClass);
    Builder.Property(u"NumSpectators", &AGameMode::NumSpectators);
    Builder.Property(u"NumPlayers", &AGameMode::NumPlayers);
    Builder.Property(u"NumBots", &AGameMode::NumBots);
    Builder.Property(u"MinRespawnDelay", &AGameMode::MinRespawnDelay);
    Builder.Property(u"GameSession", &AGameMode::GameSession);
    Builder.Property(u"NumTravellingPlayers", &AGameMode::NumTravellingPlayers);
    Builder.Property(u"EngineMessageClass", &AGameMode::EngineMessageClass);
    Builder.Property(u"PlayerControllerClass", &AGameMode::PlayerControllerClass);
    Builder.Property(u"SpectatorClass", &AGameMode::SpectatorClass);
    Builder.Property(u"PlayerStateClass", &AGameMode::PlayerStateClass);
    Builder.Property(u"GameStateClass", &AGameMode::GameStateClass);
    Builder.Property(u"GameState", &AGameMode::GameState);
    Builder.Property(u"InactivePlayerArray", &AGameMode::InactivePlayerArray);
    Builder.Property(u"InactivePlayerStateLifeSpan", &AGameMode::InactivePlayerStateLifeSpan);
    Builder.Property(u"bHandleDedicatedServerReplays", &AGameMode::bHandleDedicatedServerReplays);
}

namespace {
// Made on first use: names cannot be made before the name table exists.
struct FMatchStateNames {
    FName EnteringMap{u"EnteringMap"};
    FName WaitingToStart{u"WaitingToStart"};
    FName InProgress{u"InProgress"};
    FName WaitingPostMatch{u"WaitingPostMatch"};
    FName LeavingMap{u"LeavingMap"};
    FName Aborted{u"Aborted"};
};
// Every MatchState accessor below reads from this one instance, so each state name is built once
// and all callers compare against the same FName values.
const FMatchStateNames& MatchStateNames() {
    static const FMatchStateNames Names;
    return Names;
}
} // namespace

FName MatchState::EnteringMap() { return MatchStateNames().EnteringMap; }
FName MatchState::WaitingToStart() { return MatchStateNames().WaitingToStart; }
FName MatchState::InProgress() { return MatchStateNames().InProgress; }
FName MatchState::WaitingPostMatch() { return MatchStateNames().WaitingPostMatch; }
FName MatchState::LeavingMap() { return MatchStateNames().LeavingMap; }
FName MatchState::Aborted() { return MatchStateNames().Aborted; }

AGameMode::AGameMode(const FObjectInitializer& Initializer) : AInfo(Initializer) {
    // Starting in EnteringMap means InitForMap's later SetMatchState(EnteringMap) runs no handler,
    // because SetMatchState ignores a move to the current state.
    MatchState = MatchState::EnteringMap();
    PrimaryActorTick.bCanEverTick = true;
    bReplicates = false;
    bNetLoadOnClient = false;
    bHidden = true;
    bCanBeDamaged = false;
    bReplicateMovement = false;
    NetUpdateFrequency = 10.0f;
    // Classes whose native code is not part of the engine yet are their class table rows.
    DefaultPawnClass = FindEngineClass(u"ADefaultPawn");
    HUDClass = FindEngineClass(u"AHUD");
    EngineMessageClass = FindEngineClass(u"UEngineMessage");
    PlayerControllerClass = FindEngineClass(u"APlayerController");
    SpectatorClass = FindEngineClass(u"ASpectatorPawn");
    // These two classes are native to the engine, so they come from StaticClass rather than the
    // class table.
    PlayerStateClass = APlayerState::StaticClass();
    GameStateClass = AGameState::StaticClass();
}

// ---- Options ----

bool AGameMode::TakeNextOption(FString& Options, FString& Result) {
    // Options must begin with '?'. If it does not, nothing is taken and Options is left unchanged.
    // For example, "?Name=Bob?Listen" gives Result "Name=Bob" and leaves "?Listen". A second call
    // gives "Listen" and empties Options.
    if (Options.Len() == 0 || Options[0] != u'?') return false;
    // Next is an index into the text after the leading '?'. It therefore equals the pair's length,
    // and Next + 1 is where the following '?' sits in Options.
    const int32 Next = Options.Mid(1).Find(u"?", ESearchCase::CaseSensitive);
    if (Next == INDEX_NONE) {
        Result = Options.Mid(1);
        Options = FString();
    } else {
        Result = Options.Mid(1, Next);
        Options = Options.Mid(Next + 1);
    }
    return true;
}

void AGameMode::SplitOption(const FString& Pair, FString& OutKey, FString& OutValue) {
    // Only the first '=' splits the pair, so "Map=A=B" gives key "Map" and value "A=B". A pair
    // without '=' becomes a key with an empty value, which HasOptionKey still finds.
    const int32 Equals = Pair.Find(u"=", ESearchCase::CaseSensitive);
    if (Equals == INDEX_NONE) {
        OutKey = Pair;
        OutValue = FString();
    } else {
        OutKey = Pair.Left(Equals);
        OutValue = Pair.Mid(Equals + 1);
    }
}

namespace {
// The first option of Options whose key is Key (ignoring case); false when none.
bool FindOption(const FString& Options, const FString& Key, FString& OutValue) {
    // The scan works on a copy, so the caller's string is untouched. An Options string that does
    // not start with '?' yields no options at all.
    FString Rest = Options;
    FString Pair;
    while (AGameMode::TakeNextOption(Rest, Pair)) {
        FString PairKey;
        FString PairValue;
        AGameMode::SplitOption(Pair, PairKey, PairValue);
        // Case is ignored for the key but not for the value, which comes back as written. Only the
        // first match counts, so "?A=1?a=2" finds "1".
        if (PairKey.Equals(Key, ESearchCase::IgnoreCase)) {
            OutValue = PairValue;
            return true;
        }
    }
    return false;
}
} // namespace

FString AGameMode::FindOptionValue(const FString& Options, const FString& Key) {
    FString Value;
    // A missing key and a key with no value both give an empty string here. HasOptionKey is what
    // tells them apart.
    return FindOption(Options, Key, Value) ? Value : FString();
}

bool AGameMode::HasOptionKey(const FString& Options, const FString& Key) {
    FString Value;
    return FindOption(Options, Key, Value);
}

int32 AGameMode::GetOptionInt(const FString& Options, const FString& Key, int32 Default) {
    const FString Value = FindOptionValue(Options, Key);
    // Default applies only when the key is missing or has no value. Any non-empty text is handed
    // to Atoi, whatever it holds.
    return Value.IsEmpty() ? Default : FCString::Atoi(*Value);
}

// ---- Game mode selection ----

FString AGameMode::ResolveGameClassAlias(const FString& Text) {
    // The alias list is read from the class default object, whichever instance calls. Without a
    // default object, the text passes through unchanged.
    const AGameMode* Defaults = AGameMode::StaticClass()->GetDefaultObject<AGameMode>();
    if (!Defaults) return Text;
    for (const FGameClassShortName& Alias : Defaults->GameModeClassAliases) {
        // The first alias whose short name matches, ignoring case, wins. Text that matches no
        // alias, such as a full class path, is returned as given.
        if (Alias.ShortName.Equals(Text, ESearchCase::IgnoreCase)) return Alias.GameClassName;
    }
    return Text;
}

// The base class answers with its own class and ignores the map, options and portal.
UClass* AGameMode::GetClassForMap(const FString&, const FString&, const FString&) const { return GetClass(); }

FString AGameMode::GetClassPathForMap(const FString& MapName, const FString& Options, const FString& Portal) const {
    UClass* Class = GetClassForMap(MapName, Options, Portal);
    // An empty path stands for no class.
    return Class ? Class->GetPathString() : FString();
}
