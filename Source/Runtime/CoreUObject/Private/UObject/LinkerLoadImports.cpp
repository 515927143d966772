/*
 * Resolves a loading package's import table entries to live objects or to exports of other
 * packages' linkers. VerifyImport fills in each import's providing linker and export index
 * (SourceLinker, SourceIndex) through VerifyImportInner. VerifyImportInner verifies the outer
 * import first, then searches the provider's export hash with FindExportInBucket, or takes objects
 * already in memory as XObject. CreateImport then hands out the object: it looks in memory under
 * the outer first and otherwise creates the export through the providing linker. Both share
 * per-thread depth and context state, and a per-linker in-progress flag table kept the same size
 * as the import map.
 */
#include "UObject/LinkerLoad.h"

#include "Misc/App.h"
#include "Misc/PackageName.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/Class.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"


namespace LinkerLoadImportsDetail {

// Used on an import's class package: true when the class comes from the core module, matched
// either by name constant or by a case-insensitive script path.
bool IsCorePackageName(FName Name) {
    if (Name == NAME_CoreUObject || Name == NAME_Core) return true;
    const FString Text = Name.ToString();
    return Text.Equals(FString(u"/Script/CoreUObject"), ESearchCase::IgnoreCase) ||
           Text.Equals(FString(u"/Script/Core"), ESearchCase::IgnoreCase);
}

// Returns null for None or before the package class exists. Otherwise it searches for a package
// with no outer, so only top-level packages are found.
UPackage* FindPackageNamed(FName Name) {
    if (Name.IsNone() || !UPackage::StaticClass()) return nullptr;
    return static_cast<UPackage*>(FindObjectInHashTables(UPackage::StaticClass(), nullptr, Name, false, false, RF_NoFlags));
}

// Looks only directly inside Package, and returns null when the object found there is not a class.
UClass* FindClassIn(UObject* Package, FName ClassName) {
    if (!Package) return nullptr;
    UObject* Found = FindObjectInHashTables(nullptr, Package, ClassName, false, false, RF_NoFlags);
    return HasAnyCastFlags(Found, CASTCLASS_Class) ? static_cast<UClass*>(Found) : nullptr;
}

} // namespace LinkerLoadImportsDetail

// Every successful resolution comes through here: the per-thread count rises by one, and the
// registry is told that this linker has new imports.
void FLinkerLoad::RegisterResolvedImport() {
    ++FLinkerLoadThreadContext::Get().ResolvedImportCount;
    FLinkerRegistry::Get().AddLoaderWithNewImports(this);
}

void FLinkerLoad::VerifyAllImports() {
    // Commandlets verify the whole table once per linker, and bCommandletImportsVerified stops a
    // second pass. Otherwise only the flag is set, and imports are verified one by one as they are
    // needed.
    if (GIsRunningCommandlet && !bCommandletImportsVerified) {
        bCommandletImportsVerified = true;
        for (int32 Index = 0; Index < ImportMap.Num(); ++Index) VerifyImport(Index);
    }
    bImportsVerified = true;
}

