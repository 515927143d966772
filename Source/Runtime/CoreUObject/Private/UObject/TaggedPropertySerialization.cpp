// Tagged and untagged property lists of structs and class default objects (PropertyTag.h).
#include "UObject/PropertyTag.h"

#include "Internationalization/Text.h"
#include "Internationalization/TextHistory.h"
#include "Logging/MessageLog.h"
#include "Misc/StringAssetReference.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/Enum.h"
#include "UObject/Linker.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectMacros.h"
#include "UObject/Property.h"
#include "UObject/StructProperty.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtr.h"

#include <climits>

namespace TaggedPropertyDetail {

constexpr int32 VerStructGuidInTag = 441;

// The default of element Index, or null when there are no defaults or the property lies beyond
// what DefaultsStruct describes.
const uint8* DefaultElement(const UProperty* Property, int32 Index, const UStruct* DefaultsStruct, const uint8* Defaults) {
    if (!Defaults) return nullptr;
    const int64 Limit = DefaultsStruct ? int64(DefaultsStruct->StructSize) : int64(INT32_MAX);
    if (int64(Property->Offset) + int64(Property->ArrayDim) * Property->ElementSize > Limit) return nullptr;
    return Defaults + Property->Offset + int64(Index) * Property->ElementSize;
}

bool IsKind(const UProperty* Property, uint64 CastFlag) { return Property->GetClass()->HasAnyCastFlag(CastFlag); }

// Problems of stored data go to the load errors; the value is passed over and loading goes on.
void ReportTaggedValue(FArchive& Ar, const UStruct* Struct, const FPropertyTag& Tag, const TCHAR* Problem) {
    FMessageLog LoadErrors(FName(TEXT("LoadErrors")));
    LoadErrors.Warning(FText::FromString(FString::Printf(TEXT("%s: stored property '%s' (%s) of '%s': %s"),
                                                         *Ar.GetArchiveName(), *Tag.Name.ToString(),
                                                         *Tag.Type.ToString(), *Struct->GetFName().ToString(), Problem)));
}

// Moves to the end of a value: to ValueStart + Size when the position is known (also back to it
// when a failed conversion read past it, so the next tag is read where it starts), else by
// reading and discarding Size bytes in small pieces.
void PassOverValue(FArchive& Ar, int64 ValueStart, int32 Size) {
    if (ValueStart >= 0) {
        if (Ar.Tell() != ValueStart + Size) Ar.Seek(ValueStart + Size);
        return;
    }
    uint8 Scratch[256];
    for (int64 Left = Size; Left > 0 && !Ar.IsError();) {
        const int64 Piece = Left < int64(sizeof(Scratch)) ? Left : int64(sizeof(Scratch));
        Ar.Serialize(Scratch, Piece);
        Left -= Piece;
    }
}

// The class whose enums a stored enum name is looked up in: the defaults' struct when it is a
// class, else the first class among its outers.
const UClass* ClassOfDefaults(const UStruct* DefaultsStruct) {
    if (!DefaultsStruct) return nullptr;
    if (HasAnyCastFlags(DefaultsStruct, CASTCLASS_Class)) return static_cast<const UClass*>(DefaultsStruct);
    for (UObject* Outer = DefaultsStruct->GetOuter(); Outer; Outer = Outer->GetOuter()) {
        if (HasAnyCastFlags(Outer, CASTCLASS_Class)) return static_cast<const UClass*>(Outer);
    }
    return nullptr;
}

UEnum* FindStoredEnum(FName EnumName, const UStruct* DefaultsStruct) {
    if (const UClass* Class = ClassOfDefaults(DefaultsStruct)) {
        for (FFieldWalk Field(Class, CASTCLASS_Enum); Field; ++Field) {
            if (Field->GetFName() == EnumName) return static_cast<UEnum*>(*Field);
        }
    }
    UObject* Found = StaticFindObject(nullptr, ANY_PACKAGE, *EnumName.ToString());
    return HasAnyCastFlags(Found, CASTCLASS_Enum) ? static_cast<UEnum*>(Found) : nullptr;
}

// A stored enumerator name as a byte: its index in the enum, a name the enum lacks as its last
// entry, 0 when the enum is unknown.
uint8 ReadEnumeratorAsByte(FArchive& Ar, FName EnumName, const UStruct* DefaultsStruct) {
    FName Enumerator;
    Ar << Enumerator;
    UEnum* Enum = FindStoredEnum(EnumName, DefaultsStruct);
    if (!Enum) return 0;
    Ar.Preload(Enum);
    uint8 Byte = uint8(Enum->FindEnumIndex(Enumerator));
    const int32 Count = Enum->NumNames();
    if (int32(Byte) > Count) Byte = uint8(Count - 1);
    return Byte;
}

// The source string of a text: its history's source, else its display string.
FString SourceStringOf(const FText& Text) {
    if (const TSharedPtr<FTextHistory, ESPMode::ThreadSafe>& History = Text.GetHistory()) {
        if (FTextDisplayStringPtr Source = History->SharedSourceString()) return *Source;
    }
    return Text.ToString();
}

enum class EValueConversion { None, StringToName, StringToText, TextToString, ByteToInt, AssetToObject, ObjectToAsset };

bool IsAssetTypeName(FName Type) { return Type == NAME_AssetObjectProperty || Type == NAME_AssetSubclassOfProperty; }
bool IsObjectTypeName(FName Type) { return Type == NAME_ObjectProperty || Type == NAME_ClassProperty; }

// The conversion from a stored type into Target, in the order they are tried. Elements of
// arrays know fewer of them (no names, no bytes).
EValueConversion FindConversion(FName StoredType, const UProperty* Target, bool bArrayElement) {
    const FName TargetType = Target->GetTypeName();
    if (StoredType == NAME_StrProperty && !bArrayElement && IsKind(Target, CASTCLASS_NameProperty)) {
        return EValueConversion::StringToName;
    }
    if (StoredType == NAME_StrProperty && IsKind(Target, CASTCLASS_TextProperty)) return EValueConversion::StringToText;
    if (StoredType == NAME_TextProperty && IsKind(Target, CASTCLASS_StrProperty)) return EValueConversion::TextToString;
    if (StoredType == NAME_ByteProperty && !bArrayElement && TargetType == NAME_IntProperty) return EValueConversion::ByteToInt;
    if (IsAssetTypeName(StoredType) && TargetType == NAME_ObjectProperty) return EValueConversion::AssetToObject;
    if (IsObjectTypeName(StoredType) && TargetType == NAME_AssetObjectProperty) return EValueConversion::ObjectToAsset;
    return EValueConversion::None;
}

void ReadConverted(FArchive& Ar, EValueConversion Conversion, const UProperty* Target, uint8* Element,
                   const FPropertyTag& Tag, const UStruct* DefaultsStruct) {
    switch (Conversion) {
    case EValueConversion::StringToName: {
        FString Stored;
        Ar << Stored;
        *reinterpret_cast<FName*>(Element) = FName(*Stored);
        break;
    }
    case EValueConversion::StringToText: {
        FString Stored;
        Ar << Stored;
        FText Text = FText::FromString(Stored);
        Text.MarkConvertedFromString();
        *reinterpret_cast<FText*>(Element) = Text;
        break;
    }
    case EValueConversion::TextToString: {
        FText Stored;
        Ar << Stored;
        *reinterpret_cast<FString*>(Element) = SourceStringOf(Stored);
        break;
    }
    case EValueConversion::ByteToInt: {
        uint8 Byte = 0;
        if (!Tag.EnumName.IsNone()) {
            Byte = ReadEnumeratorAsByte(Ar, Tag.EnumName, DefaultsStruct);
        } else {
            Ar << Byte;
        }
        *reinterpret_cast<int32*>(Element) = int32(Byte);
        break;
    }
    case EValueConversion::AssetToObject: {
        FAssetPtr Stored;
        Ar.SerializeAssetPtr(Stored);
        UObject* Object = Stored.GetWeakPtr().Get();
        if (!Object) Object = Stored.GetUniqueID().ResolveObject();
        if (IsKind(Target, CASTCLASS_WeakObjectProperty)) {
            *reinterpret_cast<FWeakObjectPtr*>(Element) = Object;
        } else {
            *reinterpret_cast<UObject**>(Element) = Object;
        }
        break;
    }
    case EValueConversion::ObjectToAsset: {
        UObject* Stored = nullptr;
        Ar << Stored;
        *reinterpret_cast<FAssetPtr*>(Element) = FAssetPtr(Stored);
        break;
    }
    case EValueConversion::None:
        break;
    }
}

// The first property of the chain from Property on (inclusive) that the archive stores.
UProperty* NextStoredProperty(UProperty* Property, const FArchive& Ar) {
    while (Property && !Property->ShouldStoreValue(Ar)) Property = Property->NextInPropertyLink;
    return Property;
}

// The property named Name: from the cursor to the end of the chain, then from the start up to
// the cursor.
UProperty* FindInChain(UProperty* Chain, UProperty* Cursor, FName Name) {
    for (UProperty* Property = Cursor; Property; Property = Property->NextInPropertyLink) {
        if (Property->GetFName() == Name) return Property;
    }
    for (UProperty* Property = Chain; Property && Property != Cursor; Property = Property->NextInPropertyLink) {
        if (Property->GetFName() == Name) return Property;
    }
    return nullptr;
}

// What happened to one stored value.
enum class EStoredValue { Consumed, PassedOver };

// A stored array whose element type differs from the property's: read into default elements
// through an element conversion when there is one.
EStoredValue ReadConvertedArray(FArchive& Ar, const UArrayProperty* Property, uint8* Value, const FPropertyTag& Tag,
                                const UStruct* Struct, const UStruct* DefaultsStruct) {
    const UProperty* Inner = Property->Inner;
    int32 Count = 0;
    Ar << Count;
    FScriptArrayHelper Array(Inner, Value);
    // Every element takes at least one byte of the value: a larger count is corrupt data and
    // would allocate for elements that are not there.
    if (Count < 0 || int64(Count) > int64(Tag.Size) - int64(sizeof(int32))) {
        ReportTaggedValue(Ar, Struct, Tag, TEXT("element count larger than the stored value"));
        Array.EmptyValues(0);
        return EStoredValue::PassedOver;
    }
    Array.EmptyValues(Count);
    Array.AddValues(Count);
    const EValueConversion Conversion = FindConversion(Tag.ElementType, Inner, true);
    if (Conversion == EValueConversion::None) return EStoredValue::PassedOver;
    for (int32 Index = 0; Index < Count && !Ar.IsError(); ++Index) {
        ReadConverted(Ar, Conversion, Inner, Array.GetRawPtr(Index), Tag, DefaultsStruct);
    }
    return EStoredValue::Consumed;
}

// One stored value whose tag names a property of the struct: the conversions, then the
// property's own form.
EStoredValue ReadStoredValue(FArchive& Ar, const UStruct* Struct, UProperty* Property, uint8* Data,
                             const FPropertyTag& Tag, const UStruct* DefaultsStruct, const uint8* Defaults) {
    uint8* Value = Property->ValueAddressIn<uint8>(Data, Tag.ArrayIndex);
    const FName PropertyType = Property->GetTypeName();

    const EValueConversion Conversion = FindConversion(Tag.Type, Property, false);
    if (Conversion != EValueConversion::None) {
        ReadConverted(Ar, Conversion, Property, Value, Tag, DefaultsStruct);
        return EStoredValue::Consumed;
    }
    if (Tag.Type == NAME_IntProperty && PropertyType == NAME_BoolProperty) {
        int32 Stored = 0;
        Ar << Stored;
        static_cast<const UBoolProperty*>(Property)->SetPropertyValue(Value, Stored != 0);
        return EStoredValue::Consumed;
    }
    if (IsKind(Property, CASTCLASS_StructProperty)) {
        const UScriptStruct* PropertyStruct = static_cast<const UStructProperty*>(Property)->Struct;
        const bool bMismatch = PropertyStruct &&
                               (PropertyType != Tag.Type ||
                                (Tag.Type == NAME_StructProperty && PropertyStruct->GetFName() != Tag.StructName));
        if (bMismatch && (PropertyStruct->StructFlags & SF_NativeMismatchedTag) && PropertyStruct->NativeStructOps) {
            return PropertyStruct->NativeStructOps->SerializeFromMismatchedTag(Tag, Ar, Value) ? EStoredValue::Consumed
                                                                                              : EStoredValue::PassedOver;
        }
    }
    if (Tag.Type != PropertyType) {
        ReportTaggedValue(Ar, Struct, Tag, *FString::Printf(TEXT("stored type does not fit the property's %s"),
                                                           *PropertyType.ToString()));
        return EStoredValue::PassedOver;
    }
    if (PropertyType == NAME_ArrayProperty) {
        const UArrayProperty* Array = static_cast<const UArrayProperty*>(Property);
        if (!Tag.ElementType.IsNone() && Array->Inner && Tag.ElementType != Array->Inner->GetTypeName()) {
            return ReadConvertedArray(Ar, Array, Value, Tag, Struct, DefaultsStruct);
        }
    } else if (PropertyType == NAME_StructProperty) {
        const UScriptStruct* PropertyStruct = static_cast<const UStructProperty*>(Property)->Struct;
        if (PropertyStruct && Tag.StructName != PropertyStruct->GetFName()) {
            bool bAccepted = false;
            if (Ar.GetPackageFileVersion() < TaggedPropertyDetail::VerStructGuidInTag) {
                const bool bUntagged = Ar.WantsUntaggedProperties() ||
                                       (PropertyStruct->StructFlags & SF_SerializeUntagged) ||
                                       (PropertyStruct->StructFlags & SF_NativeSerialize);
                bAccepted = !bUntagged;
            } else {
                // From version 441 a renamed struct is accepted by its identity GUID; a zero GUID
                // identifies nothing.
                bAccepted = Tag.StructGuid.IsValid() && Tag.StructGuid == PropertyStruct->GetStructGuid();
            }
            if (!bAccepted) {
                ReportTaggedValue(Ar, Struct, Tag, TEXT("stored struct does not fit the property's struct"));
                return EStoredValue::PassedOver;
            }
        }
    }
    if (!Property->ShouldStoreValue(Ar)) return EStoredValue::PassedOver;
    if (PropertyType == NAME_ByteProperty) {
        const UEnum* Enum = static_cast<const UByteProperty*>(Property)->Enum;
        if (!Tag.EnumName.IsNone() && !Enum) {
            *Value = ReadEnumeratorAsByte(Ar, Tag.EnumName, DefaultsStruct);
            return EStoredValue::Consumed;
        }
        if (Tag.EnumName.IsNone() && Enum) {
            Ar << *Value;
            return EStoredValue::Consumed;
        }
    }
    Tag.SerializeValue(Ar, Property, Value, DefaultElement(Property, Tag.ArrayIndex, DefaultsStruct, Defaults));
    return EStoredValue::Consumed;
}

// Lists nest through struct values (a struct may hold an array of itself), so stored data
// decides how deep loading recurses; deeper data than this is refused instead of running the
// thread out of stack (loading threads have smaller stacks than the game thread). Real data
// nests a handful of levels.
constexpr int32 MaxNestedTaggedLists = 128;
thread_local int32 GNestedTaggedLists = 0;

void LoadTaggedList(FArchive& Ar, const UStruct* Struct, uint8* Data, const UStruct* DefaultsStruct, const uint8* Defaults) {
    struct FNestingScope {
        FNestingScope() { ++GNestedTaggedLists; }
        ~FNestingScope() { --GNestedTaggedLists; }
    } Nesting;
    if (GNestedTaggedLists > MaxNestedTaggedLists) {
        FPropertyTag Where;
        Where.Name = Struct->GetFName();
        ReportTaggedValue(Ar, Struct, Where, TEXT("stored values nest too deeply"));
        Ar.SetError();
        return;
    }
    UProperty* Property = Struct->PropertyChain;
    int32 Remaining = Property ? Property->ArrayDim : 0;
    bool bAdvance = false;
    for (;;) {
        FPropertyTag Tag;
        Ar << Tag;
        // A name outside the name table ends the list; what follows is not this list's.
        if (Tag.Name.IsNone() || !IsValidNameTableEntry(Tag.Name) || Ar.IsError()) break;

        if (bAdvance && --Remaining <= 0) {
            Property = NextStoredProperty(Property->NextInPropertyLink, Ar);
            Remaining = Property ? Property->ArrayDim : 0;
            bAdvance = false;
        }
        if (!Property || Property->GetFName() != Tag.Name) {
            if (Ar.IsSaveGame()) {
                LoadTaggedPropertyRedirects();
                for (const UStruct* Owner = Struct; Owner; Owner = Owner->GetSuperStruct()) {
                    const FName NewName = FindTaggedPropertyRedirect(Owner->GetFName(), Tag.Name);
                    if (!NewName.IsNone()) {
                        Tag.Name = NewName;
                        break;
                    }
                }
            }
            Property = FindInChain(Struct->PropertyChain, Property, Tag.Name);
            Remaining = Property ? Property->ArrayDim : 0;
        }

        // A struct renamed through the engine's struct redirects still fits its property.
        if (Property && Tag.Type == NAME_StructProperty && IsKind(Property, CASTCLASS_StructProperty)) {
            const UScriptStruct* PropertyStruct = static_cast<const UStructProperty*>(Property)->Struct;
            const FName* NewName = GetLinkerRedirects().StructRedirects.Find(Tag.StructName);
            if (PropertyStruct && NewName && *NewName == PropertyStruct->GetFName()) Tag.StructName = *NewName;
        }

        const int64 ValueStart = Ar.Tell();
        const int64 TotalSize = Ar.TotalSize();
        // A size the data cannot hold is corrupt: nothing after it can be trusted.
        if (Tag.Size < 0 || (ValueStart >= 0 && TotalSize >= 0 && int64(Tag.Size) > TotalSize - ValueStart)) {
            ReportTaggedValue(Ar, Struct, Tag, TEXT("value size runs past the end of the data"));
            Ar.SetError();
            break;
        }

        EStoredValue Outcome = EStoredValue::PassedOver;
        if (!Property || Property->HasAnyPropertyFlags(CPF_EditorOnly)) {
            Outcome = EStoredValue::PassedOver;
        } else if (Tag.ArrayIndex < 0 || Tag.ArrayIndex >= Property->ArrayDim) {
            ReportTaggedValue(Ar, Struct, Tag, *FString::Printf(TEXT("array index %d outside the property's %d elements"),
                                                               Tag.ArrayIndex, Property->ArrayDim));
        } else {
            Outcome = ReadStoredValue(Ar, Struct, Property, Data, Tag, DefaultsStruct, Defaults);
        }
        if (Ar.IsError()) break;

        if (Outcome == EStoredValue::Consumed) {
            bAdvance = true;
            // A value that read a different number of bytes than its tag states would leave the
            // stream out of step: it is reported and the stream is put back on the next tag.
            if (ValueStart >= 0) {
                const int64 ValueEnd = ValueStart + Tag.Size;
                if (Ar.Tell() != ValueEnd) {
                    ReportTaggedValue(Ar, Struct, Tag, *FString::Printf(TEXT("value read %lld bytes, its tag states %d"),
                                                                       (long long)(Ar.Tell() - ValueStart), Tag.Size));
                    Ar.Seek(ValueEnd);
                }
            }
        } else {
            bAdvance = false;
            PassOverValue(Ar, ValueStart, Tag.Size);
        }
    }
}

void SaveTaggedList(FArchive& Ar, const UStruct* Struct, uint8* Data, const UStruct* DefaultsStruct, const uint8* Defaults) {
    const bool bAtomic = DefaultsStruct && HasAnyCastFlags(DefaultsStruct, CASTCLASS_ScriptStruct) &&
                         (static_cast<const UScriptStruct*>(DefaultsStruct)->StructFlags & SF_Atomic);
    const bool bIsClass = HasAnyCastFlags(Struct, CASTCLASS_Class);
    const bool bNoDelta = Ar.IsNoDelta();
    const uint32 PortFlags = Ar.GetPortFlags();
    for (UProperty* Property = Struct->PropertyChain; Property; Property = Property->NextInPropertyLink) {
        if (!Property->ShouldStoreValue(Ar)) continue;
        for (int32 Index = 0; Index < Property->ArrayDim; ++Index) {
            uint8* Value = Property->ValueAddressIn<uint8>(Data, Index);
            const uint8* Default = DefaultElement(Property, Index, DefaultsStruct, Defaults);
            if (!bNoDelta && (Defaults || bIsClass) && Property->Identical(Value, Default, PortFlags)) continue;
            // Atomic structs are written whole: nested values do not compare with defaults.
            if (bAtomic) Default = nullptr;

            FPropertyTag Tag(Property, Index, Value);
            Ar << Tag;
            const int64 ValueStart = Ar.Tell();
            Tag.SerializeValue(Ar, Property, Value, Default);
            const int64 Written = Ar.Tell() - ValueStart;
            if (Written > INT32_MAX) {
                // A stored size is signed 32-bit; a larger value could never be read back.
                Ar.SetError();
                return;
            }
            Tag.Size = int32(Written);
            if (Tag.Size > 0 && Tag.SizePosition >= 0) {
                const int64 End = Ar.Tell();
                Ar.Seek(Tag.SizePosition);
                Ar << Tag.Size;
                Ar.Seek(End);
            }
        }
    }
    FName None;
    Ar << None;
}

void SerializeElementsUntagged(FArchive& Ar, const UProperty* Property, uint8* Data) {
    const UProperty* Outer = Ar.GetSerializedProperty();
    Ar.SetSerializedProperty(Property);
    for (int32 Index = 0; Index < Property->ArrayDim; ++Index) {
        Property->SerializeItem(Ar, Property->ValueAddressIn(Data, Index), nullptr);
    }
    Ar.SetSerializedProperty(Outer);
}

} // namespace TaggedPropertyDetail

