// The project dictionary: project short names (a ".uproject" file's name without extension)
// mapped to their project files, found in the folders that "*.uprojectdirs" files in a base
// directory list. Built on the start-up thread and only read afterwards.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"

class FProjectDictionary {
public:
    explicit FProjectDictionary(const FString& InBaseDir);

    // Rebuilds both tables from the disk: every non-comment line of each "*.uprojectdirs" file
    // of BaseDir names a folder (relative to BaseDir) whose sub-folders hold project files. A
    // file that cannot be read is skipped.
    void Refresh();
    // The project file of that name (ignoring case) relative to BaseDirectory (a directory, with
    // a trailing "/"), or the empty string when the name is unknown.
    FString GetRelativeProjectPathForGame(const TCHAR* GameName, const FString& BaseDirectory) const;

    // Folders holding project folders: absolute, no trailing "/", unique ignoring case.
    const TArray<FString>& GetProjectRootDirs() const { return ProjectRootDirs; }

    // The dictionary of the root directory, built on the first call and kept until exit.
    static FProjectDictionary& GetDefault();

private:
    FString BaseDir;
    TArray<FString> ProjectRootDirs;
    // Keys are stored lower-case: names compare ignoring case.
    TMap<FString, FString> ShortProjectNameDictionary;
};
