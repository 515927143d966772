// The interpreter: body loop, dispatch, native argument reading, flow stack, bounds of the
// bytecode, fatal errors with their script position, handler registration.
#include "ScriptTestHelpers.h"

using namespace ScriptTest;

namespace ScriptInterpreterTestsDetail {

// Fixture for the interpreter tests. Its helper builds native functions with two int parameters
// and an int return, so each test can call a C++ thunk from assembled bytecode.
class ScriptInterpreterTest : public ScriptTestBase {
protected:
    // int32 Name(int32 A, int32 B) with a native thunk.
    UFunction* NativeIntFunction(const TCHAR* Name, FNativeFuncPtr Thunk) {
        UFunction* Function = MakeFunction(Name, FNF_Native);
        AddInt(Function, u"A", CPF_Parm);
        AddInt(Function, u"B", CPF_Parm);
        // The return slot is flagged as parameter, out and return at once. The thunks below never
        // read it; they write the value through their Result pointer.
        AddInt(Function, u"ReturnValue", CPF_Parm | CPF_OutParm | CPF_ReturnParm);
        // A native function gets an empty bytecode body, because Thunk does all its work.
        Finish(Function, FScriptAsm(), Thunk);
        return Function;
    }
};

// Reads A and then B, in the same order as the argument expressions in the calling bytecode. It
// then writes their int32 sum through Result. Swapping the two reads would swap the operands.
void execTestAdd(UObject*, FFrame& Stack, void* Result) {
    int32 A = 0, B = 0;
    Stack.ReadNextParameter(&A);
    Stack.ReadNextParameter(&B);
    // Each thunk in this file calls this after its last argument read and before it touches
    // Result.
    FinishParameters(Stack);
    *static_cast<int32*>(Result) = A + B;
}

// Writes a single byte, 1 when A < B and 0 otherwise. The loop tests use this byte as the
// condition for EX_JumpIfNot.
void execTestLess(UObject*, FFrame& Stack, void* Result) {
    int32 A = 0, B = 0;
    Stack.ReadNextParameter(&A);
    Stack.ReadNextParameter(&B);
    FinishParameters(Stack);
    *static_cast<uint8*>(Result) = A < B ? 1 : 0;
}

// Global snapshot that execTestProbe fills while a script frame is still live, so tests can check
// it after Run returns. The defaults (-1, false, null) show that the probe never ran.
struct FProbe {
    int32 FlowNum = -1;
    bool bFlowOnHeap = false;
    FString StackText;
    UFunction* ActiveNative = nullptr;
} GProbe;

// Records the flow stack depth, whether that stack spilled to the heap, the script call stack text
// and the native currently running, all taken from the calling frame.
void execTestProbe(UObject*, FFrame& Stack, void*) {
    FinishParameters(Stack);
    GProbe.FlowNum = Stack.FlowStack.Num();
    GProbe.bFlowOnHeap = Stack.FlowStack.IsOnHeap();
    GProbe.StackText = Stack.DescribeScriptStack();
    GProbe.ActiveNative = Stack.ActiveNativeFunction;
}

// Returns a 256-byte value: all of it is written.
void execBigValue(UObject*, FFrame& Stack, void* Result) {
    FinishParameters(Stack);
    // Fills exactly 256 bytes, so the caller must provide a result area of at least that size even
    // when the value is discarded.
    FMemoryOps::Memset(Result, 0xAB, 256);
}

// Assigns a heap string into Result, so Result must already hold a constructed FString. The
// dropped-value test then counts that string's destruction.
void execStringValue(UObject*, FFrame& Stack, void* Result) {
    FinishParameters(Stack);
    *static_cast<FString*>(Result) = FString(u"returned and dropped");
}

} // namespace ScriptInterpreterTestsDetail

using namespace ScriptInterpreterTestsDetail;

