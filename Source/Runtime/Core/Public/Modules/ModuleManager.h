// FModuleManager: the one place where module objects are created, found, started, shut down and
// released. Every module is linked into the executable and registers a factory under its name
// before the entry function runs (IMPLEMENT_MODULE below); loading a module runs that factory.
// The manager also keeps the binaries directories and knows how module files are named, so it
// can find module files on disk and check their API version; no module is loaded from a file.
//
// Threads: registration happens during static initialisation; loading, unloading and directory
// changes happen on the game thread. Lookups by name (FindModule, GetModule, IsModuleLoaded)
// may come from any thread: they hand out shared references (counted atomically), never pointers
// into the manager's map.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "Delegates/MulticastDelegate.h"
#include "Misc/Exec.h"
#include "Modules/ModuleInterface.h"
#include "Templates/SharedPointer.h"
#include "UObject/NameTypes.h"

// Why the list of modules changed.
enum class EModuleChangeReason : int32 {
    ModuleLoaded = 0,
    ModuleUnloaded = 1,
    // A record was added for a name requested for the first time.
    ModuleListChanged = 2,
};

// Why LoadModuleWithReason gave back no module. This manager reports only Success, NotFound and
// FailedToInitialize; Incompatible and CouldNotBeLoaded are the reasons of module files.
enum class EModuleLoadResult : int32 {
    Success = 0,
    NotFound = 1,
    Incompatible = 2,
    CouldNotBeLoaded = 3,
    FailedToInitialize = 4,
};

// The configuration a program was built in; it decides the names of module files.
enum class EBuildConfiguration : int32 {
    Unknown = 0,
    Debug = 1,
    DebugGame = 2,
    Development = 3,
    Shipping = 4,
    Test = 5,
};

// "Debug", "DebugGame", "Development", "Shipping", "Test", or "Unknown" for any other value.
const TCHAR* BuildConfigurationToString(EBuildConfiguration Configuration);

// The configuration this program was built in (Shipping).
constexpr EBuildConfiguration GBuildConfiguration = EBuildConfiguration::Shipping;

// Makes a new module object, or null when the module cannot be made.
using FInitializeStaticallyLinkedModule = TDelegate<IModuleInterface*()>;

// A module object, shared with threads that look it up by name.
using FModulePtr = TSharedPtr<IModuleInterface, ESPMode::ThreadSafe>;

// What the manager knows of one module name, from its first load request on. Held through a
// shared reference so that a record found by name stays valid while the map grows.
struct FModuleRecord {
    // Set while the module is loaded. The game thread changes it under the manager's write
    // lock; other threads read it through GetModule and IsModuleLoaded.
    FModulePtr Module;
    // Set when the exit sequence unloaded the module.
    bool bWasUnloadedAtShutdown = false;
    // The position of the name's first load request among all names (from 1); never changes,
    // so the exit sequence can shut modules down in the reverse order of their requests.
    int32 LoadOrder = 0;
};

using FModuleRecordPtr = TSharedPtr<FModuleRecord, ESPMode::ThreadSafe>;

// Guards the map of records and the records' module pointers. Readers on the game thread (or
// any reader before the game thread is known) take nothing, because only the game thread
// writes; every other reader, the loading-screen thread included, shares the lock with the
// other readers, and writers hold it alone. Waiting counts as idle time of the waiting thread.
class FModulesLock {
public:
    // Whether the lock was taken; pass the answer to ReadUnlock.
    bool ReadLock();
    void ReadUnlock(bool bTaken);
    void WriteLock();
    void WriteUnlock();

private:
    // The number of sharing readers, or -1 while a writer holds the lock, 0 when idle. One word,
    // so that a reader joining and the last reader leaving cannot let a writer in between.
    volatile int32 State = 0;
};

DECLARE_MULTICAST_DELEGATE_TwoParams(FModulesChangedEvent, FName, EModuleChangeReason);
DECLARE_DELEGATE_RetVal_OneParam(bool, FIsPackageLoadedCallback, FName);

