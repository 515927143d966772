// The opcode set: constants in their stored form, variables and context expressions with their
// "Accessed None" recovery, assignment, casts, literals of structs and arrays.
#include "ScriptTestHelpers.h"

#include "Internationalization/Text.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"

using namespace ScriptTest;

namespace ScriptOpcodeTestsDetail {

// The fixture maps Value onto Obj->Ints[0] and Target onto Obj->Target, and gives Other an Ints[0]
// of 42. Reading Value through Other therefore yields 42.
class ScriptOpcodeTest : public ScriptTestBase {
protected:
    void SetUp() override {
        ScriptTestBase::SetUp();
        // AtOffset points the property at the object's real field, so script reads and writes land
        // in Obj's members.
        Value = AtOffset(AddInt(Class, u"Value"), SCRIPT_TEST_OFFSET(Ints));
        Target = AtOffset(AddPointer(Class, u"Target"), SCRIPT_TEST_OFFSET(Target));
        Other = NewObject(u"Other");
        Other->Ints[0] = 42;
    }
    // Context(object expression, skip, property, type code, value expression).
    static FScriptAsm& Context(FScriptAsm& A, uint8 Opcode, const FScriptAsm& Object, const FScriptAsm& ValueExpr,
                               const UProperty* Property) {
        // Layout: opcode, object expression bytes, skip count, property pointer, a type byte of 0,
        // then the value expression bytes. The skip count is the length of the value expression,
        // which is what a None object jumps over. For IntConst(5) the count is 5.
        A.Op(Opcode);
        for (uint8 Byte : Object.Code) A.Byte(Byte);
        A.Int(ValueExpr.Code.Num()).Ptr(Property).Byte(0);
        for (uint8 Byte : ValueExpr.Code) A.Byte(Byte);
        return A;
    }
    // Set in SetUp; backed by Obj->Ints[0].
    UIntProperty* Value = nullptr;
    // Set in SetUp; backed by Obj->Target.
    UScriptPodProperty* Target = nullptr;
    // Preset with Ints[0] = 42 in SetUp.
    UScriptTestObject* Other = nullptr;
};

} // namespace ScriptOpcodeTestsDetail

using namespace ScriptOpcodeTestsDetail;

