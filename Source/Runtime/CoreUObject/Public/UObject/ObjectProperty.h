// The object-reference property kinds: strong object and class references, weak references,
// and interface references. All but the interface kind share UObjectPropertyBase, whose four
// extra slots convert between the stored form and a plain object pointer; the interpreter, the
// generic comparison and instancing work through them.
#pragma once

#include "UObject/Property.h"
#include "UObject/PropertyKindOf.h"
#include "UObject/ScriptInterface.h"
#include "UObject/SubclassOf.h"

#include <type_traits>

struct FWeakObjectPtr;

class UObjectPropertyBase : public UProperty {
    DECLARE_OBJECT_CLASS(UObjectPropertyBase, UProperty)
    UObjectPropertyBase(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    UObjectPropertyBase(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags,
                        UClass* InPropertyClass);

    void SerializeToArchive(FArchive& Ar) override;

    // "ObjectProperty" for every plain object reference kind.
    FName GetTypeName() const override;
    // Object, class and weak kinds; see CompareObjects.
    bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    // Every object-reference kind: the element's object goes through the map's object slot with
    // PropertyClass as the expected class and the map's result is stored back; answers the
    // map's answer. Map must not be null.
    bool SerializeItemForNetwork(FArchive& Ar, UPackageMap* Map, void* Data) const override;
    // The interpreter's memory holds one object pointer per element.
    void CopySingleToScriptMemory(void* Dest, const void* Src) const override;
    void CopyAllToScriptMemory(void* Dest, const void* Src) const override;
    void CopySingleFromScriptMemory(void* Dest, const void* Src) const override;
    void CopyAllFromScriptMemory(void* Dest, const void* Src) const override;
    // Same class and PropertyClass.
    bool IsSameType(const UProperty* Other) const override;
    // Each element that refers to an object is replaced by the graph's instance of it (from the
    // matching default element) for Owner; CPF_Transient and CPF_InstancedReference choose how.
    void InstanceSubobjectValues(void* Data, const void* DefaultData, UObject* Owner,
                                 FObjectInstancingGraph* InstanceGraph) override;
    // "None", a default subobject's name, the "%s'%s'" class-and-path form, or with
    // PPF_FullObjectNames the class name, a blank and the full path.
    void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                        int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    // The value becomes what the text names (null when nothing suitable is found); fails only
    // when the text cannot be read.
    const TCHAR* ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                            FOutputDevice* ErrorText = nullptr) const override;

    // The "%s'%s'" text of Object: its class name and its path relative to the stop outer the
    // relative-path port flags choose.
    static FString GetExportPath(const UObject* Object, const UObject* Parent, const UObject* ExportRootScope, uint32 PortFlags);
    // Reads "None", a path, or a class word and a path between apostrophes at Buffer, moving it
    // past what was read, and finds the object (null when nothing of RequiredClass is found).
    // False when the text cannot be read.
    static bool ParseObjectReference(const UProperty* Property, UObject* OwnerObject, UClass* RequiredClass, uint32 PortFlags,
                                     const TCHAR*& Buffer, UObject*& OutObject);

    // ---- Dispatch table: the four slots of the object-reference family ----
    virtual UObject* GetObjectValue(const void* Address) const;                                 // 1
    virtual void SetObjectValue(void* Address, UObject* Value) const;                           // 2
    virtual bool AllowsCrossLevelReference() const { return false; }                            // 3
    // Clears a value whose object no longer fits PropertyClass.
    virtual void EnsureValueFitsClass(void* Address) const;                                     // 4

    // Pointer equality, or (with the deep-comparison port flags) member-wise equality of two
    // instances of the same default subobject.
    static bool CompareObjects(UObject* A, UObject* B, uint32 PortFlags);
    // Every member (but transient ones and the root class's own) of two objects of one class,
    // then their native parts. Cycles count as identical.
    static bool CompareInstancedObjects(UObject* A, UObject* B, uint32 PortFlags);
    // The hash of a pointer value used by object and class values.
    static uint32 PointerHash(const void* Pointer);

