// Console variable settings taken from ini sections.
#include "Misc/ConfigCacheIni.h"

#include "HAL/ConsoleManager.h"
#include "Misc/CString.h"
#include "Misc/Paths.h"

namespace {

// The only file whose unknown names are kept for variables that are registered later: it is
// where users put settings for variables of modules that may not have loaded yet.
const TCHAR* const PlaceholderIniName = TEXT("ConsoleVariables.ini");

bool IsPlaceholderIni(const FString& IniFilename) {
    return FCString::Stricmp(*FPaths::GetCleanFilename(IniFilename), PlaceholderIniName) == 0;
}

// The object registered under Name that the variable lookup does not return (a placeholder, an
// unregistered variable or a command); null when the name is free.
IConsoleObject* FindHiddenConsoleObject(FConsoleManager& Manager, const FString& Name) {
    IConsoleObject* Found = nullptr;
    Manager.ForEachConsoleObject(FConsoleObjectVisitor::CreateLambda([&Found, &Name](const TCHAR* Registered, IConsoleObject* Object) {
                                     if (FCString::Stricmp(Registered, *Name) == 0) Found = Object;
                                 }),
                                 *Name);
    return Found;
}

struct FIniConsoleSetting {
    FString Name;
    FString Value;
};

// Applies one section; with bMakePlaceholders names no code registered keep their values in
// placeholders.
bool ApplyIniConsoleSection(const TCHAR* Section, const FString& IniFilename, uint32 SetBy, bool bMakePlaceholders);

} // namespace

bool ApplyIniConsoleSettings(const TCHAR* Section, const FString& IniFilename, uint32 SetBy) {
    return ApplyIniConsoleSection(Section, IniFilename, SetBy, IsPlaceholderIni(IniFilename));
}

void ApplyConsoleVariablesFromIni() {
    // Start-up settings for variables of modules that may load later are kept for them in both
    // sources, so that the order of module loading cannot lose a setting.
    const bool bStartup = ApplyIniConsoleSection(TEXT("Startup"), FPaths::EngineDir() + TEXT("Config/ConsoleVariables.ini"),
                                                 EConsoleSetBy::ConsoleVariablesIni, true);
    const bool bEngine = ApplyIniConsoleSection(TEXT("ConsoleVariables"), GEngineIniFile, EConsoleSetBy::ConsoleVariablesIni, true);
    if (bStartup || bEngine) FConsoleManager::Get().CallVariableSinks();
}

namespace {

bool ApplyIniConsoleSection(const TCHAR* Section, const FString& IniFilename, uint32 SetBy, bool bMakePlaceholders) {
    if (!GConfig) return false;
    const FConfigSection* const Found = GConfig->FindSection(Section, false, true, IniFilename);
    if (!Found) return false;
    // Copied first: a variable's change callback may load further ini files into the cache,
    // which moves the sections of the files already there.
    TArray<FIniConsoleSetting> Settings;
    Settings.Reserve(Found->Num());
    for (const auto& Pair : *Found) Settings.Add(FIniConsoleSetting{Pair.Key.GetPlainNameString(), Pair.Value});

    FConsoleManager& Manager = FConsoleManager::Get();
    for (const FIniConsoleSetting& Setting : Settings) {
        if (IConsoleVariable* const Variable = Manager.FindConsoleVariable(*Setting.Name)) {
            if (!(Variable->GetFlags() & CF_Restricted)) Variable->Set(*Setting.Value, SetBy);
            continue;
        }
        if (!bMakePlaceholders) continue;
        IConsoleObject* const Hidden = FindHiddenConsoleObject(Manager, Setting.Name);
        if (!Hidden) {
            Manager.RegisterStringVariable(*Setting.Name, Setting.Value, TEXT("IAmNoRealVariable"),
                                           CF_IniPlaceholder | CF_Unregistered | EConsoleSetBy::ConsoleVariablesIni);
        } else if (IConsoleVariable* const HiddenVariable = Hidden->AsVariable()) {
            // A placeholder from an earlier entry, or a variable unregistered with its state kept.
            // Registering over it would keep the earlier value, or turn a variable that code may
            // still point to into a placeholder that the next registration deletes; setting it
            // keeps the object and lets the later entry win, as for registered variables.
            HiddenVariable->Set(*Setting.Value, EConsoleSetBy::ConsoleVariablesIni);
        }
        // A command's name: registering a variable over it would be a fatal type clash, and an
        // ini file must not be able to end the process.
    }
    return true;
}

} // namespace
