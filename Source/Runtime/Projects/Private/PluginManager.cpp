/*
 * Discovers plugins on disk, decides which are enabled for the current project, and sets up their
 * configuration, content and modules. Construction searches the plugin directories for descriptor
 * files, wraps each readable one in an FDiscoveredPlugin and registers its binaries folder with
 * the module manager. ConfigureEnabledPlugins runs once. It resolves missing required plugins
 * through dialogs, marks plugins enabled from the project's list, layers their configuration and
 * mounts their content. Module loading and up-to-date checks both run that step first. One
 * process-wide manager is reached through GetPluginManager.
 */
#include "PluginManager.h"

#include "Containers/Set.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/PlatformFilemanager.h"
#include "HAL/PlatformProcess.h"
#include "Interfaces/IProjectManager.h"
#include "Internationalization/Text.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "Misc/CoreGlobals.h"
#include "Misc/CString.h"
#include "Misc/MessageDialog.h"
#include "Misc/Paths.h"
#include "Misc/ScopedSlowTask.h"
#include "Modules/ModuleManager.h"

namespace PluginManagerDetail {

// Folder names of this platform: binaries live under "Win64", cooked paks and generated
// configuration under "WindowsNoEditor".
const TCHAR* const BinariesPlatformName = u"Win64";
const TCHAR* const CookedPlatformName = u"WindowsNoEditor";

FText Localized(const TCHAR* Key, const TCHAR* Source) { return FText::CreateLocalizedLiteral(Source, u"PluginManager", Key); }

// A game counts as set when its name is non-empty and is not "None" in any letter case. Without
// one, only engine plugins are found.
bool IsGameNameSet() { return GGameName[0] != 0 && FCString::Stricmp(GGameName, u"None") != 0; }

// Lists one directory: its subdirectories and its plugin descriptor files.
struct FPluginDirectoryVisitor : public FDirectoryVisitor {
    TArray<FString> Subdirectories;
    TArray<FString> DescriptorFiles;
    // Always returns true so that IterateDirectory visits every entry. Only files ending in
    // .uplugin, in any case, are kept.
    bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override {
        const FString Path(FilenameOrDirectory);
        if (bIsDirectory) {
            Subdirectories.Add(Path);
        } else if (Path.EndsWith(u".uplugin", ESearchCase::IgnoreCase)) {
            DescriptorFiles.Add(Path);
        }
        return true;
    }
};

// A directory holding descriptor files is a plugin: its own subdirectories are never searched,
// so a plugin's content or sources cannot masquerade as further plugins.
void FindPluginDescriptorFiles(IPlatformFile& PlatformFile, const FString& Directory, TArray<FString>& OutFiles) {
    FPluginDirectoryVisitor Visitor;
    PlatformFile.IterateDirectory(*Directory, Visitor);
    // Every descriptor in the folder is taken, so a folder with two .uplugin files yields two
    // plugins.
    if (Visitor.DescriptorFiles.Num() > 0) {
        OutFiles.Append(Visitor.DescriptorFiles);
        return;
    }
    for (const FString& Subdirectory : Visitor.Subdirectories) FindPluginDescriptorFiles(PlatformFile, Subdirectory, OutFiles);
}

void ReadAllPlugins(TArray<TSharedRef<FDiscoveredPlugin>>& OutPlugins, const FString& Directory, EPluginOrigin Origin) {
    // Plugins are appended to OutPlugins, so callers can gather several directories into one list.
    if (Directory.IsEmpty()) return;
    IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
    if (!PlatformFile.DirectoryExists(*Directory)) return;
    TArray<FString> Files;
    FindPluginDescriptorFiles(PlatformFile, Directory, Files);
    for (const FString& File : Files) {
        FPluginDescriptor Descriptor;
        FText FailReason;
        // A descriptor that cannot be read leaves its plugin out; nothing is reported.
        if (Descriptor.Load(File, FailReason)) {
            OutPlugins.Add(TSharedRef<FDiscoveredPlugin>(new FDiscoveredPlugin(File, Descriptor, Origin)));
        }
    }
}

// Collects the "*.pak" files below a directory, at any depth.
struct FPakFileVisitor : public FDirectoryVisitor {
    TArray<FString> PakFiles;
    bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override {
        if (!bIsDirectory && FString(FilenameOrDirectory).MatchesWildcard(FString(u"*.pak"))) {
            PakFiles.Add(FString(FilenameOrDirectory));
        }
        return true;
    }
};

// Picks the message by load result. Success, and any result not listed, falls through to the
// generic text.
FText MakeModuleFailureText(const FString& PluginName, FName ModuleName, EModuleLoadResult Reason) {
    const TCHAR* Key = u"PluginGenericLoadFailure";
    const TCHAR* Source =
        u"Plugin '{0}' failed to load because module '{1}' could not be loaded for an unspecified reason.  This "
        u"plugin's functionality will not be available.  Please report this error.";
    switch (Reason) {
        case EModuleLoadResult::NotFound:
            Key = u"PluginModuleNotFound";
            Source = u"Plugin '{0}' failed to load because module '{1}' could not be found.  Please ensure the plugin is "
                     u"properly installed, otherwise consider disabling the plugin for this project.";
            break;
        case EModuleLoadResult::Incompatible:
            Key = u"PluginModuleIncompatible";
            Source = u"Plugin '{0}' failed to load because module '{1}' does not appear to be compatible with the current "
                     u"version of the engine.  The plugin may need to be recompiled.";
            break;
        case EModuleLoadResult::CouldNotBeLoaded:
            Key = u"PluginModuleCouldntBeLoaded";
            Source = u"Plugin '{0}' failed to load because module '{1}' could not be loaded.  There may be an operating "
                     u"system error or the module may not be properly set up.";
            break;
        case EModuleLoadResult::FailedToInitialize:
            Key = u"PluginModuleFailedToInitialize";
            Source = u"Plugin '{0}' failed to load because module '{1}' could be initialized successfully after it was loaded.";
            break;
        default: break;
    }
    return FText::Format(Localized(Key, Source), FText::FromString(PluginName), FText::FromName(ModuleName));
}

} // namespace PluginManagerDetail

