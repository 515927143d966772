/*
 * Tests object reference properties built by hand: their layout and flags, pointer hashing,
 * identity and deep comparison, loading with class checks, copies between weak values and script
 * memory, and interface references. Each property lives in a fresh struct from Holder().
 * FObjectFeedArchive stands in for a loader by handing back a chosen object for every reference
 * read. LinkedClass builds one reflected class on first use. Its default object owns a default
 * subobject named Part, and its single property is the member Other, so deep comparison can follow
 * a member and tell default-subobject names from others.
 */
#include "ReflectionTestHelpers.h"

#include "UObject/ObjectProperty.h"
#include "UObject/WeakObjectPtr.h"

#include <cstddef>

using namespace ReflectionTest;

namespace {

// A loading archive whose object references all read as Next.
class FObjectFeedArchive : public FArchive {
public:
    // Sets the loading flag so that properties take their load path.
    explicit FObjectFeedArchive(UObject* InNext) : Next(InNext) { bLoading = true; }
    // Every object read yields Next, whatever the property asked for.
    FArchive& SerializeObject(UObject*& Value) override {
        Value = Next;
        return *this;
    }
    UObject* Next;
};

// An object with one reference member, for comparisons that follow members.
class UObjectPropertyTestLinked : public UObject {
public:
    using UObject::UObject;
    // Read and written through the reflected property that LinkedClass makes.
    UObject* Other = nullptr;
};

class ObjectPropertyTest : public ReflectionTestBase {
protected:
    template <typename T, typename... ArgTypes>
    T* AddReference(UClass* Kind, UStruct* Owner, const TCHAR* Name, ArgTypes... Args) {
        // Every property sits at offset 0; the tests pass value addresses directly.
        T* New = new T(EC_CppProperty, Kind, FName(Name), Owner, 0, CPF_None, Args...);
        Owned.Add(New);
        return New;
    }
    UObjectProperty* AddObjectProperty(UStruct* Owner, const TCHAR* Name, UClass* PropertyClass) {
        return AddReference<UObjectProperty>(CompoundPropertyClasses().ObjectProperty, Owner, Name, PropertyClass);
    }
    UWeakObjectProperty* AddWeakProperty(UStruct* Owner, const TCHAR* Name, UClass* PropertyClass) {
        return AddReference<UWeakObjectProperty>(CompoundPropertyClasses().WeakObjectProperty, Owner, Name, PropertyClass);
    }
    // Names each struct with a running count so that every call gets a new struct.
    UStruct* Holder() { return MakeStruct(M->Struct, *FString::Printf(u"RefHolder%d", HolderCount++)); }
    int32 HolderCount = 0;
};

// The class of the linked test objects, with a default object holding a default subobject "Part".
struct FLinkedClass {
    UClass* Class;
    UObjectProperty* Member;
};
const FLinkedClass& LinkedClass() {
    // The static lambda runs once per process, so all tests share one class and one default
    // object.
    static FLinkedClass Linked = [] {
        const ObjectTest::FClasses& C = ObjectTest::Classes();
        FLinkedClass R;
        R.Class = ObjectTest::MakeClass(C.Class, u"ObjectPropertyTestLinked", C.Object, 1000, 0);
        // Instances are made as plain objects: sized for the member the class describes, which
        // the collector reads.
        R.Class->StructSize = int32(sizeof(UObjectPropertyTestLinked));
        UObject* Default = ObjectTest::NewTestObject(R.Class, nullptr, u"Default__ObjectPropertyTestLinked", RF_ClassDefaultObject);
        // Part is flagged as a default subobject of the default object. Deep comparison only goes
        // deep for instances whose name matches one of these.
        ObjectTest::NewTestObject(R.Class, Default, u"Part", RF_DefaultSubObject);
        R.Class->ClassDefaultObject = Default;
        // A probe instance measures the member's offset in the real C++ layout, and the reflected
        // property must use that offset.
        auto* Probe = new UObjectPropertyTestLinked(EC_InternalConstructor, R.Class, RF_NoFlags, nullptr, FName(u"OffsetProbe"));
        const int32 MemberOffset = int32(reinterpret_cast<uint8*>(&Probe->Other) - reinterpret_cast<uint8*>(Probe));
        delete Probe;
        R.Member = new UObjectProperty(EC_CppProperty, ReflectionTest::CompoundPropertyClasses().ObjectProperty,
                                       FName(u"Other"), R.Class, MemberOffset, CPF_None, C.Object);
        // The member is the class's only property, so reflection over instances reads just Other.
        R.Class->PropertyChain = R.Member;
        return R;
    }();
    return Linked;
}

} // namespace