void UStruct::SerializeTagged(FArchive& Ar, uint8* Data, const UStruct* DefaultsStruct, const uint8* Defaults) const {
    if (Ar.IsLoading()) {
        TaggedPropertyDetail::LoadTaggedList(Ar, this, Data, DefaultsStruct, Defaults);
    } else {
        TaggedPropertyDetail::SaveTaggedList(Ar, this, Data, DefaultsStruct, Defaults);
    }
}

void UStruct::SerializeUntagged(FArchive& Ar, uint8* Data) const {
    if (Ar.IsObjectReferenceCollector()) {
        for (UProperty* Property = ReferenceChain; Property; Property = Property->NextInReferenceLink) {
            if (Property->ShouldStoreValue(Ar)) TaggedPropertyDetail::SerializeElementsUntagged(Ar, Property, Data);
        }
        return;
    }
    for (UProperty* Property = PropertyChain; Property; Property = Property->NextInPropertyLink) {
        if (Property->ShouldStoreValue(Ar)) TaggedPropertyDetail::SerializeElementsUntagged(Ar, Property, Data);
    }
}

void UStruct::SerializeUntaggedDelta(FArchive& Ar, uint8* Data, const uint8* DefaultData, const UStruct* DefaultStruct) const {
    if (!DefaultData || !DefaultStruct) {
        SerializeUntagged(Ar, Data);
        return;
    }
    const uint32 PortFlags = Ar.GetPortFlags();
    for (FFieldWalk Field(this, CASTCLASS_Property, FFieldWalk::IncludeSupers | FFieldWalk::IncludeDeprecated); Field; ++Field) {
        const UProperty* Property = static_cast<const UProperty*>(*Field);
        if (!Property->ShouldStoreValue(Ar)) continue;
        for (int32 Index = 0; Index < Property->ArrayDim; ++Index) {
            uint8* Value = Property->ValueAddressIn<uint8>(Data, Index);
            const uint8* Default = TaggedPropertyDetail::DefaultElement(Property, Index, DefaultStruct, DefaultData);
            if (Property->Identical(Value, Default, PortFlags)) continue;
            const UProperty* Outer = Ar.GetSerializedProperty();
            Ar.SetSerializedProperty(Property);
            Property->SerializeItem(Ar, Value, Default);
            Ar.SetSerializedProperty(Outer);
        }
    }
}

void UClass::SerializeClassDefaults(UObject* Object, FArchive& Ar) {
    ++Ar.SerializingDefaults;
    UClass* SuperClass = GetSuperClass();
    // A class default object's archetype is its super class's default object.
    const uint8* Archetype =
        SuperClass && SuperClass->ClassDefaultObject ? reinterpret_cast<const uint8*>(SuperClass->ClassDefaultObject) : nullptr;
    uint8* Data = reinterpret_cast<uint8*>(Object);
    if ((Ar.IsLoading() || Ar.IsSaving()) && !Ar.WantsUntaggedProperties()) {
        SerializeTagged(Ar, Data, SuperClass, Archetype);
    } else if (Ar.GetPortFlags() != 0) {
        SerializeUntaggedDelta(Ar, Data, Archetype, SuperClass);
    } else {
        SerializeUntagged(Ar, Data);
    }
    --Ar.SerializingDefaults;
}
