// The game mode admits players: login, post-login and logout, the states of players who left,
// names, the choice of a player start and the pawn each player is given.
#include "Actors/GameMode.h"

#include "Actors/Controller.h"
#include "Actors/GameState.h"
#include "Actors/Pawn.h"
#include "Actors/PlayerStart.h"
#include "Actors/PlayerState.h"
#include "GameModePlayerControllerCalls.h"
#include "Math/Quat.h"
#include "Math/Transform.h"
#include "Registrations/EngineClasses.h"
#include "UObject/Class.h"
#include "World/ActorIterator.h"
#include "World/ActorSpawnOptions.h"
#include "World/Level.h"
#include "World/World.h"

#include <cstdlib>

using namespace PlayerControllerCalls;

namespace {

// Player names are cut to this many characters.
constexpr int32 MaxPlayerNameLength = 20;
// Kept states of players who left; the oldest go first.
constexpr int32 MaxInactivePlayerStates = 16;

// A null actor and one already marked for destruction both count as gone. The inactive list and
// the start spots use this test to drop stale entries.
bool IsLive(const AActor* Actor) { return Actor && !Actor->IsPendingKillPending(); }

bool IsPlayerSpectatorOnly(AController* Controller) { return Controller && Controller->PlayerState && Controller->PlayerState->bOnlySpectator; }

// A uniform index into Count entries. The index is a fraction of rand()'s classic 15-bit range;
// rand() reaches far beyond that range here, so only its low 15 bits are taken, which keeps the
// index inside the list.
int32 RandomIndex(int32 Count) {
    const float Fraction = float(std::rand() & 0x7fff) / 32768.0f;
    // Fraction is always below 1, so the result lies in 0..Count-1. For example, with Count 3, low
    // bits 32767 give 0.99997 * 3 = 2.9999, which truncates to 2.
    return int32(Fraction * float(Count));
}

} // namespace

// ---- Login ----

FString AGameMode::PreLoginCheck(const FString& Options, const FString&, const FString&) {
    // An empty string means approval, so with no session every login is approved.
    return GameSession ? GameSession->ApproveLogin(Options) : FString();
}

APlayerController* AGameMode::Login(UPlayer*, ENetRole RemoteRole, const FString& Portal, const FString& Options, const FString& UniqueId,
                                    FString& ErrorMessage) {
    // The same approval as PreLoginCheck runs again, and a non-empty message stops the login
    // before any controller is spawned.
    ErrorMessage = GameSession ? GameSession->ApproveLogin(Options) : FString();
    if (!ErrorMessage.IsEmpty()) return nullptr;

    APlayerController* NewPlayer = SpawnPlayerController(RemoteRole, FVector::ZeroVector, FRotator::ZeroRotator);
    if (!NewPlayer) {
        ErrorMessage = u"Failed to spawn player controller";
        return nullptr;
    }
    // SetUpNewPlayer's return value doubles as the error message; an empty one means success.
    ErrorMessage = SetUpNewPlayer(NewPlayer, UniqueId, Options, Portal);
    if (!ErrorMessage.IsEmpty()) return nullptr;

    // Only the exact value "1" makes a player spectator-only by option. MustSpectate adds the case
    // of a player state already flagged bOnlySpectator.
    if (FindOptionValue(Options, u"SpectatorOnly") == u"1" || MustSpectate(NewPlayer)) MakeSpectatorOnly(NewPlayer);
    return NewPlayer;
}

APlayerController* AGameMode::SpawnPlayerController(ENetRole RemoteRole, const FVector& Location, const FRotator& Rotation) {
    UWorld* World = GetWorld();
    UClass* Class = PlayerControllerClass;
    // A configured class that does not derive from the player controller base gives no controller.
    if (!World || !Class || !Class->IsChildOf(PlayerControllerBaseClass())) return nullptr;
    FActorSpawnOptions Options;
    Options.Instigator = Instigator;
    // Construction is deferred so that the local mark can be set before FinishDeferredSpawning
    // completes the actor.
    Options.bDelayConstruction = 1;
    AController* Spawned = static_cast<AController*>(World->SpawnActor(Class, nullptr, nullptr, Options));
    if (!Spawned) return nullptr;
    APlayerController* NewPlayer = AsPlayerController(Spawned);
    if (RemoteRole == ROLE_SimulatedProxy) MarkLocalPlayerController(NewPlayer);
    Spawned->FinishDeferredSpawning(FTransform(Rotation.Quaternion(), Location));
    // Finishing construction can leave the actor marked for destruction. Such a controller gets no
    // player state and is not returned.
    if (Spawned->IsPendingKillPending()) return nullptr;
    InitPlayerState(Spawned, this);
    return NewPlayer;
}

