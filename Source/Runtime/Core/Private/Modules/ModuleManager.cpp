/*
 * Keeps a name-keyed map of module records, each holding a load order, a module object and a
 * shutdown flag. Modules are created only from initializers registered by name for statically
 * linked modules. Each is started after its record points at it, and all are shut down in reverse
 * order of record creation when the program ends; changes are broadcast through
 * ModulesChangedEvent. Reads of the map go through a spinning reader-writer lock built on one
 * counter, and writes take its write side. The file-name functions derive module file names from
 * the executable name, platform and configuration, and search the registered binaries directories
 * for them.
 */
#include "Modules/ModuleManager.h"
#include "Modules/ModuleRegistrationRow.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformProcess.h"
#include "HAL/ThreadSingleton.h"
#include "HAL/ThreadingBase.h"
#include "Misc/AssertionMacros.h"
#include "Misc/Paths.h"
#include "Templates/Sort.h"

namespace ModuleManagerDetail {

// Folders below a binaries directory that hold modules not shipped to everybody, in the order
// they are probed.
const TCHAR* const RestrictedFolderNames[] = {TEXT("NoRedist"), TEXT("NotForLicensees"), TEXT("CarefullyRedist")};

// "-<name>" endings of files built for some configuration, which a search for another
// configuration's files must not take for module names.
const TCHAR* const ConfigurationEndings[] = {TEXT("-Debug"), TEXT("-Shipping"), TEXT("-Test"), TEXT("-DebugGame")};

// Records are created in request order; the counter is process-wide, like the manager.
int32 CurrentLoadOrder = 1;

// A name and load order copied out of the map, so that the shutdown list can be sorted and each
// record looked up again afterwards.
struct FNamedLoadOrder {
    FName Name;
    int32 LoadOrder;
};

// Holds the read side of the lock for one scope.
class FModulesReadScope {
public:
    // bTaken records whether ReadLock really counted this reader, so the destructor undoes only
    // what was done.
    explicit FModulesReadScope(FModulesLock& InLock) : Lock(InLock), bTaken(InLock.ReadLock()) {}
    ~FModulesReadScope() { Lock.ReadUnlock(bTaken); }
    FModulesReadScope(const FModulesReadScope&) = delete;
    FModulesReadScope& operator=(const FModulesReadScope&) = delete;

private:
    FModulesLock& Lock;
    bool bTaken;
};

} // namespace ModuleManagerDetail

const TCHAR* BuildConfigurationToString(EBuildConfiguration Configuration) {
    switch (Configuration) {
    case EBuildConfiguration::Debug: return TEXT("Debug");
    case EBuildConfiguration::DebugGame: return TEXT("DebugGame");
    case EBuildConfiguration::Development: return TEXT("Development");
    case EBuildConfiguration::Shipping: return TEXT("Shipping");
    case EBuildConfiguration::Test: return TEXT("Test");
    // Any value not listed maps to "Unknown".
    default: return TEXT("Unknown");
    }
}

// ---- FModulesLock ----

bool FModulesLock::ReadLock() {
    // The game thread is the only writer, so its own reads cannot meet one. The loading-screen
    // thread passes the game-thread test as well, but it runs beside the game thread: it locks.
    if (IsOnGameThread() && !IsInLoadingThread()) return false;
    int32 Seen = FPlatformAtomics::AtomicRead(&State);
    // State is -1 while the write side is held, 0 when the lock is free, and otherwise the number
    // of readers. The exchange adds a reader only if State has not changed since it was read, so a
    // writer or a lost race sends the thread into the spin.
    if (Seen < 0 || FPlatformAtomics::InterlockedCompareExchange(&State, Seen + 1, Seen) != Seen) {
        FThreadIdleScope Idle;
        for (;;) {
            FPlatformProcess::SleepWithoutStats(0.0f);
            Seen = FPlatformAtomics::AtomicRead(&State);
            // A reader gets in only when no writer holds the lock and its own increment wins.
            if (Seen >= 0 && FPlatformAtomics::InterlockedCompareExchange(&State, Seen + 1, Seen) == Seen) break;
        }
    }
    return true;
}

