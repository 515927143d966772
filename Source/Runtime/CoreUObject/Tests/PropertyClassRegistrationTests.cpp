// The property kinds as registered intrinsic classes, and describing members of a native class,
// struct and enumeration with the declaration macros, each member's kind deduced from its type.
#include "ReflectionTestHelpers.h"

#include "Internationalization/Text.h"
#include "UObject/NativeClass.h"
#include "UObject/NativeEnum.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/WeakObjectPtr.h"

#include <bit>

using namespace ObjectTest;

// A scoped enumeration (form 2) and an old-style one whose names carry their prefix (form 0).
// Each is declared from one list of its enumerators.
#define FW_PROPREG_MOODS(Each) Each(Calm) Each(Angry) Each(Sleepy)
// The scoped form expands the list into qualified names "EPropRegTestMood::Calm" and so on, with a
// count entry added after them. The test below expects 4 names for 3 enumerators.
DECLARE_SCRIPT_ENUM_CLASS(EPropRegTestMood, uint8, FW_PROPREG_MOODS)
IMPLEMENT_SCRIPT_ENUM_LIST(EPropRegTestMood, u"/Script/PropRegTest", 2, FW_PROPREG_MOODS);

#define FW_PROPREG_LEGACY(Each) Each(PRL_First) Each(PRL_Second)
// In form 0 the names are kept as written, with the prefix. The added count entry is expected to
// be "PRL_MAX", built from the shared prefix rather than the type name.
DECLARE_SCRIPT_ENUM_PLAIN(EPropRegTestLegacy, uint8, FW_PROPREG_LEGACY)
IMPLEMENT_SCRIPT_ENUM_LIST(EPropRegTestLegacy, u"/Script/PropRegTest", 0, FW_PROPREG_LEGACY);

// The builder registers Turns and then Angle. The struct test expects that order in the Children
// list, and Angle at the member's real offsetof.
struct FPropRegTestHinge {
    int32 Turns = 0;
    float Angle = 0.0f;
};
DECLARE_SCRIPT_STRUCT(FPropRegTestHinge)
IMPLEMENT_SCRIPT_STRUCT(FPropRegTestHinge, u"/Script/PropRegTest", 0) {
    Builder.Property(u"Turns", &FPropRegTestHinge::Turns);
    Builder.Property(u"Angle", &FPropRegTestHinge::Angle);
}

// One member for each type the builder must map to a property kind. All 25 are registered below,
// and the rebuild test counts exactly 25 fields.
class UPropRegTestDoor : public UObject {
    DECLARE_OBJECT_CLASS(UPropRegTestDoor, UObject)
    int8 I8 = 0;
    int16 I16 = 0;
    uint16 U16 = 0;
    int32 I32 = 0;
    uint32 U32 = 0;
    int64 I64 = 0;
    uint64 U64 = 0;
    float F = 0.0f;
    double D = 0.0;
    bool bOpen = false;
    FString Label;
    FName Tag;
    FText Caption;
    UObject* Any = nullptr;
    // A pointer to a concrete class still gives an ObjectProperty, with that class as its
    // PropertyClass.
    UPropRegTestDoor* Twin = nullptr;
    // A class pointer gives a ClassProperty whose MetaClass is UObject, because a raw UClass*
    // names no narrower class.
    UClass* Kind = nullptr;
    FWeakObjectPtr Watcher;
    TArray<int32> Counts;
    TMap<FName, FString> Notes;
    FPropRegTestHinge Hinge;
    TArray<FPropRegTestHinge> Hinges;
    // Both enumeration members and the plain uint8 deduce to ByteProperty. Only the enumerations
    // carry an Enum pointer.
    EPropRegTestMood Mood = EPropRegTestMood::Calm;
    EPropRegTestLegacy Legacy = PRL_First;
    uint8 Raw = 0;
    // A fixed array is registered as one IntProperty with ElementSize 4 and ArrayDim 3, not as 12
    // bytes.
    int32 Slots[3] = {};
};

