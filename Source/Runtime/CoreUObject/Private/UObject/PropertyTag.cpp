/*
 * Writes and reads the tag that precedes each tagged property value in an archive, and keeps a
 * per-class table that maps old property names to new ones read from the engine config. A tag
 * carries the property's name, type, size and array index, plus at most one group of type fields.
 * A bool keeps its value in the tag and has no separate body; the other kinds serialize their
 * value through SerializeValue. ShouldStoreValue decides from the property flags and the archive's
 * state whether a property is written or read at all.
 */
#include "UObject/PropertyTag.h"

#include "Containers/Map.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Parse.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/Enum.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectMacros.h"
#include "UObject/Property.h"
#include "UObject/StructProperty.h"

namespace PropertyTagDetail {

// File versions at which fields of the tag appeared.
constexpr int32 VerArrayElementTypeInTag = 282;
constexpr int32 VerStructGuidInTag = 441;

// Class name -> (old property name -> new property name). Filled once, read-only afterwards.
TMap<FName, TMap<FName, FName>>& RedirectTable() {
    // Function-local static, created on first use, so callers never see it before construction.
    static TMap<FName, TMap<FName, FName>> Table;
    return Table;
}
// Set before the GConfig check, so loading is attempted at most once even if no config exists yet.
bool GRedirectsLoadTried = false;

} // namespace PropertyTagDetail

// A name read from an archive counts only if its index lies inside the name table and points at an
// entry.
bool IsValidNameTableEntry(const FName& Name) {
    const int32 Index = Name.GetIndex();
    const FNameTable& Table = FName::GetNameTable();
    return Index >= 0 && Index < Table.Num() && Table.GetEntry(Index) != nullptr;
}

// Exactly one type branch runs, chosen by the property's cast flags; a missing struct, enum or
// inner property leaves that field at its default.
FPropertyTag::FPropertyTag(const UProperty* Property, int32 InIndex, const uint8* InElementValue)
    : Type(Property->GetTypeName()), Name(Property->GetFName()), ArrayIndex(InIndex) {
    const UClass* Kind = Property->GetClass();
    if (Kind->HasAnyCastFlag(CASTCLASS_StructProperty)) {
        const UScriptStruct* Struct = static_cast<const UStructProperty*>(Property)->Struct;
        if (Struct) {
            StructName = Struct->GetFName();
            StructGuid = Struct->GetStructGuid();
        }
    } else if (Kind->HasAnyCastFlag(CASTCLASS_ByteProperty)) {
        const UEnum* Enum = static_cast<const UByteProperty*>(Property)->Enum;
        if (Enum) EnumName = Enum->GetFName();
    } else if (Kind->HasAnyCastFlag(CASTCLASS_ArrayProperty)) {
        const UProperty* Inner = static_cast<const UArrayProperty*>(Property)->Inner;
        if (Inner) ElementType = Inner->GetTypeName();
    } else if (Kind->HasAnyCastFlag(CASTCLASS_BoolProperty)) {
        // The bool is read out of the element here because the tag, not the body, carries its
        // value.
        BoolValue = static_cast<const UBoolProperty*>(Property)->GetPropertyValue(InElementValue) ? 1 : 0;
    }
}

void FPropertyTag::SerializeValue(FArchive& Ar, const UProperty* Property, uint8* Value, const uint8* Defaults) const {
    // Bool properties take their value from the tag when loading; when saving, the tag already
    // holds it, so nothing more is written.
    if (Property->GetClass()->HasAnyCastFlag(CASTCLASS_BoolProperty)) {
        // The value travels in the tag itself.
        if (Ar.IsLoading()) static_cast<const UBoolProperty*>(Property)->SetPropertyValue(Value, BoolValue != 0);
        return;
    }
    // The archive's current property is saved and restored around the item, so nested struct or
    // array values report the innermost property and the outer one is back afterwards.
    const UProperty* Outer = Ar.GetSerializedProperty();
    Ar.SetSerializedProperty(Property);
    Property->SerializeItem(Ar, Value, Defaults);
    Ar.SetSerializedProperty(Outer);
}

