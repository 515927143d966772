// FProjectManager: the implementation behind IProjectManager. The process-wide instance works
// with the process-wide plugin manager; an instance made with another plugin manager (tools,
// tests over their own folders) works with that one instead.
#pragma once

#include "CoreTypes.h"
#include "Interfaces/IProjectManager.h"
#include "Templates/SharedPointer.h"

class IPluginManager;

class FProjectManager final : public IProjectManager {
public:
    // PluginManager null: the process-wide one, looked up when first needed. A given manager
    // must outlive this one.
    explicit FProjectManager(IPluginManager* InPluginManager = nullptr);
    ~FProjectManager();

    const FProjectDescriptor* GetCurrentProject() const override { return CurrentProject.Get(); }
    bool LoadProjectFile(const FString& ProjectFile) override;
    bool LoadModulesForProject(EModuleLoadingPhase Phase) override;
    bool CheckProjectModulesUpToDate(TArray<FString>& OutFileNames) override;
    const FString& GetAutoLoadProjectFileName() override;
    bool SignSampleProject(const FString& FilePath, const FString& Category, FText& OutFailReason) override;
    bool QueryProjectSummary(const FString& FilePath, FProjectSummary& OutSummary) const override;
    bool QueryCurrentProjectSummary(FProjectSummary& OutSummary) const override;
    void UpdateProjectTargetPlatform(const FString& FilePath, const FName& PlatformName, bool bIsSupported) override;
    void UpdateCurrentProjectTargetPlatform(const FName& PlatformName, bool bIsSupported) override;
    void ClearProjectTargetPlatforms(const FString& FilePath) override;
    void ClearCurrentProjectTargetPlatforms() override;
    FOnTargetPlatformsChanged& GetOnTargetPlatformsChanged() override { return OnTargetPlatformsChanged; }
    void GetEnabledPluginNames(TArray<FString>& OutPluginNames) const override;
    bool HasNonDefaultEnabledPlugins() override;
    bool SetPluginEnabled(const FString& PluginName, bool bEnabled, FText& OutFailReason,
                          const FString& MarketplaceURL) override;

private:
    IPluginManager& GetPlugins() const;
    // Saves the current project to the project file path and broadcasts the change.
    void SaveCurrentProjectTargetPlatforms();
    // Loads FilePath, applies Edit, saves it back and broadcasts when it is the current project's
    // file; nothing when it cannot be loaded.
    template <typename EditType>
    void EditProjectFileTargetPlatforms(const FString& FilePath, EditType&& Edit);

    TSharedPtr<FProjectDescriptor> CurrentProject;
    FOnTargetPlatformsChanged OnTargetPlatformsChanged;
    IPluginManager* PluginManager;
    FString AutoLoadProjectFileName;
};
