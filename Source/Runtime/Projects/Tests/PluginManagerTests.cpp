// The plugin manager over real plugin folders: discovery, which plugins are enabled, content
// mounting, missing plugins, module loading per phase and its failure messages, refreshing.
#include "ManagerTestHelpers.h"
#include "HAL/FileManager.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace PluginManagerTestsDetail {

// Sorting makes the comparison independent of discovery order. The sort is by UTF-16 code unit, so
// upper case comes first: "ALPHA" before "Alpha".
std::vector<std::u16string> SortedNames(const TArray<TSharedRef<FDiscoveredPlugin>>& Plugins) {
    std::vector<std::u16string> Names;
    for (const TSharedRef<FDiscoveredPlugin>& Plugin : Plugins) Names.push_back(TextOf(Plugin->GetName()));
    std::sort(Names.begin(), Names.end());
    return Names;
}

// Modules registered for these tests only.
void RegisterPluginManagerTestModules() {
    // The module manager is process-wide and several tests call this function, so the static flag
    // registers the modules only once per run.
    static bool bRegistered = false;
    if (bRegistered) return;
    bRegistered = true;
    for (const TCHAR* Name : {u"PmtEarlyModule", u"PmtDefaultModule", u"PmtLaterPluginModule"}) {
        FModuleManager::Get().RegisterStaticallyLinkedModule(
            FName(Name), FInitializeStaticallyLinkedModule::CreateLambda([]() -> IModuleInterface* { return new FDefaultModuleImpl(); }));
    }
    // This factory returns no module object, so loading PmtBrokenModule fails after the module is
    // found. The last test relies on that.
    FModuleManager::Get().RegisterStaticallyLinkedModule(
        FName(u"PmtBrokenModule"), FInitializeStaticallyLinkedModule::CreateLambda([]() -> IModuleInterface* { return nullptr; }));
}

} // namespace PluginManagerTestsDetail

using namespace PluginManagerTestsDetail;

TEST(PluginManagerTest, DiscoversOnePluginPerFolderInBothPlaces) {
    FManagerTestFolder Test;
    Test.WritePlugin("Engine/Plugins/Tools/Alpha", "Alpha", PluginJsonForTest(false));
    // Below a plugin: never searched.
    Test.WritePlugin("Engine/Plugins/Tools/Alpha/Inner", "Hidden", PluginJsonForTest(false));
    // The search goes down any number of folders until it finds a plugin. "Beta" sits three levels
    // deep and is still found.
    Test.WritePlugin("Engine/Plugins/Deep/Er/Still", "Beta", PluginJsonForTest(true));
    // A descriptor that fails to read, here FileVersion 9, is left out of discovery without
    // raising any error.
    Test.WritePlugin("Engine/Plugins/Broken", "Broken", "{\"FileVersion\": 9}");
    Test.WriteFileAt("Engine/Plugins/Other/readme.txt", "not a plugin");
    // "ALPHA" differs from the engine's "Alpha" only in case. Both are discovered and listed.
    Test.WritePlugin("Project/Plugins/alpha", "ALPHA", PluginJsonForTest(false));
    Test.WritePlugin("Project/Plugins/Gamma", "Gamma", PluginJsonForTest(false));
    Test.MakeManagers();

    const TArray<TSharedRef<FDiscoveredPlugin>> Plugins = Test.Plugins().GetDiscoveredPlugins();
    EXPECT_EQ(SortedNames(Plugins), (std::vector<std::u16string>{u"ALPHA", u"Alpha", u"Beta", u"Gamma"}));
    // Engine plugins come first; the engine's wins a name both have.
    ASSERT_EQ(Plugins.Num(), 4);
    EXPECT_EQ(Plugins[0]->GetOrigin(), EPluginOrigin::Engine);
    EXPECT_EQ(Plugins[1]->GetOrigin(), EPluginOrigin::Engine);
    EXPECT_EQ(Plugins[3]->GetOrigin(), EPluginOrigin::Project);
    // FindPlugin matches names without regard to case. Given "alpha", it returns the engine
    // plugin, not the project one.
    const TSharedPtr<FDiscoveredPlugin> Alpha = Test.Plugins().FindPlugin(FString(u"alpha"));
    ASSERT_TRUE(Alpha.IsValid());
    EXPECT_EQ(Alpha->GetOrigin(), EPluginOrigin::Engine);
    EXPECT_EQ(TextOf(Alpha->GetPluginDir()), TextOf(Test.Folder("Engine/Plugins/Tools/Alpha")));
    EXPECT_EQ(TextOf(Alpha->GetContentDir()), TextOf(Test.Folder("Engine/Plugins/Tools/Alpha/Content")));
    // The mount root is the plugin name between slashes, and the content directory is Content
    // under the plugin folder.
    EXPECT_EQ(TextOf(Alpha->GetMountRoot()), u"/Alpha/");
    EXPECT_FALSE(Alpha->IsEnabled());
    EXPECT_FALSE(Test.Plugins().FindPlugin(FString(u"Hidden")).IsValid());
    EXPECT_FALSE(Test.Plugins().FindPlugin(FString(u"Broken")).IsValid());

    // There is one summary per discovered plugin, in discovery order, so index 3 lines up with
    // Plugins[3].
    const TArray<FPluginSummary> Summaries = Test.Plugins().QueryPluginSummaries();
    ASSERT_EQ(Summaries.Num(), 4);
    EXPECT_EQ(TextOf(Summaries[3].PluginDir), TextOf(Plugins[3]->GetPluginDir()));
}

