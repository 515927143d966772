// Hand-made property kinds and an object type with real reference members, for the tests of the
// reference token streams, marking and purging. The kinds emit their tokens through the
// ReferenceTokenStream.h helpers, exactly as the engine's kinds do.
//
// Objects the collector may destroy are made with MakeCollectable and never go into Owned; the
// fixture roots every object that existed before the test (other tests' leftovers and the
// fixture's own) so that a collection touches only what the test made.
#pragma once

#include "ReflectionTestHelpers.h"
#include "Serialization/Archive.h"
#include "UObject/GarbageCollection.h"
#include "UObject/ReferenceTokenStream.h"
#include "UObject/WeakObjectPtr.h"

#include <cstdio>
#include <unistd.h>

namespace GCTest {

// One element of a struct array: the object pointer at offset 8.
struct FElement {
    int64 Pad = 0;
    UObject* Object = nullptr;
};
// An element whose last member is itself an array of structs.
struct FOuterElement {
    UObject* Head = nullptr;
    TArray<FElement> Inner;
};
// Interface values: the object half first.
struct FInterfaceValue {
    UObject* Object = nullptr;
    void* Interface = nullptr;
};

class UGCTestObject : public UObject {
public:
    UGCTestObject(UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
        : UObject(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {}
    ~UGCTestObject() override { ++Destructed; }

    bool CanFinishDestroy() override {
        if (FinishDestroyRefusals > 0) {
            --FinishDestroyRefusals;
            return false;
        }
        return true;
    }
    void BeginDestroy() override {
        ++BeginDestroyCalls;
        UObject::BeginDestroy();
    }
    void FinishDestroy() override {
        ++FinishDestroyCalls;
        UObject::FinishDestroy();
    }

    UObject* Single = nullptr;
    UObject* Fixed[3] = {nullptr, nullptr, nullptr};
    TArray<UObject*> Array;
    TArray<FElement> Elements;
    TArray<FOuterElement> Nested;
    TArray<FInterfaceValue> Interfaces;
    // Reported by the class function of the classes that install one.
    UObject* NativeReference = nullptr;
    // Held as a "map": serialized object by object by the map kind.
    TArray<UObject*> MapValues;
    UObject* Weak = nullptr;

    int32 FinishDestroyRefusals = 0;
    int32 BeginDestroyCalls = 0;
    int32 FinishDestroyCalls = 0;
    static inline int32 Destructed = 0;
};

// Byte offsets of UGCTestObject's members, measured on a rooted probe object.
struct FLayout {
    int32 Single, Fixed, Array, Elements, Nested, Interfaces, MapValues, Weak;
};

struct FKinds {
    UClass* ObjectProperty;
    UClass* WeakObjectProperty;
    UClass* InterfaceProperty;
    UClass* StructProperty;
    UClass* ArrayProperty;
    UClass* MapProperty;
    UClass* OtherProperty;
};

inline const FKinds& Kinds() {
    static FKinds K = [] {
        const ObjectTest::FClasses& C = ObjectTest::Classes();
        ReflectionTest::MetaClasses();
        auto Make = [&](const TCHAR* Name, uint64 Cast) {
            UClass* New = ObjectTest::MakeClass(C.Class, Name, C.Object, 2000, 0);
            New->CastFlags = CASTCLASS_Field | CASTCLASS_Property | Cast;
            return New;
        };
        FKinds R;
        R.ObjectProperty = Make(u"GCObjectProperty", CASTCLASS_ObjectPropertyBase | CASTCLASS_ObjectProperty);
        R.WeakObjectProperty = Make(u"GCWeakObjectProperty", CASTCLASS_ObjectPropertyBase | CASTCLASS_WeakObjectProperty);
        R.InterfaceProperty = Make(u"GCInterfaceProperty", CASTCLASS_InterfaceProperty);
        R.StructProperty = Make(u"GCStructProperty", CASTCLASS_StructProperty);
        R.ArrayProperty = Make(u"GCArrayProperty", CASTCLASS_ArrayProperty);
        R.MapProperty = Make(u"GCMapProperty", CASTCLASS_MapProperty);
        R.OtherProperty = Make(u"GCOtherProperty", CASTCLASS_NameProperty);
        return R;
    }();
    return K;
}

inline const FLayout& Layout() {
    static FLayout L = [] {
        UGCTestObject* Probe = new UGCTestObject(ObjectTest::Classes().Thing, RF_RootSet, nullptr, FName(u"GCLayoutProbe"));
        const uint8* Base = reinterpret_cast<const uint8*>(Probe);
        auto At = [&](const void* Member) { return int32(static_cast<const uint8*>(Member) - Base); };
        FLayout R;
        R.Single = At(&Probe->Single);
        R.Fixed = At(&Probe->Fixed);
        R.Array = At(&Probe->Array);
        R.Elements = At(&Probe->Elements);
        R.Nested = At(&Probe->Nested);
        R.Interfaces = At(&Probe->Interfaces);
        R.MapValues = At(&Probe->MapValues);
        R.Weak = At(&Probe->Weak);
        return R;
    }();
    return L;
}

// A property of a chosen kind. Owner null: a free-standing property (an array's inner one).
class UGCTestProperty : public UProperty {
public:
    UGCTestProperty(UClass* Kind, const TCHAR* Name, UField* Owner, int32 InOffset, int32 InElementSize, int32 InArrayDim)
        : UProperty(EC_CppProperty, Kind, FName(Name), Owner, InOffset, CPF_None) {
        ElementSize = InElementSize;
        ArrayDim = InArrayDim;
    }
    UGCTestProperty(UClass* Kind, const TCHAR* Name, UObject* Outer, int32 InElementSize)
        : UProperty(EC_InternalConstructor, Kind, RF_Native, Outer, FName(Name)) {
        ElementSize = InElementSize;
    }

    bool Is(uint64 Cast) const { return (GetClass()->CastFlags & Cast) != 0; }

    bool HoldsObjectReference() const override {
        if (Is(CASTCLASS_ObjectProperty | CASTCLASS_InterfaceProperty)) return true;
        if (Is(CASTCLASS_StructProperty)) return StructHoldsReferences(this, Struct, false);
        if (Is(CASTCLASS_ArrayProperty)) return Inner && Inner->HoldsObjectReference();
        if (Is(CASTCLASS_MapProperty)) return bMapHoldsReferences;
        return bClaimsReferences;
    }
    bool HoldsWeakObjectReference() const override {
        if (Is(CASTCLASS_WeakObjectProperty)) return true;
        if (Is(CASTCLASS_StructProperty)) return StructHoldsReferences(this, Struct, true);
        if (Is(CASTCLASS_ArrayProperty)) return Inner && Inner->HoldsWeakObjectReference();
        return false;
    }
    void EmitGarbageCollectionTokens(FObjectReferenceTokens* Stream, int32 BaseOffset) override {
        if (Is(CASTCLASS_ObjectProperty | CASTCLASS_InterfaceProperty)) {
            EmitObjectPropertyTokens(this, *Stream, BaseOffset);
        } else if (Is(CASTCLASS_StructProperty)) {
            EmitStructPropertyTokens(this, Struct, NativeReferences, *Stream, BaseOffset);
        } else if (Is(CASTCLASS_ArrayProperty)) {
            EmitArrayPropertyTokens(this, Inner, *Stream, BaseOffset);
        } else if (Is(CASTCLASS_MapProperty)) {
            EmitMapPropertyTokens(this, HoldsObjectReference(), *Stream, BaseOffset);
        }
    }
    // The map kind's values are a TArray<UObject*>, serialized object by object.
    void SerializeItem(FArchive& Ar, void* Value, const void*) const override {
        ++SerializeCalls;
        for (UObject*& Object : *static_cast<TArray<UObject*>*>(Value)) Ar.SerializeObject(Object);
    }
    void DestroyValues(void*) const override { ++DestroyCalls; }

    UScriptStruct* Struct = nullptr;
    FStructReferenceFn NativeReferences = nullptr;
    UProperty* Inner = nullptr;
    bool bMapHoldsReferences = false;
    bool bClaimsReferences = false;
    mutable int32 SerializeCalls = 0;
    mutable int32 DestroyCalls = 0;
};

class GarbageCollectionTestBase : public ReflectionTest::ReflectionTestBase {
protected:
    void SetUp() override {
        ReflectionTestBase::SetUp();
        K = &Kinds();
        L = &Layout();
        // Everything existing now survives the test's collections untouched.
        for (int32 Index = 0; Index < GUObjectArray.GetObjectArrayNum(); ++Index) {
            UObject* Object = static_cast<UObject*>(GUObjectArray.IndexToObject(Index));
            if (Object == nullptr) continue;
            Protected.Add(FProtected{Object, Object->GetFlags()});
            Object->ClearFlags(RF_Unreachable | RF_PendingKill);
            Object->AddToRoot();
        }
        UGCTestObject::Destructed = 0;
    }
    void TearDown() override {
        for (int32 Index = Collectable.Num() - 1; Index >= 0; --Index) {
            if (UObject* Object = Collectable[Index].GetEvenIfUnreachable()) delete Object;
        }
        for (const FProtected& Entry : Protected) Entry.Object->SetFlagsTo(Entry.Flags);
        ReflectionTestBase::TearDown();
        RestoreAscendingIndexOrder();
    }

    // A purge frees indices in ascending order, so the recycling stack would hand them out in
    // descending order afterwards; other tests expect later objects to get higher indices. Takes
    // every recycled index and gives them back highest first.
    void RestoreAscendingIndexOrder() {
        TArray<UObject*> Drained;
        for (;;) {
            const int32 NumBefore = GUObjectArray.GetObjectArrayNum();
            Drained.Add(ObjectTest::NewTestObject(C->Thing, nullptr, nullptr));
            if (GUObjectArray.GetObjectArrayNum() != NumBefore) break;
        }
        Drained.Sort([](const UObject* A, const UObject* B) { return A->GetUniqueID() > B->GetUniqueID(); });
        for (UObject* Object : Drained) delete Object;
    }

    // Runs Body in a fresh child process (through the death-test machinery) and expects it to
    // pass there. A collection walks every object in memory, and other tests may leave objects
    // behind whose outers or members they have already deleted; a fresh process holds only what
    // the object system and this test make.
    template <typename FunctionType>
    void RunIsolated(FunctionType&& Body) {
        EXPECT_EXIT(
            {
                Body();
                fflush(stderr);
                _exit(::testing::Test::HasFailure() ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    }

    // An object the collector may destroy; deleted after the test when it survived.
    UGCTestObject* MakeCollectable(UClass* Class, UObject* Outer = nullptr, const TCHAR* Name = nullptr,
                                   EObjectFlags Flags = RF_NoFlags) {
        UGCTestObject* Object = new UGCTestObject(Class, Flags, Outer, Name ? FName(Name) : FName());
        Collectable.Add(FWeakObjectPtr(Object));
        return Object;
    }
    // A class below the root object class, sized for UGCTestObject. Classes, structs and
    // properties made here are rooted (the test classes do not trace their own fields) and
    // deleted after the test, last made first.
    UClass* MakeGCClass(const TCHAR* Name, UClass* Super = nullptr) {
        UClass* New = ObjectTest::MakeClass(C->Class, Name, Super ? Super : C->Object, 3000, 0);
        New->StructSize = int32(sizeof(UGCTestObject));
        Owned.Add(New);
        return New;
    }
    UGCTestProperty* AddProp(UStruct* Owner, UClass* Kind, const TCHAR* Name, int32 Offset, int32 ElementSize = 8,
                             int32 ArrayDim = 1) {
        UGCTestProperty* New = new UGCTestProperty(Kind, Name, Owner, Offset, ElementSize, ArrayDim);
        New->AddToRoot();
        Owned.Add(New);
        return New;
    }
    UGCTestProperty* MakeInner(UClass* Kind, UObject* Outer, int32 ElementSize) {
        UGCTestProperty* New = new UGCTestProperty(Kind, u"Inner", Outer, ElementSize);
        New->AddToRoot();
        Owned.Add(New);
        return New;
    }
    UScriptStruct* MakeScriptStruct(const TCHAR* Name) {
        UScriptStruct* New = new UScriptStruct(EC_InternalConstructor, M->ScriptStruct, RF_RootSet, Pkg, FName(Name));
        Owned.Add(New);
        return New;
    }
    UStruct* MakeHolderStruct(const TCHAR* Name) {
        UStruct* New = MakeStruct(M->Struct, Name);
        New->AddToRoot();
        return New;
    }
    // An array-of-structs property of Owner at Offset whose element is Struct.
    UGCTestProperty* AddStructArray(UStruct* Owner, const TCHAR* Name, int32 Offset, UScriptStruct* Struct, int32 Stride) {
        UGCTestProperty* Array = AddProp(Owner, K->ArrayProperty, Name, Offset, 16);
        UGCTestProperty* Inner = MakeInner(K->StructProperty, Array, Stride);
        Inner->Struct = Struct;
        Array->Inner = Inner;
        return Array;
    }

    struct FProtected {
        UObject* Object;
        EObjectFlags Flags;
    };
    TArray<FProtected> Protected;
    TArray<FWeakObjectPtr> Collectable;
    const FKinds* K = nullptr;
    const FLayout* L = nullptr;
};

// The words of a stream, for comparisons.
inline TArray<uint32> Words(const FObjectReferenceTokens& Stream) { return Stream.Tokens; }
inline uint32 Token(uint32 Offset, EReferenceTokenKind Kind, uint32 Returns = 0) {
    return FObjectReferenceTokens::MakeToken(Offset, Kind, Returns);
}

} // namespace GCTest
