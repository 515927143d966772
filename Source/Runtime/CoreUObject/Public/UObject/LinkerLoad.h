// FLinkerLoad: the loading linker of one package. It reads the summary and the name, import and
// export tables of the package file in time-sliced steps, and is itself the archive through which
// export bodies are read (names, object references and lazy pointers are decoded against its
// tables). Files are untrusted: every count, offset and index is checked against the file and
// the tables, and a package that fails a check is refused (creation answers 0) or the offending
// reference reads as null, never a read outside the data. One loading thread at a time.
#pragma once

#include "UObject/Linker.h"
#include "Serialization/Archive.h"
#include "Delegates/MulticastDelegate.h"
#include "UObject/ObjectMacros.h"

class FGuid;
class FLinkerPlaceholderBase;
class UClass;

class FLinkerLoad : public FLinker, public FArchive {
public:
    // Results of the creation steps and of Tick.
    enum ELinkerStatus : int32 { LINKER_Failed = 0, LINKER_Loaded = 1, LINKER_TimedOut = 2 };

    // Stores itself in the package's linker field.
    FLinkerLoad(UPackage* InParent, const TCHAR* InFilename, uint32 InLoadFlags);
    // Detaches from everything it made, then releases its reader and tables.
    ~FLinkerLoad() override;

    // Finds the package's linker or makes one and runs creation to the end; null on failure
    // (the package then has no linker). Broadcasts PackageLinkerCreatedEvent on success.
    static FLinkerLoad* CreateLinker(UPackage* Parent, const TCHAR* InFilename, uint32 LoadFlags);

    // Creation: 0 failed, 1 done, 2 out of time (call again; all progress stays here). Without a
    // time slice it never answers 2.
    ELinkerStatus Tick(float InTimeLimit, bool bInUseTimeLimit, bool bInUseFullTimeLimit);
    bool HasTimeRunOut(const TCHAR* Label, int32 Granularity);
    bool HasFinishedInitialization() const { return bCreationFinished; }
    // The reason the last step refused the package (empty when none was given).
    const FString& GetFailureReason() const { return FailureReason; }

    // ---- Exports and imports ----
    UObject* CreateExport(int32 Index);
    UObject* CreateImport(int32 Index);
    UObject* ResolvePackageIndex(int32 PackageIndex);
    UClass* ResolveExportClass(int32 ExportIndex);
    UObject* CreateAndPreloadExport(int32 ExportIndex, bool bForceRead);
    void LoadAllExports(bool bForceRead);
    // Reads the body of an object that needs loading (RF_NeedLoad) from its linker.
    void ReadExportBody(UObject* Object);

    void VerifyAllImports();
    // 0 none found, 1 verified (or nothing more to do), 2 resolved through a redirector.
    int32 VerifyImport(int32 ImportIndex);
    FLinkerLoad* FindProvidingLinker(int32 ImportIndex);
    bool IsImportFromNativePackage(int32 ImportIndex);

    // Cuts the linker loose from every object it made, leaves the registry, frees its reader
    // and tables, and clears the package's linker field.
    void DetachLinker();
    void DetachExportObject(int32 ExportIndex);

    // ---- FArchive ----
    void Serialize(void* Data, int64 Length) override;
    void Seek(int64 InPos) override;
    int64 Tell() override;
    int64 TotalSize() override;
    bool Precache(int64 PrecacheOffset, int64 PrecacheSize) override;
    FArchive& SerializeName(FName& Value) override;
    FArchive& SerializeObject(UObject*& Value) override;
    // A lazy pointer is stored as the bare unique id, an asset pointer as its asset reference
    // (the path string); both are read with a reset weak pointer, to be resolved when used.
    FArchive& SerializeLazyObjectPtr(FLazyObjectPtr& Value) override;
    FArchive& SerializeAssetPtr(FAssetPtr& Value) override;
    FArchive& SerializeStringAssetReference(FStringAssetReference& Value) override;
    FString GetArchiveName() const override { return Filename; }
    FLinker* GetLinker() override { return this; }
    void Preload(UObject* Object) override { ReadExportBody(Object); }
    void MarkObjectDataStart(UObject* Object) override;
    void MarkObjectDataEnd(UObject* Object) override;

    // Reference reporting of a package's linker (object serialization of a package by a
    // collector or memory counter).
    void SerializeReferences(FArchive& Ar);

    // The file of a package, read in the background so that a later creation takes it from
    // memory. Fatal when the package has no file.
    static void PreloadPackageFile(const TCHAR* PackageName);

    // Broadcast with the package each time CreateLinker made a linker.
    DECLARE_MULTICAST_DELEGATE_OneParam(FOnPackageLinkerCreated, UPackage*);
    static FOnPackageLinkerCreated PackageLinkerCreatedEvent;
    // Broadcast with the importing linker's file name and the redirector followed.
    DECLARE_MULTICAST_DELEGATE_TwoParams(FOnRedirectorFollowed, const FString&, UObject*);
    static FOnRedirectorFollowed RedirectorFollowedEvent;