TEST_F(ScriptInterpreterTest, LoopWithNativeArithmeticRunsToTheReturnExpression) {
    UFunction* Add = NativeIntFunction(u"Add", &execTestAdd);
    UFunction* Less = NativeIntFunction(u"Less", &execTestLess);
    UFunction* Sum = MakeFunction(u"SumBelow");
    UIntProperty* I = AddInt(Sum, u"I");
    UIntProperty* Total = AddInt(Sum, u"Total");
    FScriptAsm A;
    A.Let().Local(I).IntConst(0);
    A.Let().Local(Total).Op(EX_IntZero);
    // Offset of the loop condition, which the closing EX_Jump returns to.
    const int32 Loop = A.Here();
    A.Op(EX_JumpIfNot);
    const int32 ToEnd = A.OffsetSlot();
    A.Call(Less).Local(I).IntConst(100).EndParms();
    A.Let().Local(Total).Call(Add).Local(Total).Local(I).EndParms();
    A.Let().Local(I).Call(Add).Local(I).Op(EX_IntOne).EndParms();
    // Unconditional jump back to the absolute offset Loop.
    A.Op(EX_Jump).Int(Loop);
    A.Patch(ToEnd, A.Here());
    A.Op(EX_Return).Local(Total);
    Finish(Sum, A);

    int32 Result = -1;
    Run(Sum, Obj, &Result);
    EXPECT_EQ(Result, 4950);
}

// ReturnNothing leaves the caller's result untouched, so 77 survives. EX_Return followed by an
// expression writes that value.
TEST_F(ScriptInterpreterTest, ReturnNothingLeavesTheResultAndReturnExpressionWritesIt) {
    int32 Result = 77;
    FScriptAsm Nothing;
    Nothing.ReturnNothing();
    Run(ScriptFunction(u"F1", Nothing), Obj, &Result);
    EXPECT_EQ(Result, 77);

    FScriptAsm One;
    One.Op(EX_Return).Op(EX_IntOne);
    Run(ScriptFunction(u"F2", One), Obj, &Result);
    EXPECT_EQ(Result, 1);
}

// With CLF_NewerVersionExists set on the object's class, Run executes nothing and the preset 5
// remains.
TEST_F(ScriptInterpreterTest, ObjectOfAReplacedClassRunsNothing) {
    FScriptAsm One;
    One.Op(EX_Return).Op(EX_IntOne);
    UFunction* F = ScriptFunction(u"F", One);
    Class->ClassFlags |= CLF_NewerVersionExists;
    int32 Result = 5;
    Run(F, Obj, &Result);
    EXPECT_EQ(Result, 5);
}

// With CallSpace 1 the call is only counted as sent remotely and the result is zeroed. With 3 it
// is sent and also run locally, so the return of 1 arrives.
TEST_F(ScriptInterpreterTest, RemoteCallSpaceSendsTheCallAndZeroesTheResultUnlessAlsoLocal) {
    UFunction* F = MakeFunction(u"F");
    AddInt(F, u"ReturnValue", CPF_Parm | CPF_OutParm | CPF_ReturnParm);
    FScriptAsm One;
    One.Op(EX_Return).Op(EX_IntOne);
    Finish(F, One);

    Obj->CallSpace = 1;
    int32 Result = 5;
    Run(F, Obj, &Result);
    EXPECT_EQ(Obj->RemoteCalls, 1);
    EXPECT_EQ(Result, 0);

    Obj->CallSpace = 3;
    Run(F, Obj, &Result);
    EXPECT_EQ(Obj->RemoteCalls, 2);
    EXPECT_EQ(Result, 1);
}

// Nine pushes, each targeting Again. The probe sees all nine, which is one more than the eight
// inline entries. After that, each pop jumps back to the counter until Count reaches 10.
TEST_F(ScriptInterpreterTest, FlowStackMovesToTheHeapBeyondEightEntries) {
    UFunction* Add = NativeIntFunction(u"Add", &execTestAdd);
    UFunction* Less = NativeIntFunction(u"Less", &execTestLess);
    UFunction* Probe = MakeFunction(u"Probe", FNF_Native);
    Finish(Probe, FScriptAsm(), &execTestProbe);
    UFunction* F = MakeFunction(u"F");
    UIntProperty* Count = AddInt(F, u"Count");
    FScriptAsm A;
    TArray<int32> Slots;
    // Nine entries are needed because eight still fit inline.
    for (int32 i = 0; i < 9; ++i) {
        A.Op(EX_PushExecutionFlow);
        Slots.Add(A.OffsetSlot());
    }
    A.Call(Probe).EndParms();
    const int32 Again = A.Here();
    // Every pushed entry resumes at the counter increment.
    for (int32 Slot : Slots) A.Patch(Slot, Again);
    A.Let().Local(Count).Call(Add).Local(Count).Op(EX_IntOne).EndParms();
    // Count runs 1, 2 and on through 9, and each of those passes ends in a pop. At 10, Less gives
    // 0 and the jump skips the pop to reach the return.
    A.Op(EX_JumpIfNot);
    const int32 ToEnd = A.OffsetSlot();
    A.Call(Less).Local(Count).IntConst(10).EndParms();
    A.Op(EX_PopExecutionFlow);
    A.Patch(ToEnd, A.Here());
    A.Op(EX_Return).Local(Count);
    Finish(F, A);

    int32 Result = 0;
    Run(F, Obj, &Result);
    EXPECT_EQ(GProbe.FlowNum, 9);
    EXPECT_TRUE(GProbe.bFlowOnHeap);
    EXPECT_EQ(GProbe.ActiveNative, Probe);
    EXPECT_EQ(Result, 10);  // nine pops back to the counter, then out

    // Checks the stack on its own. Eight pushes stay inline and the ninth moves it to the heap,
    // with capacity CalculateArraySlack(9, 8, 4).
    FScriptFlowStack Stack;
    for (uint32 i = 0; i < 8; ++i) Stack.Push(i);
    EXPECT_FALSE(Stack.IsOnHeap());
    Stack.Push(8);
    EXPECT_TRUE(Stack.IsOnHeap());
    EXPECT_EQ(Stack.Max(), CalculateArraySlack(9, 8, 4));
    // The post-decrement loop yields 8 down to 0, checking last-in first-out order.
    for (uint32 i = 9; i-- > 0;) EXPECT_EQ(Stack.Pop(), i);
}

