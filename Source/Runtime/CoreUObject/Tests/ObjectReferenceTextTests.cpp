/*
 * Checks how object, class and interface reference properties write references as text and read
 * them back: the export form under each port flag, relative paths, which text import accepts, how
 * many characters it consumes, and which errors it reports. The fixture makes each property inside
 * a holder struct created in SetUp. An output device collects import errors, so tests can count
 * them. Import cases start from a non-null value, so a None result can be seen.
 */
#include "ReflectionTestHelpers.h"

#include "Misc/OutputDevice.h"
#include "UObject/ObjectProperty.h"

using namespace ReflectionTest;

namespace {

// Keeps every message it is given.
class FObjectTextErrors : public FOutputDevice {
public:
    // Verbosity and category are ignored; only the text is kept, one entry per call.
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines.Add(FString(Text)); }
    TArray<FString> Lines;
};

class ObjectReferenceTextTest : public ReflectionTestBase {
protected:
    void SetUp() override {
        ReflectionTestBase::SetUp();
        // Holder is the outer of every property made here; its name appears in the interface error
        // path as TextHolder:Iface.
        Holder = MakeStruct(M->Struct, u"TextHolder");
    }
    UObjectProperty* ObjectProperty(UClass* PropertyClass) {
        // Count numbers the properties Ref0, Ref1 and so on, so several properties in one holder
        // never share a name.
        auto* New = new UObjectProperty(EC_CppProperty, CompoundPropertyClasses().ObjectProperty,
                                        FName(*FString::Printf(u"Ref%d", Count++)), Holder, 0, CPF_None, PropertyClass);
        Owned.Add(New);
        return New;
    }
    // No default value is passed, so the full value is always written; Parent is the context
    // object that the relative and subobject forms are measured against.
    FString Export(const UProperty* Property, const void* Value, UObject* Parent = nullptr, int32 PortFlags = 0) {
        FString Out;
        Property->ExportTextItem(Out, Value, nullptr, Parent, PortFlags);
        return Out;
    }
    UStruct* Holder = nullptr;
    int32 Count = 0;
    FObjectTextErrors Errors;
};

} // namespace

TEST_F(ObjectReferenceTextTest, ExportForms) {
    UObjectProperty* Property = ObjectProperty(C->Thing);
    UObject* A = Make(C->Thing, Pkg, u"A");
    UObject* Blank = Make(C->Thing, Pkg, u"Has Blank");
    UObject* None = nullptr;
    EXPECT_EQ(Export(Property, &None), FString(u"None"));
    // The plain form is Class'Path', while PPF_FullObjectNames gives the class, a space and the
    // bare path.
    EXPECT_EQ(Export(Property, &A), FString(u"Thing'/Script/ReflectionTest.A'"));
    EXPECT_EQ(Export(Property, &A, nullptr, PPF_FullObjectNames), FString(u"Thing /Script/ReflectionTest.A"));
    EXPECT_EQ(Export(Property, &Blank), FString(u"Thing'/Script/ReflectionTest.Has Blank'"));
    // A blank in the name is left alone in plain export; a nested value wraps the path in double
    // quotes inside the apostrophes, so it can be read back whole.
    EXPECT_EQ(Export(Property, &Blank, nullptr, PPF_NestedValue), FString(u"Thing'\"/Script/ReflectionTest.Has Blank\"'"));

    // A default subobject of a parent that is not a default object is written by its name.
    UObject* Parent = Make(C->Thing, Pkg, u"Parent");
    UObject* Sub = Make(C->Widget, Parent, u"Sub Part", RF_DefaultSubObject);
    // Sub's outer is the context parent and that parent is not a default object, so only the name
    // is written; a nested value adds quotes because of the blank.
    EXPECT_EQ(Export(Property, &Sub, Parent), FString(u"Sub Part"));
    EXPECT_EQ(Export(Property, &Sub, Parent, PPF_NestedValue), FString(u"\"Sub Part\""));
    UObject* Default = Make(C->Thing, Pkg, u"Default__Thing", RF_ClassDefaultObject);
    // With a class default object as the context, the same subobject is written in full, with a
    // colon before the subobject name.
    EXPECT_EQ(Export(Property, &Sub, Default), FString(u"Widget'/Script/ReflectionTest.Parent:Sub Part'"));
}