    UClass* PropertyClass = nullptr;
};

class UObjectProperty : public UObjectPropertyBase {
    DECLARE_OBJECT_CLASS(UObjectProperty, UObjectPropertyBase)
    // The class's constructor function.
    explicit UObjectProperty(const FObjectInitializer& Initializer);
    UObjectProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    UObjectProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags,
                    UClass* InPropertyClass);

    FString GetCPPMacroKind(FString& OutExtendedType) const override;
    FString GetCPPType(FString* OutExtendedType = nullptr, uint32 CPPExportFlags = 0) const override;
    FString GetCPPTypeForwardDeclaration() const override;
    void LinkValueLayout(FArchive& Ar) override;
    int32 GetValueAlignment() const override { return 8; }
    uint32 GetValueHash(const void* Src) const override;
    void SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const override;
    void CopyValues(void* Dest, const void* Src, int32 Count) const override;
    void ResetValue(void* Data) const override;
    void InitializeValues(void* Dest) const override;
    bool HoldsObjectReference() const override { return true; }
    void EmitGarbageCollectionTokens(FObjectReferenceTokens* Stream, int32 BaseOffset) override {
        EmitObjectPropertyTokens(this, *Stream, BaseOffset);
    }

    UObject* GetObjectValue(const void* Address) const override { return *static_cast<UObject* const*>(Address); }
    void SetObjectValue(void* Address, UObject* Value) const override { *static_cast<UObject**>(Address) = Value; }
};

class UClassProperty : public UObjectProperty {
    DECLARE_OBJECT_CLASS(UClassProperty, UObjectProperty)
    // The class's constructor function.
    explicit UClassProperty(const FObjectInitializer& Initializer);
    UClassProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    // PropertyClass becomes the class object of UClass (the class of InMetaClass).
    UClassProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags,
                   UClass* InMetaClass);

    void SerializeToArchive(FArchive& Ar) override;
    FString GetCPPMacroKind(FString& OutExtendedType) const override;
    FString GetCPPType(FString* OutExtendedType = nullptr, uint32 CPPExportFlags = 0) const override;
    FString GetCPPTypeForwardDeclaration() const override;
    bool IsSameType(const UProperty* Other) const override;
    // Also refuses (with a message, value null) an object that is not a MetaClass class.
    const TCHAR* ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                            FOutputDevice* ErrorText = nullptr) const override;

    UClass* MetaClass = nullptr;
};

// The value is an FWeakObjectPtr.
class UWeakObjectProperty : public UObjectPropertyBase {
    DECLARE_OBJECT_CLASS(UWeakObjectProperty, UObjectPropertyBase)
    // The class's constructor function.
    explicit UWeakObjectProperty(const FObjectInitializer& Initializer);
    UWeakObjectProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    UWeakObjectProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags,
                        UClass* InPropertyClass);

    FString GetCPPMacroKind(FString& OutExtendedType) const override;
    FString GetCPPType(FString* OutExtendedType = nullptr, uint32 CPPExportFlags = 0) const override;
    FString GetCPPTypeForwardDeclaration() const override;
    void LinkValueLayout(FArchive& Ar) override;
    int32 GetValueAlignment() const override { return 4; }
    void SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const override;
    void CopyValues(void* Dest, const void* Src, int32 Count) const override;
    void ResetValue(void* Data) const override;
    void InitializeValues(void* Dest) const override;
    bool HoldsWeakObjectReference() const override { return true; }

    UObject* GetObjectValue(const void* Address) const override;
    void SetObjectValue(void* Address, UObject* Value) const override;
};

// An interface reference: the object, and the address of its part that implements the interface.
struct FScriptInterfaceValue {
    UObject* Object;
    void* Interface;
};

