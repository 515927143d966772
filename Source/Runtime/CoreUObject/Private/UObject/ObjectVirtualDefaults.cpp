// The object base class's default answers that actors, components and assets refine: asset
// registry tags, the package-asset test, network name stability, undo records and liveness.
#include "UObject/ObjectVirtualDefaults.h"

#include "UObject/ArrayProperty.h"
#include "UObject/Class.h"
#include "UObject/NumericProperty.h"
#include "UObject/Object.h"
#include "UObject/Package.h"
#include "UObject/Property.h"
#include "UObject/UObjectAnnotation.h"
#include "UObject/UObjectGlobals.h"

// The global transaction buffer. While it is null, SaveObjectToTransactionBuffer records nothing
// and returns false.
ITransactionBuffer* GUndo = nullptr;

namespace ObjectVirtualDefaultsDetail {

// Package flags of the outermost package that keep its objects out of undo records: compiled
// into the program, a play-session copy, or a package whose objects were never editable.
constexpr uint32 PackageFlag_CompiledInForUndo = 0x10;
constexpr uint32 PackageFlag_NoUndoMask = 0x100000 | 0x200000;

// Returns null when the outermost object is not a package. Callers treat null as a package with no
// flags, so such objects are never excluded by package flags.
UPackage* OutermostPackageOf(const UObject* Object) {
    UObject* Outermost = Object->GetOutermostObject();
    return IsPackageObject(Outermost) ? static_cast<UPackage*>(Outermost) : nullptr;
}

// A class made by a script compiler (it names the object it was generated from).
bool IsGeneratedClass(const UObject* Object) {
    // The cast-flag test must come first, because the static_cast below is only valid for class
    // objects.
    if (!HasAnyCastFlags(Object, CASTCLASS_Class)) return false;
    const UClass* Class = static_cast<const UClass*>(Object);
    return Class->HasAnyClassFlags(CLF_CompiledFromAsset) && Class->ClassGeneratedBy != nullptr;
}

// Built on the first call and never freed, so it exists at any point after that call and is never
// destroyed along with other statics.
FSparseObjectAnnotation<bool, true>& SelectionAnnotation() {
    static FSparseObjectAnnotation<bool, true>* Annotation = new FSparseObjectAnnotation<bool, true>();
    return *Annotation;
}

// Int, float and double properties sort as numbers. A byte property sorts as text when it has an
// Enum and as a number when it does not. Array properties are hidden. Every other kind, including
// strings, names and objects, sorts as text.
FAssetRegistryTag::ETagType TagTypeOf(const UProperty* Property) {
    if (HasAnyCastFlags(Property, CASTCLASS_IntProperty | CASTCLASS_FloatProperty | CASTCLASS_DoubleProperty)) {
        return FAssetRegistryTag::TT_Numerical;
    }
    if (HasAnyCastFlags(Property, CASTCLASS_ByteProperty)) {
        return static_cast<const UByteProperty*>(Property)->Enum ? FAssetRegistryTag::TT_Alphabetical
                                                                 : FAssetRegistryTag::TT_Numerical;
    }
    if (HasAnyCastFlags(Property, CASTCLASS_ArrayProperty)) return FAssetRegistryTag::TT_Hidden;
    return FAssetRegistryTag::TT_Alphabetical;
}

} // namespace ObjectVirtualDefaultsDetail

// Adds at most one size tag, then one tag for each registry-searchable property. Tags are
// appended, so entries already in OutTags stay in place.
void UObject::CollectAssetTags(TArray<FAssetRegistryTag>& OutTags) {
    const int64 Bytes = GetResourceSizeBytes(0);
    // A size of -1 produces no size tag. Any other value becomes a tag, for example 1536 bytes
    // gives (1536+512)/1024 = 2 and 511 bytes gives 0.
    if (Bytes != -1) {
        FAssetRegistryTag Tag;
        Tag.Name = FName(u"ResourceSize");
        // Kilobytes, rounded to the nearest.
        Tag.Value = FString::Printf(u"%d", int32((Bytes + 512) / 1024));
        Tag.Type = FAssetRegistryTag::TT_Numerical;
        OutTags.Add(Tag);
    }
    // Deprecated properties stay searchable: old assets still carry their values.
    for (const UStruct* Struct = GetClass(); Struct != nullptr; Struct = Struct->GetSuperStruct()) {
        // The outer loop visits the object's own class first and then each super, so subclass
        // fields come before inherited ones. Only property fields are considered; other children
        // are skipped.
        for (UField* Field = Struct->Children; Field != nullptr; Field = Field->Next) {
            if (!HasAnyCastFlags(Field, CASTCLASS_Property)) continue;
            const UProperty* Property = static_cast<const UProperty*>(Field);
            if (!Property->HasAnyPropertyFlags(CPF_AssetRegistrySearchable)) continue;
            const void* Value = Property->ValueAddressIn(static_cast<const void*>(this));
            FAssetRegistryTag Tag;
            Tag.Name = Property->GetFName();
            // The value is passed as its own default and the object as parent, with no port flags.
            // The text form then comes entirely from the property kind's ExportTextItem.
            Property->ExportTextItem(Tag.Value, Value, Value, this, 0);
            Tag.Type = ObjectVirtualDefaultsDetail::TagTypeOf(Property);
            OutTags.Add(Tag);
        }
    }
}

