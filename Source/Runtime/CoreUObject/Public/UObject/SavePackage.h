// Saving a package: its objects, with what they reference in other packages, are written as a
// package file the loading linker reads (summary, name, import and export tables, the tagged
// bodies, then bulk payloads). Game thread, or any one thread while nothing else touches the
// package's objects.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"

class UPackage;

enum ESavePackageFlags : uint32 {
    SaveFlag_None = 0,
    // Write zero versions: the loader then takes the running program's versions.
    SaveFlag_Unversioned = 0x1,
    // Leave the package's dirty mark as it is (a successful save clears it otherwise).
    SaveFlag_KeepDirty = 0x2,
};

struct FSavePackageResult {
    bool bSucceeded = false;
    // Why the save failed (names the object or file at fault); empty on success.
    FString Error;
    int32 NameCount = 0;
    int32 ImportCount = 0;
    int32 ExportCount = 0;
    int64 FileSize = 0;

    explicit operator bool() const { return bSucceeded; }
};

// Writes Package to Filename (through a temporary file next to it, so the file is either the old
// or the new one). Every object inside the package is saved except transient ones and their
// inners; references to those are written as null. Fails, writing nothing, when the package is
// the transient one or made by code, an object references an object that is in no package and is
// not transient, or the file cannot be written. The failure is also logged.
FSavePackageResult SavePackage(UPackage* Package, const TCHAR* Filename, uint32 SaveFlags = SaveFlag_None);

// The same, into OutBytes instead of a file (Filename only names the package in messages).
FSavePackageResult SavePackageToMemory(UPackage* Package, TArray<uint8>& OutBytes, uint32 SaveFlags = SaveFlag_None,
                                       const TCHAR* Filename = nullptr);
