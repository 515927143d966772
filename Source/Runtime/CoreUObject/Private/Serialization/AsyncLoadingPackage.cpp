// The stages of one asynchronous package load and the holder of objects made by loads in progress.
#include "Serialization/AsyncLoading.h"

#include "HAL/CriticalSection.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformTime.h"
#include "HAL/ThreadingBase.h"
#include "Math/MathUtility.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/PackageName.h"
#include "Serialization/AsyncIOSystemBase.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/LinkerLoad.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectResource.h"
#include "UObject/Package.h"
#include "UObject/PackageFileSummary.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

namespace AsyncLoadingPackageDetail {

// Package flag of packages compiled into the program: nothing to load.
constexpr uint32 PkgFlagCompiledIn = 0x10;
// Load flags of an asynchronous linker: async load, no verification.
constexpr uint32 AsyncLinkerLoadFlags = 0x81;

double NowSeconds() { return FPlatformTime::Seconds(); }

// The asynchronous IO system, without creating it (tests and tools may run without one).
FIOSystem* ExistingIOSystemForPackage() { return FAsyncIOSystemBase::IsShutDown() ? nullptr : FAsyncIOSystemBase::Get(); }

// ---- The package loader's operations ----

FLinkerLoad::ELinkerStatus TickLinkerCreation(FLinkerLoad* Linker, float TimeLeft, bool bUseTimeLimit, bool bUseWholeLimit) {
    FLinkerLoadThreadContext& Context = FLinkerLoadThreadContext::Get();
    FLinkerLoad* PreviousUnderCreation = Context.LinkerUnderCreation;
    Context.LinkerUnderCreation = Linker;
    const FLinkerLoad::ELinkerStatus Status = Linker->Tick(TimeLeft, bUseTimeLimit, bUseWholeLimit);
    Context.LinkerUnderCreation = PreviousUnderCreation;
    return Status;
}

void LinkerFlushCache(FLinkerLoad* Linker) {
    if (Linker->FileArchive) Linker->FileArchive->FlushCache();
}
// Package records share a linker when a second load of a package starts while the first still
// holds it (on the loading thread while the game thread finishes the first). Each linker a record
// made or found is counted here with the records using it; the last record to let go of a linker
// that a record made closes it (detached from its package, deleted later). Finding a linker on
// its package and closing it both happen under the lock, so a record never takes up a linker
// that is being closed, and a linker is never closed under a record still reading it.
struct FLinkerUse {
    int32 Records = 0;
    bool bMadeByRecord = false;
};
FCriticalSection GLinkerUseLock;
TMap<FLinkerLoad*, FLinkerUse> GLinkerUses;

// The linker of Package for a new record: the one attached to it (shared), else a new one reading
// Filename (null Filename: none is made).
FLinkerLoad* TakeUpLinker(UPackage* Package, const TCHAR* Filename) {
    FScopeLock Guard(&GLinkerUseLock);
    FLinkerLoad* Linker = GetPackageLinkerField(Package);
    if (Linker == nullptr && Filename != nullptr) {
        Linker = new FLinkerLoad(Package, Filename, AsyncLinkerLoadFlags);
        GLinkerUses.FindOrAdd(Linker).bMadeByRecord = true;
    }
    if (Linker != nullptr) ++GLinkerUses.FindOrAdd(Linker).Records;
    return Linker;
}

void LetGoOfLinker(FLinkerLoad* Linker) {
    FScopeLock Guard(&GLinkerUseLock);
    FLinkerUse* Use = GLinkerUses.Find(Linker);
    check(Use != nullptr && Use->Records > 0);
    if (--Use->Records > 0) return;
    const bool bClose = Use->bMadeByRecord;
    GLinkerUses.Remove(Linker);
    if (bClose) {
        Linker->DetachLinker();
        FLinkerRegistry::Get().QueueLinkerForDeletion(Linker);
    }
}

} // namespace AsyncLoadingPackageDetail

// ---- FAsyncLoadedObjects ----

FAsyncLoadedObjects& FAsyncLoadedObjects::Get() {
    static FAsyncLoadedObjects Instance;
    return Instance;
}

