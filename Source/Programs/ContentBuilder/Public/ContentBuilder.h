// The content builder: writes the content the game starts with through the engine's package
// writer, from code (no binary content is kept in the source tree). The engine's default objects
// go below the engine's content folder, the game's default map below the game's. Game thread,
// with the object system started.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Math/Vector.h"

class FConfigFile;

// What a box of the default map stands for.
enum class ERoomPiece : uint8 { Floor, Wall, Step, Ledge, PlayerStart, Water };

// One box of the default map, in centimetres: its centre and half its size along each axis.
// A player start uses the centre only: its capsule's centre, a standing player's height above
// the floor.
struct FRoomBox {
    const TCHAR* Name;
    ERoomPiece Piece;
    FVector Center;
    FVector HalfExtent;
};

// The default map's layout: a floor, four walls, a step, a ledge, a player start and a water
// volume in one corner.
const TArray<FRoomBox>& DefaultRoomLayout();

// Writes one package per engine default object whose path the configuration names (section
// [/Script/Engine.Engine] of Config) below EngineContentDir, the folder "/Engine/" maps to. Paths
// outside "/Engine/" are an error. False, with the reason in OutError, when a package cannot be
// made or written.
bool WriteEngineDefaultObjects(const FConfigFile& Config, const FString& EngineContentDir, FString& OutError);

// Writes the game's default map (GameDefaultMap of [/Script/EngineSettings.GameMapsSettings], a
// "/Game/" path) below GameContentDir: a persistent level holding the layout's pieces (blocking
// volumes whose brushes are boxes of the pieces' sizes, a player start, a water volume) and world
// settings naming the game mode class GlobalDefaultGameMode names. The pieces keep the names of
// their collision profiles, so the process's profile table (the configuration's) must have them.
// False, with the reason, when the configuration names no map or no known game mode class, a
// piece's profile is not in the table, the map is still loaded, or the package cannot be written.
bool WriteDefaultMap(const FConfigFile& Config, const FString& GameContentDir, FString& OutError);
