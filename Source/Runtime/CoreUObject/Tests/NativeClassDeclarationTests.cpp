// Declaring native classes with the two macros, and describing their properties by member
// pointer through a property kind defined here.
#include "ObjectTestHelpers.h"

#include "UObject/BoolProperty.h"
#include "UObject/DelegateProperty.h"
#include "UObject/Interface.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"

using namespace ObjectTest;

namespace NativeClassDeclarationTest {

// A value type that only this test's property kind describes.
struct FCounter {
    int32 Value = 0;
};

} // namespace NativeClassDeclarationTest

// The test's property kind: values are FCounters; copies add 100 so that tests see them.
class UCounterTestProperty : public UProperty {
    DECLARE_OBJECT_CLASS(UCounterTestProperty, UProperty)
    void LinkValueLayout(FArchive&) override { ElementSize = int32(sizeof(NativeClassDeclarationTest::FCounter)); }
    int32 GetValueAlignment() const override { return int32(alignof(NativeClassDeclarationTest::FCounter)); }
    void CopyValues(void* Dest, const void* Src, int32 Count) const override {
        for (int32 i = 0; i < Count; ++i) {
            static_cast<NativeClassDeclarationTest::FCounter*>(Dest)[i].Value =
                static_cast<const NativeClassDeclarationTest::FCounter*>(Src)[i].Value;
        }
    }
};

template <>
struct TPropertyKindOf<NativeClassDeclarationTest::FCounter> {
    static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags) {
        return new UCounterTestProperty(EC_CppProperty, UCounterTestProperty::StaticClass(), Name, Owner, Offset, Flags);
    }
};

// The property base class registers elsewhere; the test kind carries the property cast bit itself.
IMPLEMENT_OBJECT_CLASS_EX(UCounterTestProperty, u"/Script/ObjectTest", CLF_None, CASTCLASS_Property, u"Engine") {}

// A small native hierarchy: a base with one counter, a derived class with two more and a fixed
// array, constructed through its own initializer constructor.
class UNativeBase : public UObject {
    DECLARE_OBJECT_CLASS(UNativeBase, UObject)
    void Ping() {}
    NativeClassDeclarationTest::FCounter Hits;
    int32 Untracked = 5;
};

class UNativeDerived : public UNativeBase {
    DECLARE_OBJECT_CLASS(UNativeDerived, UNativeBase)
    UNativeDerived(const FObjectInitializer& Initializer) : Super(Initializer) {
        ++Constructions;
        Misses.Value = 3;
    }
    NativeClassDeclarationTest::FCounter Misses;
    NativeClassDeclarationTest::FCounter Slots[3];
    static int32 Constructions;
};
int32 UNativeDerived::Constructions = 0;

IMPLEMENT_OBJECT_CLASS(UNativeBase, u"/Script/ObjectTest", CLF_None) {
    Builder.Property(u"Hits", &UNativeBase::Hits, CPF_Edit);
    Builder.Function<&UNativeBase::Ping>(u"Ping");
}

IMPLEMENT_OBJECT_CLASS_EX(UNativeDerived, u"/Script/ObjectTest", CLF_Transient, CASTCLASS_None, u"Game") {
    Builder.Property(u"Misses", &UNativeDerived::Misses);
    Builder.Property(u"Slots", &UNativeDerived::Slots, CPF_Edit);
    // A member of the super class, described again from here: the offset is the same.
    Builder.Property(u"InheritedHits", &UNativeDerived::Hits);
}

// Members that member pointers cannot describe or whose kinds need a type from the member.
class UMemberKindsTest : public UObject {
    DECLARE_OBJECT_CLASS(UMemberKindsTest, UObject)
public:
    int32 Before = 0;
    uint8 bOpen : 1 = 0;
    uint8 bLocked : 1 = 0;
    uint32 bWide : 1 = 0;
    uint32 bWider : 1 = 0;
    TSubclassOf<UNativeBase> BaseClass;
    TScriptInterface<UInterface> Opener;
    TScriptDelegate<void(int32, FString&)> OnKnock;
    TMulticastScriptDelegate<void(const FString&)> OnOpened;
};

