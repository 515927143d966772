// The project manager over a real project file: loading it, its modules per phase, the enabled
// plugin names, plugin references and target platforms edited on disk.
#include "ManagerTestHelpers.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ProjectManagerTestsDetail {

// Registers two statically linked modules. One factory returns a working default game module; the
// other returns null, so that module loads but cannot be initialized. The static flag stops later
// calls from registering the same names again.
void RegisterProjectManagerTestModules() {
    static bool bRegistered = false;
    if (bRegistered) return;
    bRegistered = true;
    FModuleManager::Get().RegisterStaticallyLinkedModule(
        FName(u"PrjGameModule"), FInitializeStaticallyLinkedModule::CreateLambda([]() -> IModuleInterface* { return new FDefaultGameModuleImpl(); }));
    FModuleManager::Get().RegisterStaticallyLinkedModule(
        FName(u"PrjBrokenGameModule"), FInitializeStaticallyLinkedModule::CreateLambda([]() -> IModuleInterface* { return nullptr; }));
}

// True when Part occurs anywhere in Text; used to look inside saved project files.
bool Contains(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

} // namespace ProjectManagerTestsDetail

using namespace ProjectManagerTestsDetail;

TEST(ProjectManagerTest, LoadingAProjectFileAndItsFailures) {
    FManagerTestFolder Test;
    Test.MakeManagers();
    FDialogCollector Dialogs;
    FProjectManager& Projects = Test.Projects();
    // With nothing loaded there is no current project. Loading modules for a phase succeeds
    // because there are none to load.
    EXPECT_EQ(Projects.GetCurrentProject(), nullptr);
    EXPECT_TRUE(Projects.LoadModulesForProject(EModuleLoadingPhase::Default));

    // The project file has not been written yet, so the load fails and its error appears as one
    // dialog, which FDialogCollector captures.
    EXPECT_FALSE(Projects.LoadProjectFile(Test.ProjectFile()));
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0], u"Failed to open descriptor file '" + TextOf(Test.ProjectFile()) + u"'");

    Test.WriteProject("{\"FileVersion\": 3, \"Description\": \"First\"}");
    ASSERT_TRUE(Projects.LoadProjectFile(Test.ProjectFile()));
    Test.WriteProject("{\"FileVersion\": 3, \"Description\": \"Second\"");
    EXPECT_FALSE(Projects.LoadProjectFile(Test.ProjectFile()));
    ASSERT_EQ(Dialogs.Messages.size(), 2u);
    EXPECT_EQ(Dialogs.Messages[1], u"Failed to read file. Improperly formatted. Line: 1 Ch: 42");
    // The project loaded before stays current.
    ASSERT_NE(Projects.GetCurrentProject(), nullptr);
    EXPECT_EQ(TextOf(Projects.GetCurrentProject()->Description), u"First");

    FProjectSummary Summary;
    // The current summary's name comes from the file name, Game, and its description from the
    // project kept in memory.
    ASSERT_TRUE(Projects.QueryCurrentProjectSummary(Summary));
    EXPECT_EQ(TextOf(Summary.Name), u"Game");
    EXPECT_EQ(TextOf(Summary.Description), u"First");
    // A failed summary query shows no dialog: the count stays at two.
    EXPECT_FALSE(Projects.QueryProjectSummary(Test.Folder("Absent.uproject"), Summary));
    EXPECT_EQ(Dialogs.Messages.size(), 2u);
}

