// The lazy and asset object-reference kinds: value operations, stored form, C++ type text and
// the asset kinds' text.
#include "UObject/SoftObjectProperty.h"

#include "Misc/Char.h"
#include "Misc/Crc.h"
#include "Misc/StringAssetReference.h"
#include "Serialization/Archive.h"
#include "UObject/LazyObjectPtr.h"
#include "UObject/PropertyPortText.h"
#include "UObject/PropertyTag.h"
#include "UObject/UObjectGlobals.h"

#include <new>

namespace SoftObjectPropertyDetail {

// These helpers view raw property memory as one value of each kind; callers must pass memory that
// already holds a constructed value, or memory that InitializeValues is about to construct.
FORCEINLINE FLazyObjectPtr& LazyAt(void* Address) { return *static_cast<FLazyObjectPtr*>(Address); }
FORCEINLINE FAssetPtr& AssetAt(void* Address) { return *static_cast<FAssetPtr*>(Address); }
FORCEINLINE const FAssetPtr& AssetAt(const void* Address) { return *static_cast<const FAssetPtr*>(Address); }

// A null class gives the text None; otherwise the class's native prefix comes straight before its
// name, and that is what the generated template argument shows.
FString PrefixedName(const UClass* Class) {
    return Class ? FString(Class->GetNativePrefix()) + Class->GetFName().ToString() : FString(u"None");
}

// A null address stands for the empty value, so hashing and comparing treat a missing side as an
// empty path.
const FString& PathOf(const void* Address) {
    static const FString Empty;
    return Address ? AssetAt(Address).GetUniqueID().ToString() : Empty;
}

} // namespace SoftObjectPropertyDetail

// Every ElementSize below is taken from sizeof(FAssetPtr), so any change to the value's layout
// stops the build here rather than silently changing the stored element size.
static_assert(sizeof(FAssetPtr) == 32 && alignof(FAssetPtr) == 8, "asset values are weak pointer, tag and path in 32 bytes");

// ---- ULazyObjectProperty ----

ULazyObjectProperty::ULazyObjectProperty(const FObjectInitializer& Initializer) : UObjectPropertyBase(Initializer) {
    // LinkValueLayout sets the element size again, so the size stays right whichever constructor
    // built the property.
    ElementSize = int32(sizeof(FLazyObjectPtr));
}

ULazyObjectProperty::ULazyObjectProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : UObjectPropertyBase(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {}

ULazyObjectProperty::ULazyObjectProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset,
                                         uint64 InFlags, UClass* InPropertyClass)
    : UObjectPropertyBase(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags | CPF_NativeDeclared, InPropertyClass) {
    ElementSize = int32(sizeof(FLazyObjectPtr));
}

FName ULazyObjectProperty::GetTypeName() const { return FName(u"LazyObjectProperty"); }

FString ULazyObjectProperty::GetCPPMacroKind(FString& OutExtendedType) const {
    OutExtendedType = GetCPPType();
    return FString(u"LAZYOBJECT");
}

FString ULazyObjectProperty::GetCPPType(FString*, uint32) const {
    return FString::Printf(u"TLazyObjectPtr<%s>", *SoftObjectPropertyDetail::PrefixedName(PropertyClass));
}

// Because zero-construction is cleared, containers call InitializeValues to build each element.
// The plain-old-data and no-destructor flags mean no DestroyValues is needed for this kind.
void ULazyObjectProperty::LinkValueLayout(FArchive&) {
    ElementSize = int32(sizeof(FLazyObjectPtr));
    // The empty value has weak index -1, so the kind is not zero-constructed.
    PropertyFlags |= CPF_IsPlainOldData | CPF_NoDestructor;
    PropertyFlags &= ~uint64(CPF_ZeroConstructor);
}

// The hash is a CRC over the four words of the unique id, so values with equal ids hash equally.
// This matches Identical outside play duplication, which compares only ids.
uint32 ULazyObjectProperty::GetValueHash(const void* Src) const {
    const FGuid& Id = static_cast<const FLazyObjectPtr*>(Src)->GetUniqueID();
    const uint32 Words[4] = {Id.A, Id.B, Id.C, Id.D};
    return FCrc::MemoryCrc32(Words, int32(sizeof(Words)));
}

UObject* ULazyObjectProperty::GetObjectValue(const void* Address) const {
    // Resolving refreshes the cached weak pointer and tag inside the value.
    return SoftObjectPropertyDetail::LazyAt(const_cast<void*>(Address)).Get();
}

void ULazyObjectProperty::SetObjectValue(void* Address, UObject* Value) const { SoftObjectPropertyDetail::LazyAt(Address) = Value; }

// A null side compares as a default value. Outside play duplication, only the unique ids are
// compared. During play duplication, both sides must resolve to live objects, so two unresolved
// values count as different, and CompareObjects then decides.
bool ULazyObjectProperty::Identical(const void* A, const void* B, uint32 PortFlags) const {
    FLazyObjectPtr First = A ? *static_cast<const FLazyObjectPtr*>(A) : FLazyObjectPtr();
    FLazyObjectPtr Second = B ? *static_cast<const FLazyObjectPtr*>(B) : FLazyObjectPtr();
    if (!(PortFlags & PPF_DuplicatingForPlay)) return First.GetUniqueID() == Second.GetUniqueID();
    UObject* ObjectA = First.Get();
    UObject* ObjectB = Second.Get();
    if (ObjectA == nullptr || ObjectB == nullptr) return false;
    return CompareObjects(ObjectA, ObjectB, PortFlags);
}

