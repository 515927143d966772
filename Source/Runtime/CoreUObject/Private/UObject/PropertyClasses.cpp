// The property kinds and the enumeration record as intrinsic classes of "/Script/CoreUObject",
// with the constructor functions their registration passes, and the builder of native
// enumerations.
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/Enum.h"
#include "UObject/MapProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NativeEnum.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/Package.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"
#include "UObject/WeakObjectPtr.h"
#include "Internationalization/Text.h"

// ---- Constructor functions: the value size of each concrete kind (struct kinds learn theirs
// from the struct at linking) ----

UBoolProperty::UBoolProperty(const FObjectInitializer& Initializer) : UProperty(Initializer) {
    SetStorageLayout(1, false, 1);
}
UStrProperty::UStrProperty(const FObjectInitializer& Initializer) : UProperty(Initializer) {
    ElementSize = int32(sizeof(FString));
}
UNameProperty::UNameProperty(const FObjectInitializer& Initializer) : UProperty(Initializer) {
    ElementSize = int32(sizeof(FName));
}
UTextProperty::UTextProperty(const FObjectInitializer& Initializer) : UProperty(Initializer) {
    ElementSize = int32(sizeof(FText));
}
UObjectProperty::UObjectProperty(const FObjectInitializer& Initializer) : UObjectPropertyBase(Initializer) {
    ElementSize = int32(sizeof(UObject*));
}
UClassProperty::UClassProperty(const FObjectInitializer& Initializer) : UObjectProperty(Initializer) {}
UWeakObjectProperty::UWeakObjectProperty(const FObjectInitializer& Initializer) : UObjectPropertyBase(Initializer) {
    ElementSize = int32(sizeof(FWeakObjectPtr));
}
UInterfaceProperty::UInterfaceProperty(const FObjectInitializer& Initializer) : UProperty(Initializer) {
    ElementSize = int32(sizeof(FScriptInterfaceValue));
}
UArrayProperty::UArrayProperty(const FObjectInitializer& Initializer) : UProperty(Initializer) {
    ElementSize = int32(sizeof(FScriptArray));
}
UMapProperty::UMapProperty(const FObjectInitializer& Initializer) : UProperty(Initializer) {
    ElementSize = int32(sizeof(FScriptMap));
}

// ---- Registrations. Abstract bases carry CLF_Abstract; the registration adds CLF_Native and
// completion ors in the supers' cast flags. ----

#define FW_PROPERTY_CLASS(TClass, InClassFlags, InCastFlag) \
    IMPLEMENT_OBJECT_CLASS_EX(TClass, u"/Script/CoreUObject", InClassFlags, InCastFlag, u"Engine") {}

FW_PROPERTY_CLASS(UProperty, CLF_Intrinsic | CLF_Abstract, CASTCLASS_Property)
FW_PROPERTY_CLASS(UNumericProperty, CLF_Intrinsic | CLF_Abstract, CASTCLASS_NumericProperty)
FW_PROPERTY_CLASS(UByteProperty, CLF_Intrinsic, CASTCLASS_ByteProperty)
FW_PROPERTY_CLASS(UInt8Property, CLF_Intrinsic, CASTCLASS_Int8Property)
FW_PROPERTY_CLASS(UInt16Property, CLF_Intrinsic, CASTCLASS_Int16Property)
FW_PROPERTY_CLASS(UUInt16Property, CLF_Intrinsic, CASTCLASS_UInt16Property)
FW_PROPERTY_CLASS(UIntProperty, CLF_Intrinsic, CASTCLASS_IntProperty)
FW_PROPERTY_CLASS(UUInt32Property, CLF_Intrinsic, CASTCLASS_UInt32Property)
FW_PROPERTY_CLASS(UInt64Property, CLF_Intrinsic, CASTCLASS_Int64Property)
FW_PROPERTY_CLASS(UUInt64Property, CLF_Intrinsic, CASTCLASS_UInt64Property)
FW_PROPERTY_CLASS(UFloatProperty, CLF_Intrinsic, CASTCLASS_FloatProperty)
FW_PROPERTY_CLASS(UDoubleProperty, CLF_Intrinsic, CASTCLASS_DoubleProperty)
FW_PROPERTY_CLASS(UBoolProperty, CLF_Intrinsic, CASTCLASS_BoolProperty)
FW_PROPERTY_CLASS(UStrProperty, CLF_Intrinsic, CASTCLASS_StrProperty)
FW_PROPERTY_CLASS(UNameProperty, CLF_Intrinsic, CASTCLASS_NameProperty)
FW_PROPERTY_CLASS(UTextProperty, CLF_Intrinsic, CASTCLASS_TextProperty)
FW_PROPERTY_CLASS(UObjectPropertyBase, CLF_Intrinsic | CLF_Abstract, CASTCLASS_ObjectPropertyBase)
FW_PROPERTY_CLASS(UObjectProperty, CLF_Intrinsic, CASTCLASS_ObjectProperty)
FW_PROPERTY_CLASS(UClassProperty, CLF_Intrinsic, CASTCLASS_ClassProperty)
FW_PROPERTY_CLASS(UWeakObjectProperty, CLF_Intrinsic, CASTCLASS_WeakObjectProperty)
FW_PROPERTY_CLASS(UInterfaceProperty, CLF_Intrinsic, CASTCLASS_InterfaceProperty)
FW_PROPERTY_CLASS(UArrayProperty, CLF_Intrinsic, CASTCLASS_ArrayProperty)
FW_PROPERTY_CLASS(UMapProperty, CLF_Intrinsic, CASTCLASS_MapProperty)
FW_PROPERTY_CLASS(UStructProperty, CLF_Intrinsic, CASTCLASS_StructProperty)
FW_PROPERTY_CLASS(UEnum, CLF_Intrinsic, CASTCLASS_Enum)

#undef FW_PROPERTY_CLASS

// ---- Native enumerations ----

UEnum* BuildNativeEnum(UEnum*& Cache, const TCHAR* PackageName, const TCHAR* EnumName, int32 NameForm,
                       std::initializer_list<const TCHAR*> ShortNames) {
    if (Cache != nullptr) return Cache;
    UPackage* Package = CreatePackageObject(nullptr, PackageName);
    UEnum* Enum = NewObject<UEnum>(Package, UEnum::StaticClass(), FName(EnumName), RF_Public | RF_Native | RF_Transient);
    Cache = Enum;
    TArray<FName> Names;
    for (const TCHAR* Short : ShortNames) {
        Names.Add(NameForm != 0 ? FName(*FString::Printf(u"%s::%s", EnumName, Short)) : FName(Short));
    }
    // The count entry of a namespaced enumeration is named after the enumeration, whatever its
    // value names share; form 0 takes the common prefix (SetValueNames).
    if (NameForm != 0) Names.Add(FName(*FString::Printf(u"%s::%s_MAX", EnumName, EnumName)));
    Enum->SetValueNames(Names, NameForm);
    return Enum;
}

NativeEnumDetail::FEnumRegistrar::FEnumRegistrar(UEnum* (*Getter)(), const TCHAR* PackageName) {
    AddDeferredEnumRegistration(Getter, PackageName);
}
