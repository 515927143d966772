// The game name and the project file: the executable is built for one game, and the command
// line may name that game's project file only.
#include "LaunchEngineLoop.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CString.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"

bool IsGameNameSet() { return GGameName[0] != 0 && FCString::Stricmp(GGameName, u"None") != 0; }

bool FindProjectArgument(const TCHAR* CmdLine, FString& OutProjectFilePath, FString& OutGameName) {
    OutProjectFilePath.Empty();
    OutGameName.Empty();
    const TCHAR* Cursor = CmdLine;
    FString Token = FParseHelpers::Token(Cursor, false);
    Token.TrimLeading();
    if (Token.IsEmpty() || Token.StartsWith(u"-") || !FPaths::GetExtension(Token).Equals(u"uproject", ESearchCase::IgnoreCase)) {
        return false;
    }
    OutProjectFilePath = Token;
    OutGameName = FPaths::GetBaseFilename(Token);
    return true;
}

bool SetGameNameFromCommandLine(const TCHAR* CmdLine) {
    FString ProjectFilePath;
    FString GameName;
    if (FindProjectArgument(CmdLine, ProjectFilePath, GameName)) {
        if (!GameName.Equals(GGameName, ESearchCase::IgnoreCase)) {
            LowLevelFatalError("Runtime/Launch/Private/LaunchEngineLoop", 300,
                               u"Non-agnostic games cannot load projects on cooked platforms - try running VT4Game.");
        }
        // The letter case of the project file's name wins.
        FCString::Strncpy(GGameName, *GameName, 64);
        FPaths::SetProjectFilePath(ProjectFilePath);
    }
    if (!IsGameNameSet()) LowLevelFatalError("Runtime/Launch/Private/LaunchEngineLoop", 314, u"Could not set game name!");
    return true;
}
