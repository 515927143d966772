/*
 * Answers which package file version and which custom versions an object was saved with. Each
 * query asks three sources in turn: first the loader the object came from (found by LoaderOf),
 * then the versions recorded on its outermost package, and last the versions current in this
 * process. GetLinkerCustomVersion answers -1 when the chosen source does not know the key.
 */
#include "UObject/UObjectBaseUtility.h"

#include "Serialization/Archive.h"
#include "Serialization/CustomVersion.h"
#include "UObject/Linker.h"
#include "UObject/LinkerLoad.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace ObjectLinkerVersionsDetail {

// The loader an object came from; an outermost package answers its own loader, which the
// linker annotation does not record for the package object itself.
FLinkerLoad* LoaderOf(const UObjectBaseUtility* Object) {
    if (FLinkerLoad* Linker = GetLinkerOfObject(Object)) return Linker;
    if (Object->GetOuter() == nullptr && IsPackageObject(Object)) {
        return static_cast<const UPackage*>(Object)->LinkerLoad;
    }
    return nullptr;
}

// Null when the outermost object is not a package, so callers fall through to the process-wide
// defaults.
const UPackage* OutermostPackageOf(const UObjectBaseUtility* Object) {
    const UObject* Outermost = Object->GetOutermostObject();
    return IsPackageObject(Outermost) ? static_cast<const UPackage*>(Outermost) : nullptr;
}

} // namespace ObjectLinkerVersionsDetail

int32 UObjectBaseUtility::GetPackageFileVersion() const {
    using namespace ObjectLinkerVersionsDetail;
    if (const FLinkerLoad* Linker = LoaderOf(this)) return Linker->Summary.FileVersion;
    // A package that was never given a version records 0.
    const UPackage* Package = OutermostPackageOf(this);
    if (Package && Package->LinkerPackageVersion != 0) return Package->LinkerPackageVersion;
    return FArchiveVersions::PackageFileVersion;
}

int32 UObjectBaseUtility::GetLinkerCustomVersion(const FGuid& CustomVersionKey) const {
    using namespace ObjectLinkerVersionsDetail;
    const FCustomVersion* Version = nullptr;
    if (const FLinkerLoad* Linker = LoaderOf(this)) {
        Version = Linker->Summary.CustomVersions.GetVersion(CustomVersionKey);
    } else {
        const UPackage* Package = OutermostPackageOf(this);
        // An empty recorded container counts as unrecorded, so the registered versions answer
        // instead. A non-empty container is used even when it lacks the key, and then the result
        // is -1.
        if (Package && Package->LinkerCustomVersions.GetAllVersions().Num() > 0) {
            Version = Package->LinkerCustomVersions.GetVersion(CustomVersionKey);
        } else {
            Version = FCustomVersionContainer::GetRegistered().GetVersion(CustomVersionKey);
        }
    }
    return Version ? Version->Version : -1;
}
