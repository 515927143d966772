// The reflected type records: UField, UStruct, UClass. Only the parts the object core already
// relies on live here so far: the super struct link, the class flags and the class-tree
// numbering that IsA tests.
#pragma once

#include "UObject/Object.h"
#include "Misc/AssertionMacros.h"

class UField : public UObject {
public:
    using UObject::UObject;
};

class UStruct : public UField {
public:
    using UField::UField;
    FORCEINLINE UStruct* GetSuperStruct() const { return SuperStruct; }
    void SetSuperStruct(UStruct* NewSuper) { SuperStruct = NewSuper; }

    UStruct* SuperStruct = nullptr;
};

class UClass : public UStruct {
public:
    using UStruct::UStruct;
    FORCEINLINE UClass* GetSuperClass() const { return static_cast<UClass*>(SuperStruct); }

    // The class and every class derived from it occupy the consecutive tree indices
    // [ClassTreeIndex, ClassTreeIndex + ClassTreeNumChildren], so IsA is one subtraction.
    int32 ClassTreeIndex = 0;
    int32 ClassTreeNumChildren = 0;
    uint32 ClassFlags = 0;
};

FORCEINLINE bool UObjectBaseUtility::IsA(const UClass* SomeBase) const {
    if (FW_UNLIKELY(SomeBase == nullptr)) {
        LowLevelFatalError(__FILE__, __LINE__, u"IsA(NULL) cannot yield meaningful results");
    }
    const UClass* ThisClass = GetClass();
    // Unsigned: a tree index below the base's wraps to a huge number and fails the test.
    return uint32(ThisClass->ClassTreeIndex - SomeBase->ClassTreeIndex) <= uint32(SomeBase->ClassTreeNumChildren);
}
