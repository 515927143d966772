// The package saver. Objects write their bodies twice: the first pass only gathers the names and
// imports they use, so that the tables (whose sizes fix where every body starts) can be written
// before the bodies, and every position an object records while saving (inline bulk payloads, for
// one) is the position in the file.
#include "UObject/SavePackage.h"

#include "HAL/FileManager.h"
#include "Logging/LogMacros.h"
#include "Serialization/CustomVersion.h"
#include "UObject/Class.h"
#include "UObject/LinkerSave.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectHash.h"

#include <algorithm>
#include <utility>

DEFINE_LOG_CATEGORY_STATIC(LogSavePackage, Log, All);

namespace SavePackageDetail {

// Package flags that describe the package in memory, not its file: a play-session copy, and
// compressed chunks, which this saver does not write.
constexpr uint32 PackageFlagsNotWritten = PackageFlag_PlaySession | PackageFlag_StoredCompressed;

FSavePackageResult Fail(const FString& Message) {
    FSavePackageResult Result;
    Result.Error = Message;
    FW_LOG(LogSavePackage, Warning, u"%s", *Message);
    return Result;
}

// Every object inside the package that is saved, sorted by path so that the same objects give
// the same file. A path sorts before the paths of its inners, so outers come first.
TArray<UObject*> CollectExports(UPackage* Package) {
    TArray<UObject*> Inside;
    CollectObjectsWithOuter(Package, Inside, true);
    struct FEntry {
        FString Path;
        UObject* Object;
    };
    TArray<FEntry> Entries;
    Entries.Reserve(Inside.Num());
    for (UObject* Object : Inside) {
        bool bSaved = true;
        for (const UObject* Each = Object; Each != nullptr && Each != Package && bSaved; Each = Each->GetOuter()) {
            bSaved = !Each->HasAnyFlags(EObjectFlags(RF_Transient | RF_PendingKill));
        }
        if (!bSaved) continue;
        FEntry& Entry = Entries[Entries.AddDefaulted()];
        UObjectBaseUtility::AppendPathName(Object, Package, Entry.Path);
        Entry.Object = Object;
    }
    std::sort(Entries.begin(), Entries.end(), [](const FEntry& A, const FEntry& B) { return A.Path < B.Path; });
    TArray<UObject*> Exports;
    Exports.Reserve(Entries.Num());
    for (const FEntry& Entry : Entries) Exports.Add(Entry.Object);
    return Exports;
}

// Fills the export entries' references and writes every body once. With the tables frozen the
// bodies are the file's; otherwise this is the gathering pass.
void WriteBodies(FLinkerSave& Linker) {
    for (FObjectExport& Export : Linker.ExportMap) {
        UObject* Object = Export.Object;
        Export.ClassIndex = Linker.MapObject(Object->GetClass());
        Export.OuterIndex = Linker.MapObject(Object->GetOuter());
        Export.SuperIndex = HasAnyCastFlags(Object, CASTCLASS_Struct)
                                ? Linker.MapObject(static_cast<UStruct*>(Object)->GetSuperStruct())
                                : 0;
        Export.ObjectName = Object->GetFName();
        Export.ObjectFlags = uint32(Object->GetFlags() & RF_Load);
        Linker.MapName(Export.ObjectName);

        Export.SerialOffset = int32(Linker.Tell());
        FObjectThreadContext& Context = FObjectThreadContext::Get();
        UObject* const PreviousSerialized = Context.SerializedObject;
        Context.SerializedObject = Object;
        Object->SerializeToArchive(Linker);
        Context.SerializedObject = PreviousSerialized;
        Export.SerialSize = int32(Linker.Tell() - Export.SerialOffset);
    }
}

} // namespace SavePackageDetail

