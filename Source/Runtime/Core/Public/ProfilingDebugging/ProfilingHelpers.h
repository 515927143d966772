// Names for the files that profiling captures and screenshots are written under: the base name
// the engine provides, the platform, the build's changelist and the local time.
#pragma once

#include "Containers/String.h"
#include "Delegates/Delegate.h"

// Gives the base name of profile files (the engine binds it at start-up).
using FProfileFileNameProvider = TDelegate<FString()>;

// The process-wide provider MakeProfileFileName asks; while unbound the base name is
// "LoadTimeFile". Bind it on the game thread before the first profile file is named.
FProfileFileNameProvider& ProfileFileNameProvider();

// "<directory>/<base>-WindowsNoEditor-<day>-<hh.mm.ss><Extension>", where the directory is
// "<base>-WindowsNoEditor-<mm.dd-hh.mm.ss>" of the first call in this process when
// bIncludeDateForDirectoryName is set, and "<base>-WindowsNoEditor-<changelist>" otherwise. The
// changelist is the engine version's, or the non-zero number after "-gABC=" on the command line
// (which must have been set). Each part keeps only its last 100 characters.
FString MakeProfileFileName(const FString& Extension, bool bIncludeDateForDirectoryName);
