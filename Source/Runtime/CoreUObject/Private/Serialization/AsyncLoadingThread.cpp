// The loading engine: the request queue, the active / loaded / finishing package lists, the
// optional loading thread, the game-thread tick, flushing, cancelling and suspension.
#include "Serialization/AsyncLoading.h"

#include "HAL/CriticalSection.h"
#include "HAL/Event.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "HAL/PlatformTime.h"
#include "HAL/RunnableThread.h"
#include "HAL/ThreadingBase.h"
#include "Logging/LogMacros.h"
#include "Math/MathUtility.h"
#include "Misc/App.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Exec.h"
#include "Misc/PackageName.h"
#include "Misc/Parse.h"
#include "Serialization/AsyncIOSystemBase.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/GCObjectReferencer.h"
#include "UObject/GarbageCollection.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/UObjectHash.h"

#include <utility>

DEFINE_LOG_CATEGORY_STATIC(LogAsyncLoadingThread, Log, All);

bool GIsEngineStartupLoad = true;

namespace AsyncLoadingThreadDetail {

// Set as the constructor starts, so that questions asked while the instance is being made (or
// from its own thread) never re-enter the function-local static's initialisation.
FAsyncLoadingThread* volatile GInstance = nullptr;
volatile uint32 GLoadingThreadId = 0;

bool ComputeMultithreaded() {
    bool bEnabled = true;
    if (GConfig) GConfig->GetBool(u"Core.System", u"AsyncLoadingThreadEnabled", bEnabled, GEngineIniFile);
    const bool bSwitchOff =
        FCommandLine::IsInitialized() && FParseHelpers::HasParam(FCommandLine::Get(), u"NoAsyncLoadingThread");
    return bEnabled && FApp::ShouldUseThreading() && !bSwitchOff;
}

FIOSystem* ExistingIOSystemForThread() { return FAsyncIOSystemBase::IsShutDown() ? nullptr : FAsyncIOSystemBase::Get(); }

bool HandleAsyncLoadingCommand(UWorld*, const TCHAR* Cmd, FOutputDevice&) {
    const TCHAR* Cursor = Cmd;
    if (FParseHelpers::MatchCommand(Cursor, u"ASYNCCREATE")) return true;
    Cursor = Cmd;
    if (FParseHelpers::MatchCommand(Cursor, u"CANCELASYNCLOAD")) {
        CancelAsyncLoading();
        return true;
    }
    return false;
}

// Readiness announced before the instance exists (the object system starts before anything is
// loaded); the instance takes it over when it is made.
volatile int32 GReadyBeforeInstance = 0;

// Objects made inside loading work are held (and marked as loading) until their load finishes.
// Called from the base constructor of a new object, and for a reused object while it is being
// made again: either way only its base record may be relied on.

// Keeps the objects that loads in progress made (and nothing else refers to yet) alive through
// every collection. The list belongs to the loader: the collector may not clear its entries.
class FAsyncLoadedObjectsHolder : public FReferenceHolder {
public:
    void ReportReferences(FReferenceCollector& Collector) override {
        Collector.SetMayClearReferences(false);
        FAsyncLoadedObjects::Get().ForEach(
            [](UObject* Object, void* Context) {
                UObject* Reported = Object;
                static_cast<FReferenceCollector*>(Context)->AddReferencedObject(Reported);
            },
            &Collector);
        Collector.SetMayClearReferences(true);
    }
};
FAsyncLoadedObjectsHolder* GAsyncLoadedObjectsHolder = nullptr;

// Made on the game thread as the first collection starts: the holder is an entry of the global
// referencer, which lives in the transient package, and that package does not exist yet when the
// object system announces that it is ready.
void EnsureAsyncLoadedObjectsHolder() {
    if (GAsyncLoadedObjectsHolder == nullptr && !GExitPurge && GetTransientPackageObject() != nullptr) {
        GAsyncLoadedObjectsHolder = new FAsyncLoadedObjectsHolder();
    }
}

FRegisteredExecFunction GAsyncLoadingExec(&HandleAsyncLoadingCommand);

} // namespace AsyncLoadingThreadDetail

// ---- Instance ----

bool FAsyncLoadingThread::IsMultithreaded() {
    static const bool bMultithreaded = AsyncLoadingThreadDetail::ComputeMultithreaded();
    return bMultithreaded;
}

FAsyncLoadingThread& FAsyncLoadingThread::Get() {
    static FAsyncLoadingThread Instance;
    return Instance;
}

