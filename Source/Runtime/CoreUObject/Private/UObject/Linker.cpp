/*
 * Answers questions about a package's import and export tables, such as class names, class
 * packages and dotted or colon-separated paths, and keeps a lazily created SHA-1 over script data.
 * It records, per object index, which linker and export loaded each object. That record is wiped
 * when the object is deleted, and the export's object pointer is cleared with it. A process-wide
 * registry tracks live loaders, loaders with freshly resolved imports and linkers queued for
 * deletion, each set under its own lock. Deletion is deferred until DeleteQueuedLinkers runs.
 * Redirect tables are filled once from the engine config section and are then queried by name.
 */
#include "UObject/Linker.h"

#include "Serialization/AsyncLoading.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/UObjectHash.h"

#include "Containers/StringConv.h"
#include "HAL/PlatformTLS.h"
#include "Misc/AssertionMacros.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/OutputDevice.h"
#include "Misc/Parse.h"
#include "Misc/SecureHash.h"
#include "UObject/LinkerLoad.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectArray.h"

// Read by the FLinker constructor: a process that is only a server skips not-for-server data and
// one that is only a client skips not-for-client data; when both or neither are set, nothing is
// skipped.
bool GRunsAsClient = false;
bool GRunsAsServer = false;

namespace LinkerDetail {

bool IsPackageClassName(FName Name) { return Name == NAME_Package; }

} // namespace LinkerDetail

// ---------------------------------------------------------------------------------------------
// FLinker

FLinker::FLinker(UPackage* InRoot, const TCHAR* InFilename)
    : LinkerRoot(InRoot),
      Filename(InFilename ? InFilename : u""),
      bSkipNotForServer(GRunsAsServer && !GRunsAsClient),
      bSkipNotForClient(GRunsAsClient && !GRunsAsServer) {}

FLinker::~FLinker() { delete ScriptSHA; }

// Package indices: 0 means the export is itself a class, a positive n is ExportMap[n-1] and a
// negative n is ImportMap[-n-1]; for example, ClassIndex -3 names ImportMap[2]. An index outside
// both tables yields the None name.
FName FLinker::GetExportClassName(int32 ExportIndex) const {
    const int32 ClassIndex = ExportMap[ExportIndex].ClassIndex;
    if (ClassIndex == 0) return NAME_Class;
    if (!IsValidPackageIndex(ClassIndex)) return FName();
    return ClassIndex > 0 ? ExportMap[ClassIndex - 1].ObjectName : ImportMap[-ClassIndex - 1].ObjectName;
}

// Class 0 maps to the core script package, an exported class to this linker's own package, and an
// imported class to the name of its outer import.
FName FLinker::GetExportClassPackage(int32 ExportIndex) const {
    const int32 ClassIndex = ExportMap[ExportIndex].ClassIndex;
    if (ClassIndex == 0) return FName(u"/Script/CoreUObject");
    if (!IsValidPackageIndex(ClassIndex)) return FName();
    if (ClassIndex > 0) return LinkerRoot ? LinkerRoot->GetFName() : FName();
    // A class import's outer is its package import; anything else names no package.
    const int32 OuterIndex = ImportMap[-ClassIndex - 1].OuterIndex;
    // The outer must be a negative index inside the import table; for example, OuterIndex -1 reads
    // ImportMap[0]. A zero, positive or out-of-range outer gives None.
    if (OuterIndex < 0 && OuterIndex >= -ImportMap.Num()) return ImportMap[-OuterIndex - 1].ObjectName;
    return FName();
}