class FModuleManager : public FRegisteredExec {
public:
    // The instance, made on the first call (normally by the first module registration) and
    // never destroyed. Making it adds the engine binaries directory's restricted sub-folders
    // that exist as engine binaries directories.
    static FModuleManager& Get();

    // Declines every command: the manager has none.
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override;

    // ---- Registration (static initialisation) ----
    // Adds a module's factory. Registering a name twice is a fatal error: two modules would
    // claim one name and only one could ever be loaded.
    void RegisterStaticallyLinkedModule(FName ModuleName, const FInitializeStaticallyLinkedModule& Initializer);

    // ---- Records and loading (game thread unless noted) ----
    // Creates the record of a name requested for the first time (fixing its load order) and
    // tells ModulesChangedEvent; nothing for a known name or the None name.
    void AddModule(FName ModuleName);
    // The record of the name, or null. Any thread; the record stays valid while it is held.
    FModuleRecordPtr FindModule(FName ModuleName);
    // The loaded module, or empty. Any thread.
    FModulePtr GetModule(FName ModuleName);
    // Any thread.
    bool IsModuleLoaded(FName ModuleName);
    // The module, loaded (made and started) when it was not yet; empty when it is not
    // registered or its factory failed.
    FModulePtr LoadModule(FName ModuleName);
    FModulePtr LoadModuleWithReason(FName ModuleName, EModuleLoadResult& OutFailureReason);
    // Shuts the module down and releases it; false when it is not loaded. With bIsShutdown the
    // record is marked as unloaded at exit and no change is told.
    bool UnloadModule(FName ModuleName, bool bIsShutdown = false);
    // Shuts down and releases every loaded module that supports automatic shutdown, the most
    // recently requested first. Called once at exit.
    void UnloadModulesAtShutdown();
    // Called once by pre-initialisation.
    void StartProcessingNewlyLoadedObjects() { bCanProcessNewlyLoadedObjects = true; }

    // ---- Convenience forms (no reference is kept; the module must stay loaded while used) ----
    template <typename ModuleType = IModuleInterface>
    static ModuleType* LoadModuleAndGet(FName ModuleName) {
        FModuleManager& Manager = Get();
        if (!Manager.IsModuleLoaded(ModuleName)) Manager.LoadModule(ModuleName);
        return static_cast<ModuleType*>(Manager.GetModule(ModuleName).Get());
    }
    template <typename ModuleType = IModuleInterface>
    static ModuleType* LoadModuleIfNeeded(FName ModuleName) { return LoadModuleAndGet<ModuleType>(ModuleName); }
    // Null when the module is not loaded.
    template <typename ModuleType = IModuleInterface>
    static ModuleType* GetLoadedModule(FName ModuleName) {
        FModuleManager& Manager = Get();
        return Manager.IsModuleLoaded(ModuleName) ? static_cast<ModuleType*>(Manager.GetModule(ModuleName).Get())
                                                  : nullptr;
    }

