// Tick functions and the level tick lists they register with.
#include "Tick/TickFunction.h"

#include "Misc/AssertionMacros.h"
#include "Tick/TickTaskManager.h"
#include "World/Level.h"

const TCHAR* GetTickingGroupName(int32 Group) {
    static const TCHAR* const Names[] = {
        TEXT("TG_PrePhysics"), TEXT("TG_StartPhysics"), TEXT("TG_DuringPhysics"), TEXT("TG_EndPhysics"),
        TEXT("TG_PreCloth"),   TEXT("TG_StartCloth"),   TEXT("TG_EndCloth"),      TEXT("TG_PostPhysics"),
        TEXT("TG_PostUpdateWork"), TEXT("TG_NewlySpawned"), TEXT("TG_MAX"),
    };
    // Any group outside the range gets the TG_MAX name. Names must stay in the enum's order.
    return (Group >= 0 && Group < TG_MAX) ? Names[Group] : Names[TG_MAX];
}

// ---- FTickFunction ----

FTickFunction::FTickFunction()
    : bTickEvenWhenPaused(false),
      bCanEverTick(false),
      bStartWithTickEnabled(false),
      bAllowTickOnDedicatedServer(true),
      bMayRunOnWorker(false),
      bRegistered(false),
      bTickEnabled(true),
      bDirectRunPending(false),
      bInWorkerBatch(false) {}

// Unregistering here keeps the list from holding a pointer to a destroyed function.
FTickFunction::~FTickFunction() { UnRegisterTickFunction(); }

void FTickFunction::RegisterTickFunction(ULevel* Level) {
    checkf(Level && Level->TickTaskLevel, u"A tick function was registered with a level that has no tick list");
    RegisterTickFunction(Level->TickTaskLevel);
}

// A second registration is ignored. The list is kept for removal, and the function goes into the
// enabled or disabled set according to bTickEnabled.
void FTickFunction::RegisterTickFunction(FTickTaskLevel* List) {
    if (bRegistered) return;
    checkf(List, u"A tick function was registered with no tick list");
    List->AddTickFunction(this);
    bRegistered = true;
    TickList = List;
}

void FTickFunction::UnRegisterTickFunction() {
    if (!bRegistered) return;
    RemoveFromTickList();
    bRegistered = false;
}

void FTickFunction::RemoveFromTickList() { TickList->RemoveTickFunction(this); }

void FTickFunction::SetTickFunctionEnable(bool bInEnabled) {
    // The function must leave its list under its old flag, because RemoveTickFunction reads
    // bTickEnabled to pick the set it removes from; only then is it added under the new flag.
    if (bRegistered && bool(bTickEnabled) != bInEnabled) {
        RemoveFromTickList();
        bTickEnabled = bInEnabled;
        TickList->AddTickFunction(this);
    } else {
        bTickEnabled = bInEnabled;
    }
}

void FTickFunction::AddPrerequisite(UObject* TargetObject, FTickFunction& TargetFunction) {
    // Nothing is recorded unless both functions can tick or are registered. An entry equal to an
    // existing one is ignored.
    const bool bThisCanTick = bCanEverTick || bRegistered;
    const bool bTargetCanTick = TargetFunction.bCanEverTick || TargetFunction.bRegistered;
    if (!bThisCanTick || !bTargetCanTick) return;
    const FTickPrerequisite Entry(TargetObject, &TargetFunction);
    for (const FTickPrerequisite& Existing : Prerequisites) {
        if (Existing == Entry) return;
    }
    Prerequisites.Add(Entry);
}

int32 FTickFunction::RemovePrerequisite(UObject* TargetObject, FTickFunction& TargetFunction) {
    const FTickPrerequisite Entry(TargetObject, &TargetFunction);
    int32 Removed = 0;
    for (int32 Index = 0; Index < Prerequisites.Num();) {
        if (Prerequisites[Index] == Entry) {
            // Swap removal does not keep order, so the index is advanced only when nothing was
            // removed.
            Prerequisites.RemoveAtSwap(Index, 1, false);
            ++Removed;
        } else {
            ++Index;
        }
    }
    return Removed;
}

// ---- FTickTaskLevel ----

FTickTaskLevel::~FTickTaskLevel() {
    // Functions still registered are marked unregistered so that their later unregistering does
    // not reach this deleted list.
    for (FTickFunction* Function : EnabledFunctions) Function->bRegistered = false;
    for (FTickFunction* Function : DisabledFunctions) Function->bRegistered = false;
}

void FTickTaskLevel::AddTickFunction(FTickFunction* Function) {
    if (Function->bTickEnabled) {
        EnabledFunctions.Add(Function);
        // The slot is stored for the swap removal. During a frame the function is also queued as
        // newly spawned.
        Function->EnabledSlot = EnabledArray.Add(Function);
        if (bFrameRunning) NewlySpawnedFunctions.Add(Function);
    } else {
        DisabledFunctions.Add(Function);
    }
}

void FTickTaskLevel::RemoveTickFunction(FTickFunction* Function) {
    if (Function->bTickEnabled) {
        EnabledFunctions.Remove(Function);
        // The last function fills the hole; the order is free.
        FTickFunction* const Moved = EnabledArray.Last();
        // Example: removing A from [A, B, C] moves C into slot 0. When the removed function is the
        // last one, it moves onto itself and its slot is cleared below.
        EnabledArray[Function->EnabledSlot] = Moved;
        Moved->EnabledSlot = Function->EnabledSlot;
        EnabledArray.Pop(false);
        Function->EnabledSlot = INDEX_NONE;
        if (bFrameRunning) NewlySpawnedFunctions.Remove(Function);
    } else {
        DisabledFunctions.Remove(Function);
    }
}