FAsyncLoadingThread::FAsyncLoadingThread()
    : QueueLock(new FCriticalSection()), LoadedPackagesLock(new FCriticalSection()),
      ActivePackagesLock(new FCriticalSection()) {
    AsyncLoadingThreadDetail::GInstance = this;
    ReadyToLoad = AsyncLoadingThreadDetail::GReadyBeforeInstance;
    RequestsQueuedEvent = FPlatformProcess::GetSyncEventFromPool();
    CancelDoneEvent = FPlatformProcess::GetSyncEventFromPool();
    SuspendedEvent = FPlatformProcess::GetSyncEventFromPool();
    if (IsMultithreaded()) {
        Thread = FRunnableThread::Create(this, u"FAsyncLoadingThread", 0, EThreadPriority::Normal, ~uint64(0));
    }
}

FAsyncLoadingThread::~FAsyncLoadingThread() {
    if (Thread) {
        Thread->Kill(true);
        delete Thread;
        Thread = nullptr;
    }
    AsyncLoadingThreadDetail::GInstance = nullptr;
    FPlatformProcess::ReturnSyncEventToPool(RequestsQueuedEvent);
    FPlatformProcess::ReturnSyncEventToPool(CancelDoneEvent);
    FPlatformProcess::ReturnSyncEventToPool(SuspendedEvent);
    delete QueueLock;
    delete LoadedPackagesLock;
    delete ActivePackagesLock;
}

void FAsyncLoadingThread::SetGameThreadInLoad(bool bValue) { bGameThreadInLoad = bValue; }

// ---- Loading thread ----

uint32 FAsyncLoadingThread::Run() {
    AsyncLoadingThreadDetail::GLoadingThreadId = FPlatformTLS::GetCurrentThreadId();
    while (StopRequests == 0) {
        if (SuspendCount != 0) {
            bool bFirstCheck = true;
            while (SuspendCount != 0 && StopRequests == 0) {
                if (bFirstCheck) {
                    SuspendedEvent->Trigger();
                    bFirstCheck = false;
                } else {
                    FPlatformProcess::Sleep(0.001f);
                }
            }
            continue;
        }
        if (CancelRequested != 0) {
            DiscardEverything();
            FPlatformAtomics::InterlockedExchange(&CancelRequested, 0);
            continue;
        }
        if (ReadyToLoad != 0) {
            CreatePackagesFromQueue();
            int32 Visited = 0;
            TickActivePackages(Visited, false, true, 0.0f);
            if (Visited > 0) continue;
        }
        RequestsQueuedEvent->Wait(30);
    }
    return 0;
}

// The thread notices within its 30 ms wait; nothing wakes it.
void FAsyncLoadingThread::Stop() { FPlatformAtomics::InterlockedIncrement(&StopRequests); }

// ---- Requests and package records ----

void FAsyncLoadingThread::QueueRequest(const FAsyncLoadRequest& Request) {
    {
        FScopeLock Guard(QueueLock);
        FPlatformAtomics::InterlockedIncrement(&QueuedRequestCount);
        QueuedRequests.Add(new FAsyncLoadRequest(Request));
    }
    RequestsQueuedEvent->Trigger();
}

void FAsyncLoadingThread::MarkReadyToLoad() { FPlatformAtomics::InterlockedIncrement(&ReadyToLoad); }

FAsyncPackage* FAsyncLoadingThread::FindActivePackage(const FName& PackageName) const {
    for (FAsyncPackage* Package : ActivePackages) {
        if (Package->Name == PackageName) return Package;
    }
    return nullptr;
}

