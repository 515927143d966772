#include "Misc/App.h"

#include "Containers/String.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/ThreadingBase.h"
#include "Misc/CString.h"
#include "Misc/CommandLine.h"

bool GIsRunningCommandlet = false;

namespace {
// Whether the command line holds the switch Name ("-Name" or "/Name" as a whole word, any
// case). Kept to this file until the shared switch parser is available here.
bool AppCommandLineHasSwitch(const TCHAR* CommandLine, const TCHAR* Name) {
    const SIZE_T NameLength = FCString::Strlen(Name);
    for (const TCHAR* Cursor = CommandLine; *Cursor;) {
        while (*Cursor == u' ' || *Cursor == u'\t') ++Cursor;
        const TCHAR* const Token = Cursor;
        while (*Cursor && *Cursor != u' ' && *Cursor != u'\t') ++Cursor;
        if ((*Token == u'-' || *Token == u'/') && SIZE_T(Cursor - Token - 1) == NameLength &&
            FCString::Strnicmp(Token + 1, Name, NameLength) == 0) {
            return true;
        }
    }
    return false;
}

// -1 until decided, then 0 or 1.
volatile int32 GShouldUseThreading = -1;
} // namespace

FString FApp::GetBuildDate() { return FString(__DATE__); }

bool FApp::ShouldUseThreading() {
    const int32 Cached = FPlatformAtomics::AtomicRead(&GShouldUseThreading);
    if (Cached >= 0) return Cached != 0;
    const bool bEnoughCores = FPlatformMisc::NumberOfCores() >= 2;
    if (!FCommandLine::IsInitialized()) return bEnoughCores && SupportsMultithreading();
    const bool bUse = bEnoughCores && SupportsMultithreading() && !AppCommandLineHasSwitch(FCommandLine::Get(), TEXT("onethread"));
    FPlatformAtomics::AtomicStore(&GShouldUseThreading, bUse ? 1 : 0);
    return bUse;
}