TEST_F(ObjectPropertyTest, LayoutFlagsAndTypeNames) {
    UStruct* S = Holder();
    UObjectProperty* Object = AddObjectProperty(S, u"Object", C->Thing);
    UWeakObjectProperty* Weak = AddWeakProperty(S, u"Weak", C->Thing);
    UClassProperty* Class = AddReference<UClassProperty>(CompoundPropertyClasses().ClassProperty, S,
                                                         u"Class", C->Thing);
    UInterfaceProperty* Interface = new UInterfaceProperty(EC_CppProperty, CompoundPropertyClasses().InterfaceProperty,
                                                           FName(u"Interface"), S, 0, CPF_ExportObject | CPF_InstancedReference, C->Thing);
    Owned.Add(Interface);
    EXPECT_EQ(Object->PropertyFlags, uint64(0x8001040000200ull));
    // A class property holds classes: its value class is Class, and the class passed in becomes
    // the meta class.
    EXPECT_EQ(Class->PropertyClass, C->Class);
    EXPECT_EQ(Class->MetaClass, C->Thing);
    // Linking computes the sizes, alignments and computed flags checked below.
    S->LinkProperties(true);

    struct FCase {
        UProperty* Property;
        int32 Size, Align;
        const TCHAR* TypeName;
    };
    // A weak value is two 4-byte fields, which gives size 8 with 4-byte alignment.
    const FCase Cases[] = {
        {Object, 8, 8, u"ObjectProperty"},
        {Class, 8, 8, u"ObjectProperty"},
        {Weak, 8, 4, u"ObjectProperty"},
        {Interface, 16, 8, u"InterfaceProperty"},
    };
    for (const FCase& Case : Cases) {
        EXPECT_EQ(Case.Property->ElementSize, Case.Size) << Case.Size;
        EXPECT_EQ(Case.Property->GetValueAlignment(), Case.Align);
        EXPECT_EQ(Case.Property->GetTypeName(), FName(Case.TypeName));
        EXPECT_TRUE(Case.Property->HasAllPropertyFlags(CPF_ComputedFlags));
    }
    // Linking cleared the export and instanced flags passed to the interface property.
    EXPECT_FALSE(Interface->HasAnyPropertyFlags(CPF_ExportObject | CPF_InstancedReference));
    EXPECT_TRUE(Object->HoldsObjectReference());
    EXPECT_TRUE(Interface->HoldsObjectReference());
    // A weak property reports its reference as weak, not strong.
    EXPECT_FALSE(Weak->HoldsObjectReference());
    EXPECT_TRUE(Weak->HoldsWeakObjectReference());

    EXPECT_TRUE(Object->IsSameType(AddObjectProperty(S, u"Same", C->Thing)));
    // Same type requires the same property kind and the same class; class properties also compare
    // the meta class.
    EXPECT_FALSE(Object->IsSameType(AddObjectProperty(S, u"OtherClass", C->Widget)));
    EXPECT_FALSE(Object->IsSameType(Weak));
    EXPECT_FALSE(Class->IsSameType(AddReference<UClassProperty>(CompoundPropertyClasses().ClassProperty, S, u"OtherMeta", C->Widget)));
}

TEST_F(ObjectPropertyTest, PointerHash) {
    EXPECT_EQ(UObjectPropertyBase::PointerHash(nullptr), 0xBD49D10Du);
    EXPECT_EQ(UObjectPropertyBase::PointerHash(reinterpret_cast<void*>(UPTRINT(0x1000))), 0xEA34E7D7u);
    UObjectProperty* Object = AddObjectProperty(Holder(), u"Object", C->Thing);
    UObject* Target = reinterpret_cast<UObject*>(UPTRINT(0x1000));
    // An object property's value hash is the pointer hash of the stored pointer.
    EXPECT_EQ(Object->GetValueHash(&Target), 0xEA34E7D7u);
}