// The probe runs inside Inner, which runs inside Outer. The description has a header line and then
// one tab-indented line per script frame, outermost first. The native probe itself is not listed.
TEST_F(ScriptInterpreterTest, CallStackDescriptionListsFramesOutermostFirst) {
    UFunction* Probe = MakeFunction(u"Probe", FNF_Native);
    Finish(Probe, FScriptAsm(), &execTestProbe);
    FScriptAsm InnerCode;
    InnerCode.Call(Probe).EndParms().ReturnNothing();
    UFunction* Inner = ScriptFunction(u"Inner", InnerCode);
    FScriptAsm OuterCode;
    OuterCode.Call(Inner).EndParms().ReturnNothing();
    UFunction* Outer = ScriptFunction(u"Outer", OuterCode);

    Run(Outer, Obj, nullptr);
    const FString Expected = FString(u"Script call stack:\n\t") + Outer->GetClassAndPathName() + u"\n\t" +
                             Inner->GetClassAndPathName() + u"\n";
    EXPECT_EQ(GProbe.StackText, Expected);
}

// Each bytecode is a null field pointer followed by a type code. ReadVariableSize maps the code to
// a byte size and writes null back into Field.
TEST_F(ScriptInterpreterTest, ContextResultSizesFollowTheTypeTable) {
    struct FCase {
        uint8 TypeCode;
        uint16 Size;
    };
    // Pairs of type code and expected size. Several codes share a size.
    const FCase Cases[] = {{0, 0},  {1, 1},  {5, 1},  {10, 1}, {2, 2},  {11, 2},  {3, 4},  {14, 4},
                           {4, 8},  {29, 8}, {16, 12}, {22, 12}, {17, 16}, {25, 16}, {27, 28}, {28, 32},
                           {24, 40}, {30, 80}};
    for (const FCase& Case : Cases) {
        FScriptAsm A;
        A.Ptr(nullptr).Byte(Case.TypeCode);
        // A name of its own each time: the same name in the same class would rebuild the last
        // case's function in place.
        const FString Name = FString::Printf(u"Sizes%d", int32(Case.TypeCode));
        UFunction* F = ScriptFunction(*Name, A);
        // The frame is built without running it, so ReadVariableSize reads from the start of the
        // bytecode.
        FFrame Stack(Obj, F, nullptr);
        // A non-null sentinel, so the null check below shows that the call overwrote Field.
        UField* Field = reinterpret_cast<UField*>(1);
        EXPECT_EQ(Stack.ReadVariableSize(&Field), Case.Size) << int32(Case.TypeCode);
        EXPECT_EQ(Field, nullptr);
    }

    // When a property pointer is present, the size is ElementSize × ArrayDim = 4 × 3 = 12, even
    // with type byte 99, and the property is returned in Field.
    UStruct* Holder = MakeStruct(M->Struct, u"Holder");
    UIntProperty* Three = AddInt(Holder, u"Three");
    Three->ElementSize = 4;
    Three->ArrayDim = 3;
    FScriptAsm A;
    A.Ptr(Three).Byte(99);
    UFunction* F = ScriptFunction(u"PropertySize", A);
    FFrame Stack(Obj, F, nullptr);
    UField* Field = nullptr;
    EXPECT_EQ(Stack.ReadVariableSize(&Field), 12);
    EXPECT_EQ(Field, Three);
}

