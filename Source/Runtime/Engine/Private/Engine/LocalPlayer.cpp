#include "Engine/LocalPlayer.h"

#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "World/World.h"
#include "Engine/WorldContext.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"

IMPLEMENT_OBJECT_CLASS(UPlayer, u"/Script/Engine", 0) {}
IMPLEMENT_OBJECT_CLASS(UScriptViewportClient, u"/Script/Engine", 0) {}
IMPLEMENT_OBJECT_CLASS(ULocalPlayer, u"/Script/Engine", 0) {
    Builder.Property(u"ControllerId", &ULocalPlayer::ControllerId);
}

IMPLEMENT_OBJECT_CLASS(UGameViewportClient, u"/Script/Engine", 0) {}

void ULocalPlayer::OnAddedToGame(UGameViewportClient* InViewportClient, int32 InControllerId) {
    ViewportClient = InViewportClient;
    ControllerId = InControllerId;
}

bool ULocalPlayer::SpawnPlayActor(const FString& URL, FString& OutError, UWorld* World) {
    if (!World || !World->AuthorityGameMode) {
        OutError = u"Players cannot log in: the world has no game mode";
        return false;
    }
    const FURL PlayerURL(nullptr, *URL, TRAVEL_Absolute);
    PlayerController = World->SpawnPlayerController(this, ROLE_SimulatedProxy, PlayerURL, FString(), OutError, 0);
    return PlayerController != nullptr;
}

void ULocalPlayer::HandleDisconnect(UWorld* World, UNetDriver* NetDriver) {
    if (GEngine) GEngine->HandleDisconnect(World, NetDriver);
}

bool ULocalPlayer::Exec(UWorld*, const TCHAR*, FOutputDevice&) { return false; }

void UGameViewportClient::Init(FWorldContext& InWorldContext, UGameInstance* InOwningGameInstance, bool) {
    WorldContext = &InWorldContext;
    GameInstance = InOwningGameInstance;
}

ULocalPlayer* UGameViewportClient::SetupInitialLocalPlayer(FString& OutError) {
    return GameInstance ? GameInstance->CreateInitialPlayer(OutError) : nullptr;
}

UWorld* UGameViewportClient::GetWorld() const { return WorldContext ? WorldContext->World() : nullptr; }