int32 FLinkerLoad::FindExportInBucket(int32 ImportIndex, FLinkerLoad* Providing, int32 OuterProvidingIndex,
                                      bool bOuterHasLinker) {
    const FObjectImport& Import = ImportMap[ImportIndex];
    const FName ShortClassPackage = FPackageName::ShortNameOf(Import.ClassPackage);
    // The bucket mixes the comparison indices of object name, class name and short class package,
    // keeping the low 8 bits. Indices 10, 3 and 5 give 10 + 21 + 155 = 186, so bucket 186. Only
    // exports hashed by the same formula can be found.
    const uint32 Hash = (uint32(Import.ObjectName.GetComparisonIndex()) + 7u * uint32(Import.ClassName.GetComparisonIndex()) +
                         31u * uint32(ShortClassPackage.GetComparisonIndex())) &
                        255u;
    const int32 NumExports = Providing->ExportMap.Num();
    // An export matches on object name and class name, and on class package either exactly or by
    // short name only.
    auto Matches = [&](int32 ExportIndex, bool bExactPackage) {
        const FObjectExport& Export = Providing->ExportMap[ExportIndex];
        if (Export.ObjectName != Import.ObjectName || Providing->GetExportClassName(ExportIndex) != Import.ClassName) {
            return false;
        }
        const FName ExportClassPackage = Providing->GetExportClassPackage(ExportIndex);
        return bExactPackage ? ExportClassPackage == Import.ClassPackage
                             : FPackageName::ShortNameOf(ExportClassPackage) == ShortClassPackage;
    };
    // Chains are bounded by the export count so that a damaged chain cannot loop.
    bool bExactExists = false;
    int32 Steps = 0;
    // The first pass only asks whether an exact class-package match exists in the bucket. If one
    // does, the second pass accepts exact matches only; otherwise it accepts short-name matches.
    for (int32 j = Providing->ExportHash[Hash]; j >= 0 && j < NumExports && Steps++ <= NumExports;
         j = Providing->ExportMap[j].HashNext) {
        if (Matches(j, true)) {
            bExactExists = true;
            break;
        }
    }
    Steps = 0;
    for (int32 j = Providing->ExportHash[Hash]; j >= 0 && j < NumExports && Steps++ <= NumExports;
         j = Providing->ExportMap[j].HashNext) {
        if (!Matches(j, bExactExists)) continue;
        const FObjectExport& Export = Providing->ExportMap[j];
        // The outer fits in four cases: the import's outer is not an import, the outer has no
        // linker, the outer found no export (-1) and the export is top level, or the export's
        // 1-based outer reference names the outer's export. Outer export 4 needs Export.OuterIndex
        // 5.
        const bool bOuterFits = Import.OuterIndex >= 0 || !bOuterHasLinker ||
                                (OuterProvidingIndex == -1 && Export.OuterIndex == 0) ||
                                Export.OuterIndex == OuterProvidingIndex + 1;
        if (bOuterFits) return j;
    }
    return -1;
}

