/*
 * Records, in one global collector, the string asset references met during loading, the packages
 * that serialized them, explicit path redirections and the redirectors followed. Loaded references
 * are kept once per referenced path, referencer and referencer package, and can be limited to a
 * single package. Serialized references are grouped by referenced path. Path redirections form a
 * plain map that resolves one step per lookup. Followed redirectors are kept once per referencing
 * file, redirector and destination.
 */
#include "Misc/RedirectCollector.h"

#include "UObject/LinkerLoad.h"
#include "UObject/Object.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

FRedirectCollector GRedirectCollector;

void FRedirectCollector::OnStringAssetReferenceLoaded(const FString& ReferencedPath, const UObject* Referencer) {
    FStringAssetReferenceEntry Entry;
    Entry.ReferencedPath = ReferencedPath;
    // With no referencer, the referencer fields stay empty, so such an entry passes the package
    // filter only while FilterPackage is empty.
    if (Referencer) {
        Entry.ReferencerClassAndPath = Referencer->GetClassAndPathName();
        const UObject* Outermost = Referencer->GetOutermostObject();
        Entry.ReferencerPackage = Outermost->GetPathString();
        Entry.ReferencerOutermost = Outermost->GetClassAndPathName();
    }
    if (!FilterPackage.IsEmpty() && !Entry.ReferencerPackage.Equals(FilterPackage, ESearchCase::IgnoreCase)) return;
    // This is a linear, case-insensitive duplicate scan, so its cost grows with every entry kept.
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
    // FindOrAdd creates the group the first time a path is met.
    SerializedReferences.FindOrAdd(ReferencedPath).Add(LoadingPackageFilename);
}

FString FRedirectCollector::GetAssetPathRedirection(const FString& Path) const {
    const FString* Found = Redirections.Find(Path);
    // A path with no recorded redirection comes back unchanged.
    return Found ? *Found : Path;
}

void FRedirectCollector::AddAssetPathRedirection(const FString& OldPath, const FString& NewPath) {
    // Add on an existing OldPath replaces its target, and lookups do not chain redirections.
    Redirections.Add(OldPath, NewPath);
}

void FRedirectCollector::OnRedirectorFollowed(const FString& ReferencingFile, UObject* Redirector) {
    if (Redirector == nullptr) return;
    FRedirection Record;
    Record.ReferencingFile = ReferencingFile;
    Record.RedirectorFullName = Redirector->GetClassAndPathName();
    UObject* Outermost = Redirector->GetOutermostObject();
    // RedirectorPackageFile is filled only when the outermost object is a package with a linker
    // attached. Otherwise it stays empty.
    if (IsPackageObject(Outermost)) {
        if (FLinkerLoad* Linker = GetPackageLinkerField(static_cast<UPackage*>(Outermost))) {
            Record.RedirectorPackageFile = Linker->Filename;
        }
    }
    UObject* Destination = Redirector->IsA(UObjectRedirector::StaticClass())
                               ? static_cast<UObjectRedirector*>(Redirector)->DestinationObject
                               : nullptr;
    // Both a non-redirector and a redirector with no destination are recorded with the destination
    // "None".
    Record.DestinationFullName = Destination ? Destination->GetClassAndPathName() : FString(u"None");
    for (const FRedirection& Existing : Redirections_) {
        if (Existing.ReferencingFile == Record.ReferencingFile && Existing.RedirectorFullName == Record.RedirectorFullName &&
            Existing.DestinationFullName == Record.DestinationFullName) {
            return;
        }
    }
    Redirections_.Add(Record);
}
