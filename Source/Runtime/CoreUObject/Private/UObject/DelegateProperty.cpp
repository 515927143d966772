#include "UObject/DelegateProperty.h"

#include "Serialization/Archive.h"
#include "UObject/ScriptDelegates.h"

namespace DelegatePropertyDetail {

// A weak pointer travels as the object reference it designates (pending kill included).
void SerializeBinding(FArchive& Ar, FScriptBinding& Binding) {
    UObject* Object = Binding.Object.Get(true);
    Ar.SerializeObject(Object);
    if (Ar.IsLoading()) Binding.Object = Object;
    Ar.SerializeName(Binding.FunctionName);
}

void SerializeSignature(FArchive& Ar, UFunction*& Signature) {
    UObject* Object = reinterpret_cast<UObject*>(Signature);
    Ar.SerializeObject(Object);
    if (Ar.IsLoading()) Signature = HasAnyCastFlags(Object, CASTCLASS_Function) ? static_cast<UFunction*>(Object) : nullptr;
}

bool SameSignature(const UProperty* Other, uint64 CastFlag, UFunction* Signature) {
    if (Other == nullptr || !HasAnyCastFlags(Other, CastFlag)) return false;
    if (HasAnyCastFlags(Other, CASTCLASS_DelegateProperty)) {
        return static_cast<const UDelegateProperty*>(Other)->SignatureFunction == Signature;
    }
    return static_cast<const UMulticastDelegateProperty*>(Other)->SignatureFunction == Signature;
}

} // namespace DelegatePropertyDetail

using namespace DelegatePropertyDetail;

static_assert(sizeof(FScriptBinding) == 16 && alignof(FScriptBinding) == 4, "a binding is 16 bytes, 4-aligned");

// ---- Delegate ----

UDelegateProperty::UDelegateProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : UProperty(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {}

UDelegateProperty::UDelegateProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset,
                                     uint64 InFlags, UFunction* InSignatureFunction)
    : UProperty(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags), SignatureFunction(InSignatureFunction) {}

void UDelegateProperty::SerializeToArchive(FArchive& Ar) {
    UProperty::SerializeToArchive(Ar);
    SerializeSignature(Ar, SignatureFunction);
}

void UDelegateProperty::LinkValueLayout(FArchive&) {
    ElementSize = int32(sizeof(FScriptBinding));
    PropertyFlags = (PropertyFlags & ~uint64(CPF_IsPlainOldData)) | CPF_NoDestructor | CPF_ZeroConstructor;
}

bool UDelegateProperty::Identical(const void* A, const void* B, uint32 PortFlags) const {
    const FScriptBinding& Left = *static_cast<const FScriptBinding*>(A);
    if (B == nullptr) return Left.FunctionName.IsNone();
    const FScriptBinding& Right = *static_cast<const FScriptBinding*>(B);
    if (Left.FunctionName != Right.FunctionName) return false;
    const UObject* LeftObject = Left.Object.Get();
    const UObject* RightObject = Right.Object.Get();
    if (LeftObject == RightObject) return true;
    if (LeftObject != nullptr && RightObject != nullptr) return false;
    return (PortFlags & PPF_StaleBindingsEqual) != 0;
}

void UDelegateProperty::SerializeItem(FArchive& Ar, void* Value, const void*) const {
    SerializeBinding(Ar, *static_cast<FScriptBinding*>(Value));
}

bool UDelegateProperty::SerializeItemForNetwork(FArchive&, UPackageMap*, void*) const { return true; }

void UDelegateProperty::CopyValues(void* Dest, const void* Src, int32 Count) const {
    for (int32 Index = 0; Index < Count; ++Index) {
        static_cast<FScriptBinding*>(Dest)[Index] = static_cast<const FScriptBinding*>(Src)[Index];
    }
}

void UDelegateProperty::ResetValue(void* Data) const { *static_cast<FScriptBinding*>(Data) = FScriptBinding(); }

void UDelegateProperty::InitializeValues(void* Dest) const {
    for (int32 Index = 0; Index < ArrayDim; ++Index) new (static_cast<FScriptBinding*>(Dest) + Index) FScriptBinding();
}

bool UDelegateProperty::IsSameType(const UProperty* Other) const {
    return Other != nullptr && Other->GetClass() == GetClass() &&
           SameSignature(Other, CASTCLASS_DelegateProperty, SignatureFunction);
}

