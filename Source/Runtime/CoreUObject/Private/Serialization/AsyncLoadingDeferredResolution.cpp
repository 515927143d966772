// Deferred dependency loading: while a linker reads a class or struct it may put placeholders
// where imports would start a circular load and put off the class default object; once the class
// is read, the linker loads what it depends on, swaps every placeholder for the real object and
// reads the default object. All of it runs on the thread that loads the package.
#include "Serialization/AsyncLoading.h"

#include "HAL/ThreadSingleton.h"
#include "Misc/AssertionMacros.h"
#include "Serialization/Archive.h"
#include "UObject/Class.h"
#include "UObject/Linker.h"
#include "UObject/LinkerLoad.h"
#include "UObject/LinkerPlaceholders.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/StructScriptLoader.h"
#include "UObject/UObjectHash.h"

// Set from outside to perform class regeneration. RegenerateClass counts a non-null result as
// success, and only then clears the generator's regenerating mark and the class's load flags;
// while the hook is null, no regeneration takes place.
UClass* (*GRegenerateClassHook)(UObject* GeneratedBy, UClass* Class, UObject* DefaultObject,
                                TArray<UObject*>& LoadedObjects) = nullptr;

namespace DeferredResolutionDetail {

// Load flags passed on to packages loaded to resolve dependencies: no warnings, no verification,
// quiet.
constexpr uint32 DependencyLoadFlagsMask = 0x2082;

// Clears the defer flag for a scope and puts the previous flags back at its end.
class FDeferFlagOff {
public:
    // Nested scopes stack, since each one restores what was there when it began.
    explicit FDeferFlagOff(FLinkerLoad& InLinker) : Linker(InLinker), SavedFlags(InLinker.LoadFlags) {
        Linker.LoadFlags &= ~uint32(LoadFlag_DeferDependencyLoads);
    }
    // Restores the whole saved word, so any other load flag changed inside the scope is undone as
    // well.
    ~FDeferFlagOff() { Linker.LoadFlags = SavedFlags; }

private:
    FLinkerLoad& Linker;
    uint32 SavedFlags;
};

UObject* FindTopLevelPackage(FName Name) {
    // Returns null for a none name, or before the package class exists, instead of searching.
    if (Name.IsNone() || UPackage::StaticClass() == nullptr) return nullptr;
    return FindObjectInHashTables(UPackage::StaticClass(), nullptr, Name, false, false, RF_NoFlags);
}

UClass* FindClassInPackage(UObject* Package, FName ClassName) {
    if (Package == nullptr) return nullptr;
    UObject* Found = FindObjectInHashTables(nullptr, Package, ClassName, false, false, RF_NoFlags);
    // Anything found that is not a class yields null.
    return HasAnyCastFlags(Found, CASTCLASS_Class) ? static_cast<UClass*>(Found) : nullptr;
}

// "<Prefix><ObjectName>" in Outer, numbered only when that name is taken there.
FName PlaceholderName(UObject* Outer, UClass* PlaceholderClass, const FString& BaseText) {
    const FName Base(*BaseText);
    // The plain name is kept when it is free; only a clash costs a MakeUniqueObjectName call.
    if (StaticFindObjectFast(nullptr, Outer, Base) == nullptr) return Base;
    return MakeUniqueObjectName(Outer, PlaceholderClass, Base);
}

// Null-tolerant type tests for the three kinds of placeholder used below.
bool IsPlaceholderClass(const UObject* Object) {
    return Object != nullptr && Object->IsA(ULinkerPlaceholderClass::StaticClass());
}
bool IsPlaceholderFunction(const UObject* Object) {
    return Object != nullptr && Object->IsA(ULinkerPlaceholderFunction::StaticClass());
}
bool IsPlaceholderExport(const UObject* Object) {
    return Object != nullptr && Object->IsA(ULinkerPlaceholderExportObject::StaticClass());
}

// Collects the objects an object refers to through its serialization.
class FReferencedObjectsArchive : public FArchive {
public:
    explicit FReferencedObjectsArchive(TArray<UObject*>& InFound) : Found(InFound) {}
    FArchive& SerializeObject(UObject*& Value) override {
        // Skips null and anything already pending; objects that were already handled are filtered
        // out by the caller's Seen set instead.
        if (Value != nullptr && !Found.Contains(Value)) Found.Add(Value);
        return *this;
    }

private:
    TArray<UObject*>& Found;
};

// Every object the generating object refers to that has not finished loading is read now,
// and so are the objects those refer to.
void ForceLoadReferencedObjects(UObject* Root) {
    TArray<UObject*> Pending;
    FReferencedObjectsArchive Collector(Pending);
    // Root's own references seed the work list, and Root is marked as seen so it is never
    // preloaded itself.
    Root->SerializeToArchive(Collector);
    TSet<UObject*> Seen;
    Seen.Add(Root);
    while (Pending.Num() > 0) {
        // Pop takes from the end, so the walk goes depth first through the most recently found
        // references.
        UObject* Object = Pending.Pop();
        if (Seen.Contains(Object)) continue;
        Seen.Add(Object);
        FLinkerLoad* Linker = GetLinkerOfObject(Object);
        // Objects with no linker, or already loaded, are not preloaded, and their references are
        // not followed.
        if (Linker == nullptr || Object->HasAnyFlags(RF_LoadCompleted)) continue;
        // The object is marked as needing load before Preload, and its references then join the
        // same work list; Seen keeps reference cycles from looping.
        Object->SetFlags(RF_NeedLoad);
        Linker->Preload(Object);
        Object->SerializeToArchive(Collector);
    }
}

} // namespace DeferredResolutionDetail

