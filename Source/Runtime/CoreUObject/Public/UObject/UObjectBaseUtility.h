// UObjectBaseUtility: non-virtual operations over the object record (flag tests and changes,
// class membership). Same threading rules as UObjectBase.
#pragma once

#include "UObject/UObjectBase.h"

class FString;
struct FGuid;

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
    // Clears RF_Unreachable with a compare-and-swap; true only for the one caller whose swap
    // cleared it (the parallel marker that then owns the object).
    bool ThisThreadAtomicallyClearedRFUnreachable();

    FORCEINLINE void MarkPendingKill() { SetFlags(RF_PendingKill); }
    FORCEINLINE bool IsPendingKill() const { return HasAnyFlags(RF_PendingKill); }
    FORCEINLINE void AddToRoot() { SetFlags(RF_RootSet); }
    FORCEINLINE void RemoveFromRoot() { ClearFlags(RF_RootSet); }
    FORCEINLINE bool IsRooted() const { return HasAnyFlags(RF_RootSet); }
    FORCEINLINE bool IsTemplate() const { return HasAnyFlags(RF_ArchetypeObject | RF_ClassDefaultObject); }

    // ---- Outer chain and path text ----
    // Path text relative to StopOuter (exclusive); "None" for the stop outer itself.
    FString GetPathString(const UObjectBaseUtility* StopOuter = nullptr) const;
    // Appends the path text (or "None" for a null object) to Out.
    static void AppendPathName(const UObjectBaseUtility* Object, const UObjectBaseUtility* StopOuter, FString& Out);
    // Class name, a blank, then the path text.
    FString GetClassAndPathName(const UObjectBaseUtility* StopOuter = nullptr) const;
    // The end of the outer chain: the package for any object inside one; itself without outer.
    UObject* GetOutermostObject() const;
    // The first outer (not this object) that is of Class; null when none.
    UObject* FindOuterOfClass(const UClass* Class) const;
    // Marks the outermost package modified (not for RF_Transient objects, and only in normal
    // runs, GIsNormalRun) and broadcasts UPackage::PackageMarkedDirtyEvent.
    void MarkOutermostPackageDirty() const;
    // Whether this object or any of its outers has any of Flags.
    bool OuterChainHasAnyFlags(EObjectFlags Flags) const;

    // The package file version the object was stored with: its loader's, else the outermost
    // package's recorded one, else the current version.
    int32 GetPackageFileVersion() const;
    // The version of a custom version key: from the object's loader (a package's own loader for
    // an outermost package), else the outermost package's recorded versions when it has any,
    // else the versions registered in this program. -1 when that source does not know the key.
    int32 GetLinkerCustomVersion(const FGuid& CustomVersionKey) const;

    // Whether the object's class is SomeBase or derives from it. SomeBase must not be null.
    bool IsA(const UClass* SomeBase) const;
    template <typename T>
    bool IsA() const { return IsA(T::StaticClass()); }
};
