// UStructProperty ("StructProperty"): a member whose value is one instance of a reflected struct.
// Every value operation is the struct's (UScriptStruct value operations), so a plain struct is
// copied by bytes like a number and a native struct uses its native operations.
#pragma once

#include "UObject/Property.h"

class UStructProperty : public UProperty {
public:
    UStructProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    // ElementSize is the struct's unrounded size until linking rounds it to the alignment.
    UStructProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags,
                    UScriptStruct* InStruct);

    void SerializeToArchive(FArchive& Ar) override;

    void LinkValueLayout(FArchive& Ar) override;
    int32 GetValueAlignment() const override;
    // Never identical to an absent value.
    bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    void SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const override;
    bool SerializeItemForNetwork(FArchive& Ar, UPackageMap* Map, void* Data) const override;
    void CopyValues(void* Dest, const void* Src, int32 Count) const override;
    void ResetValue(void* Data) const override;
    void DestroyValues(void* Dest) const override;
    void InitializeValues(void* Dest) const override;
    void InstanceSubobjectValues(void* Data, const void* DefaultData, UObject* Owner,
                                 FObjectInstancingGraph* InstanceGraph) override;
    bool HoldsObjectReference() const override;
    bool HoldsWeakObjectReference() const override;
    bool IsSameType(const UProperty* Other) const override;

    // The reflected core struct that stands in for a missing one (looked up once, then kept).
    static UScriptStruct* GetFallbackStruct();

    UScriptStruct* Struct = nullptr;
};
