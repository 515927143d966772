#include "UObject/StrProperty.h"

#include "HAL/MemoryOps.h"
#include "Internationalization/Text.h"
#include "Misc/Crc.h"
#include "Serialization/Archive.h"

#include <new>

namespace StringKinds {

constexpr uint64 AllComputed = CPF_IsPlainOldData | CPF_NoDestructor | CPF_ZeroConstructor;

FORCEINLINE void SetComputedFlags(UProperty* Property, uint64 Computed) {
    Property->PropertyFlags = (Property->PropertyFlags & ~AllComputed) | Computed;
}

template <typename T>
FORCEINLINE T* Element(void* Base, int32 Index) {
    return static_cast<T*>(Base) + Index;
}
template <typename T>
FORCEINLINE const T* Element(const void* Base, int32 Index) {
    return static_cast<const T*>(Base) + Index;
}

} // namespace StringKinds

// ---- UStrProperty ----

UStrProperty::UStrProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : UProperty(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {
    ElementSize = int32(sizeof(FString));
}

UStrProperty::UStrProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags)
    : UProperty(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags | CPF_ZeroConstructor | CPF_NativeDeclared) {
    ElementSize = int32(sizeof(FString));
}

bool UStrProperty::PassesCPPArgumentByReference() const { return true; }
FString UStrProperty::GetCPPType(FString*, uint32) const { return FString(u"FString"); }
FString UStrProperty::GetCPPTypeForwardDeclaration() const { return FString(); }

void UStrProperty::LinkValueLayout(FArchive&) {
    ElementSize = int32(sizeof(FString));
    StringKinds::SetComputedFlags(this, CPF_ZeroConstructor);
}

bool UStrProperty::Identical(const void* A, const void* B, uint32) const {
    const FString& ValueA = *static_cast<const FString*>(A);
    return B ? ValueA.Equals(*static_cast<const FString*>(B), ESearchCase::IgnoreCase) : ValueA.IsEmpty();
}

void UStrProperty::SerializeItem(FArchive& Ar, void* Value, const void*) const { Ar << *static_cast<FString*>(Value); }

void UStrProperty::CopyValues(void* Dest, const void* Src, int32 Count) const {
    for (int32 Index = 0; Index < Count; ++Index) {
        *StringKinds::Element<FString>(Dest, Index) = *StringKinds::Element<FString>(Src, Index);
    }
}

uint32 UStrProperty::GetValueHash(const void* Src) const {
    return FCrc::StringCrcNoCase(**static_cast<const FString*>(Src));
}

void UStrProperty::ResetValue(void* Data) const { *static_cast<FString*>(Data) = FString(); }

void UStrProperty::DestroyValues(void* Dest) const {
    for (int32 Index = 0; Index < ArrayDim; ++Index) StringKinds::Element<FString>(Dest, Index)->~FString();
}

void UStrProperty::InitializeValues(void* Dest) const {
    FMemoryOps::Memzero(Dest, SIZE_T(ArrayDim) * sizeof(FString));
}

int32 UStrProperty::GetValueAlignment() const { return int32(alignof(FString)); }

// ---- UNameProperty ----

UNameProperty::UNameProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : UProperty(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {
    ElementSize = int32(sizeof(FName));
}

UNameProperty::UNameProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags)
    : UProperty(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags) {}

FString UNameProperty::GetCPPType(FString*, uint32) const { return FString(u"FName"); }
FString UNameProperty::GetCPPTypeForwardDeclaration() const { return FString(); }

void UNameProperty::LinkValueLayout(FArchive&) {
    ElementSize = int32(sizeof(FName));
    StringKinds::SetComputedFlags(this, StringKinds::AllComputed);
}

bool UNameProperty::Identical(const void* A, const void* B, uint32) const {
    return *static_cast<const FName*>(A) == (B ? *static_cast<const FName*>(B) : FName());
}

void UNameProperty::SerializeItem(FArchive& Ar, void* Value, const void*) const { Ar << *static_cast<FName*>(Value); }

void UNameProperty::CopyValues(void* Dest, const void* Src, int32 Count) const {
    for (int32 Index = 0; Index < Count; ++Index) {
        *StringKinds::Element<FName>(Dest, Index) = *StringKinds::Element<FName>(Src, Index);
    }
}

uint32 UNameProperty::GetValueHash(const void* Src) const {
    return uint32(static_cast<const FName*>(Src)->GetComparisonIndex());
}

void UNameProperty::ResetValue(void* Data) const { *static_cast<FName*>(Data) = FName(); }

void UNameProperty::InitializeValues(void* Dest) const {
    FMemoryOps::Memzero(Dest, SIZE_T(ArrayDim) * sizeof(FName));
}

int32 UNameProperty::GetValueAlignment() const { return int32(alignof(FName)); }

// ---- UTextProperty ----

UTextProperty::UTextProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : UProperty(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {
    ElementSize = int32(sizeof(FText));
}

UTextProperty::UTextProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags)
    : UProperty(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags) {}

bool UTextProperty::PassesCPPArgumentByReference() const { return true; }
FString UTextProperty::GetCPPType(FString*, uint32) const { return FString(u"FText"); }
FString UTextProperty::GetCPPTypeForwardDeclaration() const { return FString(); }

void UTextProperty::LinkValueLayout(FArchive&) {
    ElementSize = int32(sizeof(FText));
    StringKinds::SetComputedFlags(this, 0);
}

bool UTextProperty::Identical(const void* A, const void* B, uint32) const {
    const FText& TextA = *static_cast<const FText*>(A);
    if (B == nullptr) return TextA.ToString().IsEmpty();
    const FText& TextB = *static_cast<const FText*>(B);
    const int32 Compared = ETextFlags::Transient | ETextFlags::CultureInvariant;
    if ((TextA.GetFlags() & Compared) != (TextB.GetFlags() & Compared)) return false;
    return TextA.ToString().Equals(TextB.ToString(), ESearchCase::IgnoreCase);
}

void UTextProperty::SerializeItem(FArchive& Ar, void* Value, const void*) const {
    FText& Text = *static_cast<FText*>(Value);
    if (Ar.IsSaving() && Ar.IsPersistent() && Text.IsTransient()) {
        // A transient text has no source to rebuild it from; what is stored says so instead.
        const FText Pattern = FText::CreateLocalizedLiteral(u"ERR: Transient text cannot be serialized \"{0}\".",
                                                            u"Core.Text", u"Error_SerializationFailure");
        Text = FText::FromString(FText::Format(Pattern, FText::FromString(Text.ToString())).ToString());
    }
    Ar << Text;
}

void UTextProperty::CopyValues(void* Dest, const void* Src, int32 Count) const {
    for (int32 Index = 0; Index < Count; ++Index) {
        *StringKinds::Element<FText>(Dest, Index) = *StringKinds::Element<FText>(Src, Index);
    }
}

void UTextProperty::ResetValue(void* Data) const { *static_cast<FText*>(Data) = FText::GetEmpty(); }

void UTextProperty::DestroyValues(void* Dest) const {
    for (int32 Index = 0; Index < ArrayDim; ++Index) StringKinds::Element<FText>(Dest, Index)->~FText();
}

void UTextProperty::InitializeValues(void* Dest) const {
    for (int32 Index = 0; Index < ArrayDim; ++Index) new (StringKinds::Element<FText>(Dest, Index)) FText();
}

int32 UTextProperty::GetValueAlignment() const { return int32(alignof(FText)); }