int32 FLinkerLoad::VerifyImportInner(int32 ImportIndex) {
    using namespace LinkerLoadImportsDetail;
    // Returns 0 without change for an out-of-range index, for an import already tied to an export,
    // or for one missing any of its names.
    if (ImportIndex < 0 || ImportIndex >= ImportMap.Num()) return 0;
    {
        const FObjectImport& Import = ImportMap[ImportIndex];
        if ((Import.SourceLinker && Import.SourceIndex != -1) || Import.ClassPackage.IsNone() ||
            Import.ClassName.IsNone() || Import.ObjectName.IsNone()) {
            return 0;
        }
    }
    // Only these flags are forwarded when a linker is made for another package.
    const uint32 PassedFlags =
        LoadFlags & (LoadFlag_NoWarn | LoadFlag_NoVerify | LoadFlag_Quiet | LoadFlag_DeferDependencyLoads);
    UPackage* ImportPackage = nullptr;
    UPackage* Candidate = nullptr;

    if (ImportMap[ImportIndex].OuterIndex != 0) {
        // Tables were checked: an import's outer is always another import, and chains end.
        const int32 OuterImportIndex = -ImportMap[ImportIndex].OuterIndex - 1;
        VerifyImport(OuterImportIndex);
        const FObjectImport& Outer = ImportMap[OuterImportIndex];
        // An outer found in memory without a linker leads to the top of its chain; a native
        // package there becomes the place to search.
        if (!Outer.SourceLinker && Outer.XObject) {
            int32 Top = OuterImportIndex;
            while (ImportMap[Top].OuterIndex < 0) Top = -ImportMap[Top].OuterIndex - 1;
            UObject* TopObject = ImportMap[Top].XObject;
            if (IsPackageObject(TopObject) && static_cast<UPackage*>(TopObject)->HasAnyPackageFlags(PackageFlag_NativeMask)) {
                Candidate = static_cast<UPackage*>(TopObject);
            }
        }
        FObjectImport& Import = ImportMap[ImportIndex];
        // The import inherits the outer's providing linker. When there is one, the top-level
        // package is made ready and the export is looked for under the outer's export.
        Import.SourceLinker = Outer.SourceLinker;
        if (Import.SourceLinker) {
            int32 Top = OuterImportIndex;
            while (ImportMap[Top].OuterIndex < 0) Top = -ImportMap[Top].OuterIndex - 1;
            ImportPackage = FindOrCreatePackageForLinker(ImportMap[Top].ObjectName);
            const int32 Found = FindExportInBucket(ImportIndex, Import.SourceLinker, Outer.SourceIndex, true);
            if (Found >= 0) {
                // A matching export that is not public cannot be imported: 0 is returned and
                // SourceIndex stays -1.
                if (!(Import.SourceLinker->ExportMap[Found].ObjectFlags & RF_Public)) return 0;
                Import.SourceIndex = Found;
            }
        }
    } else {
        FObjectImport& Import = ImportMap[ImportIndex];
        // A top-level import that is not a package has no providing linker and is rejected.
        if (Import.ClassName != NAME_Package) {
            Import.SourceLinker = nullptr;
            return 0;
        }
        UPackage* Package = FindPackageNamed(Import.ObjectName);
        const bool bFullyLoaded = Package && Package->bHasBeenFullyLoaded;
        if (!bFullyLoaded) {
            // Package loading proper (exports created and post-loaded) belongs to the object
            // system's load entry; resolving an import needs only the package's linker, made
            // below, whose exports are created on demand.
            if (!Package) Package = FindOrCreatePackageForLinker(Import.ObjectName);
            if (!Package) return 0;
        }
        if (Package->HasAnyPackageFlags(PackageFlag_NotForImports)) return 0;
        // Only a package that is neither fully loaded nor native gets a linker. Native and fully
        // loaded packages are searched in memory below.
        if (!bFullyLoaded && !Package->HasAnyPackageFlags(PackageFlag_NativeMask)) {
            FLinkerLoad* Providing = FindOrCreatePackageLinker(Package, nullptr, PassedFlags);
            ImportMap[ImportIndex].SourceLinker = Providing;
        }
        Candidate = Package;
    }

    FObjectImport& Import = ImportMap[ImportIndex];
    UObject* PlaceToLook = nullptr;
    bool bAnyPackage = false;
    bool bSafeReplace = false;
    // The search goes to the outer's package when a linker provides it, or else to a native
    // candidate package, whose finds are then accepted. With FindIfFail and neither of these, any
    // package may be searched.
    if (ImportPackage) {
        PlaceToLook = ImportPackage;
    } else if (Candidate && Candidate->HasAnyPackageFlags(PackageFlag_NativeMask)) {
        // A top-level import of the core Package class that names the native candidate itself
        // resolves straight to that package.
        if (IsCorePackageName(Import.ClassPackage) && Import.ClassName == NAME_Package && !Candidate->GetOuter() &&
            Candidate->GetFName() == Import.ObjectName) {
            Import.XObject = Candidate;
            RegisterResolvedImport();
            return 1;
        }
        PlaceToLook = Candidate;
        bSafeReplace = true;
    } else if (LoadFlags & LoadFlag_FindIfFail) {
        bAnyPackage = true;
    }

    // Memory is searched only when no export was found; the outer import's live object, when
    // present, narrows the search.
    if (Import.SourceIndex == -1 && (PlaceToLook || bAnyPackage)) {
        UClass* FindClass = FindClassIn(FindPackageNamed(Import.ClassPackage), Import.ClassName);
        if (FindClass) {
            UObject* FindOuter = PlaceToLook;
            if (Import.OuterIndex < 0 && ImportMap[-Import.OuterIndex - 1].XObject) {
                FindOuter = ImportMap[-Import.OuterIndex - 1].XObject;
            }
            UObject* Found = FindObjectInHashTables(FindClass, FindOuter, Import.ObjectName, false,
                                                    FindOuter == nullptr && bAnyPackage, RF_NoFlags);
            constexpr uint32 NativeTemplateFlags = RF_Public | RF_Native | RF_Transient;
            // A found object counts as safe to take when it is public, native and transient, or
            // when it is a class default object of such a class.
            if (Found && (Found->HasAllFlags(EObjectFlags(NativeTemplateFlags)) ||
                          (Found->HasAnyFlags(RF_ClassDefaultObject) && Found->GetClass() &&
                           Found->GetClass()->HasAllFlags(EObjectFlags(NativeTemplateFlags))))) {
                bSafeReplace = true;
            }
            // A script struct missing from the expected outer is searched for anywhere, and taken
            // when it lives in the same outermost package.
            if (!Found && bSafeReplace && PlaceToLook && FindClass->GetFName() == FName(u"ScriptStruct")) {
                UObject* Anywhere = FindObjectInHashTables(FindClass, nullptr, Import.ObjectName, true, true, RF_NoFlags);
                if (Anywhere && Anywhere->GetOutermostObject() == PlaceToLook->GetOutermostObject()) Found = Anywhere;
            }
            // Without FindIfFail, only safe matches are recorded.
            if (Found && ((LoadFlags & LoadFlag_FindIfFail) || bSafeReplace)) {
                Import.XObject = Found;
                RegisterResolvedImport();
            }
        }
    }
    // 1 means the entry was examined, not that it resolved; callers read SourceIndex and XObject
    // afterwards.
    return 1;
}