IMPLEMENT_OBJECT_CLASS(UMemberKindsTest, u"/Script/ObjectTest", CLF_None) {
    Builder.Property(u"bOpen", FW_BIT_FIELD(UMemberKindsTest, bOpen));
    Builder.Property(u"bLocked", FW_BIT_FIELD(UMemberKindsTest, bLocked), CPF_Edit);
    Builder.Property(u"bWider", FW_BIT_FIELD(UMemberKindsTest, bWider));
    Builder.Property(u"BaseClass", &UMemberKindsTest::BaseClass);
    Builder.Property(u"Opener", &UMemberKindsTest::Opener);
    Builder.Property(u"OnKnock", &UMemberKindsTest::OnKnock);
    Builder.Property(u"OnOpened", &UMemberKindsTest::OnOpened);
}

// Structs: a base with a counter and a fixed array, and a derived one adding a counter.
struct FDeclTestHinge {
    NativeClassDeclarationTest::FCounter Turns;
    NativeClassDeclarationTest::FCounter Pins[2];
    bool operator==(const FDeclTestHinge& Other) const { return Turns.Value == Other.Turns.Value; }
};
DECLARE_SCRIPT_STRUCT(FDeclTestHinge)
template <>
struct TStructOpsTypeTraits<FDeclTestHinge> : TStructOpsTypeTraitsBase {
    enum { WithIdenticalViaEquality = true };
};

struct FDeclTestHeavyHinge : public FDeclTestHinge {
    int64 Untracked = 0;
    NativeClassDeclarationTest::FCounter Load;
};
DECLARE_SCRIPT_STRUCT(FDeclTestHeavyHinge)

IMPLEMENT_SCRIPT_STRUCT(FDeclTestHinge, u"/Script/ObjectTest", SF_Atomic) {
    Builder.Property(u"Turns", &FDeclTestHinge::Turns);
    Builder.Property(u"Pins", &FDeclTestHinge::Pins);
}

IMPLEMENT_SCRIPT_STRUCT_DERIVED(FDeclTestHeavyHinge, u"/Script/ObjectTest", SF_NoFlags, FDeclTestHinge) {
    Builder.Property(u"Load", &FDeclTestHeavyHinge::Load);
}

namespace {

class NativeClassDeclarationTests : public ObjectTestBase {};

FString DeclTestFieldNames(const UStruct* Struct) {
    FString Out;
    for (UField* Field = Struct->Children; Field; Field = Field->Next) {
        if (!Out.IsEmpty()) Out += u",";
        Out += Field->GetFName().ToString();
    }
    return Out;
}

} // namespace

TEST_F(NativeClassDeclarationTests, StartUpRegistersNamesPlacesAndLinksTheClasses) {
    UClass* Derived = UNativeDerived::StaticClass();
    EXPECT_EQ(Derived, UNativeDerived::StaticClass(u"/Script/Elsewhere"));
    EXPECT_EQ(Derived->GetFName(), FName(u"NativeDerived"));
    EXPECT_TRUE(Derived->GetPathString().Equals(u"/Script/ObjectTest.NativeDerived"));
    EXPECT_EQ(Derived->GetSuperClass(), UNativeBase::StaticClass());
    EXPECT_EQ(UNativeBase::StaticClass()->GetSuperClass(), UObject::StaticClass());
    EXPECT_TRUE(Derived->IsChildOf(UObject::StaticClass()));
    EXPECT_FALSE(UNativeBase::StaticClass()->IsChildOf(Derived));
    EXPECT_EQ(Derived->ConfigName, FName(u"Game"));
    EXPECT_TRUE(Derived->HasAllClassFlags(CLF_Native | CLF_Transient));
    EXPECT_TRUE(Derived->HasAllFlags(RF_Public | RF_Standalone | RF_Native | RF_Transient | RF_RootSet));
    EXPECT_EQ(Derived->StructSize, int32(sizeof(UNativeDerived)));
    // Native thunks are registered once, by the builder, in the class's own table.
    ASSERT_EQ(UNativeBase::StaticClass()->NativeFunctionTable.Num(), 1);
    EXPECT_EQ(UNativeBase::StaticClass()->NativeFunctionTable[0].Name, FName(u"Ping"));
    EXPECT_EQ(Derived->NativeFunctionTable.Num(), 0);
    // Start-up ran the builders and made the default objects.
    ASSERT_NE(Derived->ClassDefaultObject, nullptr);
    EXPECT_EQ(Derived->ClassDefaultObject->GetFName(), FName(u"Default__NativeDerived"));
}

