/*
 * Checks text export and import for array, map and struct properties. Properties are built by hand
 * under fresh holder structs, linked through LinkValueLayout before use, and driven with native
 * values of matching layout: TArray<int32>, TMap<int32, FString>, and FTextProbe as the twin of
 * the script struct TextProbe. Import messages go to FContainerTextErrors, which keeps each one so
 * tests can compare exact texts. The tests cover the default and per-line export forms, and the
 * parenthesized import syntax with its consumed length and its partial results on failure. They
 * also cover the map pair layout and hash rebuilding, struct member lists with defaults,
 * subscripts and dot operations, and each struct import error message.
 */
#include "ReflectionTestHelpers.h"

#include "Containers/Map.h"
#include "Misc/OutputDevice.h"
#include "UObject/ArrayProperty.h"
#include "UObject/MapProperty.h"
#include "UObject/NumericProperty.h"
#include "UObject/PropertyAssignmentText.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"

#include <cstddef>

using namespace ReflectionTest;

namespace {

// Keeps every message with its verbosity.
class FContainerTextErrors : public FOutputDevice {
public:
    // Each message and its verbosity land at the same index in Lines and Verbosities.
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName&) override {
        Lines.Add(FString(Text));
        Verbosities.Add(Verbosity);
    }
    TArray<FString> Lines;
    TArray<EVerbosityLevel::Type> Verbosities;
};

// The native mirror of the reflected struct "TextProbe" below.
struct FTextProbe {
    int32 A = 0;
    float B[2] = {0.f, 0.f};
    // The member order and sizes must match what TextProbeStruct links; StructMemberListExport
    // asserts that the sizes agree.
    TArray<int32> Arr;
};

class ContainerTextTest : public ReflectionTestBase {
protected:
    template <typename T, typename... ArgTypes>
    T* NewProperty(UClass* Kind, UField* Owner, const TCHAR* Name, int32 Offset = 0, ArgTypes... Args) {
        T* New = new T(EC_CppProperty, Kind, FName(Name), Owner, Offset, CPF_None, Args...);
        Owned.Add(New);
        return New;
    }
    // Returns an unlinked int32 array property with its Inner element property attached.
    UArrayProperty* IntArray(UField* Owner, const TCHAR* Name = u"Values") {
        UArrayProperty* Array = NewProperty<UArrayProperty>(CompoundPropertyClasses().ArrayProperty, Owner, Name);
        NewProperty<UIntProperty>(PropertyClasses().IntProperty, Array, u"Inner");
        return Array;
    }
    // A new owner struct per call, named TextHolder0, TextHolder1 and so on, so each property has
    // an owner of its own.
    UStruct* Holder() { return MakeStruct(M->Struct, *FString::Printf(u"TextHolder%d", HolderCount++)); }
    template <typename T>
    T* Linked(T* Property) {
        FArchive Ar;
        Property->LinkValueLayout(Ar);
        return Property;
    }
    // The script struct "TextProbe": A (int32), B (float[2]), Arr (int32 array), as FTextProbe.
    UScriptStruct* TextProbeStruct() {
        // Members are attached in the order Arr, B, A, yet export below lists them as A, B, Arr.
        UScriptStruct* S = MakeStruct<UScriptStruct>(M->ScriptStruct, u"TextProbe");
        IntArray(S, u"Arr");
        NewProperty<UFloatProperty>(PropertyClasses().FloatProperty, S, u"B")->ArrayDim = 2;
        NewProperty<UIntProperty>(PropertyClasses().IntProperty, S, u"A");
        // LinkProperties computes the member offsets and the StructSize that must equal
        // sizeof(FTextProbe).
        S->LinkProperties(true);
        return S;
    }
    UStructProperty* StructProperty(UScriptStruct* Struct, const TCHAR* Name = u"Probe") {
        // Struct is passed as the trailing constructor argument, and the property is linked before
        // it is returned.
        UStructProperty* New = NewProperty<UStructProperty>(CompoundPropertyClasses().StructProperty, Holder(), Name, 0, Struct);
        return Linked(New);
    }
    int32 HolderCount = 0;
    FContainerTextErrors Errors;
};

} // namespace

