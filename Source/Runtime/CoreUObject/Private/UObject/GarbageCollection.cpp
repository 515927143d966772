// The collector's driver: the collection gate, a collection (mark, begin-destroy), the purge that
// finishes destruction and frees memory (whole or in time slices), the end-of-start-up rooting
// and the exit processing.
#include "UObject/GarbageCollection.h"

#include "HAL/ConsoleVariableTable.h"
#include "HAL/CriticalSection.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "HAL/ThreadingBase.h"
#include "Async/TaskGraphInterfaces.h"
#include "Misc/App.h"
#include "Logging/LogMacros.h"
#include "Misc/ConfigCacheIni.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/Class.h"
#include "UObject/Linker.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/Property.h"
#include "UObject/UObjectArray.h"

FSimpleMulticastDelegate GPreCollectGarbageDelegate;
FSimpleMulticastDelegate GPostCollectGarbageDelegate;
double GPurgeFinishDestroyWaitLimit = 10.0;

DEFINE_LOG_CATEGORY_STATIC(LogGarbage, Log, All);

namespace UObjectGlobalsDetail {
extern UPackage* GTransientPackage;
}

namespace GCDriverDetail {

// ---- Purge state ----
bool GPurgeRequired = false;
bool GPurgeInProgress = false;
bool GFinishDestroyDone = false;
bool GIteratorNeedsReset = true;
bool GOnlyCollectable = true;
int32 GPurgeIndex = 0;
// Unreachable objects not yet ready for FinishDestroy. Its storage is reused between purges.
constexpr int32 PendingListCapacity = 256;
TArray<UObject*> GPendingFinishDestroy;

// Slices read the clock only every so many objects: reading it costs more than most objects'
// finish-destroy.
constexpr int32 FinishDestroyClockInterval = 10;
constexpr int32 DeletionClockInterval = 100;

// ---- Gate between a collection and the loading thread ----
struct FCollectionGate {
    FCriticalSection Section;
    volatile int32 LoadingHolders = 0;
    volatile int32 CollectorHolders = 0;
};
FCollectionGate& Gate() {
    static FCollectionGate Instance;
    return Instance;
}

int32 GAllowParallelGC = 1;

// Registered before main like every console object, so that ini files and the command line reach
// it before the first collection.
const FConsoleVariableRow GCollectorConsoleRows[] = {
    {u"AllowParallelGC", EConsoleVariableKind::IntRef, nullptr, CF_Default, u"Used to control parallel GC.",
     &GAllowParallelGC},
};
FConsoleVariableTable GCollectorConsoleVariables(GCollectorConsoleRows);

void FlushLoadingBeforeCollection() { FlushAsyncLoading(); }

FORCEINLINE UObject* ObjectAt(int32 Index) { return static_cast<UObject*>(GUObjectArray.IndexToObject(Index)); }

// Index of the first non-empty slot at or after Index.
int32 NextNonEmptySlot(int32 Index) {
    while (Index < GUObjectArray.GetObjectArrayNum() && GUObjectArray.IndexToObject(Index) == nullptr) ++Index;
    return Index;
}

void ResetPurgeIterator() {
    GPurgeIndex = NextNonEmptySlot(GOnlyCollectable ? GUObjectArray.GetLastNonGCIndex() + 1 : 0);
}

// The slot count is read again after every object: objects that begin-destroy creates are seen.
void BeginDestroyUnreachable(int32 FirstIndex) {
    for (int32 Index = FirstIndex; Index < GUObjectArray.GetObjectArrayNum(); ++Index) {
        UObject* Object = ObjectAt(Index);
        if (Object != nullptr && Object->HasAnyFlags(RF_Unreachable) && !Object->HasAnyFlags(RF_BeginDestroyed)) {
            Object->ConditionalBeginDestroy();
        }
    }
}

struct FPurgeClock {
    bool bUseTimeLimit;
    double TimeLimit;
    double StartTime;
    bool Exceeded() const { return FPlatformTime::Seconds() - StartTime > TimeLimit; }
};

// An unlimited purge has waited too long for objects whose CanFinishDestroy keeps answering
// false. They stay unreachable and begun-destroyed, the deletion phase passes over them (they lack
// RF_FinishDestroyed), and the next collection's purge asks them again; the rest is freed now.
// Begin-destroy has already taken the object's name: its class and index identify it.
void GiveUpWaitingForFinishDestroy() {
    for (UObject* Object : GPendingFinishDestroy) {
        FW_LOG(LogGarbage, Warning,
               u"Gave up after %.2f s waiting for the %s object at index %d to be ready to finish destruction; it is left to the next purge.",
               GPurgeFinishDestroyWaitLimit, *Object->GetClass()->GetFName().ToString(), Object->GetUniqueID());
    }
}

// Answers false when the time limit stopped it.
bool RunFinishDestroyPhase(const FPurgeClock& Clock) {
    if (GIteratorNeedsReset) {
        ResetPurgeIterator();
        GIteratorNeedsReset = false;
    }
    int32 Visited = 0;
    auto TimeIsUp = [&]() {
        const bool bCheck = Clock.bUseTimeLimit && (Visited % FinishDestroyClockInterval) == 0;
        ++Visited;
        return bCheck && Clock.Exceeded();
    };
    while (GPurgeIndex < GUObjectArray.GetObjectArrayNum()) {
        if (TimeIsUp()) return false;
        UObject* Object = ObjectAt(GPurgeIndex);
        if (Object != nullptr && Object->HasAnyFlags(RF_Unreachable)) {
            if (Object->CanFinishDestroy()) {
                Object->ConditionalFinishDestroy();
            } else {
                GPendingFinishDestroy.Add(Object);
            }
        }
        GPurgeIndex = NextNonEmptySlot(GPurgeIndex + 1);
    }
    const double WaitStart = FPlatformTime::Seconds();
    while (GPendingFinishDestroy.Num() > 0) {
        for (int32 Position = 0; Position < GPendingFinishDestroy.Num();) {
            if (TimeIsUp()) return false;
            UObject* Object = GPendingFinishDestroy[Position];
            if (Object->CanFinishDestroy()) {
                Object->ConditionalFinishDestroy();
                // The last pending object moves here and is examined next.
                GPendingFinishDestroy.RemoveAtSwap(Position, 1, false);
            } else {
                ++Position;
            }
        }
        if (GPendingFinishDestroy.Num() == 0) break;
        // A sliced purge leaves the waiting objects to the next frame.
        if (Clock.bUseTimeLimit) return false;
        if (FPlatformTime::Seconds() - WaitStart > GPurgeFinishDestroyWaitLimit) {
            GiveUpWaitingForFinishDestroy();
            break;
        }
        FPlatformProcess::Sleep(0.0f);
    }
    GPendingFinishDestroy.Empty(PendingListCapacity);
    GFinishDestroyDone = true;
    GIteratorNeedsReset = true;
    GOnlyCollectable = !GExitPurge;
    return true;
}

void RunDeletionPhase(const FPurgeClock& Clock) {
    if (GIteratorNeedsReset) {
        ResetPurgeIterator();
        GIteratorNeedsReset = false;
    }
    int32 Visited = 0;
    while (GPurgeIndex < GUObjectArray.GetObjectArrayNum()) {
        UObject* Object = ObjectAt(GPurgeIndex);
        if (Object != nullptr && Object->HasAnyFlags(RF_Unreachable) && Object->HasAnyFlags(RF_FinishDestroyed)) {
            // Destructor first (it leaves the hash tables and frees the slot), memory after.
            Object->~UObject();
            GUObjectAllocator.FreeObjectMemory(Object);
        }
        GPurgeIndex = NextNonEmptySlot(GPurgeIndex + 1);
        if (Clock.bUseTimeLimit && ++Visited == DeletionClockInterval) {
            if (Clock.Exceeded()) return;
            Visited = 0;
        }
    }
    GPurgeInProgress = false;
    GFinishDestroyDone = false;
    GPurgeRequired = false;
    GIteratorNeedsReset = true;
    GOnlyCollectable = true;
}

// The reference function of class objects: what a class holds beyond its token-traced members.
// The interface and function tables keep their entries (never cleared), the single pointers may
// be cleared.
void CollectClassObjectReferences(UObject* Object, FReferenceCollector& Collector) {
    if (!HasAnyCastFlags(Object, CASTCLASS_Class)) return;
    UClass* Class = static_cast<UClass*>(Object);
    Collector.AddReferencedObject(Class->ClassWithin, Class);
    Collector.AddReferencedObject(Class->ClassGeneratedBy, Class);
    Collector.AddReferencedObject(Class->ClassDefaultObject, Class);
    Collector.SetMayClearReferences(false);
    for (FInterfaceEntry& Entry : Class->Interfaces) Collector.AddReferencedObject(Entry.Class, Class);
    for (auto& Pair : Class->FunctionsByName) Collector.AddReferencedObject(Pair.Value, Class);
    Collector.SetMayClearReferences(true);
}

// Installed before the class records are built at start-up.
struct FInstallClassObjectReferenceCollector {
    FInstallClassObjectReferenceCollector() { GClassObjectReferenceCollector = &CollectClassObjectReferences; }
};
FInstallClassObjectReferenceCollector GInstallClassObjectReferenceCollector;

// The base test of whether an object existing at the end of start-up is rooted: not pending kill
// and not made by (or the default object of) a script-compiled class.
bool IsLiveAndNotGenerated(const UObject* Object) {
    return !Object->IsPendingKill() && !UObject::IsInAssetCompiledClass(Object);
}

} // namespace GCDriverDetail

