#include "Misc/RedirectCollector.h"

#include "UObject/Object.h"

FRedirectCollector GRedirectCollector;

void FRedirectCollector::OnStringAssetReferenceLoaded(const FString& ReferencedPath, const UObject* Referencer) {
    FStringAssetReferenceEntry Entry;
    Entry.ReferencedPath = ReferencedPath;
    if (Referencer) {
        Entry.ReferencerClassAndPath = Referencer->GetClassAndPathName();
        const UObject* Outermost = Referencer->GetOutermostObject();
        Entry.ReferencerPackage = Outermost->GetPathString();
        Entry.ReferencerOutermost = Outermost->GetClassAndPathName();
    }
    if (!FilterPackage.IsEmpty() && !Entry.ReferencerPackage.Equals(FilterPackage, ESearchCase::IgnoreCase)) return;
    for (const FStringAssetReferenceEntry& Existing : Entries) {
        if (Existing.ReferencedPath.Equals(Entry.ReferencedPath, ESearchCase::IgnoreCase) &&
            Existing.ReferencerClassAndPath.Equals(Entry.ReferencerClassAndPath, ESearchCase::IgnoreCase) &&
            Existing.ReferencerPackage.Equals(Entry.ReferencerPackage, ESearchCase::IgnoreCase)) {
            return;
        }
    }
    Entries.Add(Entry);
}

void FRedirectCollector::OnStringAssetReferenceSerialized(const FString& ReferencedPath,
                                                          const FString& LoadingPackageFilename) {
    SerializedReferences.FindOrAdd(ReferencedPath).Add(LoadingPackageFilename);
}

FString FRedirectCollector::GetAssetPathRedirection(const FString& Path) const {
    const FString* Found = Redirections.Find(Path);
    return Found ? *Found : Path;
}

void FRedirectCollector::AddAssetPathRedirection(const FString& OldPath, const FString& NewPath) {
    Redirections.Add(OldPath, NewPath);
}
