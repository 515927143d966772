// The bookkeeping of deferred dependency loading: its configuration switches, the per-thread
// record of exports whose class is being finalized, and the process-wide set of structs being
// resolved.
#include "Serialization/AsyncLoading.h"

#include "HAL/CriticalSection.h"
#include "HAL/ThreadSingleton.h"
#include "Misc/ConfigCacheIni.h"
#include "UObject/Class.h"
#include "UObject/Linker.h"
#include "UObject/LinkerLoad.h"

namespace AsyncLoadingDeferralDetail {

// Switches read from the Derore section of the engine ini; each one stays false when its key, or
// GConfig itself, is missing.
struct FDerore {
    bool bDeferDependencyLoads = false;
    bool bForceDisableCookedDependencyDeferring = false;
    bool bForceDisableDeferredExportCreation = false;
    bool bForceDisableDeferredCDOInitialization = false;
};

// Read once, by the first caller; if GConfig is still null at that moment, all four switches stay
// false for the rest of the process.
const FDerore& Settings() {
    static const FDerore Read = [] {
        FDerore R;
        if (GConfig) {
            GConfig->GetBool(u"Derore", u"bDeferDependencyLoads", R.bDeferDependencyLoads, GEngineIniFile);
            GConfig->GetBool(u"Derore", u"bForceDisableCookedDependencyDeferring", R.bForceDisableCookedDependencyDeferring,
                             GEngineIniFile);
            GConfig->GetBool(u"Derore", u"bForceDisableDeferredExportCreation", R.bForceDisableDeferredExportCreation,
                             GEngineIniFile);
            GConfig->GetBool(u"Derore", u"bForceDisableDeferredCDOInitialization",
                             R.bForceDisableDeferredCDOInitialization, GEngineIniFile);
        }
        return R;
    }();
    return Read;
}

// Wraps the tracker in a thread-local cleanup object, so each thread reaches its own
// FExportResolutionTracker through the slot below.
class FTrackerHolder : public FTlsCleanupObject {
public:
    FExportResolutionTracker Tracker;
};

FTlsCleanupObject* MakeTrackerHolder() { return new FTrackerHolder(); }
// The slot's factory allocates one holder per thread, on that thread's first GetOrCreate.
FThreadSingletonSlot GExportResolutionTrackerSlot = {0, &MakeTrackerHolder};

// Structs whose dependencies are being resolved, shared by all threads; every access below takes
// Lock first.
struct FResolvingStructs {
    FCriticalSection Lock;
    TSet<UStruct*> Structs;
};

// Never destroyed: linkers detach (and reset their deferred state here) from static
// destructors too, which may run after this set's would have.
FResolvingStructs& ResolvingStructs() {
    static FResolvingStructs* Instance = new FResolvingStructs();
    return *Instance;
}

} // namespace AsyncLoadingDeferralDetail

// ---- Switches ----

bool FDeferredDependencySettings::IsDeferralEnabled() {
    const AsyncLoadingDeferralDetail::FDerore& S = AsyncLoadingDeferralDetail::Settings();
    // Deferral needs the enable switch on and the cooked force-disable switch off.
    return S.bDeferDependencyLoads && !S.bForceDisableCookedDependencyDeferring;
}

bool FDeferredDependencySettings::IsDeferredInitDisabled() {
    // True when deferral as a whole is off, or when default object initialization deferral is
    // force-disabled on its own.
    return !(IsDeferralEnabled() && !AsyncLoadingDeferralDetail::Settings().bForceDisableDeferredCDOInitialization);
}

bool FDeferredDependencySettings::IsDeferredExportCreationDisabled() {
    // Depends only on its own switch; callers test IsDeferralEnabled separately.
    return AsyncLoadingDeferralDetail::Settings().bForceDisableDeferredExportCreation;
}

// ---- FExportResolutionTracker ----

FExportResolutionTracker& FExportResolutionTracker::Get() {
    using namespace AsyncLoadingDeferralDetail;
    // Each thread sees only its own tracker, so Exports needs no lock.
    return static_cast<FTrackerHolder*>(GExportResolutionTrackerSlot.GetOrCreate())->Tracker;
}

// FindOrAdd makes the linker's set on first use; adding the same index twice leaves a single
// entry.
void FExportResolutionTracker::Add(const FLinkerLoad* Linker, int32 ExportIndex) { Exports.FindOrAdd(Linker).Add(ExportIndex); }

void FExportResolutionTracker::Remove(const FLinkerLoad* Linker, int32 ExportIndex) {
    TSet<int32>* Set = Exports.Find(Linker);
    if (!Set) return;
    Set->Remove(ExportIndex);
    // Dropping an emptied set means Exports only holds linkers that still have at least one
    // tracked export.
    if (Set->Num() == 0) Exports.Remove(Linker);
}

