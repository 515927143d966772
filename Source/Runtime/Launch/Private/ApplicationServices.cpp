// The application services of pre-initialisation and the standard-output log device.
#include "Features/ModularFeatureRegistry.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "IHeadMountedDisplayModule.h"
#include "Internationalization/TextLocalizationManager.h"
#include "LaunchEngineLoop.h"
#include "Logging/LogSuppression.h"
#include "Math/ColorList.h"
#include "Misc/AutomationTest.h"
#include "Misc/CString.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConsoleFeedbackDevice.h"
#include "Misc/CoreDelegates.h"
#include "Misc/CoreGlobals.h"
#include "Misc/LogRedirector.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"
#include "Misc/TextEncoding.h"
#include "Modules/ModuleManager.h"
#include "Windows/WindowsApplication.h"
#include "Windows/WindowsPlatformCrashHandler.h"

#include <cstdio>

FOutputDevice* GStandardOutputDevice = nullptr;

bool FEngineLoop::InitApplicationServices() {
    // Warnings go to the console feedback device from here on.
    WarningOutputDevice = GetConsoleFeedbackDevice();
    StartTextLocalization();
    // What a crash report shows when a failure comes before any fatal error was recorded.
    FCString::Strcpy(ErrorHistory, 16384, u"Fatal error!\r\n\r\n");
    // The pure-call handler is the entry's; the screen must be large enough to play on.
    PlatformPreInit();

    // The log folder and the crash-dump name.
    FPlatformProcess::SetCurrentWorkingDirectoryToBaseDir();
    GetFileManager().MakeDirectory(*FPaths::GameLogDir());
    PrepareMiniDumpFilename();

    SetupOutputDevices();
    FConfigCacheIni::InitializeGlobalConfig();
    InitLogTimes();

    if (!LoadModulesForStartupPhase(EModuleLoadingPhase::PostConfigInit)) return false;
    PreInitHeadMountedDisplays();

    // The log categories take their [Core.Log] settings once the configuration is loaded; the
    // categories registered before main have waited with their declared defaults until now.
    FLogSuppression::Get().ApplyConfiguration();
    for (const TCHAR* Name : {u"HTTP", u"OnlineSubsystem", u"OnlineSubsystemUtils"}) FModuleManager::Get().LoadModule(FName(Name));
    GColorList.CreateColorMap();
    FAutomationTestFramework::Get().LoadForceSmokeTestsSetting();

    // The object system starts here (the "CoreUObject" module listens).
    FCoreDelegates::OnInit.Broadcast();
    return true;
}

void InitLogTimes() {
    GLogTimeMode = ELogTimes::None;
    FString Value;
    if (GConfig && GConfig->GetString(u"LogFiles", u"LogTimes", Value, GEngineIni)) {
        if (Value.Equals(u"SinceStart", ESearchCase::IgnoreCase)) {
            GLogTimeMode = ELogTimes::SinceStart;
        } else if (FCString::ToBool(*Value)) {
            GLogTimeMode = ELogTimes::UTC;
        }
    }
    const TCHAR* CmdLine = FCommandLine::Get();
    if (FParseHelpers::HasParam(CmdLine, u"LOGTIMES")) {
        GLogTimeMode = ELogTimes::UTC;
    } else if (FParseHelpers::HasParam(CmdLine, u"NOLOGTIMES")) {
        GLogTimeMode = ELogTimes::None;
    } else if (FParseHelpers::HasParam(CmdLine, u"LOGTIMESINCESTART")) {
        GLogTimeMode = ELogTimes::SinceStart;
    }
}

void AddStdOutDevice() {
    FStdOutLogDevice* Device = new FStdOutLogDevice(FParseHelpers::HasParam(FCommandLine::Get(), u"AllowStdOutLogVerbosity"));
    if (GStandardOutputDevice) {
        FLogRedirector::Get().RemoveDevice(GStandardOutputDevice);
        delete GStandardOutputDevice;
    }
    GStandardOutputDevice = Device;
    FLogRedirector::Get().AddDevice(Device);
}

void FStdOutLogDevice::Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) {
    const bool bPrint = Verbosity <= EVerbosityLevel::Display || (bAllowLogVerbosity && Verbosity <= EVerbosityLevel::Log);
    if (!bPrint) return;
    const FString Line = FormatLogLine(Verbosity, Category, Text, GLogTimeMode);
    TArray<ANSICHAR> Utf8;
    Utf8.AddUninitialized(int32(WideToUtf8Length(*Line, Line.Len())) + 1);
    const int64 Bytes = WideToUtf8(*Line, Line.Len(), Utf8.GetData());
    Utf8[int32(Bytes)] = 0;
    std::printf("\n%s", Utf8.GetData());
    std::fflush(stdout);
}

void PreInitHeadMountedDisplays() {
    const TCHAR* CmdLine = FCommandLine::Get();
    if (FParseHelpers::HasParam(CmdLine, u"nohmd") || FParseHelpers::HasParam(CmdLine, u"emulatestereo")) return;
    FModularFeatureRegistry& Registry = FModularFeatureRegistry::Get();
    const FName Feature = IHeadMountedDisplayModule::GetModularFeatureName();
    for (int32 Index = 0; Index < Registry.GetFeatureCount(Feature); ++Index) {
        static_cast<IHeadMountedDisplayModule*>(Registry.GetFeature(Feature, Index))->PreInit();
    }
}