TEST_F(ScriptOpcodeTest, ConstantsAreReadInTheirStoredForm) {
    FString String;
    FScriptAsm A1;
    // The trailing 0 terminates the string. 0x41 stays 'A'.
    A1.Op(EX_StringConst).Byte(0x41).Byte(0xE9).Byte(0x00);
    Eval(A1, &String);
    EXPECT_EQ(String, FString(u"A?"));  // bytes of 0x80 and above are not widened

    FScriptAsm A2;
    // Wide strings keep characters beyond ASCII.
    A2.Op(EX_UnicodeStringConst).WStr(u"Z\u00e9\u4e2d");
    Eval(A2, &String);
    EXPECT_EQ(String, FString(u"Z\u00e9\u4e2d"));

    FScriptAsm Empty;
    // A lone terminator yields an empty string.
    Empty.Op(EX_StringConst).Byte(0);
    Eval(Empty, &String);
    EXPECT_TRUE(String.IsEmpty());

    struct FIntCase {
        FScriptAsm Code;
        int32 Expected;
    };
    FIntCase Ints[5];
    // The byte is zero-extended, so 0xFF gives 255 rather than -1.
    Ints[0].Code.Op(EX_IntConstByte).Byte(0xFF), Ints[0].Expected = 255;
    Ints[1].Code.Op(EX_IntConst).Int(-5), Ints[1].Expected = -5;
    // SkipOffsetConst reads its operand the same way as IntConst, since both share a handler.
    Ints[2].Code.Op(EX_SkipOffsetConst).Int(0x1234), Ints[2].Expected = 0x1234;
    Ints[3].Code.Op(EX_IntZero), Ints[3].Expected = 0;
    Ints[4].Code.Op(EX_IntOne), Ints[4].Expected = 1;
    for (int32 i = 0; i < 5; ++i) {
        // Preset to 9 so that the IntZero result proves a write took place.
        int32 Result = 9;
        Eval(Ints[i].Code, &Result);
        EXPECT_EQ(Result, Ints[i].Expected) << i;
    }

    uint8 Byte = 0;
    FScriptAsm B;
    B.Op(EX_ByteConst).Byte(200);
    Eval(B, &Byte);
    EXPECT_EQ(Byte, 200);
    FScriptAsm T;
    T.Op(EX_True);
    Eval(T, &Byte);
    EXPECT_EQ(Byte, 1);
    FScriptAsm F;
    F.Op(EX_False);
    Eval(F, &Byte);
    EXPECT_EQ(Byte, 0);

    float Floats[12];
    FScriptAsm Fl;
    Fl.Op(EX_FloatConst).Float(1.5f);
    Eval(Fl, Floats);
    EXPECT_EQ(Floats[0], 1.5f);
    FScriptAsm V;
    V.Op(EX_RotationConst).Float(1).Float(2).Float(3);
    Eval(V, Floats);
    EXPECT_EQ(Floats[2], 3.0f);
    FScriptAsm Tr;
    Tr.Op(EX_TransformConst);
    for (int32 i = 1; i <= 10; ++i) Tr.Float(float(i));
    // Presetting -1 shows that the padding slots get written too.
    for (float& Value : Floats) Value = -1;
    Eval(Tr, Floats);
    // Ten stored floats fill twelve slots: four, then three followed by a 0, then three followed
    // by a 0.
    const float Expected[12] = {1, 2, 3, 4, 5, 6, 7, 0, 8, 9, 10, 0};
    for (int32 i = 0; i < 12; ++i) EXPECT_EQ(Floats[i], Expected[i]) << i;

    FName Name;
    FScriptAsm N;
    // A name with a numeric suffix round-trips unchanged.
    N.Op(EX_NameConst).Name(FName(u"Hello_3"));
    Eval(N, &Name);
    EXPECT_EQ(Name, FName(u"Hello_3"));

    UObject* Object = nullptr;
    FScriptAsm O;
    O.Op(EX_ObjectConst).Ptr(Other);
    Eval(O, &Object);
    EXPECT_EQ(Object, Other);
    FScriptAsm S;
    S.Op(EX_Self);
    // Eval's third argument is the context object, and EX_Self yields it.
    Eval(S, &Object, Other);
    EXPECT_EQ(Object, Other);
    FScriptAsm No;
    No.Op(EX_NoObject);
    Eval(No, &Object);
    EXPECT_EQ(Object, nullptr);

    // Both halves start non-null, so EX_NullInterface visibly clears each.
    FScriptInterfaceValue Interface{Obj, Obj};
    FScriptAsm NI;
    NI.Op(EX_NullInterface);
    Eval(NI, &Interface);
    EXPECT_EQ(Interface.Object, nullptr);
    EXPECT_EQ(Interface.Interface, nullptr);

    FText Text;
    FScriptAsm Tx;
    // A text constant built from three string expressions; its ToString gives the first one.
    Tx.Op(EX_TextConst).Op(EX_StringConst).Str("Source").Op(EX_StringConst).Str("Key").Op(EX_StringConst).Str("Ns");
    Eval(Tx, &Text);
    EXPECT_EQ(Text.ToString(), FString(u"Source"));
}