// Collects indices from PackageIndex outward until the outer is no longer a valid index (0 at the
// top). It then writes names outermost first, joined by '.'. For example, import A with outer
// package import P gives the chain [A, P] and the text "P.A".
void FLinker::AppendEntryPath(FString& Out, int32 PackageIndex) const {
    // Walk up first (bounded by the table sizes, so a looping chain in a malformed package
    // cannot recurse without end), then write top down.
    TArray<int32> Chain;
    const int32 Limit = ImportMap.Num() + ExportMap.Num();
    for (int32 Index = PackageIndex; IsValidPackageIndex(Index) && Chain.Num() <= Limit;) {
        Chain.Add(Index);
        Index = Index > 0 ? ExportMap[Index - 1].OuterIndex : ImportMap[-Index - 1].OuterIndex;
    }
    for (int32 i = Chain.Num() - 1; i >= 0; --i) {
        const int32 Index = Chain[i];
        if (i != Chain.Num() - 1) Out += u".";
        const FName Name = Index > 0 ? ExportMap[Index - 1].ObjectName : ImportMap[-Index - 1].ObjectName;
        Out += Name.ToString();
    }
}

// Builds the export's path inside its package from the outer chain, and notes whether any entry in
// the chain is a forced export. When bSkipCarriedRoot is set and one is, the bare path is returned
// without a root prefix.
FString FLinker::GetExportPathName(int32 ExportIndex, const TCHAR* Root, bool bSkipCarriedRoot) const {
    // Innermost first; bounded so that a looping outer chain of a malformed package ends.
    TArray<int32> Chain;
    bool bCarried = false;
    // Index is one-based here. The walk stops at outer 0 (the package itself), at a negative outer
    // (an import) or once the bound is passed.
    for (int32 Index = ExportIndex + 1; Index > 0 && Index <= ExportMap.Num() && Chain.Num() <= ExportMap.Num();) {
        Chain.Add(Index - 1);
        bCarried = bCarried || ExportMap[Index - 1].bForcedExport;
        Index = ExportMap[Index - 1].OuterIndex;
    }
    FString Path;
    for (int32 i = Chain.Num() - 1; i >= 0; --i) {
        const FObjectExport& Export = ExportMap[Chain[i]];
        Path += Export.ObjectName.ToString();
        // Example: export Comp with outer Sub, whose outer is top-level Actor, gives
        // "Actor.Sub:Comp": Actor has outer 0, so '.' follows it, and Sub's class is not Package,
        // so ':' follows it.
        if (i > 0) {
            // '.' after a package or top-level entry, ':' after any other outer.
            const bool bPackageLike =
                Export.OuterIndex == 0 || LinkerDetail::IsPackageClassName(GetExportClassName(Chain[i]));
            Path += bPackageLike ? u"." : u":";
        }
    }
    if (bSkipCarriedRoot && bCarried) return Path;
    // An explicit Root wins over the linker root's path; with neither, "None" is used. The result
    // is then, for example, "None.Actor.Sub:Comp".
    FString Result = Root ? FString(Root) : (LinkerRoot ? LinkerRoot->GetPathString() : FString(u"None"));
    Result += u".";
    Result += Path;
    return Result;
}

FString FLinker::GetExportFullName(int32 ExportIndex, const TCHAR* Root, bool bSkipCarriedRoot) const {
    return GetExportClassName(ExportIndex).ToString() + u" " + GetExportPathName(ExportIndex, Root, bSkipCarriedRoot);
}

FString FLinker::GetImportPathName(int32 ImportIndex) const {
    FString Path;
    // Import i is package index -i-1, so import 0 is passed as -1.
    AppendEntryPath(Path, -ImportIndex - 1);
    return Path;
}

FString FLinker::GetImportFullName(int32 ImportIndex) const {
    return ImportMap[ImportIndex].ClassName.ToString() + u" " + GetImportPathName(ImportIndex);
}

// The hasher is created on first use and kept until the linker is destroyed. Each start resets it,
// so a restarted hash covers only data given after the restart.
void FLinker::StartScriptHash() {
    if (!ScriptSHA) ScriptSHA = new FSHA1();
    ScriptSHA->Reset();
}

// Calls before any start, and calls with zero or negative length, add nothing.
void FLinker::UpdateScriptHash(const void* Data, int32 Length) {
    if (ScriptSHA && Length > 0) ScriptSHA->Update(static_cast<const uint8*>(Data), uint64(Length));
}

// If no start came before, this finalizes a freshly reset hasher, which gives the SHA-1 of empty
// input.
void FLinker::GetScriptHash(uint8 (&OutHash)[20]) {
    if (!ScriptSHA) StartScriptHash();
    ScriptSHA->Final();
    ScriptSHA->GetHash(OutHash);
}

