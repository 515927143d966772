// The player controller's remote calls that are not about possession, input or force feedback:
// messages, camera updates from the client, names, pausing, voice muting and the short time-out.
#include "Actors/PlayerController.h"

#include "Actors/GameMode.h"
#include "Actors/GameState.h"
#include "Actors/PlayerState.h"
#include "Camera/PlayerCameraManager.h"
#include "Engine/Console.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "Math/MathUtility.h"
#include "Registrations/EngineClasses.h"
#include "UObject/Class.h"
#include "World/ActorIterator.h"
#include "World/World.h"
#include "World/WorldSettings.h"

namespace {
// Runs a client call's body here when this machine owns the player, else hands it to the network.
template <typename TBody>
void RouteClientCall(APlayerController* Controller, const TCHAR* Name, TBody&& Body) {
    if (Controller->RunsClientCallsHere()) Body();
    else Controller->SendRemoteCall(FName(Name));
}

template <typename TBody>
void RouteServerCall(APlayerController* Controller, const TCHAR* Name, TBody&& Body) {
    if (Controller->RunsServerCallsHere()) Body();
    else Controller->SendRemoteCall(FName(Name));
}

// The world's player controller whose player state carries PlayerId.
APlayerController* FindControllerOfPlayer(UWorld* World, const FString& PlayerId) {
    if (!World || PlayerId.IsEmpty()) return nullptr;
    for (FActorIterator It(World, APlayerController::StaticClass()); It; ++It) {
        auto* Controller = static_cast<APlayerController*>(*It);
        if (Controller->PlayerState && Controller->PlayerState->UniqueId == PlayerId) return Controller;
    }
    return nullptr;
}

FString OwnPlayerId(const APlayerController* Controller) {
    return Controller->PlayerState ? Controller->PlayerState->UniqueId : FString();
}
} // namespace

// ---- Messages ----

void APlayerController::ClientTeamMessage(APlayerState* SenderPlayerState, const FString& S, FName Type, float) {
    FString Text = S;
    if (Type == FName(u"Say") && SenderPlayerState) Text = FString::Printf(u"%s: %s", *SenderPlayerState->PlayerName, *S);
    auto* LocalPlayer = Player && Player->IsA(ULocalPlayer::StaticClass()) ? static_cast<ULocalPlayer*>(Player) : nullptr;
    if (LocalPlayer && LocalPlayer->ViewportClient && LocalPlayer->ViewportClient->ViewportConsole) {
        LocalPlayer->ViewportClient->ViewportConsole->WriteText(Text);
    }
}

void APlayerController::ClientReceiveLocalizedMessage(UClass* Message, int32, APlayerState*, APlayerState*, UObject*) {
    const UWorld* World = GetWorld();
    if (!World || World->GetNetMode() == NM_DedicatedServer || !World->GameState) return;
    UClass* LocalMessageClass = FindEngineClass(u"ULocalMessage");
    if (!Message || !LocalMessageClass || !Message->IsChildOf(LocalMessageClass)) return;
    // The local message classes have no native receiving side yet: the receive record
    // {this, Switch, related player states, optional object} has no one to go to.
}

// ---- Camera ----

void APlayerController::ServerUpdateCamera(FVector CamLoc, int32 CamPitchAndYaw) {
    if (!PlayerCameraManager) return;
    const uint32 Packed = uint32(CamPitchAndYaw);
    const FRotator Rotation((Packed >> 16) * (360.0f / 65536.0f), (Packed & 0xFFFF) * (360.0f / 65536.0f), 0.0f);
    FMinimalViewInfo View = PlayerCameraManager->CameraCache.POV;
    View.Location = CamLoc;
    View.Rotation = Rotation;
    PlayerCameraManager->StoreCameraCache(View);
}

// ---- Names ----

void APlayerController::SetName(const FString& S) {
    if (S.IsEmpty()) return;
    RouteServerCall(this, u"ServerChangeName", [&] { ServerChangeName(S); });
}

void APlayerController::ServerChangeName(const FString& S) {
    if (!ServerChangeName_Validate(S)) return;
    UWorld* World = GetWorld();
    if (World && World->AuthorityGameMode) World->AuthorityGameMode->ChangeName(this, S, true);
}

// ---- Pause ----

void APlayerController::Pause() {
    RouteServerCall(this, u"ServerPause", [&] { ServerPause(); });
}