// ---- Import and export creation ----

bool DeferCircularImport(FLinkerLoad& Linker, int32 ImportIndex) {
    using namespace DeferredResolutionDetail;
    // Returns true only when the import already is, or now becomes, a placeholder; false leaves
    // the caller to create the real import.
    if (!FDeferredDependencySettings::IsDeferralEnabled()) return false;
    if (ImportIndex < 0 || ImportIndex >= Linker.ImportMap.Num()) return false;
    // An import that was already created returns at once: true for an existing class placeholder,
    // false for a real object or a function placeholder.
    if (UObject* Existing = Linker.ImportMap[ImportIndex].XObject) return IsPlaceholderClass(Existing);

    // Placeholders are made only while this linker defers dependency loads, and only for imports
    // from non-native packages.
    if ((Linker.LoadFlags & LoadFlag_DeferDependencyLoads) && !Linker.IsImportFromNativePackage(ImportIndex)) {
        const FObjectImport Import = Linker.ImportMap[ImportIndex];
        UClass* ImportClass = FindClassInPackage(FindTopLevelPackage(Import.ClassPackage), Import.ClassName);
        if (ImportClass != nullptr && Linker.LinkerRoot != nullptr) {
            const TCHAR* Prefix = nullptr;
            UClass* PlaceholderClass = nullptr;
            UObject* Outer = nullptr;
            // Class imports get a class placeholder in the package root; function imports get one
            // inside the placeholder of the class that owns them.
            if (ImportClass->IsChildOf(UClass::StaticClass())) {
                Prefix = u"PLACEHOLDER-CLASS_";
                PlaceholderClass = ULinkerPlaceholderClass::StaticClass();
                Outer = Linker.LinkerRoot;
            } else if (ImportClass->IsChildOf(UFunction::StaticClass()) && Import.OuterIndex < 0) {
                // A negative OuterIndex names an import: -3 gives import 2.
                const int32 OuterImport = -Import.OuterIndex - 1;
                // The function of a class that got no placeholder gets none either.
                if (DeferCircularImport(Linker, OuterImport)) {
                    Prefix = u"PLACEHOLDER-FUNCTION_";
                    PlaceholderClass = ULinkerPlaceholderFunction::StaticClass();
                    Outer = Linker.ImportMap[OuterImport].XObject;
                }
            }
            if (PlaceholderClass != nullptr && Outer != nullptr) {
                const FString BaseText = FString::Printf(u"%s_%s", Prefix, *Import.ObjectName.ToString());
                const FName Name = PlaceholderName(Outer, PlaceholderClass, BaseText);
                UStruct* Placeholder = static_cast<UStruct*>(
                    StaticNewObject(PlaceholderClass, Outer, Name, EObjectFlags(RF_Public | RF_Transient)));
                if (Placeholder != nullptr) {
                    // The placeholder records its import as a package index, which inverts the
                    // formula above: import 2 gives -3. Bind and LinkProperties make it usable as
                    // a struct before it goes into the import slot.
                    AsLinkerPlaceholder(Placeholder)->PackageIndex = -ImportIndex - 1;
                    Placeholder->Bind();
                    Placeholder->LinkProperties(true);
                    Linker.ImportMap[ImportIndex].XObject = Placeholder;
                }
            }
        }
    }
    return Linker.ImportMap[ImportIndex].XObject != nullptr;
}