    // ---- Registered names and module files ----
    // Appends every registered name whose text matches the wildcard ("*", "?"), ignoring case,
    // loaded or not.
    void FindModules(const TCHAR* WildcardWithoutExtension, TArray<FName>& OutModules) const;
    // Appends Directory (and, recursively, its restricted sub-folders that exist) to the game
    // or engine binaries directories and puts it first in the library search path. A directory
    // already listed is listed again.
    void AddBinariesDirectory(const TCHAR* InDirectory, bool bIsGameDirectory);
    // The module files, by module name, in the engine binaries directory and then in every
    // listed directory (engine ones first); a later file of the same module replaces an earlier
    // one. NamePattern may hold wildcards ("*" for every module); null or empty stands for
    // nothing, so it matches no module.
    void FindModulePaths(const TCHAR* NamePattern, TMap<FName, FString>& OutModulePaths) const;
    // The same for one directory tree, for files named for Configuration.
    void FindModulePathsInDirectory(const FString& InDirectoryName, bool bIsGameDirectory, const TCHAR* NamePattern,
                                    TMap<FName, FString>& OutModulePaths,
                                    EBuildConfiguration Configuration = GBuildConfiguration) const;
    // The text before and after the module name in a module file's name: the executable's base
    // name up to its first "-" (with the "-"), and "-Win64-<Configuration>.dll" (just ".dll" in
    // Development, and for engine modules in DebugGame).
    static void GetModuleFilenameFormat(bool bGameModule, FString& OutPrefix, FString& OutSuffix,
                                        EBuildConfiguration Configuration = GBuildConfiguration);
    // Prefix + name + suffix.
    static FString GetCleanModuleFilename(FName ModuleName, bool bGameModule);
    // True when exactly one file of the module is found and it carries this program's module
    // API version. A file whose version cannot be read is not up to date.
    bool IsModuleUpToDate(FName ModuleName) const;

    // The module API version this program's module files carry.
    static constexpr int32 ModuleApiVersion = 2579680;

    // The binaries directories added so far.
    const TArray<FString>& GetEngineBinariesDirectories() const { return EngineBinariesDirectories; }
    const TArray<FString>& GetGameBinariesDirectories() const { return GameBinariesDirectories; }

    // Told of every added record, load and unload (not of unloads at exit).
    FModulesChangedEvent& OnModulesChanged() { return ModulesChangedEvent; }
    // Bound by the object system to its own package test; the manager never calls it.
    FIsPackageLoadedCallback IsPackageLoaded;

private:
    FModuleManager() = default;
    ~FModuleManager() override;

    void AddModuleToModulesList(FName ModuleName, const FModuleRecordPtr& Record);
    // Sets or clears a record's module under the write lock. The module it held is given back, so
    // that the caller releases it (running its destructor) outside the lock.
    FModulePtr ExchangeRecordModule(FModuleRecord& Record, FModulePtr NewModule);

    TMap<FName, FModuleRecordPtr> Modules;
    TMap<FName, FInitializeStaticallyLinkedModule> StaticallyLinkedModuleInitializers;
    bool bCanProcessNewlyLoadedObjects = false;
    FModulesChangedEvent ModulesChangedEvent;
    TArray<FString> EngineBinariesDirectories;
    TArray<FString> GameBinariesDirectories;
    FModulesLock ModulesLock;
};

// The static object through which a module registers its factory before the entry function
// runs. IMPLEMENT_MODULE defines it; nothing else should.
template <class ModuleClass>
class FStaticallyLinkedModuleRegistrant {
public:
    explicit FStaticallyLinkedModuleRegistrant(const TCHAR* InModuleName) {
        FModuleManager::Get().RegisterStaticallyLinkedModule(
            FName(InModuleName), FInitializeStaticallyLinkedModule::CreateStatic(&InitializeModule));
    }

    static IModuleInterface* InitializeModule() { return new ModuleClass(); }
};

// Registers the module named ModuleName (an identifier, spelled as the module is named) with
// ModuleImplClass as its module object, for example IMPLEMENT_MODULE(FDefaultModuleImpl, Json).
// Use it once per module, in one of the module's own source files; the module must be declared
// with REGISTERS in its CMakeLists so that the linker keeps the registration.
#define IMPLEMENT_MODULE(ModuleImplClass, ModuleName)                                                      \
    static_assert(sizeof(ModuleImplClass) > 0, "IMPLEMENT_MODULE needs the complete module class");        \
    static FStaticallyLinkedModuleRegistrant<ModuleImplClass> ModuleRegistrant##ModuleName(TEXT(#ModuleName))

// The same for a game module.
#define IMPLEMENT_GAME_MODULE(ModuleImplClass, ModuleName) IMPLEMENT_MODULE(ModuleImplClass, ModuleName)