bool ShouldMarkInParallel() {
    FTaskGraph* TaskGraph = GetTaskGraph();
    return FApp::ShouldUseThreading() && FPlatformMisc::NumberOfCores() > 1 && GCDriverDetail::GAllowParallelGC != 0 &&
           TaskGraph != nullptr && TaskGraph->GetWorkerCount() > 0;
}

void RegisterFlushStreamingOnGC() {
    bool bFlushStreamingOnGC = false;
    if (GConfig != nullptr) GConfig->GetBool(u"Core.System", u"FlushStreamingOnGC", bFlushStreamingOnGC, GEngineIni);
    if (bFlushStreamingOnGC) GPreCollectGarbageDelegate.AddStatic(&GCDriverDetail::FlushLoadingBeforeCollection);
}

void CollectGarbageLocked(EObjectFlags KeepFlags, bool bPerformFullPurge) {
    using namespace GCDriverDetail;
    static bool bFlushRegistered = false;
    if (!bFlushRegistered) {
        bFlushRegistered = true;
        RegisterFlushStreamingOnGC();
    }
    GPreCollectGarbageDelegate.Broadcast();

    const bool bWasCollecting = GIsGarbageCollecting;
    LockObjectHashTables();
    GIsGarbageCollecting = true;

    if (IsPurgePending()) PurgeGarbageIncrementally(false);
    MarkReachableObjects(KeepFlags, !ShouldMarkInParallel());
    BeginDestroyUnreachable(GUObjectArray.GetLastNonGCIndex() + 1);
    GPurgeRequired = true;
    if (bPerformFullPurge) PurgeGarbageIncrementally(false);
    FLinkerRegistry::Get().DeleteQueuedLinkers();

    GPostCollectGarbageDelegate.Broadcast();
    GIsGarbageCollecting = bWasCollecting;
    UnlockObjectHashTables();
}

