// Process entry: joins the arguments into one command line, runs the guarded main and tears
// the log down after it.
#include "LaunchEngineLoop.h"

#include "Containers/String.h"
#include "Internationalization/Internationalization.h"
#include "Misc/LogRedirector.h"

int main(int argc, char** argv) {
    // The engine reads one command-line text, as Windows hands it over. The shell has already
    // removed the quotes around arguments holding blanks; they are put back so that a value
    // such as "-map=My House" stays one switch.
    FString CmdLine;
    for (int Index = 1; Index < argc; ++Index) {
        const FString Argument(argv[Index]); // UTF-8
        if (Index > 1) CmdLine += u" ";
        const bool bQuote = Argument.Contains(u" ") || Argument.Contains(u"\t");
        if (bQuote) CmdLine += u"\"";
        CmdLine += Argument;
        if (bQuote) CmdLine += u"\"";
    }
    const int32 ErrorLevel = GuardedMain(*CmdLine);
    EngineExit();
    // After the engine has shut down: ends ICU.
    FInternationalization::TearDown();
    FLogRedirector::Get().TearDown();
    return ErrorLevel;
}
