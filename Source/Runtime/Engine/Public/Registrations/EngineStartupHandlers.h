// What the engine sets up at start-up besides its console objects and rendering types: the list
// of material uniform-expression types, the visual logger's file version and the default
// analytics configuration. Registration runs before the entry function; the type map and the
// analytics answers are for the game thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "Misc/Guid.h"
#include "UObject/NameTypes.h"

class FMaterialUniformExpression;
class FString;

// One kind of material uniform expression: its name, and how to make an empty one that a
// package's data is then read into (null until the kind's class is built).
struct FMaterialUniformExpressionTypeRecord {
    const TCHAR* Name;
    FMaterialUniformExpression* (*ConstructForLoading)();
};

// Queues Record (which must outlive the program: a static) until the next request for the map.
void RegisterMaterialUniformExpressionType(const FMaterialUniformExpressionTypeRecord& Record);
// Every registered type by name; moves the queued records into the map first.
const TMap<FName, const FMaterialUniformExpressionTypeRecord*>& GetMaterialUniformExpressionTypeMap();
// How many records wait for the next request of the map.
int32 GetNumPendingMaterialUniformExpressionTypes();

// The key and version under which visual logger files record their format.
constexpr FGuid VisualLoggerCustomVersionKey(0xA4237A36u, 0xCAEA41C9u, 0x8FA218F8u, 0x58681BF3u);
constexpr int32 VisualLoggerCustomVersion = 4;

// The engine's default analytics configuration: the value of Key, empty for an unknown key.
FString GetDefaultAnalyticsConfigValue(const FString& Key);
