// The plugin manager: finds the plugins of the engine and of the project, decides which are
// enabled for the current project, adds their content and configuration to the engine, mounts
// their pak archives, and loads their modules phase by phase for the engine loop. One process-
// wide instance (GetPluginManager), made on first use and never destroyed. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "ModuleDescriptor.h"
#include "PluginDescriptor.h"
#include "Templates/SharedPointer.h"

class FText;

// Where a plugin was found.
enum class EPluginOrigin : int32 {
    // Below the engine's plugin directory.
    Engine = 0,
    // Below the project's plugin directory.
    Project = 1,
};

// One plugin descriptor file found on disk.
class FDiscoveredPlugin {
public:
    FDiscoveredPlugin(const FString& InDescriptorFileName, const FPluginDescriptor& InDescriptor, EPluginOrigin InOrigin);

    // ---- Virtual operations, in dispatch-table order ----
    virtual ~FDiscoveredPlugin() = default;
    // The descriptor file's name without directory and extension.
    virtual const FString& GetName() const { return Name; }
    // The descriptor file's path as found.
    virtual const FString& GetDescriptorFileName() const { return DescriptorFileName; }
    // The descriptor file's directory (no trailing slash).
    virtual FString GetPluginDir() const;
    // The plugin directory joined with "Content".
    virtual FString GetContentDir() const;
    // "/<Name>/": the package root under which the plugin's content is mounted.
    virtual FString GetMountRoot() const;
    virtual bool IsEnabled() const { return bEnabled; }
    virtual bool CanContainContent() const { return Descriptor.bCanContainContent; }
    virtual EPluginOrigin GetOrigin() const { return Origin; }
    virtual const FPluginDescriptor& GetDescriptor() const { return Descriptor; }
    // Saves NewDescriptor to the descriptor file and, only when that succeeded, takes it over.
    virtual bool UpdateDescriptor(const FPluginDescriptor& NewDescriptor, FText& OutFailReason);

    FString Name;
    FString DescriptorFileName;
    FPluginDescriptor Descriptor;
    EPluginOrigin Origin;
    // Set by the plugin manager's configuration.
    bool bEnabled = false;
};

// A copy of what the manager knows of one plugin.
struct FPluginSummary {
    FString Name;
    FString PluginDir;
    bool bEnabled = false;
    EPluginOrigin Origin = EPluginOrigin::Engine;
    FPluginDescriptor Descriptor;
};

// Registers a plugin's content: (mount root "/<Name>/", content directory).
DECLARE_DELEGATE_TwoParams(FRegisterMountPointDelegate, const FString&, const FString&);

class IPluginManager {
public:
    // The process-wide manager (GetPluginManager).
    static IPluginManager& Get();

    // ---- Virtual operations, in dispatch-table order ----
    // Discovers the plugins again; enabled plugins keep their objects, the others are replaced
    // by fresh copies (not enabled). Nothing is configured again.
    virtual void RefreshPluginList() = 0;
    // Configures the enabled plugins (first call only), then loads the phase's modules of every
    // enabled plugin. False, after a dialog naming the plugin and module, at the first module
    // that fails; the engine loop then abandons start-up.
    virtual bool LoadModulesForEnabledPlugins(EModuleLoadingPhase Phase) = 0;
    virtual void SetRegisterMountPointDelegate(const FRegisterMountPointDelegate& Delegate) = 0;
    // Runs once: asks about missing plugins the project enables, marks the enabled plugins,
    // adds their content paths and configuration, mounts their content and paks. Later calls
    // return the first call's result.
    virtual bool ConfigureEnabledPlugins() = 0;
    // True when every module the enabled plugins would load is up to date; the file names of the
    // stale ones are appended.
    virtual bool CheckPluginModulesUpToDate(TArray<FString>& OutFileNames) = 0;
    // The first plugin of that name (ignoring case), or null.
    virtual TSharedPtr<FDiscoveredPlugin> FindPlugin(const FString& Name) = 0;
    // In discovery order: engine plugins, then the project's.
    virtual TArray<TSharedRef<FDiscoveredPlugin>> GetEnabledPlugins() = 0;
    virtual TArray<TSharedRef<FDiscoveredPlugin>> GetDiscoveredPlugins() = 0;
    virtual TArray<FPluginSummary> QueryPluginSummaries() const = 0;

protected:
    ~IPluginManager() = default;
};

// The process-wide plugin manager, made on the first call (which discovers the plugins).
IPluginManager& GetPluginManager();

// Appends (once, ignoring case) the name of every plugin that is enabled by default or belongs
// to the project, leaving out installed plugins unless bIncludeInstalled is set.
void CollectDefaultEnabledPluginNames(const IPluginManager& PluginManager, TArray<FString>& OutNames, bool bIncludeInstalled);
// The same over the process-wide manager.
void CollectDefaultEnabledPluginNames(TArray<FString>& OutNames, bool bIncludeInstalled);
