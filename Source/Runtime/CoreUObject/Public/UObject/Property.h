// UProperty: the reflected description of one member of a struct, class or parameter block
// (where its value lies, how many elements, how big and aligned each is) and the table of
// value operations that every property kind overrides. Same threading rules as the struct
// records it hangs in.
#pragma once

#include "UObject/Class.h"

class FOutputDevice;
class UPackageMap;
struct FObjectInstancingGraph;
struct FObjectReferenceTokens;

// Property flags. 64 bits; the values are stored in package files.
enum EPropertyFlags : uint64 {
    CPF_None = 0,
    CPF_Edit = 0x1ull,
    CPF_ConstParm = 0x2ull,
    CPF_BlueprintVisible = 0x4ull,
    CPF_ExportObject = 0x8ull,
    CPF_BlueprintReadOnly = 0x10ull,
    CPF_Net = 0x20ull,
    CPF_EditFixedSize = 0x40ull,
    CPF_Parm = 0x80ull,
    CPF_OutParm = 0x100ull,
    CPF_ZeroConstructor = 0x200ull,
    CPF_ReturnParm = 0x400ull,
    CPF_DisableEditOnTemplate = 0x800ull,
    CPF_Transient = 0x2000ull,
    CPF_Config = 0x4000ull,
    CPF_DisableEditOnInstance = 0x10000ull,
    CPF_EditConst = 0x20000ull,
    CPF_GlobalConfig = 0x40000ull,
    CPF_InstancedReference = 0x80000ull,
    CPF_DuplicateTransient = 0x200000ull,
    CPF_SubobjectReference = 0x400000ull,
    CPF_SaveGame = 0x1000000ull,
    CPF_NoClear = 0x2000000ull,
    CPF_ReferenceParm = 0x8000000ull,
    CPF_BlueprintAssignable = 0x10000000ull,
    CPF_Deprecated = 0x20000000ull,
    CPF_IsPlainOldData = 0x40000000ull,
    CPF_RepSkip = 0x80000000ull,
    CPF_RepNotify = 0x100000000ull,
    CPF_Interp = 0x200000000ull,
    CPF_NonTransactional = 0x400000000ull,
    CPF_EditorOnly = 0x800000000ull,
    CPF_NoDestructor = 0x1000000000ull,
    CPF_AutoWeak = 0x4000000000ull,
    CPF_ContainsInstancedReference = 0x8000000000ull,
    CPF_AssetRegistrySearchable = 0x10000000000ull,
    CPF_SimpleDisplay = 0x20000000000ull,
    CPF_AdvancedDisplay = 0x40000000000ull,
    CPF_Protected = 0x80000000000ull,
    CPF_BlueprintCallable = 0x100000000000ull,
    CPF_BlueprintAuthorityOnly = 0x200000000000ull,
    CPF_TextExportTransient = 0x400000000000ull,
    CPF_NonPIEDuplicateTransient = 0x800000000000ull,
    CPF_ExposeOnSpawn = 0x1000000000000ull,
    CPF_PersistentInstance = 0x2000000000000ull,
    CPF_SubclassWrapper = 0x4000000000000ull,
    // Added by the native constructors of some kinds and by registration code; never tested.
    CPF_NativeDeclared = 0x8000000000000ull,

    // Derived from the kind and its layout by linking; never taken from stored data.
    CPF_ComputedFlags = CPF_IsPlainOldData | CPF_NoDestructor | CPF_ZeroConstructor,
    // Any of these can keep a value from being stored.
    CPF_StorageFilter = CPF_Transient | CPF_DuplicateTransient | CPF_Deprecated | CPF_NonTransactional |
                        CPF_EditorOnly | CPF_NonPIEDuplicateTransient,
};
static_assert(CPF_ComputedFlags == 0x1040000200ull, "stored property flags leave out exactly these bits");
static_assert(CPF_StorageFilter == 0x800C20202000ull, "storage filter mask");

// Flags of the C++ type texts (GetCPPType).
enum ECppExportFlags : uint32 {
    CPPF_None = 0,
    // The text is for a function argument or return value.
    CPPF_ArgumentOrReturnValue = 0x2,
    // Together with CPPF_ArgumentOrReturnValue a bit-field boolean reads "bool".
    CPPF_BitFieldAsBool = 0x4,
    // A delegate's type text carries its kind suffix.
    CPPF_DelegateKindSuffix = 0x8,
};

// Marks the constructor used by native registration code.
enum ECppProperty { EC_CppProperty };

