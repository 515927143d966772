// The package linker base and what every loader shares: load flags, the per-thread loading
// context, the object-to-linker annotation, the registry of live loaders and the redirect tables
// of the engine configuration, and the load-error report. Loaders run on the thread that loads
// packages; the registry's three sets each have their own lock and are never held together.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Containers/String.h"
#include "HAL/CriticalSection.h"
#include "HAL/ThreadSingleton.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectResource.h"
#include "UObject/PackageFileSummary.h"

class FArchive;
class FLinkerLoad;
class FOutputDevice;
class FSHA1;
class FText;
class UObject;
class UObjectBase;
class UPackage;

// Load flags a caller passes through package loading to the linker (32-bit).
enum ELoadFlags : uint32 {
    LoadFlag_None = 0,
    LoadFlag_Async = 0x00000001,
    LoadFlag_NoWarn = 0x00000002,
    LoadFlag_AllowMissing = 0x00000020,
    LoadFlag_NoVerify = 0x00000080,
    LoadFlag_Quiet = 0x00002000,
    LoadFlag_FindIfFail = 0x00004000,
    LoadFlag_MemoryReader = 0x00008000,
    LoadFlag_ForPlaySession = 0x00080000,
    LoadFlag_DeferDependencyLoads = 0x00100000,
};

// Package flags the loader tests.
constexpr uint32 PackageFlag_ServerSideOnly = 0x00000001u;
constexpr uint32 PackageFlag_CompiledIn = 0x00000010u;
constexpr uint32 PackageFlag_NativeMask = PackageFlag_ServerSideOnly | PackageFlag_CompiledIn;
constexpr uint32 PackageFlag_NotForImports = 0x00010000u;
constexpr uint32 PackageFlag_ArchiveSwitch = 0x00080000u;
constexpr uint32 PackageFlag_PlaySession = 0x00100000u;
constexpr uint32 PackageFlag_StoredCompressed = 0x02000000u;

// Process role of the run (engine start-up sets them): a dedicated server skips exports marked
// not-for-server, a pure client those marked not-for-client.
extern bool GRunsAsClient;
extern bool GRunsAsServer;

// The table-owning base of a package linker.
class FLinker {
public:
    FLinker(UPackage* InRoot, const TCHAR* InFilename);
    virtual ~FLinker();
    FLinker(const FLinker&) = delete;
    FLinker& operator=(const FLinker&) = delete;

    // 1 for a loading linker.
    int32 LinkerType = 1;
    // The package this linker belongs to; null once detached.
    UPackage* LinkerRoot;
    FPackageFileSummary Summary;
    TArray<FName> NameMap;
    TArray<FObjectImport> ImportMap;
    TArray<FObjectExport> ExportMap;
    // Kept empty by the loading path.
    TArray<TArray<int32>> DependsMap;
    // Asset-reference table of newer packages; the loading path does not fill it.
    TArray<FString> AssetReferences;
    FString Filename;
    bool bSkipNotForServer;
    bool bSkipNotForClient;

    // Whether Index names an entry of the tables (0, the null reference, does not). Import
    // indices are compared without negating them: the most negative int32 has no positive.
    bool IsValidPackageIndex(int32 Index) const {
        return Index > 0 ? Index <= ExportMap.Num() : Index < 0 && Index >= -ImportMap.Num();
    }
    // The name of the class of export i: Class for a ClassIndex of 0, None when the reference
    // is out of the tables.
    FName GetExportClassName(int32 ExportIndex) const;
    // The package of that class: "/Script/CoreUObject" for 0, the outer import's name for an
    // import, the linker's own package for an export, None otherwise.
    FName GetExportClassPackage(int32 ExportIndex) const;
    // Whether the export is left out in this process (server / client filtering).
    bool IsExportFilteredOut(const FObjectExport& Export) const {
        return (bSkipNotForServer && Export.bNotForServer) || (bSkipNotForClient && Export.bNotForClient);
    }

    // The outer chain's names joined with '.', the package itself not included.
    void AppendEntryPath(FString& Out, int32 PackageIndex) const;
    // Export path for messages: the outer chain top down, '.' after a package (or top-level)
    // entry and ':' after any other outer, prefixed by Root (or the package's path) and '.'.
    // Through a carried export with bSkipCarriedRoot the root is left off.
    FString GetExportPathName(int32 ExportIndex, const TCHAR* Root = nullptr, bool bSkipCarriedRoot = false) const;
    // Class name, a blank, the path.
    FString GetExportFullName(int32 ExportIndex, const TCHAR* Root = nullptr, bool bSkipCarriedRoot = false) const;
    // The same for an import; the chain ends at its top-level package import.
    FString GetImportPathName(int32 ImportIndex) const;
    FString GetImportFullName(int32 ImportIndex) const;

    // SHA-1 of script data fed by UpdateScriptHash between StartScriptHash (creates once and
    // resets) and GetScriptHash (finishes). Without a started hash updates are ignored.
    void StartScriptHash();
    void UpdateScriptHash(const void* Data, int32 Length);
    void GetScriptHash(uint8 (&OutHash)[20]);

protected:
    FSHA1* ScriptSHA = nullptr;
};