TEST(ProjectManagerTest, LoadsTheProjectModulesAndReportsTheFirstFailure) {
    RegisterProjectManagerTestModules();
    FManagerTestFolder Test;
    // Three modules: one registered and set to PreDefault, one never registered, and one
    // registered with a null factory. The last two name no LoadingPhase and are expected to load
    // in the Default phase.
    Test.WriteProject("{\"FileVersion\": 3, \"Modules\": ["
                      "{\"Name\": \"PrjGameModule\", \"Type\": \"Runtime\", \"LoadingPhase\": \"PreDefault\"},"
                      "{\"Name\": \"PrjMissingGameModule\", \"Type\": \"Runtime\"},"
                      "{\"Name\": \"PrjBrokenGameModule\", \"Type\": \"Runtime\"}]}");
    Test.MakeManagers();
    FDialogCollector Dialogs;
    ASSERT_TRUE(Test.Projects().LoadProjectFile(Test.ProjectFile()));

    // Each call loads only the modules of its phase. PreDefault loads PrjGameModule;
    // PostEngineInit has none and succeeds.
    EXPECT_TRUE(Test.Projects().LoadModulesForProject(EModuleLoadingPhase::PreDefault));
    EXPECT_TRUE(FModuleManager::Get().IsModuleLoaded(FName(u"PrjGameModule")));
    EXPECT_TRUE(Test.Projects().LoadModulesForProject(EModuleLoadingPhase::PostEngineInit));
    // Both failing modules are in the Default phase, yet only one dialog appears: the one for the
    // missing module, which is listed first.
    EXPECT_FALSE(Test.Projects().LoadModulesForProject(EModuleLoadingPhase::Default));
    EXPECT_EQ(Dialogs.Messages, (std::vector<std::u16string>{u"The game module 'PrjMissingGameModule' could not be found. "
                                                             u"Please ensure that this module exists and that it is compiled."}));

    // With only the null-factory module listed, the second kind of failure is reported by itself.
    Test.WriteProject("{\"FileVersion\": 3, \"Modules\": [{\"Name\": \"PrjBrokenGameModule\", \"Type\": \"Runtime\"}]}");
    ASSERT_TRUE(Test.Projects().LoadProjectFile(Test.ProjectFile()));
    Dialogs.Messages.clear();
    EXPECT_FALSE(Test.Projects().LoadModulesForProject(EModuleLoadingPhase::Default));
    EXPECT_EQ(Dialogs.Messages, (std::vector<std::u16string>{u"The game module 'PrjBrokenGameModule' could not be successfully "
                                                             u"initialized after it was loaded."}));

    TArray<FString> Stale;
    // Only the module in the reloaded project is checked, so the list holds exactly one entry: the
    // clean file name of PrjBrokenGameModule.
    EXPECT_FALSE(Test.Projects().CheckProjectModulesUpToDate(Stale));
    ASSERT_EQ(Stale.Num(), 1);
    EXPECT_EQ(TextOf(Stale[0]), TextOf(FModuleManager::GetCleanModuleFilename(FName(u"PrjBrokenGameModule"), true)));
}