TEST_F(ScriptOpcodeTest, ContextEvaluatesOnTheObjectOrSkipsAndReportsNone) {
    FFaultRecorder Faults;
    FScriptAsm TargetExpr;
    TargetExpr.Instance(Target);
    FScriptAsm ValueExpr;
    ValueExpr.Instance(Value);

    // Target is valid, so Value is read on Other, giving 42 with no fault.
    Obj->Target = Other;
    FScriptAsm A;
    Context(A, EX_Context, TargetExpr, ValueExpr, Value);
    int32 Result = 0;
    Eval(A, &Result);
    EXPECT_EQ(Result, 42);
    EXPECT_EQ(Faults.Messages.Num(), 0);

    // Null object: the five bytes of IntConst are skipped, the int result reset, and the script
    // goes on with the next statement.
    Obj->Target = nullptr;
    FScriptAsm Five;
    Five.IntConst(5);
    UFunction* F = MakeFunction(u"GoesOn");
    UIntProperty* Local = AddInt(F, u"Local");
    FScriptAsm Body;
    // The Let stores into Local, the context is None, and the function still reaches EX_Return
    // Self. The fault records its message, its kind and the calling object.
    Body.Let().Local(Local);
    Context(Body, EX_Context, TargetExpr, Five, Value);
    Body.Op(EX_Return).Op(EX_Self);
    Finish(F, Body);
    UObject* Returned = nullptr;
    Run(F, Obj, &Returned);
    EXPECT_EQ(Returned, Obj);
    ASSERT_EQ(Faults.Messages.Num(), 1);
    EXPECT_EQ(Faults.Messages[0], FString(u"Accessed None 'Target'"));
    EXPECT_EQ(Faults.Kinds[0], int32(AccessedNone));
    EXPECT_EQ(Faults.Contexts[0], Obj);

    // An evaluated context result is reset to 0 when the object is None, overwriting the preset
    // 77.
    Result = 77;
    FScriptAsm B;
    Context(B, EX_Context, TargetExpr, Five, Value);
    Eval(B, &Result);
    EXPECT_EQ(Result, 0);

    FScriptAsm Silent;
    // The FailSilent variant also resets the result, and in this setup it still records a fault,
    // so the count reaches 2.
    Context(Silent, EX_Context_FailSilent, TargetExpr, Five, Value);
    Result = 77;
    Eval(Silent, &Result);
    EXPECT_EQ(Result, 0);
    EXPECT_EQ(Faults.Messages.Num(), 2);

    FScriptAsm NoObject;
    NoObject.Op(EX_NoObject);
    FScriptAsm C;
    // With no property there is nothing to reset, and the message omits a property name.
    Context(C, EX_Context, NoObject, Five, nullptr);
    Result = 77;
    Eval(C, &Result);
    EXPECT_EQ(Result, 77);  // no property: nothing to reset
    EXPECT_EQ(Faults.Messages.Last(), FString(u"Accessed None"));

    Obj->Target = Other;
    // A pending-kill object counts as None, and the message names both the object and the
    // property.
    Other->MarkPendingKill();
    FScriptAsm D;
    Context(D, EX_Context, TargetExpr, Five, Value);
    Eval(D, &Result);
    EXPECT_EQ(Faults.Messages.Last(), FString(u"Cannot access 'Other'. It is pending kill. Property: 'Target'"));

    // A result that is not zero-constructed is reset by its kind.
    UScriptStringProperty* Str = AtOffset(AddString(Class, u"Str"), SCRIPT_TEST_OFFSET(Str));
    FScriptAsm Text;
    Text.Op(EX_StringConst).Str("x");
    FScriptAsm E;
    Context(E, EX_Context, TargetExpr, Text, Str);
    FString StringResult(u"old");
    Eval(E, &StringResult);
    EXPECT_TRUE(StringResult.IsEmpty());
}

// An assignment whose target goes through None is reported and its right side skipped. The next
// Let still stores 8. LetBool through None adds no message.
TEST_F(ScriptOpcodeTest, AssignmentThroughNoneIsReportedAndTheScriptGoesOn) {
    FFaultRecorder Faults;
    UFunction* F = MakeFunction(u"F");
    UIntProperty* Local = AddInt(F, u"Local");
    FScriptAsm NoObject;
    NoObject.Op(EX_NoObject);
    FScriptAsm ValueExpr;
    ValueExpr.Instance(Value);
    FScriptAsm A;
    A.Let();
    Context(A, EX_Context_FailSilent, NoObject, ValueExpr, Value);
    // The script must still step past this right-hand side, and the following Let running proves
    // it did.
    A.IntConst(5);
    A.Let().Local(Local).IntConst(8);
    A.Op(EX_LetBool);
    Context(A, EX_Context_FailSilent, NoObject, ValueExpr, Value);
    A.Op(EX_True);
    A.Op(EX_Return).Local(Local);
    Finish(F, A);
    int32 Result = 0;
    Run(F, Obj, &Result);
    EXPECT_EQ(Result, 8);
    ASSERT_EQ(Faults.Messages.Num(), 1);  // LetBool through None is skipped silently
    EXPECT_EQ(Faults.Messages[0], FString(u"Attempt to assign variable through None"));
}

