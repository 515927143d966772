#include "UObject/LinkerLoad.h"

#include "LinkerHashCheckingReader.h"

#include "HAL/FileManager.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "HAL/PlatformTime.h"
#include "Internationalization/Text.h"
#include "Logging/MessageLog.h"
#include "Misc/AssertionMacros.h"
#include "Misc/EngineVersion.h"
#include "Misc/PackageName.h"
#include "Misc/SecureHash.h"
#include "Serialization/AsyncFileReaderArchive.h"
#include "Serialization/AsyncIOSystemBase.h"
#include "Serialization/AsyncLoading.h"
#include "Serialization/BufferReader.h"
#include "Serialization/CustomVersion.h"
#include "UObject/Class.h"
#include "UObject/LinkerPlaceholders.h"
#include "UObject/LoadedObjectList.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

FLinkerLoad::FOnPackageLinkerCreated FLinkerLoad::PackageLinkerCreatedEvent;
FLinkerLoad::FOnRedirectorFollowed FLinkerLoad::RedirectorFollowedEvent;

namespace LinkerLoadDetail {
UObject* ConstructExportObject(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags, UObject* Template) {
    return StaticNewObject(Class, Outer, Name, Flags, Template);
}
UObject* RedirectorDestination(UObject* Object) {
    return (Object && UObjectRedirector::StaticClass() && Object->IsA(UObjectRedirector::StaticClass()))
               ? static_cast<UObjectRedirector*>(Object)->DestinationObject
               : nullptr;
}
} // namespace LinkerLoadDetail

FLinkerConstructObjectFn GLinkerConstructObject = &LinkerLoadDetail::ConstructExportObject;
FLinkerRedirectorDestinationFn GLinkerRedirectorDestination = &LinkerLoadDetail::RedirectorDestination;

namespace LinkerLoadDetail {

// Whether objects of Class have room for the native class whose constructor makes them. A
// loaded class takes its constructor from its super when it is bound, and its size and its
// super from its body afterwards: a damaged body can leave it unlinked (size 0) or under another
// super than the constructor came from, and constructing into too few bytes is fatal.
bool HasRoomForNativeConstructor(const UClass* Class) {
    // Class flags come from the body as well; only the object flag says the class was made by code.
    // A chain that a body cut off before any such class still holds objects: those of the root.
    const UClass* Native = Class;
    while (Native != nullptr && !Native->HasAnyFlags(RF_Native)) Native = Native->GetSuperClass();
    if (Native == Class) return true;
    if (Native == nullptr) Native = UObject::StaticClass();
    return Native->ClassConstructorFn == Class->ClassConstructorFn && Class->StructSize >= Native->StructSize;
}

// The summary sits at the file's start; one request brings it and the start of the tables.
constexpr int64 SummaryPrecacheBytes = 32768;
// Object flags a loaded object starts with: needs load, needs post-load (and of its
// subobjects), was loaded.
constexpr uint32 LoadedObjectFlags = RF_NeedLoad | RF_NeedPostLoad | RF_NeedPostLoadSubobjects | RF_WasLoaded;
// Deepest nesting of export creation, import creation and body reading on one thread. Real
// packages nest a few dozen levels; a deeper chain comes from a damaged or hostile file.
constexpr int32 MaxCreationDepth = 384;
// Class flags the creation path tests.
constexpr uint32 ClassFlag_Transient = 0x00000008u;
constexpr uint32 ClassFlag_SkipSizeCheck = 0x02000000u;
constexpr uint32 ClassFlag_ReresolveImport = 0x80000000u;

struct FPreloadedFile {
    volatile int32* Counter = nullptr;
    uint8* Buffer = nullptr;
    int64 Size = 0;
};

TMap<FString, FPreloadedFile>& GetPreloadMap() {
    static TMap<FString, FPreloadedFile> Map;
    return Map;
}

bool IsObjectRedirector(const UObject* Object) {
    return Object && UObjectRedirector::StaticClass() && Object->IsA(UObjectRedirector::StaticClass());
}

UClass* FindCoreClass(FName Name) {
    UObject* CorePackage = FindObjectInHashTables(nullptr, nullptr, FName(u"/Script/CoreUObject"), false, false, RF_NoFlags);
    if (!CorePackage) return nullptr;
    UObject* Found = FindObjectInHashTables(nullptr, CorePackage, Name, false, false, RF_NoFlags);
    return HasAnyCastFlags(Found, CASTCLASS_Class) ? static_cast<UClass*>(Found) : nullptr;
}

// Marks for the cycle checks of the outer chains.
enum EVisit : uint8 { Unvisited = 0, Visiting = 1, Done = 2 };

} // namespace LinkerLoadDetail

FLinkerLoad::FCreationDepthScope::FCreationDepthScope(FLinkerLoadThreadContext& InContext) : Context(InContext) {
    ++Context.CreationDepth;
}
FLinkerLoad::FCreationDepthScope::~FCreationDepthScope() { --Context.CreationDepth; }
bool FLinkerLoad::FCreationDepthScope::IsTooDeep() const {
    return Context.CreationDepth > LinkerLoadDetail::MaxCreationDepth;
}

// ---------------------------------------------------------------------------------------------
// Construction and the package's linker field

FLinkerLoad* GetPackageLinkerField(UPackage* Package) { return Package ? Package->LinkerLoad : nullptr; }

UPackage* FindOrCreatePackageForLinker(FName PackageName) {
    if (PackageName.IsNone() || !UPackage::StaticClass()) return nullptr;
    // The name comes from a package file: it is taken as one top-level name, never parsed as a
    // path (no outer packages, no configuration prefixes).
    UObject* Existing = FindObjectInHashTables(nullptr, nullptr, PackageName, false, false, RF_NoFlags);
    if (Existing) return IsPackageObject(Existing) ? static_cast<UPackage*>(Existing) : nullptr;
    return static_cast<UPackage*>(StaticNewObject(UPackage::StaticClass(), nullptr, PackageName, RF_Public));
}

FLinkerLoad::FLinkerLoad(UPackage* InParent, const TCHAR* InFilename, uint32 InLoadFlags)
    : FLinker(InParent, InFilename), FArchive(), LoadFlags(InLoadFlags), OwnerThread(FPlatformTLS::GetCurrentThreadId()) {
    for (int32& Head : ExportHash) Head = -1;
    bLoading = true;
    bPersistent = true;
    if (InParent) InParent->LinkerLoad = this;
}

FLinkerLoad::~FLinkerLoad() { DetachLinker(); }

// ---------------------------------------------------------------------------------------------
// Creation

FLinkerLoad* FLinkerLoad::CreateLinker(UPackage* Parent, const TCHAR* InFilename, uint32 InLoadFlags) {
    FLinkerLoad* Linker = GetPackageLinkerField(Parent);
    const bool bMadeHere = Linker == nullptr;
    if (bMadeHere) Linker = new FLinkerLoad(Parent, InFilename, InLoadFlags & ~uint32(LoadFlag_DeferDependencyLoads));
    const uint32 PreviousFlags = Linker->LoadFlags;
    Linker->LoadFlags |= InLoadFlags & LoadFlag_DeferDependencyLoads;

    FLinkerLoadThreadContext& Context = FLinkerLoadThreadContext::Get();
    FLinkerLoad* PreviousUnderCreation = Context.LinkerUnderCreation;
    Context.LinkerUnderCreation = Linker;
    const ELinkerStatus Status = Linker->Tick(0.0f, false, false);
    Context.LinkerUnderCreation = PreviousUnderCreation;
    Linker->LoadFlags = PreviousFlags;

    if (Status == LINKER_Failed) {
        // A refused package is reported here (the file was found but cannot be used), and the
        // linker, no longer reachable from its package, is released unless another owner (the
        // one that made it) still holds it.
        const FString Reason = Linker->FailureReason.IsEmpty() ? FString(u"The package could not be read.")
                                                                : Linker->FailureReason;
        FTextNamedArgs Args;
        Args.Add(FString(u"Filename"), FTextArgValue(FText::FromString(Linker->Filename)));
        Args.Add(FString(u"Reason"), FTextArgValue(FText::FromString(Reason)));
        ReportLoadError(nullptr, *Linker->Filename,
                        FText::Format(FText::CreateLocalizedLiteral(u"Package '{Filename}' is refused: {Reason}", u"Linker",
                                                                    u"PackageRefused"),
                                      Args),
                        FText::CreateLocalizedLiteral(u"Package refused", u"Linker", u"PackageRefusedShort"), Parent,
                        InLoadFlags);
        if (bMadeHere) delete Linker;
        return nullptr;
    }
    PackageLinkerCreatedEvent.Broadcast(Parent);
    return Linker;
}

