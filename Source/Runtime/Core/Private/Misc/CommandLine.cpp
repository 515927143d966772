#include "Misc/CommandLine.h"

namespace {

// Static buffers rather than strings: Get is called from any thread and from paths that must
// not allocate (fatal errors, crash reporting).
TCHAR CurrentCommandLine[FCommandLine::MaxCommandLineSize] = {};
TCHAR InitialCommandLine[FCommandLine::MaxCommandLineSize] = {};
bool bIsInitialized = false;

void CopyCut(TCHAR (&Dest)[FCommandLine::MaxCommandLineSize], const TCHAR* Source) {
    int32 Index = 0;
    for (; Index < FCommandLine::MaxCommandLineSize - 1 && Source[Index]; ++Index) Dest[Index] = Source[Index];
    Dest[Index] = 0;
}

FW_NORETURN FORCENOINLINE void FailNotInitialized() {
    LowLevelFatalError(__FILE__, __LINE__, u"Attempting to get the command line but it hasn't been initialized yet.");
}

} // namespace

const TCHAR* FCommandLine::Get() {
    if (FW_UNLIKELY(!bIsInitialized)) FailNotInitialized();
    return CurrentCommandLine;
}

const TCHAR* FCommandLine::GetInitial() {
    if (FW_UNLIKELY(!bIsInitialized)) FailNotInitialized();
    return InitialCommandLine;
}

bool FCommandLine::IsInitialized() { return bIsInitialized; }

bool FCommandLine::Set(const TCHAR* NewCommandLine) {
    if (!bIsInitialized) CopyCut(InitialCommandLine, NewCommandLine);
    CopyCut(CurrentCommandLine, NewCommandLine);
    bIsInitialized = true;
    return true;
}

const TCHAR* FCommandLine::RemoveExeName(const TCHAR* CmdLine) {
    if (*CmdLine == u'"') {
        ++CmdLine;
        while (*CmdLine && *CmdLine != u'"') ++CmdLine;
        if (!*CmdLine) return CmdLine;
        ++CmdLine;
    }
    // Characters glued to a closing quote still belong to the name.
    while (*CmdLine && *CmdLine != u' ') ++CmdLine;
    while (*CmdLine == u' ') ++CmdLine;
    return CmdLine;
}