// A bool field in Obj->Ints[2], with bit 0x100 as the one written. Setting gives 0xFF | 0x100 =
// 0x1FF, and clearing restores 0xFF. The low byte is never touched.
TEST_F(ScriptOpcodeTest, LetBoolWritesOnlyTheBitOfItsField) {
    const ReflectionTest::FPropertyClasses& P = ReflectionTest::PropertyClasses();
    UBoolProperty* Bit = new UBoolProperty(EC_CppProperty, P.BoolProperty, FName(u"Bit"), Class, SCRIPT_TEST_OFFSET(Ints[2]),
                                           CPF_None, 0x0100, 4, false);
    Owned.Add(Bit);
    FArchive Ar;
    // The layout must be linked before the interpreter writes through the property.
    Bit->LinkValueLayout(Ar);
    Obj->Ints[2] = 0xFF;
    FScriptAsm A;
    A.Op(EX_LetBool).Instance(Bit).Op(EX_True).ReturnNothing();
    Run(ScriptFunction(u"SetBit", A), Obj, nullptr);
    EXPECT_EQ(Obj->Ints[2], 0x1FF);
    FScriptAsm B;
    B.Op(EX_LetBool).Instance(Bit).Op(EX_False).ReturnNothing();
    Run(ScriptFunction(u"ClearBit", B), Obj, nullptr);
    EXPECT_EQ(Obj->Ints[2], 0xFF);
}

// Member access adds Second's offset (4) to the struct variable's address. Storing 7 and reading
// it back gives 7.
TEST_F(ScriptOpcodeTest, StructMemberAccessFollowsTheStructVariable) {
    FFaultRecorder Faults;
    UScriptStruct* Pair = MakeStruct<UScriptStruct>(M->ScriptStruct, u"Pair");
    AddInt(Pair, u"First");
    UIntProperty* Second = AddInt(Pair, u"Second");
    Pair->LinkProperties(true);
    // The offset is asserted first, since a different layout would make the round trip
    // meaningless.
    ASSERT_EQ(Second->Offset, 4);

    UFunction* F = MakeFunction(u"F");
    UScriptPodProperty* Local = AddPointer(F, u"PairLocal");
    FScriptAsm A;
    A.Let().Op(EX_StructMemberContext).Ptr(Second).Local(Local).IntConst(7);
    A.Op(EX_Return).Op(EX_StructMemberContext).Ptr(Second).Local(Local);
    Finish(F, A);
    int32 Result = 0;
    Run(F, Obj, &Result);
    EXPECT_EQ(Result, 7);

    FScriptAsm NoObject;
    NoObject.Op(EX_NoObject);
    FScriptAsm ValueExpr;
    ValueExpr.Instance(Value);
    FScriptAsm B;
    // When the struct expression is a failed context, nothing is written: the 3 remains and
    // "Struct expression was None" is reported.
    B.Op(EX_StructMemberContext).Ptr(Second);
    Context(B, EX_Context_FailSilent, NoObject, ValueExpr, Value);
    Result = 3;
    Eval(B, &Result);
    EXPECT_EQ(Result, 3);  // not written
    EXPECT_EQ(Faults.Messages.Last(), FString(u"Struct expression was None"));
}