int32 FLinkerLoad::VerifyImport(int32 ImportIndex) {
    if (!bTablesValidated || ImportIndex < 0 || ImportIndex >= ImportMap.Num()) return 0;
    // The scope raises the per-thread creation depth and lowers it on exit, so a cyclic or very
    // deep outer chain ends in a corruption report instead of unbounded recursion.
    FCreationDepthScope Depth(FLinkerLoadThreadContext::Get());
    if (Depth.IsTooDeep()) {
        ReportCorruptBody(FString::Printf(u"Import outers nest too deep at import %d", ImportIndex));
        return 0;
    }
    // ImportBeingCreated holds one flag per import. When the sizes differ it is rebuilt with every
    // flag zero.
    if (ImportBeingCreated.Num() != ImportMap.Num()) {
        ImportBeingCreated.Empty();
        ImportBeingCreated.AddZeroed(ImportMap.Num());
    }
    // An import already found in memory (an object made by code) stays found: every export's
    // class import comes through here, and finding it again costs a path comparison each time.
    if (ImportMap[ImportIndex].XObject != nullptr && ImportMap[ImportIndex].SourceLinker == nullptr) return 1;
    // The inner result is ignored; the outcome is read from the entry itself.
    VerifyImportInner(ImportIndex);
    int32 Result = 1;
    FObjectImport& Import = ImportMap[ImportIndex];
    // A providing linker with no matching export may hold a redirector under the same name, so the
    // entry is retried as an ObjectRedirector of the core package.
    if (Import.SourceLinker && Import.SourceIndex == -1 && !Import.XObject && Import.OuterIndex != 0 &&
        Import.ObjectName != NAME_ObjectRedirector && GLinkerRedirectorDestination) {
        // The entry is copied so that its class, or on failure all of it, can be put back.
        const FObjectImport Remembered = Import;
        Import.ClassName = NAME_ObjectRedirector;
        Import.ClassPackage = FName(u"/Script/CoreUObject");
        VerifyImportInner(ImportIndex);
        Result = 0;
        FObjectImport& Again = ImportMap[ImportIndex];
        UObject* Destination = nullptr;
        if (Again.SourceIndex != -1 && Again.SourceLinker) {
            UObject* Redirector = Again.SourceLinker->CreateExport(Again.SourceIndex);
            if (Redirector && UObjectRedirector::StaticClass() && Redirector->IsA(UObjectRedirector::StaticClass())) {
                Redirector->SetFlags(RF_NeedLoad);
                Again.SourceLinker->ReadExportBody(Redirector);
                Destination = GLinkerRedirectorDestination(Redirector);
                // The redirect is taken only when the destination has the class the import asked
                // for, or is a class default object. Result 2 reports a followed redirect, 0 a
                // failed attempt.
                if (Destination && (Destination->GetClass()->GetFName() == Remembered.ClassName ||
                                    Destination->HasAnyFlags(RF_ClassDefaultObject))) {
                    RedirectorFollowedEvent.Broadcast(Filename, Redirector);
                    Again.XObject = Destination;
                    RegisterResolvedImport();
                    Result = 2;
                }
            }
        }
        // Class name and package are always restored. On success the entry points at the
        // destination's own linker and export; on failure the whole entry is as it was before.
        Again.ClassName = Remembered.ClassName;
        Again.ClassPackage = Remembered.ClassPackage;
        if (Result == 2) {
            Again.SourceLinker = GetLinkerOfObject(Destination);
            Again.SourceIndex = GetLinkerIndexOfObject(Destination);
        } else {
            Again = Remembered;
        }
    }
    return Result;
}

