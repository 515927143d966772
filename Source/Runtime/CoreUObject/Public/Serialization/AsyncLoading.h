// Asynchronous package loading: requests queued from any thread, turned into package records that
// step through the package loader in small resumable stages, on the loading thread
// "FAsyncLoadingThread" or in time slices of the game thread, and finished (game-thread post-loads,
// completion callbacks) on the game thread. One FAsyncLoadingThread per process owns every queue.
// Locks, when two are held: the request queue's before the loaded packages'.
//
// [SECTION] Results and callbacks    [SECTION] Entry points    [SECTION] Objects held by loads
// [SECTION] FAsyncPackage            [SECTION] FAsyncLoadingThread
// [SECTION] Deferred dependency loading
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "HAL/Runnable.h"
#include "Misc/Guid.h"
#include "Templates/SharedPointer.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectMacros.h"

class FEvent;
class FMessageLogEntry;
class FLinkerLoad;
class FRunnableThread;
class FWindowsCriticalSection;
class UClass;
class UObject;
class UPackage;
class UStruct;
struct FObjectExport;
struct FObjectImport;
struct FPackageFileSummary;
typedef FWindowsCriticalSection FCriticalSection;

// ---- [SECTION] Results and callbacks ----

// What one stage, or one step of a package, achieved.
enum class EAsyncStepResult : int32 {
    // Stopped early (slice used up, data or loader not ready): call again later.
    TimedOut = 0,
    // Waits for imported packages to finish.
    WaitingForImports = 1,
    Done = 2,
};

// The outcome a completion callback receives.
enum class EPackageLoadResult : int32 {
    Failed = 0,
    Succeeded = 1,
    Cancelled = 2,
};

// (package name, the loaded package or null, result). Called on the game thread for requests;
// internal callbacks of importing packages run on the thread doing the loading work.
DECLARE_DELEGATE_ThreeParams(FAsyncLoadCallback, const FName&, UPackage*, EPackageLoadResult);

// One queued request; owned by the request queue until it becomes (or joins) a package record.
struct FAsyncLoadRequest {
    FName Name;
    // The package whose file is read; Name when none was given.
    FName NameToLoad;
    // Kept for the caller; the loader does not use it.
    FName PackageType;
    // All zero: any file.
    FGuid Guid;
    FAsyncLoadCallback Callback;
    // ORed into the package object when the loader stage creates it.
    uint32 PackageFlags = 0;
    // Higher loads first (unsigned).
    uint32 Priority = 0;
};

// ---- [SECTION] Entry points ----

// Queues a load of InName (a long package name, or a ".uasset"/".umap" file inside a content
// folder; anything else is fatal). InNameToLoad, when given and not empty, names the file's package
// and must be a long name (fatal otherwise). The outcome arrives through InCompletionDelegate on
// the game thread. InPackageRequestId is accepted and ignored (callers pass -1). Any thread.
void LoadPackageAsync(const FString& InName, const FGuid* InGuid, FName InType, const TCHAR* InNameToLoad,
                      FAsyncLoadCallback InCompletionDelegate, uint32 InPackageFlags = 0, int32 InPackageRequestId = -1,
                      uint32 InLoadPriority = 0);
void LoadPackageAsync(const FString& InName, FAsyncLoadCallback InCompletionDelegate, uint32 InLoadPriority = 0,
                      uint32 InPackageFlags = 0);

