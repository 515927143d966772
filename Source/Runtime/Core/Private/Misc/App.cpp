#include "Misc/App.h"

#include "Containers/String.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/ThreadingBase.h"
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"

bool GIsRunningCommandlet = false;

namespace {
// -1 until decided, then 0 or 1.
volatile int32 GShouldUseThreading = -1;
} // namespace

FString FApp::GetBuildDate() { return FString(__DATE__); }

bool FApp::ShouldUseThreading() {
    const int32 Cached = FPlatformAtomics::AtomicRead(&GShouldUseThreading);
    if (Cached >= 0) return Cached != 0;
    const bool bEnoughCores = FPlatformMisc::NumberOfCores() >= 2;
    if (!FCommandLine::IsInitialized()) return bEnoughCores && SupportsMultithreading();
    const bool bUse = bEnoughCores && SupportsMultithreading() && !FParseHelpers::HasParam(FCommandLine::Get(), TEXT("onethread"));
    FPlatformAtomics::AtomicStore(&GShouldUseThreading, bUse ? 1 : 0);
    return bUse;
}
