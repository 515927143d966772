// The reflected type records: UField, UStruct, UScriptStruct, UFunction, UDelegateFunction and
// UClass. A struct is a chain of child fields (properties, functions, enums) linked through
// UField::Next; linking turns a freshly registered or loaded description into a usable one
// (offsets, size, alignment and the four property chains). Records are created, linked and
// read on one thread (the game thread, or the loading thread while it loads); linking a struct
// that another thread reads is not allowed.
#pragma once

#include "UObject/Object.h"
#include "UObject/ReferenceTokenStream.h"
#include "Misc/AssertionMacros.h"
#include "UObject/NativeStructOps.h"

class UProperty;
class FText;
struct FGuid;
class UStruct;
class UClass;
class UFunction;

// A native thunk: runs a function on an object with the arguments read from the stack frame,
// writing the return value to Result.
using FNativeFuncPtr = void (*)(UObject* Context, FFrame& Stack, void* Result);

class UField : public UObject {
    DECLARE_OBJECT_CLASS(UField, UObject)

    // Only structs hold properties: fatal "UField::AddCppProperty" here.
    virtual void AddCppProperty(UProperty* Property);
    // Binds the field to its native code; nothing for plain fields.
    virtual void Bind();
    // Stored form: the object part, then Next.
    void SerializeToArchive(FArchive& Ar) override;

    // Next field in the owner's child chain; null at the end.
    UField* Next = nullptr;
};

class UStruct : public UField {
    DECLARE_OBJECT_CLASS(UStruct, UField)
    // Registration code's form: size and alignment 0 take the super's (1 without a super).
    UStruct(const FObjectInitializer& Initializer, UStruct* InSuperStruct, SIZE_T ParamsSize = 0, SIZE_T Alignment = 0);

    // Puts the property at the head of Children. Registration adds properties in reverse
    // declaration order, so the chain ends up in declaration order.
    void AddCppProperty(UProperty* Property) override;
    void TagSubobjects(EObjectFlags NewFlags) override;
    // Empties Bytecode, then the object's last step.
    void FinishDestroy() override;

    // The struct whose properties follow this struct's own in PropertyChain; null for functions.
    virtual UStruct* GetPropertySuper() const { return SuperStruct; }
    // Relinking recomputes offsets, size and alignment; every link rebuilds the chains.
    virtual void Link(FArchive& Ar, bool bRelinkExistingProperties);
    // "F" for structs and functions.
    virtual const TCHAR* GetNativePrefix() const { return u"F"; }
    // The text shown for a property of this struct; the name unchanged unless a struct says
    // otherwise.
    virtual FString PropertyNameToDisplayName(FName InName) const { return InName.ToString(); }
    virtual void SetSuper(UStruct* NewSuper) { SuperStruct = NewSuper; }
    // Saves or loads the SuperStruct reference.
    virtual void SerializeSuperReference(FArchive& Ar);
    // The text shown for a member name: the name itself.
    virtual FText NameToDisplayText(FName Name) const;
    // Stored form: the field part, super struct, Children, then the script (two int32 sizes and
    // the serialized expressions). Loading links the struct unless it is a class or duplicated.
    void SerializeToArchive(FArchive& Ar) override;
    // Transfers the expression at CodeIndex (opcode byte and operands, nested expressions
    // recursively), advancing CodeIndex by the in-memory widths; answers the opcode. Loading
    // stops with the archive's error set on data that does not form an expression.
    virtual uint8 SerializeExpression(int32& CodeIndex, FArchive& Ar);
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

    // ---- Property data (PropertyTag.h) ----
    // Reads (loading archive) or writes the tagged list of this struct's properties in Data.
    // DefaultsStruct describes Defaults (may be null); values equal to their defaults are not
    // written. Unusable stored values are passed over and reported to the load errors.
    void SerializeTagged(FArchive& Ar, uint8* Data, const UStruct* DefaultsStruct, const uint8* Defaults) const;
    // Every stored property in link order, no tags (reference collectors: the reference chain).
    void SerializeUntagged(FArchive& Ar, uint8* Data) const;
    // Untagged, only elements that differ from DefaultData (described by DefaultStruct).
    void SerializeUntaggedDelta(FArchive& Ar, uint8* Data, const uint8* DefaultData, const UStruct* DefaultStruct) const;

    // Link with a throw-away archive through which nothing is read or written.
    void LinkProperties(bool bRelinkExistingProperties);
    // Whether Other is this struct or one of its supers.
    bool DerivesFrom(const UStruct* Other) const;
    // The first property named Name here or in a super struct (deprecated ones included); null
    // for None or when there is none.
    UProperty* FindPropertyNamed(FName Name) const;
    // The function of that name among this struct's own fields, then its super structs' (field
    // walk, not the class function map); null for None or when absent.
    UFunction* FindFunctionNamed(FName Name) const;

