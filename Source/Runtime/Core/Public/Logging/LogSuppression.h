// FLogSuppression: the process-wide registry of log categories by name, and the one place
// their verbosities change as a whole: at start-up from the engine ini's [Core.Log] section,
// and at run time through the console command "Log". Records of one name (several modules
// may declare the same category) always share their settings.
// Threading: no lock. Records register during static initialisation and module loading; the
// configuration and the command run on the game thread. Logging threads only read a record's
// verbosity byte.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "Misc/Exec.h"
#include "UObject/NameTypes.h"

class FLogCategory;
class FString;

class FLogSuppression : public FRegisteredExec {
public:
    // Made on the first call (normally by the first record's registration) and never destroyed,
    // so records may unregister at any point of process exit.
    static FLogSuppression& Get();

    // Called by a record's construction. The record takes the current settings of a record
    // already registered under its name, or else the boot settings of its name (or of
    // "BootGlobal"). Registering a record twice, or two records of one name with different
    // compile-time verbosities, is a fatal error.
    virtual void RegisterCategory(FLogCategory* Category);
    // Called by a record's destruction; a record that is not registered is ignored.
    virtual void UnregisterCategory(FLogCategory* Category);
    // Reads [Core.Log] of the engine ini (GEngineIni in GConfig) as boot settings, one
    // "key value" command per pair in file order ("global" sets "BootGlobal"), then gives
    // every record its boot setting. The guarded main calls it once the configuration is
    // loaded; without GConfig or the section only the second step happens.
    virtual void ApplyConfiguration();

    // The console command "Log": "Log list [text]", "Log reset", "Log <cat>", "Log <cat>
    // <words>...", comma-separated lists of these, and with no argument the help text. True
    // when the line was that command.
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override;

private:
    FLogSuppression();

    // Applies a comma-separated list of category settings. From boot they become boot settings
    // (applied to records later); otherwise they change the records at once.
    void ProcessCommandString(const FString& Commands, bool bFromBoot);
    void ApplyBootSettings(FLogCategory* Category, const FName& Name);
    // After "Global" changed: caps or lifts every record relative to the previous global level.
    void ApplyGlobalVerbosity();
    // The records of a name, first registered first.
    void FindRecords(const FName& Name, TArray<FLogCategory*>& Out) const;

    TMap<FLogCategory*, FName> CategoryNames;
    TMultiMap<FName, FLogCategory*> CategoriesByName;
    // Verbosity values (level and break flag) by category name, from the ini.
    TMap<FName, uint8> BootSettings;
    // The last non-zero level seen per name, restored when a category is switched back on.
    TMap<FName, uint8> ToggleMemory;
    // What "Global" was at the previous ApplyGlobalVerbosity.
    uint8 OldGlobalVerbosity = 7;
    bool bOldGlobalBreak = false;
};
