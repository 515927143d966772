// UPackage: the root of every object tree (an object of the package class, normally without an
// outer) and what the object system keeps about the file it comes from. Game thread.
#pragma once

#include "UObject/Object.h"

class UPackage : public UObject {
public:
    using UObject::UObject;

    // The package class; set when the intrinsic classes are registered, null before.
    static UClass* StaticClass() { return PrivateStaticClass; }
    static UClass* PrivateStaticClass;

    bool IsDirty() const { return bDirty; }
    uint32 GetPackageFlags() const { return PackageFlags; }
    void SetPackageFlags(uint32 Flags) { PackageFlags |= Flags; }
    void ClearPackageFlags(uint32 Flags) { PackageFlags &= ~Flags; }
    bool HasAnyPackageFlags(uint32 Flags) const { return (PackageFlags & Flags) != 0; }

private:
    bool bDirty = false;
    uint32 PackageFlags = 0;
};