// Game-thread tick: loading work (when there is no loading thread) and game-thread finishing,
// together within TimeLimit seconds when bUseTimeLimit. Answers TimedOut while anything is still
// loading, Done when nothing is.
EAsyncStepResult ProcessAsyncLoading(bool bUseTimeLimit, bool bUseWholeLimit, float TimeLimit);
// Blocks the calling (game) thread until nothing is loading. Fatal while loading is suspended.
// Returns at once when nothing was ever requested.
void FlushAsyncLoading();
// True from the moment a request is queued until every record it caused is finished on the game
// thread; false while the start-up load mark GIsEngineStartupLoad is set. Any thread.
bool IsLoadingAsync();
// Whether the caller runs loading work: the loading thread, or the game thread inside its
// loading step. Any thread.
bool IsInAsyncLoadingWork();
// Percent done of the first package record named PackageName; -1.0 when there is none.
float GetAsyncLoadProgress(const FName& PackageName);
// Nested suspension of loading work; the first suspension with the loading thread waits until
// the thread idles. Resuming more often than suspending is fatal. Game thread.
void SuspendAsyncLoadingThread();
void ResumeAsyncLoadingThread();
// Cancels all asynchronous loading: every package record's callbacks (internal ones too) get
// Cancelled; queued requests are dropped without a callback. Fatal while suspended. Game thread.
void CancelAsyncLoading();
// Lets queued requests turn into package records; the object system calls it once its base is up
// (before any request, so it does not start the loading thread itself).
void MarkReadyToLoad();
// The object system is up: the loader registers its holder of loaded objects with the collector
// and marks itself ready to load. Game thread.
void NotifyAsyncLoadingObjectSystemReady();
// The object system's per-frame step of loading; does nothing (and starts no loading thread) when
// nothing was ever requested. Game thread.
void TickAsyncLoadingFromObjectSystem(bool bUseWholeLimit, float TimeLimit);

// Messages for the message log that loading work records away from the game thread, kept per log
// name and written out by the game-thread tick once no package is loading. Any thread.
class FDeferredMessageLog {
public:
    // Makes sure LogName has a list (empty when new).
    static void AddLog(const FName& LogName);
    // Appends to the list of LogName, which AddLog must have made (fatal otherwise).
    static void AddMessage(const FName& LogName, const TSharedRef<FMessageLogEntry>& Message);
    // Game thread: for every name with messages, opens its message log, adds them all, empties
    // the list and closes the log.
    static void Flush();
};

// Set at program start; engine pre-initialisation clears it at its end. While set nothing counts
// as loading asynchronously (a flush returns at once).
extern bool GIsEngineStartupLoad;

// ---- [SECTION] Objects held by loads ----
// The objects created by asynchronous loads that nothing else refers to yet. The garbage
// collector reports each as referenced (ForEach under the holder's lock). Any thread.
class FAsyncLoadedObjects {
public:
    static FAsyncLoadedObjects& Get();
    // Sets RF_AsyncLoading unless bAlreadyMarked, appends, then clears RF_Unreachable.
    void AddObject(UObject* Object, bool bAlreadyMarked = false);
    // The same for an object whose base record is being constructed right now (only the base
    // part exists; its flags are not yet shared with other threads).
    void AddObjectUnderConstruction(UObject* Object);
    // Clears RF_AsyncLoading and RF_CreatedOffGameThread of every object; empties the list.
    void ReleaseAll();
    // As ReleaseAll; objects still needing load or post-load are also marked pending kill.
    void ReleaseAllCancelled();
    void ForEach(void (*Visit)(UObject* Object, void* Context), void* Context);
    int32 Num();

private:
    FAsyncLoadedObjects();
    ~FAsyncLoadedObjects();
    TArray<UObject*> Objects;
    FCriticalSection* Lock;
};

// ---- [SECTION] FAsyncPackage ----

class FAsyncLoadingThread;

struct FAsyncLoadCallbackEntry {
    bool bInternal = false;
    FAsyncLoadCallback Callback;
};

// One package in flight. Its lists are touched by the thread doing loading work only, except
// GameThreadPostLoads and ObjectsToFinalize, which the game thread uses after the record has
// left the active list.
class FAsyncPackage {
public:
    FAsyncPackage(const FAsyncLoadRequest& Request, FAsyncLoadingThread* InOwner);
    ~FAsyncPackage();

    // One step; InOutTimeLimit comes back as what is left of it, never below 0.
    EAsyncStepResult TickStages(bool bUseTimeLimit, bool bUseWholeLimit, float& InOutTimeLimit);
    // Game thread: the post-loads that may not run off it, then the package's final marks.
    EAsyncStepResult PostLoadOnGameThread(double InStartTime, bool bUseTimeLimit, float InTimeLimit);

    void AddCompletionCallback(const FAsyncLoadCallback& Callback, bool bInternal);
    void CallCompletionCallbacks(bool bInternal, EPackageLoadResult Result);
    // Calls every bound callback with Cancelled and lets go of the file and the package name.
    void CancelLoad();
    void FreeReferencedImports();
    bool IsTimeLimitExceeded();