// No project file is loaded here. What gets enabled is each engine plugin marked enabled by
// default, plus the project's own plugin even though its descriptor is not enabled by default.
TEST(PluginManagerTest, WithoutAProjectTheDefaultAndProjectPluginsAreEnabled) {
    FManagerTestFolder Test;
    Test.WritePlugin("Engine/Plugins/OnByDefault", "OnByDefault", PluginJsonForTest(true));
    Test.WritePlugin("Engine/Plugins/OffByDefault", "OffByDefault", PluginJsonForTest(false));
    Test.WritePlugin("Engine/Plugins/InstalledOff", "InstalledOff", PluginJsonForTest(false, false, true));
    Test.WritePlugin("Engine/Plugins/InstalledOn", "InstalledOn", PluginJsonForTest(true, false, true));
    Test.WritePlugin("Project/Plugins/Own", "Own", PluginJsonForTest(false));
    Test.MakeManagers();

    // FDialogCollector records the message dialogs that would be shown, so an empty list means the
    // configuration raised none.
    FDialogCollector Dialogs;
    EXPECT_TRUE(Test.Plugins().ConfigureEnabledPlugins());
    EXPECT_EQ(SortedNames(Test.Plugins().GetEnabledPlugins()),
              (std::vector<std::u16string>{u"InstalledOn", u"OnByDefault", u"Own"}));
    EXPECT_TRUE(Dialogs.Messages.empty());

    TArray<FString> WithInstalled;
    // The third argument changes the count: three names when it is true, two when it is false.
    CollectDefaultEnabledPluginNames(Test.Plugins(), WithInstalled, true);
    EXPECT_EQ(WithInstalled.Num(), 3);
    TArray<FString> WithoutInstalled;
    CollectDefaultEnabledPluginNames(Test.Plugins(), WithoutInstalled, false);
    ASSERT_EQ(WithoutInstalled.Num(), 2);
}