FString AGameMode::SetUpNewPlayer(APlayerController* NewPlayer, const FString& UniqueId, const FString& Options, const FString& Portal) {
    AController* Controller = AsController(NewPlayer);
    // The session learns of the player before a name is chosen. An invite is signalled by the mere
    // presence of the bIsFromInvite key, whatever its value.
    if (GameSession) GameSession->RegisterJoiningPlayer(Controller, UniqueId, HasOptionKey(Options, u"bIsFromInvite"));

    FString Name = FindOptionValue(Options, u"Name").Left(MaxPlayerNameLength);
    // With no Name option, the name is DefaultPlayerName followed by the player id, or 0 without a
    // player state. For example, if DefaultPlayerName were "Player" and the id 7, the name would
    // be "Player7".
    if (Name.IsEmpty()) {
        const int32 PlayerId = Controller->PlayerState ? Controller->PlayerState->PlayerId : 0;
        Name = FString::Printf(u"%s%i", *DefaultPlayerName, PlayerId);
    }
    ChangeName(Controller, Name, false);

    // Portal names a player start tag. If no start is found at all, the login fails with the
    // message below.
    AActor* StartSpot = FindPlayerStart(Controller, Portal);
    if (!StartSpot) return u"Failed to find PlayerStart";
    FRotator Rotation = StartSpot->K2_GetActorRotation();
    // Roll is cleared so the player starts level even at a tilted start.
    Rotation.Roll = 0.0f;
    Controller->SetInitialLocationAndRotation(StartSpot->K2_GetActorLocation(), Rotation);
    // Storing the spot lets later FindPlayerStart calls for this controller reuse it while it
    // stays live.
    Controller->StartSpot = StartSpot;
    return FString();
}

void AGameMode::PostLogin(APlayerController* NewPlayer) {
    AController* Controller = AsController(NewPlayer);
    if (!Controller) return;

    // Each login raises exactly one of three counts. The choice is tested in the same order Logout
    // uses to lower one.
    if (IsPlayerSpectatorOnly(Controller)) {
        ++NumSpectators;
    } else if (HasClientLoadedCurrentWorld(NewPlayer)) {
        // Seamless travel counts as loaded too; it has no path apart from this one yet.
        ++NumPlayers;
    } else {
        ++NumTravellingPlayers;
    }

    if (Controller->PlayerState) {
        // The port is dropped; an address that begins with ":" has no host and is kept whole.
        FString Address = GetNetworkAddress(NewPlayer);
        // Find returns the first colon. For example, "host:7777" becomes "host".
        const int32 Colon = Address.Find(u":", ESearchCase::CaseSensitive);
        if (Colon > 0) Address = Address.Left(Colon);
        Controller->PlayerState->SavedAddress = Address;
    }

    // SavedAddress must already be set here, because a kept state is matched on address and name.
    ReclaimInactivePlayerState(NewPlayer);
    // BeginNewPlayer may start the match or give the player a pawn, so it runs after the reclaim
    // that may swap in an older player state.
    BeginNewPlayer(NewPlayer);
    ClientCapBandwidth(NewPlayer);
    InitializePlayer(Controller);
    if (IsPlayerSpectatorOnly(Controller)) ClientGotoState(NewPlayer, FName(u"Spectating"));
    if (GameSession) GameSession->OnPlayerLoggedIn(Controller);
    // Voice is enabled unless the session requires push-to-talk. With no session, it is enabled.
    ClientEnableNetworkVoice(NewPlayer, !(GameSession && GameSession->bRequiresPushToTalk));
    K2_PostLogin(NewPlayer);
}