TEST_F(ScriptInterpreterTest, FatalErrorsCarryTheScriptPosition) {
    FScriptAsm Unknown;
    Unknown.Op(0x02);
    UFunction* F = ScriptFunction(u"BadToken", Unknown);
    // The position 0001 lies just past the one opcode byte read. The message also names the
    // object, the function and the call stack.
    EXPECT_DEATH(Run(F, Obj, nullptr), "Unknown code token 02.*Obj.*BadToken:0001.*Script call stack:");

    FScriptAsm Pop;
    Pop.Op(EX_PopExecutionFlow);
    UFunction* P = ScriptFunction(u"EmptyPop", Pop);
    EXPECT_DEATH(Run(P, Obj, nullptr), "Tried to pop from an empty flow stack");

    FScriptAsm Assert;
    // The first assert, whose flag byte is 0, does not stop the run. Only the second one does, and
    // the message carries its line number, 43.
    Assert.Op(EX_Assert).U16(42).Byte(0).Op(EX_False);
    Assert.Op(EX_Assert).U16(43).Byte(1).Op(EX_False);
    UFunction* AssertFunction = ScriptFunction(u"Asserts", Assert);
    EXPECT_DEATH(Run(AssertFunction, Obj, nullptr), "Assertion failed, line 43");

    FScriptAsm Cast;
    // An unregistered cast code is reported as an unknown code token.
    Cast.Op(EX_PrimitiveCast).Byte(0xFF).ReturnNothing();
    UFunction* CastFunction = ScriptFunction(u"BadCast", Cast);
    EXPECT_DEATH(Run(CastFunction, Obj, nullptr), "Unknown code token FF");

    FScriptAsm Size;
    // Type code 15 is absent from the size table, so the frame built directly on it hits the fatal
    // path.
    Size.Ptr(nullptr).Byte(15);
    UFunction* SizeFunction = ScriptFunction(u"BadSize", Size);
    EXPECT_DEATH(
        {
            FFrame Stack(Obj, SizeFunction, nullptr);
            Stack.ReadVariableSize();
        },
        "Unhandled property type in FFrame::ReadVariableSize\\(\\): 15");

    FScriptAsm BadName;
    // Name index 0x7FFFFFF0 is 2147483632. The position 000D = 13 is the opcode byte plus three
    // 4-byte ints.
    BadName.Op(EX_VirtualFunction).Int(0x7FFFFFF0).Int(0).Int(0).Op(EX_EndFunctionParms).ReturnNothing();
    UFunction* BadNameFunction = ScriptFunction(u"BadName", BadName);
    EXPECT_DEATH(Run(BadNameFunction, Obj, nullptr), "Bad name index 2147483632 in script.*BadName:000D");

    // Far is BigFrame's second local. Read from SmallFrame, its offset falls outside that smaller
    // frame, which is fatal rather than an out-of-frame read.
    UFunction* Big = MakeFunction(u"BigFrame");
    AddInt(Big, u"First");
    UIntProperty* Far = AddInt(Big, u"Far");
    Finish(Big, FScriptAsm().ReturnNothing());
    FScriptAsm Foreign;
    Foreign.Op(EX_Return).Local(Far);  // a local of another, larger function
    UFunction* Small = ScriptFunction(u"SmallFrame", Foreign);
    int32 Out = 0;
    EXPECT_DEATH(Run(Small, Obj, &Out), "Local variable Far lies outside the frame of SmallFrame");

    FScriptAsm End;
    // Executing EX_EndOfScript is fatal and names the function and its object.
    End.Op(EX_EndOfScript);
    UFunction* EndFunction = ScriptFunction(u"Ends", End);
    EXPECT_DEATH(Run(EndFunction, Obj, nullptr), "Execution beyond end of script in Function .*Ends on ");

    // Error verbosity ends the process, while Warning only reports and returns.
    EXPECT_DEATH(FFrame::ReportScriptMessage(u"Invalid month", EVerbosityLevel::Error), "Invalid month");
    FFrame::ReportScriptMessage(u"Invalid month", EVerbosityLevel::Warning);
}

