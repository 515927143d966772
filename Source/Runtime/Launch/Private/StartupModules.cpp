// Start-up module loading: the modules the engine loop names itself, in their fixed order, and
// the descriptor-driven phases of the project and its plugins.
#include "HAL/PlatformMisc.h"
#include "HAL/ThreadingBase.h"
#include "Internationalization/Text.h"
#include "LaunchEngineLoop.h"
#include "LaunchStartupDetail.h"
#include "Misc/CoreGlobals.h"
#include "Misc/ScopedSlowTask.h"
#include "Modules/ModuleManager.h"

namespace StartupModulesDetail {
void LoadModuleByName(const TCHAR* Name) { FModuleManager::Get().LoadModule(FName(Name)); }
} // namespace StartupModulesDetail

// ---- Descriptor-driven loading: project and plugins ------------------------------------------
// The project manager and the plugin manager (module Projects) are not part of this tree yet.
// Until they are, these are the ONLY places that would call them, and they load nothing:
//   LoadProjectFile                -> FProjectManager::Get().LoadProjectFile(Path)
//   LoadModulesForStartupPhase     -> FProjectManager::Get().LoadModulesForProject(Phase), then,
//                                     only when that succeeded,
//                                     FPluginManager::Get().LoadModulesForEnabledPlugins(Phase)
// With no manager there is no descriptor and so no module to load: each phase succeeds.
bool LaunchStartupDetail::LoadProjectFile(const FString& ProjectFilePath) { return true; }

bool LoadModulesForStartupPhase(EStartupLoadingPhase Phase) { return true; }
// -----------------------------------------------------------------------------------------------

bool LoadPhasedModules() {
    FScopedSlowTask Progress(3.0f);
    Progress.EnterProgressFrame(1);
    if (!LoadModulesForStartupPhase(EStartupLoadingPhase::PreDefault)) return false;
    Progress.EnterProgressFrame(1);
    if (!LoadModulesForStartupPhase(EStartupLoadingPhase::Default)) return false;
    Progress.EnterProgressFrame(1);
    return LoadModulesForStartupPhase(EStartupLoadingPhase::PostDefault);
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