bool UObject::IsPackageAsset() const {
    // Class default objects, transient objects and non-public objects are never package assets.
    if (HasAnyFlags(RF_ClassDefaultObject | RF_Transient) || !HasAnyFlags(RF_Public)) return false;
    UObject* Outer = GetOuter();
    // Only an object whose direct outer is a package counts, and the transient package is
    // excluded. An object nested inside another object therefore returns false even when it is
    // public.
    return IsPackageObject(Outer) && Outer != static_cast<UObject*>(GetTransientPackageObject());
}

bool UObject::HasStableNetworkName() const {
    // A name is stable when the object is a default subobject or carries the native,
    // default-subobject or was-loaded flag. Objects created at run time without these flags are
    // not stable.
    return IsDefaultSubobject() || HasAnyFlags(RF_Native | RF_DefaultSubObject | RF_WasLoaded);
}

bool UObject::IsNetworkSupported() const {
    // Only the direct outer is checked, not the whole outer chain. An object with no outer depends
    // on its own flags alone.
    if (GetOuter() != nullptr && !GetOuter()->HasStableNetworkName()) return false;
    return HasStableNetworkName();
}

bool UObject::SaveToTransaction(bool bAlwaysMarkDirty) {
    using namespace ObjectVirtualDefaultsDetail;
    // When there is no outermost package, the flags count as 0 and this early exclusion never
    // applies.
    UPackage* Package = OutermostPackageOf(this);
    const uint32 PackageFlags = Package ? Package->GetPackageFlags() : 0;
    if (PackageFlags & (PackageFlag_CompiledInForUndo | PackageFlag_NoUndoMask)) return false;
    // A successful save has already marked the package dirty when bAlwaysMarkDirty was set.
    if (SaveObjectToTransactionBuffer(this, bAlwaysMarkDirty)) return true;
    // Not recorded, yet the caller is about to change the object: its package still becomes dirty.
    if (bAlwaysMarkDirty) MarkOutermostPackageDirty();
    return false;
}

bool SaveObjectToTransactionBuffer(UObject* Object, bool bMarkDirty) {
    using namespace ObjectVirtualDefaultsDetail;
    // Recording needs a transaction buffer, a non-null object and the transactional flag. Missing
    // any one of these returns false and leaves the package untouched.
    if (GUndo == nullptr || Object == nullptr || !Object->HasAnyFlags(RF_Transactional)) return false;
    UPackage* Package = OutermostPackageOf(Object);
    // This check repeats the no-undo package test from SaveToTransaction, so direct callers of
    // this function are excluded the same way.
    if (Package != nullptr && Package->HasAnyPackageFlags(PackageFlag_NoUndoMask)) return false;
    // The package is marked dirty before the object is handed to the buffer.
    if (bMarkDirty) Object->MarkOutermostPackageDirty();
    GUndo->SaveObject(Object);
    return true;
}

// Walks from the object out through every outer. It fails if any link is a script-generated class,
// or is the default object of one.
bool UObject::IsLiveAndNotGenerated() const {
    using namespace ObjectVirtualDefaultsDetail;
    for (const UObject* Each = this; Each != nullptr; Each = Each->GetOuter()) {
        if (IsGeneratedClass(Each)) return false;
        if (Each->HasAnyFlags(RF_ClassDefaultObject) && IsGeneratedClass(Each->GetClass())) return false;
    }
    // Only this object's own pending-kill flag is checked, not the flags of its outers.
    return !HasAnyFlags(RF_PendingKill);
}

bool UObject::IsMarkedSelected() const {
    // A pending-kill object reports unselected whatever the annotation holds. Objects with no
    // entry read the annotation's default.
    if (IsPendingKill()) return false;
    return ObjectVirtualDefaultsDetail::SelectionAnnotation().Get(this);
}

FName GetSourceFileTagName() {
    // Built once on the first call and then returned by value on every later call.
    static const FName Name(u"SourceFile");
    return Name;
}
