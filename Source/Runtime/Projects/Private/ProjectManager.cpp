/*
 * Holds the currently loaded project descriptor and answers questions about it: it loads the
 * project's modules per phase, works out the enabled plugin names, and edits target platforms and
 * plugin references. Edits to the current project change CurrentProject and save it to
 * FPaths::GetProjectFilePath(), which is not the path given to LoadProjectFile. Other project
 * files are edited by loading a fresh descriptor, changing it and saving it. Plugin questions go
 * to the injected plugin manager, or to the process-wide one when none was given. The process-wide
 * instance is created on first use and never destroyed.
 */
#include "ProjectManager.h"

#include "Interfaces/IPluginManager.h"
#include "Internationalization/Text.h"
#include "Misc/MessageDialog.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"

namespace ProjectManagerDetail {

// Results not listed in the switch keep the generic key and text. Each case replaces both, so the
// key and the text always stay paired.
FText MakeGameModuleFailureText(FName ModuleName, EModuleLoadResult Reason) {
    const TCHAR* Key = u"PrimaryGameModuleGenericLoadFailure";
    const TCHAR* Source = u"The game module '{0}' failed to load for an unspecified reason.  Please report this error.";
    switch (Reason) {
        case EModuleLoadResult::NotFound:
            Key = u"PrimaryGameModuleNotFound";
            Source = u"The game module '{0}' could not be found. Please ensure that this module exists and that it is compiled.";
            break;
        case EModuleLoadResult::Incompatible:
            Key = u"PrimaryGameModuleIncompatible";
            Source = u"The game module '{0}' does not appear to be up to date. This may happen after updating the engine. "
                     u"Please recompile this module and try again.";
            break;
        case EModuleLoadResult::CouldNotBeLoaded:
            Key = u"PrimaryGameModuleCouldntBeLoaded";
            Source = u"The game module '{0}' could not be loaded. There may be an operating system error or the module may "
                     u"not be properly set up.";
            break;
        case EModuleLoadResult::FailedToInitialize:
            Key = u"PrimaryGameModuleFailedToInitialize";
            Source = u"The game module '{0}' could not be successfully initialized after it was loaded.";
            break;
        default: break;
    }
    return FText::Format(FText::CreateLocalizedLiteral(Source, u"ProjectManager", Key), FText::FromName(ModuleName));
}

// Linear, case-insensitive membership test over the names.
bool ContainsIgnoringCase(const TArray<FString>& Names, const FString& Name) {
    for (const FString& Entry : Names) {
        if (Entry.Equals(Name, ESearchCase::IgnoreCase)) return true;
    }
    return false;
}

} // namespace ProjectManagerDetail

// A null plugin manager is allowed; GetPlugins then resolves the process-wide one on every call.
FProjectManager::FProjectManager(IPluginManager* InPluginManager) : PluginManager(InPluginManager) {}

FProjectManager::~FProjectManager() = default;

IPluginManager& FProjectManager::GetPlugins() const { return PluginManager ? *PluginManager : GetPluginManager(); }

// CurrentProject is replaced only after a successful load. A failure shows a dialog and keeps
// whatever project was already loaded.
bool FProjectManager::LoadProjectFile(const FString& ProjectFile) {
    TSharedPtr<FProjectDescriptor> Descriptor(new FProjectDescriptor());
    FText FailReason;
    if (!Descriptor->Load(ProjectFile, FailReason)) {
        ShowMessageDialog(EMessageDialogType::Ok, FailReason);
        return false;
    }
    CurrentProject = Descriptor;
    return true;
}

bool FProjectManager::LoadModulesForProject(EModuleLoadingPhase Phase) {
    // With no project loaded there is nothing to load, which counts as success.
    if (!CurrentProject.IsValid()) return true;
    TMap<FName, EModuleLoadResult> Failures;
    LoadModulesForPhase(Phase, CurrentProject->Modules, Failures);
    if (Failures.Num() == 0) return true;
    // Only the first failure (in load order) is shown: the later ones usually follow from it.
    auto First = Failures.CreateConstIterator();
    // The dialog is shown before returning false.
    ShowMessageDialog(EMessageDialogType::Ok, ProjectManagerDetail::MakeGameModuleFailureText(First.Key(), First.Value()));
    return false;
}

