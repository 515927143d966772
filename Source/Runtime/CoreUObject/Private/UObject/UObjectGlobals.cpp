/*
 * Provides the global object entry points that work on paths. It marks packages dirty, builds path
 * text by walking outer chains, and turns path text into an outer plus a final name. Path text may
 * carry a config-file prefix, a Class'...' wrapper or ':' subobject markers. StaticFindObject
 * first passes the text through ResolveObjectPath, which finds, loads or creates the package for
 * each dotted segment. It then looks the remaining leaf name up with StaticFindObjectFast under
 * the resolved outer. Package creation and lookup by name reuse the same resolver with creation
 * enabled.
 */
#include "UObject/UObjectGlobals.h"

#include "HAL/ThreadingBase.h"
#include "Misc/AssertionMacros.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/PackageName.h"
#include "Misc/Parse.h"
#include "UObject/Class.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/MetaData.h"
#include "UObject/Package.h"
#include "UObject/UObjectHash.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectVirtualDefaults.h"

UPackage::FOnPackageMarkedDirty UPackage::PackageMarkedDirtyEvent;
bool GIsNormalRun = false;

namespace UObjectGlobalsDetail {
UPackage* GTransientPackage = nullptr;
}

UPackage* GetTransientPackageObject() { return UObjectGlobalsDetail::GTransientPackage; }

void UPackage::SetDirtyFlag(bool bIsDirty) {
    // The transient package is never marked dirty.
    if (this == GetTransientPackageObject()) return;
    // The dirty state is part of what undo restores, so the package is recorded before it changes.
    if (GUndo != nullptr && !HasAnyPackageFlags(0x00100000 | 0x00200000)) {
        SetFlags(RF_Transactional);
        SaveObjectToTransactionBuffer(this, false);
    }
    bDirty = bIsDirty;
}

void UPackage::TagSubobjects(EObjectFlags NewFlags) {
    UObject::TagSubobjects(NewFlags);
    // The package's metadata object gets the same flags as its subobjects.
    if (MetaData != nullptr) MetaData->SetFlags(NewFlags);
}

void UObjectBaseUtility::MarkOutermostPackageDirty() const {
    // Transient objects, runs where GIsNormalRun is false, and objects whose outermost object is
    // not a package never mark anything dirty.
    if (HasAnyFlags(RF_Transient)) return;
    UObject* Outermost = GetOutermostObject();
    if (!GIsNormalRun || !IsPackageObject(Outermost)) return;
    UPackage* Package = static_cast<UPackage*>(Outermost);
    const bool bWasDirty = Package->IsDirty();
    if (!bWasDirty) Package->SetDirtyFlag(true);
    // The event fires even when the package was already dirty; bWasDirty tells listeners which
    // case it was.
    UPackage::PackageMarkedDirtyEvent.Broadcast(Package, bWasDirty);
}

bool IsPackageObject(const UObjectBaseUtility* Object) {
    // Answers false whenever the package class itself is not yet available.
    return Object != nullptr && UPackage::StaticClass() != nullptr && Object->IsA(UPackage::StaticClass());
}

// ---- Paths along the outer chain ----

void UObjectBaseUtility::AppendPathName(const UObjectBaseUtility* Object, const UObjectBaseUtility* StopOuter, FString& Out) {
    // The recursion stops before StopOuter, so StopOuter never appears in the text. Example: Mesh
    // inside Actor inside package Pkg gives "Pkg.Actor:Mesh". Pkg has no outer; Actor follows Pkg
    // with '.' because Actor's outer is a package; Mesh follows Actor with ':' because Actor is a
    // non-package whose own outer is a package.
    if (Object == nullptr || Object == StopOuter) {
        Out += u"None";
        return;
    }
    const UObjectBaseUtility* Outer = Object->GetOuter();
    if (Outer != nullptr && Outer != StopOuter) {
        AppendPathName(Outer, StopOuter, Out);
        const UObjectBaseUtility* OuterOuter = Outer->GetOuter();
        // ':' marks the step from an object directly inside a package to a subobject of it.
        Out += (!IsPackageObject(Outer) && IsPackageObject(OuterOuter)) ? u":" : u".";
    }
    Out += Object->GetFName().ToString();
}

