// Function invocation: with a parameter block, from bytecode (arguments, output parameters,
// return values, remote and skipped calls), and by name from a line of text.
#include "ScriptTestHelpers.h"

#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"

using namespace ScriptTest;

namespace ScriptCallTestsDetail {

struct FCallRecord {
    int32 Calls = 0;
    int32 A = 0;
    int32 B = 0;
    FString Text;
    int32 Entry = 0;
} GCall;

// (int32 In, int32& Out): Out = In * 2, written where the caller wants it.
void execDouble(UObject*, FFrame& Stack, void*) {
    int32 In = 0;
    Stack.ReadNextParameter(&In);
    Stack.LastAddress = nullptr;
    int32 OutLocal = 0;
    Stack.ReadNextParameter(&OutLocal);
    int32* Out = Stack.LastAddress ? reinterpret_cast<int32*>(Stack.LastAddress) : &OutLocal;
    FinishParameters(Stack);
    ++GCall.Calls;
    *Out = In * 2;
}

// (int32 A, int32 B) -> int32 A - B.
void execSubtract(UObject*, FFrame& Stack, void* Result) {
    Stack.ReadNextParameter(&GCall.A);
    Stack.ReadNextParameter(&GCall.B);
    FinishParameters(Stack);
    ++GCall.Calls;
    if (Result) *static_cast<int32*>(Result) = GCall.A - GCall.B;
}

// (int32 N, FString Text).
void execSay(UObject*, FFrame& Stack, void*) {
    Stack.ReadNextParameter(&GCall.A);
    FString Text;
    Stack.ReadNextParameter(&Text);
    FinishParameters(Stack);
    ++GCall.Calls;
    GCall.Text = Text;
}

// (FString Who, int32 N).
void execTell(UObject*, FFrame& Stack, void*) {
    FString Who;
    Stack.ReadNextParameter(&Who);
    Stack.ReadNextParameter(&GCall.A);
    FinishParameters(Stack);
    ++GCall.Calls;
    GCall.Text = Who;
}

// (UObject* Who, int32 N).
void execGreet(UObject*, FFrame& Stack, void*) {
    UObject* Who = nullptr;
    Stack.ReadNextParameter(&Who);
    Stack.ReadNextParameter(&GCall.A);
    FinishParameters(Stack);
    ++GCall.Calls;
    GCall.Text = Who ? Who->GetFName().ToString() : FString(u"None");
}

// (int32 EntryPoint).
void execGraph(UObject*, FFrame& Stack, void*) {
    Stack.ReadNextParameter(&GCall.Entry);
    FinishParameters(Stack);
    ++GCall.Calls;
}

// Native calls go only to the peer; script bodies run here.
class URemoteNativesObject : public UScriptTestObject {
public:
    using UScriptTestObject::UScriptTestObject;
    int32 ResolveFunctionCallSpace(UFunction* Function, void*, FFrame*) override {
        return (Function->FunctionFlags & FNF_Native) ? 1 : 2;
    }
};

class FLinesDevice : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines.Add(FString(Text)); }
    TArray<FString> Lines;
};

class ScriptCallTest : public ScriptTestBase {
protected:
    void SetUp() override {
        ScriptTestBase::SetUp();
        GCall = FCallRecord();
    }
    UFunction* Subtract(const TCHAR* Name = u"Subtract", uint32 Flags = FNF_None) {
        UFunction* F = MakeFunction(Name, FNF_Native | Flags);
        AddInt(F, u"A", CPF_Parm);
        AddInt(F, u"B", CPF_Parm);
        AddInt(F, u"ReturnValue", CPF_Parm | CPF_OutParm | CPF_ReturnParm);
        Finish(F, FScriptAsm(), &execSubtract);
        return F;
    }
    UFunction* Double() {
        UFunction* F = MakeFunction(u"Double", FNF_Native | FNF_HasOutParams);
        AddInt(F, u"In", CPF_Parm);
        AddInt(F, u"Out", CPF_Parm | CPF_OutParm);
        Finish(F, FScriptAsm(), &execDouble);
        return F;
    }
};

} // namespace ScriptCallTestsDetail

using namespace ScriptCallTestsDetail;