// ---- FDiscoveredPlugin ----

FDiscoveredPlugin::FDiscoveredPlugin(const FString& InDescriptorFileName, const FPluginDescriptor& InDescriptor,
                                     EPluginOrigin InOrigin)
    : Name(FPaths::GetBaseFilename(InDescriptorFileName, true)),
      DescriptorFileName(InDescriptorFileName),
      Descriptor(InDescriptor),
      Origin(InOrigin) {}

FString FDiscoveredPlugin::GetPluginDir() const { return FPaths::GetPath(DescriptorFileName); }

FString FDiscoveredPlugin::GetContentDir() const { return FPaths::Combine(*GetPluginDir(), u"Content"); }

FString FDiscoveredPlugin::GetMountRoot() const { return FString::Printf(u"/%s/", *Name); }

bool FDiscoveredPlugin::UpdateDescriptor(const FPluginDescriptor& NewDescriptor, FText& OutFailReason) {
    // The file is written first, and the in-memory descriptor is replaced only when that succeeds,
    // so a failed save leaves the old descriptor in memory.
    if (!NewDescriptor.Save(DescriptorFileName, OutFailReason)) return false;
    Descriptor = NewDescriptor;
    return true;
}

// ---- FPluginManager ----

FPluginManager::FPluginManager(IProjectManager* InProjectManager)
    : bUseEngineDirectories(true), ProjectManager(InProjectManager) {
    // Discovery runs at construction, before anything is enabled. Each plugin's Binaries/Win64
    // folder is registered whether or not the plugin will later be enabled.
    DiscoverAllPlugins(Plugins);
    for (const TSharedRef<FDiscoveredPlugin>& Plugin : Plugins) {
        // A plugin's binaries folder joins the module search paths (game ones for the project's).
        const FString BinariesDir = FPaths::Combine(*Plugin->GetPluginDir(), u"Binaries", PluginManagerDetail::BinariesPlatformName);
        FModuleManager::Get().AddBinariesDirectory(*BinariesDir, Plugin->GetOrigin() == EPluginOrigin::Project);
    }
}

