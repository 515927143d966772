// The file services of the configuration: whole-file text reading and writing, file size and
// deletion. Paths are engine paths ('\\' accepted as a separator, relative paths taken against
// the executable's directory like every platform file operation). Game thread only, like the
// cache.
#pragma once

#include "CoreTypes.h"

class FString;

namespace ConfigFileIO {

// Reads a whole text file with FFileHelper::LoadFileToString (UTF-16 after FF FE or FE FF,
// otherwise UTF-8; a byte sequence that is not UTF-8 gives '?'). Zero characters in the file are
// dropped, so the text never ends before the file does. False, Out untouched, when the file
// cannot be opened or read.
bool LoadFileToString(FString& Out, const TCHAR* Path);

// Saves a text with FFileHelper::SaveStringToFile, the encoding detected: 8-bit when every
// character is below 0x80, otherwise UTF-16 little-endian after FF FE. The target always holds
// either its old or its complete new contents (a complete temporary file replaces it). Missing
// parent directories are created. False when any step fails; the target is then unchanged.
bool SaveStringToFile(const FString& Text, const TCHAR* Path);

// Size in bytes, -1 when there is no such file (directories count as missing).
int64 FileSize(const TCHAR* Path);

// Deletes a file; true when it is gone afterwards (also when it never existed).
bool DeleteFile(const TCHAR* Path);

} // namespace ConfigFileIO
