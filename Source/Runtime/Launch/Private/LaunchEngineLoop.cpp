#include "LaunchEngineLoop.h"

#include "HAL/ConsoleManager.h"
#include "Logging/LogSuppression.h"
#include "Misc/CString.h"
#include "Misc/CommandLine.h"
#include "Misc/ConsoleFeedbackDevice.h"
#include "Misc/CoreGlobals.h"
#include "Misc/LogRedirector.h"

int32 GuardedMain(const TCHAR* CmdLine) {
    FCommandLine::Set(CmdLine);
    // What a crash report shows when a failure comes before any fatal error was recorded.
    FCString::Strcpy(ErrorHistory, 16384, u"Fatal error!\r\n\r\n");
    WarningOutputDevice = GetConsoleFeedbackDevice();
    SetupOutputDevices();
    // Usually made already by a static registration; from here on it surely exists.
    FConsoleManager::CreateInstance();
    // The log categories take their [Core.Log] settings once the configuration is loaded; the
    // categories registered before main have waited with their declared defaults until now.
    FLogSuppression::Get().ApplyConfiguration();
    return 0;
}