TEST_F(ScriptOpcodeTest, StructAndArrayLiterals) {
    UScriptStruct* Pair = MakeStruct<UScriptStruct>(M->ScriptStruct, u"Pair");
    AddInt(Pair, u"First");
    UIntProperty* Second = AddInt(Pair, u"Second");
    Second->ArrayDim = 2;
    // With ArrayDim 2, Pair holds three ints. The literal fills Values[0..2] and leaves Values[3]
    // at -1, proving it writes only 12 bytes.
    Pair->LinkProperties(true);
    FScriptAsm S;
    S.Op(EX_StructConst).Ptr(Pair).Int(12345).IntConst(3).IntConst(4).IntConst(5).Op(EX_EndStructConst);
    int32 Values[4] = {-1, -1, -1, -1};
    Eval(S, Values);
    EXPECT_EQ(Values[0], 3);
    EXPECT_EQ(Values[1], 4);
    EXPECT_EQ(Values[2], 5);
    EXPECT_EQ(Values[3], -1);

    UStruct* Holder = MakeStruct(M->Struct, u"Holder");
    UScriptStringProperty* Element = AddString(Holder, u"Element");
    FArchive Ar;
    Element->LinkValueLayout(Ar);
    TArray<FString> Strings{FString(u"x"), FString(u"y"), FString(u"z")};
    FScriptAsm A;
    A.Op(EX_ArrayConst).Ptr(Element).Int(2).Op(EX_StringConst).Str("a").Op(EX_StringConst).Str("b").Op(EX_EndArrayConst);
    // The literal replaces three existing strings with two, and each old string is destroyed once.
    Eval(A, &Strings);
    ASSERT_EQ(Strings.Num(), 2);
    EXPECT_EQ(Strings[0], FString(u"a"));
    EXPECT_EQ(Strings[1], FString(u"b"));
    EXPECT_EQ(Element->Destroyed, 3);  // the old strings, once each

    FScriptAsm None;
    // An empty array literal also releases the allocation, so Max drops to 0.
    None.Op(EX_ArrayConst).Ptr(Element).Int(0).Op(EX_EndArrayConst);
    Eval(None, &Strings);
    EXPECT_EQ(Strings.Num(), 0);
    EXPECT_EQ(Strings.Max(), 0);
}

// Class gets the interface at offset 16, so a successful interface result points 16 bytes past the
// object. The casts return null when the operand fails the class check, is not a class object, or
// is null.
TEST_F(ScriptOpcodeTest, CastsBetweenClassesObjectsAndInterfaces) {
    UClass* Interface = MakeScriptClass<UClass>(u"TestInterface");
    Interface->ClassFlags = CLF_Interface | CLF_Native;
    Class->Interfaces.Add(FInterfaceEntry{Interface, 16, false});

    UObject* Object = nullptr;
    auto ObjectResult = [&](uint8 Opcode, UObject* ClassOperand, UObject* Operand) {
        FScriptAsm A;
        A.Op(Opcode).Ptr(ClassOperand).Op(EX_ObjectConst).Ptr(Operand);
        // A non-null sentinel, so a null outcome proves the cast wrote its result.
        Object = reinterpret_cast<UObject*>(1);
        Eval(A, &Object);
        return Object;
    };
    EXPECT_EQ(ObjectResult(EX_MetaCast, C->Thing, C->Widget), C->Widget);
    EXPECT_EQ(ObjectResult(EX_MetaCast, C->Gadget, C->Widget), nullptr);
    EXPECT_EQ(ObjectResult(EX_MetaCast, C->Thing, Obj), nullptr);  // not a class object
    EXPECT_EQ(ObjectResult(EX_DynamicCast, C->Widget, Obj), Obj);
    EXPECT_EQ(ObjectResult(EX_DynamicCast, C->Package, Obj), nullptr);
    EXPECT_EQ(ObjectResult(EX_DynamicCast, C->Widget, nullptr), nullptr);

    FScriptInterfaceValue Interface2;
    auto InterfaceResult = [&](const FScriptAsm& A) {
        // Both halves are preset to Obj, so a failed cast is seen to clear them.
        Interface2 = FScriptInterfaceValue{Obj, Obj};
        Eval(A, &Interface2);
        return Interface2;
    };
    FScriptAsm Dyn;
    Dyn.Op(EX_DynamicCast).Ptr(Interface).Op(EX_ObjectConst).Ptr(Obj);
    EXPECT_EQ(InterfaceResult(Dyn).Object, Obj);
    EXPECT_EQ(Interface2.Interface, reinterpret_cast<uint8*>(Obj) + 16);
    FScriptAsm DynNull;
    DynNull.Op(EX_DynamicCast).Ptr(Interface).Op(EX_NoObject);
    EXPECT_EQ(InterfaceResult(DynNull).Object, nullptr);
    EXPECT_EQ(Interface2.Interface, nullptr);
    FScriptAsm Cast;
    Cast.Op(EX_InterfaceCast).Ptr(Interface).Op(EX_ObjectConst).Ptr(Other);
    EXPECT_EQ(InterfaceResult(Cast).Object, Other);
    FScriptAsm NotImplemented;
    // Widget's class does not list the interface, so the object-to-interface cast yields null.
    NotImplemented.Op(EX_PrimitiveCast).Byte(CST_ObjectToInterface).Ptr(Interface).Op(EX_ObjectConst).Ptr(C->Widget);
    EXPECT_EQ(InterfaceResult(NotImplemented).Object, nullptr);
    FScriptAsm ToInterface;
    ToInterface.Op(EX_InterfaceToInterface).Ptr(Interface).Op(EX_InterfaceCast).Ptr(Interface).Op(EX_ObjectConst).Ptr(Obj);
    EXPECT_EQ(InterfaceResult(ToInterface).Object, Obj);

    FScriptAsm ToObject;
    ToObject.Op(EX_InterfaceToObject).Ptr(C->Thing).Op(EX_InterfaceCast).Ptr(Interface).Op(EX_ObjectConst).Ptr(Obj);
    Eval(ToObject, &Object);
    EXPECT_EQ(Object, Obj);
    FScriptAsm Context;
    Context.Op(EX_InterfaceContext).Op(EX_InterfaceCast).Ptr(Interface).Op(EX_ObjectConst).Ptr(Other);
    Eval(Context, &Object);
    EXPECT_EQ(Object, Other);

    uint8 Flag = 7;
    FScriptAsm ToBool;
    ToBool.Op(EX_PrimitiveCast).Byte(CST_ObjectToBool).Op(EX_NoObject);
    Eval(ToBool, &Flag);
    EXPECT_EQ(Flag, 0);
    FScriptAsm InterfaceToBool;
    InterfaceToBool.Op(EX_PrimitiveCast).Byte(CST_InterfaceToBool).Op(EX_InterfaceCast).Ptr(Interface).Op(EX_ObjectConst).Ptr(Obj);
    Eval(InterfaceToBool, &Flag);
    EXPECT_EQ(Flag, 1);

    FScriptAsm Unknown;
    Unknown.Op(EX_PrimitiveCast).Byte(0x10).Op(EX_NoObject);
    // 0x10 has no cast handler, which is fatal.
    EXPECT_DEATH(Eval(Unknown, &Flag), "Unknown code token 10");
}

