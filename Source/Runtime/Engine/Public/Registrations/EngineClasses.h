// The reflected classes of "/Script/Engine". Every one is registered at start-up from the
// engine's class table, whether or not its native code exists yet: a class declared natively
// (IMPLEMENT_OBJECT_CLASS) binds to its row, every other row becomes a class object of its own
// whose instances are built as its nearest native ancestor. Game thread, after start-up.
#pragma once

#include "CoreTypes.h"

class UClass;

// The number of classes the Engine module registers, and each by its row in the table: its
// registered name ("AActor", "UDEPRECATED_CurveEdPresetCurve"; null out of range) and its class
// object (created on first use; null out of range).
int32 GetNumEngineClasses();
const TCHAR* GetEngineClassName(int32 Index);
UClass* GetEngineClass(int32 Index);
// The Engine class registered under that name (prefix included), created on first use; null when
// the module registers none of that name.
UClass* FindEngineClass(const TCHAR* RegisteredName);
