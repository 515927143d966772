/*
 * Checks the C++ type texts that compound properties report for code generation: the base type
 * name, its extended template part, the macro kind with its extended part, and the forward
 * declaration. The fixture builds property trees by hand, attaching each child to an owner (a
 * struct, an array or a map). TextsOf gathers all four texts from one property in a single call,
 * so each case compares them together. The first test covers nested arrays, subclass-wrapped class
 * elements and maps. The second walks a table of object, class, weak, interface and struct
 * references.
 */
#include "ReflectionTestHelpers.h"

#include "UObject/ArrayProperty.h"
#include "UObject/MapProperty.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"

using namespace ReflectionTest;

namespace {

class CompoundPropertyCppTypeTest : public ReflectionTestBase {
protected:
    template <typename T, typename... ArgTypes>
    T* NewProperty(UClass* Kind, UField* Owner, const TCHAR* Name, uint64 Flags = CPF_None, int32 Offset = 0, ArgTypes... Args) {
        T* New = new T(EC_CppProperty, Kind, FName(Name), Owner, Offset, Flags, Args...);
        Owned.Add(New);
        return New;
    }
    UArrayProperty* NewArray(UField* Owner, const TCHAR* Name) {
        return NewProperty<UArrayProperty>(CompoundPropertyClasses().ArrayProperty, Owner, Name);
    }
    // The four texts filled by TextsOf: Type and Extended come from GetCPPType, and Macro and
    // MacroExtended from GetCPPMacroKind.
    struct FTexts {
        FString Type, Extended, Macro, MacroExtended;
    };
    static FTexts TextsOf(const UProperty* Property, uint32 ExportFlags = 0) {
        FTexts T;
        // GetCPPType returns the base name and writes the template part into Extended; ExportFlags
        // is passed through as given.
        T.Type = Property->GetCPPType(&T.Extended, ExportFlags);
        T.Macro = Property->GetCPPMacroKind(T.MacroExtended);
        return T;
    }
};

} // namespace

TEST_F(CompoundPropertyCppTypeTest, ContainersKeepClosingBracketsApart) {
    UStruct* S = MakeStruct(M->Struct, u"CppHolder");
    UArrayProperty* Outer = NewArray(S, u"Nested");
    UArrayProperty* Middle = NewArray(Outer, u"Inner");
    NewProperty<UIntProperty>(PropertyClasses().IntProperty, Middle, u"Inner");
    // Outer's extended text wraps Middle's whole type, so the two closing brackets must stay apart
    // with a space, "<TArray<int32> >", rather than running together.
    FTexts T = TextsOf(Outer, 0x2);
    EXPECT_EQ(T.Type, FString(u"TArray"));
    EXPECT_EQ(T.Extended, FString(u"<TArray<int32> >"));
    EXPECT_EQ(T.Macro, FString(u"TARRAY"));
    // For an array, the extended macro text is the bare TArray name; the map below lists its key
    // and value types there instead.
    EXPECT_EQ(T.MacroExtended, FString(u"TArray"));
    EXPECT_EQ(TextsOf(Middle).Extended, FString(u"<int32>"));

    UArrayProperty* Classes = NewArray(S, u"Classes");
    // With CPF_SubclassWrapper, the class element prints as TSubclassOf<UThing>, while the
    // unflagged class property in the next test prints as UClass*. The array's forward declaration
    // comes from the element's class.
    NewProperty<UClassProperty>(CompoundPropertyClasses().ClassProperty, Classes, u"Inner", CPF_SubclassWrapper, 0, C->Thing);
    EXPECT_EQ(TextsOf(Classes).Extended, FString(u"<TSubclassOf<UThing> >"));
    EXPECT_EQ(Classes->GetCPPTypeForwardDeclaration(), FString(u"class UThing;"));

    UMapProperty* Map = NewProperty<UMapProperty>(CompoundPropertyClasses().MapProperty, S, u"Map");
    NewProperty<UIntProperty>(PropertyClasses().IntProperty, Map, u"Key");
    NewProperty<UStrProperty>(PropertyClasses().StrProperty, Map, u"Value", CPF_None, 1);
    T = TextsOf(Map);
    EXPECT_EQ(T.Type, FString(u"TMap"));
    EXPECT_EQ(T.Extended, FString(u"<int32,FString>"));
    EXPECT_EQ(T.Macro, FString(u"TMAP"));
    // A map's extended macro text is the key and value types joined by a comma with no brackets,
    // and its extended type text has no blank after the comma.
    EXPECT_EQ(T.MacroExtended, FString(u"int32,FString"));
    // The threadsafe death-test style re-runs the test binary in the child process, so the death
    // check still works when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The map offers no forward declaration of its own, so the call is expected to abort with this
    // message; the backslashes escape the parentheses for the regular expression.
    EXPECT_DEATH(Map->GetCPPTypeForwardDeclaration(), "Pure virtual not implemented \\(UProperty::GetCPPTypeForwardDeclaration\\)");
}