TEST_F(ObjectPropertyTest, ComparisonOfReferences) {
    UObjectProperty* Object = AddObjectProperty(Holder(), u"Object", C->Object);
    UObject* A = Make(C->Thing, Pkg, u"A");
    UObject* B = Make(C->Thing, Pkg, u"B");
    UObject* W = Make(C->Widget, Pkg, u"W");
    UObject* None = nullptr;
    // A null second value acts as a null reference: it equals None but not A.
    EXPECT_TRUE(Object->Identical(&None, nullptr));
    EXPECT_FALSE(Object->Identical(&A, nullptr));
    EXPECT_TRUE(Object->Identical(&A, &A));
    EXPECT_FALSE(Object->Identical(&A, &B));
    EXPECT_FALSE(Object->Identical(&A, &W, PPF_DeepCompareObjects));  // classes differ
    // Duplicating for play skips the pointer shortcut: without deep comparison nothing is equal.
    EXPECT_FALSE(Object->Identical(&A, &A, PPF_DuplicatingForPlay));
}

TEST_F(ObjectPropertyTest, DeepComparisonOfDefaultSubobjectInstances) {
    const FLinkedClass& Linked = LinkedClass();
    // Both templates carry the archetype flag. A and B are instances named Part under them, which
    // matches the class's default subobject name.
    UObject* TemplateA = Make(C->Thing, Pkg, u"TemplateA", RF_ArchetypeObject);
    UObject* TemplateB = Make(C->Thing, Pkg, u"TemplateB", RF_ArchetypeObject);
    auto MakeLinked = [&](UObject* Outer, const TCHAR* Name) {
        auto* New = new UObjectPropertyTestLinked(EC_InternalConstructor, Linked.Class, RF_NoFlags, Outer, FName(Name));
        Owned.Add(New);
        return New;
    };
    UObjectPropertyTestLinked* A = MakeLinked(TemplateA, u"Part");
    UObjectPropertyTestLinked* B = MakeLinked(TemplateB, u"Part");
    UObjectProperty* Object = AddObjectProperty(Holder(), u"Object", C->Object);
    UObject* ValueA = A;
    UObject* ValueB = B;
    // Without deep comparison, two different pointers are not identical.
    EXPECT_FALSE(Object->Identical(&ValueA, &ValueB));
    // Deep comparison compares members, and both Other members are null, so the pair is identical.
    EXPECT_TRUE(Object->Identical(&ValueA, &ValueB, PPF_DeepCompareObjects));

    // Members take part: a differing member makes the instances differ...
    A->Other = TemplateA;
    B->Other = TemplateB;
    EXPECT_FALSE(Object->Identical(&ValueA, &ValueB, PPF_DeepCompareObjects));
    // ...and references that lead back to the pair being compared end the walk as identical.
    UObjectPropertyTestLinked* InnerA = MakeLinked(A, u"Part");
    UObjectPropertyTestLinked* InnerB = MakeLinked(B, u"Part");
    A->Other = InnerA;
    B->Other = InnerB;
    // InnerA and InnerB are also named Part, so they are compared deeply, and their Other members
    // point back to A and B.
    InnerA->Other = A;
    InnerB->Other = B;
    EXPECT_TRUE(Object->Identical(&ValueA, &ValueB, PPF_DeepCompareObjects));
    // Only a name the class has a default subobject of is compared deeply.
    UObjectPropertyTestLinked* OddA = MakeLinked(TemplateA, u"Odd");
    UObjectPropertyTestLinked* OddB = MakeLinked(TemplateB, u"Odd");
    UObject* ValueOddA = OddA;
    UObject* ValueOddB = OddB;
    EXPECT_FALSE(Object->Identical(&ValueOddA, &ValueOddB, PPF_DeepCompareObjects));
    // Templates against instances are compared deeply with the template flag.
    EXPECT_FALSE(Object->Identical(&ValueA, &ValueB, PPF_DeepCompareTemplates));
}

TEST_F(ObjectPropertyTest, SerializedValuesMustFitTheClass) {
    UObjectProperty* Object = AddObjectProperty(Holder(), u"Object", C->Widget);
    UObject* Gadget = Make(C->Gadget, Pkg, u"Gadget");
    UObject* Thing = Make(C->Thing, Pkg, u"Thing");
    UObject* Value = nullptr;
    FObjectFeedArchive FeedGadget(Gadget);
    // The Gadget passes the Widget class check, so it is stored.
    Object->SerializeItem(FeedGadget, &Value, nullptr);
    EXPECT_EQ(Value, Gadget);
    FObjectFeedArchive FeedThing(Thing);
    Object->SerializeItem(FeedThing, &Value, nullptr);
    EXPECT_EQ(Value, nullptr);  // a Thing is not a Widget

    UWeakObjectProperty* Weak = AddWeakProperty(Holder(), u"Weak", C->Widget);
    FWeakObjectPtr WeakValue;
    Weak->SerializeItem(FeedGadget, &WeakValue, nullptr);
    EXPECT_EQ(WeakValue.Get(), Gadget);
    // The weak property applies the same check, and a rejected value resets the pointer so its
    // index reads -1.
    Weak->SerializeItem(FeedThing, &WeakValue, nullptr);
    EXPECT_EQ(WeakValue.Get(), nullptr);
    EXPECT_EQ(WeakValue.GetObjectIndex(), -1);
}