FPluginManager::FPluginManager(const FString& InEnginePluginsDir, const FString& InProjectPluginsDir,
                               IProjectManager* InProjectManager)
    : bUseEngineDirectories(false),
      EnginePluginsDir(InEnginePluginsDir),
      ProjectPluginsDir(InProjectPluginsDir),
      ProjectManager(InProjectManager) {
    // Follows the same steps as the default constructor, but uses the two given directories
    // instead of the engine and game plugin paths.
    DiscoverAllPlugins(Plugins);
    for (const TSharedRef<FDiscoveredPlugin>& Plugin : Plugins) {
        const FString BinariesDir = FPaths::Combine(*Plugin->GetPluginDir(), u"Binaries", PluginManagerDetail::BinariesPlatformName);
        FModuleManager::Get().AddBinariesDirectory(*BinariesDir, Plugin->GetOrigin() == EPluginOrigin::Project);
    }
}

FPluginManager::~FPluginManager() = default;

// An injected project manager takes precedence; otherwise the global one is used.
IProjectManager& FPluginManager::GetProjects() const { return ProjectManager ? *ProjectManager : GetProjectManager(); }

void FPluginManager::DiscoverAllPlugins(TArray<TSharedRef<FDiscoveredPlugin>>& OutPlugins) const {
    // Engine plugins are listed before project ones. A plugin found in both places therefore has
    // two entries, and FindPlugin returns the engine one.
    if (bUseEngineDirectories) {
        PluginManagerDetail::ReadAllPlugins(OutPlugins, FPaths::EnginePluginsDir(), EPluginOrigin::Engine);
        if (PluginManagerDetail::IsGameNameSet()) {
            PluginManagerDetail::ReadAllPlugins(OutPlugins, FPaths::GamePluginsDir(), EPluginOrigin::Project);
        }
        return;
    }
    PluginManagerDetail::ReadAllPlugins(OutPlugins, EnginePluginsDir, EPluginOrigin::Engine);
    PluginManagerDetail::ReadAllPlugins(OutPlugins, ProjectPluginsDir, EPluginOrigin::Project);
}

// Enabled plugins are kept as the same objects, so their state survives. Disabled ones are dropped
// and return only as fresh copies from disk. A fresh plugin is added only when no kept plugin has
// the same descriptor file, so an enabled plugin whose file was removed stays listed.
void FPluginManager::RefreshPluginList() {
    TArray<TSharedRef<FDiscoveredPlugin>> Fresh;
    DiscoverAllPlugins(Fresh);
    TArray<TSharedRef<FDiscoveredPlugin>> Kept;
    TArray<FString> KeptFiles;
    for (const TSharedRef<FDiscoveredPlugin>& Plugin : Plugins) {
        if (!Plugin->IsEnabled()) continue;
        Kept.Add(Plugin);
        KeptFiles.Add(Plugin->GetDescriptorFileName());
    }
    for (const TSharedRef<FDiscoveredPlugin>& Plugin : Fresh) {
        // FString equality ignores case, as file names do here.
        if (!KeptFiles.Contains(Plugin->GetDescriptorFileName())) Kept.Add(Plugin);
    }
    Plugins = Kept;
}

void FPluginManager::SetRegisterMountPointDelegate(const FRegisterMountPointDelegate& Delegate) {
    RegisterMountPointDelegate = Delegate;
}