    FORCEINLINE UStruct* GetSuperStruct() const { return SuperStruct; }
    // Through SetSuper, so that a class also moves in the class tree.
    void SetSuperStruct(UStruct* NewSuper) { SetSuper(NewSuper); }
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
    DECLARE_OBJECT_CLASS(UScriptStruct, UStruct)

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
    // The struct's identity GUID, which a stored struct tag carries; all zero for native structs.
    virtual FGuid GetStructGuid() const;
    // The struct part, then StructFlags; loading drops the computed flags and prepares the
    // native operations again.
    void SerializeToArchive(FArchive& Ar) override;

    uint32 StructFlags = SF_NoFlags;
    bool bOpsFromSuperStruct = false;
    bool bOpsPrepared = false;
    // Owned by the registration that made it; null for a struct without native code.
    FNativeStructOps* NativeStructOps = nullptr;

private:
    void LogNativeStructFlags() const;
};

class UFunction : public UStruct {
    DECLARE_OBJECT_CLASS_WITHIN(UFunction, UStruct, UClass)
    // Registration code's form: parameter size 0 takes the super function's.
    UFunction(const FObjectInitializer& Initializer, UFunction* InSuperFunction, uint32 InFunctionFlags = 0,
              uint16 InRepOffset = 0, SIZE_T ParamsSize = 0);
    // Points NativeThunk at the owner class's registered thunk of this name (native functions)
    // or at the interpreter's entry for script functions.
    void Bind() override;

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
    // The struct part, the flags, the net replication offset, the event-graph entry and, only
    // when duplicating, the parameter layout (otherwise recomputed on loading).
    void SerializeToArchive(FArchive& Ar) override;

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
    DECLARE_OBJECT_CLASS_WITHIN(UDelegateFunction, UFunction, UObject)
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

class FRestoreForUObjectOverwrite;
using FClassConstructorFn = void (*)(const FObjectInitializer&);
using FVTableHelperCtorFn = UObject* (*)();
using FReferenceCollectorFn = void (*)(UObject*, FReferenceCollector&);

class UClass : public UStruct {
    DECLARE_OBJECT_CLASS_WITHIN(UClass, UStruct, UPackage)
    // Native registration (the class object of a native class): deferred object record with
    // InFlags | RF_Native | RF_RootSet, StructSize = InSize, CLF_Native added, pending in the
    // class tree until its super is set. The name arrives with the deferred registration.
    UClass(EStaticConstructor, FName InName, uint32 InSize, uint32 InClassFlags, uint64 InCastFlags,
           const TCHAR* InConfigName, EObjectFlags InFlags, FClassConstructorFn InClassConstructor,
           FVTableHelperCtorFn InVTableHelperCtor, FReferenceCollectorFn InReferenceCollector);
    // Hand-made records (tests, tools): the deferred form, outside the class tree.
    UClass(EStaticConstructor, EObjectFlags InFlags);
    // Creation path (loaded or generated classes): empty description, within the root class,
    // pending in the class tree.
    UClass(const FObjectInitializer& Initializer);
    UClass(FVTableHelper& Helper);
    // Leaves the class tree.
    ~UClass() override;

    // ---- Registration and binding ----
    // The object completion, then the configuration name and what the super passes on.
    void CompleteRegistration(UClass* InClass, const TCHAR* PackageName, const TCHAR* InName) override;
    // The second half of a registration body: super (null when the class is its own super),
    // within class, dependencies, then the deferred registration under PackageName / ClassName.
    static void InitializeNativeClass(UClass* SuperClass, UClass* Class, UClass* WithinClass, const TCHAR* PackageName,
                                      const TCHAR* ClassName);
    // Fills the constructor, collector and dispatch-table functions from the super when missing.
    void Bind() override;
    // Whether Bind would end without a fatal error: a constructor is found on the class or on the
    // supers Bind asks, and no class Bind reaches is flagged native without one of its own.
    bool CanBind() const;
    // Out of the hash and the class tree, new super, back in both.
    void SetSuper(UStruct* NewSuper) override;
    void OnPropertiesInitialized() override;
    void FinishDestroy() override;
    bool Rename(const TCHAR* NewName = nullptr, UObject* NewOuter = nullptr, uint32 Flags = 0) override;
    FRestoreForUObjectOverwrite* CaptureStateForOverwrite() override;
    void PostLoad() override;
    void RegisterPrerequisites() override;
    // The struct part, functions by name, flags, within class, configuration name, generating
    // asset, interfaces and the default object.
    void SerializeToArchive(FArchive& Ar) override;

    // ---- Class tree: every class and its descendants on consecutive indices ----
    static void AddClassToTree(UClass* Class);
    static void RemoveClassFromTree(UClass* Class);
    // Whether this is SomeBase or derives from it (class tree test; SomeBase may be null).
    FORCEINLINE bool IsChildOf(const UClass* SomeBase) const {
        return SomeBase != nullptr &&
               uint32(ClassTreeIndex - SomeBase->ClassTreeIndex) <= uint32(SomeBase->ClassTreeChildCount);
    }

