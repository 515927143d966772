/*
 * Implements the base behaviour that every property kind inherits. These pieces are archive
 * serialization of the shared fields and defaults for the per-kind slots. Slots that a concrete
 * kind must supply end in a fatal error instead. The generic element operations choose between raw
 * memory operations and those slots based on the layout flags. They use ElementSize, ArrayDim and
 * GetSize to cover every element of a static array. PlaceInOwner aligns the property after its
 * owner's current size and returns the new end.
 */
#include "UObject/Property.h"

#include "HAL/MemoryOps.h"
#include "Serialization/Archive.h"

namespace PropertyRecord {

FW_NORETURN void MissingKindOperation(const TCHAR* Operation) {
    // Never returns, so the slots below that call this need no return statement.
    LowLevelFatalError(__FILE__, __LINE__, u"Pure virtual not implemented (%s)", Operation);
}

} // namespace PropertyRecord

UProperty::UProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : UField(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {}

UProperty::UProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags)
    : UField(EC_InternalConstructor, InClass, RF_Native | RF_Transient, Owner, InName) {
    PropertyFlags = InFlags;
    Offset = InOffset;
    Owner->AddCppProperty(this);
}

void UProperty::SerializeToArchive(FArchive& Ar) {
    UField::SerializeToArchive(Ar);
    // The field's own data is written first, then the array dimension, the stored flags and the
    // notify function name, in that order.
    Ar << ArrayDim;
    // The computed flags follow from the kind and its layout, so they are never stored, and
    // stored ones never replace what linking derived.
    uint64 StoredFlags = PropertyFlags & ~uint64(CPF_ComputedFlags);
    Ar << StoredFlags;
    // Computed bits come from the current value and the rest come from the archive. For example,
    // with computed bits 0b0011, a current value of 0b0101 and stored bits 0b1100, the result is
    // 0b0001 | 0b1100 = 0b1101.
    if (Ar.IsLoading()) PropertyFlags = (PropertyFlags & CPF_ComputedFlags) | (StoredFlags & ~uint64(CPF_ComputedFlags));
    Ar.SerializeName(RepNotifyFunc);
    if (Ar.IsLoading()) {
        // A loaded offset and destructor link are not taken from the archive. Both are cleared
        // here and filled in later, as PlaceInOwner does for the offset.
        Offset = 0;
        NextInDestructorLink = nullptr;
    }
}

// ---- Base versions of the property slots ----

FString UProperty::GetCPPMacroKind(FString& OutExtendedType) const {
    // The extended type is "U" followed by the class name, so a property class named X gives "UX".
    OutExtendedType = FString(u"U") + GetClass()->GetFName().ToString();
    return FString(u"PROPERTY");
}
bool UProperty::PassesCPPArgumentByReference() const { return false; }
FString UProperty::GetCPPType(FString*, uint32) const { PropertyRecord::MissingKindOperation(u"UProperty::GetCPPType"); }
FString UProperty::GetCPPTypeForwardDeclaration() const {
    PropertyRecord::MissingKindOperation(u"UProperty::GetCPPTypeForwardDeclaration");
}
void UProperty::LinkValueLayout(FArchive&) {}
bool UProperty::Identical(const void*, const void*, uint32) const { PropertyRecord::MissingKindOperation(u"UProperty::Identical"); }
void UProperty::SerializeItem(FArchive&, void*, const void*) const { PropertyRecord::MissingKindOperation(u"UProperty::SerializeItem"); }
// The default serializes the item with no default data and always reports success. The package map
// is ignored.
bool UProperty::SerializeItemForNetwork(FArchive& Ar, UPackageMap*, void* Data) const {
    SerializeItem(Ar, Data, nullptr);
    return true;
}
void UProperty::ExportTextItem(FString&, const void*, const void*, UObject*, int32, UObject*) const {
    PropertyRecord::MissingKindOperation(u"UProperty::ExportTextItem");
}
const TCHAR* UProperty::ImportText(const TCHAR*, void*, int32, UObject*, FOutputDevice*) const {
    PropertyRecord::MissingKindOperation(u"UProperty::ImportText");
}
// The base copy does nothing. Kinds without the plain-data flag must override CopyValues, or
// CopyOneElement and CopyElements silently copy nothing.
void UProperty::CopyValues(void*, const void*, int32) const {}
uint32 UProperty::GetValueHash(const void*) const { return 0; }
void UProperty::CopySingleToScriptMemory(void* Dest, const void* Src) const { CopyOneElement(Dest, Src); }
void UProperty::CopyAllToScriptMemory(void* Dest, const void* Src) const { CopyElements(Dest, Src); }
void UProperty::CopySingleFromScriptMemory(void* Dest, const void* Src) const { CopyOneElement(Dest, Src); }
void UProperty::CopyAllFromScriptMemory(void* Dest, const void* Src) const { CopyElements(Dest, Src); }
void UProperty::ResetValue(void*) const {}
void UProperty::DestroyValues(void*) const {}
void UProperty::InitializeValues(void*) const {}
FName UProperty::GetTypeName() const { return GetClass()->GetFName(); }
void UProperty::InstanceSubobjectValues(void*, const void*, UObject*, FObjectInstancingGraph*) {}
// The base alignment of 1 leaves PlaceInOwner's offset equal to the owner's current size.
int32 UProperty::GetValueAlignment() const { return 1; }
bool UProperty::HoldsObjectReference() const { return false; }
bool UProperty::HoldsWeakObjectReference() const { return false; }
void UProperty::EmitGarbageCollectionTokens(FObjectReferenceTokens*, int32) {}
// Two properties are the same type only when they share the exact class. A null Other never
// matches.
bool UProperty::IsSameType(const UProperty* Other) const { return Other != nullptr && Other->GetClass() == GetClass(); }

