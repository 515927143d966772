// The import and export records of a package file's tables. A package index names an entry of
// either table: import i is -i-1, export i is i+1, 0 is none. The in-memory links (the object
// made or found for the entry, the loader that supplies an import) are the loader's business
// and are never stored.
#pragma once

#include "CoreTypes.h"
#include "Misc/Guid.h"
#include "UObject/NameTypes.h"

class FArchive;
class UObject;
class FLinkerLoad;

// Of an export's object flags only these are stored in a package (public, standalone,
// transactional, the class-default and archetype marks and the loading marks).
constexpr uint32 PackageStoredObjectFlagsMask = 0x0054003Fu;

struct FObjectImport {
    FName ClassPackage;
    FName ClassName;
    int32 OuterIndex = 0;
    FName ObjectName;

    // In memory only; reset whenever a record is read.
    UObject* XObject = nullptr;
    FLinkerLoad* SourceLinker = nullptr;
    int32 SourceIndex = -1;
};
FArchive& operator<<(FArchive& Ar, FObjectImport& Import);

struct FObjectExport {
    int32 ClassIndex = 0;
    int32 SuperIndex = 0;
    int32 OuterIndex = 0;
    FName ObjectName;
    // Only PackageStoredObjectFlagsMask bits are written or kept on read.
    uint32 ObjectFlags = 0;
    int32 SerialSize = 0;
    int32 SerialOffset = 0;
    bool bForcedExport = false;
    bool bNotForClient = false;
    bool bNotForServer = false;
    FGuid PackageGuid;
    uint32 PackageFlags = 0;
    // Stored from file version 365 on; older files leave it true.
    bool bNotForEditorGame = true;

    // In memory only.
    UObject* Object = nullptr;
    // The loader's chain of exports that share a hash bucket; -1 ends it.
    int32 HashNext = -1;
    // Creation failed for good: later references read as null.
    bool bExportLoadFailed = false;
    // Positions of the script-property data within the body, set while the body is read.
    int64 ScriptSerializationStartOffset = 0;
    int64 ScriptSerializationEndOffset = 0;
};
FArchive& operator<<(FArchive& Ar, FObjectExport& Export);

// The names the loader's own description uses for the same records.
using FPackageImport = FObjectImport;
using FPackageExport = FObjectExport;
