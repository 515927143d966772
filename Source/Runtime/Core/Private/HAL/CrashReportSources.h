// Where crash reports take the values of services around the core: the root and log folders,
// temporary file names, the build markers, the culture and the graphics adapter. Those not yet
// in the core are made here; each is asked for here only, so switching to the real service is
// one edit.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

namespace CrashReportSources {

// The root directory (FPaths::RootDir): absolute, ending in "/".
FString RootDir();
// The game's log directory (FPaths::GameLogDir) made absolute, ending in "/".
FString GameLogDir();
// A file name in Directory, Prefix + 32 hex digits of a new GUID + Extension, naming no file yet.
FString CreateTempFilename(const FString& Directory, const TCHAR* Prefix, const TCHAR* Extension);

// Build markers: "Build/NotForLicensees/CinderInternal.txt" and "Build/PerforceBuild.txt" in
// the engine directory, "Engine/Build/SourceDistribution.txt" below the root; each looked for
// once.
bool IsInternalBuild();
bool IsPerforceBuild();
bool IsSourceDistribution();
// FApp::IsEngineInstalled.
bool IsEngineInstalled();

// The default culture's name (the default locale ICU found), and the current culture's name and
// Windows locale identifier; empty and 0 when there is none. The first call starts the
// culture services: make it on the game thread at start-up (CaptureStaticInfo does).
FString DefaultLocaleName();
FString CurrentCultureName();
uint32 CurrentCultureLCID();
// The primary graphics adapter's brand; empty until the display services exist.
FString PrimaryGPUBrand();

// Writes Text as UTF-8 without a byte-order mark through the file manager, creating the
// folders on the way. False when the file cannot be written.
bool SaveTextToFileUtf8(const FString& Text, const FString& Filename);

} // namespace CrashReportSources