FLinkerLoad::ELinkerStatus FLinkerLoad::Tick(float InTimeLimit, bool bInUseTimeLimit, bool bInUseFullTimeLimit) {
    if (bCreationFinished) return LINKER_Loaded;
    SliceSeconds = InTimeLimit;
    bTimeSliced = bInUseTimeLimit;
    bUseWholeSlice = bInUseFullTimeLimit;
    bOutOfTime = false;
    SliceStartTime = FPlatformTime::Seconds();

    // The creation steps in order; case 7 records that the tables have been read and checked. A
    // step that finished is never run again, so a tick always resumes with unfinished work
    // (a slice shorter than one step boundary still makes progress on every tick).
    constexpr int32 NumSteps = 11;
    auto RunStep = [this](int32 Step) -> ELinkerStatus {
        switch (Step) {
            case 0: return CreateLoader();
            case 1: return SerializePackageFileSummary();
            case 2: return SerializeNameMap();
            case 3: return SerializeImportMap();
            case 4: return SerializeExportMap();
            case 5: return ValidateTables();
            case 6: return StartTextureAllocations();
            case 7: bHasReadTables = true; return LINKER_Loaded;
            case 8: return CreateExportHash();
            case 9: return LookForExistingExports();
            default: return FinishCreation();
        }
    };

    ELinkerStatus Status = LINKER_Loaded;
    for (;;) {
        Status = LINKER_Loaded;
        for (int32 Step = StepsDone; Step < NumSteps; ++Step) {
            Status = RunStep(Step);
            if (Status != LINKER_Loaded) break;
            StepsDone = Step + 1;
            if (StepsDone < NumSteps && HasTimeRunOut(u"step", 1)) {
                Status = LINKER_TimedOut;
                break;
            }
        }
        if (Status != LINKER_TimedOut) break;
        // A step that waits for data is repeated at once without a time limit; with the whole
        // slice it is repeated until the slice is used up.
        if (!bTimeSliced) continue;
        if (bUseWholeSlice && !HasTimeRunOut(u"Checking Full Timer", 1)) continue;
        break;
    }
    if (Status == LINKER_Failed && LinkerRoot && LinkerRoot->LinkerLoad == this) LinkerRoot->LinkerLoad = nullptr;
    return Status;
}

bool FLinkerLoad::HasTimeRunOut(const TCHAR* Label, int32 Granularity) {
    (void)Label;
    ++ClockCheckCount;
    if (bOutOfTime || !bTimeSliced || Granularity <= 0 || (ClockCheckCount % Granularity) != 0) return bOutOfTime;
    bOutOfTime = FPlatformTime::Seconds() - SliceStartTime > double(SliceSeconds);
    return bOutOfTime;
}

FLinkerLoad::ELinkerStatus FLinkerLoad::Refuse(const TCHAR* Reason) {
    if (FailureReason.IsEmpty()) FailureReason = Reason;
    return LINKER_Failed;
}

FLinkerLoad::ELinkerStatus FLinkerLoad::CreateLoader() {
    using namespace LinkerLoadDetail;
    if (!bLoaderCreated) {
        TMap<FString, FPreloadedFile>& PreloadMap = GetPreloadMap();
        if (FPreloadedFile* Preloaded = PreloadMap.Find(Filename)) {
            while (FPlatformAtomics::AtomicRead(Preloaded->Counter) != 0) FPlatformProcess::Sleep(0.0f);
            FileArchive = new FLinkerHashCheckingReader(Preloaded->Buffer, Preloaded->Size, *Filename);
            delete Preloaded->Counter;
            PreloadMap.Remove(Filename);
        } else if ((LoadFlags & LoadFlag_MemoryReader) || !(LoadFlags & LoadFlag_Async)) {
            FArchive* Reader = GetFileManager().CreateFileReader(*Filename);
            if (!Reader) return Refuse(u"The package file cannot be opened.");
            // A file with a registered content hash is read whole, so that its bytes can be
            // checked against the hash when the linker lets go of them.
            const bool bHashRegistered = FSHA1::GetFileSHAHash(*Filename, nullptr);
            if ((LoadFlags & LoadFlag_MemoryReader) || bHashRegistered) {
                const int64 Size = Reader->TotalSize();
                uint8* Buffer = static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(Size > 0 ? Size : 1)));
                if (Size > 0) Reader->Serialize(Buffer, Size);
                const bool bReadFailed = Reader->IsError();
                delete Reader;
                if (bReadFailed) {
                    FMemoryOps::Free(Buffer);
                    return Refuse(u"The package file cannot be read.");
                }
                if (bHashRegistered) {
                    FileArchive = new FLinkerHashCheckingReader(Buffer, Size, *Filename);
                } else {
                    FileArchive = new FBufferReader(Buffer, Size, true, true);
                }
            } else {
                FileArchive = Reader;
            }
        } else {
            FAsyncFileReaderArchive* Reader = new FAsyncFileReaderArchive(*Filename);
            if (Reader->IsError()) {
                delete Reader;
                return Refuse(u"The package file cannot be opened.");
            }
            FileArchive = Reader;
        }
        SetPackageFileVersion(FArchiveVersions::PackageFileVersion);
        SetLicenseeVersion(FArchiveVersions::LicenseeVersion);
        SetEngineVersion(GEngineVersion);
        bLoading = true;
        bPersistent = true;
        bLoaderCreated = true;
    }
    if (!bSummaryRead) {
        const int64 Size = FileArchive->TotalSize();
        // Nothing to wait for in an empty file: the summary's read would never be ready.
        if (Size <= 0) return Refuse(u"The package file is empty.");
        if (!FileArchive->Precache(0, Size < SummaryPrecacheBytes ? Size : SummaryPrecacheBytes)) {
            return FileArchive->IsError() ? Refuse(u"The package file cannot be read.") : LINKER_TimedOut;
        }
    }
    return StepResult();
}