TEST_F(ContainerTextTest, ArrayExport) {
    UArrayProperty* Array = Linked(IntArray(Holder()));
    TArray<int32> Value = {1, 2, 3};
    FString Text;
    // The default form wraps the elements in parentheses, separated by commas with no blanks.
    Array->ExportTextItem(Text, &Value, nullptr, nullptr, 0);
    EXPECT_EQ(Text, FString(u"(1,2,3)"));
    Text.Empty();
    // PPF_ElementPerLine drops the parentheses and writes each element as "[index] value" on its
    // own line, with no newline after the last one.
    Array->ExportTextItem(Text, &Value, nullptr, nullptr, PPF_ElementPerLine);
    EXPECT_EQ(Text, FString(u"[0] 1\n[1] 2\n[2] 3"));
    const TArray<int32> Empty;
    Text.Empty();
    // An empty array exports nothing at all, not "()".
    Array->ExportTextItem(Text, &Empty, nullptr, nullptr, 0);
    EXPECT_TRUE(Text.IsEmpty());

    // Elements are nested values: strings are quoted and escaped.
    UArrayProperty* Strings = NewProperty<UArrayProperty>(CompoundPropertyClasses().ArrayProperty, Holder(), u"Strings");
    NewProperty<UStrProperty>(PropertyClasses().StrProperty, Strings, u"Inner");
    Linked(Strings);
    TArray<FString> Words = {FString(u"a\"b"), FString(u"c")};
    Text.Empty();
    Strings->ExportTextItem(Text, &Words, nullptr, nullptr, 0);
    EXPECT_EQ(Text, FString(u"(\"a\\\"b\",\"c\")"));
    TArray<FString> Back;
    // Reading the text back through ImportText restores both strings, escaped quote included.
    EXPECT_NE(Strings->ImportText(*Text, &Back, 0, nullptr, &Errors), nullptr);
    EXPECT_EQ(Back, Words);
}

TEST_F(ContainerTextTest, ArrayImport) {
    UArrayProperty* Array = Linked(IntArray(Holder()));
    struct FCase {
        const TCHAR* Text;
        int32 Consumed;  // -1: fails
        TArray<int32> Expected;
    };
    // Consumed counts characters up to the returned position. An empty slot reads as 0, so
    // "(1,,3)" gives {1,0,3} and a trailing comma adds one more 0. Blanks around elements are
    // skipped, and text after the closing parenthesis, such as the x, is left unread. The array is
    // emptied before reading, so on failure only the elements already read remain; text that does
    // not start with a parenthesis leaves it untouched, yet the empty text still empties it.
    const FCase Cases[] = {
        {u"(1,,3)", 6, {1, 0, 3}},
        {u"( 1 , 2 )x", 9, {1, 2}},
        {u"()", 2, {}},
        {u"(1,)", 4, {1, 0}},
        {u"(1,2", -1, {1, 2}},  // the elements read before the failure stay
        {u"(1,x)", -1, {1, 0}},
        {u"", -1, {}},          // the empty text empties the array and answers no position
        {u"1,2", -1, {9, 9}},   // no parenthesis: unchanged
    };
    for (const FCase& Case : Cases) {
        TArray<int32> Value = {9, 9};
        const TCHAR* End = Array->ImportText(Case.Text, &Value, 0, nullptr, &Errors);
        if (Case.Consumed < 0) {
            // Streaming the expected count here, and the text length below, identifies the failing
            // row in the test output.
            EXPECT_EQ(End, nullptr) << Case.Expected.Num();
        } else {
            ASSERT_NE(End, nullptr) << Case.Expected.Num();
            EXPECT_EQ(End - Case.Text, Case.Consumed);
        }
        EXPECT_EQ(Value, Case.Expected) << FString(Case.Text).Len();
    }
}

