// UArrayProperty ("ArrayProperty"): a dynamic array member of any element kind. The element
// property (Inner, whose outer is the array property) performs every element operation on an
// untyped script array, which has TArray's layout: data pointer, int32 count, int32 capacity.
#pragma once

#include "UObject/Property.h"
#include "UObject/PropertyKindOf.h"

#include <type_traits>

// The untyped view of a TArray value.
struct FScriptArray {
    void* Data;
    int32 ArrayNum;
    int32 ArrayMax;
};

// Works on one script array whose elements are values of Inner (ElementSize bytes each). Storage
// follows TArray's: obtained and released through FMemoryOps::Realloc, growth by
// CalculateArraySlack, elements moved byte-wise when storage moves.
class FScriptArrayHelper {
public:
    FScriptArrayHelper(const UProperty* InInner, const void* InArray)
        : Inner(InInner), Array(static_cast<FScriptArray*>(const_cast<void*>(InArray))), ElementSize(InInner->ElementSize) {}

    FORCEINLINE int32 Num() const { return Array->ArrayNum; }
    FORCEINLINE int32 Max() const { return Array->ArrayMax; }
    FORCEINLINE bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Array->ArrayNum; }
    FORCEINLINE uint8* GetRawPtr(int32 Index = 0) const { return static_cast<uint8*>(Array->Data) + SIZE_T(Index) * ElementSize; }

    // Appends Count constructed elements (zero-filled, or Inner's InitializeValues); returns the
    // index of the first.
    int32 AddValues(int32 Count);
    // Appends Count elements left for the caller to fill completely.
    int32 AddUninitializedValues(int32 Count);
    // Grows with constructed elements or shrinks destroying the surplus (storage kept).
    void Resize(int32 NewNum);
    // Destroys Count elements at Index (unless Inner needs no destruction); later ones move down.
    void RemoveValues(int32 Index, int32 Count);
    // Destroys every element (unless Inner needs no destruction) and sets the count to 0.
    void DestroyAll();
    // DestroyAll, then storage for exactly NewMax elements (released for 0).
    void EmptyValues(int32 NewMax = 0);
    // Storage for exactly NewMax elements (at least the count); released for 0.
    void SetCapacity(int32 NewMax);

private:
    void Construct(int32 Index, int32 Count);

    const UProperty* Inner;
    FScriptArray* Array;
    int32 ElementSize;
};

class UArrayProperty : public UProperty {
    DECLARE_OBJECT_CLASS(UArrayProperty, UProperty)
    // The class's constructor function.
    explicit UArrayProperty(const FObjectInitializer& Initializer);
    UArrayProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    // Adds CPF_ZeroConstructor: an all-zero script array is an empty array.
    UArrayProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags);

    // The adopted property becomes Inner.
    void AddCppProperty(UProperty* Property) override;
    void SerializeToArchive(FArchive& Ar) override;

    bool PassesCPPArgumentByReference() const override { return true; }
    FString GetCPPMacroKind(FString& OutExtendedType) const override;
    FString GetCPPType(FString* OutExtendedType = nullptr, uint32 CPPExportFlags = 0) const override;
    FString GetCPPTypeForwardDeclaration() const override;
    void LinkValueLayout(FArchive& Ar) override;
    int32 GetValueAlignment() const override { return 8; }
    bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    void SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const override;
    // Arrays travel through the replication layout; fatal.
    bool SerializeItemForNetwork(FArchive& Ar, UPackageMap* Map, void* Data) const override;
    // "(e0,e1,...)", or one "[i] e" per line; nothing for an empty array. Reading the empty text
    // empties the array and answers null.
    void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                        int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    const TCHAR* ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                            FOutputDevice* ErrorText = nullptr) const override;
    void CopyValues(void* Dest, const void* Src, int32 Count) const override;
    void ResetValue(void* Data) const override;
    void DestroyValues(void* Dest) const override;
    void InstanceSubobjectValues(void* Data, const void* DefaultData, UObject* Owner,
                                 FObjectInstancingGraph* InstanceGraph) override;
    bool HoldsObjectReference() const override { return Inner != nullptr && Inner->HoldsObjectReference(); }
    bool HoldsWeakObjectReference() const override { return Inner != nullptr && Inner->HoldsWeakObjectReference(); }
    void EmitGarbageCollectionTokens(FObjectReferenceTokens* Stream, int32 BaseOffset) override {
        EmitArrayPropertyTokens(this, Inner, *Stream, BaseOffset);
    }
    bool IsSameType(const UProperty* Other) const override;

    UProperty* Inner = nullptr;
};

// The element property is made with the array property as its owner, under the same name.
template <typename E>
struct TPropertyKindOf<TArray<E>> {
    static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags) {
        UArrayProperty* Array = new UArrayProperty(EC_CppProperty, UArrayProperty::StaticClass(), Name, Owner, Offset, Flags);
        TPropertyKindOf<E>::Create(Array, Name, 0, CPF_None);
        return Array;
    }
};
