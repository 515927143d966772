#include "Misc/App.h"

#include "HAL/NumberOfCores.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/ThreadingBase.h"
#include "Misc/CommandLine.h"

namespace {
TCHAR FoldSwitchCase(TCHAR Char) { return Char >= u'A' && Char <= u'Z' ? TCHAR(Char - u'A' + u'a') : Char; }

// Whether the command line holds the switch Name ("-Name" or "/Name" as a whole word, any
// case). Kept to this file until the shared switch parser is available here.
bool AppCommandLineHasSwitch(const TCHAR* CommandLine, const TCHAR* Name) {
    for (const TCHAR* Cursor = CommandLine; *Cursor;) {
        while (*Cursor == u' ' || *Cursor == u'\t') ++Cursor;
        const TCHAR* const Token = Cursor;
        while (*Cursor && *Cursor != u' ' && *Cursor != u'\t') ++Cursor;
        if (*Token != u'-' && *Token != u'/') continue;
        const TCHAR* A = Token + 1;
        const TCHAR* B = Name;
        while (A < Cursor && *B && FoldSwitchCase(*A) == FoldSwitchCase(*B)) {
            ++A;
            ++B;
        }
        if (A == Cursor && !*B) return true;
    }
    return false;
}

// -1 until decided, then 0 or 1.
volatile int32 GShouldUseThreading = -1;
} // namespace

bool FApp::ShouldUseThreading() {
    const int32 Cached = FPlatformAtomics::AtomicRead(&GShouldUseThreading);
    if (Cached >= 0) return Cached != 0;
    const bool bEnoughCores = GetNumberOfCores() >= 2;
    if (!FCommandLine::IsInitialized()) return bEnoughCores && SupportsMultithreading();
    const bool bUse = bEnoughCores && SupportsMultithreading() && !AppCommandLineHasSwitch(FCommandLine::Get(), TEXT("onethread"));
    FPlatformAtomics::AtomicStore(&GShouldUseThreading, bUse ? 1 : 0);
    return bUse;
}