// Only "Content" is enabled and can contain content, so it is the only plugin mounted. Its paks
// are searched under Paks/WindowsNoEditor, including subfolders, and the .pak extension matches in
// any case. "notes.txt", the other platform's folder, the plugin without content and the disabled
// plugin contribute nothing.
TEST(PluginManagerTest, MountsContentAndPaksOfEnabledContentPlugins) {
    FManagerTestFolder Test;
    Test.WritePlugin("Engine/Plugins/Content", "Content", PluginJsonForTest(true, true));
    Test.WriteFileAt("Engine/Plugins/Content/Content/Paks/WindowsNoEditor/a.pak", "");
    Test.WriteFileAt("Engine/Plugins/Content/Content/Paks/WindowsNoEditor/Sub/B.PAK", "");
    Test.WriteFileAt("Engine/Plugins/Content/Content/Paks/WindowsNoEditor/notes.txt", "");
    Test.WriteFileAt("Engine/Plugins/Content/Content/Paks/OtherPlatform/c.pak", "");
    Test.WritePlugin("Engine/Plugins/NoContent", "NoContent", PluginJsonForTest(true, false));
    Test.WriteFileAt("Engine/Plugins/NoContent/Content/Paks/WindowsNoEditor/d.pak", "");
    Test.WritePlugin("Engine/Plugins/Disabled", "Disabled", PluginJsonForTest(false, true));
    Test.WriteFileAt("Engine/Plugins/Disabled/Content/Paks/WindowsNoEditor/e.pak", "");
    Test.MakeManagers();

    std::vector<std::u16string> MountPoints;
    Test.Plugins().SetRegisterMountPointDelegate(FRegisterMountPointDelegate::CreateLambda(
        [&MountPoints](const FString& Root, const FString& Dir) { MountPoints.push_back(TextOf(Root) + u"=" + TextOf(Dir)); }));
    std::vector<std::u16string> Paks;
    // The request returns false, meaning the mount did not happen, yet configuration still
    // succeeds. Order is tagged with "?" when it is non-zero, so the expected list also checks
    // that every pak is requested with order 0.
    GPakMountRequest.BindLambda([&Paks](const FString& File, uint32 Order) {
        Paks.push_back(TextOf(File) + (Order == 0 ? u"" : u"?"));
        return false;
    });
    const bool bConfigured = Test.Plugins().ConfigureEnabledPlugins();
    // GPakMountRequest is global, so it is unbound at once and later tests see no binding from
    // this one.
    GPakMountRequest.Unbind();

    EXPECT_TRUE(bConfigured);
    EXPECT_EQ(MountPoints, (std::vector<std::u16string>{u"/Content/=" + TextOf(Test.Folder("Engine/Plugins/Content/Content"))}));
    // The order in which files are found is not fixed, so the list is sorted before it is
    // compared.
    std::sort(Paks.begin(), Paks.end());
    EXPECT_EQ(Paks, (std::vector<std::u16string>{TextOf(Test.Folder("Engine/Plugins/Content/Content/Paks/WindowsNoEditor/Sub/B.PAK")),
                                                 TextOf(Test.Folder("Engine/Plugins/Content/Content/Paks/WindowsNoEditor/a.pak"))}));
}

