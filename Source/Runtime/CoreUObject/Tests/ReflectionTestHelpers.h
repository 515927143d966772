// Metaclasses for the reflected type records (the registered Field, Struct, ScriptStruct,
// Function and Class classes and the registered property kinds) and a configurable property
// kind, for the tests of struct linking and of the property record.
#pragma once

#include "ObjectTestHelpers.h"
#include "Serialization/Archive.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/Enum.h"
#include "UObject/MapProperty.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/Property.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"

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
        FMetaClasses R;
        R.Field = UField::StaticClass();
        R.Struct = UStruct::StaticClass();
        R.ScriptStruct = UScriptStruct::StaticClass();
        R.Function = UFunction::StaticClass();
        R.IntProperty = UIntProperty::StaticClass();
        R.ObjectProperty = UObjectProperty::StaticClass();
        R.Class = C.Class;
        for (UClass* Meta : {R.Struct, R.ScriptStruct, R.Function, R.Class, R.IntProperty, R.ObjectProperty}) {
            Meta->EnsureDefaultObject();
        }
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

// The registered classes of the property kinds and of the enumeration class: Field <- Property
// <- NumericProperty <- the numeric kinds, Field <- Property <- the other kinds, Field <- Enum.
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
        R.Enum = UEnum::StaticClass();
        R.Property = UProperty::StaticClass();
        R.NumericProperty = UNumericProperty::StaticClass();
        R.ByteProperty = UByteProperty::StaticClass();
        R.Int8Property = UInt8Property::StaticClass();
        R.Int16Property = UInt16Property::StaticClass();
        R.UInt16Property = UUInt16Property::StaticClass();
        R.IntProperty = M.IntProperty;
        R.UInt32Property = UUInt32Property::StaticClass();
        R.Int64Property = UInt64Property::StaticClass();
        R.UInt64Property = UUInt64Property::StaticClass();
        R.FloatProperty = UFloatProperty::StaticClass();
        R.DoubleProperty = UDoubleProperty::StaticClass();
        R.BoolProperty = UBoolProperty::StaticClass();
        R.StrProperty = UStrProperty::StaticClass();
        R.NameProperty = UNameProperty::StaticClass();
        R.TextProperty = UTextProperty::StaticClass();
        return R;
    }();
    return P;
}

// The registered classes of the compound and object-reference kinds: Property <- StructProperty
// / ArrayProperty / MapProperty / InterfaceProperty, Property <- ObjectPropertyBase <-
// ObjectProperty <- ClassProperty, and ObjectPropertyBase <- WeakObjectProperty.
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
        PropertyClasses();
        FCompoundPropertyClasses R;
        R.StructProperty = UStructProperty::StaticClass();
        R.ArrayProperty = UArrayProperty::StaticClass();
        R.MapProperty = UMapProperty::StaticClass();
        R.InterfaceProperty = UInterfaceProperty::StaticClass();
        R.ObjectPropertyBase = UObjectPropertyBase::StaticClass();
        R.ObjectProperty = MetaClasses().ObjectProperty;
        R.ClassProperty = UClassProperty::StaticClass();
        R.WeakObjectProperty = UWeakObjectProperty::StaticClass();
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
        UObject* InOuter = Outer ? Outer : Pkg;
        // Through the creation path when the metaclass constructs a T; a record whose metaclass
        // stands for another kind is built directly, as a T.
        T* New = Meta->IsChildOf(T::StaticClass()) ? NewObject<T>(InOuter, Meta, FName(Name), RF_Public)
                                                   : new T(EC_InternalConstructor, Meta, RF_Public, InOuter, FName(Name));
        New->SetSuper(Super);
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
