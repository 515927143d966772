// Engine enumerations that code uses by value. Each is declared from one list, which also gives
// its reflected value names (with its "_MAX" entry) in the engine's enumeration table; every
// enumeration of "/Script/Engine" is registered from that table at start-up and built on first
// use. Game thread.
#pragma once

#include "CoreTypes.h"
#include "UObject/NativeClassMacros.h"

class UEnum;

// Why a travel to another map failed (reported by the engine's travel failure event).
#define FW_TRAVEL_FAILURES(Each) Each(NoLevel) Each(LoadMapFailure) Each(InvalidURL) Each(PackageMissing) \
    Each(PackageVersion) Each(NoDownload) Each(TravelFailure) Each(CheatCommands) \
    Each(PendingNetGameCreateFailure) Each(CloudSaveFailure) Each(ServerTravelFailure) \
    Each(ClientTravelFailure) Each(ETravelFailure_MAX)
namespace ETravelFailure {
enum Type : uint8 { FW_TRAVEL_FAILURES(FW_SCRIPT_ENUMERATOR) };
}
DECLARE_SCRIPT_ENUM(ETravelFailure::Type)

// Why a network driver or connection failed (reported by the engine's network failure event).
#define FW_NETWORK_FAILURES(Each) Each(NetDriverAlreadyExists) Each(NetDriverCreateFailure) \
    Each(NetDriverListenFailure) Each(ConnectionLost) Each(ConnectionTimeout) Each(FailureReceived) \
    Each(OutdatedClient) Each(OutdatedServer) Each(PendingConnectionFailure) Each(ENetworkFailure_MAX)
namespace ENetworkFailure {
enum Type : uint8 { FW_NETWORK_FAILURES(FW_SCRIPT_ENUMERATOR) };
}
DECLARE_SCRIPT_ENUM(ENetworkFailure::Type)

// The channels a collision query or a body's response is made on; ECC_MAX counts them.
#define FW_COLLISION_CHANNELS(Each) Each(ECC_WorldStatic) Each(ECC_WorldDynamic) Each(ECC_Pawn) \
    Each(ECC_Visibility) Each(ECC_Camera) Each(ECC_PhysicsBody) Each(ECC_Vehicle) Each(ECC_Destructible) \
    Each(ECC_EngineTraceChannel1) Each(ECC_EngineTraceChannel2) Each(ECC_EngineTraceChannel3) \
    Each(ECC_EngineTraceChannel4) Each(ECC_EngineTraceChannel5) Each(ECC_EngineTraceChannel6) \
    Each(ECC_GameTraceChannel1) Each(ECC_GameTraceChannel2) Each(ECC_GameTraceChannel3) \
    Each(ECC_GameTraceChannel4) Each(ECC_GameTraceChannel5) Each(ECC_GameTraceChannel6) \
    Each(ECC_GameTraceChannel7) Each(ECC_GameTraceChannel8) Each(ECC_GameTraceChannel9) \
    Each(ECC_GameTraceChannel10) Each(ECC_GameTraceChannel11) Each(ECC_GameTraceChannel12) \
    Each(ECC_GameTraceChannel13) Each(ECC_GameTraceChannel14) Each(ECC_GameTraceChannel15) \
    Each(ECC_GameTraceChannel16) Each(ECC_GameTraceChannel17) Each(ECC_GameTraceChannel18) \
    Each(ECC_OverlapAll_Deprecated) Each(ECC_MAX)
enum ECollisionChannel : uint8 { FW_COLLISION_CHANNELS(FW_SCRIPT_ENUMERATOR) };
DECLARE_SCRIPT_ENUM(ECollisionChannel)

// The number of enumerations the Engine module registers, and each of them by its place in
// alphabetical order of the names (built on first use; null out of range).
int32 GetNumEngineEnums();
UEnum* GetEngineEnum(int32 Index);
// The Engine enumeration of that name (its reflected name), built on first use; null when the
// module declares none of that name.
UEnum* FindEngineEnum(const TCHAR* Name);