bool DeferExportCreation(FLinkerLoad& Linker, int32 ExportIndex) {
    using namespace DeferredResolutionDetail;
    if (!FDeferredDependencySettings::IsDeferralEnabled() || FDeferredDependencySettings::IsDeferredExportCreationDisabled()) {
        return false;
    }
    if (ExportIndex < 0 || ExportIndex >= Linker.ExportMap.Num()) return false;
    // Only exports that have not been created yet and whose class is an import are considered; a
    // ClassIndex of zero or above does not name an import.
    if (Linker.ExportMap[ExportIndex].Object != nullptr || Linker.ExportMap[ExportIndex].ClassIndex >= 0) return false;

    UClass* Class = Linker.ResolveExportClass(ExportIndex);
    if (Class == nullptr) return false;
    FLinkerLoad* ClassLinker = GetLinkerOfObject(Class);
    // Deferral applies only when the class is a placeholder, or when the class's linker still
    // holds back its default object.
    if (!IsPlaceholderClass(Class) && !(ClassLinker != nullptr && ClassLinker->DeferredDefaultObjectIndex != -1)) {
        return false;
    }
    if (Linker.ExportMap[ExportIndex].Object != nullptr) return false; // made while resolving its class

    // When this linker is deferring itself, or is waiting on its own default object, a placeholder
    // stands in for the export until ResolveDeferredExports swaps it.
    if ((Linker.LoadFlags & LoadFlag_DeferDependencyLoads) || Linker.DeferredDefaultObjectIndex != -1) {
        if (Linker.LinkerRoot == nullptr) return false;
        UClass* PlaceholderClass = ULinkerPlaceholderExportObject::StaticClass();
        const FString BaseText = FString::Printf(u"PLACEHOLDER-INST_of_%s", *Class->GetFName().ToString());
        UObject* Placeholder =
            StaticNewObject(PlaceholderClass, Linker.LinkerRoot, MakeUniqueObjectName(Linker.LinkerRoot, PlaceholderClass, FName(*BaseText)),
                            EObjectFlags(RF_Public | RF_Transient));
        if (Placeholder == nullptr) return false;
        // Export package indices are one-based: export 0 is recorded as 1.
        AsLinkerPlaceholder(Placeholder)->PackageIndex = ExportIndex + 1;
        Linker.ExportMap[ExportIndex].Object = Placeholder;
        return true;
    }

    // Otherwise the class is finished now, with this export tracked so that IsExportBeingResolved
    // reports it; returning false tells the caller to create the real export.
    FExportResolutionTracker& Tracker = FExportResolutionTracker::Get();
    Tracker.Add(&Linker, ExportIndex);
    ForceClassFinalization(Linker, Class);
    Tracker.Remove(&Linker, ExportIndex);
    return false;
}

// ---- Finalization ----

bool ForceClassFinalization(FLinkerLoad& Linker, UClass* Class) {
    FLinkerLoad* ClassLinker = GetLinkerOfObject(Class);
    // False only when the class has no linker; every other path reports true, even when nothing
    // further was done.
    if (ClassLinker == nullptr) return false;
    Linker.Preload(Class);
    // Preloading may have detached it; only a linker still attached to the class goes on.
    if (GetLinkerOfObject(Class) != ClassLinker) return true;
    // Dependency resolution runs only while some struct of the class's linker is in the resolving
    // set, and it always comes before the default object is finished.
    if (HasUnresolvedDependencies(*ClassLinker)) ResolveDeferredDependencies(*ClassLinker, Class);
    if (ClassLinker->DeferredDefaultObjectIndex != -1) FinalizeClass(*ClassLinker, Class);
    return true;
}