// Reference collectors that cannot rewrite references gain nothing here and return early. The
// object resolved before transfer is kept so the class check runs only when loading or rewriting
// produced a different object.
void ULazyObjectProperty::SerializeItem(FArchive& Ar, void* Value, const void*) const {
    if (Ar.IsObjectReferenceCollector() && !Ar.ModifiesReferences()) return;
    UObject* const Before = GetObjectValue(Value);
    Ar.SerializeLazyObjectPtr(SoftObjectPropertyDetail::LazyAt(Value));
    if ((Ar.IsLoading() || Ar.ModifiesReferences()) && GetObjectValue(Value) != Before) {
        EnsureValueFitsClass(Value);
    }
}

// Each of the Count elements is assigned rather than copied bytewise, so Dest must already hold
// constructed values.
void ULazyObjectProperty::CopyValues(void* Dest, const void* Src, int32 Count) const {
    for (int32 Index = 0; Index < Count; ++Index) {
        static_cast<FLazyObjectPtr*>(Dest)[Index] = static_cast<const FLazyObjectPtr*>(Src)[Index];
    }
}

void ULazyObjectProperty::ResetValue(void* Data) const { SoftObjectPropertyDetail::LazyAt(Data).Reset(); }

// Placement new is used because Dest is raw memory. Assigning into it would treat garbage as a
// live value.
void ULazyObjectProperty::InitializeValues(void* Dest) const {
    for (int32 Index = 0; Index < ArrayDim; ++Index) ::new (static_cast<FLazyObjectPtr*>(Dest) + Index) FLazyObjectPtr();
}

// ---- UAssetObjectProperty ----

UAssetObjectProperty::UAssetObjectProperty(const FObjectInitializer& Initializer) : UObjectPropertyBase(Initializer) {
    ElementSize = int32(sizeof(FAssetPtr));
}

UAssetObjectProperty::UAssetObjectProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter,
                                           FName InName)
    : UObjectPropertyBase(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {}

UAssetObjectProperty::UAssetObjectProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset,
                                           uint64 InFlags, UClass* InPropertyClass)
    : UObjectPropertyBase(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags | CPF_NativeDeclared, InPropertyClass) {
    ElementSize = int32(sizeof(FAssetPtr));
}

FName UAssetObjectProperty::GetTypeName() const { return FName(u"AssetObjectProperty"); }

FString UAssetObjectProperty::GetCPPMacroKind(FString& OutExtendedType) const {
    OutExtendedType = GetCPPType();
    return FString(u"ASSETOBJECT");
}

FString UAssetObjectProperty::GetCPPType(FString*, uint32) const {
    return FString::Printf(u"TAssetPtr<%s>", *SoftObjectPropertyDetail::PrefixedName(PropertyClass));
}

// Unlike the lazy kind, this kind defines DestroyValues, which releases each element's path.
void UAssetObjectProperty::LinkValueLayout(FArchive&) {
    ElementSize = int32(sizeof(FAssetPtr));
    // The path is an allocation: the value must be constructed, copied and destroyed properly.
    PropertyFlags &= ~uint64(CPF_ComputedFlags);
}

// The hash comes from the stored path text, not from the resolved object, so a value hashes the
// same before and after it is loaded.
uint32 UAssetObjectProperty::GetValueHash(const void* Src) const { return GetTypeHash(SoftObjectPropertyDetail::PathOf(Src)); }

UObject* UAssetObjectProperty::GetObjectValue(const void* Address) const {
    return SoftObjectPropertyDetail::AssetAt(const_cast<void*>(Address)).Get();
}

// A null object yields the default value instead of a value built from null.
void UAssetObjectProperty::SetObjectValue(void* Address, UObject* Value) const {
    SoftObjectPropertyDetail::AssetAt(Address) = Value ? FAssetPtr(Value) : FAssetPtr();
}

// Port flags are ignored, and the paths are compared without regard to case. For example,
// /Game/A.A and /game/a.a are identical, and an unresolved value equals a resolved one that has
// the same path.
bool UAssetObjectProperty::Identical(const void* A, const void* B, uint32) const {
    return SoftObjectPropertyDetail::PathOf(A).Equals(SoftObjectPropertyDetail::PathOf(B), ESearchCase::IgnoreCase);
}

// Unlike the lazy kind, collectors that are persistent still transfer the value, so its path is
// recorded. A change that only alters the letter case of the path does not trigger the class
// check.
void UAssetObjectProperty::SerializeItem(FArchive& Ar, void* Value, const void*) const {
    const bool bModifies = Ar.ModifiesReferences();
    if (Ar.IsObjectReferenceCollector() && !bModifies && !Ar.IsPersistent()) return;
    const FString Before = SoftObjectPropertyDetail::PathOf(Value);
    Ar.SerializeAssetPtr(SoftObjectPropertyDetail::AssetAt(Value));
    if ((Ar.IsLoading() || bModifies) && !Before.Equals(SoftObjectPropertyDetail::PathOf(Value), ESearchCase::IgnoreCase)) {
        EnsureValueFitsClass(Value);
    }
}