FArchive& operator<<(FArchive& Ar, FPropertyTag& Tag) {
    using namespace PropertyTagDetail;
    Ar << Tag.Name;
    // A None name marks the end of a tag list; neither it nor a name outside the table gets any
    // further fields.
    if (Tag.Name.IsNone() || !IsValidNameTableEntry(Tag.Name)) return Ar;
    Ar << Tag.Type;
    // Records where Size is about to be written, before it is written.
    if (Ar.IsSaving()) Tag.SizePosition = Ar.Tell();
    Ar << Tag.Size << Tag.ArrayIndex;
    // At most one group of type fields, chosen in the order struct, bool, byte, array.
    if (Tag.Type == NAME_StructProperty) {
        Ar << Tag.StructName;
        // Older archives never carried a struct guid, so it is read only from VerStructGuidInTag
        // on.
        if (Ar.GetPackageFileVersion() >= VerStructGuidInTag) Ar << Tag.StructGuid;
    } else if (Tag.Type == NAME_BoolProperty) {
        Ar << Tag.BoolValue;
    } else if (Tag.Type == NAME_ByteProperty) {
        Ar << Tag.EnumName;
    } else if (Tag.Type == NAME_ArrayProperty && Ar.GetPackageFileVersion() >= VerArrayElementTypeInTag) {
        Ar << Tag.ElementType;
    }
    return Ar;
}

void LoadTaggedPropertyRedirects() {
    using namespace PropertyTagDetail;
    if (GRedirectsLoadTried) return;
    GRedirectsLoadTried = true;
    if (!GConfig) return;
    TArray<FString> Entries;
    GConfig->GetArray(TEXT("/Script/Engine.Engine"), TEXT("TaggedPropertyRedirects"), Entries, GEngineIni);
    for (const FString& Entry : Entries) {
        FName ClassName, OldName, NewName;
        FParseHelpers::ValueToName(*Entry, TEXT("ClassName="), ClassName);
        FParseHelpers::ValueToName(*Entry, TEXT("OldPropertyName="), OldName);
        FParseHelpers::ValueToName(*Entry, TEXT("NewPropertyName="), NewName);
        // Entries are grouped by class; a repeated class and old name pair replaces the earlier
        // new name.
        RedirectTable().FindOrAdd(ClassName).Add(OldName, NewName);
    }
}

FName FindTaggedPropertyRedirect(FName StructName, FName OldPropertyName) {
    const TMap<FName, FName>* Redirects = PropertyTagDetail::RedirectTable().Find(StructName);
    const FName* Found = Redirects ? Redirects->Find(OldPropertyName) : nullptr;
    // No table for the struct, or no entry for the name, gives a None name.
    return Found ? *Found : FName();
}

bool UProperty::ShouldStoreValue(const FArchive& Ar) const {
    // The archive's own skip rule and the save-game filter come before any flag test.
    if (Ar.SkipsProperty(this)) return false;
    if (Ar.IsSaveGame() && !HasAnyPropertyFlags(CPF_SaveGame)) return false;
    // A property with none of the storage-filter flags is always stored once it passes the two
    // checks above.
    if (!HasAnyPropertyFlags(CPF_StorageFilter)) return true;
    const uint32 PortFlags = Ar.GetPortFlags();
    // Transients are dropped from persistent archives unless defaults are being serialized, that
    // is while SerializingDefaults is above zero.
    if (HasAnyPropertyFlags(CPF_Transient) && Ar.IsPersistent() && Ar.SerializingDefaults <= 0) {
        return false;
    }
    if (HasAnyPropertyFlags(CPF_DuplicateTransient) && (PortFlags & PPF_Duplicating)) return false;
    if (HasAnyPropertyFlags(CPF_NonPIEDuplicateTransient) && (PortFlags & PPF_Duplicating) &&
        !(PortFlags & PPF_DuplicatingForPlay)) {
        return false;
    }
    if (Ar.IsFilteringEditorOnly() && HasAnyPropertyFlags(CPF_EditorOnly)) return false;
    // Deprecated properties may still be loaded from tagged data, but are dropped when saving or
    // reading untagged data unless PPF_KeepDeprecated is set.
    if (HasAnyPropertyFlags(CPF_Deprecated) && !(PortFlags & PPF_KeepDeprecated) &&
        (Ar.IsSaving() || Ar.WantsUntaggedProperties())) {
        return false;
    }
    return true;
}
