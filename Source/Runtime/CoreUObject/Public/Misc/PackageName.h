// Long package names ("/Game/Maps/House") and the table of roots that maps them to content
// folders on disk and back. The table is one per process, made on first use; mount points are
// only ever added. Conversions and checks may run on the game thread and the loading thread
// alike; mounting happens at start-up and while plugins load, before loading uses the new root.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Delegates/MulticastDelegate.h"

class FText;
class FName;
struct FGuid;

class FPackageName {
public:
    // Broadcast with (root path, content path as given) whenever a root is mounted.
    using FOnContentPathMounted = TMulticastDelegate<void(const FString&, const FString&)>;
    static FOnContentPathMounted& OnContentPathMounted();

    // Makes the root table now (start-up calls it; every operation below also does).
    static void EnsureRootTableCreated();

    // Maps RootPath ("/Plugin/") to ContentPath (any folder; kept relative to the executable's
    // folder). The latest mount of a root wins.
    static void AddMountPoint(const FString& RootPath, const FString& ContentPath);
    // Engine root, game root, the mounted roots in mounting order, and with bIncludeReadOnlyRoots
    // the config, script and temp roots; appended to OutRoots.
    static void GetRootPaths(TArray<FString>& OutRoots, bool bIncludeReadOnlyRoots = false);

    // Whether Name is a usable long package name; on failure OutReason (when given) says why.
    static bool CheckLongPackageName(const FString& Name, bool bIncludeReadOnlyRoots = false,
                                     FText* OutReason = nullptr);
    // True when Name holds any character a package name may not contain; OutReason lists them.
    static bool FindIllegalCharacters(const FString& Name, FText* OutReason = nullptr);

    // The file of a long name: the content folder of the first root that begins it, the rest of
    // the name, then Extension. A name under no root is logged as an error and returned as is.
    static FString LongPackageNameToFilename(const FString& LongName, const FString& Extension = FString());
    // The long name of a package file (extension dropped). False, with the reason, when the
    // result is not a clean name.
    static bool TryFilenameToLongPackageName(const FString& Filename, FString& OutLongName,
                                             FString* OutFailureReason = nullptr);
    // As the try form; a failure is logged as an error and gives an empty name.
    static FString FilenameToLongPackageName(const FString& Filename);

    // Whether the package (a long name or a file name) has a ".uasset" or ".umap" file; the file
    // found goes to OutFilename. Script packages never have files. Guid plays no part.
    static bool PackageFileExists(const FString& LongPackageName, const FGuid* Guid = nullptr,
                                  FString* OutFilename = nullptr);
    // Finds a package by long name, or by short name (no "/") searching every root's folder.
    static bool FindPackageOnDisk(const FString& PackageName, FString* OutLongPackageName = nullptr,
                                  FString* OutFilename = nullptr);

    static const FString& GetAssetPackageExtension();
    static const FString& GetMapPackageExtension();

    // The part after the last "/", or the whole name.
    static FString ShortNameOf(const FString& LongName);
    static FName ShortNameOf(const FName& LongName);
    // The part before the last "/", or the whole name.
    static FString PathOf(const FString& LongName);
    static bool IsShortName(const FString& Name);
    static bool IsShortName(const FName& Name);
    // "Class'/Game/Path.Object'" into its class name and object path; false without a "'".
    static bool SplitExportTextPath(const FString& ExportTextPath, FString* OutClassName, FString* OutObjectPath);
    static FString ExportTextPathToObjectPath(const FString& ExportTextPath);
    static FString ObjectPathToObjectName(const FString& ObjectPath);
    static FString ObjectPathToPackageName(const FString& ObjectPath);

    // Whether the folder holds any file or folder.
    static bool DirectoryHasEntries(const FString& Directory);

    // Maps the short name of every module the module manager knows to its script package
    // ("/Script/<Module>", or the module name itself when it holds a "/"). Run once during
    // pre-initialisation; game thread.
    static void RegisterScriptModuleNames();
    // The script package registered for a short name, or None.
    static FName FindScriptPackageName(FName ShortName);
    static FString ConvertToLongScriptPackageName(const FString& ModuleName);
};

// The packages named for loading at start-up.
class FStartupPackages {
public:
    // With bCreatingHashes the fixed "Startup_LOC" and "Startup"; otherwise every "Package"
    // entry of [Engine.StartupPackages] in ConfigFilename, in file order. Appended to OutNames.
    static void GetNames(TArray<FString>& OutNames, const FString& ConfigFilename, bool bCreatingHashes);
};
