// The player controller's travel calls: the server orders a client to another map (or a
// seamless travel), and a standalone game travels by itself.
#include "Actors/PlayerController.h"

#include "Engine/Engine.h"
#include "World/URL.h"
#include "World/World.h"

void APlayerController::ClientTravel(const FString& URL, ETravelType TravelType, bool bSeamless, FGuid MapPackageGuid) {
    // The count lets the server tell the client's report of the loaded world for this travel
    // from a report for an earlier one.
    if (bSeamless && TravelType == TRAVEL_Relative) ++SeamlessTravelCount;
    if (RunsClientCallsHere()) ClientTravelInternal(URL, TravelType, bSeamless, MapPackageGuid);
    else SendRemoteCall(FName(u"ClientTravelInternal"));
}

void APlayerController::ClientTravelInternal(const FString& URL, ETravelType TravelType, bool bSeamless, FGuid) {
    UWorld* World = GetWorld();
    PreClientTravel(URL, TravelType, bSeamless);
    if (bSeamless && TravelType == TRAVEL_Relative) {
        StartSeamlessTravel(URL);
        return;
    }
    if (GEngine && World) GEngine->SetClientTravel(World, *URL, TravelType);
}

// The world's seamless travel handler is not part of the engine yet; until it is, a seamless
// order is dropped rather than turned into a hard travel the server did not ask for.
void APlayerController::StartSeamlessTravel(const FString&) {}

void APlayerController::LocalTravel(const FString& URL) {
    const UWorld* World = GetWorld();
    if (World && World->GetNetMode() == NM_Standalone) ClientTravelInternal(URL, TRAVEL_Relative, false, FGuid());
}

void APlayerController::RestartLevel() { LocalTravel(FString(u"?restart")); }
