// Helpers of the plugin and project manager tests: a folder of real engine and project plugins
// and a project file, a pair of managers over it, and the dialogs of an unattended run.
#pragma once

#include "DescriptorTestHelpers.h"
#include "FileTestHelpers.h"
#include "Misc/CoreGlobals.h"
#include "Misc/FeedbackContext.h"
#include "Misc/Paths.h"
#include "PluginManager.h"
#include "ProjectManager.h"

#include <memory>
#include <string>
#include <vector>

// Dialogs of an unattended run answer no (yes/no) or OK and write their message to the warning
// device, where this collects them.
class FDialogCollector : public FFeedbackContext {
public:
    FDialogCollector() : bWasUnattended(GIsUnattended), Previous(WarningOutputDevice) {
        GIsUnattended = true;
        WarningOutputDevice = this;
    }
    ~FDialogCollector() override {
        WarningOutputDevice = Previous;
        GIsUnattended = bWasUnattended;
    }
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Messages.push_back(Text); }

    std::vector<std::u16string> Messages;

private:
    bool bWasUnattended;
    FFeedbackContext* Previous;
};

// A plugin manager and a project manager that ask each other, over the folder's
// "Engine/Plugins" and "Project/Plugins"; the project file is "Project/Game.uproject", which is
// the process's project file path while the pair lives.
class FManagerTestFolder {
public:
    FManagerTestFolder() : PreviousProjectFile(FPaths::GetProjectFilePath()) {
        Folder.MakeFolder("Engine");
        Folder.MakeFolder("Engine/Plugins");
        Folder.MakeFolder("Project");
        Folder.MakeFolder("Project/Plugins");
        FPaths::SetProjectFilePath(ProjectFile());
    }
    ~FManagerTestFolder() {
        Managers.reset();
        FPaths::SetProjectFilePath(PreviousProjectFile);
    }

    // Writes "<Root>/<Dir>/<Name>.uplugin" (folders made as needed).
    void WritePlugin(const std::string& Dir, const std::string& Name, const std::string& Json) const {
        MakeFolders(Dir);
        Folder.WriteFile(Dir + "/" + Name + ".uplugin", Json);
    }
    void WriteFileAt(const std::string& Path, const std::string& Contents) const {
        MakeFolders(Path.substr(0, Path.rfind('/')));
        Folder.WriteFile(Path, Contents);
    }
    void MakeFolders(const std::string& Dir) const {
        for (size_t Slash = Dir.find('/'); ; Slash = Dir.find('/', Slash + 1)) {
            Folder.MakeFolder(Dir.substr(0, Slash));
            if (Slash == std::string::npos) break;
        }
    }
    void WriteProject(const std::string& Json) const { Folder.WriteFile("Project/Game.uproject", Json); }
    std::string ReadProject() const { return Folder.ReadFile("Project/Game.uproject"); }
    FString ProjectFile() const { return Folder("Project/Game.uproject"); }

    // Makes (again) the two managers; the plugins are discovered now.
    void MakeManagers() {
        Managers.reset();
        Managers = std::make_unique<FManagers>(Folder("Engine/Plugins"), Folder("Project/Plugins"));
    }
    FPluginManager& Plugins() { return Managers->Plugins; }
    FProjectManager& Projects() { return Managers->Projects; }

    FTempFolder Folder;

private:
    struct FManagers {
        // The plugin manager keeps the project manager's address; it asks nothing of it until
        // configured.
        FManagers(const FString& EngineDir, const FString& ProjectDir) : Plugins(EngineDir, ProjectDir, &Projects), Projects(&Plugins) {}
        FPluginManager Plugins;
        FProjectManager Projects;
    };
    std::unique_ptr<FManagers> Managers;
    FString PreviousProjectFile;
};

// A plugin descriptor with the given flags and modules (JSON text of the "Modules" array).
inline std::string PluginJsonForTest(bool bEnabledByDefault, bool bCanContainContent = false, bool bInstalled = false,
                                     const std::string& Modules = "[]") {
    return std::string("{\"FileVersion\": 3, \"EnabledByDefault\": ") + (bEnabledByDefault ? "true" : "false") +
           ", \"CanContainContent\": " + (bCanContainContent ? "true" : "false") +
           ", \"Installed\": " + (bInstalled ? "true" : "false") + ", \"Modules\": " + Modules + "}";
}