// ---- Multicast delegate ----

UMulticastDelegateProperty::UMulticastDelegateProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags,
                                                       UObject* InOuter, FName InName)
    : UProperty(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {}

UMulticastDelegateProperty::UMulticastDelegateProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner,
                                                       int32 InOffset, uint64 InFlags, UFunction* InSignatureFunction)
    : UProperty(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags), SignatureFunction(InSignatureFunction) {}

void UMulticastDelegateProperty::SerializeToArchive(FArchive& Ar) {
    UProperty::SerializeToArchive(Ar);
    SerializeSignature(Ar, SignatureFunction);
}

void UMulticastDelegateProperty::LinkValueLayout(FArchive&) {
    ElementSize = int32(sizeof(FMulticastScriptDelegate));
    PropertyFlags = (PropertyFlags & ~uint64(CPF_IsPlainOldData | CPF_NoDestructor)) | CPF_ZeroConstructor;
}

bool UMulticastDelegateProperty::Identical(const void* A, const void* B, uint32 PortFlags) const {
    const FMulticastScriptDelegate& Left = *static_cast<const FMulticastScriptDelegate*>(A);
    if (B == nullptr) return Left.InvocationList.Num() == 0;
    const FMulticastScriptDelegate& Right = *static_cast<const FMulticastScriptDelegate*>(B);
    if (Left.InvocationList.Num() != Right.InvocationList.Num()) return false;
    for (int32 Index = 0; Index < Left.InvocationList.Num(); ++Index) {
        const UObject* LeftObject = Left.InvocationList[Index].Object.Get();
        const UObject* RightObject = Right.InvocationList[Index].Object.Get();
        if (LeftObject != RightObject) return false;
        if (!(PortFlags & PPF_StaleBindingsEqual)) return false;
        if (LeftObject != nullptr && RightObject != nullptr) return false;
    }
    return true;
}

void UMulticastDelegateProperty::SerializeItem(FArchive& Ar, void* Value, const void*) const {
    FMulticastScriptDelegate& Delegate = *static_cast<FMulticastScriptDelegate*>(Value);
    if (Ar.IsSaving()) Delegate.RemoveStaleBindings();
    int32 Count = Delegate.InvocationList.Num();
    Ar << Count;
    if (Ar.IsLoading()) {
        // A count the remaining data cannot hold (each binding takes bytes) is refused rather
        // than allocated.
        const int64 Remaining = Ar.TotalSize() >= 0 ? Ar.TotalSize() - Ar.Tell() : -1;
        if (Count < 0 || (Remaining >= 0 && Count > Remaining)) {
            Ar.SetError();
            Delegate.InvocationList.Empty();
            return;
        }
        Delegate.InvocationList.Empty(Count);
        Delegate.InvocationList.AddDefaulted(Count);
    }
    for (FScriptBinding& Binding : Delegate.InvocationList) SerializeBinding(Ar, Binding);
    if (Ar.IsLoading()) Delegate.RemoveStaleBindings();
}

bool UMulticastDelegateProperty::SerializeItemForNetwork(FArchive&, UPackageMap*, void*) const { return true; }

void UMulticastDelegateProperty::CopyValues(void* Dest, const void* Src, int32 Count) const {
    for (int32 Index = 0; Index < Count; ++Index) {
        static_cast<FMulticastScriptDelegate*>(Dest)[Index].InvocationList =
            static_cast<const FMulticastScriptDelegate*>(Src)[Index].InvocationList;
    }
}

void UMulticastDelegateProperty::ResetValue(void* Data) const { static_cast<FMulticastScriptDelegate*>(Data)->InvocationList.Empty(); }

void UMulticastDelegateProperty::DestroyValues(void* Dest) const {
    for (int32 Index = 0; Index < ArrayDim; ++Index) static_cast<FMulticastScriptDelegate*>(Dest)[Index].~FMulticastScriptDelegate();
}

void UMulticastDelegateProperty::InitializeValues(void* Dest) const {
    FMemoryOps::Memzero(Dest, SIZE_T(ArrayDim) * sizeof(FMulticastScriptDelegate));
}

bool UMulticastDelegateProperty::IsSameType(const UProperty* Other) const {
    return Other != nullptr && Other->GetClass() == GetClass() &&
           SameSignature(Other, CASTCLASS_MulticastDelegateProperty, SignatureFunction);
}