void AGameMode::InitializePlayer(AController* NewPlayer) {
    APlayerController* Player = AsPlayerController(NewPlayer);
    if (!Player) return;
    ClientVoiceHandshakeComplete(Player);
    // Streaming status goes only to remote clients, and remote connections are not part of the
    // engine yet.
    if (IsLocalOrChildConnection(Player)) return;
}

void AGameMode::BeginNewPlayer(APlayerController* NewPlayer) {
    AController* Controller = AsController(NewPlayer);
    ClientSetHUD(NewPlayer, HUDClass);
    // Every player gets the HUD class. Spectators stop there; the others wait for the match,
    // possibly starting it, or are restarted at once if it is in progress.
    if (bStartPlayersAsSpectators || IsPlayerSpectatorOnly(Controller)) return;
    if (!IsMatchInProgress()) {
        // Only a match in WaitingToStart can be started from here. In EnteringMap, the player
        // waits for StartPlay.
        if (MatchState == MatchState::WaitingToStart() && ReadyToStartMatch()) StartMatch();
        return;
    }
    RestartPlayer(Controller);
    // The client is told the new pawn's rotation so its view matches the spawn.
    if (APawn* Pawn = Controller->GetPawn()) Controller->ClientSetRotation(Pawn->K2_GetActorRotation(), false);
}

void AGameMode::Logout(AController* Exiting) {
    APlayerController* Player = AsPlayerController(Exiting);
    if (!Player) return;
    K2_OnLogout(Exiting);
    if (IsPlayerSpectatorOnly(Exiting)) {
        --NumSpectators;
    } else if (HasClientLoadedCurrentWorld(Player)) {
        --NumPlayers;
    } else {
        --NumTravellingPlayers;
    }
    if (GameSession) GameSession->OnPlayerLoggedOut(Exiting);
}

// ---- Players who left ----

void AGameMode::KeepInactivePlayerState(APlayerState* PlayerState, AController*) {
    if (!PlayerState) return;
    // States carried over from a previous level and spectator-only states are not kept. The given
    // state itself is destroyed at the end either way; only its duplicate may be kept.
    if (!PlayerState->bFromPreviousLevel && !PlayerState->bOnlySpectator) {
        if (APlayerState* Kept = PlayerState->Duplicate()) {
            // The duplicate leaves the game state's list and stops replicating. It then lives for
            // InactivePlayerStateLifeSpan seconds.
            if (GameState) GameState->RemovePlayerState(Kept);
            Kept->bReplicates = 0;
            Kept->SetLifeSpan(InactivePlayerStateLifeSpan);
            // One kept state per address: a second leave from the same address replaces the first.
            for (int32 Index = 0; Index < InactivePlayerArray.Num();) {
                APlayerState* Entry = InactivePlayerArray[Index];
                // Dead entries are swept in the same pass. Index advances only when the current
                // entry was not removed.
                if (!IsLive(Entry) || Entry->SavedAddress.Equals(Kept->SavedAddress, ESearchCase::IgnoreCase)) {
                    InactivePlayerArray.RemoveAt(Index);
                } else {
                    ++Index;
                }
            }
            // After the add, the list is trimmed from the front to MaxInactivePlayerStates, so a
            // 17th entry pushes out the oldest.
            InactivePlayerArray.Add(Kept);
            while (InactivePlayerArray.Num() > MaxInactivePlayerStates) InactivePlayerArray.RemoveAt(0);
        }
    }
    PlayerState->Destroy();
}

