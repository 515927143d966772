// Reading and writing the console history ini ("ConsoleHistory.ini" in the generated config
// directory). A private stand-in, confined to this file pair, for what the configuration
// subsystem will provide: the generated config directory, FConfigFile with its parse-mode
// reading (ProcessIniContents) and its writer. The console manager uses only these three
// functions, so moving it onto the configuration code touches nothing else.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

namespace ConsoleHistoryFile {
struct FPair {
    FString Key;
    FString Value;
};

// The generated config directory followed by "ConsoleHistory.ini".
FString GetPath();
// The key/value pairs of every header of Section (compared ignoring case) in file order; empty
// when the file or the section is missing or unreadable.
void ReadSection(const FString& Path, const TCHAR* Section, TArray<FPair>& OutPairs);
// Writes a file holding only Section with Pairs, in order, as the config writer writes a
// generated file. Returns false when the file could not be written; nothing is written (and
// the result is true) when the command line forbids writing config files.
bool WriteSection(const FString& Path, const TCHAR* Section, const TArray<FPair>& Pairs);
} // namespace ConsoleHistoryFile