void APlayerController::ServerPause() {
    if (!ServerPause_Validate()) return;
    const AWorldSettings* Settings = GetWorld() ? GetWorld()->GetWorldSettings() : nullptr;
    RequestPause(!(Settings && Settings->Pauser));
}

bool APlayerController::RequestPause(bool bPause, const FCanUnpause& CanUnpauseDelegate) {
    UWorld* World = GetWorld();
    if (!World || World->GetNetMode() == NM_Client || !World->AuthorityGameMode) return false;
    if (bPause) return World->AuthorityGameMode->RequestPause(this, CanUnpauseDelegate);
    World->AuthorityGameMode->TryClearPause();
    return false;
}

bool APlayerController::CanUnpauseByDefault() const {
    const AWorldSettings* Settings = GetWorld() ? GetWorld()->GetWorldSettings() : nullptr;
    return Settings && PlayerState && Settings->Pauser == PlayerState;
}

// ---- Voice muting ----
// Muting is mutual at the packet level: both players stop getting each other's voice, and it is
// lifted only when neither side (nor gameplay) still mutes the other.

void APlayerController::ServerMutePlayer(const FString& PlayerId) {
    if (!ServerMutePlayer_Validate(PlayerId)) return;
    VoiceMuteState.MutedPlayers.AddUnique(PlayerId);
    VoiceMuteState.VoicePacketFilter.AddUnique(PlayerId);
    RouteClientCall(this, u"ClientMutePlayer", [&] { ClientMutePlayer(PlayerId); });
    APlayerController* Other = FindControllerOfPlayer(GetWorld(), PlayerId);
    if (!Other) return;
    const FString MyId = OwnPlayerId(this);
    Other->VoiceMuteState.VoicePacketFilter.AddUnique(MyId);
    RouteClientCall(Other, u"ClientMutePlayer", [&] { Other->ClientMutePlayer(MyId); });
}

void APlayerController::ServerUnmutePlayer(const FString& PlayerId) {
    if (!ServerMutePlayer_Validate(PlayerId)) return;
    VoiceMuteState.MutedPlayers.Remove(PlayerId);
    APlayerController* Other = FindControllerOfPlayer(GetWorld(), PlayerId);
    if (!Other) return;
    const FString MyId = OwnPlayerId(this);
    FVoiceMuteState& Theirs = Other->VoiceMuteState;
    if (!VoiceMuteState.GameplayMutedPlayers.Contains(PlayerId) && !Theirs.MutedPlayers.Contains(MyId)) {
        RouteClientCall(this, u"ClientUnmutePlayer", [&] { ClientUnmutePlayer(PlayerId); });
    }
    if (!Theirs.MutedPlayers.Contains(MyId) && !Theirs.GameplayMutedPlayers.Contains(MyId)) {
        VoiceMuteState.VoicePacketFilter.Remove(PlayerId);
        Theirs.VoicePacketFilter.Remove(MyId);
        RouteClientCall(Other, u"ClientUnmutePlayer", [&] { Other->ClientUnmutePlayer(MyId); });
    }
}

// No voice interface answers in this build, so only the packet filter changes here.
void APlayerController::ClientMutePlayer(const FString& PlayerId) { VoiceMuteState.VoicePacketFilter.AddUnique(PlayerId); }

void APlayerController::ClientUnmutePlayer(const FString& PlayerId) { VoiceMuteState.VoicePacketFilter.Remove(PlayerId); }

// ---- Short time-out ----

void APlayerController::ServerShortTimeout() {
    if (bShortTimeoutSent) return;
    bShortTimeoutSent = 1;
    UWorld* World = GetWorld();
    if (!World) return;
    const AWorldSettings* Settings = World->GetWorldSettings();
    const bool bPaused = Settings && Settings->Pauser;
    // A client about to time out should hear from every slow actor soon, spread out so they do
    // not all arrive in one packet.
    const float Offset = World->AuthorityGameMode && World->AuthorityGameMode->NumPlayers < 8 ? 0.2f : 0.5f;
    for (FActorIterator It(World); It; ++It) {
        AActor* Actor = *It;
        if (Actor->IsPendingKill() || Actor->bOnlyRelevantToOwner) continue;
        if (bPaused) {
            Actor->ForceNetUpdate();
        } else if (Actor->NetUpdateFrequency < 1.0f) {
            const float Random = float(FMath::Rand()) / 32767.0f;
            Actor->ScheduleNetUpdateAt(FMath::Min(Actor->NetUpdateTime, World->GetTimeSeconds() + Offset * Random));
        }
    }
}