bool AGameMode::ReclaimInactivePlayerState(APlayerController* Player) {
    AController* Controller = AsController(Player);
    APlayerState* Current = Controller ? Controller->PlayerState : nullptr;
    // Spectator-only players never reclaim a kept state.
    if (!Current || Current->bOnlySpectator) return false;
    for (int32 Index = 0; Index < InactivePlayerArray.Num();) {
        APlayerState* Entry = InactivePlayerArray[Index];
        if (!IsLive(Entry)) {
            InactivePlayerArray.RemoveAt(Index);
            continue;
        }
        // A kept state is reclaimed only when both the saved address and the player name match,
        // ignoring case.
        if (Entry->SavedAddress.Equals(Current->SavedAddress, ESearchCase::IgnoreCase) &&
            Entry->PlayerName.Equals(Current->PlayerName, ESearchCase::IgnoreCase)) {
            // The swap must come first: ApplyOldPlayerState acts on the controller's current
            // state, so the reclaimed entry takes over data from the fresh state Current.
            Controller->PlayerState = Entry;
            Entry->SetOwner(Controller);
            Entry->bReplicates = 1;
            // Zero replaces the InactivePlayerStateLifeSpan set when the state was kept.
            Entry->SetLifeSpan(0.0f);
            ApplyOldPlayerState(Player, Current);
            if (GameState) {
                GameState->RemovePlayerState(Current);
                GameState->AddPlayerState(Entry);
            }
            InactivePlayerArray.RemoveAt(Index);
            // The fresh state is flagged inactive and its unique id is cleared before it is
            // destroyed.
            Current->bIsInactive = 1;
            Current->UniqueId = FString();
            Current->Destroy();
            return true;
        }
        ++Index;
    }
    return false;
}

void AGameMode::ApplyOldPlayerState(APlayerController* Player, APlayerState* OldPlayerState) {
    AController* Controller = AsController(Player);
    if (Controller && Controller->PlayerState) Controller->PlayerState->TakeOverFrom(OldPlayerState);
}

// ---- Names, starts and pawns ----

void AGameMode::ChangeName(AController* Controller, const FString& NewName, bool) {
    // Empty names are ignored, as are controllers without a player state.
    if (Controller && Controller->PlayerState && !NewName.IsEmpty()) Controller->PlayerState->SetPlayerName(NewName);
}

bool AGameMode::UsesStoredStartSpot(AController* Player) {
    // A stored start spot is usable only while it is still live.
    return Player && IsLive(static_cast<AActor*>(Player->StartSpot.Get()));
}

AActor* AGameMode::FindPlayerStart(AController* Player, const FString& IncomingName) {
    UWorld* World = GetWorld();
    if (!World) return nullptr;
    // Order of preference: a start whose tag equals the incoming name, then the stored spot, then
    // a chosen start, and last the first non-null actor in any level.
    if (!IncomingName.IsEmpty()) {
        const FName Tag(*IncomingName);
        for (FActorIterator It(World, APlayerStart::StaticClass()); It; ++It) {
            if (static_cast<APlayerStart*>(*It)->PlayerStartTag == Tag) return *It;
        }
    }
    if (UsesStoredStartSpot(Player)) return static_cast<AActor*>(Player->StartSpot.Get());
    if (AActor* Chosen = ChoosePlayerStart(Player)) return Chosen;
    for (ULevel* Level : World->Levels) {
        if (!Level) continue;
        for (AActor* Actor : Level->Actors) {
            if (Actor) return Actor;
        }
    }
    return nullptr;
}

AActor* AGameMode::ChoosePlayerStart(AController* Player) {
    UWorld* World = GetWorld();
    if (!World) return nullptr;
    UClass* PawnClass = GetDefaultPawnClassForController(Player);
    AActor* Template = PawnClass ? PawnClass->GetDefaultObject<AActor>() : nullptr;
    UClass* EditorStartClass = APlayerStartPIE::StaticClass();

    TArray<APlayerStart*> FreeStarts;
    TArray<APlayerStart*> OccupiedStarts;
    for (FActorIterator It(World, APlayerStart::StaticClass()); It; ++It) {
        APlayerStart* Start = static_cast<APlayerStart*>(*It);
        // A play-in-editor start is returned at once, ending the scan before other starts are
        // weighed.
        if (Start->IsA(EditorStartClass)) return Start;
        const FVector Location = Start->K2_GetActorLocation();
        const FRotator Rotation = Start->K2_GetActorRotation();
        // Without a pawn template, every start counts as free.
        if (!Template || !World->EncroachingBlockingGeometry(Template, Location, Rotation)) {
            FreeStarts.Add(Start);
            continue;
        }
        FVector FitLocation = Location;
        // A blocked start becomes a second choice only if the world finds an unobstructed spot
        // near it. FitLocation is scratch, and the start itself is what gets returned.
        if (World->FindUnobstructedSpot(Template, FitLocation, Rotation)) OccupiedStarts.Add(Start);
    }
    // Free starts are preferred, with one picked at random. Blocked but fitting starts come next,
    // and null is returned when neither exists.
    if (FreeStarts.Num() > 0) return FreeStarts[RandomIndex(FreeStarts.Num())];
    if (OccupiedStarts.Num() > 0) return OccupiedStarts[RandomIndex(OccupiedStarts.Num())];
    return nullptr;
}