FLinkerLoad::ELinkerStatus FLinkerLoad::SerializePackageFileSummary() {
    if (bSummaryRead) return StepResult();
    Seek(0);
    Summary.Serialize(*this);

    FString Reason;
    // The tag and versions first: a refused file's remaining fields were never read.
    if (!Summary.IsLoadable(-1, &Reason)) return Refuse(*Reason);
    if (IsError()) return Refuse(u"The package summary is truncated.");
    if (Summary.LicenseeVersion > FArchiveVersions::LicenseeVersion) {
        return Refuse(u"The package was saved by a newer licensee version.");
    }
    if (!GEngineVersion.IsCompatibleWith(Summary.CompatibleWithEngineVersion)) {
        return Refuse(u"The package was saved by an incompatible engine version.");
    }
    if (!(Summary.PackageFlags & PackageFlagFilterEditorOnly)) {
        return Refuse(u"The package holds editor-only data.");
    }
    const FCustomVersionContainer& Registered = FCustomVersionContainer::GetRegistered();
    for (const FCustomVersion& Version : Summary.CustomVersions.GetAllVersions()) {
        const FCustomVersion* Known = Registered.GetVersion(Version.Key);
        if (Known && Version.Version > Known->Version) return Refuse(u"The package uses a newer custom version.");
    }

    FArchive* Archives[] = {FileArchive, this};
    for (FArchive* Ar : Archives) {
        Ar->SetPackageFileVersion(Summary.FileVersion);
        Ar->SetLicenseeVersion(Summary.LicenseeVersion);
        Ar->SetEngineVersion(Summary.SavedByEngineVersion);
        Ar->SetCustomVersions(Summary.CustomVersions);
    }

    if (Summary.PackageFlags & PackageFlag_StoredCompressed) {
        if (!FileArchive->SetCompressionMap(&Summary.CompressedChunks, ECompressionFlags(Summary.CompressionFlags))) {
            const int64 Position = FileArchive->Tell();
            const bool bSwapping = FileArchive->IsByteSwapping();
            delete FileArchive;
            FAsyncFileReaderArchive* Reader = new FAsyncFileReaderArchive(*Filename);
            FileArchive = Reader;
            if (Reader->IsError()) return Refuse(u"The package file cannot be reopened for its compressed chunks.");
            Reader->Seek(Position);
            Reader->bForceByteSwapping = bSwapping;
            Reader->SetPackageFileVersion(Summary.FileVersion);
            Reader->SetLicenseeVersion(Summary.LicenseeVersion);
            Reader->SetEngineVersion(Summary.SavedByEngineVersion);
            Reader->SetCustomVersions(Summary.CustomVersions);
            if (!Reader->SetCompressionMap(&Summary.CompressedChunks, ECompressionFlags(Summary.CompressionFlags))) {
                return Refuse(u"The package's compressed chunk map is refused.");
            }
        }
    }

    // Every count and table position against the data actually there: a hostile count must
    // not size an allocation, and no table may start past the end.
    if (!Summary.IsLoadable(TotalSize(), &Reason)) return Refuse(*Reason);

    if (LinkerRoot) {
        const uint32 Kept = LinkerRoot->GetPackageFlags() & PackageFlag_PlaySession;
        LinkerRoot->ClearPackageFlags(~Kept);
        LinkerRoot->SetPackageFlags(Summary.PackageFlags);
        LinkerRoot->FolderName = Summary.FolderName.IsEmpty() ? FName() : FName(*Summary.FolderName);
        LinkerRoot->ChunkIDs = Summary.ChunkIDs;
        LinkerRoot->Guid = Summary.Guid;
        LinkerRoot->FileSize = TotalSize();
        LinkerRoot->LinkerPackageVersion = Summary.FileVersion;
        LinkerRoot->LinkerLicenseeVersion = Summary.LicenseeVersion;
        LinkerRoot->LinkerCustomVersions = Summary.CustomVersions;
    }

    bPackageArchiveSwitch = (Summary.PackageFlags & PackageFlag_ArchiveSwitch) == 0;
    ImportMap.Reserve(Summary.ImportCount);
    ExportMap.Reserve(Summary.ExportCount);
    NameMap.Reserve(Summary.NameCount);
    bSummaryRead = true;
    return StepResult();
}

FLinkerLoad::ELinkerStatus FLinkerLoad::SerializeNameMap() {
    if (NamesRead >= Summary.NameCount) return StepResult();
    if (!bNameMapPrecached) {
        Seek(Summary.NameOffset);
        if (Summary.TotalHeaderSize > 0 && Summary.TotalHeaderSize > Summary.NameOffset &&
            !FileArchive->Precache(Summary.NameOffset, int64(Summary.TotalHeaderSize) - Summary.NameOffset)) {
            return FileArchive->IsError() ? Refuse(u"The package's name table cannot be read.") : LINKER_TimedOut;
        }
        bNameMapPrecached = true;
        TableResumePosition = Summary.NameOffset;
    }
    Seek(TableResumePosition);
    while (NamesRead < Summary.NameCount) {
        if (HasTimeRunOut(u"names", 100)) {
            TableResumePosition = Tell();
            return LINKER_TimedOut;
        }
        // An entry longer than a name may be, or one running past the data, sets the error.
        FNameEntry Entry;
        *this << Entry;
        if (IsError()) return Refuse(u"The package's name table is corrupt.");
        NameMap.Add(Entry.IsWide() ? FName::FromPlainWide(Entry.GetWideName()) : FName::FromPlainAnsi(Entry.GetAnsiName()));
        ++NamesRead;
    }
    return StepResult();
}

FLinkerLoad::ELinkerStatus FLinkerLoad::SerializeImportMap() {
    if (ImportsRead >= Summary.ImportCount) return StepResult();
    if (!bImportSeekDone) {
        bImportSeekDone = true;
        TableResumePosition = Summary.ImportOffset;
    }
    Seek(TableResumePosition);
    while (ImportsRead < Summary.ImportCount) {
        if (HasTimeRunOut(u"imports", 100)) {
            TableResumePosition = Tell();
            return LINKER_TimedOut;
        }
        FObjectImport Import;
        *this << Import;
        if (IsError()) return Refuse(FailureReason.IsEmpty() ? u"The package's import table is corrupt." : *FailureReason);
        ImportMap.Add(Import);
        ++ImportsRead;
    }
    return StepResult();
}

FLinkerLoad::ELinkerStatus FLinkerLoad::SerializeExportMap() {
    if (ExportsRead >= Summary.ExportCount) return StepResult();
    if (!bExportSeekDone) {
        bExportSeekDone = true;
        TableResumePosition = Summary.ExportOffset;
    }
    Seek(TableResumePosition);
    while (ExportsRead < Summary.ExportCount) {
        if (HasTimeRunOut(u"exports", 100)) {
            TableResumePosition = Tell();
            return LINKER_TimedOut;
        }
        FObjectExport Export;
        *this << Export;
        if (IsError()) return Refuse(FailureReason.IsEmpty() ? u"The package's export table is corrupt." : *FailureReason);
        ExportMap.Add(Export);
        ++ExportsRead;
    }
    return StepResult();
}

FLinkerLoad::ELinkerStatus FLinkerLoad::ValidateTables() {
    using namespace LinkerLoadDetail;
    if (bTablesValidated) return StepResult();
    const int32 NumImports = ImportMap.Num();
    const int32 NumExports = ExportMap.Num();
    auto InRange = [&](int32 Index) { return Index == 0 || IsValidPackageIndex(Index); };

    // An import's outer is another import (or none); the chains must end.
    TArray<uint8> Marks;
    Marks.AddZeroed(NumImports);
    for (int32 i = 0; i < NumImports; ++i) {
        const int32 Outer = ImportMap[i].OuterIndex;
        if (Outer > 0 || !InRange(Outer)) return Refuse(u"An import of the package names an outer outside the imports.");
    }
    for (int32 i = 0; i < NumImports; ++i) {
        TArray<int32> Path;
        int32 Current = i;
        while (Current >= 0 && Marks[Current] == Unvisited) {
            Marks[Current] = Visiting;
            Path.Add(Current);
            const int32 Outer = ImportMap[Current].OuterIndex;
            Current = Outer < 0 ? -Outer - 1 : -1;
        }
        if (Current >= 0 && Marks[Current] == Visiting) return Refuse(u"The outer chain of an import of the package loops.");
        for (int32 Index : Path) Marks[Index] = Done;
    }

    const int64 FileSize = TotalSize();
    Marks.Empty();
    Marks.AddZeroed(NumExports);
    for (int32 i = 0; i < NumExports; ++i) {
        const FObjectExport& Export = ExportMap[i];
        if (!InRange(Export.ClassIndex) || !InRange(Export.SuperIndex) || !InRange(Export.OuterIndex)) {
            return Refuse(u"An export of the package references an entry outside the tables.");
        }
        if (Export.SerialSize < 0 || Export.SerialOffset < 0 ||
            (FileSize >= 0 && int64(Export.SerialOffset) + Export.SerialSize > FileSize)) {
            return Refuse(u"The body of an export of the package lies outside the file.");
        }
    }
    for (int32 i = 0; i < NumExports; ++i) {
        TArray<int32> Path;
        int32 Current = i;
        while (Current >= 0 && Marks[Current] == Unvisited) {
            Marks[Current] = Visiting;
            Path.Add(Current);
            const int32 Outer = ExportMap[Current].OuterIndex;
            Current = Outer > 0 ? Outer - 1 : -1;
        }
        if (Current >= 0 && Marks[Current] == Visiting) return Refuse(u"The outer chain of an export of the package loops.");
        for (int32 Index : Path) Marks[Index] = Done;
    }
    ExportBeingCreated.Empty();
    ExportBeingCreated.AddZeroed(NumExports);
    bTablesValidated = true;
    return StepResult();
}

