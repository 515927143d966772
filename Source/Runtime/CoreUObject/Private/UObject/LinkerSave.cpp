/*
 * Builds a package file in memory as its objects serialize through this archive. It turns every
 * name and object pointer into a table index: one-based positive indices for exports, negative
 * indices for imports, and 0 for null or unsaved objects. Names are keyed by their plain string,
 * and the number part is written beside the index. Once bTablesFrozen is set, a name or import
 * seen for the first time is recorded as an error. Bulk payloads are registered with the positions
 * of their placeholder fields. WriteBulkPayloads then appends each payload and patches those
 * fields in place.
 */
#include "UObject/LinkerSave.h"

#include "HAL/MemoryOps.h"
#include "Misc/StringAssetReference.h"
#include "Serialization/BulkData.h"
#include "UObject/Class.h"
#include "UObject/LazyObjectPtr.h"
#include "UObject/Object.h"
#include "UObject/Package.h"

FLinkerSave::FLinkerSave(UPackage* InRoot, const TCHAR* InFilename) : FLinker(InRoot, InFilename) {
    LinkerType = SavingLinkerType;
    bSaving = true;
    bPersistent = true;
    SetPackageFileVersion(FArchiveVersions::PackageFileVersion);
    SetLicenseeVersion(FArchiveVersions::LicenseeVersion);
    SetEngineVersion(GEngineVersion);
    // "None" first, as every package has it: an empty name then costs no lookup on loading.
    MapName(FName());
}

// Returns null when the archive has no linker or its linker is not a saving one, so the
// static_cast only ever sees a saving linker.
FLinkerSave* FLinkerSave::FromArchive(FArchive& Ar) {
    FLinker* Linker = Ar.GetLinker();
    return Linker != nullptr && Linker->LinkerType == SavingLinkerType ? static_cast<FLinkerSave*>(Linker) : nullptr;
}

// Only the first message is kept, so it names the first failure, but the archive error flag is set
// on every call.
void FLinkerSave::SetSaveError(const FString& Message) {
    if (Error.IsEmpty()) Error = Message;
    SetError();
}

// ---- Tables ----

void FLinkerSave::AddExport(UObject* Object) {
    // The stored index is the count after adding, so exports are one-based: the third export maps
    // to 3 and lives at ExportMap[2].
    FObjectExport& Export = ExportMap[ExportMap.AddDefaulted()];
    Export.Object = Object;
    ObjectIndices.Add(Object, ExportMap.Num());
}

int32 FLinkerSave::FindExportIndex(const UObject* Object) const {
    const int32* Found = ObjectIndices.Find(Object);
    // Import entries are negative and unknown objects are absent, so both give 0.
    return Found != nullptr && *Found > 0 ? *Found : 0;
}

// The key ignores the name's number: "A_2" and "A_5" share one entry, and SerializeName writes the
// number separately. A repeated name returns its first index. After freezing, a new name gives -1.
int32 FLinkerSave::MapName(FName Name) {
    const FString Plain = Name.IsNone() ? FString(u"None") : Name.GetPlainNameString();
    std::u16string Key(*Plain, size_t(Plain.Len()));
    const auto Found = NameIndices.find(Key);
    if (Found != NameIndices.end()) return Found->second;
    if (bTablesFrozen) {
        SetSaveError(FString::Printf(u"The name '%s' appeared after the name table was written: an object wrote "
                                     u"different data on the second pass.",
                                     *Plain));
        return -1;
    }
    NameIndices.emplace(std::move(Key), NameMap.Num());
    // The table keeps the plain name with no number.
    NameMap.Add(Name.IsNone() ? FName() : FName(*Plain));
    return NameMap.Num() - 1;
}

// An object counts as unsaved if it, or any outer up its chain, is transient or pending kill.
bool FLinkerSave::IsSaved(const UObject* Object) {
    for (const UObject* Each = Object; Each != nullptr; Each = Each->GetOuter()) {
        if (Each->HasAnyFlags(EObjectFlags(RF_Transient | RF_PendingKill))) return false;
    }
    return true;
}

// A found entry is returned whether it is an export (positive) or an import (negative).
int32 FLinkerSave::MapObject(UObject* Object) {
    if (Object == nullptr) return 0;
    if (const int32* Found = ObjectIndices.Find(Object)) return *Found;
    UObject* Outermost = Object->GetOutermostObject();
    // Objects of this package that were never added as exports are written as null (0).
    if (Outermost == LinkerRoot) return 0; // inside the package but not saved
    // Objects made by code (classes, their packages) carry the transient mark, yet loaders find
    // them by name: they are imported.
    const bool bMadeByCode = Object->HasAnyFlags(RF_Native) ||
                             (IsPackageObject(Outermost) &&
                              static_cast<UPackage*>(Outermost)->HasAnyPackageFlags(PackageFlag_CompiledIn));
    if (!bMadeByCode && !IsSaved(Object)) return 0;
    // An outer chain that ends outside every package, or in the transient package, cannot be
    // imported, so it is reported and written as 0.
    if (!IsPackageObject(Outermost) || Outermost == GetTransientPackageObject()) {
        const UObject* Referencer = FObjectThreadContext::Get().SerializedObject;
        SetSaveError(FString::Printf(u"%s references %s, which is in no package and is not transient.",
                                     Referencer ? *Referencer->GetClassAndPathName() : u"The package",
                                     *Object->GetClassAndPathName()));
        return 0;
    }
    return MapImport(Object);
}