    const FName& GetName() const { return Name; }
    uint32 GetPriority() const { return Priority; }
    float GetProgress() const { return Progress; }
    bool HasFinishedLoading() const { return bFinished; }
    bool HasLoadFailed() const { return bFailed; }
    FLinkerLoad* GetLinker() const { return Linker; }
    // Lets go of the linker. A linker some record made is closed (detached, deleted later) by the
    // last record using it; one made elsewhere (a synchronous load) is left to its maker.
    void DetachLinker();

    // Other packages' pending or referenced entries naming this one; atomic.
    volatile int32 ImportRefCount = 0;

private:
    friend class FAsyncLoadingThread;

    EAsyncStepResult CreateLinker();
    EAsyncStepResult TickLinker();
    EAsyncStepResult LoadImports();
    EAsyncStepResult CreateImportObjects();
    EAsyncStepResult WaitForTextureAllocations();
    EAsyncStepResult CreateExportObjects();
    EAsyncStepResult PreloadObjects();
    EAsyncStepResult PostLoadObjects();
    EAsyncStepResult FinishAllObjects();

    void GiveUpSlice();
    // The loop guard of a stage: true for the first item of each call (unless loading is
    // suspended), so that even a time limit of 0 advances a load; after that, while the limit
    // holds. InOutItemsDone counts the items of this call.
    bool MayProcessItem(int32& InOutItemsDone);
    void DependOnPackage(FName PackageName);
    bool AddLinkerDependency(FAsyncPackage* Other);
    void InheritPendingImports(FAsyncPackage* Other, TArray<FAsyncPackage*>& Visited);
    void OnImportFinished(const FName& PackageName, UPackage* Package, EPackageLoadResult Result);
    void UpdateProgress();
    UPackage* GetLinkerRoot() const;
    double ElapsedSinceSliceStart() const;

    FName Name;
    FName NameToLoad;
    FName PackageType;
    FGuid Guid;
    FAsyncLoadCallback Callback;
    uint32 PackageFlags = 0;
    uint32 Priority = 0;
    FLinkerLoad* Linker = nullptr;
    TArray<FAsyncLoadCallbackEntry> CompletionCallbacks;
    TArray<FAsyncPackage*> PendingImports;
    TArray<FAsyncPackage*> ReferencedImports;
    int32 NextImportToLoad = 0;
    int32 NextImportToCreate = 0;
    int32 NextExportToCreate = 0;
    int32 NextDeferredPostLoad = 0;
    float TimeLimit = 3.4028235e38f;
    bool bHasTimeLimit = false;
    bool bUseWholeLimit = false;
    bool bGaveUpSlice = false;
    bool bFailed = false;
    bool bFinished = false;
    double SliceStartTime = 0.0;
    UObject* CurrentObject = nullptr;
    const TCHAR* CurrentWork = nullptr;
    double FirstStepTime = 0.0;
    float Progress = 0.0f;
    TArray<UObject*> GameThreadPostLoads;
    TArray<UObject*> ObjectsToFinalize;
    FAsyncLoadingThread* Owner = nullptr;
};

// ---- [SECTION] FAsyncLoadingThread ----

// The one loading engine of the process. When the loading thread is enabled ([Core.System]
// AsyncLoadingThreadEnabled, threading allowed, no "NoAsyncLoadingThread" switch; decided once),
// every stage up to post-load runs on it and the game thread only finishes packages.
class FAsyncLoadingThread : public FRunnable {
public:
    static FAsyncLoadingThread& Get();
    // Whether the loading thread is enabled; decided on first use for the life of the process.
    static bool IsMultithreaded();

    bool Init() override { return true; }
    uint32 Run() override;
    void Stop() override;
    void Exit() override {}
    ~FAsyncLoadingThread() override;