// ---------------------------------------------------------------------------------------------
// Object to linker

namespace LinkerDetail {

// Dense by object index. Registered as a delete listener so that a destroyed object neither
// leaves a record for the next object in its slot nor a dangling pointer in its export entry.
class FLinkerAnnotation : public FUObjectArray::FUObjectDeleteListener {
public:
    FLinkerAnnotation() = default;
    ~FLinkerAnnotation() override {
        FScopeLock ScopeLock(&Lock);
        Entries.Empty();
    }

    // A null object or an index past the table gives an empty pair, so objects never attached read
    // as having no linker.
    FLinkerIndexPair Get(const UObjectBase* Object) {
        if (!Object) return FLinkerIndexPair();
        FScopeLock ScopeLock(&Lock);
        const int32 Index = Object->GetUniqueID();
        return (Index >= 0 && Index < Entries.Num()) ? Entries[Index] : FLinkerIndexPair();
    }

    // Clearing never grows the table. The first real attachment registers the delete listener, and
    // later ones reuse it. For example, setting index 10 on a 4-entry table appends 7 empty pairs
    // (indices 4 to 10) before storing.
    void Set(const UObjectBase* Object, const FLinkerIndexPair& Value) {
        FScopeLock ScopeLock(&Lock);
        const int32 Index = Object->GetUniqueID();
        if (Index < 0) return;
        if (Value.Linker == nullptr) {
            if (Index < Entries.Num()) Entries[Index] = FLinkerIndexPair();
            return;
        }
        if (!bListening) {
            GUObjectArray.AddDeleteListener(this);
            bListening = true;
        }
        while (Entries.Num() <= Index) Entries.Add(FLinkerIndexPair());
        Entries[Index] = Value;
    }

    // The entry is taken and cleared under the lock. The export's pointer is cleared outside the
    // lock, and only if it still points at this object, because the export may already hold a
    // newer object.
    void OnObjectDeleted(const UObjectBase* Object, int32 Index) override {
        FLinkerIndexPair Pair;
        {
            FScopeLock ScopeLock(&Lock);
            if (Index < 0 || Index >= Entries.Num()) return;
            Pair = Entries[Index];
            Entries[Index] = FLinkerIndexPair();
        }
        if (Pair.Linker && Pair.LinkerIndex >= 0 && Pair.LinkerIndex < Pair.Linker->ExportMap.Num() &&
            Pair.Linker->ExportMap[Pair.LinkerIndex].Object == Object) {
            Pair.Linker->ExportMap[Pair.LinkerIndex].Object = nullptr;
        }
    }

private:
    TArray<FLinkerIndexPair> Entries;
    FCriticalSection Lock;
    bool bListening = false;
};

FLinkerAnnotation& GetLinkerAnnotation() {
    // Created on first use and never deleted here, so the annotation is not destroyed along with
    // other statics at exit.
    static FLinkerAnnotation* Annotation = new FLinkerAnnotation();
    return *Annotation;
}

} // namespace LinkerDetail

FLinkerLoad* GetLinkerOfObject(const UObjectBase* Object) { return LinkerDetail::GetLinkerAnnotation().Get(Object).Linker; }

int32 GetLinkerIndexOfObject(const UObjectBase* Object) {
    return LinkerDetail::GetLinkerAnnotation().Get(Object).LinkerIndex;
}