void FModulesLock::ReadUnlock(bool bTaken) {
    // Readers that ReadLock let through without counting must not decrement.
    if (bTaken) FPlatformAtomics::InterlockedDecrement(&State);
}

void FModulesLock::WriteLock() {
    // The write side is taken only when State is exactly 0, meaning no reader and no writer, so a
    // writer waits for all counted readers to leave.
    if (FPlatformAtomics::InterlockedCompareExchange(&State, -1, 0) == 0) return;
    FThreadIdleScope Idle;
    do {
        FPlatformProcess::SleepWithoutStats(0.0f);
    } while (FPlatformAtomics::InterlockedCompareExchange(&State, -1, 0) != 0);
}

// A plain store of 0, so only the thread holding the write side may call this.
void FModulesLock::WriteUnlock() { FPlatformAtomics::AtomicStore(&State, 0); }

// ---- FModuleManager ----

FModuleManager& FModuleManager::Get() {
    static FModuleManager* Instance = nullptr;
    // The manager is created on first use, and later calls return the same object.
    if (!Instance) {
        // Stored before the directories are probed, so that anything the probing reaches that
        // asks for the manager finds this one.
        Instance = new FModuleManager();
        const FString EngineBinaries = FPaths::EngineBinariesDir();
        for (const TCHAR* FolderName : ModuleManagerDetail::RestrictedFolderNames) {
            FString Directory = EngineBinaries;
            if (!Directory.EndsWith(TEXT("/"), ESearchCase::CaseSensitive) &&
                !Directory.EndsWith(TEXT("\\"), ESearchCase::CaseSensitive)) {
                Directory += TEXT("/");
            }
            Directory += FolderName;
            // Each restricted folder that exists directly below the engine binaries directory is
            // registered as an engine directory, and so are the restricted folders nested inside
            // it.
            if (GetFileManager().DirectoryExists(*Directory)) Instance->AddBinariesDirectory(*Directory, false);
        }
    }
    return *Instance;
}

FModuleManager::~FModuleManager() {}

bool FModuleManager::Exec(UWorld*, const TCHAR*, FOutputDevice&) { return false; }

void FModuleManager::RegisterStaticallyLinkedModule(FName ModuleName,
                                                    const FInitializeStaticallyLinkedModule& Initializer) {
    checkf(!StaticallyLinkedModuleInitializers.Contains(ModuleName), TEXT("Module '%s' is registered twice"),
           *ModuleName.ToString());
    // A second registration of the same name fails the check instead of replacing the first.
    StaticallyLinkedModuleInitializers.Add(ModuleName, Initializer);
}

void FModuleManager::AddModule(FName ModuleName) {
    if (ModuleName.IsNone()) return;
    {
        ModuleManagerDetail::FModulesReadScope Scope(ModulesLock);
        // The read scope closes before AddModuleToModulesList takes the write side, which would
        // otherwise wait on this reader.
        if (Modules.Contains(ModuleName)) return;
    }
    FModuleRecordPtr Record = MakeShared<FModuleRecord, ESPMode::ThreadSafe>();
    // The load order is set when the record is made, at the first request for the name, not when
    // the module is loaded. Shutdown ordering uses this value.
    Record->LoadOrder = ModuleManagerDetail::CurrentLoadOrder++;
    AddModuleToModulesList(ModuleName, Record);
}

void FModuleManager::AddModuleToModulesList(FName ModuleName, const FModuleRecordPtr& Record) {
    ModulesLock.WriteLock();
    Modules.Add(ModuleName, Record);
    ModulesLock.WriteUnlock();
    // Listeners may look records up themselves.
    ModulesChangedEvent.Broadcast(ModuleName, EModuleChangeReason::ModuleListChanged);
}

FModulePtr FModuleManager::ExchangeRecordModule(FModuleRecord& Record, FModulePtr NewModule) {
    ModulesLock.WriteLock();
    // The old module leaves through the return value, so if that was its last reference it is
    // destroyed after the lock is released.
    FModulePtr Previous = std::move(Record.Module);
    Record.Module = std::move(NewModule);
    ModulesLock.WriteUnlock();
    return Previous;
}