FAsyncLoadedObjects::FAsyncLoadedObjects() : Lock(new FCriticalSection()) {}

FAsyncLoadedObjects::~FAsyncLoadedObjects() { delete Lock; }

void FAsyncLoadedObjects::AddObject(UObject* Object, bool bAlreadyMarked) {
    if (!bAlreadyMarked) Object->AtomicallySetFlags(RF_AsyncLoading);
    {
        FScopeLock Guard(Lock);
        Objects.Add(Object);
    }
    Object->AtomicallyClearFlags(RF_Unreachable);
}

void FAsyncLoadedObjects::AddObjectUnderConstruction(UObject* Object) {
    // Only the base record exists yet, so the flags are set through it.
    UObjectBase* Base = reinterpret_cast<UObjectBase*>(Object);
    Base->SetFlagsTo(EObjectFlags((Base->GetFlags() | RF_AsyncLoading) & ~uint32(RF_Unreachable)));
    FScopeLock Guard(Lock);
    Objects.Add(Object);
}

void FAsyncLoadedObjects::ReleaseAll() {
    FScopeLock Guard(Lock);
    for (UObject* Object : Objects) Object->AtomicallyClearFlags(EObjectFlags(RF_AsyncLoading | RF_CreatedOffGameThread));
    const int32 Held = Objects.Num();
    Objects.Reset(Held);
}

void FAsyncLoadedObjects::ReleaseAllCancelled() {
    FScopeLock Guard(Lock);
    const EObjectFlags NeedFlags = EObjectFlags(RF_NeedLoad | RF_NeedPostLoad | RF_NeedPostLoadSubobjects);
    for (UObject* Object : Objects) {
        Object->ClearFlags(EObjectFlags(RF_AsyncLoading | RF_CreatedOffGameThread));
        if (Object->HasAnyFlags(NeedFlags)) {
            Object->AtomicallyClearFlags(NeedFlags);
            Object->AtomicallySetFlags(RF_PendingKill);
        }
    }
    Objects.Empty();
}

void FAsyncLoadedObjects::ForEach(void (*Visit)(UObject*, void*), void* Context) {
    FScopeLock Guard(Lock);
    for (UObject* Object : Objects) Visit(Object, Context);
}

int32 FAsyncLoadedObjects::Num() {
    FScopeLock Guard(Lock);
    return Objects.Num();
}

// ---- FAsyncPackage ----

FAsyncPackage::FAsyncPackage(const FAsyncLoadRequest& Request, FAsyncLoadingThread* InOwner)
    : Name(Request.Name), NameToLoad(Request.NameToLoad), PackageType(Request.PackageType), Guid(Request.Guid),
      Callback(Request.Callback), PackageFlags(Request.PackageFlags), Priority(Request.Priority), Owner(InOwner) {}

FAsyncPackage::~FAsyncPackage() { DetachLinker(); }

void FAsyncPackage::DetachLinker() {
    if (Linker) AsyncLoadingPackageDetail::LetGoOfLinker(Linker);
    Linker = nullptr;
}

UPackage* FAsyncPackage::GetLinkerRoot() const {
    return Linker ? Linker->LinkerRoot : nullptr;
}

double FAsyncPackage::ElapsedSinceSliceStart() const { return AsyncLoadingPackageDetail::NowSeconds() - SliceStartTime; }

bool FAsyncPackage::IsTimeLimitExceeded() {
    if (Owner->IsSuspended()) return true;
    if (!bHasTimeLimit) return false;
    // Read once, when a limit is first tested; the setting has no further effect.
    static const bool bWarnIfTimeLimitExceeded = [] {
        bool bWarn = true;
        if (GConfig) GConfig->GetBool(u"Core.System", u"WarnIfTimeLimitExceeded", bWarn, GEngineIniFile);
        return bWarn;
    }();
    (void)bWarnIfTimeLimitExceeded;
    return ElapsedSinceSliceStart() > double(TimeLimit);
}

bool FAsyncPackage::MayProcessItem(int32& InOutItemsDone) {
    if (Owner->IsSuspended()) return false;
    return InOutItemsDone++ == 0 || !IsTimeLimitExceeded();
}

