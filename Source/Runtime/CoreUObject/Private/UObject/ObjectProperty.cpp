/*
 * Implements the reflected properties that hold object references: a plain object pointer, a class
 * pointer limited by a meta class, a weak pointer, and an interface value that pairs an object
 * with its interface address. UObjectPropertyBase does the shared work (serializing the property
 * class, comparison, hashing, copying to and from script memory, and instancing subobject values)
 * through GetObjectValue and SetObjectValue, which each value kind supplies; the base versions
 * stop the program. Deep comparison of instanced subobjects records in-progress pairs in a static
 * list so that cycles end. The interface property derives straight from UProperty and reads and
 * writes its values itself.
 */
#include "UObject/ObjectProperty.h"

#include "UObject/LinkerPlaceholders.h"

#include "Serialization/Archive.h"
#include "UObject/ObjectInstancingGraph.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtr.h"

namespace ObjectPropertyDetail {

// A class flag: a newer version of the class exists (the class is being replaced).
constexpr uint32 ClassNewerVersionExists = 0x80000000u;

// Stops the program with a fatal error naming the operation. The base-class value accessors use
// it, since each concrete property kind must override them.
FW_NORETURN void MissingFamilyOperation(const TCHAR* Operation) {
    LowLevelFatalError(__FILE__, __LINE__, u"Pure virtual not implemented (%s)", Operation);
}

// The pairs of objects being compared deeply right now, with their port flags: meeting one again
// means a reference cycle, which counts as identical. Comparison runs on the game thread.
struct FInstancedComparison {
    // All three members must match for a pair to count as already in progress, so the same objects
    // compared under different flags are compared again.
    UObject* A;
    UObject* B;
    uint32 PortFlags;
    bool operator==(const FInstancedComparison& Other) const {
        return A == Other.A && B == Other.B && PortFlags == Other.PortFlags;
    }
};
// One list is shared by every comparison; an entry is added before the property walk and removed
// after it.
TArray<FInstancedComparison>& ComparisonsInProgress() {
    static TArray<FInstancedComparison> InProgress;
    return InProgress;
}

// True only when the class default object directly owns an object of that name that is flagged as
// a default subobject; a class without a default object answers false.
bool ClassHasDefaultSubobjectNamed(const UClass* Class, FName Name) {
    UObject* DefaultObject = Class->ClassDefaultObject;
    if (DefaultObject == nullptr) return false;
    UObject* Found = StaticFindObject(nullptr, DefaultObject, *Name.ToString(), false);
    return Found != nullptr && Found->GetOuter() == DefaultObject && Found->HasAnyFlags(RF_DefaultSubObject);
}

// Gives the address of element Index of a fixed array whose elements lie ElementSize bytes apart;
// for example, base 1000, size 8 and index 2 give 1016.
FORCEINLINE uint8* ElementAt(void* Base, int32 ElementSize, int32 Index) { return static_cast<uint8*>(Base) + Index * ElementSize; }
FORCEINLINE const uint8* ElementAt(const void* Base, int32 ElementSize, int32 Index) {
    return static_cast<const uint8*>(Base) + Index * ElementSize;
}

} // namespace ObjectPropertyDetail

// ---- UObjectPropertyBase ----

