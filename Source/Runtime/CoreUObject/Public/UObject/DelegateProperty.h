// The two script-delegate property kinds: UDelegateProperty ("DelegateProperty") holds one
// FScriptBinding, UMulticastDelegateProperty ("MulticastDelegateProperty") one
// FMulticastScriptDelegate. SignatureFunction gives the call signature of the bound functions.
// Same threading rules as every property.
#pragma once

#include "UObject/Property.h"

struct FScriptBinding;

// Reads "Object.Function" (or "Function" alone, on the owner object) into Out, checking the
// function's parameters against Signature. Leading white space and '(' are skipped. Answers the
// position after the function word, or null when no object or no matching function was found
// (Out is then unbound); the reasons go to ErrorText at verbosity Warning.
const TCHAR* ParseDelegateBinding(FScriptBinding& Out, UFunction* Signature, const TCHAR* Buffer, UObject* OwnerObject,
                                  FOutputDevice* ErrorText);

class UDelegateProperty : public UProperty {
    DECLARE_OBJECT_CLASS(UDelegateProperty, UProperty)
    // The class's constructor function.
    explicit UDelegateProperty(const FObjectInitializer& Initializer);
    UDelegateProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    UDelegateProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags,
                      UFunction* InSignatureFunction);

    // The base form, then SignatureFunction as an object reference.
    void SerializeToArchive(FArchive& Ar) override;

    bool PassesCPPArgumentByReference() const override { return true; }
    // "F" + the signature's name without "__DelegateSignature"; with export flag 0x8 followed by
    // "__SinglecastDelegate".
    FString GetCPPType(FString* OutExtendedType = nullptr, uint32 CPPExportFlags = 0) const override;
    FString GetCPPTypeForwardDeclaration() const override { return FString(); }
    // 16 bytes, no destruction, zero construction.
    void LinkValueLayout(FArchive& Ar) override;
    // Same name and same object; with PPF_StaleBindingsEqual also when exactly one side's
    // object is gone. B null: identical when A's name is None.
    bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    // The weak pointer (as the object it designates), then the function name.
    void SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const override;
    // Bindings do not travel: nothing is transferred.
    bool SerializeItemForNetwork(FArchive& Ar, UPackageMap* Map, void* Data) const override;
    // "Object.Function", "(null)" for an object that is gone.
    void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                        int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    // ParseDelegateBinding against SignatureFunction.
    const TCHAR* ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                            FOutputDevice* ErrorText = nullptr) const override;
    void CopyValues(void* Dest, const void* Src, int32 Count) const override;
    void ResetValue(void* Data) const override;
    void InitializeValues(void* Dest) const override;
    int32 GetValueAlignment() const override { return 4; }
    bool HoldsWeakObjectReference() const override { return true; }
    bool IsSameType(const UProperty* Other) const override;

    UFunction* SignatureFunction = nullptr;
};

class UMulticastDelegateProperty : public UProperty {
    DECLARE_OBJECT_CLASS(UMulticastDelegateProperty, UProperty)
    // The class's constructor function.
    explicit UMulticastDelegateProperty(const FObjectInitializer& Initializer);
    UMulticastDelegateProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    UMulticastDelegateProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset,
                               uint64 InFlags, UFunction* InSignatureFunction);

    void SerializeToArchive(FArchive& Ar) override;

    bool PassesCPPArgumentByReference() const override { return true; }
    // As the delegate kind, with "__MulticastDelegate" for export flag 0x8.
    FString GetCPPType(FString* OutExtendedType = nullptr, uint32 CPPExportFlags = 0) const override;
    FString GetCPPTypeForwardDeclaration() const override { return FString(); }
    // 16 bytes, zero construction; the list needs destruction.
    void LinkValueLayout(FArchive& Ar) override;
    // B null: identical when A's list is empty. Two non-empty lists are identical only under
    // PPF_StaleBindingsEqual with every object gone on both sides (names are not compared).
    bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    // Stale bindings are dropped before saving and after loading; the list travels as an int32
    // count and then each binding as the delegate kind writes it.
    void SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const override;
    bool SerializeItemForNetwork(FArchive& Ar, UPackageMap* Map, void* Data) const override;
    // "(Object.Function,...)" with the bindings that can be called; "()" for none.
    void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                        int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    // "(" then bindings separated by ",", then ")"; the list is replaced. A list that ends up
    // empty fails.
    const TCHAR* ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                            FOutputDevice* ErrorText = nullptr) const override;
    void CopyValues(void* Dest, const void* Src, int32 Count) const override;
    void ResetValue(void* Data) const override;
    void DestroyValues(void* Dest) const override;
    void InitializeValues(void* Dest) const override;
    int32 GetValueAlignment() const override { return 8; }
    bool HoldsWeakObjectReference() const override { return true; }
    bool IsSameType(const UProperty* Other) const override;

    // Default-property operations on one list: read a binding and append it (after dropping
    // stale ones), or remove the first equal binding. The position after the binding and any
    // white space, or null when the import is not allowed or no binding was read.
    const TCHAR* AddBindingFromText(const TCHAR* Buffer, void* ListAddress, int32 PortFlags, UObject* OwnerObject,
                                    FOutputDevice* ErrorText) const;
    const TCHAR* RemoveBindingFromText(const TCHAR* Buffer, void* ListAddress, int32 PortFlags, UObject* OwnerObject,
                                       FOutputDevice* ErrorText) const;

    UFunction* SignatureFunction = nullptr;
};
