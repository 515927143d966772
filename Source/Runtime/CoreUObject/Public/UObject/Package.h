// UPackage: the root of every object tree (an object of the package class, normally without an
// outer) and what the object system keeps about the file it comes from. Game thread.
#pragma once

#include "UObject/Object.h"
#include "Delegates/MulticastDelegate.h"
#include "Misc/Guid.h"
#include "Serialization/CustomVersion.h"

class FLinkerLoad;
class UMetaData;

class UPackage : public UObject {
    DECLARE_OBJECT_CLASS(UPackage, UObject)

    // A new package starts clean (unless it is a default object), with no loader and with the
    // current file versions.
    void OnPropertiesInitialized() override;
    // The loader registry forgets the package's loader, and loader and package stop pointing
    // at each other, before the object's own first destruction step.
    void BeginDestroy() override;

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

    // Tags the objects the package references as subobjects, then ORs the same flags into the
    // metadata object alone (its own references are not followed).
    void TagSubobjects(EObjectFlags NewFlags) override;

    // The package's metadata object, or null; kept alive through the class's reference tokens.
    UMetaData* MetaData = nullptr;

    // ---- What loading keeps about the package's file (set from its summary) ----
    // The package's loading linker: at most one, which points back here through LinkerRoot.
    FLinkerLoad* LinkerLoad = nullptr;
    FName FolderName;
    FGuid Guid;
    int64 FileSize = 0;
    TArray<int32> ChunkIDs;
    int32 LinkerPackageVersion = 0;
    int32 LinkerLicenseeVersion = 0;
    FCustomVersionContainer LinkerCustomVersions;
    // Every export of the package has been created (and read where asked).
    bool bHasBeenFullyLoaded = false;
    // Seconds the package's asynchronous load took, from its first step to its finish.
    float LoadTime = 0.0f;
    // The package whose file was read for this one (differs from the name when loaded under
    // another name).
    FName FileName;

    // Loads the package by its name with every export (see LoadPackage), unless no package file
    // exists for the name (asked once and remembered). Game thread.
    void FullyLoad();
    // Whether the package, fully loaded first when it is not yet, holds no package asset other
    // than ExceptObject (may be null). Class default objects never count.
    bool HasNoAssetsBesides(const UObject* ExceptObject);

private:
    bool bDirty = false;
    // 0: not asked yet; 1: no package file exists for the name; 2: one does.
    uint8 NoPackageFileAnswer = 0;
    // Set while FullyLoad runs, so a load that asks the package again does not start another.
    bool bIsFullyLoading = false;
    uint32 PackageFlags = 0;
};

// The package of objects that are never saved; null until the object system creates it.
UPackage* GetTransientPackageObject();
// Set once by the object-system start-up ("/Engine/Transient").
void SetTransientPackageObject(UPackage* Package);

// The package of that name in Outer, created (public) when missing; a path names its outer
// packages, which are loaded or created on the way. Null for a short name (no '/') that does
// not exist. Fatal for names with "//", empty names and "None".
UPackage* CreatePackageObject(UObject* Outer, const TCHAR* PackageName);
// Resolves the outer packages of the name (creating them) and finds, never creates, the last.
UPackage* FindPackageAlongPath(UObject* Outer, const TCHAR* PackageName);