FLinkerLoad::ELinkerStatus FLinkerLoad::StartTextureAllocations() {
    if (!bTimeSliced) return StepResult();
    FTextureAllocations& Allocations = Summary.TextureAllocations;
    while (Allocations.PendingAllocationCount < Allocations.TextureTypes.Num()) {
        FTextureAllocationType& Type = Allocations.TextureTypes[Allocations.PendingAllocationCount];
        while (Type.NumExportIndicesProcessed < Type.ExportIndices.Num()) {
            // Whether the export will be loaded; no memory is reserved ahead in this program,
            // so the answer only paces the walk.
            const int32 ExportIndex = Type.ExportIndices[Type.NumExportIndicesProcessed];
            if (ExportIndex >= 0 && ExportIndex < ExportMap.Num()) {
                const FObjectExport& Export = ExportMap[ExportIndex];
                (void)(!Export.Object && !Export.bExportLoadFailed && !IsExportFilteredOut(Export));
            }
            ++Type.NumExportIndicesProcessed;
            if (HasTimeRunOut(u"texture allocations", 1)) return LINKER_TimedOut;
        }
        ++Allocations.PendingAllocationCount;
    }
    return StepResult();
}

FLinkerLoad::ELinkerStatus FLinkerLoad::CreateExportHash() {
    if (!bExportHashStarted) {
        for (int32& Head : ExportHash) Head = -1;
        bExportHashStarted = true;
    }
    while (ExportsHashed < ExportMap.Num()) {
        if (HasTimeRunOut(u"export hash", 100)) return LINKER_TimedOut;
        const int32 Index = ExportsHashed++;
        FObjectExport& Export = ExportMap[Index];
        const FName ClassName = GetExportClassName(Index);
        const FName ClassPackage = FPackageName::ShortNameOf(GetExportClassPackage(Index));
        const uint32 Hash = (uint32(Export.ObjectName.GetComparisonIndex()) + 7u * uint32(ClassName.GetComparisonIndex()) +
                             31u * uint32(ClassPackage.GetComparisonIndex())) &
                            255u;
        Export.HashNext = ExportHash[Hash];
        ExportHash[Hash] = Index;
    }
    return StepResult();
}

FLinkerLoad::ELinkerStatus FLinkerLoad::LookForExistingExports() {
    bExistingExportsChecked = true;
    return StepResult();
}

FLinkerLoad::ELinkerStatus FLinkerLoad::FinishCreation() {
    FLinkerRegistry::Get().AddLoader(this);
    if (!(LoadFlags & LoadFlag_NoVerify)) VerifyAllImports();
    bCreationFinished = true;
    return LINKER_Loaded;
}

void FLinkerLoad::PreloadPackageFile(const TCHAR* PackageName) {
    using namespace LinkerLoadDetail;
    FString FoundFile;
    if (!FPackageName::PackageFileExists(FString(PackageName), nullptr, &FoundFile)) {
        LowLevelFatalError(__FILE__, __LINE__, u"Failed to find file for package %s for async preloading.", PackageName);
    }
    FPreloadedFile Entry;
    // The IO system counts the request in when it is queued and out when it is served.
    Entry.Counter = new int32(0);
    Entry.Size = GetFileManager().FileSize(*FoundFile);
    if (Entry.Size < 0) Entry.Size = 0;
    Entry.Buffer = static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(Entry.Size > 0 ? Entry.Size : 1)));
    GetPreloadMap().Add(FoundFile, Entry);
    FIOSystem* IO = FAsyncIOSystemBase::Get();
    IO->QueueRead(FoundFile, 0, Entry.Size, Entry.Buffer, Entry.Counter, 3);
    IO->ReleaseFile(FoundFile);
}

// ---------------------------------------------------------------------------------------------
// FindOrCreatePackageLinker

namespace LinkerLoadDetail {

FText LinkerText(const TCHAR* Key, const TCHAR* Source) { return FText::CreateLocalizedLiteral(Source, u"Linker", Key); }

void ReportLinkerError(const TCHAR* InFilename, UObject* Outer, uint32 LoadFlags, const FText& Full, const FText& Short) {
    ReportLoadError(nullptr, InFilename, Full, Short, Outer, LoadFlags);
}

FText WithArg(const FText& Pattern, const TCHAR* Name, const FString& Value) {
    FTextNamedArgs Args;
    Args.Add(FString(Name), FTextArgValue(FText::FromString(Value)));
    return FText::Format(Pattern, Args);
}

} // namespace LinkerLoadDetail

FLinkerLoad* FindOrCreatePackageLinker(UPackage* Package, const TCHAR* InFilename, uint32 LoadFlags, void* Unused,
                                       const FGuid* CompatibleGuid) {
    using namespace LinkerLoadDetail;
    (void)Unused;
    FLinkerLoad* Result = GetPackageLinkerField(Package);
    if (!Result) {
        FString FileToOpen;
        UPackage* Target = Package;
        if (InFilename && *InFilename) {
            FString LongName;
            if (!FPackageName::TryFilenameToLongPackageName(FString(InFilename), LongName)) {
                const FText Text = LinkerText(u"PackageResolveFailed", u"Can't resolve asset name");
                ReportLinkerError(InFilename, Package, LoadFlags, Text, Text);
                return nullptr;
            }
            UObject* Found = FindObjectInHashTables(UPackage::StaticClass(), nullptr, FName(*LongName), false, false, RF_NoFlags);
            UPackage* FoundPackage = static_cast<UPackage*>(Found);
            if (FoundPackage && !FoundPackage->GetOuter() && FoundPackage->HasAnyPackageFlags(PackageFlag_NativeMask)) {
                return nullptr;
            }
            if (!FPackageName::PackageFileExists(FString(InFilename), CompatibleGuid, &FileToOpen)) {
                ReportLinkerError(InFilename, Package, LoadFlags,
                                  WithArg(LinkerText(u"FileNotFound", u"Can't find file '{Filename}'"), u"Filename",
                                          FString(InFilename)),
                                  LinkerText(u"FileNotFoundShort", u"Can't find file"));
                return nullptr;
            }
            if (!FoundPackage) {
                FoundPackage = FindOrCreatePackageForLinker(FName(*LongName));
                if (FoundPackage && (LoadFlags & LoadFlag_ForPlaySession)) FoundPackage->SetPackageFlags(PackageFlag_PlaySession);
                if (!FoundPackage) {
                    ReportLinkerError(InFilename, Package, LoadFlags,
                                      WithArg(LinkerText(u"FilenameToPackage", u"Can't convert filename '{Filename}' to asset name"),
                                              u"Filename", FString(InFilename)),
                                      LinkerText(u"FilenameToPackageShort", u"Can't convert filename to asset name"));
                    return nullptr;
                }
            }
            if (Package && Package != FoundPackage) {
                FLinkerRegistry::Get().ResetPackageLinkers(Package);
                Target = Package;
            } else {
                Target = FoundPackage;
            }
            Result = GetPackageLinkerField(Target);
        } else if (Package) {
            if (!FPackageName::PackageFileExists(Package->GetFName().ToString(), CompatibleGuid, &FileToOpen)) {
                if (!(LoadFlags & LoadFlag_AllowMissing) && !Package->HasAnyPackageFlags(PackageFlag_NativeMask)) {
                    FLinkerLoadThreadContext& Context = FLinkerLoadThreadContext::Get();
                    FTextNamedArgs Args;
                    Args.Add(FString(u"AssetName"), FTextArgValue(FText::FromName(Package->GetFName())));
                    Args.Add(FString(u"PackageName"),
                             FTextArgValue(FText::FromString(Context.ExportLinker ? Context.ExportLinker->Filename
                                                                                  : FString(u"NULL"))));
                    ReportLinkerError(
                        nullptr, Package, LoadFlags,
                        FText::Format(LinkerText(u"PackageNotFound",
                                                 u"Can't find file for asset '{AssetName}' while loading {PackageName}."),
                                      Args),
                        LinkerText(u"PackageNotFoundShort", u"Can't find file for asset."));
                }
                return nullptr;
            }
        } else {
            const FText Text = LinkerText(u"PackageResolveFailed", u"Can't resolve asset name");
            ReportLinkerError(nullptr, nullptr, LoadFlags, Text, Text);
            return nullptr;
        }
        if (!Result) Result = FLinkerLoad::CreateLinker(Target, *FileToOpen, LoadFlags);
        if (!Result) return nullptr;
    }
    if (CompatibleGuid && *CompatibleGuid != Result->Summary.Guid) {
        const FString AssetName = Result->LinkerRoot ? Result->LinkerRoot->GetFName().ToString() : FString(u"None");
        ReportLinkerError(*Result->Filename, Result->LinkerRoot, LoadFlags,
                          WithArg(LinkerText(u"PackageVersion", u"Asset '{AssetName}' version mismatch"), u"AssetName",
                                  AssetName),
                          LinkerText(u"PackageVersionShort", u"Asset version mismatch"));
        return nullptr;
    }
    return Result;
}

