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

bool ULocalPlayer::SpawnPlayActor(const FString&, FString& OutError, UWorld* World) {
    // The game mode's login and the controller it spawns come with the game framework: until
    // then a player joins a world that has a game mode without a controller.
    if (World && World->AuthorityGameMode) return true;
    OutError = u"Players cannot log in: the world has no game mode";
    return false;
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