// With bDetachExisting, the old export first stops pointing at the object. Moving an object to a
// different non-null linker is then fatal. A null linker stores index -1, and Set treats that as
// removing the record.
void AttachObjectToLinker(UObjectBase* Object, FLinkerLoad* Linker, int32 LinkerIndex, bool bDetachExisting) {
    const FLinkerIndexPair Existing = LinkerDetail::GetLinkerAnnotation().Get(Object);
    if (Existing.Linker && bDetachExisting && Existing.LinkerIndex >= 0 &&
        Existing.LinkerIndex < Existing.Linker->ExportMap.Num()) {
        Existing.Linker->ExportMap[Existing.LinkerIndex].Object = nullptr;
    }
    if (bDetachExisting && Existing.Linker && Linker && Existing.Linker != Linker) {
        const UObjectBaseUtility* Util = static_cast<const UObjectBaseUtility*>(Object);
        LowLevelFatalError(__FILE__, __LINE__,
                           u"It is only legal to change linkers in the editor. Trying to change linker on %s from %s "
                           u"(Existing->LinkerRoot=%s) to %s (LinkerLoad->LinkerRoot=%s)",
                           *Util->GetClassAndPathName(), *Existing.Linker->Filename,
                           Existing.Linker->LinkerRoot ? *Existing.Linker->LinkerRoot->GetFName().ToString() : u"None",
                           *Linker->Filename, Linker->LinkerRoot ? *Linker->LinkerRoot->GetFName().ToString() : u"None");
    }
    FLinkerIndexPair Pair;
    Pair.Linker = Linker;
    Pair.LinkerIndex = Linker ? LinkerIndex : -1;
    LinkerDetail::GetLinkerAnnotation().Set(Object, Pair);
}

void DetachObjectFromLinker(UObject* Object) {
    FLinkerLoad* Linker = GetLinkerOfObject(Object);
    if (Linker == nullptr) return;
    const int32 Index = GetLinkerIndexOfObject(Object);
    // The export entry is cleared only if it still names this object; the record is dropped either
    // way.
    if (Index >= 0 && Index < Linker->ExportMap.Num() && Linker->ExportMap[Index].Object == Object) {
        Linker->ExportMap[Index].Object = nullptr;
    }
    AttachObjectToLinker(Object, nullptr, -1, false);
}

void ReattachObjectToLinker(UObject* Object, FLinkerLoad* Linker, int32 ExportIndex) {
    AttachObjectToLinker(Object, Linker, ExportIndex, false);
    // The record is written first, then the export entry is pointed back at the object; an
    // out-of-range index updates only the record.
    if (Linker && ExportIndex >= 0 && ExportIndex < Linker->ExportMap.Num()) Linker->ExportMap[ExportIndex].Object = Object;
}

// ---------------------------------------------------------------------------------------------
// Thread context

namespace LinkerDetail {
FTlsCleanupObject* MakeLinkerLoadThreadContext() { return new FLinkerLoadThreadContext(); }
// Each thread gets its own context, built by MakeLinkerLoadThreadContext the first time Get runs
// on that thread.
FThreadSingletonSlot GLinkerLoadThreadContextSlot = {0, &MakeLinkerLoadThreadContext};
} // namespace LinkerDetail

FLinkerLoadThreadContext& FLinkerLoadThreadContext::Get() {
    return *static_cast<FLinkerLoadThreadContext*>(LinkerDetail::GLinkerLoadThreadContextSlot.GetOrCreate());
}

// ---------------------------------------------------------------------------------------------
// Registry

FLinkerRegistry& FLinkerRegistry::Get() {
    static FLinkerRegistry Registry;
    return Registry;
}

void FLinkerRegistry::AddLoader(FLinkerLoad* Linker) {
    FScopeLock ScopeLock(&ObjectLoadersLock);
    ObjectLoaders.Add(Linker);
}

void FLinkerRegistry::AddLoaderWithNewImports(FLinkerLoad* Linker) {
    FScopeLock ScopeLock(&NewImportsLock);
    LoadersWithNewImports.Add(Linker);
}

// The two locks are taken one after the other, never together, so no order between them is needed.
void FLinkerRegistry::RemoveLoader(FLinkerLoad* Linker) {
    {
        FScopeLock ScopeLock(&ObjectLoadersLock);
        ObjectLoaders.Remove(Linker);
    }
    {
        FScopeLock ScopeLock(&NewImportsLock);
        LoadersWithNewImports.Remove(Linker);
    }
}

bool FLinkerRegistry::HasLoader(FLinkerLoad* Linker) {
    FScopeLock ScopeLock(&ObjectLoadersLock);
    return ObjectLoaders.Contains(Linker);
}

