// The classes the object core's tests build on: the object system's own registered classes
// (Object, Class, Package) and a small tree of hand-made classes below Object, made the way
// native registration makes records (deferred construction, then CompleteRegistration), in
// the test package "/Script/ObjectTest".
//   Object (root) -+- Class (registered)
//                  +- Package (registered)
//                  +- Thing -- Widget -- Gadget
#pragma once

#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "UObject/Class.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/ObjectInitializer.h"
#include "../../Core/Tests/StringTestPrinters.h"
#include "UObject/Package.h"
#include "UObject/UObjectArray.h"

#include <gtest/gtest.h>

namespace ObjectTest {

struct FClasses {
    UClass* Object;
    UClass* Class;
    UClass* Package;
    UClass* Thing;
    UClass* Widget;
    UClass* Gadget;
};

// A hand-made class below Super whose objects are constructed as plain UObjects. The tree
// arguments are kept for existing callers; the class tree places the class itself.
inline UClass* MakeClass(UClass* ClassClass, const TCHAR* Name, UClass* Super, int32 TreeIndex = -1, int32 NumChildren = 0) {
    (void)TreeIndex;
    (void)NumChildren;
    UClass* New = new UClass(EC_StaticConstructor, RF_Public);
    New->SetSuperStruct(Super);
    New->ClassConstructorFn = Super ? Super->ClassConstructorFn : &UObject::InternalConstructor;
    New->VTableHelperCtorFn = Super ? Super->VTableHelperCtorFn : nullptr;
    New->StructSize = Super ? Super->StructSize : int32(sizeof(UObject));
    New->StructAlignment = Super ? Super->StructAlignment : int32(alignof(UObject));
    New->CastFlags = Super ? Super->CastFlags : CASTCLASS_None;
    New->CompleteRegistration(ClassClass ? ClassClass : UClass::StaticClass(), u"/Script/ObjectTest", Name);
    UClass::AddClassToTree(New);
    return New;
}

// How many objects existed when start-up began (static initialisers only queue: none).
inline int32& ObjectsBeforeStartUp() {
    static int32 Count = -1;
    return Count;
}

// The object system as the engine starts it: base, deferred registrations, transient package.
inline void StartObjectSystemForTests() {
    ObjectsBeforeStartUp() = GUObjectArray.GetObjectArrayNum();
    GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
    GGameThreadKnown = true;
    InitObjectSystemBase();
    InitObjectSystem();
    ProcessNewlyLoadedObjects();
    if (GetTransientPackageObject() == nullptr) {
        UPackage* Transient = CreatePackageObject(nullptr, u"/Engine/Transient");
        Transient->AddToRoot();
        SetTransientPackageObject(Transient);
    }
}

// Built once per test program, after the object system is up.
inline const FClasses& Classes() {
    static FClasses C = [] {
        FClasses R;
        StartObjectSystemForTests();
        R.Object = UObject::StaticClass();
        R.Class = UClass::StaticClass();
        R.Package = UPackage::StaticClass();
        R.Thing = MakeClass(R.Class, u"Thing", R.Object);
        R.Widget = MakeClass(R.Class, u"Widget", R.Thing);
        R.Gadget = MakeClass(R.Class, u"Gadget", R.Widget);
        // As after start-up: every class has its default object before tests make objects.
        R.Gadget->EnsureDefaultObject();
        return R;
    }();
    return C;
}

// Through the creation path (NewObject); a null name gets a generated one.
inline UObject* NewTestObject(UClass* Class, UObject* Outer, const TCHAR* Name, EObjectFlags Flags = RF_NoFlags) {
    return NewObject<UObject>(Outer, Class, Name ? FName(Name) : FName(), Flags);
}

// A real package object (UPackage) without an outer.
inline UPackage* NewTestPackage(const TCHAR* Name, uint32 PackageFlags = 0) {
    UPackage* Package = new UPackage(EC_InternalConstructor, Classes().Package, RF_NoFlags, nullptr, FName(Name));
    Package->SetPackageFlags(PackageFlags);
    return Package;
}

class ObjectTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        C = &Classes();
    }
    void TearDown() override {
        for (int32 i = Owned.Num() - 1; i >= 0; --i) delete Owned[i];
    }
    // Objects made here are destroyed after the test, innermost last made first.
    UObject* Make(UClass* Class, UObject* Outer, const TCHAR* Name, EObjectFlags Flags = RF_NoFlags) {
        UObject* Object = NewTestObject(Class, Outer, Name, Flags);
        Owned.Add(Object);
        return Object;
    }
    void Destroy(UObject* Object) {
        Owned.Remove(Object);
        delete Object;
    }
    const FClasses* C = nullptr;
    TArray<UObject*> Owned;
};

} // namespace ObjectTest
