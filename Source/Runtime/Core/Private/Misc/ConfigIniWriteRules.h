// Decisions the ini writer and the cache share about writing files.
#pragma once

#include "CoreTypes.h"

class FConfigFile;
class FString;

namespace ConfigIniWriteRules {

// Whether this run may change the file on disk at all: the file is not marked bNoSave, and the
// command line holds neither "nowrite" nor "Multiprocess" without "MultiprocessSaveConfig".
bool MayWrite(const FConfigFile& File);

// Whether the file lies under the generated config directory (full paths, ignoring case):
// such a file holds only the user's differences from its layers.
bool IsGeneratedFile(const FString& Filename);

} // namespace ConfigIniWriteRules
