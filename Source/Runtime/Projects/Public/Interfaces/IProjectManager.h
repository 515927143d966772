// The project manager: holds the descriptor of the current project, loads the project's modules
// phase by phase for the engine loop, decides which plugins the project enables, and edits the
// project's plugin references and target platforms on disk. One process-wide instance
// (GetProjectManager), made on first use with no project. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Delegates/MulticastDelegate.h"
#include "ModuleDescriptor.h"
#include "ProjectDescriptor.h"

class FText;

// Broadcast after the current project's target platforms were changed on disk.
DECLARE_MULTICAST_DELEGATE(FOnTargetPlatformsChanged);

class IProjectManager {
public:
    // The process-wide manager (GetProjectManager).
    static IProjectManager& Get();
    // "uproject": the project file's extension, without the dot.
    static const FString& GetProjectFileExtension();

    // ---- Virtual operations, in dispatch-table order ----
    // The current project, or null before a project file was loaded. Valid until the next
    // successful LoadProjectFile.
    virtual const FProjectDescriptor* GetCurrentProject() const = 0;
    // Makes the file the current project. False, after a dialog with the reason, when it cannot
    // be loaded; the previous project then stays.
    virtual bool LoadProjectFile(const FString& ProjectFile) = 0;
    // Loads the phase's project modules. True without a project; false, after a dialog naming
    // the first module that failed, when any failed.
    virtual bool LoadModulesForProject(EModuleLoadingPhase Phase) = 0;
    virtual bool CheckProjectModulesUpToDate(TArray<FString>& OutFileNames) = 0;
    // The engine saved directory joined with "AutoLoadProject.txt", worked out on the first call.
    virtual const FString& GetAutoLoadProjectFileName() = 0;
    virtual bool SignSampleProject(const FString& FilePath, const FString& Category, FText& OutFailReason) = 0;
    // False when the file cannot be loaded.
    virtual bool QueryProjectSummary(const FString& FilePath, FProjectSummary& OutSummary) const = 0;
    // False without a current project.
    virtual bool QueryCurrentProjectSummary(FProjectSummary& OutSummary) const = 0;
    // Edits and saves the project file at FilePath (not the project in memory); broadcasts when
    // it is the current project's file. Nothing happens when the file cannot be loaded.
    virtual void UpdateProjectTargetPlatform(const FString& FilePath, const FName& PlatformName, bool bIsSupported) = 0;
    // Edits the current project and saves it to the project file path, then broadcasts. Nothing
    // without a current project.
    virtual void UpdateCurrentProjectTargetPlatform(const FName& PlatformName, bool bIsSupported) = 0;
    virtual void ClearProjectTargetPlatforms(const FString& FilePath) = 0;
    virtual void ClearCurrentProjectTargetPlatforms() = 0;
    virtual FOnTargetPlatformsChanged& GetOnTargetPlatformsChanged() = 0;
    // The plugins enabled by default, the project's own and the installed ones, adjusted by the
    // project's references for this platform (later references win).
    virtual void GetEnabledPluginNames(TArray<FString>& OutPluginNames) const = 0;
    // Whether any plugin beyond the engine's default-enabled ones is enabled.
    virtual bool HasNonDefaultEnabledPlugins() = 0;
    // Enables or disables the plugin in the current project and saves the project file. A
    // reference that only restates the default is dropped. False, with the reason, without a
    // project or when saving fails.
    virtual bool SetPluginEnabled(const FString& PluginName, bool bEnabled, FText& OutFailReason,
                                  const FString& MarketplaceURL) = 0;

protected:
    ~IProjectManager() = default;
};

// The process-wide project manager.
IProjectManager& GetProjectManager();