TEST(PluginManagerTest, ContentPathsAndPluginConfigurationJoinTheConfiguration) {
    FManagerTestFolder Test;
    Test.WritePlugin("Engine/Plugins/WithConfig", "WithConfig", PluginJsonForTest(true, true));
    Test.WriteFileAt("Engine/Plugins/WithConfig/Config/DefaultWithConfig.ini", "[Settings]\nLevel=3\n");
    Test.WritePlugin("Engine/Plugins/EmptyConfig", "EmptyConfig", PluginJsonForTest(true, false));
    Test.WriteFileAt("Engine/Plugins/EmptyConfig/Config/DefaultEmptyConfig.ini", "");
    Test.WritePlugin("Engine/Plugins/NoConfig", "NoConfig", PluginJsonForTest(true, true));
    Test.MakeManagers();

    // The generated configuration folder depends on the command line, set by every real start-up.
    if (!FCommandLine::IsInitialized()) FCommandLine::Set(u"");
    // GConfig and GEngineIniFile are process-wide, so the test swaps in an in-memory cache and
    // restores the originals afterwards. Every value the test needs is copied out before the
    // restore.
    FConfigCacheIni* const PreviousConfig = GConfig;
    const FString PreviousEngineIni = GEngineIniFile;
    FConfigCacheIni Config(EConfigCacheKind::InMemory);
    GConfig = &Config;
    GEngineIniFile = Test.Folder("Engine.ini");
    // SetString leaves Paths with one unrelated entry. The next line adds NoConfig's content path
    // as a second value under the same key.
    Config.Find(GEngineIniFile, true)->SetString(u"Core.System", u"Paths", *Test.Folder("NoConfig-Content-Already"));
    // The same pair is never added twice.
    Config.FindSection(u"Core.System", false, false, GEngineIniFile)->Add(FName(u"Paths"), Test.Folder("Engine/Plugins/NoConfig/Content"));

    const bool bConfigured = Test.Plugins().ConfigureEnabledPlugins();
    TArray<FString> Paths;
    Config.GetArray(u"Core.System", u"Paths", Paths, GEngineIniFile);
    // A plugin's Config/Default<Name>.ini is expected to end up cached as <Name>.ini under the
    // WindowsNoEditor subfolder of the generated config directory.
    const FString Generated = FString::Printf(u"%sWindowsNoEditor/WithConfig.ini", *FPaths::GeneratedConfigDir());
    FConfigFile* const PluginConfig = Config.FindInCache(Generated);
    FString Level;
    const bool bHasLevel = PluginConfig && PluginConfig->GetString(u"Settings", u"Level", Level);
    // EmptyConfig has an empty ini file and NoConfig has none. Neither is expected to leave a
    // cached generated config.
    const bool bEmptyCached =
        Config.FindInCache(FString::Printf(u"%sWindowsNoEditor/EmptyConfig.ini", *FPaths::GeneratedConfigDir())) != nullptr;
    const bool bNoneCached =
        Config.FindInCache(FString::Printf(u"%sWindowsNoEditor/NoConfig.ini", *FPaths::GeneratedConfigDir())) != nullptr;
    GConfig = PreviousConfig;
    GEngineIniFile = PreviousEngineIni;
    IFileManager& FileManager = GetFileManager();
    // The generated config file lies outside the temporary test folder, so it is deleted here
    // explicitly.
    FileManager.Delete(*Generated, false, true);

    EXPECT_TRUE(bConfigured);
    // There are three entries: the preset one, NoConfig's path that was already there and is not
    // repeated, and WithConfig's newly appended path. EmptyConfig cannot contain content, so it
    // adds no path.
    ASSERT_EQ(Paths.Num(), 3);
    EXPECT_EQ(TextOf(Paths[1]), TextOf(Test.Folder("Engine/Plugins/NoConfig/Content")));
    EXPECT_EQ(TextOf(Paths[2]), TextOf(Test.Folder("Engine/Plugins/WithConfig/Content")));
    EXPECT_TRUE(bHasLevel);
    EXPECT_EQ(TextOf(Level), u"3");
    EXPECT_FALSE(bEmptyCached);
    EXPECT_FALSE(bNoneCached);
}