TEST(ProjectManagerTest, EnabledPluginNamesFollowTheReferencesInOrder) {
    FManagerTestFolder Test;
    // Five plugins live under the engine folder and one under the project. Whether each is enabled
    // comes from its PluginJsonForTest flags and from the project's references.
    Test.WritePlugin("Engine/Plugins/Default", "Default", PluginJsonForTest(true));
    Test.WritePlugin("Engine/Plugins/OtherPlatform", "OtherPlatform", PluginJsonForTest(true));
    Test.WritePlugin("Engine/Plugins/Optional", "Optional", PluginJsonForTest(false));
    Test.WritePlugin("Engine/Plugins/Store", "Store", PluginJsonForTest(false, false, true));
    Test.WritePlugin("Engine/Plugins/Later", "Later", PluginJsonForTest(false));
    Test.WritePlugin("Project/Plugins/Own", "Own", PluginJsonForTest(false));
    // The references: otherplatform in lower case limited to Mac, Optional enabled, and Later
    // listed twice, first disabled and then enabled.
    Test.WriteProject("{\"FileVersion\": 3, \"Plugins\": ["
                      "{\"Name\": \"otherplatform\", \"Enabled\": true, \"WhitelistPlatforms\": [\"Mac\"]},"
                      "{\"Name\": \"Optional\", \"Enabled\": true},"
                      "{\"Name\": \"Later\", \"Enabled\": false},"
                      "{\"Name\": \"Later\", \"Enabled\": true}]}");
    Test.MakeManagers();
    FProjectManager& Projects = Test.Projects();

    TArray<FString> Names;
    Projects.GetEnabledPluginNames(Names);
    std::vector<std::u16string> Seen;
    for (const FString& Name : Names) Seen.push_back(TextOf(Name));
    // The order of GetEnabledPluginNames is not relied on; sorting makes the comparison
    // independent of it.
    std::sort(Seen.begin(), Seen.end());
    // Without a project: the defaults, the project's own and the installed ones.
    EXPECT_EQ(Seen, (std::vector<std::u16string>{u"Default", u"OtherPlatform", u"Own"}));
    EXPECT_TRUE(Projects.HasNonDefaultEnabledPlugins());

    ASSERT_TRUE(Projects.LoadProjectFile(Test.ProjectFile()));
    Names.Empty();
    Projects.GetEnabledPluginNames(Names);
    Seen.clear();
    for (const FString& Name : Names) Seen.push_back(TextOf(Name));
    std::sort(Seen.begin(), Seen.end());
    // Once the project is loaded, OtherPlatform drops out because its reference, matched
    // regardless of case, whitelists only Mac. Optional is turned on by its reference. Later is on
    // because the second of its two references wins.
    EXPECT_EQ(Seen, (std::vector<std::u16string>{u"Default", u"Later", u"Optional", u"Own"}));

    FDialogCollector Dialogs;
    // The plugin manager applies the same choices, so IsEnabled agrees with the names above. Store
    // has no reference and stays off.
    ASSERT_TRUE(Test.Plugins().ConfigureEnabledPlugins());
    EXPECT_TRUE(Test.Plugins().FindPlugin(FString(u"Optional"))->IsEnabled());
    EXPECT_TRUE(Test.Plugins().FindPlugin(FString(u"Later"))->IsEnabled());
    EXPECT_FALSE(Test.Plugins().FindPlugin(FString(u"OtherPlatform"))->IsEnabled());
    EXPECT_FALSE(Test.Plugins().FindPlugin(FString(u"Store"))->IsEnabled());
}

TEST(ProjectManagerTest, NonDefaultPluginsAreThoseBeyondTheEngineDefaults) {
    FManagerTestFolder Test;
    Test.WritePlugin("Engine/Plugins/Default", "Default", PluginJsonForTest(true));
    Test.WritePlugin("Engine/Plugins/Optional", "Optional", PluginJsonForTest(false));
    Test.WriteProject("{\"FileVersion\": 3}");
    Test.MakeManagers();
    ASSERT_TRUE(Test.Projects().LoadProjectFile(Test.ProjectFile()));
    // The project names no plugins, so only the engine default is on and nothing counts as
    // non-default until Optional is enabled through the project.
    EXPECT_FALSE(Test.Projects().HasNonDefaultEnabledPlugins());

    FText Failure;
    ASSERT_TRUE(Test.Projects().SetPluginEnabled(FString(u"Optional"), true, Failure, FString()));
    EXPECT_TRUE(Test.Projects().HasNonDefaultEnabledPlugins());
}

