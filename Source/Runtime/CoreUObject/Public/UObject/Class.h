// The reflected type records: UField, UStruct, UScriptStruct, UFunction, UDelegateFunction and
// UClass. A struct is a chain of child fields (properties, functions, enums) linked through
// UField::Next; linking turns a freshly registered or loaded description into a usable one
// (offsets, size, alignment and the four property chains). Records are created, linked and
// read on one thread (the game thread, or the loading thread while it loads); linking a struct
// that another thread reads is not allowed.
#pragma once

#include "UObject/Object.h"
#include "Misc/AssertionMacros.h"
#include "UObject/NativeStructOps.h"

class UProperty;
class UStruct;
class UClass;
class UFunction;

// A native thunk: runs a function on an object with the arguments read from the stack frame,
// writing the return value to Result.
using FNativeFuncPtr = void (*)(UObject* Context, FFrame& Stack, void* Result);

class UField : public UObject {
public:
    using UObject::UObject;

    // Only structs hold properties: fatal "UField::AddCppProperty" here.
    virtual void AddCppProperty(UProperty* Property);
    // Binds the field to its native code; nothing for plain fields.
    virtual void Bind();

    // Next field in the owner's child chain; null at the end.
    UField* Next = nullptr;
};

class UStruct : public UField {
public:
    using UField::UField;

    // Puts the property at the head of Children. Registration adds properties in reverse
    // declaration order, so the chain ends up in declaration order.
    void AddCppProperty(UProperty* Property) override;
    void TagSubobjects(EObjectFlags NewFlags) override;

    // The struct whose properties follow this struct's own in PropertyChain; null for functions.
    virtual UStruct* GetPropertySuper() const { return SuperStruct; }
    // Relinking recomputes offsets, size and alignment; every link rebuilds the chains.
    virtual void Link(FArchive& Ar, bool bRelinkExistingProperties);
    // "F" for structs and functions.
    virtual const TCHAR* GetNativePrefix() const { return u"F"; }
    virtual void SetSuper(UStruct* NewSuper) { SuperStruct = NewSuper; }
    // Saves or loads the SuperStruct reference.
    virtual void SerializeSuperReference(FArchive& Ar);
    // ---- Struct value operations ----
    // Constructs values in place; UStruct's form constructs one value whatever the count.
    virtual void ConstructValues(void* Dest, int32 Count = 1) const;
    // Destroys Count values (stride GetStructStride) in place.
    virtual void DestructValues(void* Dest, int32 Count = 1) const;
    // Appends "(Member=value,Array[i]=value)" for the members (super struct's first) that take
    // part in text and differ from Defaults (null: from each kind's empty value); nothing at all
    // when none is written.
    void ExportMemberText(FString& ValueStr, const void* Value, const void* Defaults, UObject* Parent, int32 PortFlags,
                          UObject* ExportRootScope = nullptr) const;

    // Link with a throw-away archive through which nothing is read or written.
    void LinkProperties(bool bRelinkExistingProperties);
    // Whether Other is this struct or one of its supers.
    bool DerivesFrom(const UStruct* Other) const;
    // The first property named Name here or in a super struct (deprecated ones included); null
    // for None or when there is none.
    UProperty* FindPropertyNamed(FName Name) const;

    FORCEINLINE UStruct* GetSuperStruct() const { return SuperStruct; }
    void SetSuperStruct(UStruct* NewSuper) { SuperStruct = NewSuper; }
    // The stride of an array of values: StructSize rounded up to StructAlignment.
    FORCEINLINE int32 GetStructStride() const { return (StructSize + StructAlignment - 1) & ~(StructAlignment - 1); }

    UStruct* SuperStruct = nullptr;
    UField* Children = nullptr;
    int32 StructSize = 0;
    int32 StructAlignment = 1;
    TArray<uint8> Bytecode;
    // Every property of the struct, own first, then the super's, down to the root.
    UProperty* PropertyChain = nullptr;
    // Those that can hold strong or weak object references.
    UProperty* ReferenceChain = nullptr;
    // Those whose values reflection must destroy.
    UProperty* DestructorChain = nullptr;
    // Config properties that construction copies from the class default object.
    UProperty* PostConstructChain = nullptr;
    TArray<UObject*> ScriptObjectReferences;
};