// "GhostOff" is missing but not enabled, so it raises no dialog. "Present" exists and needs
// nothing.
TEST(PluginManagerTest, AMissingEnabledPluginFailsTheConfigurationUnattended) {
    FManagerTestFolder Test;
    Test.WritePlugin("Engine/Plugins/Present", "Present", PluginJsonForTest(false));
    Test.WriteProject("{\"FileVersion\": 3, \"Plugins\": ["
                      "{\"Name\": \"Present\", \"Enabled\": true},"
                      "{\"Name\": \"GhostOff\", \"Enabled\": false},"
                      "{\"Name\": \"Ghost\", \"Enabled\": true, \"Description\": \"Walls that move.\"}]}");
    Test.MakeManagers();
    FDialogCollector Dialogs;
    ASSERT_TRUE(Test.Projects().LoadProjectFile(Test.ProjectFile()));

    // Configuration has not run yet, so loading the first phase triggers it. The missing "Ghost"
    // then makes that load fail.
    EXPECT_FALSE(Test.Plugins().LoadModulesForEnabledPlugins(EModuleLoadingPhase::PostConfigInit));
    // The first dialog appends the reference's Description after a blank line. The second offers
    // to disable the plugin.
    EXPECT_EQ(Dialogs.Messages, (std::vector<std::u16string>{
                                    u"This project requires the Ghost plugin. \n\nWalls that move.",
                                    u"Would you like to disable Ghost? You will no longer be able to open any assets created using it."}));
    // Failed for the rest of the run, without asking again.
    EXPECT_FALSE(Test.Plugins().ConfigureEnabledPlugins());
    EXPECT_EQ(Dialogs.Messages.size(), 2u);
    // After the failure, even "Present" is not enabled.
    EXPECT_EQ(Test.Plugins().GetEnabledPlugins().Num(), 0);
}

// The reference has a MarketplaceURL, so the first dialog offers a download instead of showing a
// description. The offer to disable follows as before.
TEST(PluginManagerTest, AMissingPluginFromTheMarketplaceAsksFirst) {
    FManagerTestFolder Test;
    Test.WriteProject("{\"FileVersion\": 3, \"Plugins\": [{\"Name\": \"Shop\", \"Enabled\": true, \"MarketplaceURL\": \"http://example.invalid/shop\"}]}");
    Test.MakeManagers();
    FDialogCollector Dialogs;
    ASSERT_TRUE(Test.Projects().LoadProjectFile(Test.ProjectFile()));
    EXPECT_FALSE(Test.Plugins().ConfigureEnabledPlugins());
    EXPECT_EQ(Dialogs.Messages,
              (std::vector<std::u16string>{
                  u"This project requires the Shop plugin.\n\nWould you like to download it from the the Marketplace?",
                  u"Would you like to disable Shop? You will no longer be able to open any assets created using it."}));
}

TEST(PluginManagerTest, LoadsModulesPhaseByPhaseAndStopsAtTheFirstFailingPlugin) {
    RegisterPluginManagerTestModules();
    FManagerTestFolder Test;
    Test.WritePlugin("Engine/Plugins/First", "First",
                     PluginJsonForTest(true, false, false,
                                       "[{\"Name\": \"PmtEarlyModule\", \"Type\": \"Runtime\", \"LoadingPhase\": \"PostConfigInit\"},"
                                       " {\"Name\": \"PmtEditorOnly\", \"Type\": \"Editor\"},"
                                       " {\"Name\": \"PmtDefaultModule\", \"Type\": \"Runtime\"},"
                                       " {\"Name\": \"PmtMissingModule\", \"Type\": \"Runtime\"},"
                                       " {\"Name\": \"PmtBrokenModule\", \"Type\": \"Runtime\"}]"));
    Test.WritePlugin("Project/Plugins/Second", "Second",
                     PluginJsonForTest(false, false, false, "[{\"Name\": \"PmtLaterPluginModule\", \"Type\": \"Runtime\"}]"));
    Test.MakeManagers();
    FDialogCollector Dialogs;
    FModuleManager& Modules = FModuleManager::Get();

    // Only the module whose LoadingPhase is PostConfigInit loads in this phase. Modules without a
    // LoadingPhase wait for Default.
    EXPECT_TRUE(Test.Plugins().LoadModulesForEnabledPlugins(EModuleLoadingPhase::PostConfigInit));
    EXPECT_TRUE(Modules.IsModuleLoaded(FName(u"PmtEarlyModule")));
    EXPECT_FALSE(Modules.IsModuleLoaded(FName(u"PmtDefaultModule")));
    EXPECT_TRUE(Dialogs.Messages.empty());

    // In the Default phase, the Editor module is skipped and PmtDefaultModule loads. Loading stops
    // at the unregistered PmtMissingModule: PmtBrokenModule is never attempted, so it produces no
    // second message. The project plugin "Second" comes after the failing plugin and is not loaded
    // either.
    EXPECT_FALSE(Test.Plugins().LoadModulesForEnabledPlugins(EModuleLoadingPhase::Default));
    EXPECT_TRUE(Modules.IsModuleLoaded(FName(u"PmtDefaultModule")));
    EXPECT_FALSE(Modules.IsModuleLoaded(FName(u"PmtEditorOnly")));
    EXPECT_FALSE(Modules.IsModuleLoaded(FName(u"PmtLaterPluginModule")));
    EXPECT_EQ(Dialogs.Messages,
              (std::vector<std::u16string>{u"Plugin 'First' failed to load because module 'PmtMissingModule' could not be found.  "
                                           u"Please ensure the plugin is properly installed, otherwise consider disabling the "
                                           u"plugin for this project."}));

    // The first failure is the one reported: here the module that fails to start.
    Dialogs.Messages.clear();
    // With the descriptor rewritten to hold only the broken module, and the managers rebuilt so
    // they discover it again, that module's failure to start is the one reported.
    Test.WritePlugin("Engine/Plugins/First", "First",
                     PluginJsonForTest(true, false, false, "[{\"Name\": \"PmtBrokenModule\", \"Type\": \"Runtime\"}]"));
    Test.MakeManagers();
    EXPECT_FALSE(Test.Plugins().LoadModulesForEnabledPlugins(EModuleLoadingPhase::Default));
    EXPECT_EQ(Dialogs.Messages, (std::vector<std::u16string>{u"Plugin 'First' failed to load because module 'PmtBrokenModule' "
                                                             u"could be initialized successfully after it was loaded."}));
}

