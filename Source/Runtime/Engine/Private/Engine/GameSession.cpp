/*
 * Admits, tracks and removes players for a game mode on the authority. Seat limits come from the
 * global config and can be overridden by the travel options in InitOptions. ApproveLogin checks a
 * joining player's options against those limits through IsAtCapacity and returns an empty string
 * to approve. Admitted players then get a process-wide id in RegisterJoiningPlayer, and
 * KickOutPlayer can later remove networked ones.
 */
#include "Engine/GameSession.h"

#include "Actors/GameMode.h"
#include "Actors/Pawn.h"
#include "Actors/PlayerController.h"
#include "Actors/PlayerState.h"
#include "Engine/LocalPlayer.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/StrProperty.h"
#include "World/World.h"

IMPLEMENT_OBJECT_CLASS_EX(AGameSession, u"/Script/Engine", CLF_Config, CASTCLASS_None, u"Game") {
    Builder.Property(u"MaxSpectators", &AGameSession::MaxSpectators, CPF_Config | CPF_GlobalConfig);
    Builder.Property(u"MaxPlayers", &AGameSession::MaxPlayers, CPF_Config | CPF_GlobalConfig);
    Builder.Property(u"MaxSplitscreensPerConnection", &AGameSession::MaxSplitscreensPerConnection, CPF_Config | CPF_GlobalConfig);
    Builder.Property(u"bRequiresPushToTalk", &AGameSession::bRequiresPushToTalk, CPF_Config | CPF_GlobalConfig);
    Builder.Property(u"SessionName", &AGameSession::SessionName);
}

namespace {
// Player ids are handed out across the whole process, never reused.
int32 GNextPlayerId = 256;
} // namespace

// Options such as "?MaxPlayers=8" replace the configured values. A missing key keeps the current
// value.
void AGameSession::InitOptions(const FString& Options) {
    MaxPlayers = AGameMode::GetOptionInt(Options, u"MaxPlayers", MaxPlayers);
    MaxSpectators = AGameMode::GetOptionInt(Options, u"MaxSpectators", MaxSpectators);
}

bool AGameSession::IsAtCapacity(bool bSpectator) {
    UWorld* World = GetWorld();
    AGameMode* GameMode = World ? World->AuthorityGameMode : nullptr;
    // A game of this machine alone has no seats to run out of.
    if (!GameMode || World->GetNetMode() == NM_Standalone) return false;
    if (bSpectator) {
        // The host of a listen server may always watch its own empty game.
        if (World->GetNetMode() == NM_ListenServer && GameMode->NumPlayers == 0) return false;
        return GameMode->NumSpectators >= MaxSpectators;
    }
    const IConsoleVariable* Override = FConsoleManager::Get().FindConsoleVariable(u"net.MaxPlayersOverride");
    // A positive net.MaxPlayersOverride replaces MaxPlayers. For example, with MaxPlayers 16 and
    // the override at 4, the game is full at 4 players.
    const int32 Limit = (Override && Override->GetInt() > 0) ? Override->GetInt() : MaxPlayers;
    // A limit of zero or less means no player limit.
    return Limit > 0 && GameMode->GetNumPlayers() >= Limit;
}

FString AGameSession::ApproveLogin(const FString& Options) {
    // Spectators are counted only when SpectatorOnly is exactly 1. An empty result means the login
    // is approved.
    if (IsAtCapacity(AGameMode::GetOptionInt(Options, u"SpectatorOnly", 0) == 1)) return FString(u"Server full.");
    // For example, with MaxSplitscreensPerConnection 1, a SplitscreenCount of 2 is refused.
    if (AGameMode::GetOptionInt(Options, u"SplitscreenCount", 0) > int32(MaxSplitscreensPerConnection)) {
        return FString::Printf(u"A maximum of '%d' splitscreen players are allowed", int32(MaxSplitscreensPerConnection));
    }
    return FString();
}

// The third argument is unused. Controllers without a player state get no id.
void AGameSession::RegisterJoiningPlayer(AController* NewPlayer, const FString& UniqueId, bool) {
    if (!NewPlayer || !NewPlayer->PlayerState) return;
    // The first id given out is 256, and each later one is one higher.
    NewPlayer->PlayerState->PlayerId = GNextPlayerId++;
    NewPlayer->PlayerState->UniqueId = UniqueId;
}

bool AGameSession::KickOutPlayer(APlayerController* KickedPlayer, const FString&) {
    // Only a player behind a network connection can be sent away; a player of this machine has
    // nowhere to go.
    if (!KickedPlayer || !KickedPlayer->Player || KickedPlayer->Player->IsA(ULocalPlayer::StaticClass())) return false;
    // The pawn is destroyed before its controller. The reason string is ignored.
    if (APawn* Pawn = KickedPlayer->GetPawn()) Pawn->Destroy();
    KickedPlayer->Destroy();
    return true;
}
