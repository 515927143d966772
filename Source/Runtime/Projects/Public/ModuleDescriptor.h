// Module descriptors: one entry of the "Modules" array of a plugin or project descriptor. It names
// a code module, the kind of program it belongs in, the loading phase in which it is loaded and
// the platforms it is for. Reading reports problems as localisable failure texts; loading reports
// the modules that failed by name. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "UObject/NameTypes.h"

class FJsonObject;
class FJsonTextWriter;
class FText;
enum class EModuleLoadResult : int32;

// Where a module belongs; the value is the position in the name table, Max means not recognised.
enum class EModuleType : int32 {
    Runtime = 0,
    RuntimeNoCommandlet = 1,
    Developer = 2,
    Editor = 3,
    EditorNoCommandlet = 4,
    Program = 5,
    Max = 6,
};

// When a module is loaded. The numbers are not the order in time: start-up asks for each phase by
// value at its own point (PostConfigInit, PreLoadingScreen, PreDefault, Default, PostDefault,
// PostEngineInit).
enum class EModuleLoadingPhase : int32 {
    Default = 0,
    PostDefault = 1,
    PreDefault = 2,
    PostConfigInit = 3,
    PreLoadingScreen = 4,
    PostEngineInit = 5,
    Max = 6,
};

// The names "Runtime", "RuntimeNoCommandlet", "Developer", "Editor", "EditorNoCommandlet",
// "Program" matched ignoring case; Max when none matches.
EModuleType ParseModuleType(const TCHAR* Text);
// The names "Default", "PostDefault", "PreDefault", "PostConfigInit", "PreLoadingScreen",
// "PostEngineInit" matched ignoring case; Max when none matches.
EModuleLoadingPhase ParseModuleLoadingPhase(const TCHAR* Text);
// The name of a value 0 to 5; null for any other value.
const TCHAR* GetModuleTypeName(EModuleType Type);
const TCHAR* GetModuleLoadingPhaseName(EModuleLoadingPhase Phase);

struct FModuleDescriptor {
    FName Name;
    EModuleType Type = EModuleType::Runtime;
    EModuleLoadingPhase LoadingPhase = EModuleLoadingPhase::Default;
    // Platform names ("Win64", ...) the module is limited to, or excluded from; empty: no limit.
    TArray<FString> WhitelistPlatforms;
    TArray<FString> BlacklistPlatforms;
    // Kept and written back; nothing here uses them.
    TArray<FString> AdditionalDependencies;

    FModuleDescriptor() = default;
    explicit FModuleDescriptor(FName InName, EModuleType InType = EModuleType::Runtime,
                               EModuleLoadingPhase InLoadingPhase = EModuleLoadingPhase::Default)
        : Name(InName), Type(InType), LoadingPhase(InLoadingPhase) {}

    // Fills the descriptor from one JSON object. False, with OutFailReason, at the first field
    // that is missing or not recognised (fields before it are already filled).
    bool Read(const FJsonObject& Object, FText& OutFailReason);
    // Appends a descriptor per object element of the array field FieldName. Every element is
    // read even after a failure; false, with the last failure text, when any element failed. A
    // missing field, or one that is not an array, gives true and nothing.
    static bool ReadArray(const FJsonObject& Object, const TCHAR* FieldName, TArray<FModuleDescriptor>& OutModules,
                          FText& OutFailReason);
    // Writes the descriptor as one JSON object.
    void Write(FJsonTextWriter& Writer) const;
    // Whether this program loads the module: its platform lists allow "Win64" and it is a
    // Runtime or RuntimeNoCommandlet module.
    bool IsLoadedInCurrentConfiguration() const;
};

// Loads, in array order, the modules of the phase that this program loads and that are not
// loaded yet (RuntimeNoCommandlet modules not in a commandlet). Each module that fails adds its
// name and reason to OutFailures; loading goes on.
void LoadModulesForPhase(EModuleLoadingPhase Phase, const TArray<FModuleDescriptor>& Modules,
                         TMap<FName, EModuleLoadResult>& OutFailures);

// True when every module this program would load has exactly one module file of the current
// module API version. Appends the file name of every other module (named as a game module when
// bGameModules) to OutFileNames.
bool CheckModulesUpToDate(const TArray<FModuleDescriptor>& Modules, bool bGameModules, TArray<FString>& OutFileNames);
