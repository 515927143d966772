/*
 * Handles a property whose value is an instance of a script struct, and hands most value work to
 * that struct: construction, copying, comparison, reset and destruction. SerializeToArchive and
 * LinkValueLayout must leave a usable Struct before anything else runs; when none is set, both
 * fall back to a shared struct found by path. LinkValueLayout then takes ElementSize and flags
 * from the struct. SerializeItem chooses between the struct's native serializer, an untagged
 * member stream and a tagged member list written against defaults, and it runs native
 * post-serialization afterwards in every case.
 */
#include "UObject/StructProperty.h"

#include "UObject/PropertyTag.h"

#include "Serialization/Archive.h"
#include "UObject/UObjectGlobals.h"

namespace StructPropertyDetail {

FORCEINLINE bool HasInstancedReferences(const UProperty* Property) {
    // A member needs subobject instancing when it holds an instanced reference itself or contains
    // one.
    return Property->HasAnyPropertyFlags(CPF_InstancedReference | CPF_ContainsInstancedReference);
}

} // namespace StructPropertyDetail

UStructProperty::UStructProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : UProperty(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {}

UStructProperty::UStructProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags,
                                 UScriptStruct* InStruct)
    : UProperty(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags), Struct(InStruct) {
    // Without a struct the size stays 0 until LinkValueLayout picks the fallback and takes its
    // stride.
    ElementSize = InStruct ? InStruct->StructSize : 0;
}

UScriptStruct* UStructProperty::GetFallbackStruct() {
    // The fallback is cached in a function-local static once found. A failed lookup is retried on
    // the next call, and an object that is not a script struct is never used.
    static UScriptStruct* Fallback = nullptr;
    if (Fallback == nullptr) {
        UObject* Found = StaticFindObject(nullptr, nullptr, u"/Script/CoreUObject.FallbackStruct");
        if (HasAnyCastFlags(Found, CASTCLASS_ScriptStruct)) Fallback = static_cast<UScriptStruct*>(Found);
    }
    return Fallback;
}

void UStructProperty::SerializeToArchive(FArchive& Ar) {
    UProperty::SerializeToArchive(Ar);
    // A struct whose own loading links this property must meet a usable struct.
    if (Struct == nullptr && Ar.IsLoading() && Ar.IsPersistent() && Ar.GetLinker() != nullptr) {
        Struct = GetFallbackStruct();
    }
    // The struct pointer travels through the archive as a UObject reference, and the result is
    // written back only when loading.
    UObject* StructObject = Struct;
    Ar.SerializeObject(StructObject);
    if (Ar.IsLoading()) Struct = static_cast<UScriptStruct*>(StructObject);
    // Preloading makes sure the struct's own data is loaded before this property relies on its
    // size or flags.
    if (Struct != nullptr) Ar.Preload(Struct);
}

void UStructProperty::LinkValueLayout(FArchive& Ar) {
    // The struct is preloaded both before and after the fallback, so whichever struct ends up in
    // Struct is loaded before its stride is read. A missing struct with no fallback is fatal.
    Ar.Preload(Struct);
    if (Struct == nullptr) Struct = GetFallbackStruct();
    checkf(Struct != nullptr, u"Struct property %s has no struct and no fallback struct exists", *GetFName().ToString());
    Ar.Preload(Struct);
    // The stride sets the spacing that InstanceSubobjectValues uses through Index * ElementSize.
    ElementSize = Struct->GetStructStride();
    // Flags are only added here, never cleared.
    if (Struct->StructFlags & SF_PlainOldData) PropertyFlags |= CPF_IsPlainOldData;
    if (Struct->StructFlags & SF_NoDestructor) PropertyFlags |= CPF_NoDestructor;
    if (Struct->StructFlags & SF_ZeroConstructor) PropertyFlags |= CPF_ZeroConstructor;
}

int32 UStructProperty::GetValueAlignment() const { return Struct->StructAlignment; }

bool UStructProperty::Identical(const void* A, const void* B, uint32 PortFlags) const {
    return Struct->ValuesEqual(A, B, PortFlags);
}

