// The dot operations of default-property text on multicast delegate members: "Add(...)",
// "Remove(...)" and "Empty()", read by the assignment reader of struct and default text.
#include "ScriptTestHelpers.h"

#include "UObject/DelegateProperty.h"
#include "UObject/PropertyAssignmentText.h"

using namespace ScriptTest;

namespace MulticastDelegateDefaultsTest {

void execListen(UObject*, FFrame& Stack, void*) {
    int32 Value = 0;
    Stack.ReadNextParameter(&Value);
    FinishParameters(Stack);
}

class FCollectedWarnings : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName&) override {
        Lines.Add(FString(Text));
        Verbosities.Add(Verbosity);
    }
    TArray<FString> Lines;
    TArray<int32> Verbosities;
};

class MulticastDelegateDefaults : public ScriptTestBase {
protected:
    void SetUp() override {
        ScriptTestBase::SetUp();
        UFunction* Signature = MakeStruct<UFunction>(M->Function, u"ListenSignature");
        AddInt(Signature, u"Value", CPF_Parm);
        Finish(Signature, FScriptAsm());
        UFunction* Listen = MakeFunction(u"Listen", FNF_Native);
        AddInt(Listen, u"Value", CPF_Parm);
        Finish(Listen, FScriptAsm(), &execListen);
        Multi = Append(Class, new UMulticastDelegateProperty(EC_CppProperty, SM->MulticastDelegateProperty,
                                                             FName(u"OnNoise"), Class, 0, CPF_None, Signature));
        AtOffset(Multi, SCRIPT_TEST_OFFSET(Multicast));
        Guard = NewObject(u"Guard");
        Dog = NewObject(u"Dog");
    }
    // One assignment line against the test object; answers how much was read.
    int32 Apply(const TCHAR* Text) {
        TArray<FAssignedMember> Assigned;
        const TCHAR* After = ImportPropertyAssignment(Text, Obj, Class, Obj, 0, &Warnings, Assigned);
        return int32(After - Text);
    }
    const TArray<FScriptBinding>& List() const { return Obj->Multicast.InvocationList; }

    UMulticastDelegateProperty* Multi = nullptr;
    UScriptTestObject* Guard = nullptr;
    UScriptTestObject* Dog = nullptr;
    FCollectedWarnings Warnings;
};

} // namespace MulticastDelegateDefaultsTest

using namespace MulticastDelegateDefaultsTest;

TEST_F(MulticastDelegateDefaults, AddRemoveAndEmptyEditTheList) {
    const TCHAR* AddGuard = u"OnNoise.Add(Guard.Listen)";
    EXPECT_EQ(Apply(AddGuard), FCString::Strlen(AddGuard));
    // Blanks around the name, the dot, the word and the parenthesis; the closing one is consumed.
    const TCHAR* AddDog = u"OnNoise . add ( Dog.Listen) ";
    EXPECT_EQ(Apply(AddDog), FCString::Strlen(AddDog) - 1);
    // An unqualified function binds the owner object.
    Apply(u"OnNoise.Add(Listen)");
    ASSERT_EQ(List().Num(), 3);
    EXPECT_EQ(List()[0].GetObject(), Guard);
    EXPECT_EQ(List()[1].GetObject(), Dog);
    EXPECT_EQ(List()[2].GetObject(), Obj);
    EXPECT_EQ(List()[0].FunctionName, FName(u"Listen"));

    Apply(u"OnNoise.Remove(Guard.Listen)");
    ASSERT_EQ(List().Num(), 2);
    EXPECT_EQ(List()[0].GetObject(), Dog);
    EXPECT_TRUE(Warnings.Lines.IsEmpty());

    // RemoveIndex is not a delegate operation; Empty needs its parentheses.
    Apply(u"OnNoise.RemoveIndex(0)");
    Apply(u"OnNoise.Empty");
    EXPECT_EQ(List().Num(), 2);
    EXPECT_EQ(Apply(u"OnNoise.Empty()"), 15);
    EXPECT_EQ(List().Num(), 0);
    EXPECT_TRUE(Warnings.Lines.IsEmpty());
}

TEST_F(MulticastDelegateDefaults, UnreadableBindingsWarnAndLeaveTheList) {
    Apply(u"OnNoise.Add(Dog.Listen)");
    ASSERT_EQ(List().Num(), 1);
    // What the binding reader reports is passed on line by line; with nothing reported the
    // operation's own message names the value and the line.
    Apply(u"OnNoise.Add(Dog.NoSuchFunction)");
    ASSERT_EQ(List().Num(), 1);
    ASSERT_FALSE(Warnings.Lines.IsEmpty());
    for (int32 Verbosity : Warnings.Verbosities) EXPECT_EQ(Verbosity, int32(EVerbosityLevel::Warning));
    Warnings.Lines.Empty();
    Warnings.Verbosities.Empty();

    Apply(u"OnNoise.Remove()");
    EXPECT_EQ(List().Num(), 1);
    ASSERT_EQ(Warnings.Lines.Num(), 1);
    EXPECT_TRUE(Warnings.Lines[0].StartsWith(u"Unable to find function"));
    EXPECT_EQ(Warnings.Verbosities[0], int32(EVerbosityLevel::Warning));
}