class UInterfaceProperty : public UProperty {
    DECLARE_OBJECT_CLASS(UInterfaceProperty, UProperty)
    // The class's constructor function.
    explicit UInterfaceProperty(const FObjectInitializer& Initializer);
    UInterfaceProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    UInterfaceProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags,
                       UClass* InInterfaceClass);

    void SerializeToArchive(FArchive& Ar) override;

    FString GetCPPMacroKind(FString& OutExtendedType) const override;
    FString GetCPPType(FString* OutExtendedType = nullptr, uint32 CPPExportFlags = 0) const override;
    FString GetCPPTypeForwardDeclaration() const override;
    void LinkValueLayout(FArchive& Ar) override;
    int32 GetValueAlignment() const override { return 8; }
    bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    void SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const override;
    // Interface references are never sent.
    bool SerializeItemForNetwork(FArchive& Ar, UPackageMap* Map, void* Data) const override { return false; }
    void CopyValues(void* Dest, const void* Src, int32 Count) const override;
    void ResetValue(void* Data) const override;
    void InitializeValues(void* Dest) const override;
    bool HoldsObjectReference() const override { return true; }
    // The object half of each 16-byte value.
    void EmitGarbageCollectionTokens(FObjectReferenceTokens* Stream, int32 BaseOffset) override {
        EmitObjectPropertyTokens(this, *Stream, BaseOffset);
    }
    bool IsSameType(const UProperty* Other) const override;
    void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                        int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    // The object must implement InterfaceClass; otherwise a message and the value is unchanged.
    const TCHAR* ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                            FOutputDevice* ErrorText = nullptr) const override;

    // The address of Object's part implementing Interface (through the class's interface
    // entries, supers included); null for a null object, script implementations and classes
    // that do not implement it.
    static void* FindInterfaceAddress(UObject* Object, const UClass* Interface);

    UClass* InterfaceClass = nullptr;
};

// Finds the object a text names for Property: with PPF_ReadingDefaults first a template inside
// the owner or its outers, then by the text inside the owner and each of its outers, then as a
// full path, then in any package; with PPF_RetryShortObjectName again by the part after the
// last '.'. An object that is not public and lies in another package than the owner is refused
// unless the property is an object reference that allows cross-level references.
UObject* FindImportedObject(const UProperty* Property, UObject* OwnerObject, UClass* ObjectClass, UClass* RequiredClass,
                            const TCHAR* Text, uint32 PortFlags = 0);

// An object pointer refers to its pointee's class; a class pointer is a class property whose
// meta class is Object's; a weak pointer refers to any object.
template <typename T>
struct TPropertyKindOf<T*, std::enable_if_t<std::is_base_of_v<UObject, T> && !std::is_base_of_v<UClass, T>>> {
    static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags) {
        return new UObjectProperty(EC_CppProperty, UObjectProperty::StaticClass(), Name, Owner, Offset, Flags,
                                   T::StaticClass());
    }
};
template <>
struct TPropertyKindOf<UClass*> {
    static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags) {
        return new UClassProperty(EC_CppProperty, UClassProperty::StaticClass(), Name, Owner, Offset, Flags,
                                  UObject::StaticClass());
    }
};
template <typename T>
struct TPropertyKindOf<TSubclassOf<T>> {
    static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags) {
        static_assert(sizeof(TSubclassOf<T>) == sizeof(UClass*), "a class reference is one pointer");
        return new UClassProperty(EC_CppProperty, UClassProperty::StaticClass(), Name, Owner, Offset, Flags, T::StaticClass());
    }
};
template <typename TInterfaceClass>
struct TPropertyKindOf<TScriptInterface<TInterfaceClass>> {
    static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags) {
        static_assert(sizeof(TScriptInterface<TInterfaceClass>) == sizeof(FScriptInterfaceValue), "object and interface address");
        return new UInterfaceProperty(EC_CppProperty, UInterfaceProperty::StaticClass(), Name, Owner, Offset, Flags,
                                      TInterfaceClass::StaticClass());
    }
};
template <>
struct TPropertyKindOf<FWeakObjectPtr> {
    static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags) {
        return new UWeakObjectProperty(EC_CppProperty, UWeakObjectProperty::StaticClass(), Name, Owner, Offset, Flags,
                                       UObject::StaticClass());
    }
};