FString UObjectBaseUtility::GetPathString(const UObjectBaseUtility* StopOuter) const {
    FString Result;
    AppendPathName(this, StopOuter, Result);
    return Result;
}

FString UObjectBaseUtility::GetClassAndPathName(const UObjectBaseUtility* StopOuter) const {
    FString Result = GetClass()->GetFName().ToString();
    Result += u" ";
    AppendPathName(this, StopOuter, Result);
    return Result;
}

UObject* UObjectBaseUtility::GetOutermostObject() const {
    // Returns this object itself when it has no outer.
    const UObjectBaseUtility* Top = this;
    while (Top->GetOuter() != nullptr) Top = Top->GetOuter();
    return (UObject*)Top;
}

UObject* UObjectBaseUtility::FindOuterOfClass(const UClass* Class) const {
    for (UObject* Outer = GetOuter(); Outer != nullptr; Outer = Outer->GetOuter()) {
        if (Outer->IsA(Class)) return Outer;
    }
    if (Class == nullptr) LowLevelFatalError(__FILE__, __LINE__, u"IsA(NULL) cannot yield meaningful results");
    return nullptr;
}

bool UObjectBaseUtility::OuterChainHasAnyFlags(EObjectFlags Flags) const {
    // The walk starts at this object, so its own flags count too.
    for (const UObjectBaseUtility* Each = this; Each != nullptr; Each = Each->GetOuter()) {
        if (Each->HasAnyFlags(Flags)) return true;
    }
    return false;
}

// ---- Path text resolution ----

void StripObjectClassPrefix(FString& InOutPath, bool bAssertOnBadPath) {
    // Keeps only the text between the first and last apostrophe. For example,
    // StaticMesh'/Game/A.A' becomes /Game/A.A. Text with no apostrophe is unchanged. A single
    // apostrophe leaves the text unchanged, or is fatal when bAssertOnBadPath is set.
    int32 First = INDEX_NONE, Last = INDEX_NONE;
    if (!InOutPath.FindChar(u'\'', First)) return;
    InOutPath.FindLastChar(u'\'', Last);
    if (Last > First) {
        InOutPath = InOutPath.Mid(First + 1, Last - First - 1);
    } else if (bAssertOnBadPath) {
        LowLevelFatalError(__FILE__, __LINE__, u"Bad path name: %s, missing ' or an incorrect format", *InOutPath);
    }
}

namespace UObjectGlobalsDetail {
// The configuration file a prefixed path reads from, or null when the text has no prefix.
const FString* ConfigFileOfPrefix(const FString& Path) {
    struct FPrefix {
        const TCHAR* Text;
        const FString* File;
    };
    // Prefixes are matched without regard to case, and the first one that matches wins.
    const FPrefix Prefixes[] = {
        {u"engine-ini:", &GEngineIni}, {u"game-ini:", &GGameIni}, {u"input-ini:", &GInputIniFile}, {u"editor-ini:", &GEditorIni}};
    for (const FPrefix& Prefix : Prefixes) {
        if (Path.StartsWith(Prefix.Text, ESearchCase::IgnoreCase)) return Prefix.File;
    }
    return nullptr;
}
} // namespace UObjectGlobalsDetail