// A snapshot taken under the lock, so callers can walk it without holding ObjectLoadersLock.
TArray<FLinkerLoad*> FLinkerRegistry::CopyLoaders() {
    FScopeLock ScopeLock(&ObjectLoadersLock);
    TArray<FLinkerLoad*> Copy;
    for (FLinkerLoad* Linker : ObjectLoaders) Copy.Add(Linker);
    return Copy;
}

bool FLinkerRegistry::IsPendingDelete(FLinkerLoad* Linker) {
    FScopeLock ScopeLock(&PendingDeletesLock);
    return PendingDeletes.Contains(Linker);
}

// With an object, only the linker of its outermost package is detached and queued. Other loaders'
// imports that resolved through that linker are unhooked first, so they do not keep pointing at
// it. With no object, every registered loader is detached and queued. Nothing is freed until
// DeleteQueuedLinkers runs.
void FLinkerRegistry::ResetPackageLinkers(UObject* Object) {
    // Loads in flight hold linkers that are about to be detached: let them finish first. Inside
    // a load (whose outermost bracket flushed already), inside the loading work itself, and in a
    // reset reached from inside this flush, nothing waits for itself.
    static thread_local bool bFlushingForReset = false;
    if (!bFlushingForReset && !IsLoading() && !IsInLoadingWork()) {
        bFlushingForReset = true;
        FlushAsyncLoading();
        bFlushingForReset = false;
    }
    if (Object) {
        UPackage* Package = static_cast<UPackage*>(Object->GetOutermostObject());
        FLinkerLoad* Linker = GetPackageLinkerField(Package);
        if (!Linker) return;
        {
            FScopeLock ScopeLock(&ObjectLoadersLock);
            for (FLinkerLoad* Other : ObjectLoaders) {
                // The linker's own package's loader is skipped; only other packages' imports are
                // unhooked.
                if (Other->LinkerRoot == Package) continue;
                for (FObjectImport& Import : Other->ImportMap) {
                    if (Import.SourceLinker == Linker) {
                        Import.SourceLinker = nullptr;
                        Import.SourceIndex = -1;
                    }
                }
            }
        }
        Linker->DetachLinker();
        QueueLinkerForDeletion(Linker);
        return;
    }
    for (FLinkerLoad* Linker : CopyLoaders()) {
        Linker->DetachLinker();
        QueueLinkerForDeletion(Linker);
    }
}

void FLinkerRegistry::QueueLinkerForDeletion(FLinkerLoad* Linker) {
    FScopeLock ScopeLock(&PendingDeletesLock);
    PendingDeletes.Add(Linker);
}

// The queue is moved out under the lock and deleted afterwards, so destructors run without the
// lock held. Linkers queued while these deletions run stay queued for the next call.
void FLinkerRegistry::DeleteQueuedLinkers() {
    TArray<FLinkerLoad*> ToDelete;
    {
        FScopeLock ScopeLock(&PendingDeletesLock);
        for (FLinkerLoad* Linker : PendingDeletes) ToDelete.Add(Linker);
        PendingDeletes.Empty();
    }
    for (FLinkerLoad* Linker : ToDelete) delete Linker;
}

// This thread's counters decide whether either pass runs. Resolved imports are forgotten only in
// loaders recorded as having new ones, and that set is emptied. Forced exports are detached in
// every loader. Both counters are reset to zero afterwards.
void FLinkerRegistry::ForgetLoadedImports() {
    FLinkerLoadThreadContext& Context = FLinkerLoadThreadContext::Get();
    if (Context.ResolvedImportCount > 0) {
        TArray<FLinkerLoad*> Copy;
        {
            FScopeLock ScopeLock(&NewImportsLock);
            for (FLinkerLoad* Linker : LoadersWithNewImports) Copy.Add(Linker);
            LoadersWithNewImports.Empty();
        }
        for (FLinkerLoad* Linker : Copy) {
            for (FObjectImport& Import : Linker->ImportMap) {
                // Native objects stay resolved; any other imported object is dropped and must be
                // found again on the next resolve.
                if (Import.XObject && !Import.XObject->HasAnyFlags(RF_Native)) Import.XObject = nullptr;
                Import.SourceLinker = nullptr;
                Import.SourceIndex = -1;
            }
        }
        Context.ResolvedImportCount = 0;
    }
    if (Context.CarriedExportCount > 0) {
        for (FLinkerLoad* Linker : CopyLoaders()) {
            for (FObjectExport& Export : Linker->ExportMap) {
                if (Export.Object && Export.bForcedExport) {
                    AttachObjectToLinker(Export.Object, nullptr, -1, false);
                    Export.Object = nullptr;
                }
            }
        }
        Context.CarriedExportCount = 0;
    }
}