FSavePackageResult SavePackageToMemory(UPackage* Package, TArray<uint8>& OutBytes, uint32 SaveFlags,
                                       const TCHAR* Filename) {
    using namespace SavePackageDetail;
    if (Package == nullptr) return Fail(FString(u"No package was given to save."));
    const FString PackageName = Package->GetFName().ToString();
    if (Package == GetTransientPackageObject()) return Fail(FString(u"The transient package is never saved."));
    if (Package->HasAnyPackageFlags(PackageFlag_CompiledIn)) {
        return Fail(FString::Printf(u"%s is made by code and is not saved.", *PackageName));
    }

    FLinkerSave Linker(Package, Filename ? Filename : *PackageName);
    for (UObject* Object : CollectExports(Package)) Linker.AddExport(Object);

    WriteBodies(Linker);
    if (!Linker.GetError().IsEmpty()) return Fail(FString::Printf(u"Saving %s failed: %s", *PackageName, *Linker.GetError()));
    Linker.FreezeTables();
    Linker.ResetBytes();

    FPackageFileSummary Summary;
    Summary.Tag = PACKAGE_FILE_TAG;
    Summary.FileVersion = FArchiveVersions::PackageFileVersion;
    Summary.LicenseeVersion = FArchiveVersions::LicenseeVersion;
    Summary.bUnversioned = (SaveFlags & SaveFlag_Unversioned) != 0;
    Summary.CustomVersions = FCustomVersionContainer::GetRegistered();
    Summary.FolderName = Package->FolderName.IsNone() ? FString() : Package->FolderName.ToString();
    // Editor-only data is never part of a package this program writes.
    Summary.PackageFlags = (Package->GetPackageFlags() & ~PackageFlagsNotWritten) | PackageFlagFilterEditorOnly;
    Summary.Guid = FGuid::NewGuid();
    Summary.NameCount = Linker.NameMap.Num();
    Summary.ImportCount = Linker.ImportMap.Num();
    Summary.ExportCount = Linker.ExportMap.Num();
    Summary.Generations.Add(FGenerationInfo{Summary.ExportCount, Summary.NameCount});
    Summary.SavedByEngineVersion = GEngineVersion;
    Summary.CompatibleWithEngineVersion = GEngineVersion;
    Linker.SetCustomVersions(Summary.CustomVersions);

    // The summary and the export table are written twice: their offsets and body positions are
    // known only after the bodies.
    Linker.Summary = Summary;
    Summary.Serialize(Linker);
    Summary.NameOffset = int32(Linker.Tell());
    for (FName& Name : Linker.NameMap) {
        FString Text = Name.IsNone() ? FString(u"None") : Name.GetPlainNameString();
        Linker << Text;
    }
    Summary.ImportOffset = int32(Linker.Tell());
    for (FObjectImport& Import : Linker.ImportMap) Linker << Import;
    Summary.ExportOffset = int32(Linker.Tell());
    for (FObjectExport& Export : Linker.ExportMap) Linker << Export;
    Summary.TotalHeaderSize = int32(Linker.Tell());

    WriteBodies(Linker);
    Summary.BulkDataStartOffset = Linker.Tell();
    Linker.WriteBulkPayloads(Summary.BulkDataStartOffset);
    const int64 FileSize = Linker.Tell();
    Linker.Seek(0);
    Summary.Serialize(Linker);
    Linker.Seek(Summary.ExportOffset);
    for (FObjectExport& Export : Linker.ExportMap) Linker << Export;
    if (!Linker.GetError().IsEmpty()) return Fail(FString::Printf(u"Saving %s failed: %s", *PackageName, *Linker.GetError()));
    if (Linker.IsError()) return Fail(FString::Printf(u"Saving %s failed: an object's data could not be written.", *PackageName));

    FSavePackageResult Result;
    Result.bSucceeded = true;
    Result.NameCount = Summary.NameCount;
    Result.ImportCount = Summary.ImportCount;
    Result.ExportCount = Summary.ExportCount;
    Result.FileSize = FileSize;
    OutBytes = std::move(Linker.GetBytes());
    Package->Guid = Summary.Guid;
    return Result;
}

FSavePackageResult SavePackage(UPackage* Package, const TCHAR* Filename, uint32 SaveFlags) {
    using namespace SavePackageDetail;
    if (Filename == nullptr || *Filename == 0) return Fail(FString(u"No file name was given to save the package to."));
    TArray<uint8> Bytes;
    FSavePackageResult Result = SavePackageToMemory(Package, Bytes, SaveFlags, Filename);
    if (!Result) return Result;

    // Written beside the target and moved over it, so a failed write never leaves half a package.
    IFileManager& Files = GetFileManager();
    const FString TempFilename = FString(Filename) + u".saving";
    FArchive* Writer = Files.CreateFileWriter(*TempFilename);
    if (Writer == nullptr) return Fail(FString::Printf(u"The package file '%s' cannot be written.", Filename));
    Writer->Serialize(Bytes.GetData(), Bytes.Num());
    const bool bWritten = Writer->Close() && !Writer->IsError();
    delete Writer;
    if (!bWritten || !Files.Move(Filename, *TempFilename, true)) {
        Files.Delete(*TempFilename);
        return Fail(FString::Printf(u"The package file '%s' cannot be written.", Filename));
    }
    Package->FileSize = Result.FileSize;
    if (!(SaveFlags & SaveFlag_KeepDirty)) Package->SetDirtyFlag(false);
    return Result;
}