    // ---- Default object ----
    // The class default object, created on first request when bCreateIfNeeded (after its
    // super's). Null when the super's cannot be made or a root class other than UObject's.
    UObject* EnsureDefaultObject(bool bCreateIfNeeded = true);
    // The super class's default object, created on demand; null without a super class.
    UObject* EnsureSuperDefaultObject();
    // "Default__" followed by the class name.
    FName MakeDefaultObjectName() const;
    template <typename T>
    T* GetDefaultObject() { return static_cast<T*>(EnsureDefaultObject()); }

    // ---- Lookups ----
    UFunction* FindFunctionEntry(FName Name, bool bIncludeSupers = true) const;
    bool HasInterface(const UClass* InterfaceClass) const;
    bool SharesBaseWithOuterClass(const UObject* Object) const;
    // Archetype of an object of Class named Name whose outer's archetype is of this class; the
    // class version answers null (classes compiled from assets answer their templates).
    virtual UObject* FindArchetypeForSubobject(UClass* Class, FName Name) const { return nullptr; }
    // Empties the description for a rebuild; StructSize and PostConstructChain stay.
    void ClearDescription(bool bRecompiling = false);
    // The configuration name as text until registration completes; null after.
    const TCHAR* ConfigNameText = nullptr;

    void TagSubobjects(EObjectFlags NewFlags) override;
    // "A" for the class named Actor and its descendants, "U" for the others; with CLF_Deprecated
    // "ADEPRECATED_" / "UDEPRECATED_".
    const TCHAR* GetNativePrefix() const override;
    // The common steps, then NetFields and ReplicatedElements when the class has properties.
    void Link(FArchive& Ar, bool bRelinkExistingProperties) override;

    FORCEINLINE UClass* GetSuperClass() const { return static_cast<UClass*>(SuperStruct); }
    // The properties of the class default object Object against its archetype, tagged or
    // untagged as the archive wants (PropertyTag.h).
    void SerializeClassDefaults(UObject* Object, FArchive& Ar);
    FORCEINLINE bool HasAnyClassFlags(uint32 Flags) const { return (ClassFlags & Flags) != 0; }
    FORCEINLINE bool HasAllClassFlags(uint32 Flags) const { return (ClassFlags & Flags) == Flags; }
    FORCEINLINE bool HasAnyCastFlag(uint64 Flags) const { return (CastFlags & Flags) != 0; }
    // Memory that keeps Function's frame data for Object across calls; null when the class keeps
    // none (every class here: script-generated class types supply it).
    virtual uint8* GetPersistentFrame(UObject* Object, UFunction* Function) const { return nullptr; }

    // ---- Reference token stream (GarbageCollection) ----
    // The descriptive names name the native member for the reader of the registration code;
    // they are not kept.
    void EmitObjectToken(int32 Offset, const TCHAR* DescriptiveName,
                         EReferenceTokenKind Kind = EReferenceTokenKind::Object);
    void EmitObjectArrayToken(int32 Offset, const TCHAR* DescriptiveName);
    // Returns the skip placeholder's index for EndStructArrayTokens; the element's tokens are
    // emitted in between, with offsets relative to the element.
    int32 BeginStructArrayTokens(int32 Offset, const TCHAR* DescriptiveName, int32 Stride);
    void EndStructArrayTokens(int32 SkipIndex);
    // The root object class's own tokens: its class pointer (Object) and outer (KeptObject).
    void EmitBaseObjectTokens();
    // Builds ReferenceTokens from the own properties, the super class's stream and the
    // reference-collector function; nothing once CLF_TokenStreamAssembled is set. Game thread.
    void BuildReferenceTokens();

    // The class and every class derived from it occupy the consecutive tree indices
    // [ClassTreeIndex, ClassTreeIndex + ClassTreeChildCount], so IsA is one subtraction.
    // -1 while the class is not in the tree.
    int32 ClassTreeIndex = -1;
    int32 ClassTreeChildCount = 0;
    FClassConstructorFn ClassConstructorFn = nullptr;
    FVTableHelperCtorFn VTableHelperCtorFn = nullptr;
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
    FObjectReferenceTokens ReferenceTokens;
};

// The class-object reference collector (reports a class's interfaces, functions, within class,
// generating asset and default object to the collector); set by the garbage collector, null
// until then; set it during static initialisation: Class's builder (start-up) and every class
// default object's class take it.
extern FReferenceCollectorFn GClassObjectReferenceCollector;

// Appends {Name, Thunk} to the class's native function table (first match wins at binding).
void RegisterNativeFunction(UClass* Class, const ANSICHAR* Name, FNativeFuncPtr Thunk);
// The script struct of that name in "/Script/CoreUObject" (the package is found once); null
// when absent.
UScriptStruct* FindCoreUObjectStruct(const TCHAR* StructName);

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
