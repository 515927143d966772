// The command line: stored as the launcher stores it, then read the ways start-up reads it
// (tokens, switches, key=value pairs of every kind, resolutions, text literals, lines).
#include "FuzzTarget.h"

#include "Internationalization/Text.h"
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"
#include "UObject/NameTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    StartEngineServicesForFuzzing();
    const FString Text = FuzzInputAsText(Data, Size);
    // Parsing runs only when Set accepts the text; a rejected line still reaches the reset at the
    // end.
    if (FCommandLine::Set(*Text)) {
        const TCHAR* CommandLine = FCommandLine::RemoveExeName(FCommandLine::Get());
        // Neither loop has a step of its own: each pass takes one token and the loop ends at the
        // first empty one, so the same line is walked twice, once for each value of the flag.
        for (const TCHAR* Cursor = CommandLine; !FParseHelpers::Token(Cursor, false).IsEmpty();) {
        }
        for (const TCHAR* Cursor = CommandLine; !FParseHelpers::Token(Cursor, true).IsEmpty();) {
        }
        FParseHelpers::HasParam(CommandLine, u"windowed");
        FString String;
        FParseHelpers::ValueToString(CommandLine, u"Map=", String);
        FName Name;
        FParseHelpers::ValueToName(CommandLine, u"Class=", Name);
        bool bValue = false;
        FParseHelpers::ValueToBool(CommandLine, u"Log=", bValue);
        int32 Int = 0;
        FParseHelpers::ValueToInt(CommandLine, u"Port=", Int);
        float Float = 0.0f;
        FParseHelpers::ValueToFloat(CommandLine, u"Speed=", Float);
        uint8 Byte = 0;
        FParseHelpers::ValueToByte(CommandLine, u"Flag=", Byte);
        FText Literal;
        FParseHelpers::ValueToText(CommandLine, u"Title=", Literal, u"Fuzz");
        uint32 Width = 0, Height = 0;
        // String holds whatever ValueToString found after Map=, or stays empty, so the resolution
        // parser reads that value.
        FParseHelpers::Resolution(*String, Width, Height);
        FString Line;
        int32 LinesConsumed = 0;
        for (const TCHAR* Cursor = CommandLine; FParseHelpers::LineExtended(Cursor, Line, LinesConsumed);) {
        }
        FParseHelpers::UrlScheme(CommandLine, String);
    }
    // Puts back the command line StartEngineServicesForFuzzing set, so the next input and any
    // engine code reading it start from the same line.
    FCommandLine::Set(u"-NoAsyncLoadingThread");
    return 0;
}
