// UObjectBaseUtility: non-virtual operations over the object record (flag tests and changes,
// class membership). Same threading rules as UObjectBase.
#pragma once

#include "UObject/UObjectBase.h"

class UObjectBaseUtility : public UObjectBase {
public:
    using UObjectBase::UObjectBase;

    FORCEINLINE void SetFlags(EObjectFlags NewFlags) { ObjectFlags = (ObjectFlags | NewFlags) & RF_AllFlags; }
    FORCEINLINE void ClearFlags(EObjectFlags Clear) { ObjectFlags = ObjectFlags & ~uint32(Clear) & RF_AllFlags; }
    FORCEINLINE bool HasAnyFlags(EObjectFlags Test) const { return (ObjectFlags & Test) != 0; }
    FORCEINLINE bool HasAllFlags(EObjectFlags Test) const { return (ObjectFlags & Test) == uint32(Test); }
    FORCEINLINE EObjectFlags GetMaskedFlags(EObjectFlags Mask) const { return EObjectFlags(ObjectFlags & Mask); }

    // For flags that another thread may change at the same time: a compare-and-swap loop over
    // the whole word.
    void AtomicallySetFlags(EObjectFlags FlagsToAdd);
    void AtomicallyClearFlags(EObjectFlags FlagsToClear);

    FORCEINLINE void MarkPendingKill() { SetFlags(RF_PendingKill); }
    FORCEINLINE bool IsPendingKill() const { return HasAnyFlags(RF_PendingKill); }
    FORCEINLINE void AddToRoot() { SetFlags(RF_RootSet); }
    FORCEINLINE void RemoveFromRoot() { ClearFlags(RF_RootSet); }
    FORCEINLINE bool IsRooted() const { return HasAnyFlags(RF_RootSet); }
    FORCEINLINE bool IsTemplate() const { return HasAnyFlags(RF_ArchetypeObject | RF_ClassDefaultObject); }

    // Whether the object's class is SomeBase or derives from it. SomeBase must not be null.
    bool IsA(const UClass* SomeBase) const;
    template <typename T>
    bool IsA() const { return IsA(T::StaticClass()); }
};
