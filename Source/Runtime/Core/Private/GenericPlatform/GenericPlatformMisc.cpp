#include "GenericPlatform/GenericPlatformMisc.h"

#include "HAL/DebugOutput.h"
#include "Misc/App.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CoreGlobals.h"

#include <cstdlib>

const TCHAR* FGenericPlatformMisc::GetEngineModeName() { return GIsRunningCommandlet ? TEXT("Commandlet") : TEXT("Game"); }

void FGenericPlatformMisc::RequestExit(bool Force) {
    if (Force) {
        std::abort();
    }
    bRequestingExit = true;
}

void FGenericPlatformMisc::HandleIOFailure(const TCHAR* Filename) {
    LowLevelFatalError("Runtime/Core/Private/GenericPlatform/GenericPlatformMisc", 265, TEXT("I/O failure operating on '%s'"),
                       Filename ? Filename : TEXT("Unknown file"));
}

void FGenericPlatformMisc::LowLevelOutputDebugString(const TCHAR* Message) { PlatformDebugOutput(Message); }