// ---------------------------------------------------------------------------------------------
// Archive operations

void FLinkerLoad::Serialize(void* Data, int64 Length) {
    if (Length <= 0) return;
    // After an error nothing more is trusted: the caller gets zeros, never stale memory.
    if (!FileArchive || bError) {
        FMemoryOps::Memzero(Data, SIZE_T(Length));
        SetError();
        return;
    }
    FileArchive->Serialize(Data, Length);
    if (FileArchive->IsError()) {
        FMemoryOps::Memzero(Data, SIZE_T(Length));
        SetError();
    }
}

void FLinkerLoad::Seek(int64 InPos) {
    if (!FileArchive) return;
    const int64 Size = FileArchive->TotalSize();
    if (InPos < 0 || (Size >= 0 && InPos > Size)) {
        SetError();
        return;
    }
    FileArchive->Seek(InPos);
    if (FileArchive->IsError()) SetError();
}

int64 FLinkerLoad::Tell() { return FileArchive ? FileArchive->Tell() : -1; }

int64 FLinkerLoad::TotalSize() { return FileArchive ? FileArchive->TotalSize() : -1; }

bool FLinkerLoad::Precache(int64 PrecacheOffset, int64 PrecacheSize) {
    return FileArchive ? FileArchive->Precache(PrecacheOffset, PrecacheSize) : true;
}

void FLinkerLoad::ReportCorruptBody(const FString& What) {
    if (FailureReason.IsEmpty()) FailureReason = What;
    SetError();
    if (!bCreationFinished) return; // creation refuses the package and reports it once
    FTextNamedArgs Args;
    Args.Add(FString(u"Problem"), FTextArgValue(FText::FromString(What)));
    ReportLoadError(this, *Filename,
                    FText::Format(FText::CreateLocalizedLiteral(u"The package is corrupt: {Problem}", u"Linker",
                                                                u"CorruptPackage"),
                                  Args),
                    FText::CreateLocalizedLiteral(u"Corrupt package", u"Linker", u"CorruptPackageShort"), LinkerRoot,
                    LoadFlags);
}

FArchive& FLinkerLoad::SerializeName(FName& Value) {
    int32 NameIndex = 0;
    int32 Number = 0;
    *this << NameIndex << Number;
    if (IsError()) {
        Value = FName();
        return *this;
    }
    if (NameIndex < 0 || NameIndex >= NameMap.Num()) {
        ReportCorruptBody(FString::Printf(u"Bad name index %i/%i", NameIndex, NameMap.Num()));
        Value = FName();
        return *this;
    }
    const FName& Mapped = NameMap[NameIndex];
    if (Mapped.IsNone()) {
        Value = FName();
    } else {
        Value = Mapped;
        Value.SetNumber(Number);
    }
    return *this;
}

FArchive& FLinkerLoad::SerializeObject(UObject*& Value) {
    int32 Index = 0;
    *this << Index;
    Value = nullptr;
    if (IsError() || Index == 0) return *this;
    if (!IsValidPackageIndex(Index)) {
        ReportCorruptBody(FString::Printf(u"Bad object index %i (%i imports, %i exports)", Index, ImportMap.Num(),
                                          ExportMap.Num()));
        return *this;
    }
    Value = ResolvePackageIndex(Index);
    return *this;
}

void FLinkerLoad::MarkObjectDataStart(UObject* Object) {
    if (!Object || GetLinkerOfObject(Object) != this) return;
    const int32 Index = GetLinkerIndexOfObject(Object);
    if (Index >= 0 && Index < ExportMap.Num()) ExportMap[Index].ScriptSerializationStartOffset = Tell();
}

void FLinkerLoad::MarkObjectDataEnd(UObject* Object) {
    if (!Object || GetLinkerOfObject(Object) != this) return;
    const int32 Index = GetLinkerIndexOfObject(Object);
    if (Index >= 0 && Index < ExportMap.Num()) ExportMap[Index].ScriptSerializationEndOffset = Tell();
}

void FLinkerLoad::SerializeReferences(FArchive& Ar) {
    if (Ar.IsCountingMemory()) {
        Ar.CountBytes(SIZE_T(ImportMap.Num()) * sizeof(FObjectImport), SIZE_T(ImportMap.Max()) * sizeof(FObjectImport));
        Ar.CountBytes(SIZE_T(ExportMap.Num()) * sizeof(FObjectExport), SIZE_T(ExportMap.Max()) * sizeof(FObjectExport));
        Ar.CountBytes(SIZE_T(DependsMap.Num()) * sizeof(TArray<int32>), SIZE_T(DependsMap.Max()) * sizeof(TArray<int32>));
        if (Ar.IsSaving() || Ar.GetPackageFileVersion() >= 384) {
            Ar.CountBytes(SIZE_T(AssetReferences.Num()) * sizeof(FString), SIZE_T(AssetReferences.Max()) * sizeof(FString));
        }
    }
    for (FName& Name : NameMap) Ar << Name;
    UObject* Root = LinkerRoot;
    Ar << Root;
    for (FObjectExport& Export : ExportMap) Ar << Export.ObjectName;
    for (FObjectImport& Import : ImportMap) {
        UObject* Null = nullptr;
        Ar << Null;
        Ar << Import.ClassPackage << Import.ClassName;
    }
}

// ---------------------------------------------------------------------------------------------
// Export bodies

UObject* FLinkerLoad::ResolvePackageIndex(int32 PackageIndex) {
    if (PackageIndex > 0 && PackageIndex <= ExportMap.Num()) return CreateExport(PackageIndex - 1);
    if (PackageIndex < 0 && PackageIndex >= -ImportMap.Num()) return CreateImport(-PackageIndex - 1);
    return nullptr;
}

UClass* FLinkerLoad::ResolveExportClass(int32 ExportIndex) {
    if (ExportIndex < 0 || ExportIndex >= ExportMap.Num()) return nullptr;
    const int32 ClassIndex = ExportMap[ExportIndex].ClassIndex;
    if (ClassIndex < 0 && !(LoadFlags & LoadFlag_DeferDependencyLoads)) VerifyImport(-ClassIndex - 1);
    UObject* Resolved = ResolvePackageIndex(ClassIndex);
    // Anything but a class in the class slot (a redirector, or a malformed reference) is no
    // class: the caller decides what that means for the export.
    return HasAnyCastFlags(Resolved, CASTCLASS_Class) ? static_cast<UClass*>(Resolved) : nullptr;
}