TEST_F(NativeClassDeclarationTests, PropertiesFollowCallOrderWithNativeOffsets) {
    UClass* Derived = UNativeDerived::StaticClass();
    EXPECT_TRUE(DeclTestFieldNames(Derived).Equals(u"Misses,Slots,InheritedHits"));
    UProperty* Misses = Derived->FindPropertyNamed(FName(u"Misses"));
    UProperty* Slots = Derived->FindPropertyNamed(FName(u"Slots"));
    UProperty* Hits = UNativeBase::StaticClass()->FindPropertyNamed(FName(u"Hits"));
    ASSERT_TRUE(Misses && Slots && Hits);
    EXPECT_EQ(Misses->Offset, int32(offsetof(UNativeDerived, Misses)));
    EXPECT_EQ(Slots->Offset, int32(offsetof(UNativeDerived, Slots)));
    EXPECT_EQ(Slots->ArrayDim, 3);
    EXPECT_EQ(Slots->ElementSize, 4);
    EXPECT_EQ(Hits->Offset, int32(offsetof(UNativeBase, Hits)));
    EXPECT_TRUE(Slots->HasAnyPropertyFlags(CPF_Edit));
    EXPECT_TRUE(Misses->HasAnyFlags(RF_Native));
    EXPECT_EQ(Misses->GetClass(), UCounterTestProperty::StaticClass());
    // The chain runs through the super's properties after the class's own.
    FString Chain;
    for (UProperty* P = Derived->PropertyChain; P; P = P->NextInPropertyLink) Chain += P->GetFName().ToString() + u" ";
    EXPECT_TRUE(Chain.Equals(u"Misses Slots InheritedHits Hits "));
}

TEST_F(NativeClassDeclarationTests, NewObjectRunsTheDeclaredConstructorOnce) {
    const int32 Before = UNativeDerived::Constructions;
    UNativeDerived* Made = NewObject<UNativeDerived>(GetTransientPackageObject());
    Owned.Add(Made);
    EXPECT_EQ(UNativeDerived::Constructions, Before + 1);
    EXPECT_EQ(Made->GetClass(), UNativeDerived::StaticClass());
    EXPECT_EQ(Made->Misses.Value, 3);
    EXPECT_EQ(Made->Untracked, 5);
    EXPECT_TRUE(Made->HasAnyFlags(RF_Transient)); // a transient class's objects are transient
    EXPECT_TRUE(Made->IsA<UNativeBase>());
    // A class without a constructor of its own is constructed through its super's.
    UNativeBase* Base = NewObject<UNativeBase>(GetTransientPackageObject());
    Owned.Add(Base);
    EXPECT_EQ(Base->Untracked, 5);
}