// Two skips, and Local ends at 0. PopExecutionFlowIfNot with true leaves the entry on the stack.
// With false it pops and jumps to AfterPop, skipping Let 1. The computed jump then lands on
// Target, skipping Let 2.
TEST_F(ScriptOpcodeTest, ComputedJumpsAndConditionalFlowPops) {
    UFunction* F = MakeFunction(u"F");
    UIntProperty* Local = AddInt(F, u"Local");
    FScriptAsm A;
    A.Op(EX_PushExecutionFlow);
    const int32 AfterPop = A.OffsetSlot();
    A.Op(EX_PopExecutionFlowIfNot).Op(EX_True);  // true: stays on the stack
    A.Op(EX_PopExecutionFlowIfNot).Op(EX_False);  // false: pops and jumps
    A.Let().Local(Local).IntConst(1);              // skipped
    A.Patch(AfterPop, A.Here());
    // The slot directly after EX_IntConst becomes its operand, so the computed jump reads its
    // target from an int expression.
    A.Op(EX_ComputedJump).Op(EX_IntConst);
    const int32 Target = A.OffsetSlot();
    A.Let().Local(Local).IntConst(2);  // skipped
    A.Patch(Target, A.Here());
    A.Op(EX_Return).Local(Local);
    Finish(F, A);
    int32 Result = -1;
    Run(F, Obj, &Result);
    EXPECT_EQ(Result, 0);
}