UObject* FLinkerLoad::CreateAndPreloadExport(int32 ExportIndex, bool bForceRead) {
    UObject* Object = CreateExport(ExportIndex);
    if (Object && (bForceRead || HasAnyCastFlags(Object, CASTCLASS_Class) || Object->IsTemplate() ||
                   LinkerLoadDetail::IsObjectRedirector(Object))) {
        ReadExportBody(Object);
    }
    return Object;
}

void FLinkerLoad::LoadAllExports(bool bForceRead) {
    const bool bForce = bForceRead || (LoadFlags & LoadFlag_Async);
    for (int32 Index = 0; Index < ExportMap.Num(); ++Index) {
        // An export whose class is being finalized right now is made by that finalization.
        if (IsExportBeingResolved(*this, Index)) continue;
        CreateAndPreloadExport(Index, bForce);
    }
    if (LinkerRoot) LinkerRoot->bHasBeenFullyLoaded = true;
}

void FLinkerLoad::ReadExportBody(UObject* Object) {
    if (!Object || !Object->HasAnyFlags(RF_NeedLoad)) return;
    FLinkerLoad* ObjectLinker = GetLinkerOfObject(Object);
    if (ObjectLinker != this) {
        if (ObjectLinker) ObjectLinker->ReadExportBody(Object);
        return;
    }
    FCreationDepthScope Depth(FLinkerLoadThreadContext::Get());
    if (Depth.IsTooDeep()) {
        ReportCorruptBody(FString::Printf(u"Bodies nest deeper than %d levels", LinkerLoadDetail::MaxCreationDepth));
        return;
    }
    if (Object->HasAnyFlags(RF_DefaultSubObject) && FDeferredDefaultsTracker::Get().DeferSubObjectPreload(Object)) return;
    // A class or struct of a loaded package reads with its dependencies deferred: imports that
    // would load in a circle get placeholders, resolved once its body is read.
    const uint32 FlagsBefore = LoadFlags;
    struct FRestoreFlags {
        uint32& Flags;
        uint32 Saved;
        ~FRestoreFlags() { Flags = Saved; }
    } RestoreFlags{LoadFlags, FlagsBefore};
    bool bAddedDeferFlag = false;
    if (FDeferredDependencySettings::IsDeferralEnabled() && HasAnyCastFlags(Object, CASTCLASS_Class | CASTCLASS_ScriptStruct)) {
        UObject* Outermost = Object->GetOutermostObject();
        if (!(IsPackageObject(Outermost) && static_cast<UPackage*>(Outermost)->HasAnyPackageFlags(PackageFlag_CompiledIn)) &&
            !(LoadFlags & LoadFlag_DeferDependencyLoads)) {
            LoadFlags |= LoadFlag_DeferDependencyLoads;
            bAddedDeferFlag = true;
        }
    }
    if (HasAnyCastFlags(Object, CASTCLASS_Struct)) {
        UStruct* Super = static_cast<UStruct*>(Object)->GetSuperStruct();
        if (Super) ReadExportBody(Super);
    }
    if (!Object->HasAnyFlags(RF_NeedLoad)) return;

    const int32 Index = GetLinkerIndexOfObject(Object);
    if (Index < 0 || Index >= ExportMap.Num()) return;
    const FObjectExport& Export = ExportMap[Index];
    const int64 SavedPosition = Tell();
    Object->ClearFlags(RF_NeedLoad);
    if (IsError()) {
        // The archive already met a corrupt body or a truncated file: nothing more is read.
        ExportMap[Index].bExportLoadFailed = true;
        return;
    }
    // A class default object read while dependencies are deferred waits for its class to be
    // finalized.
    if (Object->HasAnyFlags(RF_ClassDefaultObject) && (LoadFlags & LoadFlag_DeferDependencyLoads)) {
        DeferredDefaultObjectIndex = Index;
        Object->SetFlags(RF_NeedLoad);
        return;
    }
    Seek(Export.SerialOffset);
    Precache(Export.SerialOffset, Export.SerialSize);

    FLinkerLoadThreadContext& Context = FLinkerLoadThreadContext::Get();
    Context.ObjectsBeingSerialized.Add(Object);
    FObjectThreadContext& ObjectContext = FObjectThreadContext::Get();
    UObject* PreviousSerialized = ObjectContext.SerializedObject;
    ObjectContext.SerializedObject = Object;
    // The class's default-object reader and the object's own serialize meet here: both read the
    // body through this archive.
    Object->SerializeToArchive(*this);
    Object->SetFlags(RF_LoadCompleted);
    ObjectContext.SerializedObject = PreviousSerialized;
    // Kept at its size: the list is pushed and popped once per body.
    Context.ObjectsBeingSerialized.Pop(false);
    if (bAddedDeferFlag && !IsError()) {
        if (HasAnyCastFlags(Object, CASTCLASS_Class)) {
            UClass* LoadedClass = static_cast<UClass*>(Object);
            if (DeferredDefaultObjectIndex == -1) DeferredDefaultObjectIndex = FindClassDefaultObjectExport(*this, LoadedClass);
            ResolveDeferredDependencies(*this, LoadedClass);
            FinalizeClass(*this, LoadedClass);
        } else {
            ResolveDeferredDependencies(*this, static_cast<UStruct*>(Object));
        }
    }

    const int64 Read = IsError() ? -1 : Tell() - Export.SerialOffset;
    const bool bSkipSizeCheck = Object->GetClass() &&
                                Object->GetClass()->HasAnyClassFlags(LinkerLoadDetail::ClassFlag_SkipSizeCheck);
    if (!IsError() && Read != Export.SerialSize && !bSkipSizeCheck) {
        // A body whose length differs from its entry means the object read something other than
        // what was written: reported as a corrupt package instead of ending the process.
        ReportCorruptBody(FString::Printf(u"%s: Serial size mismatch: Got %d, Expected %d",
                                          *Object->GetClassAndPathName(), int32(Read), Export.SerialSize));
    }
    if (IsError()) ExportMap[Index].bExportLoadFailed = true;
    if (!IsError()) Seek(SavedPosition);

    if (HasAnyCastFlags(Object, CASTCLASS_Class)) {
        UClass* Class = static_cast<UClass*>(Object);
        if (Class->ClassDefaultObject && Class->StructSize != 0) ReadExportBody(Class->ClassDefaultObject);
    }
    if (Object->HasAnyFlags(RF_ClassDefaultObject) && Object->GetClass() &&
        Object->GetClass()->HasAnyClassFlags(CLF_CompiledFromAsset)) {
        Object->SetFlags(RF_NeedPostLoad | RF_WasLoaded);
        AddLoadedObjectOnce(Object);
    }
}

// ---------------------------------------------------------------------------------------------
// Export creation

