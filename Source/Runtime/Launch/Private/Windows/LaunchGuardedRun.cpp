// The engine's life on the main thread (RunEngine), the first-instance mutex, and the process
// clean-up after the engine is gone.
#include "Engine/Engine.h"
#include "HAL/PlatformMisc.h"
#include "Internationalization/Internationalization.h"
#include "Internationalization/Text.h"
#include "LaunchEngineLoop.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CString.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/DateTime.h"
#include "Misc/EngineVersion.h"
#include "Misc/LogRedirector.h"
#include "Misc/Parse.h"
#include "Misc/ScopedSlowTask.h"
#include "Windows/WindowsPlatformCrashHandler.h"

#include "Win32Error.h"
#include "Win32Threads.h"

bool& GExitRequested = bRequestingExit;
bool GRunsAsConsoleExecutable = false;
bool GIsFirstProcessInstance = true;
bool GUseInnerCrashFilter = true;
bool& GCrashToReportClient = GUseCrashReportClient;
bool& GInsideGuardedRun = GIsGuarded;
TCHAR (&GCrashDumpFileName)[1024] = MiniDumpFilenameW;

namespace LaunchGuardedRunDetail {
HANDLE GFirstInstanceMutex = nullptr;
} // namespace LaunchGuardedRunDetail

bool MakeFirstInstanceMutex(const TCHAR* CmdLine) {
    using LaunchGuardedRunDetail::GFirstInstanceMutex;
    TCHAR MutexName[1024];
    FCString::Strcpy(MutexName, 1024, u"VortanEngine4");
    GFirstInstanceMutex = CreateMutexW(nullptr, TRUE, MutexName);
    if (!GFirstInstanceMutex) return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS || FParseHelpers::HasParam(CmdLine, u"NEVERFIRST")) {
        ReleaseFirstInstanceMutex();
        return false;
    }
    return true;
}

void ReleaseFirstInstanceMutex() {
    using LaunchGuardedRunDetail::GFirstInstanceMutex;
    if (!GFirstInstanceMutex) return;
    ReleaseMutex(GFirstInstanceMutex);
    CloseHandle(GFirstInstanceMutex);
    GFirstInstanceMutex = nullptr;
}

void OnInvalidRuntimeParameter(const TCHAR* Expression, const TCHAR* Function, const TCHAR* File, uint32 Line, uintptr_t) {
    LowLevelFatalError("Runtime/Launch/Private/Windows/LaunchWindows", 83,
                       u"SECURE CRT: Invalid parameter detected.\nExpression: %s Function: %s. File: %s Line: %d\n",
                       Expression ? Expression : u"Unknown", Function ? Function : u"Unknown", File ? File : u"Unknown",
                       int32(Line));
}

int32 RunEngine(const TCHAR* CmdLine) {
    // Named now so that a crash in the start-up has a dump file; the log directory is prefixed
    // once the paths are known.
    FString DumpName = FString::Printf(u"vortan-v%i-%s.dmp", int32(GEngineVersion.GetChangelist()), *FDateTime::Now().ToString());
    FCString::Strncpy(GCrashDumpFileName, *DumpName, 1024);

    const TCHAR* const Arguments = FCommandLine::RemoveExeName(CmdLine);
    // "-cmd" counts only inside the executable's own path or name, before the arguments.
    const FString Whole(CmdLine);
    const int32 CmdAt = Whole.Find(u"-cmd", ESearchCase::IgnoreCase);
    GRunsAsConsoleExecutable = CmdAt != INDEX_NONE && CmdAt < int32(Arguments - CmdLine);

    int32 ErrorLevel = GMainEngineLoop.PreInit(Arguments);
    if (ErrorLevel == 0 && !GExitRequested) {
        {
            FScopedSlowTask Progress(100.0f, FText::CreateLocalizedLiteral(u"Loading...", u"EngineInit", u"EngineInit_Loading"));
            Progress.EnterProgressFrame(80);
            Progress.EnterProgressFrame(20);
            ErrorLevel = GMainEngineLoop.Init();
        }
        // A failed Init has requested the exit itself.
        while (!GExitRequested) GMainEngineLoop.Tick();
    }
    GExitRequested = true;
    GMainEngineLoop.Exit();
    return ErrorLevel;
}

void EngineProcessCleanup() {
    // Changed settings reach their files before the cache goes.
    if (GConfig) {
        GConfig->Exit();
        delete GConfig;
        GConfig = nullptr;
    }
    FLogRedirector::Get().TearDown();
    FInternationalization::TearDown();
    ReleaseFirstInstanceMutex();
}