// The check reports module files for enabled plugins only. "On" is enabled by default, and "Game"
// is a project plugin, enabled when there is no project. "Off" is skipped. The false/true argument
// separates the engine module filename from the project one.
TEST(PluginManagerTest, UpToDateCheckCoversEnabledPluginsOnly) {
    FManagerTestFolder Test;
    Test.WritePlugin("Engine/Plugins/On", "On", PluginJsonForTest(true, false, false, "[{\"Name\": \"PmtStaleEngine\", \"Type\": \"Runtime\"}]"));
    Test.WritePlugin("Engine/Plugins/Off", "Off", PluginJsonForTest(false, false, false, "[{\"Name\": \"PmtStaleOff\", \"Type\": \"Runtime\"}]"));
    Test.WritePlugin("Project/Plugins/Game", "Game", PluginJsonForTest(false, false, false, "[{\"Name\": \"PmtStaleGame\", \"Type\": \"Runtime\"}]"));
    Test.MakeManagers();
    TArray<FString> Files;
    EXPECT_FALSE(Test.Plugins().CheckPluginModulesUpToDate(Files));
    ASSERT_EQ(Files.Num(), 2);
    EXPECT_EQ(TextOf(Files[0]), TextOf(FModuleManager::GetCleanModuleFilename(FName(u"PmtStaleEngine"), false)));
    EXPECT_EQ(TextOf(Files[1]), TextOf(FModuleManager::GetCleanModuleFilename(FName(u"PmtStaleGame"), true)));
}