// On success, InOutPath holds the final segment and InOutOuter holds the object that should
// contain it. The resolve fails when a config lookup fails, or when a segment is missing and no
// subobject marker has been seen. The config form is read only when the text contains '.'. The
// section is the text after the first ':' up to the last '.', and the key is what follows. For
// example, game-ini:/Script/M.Settings.Default reads key Default from section /Script/M.Settings.
bool ResolveObjectPath(UObject*& InOutOuter, FString& InOutPath, bool bCreate, bool) {
    int32 Dot = INDEX_NONE;
    if (const FString* ConfigFile = UObjectGlobalsDetail::ConfigFileOfPrefix(InOutPath)) {
        if (InOutPath.FindChar(u'.', Dot)) {
            int32 Colon = INDEX_NONE;
            InOutPath.FindChar(u':', Colon);
            FString Section = InOutPath.Mid(Colon + 1);
            FString Key;
            int32 LastDot = INDEX_NONE;
            if (Section.FindLastChar(u'.', LastDot)) {
                Key = Section.Mid(LastDot + 1);
                Section = Section.Left(LastDot);
            }
            FString Value;
            if (GConfig == nullptr || !GConfig->GetString(*Section, *Key, Value, *ConfigFile)) return false;
            InOutPath = Value;
        }
    }
    StripObjectClassPrefix(InOutPath, false);
    // Each ':' becomes "..", so the loop below sees a doubled dot as the subobject marker. For
    // example, Pkg.Actor:Mesh becomes Pkg.Actor..Mesh.
    InOutPath.ReplaceInline(u":", u"..", ESearchCase::CaseSensitive);

    bool bSubobjectPath = false;
    while (InOutPath.FindChar(u'.', Dot)) {
        FString PartialName = InOutPath.Left(Dot);
        // One dot of a pair is dropped, and creation stops for the rest of the path. Tracing
        // Pkg.Actor..Mesh: Pkg is found and the path becomes Actor..Mesh. Then "Actor" meets the
        // pair, so the path becomes Actor.Mesh, and Actor is found under Pkg. That leaves Mesh
        // with Actor as the outer.
        if (Dot + 1 < InOutPath.Len() && InOutPath[Dot + 1] == u'.') {
            InOutPath = PartialName + InOutPath.Mid(Dot + 1);
            bSubobjectPath = true;
            bCreate = false;
        }
        bool bScriptPackageName = false;
        // A short script package name is swapped for its long form before any lookup.
        const FName LongName = FPackageName::FindScriptPackageName(FName(*PartialName));
        if (!LongName.IsNone()) {
            PartialName = LongName.ToString();
            bScriptPackageName = true;
        }
        if (!bCreate) {
            // A package of that name is tried first; then any object under the outer, or anywhere
            // when the outer is null.
            UObject* Found = StaticFindObject(UPackage::StaticClass(), InOutOuter, *PartialName);
            if (Found == nullptr) Found = StaticFindObject(nullptr, InOutOuter ? InOutOuter : ANY_PACKAGE, *PartialName);
            // After a subobject marker, a missing segment still succeeds. The outer stays at the
            // last object found, and the unresolved text, dots included, is left in InOutPath to
            // be looked up as a single name.
            if (Found == nullptr) return bSubobjectPath;
            InOutOuter = Found;
        } else {
            int32 Slash = INDEX_NONE;
            // When creating, only segments that contain '/' change the outer. Other segments are
            // skipped without being looked up.
            if (PartialName.FindChar(u'/', Slash)) {
                UObject* Previous = InOutOuter;
                if (!bScriptPackageName) {
                    // A script package is not loaded. A package is created only when the outer is
                    // null after the load attempt.
                    InOutOuter = LoadPackage(IsPackageObject(Previous) ? static_cast<UPackage*>(Previous) : nullptr, *PartialName, 0);
                }
                if (InOutOuter == nullptr) InOutOuter = CreatePackageObject(nullptr, *PartialName);
                (void)Previous;
            }
        }
        InOutPath = InOutPath.Mid(Dot + 1);
    }
    return true;
}

// ---- Packages by name ----

