#include "UObject/Package.h"

#include "Serialization/Archive.h"
#include "UObject/Linker.h"
#include "UObject/LinkerLoad.h"

void UPackage::OnPropertiesInitialized() {
    UObject::OnPropertiesInitialized();
    if (!HasAnyFlags(RF_ClassDefaultObject)) bDirty = false;
    LinkerLoad = nullptr;
    LinkerPackageVersion = FArchiveVersions::PackageFileVersion;
    LinkerLicenseeVersion = FArchiveVersions::LicenseeVersion;
}

void UPackage::BeginDestroy() {
    if (LinkerLoad != nullptr) {
        FLinkerRegistry::Get().RemoveLoader(LinkerLoad);
        // The loader outlives the package (its owner deletes it later); it must not reach the
        // destroyed package through its root then.
        if (LinkerLoad->LinkerRoot == this) LinkerLoad->LinkerRoot = nullptr;
        LinkerLoad = nullptr;
    }
    UObject::BeginDestroy();
}