    void QueueRequest(const FAsyncLoadRequest& Request);
    void MarkReadyToLoad();
    // Loading work: requests into records, then the active records stepped in priority order.
    EAsyncStepResult TickLoadingWork(bool bUseTimeLimit, bool bUseWholeLimit, float TimeLimit);
    EAsyncStepResult TickAsyncLoading(bool bUseTimeLimit, bool bUseWholeLimit, float TimeLimit);
    void FlushLoading();
    void RequestCancel();
    void SuspendLoading();
    void ResumeLoading();
    bool IsLoadingAsync() const;
    bool IsInLoadingWork() const;
    bool IsSuspended() const { return SuspendCount != 0; }
    float GetProgress(const FName& PackageName);

    // Thread doing loading work only.
    void CreatePackagesFromQueue();
    void InsertByPriority(FAsyncPackage* Package);
    FAsyncPackage* FindActivePackage(const FName& PackageName) const;
    EAsyncStepResult TickActivePackages(int32& OutPackagesVisited, bool bUseTimeLimit, bool bUseWholeLimit,
                                        float TimeLimit);
    // Game thread.
    EAsyncStepResult FinishLoadedPackages(bool bUseTimeLimit, bool bUseWholeLimit, float TimeLimit);

    // Positions in the loading thread's LoadedObjects shared by every package.
    int32 NextObjectToPreload = 0;
    int32 NextObjectToPostLoad = 0;

private:
    FAsyncLoadingThread();
    void DiscardEverything();
    void SetGameThreadInLoad(bool bValue);
    friend class FAsyncPackage;
    friend struct FAsyncLoadingThreadAccess;

    FRunnableThread* Thread = nullptr;
    volatile int32 StopRequests = 0;
    FEvent* RequestsQueuedEvent = nullptr;
    FEvent* CancelDoneEvent = nullptr;
    FEvent* SuspendedEvent = nullptr;
    TArray<FAsyncLoadRequest*> QueuedRequests;
    FCriticalSection* QueueLock;
    volatile int32 CancelRequested = 0;
    volatile int32 SuspendCount = 0;
    TArray<FAsyncPackage*> LoadedPackages;
    FCriticalSection* LoadedPackagesLock;
    TArray<FAsyncPackage*> PackagesToFinish;
    TArray<FAsyncPackage*> ActivePackages;
    FCriticalSection* ActivePackagesLock;
    volatile int32 QueuedRequestCount = 0;
    volatile int32 AsyncLoadingCounter = 0;
    volatile int32 ActivePackageCount = 0;
    volatile int32 ReadyToLoad = 0;
    bool bGameThreadInLoad = false;
};

// ---- [SECTION] Deferred dependency loading ----
// Switches of section "Derore" of the engine configuration, each read once on first use and
// false when absent. Everything deferred is off unless they turn it on.
struct FDeferredDependencySettings {
    // "bDeferDependencyLoads" and not "bForceDisableCookedDependencyDeferring".
    static bool IsDeferralEnabled();
    // Not (deferral enabled and not "bForceDisableDeferredCDOInitialization").
    static bool IsDeferredInitDisabled();
    // "bForceDisableDeferredExportCreation".
    static bool IsDeferredExportCreationDisabled();
};

// Per thread: for each linker, the exports whose class is being finalized right now. What one
// thread records is invisible to the others, so a class is finalized on the thread loading it.
class FExportResolutionTracker {
public:
    // The calling thread's tracker, made on first use.
    static FExportResolutionTracker& Get();
    void Add(const FLinkerLoad* Linker, int32 ExportIndex);
    // Drops the linker's entry once its set is empty.
    void Remove(const FLinkerLoad* Linker, int32 ExportIndex);
    bool Contains(const FLinkerLoad* Linker, int32 ExportIndex) const;
    void ForgetLinker(const FLinkerLoad* Linker);

private:
    TMap<const FLinkerLoad*, TSet<int32>> Exports;
};

// The structs being resolved, shared by every thread under one lock.
void AddResolvingStruct(UStruct* Struct);
void RemoveResolvingStruct(UStruct* Struct);
bool IsResolvingStruct(UStruct* Struct);