void UAssetObjectProperty::CopyValues(void* Dest, const void* Src, int32 Count) const {
    for (int32 Index = 0; Index < Count; ++Index) static_cast<FAssetPtr*>(Dest)[Index] = static_cast<const FAssetPtr*>(Src)[Index];
}

void UAssetObjectProperty::ResetValue(void* Data) const { SoftObjectPropertyDetail::AssetAt(Data).Reset(); }

// ArrayDim elements are destroyed, which pairs with InitializeValues. Calling this on
// unconstructed memory would run destructors on garbage.
void UAssetObjectProperty::DestroyValues(void* Dest) const {
    for (int32 Index = 0; Index < ArrayDim; ++Index) (static_cast<FAssetPtr*>(Dest) + Index)->~FAssetPtr();
}

void UAssetObjectProperty::InitializeValues(void* Dest) const {
    for (int32 Index = 0; Index < ArrayDim; ++Index) ::new (static_cast<FAssetPtr*>(Dest) + Index) FAssetPtr();
}

// A resolved object exports its live path. Otherwise the stored path is exported, so an unloaded
// value keeps its reference, and an empty path exports as None.
void UAssetObjectProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32,
                                          UObject*) const {
    FString Path;
    if (UObject* Object = GetObjectValue(PropertyValue)) {
        Path = Object->GetPathString();
    } else {
        Path = SoftObjectPropertyDetail::PathOf(PropertyValue);
    }
    ValueStr += Path.IsEmpty() ? FString(u"None") : Path;
}

// On a token read failure, nullptr is returned and the value is left unchanged. The text None, in
// any case, resets the value.
const TCHAR* UAssetObjectProperty::ImportText(const TCHAR* Buffer, void* Data, int32, UObject*, FOutputDevice*) const {
    FString Path;
    const TCHAR* After = ReadToken(Buffer, Path, true);
    if (After == nullptr) return nullptr;
    FAssetPtr& Value = SoftObjectPropertyDetail::AssetAt(Data);
    if (Path.Equals(u"None", ESearchCase::IgnoreCase)) {
        Value.Reset();
        return After;
    }
    // For example, the text Word'Pkg.Obj' reads Word as the token, then Pkg.Obj between the
    // apostrophes. The stored path becomes Word'Pkg.Obj', apostrophes included.
    if (*After == u'\'') {
        // A class word and a path between apostrophes: the whole text becomes the path.
        FString Inner;
        const TCHAR* AfterInner = ReadToken(After + 1, Inner, true);
        // A missing closing apostrophe fails the import before the value is touched.
        if (AfterInner == nullptr || *AfterInner != u'\'') return nullptr;
        Path += u"'";
        Path += Inner;
        Path += u"'";
        After = AfterInner + 1;
    }
    // A reset weak pointer and tag 0: the path is looked up when the value is next resolved.
    Value = FAssetPtr(FStringAssetReference(Path));
    return After;
}

// ---- UAssetClassProperty ----

UAssetClassProperty::UAssetClassProperty(const FObjectInitializer& Initializer) : UAssetObjectProperty(Initializer) {}

UAssetClassProperty::UAssetClassProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : UAssetObjectProperty(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {}

// The referenced type is always UClass itself; MetaClass holds the base class that the referenced
// class is expected to derive from.
UAssetClassProperty::UAssetClassProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset,
                                         uint64 InFlags, UClass* InMetaClass)
    : UAssetObjectProperty(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags, UClass::StaticClass()),
      MetaClass(InMetaClass) {}

// MetaClass follows the inherited data in the stream and is written back only when loading.
void UAssetClassProperty::SerializeToArchive(FArchive& Ar) {
    UAssetObjectProperty::SerializeToArchive(Ar);
    UObject* MetaObject = MetaClass;
    Ar.SerializeObject(MetaObject);
    if (Ar.IsLoading()) MetaClass = static_cast<UClass*>(MetaObject);
}

// The macro kind is shared with the asset object kind; only the type text tells them apart.
FString UAssetClassProperty::GetCPPMacroKind(FString& OutExtendedType) const {
    OutExtendedType = GetCPPType();
    return FString(u"ASSETOBJECT");
}

FString UAssetClassProperty::GetCPPType(FString*, uint32) const {
    return FString::Printf(u"TAssetSubclassOf<%s> ", *SoftObjectPropertyDetail::PrefixedName(MetaClass));
}

// The base test runs first, and Other is treated as a class kind only after it passes; then the
// meta class pointers must also match.
bool UAssetClassProperty::IsSameType(const UProperty* Other) const {
    return UAssetObjectProperty::IsSameType(Other) && static_cast<const UAssetClassProperty*>(Other)->MetaClass == MetaClass;
}