IMPLEMENT_OBJECT_CLASS(UPropRegTestDoor, u"/Script/PropRegTest", CLF_None) {
    Builder.Property(u"I8", &UPropRegTestDoor::I8);
    Builder.Property(u"I16", &UPropRegTestDoor::I16);
    Builder.Property(u"U16", &UPropRegTestDoor::U16);
    // The optional third argument gives declared property flags. Only I32 gets CPF_Edit, which the
    // member test checks.
    Builder.Property(u"I32", &UPropRegTestDoor::I32, CPF_Edit);
    Builder.Property(u"U32", &UPropRegTestDoor::U32);
    Builder.Property(u"I64", &UPropRegTestDoor::I64);
    Builder.Property(u"U64", &UPropRegTestDoor::U64);
    Builder.Property(u"F", &UPropRegTestDoor::F);
    Builder.Property(u"D", &UPropRegTestDoor::D);
    Builder.Property(u"bOpen", &UPropRegTestDoor::bOpen);
    Builder.Property(u"Label", &UPropRegTestDoor::Label);
    Builder.Property(u"Tag", &UPropRegTestDoor::Tag);
    Builder.Property(u"Caption", &UPropRegTestDoor::Caption);
    Builder.Property(u"Any", &UPropRegTestDoor::Any);
    Builder.Property(u"Twin", &UPropRegTestDoor::Twin);
    Builder.Property(u"Kind", &UPropRegTestDoor::Kind);
    Builder.Property(u"Watcher", &UPropRegTestDoor::Watcher);
    Builder.Property(u"Counts", &UPropRegTestDoor::Counts);
    Builder.Property(u"Notes", &UPropRegTestDoor::Notes);
    Builder.Property(u"Hinge", &UPropRegTestDoor::Hinge);
    Builder.Property(u"Hinges", &UPropRegTestDoor::Hinges);
    Builder.Property(u"Mood", &UPropRegTestDoor::Mood);
    Builder.Property(u"Legacy", &UPropRegTestDoor::Legacy);
    Builder.Property(u"Raw", &UPropRegTestDoor::Raw);
    Builder.Property(u"Slots", &UPropRegTestDoor::Slots);
}