void FAsyncLoadingThread::CreatePackagesFromQueue() {
    const bool bOnGameThread = IsOnGameThread();
    const bool bWasInLoad = bGameThreadInLoad;
    if (bOnGameThread) SetGameThreadInLoad(true);

    // One swap under the lock: producers never wait for package creation.
    TArray<FAsyncLoadRequest*> Requests;
    {
        FScopeLock Guard(QueueLock);
        Requests = std::move(QueuedRequests);
        QueuedRequests.Empty();
    }
    for (FAsyncLoadRequest* Request : Requests) {
        const bool bBound = Request->Callback.IsBound();
        if (FAsyncPackage* Active = FindActivePackage(Request->Name)) {
            if (bBound) Active->AddCompletionCallback(Request->Callback, false);
        } else {
            bool bMerged = false;
            {
                FScopeLock Guard(LoadedPackagesLock);
                FAsyncPackage* Waiting = nullptr;
                for (FAsyncPackage* Package : LoadedPackages) {
                    if (!Waiting && Package->Name == Request->Name) Waiting = Package;
                }
                // The finishing list belongs to the game thread; it is only safe to touch here
                // when the game thread is the one doing this work.
                if (!Waiting && !IsMultithreaded()) {
                    for (FAsyncPackage* Package : PackagesToFinish) {
                        if (!Waiting && Package->Name == Request->Name) Waiting = Package;
                    }
                }
                // A record waiting for the game thread is joined with or without a callback
                // rather than loading the package again. (A second record, made when the first
                // is out of reach on the game thread's list, shares the first one's linker.)
                if (Waiting) {
                    if (bBound) Waiting->AddCompletionCallback(Request->Callback, false);
                    bMerged = true;
                }
            }
            if (!bMerged) {
                FAsyncPackage* Package = new FAsyncPackage(*Request, this);
                InsertByPriority(Package);
                if (bBound) Package->AddCompletionCallback(Request->Callback, false);
            }
        }
        FPlatformAtomics::InterlockedDecrement(&QueuedRequestCount);
        delete Request;
    }
    if (bOnGameThread) SetGameThreadInLoad(bWasInLoad);
}

void FAsyncLoadingThread::InsertByPriority(FAsyncPackage* Package) {
    FPlatformAtomics::InterlockedIncrement(&AsyncLoadingCounter);
    FPlatformAtomics::InterlockedIncrement(&ActivePackageCount);
    FScopeLock Guard(ActivePackagesLock);
    int32 Index = ActivePackages.Num();
    for (int32 i = 0; i < ActivePackages.Num(); ++i) {
        if (ActivePackages[i]->Priority <= Package->Priority) {
            Index = i;
            break;
        }
    }
    ActivePackages.Insert(Package, Index);
}

EAsyncStepResult FAsyncLoadingThread::TickActivePackages(int32& OutPackagesVisited, bool bUseTimeLimit,
                                                         bool bUseWholeLimit, float TimeLimit) {
    OutPackagesVisited = 0;
    EAsyncStepResult Result = EAsyncStepResult::Done;
    for (int32 Index = 0; Index < ActivePackages.Num();) {
        FAsyncPackage* Package = ActivePackages[Index];
        ++OutPackagesVisited;
        Result = Package->bFinished ? EAsyncStepResult::Done : Package->TickStages(bUseTimeLimit, bUseWholeLimit, TimeLimit);
        const bool bDone = Result == EAsyncStepResult::Done;
        if (bDone) {
            {
                FScopeLock Guard(LoadedPackagesLock);
                LoadedPackages.Add(Package);
            }
            FScopeLock Guard(ActivePackagesLock);
            ActivePackages.RemoveAt(Index);
        } else {
            if (!bUseTimeLimit && !SupportsMultithreading()) {
                if (FIOSystem* IO = AsyncLoadingThreadDetail::ExistingIOSystemForThread()) IO->TickOnCaller();
            }
            ++Index;
        }
        CreatePackagesFromQueue();
        if (bDone) FPlatformAtomics::InterlockedDecrement(&ActivePackageCount);
        if (Result == EAsyncStepResult::TimedOut) break;
    }
    return Result;
}

EAsyncStepResult FAsyncLoadingThread::FinishLoadedPackages(bool bUseTimeLimit, bool, float TimeLimit) {
    const double StartTime = FPlatformTime::Seconds();
    {
        FScopeLock Guard(LoadedPackagesLock);
        PackagesToFinish.Append(LoadedPackages);
        LoadedPackages.Empty();
    }
    EAsyncStepResult Result = EAsyncStepResult::Done;
    // The first package of each call is worked on whatever the limit (a limit of 0 still advances).
    int32 PackagesTried = 0;
    while (PackagesToFinish.Num() > 0) {
        if (IsSuspended()) break;
        if (PackagesTried++ > 0 && bUseTimeLimit && FPlatformTime::Seconds() - StartTime > double(TimeLimit)) break;
        FAsyncPackage* Package = PackagesToFinish[0];
        // A package that imports this one has not created its exports yet.
        if (Package->ImportRefCount != 0) return EAsyncStepResult::WaitingForImports;
        Result = Package->PostLoadOnGameThread(StartTime, bUseTimeLimit, TimeLimit);
        if (Result != EAsyncStepResult::Done) return Result;
        {
            FScopeLock Guard(LoadedPackagesLock);
            PackagesToFinish.RemoveAt(0);
        }
        if (FPlatformAtomics::InterlockedDecrement(&AsyncLoadingCounter) < 0) {
            LowLevelFatalError(__FILE__, __LINE__,
                               u"AsyncLoadingCounter is negative, this means we loaded more packages then requested "
                               u"so there must be a bug in async loading code.");
        }
        Package->CallCompletionCallbacks(false, Package->bFailed ? EPackageLoadResult::Failed : EPackageLoadResult::Succeeded);
        Package->DetachLinker();
        delete Package;
    }
    return Result;
}