void FAsyncPackage::GiveUpSlice() {
    if (!SupportsMultithreading()) {
        if (FIOSystem* IO = AsyncLoadingPackageDetail::ExistingIOSystemForPackage()) IO->TickOnCaller();
    }
    if (bHasTimeLimit && !bUseWholeLimit) bGaveUpSlice = true;
}

void FAsyncPackage::AddCompletionCallback(const FAsyncLoadCallback& InCallback, bool bInternal) {
    FAsyncLoadCallbackEntry& Entry = CompletionCallbacks[CompletionCallbacks.AddDefaulted()];
    Entry.bInternal = bInternal;
    Entry.Callback = InCallback;
}

void FAsyncPackage::CallCompletionCallbacks(bool bInternal, EPackageLoadResult Result) {
    UPackage* Package = (Linker && !bFailed) ? GetLinkerRoot() : nullptr;
    // A callback may add entries (a package that starts depending on this one); walk by index.
    for (int32 i = 0; i < CompletionCallbacks.Num(); ++i) {
        if (CompletionCallbacks[i].bInternal != bInternal) continue;
        const FAsyncLoadCallback Copy = CompletionCallbacks[i].Callback;
        Copy.ExecuteIfBound(Name, Package, Result);
    }
}

void FAsyncPackage::FreeReferencedImports() {
    for (FAsyncPackage* Import : ReferencedImports) FPlatformAtomics::InterlockedDecrement(&Import->ImportRefCount);
    ReferencedImports.Empty();
}

void FAsyncPackage::UpdateProgress() {
    if (!Linker) return;
    const int32 ImportCount = Linker->ImportMap.Num();
    const int32 ExportCount = Linker->ExportMap.Num();
    const int32 Denominator = ExportCount + ImportCount + FMath::Max(ImportCount, GameThreadPostLoads.Num());
    if (Denominator <= 0) return;
    const float New = 100.0f * float(NextDeferredPostLoad + NextExportToCreate + NextImportToLoad) / float(Denominator);
    Progress = FMath::Max(Progress, New);
}

EAsyncStepResult FAsyncPackage::TickStages(bool bUseTimeLimit, bool bInUseWholeLimit, float& InOutTimeLimit) {
    bHasTimeLimit = bUseTimeLimit;
    bUseWholeLimit = bInUseWholeLimit;
    bGaveUpSlice = false;
    TimeLimit = InOutTimeLimit;
    SliceStartTime = AsyncLoadingPackageDetail::NowSeconds();
    if (FirstStepTime == 0.0) FirstStepTime = SliceStartTime;

    EAsyncStepResult Result = EAsyncStepResult::TimedOut;
    do {
        const bool bOnGameThread = IsOnGameThread();
        // The mark goes up before the load scope opens: opening a scope outside loading work
        // flushes all asynchronous loading, which must never happen from inside it.
        if (bOnGameThread) Owner->SetGameThreadInLoad(true);
        BeginLoad();

        Result = CreateLinker();
        if (Result == EAsyncStepResult::Done) Result = TickLinker();
        if (Result == EAsyncStepResult::Done) Result = LoadImports();
        if (Result == EAsyncStepResult::Done) Result = CreateImportObjects();
        if (Result == EAsyncStepResult::Done) Result = WaitForTextureAllocations();
        if (Result == EAsyncStepResult::Done) Result = CreateExportObjects();
        if (Result == EAsyncStepResult::Done) Result = PreloadObjects();
        if (Result == EAsyncStepResult::Done) Result = PostLoadObjects();

        EndLoad();
        if (bOnGameThread) Owner->SetGameThreadInLoad(false);

        if (!bFailed) {
            if (UPackage* Root = GetLinkerRoot()) Root->SetFlags(RF_WasLoaded);
        }
        if (Result == EAsyncStepResult::Done || bFailed) Result = FinishAllObjects();
    } while (!IsTimeLimitExceeded() && Result == EAsyncStepResult::TimedOut);

    CurrentObject = nullptr;
    CurrentWork = nullptr;
    bFinished = (Result == EAsyncStepResult::Done);
    InOutTimeLimit = float(FMath::Max(0.0, double(TimeLimit) - ElapsedSinceSliceStart()));
    return Result;
}