// Linker operations of deferred loading, over the loader:
// Whether the export, or an export it is nested in (following export outers), is being
// finalized on this thread.
bool IsExportBeingResolved(const FLinkerLoad& Linker, int32 ExportIndex);
// Whether any struct being resolved came from this linker.
bool HasUnresolvedDependencies(const FLinkerLoad& Linker);
// The first export holding a class default object whose class is the export Class came from;
// -1 when there is none (or Class has no record in this linker).
int32 FindClassDefaultObjectExport(const FLinkerLoad& Linker, const UClass* Class);
// On detach: defer flag off, no deferred default object, this thread's tracker forgets the
// linker, and every struct of this linker stops being resolved.
void ResetDeferredLoading(FLinkerLoad& Linker);

class FLinkerPlaceholderBase;
class FObjectInitializer;

// ---- Deferred dependency loading: the linker's decisions and resolution ----
// Called by import creation: true when import ImportIndex is (or now has) a placeholder class or
// function, made while the linker defers dependency loads for an import outside the native
// script packages.
bool DeferCircularImport(FLinkerLoad& Linker, int32 ImportIndex);
// Called by export creation: true when a placeholder instance now stands for the export, whose
// class is not ready; false when the export is to be created now (its class is finalized first
// when it can be).
bool DeferExportCreation(FLinkerLoad& Linker, int32 ExportIndex);
// Makes a class of another linker complete now; false when it has no linker.
bool ForceClassFinalization(FLinkerLoad& Linker, UClass* Class);
// Finishes a class loaded with deferral: its imports, the placeholder exports, the postponed
// script loads and its default object.
void FinalizeClass(FLinkerLoad& Linker, UClass* Class);
// Replaces every placeholder export by the real object, then reads the deferred default object
// and runs the postponed initialization of the class's subclasses.
void ResolveDeferredExports(FLinkerLoad& Linker, UClass* Class);
// Loads what the struct's imports need and replaces their placeholders.
void ResolveDeferredDependencies(FLinkerLoad& Linker, UStruct* Struct);
// Creates the import the placeholder stands for and rewrites every reference to the
// placeholder (and the entries of ReferencingClass's script object references). Answers the
// number of references rewritten.
int32 ResolvePlaceholder(FLinkerLoad& Linker, FLinkerPlaceholderBase* Placeholder, UClass* ReferencingClass);
// Rebuilds a class that has a generating object from its default object; true when the
// generating object no longer carries RF_Regenerating.
bool RegenerateClass(FLinkerLoad& Linker, UClass* Class, UObject* DefaultObject);
// The request to a class's generating object to regenerate the class from its default object
// (answered by the script class assets, outside the object system): the regenerated class, or
// null. Null hook: no regeneration happens.
extern UClass* (*GRegenerateClassHook)(UObject* GeneratedBy, UClass* Class, UObject* DefaultObject,
                                       TArray<UObject*>& LoadedObjects);

// Per thread: class default objects whose initialization waits for the classes they depend on.
// Object construction asks, as the initializer of a class default object completes, whether its
// post-construction waits for the classes it depends on: true when the tracker took a copy of the
// initializer and will finish it later. The calling thread's tracker.
bool DeferDefaultObjectInitialization(FObjectInitializer& Initializer);

class FDeferredDefaultsTracker {
public:
    static FDeferredDefaultsTracker& Get();
    ~FDeferredDefaultsTracker();

    // Stores a copy of the initializer of a class default object under its class (replacing one
    // stored before) and records the class as waiting for its super class.
    void Add(const FObjectInitializer& Initializer);
    // The stored initializer of Class, or null.
    FObjectInitializer* Find(const UClass* Class) const;
    // Called before an object is preloaded: true (and remembered) when its preload must wait for
    // its outer's class, whose initialization is deferred.
    bool DeferSubObjectPreload(UObject* Object);
    // Runs the stored initialization of Class (creating its default object when missing) and the
    // preloads that waited for it; false when nothing was stored.
    bool ResolveDeferredInitialization(UClass* Class);
    void ResolveSubClassInitializations(UClass* SuperClass);
    void ResolveDeferredSubObjects(UObject* DefaultObject);
    // Drops everything recorded for Class (destroying its stored initializer).
    void Remove(UClass* Class);

private:
    TMap<const UClass*, FObjectInitializer*> DeferredInitializers;
    TArray<TPair<UClass*, UClass*>> SuperClassDependents;
    TArray<TPair<UClass*, UObject*>> DeferredSubObjects;
    UClass* ResolvingClass = nullptr;
};