// ---- Ticks ----

EAsyncStepResult FAsyncLoadingThread::TickLoadingWork(bool bUseTimeLimit, bool bUseWholeLimit, float TimeLimit) {
    if (CancelRequested != 0) {
        DiscardEverything();
        FPlatformAtomics::InterlockedExchange(&CancelRequested, 0);
        return EAsyncStepResult::Done;
    }
    EAsyncStepResult Result = EAsyncStepResult::Done;
    if (ReadyToLoad != 0) {
        CreatePackagesFromQueue();
        int32 Visited = 0;
        Result = TickActivePackages(Visited, bUseTimeLimit, bUseWholeLimit, TimeLimit);
        if (Visited > 0) return Result;
    }
    if (IsMultithreaded()) RequestsQueuedEvent->Wait(30);
    return Result;
}

EAsyncStepResult FAsyncLoadingThread::TickAsyncLoading(bool bUseTimeLimit, bool bUseWholeLimit, float TimeLimit) {
    if (SuspendCount != 0) return EAsyncStepResult::WaitingForImports;

    const double StartTime = FPlatformTime::Seconds();
    double TimeTaken = 0.0;
    EAsyncStepResult Result = EAsyncStepResult::Done;
    if (!IsMultithreaded()) {
        Result = TickLoadingWork(bUseTimeLimit, bUseWholeLimit, TimeLimit);
        TimeTaken = FPlatformTime::Seconds() - StartTime;
        if (Result == EAsyncStepResult::TimedOut) return Result;
    }
    // Finishing gets its turn even when loading work used up the limit: it always does at least
    // one package, so a limit of 0 still completes loads.
    {
        const float Left = float(FMath::Max(0.0, double(TimeLimit) - TimeTaken));
        Result = FinishLoadedPackages(bUseTimeLimit, bUseWholeLimit, Left);
        if (Result == EAsyncStepResult::TimedOut) return Result;
    }
    if (bUseTimeLimit && FPlatformTime::Seconds() - StartTime > double(TimeLimit)) return Result;

    FScopeLock QueueGuard(QueueLock);
    FScopeLock LoadedGuard(LoadedPackagesLock);
    if (ActivePackageCount == 0 && PackagesToFinish.Num() == 0) {
        FDeferredMessageLog::Flush();
        FAsyncLoadedObjects::Get().ReleaseAll();
    }
    return Result;
}

void FAsyncLoadingThread::FlushLoading() {
    if (!IsLoadingAsync()) return;
    if (SuspendCount != 0) {
        LowLevelFatalError(__FILE__, __LINE__, u"Cannot Flush Async Loading while async loading is suspended.");
    }
    // Before the object system is ready no request can become a package record, so waiting for
    // them would never end; a pending cancel is still carried out.
    if (ReadyToLoad == 0 && CancelRequested == 0) {
        FW_LOG(LogAsyncLoadingThread, Warning, u"FlushAsyncLoading before loading is ready; %d requests stay queued",
               int32(QueuedRequestCount));
        return;
    }
    FIOSystem* IO = AsyncLoadingThreadDetail::ExistingIOSystemForThread();
    if (IO) IO->SetMinimumPriority(3);
    while (IsLoadingAsync()) {
        TickAsyncLoading(false, false, 0.0f);
        if (IsMultithreaded()) FPlatformProcess::Sleep(0.0001f);
        if (ReadyToLoad == 0 && CancelRequested == 0) break;
    }
    if (IO) IO->SetMinimumPriority(0);
}

void FAsyncLoadingThread::RequestCancel() {
    FPlatformAtomics::InterlockedExchange(&CancelRequested, 1);
    if (Thread) {
        CancelDoneEvent->Wait();
    } else {
        FlushLoading();
        FPlatformAtomics::InterlockedExchange(&CancelRequested, 0);
    }
}