// LINKERS logs one line per loader. Table sizes use capacity times entry size; for example, a
// capacity of 2048 with 12-byte entries is 24576 bytes, shown as 24K. Name storage sums the entry
// sizes of the names that are not None.
bool FLinkerRegistry::Exec(const TCHAR* Cmd, FOutputDevice& Ar) {
    const TCHAR* Cursor = Cmd;
    if (FParseHelpers::MatchCommand(Cursor, u"LINKERS")) {
        Ar.Log(u"Linkers:");
        // Walked without the lock, on the game thread, as the listing always was.
        for (FLinkerLoad* Linker : ObjectLoaders) {
            int64 NameStorage = 0;
            for (const FName& Name : Linker->NameMap) {
                if (Name.IsNone()) continue;
                NameStorage += FNameEntry::GetSize(*Name.GetPlainNameString());
            }
            const int64 KiB = 1024;
            Ar.Log(FString::Printf(u"%s (%s): Names=%i (%iK/%iK) Imports=%i (%iK) Exports=%i (%iK) Gen=%i Bulk=%i",
                                   *Linker->Filename,
                                   Linker->LinkerRoot ? *Linker->LinkerRoot->GetClassAndPathName() : u"None",
                                   Linker->NameMap.Num(), int32(int64(Linker->NameMap.Max()) * int64(sizeof(FName)) / KiB),
                                   int32(NameStorage / KiB), Linker->ImportMap.Num(),
                                   int32(int64(Linker->ImportMap.Max()) * int64(sizeof(FObjectImport)) / KiB),
                                   Linker->ExportMap.Num(),
                                   int32(int64(Linker->ExportMap.Max()) * int64(sizeof(FObjectExport)) / KiB),
                                   Linker->Summary.Generations.Num(), 0));
        }
        return true;
    }
    Cursor = Cmd;
    // LinkerLoadList is recognized and reported as handled, but logs nothing.
    return FParseHelpers::MatchCommand(Cursor, u"LinkerLoadList");
}

// ---------------------------------------------------------------------------------------------
// Redirect tables

FLinkerRedirects& GetLinkerRedirects() {
    static FLinkerRedirects Redirects;
    return Redirects;
}

