// Small reflected classes for the tests of the object archives and of duplication: nodes with an
// int, a name, an object reference and an array of object references, and an owner that makes
// a default subobject. Their properties are described with the test property classes
// (ReflectionTestHelpers.h) once, on first use. The classes are implemented in
// ObjectDuplicationTests.cpp.
#pragma once

#include "ReflectionTestHelpers.h"
#include "Containers/Set.h"
#include <string>
#include "UObject/ArrayProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"

class UCopyTestNode : public UObject {
    DECLARE_OBJECT_CLASS(UCopyTestNode, UObject)
    int32 Value = 0;
    FName Label;
    UObject* Ref = nullptr;
    TArray<UObject*> Refs;
    // Not described to reflection: streaming leaves it alone.
    int32 Untracked = 0;
    // Hook counters: what duplication routed to the copy.
    int32 AfterDuplicateCalls = 0;
    bool bAfterDuplicateForPlay = false;
    int32 PostLoadCalls = 0;
    void AfterDuplicate(bool bDuplicateForPIE) override {
        ++AfterDuplicateCalls;
        bAfterDuplicateForPlay = bDuplicateForPIE;
    }
    void PostLoad() override { ++PostLoadCalls; }
};

// Makes a default subobject "Part" and points Ref at it.
class UCopyTestOwner : public UCopyTestNode {
    DECLARE_OBJECT_CLASS(UCopyTestOwner, UCopyTestNode)
    UCopyTestOwner(const FObjectInitializer& Initializer) : Super(Initializer) {
        Part = Initializer.CreateDefaultSubobject<UCopyTestNode>(this, FName(u"Part"));
        Ref = Part;
    }
    UCopyTestNode* Part = nullptr;
};

namespace ObjectCopyTest {

// Describes the members above with the test property classes; once per process.
inline void DescribeCopyTestClasses() {
    static bool bDone = [] {
        const ReflectionTest::FPropertyClasses& P = ReflectionTest::PropertyClasses();
        const ReflectionTest::FCompoundPropertyClasses& K = ReflectionTest::CompoundPropertyClasses();
        UClass* Node = UCopyTestNode::StaticClass();
        // Added last member first: each goes to the head of the field list.
        UArrayProperty* Refs = new UArrayProperty(EC_CppProperty, K.ArrayProperty, FName(u"Refs"), Node,
                                                  int32(offsetof(UCopyTestNode, Refs)), CPF_None);
        new UObjectProperty(EC_CppProperty, K.ObjectProperty, FName(u"Inner"), Refs, 0, CPF_None, UObject::StaticClass());
        new UObjectProperty(EC_CppProperty, K.ObjectProperty, FName(u"Ref"), Node, int32(offsetof(UCopyTestNode, Ref)),
                            CPF_None, UObject::StaticClass());
        new UNameProperty(EC_CppProperty, P.NameProperty, FName(u"Label"), Node, int32(offsetof(UCopyTestNode, Label)),
                          CPF_None);
        new UIntProperty(EC_CppProperty, P.IntProperty, FName(u"Value"), Node, int32(offsetof(UCopyTestNode, Value)),
                         CPF_None);
        Node->LinkProperties(false);
        UClass* Owner = UCopyTestOwner::StaticClass();
        new UObjectProperty(EC_CppProperty, K.ObjectProperty, FName(u"Part"), Owner, int32(offsetof(UCopyTestOwner, Part)),
                            CPF_None, UCopyTestNode::StaticClass());
        Owner->LinkProperties(false);
        return true;
    }();
    (void)bDone;
}

// Objects made through the creation path, destroyed after the test, last made first.
class ObjectCopyTestBase : public ReflectionTest::ReflectionTestBase {
protected:
    void SetUp() override {
        ReflectionTestBase::SetUp();
        DescribeCopyTestClasses();
        for (FObjectArrayRawIterator It; It; ++It) Existing.Add(static_cast<UObject*>(*It));
        Root = Make(C->Package, nullptr, u"/Game/CopyTest");
    }
    void TearDown() override {
        // Objects the code under test created inside the test's packages (copies, subobjects)
        // go too, innermost first. Only objects made during this test are looked at: older
        // ones may have outers another test destroyed.
        TArray<UObject*> Inside;
        for (FObjectArrayRawIterator It; It; ++It) {
            UObject* Object = static_cast<UObject*>(*It);
            if (!Object || Existing.Contains(Object) || Owned.Contains(Object)) continue;
            if (IsInside(Object)) Inside.Add(Object);
        }
        for (int32 i = Inside.Num() - 1; i >= 0; --i) delete Inside[i];
        ReflectionTestBase::TearDown();
    }
    bool IsInside(const UObject* Object) const {
        for (const UObject* Outer = Object->GetOuter(); Outer; Outer = Outer->GetOuter()) {
            if (Outer == Root || Owned.Contains(const_cast<UObject*>(Outer))) return true;
        }
        return false;
    }
    template <typename T>
    T* New(UObject* Outer, const TCHAR* Name, EObjectFlags Flags = RF_NoFlags) {
        T* Object = static_cast<T*>(StaticNewObject(T::StaticClass(), Outer, FName(Name), Flags));
        return Object;
    }
    UObject* Root = nullptr;
    TSet<UObject*> Existing;
};

} // namespace ObjectCopyTest

// Text for failure messages (characters above 127 as '?').
inline std::string ObjectCopyTestText(const TCHAR* Text) {
    std::string Out;
    for (; Text && *Text; ++Text) Out += *Text < 128 ? char(*Text) : '?';
    return Out;
}