// The copies are made under the lock: the map's storage moves when a record is added, and a
// module pointer changes when its module is loaded or released.
FModuleRecordPtr FModuleManager::FindModule(FName ModuleName) {
    ModuleManagerDetail::FModulesReadScope Scope(ModulesLock);
    const FModuleRecordPtr* Record = Modules.Find(ModuleName);
    // An unknown name gives an empty pointer.
    return Record ? *Record : FModuleRecordPtr();
}

FModulePtr FModuleManager::GetModule(FName ModuleName) {
    ModuleManagerDetail::FModulesReadScope Scope(ModulesLock);
    const FModuleRecordPtr* Record = Modules.Find(ModuleName);
    return Record ? (*Record)->Module : FModulePtr();
}

bool FModuleManager::IsModuleLoaded(FName ModuleName) {
    ModuleManagerDetail::FModulesReadScope Scope(ModulesLock);
    const FModuleRecordPtr* Record = Modules.Find(ModuleName);
    // False for unknown names and for records whose module is not loaded.
    return Record && (*Record)->Module.IsValid();
}

FModulePtr FModuleManager::LoadModule(FName ModuleName) {
    EModuleLoadResult FailureReason;
    // Same result as LoadModuleWithReason, with the reason dropped.
    return LoadModuleWithReason(ModuleName, FailureReason);
}

FModulePtr FModuleManager::LoadModuleWithReason(FName ModuleName, EModuleLoadResult& OutFailureReason) {
    OutFailureReason = EModuleLoadResult::Success;
    AddModule(ModuleName);
    // A copy: a module's start-up may load others and grow the map.
    const FModuleRecordPtr Record = FindModule(ModuleName);
    if (!Record.IsValid()) {
        // The None name gets no record and names no module.
        OutFailureReason = EModuleLoadResult::NotFound;
        return nullptr;
    }
    // An already loaded module is returned as it is, with Success.
    if (Record->Module.IsValid()) return Record->Module;

    const FInitializeStaticallyLinkedModule* Initializer = StaticallyLinkedModuleInitializers.Find(ModuleName);
    if (!Initializer) {
        // Only statically linked modules can be loaded. A name without an initializer keeps its
        // record but stays unloaded.
        OutFailureReason = EModuleLoadResult::NotFound;
        return nullptr;
    }
    // Held locally: a start-up that unloads its own module must not destroy the object under
    // the call.
    const FModulePtr Module(Initializer->Execute());
    if (!Module.IsValid()) {
        OutFailureReason = EModuleLoadResult::FailedToInitialize;
        return nullptr;
    }
    // The record points at the module before StartupModule runs. A nested load of the same name
    // during start-up therefore finds it loaded instead of creating a second one.
    ExchangeRecordModule(*Record, Module);
    Module->StartupModule();
    ModulesChangedEvent.Broadcast(ModuleName, EModuleChangeReason::ModuleLoaded);
    return Module;
}

bool FModuleManager::UnloadModule(FName ModuleName, bool bIsShutdown) {
    const FModuleRecordPtr Record = FindModule(ModuleName);
    // Unknown or already unloaded names return false and change nothing.
    if (!Record.IsValid() || !Record->Module.IsValid()) return false;
    // Shutdown runs while the record still points at the module; the pointer is cleared only
    // afterwards.
    Record->Module->ShutdownModule();
    ExchangeRecordModule(*Record, nullptr);
    if (bIsShutdown) {
        Record->bWasUnloadedAtShutdown = true;
        // At shutdown the record is only flagged, and no ModuleUnloaded event is sent.
        return true;
    }
    ModulesChangedEvent.Broadcast(ModuleName, EModuleChangeReason::ModuleUnloaded);
    return true;
}