bool FProjectManager::CheckProjectModulesUpToDate(TArray<FString>& OutFileNames) {
    // With no project loaded, the modules count as up to date.
    if (!CurrentProject.IsValid()) return true;
    return CheckModulesUpToDate(CurrentProject->Modules, true, OutFileNames);
}

// Built on first call and cached, which is why this method is not const.
const FString& FProjectManager::GetAutoLoadProjectFileName() {
    if (AutoLoadProjectFileName.IsEmpty()) {
        AutoLoadProjectFileName = FPaths::Combine(*FPaths::EngineSavedDir(), u"AutoLoadProject.txt");
    }
    return AutoLoadProjectFileName;
}

bool FProjectManager::SignSampleProject(const FString& FilePath, const FString& Category, FText& OutFailReason) {
    // The leading :: selects the free function in ProjectDescriptor.cpp rather than calling this
    // member again.
    return ::SignSampleProject(FilePath, Category, OutFailReason);
}

// The load error text is discarded; callers only see false.
bool FProjectManager::QueryProjectSummary(const FString& FilePath, FProjectSummary& OutSummary) const {
    FProjectDescriptor Descriptor;
    FText FailReason;
    if (!Descriptor.Load(FilePath, FailReason)) return false;
    Descriptor.MakeSummary(FilePath, OutSummary);
    return true;
}

bool FProjectManager::QueryCurrentProjectSummary(FProjectSummary& OutSummary) const {
    if (!CurrentProject.IsValid()) return false;
    // The summary's name and signed flag come from the current project file path.
    CurrentProject->MakeSummary(FPaths::GetProjectFilePath(), OutSummary);
    return true;
}

void FProjectManager::SaveCurrentProjectTargetPlatforms() {
    FText FailReason;
    // Callers check CurrentProject before calling. The listeners are notified after the save
    // attempt.
    CurrentProject->Save(FPaths::GetProjectFilePath(), FailReason);
    OnTargetPlatformsChanged.Broadcast();
}

void FProjectManager::UpdateCurrentProjectTargetPlatform(const FName& PlatformName, bool bIsSupported) {
    if (!CurrentProject.IsValid()) return;
    CurrentProject->UpdateSupportedTargetPlatforms(PlatformName, bIsSupported);
    SaveCurrentProjectTargetPlatforms();
}

void FProjectManager::ClearCurrentProjectTargetPlatforms() {
    if (!CurrentProject.IsValid()) return;
    CurrentProject->TargetPlatforms.Empty();
    SaveCurrentProjectTargetPlatforms();
}

template <typename EditType>
void FProjectManager::EditProjectFileTargetPlatforms(const FString& FilePath, EditType&& Edit) {
    FProjectDescriptor Descriptor;
    FText FailReason;
    if (!Descriptor.Load(FilePath, FailReason)) return;
    Edit(Descriptor);
    Descriptor.Save(FilePath, FailReason);
    const FString FullPath = FPaths::ConvertRelativePathToFull(FilePath);
    const FString CurrentFullPath = FPaths::ConvertRelativePathToFull(FPaths::GetProjectFilePath());
    // Both paths are made absolute and compared ignoring case, so a relative and an absolute
    // spelling of the current project both trigger the broadcast.
    if (FullPath.Equals(CurrentFullPath, ESearchCase::IgnoreCase)) OnTargetPlatformsChanged.Broadcast();
}

void FProjectManager::UpdateProjectTargetPlatform(const FString& FilePath, const FName& PlatformName, bool bIsSupported) {
    // Capturing by reference is fine because Edit runs before EditProjectFileTargetPlatforms
    // returns.
    EditProjectFileTargetPlatforms(FilePath, [&](FProjectDescriptor& Descriptor) {
        Descriptor.UpdateSupportedTargetPlatforms(PlatformName, bIsSupported);
    });
}

void FProjectManager::ClearProjectTargetPlatforms(const FString& FilePath) {
    EditProjectFileTargetPlatforms(FilePath, [](FProjectDescriptor& Descriptor) { Descriptor.TargetPlatforms.Empty(); });
}

