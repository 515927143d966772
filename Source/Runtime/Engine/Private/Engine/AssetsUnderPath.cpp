/*
 * Loads every asset package file found under a long package path and collects objects from those
 * packages, keeping assets or classes depending on Kind. The path is checked, turned into a folder
 * on disk and searched recursively. Each file found is resolved to a package, fully loaded if it
 * is not already, and its inner objects are filtered into OutObjects.
 */
#include "Engine/AssetsUnderPath.h"

#include "HAL/FileManager.h"
#include "Misc/PackageName.h"
#include "UObject/Class.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/Package.h"
#include "UObject/UObjectHash.h"

bool LoadAssetsUnderPath(const FString& LongPackagePath, TArray<UObject*>& OutObjects, int32 Kind) {
    // An invalid long package name returns false and leaves OutObjects untouched.
    if (!FPackageName::CheckLongPackageName(LongPackagePath, true)) return false;

    FString FolderName = LongPackagePath;
    if (!FolderName.EndsWith(u"/")) FolderName += u"/";
    const FString Folder = FPackageName::LongPackageNameToFilename(FolderName);
    // Only asset package files: maps are levels, and loading one here would make a world.
    TArray<FString> Files;
    GetFileManager().FindFilesRecursive(Files, *Folder, *(FString(u"*") + FPackageName::GetAssetPackageExtension()),
                                           true, false);

    for (const FString& File : Files) {
        const FString PackageName = FPackageName::FilenameToLongPackageName(File);
        // The package object is first found or created by name. The file is loaded directly by its
        // path only when its name maps to no package or that step yields null.
        UPackage* Package = PackageName.IsEmpty() ? nullptr : CreatePackageObject(nullptr, *PackageName);
        if (Package && !Package->bHasBeenFullyLoaded) Package->FullyLoad();
        if (!Package) Package = LoadPackage(nullptr, *File, 0);
        if (!Package) continue;

        TArray<UObject*> Inner;
        // The true flag also collects nested objects, not only the package's direct children.
        CollectObjectsWithOuter(Package, Inner, true);
        for (UObject* Object : Inner) {
            // Any Kind other than the two listed selects nothing: the packages are still loaded,
            // but no object is added.
            const bool bWanted = Kind == int32(EAssetsUnderPathKind::Assets)    ? Object->IsAsset()
                                 : Kind == int32(EAssetsUnderPathKind::Classes) ? dynamic_cast<UClass*>(Object) != nullptr
                                                                                : false;
            if (bWanted) OutObjects.Add(Object);
        }
    }
    // True only means the path was valid, even when no file was found or none could be loaded.
    return true;
}