TEST(ProjectManagerTest, SetPluginEnabledRecordsOnlyRealChoices) {
    FManagerTestFolder Test;
    Test.WritePlugin("Engine/Plugins/Default", "Default", PluginJsonForTest(true));
    Test.WritePlugin("Engine/Plugins/Optional", "Optional", PluginJsonForTest(false));
    Test.WritePlugin("Engine/Plugins/Installed", "Installed", PluginJsonForTest(true, false, true));
    Test.WriteProject("{\"FileVersion\": 3, \"Plugins\": [{\"Name\": \"Listed\", \"Enabled\": true, \"WhitelistPlatforms\": [\"Win64\"]}]}");
    Test.MakeManagers();
    FProjectManager& Projects = Test.Projects();
    FText Failure;

    // Without a loaded project there is nowhere to record the choice, so the call fails.
    EXPECT_FALSE(Projects.SetPluginEnabled(FString(u"Default"), true, Failure, FString()));
    EXPECT_EQ(TextOf(Failure), u"No project is currently loaded");

    ASSERT_TRUE(Projects.LoadProjectFile(Test.ProjectFile()));
    // Enabling a default plugin restates the default: nothing is recorded.
    ASSERT_TRUE(Projects.SetPluginEnabled(FString(u"Default"), true, Failure, FString(u"http://unused")));
    EXPECT_FALSE(Contains(Test.ReadProject(), "\"Default\""));
    // Disabling a default is recorded under the name as typed, lower case included. Names match
    // regardless of case, so enabling DEFAULT next removes that record, and no trace of the name
    // remains in the file.
    ASSERT_TRUE(Projects.SetPluginEnabled(FString(u"default"), false, Failure, FString()));
    EXPECT_TRUE(Contains(Test.ReadProject(), "\"Name\": \"default\",\r\n\t\t\t\"Enabled\": false"));
    ASSERT_TRUE(Projects.SetPluginEnabled(FString(u"DEFAULT"), true, Failure, FString()));
    EXPECT_FALSE(Contains(Test.ReadProject(), "efault"));

    // A choice against the default is kept, with the marketplace address given.
    ASSERT_TRUE(Projects.SetPluginEnabled(FString(u"Optional"), true, Failure, FString(u"http://shop/optional")));
    EXPECT_TRUE(Contains(Test.ReadProject(), "\"MarketplaceURL\": \"http://shop/optional\""));
    // Installed plugins are always recorded.
    ASSERT_TRUE(Projects.SetPluginEnabled(FString(u"Installed"), true, Failure, FString()));
    EXPECT_TRUE(Contains(Test.ReadProject(), "\"Name\": \"Installed\""));
    // A reference with a platform list stays whatever it says.
    ASSERT_TRUE(Projects.SetPluginEnabled(FString(u"Listed"), false, Failure, FString()));
    EXPECT_TRUE(Contains(Test.ReadProject(), "\"Name\": \"Listed\",\r\n\t\t\t\"Enabled\": false"));
    // Optional, Installed and Listed remain; every Default record is gone.
    ASSERT_EQ(Projects.GetCurrentProject()->Plugins.Num(), 3);

    // Saving failures come back to the caller: a folder stands where the project file was.
    ::unlink(Test.Folder.NativePath("Project/Game.uproject").c_str());
    Test.Folder.MakeFolder("Project/Game.uproject");
    EXPECT_FALSE(Projects.SetPluginEnabled(FString(u"Optional"), false, Failure, FString()));
    EXPECT_EQ(TextOf(Failure), u"Failed to write output file '" + TextOf(Test.ProjectFile()) + u"'. Perhaps the file is Read-Only?");
}