void FinalizeClass(FLinkerLoad& Linker, UClass* Class) {
    using namespace DeferredResolutionDetail;
    if (!FDeferredDependencySettings::IsDeferralEnabled() || Class == nullptr) return;
    // The defer flag stays off for the whole call, so imports created here are real objects rather
    // than new placeholders.
    FDeferFlagOff FlagOff(Linker);

    // The super class is finalized first, so its default object is complete before this class's
    // default object.
    if (UClass* Super = Class->GetSuperClass()) {
        FLinkerLoad* SuperLinker = GetLinkerOfObject(Super);
        if (SuperLinker != nullptr && SuperLinker->DeferredDefaultObjectIndex != -1) FinalizeClass(*SuperLinker, Super);
    }

    // Each import is created, and any struct import still being resolved further up the stack is
    // finished here. The loop stops once a nested call has cleared this linker's pending default
    // object.
    for (int32 i = 0; i < Linker.ImportMap.Num() && Linker.DeferredDefaultObjectIndex != -1; ++i) {
        UObject* Imported = Linker.CreateImport(i);
        if (!HasAnyCastFlags(Imported, CASTCLASS_Struct)) continue;
        UStruct* Struct = static_cast<UStruct*>(Imported);
        if (!IsResolvingStruct(Struct)) continue;
        FLinkerLoad* Source = i < Linker.ImportMap.Num() ? Linker.ImportMap[i].SourceLinker : nullptr;
        if (Source == nullptr) Source = GetLinkerOfObject(Struct);
        if (Source != nullptr) ResolveDeferredDependencies(*Source, Struct);
    }

    // A nested call may already have finalized this class, and then nothing is left to do.
    if (Linker.DeferredDefaultObjectIndex == -1) return;
    // Runs while the default object index is still set, because ResolveDeferredExports reads it.
    ResolveDeferredExports(Linker, Class);
    const int32 DefaultIndex = Linker.DeferredDefaultObjectIndex;
    // The index is cleared before the deferred script loads run, so any work they trigger no
    // longer sees the default object as pending.
    Linker.DeferredDefaultObjectIndex = -1;
    FStructScriptLoader::ResolveDeferredScriptLoads(&Linker);
    // This program has no cooked marker on classes: every class is regenerated.
    if (DefaultIndex < 0 || DefaultIndex >= Linker.ExportMap.Num()) return;
    UObject* ExportDefault = Linker.ExportMap[DefaultIndex].Object;
    if (ExportDefault == nullptr || Class->ClassGeneratedBy == nullptr) return;
    // RegenerateClass installs ExportDefault itself. The pointer is set here again only when
    // regeneration succeeded and left the default object as it was before the call.
    UObject* const NotedDefault = Class->ClassDefaultObject;
    if (RegenerateClass(Linker, Class, ExportDefault) && Class->ClassDefaultObject == NotedDefault) {
        Class->ClassDefaultObject = ExportDefault;
    }
}

void ResolveDeferredExports(FLinkerLoad& Linker, UClass* Class) {
    using namespace DeferredResolutionDetail;
    // The index and its object are read before anything below is created; an out-of-range index
    // means there is no default object to attach.
    const int32 DefaultIndex = Linker.DeferredDefaultObjectIndex;
    UObject* DeferredDefault = (DefaultIndex >= 0 && DefaultIndex < Linker.ExportMap.Num())
                                   ? Linker.ExportMap[DefaultIndex].Object
                                   : nullptr;

    if (FDeferredDependencySettings::IsDeferralEnabled() && !FDeferredDependencySettings::IsDeferredExportCreationDisabled()) {
        FExportResolutionTracker& Tracker = FExportResolutionTracker::Get();
        for (int32 i = 0; i < Linker.ExportMap.Num(); ++i) {
            UObject* Placeholder = Linker.ExportMap[i].Object;
            // Only the placeholder exports made by DeferExportCreation are replaced.
            if (!IsPlaceholderExport(Placeholder)) continue;
            if (UClass* ExportClass = Linker.ResolveExportClass(i)) {
                // The export's class is finished first, with the export tracked as in
                // DeferExportCreation.
                Tracker.Add(&Linker, i);
                ForceClassFinalization(Linker, ExportClass);
                Tracker.Remove(&Linker, i);
            }
            // The real export is made with the default object no longer pending, so that its
            // creation does not put another placeholder in its place.
            Linker.ExportMap[i].Object = nullptr;
            const int32 SavedDefaultIndex = Linker.DeferredDefaultObjectIndex;
            Linker.DeferredDefaultObjectIndex = -1;
            UObject* Real = Linker.CreateExport(i);
            Linker.DeferredDefaultObjectIndex = SavedDefaultIndex;
            // References to the placeholder are repointed at the real export, which is null if
            // creation failed, and the placeholder is then marked for destruction.
            AsLinkerPlaceholder(Placeholder)->ResolveAllPlaceholderReferences(Real);
            Placeholder->MarkPendingKill();
            if (Real != nullptr) Linker.Preload(Real);
        }
    }

    if (DeferredDefault != nullptr) {
        // The default object's load marks are lifted while it is attached to this linker at its
        // export index, and put back before the Preload that reads it.
        const EObjectFlags LoadMarks = DeferredDefault->GetMaskedFlags(EObjectFlags(RF_NeedLoad | RF_NeedPostLoad));
        DeferredDefault->ClearFlags(LoadMarks);
        AttachObjectToLinker(DeferredDefault, &Linker, DefaultIndex, false);
        DeferredDefault->SetFlags(LoadMarks);
        Linker.Preload(DeferredDefault);
    }
    // Sub classes whose default object initialization was waiting on this class can now run it.
    FDeferredDefaultsTracker::Get().ResolveSubClassInitializations(Class);
}