    // ---- State ----
    uint32 LoadFlags;
    bool bImportsVerified = false;
    int32 ExportHash[256];
    FArchive* FileArchive = nullptr;
    int32 NamesRead = 0;
    int32 ImportsRead = 0;
    int32 ExportsRead = 0;
    int32 ExportsHashed = 0;
    bool bSummaryRead = false;
    bool bHasReadTables = false;
    bool bExistingExportsChecked = false;
    bool bCreationFinished = false;
    bool bOutOfTime = false;
    bool bTimeSliced = false;
    bool bUseWholeSlice = false;
    int32 ClockCheckCount = 0;
    float SliceSeconds = 0.0f;
    double SliceStartTime = 0.0;
    int32 DeferredDefaultObjectIndex = -1;
    // The placeholder deferred loading is resolving right now, or null.
    FLinkerPlaceholderBase* ResolvingPlaceholder = nullptr;
    uint32 OwnerThread;
    // Whether package flag 0x00080000 is clear in the file (recorded with the archive state).
    bool bPackageArchiveSwitch = false;

private:
    ELinkerStatus CreateLoader();
    ELinkerStatus SerializePackageFileSummary();
    ELinkerStatus SerializeNameMap();
    ELinkerStatus SerializeImportMap();
    ELinkerStatus SerializeExportMap();
    ELinkerStatus ValidateTables();
    ELinkerStatus StartTextureAllocations();
    ELinkerStatus CreateExportHash();
    ELinkerStatus LookForExistingExports();
    ELinkerStatus FinishCreation();
    // A step's work is done; the clock is checked between steps.
    ELinkerStatus StepResult() { return LINKER_Loaded; }
    // Refuses the package: records the reason and answers LINKER_Failed.
    ELinkerStatus Refuse(const TCHAR* Reason);
    // Reports a corrupt reference met while reading a body (load-error path) and marks the
    // archive in error so the body is not trusted.
    void ReportCorruptBody(const FString& What);
    // Whether export Index, a class, can bind to native code through Super with NewFlags;
    // reports the package corrupt when it cannot.
    bool CanBindClassExport(int32 Index, EObjectFlags NewFlags, UObject* Super);

    // Counts one level of nested creation on this thread for the time of a call.
    class FCreationDepthScope {
    public:
        explicit FCreationDepthScope(FLinkerLoadThreadContext& InContext);
        ~FCreationDepthScope();
        bool IsTooDeep() const;

    private:
        FLinkerLoadThreadContext& Context;
    };

    int32 VerifyImportInner(int32 ImportIndex);
    int32 FindExportInBucket(int32 ImportIndex, FLinkerLoad* Providing, int32 OuterProvidingIndex, bool bOuterHasLinker);
    void RegisterResolvedImport();

    FString FailureReason;
    // Where an interrupted table loop goes on.
    int64 TableResumePosition = 0;
    // Creation steps finished so far.
    int32 StepsDone = 0;
    bool bLoaderCreated = false;
    bool bNameMapPrecached = false;
    bool bImportSeekDone = false;
    bool bExportSeekDone = false;
    bool bExportHashStarted = false;
    bool bTablesValidated = false;
    bool bCommandletImportsVerified = false;
    // Exports whose creation is running on this thread: a package whose class, super or outer
    // references loop back stops there instead of recursing without end.
    TArray<uint8> ExportBeingCreated;
    TArray<uint8> ImportBeingCreated;
};

// How the linker makes the object of an export (class, outer, name, flags, template or null):
// the object system's creation path (StaticNewObject) unless replaced.
using FLinkerConstructObjectFn = UObject* (*)(UClass*, UObject*, FName, EObjectFlags, UObject*);
extern FLinkerConstructObjectFn GLinkerConstructObject;
// The destination of an object redirector (null for anything else): the redirector's
// DestinationObject unless replaced.
using FLinkerRedirectorDestinationFn = UObject* (*)(UObject*);
extern FLinkerRedirectorDestinationFn GLinkerRedirectorDestination;

// The package's linker, or null (also for a null package).
FLinkerLoad* GetPackageLinkerField(UPackage* Package);

// Finds the linker of a package or makes one: for Package (when given) and/or the package file
// InFilename. Null, with a "LoadErrors" report, when the name cannot be resolved, the file is
// missing or refused, or CompatibleGuid differs from the file's; null without a report for a
// native package.
FLinkerLoad* FindOrCreatePackageLinker(UPackage* Package, const TCHAR* InFilename, uint32 LoadFlags,
                                       void* Unused = nullptr, const FGuid* CompatibleGuid = nullptr);

// The package object of a name, created when missing. Null for an empty or "None" name.
UPackage* FindOrCreatePackageForLinker(FName PackageName);