TEST_F(ObjectReferenceTextTest, RelativePaths) {
    UObjectProperty* Property = ObjectProperty(C->Object);
    UObject* Parent = Make(C->Thing, Pkg, u"Parent");
    UObject* Inside = Make(C->Thing, Parent, u"Inside");
    UObject* Beside = Make(C->Thing, Pkg, u"Beside");
    UObject* OtherPkg = Make(C->Package, nullptr, u"/Game/Other");
    UObject* Elsewhere = Make(C->Thing, OtherPkg, u"Elsewhere");
    // Objects inside or beside the parent come out as a bare name, one in another package keeps
    // its full path, and package-relative paths start at the package with a colon before the inner
    // name.
    EXPECT_EQ(Export(Property, &Inside, Parent, PPF_RelativeObjectPaths), FString(u"Thing'Inside'"));
    EXPECT_EQ(Export(Property, &Beside, Parent, PPF_RelativeObjectPaths), FString(u"Thing'Beside'"));
    EXPECT_EQ(Export(Property, &Elsewhere, Parent, PPF_RelativeObjectPaths), FString(u"Thing'/Game/Other.Elsewhere'"));
    EXPECT_EQ(Export(Property, &Inside, Parent, PPF_PackageRelativePaths), FString(u"Thing'Parent:Inside'"));
}

TEST_F(ObjectReferenceTextTest, ImportFindsAndFits) {
    UObjectProperty* Property = ObjectProperty(C->Thing);
    UObject* A = Make(C->Thing, Pkg, u"A");
    UObject* Blank = Make(C->Thing, Pkg, u"Has Blank");
    Make(C->Package, nullptr, u"/Game/NotAThing");
    struct FCase {
        const TCHAR* Text;
        UObject* Expected;
        int32 Consumed;  // -1: the import fails
    };
    // Consumed is the count of characters read; for example, Thing' (6) plus
    // /Script/ReflectionTest.A (24) plus the closing apostrophe gives 31, and in the second case
    // reading stops before the ')' at 24.
    const FCase Cases[] = {
        {u"None", nullptr, 4},
        {u"nOnE,", nullptr, 4},
        {u"Thing'/Script/ReflectionTest.A'", A, 31},
        {u"/Script/ReflectionTest.A)", A, 24},
        {u"Thing'\"/Script/ReflectionTest.Has Blank\"'", Blank, 41},
        {u"Thing'/Script/ReflectionTest.NoSuchObject'", nullptr, 42},  // not found: None, still read
        {u"/Game/NotAThing", nullptr, 15},                             // wrong class: None, still read
        {u"Thing'/Script/ReflectionTest.A", nullptr, -1},              // closing apostrophe missing at the end
        {u"Thing'/Script/ReflectionTest.A,", nullptr, 31},             // missing, but something follows
        {u"\"unterminated", nullptr, -1},
    };
    for (const FCase& Case : Cases) {
        // Starting each case at A shows that every expected nullptr came from the import writing
        // None, even when the import fails.
        UObject* Value = A;
        const TCHAR* End = Property->ImportText(Case.Text, &Value, 0, nullptr, &Errors);
        if (Case.Consumed < 0) {
            // The text length is streamed as the failure message to tell the cases apart.
            EXPECT_EQ(End, nullptr) << FString(Case.Text).Len();
        } else {
            ASSERT_NE(End, nullptr) << FString(Case.Text).Len();
            EXPECT_EQ(End - Case.Text, Case.Consumed) << FString(Case.Text).Len();
        }
        EXPECT_EQ(Value, Case.Expected) << FString(Case.Text).Len();
    }
    // Objects that are missing or of the wrong class become None without sending any message to
    // Errors.
    EXPECT_EQ(Errors.Lines.Num(), 0);

    // What nested export writes reads back.
    UObject* Value = nullptr;
    const FString Written = Export(Property, &Blank, nullptr, PPF_NestedValue);
    // The same nested flag is used on both sides, so the quoted blank name round-trips to the same
    // object.
    EXPECT_NE(Property->ImportText(*Written, &Value, PPF_NestedValue, nullptr, &Errors), nullptr);
    EXPECT_EQ(Value, Blank);
    // A short name is found inside the owner's outers.
    EXPECT_NE(Property->ImportText(u"A", &Value, 0, Make(C->Thing, Pkg, u"Owner"), &Errors), nullptr);
    EXPECT_EQ(Value, A);
}