bool FPluginManager::ResolveMissingPlugins() {
    using PluginManagerDetail::Localized;
    const FProjectDescriptor* Project = GetProjects().GetCurrentProject();
    if (!Project) return true;
    // A copy: disabling a plugin below may remove its reference from the project.
    const TArray<FPluginReference> References = Project->Plugins;
    for (const FPluginReference& Reference : References) {
        // Only enabled references that match no discovered plugin by name prompt the user. A
        // download is offered when a marketplace link exists; otherwise an explanation is shown.
        if (!Reference.bEnabled || FindPlugin(Reference.Name).IsValid()) continue;

        const FText Caption = Localized(u"PluginMissingCaption", u"Plugin missing");
        if (Reference.MarketplaceURL.IsEmpty()) {
            const FText Details = Reference.Description.IsEmpty()
                                      ? FText::GetEmpty()
                                      : FText::FromString(FString::Printf(u"\n\n%s", *Reference.Description));
            ShowMessageDialog(EMessageDialogType::Ok,
                              FText::Format(Localized(u"PluginMissingError", u"This project requires the {0} plugin. {1}"),
                                            FText::FromString(Reference.Name), Details),
                              &Caption);
        } else {
            const FText Question = FText::Format(
                Localized(u"PluginMissingError",
                          u"This project requires the {0} plugin.\n\nWould you like to download it from the the Marketplace?"),
                FText::FromString(Reference.Name));
            if (ShowMessageDialog(EMessageDialogType::YesNo, Question, &Caption) == EMessageDialogResult::Yes) {
                FString Error;
                // Choosing to download ends the check with false straight away, after any launch
                // error is shown.
                FPlatformProcess::LaunchURL(*Reference.MarketplaceURL, nullptr, &Error);
                if (!Error.IsEmpty()) ShowMessageDialog(EMessageDialogType::Ok, FText::FromString(Error));
                return false;
            }
        }

        const FText Disable = FText::Format(
            Localized(u"PluginMissingDisable",
                      u"Would you like to disable {0}? You will no longer be able to open any assets created using it."),
            FText::FromString(Reference.Name));
        // Declining to disable returns false and stops the check, so later missing plugins are not
        // asked about.
        if (ShowMessageDialog(EMessageDialogType::YesNo, Disable, &Caption) == EMessageDialogResult::No) return false;

        FText FailReason;
        // A failed disable is shown to the user but does not stop the loop.
        if (!GetProjects().SetPluginEnabled(Reference.Name, false, FailReason, FString())) {
            ShowMessageDialog(EMessageDialogType::Ok, FailReason);
        }
    }
    return true;
}

void FPluginManager::AddPluginConfiguration(const FDiscoveredPlugin& Plugin) {
    if (!GConfig) return;
    // Content-capable plugins add their Content folder to the Paths list of Core.System in the
    // engine config. AddUnique keeps a repeated call from adding it twice.
    if (Plugin.CanContainContent()) {
        FConfigFile* EngineConfig = GConfig->Find(GEngineIni, false);
        FConfigSection* CoreSystem = EngineConfig ? EngineConfig->Find(FString(u"Core.System")) : nullptr;
        if (CoreSystem) CoreSystem->AddUnique(FName(u"Paths"), Plugin.GetContentDir());
    }

    // The plugin's own "<Name>.ini" layers: the engine's base files and the plugin's Config folder.
    const FString PluginConfigDir = FPaths::Combine(*Plugin.GetPluginDir(), u"Config/");
    TMap<uint8, FConfigLayerFile> Layers;
    BuildSourceLayers(*Plugin.GetName(), u"", FPaths::EngineConfigDir(), PluginConfigDir, Layers, false);
    FConfigFile PluginConfig;
    LoadSourceLayers(Layers, PluginConfig);
    // A plugin with no configuration of its own gets no generated file.
    if (PluginConfig.Num() == 0) return;

    // For example, plugin Foo writes WindowsNoEditor/Foo.ini under the generated config folder,
    // replacing whatever the cache held for that file.
    const FString GeneratedFile = FString::Printf(u"%s%s/%s.ini", *FPaths::GeneratedConfigDir(),
                                                  PluginManagerDetail::CookedPlatformName, *Plugin.GetName());
    FConfigFile* Cached = GConfig->Find(GeneratedFile, true);
    if (!Cached) return;
    *Cached = PluginConfig;
    Cached->Name = FName(*Plugin.GetName());
    Cached->bDirty = true;
    Cached->Write(GeneratedFile);
}

