// The synchronous load entry points and the load bracket. Objects made by nested loads are only
// read and post-loaded when the outermost load of the thread ends, so that an object never
// post-loads before the objects it refers to have been read.
#include "UObject/LoadEntryPoints.h"

#include "HAL/PlatformTime.h"
#include "Internationalization/Text.h"
#include "Logging/LogMacros.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CommandLine.h"
#include "Misc/PackageName.h"
#include "Misc/Parse.h"
#include "Misc/ScopedSlowTask.h"
#include "Serialization/AsyncIOSystemBase.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/Class.h"
#include "UObject/Linker.h"
#include "UObject/LinkerLoad.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include <algorithm>

DEFINE_LOG_CATEGORY_STATIC(LogLoadEntryPoints, Log, All);

namespace LoadEntryPointsDetail {

// Load flags read here.
constexpr uint32 LoadFlagNoVerifyTime = 0x10;
constexpr uint32 LoadFlagSeekFree = 0x20000;
constexpr uint32 LoadFlagNotFullyLoaded = 0x100010;
// Package flags written here.
constexpr uint32 PackageFlagSeekFree = 0x20;
constexpr uint32 PackageFlagArchiveSwitch = 0x40000;

// An object with a linker sorts before one without; objects of different linkers by the
// linkers' addresses; objects of one linker by where their data lies in the file, so that the
// reads walk the file forwards.
bool LoadOrderLess(UObject* A, UObject* B) {
    FLinkerLoad* LinkerA = GetLinkerOfObject(A);
    FLinkerLoad* LinkerB = GetLinkerOfObject(B);
    if ((LinkerA != nullptr) != (LinkerB != nullptr)) return LinkerA != nullptr;
    if (LinkerA != LinkerB) return LinkerA < LinkerB;
    // Two objects without linkers compare equal, so the stable sort keeps their arrival order.
    if (LinkerA == nullptr) return false;
    const int32 IndexA = GetLinkerIndexOfObject(A);
    const int32 IndexB = GetLinkerIndexOfObject(B);
    // An index outside the export map counts as offset 0 and sorts first.
    const int64 OffsetA = (IndexA >= 0 && IndexA < LinkerA->ExportMap.Num()) ? LinkerA->ExportMap[IndexA].SerialOffset : 0;
    const int64 OffsetB = (IndexB >= 0 && IndexB < LinkerB->ExportMap.Num()) ? LinkerB->ExportMap[IndexB].SerialOffset : 0;
    return OffsetA < OffsetB;
}

void PostLoadOnce(UObject* Object) { Object->PostLoadIfNeeded(); }

// The package flag mirrors whether the file kept its editor-only data.
void CopyArchiveSwitch(UPackage* Package, const FLinkerLoad* Linker) {
    if (Linker->bPackageArchiveSwitch) {
        Package->SetPackageFlags(PackageFlagArchiveSwitch);
    } else {
        Package->ClearPackageFlags(PackageFlagArchiveSwitch);
    }
}

FLinkerRegistry& Registry() { return FLinkerRegistry::Get(); }

// A linker kept open for the outer load may have been detached or queued for deletion since:
// only one still registered with its package is closed.
void CloseDelayedLinkers(FObjectThreadContext& Context) {
    // The list is copied and emptied before the loop, so linkers queued while closing wait for the
    // next call.
    TArray<FLinkerLoad*> Delayed = Context.DelayedLinkerClose;
    Context.DelayedLinkerClose.Reset();
    for (FLinkerLoad* Linker : Delayed) {
        if (!Registry().HasLoader(Linker) || Registry().IsPendingDelete(Linker)) continue;
        // Only a linker with an open file archive and a root package is reset.
        if (Linker->FileArchive && Linker->LinkerRoot) Registry().ResetPackageLinkers(Linker->LinkerRoot);
    }
}

void LogLoadWarning(const FText& Message) {
    // Controlled by the TREATLOADWARNINGSASERRORS command-line switch.
    if (ShouldTreatLoadWarningsAsErrors()) {
        FW_LOG(LogLoadEntryPoints, Error, u"%s", *Message.ToString());
    } else {
        FW_LOG(LogLoadEntryPoints, Warning, u"%s", *Message.ToString());
    }
}

} // namespace LoadEntryPointsDetail

// ---- Load bracket ----

bool IsLoading() { return FObjectThreadContext::Get().BeginLoadCount > 0; }

