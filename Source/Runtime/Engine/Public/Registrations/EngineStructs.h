// The reflected structs of "/Script/Engine". Every one is registered at start-up from the
// engine's struct table, with its native operations, whether or not its native code exists yet:
// a struct declared natively (IMPLEMENT_SCRIPT_STRUCT) binds to its row, every other row becomes
// a struct object of its own whose operations answer as the row says until its native type
// lands. Game thread, after start-up.
#pragma once

#include "CoreTypes.h"

class UScriptStruct;

// The number of structs the Engine module registers, and each by its place in alphabetical order
// of the names: its reflected name ("HitResult"; null out of range) and its struct object
// (built on first use; null out of range).
int32 GetNumEngineStructs();
const TCHAR* GetEngineStructName(int32 Index);
UScriptStruct* GetEngineStruct(int32 Index);
// The Engine struct of that reflected name, built on first use, registered or built only on
// demand ("RawDistribution"); null when the module has none of that name.
UScriptStruct* FindEngineStruct(const TCHAR* Name);