void CollectGarbageBlocking(EObjectFlags KeepFlags, bool bPerformFullPurge) {
    GCDriverDetail::FCollectionGate& Gate = GCDriverDetail::Gate();
    {
        FScopeLock Lock(&Gate.Section);
        // Waiting inside the section keeps new loading work from starting meanwhile.
        while (Gate.LoadingHolders > 0) FPlatformProcess::Sleep(0.0f);
        FPlatformAtomics::InterlockedIncrement(&Gate.CollectorHolders);
    }
    CollectGarbageLocked(KeepFlags, bPerformFullPurge);
    FPlatformAtomics::InterlockedDecrement(&Gate.CollectorHolders);
}

bool CollectGarbageIfIdle(EObjectFlags KeepFlags, bool bPerformFullPurge) {
    GCDriverDetail::FCollectionGate& Gate = GCDriverDetail::Gate();
    bool bCounted = false;
    {
        FScopeLock Lock(&Gate.Section);
        if (Gate.LoadingHolders == 0) {
            FPlatformAtomics::InterlockedIncrement(&Gate.CollectorHolders);
            bCounted = true;
        }
    }
    if (!bCounted) return false;
    CollectGarbageLocked(KeepFlags, bPerformFullPurge);
    FPlatformAtomics::InterlockedDecrement(&Gate.CollectorHolders);
    return true;
}

void LockCollectionForLoading() {
    if (IsOnGameThread()) return;
    GCDriverDetail::FCollectionGate& Gate = GCDriverDetail::Gate();
    FScopeLock Lock(&Gate.Section);
    while (Gate.CollectorHolders > 0) FPlatformProcess::Sleep(0.0f);
    FPlatformAtomics::InterlockedIncrement(&Gate.LoadingHolders);
}

