#include "ReflectionTestHelpers.h"

#include "Misc/OutputDevice.h"
#include "UObject/ArrayProperty.h"
#include "UObject/NumericProperty.h"
#include "UObject/PropertyAssignmentText.h"

#include <cstring>

using namespace ReflectionTest;

namespace DefaultPropertiesTextTest {

class FMessages : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName&) override {
        Lines.Add(FString(Text));
        Verbosities.Add(Verbosity);
    }
    TArray<FString> Lines;
    TArray<EVerbosityLevel::Type> Verbosities;
};

// The native mirror of the reflected struct "DefaultsProbe": A (int32[3]), Arr (int32 array).
struct FDefaultsProbe {
    int32 A[3] = {1, 2, 3};
    TArray<int32> Arr;
};

class DefaultPropertiesTextTest : public ReflectionTestBase {
protected:
    void SetUp() override {
        ReflectionTestBase::SetUp();
        Struct = MakeStruct<UScriptStruct>(M->ScriptStruct, u"DefaultsProbe");
        UArrayProperty* Array = NewProperty<UArrayProperty>(CompoundPropertyClasses().ArrayProperty, Struct, u"Arr");
        NewProperty<UIntProperty>(PropertyClasses().IntProperty, Array, u"Inner");
        NewProperty<UIntProperty>(PropertyClasses().IntProperty, Struct, u"A")->ArrayDim = 3;
        Struct->LinkProperties(true);
        ASSERT_EQ(Struct->StructSize, int32(sizeof(FDefaultsProbe)));
    }
    template <typename T>
    T* NewProperty(UClass* Kind, UField* Owner, const TCHAR* Name) {
        T* New = new T(EC_CppProperty, Kind, FName(Name), Owner, 0, CPF_None);
        Owned.Add(New);
        return New;
    }
    // One assignment line into Value with a fresh assigned list; answers the unconsumed text.
    FString Assign(const TCHAR* Line, FDefaultsProbe& Value) {
        TArray<FAssignedMember> Assigned;
        return FString(ImportPropertyAssignment(Line, &Value, Struct, nullptr, 0, &Messages, Assigned));
    }
    static bool SameValue(const FDefaultsProbe& X, const FDefaultsProbe& Y) {
        return std::memcmp(X.A, Y.A, sizeof(X.A)) == 0 && X.Arr == Y.Arr;
    }
    UScriptStruct* Struct = nullptr;
    FMessages Messages;
};

} // namespace DefaultPropertiesTextTest

using namespace DefaultPropertiesTextTest;

TEST_F(DefaultPropertiesTextTest, SubscriptsSelectOneElementOfAFixedSizeArray) {
    for (const TCHAR* Line : {u"A(2)=7", u"A[2]=7", u" A [2] = 7"}) {
        FDefaultsProbe Value;
        EXPECT_TRUE(Assign(Line, Value).IsEmpty()) << FString(Line).Len();
        EXPECT_EQ(Value.A[0], 1);
        EXPECT_EQ(Value.A[2], 7);
    }
    EXPECT_EQ(Messages.Lines.Num(), 0);

    // One past the end is refused, with the index, the dimension and the text from the name on.
    FDefaultsProbe Value;
    const FDefaultsProbe Before = Value;
    Assign(u"A[3]=7", Value);
    ASSERT_EQ(Messages.Lines.Num(), 1);
    EXPECT_EQ(Messages.Lines[0], FString(u"Out of bound array default property (3/3): A[3]=7"));
    EXPECT_EQ(Messages.Verbosities[0], EVerbosityLevel::Warning);
    EXPECT_TRUE(SameValue(Value, Before));
}

// A line that cannot be read reports itself and leaves every element as it was: in particular a
// malformed subscript does not fall back to element 0 or to the whole array.
TEST_F(DefaultPropertiesTextTest, BadLinesReportAndChangeNothing) {
    struct FCase {
        const TCHAR* Line;
        const TCHAR* Message;
    };
    const FCase Cases[] = {
        {u"A[NoSuchValue]=9", u"Invalid subscript in default properties: [NoSuchValue]=9"},
        {u"A[]=9", u"Invalid subscript in default properties: []=9"},
        {u"A[-1]=9", u"Invalid subscript in default properties: [-1]=9"},
        {u"A(1=9", u"Missing ')' in default properties subscript: (1=9"},
        {u"A(1", u"Missing ')' in default properties subscript: (1"},
        {u"A[99999999999]=9", u"Invalid subscript in default properties: [99999999999]=9"},
        {u"Arr[2147483647]=9", u"Invalid subscript in default properties: [2147483647]=9"},
        {u"Arr[-1]=(9,9)", u"Invalid subscript in default properties: [-1]=(9,9)"},
        {u"A[1] 9", u"Missing '=' in default properties assignment: A[1] 9"},
        {u"Nope=9", u"Unknown property in DefaultsProbe: Nope=9 "},
        {u"A[1]=x", u"Invalid property value in defaults: A[1]=x"},
    };
    for (const FCase& Case : Cases) {
        Messages.Lines.Empty();
        FDefaultsProbe Value;
        Value.Arr = {4, 5};
        const FDefaultsProbe Before = Value;
        Assign(Case.Line, Value);
        EXPECT_EQ(Messages.Lines, TArray<FString>{FString(Case.Message)}) << FString(Case.Line).Len();
        EXPECT_TRUE(SameValue(Value, Before)) << FString(Case.Line).Len();
    }
}

TEST_F(DefaultPropertiesTextTest, SubscriptReaderKeepsItsAnswers) {
    // The reader on its own answers what callers of the subscript syntax expect: the index, 0
    // for an unclosed or unknown subscript, -1 for none or one that begins with neither a
    // letter nor a digit.
    struct FCase {
        const TCHAR* Text;
        int32 Index;
        int32 Consumed;
    };
    const FCase Cases[] = {{u" [2]=1", 2, 4}, {u"(0)", 0, 3}, {u"=1", -1, 0}, {u"  =1", -1, 2},
                           {u"[NoSuchValue]", 0, 13}, {u"[-1]", -1, 4}, {u"[4", 0, 2}};
    for (const FCase& Case : Cases) {
        const TCHAR* Cursor = Case.Text;
        EXPECT_EQ(ReadAssignmentSubscript(Struct, Cursor, &Messages), Case.Index) << FString(Case.Text).Len();
        EXPECT_EQ(int32(Cursor - Case.Text), Case.Consumed) << FString(Case.Text).Len();
    }
}