// ConfigureEnabledPlugins runs before the refresh, so "Kept" is enabled when the descriptors are
// rewritten.
TEST(PluginManagerTest, RefreshKeepsEnabledPluginsAndRediscoversTheRest) {
    FManagerTestFolder Test;
    Test.WritePlugin("Engine/Plugins/Kept", "Kept", PluginJsonForTest(true));
    Test.WritePlugin("Engine/Plugins/Idle", "Idle", PluginJsonForTest(false));
    Test.MakeManagers();
    FDialogCollector Dialogs;
    ASSERT_TRUE(Test.Plugins().ConfigureEnabledPlugins());
    const TSharedPtr<FDiscoveredPlugin> Kept = Test.Plugins().FindPlugin(FString(u"Kept"));
    const TSharedPtr<FDiscoveredPlugin> Idle = Test.Plugins().FindPlugin(FString(u"Idle"));

    Test.WritePlugin("Engine/Plugins/Kept", "Kept", "{\"FileVersion\": 3, \"FriendlyName\": \"Changed\"}");
    Test.WritePlugin("Engine/Plugins/Idle", "Idle", "{\"FileVersion\": 3, \"FriendlyName\": \"Changed\"}");
    Test.WritePlugin("Engine/Plugins/New", "New", PluginJsonForTest(true));
    Test.Plugins().RefreshPluginList();

    // The refresh finds the newly written "New" and keeps both older names.
    EXPECT_EQ(SortedNames(Test.Plugins().GetDiscoveredPlugins()), (std::vector<std::u16string>{u"Idle", u"Kept", u"New"}));
    // An enabled plugin keeps its object, and with it the descriptor it had before the refresh.
    // That is why "Kept" still shows an empty FriendlyName.
    EXPECT_EQ(Test.Plugins().FindPlugin(FString(u"Kept")), Kept);
    EXPECT_TRUE(Kept->GetDescriptor().FriendlyName.IsEmpty());
    const TSharedPtr<FDiscoveredPlugin> FreshIdle = Test.Plugins().FindPlugin(FString(u"Idle"));
    // A plugin that is not enabled is rediscovered as a new object that reads the changed
    // descriptor.
    EXPECT_NE(FreshIdle, Idle);
    EXPECT_EQ(TextOf(FreshIdle->GetDescriptor().FriendlyName), u"Changed");
    // "New" appears only after configuration has already run, so it is discovered but not enabled.
    EXPECT_FALSE(Test.Plugins().FindPlugin(FString(u"New"))->IsEnabled());
}

TEST(PluginManagerTest, UpdatingADescriptorSavesItFirst) {
    FManagerTestFolder Test;
    Test.WritePlugin("Engine/Plugins/Edit", "Edit", PluginJsonForTest(false));
    Test.MakeManagers();
    const TSharedPtr<FDiscoveredPlugin> Plugin = Test.Plugins().FindPlugin(FString(u"Edit"));
    FPluginDescriptor Changed = Plugin->GetDescriptor();
    Changed.FriendlyName = FString(u"Edited");
    FText Failure;
    // UpdateDescriptor writes the .uplugin file first and takes the new descriptor over only after
    // that write succeeds.
    ASSERT_TRUE(Plugin->UpdateDescriptor(Changed, Failure));
    EXPECT_EQ(TextOf(Plugin->GetDescriptor().FriendlyName), u"Edited");
    EXPECT_NE(Test.Folder.ReadFile("Engine/Plugins/Edit/Edit.uplugin").find("\"FriendlyName\": \"Edited\""), std::string::npos);

    // A descriptor that cannot be saved is not taken over: a folder now stands where the file was.
    ::unlink(Test.Folder.NativePath("Engine/Plugins/Edit/Edit.uplugin").c_str());
    Test.Folder.MakeFolder("Engine/Plugins/Edit/Edit.uplugin");
    Changed.FriendlyName = FString(u"Unsaved");
    EXPECT_FALSE(Plugin->UpdateDescriptor(Changed, Failure));
    // The failed update leaves the previously saved descriptor in place.
    EXPECT_EQ(TextOf(Plugin->GetDescriptor().FriendlyName), u"Edited");
}

// IPluginManager::Get and IProjectManager::Get return the same objects as GetPluginManager and
// GetProjectManager. The project file extension is given without a leading dot.
TEST(PluginManagerTest, TheProcessWideManagersAreSingletons) {
    EXPECT_EQ(&IPluginManager::Get(), &GetPluginManager());
    EXPECT_EQ(&IProjectManager::Get(), &GetProjectManager());
    EXPECT_EQ(TextOf(IProjectManager::GetProjectFileExtension()), u"uproject");
}