TEST_F(CompoundPropertyCppTypeTest, ReferenceAndStructKinds) {
    UStruct* S = MakeStruct(M->Struct, u"CppHolder");
    const FCompoundPropertyClasses& K = CompoundPropertyClasses();
    // One row per property kind: the property, its four expected texts and its expected forward
    // declaration.
    struct FCase {
        UProperty* Property;
        const TCHAR *Type, *Extended, *Macro, *MacroExtended, *Forward;
    };
    UScriptStruct* Vector = MakeStruct<UScriptStruct>(M->ScriptStruct, u"Vector");
    // The interface case below expects the I-prefixed name ICppTypeProbeInterface derived from
    // this native class.
    UClass* Interface = ObjectTest::MakeClass(C->Class, u"CppTypeProbeInterface", C->Object, 1000, 0);
    Interface->ClassFlags |= CLF_Native;
    // The referenced class or struct is each constructor's trailing argument. The class property's
    // type is UClass*, while its forward declaration names its class argument, UWidget. The weak
    // kinds put the pointee inside the type and leave Extended empty. Only the interface kind
    // moves its pointee into Extended.
    const FCase Cases[] = {
        {NewProperty<UObjectProperty>(K.ObjectProperty, S, u"Obj", CPF_None, 0, C->Thing), u"UThing*", u"", u"OBJECT", u"UThing",
         u"class UThing;"},
        {NewProperty<UClassProperty>(K.ClassProperty, S, u"Cls", CPF_None, 0, C->Widget), u"UClass*", u"", u"OBJECT", u"UClass",
         u"class UWidget;"},
        {NewProperty<UWeakObjectProperty>(K.WeakObjectProperty, S, u"Weak", CPF_None, 0, C->Thing), u"TWeakObjectPtr<UThing>", u"",
         u"WEAKOBJECT", u"TWeakObjectPtr<UThing>", u"class UThing;"},
        {NewProperty<UWeakObjectProperty>(K.WeakObjectProperty, S, u"AutoWeak", CPF_AutoWeak, 0, C->Thing),
         u"TAutoWeakObjectPtr<UThing>", u"", u"AUTOWEAKOBJECT", u"TAutoWeakObjectPtr<UThing>", u"class UThing;"},
        {NewProperty<UInterfaceProperty>(K.InterfaceProperty, S, u"Iface", CPF_None, 0, Interface), u"TScriptInterface",
         u"<ICppTypeProbeInterface>", u"TINTERFACE", u"ICppTypeProbeInterface", u"class ICppTypeProbeInterface;"},
        {NewProperty<UStructProperty>(K.StructProperty, S, u"Location", CPF_None, 0, Vector), u"FVector", u"", u"STRUCT", u"FVector",
         u"struct FVector;"},
    };
    for (const FCase& Case : Cases) {
        const FTexts T = TextsOf(Case.Property);
        EXPECT_EQ(T.Type, FString(Case.Type));
        EXPECT_EQ(T.Extended, FString(Case.Extended));
        EXPECT_EQ(T.Macro, FString(Case.Macro));
        EXPECT_EQ(T.MacroExtended, FString(Case.MacroExtended));
        EXPECT_EQ(Case.Property->GetCPPTypeForwardDeclaration(), FString(Case.Forward));
        // None of these kinds, the struct included, is passed by reference as a C++ argument.
        EXPECT_FALSE(Case.Property->PassesCPPArgumentByReference());
    }
}