void BeginLoad() {
    FObjectThreadContext& Context = FObjectThreadContext::Get();
    // Only the outermost BeginLoad flushes async loading, and only outside loading work. Nested
    // calls just raise the count.
    if (Context.BeginLoadCount == 0 && !IsInLoadingWork()) FlushAsyncLoading();
    ++Context.BeginLoadCount;
}

void EndLoad() {
    using namespace LoadEntryPointsDetail;
    FObjectThreadContext& Context = FObjectThreadContext::Get();
    checkf(Context.BeginLoadCount > 0, u"EndLoad without a matching BeginLoad");
    // Nested ends, and ends inside loading work, only lower the count. The outermost end drives
    // the loop below.
    if (IsInLoadingWork() || Context.BeginLoadCount > 1) {
        --Context.BeginLoadCount;
        return;
    }
    // The count stays raised while the outermost load finishes: the loads that reading and
    // post-loading start are nested inside it and leave their objects to the loop below.
    FLinkerLoadThreadContext& LinkerContext = FLinkerLoadThreadContext::Get();
    // Runs rounds until no loaded objects are pending and all four counters in the condition are
    // zero.
    while (Context.LoadedObjects.Num() > 0 || LinkerContext.ResolvedImportCount > 0 || LinkerContext.CarriedExportCount > 0 ||
           Context.LoaderCounterA != 0 || Context.LoaderCounterB != 0) {
        TArray<UObject*> Loaded;
        // Preload can queue more objects, so LoadedObjects is drained batch by batch. Each batch
        // is sorted on its own and appended to Loaded. For example, objects of one linker at
        // offsets 500 and 100 are preloaded 100 first.
        while (Context.LoadedObjects.Num() > 0) {
            const int32 First = Loaded.Num();
            Loaded.Append(Context.LoadedObjects);
            Context.LoadedObjects.Reset();
            std::stable_sort(Loaded.GetData() + First, Loaded.GetData() + Loaded.Num(), &LoadOrderLess);
            for (int32 i = First; i < Loaded.Num(); ++i) {
                UObject* Object = Loaded[i];
                // Objects already read are skipped.
                if (!Object->HasAnyFlags(RF_NeedLoad)) continue;
                if (FLinkerLoad* Linker = GetLinkerOfObject(Object)) Linker->Preload(Object);
            }
        }

        // The previous flag is restored after post-loading, so a nested end leaves the outer value
        // intact. Post-loading can queue new objects, which causes another round.
        const bool bWasRoutingPostLoad = Context.IsRoutingPostLoad;
        Context.IsRoutingPostLoad = true;
        for (UObject* Object : Loaded) PostLoadOnce(Object);
        Context.IsRoutingPostLoad = bWasRoutingPostLoad;

        // Cleanup runs only when post-loading queued nothing. Zeroing the counters here is what
        // lets the outer loop end.
        if (Context.LoadedObjects.Num() == 0) {
            Registry().ForgetLoadedImports();
            Context.LoaderCounterA = 0;
            Context.LoaderCounterB = 0;
            CloseDelayedLinkers(Context);
        }
    }
    // The count drops only after every round, so loads started during the rounds stayed nested.
    --Context.BeginLoadCount;
}

// ---- Packages ----

UPackage* LoadPackage(UPackage* InOuter, const TCHAR* InLongPackageNameOrFilename, uint32 LoadFlags) {
    return LoadPackageInternal(InOuter, InLongPackageNameOrFilename, LoadFlags, nullptr);
}