void UnlockCollectionForLoading() {
    if (IsOnGameThread()) return;
    FPlatformAtomics::InterlockedDecrement(&GCDriverDetail::Gate().LoadingHolders);
}

void PurgeGarbageIncrementally(bool bUseTimeLimit, float TimeLimit) {
    using namespace GCDriverDetail;
    if (GExitPurge) {
        GPurgeRequired = true;
        GUObjectArray.SetFirstGCIndex(0);
        GIteratorNeedsReset = true;
        GOnlyCollectable = false;
    }
    if (!GPurgeRequired) return;

    const bool bWasCollecting = GIsGarbageCollecting;
    LockObjectHashTables();
    GIsGarbageCollecting = true;
    GPurgeInProgress = true;
    const FPurgeClock Clock{bUseTimeLimit, double(TimeLimit), FPlatformTime::Seconds()};

    bool bTimeLeft = true;
    if (!GFinishDestroyDone) bTimeLeft = RunFinishDestroyPhase(Clock);
    if (bTimeLeft && GFinishDestroyDone) RunDeletionPhase(Clock);

    GIsGarbageCollecting = bWasCollecting;
    UnlockObjectHashTables();
}

bool IsPurgePending() { return GCDriverDetail::GPurgeInProgress || GCDriverDetail::GPurgeRequired; }

void RootStartupObjects() {
    using namespace GCDriverDetail;
    for (int32 Index = 0; Index < GUObjectArray.GetObjectArrayNum(); ++Index) {
        UObject* Object = ObjectAt(Index);
        if (Object == nullptr || !HasAnyCastFlags(Object, CASTCLASS_Class) || Object->HasAnyFlags(RF_ClassDefaultObject)) {
            continue;
        }
        UClass* Class = static_cast<UClass*>(Object);
        if (Class->ClassDefaultObject == nullptr) Class->EnsureDefaultObject();
        Class->BuildReferenceTokens();
    }
    const EObjectFlags Skipped = IsInLoadingWork() ? RF_Unreachable : (RF_Unreachable | RF_AsyncLoading);
    for (int32 Index = 0; Index < GUObjectArray.GetObjectArrayNum(); ++Index) {
        UObject* Object = ObjectAt(Index);
        if (Object == nullptr || Object->HasAnyFlags(Skipped)) continue;
        if (IsLiveAndNotGenerated(Object)) {
            Object->AddToRoot();
        } else {
            Object->RemoveFromRoot();
        }
    }
}

void PurgeAllObjectsAtExit() {
    using namespace GCDriverDetail;
    if (!UObjectInitialized()) return;
    FLinkerRegistry::Get().DeleteQueuedLinkers();
    if (UPackage* Transient = GetTransientPackageObject()) {
        Transient->RemoveFromRoot();
        UObjectGlobalsDetail::GTransientPackage = nullptr;
    }
    PurgeGarbageIncrementally(false);

    // Fields (classes, structs, functions, properties, enums) outlive every other object: the
    // others' destruction may still read their descriptions.
    for (int32 Index = 0; Index < GUObjectArray.GetObjectArrayNum(); ++Index) {
        UObject* Object = ObjectAt(Index);
        if (Object != nullptr && !HasAnyCastFlags(Object, CASTCLASS_Field)) Object->SetFlags(RF_Unreachable);
    }
    GExitPurge = true;
    BeginDestroyUnreachable(0);
    PurgeGarbageIncrementally(false);

    for (int32 Index = 0; Index < GUObjectArray.GetObjectArrayNum(); ++Index) {
        if (UObject* Object = ObjectAt(Index)) Object->SetFlags(RF_Unreachable);
    }
    BeginDestroyUnreachable(0);
    PurgeGarbageIncrementally(false);

    ShutdownObjectSystemBase();
    FObjectThreadContext::Get().LoadedObjects.Empty();
}

// ---- Destruction phases ----

void UObject::DestroyReflectedValues() {
    // Native classes have no per-object clean-up of their own; their native members are torn
    // down by their destructors and are not on the destruction chain.
    UClass* Class = GetClass();
    for (UProperty* Property = Class->DestructorChain; Property != nullptr; Property = Property->NextInDestructorLink) {
        if (!Property->HasAnyPropertyFlags(CPF_NoDestructor)) Property->DestroyValues(Property->ValueAddressIn(this));
    }
}