TEST_F(ObjectPropertyTest, WeakValuesAndScriptMemory) {
    UWeakObjectProperty* Weak = AddWeakProperty(Holder(), u"Weak", C->Thing);
    // Two elements, so the copies below cover both slots.
    Weak->ArrayDim = 2;
    UObject* A = Make(C->Thing, Pkg, u"A");
    FWeakObjectPtr Values[2];
    UObject* Script[2] = {A, nullptr};
    // Script memory holds raw pointers; copying in wraps each one as a weak value.
    Weak->CopyAllFromScriptMemory(Values, Script);
    EXPECT_EQ(Values[0].Get(), A);
    UObject* Back[2] = {nullptr, A};
    // Copying out overwrites both slots, so the stale A in Back[1] becomes null.
    Weak->CopyAllToScriptMemory(Back, Values);
    EXPECT_EQ(Back[0], A);
    EXPECT_EQ(Back[1], nullptr);

    FWeakObjectPtr Other;
    Weak->CopyValues(&Other, &Values[0], 1);
    EXPECT_TRUE(Weak->Identical(&Other, &Values[0]));
    Destroy(A);
    EXPECT_EQ(Weak->GetObjectValue(&Other), nullptr);  // a weak value does not keep its target
    // Resetting clears both fields: index -1 and serial number 0.
    Weak->ResetValue(&Other);
    EXPECT_EQ(Other.GetObjectIndex(), -1);
    EXPECT_EQ(Other.GetSerialNumber(), 0);
}

TEST_F(ObjectPropertyTest, InterfaceReferences) {
    // Function-local statics, so the classes are made only once even if the test runs again.
    static UClass* Interface = ObjectTest::MakeClass(C->Class, u"ObjectPropertyTestInterface", C->Object, 1000, 0);
    static UClass* Implementer = [] {
        UClass* New = ObjectTest::MakeClass(ObjectTest::Classes().Class, u"ObjectPropertyTestImplementer",
                                            ObjectTest::Classes().Object, 1000, 0);
        // The entry places the interface at offset 16 inside implementing objects, and the loaded
        // Interface pointer reflects that offset.
        New->Interfaces.Add(FInterfaceEntry{Interface, 16, false});
        return New;
    }();
    UInterfaceProperty* Property = new UInterfaceProperty(EC_CppProperty, CompoundPropertyClasses().InterfaceProperty,
                                                          FName(u"Interface"), Holder(), 0, CPF_None, Interface);
    Owned.Add(Property);
    UObject* Implementing = Make(Implementer, Pkg, u"Implementing");
    UObject* Plain = Make(C->Thing, Pkg, u"Plain");

    FScriptInterfaceValue Value{nullptr, nullptr};
    FObjectFeedArchive Feed(Implementing);
    Property->SerializeItem(Feed, &Value, nullptr);
    EXPECT_EQ(Value.Object, Implementing);
    EXPECT_EQ(Value.Interface, reinterpret_cast<uint8*>(Implementing) + 16);
    FObjectFeedArchive FeedPlain(Plain);
    FScriptInterfaceValue PlainValue{nullptr, nullptr};
    Property->SerializeItem(FeedPlain, &PlainValue, nullptr);
    EXPECT_EQ(PlainValue.Object, Plain);
    // A class that does not implement the interface keeps the object but gets a null interface
    // pointer.
    EXPECT_EQ(PlainValue.Interface, nullptr);

    // Only the object part decides emptiness, so a null object with a stray interface pointer
    // equals a null reference.
    const FScriptInterfaceValue Empty{nullptr, reinterpret_cast<void*>(UPTRINT(8))};
    EXPECT_TRUE(Property->Identical(&Empty, nullptr));
    EXPECT_FALSE(Property->Identical(&Value, nullptr));
    EXPECT_TRUE(Property->Identical(&Value, &Value));
    EXPECT_FALSE(Property->Identical(&Value, &PlainValue));
    FArchive Network;
    // Network serialization of an interface value returns false here, even with no map given.
    EXPECT_FALSE(Property->SerializeItemForNetwork(Network, nullptr, &Value));
}