class UProperty : public UField {
    // The creation path's forms (initializer, dispatch-table helper) come from UObject.
    DECLARE_OBJECT_CLASS_WITHIN(UProperty, UField, UField)
    // The object system's creation path (for example loading): the kind's fields come from
    // SerializeToArchive.
    UProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    // Native registration: a property of Owner at Offset, with RF_Native | RF_Transient, adopted
    // by Owner through AddCppProperty.
    UProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags);

    void SerializeToArchive(FArchive& Ar) override;

    // ---- Dispatch table: the property slots in their fixed order ----
    // "PROPERTY", with OutExtendedType "U" + the property class's name.
    virtual FString GetCPPMacroKind(FString& OutExtendedType) const;                                  // 1
    virtual bool PassesCPPArgumentByReference() const;                                                // 2
    virtual FString GetCPPType(FString* OutExtendedType = nullptr, uint32 CPPExportFlags = 0) const;   // 3
    virtual FString GetCPPTypeForwardDeclaration() const;                                              // 4
    // Sets ElementSize and the computed flags for the kind.
    virtual void LinkValueLayout(FArchive& Ar);                                                        // 5
    // B may be null: the kind's empty value.
    virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const;                 // 6
    virtual void SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const;                // 7
    virtual bool SerializeItemForNetwork(FArchive& Ar, UPackageMap* Map, void* Data) const;           // 8
    virtual void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue,
                                UObject* Parent, int32 PortFlags, UObject* ExportRootScope = nullptr) const; // 9
    // The position after what was consumed, or null on failure.
    virtual const TCHAR* ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                                    FOutputDevice* ErrorText = nullptr) const;                        // 10
    virtual void CopyValues(void* Dest, const void* Src, int32 Count) const;                          // 11
    virtual uint32 GetValueHash(const void* Src) const;                                               // 12
    virtual void CopySingleToScriptMemory(void* Dest, const void* Src) const;                         // 13
    virtual void CopyAllToScriptMemory(void* Dest, const void* Src) const;                            // 14
    virtual void CopySingleFromScriptMemory(void* Dest, const void* Src) const;                       // 15
    virtual void CopyAllFromScriptMemory(void* Dest, const void* Src) const;                          // 16
    virtual void ResetValue(void* Data) const;                                                        // 17
    virtual void DestroyValues(void* Dest) const;                                                     // 18
    virtual void InitializeValues(void* Dest) const;                                                  // 19
    // The word stored data names the kind by; the property class's name here.
    virtual FName GetTypeName() const;                                                                // 20
    virtual void InstanceSubobjectValues(void* Data, const void* DefaultData, UObject* Owner,
                                         FObjectInstancingGraph* InstanceGraph);                      // 21
    virtual int32 GetValueAlignment() const;                                                          // 22
    virtual bool HoldsObjectReference() const;                                                        // 23
    virtual bool HoldsWeakObjectReference() const;                                                    // 24
    virtual void EmitGarbageCollectionTokens(FObjectReferenceTokens* Stream, int32 BaseOffset);      // 25
    // Same property class; kinds that refer to another type compare that too.
    virtual bool IsSameType(const UProperty* Other) const;                                            // 26

    // ---- Generic value operations (on a value address, not a container) ----
    void InitializeElements(void* Dest) const;
    void DestroyElements(void* Dest) const;
    void CopyOneElement(void* Dest, const void* Src) const;
    void CopyElements(void* Dest, const void* Src) const;
    FORCEINLINE void ResetElement(void* Data) const { ResetValue(Data); }
    // Element by element; stops at the first difference.
    bool ElementsIdentical(const void* A, const void* B, uint32 PortFlags = 0) const;
    template <typename T = void>
    FORCEINLINE T* ValueAddressIn(void* Container, int32 Index = 0) const {
        return reinterpret_cast<T*>(static_cast<uint8*>(Container) + Offset + Index * ElementSize);
    }
    template <typename T = void>
    FORCEINLINE const T* ValueAddressIn(const void* Container, int32 Index = 0) const {
        return reinterpret_cast<const T*>(static_cast<const uint8*>(Container) + Offset + Index * ElementSize);
    }

    // ---- Text of values (the shared rules; each kind's ExportTextItem / ImportText does the rest) ----
    // The entry containers and assignment lines import through: null for a null Buffer or when
    // CheckImportAllowed refuses, else ImportText.
    const TCHAR* ImportTextChecked(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                                   FOutputDevice* ErrorText = nullptr) const;
    // False, with a message to ErrorText (when given), for a CPF_Config property imported under
    // PPF_RejectConfigProperties.
    bool CheckImportAllowed(int32 PortFlags, FOutputDevice* ErrorText) const;
    // Whether a struct member list writes the property and an assignment line may set it, under
    // the transient, clipboard, play-in-editor, instanced-only and editable-only port flags.
    bool TakesPartInText(int32 PortFlags) const;
    // Appends the value unless it is Identical to Default (null: the kind's empty value) at
    // another address; answers whether it wrote.
    bool ExportTextUnlessDefault(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                                 int32 PortFlags, UObject* ExportRootScope = nullptr) const;

    // Whether the archive stores this property's values: not skipped by the archive, save-game
    // only in save games, and the transient, duplicate-transient, editor-only and deprecated
    // rules of the archive's kind and port flags (PropertyTag.h).
    bool ShouldStoreValue(const FArchive& Ar) const;

    // Sets Offset to the owner's current StructSize aligned up to the value alignment and
    // answers the end of the value, the owner's new StructSize.
    int32 PlaceInOwner();

    FORCEINLINE bool HasAnyPropertyFlags(uint64 Flags) const { return (PropertyFlags & Flags) != 0; }
    FORCEINLINE bool HasAllPropertyFlags(uint64 Flags) const { return (PropertyFlags & Flags) == Flags; }
    FORCEINLINE int32 GetSize() const { return ArrayDim * ElementSize; }

    int32 ArrayDim = 1;
    int32 ElementSize = 0;
    uint64 PropertyFlags = CPF_None;
    // Index among the owner class's replicated elements; assigned by class linking.
    uint16 RepIndex = 0;
    FName RepNotifyFunc;
    int32 Offset = 0;
    UProperty* NextInPropertyLink = nullptr;
    UProperty* NextInReferenceLink = nullptr;
    UProperty* NextInDestructorLink = nullptr;
    UProperty* NextInPostConstructLink = nullptr;
};
