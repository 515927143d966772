// A tiny hand-built class tree for the object core's tests, made the way native registration
// makes records: deferred construction, then CompleteRegistration.
//   Object (root) -+- Class
//                  +- Package
//                  +- Thing -- Widget -- Gadget
#pragma once

#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "UObject/Class.h"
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

inline UClass* MakeClass(UClass* ClassClass, const TCHAR* Name, UClass* Super, int32 TreeIndex, int32 NumChildren) {
    UClass* New = new UClass(EC_StaticConstructor, RF_Public);
    New->SetSuperStruct(Super);
    New->ClassTreeIndex = TreeIndex;
    New->ClassTreeChildCount = NumChildren;
    New->CompleteRegistration(ClassClass ? ClassClass : New, u"/Script/CoreUObject", Name);
    return New;
}

// Built once per test program, after the object system base is up.
inline const FClasses& Classes() {
    static FClasses C = [] {
        FClasses R;
        GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
        GGameThreadKnown = true;
        InitObjectSystemBase();
        // Tree indices: Object 0 (5 below), Class 1, Package 2, Thing 3 (2 below), Widget 4 (1), Gadget 5.
        R.Object = new UClass(EC_StaticConstructor, RF_Public);
        R.Object->ClassTreeIndex = 0;
        R.Object->ClassTreeChildCount = 5;
        R.Class = MakeClass(nullptr, u"Class", R.Object, 1, 0);
        R.Object->CompleteRegistration(R.Class, u"/Script/CoreUObject", u"Object");
        R.Package = MakeClass(R.Class, u"Package", R.Object, 2, 0);
        UPackage::PrivateStaticClass = R.Package;
        R.Thing = MakeClass(R.Class, u"Thing", R.Object, 3, 2);
        R.Widget = MakeClass(R.Class, u"Widget", R.Thing, 4, 1);
        R.Gadget = MakeClass(R.Class, u"Gadget", R.Widget, 5, 0);
        return R;
    }();
    return C;
}

inline UObject* NewTestObject(UClass* Class, UObject* Outer, const TCHAR* Name, EObjectFlags Flags = RF_NoFlags) {
    return new UObject(EC_InternalConstructor, Class, Flags, Outer, Name ? FName(Name) : FName());
}

// A real package object (UPackage) without an outer.
inline UPackage* NewTestPackage(const TCHAR* Name, uint32 PackageFlags = 0) {
    UPackage* Package = new UPackage(EC_InternalConstructor, Classes().Package, RF_NoFlags, nullptr, FName(Name));
    Package->SetPackageFlags(PackageFlags);
    return Package;
}

// A class object inside Outer (as registered script classes and loaded classes are), outside
// the tree above (IsA of the tree's classes is false for it).
inline UClass* MakeClassInPackage(UObject* Outer, const TCHAR* Name, UClass* Super) {
    UClass* New = new UClass(EC_InternalConstructor, Classes().Class, RF_Public | RF_Native, Outer, FName(Name));
    New->SetSuperStruct(Super);
    New->ClassTreeIndex = 2000;
    New->ClassTreeChildCount = 0;
    return New;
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