UClass* AGameMode::GetDefaultPawnClassForController(AController*) {
    // A configured class that does not derive from APawn gives null, which stops pawn spawning.
    return DefaultPawnClass && DefaultPawnClass->IsChildOf(APawn::StaticClass()) ? DefaultPawnClass : nullptr;
}

APawn* AGameMode::SpawnDefaultPawnFor(AController* NewPlayer, AActor* StartSpot) {
    UWorld* World = GetWorld();
    UClass* PawnClass = GetDefaultPawnClassForController(NewPlayer);
    if (!World || !PawnClass || !StartSpot) return nullptr;
    const FVector Location = StartSpot->K2_GetActorLocation();
    // Pawns stand upright: only the start's yaw is taken.
    const FRotator Rotation(0.0f, StartSpot->K2_GetActorRotation().Yaw, 0.0f);
    FActorSpawnOptions Options;
    Options.Instigator = Instigator;
    return static_cast<APawn*>(World->SpawnActor(PawnClass, &Location, &Rotation, Options));
}

void AGameMode::RestartPlayer(AController* Controller) {
    if (!IsLive(Controller) || IsPlayerSpectatorOnly(Controller)) return;

    // An empty name skips the tag search. If nothing is found, the stored spot is used directly,
    // but only while it is live.
    AActor* StartSpot = FindPlayerStart(Controller, FString());
    if (!StartSpot) {
        StartSpot = static_cast<AActor*>(Controller->StartSpot.Get());
        if (!IsLive(StartSpot)) return;
    }

    if (!Controller->GetPawn()) {
        // An existing pawn is kept. A new one is spawned only when there is a default pawn class,
        // and a controller still without a pawn reports OnPawnSpawnFailed.
        if (GetDefaultPawnClassForController(Controller)) Controller->AssignPawn(SpawnDefaultPawnFor(Controller, StartSpot));
        if (!Controller->GetPawn()) {
            Controller->OnPawnSpawnFailed();
            return;
        }
    }
    InitStartSpot(StartSpot, Controller);

    // Possession can leave the controller without a pawn, which is reported the same way as a
    // failed spawn.
    Controller->Possess(Controller->GetPawn());
    if (!Controller->GetPawn()) {
        Controller->OnPawnSpawnFailed();
        return;
    }
    Controller->ClientSetRotation(Controller->GetPawn()->K2_GetActorRotation(), true);
    // The client view follows the pawn's rotation, while the control rotation comes from the start
    // with its roll cleared.
    FRotator StartRotation = StartSpot->K2_GetActorRotation();
    StartRotation.Roll = 0.0f;
    Controller->SetControlRotation(StartRotation);
    ApplyPawnDefaults(Controller->GetPawn());
    K2_OnRestartPlayer(Controller);
}

bool AGameMode::PlayerCanRestart(APlayerController* Player) {
    // A restart needs a match in progress and a live controller before CanRestartPlayer is asked.
    return IsMatchInProgress() && IsLive(AsController(Player)) && CanRestartPlayer(Player);
}

bool AGameMode::MustSpectate(APlayerController* NewPlayerController) { return IsPlayerSpectatorOnly(AsController(NewPlayerController)); }

bool AGameMode::CheatsAllowed(APlayerController*) const {
    UWorld* World = GetWorld();
    // Cheats are allowed only in a standalone game.
    return World && World->GetNetMode() == NM_Standalone;
}