TEST_F(ScriptCallTest, ParameterBlockCallsCopyInAndWriteOutputsInPlace) {
    // Script function (int32 A, FString S) -> int32: S = "changed", returns A.
    UFunction* F = MakeFunction(u"Script");
    UIntProperty* A = AddInt(F, u"A", CPF_Parm);
    UScriptStringProperty* S = AddString(F, u"S", CPF_Parm);
    AddInt(F, u"ReturnValue", CPF_Parm | CPF_OutParm | CPF_ReturnParm);
    AddString(F, u"Scratch");  // a local that needs destruction
    FScriptAsm Code;
    Code.Let().Local(S).Op(EX_StringConst).Str("changed");
    Code.Op(EX_Return).Local(A);
    Finish(F, Code);
    struct FParms {
        int32 A;
        FString S;
        int32 ReturnValue;
    };
    ASSERT_EQ(F->ParameterBlockSize, sizeof(FParms) - 4);  // the block ends with the return value
    FParms Parms{5, FString(u"original"), 0};
    Obj->InvokeReflectedFunction(F, &Parms);
    EXPECT_EQ(Parms.ReturnValue, 5);
    // The string's new contents came back through the copy of the block: the caller owns them.
    EXPECT_EQ(Parms.S, FString(u"changed"));

    // Native with an output parameter: the thunk writes straight into the caller's block.
    UFunction* D = Double();
    int32 Block[2] = {21, 0};
    Obj->InvokeReflectedFunction(D, Block);
    EXPECT_EQ(Block[1], 42);

    // Pending kill: nothing is called.
    Obj->MarkPendingKill();
    Block[1] = 0;
    Obj->InvokeReflectedFunction(D, Block);
    EXPECT_EQ(Block[1], 0);
    EXPECT_EQ(GCall.Calls, 1);
}

TEST_F(ScriptCallTest, EventGraphReceivesOnlyTheEntryOffset) {
    UFunction* Graph = MakeFunction(u"ExecuteUbergraph", FNF_Native);
    AddInt(Graph, u"EntryPoint", CPF_Parm);
    Finish(Graph, FScriptAsm(), &execGraph);
    UFunction* Event = MakeFunction(u"Event");
    Finish(Event, FScriptAsm().ReturnNothing());
    Event->EventGraphFunction = Graph;
    Event->EventGraphCallOffset = 123;
    int32 Ignored[4] = {7, 7, 7, 7};
    Obj->InvokeReflectedFunction(Event, Ignored);
    EXPECT_EQ(GCall.Calls, 1);
    EXPECT_EQ(GCall.Entry, 123);
}

TEST_F(ScriptCallTest, PersistentFrameKeepsLocalsBetweenCalls) {
    UPersistentFrameClass* FrameClass = MakeScriptClass<UPersistentFrameClass>(u"FrameClass");
    UFunction* F = MakeFunction(u"Count", FNF_None, FrameClass);
    UIntProperty* Counter = AddInt(F, u"Counter");
    UFunction* Sub = Subtract(u"Sub");
    FScriptAsm Code;
    Code.Let().Local(Counter).Call(Sub).Local(Counter).IntConst(-1).EndParms().ReturnNothing();
    Finish(F, Code);
    int32 Frame[2] = {40, 0};
    FrameClass->FrameFunction = F;
    FrameClass->Frame = reinterpret_cast<uint8*>(Frame);
    UScriptTestObject* Holder = NewObject(u"Holder", FrameClass);
    Holder->InvokeReflectedFunction(F, nullptr);
    Holder->InvokeReflectedFunction(F, nullptr);
    EXPECT_EQ(Frame[0], 42);
}

TEST_F(ScriptCallTest, BytecodeCallsPassArgumentsOutputsAndResults) {
    // Callee (int32 A, out int32 B) -> int32: B = A, returns A.
    UFunction* Callee = MakeFunction(u"Callee", FNF_HasOutParams);
    UIntProperty* A = AddInt(Callee, u"A", CPF_Parm);
    UIntProperty* B = AddInt(Callee, u"B", CPF_Parm | CPF_OutParm);
    AddInt(Callee, u"ReturnValue", CPF_Parm | CPF_OutParm | CPF_ReturnParm);
    FScriptAsm CalleeCode;
    CalleeCode.Let().Op(EX_LocalOutVariable).Ptr(B).Local(A);
    CalleeCode.Op(EX_Return).Local(A);
    Finish(Callee, CalleeCode);
    UFunction* D = Double();

    UFunction* Caller = MakeFunction(u"Caller");
    UIntProperty* X = AddInt(Caller, u"X");
    UIntProperty* Y = AddInt(Caller, u"Y");
    UIntProperty* Z = AddInt(Caller, u"Z");
    FScriptAsm NoObject;
    NoObject.Op(EX_NoObject);
    FScriptAsm Code;
    Code.Let().Local(Y).Call(Callee).IntConst(9).Local(X).EndParms();        // X = 9 through the output, Y = 9
    Code.Call(D).IntConst(21).Local(Z).EndParms();                             // native output: Z = 42
    Code.Call(Callee).IntConst(5).Op(EX_Context_FailSilent).Op(EX_NoObject).Int(9).Ptr(X).Byte(0).Local(X).EndParms();
    Code.Let().Local(Y).Call(D).Op(EX_VirtualFunction).Name(FName(u"Callee")).Local(Y).Local(Y).EndParms().Local(Z).EndParms();
    Code.Op(EX_Return).Op(EX_VirtualFunction).Name(FName(u"Callee")).Local(X).Local(Z).EndParms();
    Finish(Caller, Code);

    int32 Result = 0;
    Run(Caller, Obj, &Result);
    // The output through None went to the callee's own frame: X kept 9. Z was doubled from Y (9),
    // then the last call copied X into Z and returned it.
    EXPECT_EQ(Result, 9);
    EXPECT_EQ(GCall.Calls, 2);

    FScriptAsm Missing;
    Missing.Op(EX_VirtualFunction).Name(FName(u"Nope")).EndParms().ReturnNothing();
    UFunction* Bad = ScriptFunction(u"Bad", Missing);
    EXPECT_DEATH(Run(Bad, Obj, nullptr), "Failed to find function Nope in .*Obj");
}

