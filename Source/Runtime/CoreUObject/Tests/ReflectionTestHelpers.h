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

// A metaclass whose cast flags are its own bit and all of its super chain's, as registration
// makes them.
inline UClass* MakePropertyClass(const TCHAR* Name, uint64 OwnCastFlag, UClass* Super) {
    const ObjectTest::FClasses& C = ObjectTest::Classes();
    UClass* New = ObjectTest::MakeClass(C.Class, Name, Super, 1000, 0);
    New->CastFlags = OwnCastFlag | (Super ? Super->CastFlags : CASTCLASS_None);
    return New;
}

// Metaclasses of the property kinds and of the enumeration class, with the super chains of the
// intrinsic registrations: Field <- Property <- NumericProperty <- the numeric kinds, Field <-
// Property <- the other kinds, Field <- Enum. "IntProperty" is MetaClasses()'s, put into its
// place in the chain.
struct FPropertyClasses {
    UClass* Field;
    UClass* Enum;
    UClass* Property;
    UClass* NumericProperty;
    UClass* ByteProperty;
    UClass* Int8Property;
    UClass* Int16Property;
    UClass* UInt16Property;
    UClass* IntProperty;
    UClass* UInt32Property;
    UClass* Int64Property;
    UClass* UInt64Property;
    UClass* FloatProperty;
    UClass* DoubleProperty;
    UClass* BoolProperty;
    UClass* StrProperty;
    UClass* NameProperty;
    UClass* TextProperty;
};

inline const FPropertyClasses& PropertyClasses() {
    static FPropertyClasses P = [] {
        const FMetaClasses& M = MetaClasses();
        FPropertyClasses R;
        R.Field = M.Field;
        R.Enum = MakePropertyClass(u"Enum", CASTCLASS_Enum, R.Field);
        R.Property = MakePropertyClass(u"Property", CASTCLASS_Property, R.Field);
        R.NumericProperty = MakePropertyClass(u"NumericProperty", CASTCLASS_NumericProperty, R.Property);
        R.ByteProperty = MakePropertyClass(u"ByteProperty", CASTCLASS_ByteProperty, R.NumericProperty);
        R.Int8Property = MakePropertyClass(u"Int8Property", CASTCLASS_Int8Property, R.NumericProperty);
        R.Int16Property = MakePropertyClass(u"Int16Property", CASTCLASS_Int16Property, R.NumericProperty);
        R.UInt16Property = MakePropertyClass(u"UInt16Property", CASTCLASS_UInt16Property, R.NumericProperty);
        R.IntProperty = M.IntProperty;
        R.IntProperty->SetSuperStruct(R.NumericProperty);
        R.IntProperty->CastFlags |= R.NumericProperty->CastFlags;
        R.UInt32Property = MakePropertyClass(u"UInt32Property", CASTCLASS_UInt32Property, R.NumericProperty);
        R.Int64Property = MakePropertyClass(u"Int64Property", CASTCLASS_Int64Property, R.NumericProperty);
        R.UInt64Property = MakePropertyClass(u"UInt64Property", CASTCLASS_UInt64Property, R.NumericProperty);
        R.FloatProperty = MakePropertyClass(u"FloatProperty", CASTCLASS_FloatProperty, R.NumericProperty);
        R.DoubleProperty = MakePropertyClass(u"DoubleProperty", CASTCLASS_DoubleProperty, R.NumericProperty);
        R.BoolProperty = MakePropertyClass(u"BoolProperty", CASTCLASS_BoolProperty, R.Property);
        R.StrProperty = MakePropertyClass(u"StrProperty", CASTCLASS_StrProperty, R.Property);
        R.NameProperty = MakePropertyClass(u"NameProperty", CASTCLASS_NameProperty, R.Property);
        R.TextProperty = MakePropertyClass(u"TextProperty", CASTCLASS_TextProperty, R.Property);
        return R;
    }();
    return P;
}

// Metaclasses of the compound and object-reference kinds, in the chains of the intrinsic
// registrations: Property <- StructProperty / ArrayProperty / MapProperty / InterfaceProperty,
// Property <- ObjectPropertyBase <- ObjectProperty (MetaClasses()'s) <- ClassProperty, and
// ObjectPropertyBase <- WeakObjectProperty.
struct FCompoundPropertyClasses {
    UClass* StructProperty;
    UClass* ArrayProperty;
    UClass* MapProperty;
    UClass* ObjectPropertyBase;
    UClass* ObjectProperty;
    UClass* ClassProperty;
    UClass* WeakObjectProperty;
    UClass* InterfaceProperty;
};

inline const FCompoundPropertyClasses& CompoundPropertyClasses() {
    static FCompoundPropertyClasses K = [] {
        const FPropertyClasses& P = PropertyClasses();
        FCompoundPropertyClasses R;
        R.StructProperty = MakePropertyClass(u"StructProperty", CASTCLASS_StructProperty, P.Property);
        R.ArrayProperty = MakePropertyClass(u"ArrayProperty", CASTCLASS_ArrayProperty, P.Property);
        R.MapProperty = MakePropertyClass(u"MapProperty", CASTCLASS_MapProperty, P.Property);
        R.InterfaceProperty = MakePropertyClass(u"InterfaceProperty", CASTCLASS_InterfaceProperty, P.Property);
        R.ObjectPropertyBase = MakePropertyClass(u"ObjectPropertyBase", CASTCLASS_ObjectPropertyBase, P.Property);
        R.ObjectProperty = MetaClasses().ObjectProperty;
        R.ObjectProperty->SetSuperStruct(R.ObjectPropertyBase);
        R.ObjectProperty->CastFlags |= R.ObjectPropertyBase->CastFlags;
        R.ClassProperty = MakePropertyClass(u"ClassProperty", CASTCLASS_ClassProperty, R.ObjectProperty);
        R.WeakObjectProperty = MakePropertyClass(u"WeakObjectProperty", CASTCLASS_WeakObjectProperty, R.ObjectPropertyBase);
        return R;
    }();
    return K;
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
