// Start-up module loading: the modules the engine loop names itself, in their fixed order, and
// the descriptor-driven phases of the project and its plugins.
#include "HAL/PlatformMisc.h"
#include "HAL/ThreadingBase.h"
#include "Interfaces/IPluginManager.h"
#include "Interfaces/IProjectManager.h"
#include "Internationalization/Text.h"
#include "LaunchEngineLoop.h"
#include "LaunchStartupDetail.h"
#include "Misc/CoreGlobals.h"
#include "Misc/ScopedSlowTask.h"
#include "Modules/ModuleManager.h"

namespace StartupModulesDetail {
void LoadModuleByName(const TCHAR* Name) { FModuleManager::Get().LoadModule(FName(Name)); }
} // namespace StartupModulesDetail

bool LaunchStartupDetail::LoadProjectFile(const FString& ProjectFilePath) {
    return IProjectManager::Get().LoadProjectFile(ProjectFilePath);
}

bool LoadModulesForStartupPhase(EModuleLoadingPhase Phase) {
    // The project's own modules first: a plugin may build on them, never the other way round.
    return IProjectManager::Get().LoadModulesForProject(Phase) && IPluginManager::Get().LoadModulesForEnabledPlugins(Phase);
}

bool LoadPhasedModules() {
    FScopedSlowTask Progress(3.0f);
    Progress.EnterProgressFrame(1);
    if (!LoadModulesForStartupPhase(EModuleLoadingPhase::PreDefault)) return false;
    Progress.EnterProgressFrame(1);
    if (!LoadModulesForStartupPhase(EModuleLoadingPhase::Default)) return false;
    Progress.EnterProgressFrame(1);
    return LoadModulesForStartupPhase(EModuleLoadingPhase::PostDefault);
}

void LaunchStartupDetail::LoadCoreObjectModule() { StartupModulesDetail::LoadModuleByName(u"CoreUObject"); }

void LaunchStartupDetail::LoadEngineModules() {
    using StartupModulesDetail::LoadModuleByName;
    LoadModuleByName(u"Engine");
    LoadModuleByName(u"Renderer");
    FPlatformMisc::LoadPreInitModules();
    FModuleManager::LoadModuleAndGet(FName(u"VovirRHIRenderer"));
    LoadModuleByName(u"Landscape");
    LoadModuleByName(u"ShaderCore");
}

bool FEngineLoop::LoadStartupServiceModules() {
    using StartupModulesDetail::LoadModuleByName;
    FScopedSlowTask Progress(100.0f);
    Progress.EnterProgressFrame(10);
    LoadModuleByName(u"Core");
    LoadModuleByName(u"Networking");
    Progress.EnterProgressFrame(10);
    FPlatformMisc::LoadStartupModules();
    Progress.EnterProgressFrame(10);
    if (SupportsMultithreading()) {
        FModuleManager::LoadModuleAndGet(FName(u"Messaging"));
        // The session service and the engine service travel over the message bus, which is
        // not part of this tree: "SessionServices" is loaded when it exists, and without its
        // module object there is no session service to start and no engine service to create.
        if (!GRunsCommandlet) FModuleManager::LoadModuleAndGet(FName(u"SessionServices"));
    }
    Progress.EnterProgressFrame(10);
    Progress.EnterProgressFrame(10);
    LoadModuleByName(u"Vovir");
    LoadModuleByName(u"VMG");
    Progress.EnterProgressFrame(20);
    Progress.EnterProgressFrame(30);
    return true;
}
