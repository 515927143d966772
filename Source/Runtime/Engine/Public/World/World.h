// UWorld: one playable world (its levels, its game and its network role), as far as the engine
// object needs it today: the world type and network mode that the context lookups and the game
// queries read, the game instance and authority game mode that frame pacing reads. The world's
// own tick, streaming and travel come with the world itself. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "UObject/Object.h"

class ULevel;
class ULocalPlayer;
class UGameInstance;
class AGameMode;

// The kind of a world and of its world context (one byte, stored as such).
namespace EWorldType {
enum Type : uint8 {
    // A context created by a lookup that found nothing.
    None = 0,
    Game = 1,
    PIE = 3,
    // The world a self-contained secondary scene creates for itself.
    Preview = 4,
    // A world level streaming keeps loaded but out of play.
    Inactive = 5,
};
} // namespace EWorldType

// Network role of a world.
enum ENetMode : uint8 {
    NM_Standalone = 0,
    NM_DedicatedServer = 1,
    NM_ListenServer = 2,
    NM_Client = 3,
};

class UWorld : public UObject {
    DECLARE_OBJECT_CLASS(UWorld, UObject)
public:
    // A world is its own world.
    UWorld* GetWorld() const override { return const_cast<UWorld*>(this); }
    ENetMode GetNetMode() const { return NetMode; }
    // The audio device that plays this world's sounds (index in the low 24 bits, generation in
    // the high 8; uint32(-1) for none).
    void SetAudioDeviceHandle(uint32 InHandle) { AudioDeviceHandle = InHandle; }
    uint32 GetAudioDeviceHandle() const { return AudioDeviceHandle; }

    EWorldType::Type WorldType = EWorldType::None;
    ENetMode NetMode = NM_Standalone;
    // The persistent level first, then the streamed levels; not owned (the levels are objects).
    TArray<ULevel*> Levels;
    ULevel* PersistentLevel = nullptr;
    // The game instance that plays this world, if any.
    UGameInstance* OwningGameInstance = nullptr;
    // The game mode on the authority (server or standalone); null on clients.
    AGameMode* AuthorityGameMode = nullptr;

private:
    uint32 AudioDeviceHandle = uint32(-1);
};

// The current world of the process: what objects that cannot name their world fall back to.
extern UWorld* GWorld;
// The current play-in-editor instance, -1 outside play in editor.
extern int32 GPlayInEditorID;

// ---- Game framework stand-ins ----
// The least of the game mode that the engine reads, until the game framework's own header
// replaces this declaration.

class AGameMode : public UObject {
    DECLARE_OBJECT_CLASS(AGameMode, UObject)
public:
    // Players in the game, local and remote.
    int32 NumPlayers = 0;
};
