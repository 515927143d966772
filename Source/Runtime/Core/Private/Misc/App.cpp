/*
 * Answers process-wide questions about the running application: two GUIDs made once per process,
 * the build date, and three yes/no settings taken from the core count and command-line switches.
 * Each setting is cached in a tri-state int that is read and written atomically. The cache is
 * written only once the command line is initialized; earlier calls compute a provisional answer
 * without storing it, so a later call can still see the switches.
 */
#include "Misc/App.h"

#include "Containers/String.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/ThreadingBase.h"
#include "Misc/CommandLine.h"
#include "Misc/Guid.h"
#include "Misc/Parse.h"
#include "Misc/SkiffSupport.h"

bool GIsRunningCommandlet = false;

namespace {
// -1 until decided, then 0 or 1.
volatile int32 GShouldUseThreading = -1;
volatile int32 GIsInstalled = -1;
volatile int32 GIsEngineInstalled = -1;
} // namespace

namespace AppDetail {
// Both ids are made during static initialisation, so every call in one process returns the same
// value.
const FGuid GInstanceId = FGuid::NewGuid();
const FGuid GSessionId = FGuid::NewGuid();
} // namespace AppDetail

const FGuid& FApp::GetInstanceId() { return AppDetail::GInstanceId; }
const FGuid& FApp::GetSessionId() { return AppDetail::GSessionId; }

FString FApp::GetBuildDate() { return FString(__DATE__); }

bool FApp::ShouldUseThreading() {
    const int32 Cached = FPlatformAtomics::AtomicRead(&GShouldUseThreading);
    if (Cached >= 0) return Cached != 0;
    // With fewer than two cores threading is off whatever the switches say.
    const bool bEnoughCores = FPlatformMisc::NumberOfCores() >= 2;
    if (!FCommandLine::IsInitialized()) return bEnoughCores && SupportsMultithreading();
    const bool bUse = bEnoughCores && SupportsMultithreading() && !FParseHelpers::HasParam(FCommandLine::Get(), TEXT("onethread"));
    FPlatformAtomics::AtomicStore(&GShouldUseThreading, bUse ? 1 : 0);
    return bUse;
}

bool FApp::IsInstalled() {
    const int32 Cached = FPlatformAtomics::AtomicRead(&GIsInstalled);
    if (Cached >= 0) return Cached != 0;
    if (!FCommandLine::IsInitialized()) return true;
    const bool bInstalled = !FParseHelpers::HasParam(FCommandLine::Get(), TEXT("NotInstalled"));
    FPlatformAtomics::AtomicStore(&GIsInstalled, bInstalled ? 1 : 0);
    return bInstalled;
}

bool FApp::IsEngineInstalled() {
    const int32 Cached = FPlatformAtomics::AtomicRead(&GIsEngineInstalled);
    if (Cached >= 0) return Cached != 0;
    if (!FCommandLine::IsInitialized()) return IsInstalled();
    const TCHAR* const CmdLine = FCommandLine::Get();
    bool bInstalled = IsInstalled();
    // A program that is not installed can still use an installed engine: under Skiff the engine
    // counts as installed unless NotInstalledEngine is given, otherwise only when InstalledEngine
    // is given.
    if (!bInstalled) {
        bInstalled = FSkiffSupport::IsSkiff(CmdLine) ? !FParseHelpers::HasParam(CmdLine, TEXT("NotInstalledEngine"))
                                                     : FParseHelpers::HasParam(CmdLine, TEXT("InstalledEngine"));
    }
    FPlatformAtomics::AtomicStore(&GIsEngineInstalled, bInstalled ? 1 : 0);
    return bInstalled;
}