void FPluginManager::MountPluginContent(const FDiscoveredPlugin& Plugin) {
    // The content folder is registered under /<Name>/ before its paks are mounted.
    // ConfigureEnabledPlugins calls this only when the delegate is bound.
    RegisterMountPointDelegate.Execute(Plugin.GetMountRoot(), Plugin.GetContentDir());
    const FString PakDir = FPaths::Combine(*Plugin.GetContentDir(), u"Paks", PluginManagerDetail::CookedPlatformName);
    PluginManagerDetail::FPakFileVisitor Visitor;
    // Searches Content/Paks/WindowsNoEditor at any depth. If GPakMountRequest is unbound, the paks
    // are found but not mounted.
    FPlatformFileManager::Get().GetPlatformFile().IterateDirectoryRecursively(*PakDir, Visitor);
    for (const FString& PakFile : Visitor.PakFiles) {
        // Whether the archive mounted is not examined: a bad pak leaves only its own files missing.
        if (GPakMountRequest.IsBound()) GPakMountRequest.Execute(PakFile, 0);
    }
}

bool FPluginManager::ConfigureEnabledPlugins() {
    // Runs once per manager: later calls return the stored result without showing dialogs or
    // mounting again.
    if (bConfigured) return bConfigureSucceeded;
    bConfigured = true;
    // bConfigured is set before this check, so a failed resolution is not retried.
    if (!ResolveMissingPlugins()) return false;
    bConfigureSucceeded = true;

    TArray<FString> EnabledNames;
    GetProjects().GetEnabledPluginNames(EnabledNames);
    // FString's hash and equality ignore case, so the set does too.
    TSet<FString> EnabledSet;
    for (const FString& Name : EnabledNames) EnabledSet.Add(Name);
    for (const TSharedRef<FDiscoveredPlugin>& Plugin : Plugins) {
        // This only turns plugins on; a plugin missing from the list keeps its previous flag.
        if (EnabledSet.Contains(Plugin->GetName())) Plugin->bEnabled = true;
    }

    // Configuration for every enabled plugin is added before any content is mounted.
    for (const TSharedRef<FDiscoveredPlugin>& Plugin : Plugins) {
        if (Plugin->IsEnabled()) AddPluginConfiguration(*Plugin);
    }
    if (RegisterMountPointDelegate.IsBound()) {
        for (const TSharedRef<FDiscoveredPlugin>& Plugin : Plugins) {
            if (Plugin->IsEnabled() && Plugin->CanContainContent()) MountPluginContent(*Plugin);
        }
    }
    return true;
}

bool FPluginManager::LoadModulesForEnabledPlugins(EModuleLoadingPhase Phase) {
    // Configuration must succeed first; if it failed, no module is loaded.
    if (!ConfigureEnabledPlugins()) return false;
    FScopedSlowTask SlowTask(float(Plugins.Num() > 0 ? Plugins.Num() : 1));
    for (const TSharedRef<FDiscoveredPlugin>& Plugin : Plugins) {
        SlowTask.EnterProgressFrame(1.0f);
        if (!Plugin->IsEnabled()) continue;
        TMap<FName, EModuleLoadResult> Failures;
        LoadModulesForPhase(Phase, Plugin->GetDescriptor().Modules, Failures);
        // The first plugin with any failed module shows one dialog and stops the loop, so plugins
        // after it load nothing for this phase.
        if (Failures.Num() == 0) continue;
        // The first module that failed (in load order) is the one reported.
        auto First = Failures.CreateConstIterator();
        ShowMessageDialog(EMessageDialogType::Ok,
                          PluginManagerDetail::MakeModuleFailureText(Plugin->GetName(), First.Key(), First.Value()));
        return false;
    }
    return true;
}