TEST_F(NativeClassDeclarationTests, StructsAreBuiltAtStartUpWithTheirSuperAndMembers) {
    UScriptStruct* Hinge = TNativeStructOf<FDeclTestHinge>::Get();
    UScriptStruct* Heavy = TNativeStructOf<FDeclTestHeavyHinge>::Get();
    ASSERT_TRUE(Hinge && Heavy);
    EXPECT_EQ(TNativeStructOf<FDeclTestHinge>::Get(), Hinge);
    EXPECT_TRUE(Hinge->GetPathString().Equals(u"/Script/ObjectTest.DeclTestHinge"));
    EXPECT_EQ(Hinge->GetClass(), UScriptStruct::StaticClass());
    EXPECT_TRUE(Hinge->HasAllFlags(RF_Public | RF_Native | RF_Transient));
    EXPECT_EQ(Hinge->StructSize, int32(sizeof(FDeclTestHinge)));
    EXPECT_EQ(Heavy->StructSize, int32(sizeof(FDeclTestHeavyHinge)));
    EXPECT_EQ(Heavy->StructAlignment, int32(alignof(FDeclTestHeavyHinge)));
    EXPECT_TRUE((Hinge->StructFlags & SF_Atomic) != 0);
    // Native operations from the C++ type, found under the struct's name as loaded copies would.
    ASSERT_NE(Hinge->NativeStructOps, nullptr);
    EXPECT_EQ(Hinge->NativeStructOps, FindNativeStructOps(FName(u"DeclTestHinge")));
    EXPECT_EQ(Hinge->NativeStructOps->GetSize(), int32(sizeof(FDeclTestHinge)));
    EXPECT_EQ(Heavy->NativeStructOps->GetAlignment(), int32(alignof(FDeclTestHeavyHinge)));
    EXPECT_TRUE((Hinge->StructFlags & (SF_Native | SF_NativeIdentical)) == (SF_Native | SF_NativeIdentical));
    EXPECT_TRUE((Heavy->StructFlags & SF_NativeIdentical) == 0);
    FDeclTestHinge A, B;
    B.Pins[1].Value = 4;
    EXPECT_TRUE(Hinge->ValuesEqual(&A, &B, 0));  // the type's own comparison ignores the pins
    EXPECT_EQ(Heavy->GetSuperStruct(), Hinge);
    EXPECT_TRUE(DeclTestFieldNames(Hinge).Equals(u"Turns,Pins"));
    FString Chain;
    for (UProperty* P = Heavy->PropertyChain; P; P = P->NextInPropertyLink) {
        Chain += P->GetFName().ToString();
        Chain += FString::Printf(u"@%d ", P->Offset);
    }
    const FString Expected = FString::Printf(u"Load@%d Turns@0 Pins@4 ", int32(offsetof(FDeclTestHeavyHinge, Load)));
    EXPECT_TRUE(Chain.Equals(*Expected));

    // The registration is recorded under the struct's name in its package, so a table of the
    // same package can bind to it.
    const FDeferredStructGetter HingeGetter = &TNativeStructOf<FDeclTestHinge>::Get;
    EXPECT_EQ(FindOtherDeferredStructGetter(FName(u"DeclTestHinge"), u"/Script/ObjectTest", nullptr), HingeGetter);
    EXPECT_EQ(FindOtherDeferredStructGetter(FName(u"DeclTestHinge"), u"/Script/ObjectTest", HingeGetter), nullptr);
    EXPECT_EQ(FindOtherDeferredStructGetter(FName(u"DeclTestHinge"), u"/Script/OtherTest", nullptr), nullptr);
    EXPECT_FALSE(IsStandInStructOps(FName(u"DeclTestHinge")));
}

TEST_F(NativeClassDeclarationTests, NewObjectsStartFromTheirTemplate) {
    // A class made at run time below a native one (as a loaded class would be).
    UClass* Scripted = MakeClass(C->Class, u"ScriptedDerived", UNativeDerived::StaticClass());
    Scripted->LinkProperties(false);
    UNativeDerived* Template = NewObject<UNativeDerived>(GetTransientPackageObject(), Scripted, FName(u"DoorTemplate"));
    Owned.Add(Template);
    Template->Misses.Value = 42;
    Template->Slots[2].Value = 7;
    Template->Untracked = 99;
    UNativeDerived* Made =
        NewObject<UNativeDerived>(GetTransientPackageObject(), Scripted, FName(u"FromTemplate"), RF_NoFlags, Template);
    Owned.Add(Made);
    EXPECT_EQ(Made->GetArchetype(), Scripted->ClassDefaultObject); // what the object would start from by name
    EXPECT_EQ(Made->Misses.Value, 42);
    EXPECT_EQ(Made->Slots[2].Value, 7);
    EXPECT_EQ(Made->Untracked, 5); // not reflected: left as the constructor made it
    // A class too small for its native type is refused rather than overrun.
    UClass* TooSmall = MakeClass(C->Class, u"TooSmallDerived", UNativeDerived::StaticClass());
    TooSmall->StructSize = int32(sizeof(UObject));
    EXPECT_DEATH(NewObject<UObject>(GetTransientPackageObject(), TooSmall, FName(u"Overrun")),
                 "TooSmallDerived: the class's properties size [0-9]+ is smaller than its native type");
    // Without a template it starts from the class default object.
    UNativeDerived* Plain = NewObject<UNativeDerived>(GetTransientPackageObject(), Scripted, FName(u"Plain"));
    Owned.Add(Plain);
    EXPECT_EQ(Plain->Misses.Value, 3);
}