void ResolveDeferredDependencies(FLinkerLoad& Linker, UStruct* Struct) {
    using namespace DeferredResolutionDetail;
    if (Struct == nullptr) return;
    FDeferFlagOff FlagOff(Linker);
    // The struct stays in the resolving set until the end, so recursive calls through imports or
    // supers skip it instead of looping. Script references are rewritten only when the struct is a
    // class.
    AddResolvingStruct(Struct);
    UClass* const ReferencingClass = HasAnyCastFlags(Struct, CASTCLASS_Class) ? static_cast<UClass*>(Struct) : nullptr;

    // A placeholder whose resolution was under way on this linker is finished first.
    if (FLinkerPlaceholderBase* Pending = Linker.ResolvingPlaceholder) {
        ResolvePlaceholder(Linker, Pending, ReferencingClass);
        Linker.ResolvingPlaceholder = nullptr;
    }

    // The loop runs only while some struct of this linker is being resolved. When Struct belongs
    // to Linker, this holds throughout, since Struct itself is in the set.
    for (int32 i = 0; i < Linker.ImportMap.Num() && HasUnresolvedDependencies(Linker); ++i) {
        FLinkerLoad* Source = Linker.ImportMap[i].SourceLinker;
        if (Source == nullptr && Linker.ImportMap[i].XObject != nullptr) Source = GetLinkerOfObject(Linker.ImportMap[i].XObject);
        // A source package other than this one that has not been loaded yet is loaded now, and
        // only the masked load flags are passed on to it.
        if (Source != nullptr && Source != &Linker && Source->LinkerRoot != nullptr &&
            !Source->LinkerRoot->HasAnyFlags(RF_WasLoaded)) {
            LoadPackageInternal(nullptr, *Source->LinkerRoot->GetFName().ToString(), Linker.LoadFlags & DependencyLoadFlagsMask,
                                &Linker);
        }
        if (i >= Linker.ImportMap.Num()) break; // the linker was detached by the load
        UObject* Imported = Linker.ImportMap[i].XObject;
        // Class placeholders are swapped directly. A function placeholder first has its owner
        // class placeholder swapped, if that one is still unresolved. Script structs that are not
        // already resolving are resolved through their own linker.
        if (IsPlaceholderClass(Imported)) {
            ResolvePlaceholder(Linker, AsLinkerPlaceholder(Imported), ReferencingClass);
        } else if (IsPlaceholderFunction(Imported)) {
            UObject* Owner = Imported->GetOuter();
            if (IsPlaceholderClass(Owner)) {
                FLinkerPlaceholderBase* OwnerPlaceholder = AsLinkerPlaceholder(Owner);
                if (!OwnerPlaceholder->bResolved) ResolvePlaceholder(Linker, OwnerPlaceholder, ReferencingClass);
            }
            ResolvePlaceholder(Linker, AsLinkerPlaceholder(Imported), ReferencingClass);
        } else if (HasAnyCastFlags(Imported, CASTCLASS_ScriptStruct) && !IsResolvingStruct(static_cast<UStruct*>(Imported))) {
            if (FLinkerLoad* StructLinker = GetLinkerOfObject(Imported)) {
                ResolveDeferredDependencies(*StructLinker, static_cast<UStruct*>(Imported));
            }
        }
    }

    // The super struct is resolved after the imports, and only when its linker has pending work
    // and the super struct is not already on the stack.
    if (UStruct* Super = Struct->GetSuperStruct()) {
        FLinkerLoad* SuperLinker = GetLinkerOfObject(Super);
        if (SuperLinker != nullptr && !IsResolvingStruct(Super) && HasUnresolvedDependencies(*SuperLinker)) {
            ResolveDeferredDependencies(*SuperLinker, Super);
        }
    }
    RemoveResolvingStruct(Struct);
}