UObject* FLinkerLoad::CreateImport(int32 Index) {
    using namespace LinkerLoadImportsDetail;
    // Returns null until the tables are validated and for out-of-range indices; an
    // already-resolved import is returned at once.
    if (!bTablesValidated || Index < 0 || Index >= ImportMap.Num()) return nullptr;
    // Sized here too, because CreateImport can run before any VerifyImport.
    if (ImportBeingCreated.Num() != ImportMap.Num()) {
        ImportBeingCreated.Empty();
        ImportBeingCreated.AddZeroed(ImportMap.Num());
    }
    if (ImportMap[Index].XObject) return ImportMap[Index].XObject;
    // Resolution that leads back to this import (through other packages) reads as null.
    if (ImportBeingCreated[Index]) return nullptr;
    // Deferred loading may stand a placeholder in for an import that would load in a circle.
    if (DeferCircularImport(*this, Index)) return ImportMap[Index].XObject;

    FLinkerLoadThreadContext& Context = FLinkerLoadThreadContext::Get();
    FCreationDepthScope Depth(Context);
    if (Depth.IsTooDeep()) {
        ReportCorruptBody(FString::Printf(u"References nest too deep at import %d", Index));
        return nullptr;
    }
    // Only the outermost CreateImport on the thread records this linker and index, which the
    // failed-load details of ReportLoadError read. Every path past this point undoes the depth and
    // the in-progress flag at the end.
    if (Context.ImportDepth++ == 0) {
        Context.ImportLinker = this;
        Context.ImportIndex = Index;
    }
    ImportBeingCreated[Index] = 1;

    UObject* Result = nullptr;
    bool bOuterMissing = false;
    // Outside commandlets the object is first looked for in memory under its class; commandlets go
    // straight to the providing linker below.
    if (!GIsRunningCommandlet) {
        const FObjectImport& Import = ImportMap[Index];
        UClass* FindClass = FindClassIn(FindPackageNamed(Import.ClassPackage), Import.ClassName);
        if (FindClass) {
            ReadExportBody(FindClass);
            UObject* Outer = nullptr;
            if (Import.OuterIndex == 0) {
                // Only a package import is its own package: an object of any other class
                // cannot stand at the top level, and handing out a package in its place would
                // give the referrer an object of the wrong class.
                if (Import.ClassName == NAME_Package) {
                    UPackage* Package = FindOrCreatePackageForLinker(Import.ObjectName);
                    if (Package) {
                        ImportMap[Index].XObject = Package;
                        RegisterResolvedImport();
                    }
                } else {
                    bOuterMissing = true;
                }
            } else {
                // The outer comes from its resolved object, from the package of a top-level outer,
                // or by creating the outer import recursively. An outer that cannot be made leaves
                // this import null.
                const int32 OuterIndex = -Import.OuterIndex - 1;
                const FObjectImport& OuterImport = ImportMap[OuterIndex];
                if (OuterImport.XObject) {
                    Outer = OuterImport.XObject;
                } else if (OuterImport.OuterIndex == 0) {
                    Outer = FindOrCreatePackageForLinker(OuterImport.ObjectName);
                } else {
                    Outer = CreateImport(OuterIndex);
                }
                if (!Outer) {
                    bOuterMissing = true;
                } else if (UObject* Found = FindObjectInHashTables(FindClass, Outer, ImportMap[Index].ObjectName, false,
                                                                   false, RF_NoFlags)) {
                    ImportMap[Index].XObject = Found;
                    RegisterResolvedImport();
                }
            }
        }
    }
    // With nothing found in memory, the export is made by the providing linker, after verifying
    // first if no linker is set yet.
    if (!bOuterMissing && !ImportMap[Index].XObject) {
        if (!ImportMap[Index].SourceLinker) VerifyImport(Index);
        FObjectImport& Import = ImportMap[Index];
        if (Import.SourceLinker && Import.SourceIndex != -1) {
            UObject* Made = Import.SourceLinker->CreateExport(Import.SourceIndex);
            if (Made) {
                ImportMap[Index].XObject = Made;
                RegisterResolvedImport();
            }
        }
    }
    // A missing outer always yields null.
    Result = bOuterMissing ? nullptr : ImportMap[Index].XObject;

    ImportBeingCreated[Index] = 0;
    if (--Context.ImportDepth == 0) {
        Context.ImportLinker = nullptr;
        Context.ImportIndex = -1;
    }
    return Result;
}