void FAsyncLoadingThread::DiscardEverything() {
    {
        FScopeLock Guard(QueueLock);
        for (FAsyncLoadRequest* Request : QueuedRequests) delete Request;
        QueuedRequests.Empty();
    }
    // Every record is cancelled before any is deleted: cancelling calls the internal callbacks,
    // which point at importing records.
    TArray<FAsyncPackage*> Discarded;
    {
        FScopeLock Guard(ActivePackagesLock);
        Discarded = std::move(ActivePackages);
        ActivePackages.Empty();
    }
    {
        FScopeLock Guard(LoadedPackagesLock);
        Discarded.Append(LoadedPackages);
        Discarded.Append(PackagesToFinish);
        LoadedPackages.Empty();
        PackagesToFinish.Empty();
    }
    for (FAsyncPackage* Package : Discarded) Package->CancelLoad();
    for (FAsyncPackage* Package : Discarded) delete Package;

    FPlatformAtomics::InterlockedExchange(&AsyncLoadingCounter, 0);
    FPlatformAtomics::InterlockedExchange(&ActivePackageCount, 0);
    FPlatformAtomics::InterlockedExchange(&QueuedRequestCount, 0);
    FObjectThreadContext::Get().LoadedObjects.Empty();
    // Both positions index the list just emptied; a stale post-load position would skip (and
    // wait forever for) the objects of the next load.
    NextObjectToPreload = 0;
    NextObjectToPostLoad = 0;
    FAsyncLoadedObjects::Get().ReleaseAllCancelled();
    CancelDoneEvent->Trigger();
}

// ---- Suspension and questions ----

void FAsyncLoadingThread::SuspendLoading() {
    const int32 Before = FPlatformAtomics::InterlockedIncrement(&SuspendCount) - 1;
    if (Thread && Before == 0) SuspendedEvent->Wait();
}

void FAsyncLoadingThread::ResumeLoading() {
    if (FPlatformAtomics::InterlockedDecrement(&SuspendCount) < 0) {
        LowLevelFatalError(__FILE__, __LINE__,
                           u"ResumeAsyncLoadingThread: Async loading was resumed more times than it was suspended.");
    }
}

bool FAsyncLoadingThread::IsLoadingAsync() const {
    if (GIsEngineStartupLoad) return false;
    return QueuedRequestCount != 0 || AsyncLoadingCounter != 0;
}

bool FAsyncLoadingThread::IsInLoadingWork() const {
    if (IsMultithreaded() && FPlatformTLS::GetCurrentThreadId() == AsyncLoadingThreadDetail::GLoadingThreadId && AsyncLoadingThreadDetail::GLoadingThreadId != 0) return true;
    return bGameThreadInLoad && IsOnGameThread();
}

float FAsyncLoadingThread::GetProgress(const FName& PackageName) {
    {
        FScopeLock Guard(ActivePackagesLock);
        if (FAsyncPackage* Package = FindActivePackage(PackageName)) return Package->GetProgress();
    }
    {
        FScopeLock Guard(LoadedPackagesLock);
        for (FAsyncPackage* Package : LoadedPackages) {
            if (Package->Name == PackageName) return Package->GetProgress();
        }
        for (FAsyncPackage* Package : PackagesToFinish) {
            if (Package->Name == PackageName) return Package->GetProgress();
        }
    }
    return -1.0f;
}

// ---- Entry points ----

void LoadPackageAsync(const FString& InName, const FGuid* InGuid, FName InType, const TCHAR* InNameToLoad,
                      FAsyncLoadCallback InCompletionDelegate, uint32 InPackageFlags, int32, uint32 InLoadPriority) {
    FString PackageName;
    if (FPackageName::CheckLongPackageName(InName, true)) {
        PackageName = InName;
    } else {
        FString Converted;
        const bool bPackageFile = InName.EndsWith(FPackageName::GetAssetPackageExtension(), ESearchCase::IgnoreCase) ||
                                  InName.EndsWith(FPackageName::GetMapPackageExtension(), ESearchCase::IgnoreCase);
        if (bPackageFile && FPackageName::TryFilenameToLongPackageName(InName, Converted) &&
            !Converted.Contains(u".", ESearchCase::CaseSensitive) && !Converted.Contains(u"\\", ESearchCase::CaseSensitive) &&
            !Converted.Contains(u":", ESearchCase::CaseSensitive)) {
            PackageName = Converted;
        } else {
            LowLevelFatalError(__FILE__, __LINE__,
                               u"LoadPackageAsync failed to begin to load a package because the supplied package name "
                               u"was neither a valid long package name nor a filename of a map within a content folder: '%s'",
                               *InName);
        }
    }
    const FString NameToLoad = (InNameToLoad && *InNameToLoad) ? FString(InNameToLoad) : PackageName;
    if (!NameToLoad.Contains(u"/", ESearchCase::CaseSensitive)) {
        LowLevelFatalError(__FILE__, __LINE__, u"Async loading code requires long package names (%s).", *NameToLoad);
    }

    FAsyncLoadRequest Request;
    Request.Name = FName(*PackageName);
    Request.NameToLoad = FName(*NameToLoad);
    Request.PackageType = InType;
    if (InGuid) Request.Guid = *InGuid;
    Request.Callback = InCompletionDelegate;
    Request.PackageFlags = InPackageFlags;
    Request.Priority = InLoadPriority;
    FAsyncLoadingThread::Get().QueueRequest(Request);
}