void FModuleManager::UnloadModulesAtShutdown() {
    TArray<ModuleManagerDetail::FNamedLoadOrder> ToUnload;
    for (const auto& Pair : Modules) {
        const FModulePtr& Module = Pair.Value->Module;
        // Only loaded modules that accept automatic shutdown are collected; the rest stay loaded.
        if (Module.IsValid() && Module->SupportsAutomaticShutdown()) ToUnload.Add({Pair.Key, Pair.Value->LoadOrder});
    }
    Sort(ToUnload.GetData(), ToUnload.Num(),
         [](const ModuleManagerDetail::FNamedLoadOrder& A, const ModuleManagerDetail::FNamedLoadOrder& B) {
             // The list is sorted by descending load order, so records created as A=1, B=2, C=3
             // are shut down as C, B, A.
             return A.LoadOrder > B.LoadOrder;
         });
    for (const ModuleManagerDetail::FNamedLoadOrder& Entry : ToUnload) {
        // The snapshot holds only names, so each record is found afresh at its turn.
        const FModuleRecordPtr Record = FindModule(Entry.Name);
        // An earlier module's shutdown may have unloaded this one already.
        if (!Record.IsValid() || !Record->Module.IsValid()) continue;
        Record->Module->ShutdownModule();
        ExchangeRecordModule(*Record, nullptr);
        Record->bWasUnloadedAtShutdown = true;
    }
}

void FModuleManager::FindModules(const TCHAR* WildcardWithoutExtension, TArray<FName>& OutModules) const {
    const FString Wildcard(WildcardWithoutExtension ? WildcardWithoutExtension : TEXT(""));
    for (const auto& Pair : StaticallyLinkedModuleInitializers) {
        // Only names of statically linked initializers are matched, case-insensitively; no files
        // on disk are searched here.
        if (Pair.Key.ToString().MatchesWildcard(Wildcard, ESearchCase::IgnoreCase)) OutModules.Add(Pair.Key);
    }
}

// Records the directory in the engine or the game list and adds it to the DLL search path. It then
// recurses into each restricted folder inside it, so a chain such as NoRedist/NotForLicensees is
// registered one level at a time.
void FModuleManager::AddBinariesDirectory(const TCHAR* InDirectory, bool bIsGameDirectory) {
    (bIsGameDirectory ? GameBinariesDirectories : EngineBinariesDirectories).Add(FString(InDirectory));
    FPlatformProcess::AddDllDirectory(InDirectory);
    for (const TCHAR* FolderName : ModuleManagerDetail::RestrictedFolderNames) {
        const FString Restricted = FPaths::Combine(InDirectory, FolderName);
        if (GetFileManager().DirectoryExists(*Restricted)) AddBinariesDirectory(*Restricted, bIsGameDirectory);
    }
}

void FModuleManager::GetModuleFilenameFormat(bool bGameModule, FString& OutPrefix, FString& OutSuffix,
                                             EBuildConfiguration Configuration) {
    const TCHAR* ConfigurationSuffix = nullptr;
    switch (Configuration) {
    case EBuildConfiguration::Debug: ConfigurationSuffix = TEXT("-Debug"); break;
    // DebugGame files carry a suffix only for game modules; engine modules in such a build use the
    // form without a configuration suffix.
    case EBuildConfiguration::DebugGame: ConfigurationSuffix = bGameModule ? TEXT("-DebugGame") : nullptr; break;
    case EBuildConfiguration::Shipping: ConfigurationSuffix = TEXT("-Shipping"); break;
    case EBuildConfiguration::Test: ConfigurationSuffix = TEXT("-Test"); break;
    default: break;
    }

    // Module files carry the executable's first name part: Game-Win64-Shipping.exe loads
    // Game-<Module>-Win64-Shipping.dll.
    OutPrefix = FString(FPlatformProcess::GetModulePrefix()) +
                FPaths::GetBaseFilename(FString(FPlatformProcess::ExecutableName(true)), true);
    const int32 Dash = OutPrefix.Find(TEXT("-"), ESearchCase::CaseSensitive);
    if (Dash == INDEX_NONE) {
        OutPrefix += TEXT("-");
    } else {
        // The prefix keeps everything up to and including the first dash. An executable name
        // without a dash gets one appended, so Game becomes Game-.
        OutPrefix = OutPrefix.Left(Dash + 1);
    }

    OutSuffix.Empty();
    if (ConfigurationSuffix) {
        OutSuffix += TEXT("-");
        OutSuffix += FPlatformProcess::PlatformBinariesFolder();
        OutSuffix += ConfigurationSuffix;
    }
    OutSuffix += TEXT(".");
    // With no configuration suffix, as for Development, the suffix is just the dot and the
    // extension, such as .dll. For Shipping on a platform whose binaries folder is Win64, it is
    // -Win64-Shipping.dll.
    OutSuffix += FPlatformProcess::GetModuleExtension();
}