TEST_F(ContainerTextTest, MapText) {
    UMapProperty* Map = NewProperty<UMapProperty>(CompoundPropertyClasses().MapProperty, Holder(), u"Map");
    NewProperty<UIntProperty>(PropertyClasses().IntProperty, Map, u"Key", 0);
    NewProperty<UStrProperty>(PropertyClasses().StrProperty, Map, u"Value", 1);
    Linked(Map);
    // The int32 key sits at 0 and is padded to 8 for the 8-byte-aligned 16-byte FString value, so
    // the pair ends at 24. The set's hash link starts there, and the whole set element takes 32
    // bytes.
    EXPECT_EQ(Map->MapLayout.ValueOffset, 8);
    EXPECT_EQ(Map->MapLayout.HashNextOffset, 24);
    EXPECT_EQ(Map->MapLayout.SetElementSize, 32);

    TMap<int32, FString> Value;
    Value.Add(1, FString(u"one"));
    Value.Add(2, FString(u"two"));
    FString Text;
    Map->ExportTextItem(Text, &Value, nullptr, nullptr, 0);
    // Each pair exports as "(key, value)" with a blank after its comma, while the pairs themselves
    // are joined with no blank.
    EXPECT_EQ(Text, FString(u"((1, \"one\"),(2, \"two\"))"));
    Text.Empty();
    Map->ExportTextItem(Text, &Value, nullptr, nullptr, PPF_ElementPerLine);
    // The per-line form puts each key inside the brackets and writes the value after it.
    EXPECT_EQ(Text, FString(u"[1] \"one\"\n[2] \"two\""));

    TMap<int32, FString> Loaded;
    const TCHAR* Good = u"((1, \"x\"),(3,\"y\" ))";
    const TCHAR* End = Map->ImportText(Good, &Loaded, 0, nullptr, &Errors);
    ASSERT_NE(End, nullptr);
    // The whole text is consumed, including the blank before the inner closing parenthesis.
    EXPECT_EQ(*End, 0);
    EXPECT_EQ(Loaded.Num(), 2);
    // Finding a key succeeds only if import rebuilt the hash as well as writing the elements.
    EXPECT_EQ(*Loaded.Find(3), FString(u"y"));  // found through the rebuilt hash

    // No blank between pairs: the pairs read so far stay, usable.
    EXPECT_EQ(Map->ImportText(u"((5, \"a\"), (6, \"b\"))", &Loaded, 0, nullptr, &Errors), nullptr);
    ASSERT_NE(Loaded.Find(5), nullptr);
    EXPECT_EQ(*Loaded.Find(5), FString(u"a"));
    EXPECT_EQ(Loaded.Find(1), nullptr);  // emptied first
    // A body holding only a blank imports as an empty map and still succeeds.
    EXPECT_NE(Map->ImportText(u"( )", &Loaded, 0, nullptr, &Errors), nullptr);
    EXPECT_EQ(Loaded.Num(), 0);
    // Adding and finding after the imports still works, so the map was left consistent.
    Loaded.Add(4, FString(u"z"));
    EXPECT_EQ(*Loaded.Find(4), FString(u"z"));
}