EAsyncStepResult FAsyncPackage::CreateLinker() {
    if (Linker) return EAsyncStepResult::Done;
    CurrentWork = u"creating Linker";
    UPackage* Package = FindOrCreatePackageForLinker(Name);
    if (!Package) {
        // No package object can be made (the package class is not registered yet).
        bFailed = true;
        return EAsyncStepResult::TimedOut;
    }
    Package->SetPackageFlags(PackageFlags);
    Package->FileName = NameToLoad;

    Linker = AsyncLoadingPackageDetail::TakeUpLinker(Package, nullptr);
    if (Linker) return EAsyncStepResult::Done;

    FString Filename;
    if (NameToLoad.IsNone() ||
        !FPackageName::PackageFileExists(NameToLoad.ToString(), Guid.IsValid() ? &Guid : nullptr, &Filename)) {
        // FinishAllObjects completes the failure within this step.
        bFailed = true;
        return EAsyncStepResult::TimedOut;
    }
    // Creation runs in slices from the package's steps; the linker registers with its package.
    Linker = AsyncLoadingPackageDetail::TakeUpLinker(Package, *Filename);
    check(Linker != nullptr);
    return EAsyncStepResult::Done;
}

EAsyncStepResult FAsyncPackage::TickLinker() {
    if (Linker->HasFinishedInitialization()) return EAsyncStepResult::Done;
    CurrentObject = GetLinkerRoot();
    CurrentWork = u"ticking linker";
    const float TimeLeft = float(double(TimeLimit) - ElapsedSinceSliceStart());
    const FLinkerLoad::ELinkerStatus Status = AsyncLoadingPackageDetail::TickLinkerCreation(Linker, TimeLeft, bHasTimeLimit, bUseWholeLimit);
    if (Status == FLinkerLoad::LINKER_Loaded) return EAsyncStepResult::Done;
    GiveUpSlice();
    if (Status == FLinkerLoad::LINKER_Failed) bFailed = true;
    return EAsyncStepResult::TimedOut;
}

EAsyncStepResult FAsyncPackage::LoadImports() {
    CurrentObject = GetLinkerRoot();
    CurrentWork = u"loading imports";
    TArray<FObjectImport>& Imports = Linker->ImportMap;
    int32 ItemsDone = 0;
    while (NextImportToLoad < Imports.Num() && MayProcessItem(ItemsDone)) {
        const FObjectImport* Import = &Imports[NextImportToLoad++];
        // Outer references come from the file: a chain that leaves the table or loops is not
        // followed (at most one step per import), and such an import names no package.
        int32 Steps = 0;
        while (Import && Import->OuterIndex < 0) {
            const int32 OuterImport = -Import->OuterIndex - 1;
            Import = (OuterImport < Imports.Num() && ++Steps <= Imports.Num()) ? &Imports[OuterImport] : nullptr;
        }
        if (Import && Import->ClassName == NAME_Package) {
            const FName ImportName = Import->ObjectName;
            UObject* Found = StaticFindObjectFast(UPackage::StaticClass(), nullptr, ImportName, true);
            UPackage* ImportPackage = (Found && IsPackageObject(Found)) ? static_cast<UPackage*>(Found) : nullptr;
            if (!ImportPackage) {
                bool bAlreadyPending = false;
                for (FAsyncPackage* Pending : PendingImports) bAlreadyPending |= (Pending->Name == ImportName);
                if (!bAlreadyPending && !FPackageName::IsShortName(ImportName)) DependOnPackage(ImportName);
            } else if (!ImportPackage->HasAnyPackageFlags(AsyncLoadingPackageDetail::PkgFlagCompiledIn) && !ImportPackage->bHasBeenFullyLoaded) {
                if (FAsyncPackage* Other = Owner->FindActivePackage(ImportName)) {
                    if (Other->Linker && Other->Linker->HasFinishedInitialization()) {
                        FPlatformAtomics::InterlockedIncrement(&Other->ImportRefCount);
                        ReferencedImports.Add(Other);
                        TArray<FAsyncPackage*> Visited;
                        InheritPendingImports(Other, Visited);
                    } else {
                        AddLinkerDependency(Other);
                    }
                }
            }
        }
        UpdateProgress();
    }
    if (PendingImports.Num() > 0) {
        GiveUpSlice();
        return EAsyncStepResult::WaitingForImports;
    }
    return NextImportToLoad == Imports.Num() ? EAsyncStepResult::Done : EAsyncStepResult::TimedOut;
}

