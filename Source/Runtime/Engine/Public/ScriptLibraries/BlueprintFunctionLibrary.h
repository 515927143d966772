// UBlueprintFunctionLibrary: the base of script function libraries, classes without state whose
// script-callable functions are all static natives. Library natives never stop on bad input:
// they return a stated fallback and report at warning verbosity. Game thread.
#pragma once

#include "UObject/NativeClassMacros.h"
#include "UObject/Object.h"

class UBlueprintFunctionLibrary : public UObject {
    DECLARE_OBJECT_CLASS(UBlueprintFunctionLibrary, UObject)
};

// Reports a library native's fallback through the script execution-message service at warning
// verbosity (never error, which the service turns into a fatal stop).
void ReportScriptLibraryWarning(const TCHAR* Message);