FString FModuleManager::GetCleanModuleFilename(FName ModuleName, bool bGameModule) {
    FString Prefix;
    FString Suffix;
    // Uses the configuration that GetModuleFilenameFormat takes when its last argument is left
    // out.
    GetModuleFilenameFormat(bGameModule, Prefix, Suffix);
    return Prefix + ModuleName.ToString() + Suffix;
}

void FModuleManager::FindModulePathsInDirectory(const FString& InDirectoryName, bool bIsGameDirectory,
                                                const TCHAR* NamePattern, TMap<FName, FString>& OutModulePaths,
                                                EBuildConfiguration Configuration) const {
    FString Prefix;
    FString Suffix;
    GetModuleFilenameFormat(bIsGameDirectory, Prefix, Suffix, Configuration);
    // A null pattern and an empty pattern are treated alike.
    const FString SearchPattern = Prefix + ((NamePattern && *NamePattern) ? NamePattern : TEXT("")) + Suffix;

    TArray<FString> FullFileNames;
    GetFileManager().FindFilesRecursive(FullFileNames, *InDirectoryName, *SearchPattern, true, false, true);
    for (const FString& FullFileName : FullFileNames) {
        const FString FileName = FPaths::GetCleanFilename(FullFileName);
        // Prefix and suffix must not overlap: "Game-Win64-Shipping.dll" names no module.
        if (FileName.Len() <= Prefix.Len() + Suffix.Len()) continue;
        if (!FileName.StartsWith(Prefix, ESearchCase::IgnoreCase) || !FileName.EndsWith(Suffix, ESearchCase::IgnoreCase)) {
            continue;
        }
        // The module name is the text between the prefix and the suffix: Game-Core.dll gives Core.
        const FString ModuleName = FileName.Mid(Prefix.Len(), FileName.Len() - Prefix.Len() - Suffix.Len());
        bool bOtherConfiguration = false;
        for (const TCHAR* Ending : ModuleManagerDetail::ConfigurationEndings) {
            // In a Development search, Game-Core-Win64-Shipping.dll matches prefix Game- and
            // suffix .dll. It yields Core-Win64-Shipping, whose ending marks another
            // configuration, so the file is skipped.
            if (ModuleName.EndsWith(Ending, ESearchCase::IgnoreCase)) bOtherConfiguration = true;
        }
        // Adding a name that is already present replaces its path, so a file from a later
        // directory wins.
        if (!bOtherConfiguration) OutModulePaths.Add(FName(*ModuleName), FullFileName);
    }
}

void FModuleManager::FindModulePaths(const TCHAR* NamePattern, TMap<FName, FString>& OutModulePaths) const {
    // The engine binaries directory is searched first, then the registered engine directories. The
    // game directories come last and are searched with the game-module naming.
    FindModulePathsInDirectory(FPaths::EngineBinariesDir(), false, NamePattern, OutModulePaths);
    for (const FString& Directory : EngineBinariesDirectories) {
        FindModulePathsInDirectory(Directory, false, NamePattern, OutModulePaths);
    }
    for (const FString& Directory : GameBinariesDirectories) {
        FindModulePathsInDirectory(Directory, true, NamePattern, OutModulePaths);
    }
}

bool FModuleManager::IsModuleUpToDate(FName ModuleName) const {
    TMap<FName, FString> ModulePaths;
    FindModulePaths(*ModuleName.ToString(), ModulePaths);
    // The module name serves as the pattern; no match and several matches both count as not up to
    // date.
    if (ModulePaths.Num() != 1) return false;
    for (const auto& Pair : ModulePaths) {
        // A file whose version cannot be read (-1) was not built for this program either.
        return FPlatformProcess::GetDllApiVersion(*Pair.Value) == ModuleApiVersion;
    }
    return false;
}

FModuleRowRegistrant::FModuleRowRegistrant(const FModuleRegistrationRow& InRow) : Row(InRow) {
    // The initializer captures this, so the registrant must outlive every call to it. Each call
    // makes a new module through CreateModule.
    FModuleManager::Get().RegisterStaticallyLinkedModule(
        FName(Row.Name), FInitializeStaticallyLinkedModule::CreateLambda([this] { return CreateModule(); }));
}
