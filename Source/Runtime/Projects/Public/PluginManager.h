// FPluginManager: the implementation behind IPluginManager. The process-wide instance looks in the
// engine's and the project's plugin directories and asks the process-wide project manager; an
// instance made with its own directories and project manager (tools, tests) looks there instead.
#pragma once

#include "CoreTypes.h"
#include "Interfaces/IPluginManager.h"

class IProjectManager;

class FPluginManager final : public IPluginManager {
public:
    // The engine's plugin directory and, while the game name is set (not empty, not "None"),
    // the project's; the directories are looked up at each discovery. ProjectManager null: the
    // process-wide one.
    explicit FPluginManager(IProjectManager* InProjectManager = nullptr);
    // These directories (either may be empty: not searched). A given project manager must
    // outlive this one. Discovers at once.
    FPluginManager(const FString& InEnginePluginsDir, const FString& InProjectPluginsDir,
                   IProjectManager* InProjectManager);
    ~FPluginManager();

    void RefreshPluginList() override;
    bool LoadModulesForEnabledPlugins(EModuleLoadingPhase Phase) override;
    void SetRegisterMountPointDelegate(const FRegisterMountPointDelegate& Delegate) override;
    bool ConfigureEnabledPlugins() override;
    bool CheckPluginModulesUpToDate(TArray<FString>& OutFileNames) override;
    TSharedPtr<FDiscoveredPlugin> FindPlugin(const FString& Name) override;
    TArray<TSharedRef<FDiscoveredPlugin>> GetEnabledPlugins() override;
    TArray<TSharedRef<FDiscoveredPlugin>> GetDiscoveredPlugins() override { return Plugins; }
    TArray<FPluginSummary> QueryPluginSummaries() const override;

private:
    void DiscoverAllPlugins(TArray<TSharedRef<FDiscoveredPlugin>>& OutPlugins) const;
    IProjectManager& GetProjects() const;
    // False (configuration failed) when a missing plugin the project enables is not disabled.
    bool ResolveMissingPlugins();
    void AddPluginConfiguration(const FDiscoveredPlugin& Plugin);
    void MountPluginContent(const FDiscoveredPlugin& Plugin);

    TArray<TSharedRef<FDiscoveredPlugin>> Plugins;
    FRegisterMountPointDelegate RegisterMountPointDelegate;
    bool bConfigured = false;
    bool bConfigureSucceeded = false;
    // Whether the directories come from the engine's paths at each discovery.
    bool bUseEngineDirectories;
    FString EnginePluginsDir;
    FString ProjectPluginsDir;
    IProjectManager* ProjectManager;
};