void FAsyncPackage::DependOnPackage(FName PackageName) {
    FAsyncPackage* Other = Owner->FindActivePackage(PackageName);
    if (!Other) {
        FAsyncLoadRequest Request;
        Request.Name = PackageName;
        Request.NameToLoad = PackageName;
        Other = new FAsyncPackage(Request, Owner);
        if (Other->Priority == 0) Other->Priority = Priority;
        Owner->InsertByPriority(Other);
    }
    FPlatformAtomics::InterlockedIncrement(&Other->ImportRefCount);
    if (Other->bFinished || Other->bFailed) {
        ReferencedImports.Add(Other);
    } else {
        Other->AddCompletionCallback(FAsyncLoadCallback::CreateRaw(this, &FAsyncPackage::OnImportFinished), true);
        PendingImports.Add(Other);
    }
}

bool FAsyncPackage::AddLinkerDependency(FAsyncPackage* Other) {
    if (PendingImports.Contains(Other)) return true;
    if (!Other->Linker || !Other->Linker->HasFinishedInitialization()) {
        DependOnPackage(Other->Name);
        return true;
    }
    return Other == this;
}

void FAsyncPackage::InheritPendingImports(FAsyncPackage* Other, TArray<FAsyncPackage*>& Visited) {
    if (Visited.Contains(Other)) return;
    // The other package's list may grow while we walk it (a dependency on this package's
    // behalf lands in this package's list, not the other's), so walk by index.
    for (int32 i = 0; i < Other->PendingImports.Num(); ++i) {
        FAsyncPackage* Pending = Other->PendingImports[i];
        if (!AddLinkerDependency(Pending)) InheritPendingImports(Pending, Visited);
    }
    Visited.Add(Other);
}

void FAsyncPackage::OnImportFinished(const FName& PackageName, UPackage*, EPackageLoadResult Result) {
    if (Result == EPackageLoadResult::Cancelled) return;
    for (int32 i = 0; i < PendingImports.Num(); ++i) {
        if (PendingImports[i]->Name == PackageName) {
            ReferencedImports.Add(PendingImports[i]);
            PendingImports.RemoveAt(i);
            return;
        }
    }
}

EAsyncStepResult FAsyncPackage::CreateImportObjects() {
    const int32 ImportCount = Linker->ImportMap.Num();
    int32 ItemsDone = 0;
    while (NextImportToCreate < ImportCount && MayProcessItem(ItemsDone)) {
        UObject* Object = Linker->CreateImport(NextImportToCreate++);
        CurrentWork = u"creating imports for";
        CurrentObject = Object;
        if (Object) FAsyncLoadedObjects::Get().AddObject(Object, true);
    }
    return NextImportToCreate == ImportCount ? EAsyncStepResult::Done : EAsyncStepResult::TimedOut;
}

EAsyncStepResult FAsyncPackage::WaitForTextureAllocations() {
    // Texture memory reserved ahead by the engine's texture code holds the package back while
    // its size is pending. The loader reserves none in this program, so the size stays 0 unless
    // that code raises it; releasing without force then has no allocation to cancel.
    const FTextureAllocations& Allocations = Linker->Summary.TextureAllocations;
    if (Allocations.PendingAllocationSize == 0) return EAsyncStepResult::Done;
    if (!bHasTimeLimit || bUseWholeLimit) return EAsyncStepResult::Done;
    GiveUpSlice();
    return EAsyncStepResult::TimedOut;
}