void UStructProperty::SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const {
    // Serialization is untagged when the archive neither loads nor saves, when the archive asks
    // for untagged data, or when the struct is marked for it.
    const bool bUntagged = (!Ar.IsLoading() && !Ar.IsSaving()) || Ar.WantsUntaggedProperties() ||
                           (Struct->StructFlags & SF_SerializeUntagged) != 0;
    const bool bNative = (Struct->StructFlags & SF_NativeSerialize) != 0 && Struct->NativeStructOps != nullptr;
    if (bUntagged || bNative) Ar.Preload(Struct);
    // A native serializer that returns false falls through to the generic paths below.
    const bool bDone = bNative && Struct->NativeStructOps->SerializeValue(Ar, Value);
    uint8* Data = static_cast<uint8*>(Value);
    const uint8* DefaultData = static_cast<const uint8*>(Defaults);
    if (!bDone && bUntagged) {
        // A delta against the defaults is written only for a non-persistent archive with port
        // flags set and a non-atomic struct; every other untagged case writes the whole struct.
        if (Ar.IsPersistent() || Ar.GetPortFlags() == 0 || (Struct->StructFlags & SF_Atomic)) {
            Struct->SerializeUntagged(Ar, Data);
        } else {
            Struct->SerializeUntaggedDelta(Ar, Data, DefaultData, Struct);
        }
    } else if (!bDone) {
        // Members as a nested tagged list against the defaults.
        Struct->SerializeTagged(Ar, Data, Struct, DefaultData);
    }
    // Native post-serialization runs after whichever path ran, the native one included.
    if ((Struct->StructFlags & SF_NativePostSerialize) && Struct->NativeStructOps != nullptr) {
        Struct->NativeStructOps->PostSerializeValue(Ar, Value);
    }
}

bool UStructProperty::SerializeItemForNetwork(FArchive& Ar, UPackageMap* Map, void* Data) const {
    if ((Struct->StructFlags & SF_NativeNetSerialize) && Struct->NativeStructOps != nullptr) {
        // bSuccess starts true, and whatever the native net serializer leaves in it is the result.
        bool bSuccess = true;
        Struct->NativeStructOps->NetSerializeValue(Ar, Map, bSuccess, Data);
        return bSuccess;
    }
    // Such structs travel through the replication layout, member by member.
    LowLevelFatalError(__FILE__, __LINE__, u"Deprecated code path");
}

void UStructProperty::CopyValues(void* Dest, const void* Src, int32 Count) const { Struct->CopyValues(Dest, Src, Count); }

// Reset covers one element, while construction and destruction below cover all ArrayDim elements.
void UStructProperty::ResetValue(void* Data) const { Struct->ResetValues(Data, 1); }

void UStructProperty::DestroyValues(void* Dest) const { Struct->DestructValues(Dest, ArrayDim); }

void UStructProperty::InitializeValues(void* Dest) const { Struct->ConstructValues(Dest, ArrayDim); }

void UStructProperty::InstanceSubobjectValues(void* Data, const void* DefaultData, UObject* Owner,
                                              FObjectInstancingGraph* InstanceGraph) {
    // Visits each of the ArrayDim elements; for example, with ElementSize 16, element 2 starts at
    // byte 32. A null DefaultData passes a null default down to every member.
    for (int32 Index = 0; Index < ArrayDim; ++Index) {
        void* Element = static_cast<uint8*>(Data) + Index * ElementSize;
        const void* DefaultElement = DefaultData ? static_cast<const uint8*>(DefaultData) + Index * ElementSize : nullptr;
        for (UProperty* Member = Struct->ReferenceChain; Member != nullptr; Member = Member->NextInReferenceLink) {
            // Only members on the struct's reference chain that carry instanced references are
            // visited.
            if (!StructPropertyDetail::HasInstancedReferences(Member)) continue;
            Member->InstanceSubobjectValues(Member->ValueAddressIn(Element),
                                            DefaultElement ? Member->ValueAddressIn(DefaultElement) : nullptr, Owner,
                                            InstanceGraph);
        }
    }
}

bool UStructProperty::HoldsObjectReference() const { return StructHoldsReferences(this, Struct, false); }

bool UStructProperty::HoldsWeakObjectReference() const { return StructHoldsReferences(this, Struct, true); }

void UStructProperty::EmitGarbageCollectionTokens(FObjectReferenceTokens* Stream, int32 BaseOffset) {
    // A native struct can supply its own referenced-object callback; the callback is null when
    // there is no struct or no native ops.
    const FStructReferenceFn NativeReferences =
        (Struct != nullptr && Struct->NativeStructOps != nullptr) ? Struct->NativeStructOps->AddStructReferencedObjects() : nullptr;
    EmitStructPropertyTokens(this, Struct, NativeReferences, *Stream, BaseOffset);
}

bool UStructProperty::IsSameType(const UProperty* Other) const {
    // Two struct properties are the same type only if they also point at the same struct object.
    return UProperty::IsSameType(Other) && static_cast<const UStructProperty*>(Other)->Struct == Struct;
}
