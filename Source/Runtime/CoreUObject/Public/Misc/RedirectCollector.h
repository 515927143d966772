// Records the asset references met while loading packages, and answers redirected asset paths.
// One per process (GRedirectCollector); game thread and loading thread, never both at once.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"

class UObject;

class FRedirectCollector {
public:
    // Where one asset reference was met.
    struct FStringAssetReferenceEntry {
        FString ReferencedPath;
        // Class and path of the object that holds the reference.
        FString ReferencerClassAndPath;
        // The long name of the referencer's package.
        FString ReferencerPackage;
        // Class and path of the referencer's outermost object; informs only.
        FString ReferencerOutermost;
    };

    // Every asset reference string loaded: recorded with its referencer unless a filter package
    // is set and the referencer's package is another one (case-insensitive), or an entry with
    // the same path, referencer and package is already there.
    void OnStringAssetReferenceLoaded(const FString& ReferencedPath, const UObject* Referencer);
    // Records the path with the file name of the package being loaded (empty when none).
    void OnStringAssetReferenceSerialized(const FString& ReferencedPath, const FString& LoadingPackageFilename);

    // The path stored for Path as its redirection, or Path itself.
    FString GetAssetPathRedirection(const FString& Path) const;
    void AddAssetPathRedirection(const FString& OldPath, const FString& NewPath);

    // Only references from this package are recorded (empty, the game's setting: all of them).
    void SetPackageFilter(const FString& LongPackageName) { FilterPackage = LongPackageName; }

    // One redirector that loading followed.
    struct FRedirection {
        FString ReferencingFile;
        FString RedirectorFullName;
        FString RedirectorPackageFile;
        FString DestinationFullName;
    };
    // Records a followed redirector unless the same record is already there.
    void OnRedirectorFollowed(const FString& ReferencingFile, UObject* Redirector);
    const TArray<FRedirection>& GetRedirections() const { return Redirections_; }

    // Soft-reference hooks (off until start-up enables them for a cook or a redirect fix-up run):
    // string asset references loaded are recorded with the file of the package being loaded on
    // that thread, and asset paths resolve through GetAssetPathRedirection.
    void EnableSoftReferenceHooks() { bSoftReferenceHooks = true; }
    bool AreSoftReferenceHooksEnabled() const { return bSoftReferenceHooks; }

    const TArray<FStringAssetReferenceEntry>& GetStringAssetReferences() const { return Entries; }
    // Path to the file names of the packages it was loaded from, in loading order.
    const TMap<FString, TArray<FString>>& GetSerializedStringAssetReferences() const { return SerializedReferences; }

private:
    TArray<FStringAssetReferenceEntry> Entries;
    TMap<FString, TArray<FString>> SerializedReferences;
    TMap<FString, FString> Redirections;
    FString FilterPackage;
    TArray<FRedirection> Redirections_;
    bool bSoftReferenceHooks = false;
};

extern FRedirectCollector GRedirectCollector;