TEST(ProjectManagerTest, TargetPlatformEditsAndTheirBroadcasts) {
    FManagerTestFolder Test;
    // The project starts at FileVersion 2 with one platform. Other.uproject is a second project
    // file beside the project folder.
    Test.WriteProject("{\"FileVersion\": 2, \"TargetPlatforms\": [\"WindowsNoEditor\"]}");
    Test.Folder.WriteFile("Other.uproject", "{\"FileVersion\": 3}");
    Test.MakeManagers();
    FProjectManager& Projects = Test.Projects();
    int32 Broadcasts = 0;
    // Counts each broadcast of the target platforms event.
    Projects.GetOnTargetPlatformsChanged().AddLambda([&Broadcasts]() { ++Broadcasts; });

    // Without a current project the current-project edits do nothing.
    Projects.UpdateCurrentProjectTargetPlatform(FName(u"LinuxNoEditor"), true);
    Projects.ClearCurrentProjectTargetPlatforms();
    EXPECT_EQ(Broadcasts, 0);
    EXPECT_TRUE(Contains(Test.ReadProject(), "\"FileVersion\": 2"));

    // Another file changes on disk only, and nobody is told.
    Projects.UpdateProjectTargetPlatform(Test.Folder("Other.uproject"), FName(u"LinuxNoEditor"), true);
    EXPECT_TRUE(Contains(Test.Folder.ReadFile("Other.uproject"), "\"TargetPlatforms\": [\r\n\t\t\"LinuxNoEditor\"\r\n\t]"));
    EXPECT_EQ(Broadcasts, 0);
    // The current project's file, named another way, is the current project.
    Projects.UpdateProjectTargetPlatform(Test.Folder("Project/../Project/Game.uproject"), FName(u"LinuxNoEditor"), true);
    // This edit broadcasts once. Saving rewrites the file at version 3, and the file now lists
    // WindowsNoEditor and LinuxNoEditor.
    EXPECT_EQ(Broadcasts, 1);
    EXPECT_TRUE(Contains(Test.ReadProject(), "\"FileVersion\": 3"));
    // A file that cannot be loaded is left alone, with no broadcast.
    Projects.ClearProjectTargetPlatforms(Test.Folder("Missing.uproject"));
    EXPECT_EQ(Broadcasts, 1);

    ASSERT_TRUE(Projects.LoadProjectFile(Test.ProjectFile()));
    // The two platforms are the ones the earlier edit saved.
    ASSERT_EQ(Projects.GetCurrentProject()->TargetPlatforms.Num(), 2);
    // Edits to the current project change the list in memory, save it, and broadcast once per
    // call.
    Projects.UpdateCurrentProjectTargetPlatform(FName(u"WindowsNoEditor"), false);
    EXPECT_EQ(Broadcasts, 2);
    EXPECT_EQ(Projects.GetCurrentProject()->TargetPlatforms.Num(), 1);
    EXPECT_FALSE(Contains(Test.ReadProject(), "WindowsNoEditor"));
    Projects.ClearCurrentProjectTargetPlatforms();
    EXPECT_EQ(Broadcasts, 3);
    // Clearing empties the list, and Write leaves out empty lists, so the key disappears from the
    // file.
    EXPECT_FALSE(Contains(Test.ReadProject(), "TargetPlatforms"));

    // Editing the file does not touch the project in memory.
    Projects.UpdateProjectTargetPlatform(Test.ProjectFile(), FName(u"Added"), true);
    EXPECT_EQ(Projects.GetCurrentProject()->TargetPlatforms.Num(), 0);
}

TEST(ProjectManagerTest, SigningAndTheAutoLoadFile) {
    FManagerTestFolder Test;
    Test.WriteProject("{\"FileVersion\": 3}");
    Test.MakeManagers();
    FText Failure;
    // The summary is read back from disk, showing that the signature and the category were saved.
    ASSERT_TRUE(Test.Projects().SignSampleProject(Test.ProjectFile(), FString(u"Samples"), Failure));
    FProjectSummary Summary;
    ASSERT_TRUE(Test.Projects().QueryProjectSummary(Test.ProjectFile(), Summary));
    EXPECT_TRUE(Summary.bSignedSampleProject);
    EXPECT_EQ(TextOf(Summary.Category), u"Samples");

    // The name lies in the engine's saved folder. Every call returns a reference to the same
    // string, as the address check shows.
    const FString& AutoLoad = Test.Projects().GetAutoLoadProjectFileName();
    EXPECT_EQ(TextOf(AutoLoad), TextOf(FPaths::EngineSavedDir() + u"AutoLoadProject.txt"));
    EXPECT_EQ(&AutoLoad, &Test.Projects().GetAutoLoadProjectFileName());
}