// Kept is Graph's second int, at offset 4, so writing 31 through the persistent frame lands in
// Frame[1]. With no frame installed the opcode is fatal.
TEST_F(ScriptOpcodeTest, PersistentFrameAssignment) {
    UPersistentFrameClass* FrameClass = MakeScriptClass<UPersistentFrameClass>(u"FrameClass");
    UFunction* Graph = MakeFunction(u"Graph", FNF_None, FrameClass);
    AddInt(Graph, u"Pad");
    UIntProperty* Kept = AddInt(Graph, u"Kept");
    Finish(Graph, FScriptAsm().ReturnNothing());
    int32 Frame[4] = {};
    FrameClass->FrameFunction = Graph;
    FrameClass->Frame = reinterpret_cast<uint8*>(Frame);
    UScriptTestObject* Holder = NewObject(u"Holder", FrameClass);

    FScriptAsm A;
    A.Op(EX_LetValueOnPersistentFrame).Ptr(Kept).IntConst(31).ReturnNothing();
    UFunction* F = MakeFunction(u"F", FNF_None, FrameClass);
    Finish(F, A);
    Run(F, Holder, nullptr);
    EXPECT_EQ(Frame[1], 31);

    FrameClass->Frame = nullptr;
    EXPECT_DEATH(Run(F, Holder, nullptr), "No persistent frame for Graph on FrameClass");
}

// The second SetArray destroys x, y and z before filling a and b, which gives 3 destructions and
// leaves two elements.
TEST_F(ScriptOpcodeTest, SetArrayFreesTheOldElementsBeforeFillingNewOnes) {
    const ReflectionTest::FCompoundPropertyClasses& K = ReflectionTest::CompoundPropertyClasses();
    UArrayProperty* Array = Append(Class, new UArrayProperty(EC_CppProperty, K.ArrayProperty, FName(u"Strings"), Class, 0, CPF_None));
    UScriptStringProperty* Element = new UScriptStringProperty(SM->StrProperty, u"Element", Array, CPF_None);
    Owned.Add(Element);
    FArchive Ar;
    Element->LinkValueLayout(Ar);
    AtOffset(Array, SCRIPT_TEST_OFFSET(Strings));
    ASSERT_EQ(Array->Inner, Element);
    FScriptAsm A;
    A.Op(EX_SetArray).Instance(Array).Op(EX_StringConst).Str("x").Op(EX_StringConst).Str("y").Op(EX_StringConst).Str("z");
    A.Op(EX_EndArray);
    A.Op(EX_SetArray).Instance(Array).Op(EX_StringConst).Str("a").Op(EX_StringConst).Str("b").Op(EX_EndArray);
    A.ReturnNothing();
    Run(ScriptFunction(u"F", A), Obj, nullptr);
    EXPECT_EQ(Element->Destroyed, 3);
    ASSERT_EQ(Obj->Strings.Num(), 2);
    EXPECT_EQ(Obj->Strings[0], FString(u"a"));
    EXPECT_EQ(Obj->Strings[1], FString(u"b"));
}

TEST_F(ScriptOpcodeTest, LetObjStoresThroughTheObjectKind) {
    FFaultRecorder Faults;
    const ReflectionTest::FCompoundPropertyClasses& K = ReflectionTest::CompoundPropertyClasses();
    UObjectProperty* Reference = AtOffset(
        Append(Class, new UObjectProperty(EC_CppProperty, K.ObjectProperty, FName(u"Reference"), Class, 0, CPF_None, C->Thing)),
        SCRIPT_TEST_OFFSET(Target));
    FScriptAsm A;
    // LetObj stores Other into Target through the object property.
    A.Op(EX_LetObj).Instance(Reference).Op(EX_ObjectConst).Ptr(Other);
    // The skip of 9 covers Instance(Reference). An assignment through None is reported once, and
    // the right side Self is stepped over.
    A.Op(EX_LetWeakObjPtr).Op(EX_Context_FailSilent).Op(EX_NoObject).Int(9).Ptr(Reference).Byte(0).Instance(Reference);
    A.Op(EX_Self);
    // Value is an int property, so LetObj writes nothing and Ints[0] stays 0.
    A.Op(EX_LetObj).Instance(Value).Op(EX_Self);  // not an object kind: nothing is written
    A.ReturnNothing();
    Run(ScriptFunction(u"F", A), Obj, nullptr);
    EXPECT_EQ(Obj->Target, Other);
    EXPECT_EQ(Obj->Ints[0], 0);
    ASSERT_EQ(Faults.Messages.Num(), 1);
    EXPECT_EQ(Faults.Messages[0], FString(u"Attempt to assign variable through None"));
}