UPackage* LoadPackageInternal(UPackage* InOuter, const TCHAR* InLongPackageNameOrFilename, uint32 LoadFlags,
                              FLinkerLoad* ImportLinker) {
    using namespace LoadEntryPointsDetail;
    (void)ImportLinker; // carries no instancing context in this program
    // The name comes from the argument if it is non-empty, otherwise from the outer's name. With
    // neither, the result is null.
    FString Name = (InLongPackageNameOrFilename && *InLongPackageNameOrFilename) ? FString(InLongPackageNameOrFilename)
                   : InOuter                                                     ? InOuter->GetFName().ToString()
                                                                                 : FString();
    if (Name.IsEmpty()) return nullptr;
    // A short name is resolved by searching the disk. If it is not found there, the result is
    // null.
    if (FPackageName::IsShortName(Name)) {
        FString LongName;
        if (!FPackageName::FindPackageOnDisk(Name, &LongName)) return nullptr;
        Name = LongName;
    }

    FScopedSlowTask SlowTask(100.0f, FText::Format(FText::CreateLocalizedLiteral(u"Loading Package '{0}'", u"Core",
                                                                                 u"LoadingPackage_Scope"),
                                                   FText::FromString(Name)));
    SlowTask.EnterProgressFrame(10.0f);
    // Every return after this point calls EndLoad exactly once.
    BeginLoad();

    const double StartTime = FPlatformTime::Seconds();
    FLinkerLoad* Linker = FindOrCreatePackageLinker(InOuter, *Name, LoadFlags);
    if (!Linker || !Linker->LinkerRoot) {
        EndLoad();
        return nullptr;
    }
    UPackage* Result = Linker->LinkerRoot;
    // Fully loaded only when none of the bits of LoadFlagNotFullyLoaded are set in LoadFlags.
    const bool bFullyLoaded = (LoadFlags & LoadFlagNotFullyLoaded) == 0;

    // A package already fully loaded is returned without reading its exports again.
    if (Result->HasAnyFlags(RF_WasLoaded)) {
        EndLoad();
        CopyArchiveSwitch(Result, Linker);
        return Result;
    }

    if (LoadFlags & LoadFlagSeekFree) Result->SetPackageFlags(PackageFlagSeekFree);
    Result->FileName = FName(*Name);
    SlowTask.EnterProgressFrame(30.0f);
    // A partial load creates the linker but reads no exports.
    if (bFullyLoaded) Linker->LoadAllExports(false);
    SlowTask.EnterProgressFrame(30.0f);
    // If this was the outermost load, all queued objects are preloaded and post-loaded here.
    EndLoad();
    // Ending the load may have closed this linker (a nested load's delayed close): the package
    // is what the caller gets either way.
    const bool bLinkerAlive = Result->LinkerLoad == Linker;
    if (bLinkerAlive) CopyArchiveSwitch(Result, Linker);

    // The time is stored only for an outermost load, when IsLoading is false after EndLoad, and
    // only without the no-verify-time flag.
    if (!IsLoading() && !(LoadFlags & LoadFlagNoVerifyTime)) {
        Result->LoadTime = float(FPlatformTime::Seconds() - StartTime);
    }
    if (bLinkerAlive) {
        if (!FAsyncIOSystemBase::IsShutDown()) FAsyncIOSystemBase::Get()->ReleaseFile(Linker->Filename);
        // Inside loading work the linker is left open. Inside an outer load it is queued once for
        // CloseDelayedLinkers. Otherwise it is reset now if its file archive is open.
        if (!IsInLoadingWork()) {
            if (IsLoading()) {
                FObjectThreadContext::Get().DelayedLinkerClose.AddUnique(Linker);
            } else if (Linker->FileArchive) {
                Registry().ResetPackageLinkers(Result);
            }
        }
    }
    // A partial load leaves RF_WasLoaded clear, so a later full load still reads the exports.
    if (bFullyLoaded) Result->SetFlags(RF_WasLoaded);
    return Result;
}

// ---- Objects ----

bool ShouldTreatLoadWarningsAsErrors() {
    return FCommandLine::IsInitialized() && FParseHelpers::HasParam(FCommandLine::Get(), u"TREATLOADWARNINGSASERRORS");
}

UObject* StaticLoadObjectInternal(UClass* ObjectClass, UObject* InOuter, const TCHAR* InName, const TCHAR* Filename,
                                  uint32 LoadFlags, void* Sandbox, bool bAllowObjectReconciliation) {
    using namespace LoadEntryPointsDetail;
    check(ObjectClass != nullptr);
    if (!InName) return nullptr;
    (void)Filename;
    const FString GivenName(InName);
    const bool bContainsObjectName = GivenName.Contains(u".");
    FString StrName = GivenName;
    UObject* Outer = InOuter;
    // The lookup below uses Outer and StrName as this call leaves them.
    ResolveObjectPath(Outer, StrName, /*bCreate=*/true, /*bReport=*/true);

    UObject* Result = nullptr;
    if (Outer && !StrName.IsEmpty()) {
        const FName ObjectName(*StrName);
        // This program has no editor mode: reconciliation is always allowed when asked for.
        if (bAllowObjectReconciliation) Result = StaticFindObjectFast(ObjectClass, Outer, ObjectName);
        if (!Result) {
            UObject* Outermost = Outer->GetOutermostObject();
            if (IsPackageObject(Outermost)) {
                UPackage* Package = static_cast<UPackage*>(Outermost);
                // Loads the outermost package by its own name, with the no-verify-time bit cleared
                // from the flags.
                LoadPackageInternal(Package, *Package->GetFName().ToString(), LoadFlags & ~LoadFlagNoVerifyTime, nullptr);
            }
            Result = StaticFindObjectFast(ObjectClass, Outer, ObjectName);
            if (!Result) {
                // A redirector of the same name counts only if its destination is of the requested
                // class.
                UObject* Redirector = StaticFindObjectFast(UObjectRedirector::StaticClass(), Outer, ObjectName);
                UObject* Destination = Redirector ? static_cast<UObjectRedirector*>(Redirector)->DestinationObject : nullptr;
                if (Destination && Destination->IsA(ObjectClass)) Result = Destination;
            }
        }
    }
    // A name with no dot is retried as the name, a dot and its short name. The retried name
    // contains a dot, so the recursion stops after one level.
    if (!Result && !bContainsObjectName) {
        const FString Extended = GivenName + u"." + FPackageName::ShortNameOf(GivenName);
        Result = StaticLoadObjectInternal(ObjectClass, InOuter, *Extended, Filename, LoadFlags, Sandbox,
                                          bAllowObjectReconciliation);
    }
    return Result;
}