int32 ResolvePlaceholder(FLinkerLoad& Linker, FLinkerPlaceholderBase* Placeholder, UClass* ReferencingClass) {
    // Returns the number of references repointed; a null or already resolved placeholder gives 0.
    if (Placeholder == nullptr || Placeholder->bResolved) return 0;
    DeferredResolutionDetail::FDeferFlagOff FlagOff(Linker);
    FLinkerPlaceholderBase* const PreviousResolving = Linker.ResolvingPlaceholder;
    // The placeholder is published as the linker's resolving placeholder while this runs; the
    // previous one is restored at the end.
    Linker.ResolvingPlaceholder = Placeholder;

    UObject* const PlaceholderObject = Placeholder->GetPlaceholderAsUObject();
    UObject* Real = nullptr;
    // Inverts the import package index: -3 gives import 2.
    const int32 ImportIndex = -Placeholder->PackageIndex - 1;
    if (ImportIndex >= 0 && ImportIndex < Linker.ImportMap.Num()) {
        UObject* Current = Linker.ImportMap[ImportIndex].XObject;
        // If the slot is empty or still holds the placeholder, it is cleared and CreateImport
        // makes the real object; otherwise the object already in the slot is used.
        if (Current == nullptr || Current == PlaceholderObject) {
            Linker.ImportMap[ImportIndex].XObject = nullptr;
            Real = Linker.CreateImport(ImportIndex);
        } else {
            Real = Current;
        }
    }

    int32 Count = 0;
    // The referencing class's script object references are rewritten here and counted, along with
    // the placeholder's own tracked references.
    if (ReferencingClass != nullptr) {
        for (UObject*& Entry : ReferencingClass->ScriptObjectReferences) {
            if (Entry == PlaceholderObject) {
                Entry = Real;
                ++Count;
            }
        }
    }
    Count += Placeholder->ResolveAllPlaceholderReferences(Real);
    // If the previous resolving placeholder was this one, it is cleared instead of being put back.
    Linker.ResolvingPlaceholder = PreviousResolving == Placeholder ? nullptr : PreviousResolving;
    return Count;
}

bool RegenerateClass(FLinkerLoad& Linker, UClass* Class, UObject* DefaultObject) {
    using namespace DeferredResolutionDetail;
    UObject* Generator = Class != nullptr ? Class->ClassGeneratedBy : nullptr;
    if (Generator == nullptr) return false;
    // A nested call finds the generator already marked, and leaves clearing the mark to the
    // outermost call.
    const bool bWasMarked = Generator->HasAnyFlags(RF_Regenerating);
    Generator->SetFlags(RF_Regenerating);
    Class->ClassDefaultObject = DefaultObject;

    TArray<UObject*> Inside;
    // Every object nested in the class, at any depth, is preloaded first.
    CollectObjectsWithOuter(Class, Inside, true);
    for (UObject* Object : Inside) Linker.Preload(Object);

    // The rest runs only if the generator is still marked after those preloads.
    if (Generator->HasAnyFlags(RF_Regenerating)) {
        Linker.Preload(Class);
        Class->LinkProperties(true);
        if (DefaultObject != nullptr) {
            Linker.Preload(DefaultObject);
            if (Class->HasAnyClassFlags(CLF_Config)) DefaultObject->LoadConfig();
        }
        // Super classes being regenerated too come first, base-most first.
        TArray<UClass*> Supers;
        for (UClass* Super = Class->GetSuperClass(); Super != nullptr; Super = Super->GetSuperClass()) {
            if (Super->ClassGeneratedBy != nullptr && Super->ClassGeneratedBy->HasAnyFlags(RF_Regenerating)) Supers.Add(Super);
        }
        // Supers is filled from child to base, so walking it backwards regenerates the base-most
        // class first: for C deriving from B, which derives from A, with both B and A marked, A
        // comes before B.
        for (int32 i = Supers.Num() - 1; i >= 0; --i) {
            UClass* Super = Supers[i];
            // Each super's generator has its unloaded references read before that super is
            // regenerated.
            ForceLoadReferencedObjects(Super->ClassGeneratedBy);
            FLinkerLoad* SuperLinker = GetLinkerOfObject(Super);
            RegenerateClass(SuperLinker != nullptr ? *SuperLinker : Linker, Super, Super->ClassDefaultObject);
        }
        Linker.Preload(Generator);
        UClass* Regenerated = GRegenerateClassHook != nullptr
                                  ? GRegenerateClassHook(Generator, Class, DefaultObject, FObjectThreadContext::Get().LoadedObjects)
                                  : nullptr;
        if (Regenerated != nullptr) {
            Generator->ClearFlags(RF_Regenerating);
            Class->ClearFlags(EObjectFlags(RF_NeedLoad | RF_NeedPostLoad));
        }
    }
    if (!bWasMarked) Generator->ClearFlags(RF_Regenerating);
    // True when the mark is off at the end. That is always so for an outermost call; a nested call
    // returns true only if the hook succeeded.
    return !Generator->HasAnyFlags(RF_Regenerating);
}