TEST_F(ScriptCallTest, RemoteOnlyNativeCallsSkipTheirArgumentsAndZeroTheResult) {
    UFunction* Sub = Subtract();
    FScriptAsm Code;
    Code.Op(EX_Return).Call(Sub).IntConst(50).IntConst(8).EndParms();
    UFunction* F = ScriptFunction(u"F", Code);

    Obj->CallSpace = 1 | 2;
    int32 Result = 0;
    Eval(FScriptAsm().Call(Sub).IntConst(50).IntConst(8).EndParms(), &Result);
    EXPECT_EQ(Result, 42);  // local call read the arguments again after the remote send
    EXPECT_EQ(Obj->RemoteCalls, 2);  // the script body and the native call
    EXPECT_EQ(Obj->RemoteFirstInt, 50);

    // The script function runs locally; its native call goes only to the peer.
    Result = 5;
    GCall.Calls = 0;
    URemoteNativesObject* Remote = new URemoteNativesObject(Class, Pkg, u"Remote");
    Owned.Add(Remote);
    Run(F, Remote, &Result);
    EXPECT_EQ(Result, 0);
    EXPECT_EQ(GCall.Calls, 0);
    EXPECT_EQ(Remote->RemoteCalls, 1);
}

TEST_F(ScriptCallTest, ArgumentsEvaluatedForThePeerAreDestroyedAfterTheSend) {
    // (int32 N, FString Text), a string that owns memory evaluated once for the peer.
    UFunction* Say = MakeFunction(u"Say", FNF_Native);
    AddInt(Say, u"N", CPF_Parm);
    UScriptStringProperty* Text = AddString(Say, u"Text", CPF_Parm);
    Finish(Say, FScriptAsm(), &execSay);
    FScriptAsm Code;
    Code.Call(Say).IntConst(4).Op(EX_StringConst).Str("a string long enough to own memory").EndParms();

    URemoteNativesObject* Remote = new URemoteNativesObject(Class, Pkg, u"RemoteNatives");
    Owned.Add(Remote);
    Eval(Code, nullptr, Remote);
    EXPECT_EQ(Remote->RemoteCalls, 1);
    EXPECT_EQ(Remote->RemoteFirstInt, 4);
    EXPECT_EQ(GCall.Calls, 0);
    // The peer's copy and the skipped local arguments: each released once.
    EXPECT_EQ(Text->Destroyed, 2);

    Text->Destroyed = 0;
    Obj->CallSpace = 1 | 2;
    Eval(Code, nullptr);
    EXPECT_EQ(GCall.Calls, 1);
    EXPECT_EQ(GCall.Text, FString(u"a string long enough to own memory"));
    EXPECT_EQ(Text->Destroyed, 1);
}