UObject* StaticLoadObject(UClass* ObjectClass, UObject* InOuter, const TCHAR* InName, const TCHAR* Filename,
                          uint32 LoadFlags, void* Sandbox, bool bAllowObjectReconciliation) {
    UObject* Result =
        StaticLoadObjectInternal(ObjectClass, InOuter, InName, Filename, LoadFlags, Sandbox, bAllowObjectReconciliation);
    if (!Result) {
        FString ObjectName = InName ? FString(InName) : FString();
        UObject* Outer = InOuter;
        // bCreate is false, so building the message creates no objects.
        ResolveObjectPath(Outer, ObjectName, /*bCreate=*/false, /*bReport=*/false);
        FTextNamedArgs Args;
        Args.Add(FString(u"ClassName"), FTextArgValue(FText::FromString(ObjectClass->GetFName().ToString())));
        Args.Add(FString(u"OuterName"), FTextArgValue(Outer ? FText::FromString(Outer->GetPathString())
                                                            : FText::CreateLocalizedLiteral(u"None", u"Core", u"None")));
        Args.Add(FString(u"ObjectName"), FTextArgValue(FText::FromString(ObjectName)));
        LoadEntryPointsDetail::LogLoadWarning(FText::Format(
            FText::CreateLocalizedLiteral(u"Failed to find object '{ClassName} {OuterName}.{ObjectName}'", u"Core",
                                          u"ObjectNotFound"),
            Args));
    }
    return Result;
}

UClass* StaticLoadClassOfBase(UClass* BaseClass, UObject* InOuter, const TCHAR* InName, const TCHAR* Filename,
                              uint32 LoadFlags, void* Sandbox) {
    check(BaseClass != nullptr);
    // A failed load has already been logged by StaticLoadObject.
    UObject* Loaded = StaticLoadObject(UClass::StaticClass(), InOuter, InName, Filename, LoadFlags, Sandbox, true);
    if (!Loaded) return nullptr;
    UClass* Class = static_cast<UClass*>(Loaded);
    // A loaded class that is not derived from BaseClass is logged and gives null.
    if (Class->IsChildOf(BaseClass)) return Class;
    FTextNamedArgs Args;
    Args.Add(FString(u"ClassName"), FTextArgValue(FText::FromString(Class->GetClassAndPathName())));
    Args.Add(FString(u"BaseClassName"), FTextArgValue(FText::FromString(BaseClass->GetClassAndPathName())));
    LoadEntryPointsDetail::LogLoadWarning(FText::Format(
        FText::CreateLocalizedLiteral(u"{ClassName} is not a child class of {BaseClassName}", u"Core", u"LoadClassMismatch"),
        Args));
    return nullptr;
}

UObject* LoadObjectByAssetPath(const FString& ObjectPath) {
    if (ObjectPath.IsEmpty()) return nullptr;
    UObject* Result = StaticLoadObject(UObject::StaticClass(), nullptr, *ObjectPath, nullptr, 0, nullptr, true);
    // A chain of redirectors that loops would never end: each redirector is followed once.
    TArray<UObject*> Followed;
    // For example, with A pointing to B and B pointing back to A, Followed becomes [A, B]. The
    // loop stops on A, which is still a redirector, so the result is null. A null destination also
    // ends the loop with null.
    while (Result && Result->IsA(UObjectRedirector::StaticClass()) && !Followed.Contains(Result)) {
        Followed.Add(Result);
        Result = static_cast<UObjectRedirector*>(Result)->DestinationObject;
    }
    if (Result && Result->IsA(UObjectRedirector::StaticClass())) return nullptr;
    return Result;
}