UPackage* CreatePackageObject(UObject* InOuter, const TCHAR* PackageName) {
    // Double slashes are fatal. A trailing dot is dropped, and an empty name gets a unique
    // generated name. The resolver then creates or loads the leading segments as outer packages.
    // An existing package is returned. A final name with no '/' returns null instead of creating a
    // package.
    FString Name(PackageName ? PackageName : u"");
    if (Name.Contains(u"//")) {
        LowLevelFatalError(__FILE__, __LINE__,
                           u"Attempted to create a package with name containing double slashes. PackageName: %s", *Name);
    }
    if (Name.EndsWith(u".")) Name = Name.Left(Name.Len() - 1);
    if (Name.IsEmpty()) Name = MakeUniqueObjectName(InOuter, UPackage::StaticClass()).ToString();
    ResolveObjectPath(InOuter, Name, true);
    if (Name.IsEmpty()) LowLevelFatalError(__FILE__, __LINE__, u"Attempted to create a package with an empty package name.");
    if (Name.Equals(u"None", ESearchCase::IgnoreCase)) {
        LowLevelFatalError(__FILE__, __LINE__, u"Attempted to create a package named 'None'");
    }
    if (UObject* Found = StaticFindObject(UPackage::StaticClass(), InOuter, *Name)) return static_cast<UPackage*>(Found);
    int32 Slash = INDEX_NONE;
    if (!Name.FindChar(u'/', Slash)) return nullptr;
    return static_cast<UPackage*>(StaticNewObject(UPackage::StaticClass(), InOuter, FName(*Name), RF_Public));
}

UPackage* FindPackageAlongPath(UObject* InOuter, const TCHAR* PackageName) {
    // A null PackageName gets a generated unique name. Resolution runs with creation enabled, so
    // intermediate packages may be loaded or created even though the final package is only looked
    // up.
    FString Name = PackageName ? FString(PackageName) : MakeUniqueObjectName(InOuter, UPackage::StaticClass()).ToString();
    ResolveObjectPath(InOuter, Name, true);
    if (Name.Equals(u"None", ESearchCase::IgnoreCase)) {
        LowLevelFatalError(__FILE__, __LINE__, u"Attempted to create a package named 'None'");
        return nullptr;
    }
    return static_cast<UPackage*>(StaticFindObject(UPackage::StaticClass(), InOuter, *Name));
}

void SetTransientPackageObject(UPackage* Package) { UObjectGlobalsDetail::GTransientPackage = Package; }

UObject* StaticFindObject(UClass* Class, UObject* InOuter, const TCHAR* OrigInName, bool bExactClass) {
    if (GIsGarbageCollecting && IsOnGameThread()) {
        LowLevelFatalError(__FILE__, __LINE__, u"Illegal call to StaticFindObject() while collecting garbage!");
    }
    // ANY_PACKAGE skips path resolution and searches the whole text as one name across all outers.
    if (InOuter == ANY_PACKAGE) {
        return StaticFindObjectFast(Class, nullptr, FName(OrigInName), bExactClass, true);
    }
    FString Path(OrigInName);
    // A path that cannot be resolved makes the find return null before any hash lookup.
    if (!ResolveObjectPath(InOuter, Path)) return nullptr;
    return StaticFindObjectFast(Class, InOuter, FName(*Path), bExactClass, false);
}

UObject* StaticFindObjectIfSafe(UClass* Class, UObject* InOuter, const TCHAR* Name, bool bExactClass) {
    // Answers null during garbage collection on the game thread, where StaticFindObject would
    // raise a fatal error.
    if (GIsGarbageCollecting && IsOnGameThread()) return nullptr;
    return StaticFindObject(Class, InOuter, Name, bExactClass);
}

bool ParseObjectReference(const TCHAR* Text, const TCHAR* Key, UClass* Class, UObject*& OutObject, UObject* InOuter,
                          bool* bInvalidObject) {
    TCHAR Value[1024];
    // The value is copied into a fixed 1024-character buffer. "NONE" in any case succeeds and sets
    // OutObject to null. A missing object sets *bInvalidObject when it is given, and leaves
    // OutObject unchanged.
    if (!FParseHelpers::ValueToBuffer(Text, Key, Value, 1024)) return false;
    if (FString(Value).Equals(u"NONE", ESearchCase::IgnoreCase)) {
        OutObject = nullptr;
        return true;
    }
    UObject* Found = StaticFindObject(Class, InOuter, Value, false);
    if (Found == nullptr) {
        if (bInvalidObject) *bInvalidObject = true;
        return false;
    }
    OutObject = Found;
    return true;
}