bool FPluginManager::CheckPluginModulesUpToDate(TArray<FString>& OutFileNames) {
    if (!ConfigureEnabledPlugins()) return false;
    bool bUpToDate = true;
    for (const TSharedRef<FDiscoveredPlugin>& Plugin : Plugins) {
        if (!Plugin->IsEnabled()) continue;
        // Project plugins count as game modules when file names are built. Every enabled plugin is
        // checked, even after one is found out of date.
        if (!CheckModulesUpToDate(Plugin->GetDescriptor().Modules, Plugin->GetOrigin() == EPluginOrigin::Project, OutFileNames)) {
            bUpToDate = false;
        }
    }
    return bUpToDate;
}

TSharedPtr<FDiscoveredPlugin> FPluginManager::FindPlugin(const FString& Name) {
    for (const TSharedRef<FDiscoveredPlugin>& Plugin : Plugins) {
        // Matches names ignoring case, and the first match wins. Returns nullptr when no plugin
        // has that name.
        if (Plugin->GetName().Equals(Name, ESearchCase::IgnoreCase)) return Plugin;
    }
    return nullptr;
}

TArray<TSharedRef<FDiscoveredPlugin>> FPluginManager::GetEnabledPlugins() {
    TArray<TSharedRef<FDiscoveredPlugin>> Enabled;
    for (const TSharedRef<FDiscoveredPlugin>& Plugin : Plugins) {
        if (Plugin->IsEnabled()) Enabled.Add(Plugin);
    }
    return Enabled;
}

TArray<FPluginSummary> FPluginManager::QueryPluginSummaries() const {
    // Produces one summary per discovered plugin, whether enabled or not.
    TArray<FPluginSummary> Summaries;
    for (const TSharedRef<FDiscoveredPlugin>& Plugin : Plugins) {
        FPluginSummary Summary;
        Summary.Name = Plugin->GetName();
        Summary.PluginDir = Plugin->GetPluginDir();
        Summary.bEnabled = Plugin->IsEnabled();
        Summary.Origin = Plugin->GetOrigin();
        Summary.Descriptor = Plugin->GetDescriptor();
        Summaries.Add(Summary);
    }
    return Summaries;
}

// ---- Process-wide access ----

IPluginManager& GetPluginManager() {
    // Never destroyed: modules and delegates may still reach it while the process ends.
    static FPluginManager* const Manager = new FPluginManager();
    return *Manager;
}

IPluginManager& IPluginManager::Get() { return GetPluginManager(); }

void CollectDefaultEnabledPluginNames(const IPluginManager& PluginManager, TArray<FString>& OutNames, bool bIncludeInstalled) {
    for (const FPluginSummary& Summary : PluginManager.QueryPluginSummaries()) {
        // A project plugin counts as enabled by default even without the flag. Installed plugins
        // are left out unless bIncludeInstalled is set. For example, an installed engine plugin
        // with EnabledByDefault is skipped when bIncludeInstalled is false.
        const bool bDefault = Summary.Descriptor.bEnabledByDefault || Summary.Origin == EPluginOrigin::Project;
        if (!bDefault || (!bIncludeInstalled && Summary.Descriptor.bInstalled)) continue;
        // AddUnique compares with FString's equality, which ignores case.
        OutNames.AddUnique(Summary.Name);
    }
}

// Same as the overload above, using the process-wide manager.
void CollectDefaultEnabledPluginNames(TArray<FString>& OutNames, bool bIncludeInstalled) {
    CollectDefaultEnabledPluginNames(GetPluginManager(), OutNames, bIncludeInstalled);
}