// ---- Generic value operations ----

void UProperty::InitializeElements(void* Dest) const {
    // Zero-constructible kinds fill all GetSize bytes with zeros. Other kinds run their own
    // initializer.
    if (HasAnyPropertyFlags(CPF_ZeroConstructor)) {
        FMemoryOps::Memzero(Dest, SIZE_T(GetSize()));
    } else {
        InitializeValues(Dest);
    }
}

void UProperty::DestroyElements(void* Dest) const {
    if (!HasAnyPropertyFlags(CPF_NoDestructor)) DestroyValues(Dest);
}

// Copying onto itself returns early. Plain data copies ElementSize bytes; other kinds copy one
// element through CopyValues.
void UProperty::CopyOneElement(void* Dest, const void* Src) const {
    if (Dest == Src) return;
    if (HasAnyPropertyFlags(CPF_IsPlainOldData)) {
        FMemoryOps::Memcpy(Dest, Src, SIZE_T(ElementSize));
    } else {
        CopyValues(Dest, Src, 1);
    }
}

// Unlike CopyOneElement, this covers every element. That means GetSize bytes for plain data, or
// ArrayDim elements through CopyValues.
void UProperty::CopyElements(void* Dest, const void* Src) const {
    if (Dest == Src) return;
    if (HasAnyPropertyFlags(CPF_IsPlainOldData)) {
        FMemoryOps::Memcpy(Dest, Src, SIZE_T(GetSize()));
    } else {
        CopyValues(Dest, Src, ArrayDim);
    }
}

bool UProperty::ElementsIdentical(const void* A, const void* B, uint32 PortFlags) const {
    for (int32 Index = 0; Index < ArrayDim; ++Index) {
        const void* ElementA = static_cast<const uint8*>(A) + Index * ElementSize;
        // A null B is passed on as null for every element, so Identical alone decides how a
        // missing comparand is handled.
        const void* ElementB = B ? static_cast<const uint8*>(B) + Index * ElementSize : nullptr;
        if (!Identical(ElementA, ElementB, PortFlags)) return false;
    }
    return true;
}

int32 UProperty::PlaceInOwner() {
    UObject* Owner = GetOuter();
    // Only struct owners contribute a starting size. Any other owner starts at 0.
    const int32 Start = HasAnyCastFlags(Owner, CASTCLASS_Struct) ? static_cast<UStruct*>(Owner)->StructSize : 0;
    const int32 Align = GetValueAlignment();
    // Rounds up to a multiple of the alignment, which works only when the alignment is a power of
    // two. For example, a start of 13 with alignment 4 gives (13+3) & ~3 = 16. With ElementSize 4
    // and ArrayDim 3, the function returns 28.
    Offset = (Start + Align - 1) & ~(Align - 1);
    return Offset + ElementSize * ArrayDim;
}