UObject* FLinkerLoad::CreateExport(int32 Index) {
    using namespace LinkerLoadDetail;
    // Entries are only trusted once every reference in the tables has been checked.
    if (!bTablesValidated || Index < 0 || Index >= ExportMap.Num()) return nullptr;
    FLinkerLoadThreadContext& Context = FLinkerLoadThreadContext::Get();
    if (ExportMap[Index].Object || ExportMap[Index].bExportLoadFailed) return ExportMap[Index].Object;
    FCreationDepthScope Depth(Context);
    if (Depth.IsTooDeep()) {
        ReportCorruptBody(FString::Printf(u"References nest deeper than %d levels at export %d", MaxCreationDepth, Index));
        return nullptr;
    }
    FLinkerLoad* PreviousLinker = Context.ExportLinker;
    const int32 PreviousIndex = Context.ExportIndex;
    Context.ExportLinker = this;
    Context.ExportIndex = Index;
    struct FRestore {
        FLinkerLoadThreadContext& Context;
        FLinkerLoad* Linker;
        int32 Index;
        ~FRestore() {
            Context.ExportLinker = Linker;
            Context.ExportIndex = Index;
        }
    } Restore{Context, PreviousLinker, PreviousIndex};

    {
        FObjectExport& Export = ExportMap[Index];
        if (Export.Object || Export.bExportLoadFailed || IsExportFilteredOut(Export)) return Export.Object;
    }
    if (ExportBeingCreated.Num() != ExportMap.Num()) {
        ExportBeingCreated.Empty();
        ExportBeingCreated.AddZeroed(ExportMap.Num());
    }
    // A class, super or outer reference that leads back to this export: the package is
    // malformed, and the reference reads as null rather than recursing.
    if (ExportBeingCreated[Index]) return nullptr;
    ExportBeingCreated[Index] = 1;
    struct FClearMark {
        TArray<uint8>& Marks;
        int32 Index;
        ~FClearMark() {
            if (Index < Marks.Num()) Marks[Index] = 0;
        }
    } ClearMark{ExportBeingCreated, Index};

    // Class.
    UClass* LoadClass = ResolveExportClass(Index);
    if (!LoadClass) {
        if (ExportMap[Index].ClassIndex != 0) {
            UObject* Resolved = ResolvePackageIndex(ExportMap[Index].ClassIndex);
            if (Resolved) ExportMap[Index].bExportLoadFailed = true; // not a class at all
            return nullptr;
        }
        LoadClass = FindCoreClass(NAME_Class);
        if (!LoadClass) return nullptr;
    }

    // Super struct.
    UObject* Super = nullptr;
    if (ExportMap[Index].SuperIndex != 0) {
        Super = ResolvePackageIndex(ExportMap[Index].SuperIndex);
        if (!Super) {
            if (!LoadClass->HasAnyCastFlag(CASTCLASS_Function)) return nullptr;
            ExportMap[Index].SuperIndex = 0;
        } else if (ExportMap[Index].SuperIndex < 0 && HasAnyCastFlags(Super, CASTCLASS_Class)) {
            UClass* SuperClass = static_cast<UClass*>(Super);
            if (GetLinkerOfObject(SuperClass) && !SuperClass->HasAnyFlags(RF_LoadCompleted | RF_Native) &&
                !SuperClass->ClassDefaultObject) {
                SuperClass->SetFlags(RF_NeedLoad);
                ReadExportBody(SuperClass);
            }
        }
    }

    if ((ExportMap[Index].ObjectFlags & RF_Native) && !LoadClass->HasAnyCastFlag(CASTCLASS_Field)) {
        ExportMap[Index].ObjectFlags &= ~uint32(RF_Native);
    }

    if (!LoadClass->HasAnyClassFlags(CLF_Intrinsic)) {
        if (LoadClass->HasAnyFlags(RF_NeedLoad)) {
            ReadExportBody(LoadClass);
        } else if (!ExportMap[Index].Object && !(ExportMap[Index].ObjectFlags & RF_ClassDefaultObject) &&
                   DeferExportCreation(*this, Index)) {
            return ExportMap[Index].Object;
        }
        if (LoadClass->HasAnyClassFlags(ClassFlag_ReresolveImport) && ExportMap[Index].ClassIndex < 0) {
            ImportMap[-ExportMap[Index].ClassIndex - 1].XObject = nullptr;
            UClass* Again = ResolveExportClass(Index);
            if (!Again) return nullptr;
            LoadClass = Again;
        }
    }
    {
        const FObjectExport& Export = ExportMap[Index];
        if (Export.Object) return Export.Object; // made as a side effect of loading the class
    }

    if (LoadClass->HasAnyClassFlags(ClassFlag_Transient) &&
        !(ExportMap[Index].ObjectFlags & (RF_ClassDefaultObject | RF_ArchetypeObject))) {
        FMessageLog LoadErrors(FName(u"LoadErrors"));
        FTextNamedArgs Args;
        Args.Add(FString(u"PackageName"), FTextArgValue(FText::FromString(Filename)));
        Args.Add(FString(u"ObjectName"), FTextArgValue(FText::FromName(ExportMap[Index].ObjectName)));
        Args.Add(FString(u"ClassName"), FTextArgValue(FText::FromString(LoadClass->GetPathString())));
        LoadErrors.Warning(FText::Format(
            FText::CreateLocalizedLiteral(u"Attempting to load an instance of a transient class from disk - "
                                          u"Package:'{PackageName}'  Object:'{ObjectName}'  Class:'{ClassName}'",
                                          u"LinkerLoad", u"LoadingTransientInstance"),
            Args));
    }

    // Outer.
    UObject* ThisParent = nullptr;
    const int32 OuterIndex = ExportMap[Index].OuterIndex;
    if (OuterIndex != 0) {
        ThisParent = ResolvePackageIndex(OuterIndex);
    } else if (ExportMap[Index].bForcedExport) {
        UPackage* Carried = FindOrCreatePackageForLinker(ExportMap[Index].ObjectName);
        ++Context.CarriedExportCount;
        ExportMap[Index].Object = Carried;
        return Carried;
    } else {
        ThisParent = LinkerRoot;
    }
    if (ExportMap[Index].Object) return ExportMap[Index].Object;
    if (!ThisParent || IsObjectRedirector(ThisParent)) {
        ExportMap[Index].bExportLoadFailed = true;
        return nullptr;
    }

    const FName ObjectName = ExportMap[Index].ObjectName;
    if (UObject* Existing = FindObjectInHashTables(nullptr, ThisParent, ObjectName, false, false, RF_NoFlags)) {
        if (Existing->GetClass() == LoadClass) {
            // An object another entry already owns (a second entry of the same path in this
            // package, or an export of another package) is handed out but not taken over:
            // moving it would leave the owner's entry pointing at an object that is no longer
            // its own, which detaching treats as a broken object table.
            FLinkerLoad* Owner = GetLinkerOfObject(Existing);
            if (Owner && (Owner != this || GetLinkerIndexOfObject(Existing) != Index)) return Existing;
            ExportMap[Index].Object = Existing;
            if (ExportMap[Index].bForcedExport) {
                ++Context.CarriedExportCount;
            } else {
                AttachObjectToLinker(Existing, this, Index, false);
                AddLoadedObjectOnce(Existing);
                if (!Existing->HasAnyFlags(RF_LoadCompleted) &&
                    (Existing->HasAnyFlags(RF_DefaultSubObject) ||
                     (Existing->GetOuter() && Existing->GetOuter()->HasAnyFlags(RF_ClassDefaultObject)))) {
                    Existing->SetFlags(EObjectFlags(LoadedObjectFlags));
                }
            }
            return Existing;
        }
        if (!Existing->IsA(LoadClass)) return nullptr;
    }

    EObjectFlags NewFlags = EObjectFlags((ExportMap[Index].ObjectFlags & PackageStoredObjectFlagsMask) | LoadedObjectFlags);
    const bool bDefaultObject = (NewFlags & RF_ClassDefaultObject) != 0;
    // A class that cannot make objects (no constructor, or objects too small for the native
    // class whose constructor would run, as a class read from a damaged body before it was
    // linked has), or an abstract class for anything but its default object, is named only by a
    // damaged package: the export fails.
    if (!LoadClass->ClassConstructorFn || !HasRoomForNativeConstructor(LoadClass) ||
        (LoadClass->HasAnyClassFlags(CLF_Abstract) && !bDefaultObject)) {
        ExportMap[Index].bExportLoadFailed = true;
        return nullptr;
    }

    // The template the new object starts from; a template still waiting to post-load its
    // subobjects is a default object here, which just drops the mark.
    UObject* Template = FindArchetypeFor(LoadClass, ThisParent, ObjectName, NewFlags);
    if (Template && Template->HasAnyFlags(RF_NeedPostLoadSubobjects) && Template->HasAnyFlags(RF_ClassDefaultObject)) {
        Template->ClearFlags(RF_NeedPostLoadSubobjects);
    }

    // A default object of a class whose super is loaded, not native: the super's default object
    // and the subobjects it still has to read come first.
    if (bDefaultObject && LoadClass->GetSuperClass() && !LoadClass->GetSuperClass()->HasAnyClassFlags(CLF_Native)) {
        if (!HasRoomForNativeConstructor(LoadClass->GetSuperClass())) {
            ExportMap[Index].bExportLoadFailed = true;
            return nullptr;
        }
        if (UObject* SuperDefault = LoadClass->GetSuperClass()->EnsureDefaultObject()) {
            TArray<UObject*> Subobjects;
            CollectObjectsWithOuter(SuperDefault, Subobjects, false);
            for (UObject* Subobject : Subobjects) {
                if (Subobject->HasAnyFlags(RF_NeedLoad)) ReadExportBody(Subobject);
            }
        }
        if (ExportMap[Index].Object) return ExportMap[Index].Object;
    }
    if (!bDefaultObject) LoadClass->EnsureDefaultObject();
    if (ExportMap[Index].Object) return ExportMap[Index].Object;

    // Constructing where an object of a derived class already stands tears that object down in
    // place. Native objects and objects of compiled-in packages are never torn down for a
    // package file's sake.
    if (UObject* Standing = FindObjectInHashTables(nullptr, ThisParent, ObjectName, false, false, RF_NoFlags)) {
        UObject* Outermost = Standing->GetOutermostObject();
        if (Standing->HasAnyFlags(RF_Native) ||
            (IsPackageObject(Outermost) && static_cast<UPackage*>(Outermost)->HasAnyPackageFlags(PackageFlag_CompiledIn))) {
            ExportMap[Index].bExportLoadFailed = true;
            return nullptr;
        }
    }

    if (LoadClass->HasAnyCastFlag(CASTCLASS_Class) && !CanBindClassExport(Index, NewFlags, Super)) {
        ExportMap[Index].bExportLoadFailed = true;
        return nullptr;
    }

    // Checked again here: making the templates above may have read more of the class.
    if (!HasRoomForNativeConstructor(LoadClass)) {
        ExportMap[Index].bExportLoadFailed = true;
        return nullptr;
    }
    if (GIsInitialLoad) NewFlags = EObjectFlags(NewFlags | RF_RootSet);
    if (!GLinkerConstructObject) return nullptr;
    UObject* Made = GLinkerConstructObject(LoadClass, ThisParent, ObjectName, NewFlags, Template);
    if (!Made) {
        ExportMap[Index].bExportLoadFailed = true;
        return nullptr;
    }
    ExportMap[Index].Object = Made;
    // The default object of a generated class read while dependencies are deferred is attached
    // when its class is finalized.
    if (bDefaultObject && LoadClass->ClassGeneratedBy && (LoadFlags & LoadFlag_DeferDependencyLoads)) {
        DeferredDefaultObjectIndex = Index;
        return Made;
    }
    AttachObjectToLinker(Made, this, Index, false);
    AddLoadedObjectOnce(Made);

    if (HasAnyCastFlags(Made, CASTCLASS_Struct)) {
        UStruct* Struct = static_cast<UStruct*>(Made);
        // A super that is still a placeholder patches the struct when it is resolved.
        FLinkerPlaceholderBase* SuperPlaceholder = AsLinkerPlaceholder(Super);
        if (SuperPlaceholder != nullptr && Super->IsA(ULinkerPlaceholderFunction::StaticClass())) {
            static_cast<ULinkerPlaceholderFunction*>(Super)->AddChildStruct(Struct);
            Super = nullptr;
        } else if (SuperPlaceholder != nullptr && Super->IsA(ULinkerPlaceholderClass::StaticClass())) {
            static_cast<ULinkerPlaceholderClass*>(Super)->AddChildStruct(Struct);
            Super = nullptr;
        }
        Struct->SetSuperStruct(HasAnyCastFlags(Super, CASTCLASS_Struct) ? static_cast<UStruct*>(Super) : nullptr);
        if (HasAnyCastFlags(Made, CASTCLASS_Class)) static_cast<UClass*>(Made)->Bind();
    }
    if (ExportMap[Index].bForcedExport) ++Context.CarriedExportCount;
    return Made;
}

