#include "Misc/CommandLine.h"

#include "Containers/String.h"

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

// Made on first use rather than by a global's initialiser, so that other static initialisers
// can append to it whatever their order.
FString& SubprocessCommandLine() {
    static FString CommandLine(u" -Multiprocess");
    return CommandLine;
}

// An en dash looks like '-' but is not one; a switch written with it would silently do nothing.
constexpr TCHAR EnDash = 0x2013;

FW_NORETURN FORCENOINLINE void FailInvalidCharacter(const TCHAR* NewCommandLine) {
    const FString Message =
        FString(u"Error: Command-line contains an invalid '-' character, likely pasted from an email.\nCmdline = {0}")
            .Replace(u"{0}", NewCommandLine, ESearchCase::CaseSensitive);
    LowLevelFatalError(__FILE__, __LINE__, u"%s", *Message);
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
    // The whole new text is scanned, not the cut copy; the text is stored first so that the
    // crash report shows it.
    if (FCString::Strchr(NewCommandLine, EnDash)) FailInvalidCharacter(NewCommandLine);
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

void FCommandLine::AddToSubprocessCommandline(const TCHAR* Param) {
    FString& CommandLine = SubprocessCommandLine();
    if (Param[0] != u' ') CommandLine += u' ';
    CommandLine += Param;
}

const FString& FCommandLine::GetSubprocessCommandline() { return SubprocessCommandLine(); }