TEST_F(ContainerTextTest, StructMemberListExport) {
    UScriptStruct* Struct = TextProbeStruct();
    // The reflected layout must match the native mirror; otherwise every value below would be read
    // at the wrong offsets.
    ASSERT_EQ(Struct->StructSize, int32(sizeof(FTextProbe)));
    UStructProperty* Property = StructProperty(Struct);
    FTextProbe Value;
    Value.A = 3;
    Value.B[1] = 2.5f;
    const FTextProbe Defaults;
    FString Text;
    // With defaults given, only the differing members are written: A and B[1], with floats shown
    // to six decimals. Arr is empty in both values and is left out.
    Property->ExportTextItem(Text, &Value, &Defaults, nullptr, 0);
    EXPECT_EQ(Text, FString(u"(A=3,B[1]=2.500000)"));
    Value.Arr = {4, 5};
    Text.Empty();
    // Even with no defaults passed, B[0] is still left out here, while the now non-empty Arr
    // appears as a nested array text.
    Property->ExportTextItem(Text, &Value, nullptr, nullptr, 0);
    EXPECT_EQ(Text, FString(u"(A=3,B[1]=2.500000,Arr=(4,5))"));

    // All members at their defaults: no text at all, which does not read back.
    const FTextProbe Same;
    Text.Empty();
    Property->ExportTextItem(Text, &Same, &Defaults, nullptr, 0);
    EXPECT_TRUE(Text.IsEmpty());
    FTextProbe Back;
    // Importing the empty text fails on the missing "(" and reports it once, naming the property
    // Probe.
    EXPECT_EQ(Property->ImportText(*Text, &Back, 0, nullptr, &Errors), nullptr);
    ASSERT_EQ(Errors.Lines.Num(), 1);
    EXPECT_EQ(Errors.Lines[0], FString(u"ImportText (Probe): Missing opening parenthesis: "));

    // An atomic struct writes every member, as does a value compared with itself.
    Text.Empty();
    Property->ExportTextItem(Text, &Defaults, &Defaults, nullptr, 0);
    // An empty array member is written as "Arr=" with nothing after the equals sign.
    EXPECT_EQ(Text, FString(u"(A=0,B[0]=0.000000,B[1]=0.000000,Arr=)"));
    Struct->StructFlags |= SF_Atomic;
    Text.Empty();
    Property->ExportTextItem(Text, &Same, &Defaults, nullptr, 0);
    EXPECT_EQ(Text, FString(u"(A=0,B[0]=0.000000,B[1]=0.000000,Arr=)"));
}

TEST_F(ContainerTextTest, StructMemberListImport) {
    UStructProperty* Property = StructProperty(TextProbeStruct());
    FTextProbe Value;
    // Import stops after the closing parenthesis and returns the rest, " tail", unread.
    const TCHAR* Text = u"(A=3,B[1]=2.500000,Arr=(4,5)) tail";
    const TCHAR* End = Property->ImportText(Text, &Value, 0, nullptr, &Errors);
    ASSERT_NE(End, nullptr);
    EXPECT_EQ(FString(End), FString(u" tail"));
    EXPECT_EQ(Value.A, 3);
    EXPECT_EQ(Value.B[1], 2.5f);
    EXPECT_EQ(Value.Arr, (TArray<int32>{4, 5}));
    EXPECT_EQ(Errors.Lines.Num(), 0);

    // Subscripts in both brackets, growth of a dynamic array, and the dot operations.
    EXPECT_NE(Property->ImportText(u"( A = 5 , B(0)=1.5, Arr(4)=9 )", &Value, 0, nullptr, &Errors), nullptr);
    EXPECT_EQ(Value.A, 5);
    EXPECT_EQ(Value.B[0], 1.5f);
    // Arr(4)=9 writes past the two-element end, so the array grows to five elements and the new
    // slots are zeroed.
    EXPECT_EQ(Value.Arr, (TArray<int32>{4, 5, 0, 0, 9}));
    // Traced from {4,5,0,0,9}: two Add(3) calls give {4,5,0,0,9,3,3}, Remove(0) drops every 0 to
    // give {4,5,9,3,3}, and RemoveIndex(0) drops the 4 to give {5,9,3,3}.
    EXPECT_NE(Property->ImportText(u"(Arr.Add(3),Arr.Add(3),Arr.Remove(0),Arr.RemoveIndex(0))", &Value, 0, nullptr, &Errors), nullptr);
    EXPECT_EQ(Value.Arr, (TArray<int32>{5, 9, 3, 3}));
    // Remove(3) drops both 3s; RemoveIndex(7) is past the end, changes nothing, and the import
    // still succeeds.
    EXPECT_NE(Property->ImportText(u"(Arr.Remove(3),Arr.RemoveIndex(7))", &Value, 0, nullptr, &Errors), nullptr);
    EXPECT_EQ(Value.Arr, (TArray<int32>{5, 9}));
    EXPECT_NE(Property->ImportText(u"(Arr.Empty())", &Value, 0, nullptr, &Errors), nullptr);
    EXPECT_EQ(Value.Arr.Num(), 0);
    // Without parentheses the operation still empties the array (and takes the next character).
    Value.Arr = {1};
    TArray<FAssignedMember> Assigned;
    const TCHAR* Line = u"Arr.Empty";
    // ImportPropertyAssignment works on one assignment line directly against the struct memory.
    // For the 9-character "Arr.Empty", it returns Line + 9, the terminating null, and reports
    // nothing.
    EXPECT_EQ(ImportPropertyAssignment(Line, &Value, Property->Struct, nullptr, 0, &Errors, Assigned), Line + 9);
    EXPECT_EQ(Value.Arr.Num(), 0);
    EXPECT_EQ(Errors.Lines.Num(), 0);
}