bool FLinkerLoad::CanBindClassExport(int32 Index, EObjectFlags NewFlags, UObject* Super) {
    // A class read from a file has no native code of its own: it binds through its super. One
    // that claims to be native, or has no class above it to bind through, would end the process
    // in Bind; the package is refused instead. A super still standing in as a placeholder is
    // bound when it is resolved.
    if (AsLinkerPlaceholder(Super) != nullptr) return true;
    const TCHAR* Problem = nullptr;
    if (NewFlags & RF_Native) {
        Problem = u"is flagged native";
    } else if (!HasAnyCastFlags(Super, CASTCLASS_Class)) {
        Problem = u"has no super class";
    } else if (!static_cast<UClass*>(Super)->CanBind()) {
        Problem = u"has a super class without a constructor";
    }
    if (!Problem) return true;
    ReportCorruptBody(FString::Printf(u"Class export %s %s", *GetExportPathName(Index), Problem));
    return false;
}

// ---------------------------------------------------------------------------------------------
// Detaching

void FLinkerLoad::DetachExportObject(int32 ExportIndex) {
    FObjectExport& Export = ExportMap[ExportIndex];
    UObject* Object = Export.Object;
    auto Describe = [&](const TCHAR* Format) {
        LowLevelFatalError(__FILE__, __LINE__, Format, *GetExportClassName(ExportIndex).ToString(),
                           LinkerRoot ? *LinkerRoot->GetFName().ToString() : u"None", *Export.ObjectName.ToString());
    };
    if (!GUObjectArray.IsValid(Object)) Describe(u"Linker object %s %s.%s is invalid");
    // Carried exports keep their own linker (or none); only objects made here must point back.
    if (!Export.bForcedExport && GetLinkerOfObject(Object) != this) Describe(u"Linker object %s %s.%s mislinked!");
    if (GetLinkerOfObject(Object) == this) AttachObjectToLinker(Object, nullptr, -1, false);
}

void FLinkerLoad::DetachLinker() {
    for (int32 Index = 0; Index < ExportMap.Num(); ++Index) {
        UObject* Object = ExportMap[Index].Object;
        if (!Object) continue;
        // Deferred loading leaves placeholders and a postponed default object in the table
        // without attaching them here; they are only let go.
        if (GetLinkerOfObject(Object) != this &&
            (Index == DeferredDefaultObjectIndex || AsLinkerPlaceholder(Object) != nullptr)) {
            ExportMap[Index].Object = nullptr;
            continue;
        }
        DetachExportObject(Index);
    }
    ResetDeferredLoading(*this);
    FLinkerRegistry::Get().RemoveLoader(this);
    FLinkerLoadThreadContext& Context = FLinkerLoadThreadContext::Get();
    if (Context.LinkerUnderCreation == this) Context.LinkerUnderCreation = nullptr;
    if (Context.ExportLinker == this) {
        Context.ExportLinker = nullptr;
        Context.ExportIndex = -1;
    }
    if (Context.ImportLinker == this) {
        Context.ImportLinker = nullptr;
        Context.ImportIndex = -1;
    }
    // The end of the current load would otherwise reset a linker that may be deleted by then.
    FObjectThreadContext::Get().DelayedLinkerClose.Remove(this);
    delete FileArchive;
    FileArchive = nullptr;
    NameMap.Empty();
    ImportMap.Empty();
    ExportMap.Empty();
    ExportBeingCreated.Empty();
    ImportBeingCreated.Empty();
    bTablesValidated = false;
    for (int32& Head : ExportHash) Head = -1;
    if (LinkerRoot && LinkerRoot->LinkerLoad == this) LinkerRoot->LinkerLoad = nullptr;
    LinkerRoot = nullptr;
}
