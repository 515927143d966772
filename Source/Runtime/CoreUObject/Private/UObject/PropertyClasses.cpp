// The property kinds and the enumeration record as intrinsic classes of "/Script/CoreUObject",
// with the constructor functions their registration passes, and the builder of native
// enumerations.
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/DelegateProperty.h"
#include "UObject/Enum.h"
#include "UObject/MapProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NativeEnum.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/Package.h"
#include "UObject/SoftObjectProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/WeakObjectPtr.h"
#include "Internationalization/Text.h"
#include "UObject/GarbageCollection.h"
#include "UObject/ReferenceTokenStream.h"

#include <bit>
#include <cstddef>

// ---- Constructor functions: the value size of each concrete kind (struct kinds learn theirs
// from the struct at linking) ----

UBoolProperty::UBoolProperty(const FObjectInitializer& Initializer) : UProperty(Initializer) {
    // The bool kind sets its size through SetStorageLayout rather than writing ElementSize
    // directly.
    SetStorageLayout(1, false, 1);
}
UStrProperty::UStrProperty(const FObjectInitializer& Initializer) : UProperty(Initializer) {
    // Each of these kinds stores one native value per element, so ElementSize is the size of that
    // value type.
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
// Inherits the object-pointer element size from UObjectProperty's constructor.
UClassProperty::UClassProperty(const FObjectInitializer& Initializer) : UObjectProperty(Initializer) {}
UWeakObjectProperty::UWeakObjectProperty(const FObjectInitializer& Initializer) : UObjectPropertyBase(Initializer) {
    ElementSize = int32(sizeof(FWeakObjectPtr));
}
UInterfaceProperty::UInterfaceProperty(const FObjectInitializer& Initializer) : UProperty(Initializer) {
    ElementSize = int32(sizeof(FScriptInterfaceValue));
}
UDelegateProperty::UDelegateProperty(const FObjectInitializer& Initializer) : UProperty(Initializer) {
    ElementSize = int32(sizeof(FScriptBinding));
}
UMulticastDelegateProperty::UMulticastDelegateProperty(const FObjectInitializer& Initializer) : UProperty(Initializer) {
    ElementSize = int32(sizeof(FMulticastScriptDelegate));
}
UArrayProperty::UArrayProperty(const FObjectInitializer& Initializer) : UProperty(Initializer) {
    ElementSize = int32(sizeof(FScriptArray));
}
UMapProperty::UMapProperty(const FObjectInitializer& Initializer) : UProperty(Initializer) {
    ElementSize = int32(sizeof(FScriptMap));
}

// ---- What each kind's description references: reported by its class's reference collector, and
// the members its class adds to the reference token stream ----

namespace PropertyClassReferences {

// The byte offset of a pointer member inside instances of TClass.
template <typename TClass, typename TMember, typename TDeclaring>
int32 OffsetOf(TMember TDeclaring::*Member) {
    // Converts a member pointer of the declaring class into one of TClass. It then reads the
    // pointer's representation as a byte offset, which relies on member pointers being represented
    // as plain offsets.
    TMember TClass::*Own = Member;
    return int32(std::bit_cast<std::ptrdiff_t>(Own));
}

template <typename TPointer>
FORCEINLINE void Report(FReferenceCollector& Collector, TPointer*& Slot, const UObject* Referencer) {
    Collector.AddReferencedObject(Slot, Referencer);
}

void CollectObjectPropertyBase(UObject* Object, FReferenceCollector& Collector) {
    // Used by every object-pointer kind whose only extra reference is its property class.
    Report(Collector, static_cast<UObjectPropertyBase*>(Object)->PropertyClass, Object);
}
void CollectClassProperty(UObject* Object, FReferenceCollector& Collector) {
    UClassProperty* Property = static_cast<UClassProperty*>(Object);
    // Reports the meta class and then the property class. The asset-class collector below reports
    // the same pair.
    Report(Collector, Property->MetaClass, Object);
    Report(Collector, Property->PropertyClass, Object);
}
void CollectAssetClassProperty(UObject* Object, FReferenceCollector& Collector) {
    UAssetClassProperty* Property = static_cast<UAssetClassProperty*>(Object);
    Report(Collector, Property->MetaClass, Object);
    Report(Collector, Property->PropertyClass, Object);
}
void CollectArrayProperty(UObject* Object, FReferenceCollector& Collector) {
    // Reports the property that describes the array's elements.
    Report(Collector, static_cast<UArrayProperty*>(Object)->Inner, Object);
}
void CollectByteProperty(UObject* Object, FReferenceCollector& Collector) {
    Report(Collector, static_cast<UByteProperty*>(Object)->Enum, Object);
}
void CollectStructProperty(UObject* Object, FReferenceCollector& Collector) {
    Report(Collector, static_cast<UStructProperty*>(Object)->Struct, Object);
}
void CollectMapProperty(UObject* Object, FReferenceCollector& Collector) {
    UMapProperty* Property = static_cast<UMapProperty*>(Object);
    // Reports both the key property and the value property.
    Report(Collector, Property->KeyProp, Object);
    Report(Collector, Property->ValueProp, Object);
}

} // namespace PropertyClassReferences

// ---- Registrations. Abstract bases carry CLF_Abstract; the registration adds CLF_Native and
// completion ors in the supers' cast flags. ----

#define FW_PROPERTY_CLASS(TClass, InClassFlags, InCastFlag) \
    IMPLEMENT_OBJECT_CLASS_EX(TClass, u"/Script/CoreUObject", InClassFlags, InCastFlag, u"Engine") {}

// A kind whose description references objects: its collector, then its own tokens in order.
#define FW_PROPERTY_CLASS_REFERENCING(TClass, InClassFlags, InCastFlag, InCollector, ...)               \
    IMPLEMENT_OBJECT_CLASS_EX(TClass, u"/Script/CoreUObject", InClassFlags, InCastFlag, u"Engine") {      \
        UClass* Class = Builder.GetClass();                                                               \
        using namespace PropertyClassReferences;                                                          \
        Class->ReferenceCollectorFn = &InCollector;                                                       \
        using ThisKind = TClass;                                                                          \
        __VA_ARGS__                                                                                       \
    }
// Emits an object token at the member's offset inside ThisKind, named after the member as a
// u-prefixed literal. For example, Enum gives u"Enum". Tokens are emitted in the order they are
// listed.
#define FW_REFERENCE_TOKEN(Member) Class->EmitObjectToken(OffsetOf<ThisKind>(&ThisKind::Member), u## #Member);

// The property base and the numeric base are abstract. Every other kind listed here is concrete.
FW_PROPERTY_CLASS(UProperty, CLF_Intrinsic | CLF_Abstract, CASTCLASS_Property)
FW_PROPERTY_CLASS(UNumericProperty, CLF_Intrinsic | CLF_Abstract, CASTCLASS_NumericProperty)
FW_PROPERTY_CLASS_REFERENCING(UByteProperty, CLF_Intrinsic, CASTCLASS_ByteProperty, CollectByteProperty, FW_REFERENCE_TOKEN(Enum))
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
FW_PROPERTY_CLASS_REFERENCING(UObjectPropertyBase, CLF_Intrinsic | CLF_Abstract, CASTCLASS_ObjectPropertyBase,
                              CollectObjectPropertyBase, FW_REFERENCE_TOKEN(PropertyClass))
FW_PROPERTY_CLASS_REFERENCING(UObjectProperty, CLF_Intrinsic, CASTCLASS_ObjectProperty, CollectObjectPropertyBase)
FW_PROPERTY_CLASS_REFERENCING(UClassProperty, CLF_Intrinsic, CASTCLASS_ClassProperty, CollectClassProperty,
                              FW_REFERENCE_TOKEN(MetaClass))
FW_PROPERTY_CLASS_REFERENCING(UWeakObjectProperty, CLF_Intrinsic, CASTCLASS_WeakObjectProperty, CollectObjectPropertyBase)
FW_PROPERTY_CLASS_REFERENCING(ULazyObjectProperty, CLF_Intrinsic, CASTCLASS_LazyObjectProperty, CollectObjectPropertyBase)
FW_PROPERTY_CLASS_REFERENCING(UAssetObjectProperty, CLF_Intrinsic, CASTCLASS_AssetObjectProperty, CollectObjectPropertyBase)
FW_PROPERTY_CLASS_REFERENCING(UAssetClassProperty, CLF_Intrinsic, CASTCLASS_AssetClassProperty, CollectAssetClassProperty,
                              FW_REFERENCE_TOKEN(MetaClass))
// The interface class reaches the collector through the token only.
FW_PROPERTY_CLASS_REFERENCING(UInterfaceProperty, CLF_Intrinsic, CASTCLASS_InterfaceProperty, CollectNoReferences,
                              FW_REFERENCE_TOKEN(InterfaceClass))
FW_PROPERTY_CLASS_REFERENCING(UArrayProperty, CLF_Intrinsic, CASTCLASS_ArrayProperty, CollectArrayProperty,
                              FW_REFERENCE_TOKEN(Inner))
FW_PROPERTY_CLASS_REFERENCING(UMapProperty, CLF_Intrinsic, CASTCLASS_MapProperty, CollectMapProperty,
                              FW_REFERENCE_TOKEN(KeyProp) FW_REFERENCE_TOKEN(ValueProp))
// The signature function reaches the collector through the token only.
FW_PROPERTY_CLASS_REFERENCING(UDelegateProperty, CLF_Intrinsic, CASTCLASS_DelegateProperty, CollectNoReferences,
                              FW_REFERENCE_TOKEN(SignatureFunction))
FW_PROPERTY_CLASS_REFERENCING(UMulticastDelegateProperty, CLF_Intrinsic, CASTCLASS_MulticastDelegateProperty,
                              CollectNoReferences, FW_REFERENCE_TOKEN(SignatureFunction))
FW_PROPERTY_CLASS_REFERENCING(UStructProperty, CLF_Intrinsic, CASTCLASS_StructProperty, CollectStructProperty,
                              FW_REFERENCE_TOKEN(Struct))
FW_PROPERTY_CLASS(UEnum, CLF_Intrinsic, CASTCLASS_Enum)

#undef FW_REFERENCE_TOKEN
#undef FW_PROPERTY_CLASS_REFERENCING
#undef FW_PROPERTY_CLASS

// ---- Native enumerations ----

UEnum* BuildNativeEnum(UEnum*& Cache, const TCHAR* PackageName, const TCHAR* EnumName, int32 NameForm,
                       std::initializer_list<const TCHAR*> ShortNames) {
    // Later calls return the cached enumeration, so the package and object are created only on the
    // first call.
    if (Cache != nullptr) return Cache;
    UPackage* Package = CreatePackageObject(nullptr, PackageName);
    UEnum* Enum = NewObject<UEnum>(Package, UEnum::StaticClass(), FName(EnumName), RF_Public | RF_Native | RF_Transient);
    // The cache is filled before the value names are set.
    Cache = Enum;
    TArray<FName> Names;
    for (const TCHAR* Short : ShortNames) {
        // A nonzero form qualifies each name with the enumeration name. For example, EnumName
        // "EColor" with "Red" and "Green" gives "EColor::Red", "EColor::Green" and then
        // "EColor::EColor_MAX". Form 0 keeps "Red" and "Green" as they are and adds no count entry
        // here.
        Names.Add(NameForm != 0 ? FName(*FString::Printf(u"%s::%s", EnumName, Short)) : FName(Short));
    }
    // The count entry of a namespaced enumeration is named after the enumeration, whatever its
    // value names share; form 0 takes the common prefix (SetValueNames).
    if (NameForm != 0) Names.Add(FName(*FString::Printf(u"%s::%s_MAX", EnumName, EnumName)));
    Enum->SetValueNames(Names, NameForm);
    return Enum;
}

NativeEnumDetail::FEnumRegistrar::FEnumRegistrar(UEnum* (*Getter)(), const TCHAR* PackageName) {
    // Registration is deferred. Only the getter and the package name are stored, and the getter is
    // what later builds the enumeration.
    AddDeferredEnumRegistration(Getter, PackageName);
}
