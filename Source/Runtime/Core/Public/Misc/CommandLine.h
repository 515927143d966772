// The process's command line: the text after the executable's name. Start-up sets it once
// (and may set it again with a rewritten text); from then on any thread may read it. Reading it
// before it is set is a fatal error.
#pragma once

#include "CoreTypes.h"

class FString;

struct FCommandLine {
    // Capacity of the stored texts in characters, terminator included; longer texts are cut.
    static constexpr int32 MaxCommandLineSize = 16384;

    // The current command line. Static storage: valid for the life of the process, never
    // allocates. Fatal when the command line has not been set yet.
    static const TCHAR* Get();
    // The text of the first Set, kept when Set is called again. Fatal before the first Set.
    static const TCHAR* GetInitial();
    // Whether Set has been called; code that can run before start-up asks this before Get.
    static bool IsInitialized();
    // Stores the new command line (cut to MaxCommandLineSize - 1 characters) and returns true.
    // A text holding U+2013 (an en dash pasted in place of '-') is stored and then ends the
    // process with a fatal error that shows it. Called on the start-up thread only.
    static bool Set(const TCHAR* NewCommandLine);
    // The position in CmdLine just past the executable name (quoted or not) and the spaces after
    // it. Only the space character separates. Does not touch the stored command line.
    static const TCHAR* RemoveExeName(const TCHAR* CmdLine);

    // Switches a child process must inherit; starts as " -Multiprocess" and is only appended
    // to. Param is appended after one space unless it begins with one. Start-up thread only.
    static void AddToSubprocessCommandline(const TCHAR* Param);
    static const FString& GetSubprocessCommandline();
};