TEST_F(ContainerTextTest, StructMemberListErrors) {
    UStructProperty* Property = StructProperty(TextProbeStruct());
    struct FCase {
        const TCHAR* Text;
        bool bReads;
        TArray<FString> Messages;
    };
    // bReads tells whether ImportText returns a position. A repeated plain assignment keeps the
    // first value and reports the rest as redundant, while the subscripted A(0)=2 overwrites
    // silently. An out-of-range or unknown subscript, an unknown name or a missing '=' is
    // reported, but the import still succeeds. An unclosed parenthesis inside a member value
    // yields two messages, the second spelled "ImportText(" with no blank.
    const FCase Cases[] = {
        {u"(A=1,B=2", false, {u"ImportText (Probe): Missing closing parenthesis: (A=1,B=2"}},
        {u"(A=(1,2", false,
         {u"Invalid property value in defaults: A=(1,2", u"ImportText(Probe): Not enough closing parenthesis in: (A=(1,2"}},
        {u"(A=1 \"open)", false, {u"ImportText (Probe): Bad quoted string at: \"open)"}},
        {u"(A=1,A=2)", true, {u"redundant data: A=2)"}},
        {u"(A=1,A(0)=2)", true, {}},
        {u"(B[2]=1)", true, {u"Out of bound array default property (2/2): B[2]=1)"}},
        {u"(Nope=1)", true, {u"Unknown property in TextProbe: Nope=1) "}},
        {u"(A[0] 1)", true, {u"Missing '=' in default properties assignment: A[0] 1)"}},
        {u"(A 1)", false, {u"ImportText (Probe): Missing closing parenthesis: (A 1)"}},  // the name runs to the end
        {u"(B[NoSuchValue]=1)", true, {u"Invalid subscript in default properties: [NoSuchValue]=1)"}},
    };
    for (const FCase& Case : Cases) {
        Errors.Lines.Empty();
        FTextProbe Value;
        const TCHAR* End = Property->ImportText(Case.Text, &Value, 0, nullptr, &Errors);
        EXPECT_EQ(End != nullptr, Case.bReads) << Case.Messages.Num();
        EXPECT_EQ(Errors.Lines, Case.Messages) << (Errors.Lines.Num() ? Errors.Lines[0].Len() : -1);
        // For the two duplicate-member rows, A keeps 1 when a redundant message was logged and
        // takes 2 otherwise.
        if (FString(Case.Text).StartsWith(u"(A=1,A")) EXPECT_EQ(Value.A, Case.Messages.Num() ? 1 : 2);
    }
}
