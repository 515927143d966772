// Loading a package completely on demand, and asking whether it holds assets.
#include "UObject/Package.h"

#include "Misc/PackageName.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/UObjectHash.h"

void UPackage::FullyLoad() {
    // Packages made in memory have no file; asking the disk every time would be wasted work.
    if (NoPackageFileAnswer == 0) NoPackageFileAnswer = FPackageName::PackageFileExists(GetFName().ToString()) ? 2 : 1;
    if (NoPackageFileAnswer == 1) return;
    bIsFullyLoading = true;
    LoadPackage(nullptr, *GetFName().ToString(), 0);
    bIsFullyLoading = false;
}

bool UPackage::HasNoAssetsBesides(const UObject* ExceptObject) {
    if (!bHasBeenFullyLoaded && !bIsFullyLoading) FullyLoad();
    TArray<UObject*> Inside;
    CollectObjectsWithOuter(this, Inside, true);
    for (UObject* Object : Inside) {
        if (Object->HasAnyFlags(RF_ClassDefaultObject)) continue;
        if (Object != ExceptObject && Object->IsPackageAsset()) return false;
    }
    return true;
}