EAsyncStepResult FAsyncPackage::CreateExportObjects() {
    TArray<FObjectExport>& Exports = Linker->ExportMap;
    int32 ItemsDone = 0;
    while (NextExportToCreate < Exports.Num() && MayProcessItem(ItemsDone)) {
        const FObjectExport& Export = Exports[NextExportToCreate];
        if (!Linker->Precache(Export.SerialOffset, Export.SerialSize)) {
            GiveUpSlice();
            if (bGaveUpSlice) return EAsyncStepResult::TimedOut;
            continue;
        }
        UObject* Object = Linker->CreateExport(NextExportToCreate++);
        if (Object) Linker->Preload(Object);
        CurrentObject = Object;
        CurrentWork = u"creating exports for";
        UpdateProgress();
    }
    FreeReferencedImports();
    return NextExportToCreate == Exports.Num() ? EAsyncStepResult::Done : EAsyncStepResult::TimedOut;
}

EAsyncStepResult FAsyncPackage::PreloadObjects() {
    TArray<UObject*>& Loaded = FObjectThreadContext::Get().LoadedObjects;
    int32& Next = Owner->NextObjectToPreload;
    int32 ItemsDone = 0;
    while (Next < Loaded.Num() && MayProcessItem(ItemsDone)) {
        UObject* Object = Loaded[Next++];
        if (!Object) continue;
        if (FLinkerLoad* ObjectLinker = GetLinkerOfObject(Object)) {
            ObjectLinker->Preload(Object);
            CurrentObject = Object;
            CurrentWork = u"preloading";
        }
    }
    return Next == Loaded.Num() ? EAsyncStepResult::Done : EAsyncStepResult::TimedOut;
}

EAsyncStepResult FAsyncPackage::PostLoadObjects() {
    bool& bRouting = FObjectThreadContext::Get().IsRoutingPostLoad;
    const bool bWasRouting = bRouting;
    bRouting = true;
    TArray<UObject*>& Loaded = FObjectThreadContext::Get().LoadedObjects;
    int32& Next = Owner->NextObjectToPostLoad;
    const bool bThreaded = FAsyncLoadingThread::IsMultithreaded();
    int32 ItemsDone = 0;
    while (Next < Loaded.Num() && Next < Owner->NextObjectToPreload && MayProcessItem(ItemsDone)) {
        UObject* Object = Loaded[Next++];
        if (!Object) continue;
        if (!bThreaded || Object->CanPostLoadOffGameThread()) {
            CurrentObject = Object;
            CurrentWork = u"postloading_async";
            Object->PostLoadIfNeeded();
        } else {
            GameThreadPostLoads.Add(Object);
        }
        ObjectsToFinalize.Add(Object);
    }
    bRouting = bWasRouting;
    const bool bAllDone = Next == Loaded.Num() && Owner->NextObjectToPreload == Loaded.Num();
    return bAllDone ? EAsyncStepResult::Done : EAsyncStepResult::TimedOut;
}

EAsyncStepResult FAsyncPackage::FinishAllObjects() {
    CurrentObject = nullptr;
    CurrentWork = u"finishing all objects";
    TArray<UObject*>& Loaded = FObjectThreadContext::Get().LoadedObjects;
    if (bFailed) {
        // Other loads' objects stay in the list, and so do their places in it: a failed load
        // ticked in the middle of another's preloads or post-loads must not send that one back
        // to the start (a failure arriving every tick would hold it there for ever).
        const EObjectFlags NeedFlags = EObjectFlags(RF_NeedLoad | RF_NeedPostLoad | RF_NeedPostLoadSubobjects);
        for (int32 i = Loaded.Num() - 1; i >= 0; --i) {
            UObject* Object = Loaded[i];
            if (Object && Object->GetOutermostObject()->GetFName() == Name) {
                Object->ClearFlags(NeedFlags);
                Object->SetFlags(RF_PendingKill);
                Loaded.RemoveAt(i);
                if (i < Owner->NextObjectToPreload) --Owner->NextObjectToPreload;
                if (i < Owner->NextObjectToPostLoad) --Owner->NextObjectToPostLoad;
            }
        }
    } else {
        Loaded.Empty();
        Owner->NextObjectToPreload = 0;
        Owner->NextObjectToPostLoad = 0;
    }
    // The imports this thread resolved and the exports it carried are let go once a load ends.
    FLinkerRegistry::Get().ForgetLoadedImports();
    CallCompletionCallbacks(true, bFailed ? EPackageLoadResult::Failed : EPackageLoadResult::Succeeded);
    return EAsyncStepResult::Done;
}

