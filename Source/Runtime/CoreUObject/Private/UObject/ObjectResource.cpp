/*
 * One operator per table entry handles both reading and writing, and the archive's direction
 * decides which happens.
 */
#include "UObject/ObjectResource.h"

#include "Serialization/Archive.h"

namespace ObjectResourceDetail {
// The first file version that stores the not-for-editor-game flag.
constexpr int32 VerNotForEditorGame = 365;
} // namespace ObjectResourceDetail

FArchive& operator<<(FArchive& Ar, FObjectImport& Import) {
    Ar << Import.ClassPackage << Import.ClassName << Import.OuterIndex << Import.ObjectName;
    if (Ar.IsLoading()) {
        // The load-time links are cleared so that no link from earlier use survives.
        Import.XObject = nullptr;
        Import.SourceLinker = nullptr;
        Import.SourceIndex = -1;
    }
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FObjectExport& Export) {
    Ar << Export.ClassIndex << Export.SuperIndex << Export.OuterIndex << Export.ObjectName;
    uint32 StoredFlags = Export.ObjectFlags & PackageStoredObjectFlagsMask;
    Ar << StoredFlags;
    // Flags are masked on both sides, so bits outside the mask are never written and never taken
    // from the file.
    if (Ar.IsLoading()) Export.ObjectFlags = StoredFlags & PackageStoredObjectFlagsMask;
    Ar << Export.SerialSize << Export.SerialOffset << Export.bForcedExport << Export.bNotForClient
       << Export.bNotForServer << Export.PackageGuid << Export.PackageFlags;
    // Older files lack this field, so bNotForEditorGame keeps its prior value.
    if (Ar.GetPackageFileVersion() >= ObjectResourceDetail::VerNotForEditorGame) Ar << Export.bNotForEditorGame;
    return Ar;
}