// ---- Object to linker: where each loaded object came from ----
struct FLinkerIndexPair {
    FLinkerLoad* Linker = nullptr;
    int32 LinkerIndex = -1;
};
// Null / -1 for an object that came from no linker.
FLinkerLoad* GetLinkerOfObject(const UObjectBase* Object);
int32 GetLinkerIndexOfObject(const UObjectBase* Object);
// Records (or, with a null linker, clears) where Object came from. With bDetachExisting the
// previous linker's export entry forgets the object, and moving an object from one linker to
// another is fatal. The record of a destroyed object is dropped together with the export
// entry's pointer to it.
void AttachObjectToLinker(UObjectBase* Object, FLinkerLoad* Linker, int32 LinkerIndex, bool bDetachExisting);
// For an object being destroyed: forgets its linker record and clears its linker's export entry
// while that entry still names it (another object may have taken the entry over since).
void DetachObjectFromLinker(UObject* Object);
// For an object made again in place of an object torn down: the old object's linker record, and
// the linker's export entry pointing at the new one.
void ReattachObjectToLinker(UObject* Object, FLinkerLoad* Linker, int32 ExportIndex);

// ---- Per-thread loading context ----
// What the linker keeps per thread beyond the object system's thread context (which holds the
// object being serialized and the loaded objects awaiting post-load).
class FLinkerLoadThreadContext : public FTlsCleanupObject {
public:
    // The calling thread's context, made on first use.
    static FLinkerLoadThreadContext& Get();

    // The outermost import being created (what a load error names) and the nesting depth.
    FLinkerLoad* ImportLinker = nullptr;
    int32 ImportIndex = -1;
    int32 ImportDepth = 0;
    // The export being created.
    FLinkerLoad* ExportLinker = nullptr;
    int32 ExportIndex = -1;
    FLinkerLoad* LinkerUnderCreation = nullptr;
    // Nested export and import creation and body reading on this thread; bounded so that a
    // package whose references nest without end cannot exhaust the stack.
    int32 CreationDepth = 0;
    // Imports resolved / carried exports created since the last ForgetLoadedImports.
    int32 ResolvedImportCount = 0;
    int32 CarriedExportCount = 0;
    // Objects whose bodies are being read, innermost last.
    TArray<UObject*> ObjectsBeingSerialized;
};

// ---- Registry of loaders ----
class FLinkerRegistry {
public:
    static FLinkerRegistry& Get();

    void AddLoader(FLinkerLoad* Linker);
    void AddLoaderWithNewImports(FLinkerLoad* Linker);
    void RemoveLoader(FLinkerLoad* Linker);
    bool HasLoader(FLinkerLoad* Linker);
    TArray<FLinkerLoad*> CopyLoaders();
    bool IsPendingDelete(FLinkerLoad* Linker);

    // Detaches the linker of Object's outermost package (every linker when null) and queues it
    // for deletion; other loaders forget imports it provided.
    void ResetPackageLinkers(UObject* Object);
    // Adds the linker once.
    void QueueLinkerForDeletion(FLinkerLoad* Linker);
    // Destroys every queued linker (taken out under the lock first).
    void DeleteQueuedLinkers();
    // Undoes the imports this thread resolved and the carried exports it created since the
    // last call.
    void ForgetLoadedImports();

    // "LINKERS" lists the loaders; "LinkerLoadList" is accepted and does nothing. Case
    // insensitive, matched at the start of the command.
    bool Exec(const TCHAR* Cmd, FOutputDevice& Ar);

private:
    TSet<FLinkerLoad*> ObjectLoaders;
    TSet<FLinkerLoad*> LoadersWithNewImports;
    TSet<FLinkerLoad*> PendingDeletes;
    FCriticalSection ObjectLoadersLock;
    FCriticalSection NewImportsLock;
    FCriticalSection PendingDeletesLock;
};

// ---- Redirect tables of "/Script/Engine.Engine" ----
struct FSubobjectRedirect {
    FName OldClassName;
    FName NewSubobjectName;
};
struct FLinkerRedirects {
    TMap<FName, FName> ClassRedirects;
    TMap<FName, FName> InstanceOnlyClassRedirects;
    TMap<FName, FName> ObjectNameClassRedirects;
    TMap<FName, FSubobjectRedirect> SubobjectRedirects;
    TMap<FName, FName> GameNameRedirects;
    TMap<FName, FName> StructRedirects;
    TMap<FString, FString> PluginRedirects;
    bool bRead = false;
};
FLinkerRedirects& GetLinkerRedirects();
// Fills the tables from the configuration file; only the first call does anything. A missing
// section leaves them empty.
void ReadRedirectTables(const FString& ConfigFilename);
// The new subobject name of a subobject redirect, or None.
FName FindSubobjectRedirect(FName OldSubobjectName);
// Old class names whose class redirect points to NewClassName (ignoring case), then with
// bIsInstance those of the instance-only redirects.
TArray<FName> FindOldClassNames(FName NewClassName, bool bIsInstance);

// ---- Load errors ----
// Records one failed load in the "LoadErrors" log: with context (unless LoadFlag_NoWarn) and
// the text "Failed to load '{FileName}': {ErrorMessage}", shown as a warning under
// "SavePackagesThatHaveFailedLoads" or as an error under "TREATLOADWARNINGSASERRORS". ShortText
// is accepted and not used. Game thread (message logs are).
void ReportLoadError(FArchive* Ar, const TCHAR* InFilename, const FText& FullText, const FText& ShortText,
                     UObject* InOuter, uint32 LoadFlags);
