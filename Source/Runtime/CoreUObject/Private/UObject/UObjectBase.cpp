/*
 * Builds and tears down the base record of each managed object: its flags, class, name, outer and
 * slot in the global object array, plus its entries in the name, outer and class hash tables. The
 * flags-only constructor leaves an object unregistered until CompleteRegistration gives it a
 * package outer, class and name. The full constructor registers at once. The default constructor
 * takes its values from the thread's pending-base record, but only when that record was staged for
 * this memory. The destructor undoes the hashing and frees the slot. Flag changes from several
 * threads go through compare-exchange loops.
 */
#include "UObject/UObjectBase.h"

#include "HAL/PlatformAtomics.h"
#include "HAL/ThreadingBase.h"
#include "Misc/CoreGlobals.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/Class.h"
#include "UObject/Linker.h"
#include "UObject/Package.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectHash.h"
#include "UObject/ObjectInitializer.h"

bool GIsRetrievingVTablePtr = false;

namespace UObjectBaseDetail {
bool GObjectSystemInitialised = false;
}

// Reports the flag that the destructor checks before it touches any global table.
bool UObjectInitialized() { return UObjectBaseDetail::GObjectSystemInitialised; }

// Leaves the object without a slot, hash entries or class. The destructor skips all table work
// while Class is null, so an object that never reaches CompleteRegistration is never unhashed.
UObjectBase::UObjectBase(EObjectFlags InFlags)
    : ObjectFlags(InFlags & RF_AllFlags), InternalIndex(-1), Class(nullptr), Name(), Outer(nullptr) {}

UObjectBase::UObjectBase(UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : ObjectFlags(InFlags & RF_AllFlags), InternalIndex(-1), Class(InClass), Name(InName), Outer(InOuter) {
    if (!IsOnGameThread()) ObjectFlags |= RF_CreatedOffGameThread;
    // Slot first: the hash tables and every side table key on the index.
    GUObjectArray.AllocateIndex(this);
    // bReadSuper is false, so the super is not read here and no class-to-child entry is made.
    HashObject(this, /*bReadSuper=*/false);
}

UObjectBase::UObjectBase() : ObjectFlags(RF_NoFlags), InternalIndex(-1), Class(nullptr), Name(), Outer(nullptr) {
    FObjectThreadContext::FPendingBase& Pending = FObjectThreadContext::Get().PendingBase;
    // Only the allocation that staged the pending record gets these values. Any other default
    // construction keeps empty fields and is neither given a slot nor hashed.
    if (Pending.Memory != this) return;
    ObjectFlags = Pending.Flags & RF_AllFlags;
    Class = Pending.Class;
    Name = Pending.Name;
    Outer = Pending.Outer;
    FLinkerLoad* Linker = Pending.Linker;
    const int32 ExportIndex = Pending.ExportIndex;
    // The staged values are cleared before registration so they are consumed once.
    Pending = FObjectThreadContext::FPendingBase();
    if (!IsOnGameThread()) ObjectFlags |= RF_CreatedOffGameThread;
    GUObjectArray.AllocateIndex(this);
    HashObject(this, /*bReadSuper=*/false);
    // Reattachment to the linker comes after the slot and hash entries exist, so the object can
    // already be found by name.
    if (Linker != nullptr) ReattachObjectToLinker(reinterpret_cast<UObject*>(this), Linker, ExportIndex);
    // Objects made by the loading thread belong to the loader until it hands them over.
    if (IsInAsyncLoadingWork()) FAsyncLoadedObjects::Get().AddObjectUnderConstruction(reinterpret_cast<UObject*>(this));
}

// Object memory is 16-byte aligned, which the hash code's address shift in OuterKey relies on to
// drop always-zero bits.
void* UObjectBase::operator new(SIZE_T Size) { return GUObjectAllocator.AllocateObjectMemory(Size, 16, false); }
void UObjectBase::operator delete(void* Memory) { GUObjectAllocator.FreeObjectMemory(Memory); }

UObjectBase::~UObjectBase() {
    // A fatal error may be tearing down half-built state; touching the tables could recurse.
    if (UObjectInitialized() && Class != nullptr && !bCriticalErrorInProgress) {
        // UnhashObject removes the entries under the current name and outer. The name then becomes
        // None, so the following HashObject returns at once. A null outer keeps the old outer.
        SetNameAndOuter(FName(), nullptr);
        GUObjectArray.FreeIndex(this);
    }
}

void UObjectBase::CompleteRegistration(UClass* InClass, const TCHAR* PackageName, const TCHAR* InName) {
    // CreatePackageObject returns null when PackageName has no '/' and no such package exists, so
    // Outer can end up null.
    Outer = CreatePackageObject(nullptr, PackageName);
    Class = InClass;
    Name = FName(InName);
    if (!IsOnGameThread()) ObjectFlags |= RF_CreatedOffGameThread;
    GUObjectArray.AllocateIndex(this);
    HashObject(this);
}

void UObjectBase::SetNameAndOuter(FName NewName, UObject* NewOuter) {
    // Hash keys are computed from the name and outer, so the entries must be removed while the old
    // values are still in place, and added again after.
    UnhashObject(this);
    Name = NewName;
    if (NewOuter != nullptr) Outer = NewOuter;
    HashObject(this);
}

void UObjectBaseUtility::AtomicallySetFlags(EObjectFlags FlagsToAdd) {
    // If another thread changes the flags between the read and the exchange, the exchange returns
    // a different old value and the loop tries again from a fresh read.
    for (;;) {
        const int32 Old = int32(ObjectFlags);
        const int32 New = int32((uint32(Old) | FlagsToAdd));
        if (FPlatformAtomics::InterlockedCompareExchange((volatile int32*)&ObjectFlags, New, Old) == Old) return;
    }
}

void UObjectBaseUtility::AtomicallyClearFlags(EObjectFlags FlagsToClear) {
    for (;;) {
        const int32 Old = int32(ObjectFlags);
        // The result is also masked to RF_AllFlags, so any bits outside that set are dropped along
        // with the cleared ones.
        const int32 New = int32(uint32(Old) & ~uint32(FlagsToClear) & RF_AllFlags);
        if (FPlatformAtomics::InterlockedCompareExchange((volatile int32*)&ObjectFlags, New, Old) == Old) return;
    }
}