class UScriptStruct : public UStruct {
public:
    using UStruct::UStruct;

    void Link(FArchive& Ar, bool bRelinkExistingProperties) override;

    // ---- Struct value operations: through NativeStructOps where they cover the value, then
    // property by property for what extends past them. Count values of stride GetStructStride.
    void ConstructValues(void* Dest, int32 Count = 1) const override;
    void DestructValues(void* Dest, int32 Count = 1) const override;
    void ResetValues(void* Dest, int32 Count = 1) const;
    // False when B is null.
    bool ValuesEqual(const void* A, const void* B, uint32 PortFlags) const;
    void CopyValues(void* Dest, const void* Src, int32 Count = 1) const;
    // Binds NativeStructOps (registered under the struct's name, or the super struct's) once and
    // derives the native struct flags from it.
    void PrepareNativeStructOps();

    uint32 StructFlags = SF_NoFlags;
    bool bOpsFromSuperStruct = false;
    bool bOpsPrepared = false;
    // Owned by the registration that made it; null for a struct without native code.
    FNativeStructOps* NativeStructOps = nullptr;
};

class UFunction : public UStruct {
public:
    using UStruct::UStruct;

    // A function's properties are its own: parameters first, then locals.
    UStruct* GetPropertySuper() const override { return nullptr; }
    void Link(FArchive& Ar, bool bRelinkExistingProperties) override;

    // ParameterCount, ParameterBlockSize and ReturnSlotOffset from the leading run of CPF_Parm
    // properties; with FNF_HasDefaults also FirstInitializedProperty.
    void ComputeParameterLayout();
    FORCEINLINE UFunction* GetSuperFunction() const { return static_cast<UFunction*>(SuperStruct); }
    // Runs NativeThunk on Context (its interface part for a function of an interface class),
    // with ActiveNativeFunction of the frame set to this function meanwhile.
    void Invoke(UObject* Context, FFrame& Stack, void* Result);

    uint32 FunctionFlags = FNF_None;
    uint16 ReplicationOffset = 0;
    uint8 ParameterCount = 0;
    uint16 ParameterBlockSize = 0;
    uint16 ReturnSlotOffset = 0xFFFF;
    uint16 RemoteCallIds[2] = {0, 0};
    UProperty* FirstInitializedProperty = nullptr;
    UFunction* EventGraphFunction = nullptr;
    int32 EventGraphCallOffset = 0;
    FNativeFuncPtr NativeThunk = nullptr;
};

// The signature of a delegate; a function record of its own class.
class UDelegateFunction : public UFunction {
public:
    using UFunction::UFunction;
};

// One element of a replicated property: fixed-size arrays replicate element by element.
struct FReplicatedElement {
    UProperty* Property = nullptr;
    int32 Index = 0;
};

struct FInterfaceEntry {
    UClass* Class = nullptr;
    // Byte offset of the interface's native part inside an instance; 0 when script implements it.
    int32 PointerOffset = 0;
    bool bImplementedByScript = false;
};

struct FNativeFunctionEntry {
    FName Name;
    FNativeFuncPtr Pointer = nullptr;
};

class FObjectInitializer;
class FReferenceCollector;

class UClass : public UStruct {
public:
    using UStruct::UStruct;

    void TagSubobjects(EObjectFlags NewFlags) override;
    // "A" for the class named Actor and its descendants, "U" for the others; with CLF_Deprecated
    // "ADEPRECATED_" / "UDEPRECATED_".
    const TCHAR* GetNativePrefix() const override;
    // The common steps, then NetFields and ReplicatedElements when the class has properties.
    void Link(FArchive& Ar, bool bRelinkExistingProperties) override;

