// Values a crash report takes from services around the core in a form those services do not
// give directly: the log folder made absolute, and the culture queries that answer empty
// before the culture services have started.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

namespace CrashReportSources {

// The game's log directory (FPaths::GameLogDir) made absolute, ending in "/".
FString GameLogDir();

// The default culture's name (the default locale ICU found), and the current culture's name and
// Windows locale identifier; empty and 0 when there is none. The first call starts the
// culture services: make it on the game thread at start-up (CaptureStaticInfo does).
FString DefaultLocaleName();
FString CurrentCultureName();
uint32 CurrentCultureLCID();

} // namespace CrashReportSources