TEST_F(ScriptCallTest, CallByNameParsesOneArgumentPerParameter) {
    UFunction* Fn = Subtract(u"Fn", FNF_Exec);
    FLinesDevice Out;

    EXPECT_TRUE(Obj->CallFunctionByNameWithArguments(u"Fn 1 2", Out, nullptr, false));
    EXPECT_EQ(GCall.Calls, 1);
    EXPECT_EQ(GCall.A, 1);
    EXPECT_EQ(GCall.B, 2);

    // A missing argument: the message names the function and the parameter, nothing is called,
    // and the line still counts as handled.
    EXPECT_TRUE(Obj->CallFunctionByNameWithArguments(u"Fn 1", Out, nullptr, false));
    EXPECT_EQ(GCall.Calls, 1);
    ASSERT_EQ(Out.Lines.Num(), 1);
    EXPECT_EQ(Out.Lines[0], FString(u"'Fn': Bad or missing property 'B'"));
    EXPECT_TRUE(Obj->CallFunctionByNameWithArguments(u"Fn x 2", Out, nullptr, false));
    EXPECT_EQ(Out.Lines.Last(), FString(u"'Fn': Bad or missing property 'A'"));
    EXPECT_EQ(GCall.Calls, 1);

    // Comments and line breaks between arguments are skipped.
    EXPECT_TRUE(Obj->ExecuteConsoleCommand(u"Fn 7 ; seven\n 3", Out, nullptr));
    EXPECT_EQ(GCall.A, 7);
    EXPECT_EQ(GCall.B, 3);

    Subtract(u"Hidden");
    EXPECT_FALSE(Obj->CallFunctionByNameWithArguments(u"Hidden 1 2", Out, nullptr, false));
    EXPECT_TRUE(Obj->CallFunctionByNameWithArguments(u"Hidden 4 2", Out, nullptr, true));
    EXPECT_EQ(GCall.A, 4);
    EXPECT_FALSE(Obj->CallFunctionByNameWithArguments(u"", Out, nullptr, false));
    EXPECT_FALSE(Obj->CallFunctionByNameWithArguments(u"NeverAddedAsAName_vm 1 2", Out, nullptr, false));
    EXPECT_FALSE(Obj->CallFunctionByNameWithArguments(u"Package 1 2", Out, nullptr, true));  // a name, no function

    // A trailing string takes the rest of the line.
    UClass* StrMeta = ReflectionTest::PropertyClasses().StrProperty;
    UFunction* Say = MakeFunction(u"Say", FNF_Native | FNF_Exec);
    AddInt(Say, u"N", CPF_Parm);
    Append(Say, new UStrProperty(EC_CppProperty, StrMeta, FName(u"Text"), Say, 0, CPF_Parm));
    Finish(Say, FScriptAsm(), &execSay);
    EXPECT_TRUE(Obj->CallFunctionByNameWithArguments(u"Say 3 hello big world", Out, nullptr, false));
    EXPECT_EQ(GCall.A, 3);
    EXPECT_EQ(GCall.Text, FString(u"hello big world"));

    // The executor fills a leading object parameter of a class it belongs to.
    const ReflectionTest::FCompoundPropertyClasses& K = ReflectionTest::CompoundPropertyClasses();
    UFunction* Greet = MakeFunction(u"Greet", FNF_Native | FNF_Exec);
    Append(Greet, new UObjectProperty(EC_CppProperty, K.ObjectProperty, FName(u"Who"), Greet, 0, CPF_Parm, C->Thing));
    AddInt(Greet, u"N", CPF_Parm);
    Finish(Greet, FScriptAsm(), &execGreet);
    UScriptTestObject* Player = NewObject(u"Player");
    EXPECT_TRUE(Obj->CallFunctionByNameWithArguments(u"Greet 5", Out, Player, false));
    EXPECT_EQ(GCall.Text, FString(u"Player"));
    EXPECT_EQ(GCall.A, 5);
    UObject* Outsider = Make(C->Package, nullptr, u"/Temp/Outsider");
    EXPECT_TRUE(Obj->CallFunctionByNameWithArguments(u"Greet None 6", Out, Outsider, false));  // not a Thing: read from text
    EXPECT_EQ(GCall.Text, FString(u"None"));
    EXPECT_EQ(GCall.A, 6);

    // Any other string is one delimited value: quoted.
    UFunction* Tell = MakeFunction(u"Tell", FNF_Native | FNF_Exec);
    Append(Tell, new UStrProperty(EC_CppProperty, StrMeta, FName(u"Who"), Tell, 0, CPF_Parm));
    AddInt(Tell, u"N", CPF_Parm);
    Finish(Tell, FScriptAsm(), &execTell);
    EXPECT_TRUE(Obj->CallFunctionByNameWithArguments(u"Tell \"Bob Smith\" 4", Out, nullptr, false));
    EXPECT_EQ(GCall.Text, FString(u"Bob Smith"));
    EXPECT_EQ(GCall.A, 4);
    const int32 CallsBefore = GCall.Calls;
    EXPECT_TRUE(Obj->CallFunctionByNameWithArguments(u"Tell Bob 4", Out, nullptr, false));
    EXPECT_EQ(GCall.Calls, CallsBefore);
    EXPECT_EQ(Out.Lines.Last(), FString(u"'Tell': Bad or missing property 'Who'"));
}

TEST_F(ScriptCallTest, ExecutionPermissionGuardsNest) {
    EXPECT_FALSE(GAllowScriptExecution);
    {
        FScriptExecutionPermissionGuard Outer;
        EXPECT_TRUE(GAllowScriptExecution);
        GAllowScriptExecution = false;
        {
            FScriptExecutionPermissionGuard Inner;
            EXPECT_TRUE(GAllowScriptExecution);
        }
        EXPECT_FALSE(GAllowScriptExecution);  // the inner guard restored what it found
    }
    EXPECT_FALSE(GAllowScriptExecution);
}