// Walks up the outer chain, at most ImportMap.Num() + 1 steps so that a looping chain ends. It
// returns the first linker found: the entry's own, the linker of its live object, or the linker of
// a top-level package import.
FLinkerLoad* FLinkerLoad::FindProvidingLinker(int32 ImportIndex) {
    using namespace LinkerLoadImportsDetail;
    for (int32 Steps = 0; ImportIndex >= 0 && ImportIndex < ImportMap.Num() && Steps <= ImportMap.Num(); ++Steps) {
        const FObjectImport& Import = ImportMap[ImportIndex];
        if (Import.SourceLinker) return Import.SourceLinker;
        if (Import.XObject) return GetLinkerOfObject(Import.XObject);
        if (Import.OuterIndex == 0 && Import.ClassName == NAME_Package) {
            return GetPackageLinkerField(FindPackageNamed(Import.ObjectName));
        }
        // An outer that is not an import ends the walk with no linker.
        if (Import.OuterIndex >= 0) return nullptr;
        ImportIndex = -Import.OuterIndex - 1;
    }
    return nullptr;
}

bool FLinkerLoad::IsImportFromNativePackage(int32 ImportIndex) {
    using namespace LinkerLoadImportsDetail;
    // True only when no entry up the outer chain has a providing linker, and the top import names
    // a top-level package flagged compiled in.
    if (ImportIndex < 0 || ImportIndex >= ImportMap.Num()) return false;
    int32 Top = ImportIndex;
    for (int32 Steps = 0; Steps <= ImportMap.Num(); ++Steps) {
        if (ImportMap[Top].SourceLinker) return false;
        if (ImportMap[Top].OuterIndex >= 0) break;
        Top = -ImportMap[Top].OuterIndex - 1;
    }
    UPackage* Package = FindPackageNamed(ImportMap[Top].ObjectName);
    return Package && !Package->GetOuter() && Package->HasAnyPackageFlags(PackageFlag_CompiledIn);
}