// ---- FDeferredDefaultsTracker ----

namespace DeferredResolutionDetail {

class FDefaultsTrackerHolder : public FTlsCleanupObject {
public:
    FDeferredDefaultsTracker Tracker;
};
FTlsCleanupObject* MakeDefaultsTrackerHolder() { return new FDefaultsTrackerHolder(); }
FThreadSingletonSlot GDeferredDefaultsTrackerSlot = {0, &MakeDefaultsTrackerHolder};

} // namespace DeferredResolutionDetail

bool DeferDefaultObjectInitialization(FObjectInitializer& Initializer) {
    // The switches are consulted last: every class default object made at start-up passes
    // through here, before the configuration that holds them is read.
    UObject* DefaultObject = Initializer.GetObj();
    UObject* Archetype = Initializer.GetArchetype();
    // Deferral needs both a default object and an archetype, and neither of their classes may be
    // native.
    if (DefaultObject == nullptr || Archetype == nullptr) return false;
    UClass* Class = DefaultObject->GetClass();
    UClass* ArchetypeClass = Archetype->GetClass();
    if (Class == nullptr || ArchetypeClass == nullptr || Class->HasAnyFlags(RF_Native) ||
        ArchetypeClass->HasAnyFlags(RF_Native)) {
        return false;
    }
    FLinkerLoad* ArchetypeClassLinker = GetLinkerOfObject(ArchetypeClass);
    FDeferredDefaultsTracker& Tracker = FDeferredDefaultsTracker::Get();
    // The archetype is not ready while it still needs loading, while its class's linker holds back
    // its default object, or while its class's own initialization is deferred.
    const bool bArchetypeNotReady = Archetype->HasAnyFlags(RF_NeedLoad) ||
                                    (ArchetypeClassLinker != nullptr && ArchetypeClassLinker->DeferredDefaultObjectIndex != -1) ||
                                    Tracker.Find(ArchetypeClass) != nullptr;
    FLinkerLoad* ClassLinker = GetLinkerOfObject(Class);
    // The class's linker must also be deferring dependency loads; a true result means a copy of
    // the initializer was stored.
    if (!bArchetypeNotReady || ClassLinker == nullptr || !(ClassLinker->LoadFlags & LoadFlag_DeferDependencyLoads) ||
        FDeferredDependencySettings::IsDeferredInitDisabled()) {
        return false;
    }
    Tracker.Add(Initializer);
    return true;
}

FDeferredDefaultsTracker& FDeferredDefaultsTracker::Get() {
    using namespace DeferredResolutionDetail;
    return static_cast<FDefaultsTrackerHolder*>(GDeferredDefaultsTrackerSlot.GetOrCreate())->Tracker;
}

FDeferredDefaultsTracker::~FDeferredDefaultsTracker() {
    // The tracker owns every stored initializer copy and deletes them when it is destroyed.
    for (auto& Pair : DeferredInitializers) delete Pair.Value;
}

void FDeferredDefaultsTracker::Add(const FObjectInitializer& Initializer) {
    UObject* DefaultObject = Initializer.GetObj();
    check(DefaultObject != nullptr);
    UClass* Class = DefaultObject->GetClass();
    // A second deferral of the same class replaces the stored copy and deletes the old one.
    if (FObjectInitializer** Existing = DeferredInitializers.Find(Class)) {
        delete *Existing;
        *Existing = Initializer.CreateDeferredCopy();
    } else {
        DeferredInitializers.Add(Class, Initializer.CreateDeferredCopy());
    }
    UClass* Super = Class->GetSuperClass();
    // Each (super, class) pair is recorded only once, which a linear scan checks.
    for (const TPair<UClass*, UClass*>& Pair : SuperClassDependents) {
        if (Pair.Key == Super && Pair.Value == Class) return;
    }
    SuperClassDependents.Add(TPair<UClass*, UClass*>(Super, Class));
}