void LoadPackageAsync(const FString& InName, FAsyncLoadCallback InCompletionDelegate, uint32 InLoadPriority,
                      uint32 InPackageFlags) {
    LoadPackageAsync(InName, nullptr, FName(), nullptr, InCompletionDelegate, InPackageFlags, -1, InLoadPriority);
}

EAsyncStepResult ProcessAsyncLoading(bool bUseTimeLimit, bool bUseWholeLimit, float TimeLimit) {
    FAsyncLoadingThread& Loader = FAsyncLoadingThread::Get();
    Loader.TickAsyncLoading(bUseTimeLimit, bUseWholeLimit, TimeLimit);
    return Loader.IsLoadingAsync() ? EAsyncStepResult::TimedOut : EAsyncStepResult::Done;
}

// Without an instance nothing was ever requested: nothing is loading and nothing is flushed.
void FlushAsyncLoading() {
    if (AsyncLoadingThreadDetail::GInstance) AsyncLoadingThreadDetail::GInstance->FlushLoading();
}

bool IsLoadingAsync() {
    const FAsyncLoadingThread* Instance = AsyncLoadingThreadDetail::GInstance;
    return Instance != nullptr && Instance->IsLoadingAsync();
}

bool IsInAsyncLoadingWork() {
    const FAsyncLoadingThread* Instance = AsyncLoadingThreadDetail::GInstance;
    return Instance != nullptr && Instance->IsInLoadingWork();
}

float GetAsyncLoadProgress(const FName& PackageName) { return FAsyncLoadingThread::Get().GetProgress(PackageName); }

void SuspendAsyncLoadingThread() { FAsyncLoadingThread::Get().SuspendLoading(); }

void ResumeAsyncLoadingThread() { FAsyncLoadingThread::Get().ResumeLoading(); }

void MarkReadyToLoad() {
    if (FAsyncLoadingThread* Instance = AsyncLoadingThreadDetail::GInstance) {
        Instance->MarkReadyToLoad();
    } else {
        FPlatformAtomics::InterlockedIncrement(&AsyncLoadingThreadDetail::GReadyBeforeInstance);
    }
}

void NotifyAsyncLoadingObjectSystemReady() {
    static bool bHolderRegistered = false;
    if (!bHolderRegistered) {
        bHolderRegistered = true;
        GPreCollectGarbageDelegate.AddStatic(&AsyncLoadingThreadDetail::EnsureAsyncLoadedObjectsHolder);
    }
    MarkReadyToLoad();
}

// Without an instance nothing was ever requested, so there is nothing to tick, and the loading
// thread is not started for it.
void TickAsyncLoadingFromObjectSystem(bool bUseWholeLimit, float TimeLimit) {
    if (AsyncLoadingThreadDetail::GInstance) ProcessAsyncLoading(true, bUseWholeLimit, TimeLimit);
}

void CancelAsyncLoading() {
    FAsyncLoadingThread& Loader = FAsyncLoadingThread::Get();
    if (Loader.IsSuspended()) {
        LowLevelFatalError(__FILE__, __LINE__, u"Cannot Cancel Async Loading while async loading is suspended.");
    }
    Loader.RequestCancel();
    // Keep native objects and whatever another load is still making.
    // Blocking: the cancelled loads' objects are gone before loading resumes.
    CollectGarbageBlocking(EObjectFlags(RF_Native | RF_AsyncLoading | RF_CreatedOffGameThread), false);
}
