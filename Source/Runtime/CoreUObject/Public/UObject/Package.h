// UPackage: the root of every object tree (an object of the package class, normally without an
// outer) and what the object system keeps about the file it comes from. Game thread.
#pragma once

#include "UObject/Object.h"
#include "Delegates/MulticastDelegate.h"

class UPackage : public UObject {
public:
    using UObject::UObject;

    // The package class; set when the intrinsic classes are registered, null before.
    static UClass* StaticClass() { return PrivateStaticClass; }
    static UClass* PrivateStaticClass;

    bool IsDirty() const { return bDirty; }
    // Stores the dirty flag; ignored for the transient package.
    void SetDirtyFlag(bool bIsDirty);

    // Broadcast by MarkOutermostPackageDirty with the package and its previous dirty state, also
    // when the package was dirty already. Game thread.
    DECLARE_MULTICAST_DELEGATE_TwoParams(FOnPackageMarkedDirty, UPackage*, bool);
    static FOnPackageMarkedDirty PackageMarkedDirtyEvent;
    uint32 GetPackageFlags() const { return PackageFlags; }
    void SetPackageFlags(uint32 Flags) { PackageFlags |= Flags; }
    void ClearPackageFlags(uint32 Flags) { PackageFlags &= ~Flags; }
    bool HasAnyPackageFlags(uint32 Flags) const { return (PackageFlags & Flags) != 0; }

    // Loading marks: every object of the package is loaded; the seconds its asynchronous load
    // took; the package whose file it was loaded from.
    bool IsFullyLoaded() const { return bHasBeenFullyLoaded; }
    void SetFullyLoaded(bool bLoaded) { bHasBeenFullyLoaded = bLoaded; }
    float GetLoadTime() const { return LoadTime; }
    void SetLoadTime(float Seconds) { LoadTime = Seconds; }
    FName FileName;

private:
    bool bDirty = false;
    uint32 PackageFlags = 0;
    bool bHasBeenFullyLoaded = false;
    float LoadTime = 0.0f;
};

// The package of objects that are never saved; null until the object system creates it.
UPackage* GetTransientPackageObject();