FObjectInitializer* FDeferredDefaultsTracker::Find(const UClass* Class) const {
    FObjectInitializer* const* Found = DeferredInitializers.Find(Class);
    return Found ? *Found : nullptr;
}

bool FDeferredDefaultsTracker::DeferSubObjectPreload(UObject* Object) {
    if (Object == nullptr || Object->GetOuter() == nullptr) return false;
    UClass* OuterClass = Object->GetOuter()->GetClass();
    // Subobjects are held back only while their outer's class has a deferred initializer and that
    // class is not the one being resolved right now.
    if (Find(OuterClass) == nullptr || OuterClass == ResolvingClass) return false;
    UObject* Archetype = Object->GetArchetype();
    if (Archetype == nullptr || Archetype->GetOuter() == Object->GetOuter()) return false;
    DeferredSubObjects.Add(TPair<UClass*, UObject*>(OuterClass, Object));
    return true;
}

bool FDeferredDefaultsTracker::ResolveDeferredInitialization(UClass* Class) {
    FObjectInitializer* Stored = Find(Class);
    if (Stored == nullptr) return false;
    UClass* const PreviousResolving = ResolvingClass;
    // ResolvingClass is swapped in for the call, so subobject preloads for this class go through;
    // it is restored afterwards so nested resolutions unwind correctly.
    ResolvingClass = Class;
    Stored->PostConstructInit();
    // The default object is made here if the class has none yet.
    UObject* DefaultObject = Class->ClassDefaultObject != nullptr ? Class->ClassDefaultObject : Class->EnsureDefaultObject();
    if (DefaultObject != nullptr) ResolveDeferredSubObjects(DefaultObject);
    // Remove deletes Stored, so it must not be used after this point.
    Remove(Class);
    ResolvingClass = PreviousResolving;
    return true;
}

void FDeferredDefaultsTracker::ResolveSubClassInitializations(UClass* SuperClass) {
    // Dependents are copied out first, because resolving each one removes its pair from
    // SuperClassDependents.
    TArray<UClass*> Waiting;
    for (const TPair<UClass*, UClass*>& Pair : SuperClassDependents) {
        if (Pair.Key == SuperClass) Waiting.Add(Pair.Value);
    }
    for (UClass* SubClass : Waiting) ResolveDeferredInitialization(SubClass);
}

void FDeferredDefaultsTracker::ResolveDeferredSubObjects(UObject* DefaultObject) {
    UClass* Class = DefaultObject->GetClass();
    UClass* const PreviousResolving = ResolvingClass;
    ResolvingClass = Class;
    TArray<UObject*> Waiting;
    // Walking backwards keeps RemoveAt from skipping entries, and inserting at the front keeps the
    // original order: entries X for C, Y for D and Z for C give X, then Z.
    for (int32 i = DeferredSubObjects.Num() - 1; i >= 0; --i) {
        if (DeferredSubObjects[i].Key != Class) continue;
        Waiting.Insert(DeferredSubObjects[i].Value, 0);
        DeferredSubObjects.RemoveAt(i);
    }
    // The entries are removed even when the class has no linker, and then none of them is
    // preloaded.
    if (FLinkerLoad* Linker = GetLinkerOfObject(Class)) {
        for (UObject* Subobject : Waiting) Linker->Preload(Subobject);
    }
    ResolvingClass = PreviousResolving;
}

void FDeferredDefaultsTracker::Remove(UClass* Class) {
    FObjectInitializer* Stored = nullptr;
    if (DeferredInitializers.RemoveAndCopyValue(Class, Stored)) delete Stored;
    // Backward walks let RemoveAt run without skipping any entries.
    for (int32 i = DeferredSubObjects.Num() - 1; i >= 0; --i) {
        if (DeferredSubObjects[i].Key == Class) DeferredSubObjects.RemoveAt(i);
    }
    UClass* Super = Class->GetSuperClass();
    for (int32 i = SuperClassDependents.Num() - 1; i >= 0; --i) {
        if (SuperClassDependents[i].Key == Super && SuperClassDependents[i].Value == Class) SuperClassDependents.RemoveAt(i);
    }
}