TEST_F(ScriptInterpreterTest, BytecodeIsNeverReadPastItsEnd) {
    // Each stops with the end-of-script error instead of reading what follows the bytecode.
    FScriptAsm Truncated;
    // EX_IntConst needs a four-byte operand but only two bytes follow.
    Truncated.Op(EX_Return).Op(EX_IntConst).Byte(1).Byte(2);
    FScriptAsm NoReturn;
    // No return statement, so execution runs onto the end marker.
    NoReturn.Op(EX_Nothing);
    FScriptAsm JumpBefore;
    // Jump targets of -4 and 1000 both lie outside the bytecode.
    JumpBefore.Op(EX_Jump).Int(-4).ReturnNothing();
    FScriptAsm JumpAfter;
    JumpAfter.Op(EX_Jump).Int(1000).ReturnNothing();
    FScriptAsm Unterminated;
    // A narrow string with no terminator, and below it a wide string with an odd byte count and no
    // terminator.
    Unterminated.Op(EX_Return).Op(EX_StringConst).Byte('A').Byte('B');
    FScriptAsm WideUnterminated;
    WideUnterminated.Op(EX_Return).Op(EX_UnicodeStringConst).Byte('A').Byte(0).Byte('B');
    FScriptAsm Name;
    // Eight bytes of operand are not enough for a name constant here.
    Name.Op(EX_Return).Op(EX_NameConst).Int(0).Int(0);
    const FScriptAsm* Cases[] = {&Truncated, &NoReturn, &JumpBefore, &JumpAfter, &Unterminated, &WideUnterminated, &Name};
    int32 Index = 0;
    for (const FScriptAsm* Case : Cases) {
        // A zeroed, aligned area large enough for any result one of these cases could write.
        alignas(16) uint8 Result[64] = {};
        UFunction* F = ScriptFunction(*FString::Printf(u"Bad%d", Index++), *Case);
        EXPECT_DEATH(Run(F, Obj, Result), "Execution beyond end of script in Function .*Bad") << Index;
    }
}

// Unregistered slots hold UnregisteredOpcode. EX_Return has no table entry and no exec native.
// Some names resolve to the same handler, such as IntConst and SkipOffsetConst.
TEST_F(ScriptInterpreterTest, HandlersAreRegisteredByCodeAndName) {
    EXPECT_EQ(GScriptOpcodeHandlers[0x02], &UnregisteredOpcode);
    EXPECT_EQ(GScriptOpcodeHandlers[EX_Return], &UnregisteredOpcode);
    EXPECT_EQ(GScriptOpcodeHandlers[0xFF], &UnregisteredOpcode);
    EXPECT_EQ(GScriptCastHandlers[0], &UnregisteredOpcode);
    EXPECT_EQ(GDuplicateOpcode, 0);
    EXPECT_EQ(GDuplicateCast, 0);
    EXPECT_EQ(GScriptOpcodeHandlers[EX_IntConst], FindScriptNative("execIntConst"));
    EXPECT_EQ(FindScriptNative("execIntConst"), FindScriptNative("execSkipOffsetConst"));
    EXPECT_EQ(FindScriptNative("execNothing"), FindScriptNative("execTracepoint"));
    EXPECT_EQ(GScriptCastHandlers[CST_ObjectToBool], FindScriptNative("execObjectToBool"));
    EXPECT_EQ(FindScriptNative("execReturn"), nullptr);

    int32 Registered = 0;
    // Counts the non-default slots across both tables, 65 opcode handlers plus 3 cast handlers.
    // AddScriptNativesToClass produces exactly one table entry per counted slot.
    for (FScriptOpcodeHandler Handler : GScriptOpcodeHandlers) Registered += Handler != &UnregisteredOpcode;
    for (FScriptOpcodeHandler Handler : GScriptCastHandlers) Registered += Handler != &UnregisteredOpcode;
    EXPECT_EQ(Registered, 65 + 3);

    UClass* ObjectClass = MakeScriptClass<UClass>(u"NativesHolder");
    AddScriptNativesToClass(ObjectClass);
    EXPECT_EQ(ObjectClass->NativeFunctionTable.Num(), Registered);
    bool bFound = false;
    for (const FNativeFunctionEntry& Entry : ObjectClass->NativeFunctionTable) {
        if (Entry.Name == FName(u"execAddMulticastDelegate")) bFound = Entry.Pointer == GScriptOpcodeHandlers[EX_AddMulticastDelegate];
    }
    EXPECT_TRUE(bFound);
    // The registered Object class carries them from its registration on.
    bFound = false;
    for (const FNativeFunctionEntry& Entry : UObject::StaticClass()->NativeFunctionTable) {
        if (Entry.Name == FName(u"execAddMulticastDelegate")) bFound = Entry.Pointer == GScriptOpcodeHandlers[EX_AddMulticastDelegate];
    }
    EXPECT_TRUE(bFound);

    // Both tables are free of duplicates, so the check returns normally.
    CheckScriptHandlerDuplicates();  // nothing registered twice: no error
    auto Handler = [](UObject*, FFrame&, void*) {};
    // EXPECT_DEATH runs this block in a child process, so these extra registrations never reach
    // the parent's tables. Registering 0x02 twice is reported with the code in decimal.
    EXPECT_DEATH(
        {
            RegisterOpcodeHandler(0x02, Handler);
            RegisterOpcodeHandler(0x02, Handler);
            CheckScriptHandlerDuplicates();
        },
        "Duplicate native registered: 2");
    // CST_ObjectToBool is already registered at startup, so a single further registration is a
    // duplicate, reported as cast 71.
    EXPECT_DEATH(
        {
            RegisterCastHandler(CST_ObjectToBool, Handler);
            CheckScriptHandlerDuplicates();
        },
        "Duplicate cast registered: 71");
}