void FProjectManager::GetEnabledPluginNames(TArray<FString>& OutPluginNames) const {
    // Starts from the defaults, installed plugins included, then lets the project's references
    // override them.
    CollectDefaultEnabledPluginNames(GetPlugins(), OutPluginNames, true);
    if (!CurrentProject.IsValid()) return;
    // In order, so a later reference to the same plugin wins over an earlier one.
    for (const FPluginReference& Reference : CurrentProject->Plugins) {
        if (Reference.IsEnabledForCurrentPlatform()) {
            // Example: defaults ["A"] with references [B enabled, A disabled] give ["B"].
            // References [A disabled, A enabled] end with "A" appended at the end of the list.
            if (!ProjectManagerDetail::ContainsIgnoringCase(OutPluginNames, Reference.Name)) OutPluginNames.Add(Reference.Name);
        } else {
            OutPluginNames.RemoveAll(
                [&Reference](const FString& Name) { return Name.Equals(Reference.Name, ESearchCase::IgnoreCase); });
        }
    }
}

// Plugins from the engine that are enabled by default and not installed are ignored. Any other
// plugin that is enabled, such as an enabled project plugin, makes the result true.
bool FProjectManager::HasNonDefaultEnabledPlugins() {
    TArray<FString> EnabledNames;
    GetEnabledPluginNames(EnabledNames);
    for (const FPluginSummary& Summary : GetPlugins().QueryPluginSummaries()) {
        const bool bEngineDefault = Summary.Origin == EPluginOrigin::Engine && Summary.Descriptor.bEnabledByDefault &&
                                    !Summary.Descriptor.bInstalled;
        if (!bEngineDefault && ProjectManagerDetail::ContainsIgnoringCase(EnabledNames, Summary.Name)) return true;
    }
    return false;
}

bool FProjectManager::SetPluginEnabled(const FString& PluginName, bool bEnabled, FText& OutFailReason,
                                       const FString& MarketplaceURL) {
    if (!CurrentProject.IsValid()) {
        OutFailReason = FText::CreateLocalizedLiteral(u"No project is currently loaded", u"ProjectManager", u"NoProjectLoaded");
        return false;
    }
    TArray<FPluginReference>& References = CurrentProject->Plugins;
    // Finds the first reference whose name matches, ignoring case. MarketplaceURL is used only
    // when a new reference is created here.
    int32 Index = References.IndexOfByPredicate(
        [&PluginName](const FPluginReference& Reference) { return Reference.Name.Equals(PluginName, ESearchCase::IgnoreCase); });
    if (Index == INDEX_NONE) {
        FPluginReference NewReference;
        NewReference.Name = PluginName;
        NewReference.MarketplaceURL = MarketplaceURL;
        Index = References.Add(NewReference);
    }
    References[Index].bEnabled = bEnabled;

    // A reference without platform lists that says what the plugin's default already says is
    // dropped, so the project file only records real choices. Installed plugins are always
    // recorded: they are not part of every installation.
    const FPluginReference& Reference = References[Index];
    if (Reference.WhitelistPlatforms.Num() == 0 && Reference.BlacklistPlatforms.Num() == 0) {
        const TSharedPtr<FDiscoveredPlugin> Plugin = GetPlugins().FindPlugin(PluginName);
        if (!Plugin.IsValid() || !Plugin->GetDescriptor().bInstalled) {
            TArray<FString> DefaultNames;
            // Passing false leaves installed plugins out of the defaults; this branch handles only
            // plugins that are unknown or not installed anyway.
            CollectDefaultEnabledPluginNames(GetPlugins(), DefaultNames, false);
            // Example: a default-enabled plugin that is not installed, set to enabled, matches its
            // default and its reference is removed. Set to disabled, it differs from the default,
            // so the reference is kept.
            if (bEnabled == ProjectManagerDetail::ContainsIgnoringCase(DefaultNames, PluginName)) References.RemoveAt(Index);
        }
    }
    // The file is saved even when the reference list ended up unchanged.
    return CurrentProject->Save(FPaths::GetProjectFilePath(), OutFailReason);
}

// ---- Process-wide access ----

IProjectManager& GetProjectManager() {
    // Never destroyed: the plugin manager may ask it for the project while the process ends.
    static FProjectManager* const Manager = new FProjectManager();
    return *Manager;
}

// Returns the same never-destroyed instance as GetProjectManager.
IProjectManager& IProjectManager::Get() { return GetProjectManager(); }

const FString& IProjectManager::GetProjectFileExtension() {
    // The extension is stored without a leading dot.
    static const FString Extension(u"uproject");
    return Extension;
}