TEST_F(NativeClassDeclarationTests, BitFieldsClassesInterfacesAndDelegatesAreDeclaredInOneLine) {
    UClass* Class = UMemberKindsTest::StaticClass();
    UMemberKindsTest* Made = NewObject<UMemberKindsTest>(GetTransientPackageObject());
    Owned.Add(Made);

    // Each bit field reads and writes only its own bit.
    for (const TCHAR* Name : {u"bOpen", u"bLocked", u"bWider"}) {
        UProperty* Property = Class->FindPropertyNamed(FName(Name));
        ASSERT_TRUE(HasAnyCastFlags(Property, CASTCLASS_BoolProperty));
        static_cast<UBoolProperty*>(Property)->SetPropertyValue(reinterpret_cast<uint8*>(Made) + Property->Offset, true);
    }
    EXPECT_TRUE(Made->bOpen && Made->bLocked && Made->bWider);
    EXPECT_FALSE(Made->bWide);
    EXPECT_EQ(Made->Before, 0);
    EXPECT_TRUE(Class->FindPropertyNamed(FName(u"bLocked"))->HasAnyPropertyFlags(CPF_Edit));
    Made->bOpen = 0;
    UBoolProperty* Open = static_cast<UBoolProperty*>(Class->FindPropertyNamed(FName(u"bOpen")));
    EXPECT_FALSE(Open->GetPropertyValue(reinterpret_cast<uint8*>(Made) + Open->Offset));

    // A class reference keeps its meta class and refuses classes outside it.
    UProperty* BaseClass = Class->FindPropertyNamed(FName(u"BaseClass"));
    ASSERT_TRUE(HasAnyCastFlags(BaseClass, CASTCLASS_ClassProperty));
    EXPECT_EQ(static_cast<UClassProperty*>(BaseClass)->MetaClass, UNativeBase::StaticClass());
    EXPECT_EQ(BaseClass->Offset, int32(offsetof(UMemberKindsTest, BaseClass)));
    Made->BaseClass = UNativeDerived::StaticClass();
    EXPECT_EQ(Made->BaseClass.Get(), UNativeDerived::StaticClass());
    Made->BaseClass = UObject::StaticClass();
    EXPECT_EQ(Made->BaseClass.Get(), nullptr);

    UProperty* Opener = Class->FindPropertyNamed(FName(u"Opener"));
    ASSERT_TRUE(HasAnyCastFlags(Opener, CASTCLASS_InterfaceProperty));
    EXPECT_EQ(static_cast<UInterfaceProperty*>(Opener)->InterfaceClass, UInterface::StaticClass());

    // Delegates carry a signature made from the member's function type.
    UProperty* Knock = Class->FindPropertyNamed(FName(u"OnKnock"));
    ASSERT_TRUE(HasAnyCastFlags(Knock, CASTCLASS_DelegateProperty));
    UFunction* KnockSignature = static_cast<UDelegateProperty*>(Knock)->SignatureFunction;
    ASSERT_NE(KnockSignature, nullptr);
    EXPECT_EQ(KnockSignature->GetFName(), FName(u"OnKnock__DelegateSignature"));
    EXPECT_EQ(KnockSignature->GetClass(), UDelegateFunction::StaticClass());
    EXPECT_TRUE(DeclTestFieldNames(KnockSignature).Equals(u"Param0,Param1"));
    EXPECT_TRUE(static_cast<UProperty*>(KnockSignature->Children->Next)->HasAnyPropertyFlags(CPF_OutParm));
    UProperty* Opened = Class->FindPropertyNamed(FName(u"OnOpened"));
    ASSERT_TRUE(HasAnyCastFlags(Opened, CASTCLASS_MulticastDelegateProperty));
    UFunction* OpenedSignature = static_cast<UMulticastDelegateProperty*>(Opened)->SignatureFunction;
    ASSERT_NE(OpenedSignature, nullptr);
    EXPECT_TRUE(HasAnyCastFlags(OpenedSignature->Children, CASTCLASS_StrProperty));
    EXPECT_EQ(Opened->Offset, int32(offsetof(UMemberKindsTest, OnOpened)));
}