// Every statement here produces a value that is thrown away: a 256-byte native return, a returned
// string, bare variables and literals. The test checks that each value fits its scratch area and
// that each string is destroyed exactly once.
TEST_F(ScriptInterpreterTest, DroppedValuesNeverOverrunTheirArea) {
    UFunction* Big = MakeFunction(u"Big", FNF_Native);
    // A 256-byte plain return value, matching what execBigValue writes.
    Append(Big, new UScriptPodProperty(M->IntProperty, u"ReturnValue", Big, CPF_Parm | CPF_OutParm | CPF_ReturnParm, 256));
    Finish(Big, FScriptAsm(), &execBigValue);
    UFunction* Str = MakeFunction(u"Str", FNF_Native);
    UScriptStringProperty* StrReturn = AddString(Str, u"ReturnValue", CPF_Parm | CPF_OutParm | CPF_ReturnParm);
    Finish(Str, FScriptAsm(), &execStringValue);

    UFunction* F = MakeFunction(u"F");
    UScriptPodProperty* Huge = Append(F, new UScriptPodProperty(M->IntProperty, u"Huge", F, CPF_None, 2048));
    UScriptStringProperty* Text = AddString(F, u"Text");
    UScriptStruct* Pair = MakeStruct<UScriptStruct>(M->ScriptStruct, u"Pair");
    UScriptStringProperty* PairText = AddString(Pair, u"PairText");
    // Pair must be linked before its struct literal is evaluated.
    Pair->LinkProperties(true);
    FScriptAsm A;
    A.Call(Big).EndParms();                                  // 256 bytes returned as a statement
    A.Call(Str).EndParms();                                  // a string returned and destroyed
    A.Local(Huge);                                           // a bare 2 KiB variable
    A.Local(Text);                                           // a bare string variable
    A.Op(EX_StringConst).Str("dropped");
    A.Op(EX_TextConst).Op(EX_StringConst).Str("S").Op(EX_StringConst).Str("K").Op(EX_StringConst).Str("N");
    A.Op(EX_StructConst).Ptr(Pair).Int(0).Op(EX_StringConst).Str("member").Op(EX_EndStructConst);
    A.Op(EX_ArrayConst).Ptr(Text).Int(1).Op(EX_StringConst).Str("element").Op(EX_EndArrayConst);
    // The skip count 9 spans the Local(Huge) member expression that follows. On None, the 2 KiB
    // right-hand side is still consumed and discarded.
    A.Let().Op(EX_Context_FailSilent).Op(EX_NoObject).Int(9).Ptr(Huge).Byte(0).Local(Huge).Local(Huge);  // 2 KiB through None
    A.Let().Op(EX_Context_FailSilent).Op(EX_NoObject).Int(9).Ptr(Huge).Byte(0).Local(Huge).Call(Big).EndParms();
    A.Op(EX_Return).Op(EX_IntOne);
    Finish(F, A);
    int32 Result = 0;
    Run(F, Obj, &Result);
    EXPECT_EQ(Result, 1);
    // One destruction each: the returned string, the struct literal's member and the array
    // literal's element.
    EXPECT_EQ(StrReturn->Destroyed, 1);
    EXPECT_EQ(PairText->Destroyed, 1);
    EXPECT_EQ(Text->Destroyed, 1);  // the array literal's element
}