    FORCEINLINE UClass* GetSuperClass() const { return static_cast<UClass*>(SuperStruct); }
    FORCEINLINE bool HasAnyClassFlags(uint32 Flags) const { return (ClassFlags & Flags) != 0; }
    FORCEINLINE bool HasAllClassFlags(uint32 Flags) const { return (ClassFlags & Flags) == Flags; }
    FORCEINLINE bool HasAnyCastFlag(uint64 Flags) const { return (CastFlags & Flags) != 0; }
    // Memory that keeps Function's frame data for Object across calls; null when the class keeps
    // none (every class here: script-generated class types supply it).
    virtual uint8* GetPersistentFrame(UObject* Object, UFunction* Function) const { return nullptr; }

    // The class and every class derived from it occupy the consecutive tree indices
    // [ClassTreeIndex, ClassTreeIndex + ClassTreeChildCount], so IsA is one subtraction.
    // -1 while the class is not in the tree.
    int32 ClassTreeIndex = -1;
    int32 ClassTreeChildCount = 0;
    void (*ClassConstructorFn)(const FObjectInitializer&) = nullptr;
    UObject* (*VTableHelperCtorFn)() = nullptr;
    void (*ReferenceCollectorFn)(UObject*, FReferenceCollector&) = nullptr;
    int32 UniqueNameCounter = 0;
    uint32 ClassFlags = CLF_None;
    uint64 CastFlags = CASTCLASS_None;
    UClass* ClassWithin = nullptr;
    UObject* ClassGeneratedBy = nullptr;
    FName ConfigName;
    bool bSerializedClassBool = false;
    // One record per element of every replicated property of the class and its supers; a
    // property's RepIndex is the position of its first element.
    TArray<FReplicatedElement> ReplicatedElements;
    // Own replicated properties and own net functions that override nothing, by name.
    TArray<UField*> NetFields;
    UObject* ClassDefaultObject = nullptr;
    TMap<FName, UFunction*> FunctionsByName;
    TArray<FInterfaceEntry> Interfaces;
    TArray<FNativeFunctionEntry> NativeFunctionTable;
};

// Walks a struct's fields whose class has CastFlag: own children first, then (when asked) the
// fields of each implemented interface class, then (when asked) the super struct's, and so on.
// Properties with CPF_Deprecated are skipped unless asked for.
class FFieldWalk {
public:
    enum EOptions : uint32 {
        None = 0,
        IncludeSupers = 1,
        IncludeDeprecated = 2,
        IncludeInterfaces = 4,
    };
    FFieldWalk(const UStruct* InStruct, uint64 InCastFlag, uint32 InOptions = IncludeSupers);

    FORCEINLINE explicit operator bool() const { return Field != nullptr; }
    FORCEINLINE UField* operator*() const { return Field; }
    FORCEINLINE UField* operator->() const { return Field; }
    FFieldWalk& operator++() {
        Field = Field->Next;
        SettleOnWantedField();
        return *this;
    }
    // The struct whose chain holds the current field.
    FORCEINLINE const UStruct* GetOwnerStruct() const { return ChainStruct; }

private:
    void SettleOnWantedField();

    const UStruct* Struct;       // the struct whose own chain (or interfaces) is being walked
    const UStruct* ChainStruct;  // the struct (or interface class) whose chain Field is in
    UField* Field;
    int32 InterfaceIndex;        // -1 while on Struct's own chain
    uint64 CastFlag;
    uint32 Options;
};

FORCEINLINE bool UObjectBaseUtility::IsA(const UClass* SomeBase) const {
    if (FW_UNLIKELY(SomeBase == nullptr)) {
        LowLevelFatalError(__FILE__, __LINE__, u"IsA(NULL) cannot yield meaningful results");
    }
    const UClass* ThisClass = GetClass();
    // Unsigned: a tree index below the base's wraps to a huge number and fails the test.
    return uint32(ThisClass->ClassTreeIndex - SomeBase->ClassTreeIndex) <= uint32(SomeBase->ClassTreeChildCount);
}

// Whether the object's class carries any of the cast flags (null-safe).
FORCEINLINE bool HasAnyCastFlags(const UObjectBase* Object, uint64 Flags) {
    return Object != nullptr && Object->GetClass() != nullptr && (Object->GetClass()->CastFlags & Flags) != 0;
}
