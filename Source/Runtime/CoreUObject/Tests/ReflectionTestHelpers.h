// Metaclasses for the reflected type records and a configurable property kind, for the tests
// of struct linking and of the property record. The metaclasses sit outside the class tree of
// ObjectTestHelpers.h: the records are told apart by their cast flags only.
#pragma once

#include "ObjectTestHelpers.h"
#include "Serialization/Archive.h"
#include "UObject/Property.h"

namespace ReflectionTest {

struct FMetaClasses {
    UClass* Field;
    UClass* Struct;
    UClass* ScriptStruct;
    UClass* Function;
    UClass* Class;
    UClass* IntProperty;
    UClass* ObjectProperty;
};

inline const FMetaClasses& MetaClasses() {
    static FMetaClasses M = [] {
        const ObjectTest::FClasses& C = ObjectTest::Classes();
        auto Make = [&](const TCHAR* Name, uint64 Cast) {
            UClass* New = ObjectTest::MakeClass(C.Class, Name, C.Object, 1000, 0);
            New->CastFlags = Cast;
            return New;
        };
        FMetaClasses R;
        R.Field = Make(u"Field", CASTCLASS_Field);
        R.Struct = Make(u"Struct", CASTCLASS_Field | CASTCLASS_Struct);
        R.ScriptStruct = Make(u"ScriptStruct", CASTCLASS_Field | CASTCLASS_Struct | CASTCLASS_ScriptStruct);
        R.Function = Make(u"Function", CASTCLASS_Field | CASTCLASS_Struct | CASTCLASS_Function);
        R.IntProperty = Make(u"IntProperty", CASTCLASS_Field | CASTCLASS_Property | CASTCLASS_IntProperty);
        R.ObjectProperty = Make(u"ObjectProperty", CASTCLASS_Field | CASTCLASS_Property | CASTCLASS_ObjectProperty);
        C.Class->CastFlags = CASTCLASS_Field | CASTCLASS_Struct | CASTCLASS_Class;
        R.Class = C.Class;
        return R;
    }();
    return M;
}

// The metaclass of a property kind, made once per name, with the kind's cast flags (plus the
// field and property bits every kind carries).
inline UClass* MakePropertyClass(const TCHAR* Name, uint64 KindCastFlags) {
    static TMap<FString, UClass*> Made;
    if (UClass** Found = Made.Find(FString(Name))) return *Found;
    const ObjectTest::FClasses& C = ObjectTest::Classes();
    UClass* New = ObjectTest::MakeClass(C.Class, Name, C.Object, 1000, 0);
    New->CastFlags = CASTCLASS_Field | CASTCLASS_Property | KindCastFlags;
    Made.Add(FString(Name), New);
    return New;
}

// A property kind whose layout and capabilities the test chooses. Values are int32s; copies
// and constructions are counted.
class UTestProperty : public UProperty {
public:
    // InOffset is what registration passes (a map's value property is told apart by a non-zero one).
    UTestProperty(UClass* Class, const TCHAR* Name, UField* Owner, uint64 Flags, int32 InSize = 4, int32 InAlign = 4,
                  int32 InOffset = 0)
        : UProperty(EC_CppProperty, Class, FName(Name), Owner, InOffset, Flags), LayoutSize(InSize), LayoutAlign(InAlign) {}
    // Hashes like the native int32 key, so native maps find what the property stored.
    uint32 GetValueHash(const void* Src) const override { return GetTypeHash(*static_cast<const int32*>(Src)); }

    void LinkValueLayout(FArchive&) override {
        ++LayoutCalls;
        ElementSize = LayoutSize;
        if (RenameOnFirstLayout && LayoutCalls == 1) Rename(RenameOnFirstLayout);
    }
    int32 GetValueAlignment() const override { return LayoutAlign; }
    bool HoldsObjectReference() const override { return bHoldsReference; }
    bool Identical(const void* A, const void* B, uint32) const override {
        ++IdenticalCalls;
        return *static_cast<const int32*>(A) == (B ? *static_cast<const int32*>(B) : 0);
    }
    void SerializeItem(FArchive& Ar, void* Value, const void*) const override {
        ++SerializeCalls;
        Ar << *static_cast<int32*>(Value);
    }
    void CopyValues(void* Dest, const void* Src, int32 Count) const override {
        LastCopyCount = Count;
        for (int32 i = 0; i < Count; ++i) static_cast<int32*>(Dest)[i] = static_cast<const int32*>(Src)[i] + 1000;
    }
    void InitializeValues(void* Dest) const override {
        for (int32 i = 0; i < ArrayDim; ++i) static_cast<int32*>(Dest)[i] = 7;
    }
    void DestroyValues(void*) const override { ++DestroyCalls; }
    bool Rename(const TCHAR* NewName, UObject* NewOuter = nullptr, uint32 = 0) override {
        SetNameAndOuter(FName(NewName), NewOuter);
        return true;
    }

    int32 LayoutSize;
    int32 LayoutAlign;
    bool bHoldsReference = false;
    const TCHAR* RenameOnFirstLayout = nullptr;
    int32 LayoutCalls = 0;
    mutable int32 IdenticalCalls = 0;
    mutable int32 SerializeCalls = 0;
    mutable int32 LastCopyCount = 0;
    mutable int32 DestroyCalls = 0;
};

class ReflectionTestBase : public ObjectTest::ObjectTestBase {
protected:
    void SetUp() override {
        ObjectTestBase::SetUp();
        M = &MetaClasses();
        Pkg = Make(C->Package, nullptr, u"/Script/ReflectionTest");
    }
    template <typename T = UStruct>
    T* MakeStruct(UClass* Meta, const TCHAR* Name, UStruct* Super = nullptr, UObject* Outer = nullptr) {
        T* New = new T(EC_InternalConstructor, Meta, RF_Public, Outer ? Outer : Pkg, FName(Name));
        New->SetSuperStruct(Super);
        Owned.Add(New);
        return New;
    }
    UTestProperty* AddProperty(UStruct* Owner, const TCHAR* Name, uint64 Flags = CPF_None, int32 Size = 4, int32 Align = 4) {
        UTestProperty* New = new UTestProperty(M->IntProperty, Name, Owner, Flags, Size, Align);
        Owned.Add(New);
        return New;
    }
    const FMetaClasses* M = nullptr;
    UObject* Pkg = nullptr;
};

// The chain starting at Head, through the given link, as names.
inline FString ChainNames(UProperty* Head, UProperty* UProperty::*Link) {
    FString Out;
    for (UProperty* P = Head; P; P = P->*Link) {
        if (!Out.IsEmpty()) Out += u",";
        Out += P->GetFName().ToString();
    }
    return Out;
}

} // namespace ReflectionTest