TEST_F(ObjectReferenceTextTest, ClassReferencesMustFitTheMetaClass) {
    // The meta class is Thing: Widget fits and is accepted, while Package does not and is
    // rejected.
    auto* Property = new UClassProperty(EC_CppProperty, CompoundPropertyClasses().ClassProperty, FName(u"ClassRef"), Holder, 0,
                                        CPF_None, C->Thing);
    Owned.Add(Property);
    UObject* Value = nullptr;
    EXPECT_NE(Property->ImportText(u"Class'Widget'", &Value, 0, nullptr, &Errors), nullptr);
    EXPECT_EQ(Value, C->Widget);
    // A rejected class resets the value to None, returns null and sends exactly one message, which
    // names the object as Class Package.
    EXPECT_EQ(Property->ImportText(u"Package", &Value, 0, nullptr, &Errors), nullptr);
    EXPECT_EQ(Value, nullptr);
    ASSERT_EQ(Errors.Lines.Num(), 1);
    EXPECT_EQ(Errors.Lines[0], FString(u"Invalid object 'Class Package' specified for property 'ClassRef'"));
}

TEST_F(ObjectReferenceTextTest, InterfaceReferences) {
    // Static, so each class is made only once in the process, even if the test runs again.
    static UClass* Interface = ObjectTest::MakeClass(C->Class, u"ReferenceTextInterface", C->Object, 1000, 0);
    static UClass* Implementer = [] {
        // Given a tree index inside Object's range so that it counts as an Object; derived from
        // Object only, so the test class tree keeps its shape.
        UClass* New = ObjectTest::MakeClass(ObjectTest::Classes().Class, u"ReferenceTextImplementer", ObjectTest::Classes().Object, 5, 0);
        // The offset 8 recorded here is what import adds to the object address to get the
        // interface pointer, as checked below.
        New->Interfaces.Add(FInterfaceEntry{Interface, 8, false});
        return New;
    }();
    auto* Property = new UInterfaceProperty(EC_CppProperty, CompoundPropertyClasses().InterfaceProperty, FName(u"Iface"), Holder, 0,
                                            CPF_None, Interface);
    Owned.Add(Property);
    UObject* Implementing = Make(Implementer, Pkg, u"Implementing");
    UObject* Plain = Make(C->Thing, Pkg, u"Plain");

    // An interface value holds both the object and its interface pointer; with both null, export
    // writes None.
    FScriptInterfaceValue Value{nullptr, nullptr};
    EXPECT_EQ(Export(Property, &Value), FString(u"None"));
    EXPECT_NE(Property->ImportText(u"/Script/ReflectionTest.Implementing", &Value, 0, nullptr, &Errors), nullptr);
    EXPECT_EQ(Value.Object, Implementing);
    EXPECT_EQ(Value.Interface, reinterpret_cast<uint8*>(Implementing) + 8);
    // Nested export names the object's own class, not the interface.
    EXPECT_EQ(Export(Property, &Value, nullptr, PPF_NestedValue), FString(u"ReferenceTextImplementer'/Script/ReflectionTest.Implementing'"));

    EXPECT_EQ(Property->ImportText(u"/Script/ReflectionTest.Plain", &Value, 0, nullptr, &Errors), nullptr);
    // Unlike the object property above, a failed interface import leaves the previous value in
    // place instead of writing None.
    EXPECT_EQ(Value.Object, Implementing);  // unchanged
    ASSERT_EQ(Errors.Lines.Num(), 1);
    EXPECT_TRUE(Errors.Lines[0].StartsWith(u"InterfaceProperty /Script/ReflectionTest.TextHolder:Iface: specified object doesn't implement "
                                           u"the required interface class 'ReferenceTextInterface': /Script/ReflectionTest.Plain"));
    (void)Plain;
    // None clears both the object and the interface pointer.
    EXPECT_NE(Property->ImportText(u"None", &Value, 0, nullptr, &Errors), nullptr);
    EXPECT_EQ(Value.Object, nullptr);
    EXPECT_EQ(Value.Interface, nullptr);
}