int32 FLinkerSave::MapImport(UObject* Object) {
    if (bTablesFrozen) {
        SetSaveError(FString::Printf(u"%s was referenced after the import table was written: an object wrote "
                                     u"different data on the second pass.",
                                     *Object->GetClassAndPathName()));
        return 0;
    }
    // The outer chain first: an import names its outer by index.
    const int32 OuterIndex = Object->GetOuter() ? MapObject(Object->GetOuter()) : 0;
    UClass* Class = Object->GetClass();
    FObjectImport Import;
    Import.ClassPackage = Class->GetOutermostObject()->GetFName();
    Import.ClassName = Class->GetFName();
    Import.OuterIndex = OuterIndex;
    Import.ObjectName = Object->GetFName();
    Import.XObject = Object;
    // Adding all three names now puts them in the name table before it is frozen.
    MapName(Import.ClassPackage);
    MapName(Import.ClassName);
    MapName(Import.ObjectName);
    // Add returns the position, so the first import is -1 and the second is -2.
    const int32 Index = -(ImportMap.Add(Import) + 1);
    ObjectIndices.Add(Object, Index);
    return Index;
}

// ---- Bulk payloads ----

void FLinkerSave::AddBulkPayload(FBulkData* Block, int64 SizeOnDiskPosition, int64 OffsetPosition) {
    // The two positions are where the placeholder size and offset were written. WriteBulkPayloads
    // seeks back to them.
    BulkPayloads.Add(FBulkPayload{Block, SizeOnDiskPosition, OffsetPosition});
}

// Payloads are written from the current position onward. For example, with BulkDataStartOffset
// 1000 and a 50-byte payload starting at 1200, the size field gets 50 and the offset field gets
// 200. Each step seeks back to End so the next payload follows directly. The int32 size fits
// because Serialize refuses to grow past 0x7FFFFFFF bytes.
void FLinkerSave::WriteBulkPayloads(int64 BulkDataStartOffset) {
    for (const FBulkPayload& Payload : BulkPayloads) {
        const int64 Start = Tell();
        Payload.Block->SerializePayload(*this);
        const int64 End = Tell();
        int32 SizeOnDisk = int32(End - Start);
        int64 Offset = Start - BulkDataStartOffset;
        Seek(Payload.SizeOnDiskPosition);
        *this << SizeOnDisk;
        Seek(Payload.OffsetPosition);
        *this << Offset;
        Seek(End);
    }
}

// Drops the bytes and payload records but keeps the name and object tables, so a rewrite reuses
// the same indices.
void FLinkerSave::ResetBytes() {
    Bytes.Reset();
    Position = 0;
    BulkPayloads.Reset();
}

// ---- Archive ----

void FLinkerSave::Serialize(void* Data, int64 Length) {
    // Writes at Position, overwriting and growing only as needed. For example, with Position 10,
    // Length 8 and 12 bytes present, the buffer grows by 6 to 18 bytes.
    if (Length <= 0) return;
    const int64 End = Position + Length;
    if (End > int64(0x7FFFFFFF)) {
        SetSaveError(FString(u"The package is larger than 2 GiB."));
        return;
    }
    if (End > Bytes.Num()) Bytes.AddUninitialized(int32(End - Bytes.Num()));
    FMemoryOps::Memcpy(Bytes.GetData() + Position, Data, SIZE_T(Length));
    Position = End;
}

// The end of the data is a valid target. Anything beyond it sets the error and leaves Position
// unchanged.
void FLinkerSave::Seek(int64 InPos) {
    if (InPos < 0 || InPos > Bytes.Num()) {
        SetError();
        return;
    }
    Position = InPos;
}

FArchive& FLinkerSave::SerializeName(FName& Value) {
    // On a frozen table this writes -1 as the index.
    int32 Index = MapName(Value);
    int32 Number = Value.GetNumber();
    return *this << Index << Number;
}

FArchive& FLinkerSave::SerializeObject(UObject*& Value) {
    int32 Index = MapObject(Value);
    return *this << Index;
}

FArchive& FLinkerSave::SerializeLazyObjectPtr(FLazyObjectPtr& Value) {
    // Only the unique id is stored, not an object index.
    FGuid Id = Value.GetUniqueID();
    return *this << Id;
}

FArchive& FLinkerSave::SerializeAssetPtr(FAssetPtr& Value) {
    FStringAssetReference Reference = Value.GetUniqueID();
    return SerializeStringAssetReference(Reference);
}

FArchive& FLinkerSave::SerializeStringAssetReference(FStringAssetReference& Value) {
    FString Path = Value.ToString();
    return *this << Path;
}