EAsyncStepResult FAsyncPackage::PostLoadOnGameThread(double InStartTime, bool bUseTimeLimit, float InTimeLimit) {
    bool& bRouting = FObjectThreadContext::Get().IsRoutingPostLoad;
    const bool bWasRouting = bRouting;
    bRouting = true;
    const bool bOnGameThread = IsOnGameThread();
    if (bOnGameThread) Owner->SetGameThreadInLoad(true);
    CurrentWork = u"postloading_gamethread";

    TArray<UObject*>& Loaded = FObjectThreadContext::Get().LoadedObjects;
    // The first post-load of each call goes through whatever the limit (a limit of 0 still advances).
    int32 ItemsDone = 0;
    while (NextDeferredPostLoad < GameThreadPostLoads.Num()) {
        if (Owner->IsSuspended()) break;
        if (ItemsDone++ > 0 && bUseTimeLimit && AsyncLoadingPackageDetail::NowSeconds() - InStartTime > double(InTimeLimit)) break;
        UObject* Object = GameThreadPostLoads[NextDeferredPostLoad++];
        Object->PostLoadIfNeeded();
        // Post-load may load further objects; they are finished as part of this package.
        for (int32 i = 0; i < Loaded.Num(); ++i) {
            UObject* New = Loaded[i];
            GameThreadPostLoads.Add(New);
            if (FLinkerLoad* NewLinker = GetLinkerOfObject(New)) NewLinker->Preload(New);
        }
        Loaded.Empty();
        CurrentObject = Object;
        UpdateProgress();
    }

    const bool bAllDone = NextDeferredPostLoad >= GameThreadPostLoads.Num();
    if (bAllDone) {
        for (UObject* Object : ObjectsToFinalize) Object->AtomicallyClearFlags(RF_AsyncLoading);
        if (!bFailed && Linker) {
            if (UPackage* Root = GetLinkerRoot()) {
                Root->AtomicallyClearFlags(RF_AsyncLoading);
                Root->bHasBeenFullyLoaded = true;
                Root->LoadTime = float(AsyncLoadingPackageDetail::NowSeconds() - FirstStepTime);
            }
            if (FIOSystem* IO = AsyncLoadingPackageDetail::ExistingIOSystemForPackage()) IO->ReleaseFile(Linker->Filename);
        }
    }
    if (bOnGameThread) Owner->SetGameThreadInLoad(false);
    bRouting = bWasRouting;
    return bAllDone ? EAsyncStepResult::Done : EAsyncStepResult::TimedOut;
}

void FAsyncPackage::CancelLoad() {
    // Internal entries point at importing packages that are being discarded in the same sweep;
    // their handler ignores Cancelled, so calling them is harmless.
    for (int32 i = 0; i < CompletionCallbacks.Num(); ++i) {
        const FAsyncLoadCallback Copy = CompletionCallbacks[i].Callback;
        Copy.ExecuteIfBound(Name, nullptr, EPackageLoadResult::Cancelled);
    }
    if (Linker) {
        if (FIOSystem* IO = AsyncLoadingPackageDetail::ExistingIOSystemForPackage()) IO->ReleaseFile(Linker->Filename);
        AsyncLoadingPackageDetail::LinkerFlushCache(Linker);
        // The package object gives up its name so that a later load of the same name makes a
        // new package rather than finding this half-loaded one.
        if (UPackage* Package = GetLinkerRoot()) {
            Package->ClearFlags(RF_WasLoaded);
            Package->bHasBeenFullyLoaded = false;
            int32 Suffix = 1;
            FName Fresh(u"Package", Suffix);
            while (StaticFindObjectFast(nullptr, nullptr, Fresh, false) ||
                   StaticFindObjectFast(nullptr, GetTransientPackageObject(), Fresh, false)) {
                Fresh = FName(u"Package", ++Suffix);
            }
            const FString FreshText = Fresh.ToString();
            Package->Rename(*FreshText, nullptr, 0x35);
        }
    }
    Owner->NextObjectToPreload = 0;
}