UObjectPropertyBase::UObjectPropertyBase(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : UProperty(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {}

// PropertyClass is the class a referenced object must derive from; EnsureValueFitsClass and
// ParseObjectReference enforce it.
UObjectPropertyBase::UObjectPropertyBase(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags,
                                         UClass* InPropertyClass)
    : UProperty(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags), PropertyClass(InPropertyClass) {}

// When saving, the local copy leaves PropertyClass unchanged. On load, the object read becomes the
// class and is registered in case it is a placeholder of deferred loading.
void UObjectPropertyBase::SerializeToArchive(FArchive& Ar) {
    UProperty::SerializeToArchive(Ar);
    UObject* ClassObject = PropertyClass;
    Ar.SerializeObject(ClassObject);
    if (Ar.IsLoading()) {
        PropertyClass = static_cast<UClass*>(ClassObject);
        TrackPlaceholderType(this, ClassObject);
    }
}

FName UObjectPropertyBase::GetTypeName() const { return FName(u"ObjectProperty"); }

UObject* UObjectPropertyBase::GetObjectValue(const void*) const {
    ObjectPropertyDetail::MissingFamilyOperation(u"UObjectPropertyBase::GetObjectValue");
}

void UObjectPropertyBase::SetObjectValue(void*, UObject*) const {
    ObjectPropertyDetail::MissingFamilyOperation(u"UObjectPropertyBase::SetObjectValue");
}

// Clears a value whose object does not derive from PropertyClass, unless exactly one of the two
// classes is flagged as replaced. For example, with both classes unflagged, or both flagged, and
// no derivation, the value is cleared.
void UObjectPropertyBase::EnsureValueFitsClass(void* Address) const {
    UObject* Object = GetObjectValue(Address);
    if (Object == nullptr || PropertyClass == nullptr) return;
    const UClass* ObjectClass = Object->GetClass();
    if (ObjectClass->DerivesFrom(PropertyClass)) return;
    // While one side is being replaced by a newer version of itself the two cannot be compared.
    const bool bPropertyClassReplaced = (PropertyClass->ClassFlags & ObjectPropertyDetail::ClassNewerVersionExists) != 0;
    const bool bObjectClassReplaced = (ObjectClass->ClassFlags & ObjectPropertyDetail::ClassNewerVersionExists) != 0;
    if (bPropertyClassReplaced != bObjectClassReplaced) return;
    SetObjectValue(Address, nullptr);
}

// Mixes the pointer, with its low four bits dropped, through three rounds of subtract, xor and
// shift; only the third word C is returned as the 32-bit hash.
uint32 UObjectPropertyBase::PointerHash(const void* Pointer) {
    uint32 A = 0x9E3779B9u + uint32(reinterpret_cast<UPTRINT>(Pointer) >> 4);
    uint32 B = 0x9E3779B9u;
    uint32 C = 0;
    A -= B; A -= C; A ^= C >> 13; B -= C; B -= A; B ^= A << 8; C -= A; C -= B; C ^= B >> 13;
    A -= B; A -= C; A ^= C >> 12; B -= C; B -= A; B ^= A << 16; C -= A; C -= B; C ^= B >> 5;
    A -= B; A -= C; A ^= C >> 3; B -= C; B -= A; B ^= A << 10; C -= A; C -= B; C ^= B >> 15;
    return C;
}

// Null equals only null. The same object counts as equal unless duplicating for play. Objects of
// different classes always differ, and same-class objects are equal only under a deep compare.
bool UObjectPropertyBase::CompareObjects(UObject* A, UObject* B, uint32 PortFlags) {
    if (A == nullptr) return B == nullptr;
    if (B == nullptr) return false;
    if (!(PortFlags & PPF_DuplicatingForPlay) && A == B) return true;
    if (A->GetClass() != B->GetClass()) return false;
    // A deep compare is chosen by PPF_DeepCompareObjects, or by PPF_DeepCompareTemplates when
    // exactly one of the two objects is a template.
    const bool bDeep = (PortFlags & PPF_DeepCompareObjects) != 0 ||
                       ((PortFlags & PPF_DeepCompareTemplates) != 0 && A->IsTemplate() != B->IsTemplate());
    if (!bDeep) return false;
    // A deep compare is further limited to same-named objects whose name matches a default
    // subobject of their class's default object.
    if (A->GetFName() != B->GetFName() || !ObjectPropertyDetail::ClassHasDefaultSubobjectNamed(A->GetClass(), A->GetFName())) {
        return false;
    }
    return CompareInstancedObjects(A, B, PortFlags);
}

bool UObjectPropertyBase::CompareInstancedObjects(UObject* A, UObject* B, uint32 PortFlags) {
    TArray<ObjectPropertyDetail::FInstancedComparison>& InProgress = ObjectPropertyDetail::ComparisonsInProgress();
    const ObjectPropertyDetail::FInstancedComparison Comparison{A, B, PortFlags};
    // A pair already being compared higher up the stack is treated as identical, which ends
    // recursion through reference cycles.
    if (InProgress.Contains(Comparison)) return true;
    InProgress.Add(Comparison);

    const UClass* Class = A->GetClass();
    // Properties whose outer is the root class of the hierarchy are left out of the ordinary
    // comparison.
    const UClass* RootClass = Class;
    while (RootClass->GetSuperClass() != nullptr) RootClass = RootClass->GetSuperClass();
    bool bIdentical = true;
    for (const UProperty* Property = Class->PropertyChain; Property != nullptr && bIdentical;
         Property = Property->NextInPropertyLink) {
        // For clipboard copies only editable properties take part. Otherwise a property takes part
        // when it has a size, is neither transient nor non-PIE-duplicate-transient, and is not
        // declared on the root class.
        const bool bTakesPart = (PortFlags & PPF_ClipboardCopy)
                                    ? Property->HasAnyPropertyFlags(CPF_Edit)
                                    : Property->GetSize() > 0 &&
                                          !Property->HasAnyPropertyFlags(CPF_Transient | CPF_NonPIEDuplicateTransient) &&
                                          Property->GetOuter() != RootClass;
        if (!bTakesPart) continue;
        // Each element of a fixed array is compared, and the first difference stops both loops.
        for (int32 Index = 0; Index < Property->ArrayDim && bIdentical; ++Index) {
            bIdentical = Property->Identical(Property->ValueAddressIn(A, Index), Property->ValueAddressIn(B, Index), PortFlags);
        }
    }
    // Native state is compared only when every reflected property matched.
    if (bIdentical) bIdentical = A->AreNativePropertiesIdentical(B);

    // Every comparison leaves through here, so the list holds only pairs still on the stack.
    InProgress.RemoveSingle(Comparison);
    return bIdentical;
}

// A null address reads as a null object, so null compared against an empty slot counts as equal.
bool UObjectPropertyBase::Identical(const void* A, const void* B, uint32 PortFlags) const {
    return CompareObjects(A ? GetObjectValue(A) : nullptr, B ? GetObjectValue(B) : nullptr, PortFlags);
}

void UObjectPropertyBase::CopySingleToScriptMemory(void* Dest, const void* Src) const {
    *static_cast<UObject**>(Dest) = GetObjectValue(Src);
}

// Script memory holds raw object pointers packed one after another, while the property's own
// storage steps by ElementSize; the loop converts between the two layouts.
void UObjectPropertyBase::CopyAllToScriptMemory(void* Dest, const void* Src) const {
    for (int32 Index = 0; Index < ArrayDim; ++Index) {
        static_cast<UObject**>(Dest)[Index] = GetObjectValue(ObjectPropertyDetail::ElementAt(Src, ElementSize, Index));
    }
}

void UObjectPropertyBase::CopySingleFromScriptMemory(void* Dest, const void* Src) const {
    SetObjectValue(Dest, *static_cast<UObject* const*>(Src));
}

void UObjectPropertyBase::CopyAllFromScriptMemory(void* Dest, const void* Src) const {
    for (int32 Index = 0; Index < ArrayDim; ++Index) {
        SetObjectValue(ObjectPropertyDetail::ElementAt(Dest, ElementSize, Index), static_cast<UObject* const*>(Src)[Index]);
    }
}

bool UObjectPropertyBase::IsSameType(const UProperty* Other) const {
    return UProperty::IsSameType(Other) && static_cast<const UObjectPropertyBase*>(Other)->PropertyClass == PropertyClass;
}

// Without a graph, values are left as they are. Null elements are skipped. Every other element is
// replaced by the graph's instance for it, using the value at the same index in DefaultData (or
// null) as its template. The transient and instanced-reference flags are passed on to the graph.
void UObjectPropertyBase::InstanceSubobjectValues(void* Data, const void* DefaultData, UObject* Owner,
                                                  FObjectInstancingGraph* InstanceGraph) {
    if (InstanceGraph == nullptr) return;
    for (int32 Index = 0; Index < ArrayDim; ++Index) {
        void* Element = ObjectPropertyDetail::ElementAt(Data, ElementSize, Index);
        UObject* Current = GetObjectValue(Element);
        if (Current == nullptr) continue;
        UObject* Default = DefaultData ? GetObjectValue(ObjectPropertyDetail::ElementAt(DefaultData, ElementSize, Index)) : nullptr;
        UObject* Instance = InstanceGraph->InstancePropertyValue(Default, Current, Owner, HasAnyPropertyFlags(CPF_Transient),
                                                                 HasAnyPropertyFlags(CPF_InstancedReference), false);
        SetObjectValue(Element, Instance);
    }
}

// ---- UObjectProperty ----

UObjectProperty::UObjectProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : UObjectPropertyBase(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {}

// Adds CPF_NativeDeclared and CPF_ComputedFlags to the given flags; each element is one raw
// pointer wide.
UObjectProperty::UObjectProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags,
                                 UClass* InPropertyClass)
    : UObjectPropertyBase(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags | CPF_NativeDeclared | CPF_ComputedFlags,
                          InPropertyClass) {
    ElementSize = int32(sizeof(UObject*));
}

// Layout is recomputed on link: the element size and the computed flag are set whatever was
// loaded.
void UObjectProperty::LinkValueLayout(FArchive&) {
    ElementSize = int32(sizeof(UObject*));
    PropertyFlags |= CPF_ComputedFlags;
}

uint32 UObjectProperty::GetValueHash(const void* Src) const { return PointerHash(GetObjectValue(Src)); }

// The archive may hand back a different object; the slot is written only when it changed.
void UObjectProperty::SerializeItem(FArchive& Ar, void* Value, const void*) const {
    UObject* const Stored = GetObjectValue(Value);
    UObject* Object = Stored;
    Ar.SerializeObject(Object);
    if (Object != Stored) SetObjectValue(Value, Object);
    // A placeholder of deferred loading stands for an object of the right class; it is replaced
    // once that object exists.
    if (Ar.IsLoading() && TrackPlaceholderValue(this, Value, Object)) return;
    // Values that are not placeholders are checked against PropertyClass and cleared if they do
    // not fit.
    EnsureValueFitsClass(Value);
}

// A plain pointer copy, where Count counts elements, not bytes.
void UObjectProperty::CopyValues(void* Dest, const void* Src, int32 Count) const {
    for (int32 Index = 0; Index < Count; ++Index) static_cast<UObject**>(Dest)[Index] = static_cast<UObject* const*>(Src)[Index];
}

void UObjectProperty::ResetValue(void* Data) const { *static_cast<UObject**>(Data) = nullptr; }

void UObjectProperty::InitializeValues(void* Dest) const {
    for (int32 Index = 0; Index < ArrayDim; ++Index) static_cast<UObject**>(Dest)[Index] = nullptr;
}

// ---- UClassProperty ----

UClassProperty::UClassProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : UObjectProperty(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {}

// The property class passed up is the meta class's own class, so the stored value must be a class
// object; MetaClass then limits which classes ImportText accepts.
UClassProperty::UClassProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags,
                               UClass* InMetaClass)
    : UObjectProperty(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags, InMetaClass ? InMetaClass->GetClass() : nullptr),
      MetaClass(InMetaClass) {}

// Serialized after the base part, so the meta class follows the property class in the stream.
void UClassProperty::SerializeToArchive(FArchive& Ar) {
    UObjectProperty::SerializeToArchive(Ar);
    UObject* MetaObject = MetaClass;
    Ar.SerializeObject(MetaObject);
    if (Ar.IsLoading()) {
        MetaClass = static_cast<UClass*>(MetaObject);
        TrackPlaceholderType(this, MetaObject);
    }
}

bool UClassProperty::IsSameType(const UProperty* Other) const {
    return UObjectProperty::IsSameType(Other) && static_cast<const UClassProperty*>(Other)->MetaClass == MetaClass;
}

// ---- UWeakObjectProperty ----

static_assert(sizeof(FWeakObjectPtr) == 8 && alignof(FWeakObjectPtr) == 4, "weak values are two int32s");

UWeakObjectProperty::UWeakObjectProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : UObjectPropertyBase(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {}

UWeakObjectProperty::UWeakObjectProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset,
                                         uint64 InFlags, UClass* InPropertyClass)
    : UObjectPropertyBase(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags, InPropertyClass) {
    ElementSize = int32(sizeof(FWeakObjectPtr));
}

void UWeakObjectProperty::LinkValueLayout(FArchive&) {
    ElementSize = int32(sizeof(FWeakObjectPtr));
    PropertyFlags |= CPF_ComputedFlags;
}

// Reads through FWeakObjectPtr::Get, so the value is whatever the weak pointer resolves to at the
// time of the call.
UObject* UWeakObjectProperty::GetObjectValue(const void* Address) const { return static_cast<const FWeakObjectPtr*>(Address)->Get(); }

void UWeakObjectProperty::SetObjectValue(void* Address, UObject* Value) const {
    static_cast<FWeakObjectPtr*>(Address)->AssignObject(Value);
}

void UWeakObjectProperty::SerializeItem(FArchive& Ar, void* Value, const void*) const {
    UObject* const Before = GetObjectValue(Value);
    // The weak pointer travels as the object reference it designates.
    UObject* Object = Before;
    Ar.SerializeObject(Object);
    if (Ar.IsLoading()) {
        SetObjectValue(Value, Object);
        // An unchanged object was already accepted, so only a newly read object is checked against
        // PropertyClass.
        if (Object != Before) EnsureValueFitsClass(Value);
    }
}

void UWeakObjectProperty::CopyValues(void* Dest, const void* Src, int32 Count) const {
    for (int32 Index = 0; Index < Count; ++Index) {
        static_cast<FWeakObjectPtr*>(Dest)[Index] = static_cast<const FWeakObjectPtr*>(Src)[Index];
    }
}

void UWeakObjectProperty::ResetValue(void* Data) const { static_cast<FWeakObjectPtr*>(Data)->Reset(); }

void UWeakObjectProperty::InitializeValues(void* Dest) const {
    for (int32 Index = 0; Index < ArrayDim; ++Index) static_cast<FWeakObjectPtr*>(Dest)[Index].Reset();
}

// ---- UInterfaceProperty ----

UInterfaceProperty::UInterfaceProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : UProperty(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {}

// Derives from UProperty rather than UObjectPropertyBase, so none of the object-value helpers
// apply. InterfaceClass is the interface that the referenced object must implement.
UInterfaceProperty::UInterfaceProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset,
                                       uint64 InFlags, UClass* InInterfaceClass)
    : UProperty(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags), InterfaceClass(InInterfaceClass) {
    ElementSize = int32(sizeof(FScriptInterfaceValue));
}

void UInterfaceProperty::SerializeToArchive(FArchive& Ar) {
    UProperty::SerializeToArchive(Ar);
    UObject* ClassObject = InterfaceClass;
    Ar.SerializeObject(ClassObject);
    if (Ar.IsLoading()) {
        InterfaceClass = static_cast<UClass*>(ClassObject);
        TrackPlaceholderType(this, ClassObject);
    }
}

void UInterfaceProperty::LinkValueLayout(FArchive&) {
    ElementSize = int32(sizeof(FScriptInterfaceValue));
    PropertyFlags |= CPF_ComputedFlags;
    // The export and instanced-reference flags are always removed, so interface values are never
    // instanced or exported as subobjects.
    PropertyFlags &= ~uint64(CPF_ExportObject | CPF_InstancedReference | CPF_ContainsInstancedReference);
}

// Searches the object's class and then each superclass, in declaration order, for the first
// interface entry that derives from Interface. A script-implemented match gives null; any other
// match gives the object's address plus that entry's offset.
void* UInterfaceProperty::FindInterfaceAddress(UObject* Object, const UClass* Interface) {
    if (Object == nullptr || Interface == nullptr) return nullptr;
    for (const UClass* Class = Object->GetClass(); Class != nullptr; Class = Class->GetSuperClass()) {
        for (const FInterfaceEntry& Entry : Class->Interfaces) {
            if (Entry.Class != nullptr && Entry.Class->DerivesFrom(Interface)) {
                return Entry.bImplementedByScript ? nullptr : reinterpret_cast<uint8*>(Object) + Entry.PointerOffset;
            }
        }
    }
    return nullptr;
}

// A null B counts as an empty value. When both objects are null the interface parts are ignored;
// otherwise both parts must match.
bool UInterfaceProperty::Identical(const void* A, const void* B, uint32) const {
    const FScriptInterfaceValue& First = *static_cast<const FScriptInterfaceValue*>(A);
    if (B == nullptr) return First.Object == nullptr;
    const FScriptInterfaceValue& Second = *static_cast<const FScriptInterfaceValue*>(B);
    return First.Object == Second.Object && (First.Object == nullptr || First.Interface == Second.Interface);
}

// Only the object travels. On load the interface address is recomputed, and it is null when the
// object does not natively implement InterfaceClass.
void UInterfaceProperty::SerializeItem(FArchive& Ar, void* Value, const void*) const {
    FScriptInterfaceValue& Reference = *static_cast<FScriptInterfaceValue*>(Value);
    Ar.SerializeObject(Reference.Object);
    if (Ar.IsLoading()) Reference.Interface = FindInterfaceAddress(Reference.Object, InterfaceClass);
}

void UInterfaceProperty::CopyValues(void* Dest, const void* Src, int32 Count) const {
    for (int32 Index = 0; Index < Count; ++Index) {
        static_cast<FScriptInterfaceValue*>(Dest)[Index] = static_cast<const FScriptInterfaceValue*>(Src)[Index];
    }
}

void UInterfaceProperty::ResetValue(void* Data) const { *static_cast<FScriptInterfaceValue*>(Data) = {nullptr, nullptr}; }

void UInterfaceProperty::InitializeValues(void* Dest) const {
    for (int32 Index = 0; Index < ArrayDim; ++Index) static_cast<FScriptInterfaceValue*>(Dest)[Index] = {nullptr, nullptr};
}

// Matches only the same base type with the same interface class.
bool UInterfaceProperty::IsSameType(const UProperty* Other) const {
    return UProperty::IsSameType(Other) && static_cast<const UInterfaceProperty*>(Other)->InterfaceClass == InterfaceClass;
}
