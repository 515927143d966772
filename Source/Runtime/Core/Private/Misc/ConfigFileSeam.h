// The few file and path services the configuration cache needs, in one place until the file
// manager and the path layer exist: whole-file text reading and writing, file size, deletion,
// and the directories that ini texts and the writer refer to. Paths are Windows-style engine
// paths: '\' is accepted as a separator and mapped to '/'. Game thread only, like the cache.
#pragma once

#include "CoreTypes.h"

class FString;

namespace ConfigFileSeam {

// Reads a whole text file with FFileHelper::LoadFileToString; zero characters in the file are
// dropped, so the text never ends before the file does. False, Out untouched, when the file
// cannot be opened or read.
bool LoadFileToString(FString& Out, const TCHAR* Path);

// Saves a text with FFileHelper::SaveStringToFile, detecting the encoding (8-bit when every
// character is below 0x80, otherwise UTF-16 little-endian after FF FE): the target always holds
// either its old or its complete new contents. Missing parent directories are created. False
// when any step fails; the target is then unchanged.
bool SaveStringToFile(const FString& Text, const TCHAR* Path);

// Size in bytes, -1 when there is no such file (directories count as missing).
int64 FileSize(const TCHAR* Path);

// Deletes a file; true when it is gone afterwards (also when it never existed).
bool DeleteFile(const TCHAR* Path);

// An absolute form of a path: '/' separators, relative paths resolved against the working
// directory, "." and ".." segments collapsed.
FString ConvertRelativePathToFull(const FString& Path);

// The directory of generated (user-saved) ini files, ending in '/'. Until the path layer
// exists the game directory is the working directory, so this is "Saved/Config/".
FString GeneratedConfigDir();

// The directory an ini text's "%GAMEDIR%", "%ENGINEUSERDIR%",
// "%ENGINEVERSIONAGNOSTICUSERDIR%" or "%APPSETTINGSDIR%" stands for. False while the path layer
// that knows it does not exist; the token then stays in the text.
bool GetSubstitutionDirectory(const TCHAR* Token, FString& OutDirectory);

} // namespace ConfigFileSeam
