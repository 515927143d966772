// The two directories the file layers need before the services that own them exist: the
// executable's directory (process services) and the engine's root directory (the engine,
// game and user directory rules). One place, so that each switches to its owner in one line.
#pragma once

#include "CoreTypes.h"

class FString;

namespace FileSystemSeam {

// The directory relative file names are taken against, with "/" separators and a trailing
// "/". Until the process services exist this is the working directory at the first call:
// start-up makes the working directory the executable's before any file is opened, so relative
// names mean what they will mean then. Fixed for the process's life.
const FString& BaseDir();

// The engine's root directory ending in "/", or empty while the directory rules that know it
// do not exist (paths are then never found below it).
FString RootDir();

} // namespace FileSystemSeam