namespace PropertyClassRegistrationTest {

// The bits of the pointer-to-member are read as a byte offset, so the expected offsets come from
// the compiler's own layout instead of hand-written numbers. bit_cast needs both types to be the
// same size, or it will not compile.
template <typename TMember>
int32 DoorOffset(TMember UPropRegTestDoor::*Member) {
    return int32(std::bit_cast<std::ptrdiff_t>(Member));
}

UProperty* FindDoorProperty(const TCHAR* Name) {
    // A linear walk of the class's own Children by FName. It returns null when no field has that
    // name. The cast is unchecked, which works here only because every registered door member is a
    // property.
    for (UField* Field = UPropRegTestDoor::StaticClass()->Children; Field; Field = Field->Next) {
        if (Field->GetFName() == FName(Name)) return static_cast<UProperty*>(Field);
    }
    return nullptr;
}

FString SuperChain(UClass* Class) {
    FString Out;
    // The chain is listed from the class up to the root, comma-separated with no leading comma,
    // for example "ClassProperty,ObjectProperty,...,Object".
    for (UClass* C = Class; C; C = C->GetSuperClass()) {
        if (!Out.IsEmpty()) Out += u",";
        Out += C->GetFName().ToString();
    }
    return Out;
}

int32 CountFields(UStruct* Struct) {
    int32 Count = 0;
    // Counts only the entries linked from this struct's own Children list.
    for (UField* Field = Struct->Children; Field; Field = Field->Next) ++Count;
    return Count;
}

class PropertyClassRegistrationTests : public ObjectTestBase {};

TEST_F(PropertyClassRegistrationTests, EveryKindIsAnIntrinsicClassOfTheCorePackage) {
    struct FCase {
        UClass* Class;
        const TCHAR* Name;
        const TCHAR* Super;
        uint64 OwnCast;
        bool bAbstract;
    };
    // Three entries are abstract: Property, NumericProperty and ObjectPropertyBase. Every concrete
    // numeric kind sits directly under NumericProperty, and ClassProperty sits under
    // ObjectProperty.
    const FCase Cases[] = {
        {UProperty::StaticClass(), u"Property", u"Field", CASTCLASS_Property, true},
        {UNumericProperty::StaticClass(), u"NumericProperty", u"Property", CASTCLASS_NumericProperty, true},
        {UByteProperty::StaticClass(), u"ByteProperty", u"NumericProperty", CASTCLASS_ByteProperty, false},
        {UInt8Property::StaticClass(), u"Int8Property", u"NumericProperty", CASTCLASS_Int8Property, false},
        {UInt16Property::StaticClass(), u"Int16Property", u"NumericProperty", CASTCLASS_Int16Property, false},
        {UUInt16Property::StaticClass(), u"UInt16Property", u"NumericProperty", CASTCLASS_UInt16Property, false},
        {UIntProperty::StaticClass(), u"IntProperty", u"NumericProperty", CASTCLASS_IntProperty, false},
        {UUInt32Property::StaticClass(), u"UInt32Property", u"NumericProperty", CASTCLASS_UInt32Property, false},
        {UInt64Property::StaticClass(), u"Int64Property", u"NumericProperty", CASTCLASS_Int64Property, false},
        {UUInt64Property::StaticClass(), u"UInt64Property", u"NumericProperty", CASTCLASS_UInt64Property, false},
        {UFloatProperty::StaticClass(), u"FloatProperty", u"NumericProperty", CASTCLASS_FloatProperty, false},
        {UDoubleProperty::StaticClass(), u"DoubleProperty", u"NumericProperty", CASTCLASS_DoubleProperty, false},
        {UBoolProperty::StaticClass(), u"BoolProperty", u"Property", CASTCLASS_BoolProperty, false},
        {UStrProperty::StaticClass(), u"StrProperty", u"Property", CASTCLASS_StrProperty, false},
        {UNameProperty::StaticClass(), u"NameProperty", u"Property", CASTCLASS_NameProperty, false},
        {UTextProperty::StaticClass(), u"TextProperty", u"Property", CASTCLASS_TextProperty, false},
        {UObjectPropertyBase::StaticClass(), u"ObjectPropertyBase", u"Property", CASTCLASS_ObjectPropertyBase, true},
        {UObjectProperty::StaticClass(), u"ObjectProperty", u"ObjectPropertyBase", CASTCLASS_ObjectProperty, false},
        {UClassProperty::StaticClass(), u"ClassProperty", u"ObjectProperty", CASTCLASS_ClassProperty, false},
        {UWeakObjectProperty::StaticClass(), u"WeakObjectProperty", u"ObjectPropertyBase", CASTCLASS_WeakObjectProperty, false},
        {UInterfaceProperty::StaticClass(), u"InterfaceProperty", u"Property", CASTCLASS_InterfaceProperty, false},
        {UArrayProperty::StaticClass(), u"ArrayProperty", u"Property", CASTCLASS_ArrayProperty, false},
        {UMapProperty::StaticClass(), u"MapProperty", u"Property", CASTCLASS_MapProperty, false},
        {UStructProperty::StaticClass(), u"StructProperty", u"Property", CASTCLASS_StructProperty, false},
        {UEnum::StaticClass(), u"Enum", u"Field", CASTCLASS_Enum, false},
    };
    for (const FCase& Case : Cases) {
        // Names the current case in any failure message, because the loop shares one set of
        // checks.
        SCOPED_TRACE(ToUtf8ForTest(Case.Name));
        UClass* Class = Case.Class;
        EXPECT_EQ(Class->GetClass(), UClass::StaticClass());
        EXPECT_EQ(Class->GetFName(), FName(Case.Name));
        // All kinds live in the core script package, so each path is "/Script/CoreUObject."
        // followed by the class name.
        EXPECT_TRUE(Class->GetPathString().Equals(FString(u"/Script/CoreUObject.") + Case.Name));
        ASSERT_NE(Class->GetSuperClass(), nullptr);
        EXPECT_EQ(Class->GetSuperClass()->GetFName(), FName(Case.Super));
        // Properties live in fields (struct members, container properties); an enum in any object.
        EXPECT_EQ(Class->ClassWithin, Class == UEnum::StaticClass() ? UObject::StaticClass() : UField::StaticClass());
        EXPECT_EQ(Class->ConfigName, FName(u"Engine"));
        EXPECT_TRUE(Class->HasAllClassFlags(CLF_Intrinsic | CLF_Native));
        EXPECT_EQ(Class->HasAnyClassFlags(CLF_Abstract), Case.bAbstract);
        // The class objects are expected to be public, standalone, native, transient and in the
        // root set.
        EXPECT_TRUE(Class->HasAllFlags(RF_Public | RF_Standalone | RF_Native | RF_Transient | RF_RootSet));
        // Its own bit and every super's.
        EXPECT_EQ(Class->CastFlags & Case.OwnCast, Case.OwnCast);
        // ANDing with the super's flags gives the super's flags back only if every bit of the
        // super is also set here. For example, ClassProperty must carry all of ObjectProperty's
        // bits.
        EXPECT_EQ(Class->CastFlags & Class->GetSuperClass()->CastFlags, Class->GetSuperClass()->CastFlags);
    }
    // Both getter forms answer the one class object.
    EXPECT_EQ(UClassProperty::StaticClass(u"/Script/Elsewhere"), UClassProperty::StaticClass());
    EXPECT_TRUE(SuperChain(UClassProperty::StaticClass()).Equals(u"ClassProperty,ObjectProperty,ObjectPropertyBase,Property,Field,Object"));
    const uint64 ClassPropertyChain =
        CASTCLASS_ClassProperty | CASTCLASS_ObjectProperty | CASTCLASS_ObjectPropertyBase | CASTCLASS_Property | CASTCLASS_Field;
    // The comparison is exact: ClassProperty holds its own bit and its supers' bits and nothing
    // else. No bit for Object appears.
    EXPECT_EQ(UClassProperty::StaticClass()->CastFlags, ClassPropertyChain);
}

TEST_F(PropertyClassRegistrationTests, PackageAndRedirectorAreIntrinsicObjectClasses) {
    for (UClass* Class : {UPackage::StaticClass(), UObjectRedirector::StaticClass()}) {
        SCOPED_TRACE(ToUtf8ForTest(*Class->GetFName().ToString()));
        EXPECT_TRUE(Class->HasAllClassFlags(CLF_Intrinsic | CLF_Native));
        EXPECT_FALSE(Class->HasAnyClassFlags(CLF_Abstract));
        EXPECT_EQ(Class->GetSuperClass(), UObject::StaticClass());
        EXPECT_EQ(Class->ClassWithin, UObject::StaticClass());
        EXPECT_EQ(Class->ConfigName, FName(u"Engine"));
    }
    EXPECT_EQ(UPackage::StaticClass()->CastFlags, uint64(CASTCLASS_Package));
    // Package holds only its own cast bit. The redirector holds none, and it inherits none from
    // Object either.
    EXPECT_EQ(UObjectRedirector::StaticClass()->CastFlags, uint64(CASTCLASS_None));
}

// Each concrete kind's default object should have the size of one native value of that kind.
TEST_F(PropertyClassRegistrationTests, DefaultObjectsCarryTheKindsValueSize) {
    struct FCase {
        UClass* Class;
        int32 ElementSize;
    };
    const FCase Cases[] = {
        {UByteProperty::StaticClass(), 1},   {UInt16Property::StaticClass(), 2},
        {UIntProperty::StaticClass(), 4},    {UUInt64Property::StaticClass(), 8},
        {UDoubleProperty::StaticClass(), 8}, {UBoolProperty::StaticClass(), 1},
        {UStrProperty::StaticClass(), int32(sizeof(FString))},
        {UNameProperty::StaticClass(), int32(sizeof(FName))},
        {UTextProperty::StaticClass(), int32(sizeof(FText))},
        {UObjectProperty::StaticClass(), 8}, {UClassProperty::StaticClass(), 8},
        {UWeakObjectProperty::StaticClass(), int32(sizeof(FWeakObjectPtr))},
        {UArrayProperty::StaticClass(), int32(sizeof(FScriptArray))},
        {UMapProperty::StaticClass(), int32(sizeof(FScriptMap))},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(ToUtf8ForTest(*Case.Class->GetFName().ToString()));
        // EnsureDefaultObject returns the class's default object. The cast holds because every
        // case is a property kind.
        UProperty* Default = static_cast<UProperty*>(Case.Class->EnsureDefaultObject());
        ASSERT_NE(Default, nullptr);
        EXPECT_EQ(Default->GetClass(), Case.Class);
        EXPECT_EQ(Default->ElementSize, Case.ElementSize);
        EXPECT_EQ(Default->ArrayDim, 1);
        // A fresh default names no rep-notify function and describes a single element.
        EXPECT_TRUE(Default->RepNotifyFunc.IsNone());
    }
}

TEST_F(PropertyClassRegistrationTests, MemberTypesDeduceTheirKindsAtTheirNativeOffsets) {
    struct FCase {
        const TCHAR* Name;
        UClass* Class;
        int32 Offset;
        int32 ElementSize;
    };
    // Offsets come from DoorOffset, so these checks compare the registered offsets with the
    // compiler's layout.
    const FCase Cases[] = {
        {u"I8", UInt8Property::StaticClass(), DoorOffset(&UPropRegTestDoor::I8), 1},
        {u"I16", UInt16Property::StaticClass(), DoorOffset(&UPropRegTestDoor::I16), 2},
        {u"U16", UUInt16Property::StaticClass(), DoorOffset(&UPropRegTestDoor::U16), 2},
        {u"I32", UIntProperty::StaticClass(), DoorOffset(&UPropRegTestDoor::I32), 4},
        {u"U32", UUInt32Property::StaticClass(), DoorOffset(&UPropRegTestDoor::U32), 4},
        {u"I64", UInt64Property::StaticClass(), DoorOffset(&UPropRegTestDoor::I64), 8},
        {u"U64", UUInt64Property::StaticClass(), DoorOffset(&UPropRegTestDoor::U64), 8},
        {u"F", UFloatProperty::StaticClass(), DoorOffset(&UPropRegTestDoor::F), 4},
        {u"D", UDoubleProperty::StaticClass(), DoorOffset(&UPropRegTestDoor::D), 8},
        {u"bOpen", UBoolProperty::StaticClass(), DoorOffset(&UPropRegTestDoor::bOpen), 1},
        {u"Label", UStrProperty::StaticClass(), DoorOffset(&UPropRegTestDoor::Label), int32(sizeof(FString))},
        {u"Tag", UNameProperty::StaticClass(), DoorOffset(&UPropRegTestDoor::Tag), int32(sizeof(FName))},
        {u"Caption", UTextProperty::StaticClass(), DoorOffset(&UPropRegTestDoor::Caption), int32(sizeof(FText))},
        {u"Any", UObjectProperty::StaticClass(), DoorOffset(&UPropRegTestDoor::Any), 8},
        {u"Twin", UObjectProperty::StaticClass(), DoorOffset(&UPropRegTestDoor::Twin), 8},
        {u"Kind", UClassProperty::StaticClass(), DoorOffset(&UPropRegTestDoor::Kind), 8},
        {u"Watcher", UWeakObjectProperty::StaticClass(), DoorOffset(&UPropRegTestDoor::Watcher), int32(sizeof(FWeakObjectPtr))},
        {u"Counts", UArrayProperty::StaticClass(), DoorOffset(&UPropRegTestDoor::Counts), int32(sizeof(FScriptArray))},
        {u"Notes", UMapProperty::StaticClass(), DoorOffset(&UPropRegTestDoor::Notes), int32(sizeof(FScriptMap))},
        {u"Hinge", UStructProperty::StaticClass(), DoorOffset(&UPropRegTestDoor::Hinge), int32(sizeof(FPropRegTestHinge))},
        {u"Hinges", UArrayProperty::StaticClass(), DoorOffset(&UPropRegTestDoor::Hinges), int32(sizeof(FScriptArray))},
        {u"Mood", UByteProperty::StaticClass(), DoorOffset(&UPropRegTestDoor::Mood), 1},
        {u"Legacy", UByteProperty::StaticClass(), DoorOffset(&UPropRegTestDoor::Legacy), 1},
        {u"Raw", UByteProperty::StaticClass(), DoorOffset(&UPropRegTestDoor::Raw), 1},
        {u"Slots", UIntProperty::StaticClass(), DoorOffset(&UPropRegTestDoor::Slots), 4},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(ToUtf8ForTest(Case.Name));
        UProperty* Property = FindDoorProperty(Case.Name);
        // ASSERT leaves the whole test on a missing property, so the later cases in the loop are
        // skipped as well.
        ASSERT_NE(Property, nullptr);
        EXPECT_EQ(Property->GetClass(), Case.Class);
        EXPECT_EQ(Property->Offset, Case.Offset);
        EXPECT_EQ(Property->ElementSize, Case.ElementSize);
        // Each property's outer is the class that declared it.
        EXPECT_EQ(Property->GetOuter(), UPropRegTestDoor::StaticClass());
    }
    // The fixed array keeps ElementSize 4 from the table and holds its length in ArrayDim.
    EXPECT_EQ(FindDoorProperty(u"Slots")->ArrayDim, 3);
    EXPECT_TRUE(FindDoorProperty(u"I32")->HasAnyPropertyFlags(CPF_Edit));
    // bOpen was registered with no flags, so these two bits are computed from its type when it is
    // linked.
    EXPECT_TRUE(FindDoorProperty(u"bOpen")->HasAllPropertyFlags(CPF_IsPlainOldData | CPF_ZeroConstructor));

    // What each kind refers to.
    EXPECT_EQ(static_cast<UObjectProperty*>(FindDoorProperty(u"Any"))->PropertyClass, UObject::StaticClass());
    EXPECT_EQ(static_cast<UObjectProperty*>(FindDoorProperty(u"Twin"))->PropertyClass, UPropRegTestDoor::StaticClass());
    UClassProperty* Kind = static_cast<UClassProperty*>(FindDoorProperty(u"Kind"));
    EXPECT_EQ(Kind->PropertyClass, UClass::StaticClass());
    EXPECT_EQ(Kind->MetaClass, UObject::StaticClass());
    // The struct property points to the object built by the struct's own registration, not to a
    // copy.
    EXPECT_EQ(static_cast<UStructProperty*>(FindDoorProperty(u"Hinge"))->Struct, TNativeStructOf<FPropRegTestHinge>::Get());
    EXPECT_EQ(static_cast<UByteProperty*>(FindDoorProperty(u"Mood"))->Enum, TNativeEnumOf<EPropRegTestMood>::Get());
    // Without an enumeration type the byte property has no Enum.
    EXPECT_EQ(static_cast<UByteProperty*>(FindDoorProperty(u"Raw"))->Enum, nullptr);

    // Containers own their element properties, made under the container's name.
    UArrayProperty* Counts = static_cast<UArrayProperty*>(FindDoorProperty(u"Counts"));
    // Checked before any dereference, because a container without an element property would crash
    // the following lines.
    ASSERT_NE(Counts->Inner, nullptr);
    EXPECT_EQ(Counts->Inner->GetClass(), UIntProperty::StaticClass());
    // The element property is owned by the array property itself, not by the class.
    EXPECT_EQ(Counts->Inner->GetOuter(), Counts);
    UArrayProperty* Hinges = static_cast<UArrayProperty*>(FindDoorProperty(u"Hinges"));
    ASSERT_NE(Hinges->Inner, nullptr);
    // An array of structs gets a struct element property tied to the same registered struct.
    EXPECT_EQ(static_cast<UStructProperty*>(Hinges->Inner)->Struct, TNativeStructOf<FPropRegTestHinge>::Get());
    UMapProperty* Notes = static_cast<UMapProperty*>(FindDoorProperty(u"Notes"));
    ASSERT_NE(Notes->KeyProp, nullptr);
    ASSERT_NE(Notes->ValueProp, nullptr);
    EXPECT_EQ(Notes->KeyProp->GetClass(), UNameProperty::StaticClass());
    EXPECT_EQ(Notes->ValueProp->GetClass(), UStrProperty::StaticClass());
    // Linking places the value after the key, as the native pair lays it out.
    EXPECT_EQ(Notes->ValueProp->Offset, int32(sizeof(FName)));
}

TEST_F(PropertyClassRegistrationTests, DeclaredStructIsBuiltWithItsMembers) {
    UScriptStruct* Hinge = TNativeStructOf<FPropRegTestHinge>::Get();
    // The path drops the struct's F prefix. The enumerations below keep their E.
    EXPECT_TRUE(Hinge->GetPathString().Equals(u"/Script/PropRegTest.PropRegTestHinge"));
    // StructSize is the native sizeof, padding included.
    EXPECT_EQ(Hinge->StructSize, int32(sizeof(FPropRegTestHinge)));
    // Children follow the builder's registration order, so Turns comes first and Angle is its
    // Next.
    UProperty* Turns = static_cast<UProperty*>(Hinge->Children);
    ASSERT_NE(Turns, nullptr);
    EXPECT_EQ(Turns->GetClass(), UIntProperty::StaticClass());
    UProperty* Angle = static_cast<UProperty*>(Turns->Next);
    ASSERT_NE(Angle, nullptr);
    EXPECT_EQ(Angle->GetClass(), UFloatProperty::StaticClass());
    EXPECT_EQ(Angle->Offset, int32(offsetof(FPropRegTestHinge, Angle)));
}

TEST_F(PropertyClassRegistrationTests, DeclaredEnumsHoldTheirNamesInTheirForm) {
    UEnum* Mood = TNativeEnumOf<EPropRegTestMood>::Get();
    // A second Get returns the same object, so the enumeration is built only once.
    EXPECT_EQ(TNativeEnumOf<EPropRegTestMood>::Get(), Mood);
    EXPECT_EQ(Mood->GetClass(), UEnum::StaticClass());
    EXPECT_TRUE(Mood->GetPathString().Equals(u"/Script/PropRegTest.EPropRegTestMood"));
    EXPECT_TRUE(Mood->HasAllFlags(RF_Public | RF_Native | RF_Transient));
    EXPECT_EQ(Mood->NameForm, 2);
    // Three enumerators plus the count entry make 4 names.
    ASSERT_EQ(Mood->ValueNames.Num(), 4);
    EXPECT_EQ(Mood->ValueNames[1], FName(u"EPropRegTestMood::Angry"));
    // The count entry's value is the number of real values.
    EXPECT_EQ(Mood->ValueNames[3], FName(u"EPropRegTestMood::EPropRegTestMood_MAX"));

    UEnum* Legacy = TNativeEnumOf<EPropRegTestLegacy>::Get();
    EXPECT_EQ(Legacy->NameForm, 0);
    // Two enumerators plus PRL_MAX make 3 names.
    ASSERT_EQ(Legacy->ValueNames.Num(), 3);
    EXPECT_EQ(Legacy->ValueNames[0], FName(u"PRL_First"));
    EXPECT_EQ(Legacy->ValueNames[2], FName(u"PRL_MAX"));
}

TEST_F(PropertyClassRegistrationTests, BuildingTwiceAddsNothing) {
    UClass* Door = UPropRegTestDoor::StaticClass();
    const int32 Fields = CountFields(Door);
    // BuildNativeClass returns the existing class when it has already been built. Neither call
    // adds fields.
    EXPECT_EQ(UPropRegTestDoor::BuildNativeClass(), Door);
    EXPECT_EQ(UPropRegTestDoor::BuildNativeClass(), Door);
    EXPECT_EQ(CountFields(Door), Fields);
    // 25 matches the number of Builder.Property calls for the door class.
    EXPECT_EQ(Fields, 25);
    EXPECT_EQ(UClassProperty::BuildNativeClass(), UClassProperty::StaticClass());
    EXPECT_EQ(UClassProperty::BuildNativeClass(), UClassProperty::StaticClass());
    // An intrinsic property kind is a class with no reflected members of its own, and rebuilding
    // it adds none.
    EXPECT_EQ(CountFields(UClassProperty::StaticClass()), 0);
}

} // namespace PropertyClassRegistrationTest