bool FExportResolutionTracker::Contains(const FLinkerLoad* Linker, int32 ExportIndex) const {
    const TSet<int32>* Set = Exports.Find(Linker);
    return Set && Set->Contains(ExportIndex);
}

void FExportResolutionTracker::ForgetLinker(const FLinkerLoad* Linker) { Exports.Remove(Linker); }

// ---- Structs being resolved ----

void AddResolvingStruct(UStruct* Struct) {
    AsyncLoadingDeferralDetail::FResolvingStructs& R = AsyncLoadingDeferralDetail::ResolvingStructs();
    FScopeLock Guard(&R.Lock);
    R.Structs.Add(Struct);
}

void RemoveResolvingStruct(UStruct* Struct) {
    AsyncLoadingDeferralDetail::FResolvingStructs& R = AsyncLoadingDeferralDetail::ResolvingStructs();
    FScopeLock Guard(&R.Lock);
    R.Structs.Remove(Struct);
}

bool IsResolvingStruct(UStruct* Struct) {
    AsyncLoadingDeferralDetail::FResolvingStructs& R = AsyncLoadingDeferralDetail::ResolvingStructs();
    FScopeLock Guard(&R.Lock);
    return R.Structs.Contains(Struct);
}

// ---- Linker operations ----

bool IsExportBeingResolved(const FLinkerLoad& Linker, int32 ExportIndex) {
    const FExportResolutionTracker& Tracker = FExportResolutionTracker::Get();
    // Outer indices come from the file: at most one step per export, so a loop cannot hang us.
    for (int32 Steps = 0; ExportIndex >= 0 && ExportIndex < Linker.ExportMap.Num() && Steps <= Linker.ExportMap.Num();
         ++Steps) {
        // An export counts as being resolved when it, or any export that is outer to it, is
        // tracked on this thread.
        if (Tracker.Contains(&Linker, ExportIndex)) return true;
        // OuterIndex is a package index. Zero means no outer and a negative value means an import,
        // and either one ends the walk. A positive value names export Outer - 1, so 3 leads to
        // export 2.
        const int32 Outer = Linker.ExportMap[ExportIndex].OuterIndex;
        if (Outer <= 0) break;
        ExportIndex = Outer - 1;
    }
    return false;
}

bool HasUnresolvedDependencies(const FLinkerLoad& Linker) {
    AsyncLoadingDeferralDetail::FResolvingStructs& R = AsyncLoadingDeferralDetail::ResolvingStructs();
    FScopeLock Guard(&R.Lock);
    // Linear scan of the shared set: true while any struct loaded by this linker is being
    // resolved.
    for (UStruct* Struct : R.Structs) {
        if (GetLinkerOfObject(Struct) == &Linker) return true;
    }
    return false;
}

int32 FindClassDefaultObjectExport(const FLinkerLoad& Linker, const UClass* Class) {
    const int32 ClassIndex = GetLinkerIndexOfObject(Class);
    if (ClassIndex < 0) return -1;
    for (int32 i = 0; i < Linker.ExportMap.Num(); ++i) {
        const FObjectExport& Export = Linker.ExportMap[i];
        // ClassIndex is a package index, so the class at export i is named by i + 1; a class at
        // export 4 matches ClassIndex 5. The result is -1 when the class has no linker index or
        // when no default object export refers to it.
        if ((Export.ObjectFlags & RF_ClassDefaultObject) && Export.ClassIndex == ClassIndex + 1) return i;
    }
    return -1;
}

void ResetDeferredLoading(FLinkerLoad& Linker) {
    // Clears all of this linker's deferral state: its defer flag, its pending default object, its
    // pending placeholder, this thread's tracked exports and its structs in the shared set.
    Linker.LoadFlags &= ~uint32(LoadFlag_DeferDependencyLoads);
    Linker.DeferredDefaultObjectIndex = -1;
    Linker.ResolvingPlaceholder = nullptr;
    FExportResolutionTracker::Get().ForgetLinker(&Linker);
    AsyncLoadingDeferralDetail::FResolvingStructs& R = AsyncLoadingDeferralDetail::ResolvingStructs();
    FScopeLock Guard(&R.Lock);
    // Matches are gathered first and removed after the scan, because a TSet cannot be changed
    // while it is being iterated; the lock is held across both steps.
    TArray<UStruct*> Ours;
    for (UStruct* Struct : R.Structs) {
        if (GetLinkerOfObject(Struct) == &Linker) Ours.Add(Struct);
    }
    for (UStruct* Struct : Ours) R.Structs.Remove(Struct);
}
