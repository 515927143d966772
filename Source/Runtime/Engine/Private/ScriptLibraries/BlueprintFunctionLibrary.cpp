/*
 * Registers the abstract UBlueprintFunctionLibrary class and routes script library warnings to the
 * script message reporter.
 */
#include "ScriptLibraries/BlueprintFunctionLibrary.h"

#include "UObject/NativeClass.h"
#include "UObject/Script.h"

IMPLEMENT_OBJECT_CLASS(UBlueprintFunctionLibrary, u"/Script/Engine", CLF_Abstract) {}

void ReportScriptLibraryWarning(const TCHAR* Message) { FFrame::ReportScriptMessage(Message, EVerbosityLevel::Warning); }