// The flag is set before reading, so a missing config or section still counts as read and is not
// tried again. Each line is split at its first '=' into a key and a value.
void ReadRedirectTables(const FString& ConfigFilename) {
    FLinkerRedirects& R = GetLinkerRedirects();
    if (R.bRead) return;
    R.bRead = true;
    TArray<FString> Lines;
    if (!GConfig || !GConfig->GetSection(u"/Script/Engine.Engine", Lines, ConfigFilename)) return;
    for (const FString& Line : Lines) {
        // Only the first '=' separates key from value; the '=' signs inside the parenthesized
        // value stay in the value.
        const int32 Equals = Line.Find(u"=", ESearchCase::CaseSensitive);
        if (Equals == INDEX_NONE) continue;
        const FString Key = Line.Left(Equals);
        FString Value = Line.Mid(Equals + 1);
        // Entries are written as "(Key=Value,...)": the closing parenthesis is not part of the
        // last value.
        if (Value.StartsWith(u"(") && Value.EndsWith(u")")) Value = Value.Mid(1, Value.Len() - 2);
        const TCHAR* Text = *Value;
        if (Key == u"ActiveClassRedirects") {
            bool bInstanceOnly = false;
            FName ObjectName, OldClassName, NewClassName, OldSubobjName, NewSubobjName;
            FParseHelpers::ValueToBool(Text, u"InstanceOnly=", bInstanceOnly);
            FParseHelpers::ValueToName(Text, u"ObjectName=", ObjectName);
            FParseHelpers::ValueToName(Text, u"OldClassName=", OldClassName);
            FParseHelpers::ValueToName(Text, u"NewClassName=", NewClassName);
            FParseHelpers::ValueToName(Text, u"OldSubobjName=", OldSubobjName);
            FParseHelpers::ValueToName(Text, u"NewSubobjName=", NewSubobjName);
            // Precedence: a subobject rename is stored first, then an instance-only class, then a
            // per-object class, and only then a general class redirect.
            if (!OldSubobjName.IsNone() || !NewSubobjName.IsNone()) {
                FSubobjectRedirect Redirect;
                Redirect.OldClassName = OldClassName;
                Redirect.NewSubobjectName = NewSubobjName;
                R.SubobjectRedirects.Add(OldSubobjName, Redirect);
            } else if (bInstanceOnly) {
                R.InstanceOnlyClassRedirects.Add(OldClassName, NewClassName);
            } else if (!ObjectName.IsNone()) {
                R.ObjectNameClassRedirects.Add(ObjectName, NewClassName);
            } else {
                // A new name with more than one '.' is an object path, not a class name.
                const FString NewText = NewClassName.ToString();
                // The first and last '.' are at the same position only when the name has one '.'
                // or none. For example, "/Script/Engine.Actor" is kept, while "A.B.C" is skipped.
                if (NewText.Find(u".", ESearchCase::CaseSensitive, ESearchDir::FromStart) ==
                    NewText.Find(u".", ESearchCase::CaseSensitive, ESearchDir::FromEnd)) {
                    R.ClassRedirects.Add(OldClassName, NewClassName);
                }
            }
        } else if (Key == u"ActiveGameNameRedirects") {
            FName OldName, NewName;
            FParseHelpers::ValueToName(Text, u"OldGameName=", OldName);
            FParseHelpers::ValueToName(Text, u"NewGameName=", NewName);
            R.GameNameRedirects.Add(OldName, NewName);
        } else if (Key == u"ActiveStructRedirects") {
            FName OldName, NewName;
            FParseHelpers::ValueToName(Text, u"OldStructName=", OldName);
            FParseHelpers::ValueToName(Text, u"NewStructName=", NewName);
            R.StructRedirects.Add(OldName, NewName);
        } else if (Key == u"ActivePluginRedirects") {
            FString OldName, NewName;
            FParseHelpers::ValueToString(Text, u"OldPluginName=", OldName);
            FParseHelpers::ValueToString(Text, u"NewPluginName=", NewName);
            // Stored with surrounding slashes; for example, OldPluginName=Old and
            // NewPluginName=New become "/Old/" mapped to "/New/".
            R.PluginRedirects.Add(FString(u"/") + OldName + u"/", FString(u"/") + NewName + u"/");
        }
    }
}

FName FindSubobjectRedirect(FName OldSubobjectName) {
    const FSubobjectRedirect* Redirect = GetLinkerRedirects().SubobjectRedirects.Find(OldSubobjectName);
    // With no entry for the old subobject name, None is returned.
    return Redirect ? Redirect->NewSubobjectName : FName();
}

// A reverse lookup by linear scan that compares each table value to NewClassName
// case-insensitively. Instance-only redirects are added only when bIsInstance is set, and several
// old names can come back.
TArray<FName> FindOldClassNames(FName NewClassName, bool bIsInstance) {
    TArray<FName> Result;
    const FString NewText = NewClassName.ToString();
    auto Collect = [&](const TMap<FName, FName>& Table) {
        for (const auto& Pair : Table) {
            if (Pair.Value.ToString().Equals(NewText, ESearchCase::IgnoreCase)) Result.Add(Pair.Key);
        }
    };
    Collect(GetLinkerRedirects().ClassRedirects);
    if (bIsInstance) Collect(GetLinkerRedirects().InstanceOnlyClassRedirects);
    return Result;
}
