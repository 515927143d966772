#include "LaunchEngineLoop.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/ConsoleManager.h"
#include "HAL/PlatformFilemanager.h"
#include "Internationalization/Internationalization.h"
#include "Internationalization/TextLocalizationManager.h"
#include "Math/ColorList.h"
#include "Logging/LogSuppression.h"
#include "Misc/AutomationTest.h"
#include "Misc/CString.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConsoleFeedbackDevice.h"
#include "Misc/CoreGlobals.h"
#include "Misc/LogRedirector.h"

bool StackPlatformFileLayers(const TCHAR* CmdLine) {
    // Bottom to top: archives of packaged content first, so that the read cache serves them too;
    // the diagnostic layer last, so that it sees every call.
    static const TCHAR* const LayerNames[] = {u"PakFile", u"CachedReadFile", u"SandboxFile", u"LogFile"};
    FPlatformFileManager& Manager = FPlatformFileManager::Get();
    IPlatformFile* const OriginalTop = &Manager.GetPlatformFile();
    for (const TCHAR* Name : LayerNames) {
        IPlatformFile* const CurrentTop = &Manager.GetPlatformFile();
        IPlatformFile* const Layer = Manager.FindPlatformFile(Name);
        if (Layer && Layer->ShouldBeUsed(CurrentTop, CmdLine) && Layer->Initialize(CurrentTop, CmdLine)) {
            Manager.SetPlatformFile(*Layer);
        }
    }
    return &Manager.GetPlatformFile() != OriginalTop;
}

int32 GuardedMain(const TCHAR* CmdLine) {
    FCommandLine::Set(CmdLine);
    // The localisation manager follows culture changes from the first one on.
    StartTextLocalization();
    // What a crash report shows when a failure comes before any fatal error was recorded.
    FCString::Strcpy(ErrorHistory, 16384, u"Fatal error!\r\n\r\n");
    StackPlatformFileLayers(CmdLine);
    WarningOutputDevice = GetConsoleFeedbackDevice();
    SetupOutputDevices();
    // Usually made already by a static registration; from here on it surely exists.
    FConsoleManager::CreateInstance();
    // Everything below reads its settings from the global configurations.
    FConfigCacheIni::InitializeGlobalConfig();
    ApplyConsoleVariablesFromIni();
    // The log categories take their [Core.Log] settings once the configuration is loaded; the
    // categories registered before main have waited with their declared defaults until now.
    FLogSuppression::Get().ApplyConfiguration();
    GColorList.CreateColorMap();
    FAutomationTestFramework::Get().LoadForceSmokeTestsSetting();
    // The culture comes from the command line and the ini files, so only now.
    InitializeCultureAndLocalization();
    FAutomationTestFramework::Get().RunSmokeTests();
    return 0;
}

void EngineExit() {
    // Changed settings reach their files before the cache goes.
    if (GConfig) {
        GConfig->Exit();
        delete GConfig;
        GConfig = nullptr;
    }
}
