// The object-reference kinds that find their target again rather than holding it: the lazy kind
// (FLazyObjectPtr, by unique object id) and the asset kinds (FAssetPtr, by path; the class form
// with a meta class). They share UObjectPropertyBase's slots, so the interpreter, comparison and
// text treat them like the other object references; none of them keeps its target alive.
#pragma once

#include "UObject/ObjectProperty.h"

#include <type_traits>

class FLazyObjectPtr;
template <typename T>
class TLazyObjectPtr;
class FAssetPtr;

// "LazyObjectProperty": 28-byte values (weak pointer, tag, 16-byte id), 4-aligned.
class ULazyObjectProperty : public UObjectPropertyBase {
    DECLARE_OBJECT_CLASS(ULazyObjectProperty, UObjectPropertyBase)
    // The class's constructor function.
    explicit ULazyObjectProperty(const FObjectInitializer& Initializer);
    ULazyObjectProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    ULazyObjectProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags,
                        UClass* InPropertyClass);

    FName GetTypeName() const override;
    FString GetCPPMacroKind(FString& OutExtendedType) const override;
    FString GetCPPType(FString* OutExtendedType = nullptr, uint32 CPPExportFlags = 0) const override;
    void LinkValueLayout(FArchive& Ar) override;
    int32 GetValueAlignment() const override { return 4; }
    // The CRC-32 of the id's 16 bytes.
    uint32 GetValueHash(const void* Src) const override;
    // Equal ids; under PPF_DuplicatingForPlay the resolved objects compared as object references.
    bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    void SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const override;
    void CopyValues(void* Dest, const void* Src, int32 Count) const override;
    void ResetValue(void* Data) const override;
    void InitializeValues(void* Dest) const override;
    bool HoldsWeakObjectReference() const override { return true; }

    // Resolves the pointer (which may update its cached weak pointer and tag).
    UObject* GetObjectValue(const void* Address) const override;
    void SetObjectValue(void* Address, UObject* Value) const override;
    bool AllowsCrossLevelReference() const override { return true; }
};

// "AssetObjectProperty": 32-byte FAssetPtr values (weak pointer, tag, path string), 8-aligned;
// the path needs destruction.
class UAssetObjectProperty : public UObjectPropertyBase {
    DECLARE_OBJECT_CLASS(UAssetObjectProperty, UObjectPropertyBase)
    // The class's constructor function.
    explicit UAssetObjectProperty(const FObjectInitializer& Initializer);
    UAssetObjectProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    UAssetObjectProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags,
                         UClass* InPropertyClass);

    FName GetTypeName() const override;
    FString GetCPPMacroKind(FString& OutExtendedType) const override;
    FString GetCPPType(FString* OutExtendedType = nullptr, uint32 CPPExportFlags = 0) const override;
    bool PassesCPPArgumentByReference() const override { return true; }
    void LinkValueLayout(FArchive& Ar) override;
    int32 GetValueAlignment() const override { return 8; }
    // The case-insensitive hash of the path.
    uint32 GetValueHash(const void* Src) const override;
    // Paths equal ignoring case (an absent value is the empty path).
    bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    void SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const override;
    void CopyValues(void* Dest, const void* Src, int32 Count) const override;
    void ResetValue(void* Data) const override;
    void DestroyValues(void* Dest) const override;
    void InitializeValues(void* Dest) const override;
    bool HoldsWeakObjectReference() const override { return true; }
    // The path of the object the pointer designates, else the stored path; "None" when empty.
    void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                        int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    // "None", a path, or the "%s'%s'" form taken whole as the path; the object is not looked up.
    // Fails with the value unchanged when the text cannot be read.
    const TCHAR* ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                            FOutputDevice* ErrorText = nullptr) const override;

    // Resolves the pointer by its path among loaded objects (nothing is loaded).
    UObject* GetObjectValue(const void* Address) const override;
    void SetObjectValue(void* Address, UObject* Value) const override;
    bool AllowsCrossLevelReference() const override { return true; }
};

// "AssetObjectProperty" too: an asset pointer to a class deriving from MetaClass.
class UAssetClassProperty : public UAssetObjectProperty {
    DECLARE_OBJECT_CLASS(UAssetClassProperty, UAssetObjectProperty)
    // The class's constructor function.
    explicit UAssetClassProperty(const FObjectInitializer& Initializer);
    UAssetClassProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    // PropertyClass becomes the class object of UClass.
    UAssetClassProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags,
                        UClass* InMetaClass);

    void SerializeToArchive(FArchive& Ar) override;
    FString GetCPPMacroKind(FString& OutExtendedType) const override;
    FString GetCPPType(FString* OutExtendedType = nullptr, uint32 CPPExportFlags = 0) const override;
    bool IsSameType(const UProperty* Other) const override;

    UClass* MetaClass = nullptr;
};

// Lazy pointers refer to objects of their template argument (FLazyObjectPtr: any object);
// asset pointers to any object.
template <>
struct TPropertyKindOf<FLazyObjectPtr> {
    static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags) {
        return new ULazyObjectProperty(EC_CppProperty, ULazyObjectProperty::StaticClass(), Name, Owner, Offset, Flags,
                                       UObject::StaticClass());
    }
};
template <typename T>
struct TPropertyKindOf<TLazyObjectPtr<T>> {
    static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags) {
        return new ULazyObjectProperty(EC_CppProperty, ULazyObjectProperty::StaticClass(), Name, Owner, Offset, Flags,
                                       T::StaticClass());
    }
};
template <>
struct TPropertyKindOf<FAssetPtr> {
    static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags) {
        return new UAssetObjectProperty(EC_CppProperty, UAssetObjectProperty::StaticClass(), Name, Owner, Offset, Flags,
                                        UObject::StaticClass());
    }
};
