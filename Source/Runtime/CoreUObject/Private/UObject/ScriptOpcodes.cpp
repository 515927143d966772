// The handlers of the opcode set. Each is registered before main under its code and as the
// native function "exec<Name>" of the Object class. Handlers read their operands in place and
// evaluate nested expressions with the frame's Self as context unless noted.
#include "UObject/ScriptOpcodes.h"

#include "Internationalization/Text.h"
#include "Misc/AssertionMacros.h"
#include "UObject/BoolProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/Property.h"
#include "UObject/Script.h"
#include "UObject/ScriptDelegates.h"
#include "ScriptLookup.h"

#include <alloca.h>

namespace ScriptOpcodesDetail {

// A fault whose message never changes keeps one record for the process.
struct FFixedFault {
    // A function-local static of this type is built once, and its Info is reused by every later
    // notify from that site.
    explicit FFixedFault(const TCHAR* Message) : Info{AccessedNone, FString(Message)} {}
    FScriptFaultInfo Info;
};

// Each call builds a new fault record, because the message text varies.
void NotifyFormattedFault(UObject* Context, const FFrame& Stack, FString&& Message) {
    FScriptFaultInfo Info{AccessedNone, std::move(Message)};
    NotifyScriptFault(Context, Stack, Info);
}

// Null yields the text "None", so fault messages always have a name to print.
FString NameOrNone(const UObject* Object) { return Object ? Object->GetFName().ToString() : FString(u"None"); }

// The interpreter's array value: data pointer, count, capacity.
struct FScriptArrayValue {
    uint8* Data;
    int32 Num;
    int32 Max;
};
// Array property memory is reinterpreted as this struct, so the layout must keep this size.
static_assert(sizeof(FScriptArrayValue) == 16, "an array value is 16 bytes");

void DestroyArrayElements(FScriptArrayValue& Array, const UProperty* Element) {
    // Elements that are plain bytes or have no destructor need nothing. Otherwise each of the Num
    // elements is destroyed at a stride of ElementSize. Num and the memory itself are left
    // unchanged.
    if (Element->HasAnyPropertyFlags(CPF_IsPlainOldData | CPF_NoDestructor)) return;
    for (int32 Index = 0; Index < Array.Num; ++Index) Element->DestroyValues(Array.Data + Index * Element->ElementSize);
}

void SetArrayCapacity(FScriptArrayValue& Array, int32 NewMax, const UProperty* Element) {
    // Equal capacity returns without reallocating. Num is not touched, so callers must already
    // have Num <= NewMax.
    if (NewMax == Array.Max) return;
    Array.Data = static_cast<uint8*>(FMemoryOps::Realloc(Array.Data, SIZE_T(NewMax) * SIZE_T(Element->ElementSize)));
    // A zero capacity forces Data to null, whatever Realloc returned.
    if (NewMax == 0) Array.Data = nullptr;
    Array.Max = NewMax;
}

// Adds, constructs and evaluates elements until the terminator byte, then skips it.
void FillArrayElements(FFrame& Stack, FScriptArrayValue& Array, const UProperty* Element, uint8 Terminator) {
    while (Stack.PeekByte() != Terminator) {
        if (Array.Num == Array.Max) {
            // Growth happens only when full, using CalculateArraySlack for Num + 1 elements. For
            // example, Num 0 and Max 0 become Max of at least 1.
            SetArrayCapacity(Array, CalculateArraySlack(Array.Num + 1, Array.Max, SIZE_T(Element->ElementSize)), Element);
        }
        uint8* Value = Array.Data + Array.Num * Element->ElementSize;
        // Num counts the element before its expression runs. Each element is then zeroed or
        // constructed, so the expression writes over a valid value.
        ++Array.Num;
        if (Element->HasAnyPropertyFlags(CPF_ZeroConstructor)) {
            FMemoryOps::Memzero(Value, SIZE_T(Element->ElementSize));
        } else {
            Element->InitializeValues(Value);
        }
        Stack.ExecuteNextOpcode(Stack.Self, Value);
    }
    Stack.SkipCode(1);
}

// The destination expression of an assignment, evaluated for its address only.
FORCEINLINE uint8* EvaluateDestination(FFrame& Stack) {
    // Both fields are reset first, so a destination that turns out to be None leaves null rather
    // than the previous expression's address. A null Result asks handlers only to record the
    // address.
    Stack.LastAddress = nullptr;
    Stack.LastProperty = nullptr;
    Stack.ExecuteNextOpcode(Stack.Self, nullptr);
    return Stack.LastAddress;
}

FORCEINLINE UClass* AsClassOrNull(UObject* Object) {
    return HasAnyCastFlags(Object, CASTCLASS_Class) ? static_cast<UClass*>(Object) : nullptr;
}

// Both fields stay null unless the object is non-null and its class implements InterfaceClass.
FScriptInterfaceValue InterfaceOf(UObject* Object, UClass* InterfaceClass) {
    FScriptInterfaceValue Out{nullptr, nullptr};
    if (Object != nullptr && Object->GetClass()->HasInterface(InterfaceClass)) {
        Out.Object = Object;
        Out.Interface = UObject::FindInterfacePointer(Object, InterfaceClass);
    }
    return Out;
}

// The bool property a LetBool destination names: the variable's own property, or the element
// property of an array variable.
const UBoolProperty* AsBoolProperty(const UProperty* Property) {
    if (HasAnyCastFlags(Property, CASTCLASS_ArrayProperty)) Property = ScriptLookup::FindArrayElementProperty(Property);
    if (HasAnyCastFlags(Property, CASTCLASS_BoolProperty)) return static_cast<const UBoolProperty*>(Property);
    return nullptr;
}

// Likewise for LetObj: the object-reference family, directly or as an array's elements.
const UObjectPropertyBase* AsObjectProperty(const UProperty* Property) {
    if (HasAnyCastFlags(Property, CASTCLASS_ArrayProperty)) Property = ScriptLookup::FindArrayElementProperty(Property);
    return HasAnyCastFlags(Property, CASTCLASS_ObjectPropertyBase) ? static_cast<const UObjectPropertyBase*>(Property) : nullptr;
}

// Where Let writes a value whose destination turned out to be None; its first 16 bytes are
// cleared before each use.
uint8* const GLetNoneScratch = ScriptDiscard::GNoneArea;

} // namespace ScriptOpcodesDetail

using namespace ScriptOpcodesDetail;

// Context is the object that the expression is evaluated against. Result is where the value goes,
// or null when only LastAddress and LastProperty are wanted.
#define FW_SCRIPT_HANDLER(Name) static void exec##Name(UObject* Context, FFrame& Stack, void* Result)
// The comma expression performs both registrations during static initialization and stores true.
// Handler may differ from Name, so one function can serve several opcodes.
#define FW_REGISTER_OPCODE(Code, Name, Handler)                                                             \
    static const bool GScriptOpcodeRegistered_##Name =                                                      \
        (RegisterOpcodeHandler(Code, &exec##Handler), RecordScriptNative("exec" #Name, &exec##Handler), true)
// This works like FW_REGISTER_OPCODE, but fills the cast table that EX_PrimitiveCast indexes.
#define FW_REGISTER_CAST(Code, Name)                                                                        \
    static const bool GScriptCastRegistered_##Name =                                                        \
        (RegisterCastHandler(Code, &exec##Name), RecordScriptNative("exec" #Name, &exec##Name), true)

// ---- Variables ----

// Frame memory is StructSize bytes of the caller's stack: a property of another struct must not
// address past it.
FORCEINLINE void CheckLocalInFrame(FFrame& Stack, const UProperty* Property) {
    // The sum is unsigned. For example, Offset 24 and size 16 against StructSize 32 gives 40 > 32,
    // so an error is logged. Execution still continues.
    if (FW_UNLIKELY(uint32(Property->Offset) + uint32(Property->GetSize()) > uint32(Stack.Function->StructSize))) {
        Stack.LogFormatWithVerbosity(EVerbosityLevel::Error, u"Local variable %s lies outside the frame of %s",
                                     *NameOrNone(Property), *NameOrNone(Stack.Function));
    }
}

FW_SCRIPT_HANDLER(LocalVariable) {
    UProperty* Property = Stack.ReadObject<UProperty>();
    CheckLocalInFrame(Stack, Property);
    Stack.LastProperty = Property;
    // Locals are addressed from FrameData, while instance variables below are addressed from
    // Context.
    Stack.LastAddress = Stack.FrameData + Property->Offset;
    // Copying happens only when a Result is given, and SkipCopy leaves out values that the discard
    // areas must not receive.
    if (Result && !ScriptDiscard::SkipCopy(Property, Result)) Property->CopyAllToScriptMemory(Result, Stack.LastAddress);
}
FW_REGISTER_OPCODE(EX_LocalVariable, LocalVariable, LocalVariable);

FW_SCRIPT_HANDLER(InstanceVariable) {
    UProperty* Property = Stack.ReadObject<UProperty>();
    Stack.LastProperty = Property;
    // Inside a Context expression, Context is the object left of the dot, so the member is read
    // from that object.
    Stack.LastAddress = reinterpret_cast<uint8*>(Context) + Property->Offset;
    if (Result && !ScriptDiscard::SkipCopy(Property, Result)) Property->CopyAllToScriptMemory(Result, Stack.LastAddress);
}
FW_REGISTER_OPCODE(EX_InstanceVariable, InstanceVariable, InstanceVariable);

FW_SCRIPT_HANDLER(LocalOutVariable) {
    UProperty* Property = Stack.ReadObject<UProperty>();
    Stack.LastProperty = Property;
    // The out-parameter chain is searched for this property, and the first record found wins. That
    // record's Address is where the caller's argument lives.
    FOutParamRecord* Record = Stack.OutParamChain;
    while (Record != nullptr && Record->Property != Property) Record = Record->Next;
    // Without a record the output lives in the frame's own slot.
    if (Record == nullptr) CheckLocalInFrame(Stack, Property);
    Stack.LastAddress = Record ? Record->Address : Stack.FrameData + Property->Offset;
    // When Result is already the output's address, the copy is skipped because it would copy the
    // value onto itself.
    if (Result && Result != Stack.LastAddress && !ScriptDiscard::SkipCopy(Property, Result)) {
        Property->CopyAllToScriptMemory(Result, Stack.LastAddress);
    }
}
FW_REGISTER_OPCODE(EX_LocalOutVariable, LocalOutVariable, LocalOutVariable);

FW_SCRIPT_HANDLER(StructMemberContext) {
    // The member property comes first in the code, followed by the struct expression, which is
    // evaluated for its address only.
    UProperty* Member = Stack.ReadObject<UProperty>();
    Stack.LastProperty = nullptr;
    Stack.LastAddress = nullptr;
    Stack.ExecuteNextOpcode(Stack.Self, nullptr);
    // A non-null LastProperty is how the struct expression reports success. The member address is
    // then the struct address plus Member->Offset.
    if (Stack.LastProperty != nullptr) {
        Stack.LastProperty = Member;
        Stack.LastAddress += Member->Offset;
        if (Result && !ScriptDiscard::SkipCopy(Member, Result)) Member->CopyAllToScriptMemory(Result, Stack.LastAddress);
        return;
    }
    static const FFixedFault Fault(u"Struct expression was None");
    NotifyScriptFault(Context, Stack, Fault.Info);
    // Clearing both fields lets an enclosing assignment see the destination as None.
    Stack.LastAddress = nullptr;
    Stack.LastProperty = nullptr;
}
FW_REGISTER_OPCODE(EX_StructMemberContext, StructMemberContext, StructMemberContext);

FW_SCRIPT_HANDLER(Context) { UObject::EvaluateContextExpression(Context, Stack, Result, false); }
FW_REGISTER_OPCODE(EX_Context, Context, Context);

FW_SCRIPT_HANDLER(Context_FailSilent) { UObject::EvaluateContextExpression(Context, Stack, Result, true); }
FW_REGISTER_OPCODE(EX_Context_FailSilent, Context_FailSilent, Context_FailSilent);

void UObject::EvaluateContextExpression(UObject* Context, FFrame& Stack, void* Result, bool bFailSilent) {
    Stack.LastProperty = nullptr;
    UObject* Object = nullptr;
    // The object expression is evaluated in the caller's Context, not in Self.
    Stack.ExecuteNextOpcode(Context, &Object);
    // A pending-kill object is handled like None, but it gets its own message.
    if (Object != nullptr && !Object->IsPendingKill()) {
        // Skip count, property and type code: only needed when the object is missing.
        Stack.SkipCode(13);
        Stack.ExecuteNextOpcode(Object, Result);
        return;
    }
    if (!bFailSilent) {
        if (Object != nullptr) {
            NotifyFormattedFault(Context, Stack,
                                 FString::Printf(u"Cannot access '%s'. It is pending kill. Property: '%s'",
                                                 *NameOrNone(Object), *NameOrNone(Stack.LastProperty)));
        } else if (Stack.LastProperty != nullptr) {
            NotifyFormattedFault(Context, Stack, FString::Printf(u"Accessed None '%s'", *NameOrNone(Stack.LastProperty)));
        } else {
            static const FFixedFault Fault(u"Accessed None");
            NotifyScriptFault(Context, Stack, Fault.Info);
        }
    }
    // The failure path reads what the success path skipped: a skip count, a field, and then that
    // many bytes of member expression, which are stepped over unevaluated.
    const uint32 Skip = Stack.ReadValue<uint32>();
    UField* Field = nullptr;
    Stack.ReadVariableSize(&Field);
    Stack.SkipCode(Skip);
    Stack.LastAddress = nullptr;
    Stack.LastProperty = nullptr;
    // Result is reset to a default so the caller never reads stale data. Discard areas and fields
    // that are not properties are left alone.
    if (Result != nullptr && HasAnyCastFlags(Field, CASTCLASS_Property) && !ScriptDiscard::IsDiscardArea(Result)) {
        UProperty* Property = static_cast<UProperty*>(Field);
        // Zero-constructed types without a destructor are simply zeroed over ElementSize bytes.
        // Other types go through ResetValue.
        if (Property->HasAllPropertyFlags(CPF_ZeroConstructor | CPF_NoDestructor)) {
            FMemoryOps::Memzero(Result, SIZE_T(Property->ElementSize));
        } else {
            Property->ResetValue(Result);
        }
    }
}

FW_SCRIPT_HANDLER(InterfaceContext) {
    FScriptInterfaceValue Value{nullptr, nullptr};
    Stack.ExecuteNextOpcode(Context, &Value);
    // Only the object half of the interface value is passed on.
    if (Result) *static_cast<UObject**>(Result) = Value.Object;
}
FW_REGISTER_OPCODE(EX_InterfaceContext, InterfaceContext, InterfaceContext);

// ---- Flow ----

FW_SCRIPT_HANDLER(Nothing) {}
FW_REGISTER_OPCODE(EX_Nothing, Nothing, Nothing);
FW_REGISTER_OPCODE(EX_NothingOp4a, NothingOp4a, Nothing);
FW_REGISTER_OPCODE(EX_Breakpoint, Breakpoint, Nothing);
FW_REGISTER_OPCODE(EX_Tracepoint, Tracepoint, Nothing);
FW_REGISTER_OPCODE(EX_WireTracepoint, WireTracepoint, Nothing);

FW_SCRIPT_HANDLER(Jump) { Stack.JumpTo(Stack.ReadCodeOffset()); }
FW_REGISTER_OPCODE(EX_Jump, Jump, Jump);

FW_SCRIPT_HANDLER(JumpIfNot) {
    // The offset operand precedes the condition expression, so it must be read first. The jump is
    // taken only when the flag byte is zero.
    const int32 Offset = Stack.ReadCodeOffset();
    uint8 Flag = 0;
    Stack.ExecuteNextOpcode(Stack.Self, &Flag);
    if (Flag == 0) Stack.JumpTo(Offset);
}
FW_REGISTER_OPCODE(EX_JumpIfNot, JumpIfNot, JumpIfNot);

FW_SCRIPT_HANDLER(ComputedJump) {
    int32 Offset = 0;
    // The target is the int32 value of an expression rather than an operand.
    Stack.ExecuteNextOpcode(Stack.Self, &Offset);
    Stack.JumpTo(Offset);
}
FW_REGISTER_OPCODE(EX_ComputedJump, ComputedJump, ComputedJump);

// Offsets are popped in last-in-first-out order by the pop opcodes.
FW_SCRIPT_HANDLER(PushExecutionFlow) { Stack.FlowStack.Push(uint32(Stack.ReadCodeOffset())); }
FW_REGISTER_OPCODE(EX_PushExecutionFlow, PushExecutionFlow, PushExecutionFlow);

FW_SCRIPT_HANDLER(PopExecutionFlow) {
    // On an empty stack, the error is logged and execution falls through to the next opcode.
    if (Stack.FlowStack.IsEmpty()) {
        Stack.LogWithVerbosity(EVerbosityLevel::Error, u"Tried to pop from an empty flow stack");
        return;
    }
    Stack.JumpTo(int32(Stack.FlowStack.Pop()));
}
FW_REGISTER_OPCODE(EX_PopExecutionFlow, PopExecutionFlow, PopExecutionFlow);

FW_SCRIPT_HANDLER(PopExecutionFlowIfNot) {
    uint8 Flag = 0;
    Stack.ExecuteNextOpcode(Stack.Self, &Flag);
    // The jump to the saved offset happens only when the condition is false.
    if (Flag == 0) execPopExecutionFlow(Context, Stack, Result);
}
FW_REGISTER_OPCODE(EX_PopExecutionFlowIfNot, PopExecutionFlowIfNot, PopExecutionFlowIfNot);

FW_SCRIPT_HANDLER(Assert) {
    // The operands are read in order: a 16-bit line, a debug byte, then the condition, which is
    // evaluated as an int32.
    const uint16 Line = Stack.ReadValue<uint16>();
    const uint8 bDebug = Stack.ReadByte();
    int32 Value = 0;
    Stack.ExecuteNextOpcode(Stack.Self, &Value);
    if (Value == 0) {
        Stack.LogFormat(u"%s", *Stack.DescribeScriptStack());
        // The script stack is logged on every failure, but the error itself is logged only when
        // the debug byte is non-zero.
        if (bDebug) Stack.LogFormatWithVerbosity(EVerbosityLevel::Error, u"Assertion failed, line %i", int32(Line));
    }
}
FW_REGISTER_OPCODE(EX_Assert, Assert, Assert);

FW_SCRIPT_HANDLER(EndFunctionParms) {
    // Leaves the byte in place so that the argument loop that looks for it stops.
    --Stack.CodePtr;
}
FW_REGISTER_OPCODE(EX_EndFunctionParms, EndFunctionParms, EndFunctionParms);

FW_SCRIPT_HANDLER(EndOfScript) {
    LowLevelFatalError(__FILE__, __LINE__, u"Execution beyond end of script in %s on %s",
                       *Stack.Function->GetClassAndPathName(), *Stack.Self->GetClassAndPathName());
}
FW_REGISTER_OPCODE(EX_EndOfScript, EndOfScript, EndOfScript);

// ---- Calls ----

FW_SCRIPT_HANDLER(VirtualFunction) {
    const FName Name = Stack.ReadName();
    // Looking the function up by name on Context's class means the object's own override is the
    // one called. FinalFunction reads a fixed function object instead.
    UObject::CallFunctionFromFrame(Context, Stack, Result, Context->LookupFunctionChecked(Name));
}
FW_REGISTER_OPCODE(EX_VirtualFunction, VirtualFunction, VirtualFunction);

FW_SCRIPT_HANDLER(FinalFunction) { UObject::CallFunctionFromFrame(Context, Stack, Result, Stack.ReadObject<UFunction>()); }
FW_REGISTER_OPCODE(EX_FinalFunction, FinalFunction, FinalFunction);

// ---- Constants ----

FW_SCRIPT_HANDLER(IntConst) { *static_cast<int32*>(Result) = Stack.ReadInt32(); }
FW_REGISTER_OPCODE(EX_IntConst, IntConst, IntConst);
FW_REGISTER_OPCODE(EX_SkipOffsetConst, SkipOffsetConst, IntConst);

FW_SCRIPT_HANDLER(FloatConst) { *static_cast<float*>(Result) = Stack.ReadFloat(); }
FW_REGISTER_OPCODE(EX_FloatConst, FloatConst, FloatConst);

FW_SCRIPT_HANDLER(StringConst) {
    // Find the terminator inside the bytecode before reading anything.
    const int32 Remaining = Stack.Function->Bytecode.Num() - Stack.GetCodeOffset();
    int32 Length = 0;
    while (Length < Remaining && Stack.CodePtr[Length] != 0) ++Length;
    // RequireCode covers the string plus its zero terminator. For "ab\0", Length is 2, three bytes
    // are required, and CodePtr advances by 3.
    Stack.RequireCode(SIZE_T(Length) + 1);
    FString Value;
    TArray<TCHAR>& Chars = Value.GetCharArray();
    Chars.AddUninitialized(Length + 1);
    for (int32 Index = 0; Index < Length; ++Index) {
        const uint8 Byte = Stack.CodePtr[Index];
        // Bytes of 0x80 and above are replaced by '?', so only 7-bit characters survive.
        Chars[Index] = Byte >= 0x80 ? TCHAR('?') : TCHAR(Byte);
    }
    Chars[Length] = 0;
    // An empty string keeps no character array at all, not even a lone terminator.
    if (Length == 0) Chars.Empty();
    Stack.CodePtr += Length + 1;
    // The characters are still consumed when the value is discarded, so the code pointer stays in
    // step.
    if (!ScriptDiscard::IsDiscardArea(Result)) *static_cast<FString*>(Result) = std::move(Value);
}
FW_REGISTER_OPCODE(EX_StringConst, StringConst, StringConst);

FW_SCRIPT_HANDLER(UnicodeStringConst) {
    // Units are two bytes each. RequireCode runs only when the scan reaches the end of the
    // bytecode.
    const int32 Remaining = (Stack.Function->Bytecode.Num() - Stack.GetCodeOffset()) / 2;
    int32 Length = 0;
    for (;; ++Length) {
        if (Length >= Remaining) Stack.RequireCode(SIZE_T(Length + 1) * 2);
        uint16 Unit;
        FMemoryOps::Memcpy(&Unit, Stack.CodePtr + Length * 2, 2);
        if (Unit == 0) break;
    }
    FString Value;
    if (Length > 0) {
        TArray<TCHAR>& Chars = Value.GetCharArray();
        Chars.AddUninitialized(Length + 1);
        FMemoryOps::Memcpy(Chars.GetData(), Stack.CodePtr, SIZE_T(Length) * 2);
        Chars[Length] = 0;
    }
    // For the units 'h', 'i', 0, Length is 2 and the pointer advances 6 bytes.
    Stack.CodePtr += (Length + 1) * 2;
    if (!ScriptDiscard::IsDiscardArea(Result)) *static_cast<FString*>(Result) = std::move(Value);
}
FW_REGISTER_OPCODE(EX_UnicodeStringConst, UnicodeStringConst, UnicodeStringConst);

FW_SCRIPT_HANDLER(ObjectConst) { *static_cast<UObject**>(Result) = Stack.ReadObject(); }
FW_REGISTER_OPCODE(EX_ObjectConst, ObjectConst, ObjectConst);

FW_SCRIPT_HANDLER(NameConst) { *static_cast<FName*>(Result) = Stack.ReadName(); }
FW_REGISTER_OPCODE(EX_NameConst, NameConst, NameConst);

// Rotation and vector constants share this handler, which reads three floats.
FW_SCRIPT_HANDLER(VectorConst) {
    float* Out = static_cast<float*>(Result);
    Out[0] = Stack.ReadFloat();
    Out[1] = Stack.ReadFloat();
    Out[2] = Stack.ReadFloat();
}
FW_REGISTER_OPCODE(EX_RotationConst, RotationConst, VectorConst);
FW_REGISTER_OPCODE(EX_VectorConst, VectorConst, VectorConst);

FW_SCRIPT_HANDLER(TransformConst) {
    float* Out = static_cast<float*>(Result);
    // Ten floats fill a twelve-float layout. Slots 0–3 take four, slots 4–6 take three, slot 7 is
    // zeroed, slots 8–10 take three, and slot 11 is zeroed.
    for (int32 Index = 0; Index < 4; ++Index) Out[Index] = Stack.ReadFloat();
    for (int32 Index = 4; Index < 7; ++Index) Out[Index] = Stack.ReadFloat();
    Out[7] = 0.0f;
    for (int32 Index = 8; Index < 11; ++Index) Out[Index] = Stack.ReadFloat();
    Out[11] = 0.0f;
}
FW_REGISTER_OPCODE(EX_TransformConst, TransformConst, TransformConst);

FW_SCRIPT_HANDLER(ByteConst) { *static_cast<uint8*>(Result) = Stack.ReadByte(); }
FW_REGISTER_OPCODE(EX_ByteConst, ByteConst, ByteConst);

// The byte operand is widened, giving a value from 0 to 255.
FW_SCRIPT_HANDLER(IntConstByte) { *static_cast<int32*>(Result) = int32(Stack.ReadByte()); }
FW_REGISTER_OPCODE(EX_IntConstByte, IntConstByte, IntConstByte);

FW_SCRIPT_HANDLER(IntZero) { *static_cast<int32*>(Result) = 0; }
FW_REGISTER_OPCODE(EX_IntZero, IntZero, IntZero);

FW_SCRIPT_HANDLER(IntOne) { *static_cast<int32*>(Result) = 1; }
FW_REGISTER_OPCODE(EX_IntOne, IntOne, IntOne);

// Bools are written as a single byte, 1 or 0.
FW_SCRIPT_HANDLER(True) { *static_cast<uint8*>(Result) = 1; }
FW_REGISTER_OPCODE(EX_True, True, True);

FW_SCRIPT_HANDLER(False) { *static_cast<uint8*>(Result) = 0; }
FW_REGISTER_OPCODE(EX_False, False, False);

FW_SCRIPT_HANDLER(TextConst) {
    FString Source, Key, Namespace;
    // The three string expressions are always consumed, in the order source, key, namespace, even
    // when the result is discarded.
    Stack.ExecuteNextOpcode(Stack.Self, &Source);
    Stack.ExecuteNextOpcode(Stack.Self, &Key);
    Stack.ExecuteNextOpcode(Stack.Self, &Namespace);
    if (ScriptDiscard::IsDiscardArea(Result)) return;
    *static_cast<FText*>(Result) = FText(std::move(Source), std::move(Namespace), std::move(Key), 0);
}
FW_REGISTER_OPCODE(EX_TextConst, TextConst, TextConst);

FW_SCRIPT_HANDLER(Self) { *static_cast<UObject**>(Result) = Context; }
FW_REGISTER_OPCODE(EX_Self, Self, Self);

FW_SCRIPT_HANDLER(NoObject) { *static_cast<UObject**>(Result) = nullptr; }
FW_REGISTER_OPCODE(EX_NoObject, NoObject, NoObject);

FW_SCRIPT_HANDLER(NullInterface) { *static_cast<FScriptInterfaceValue*>(Result) = FScriptInterfaceValue{nullptr, nullptr}; }
FW_REGISTER_OPCODE(EX_NullInterface, NullInterface, NullInterface);

FW_SCRIPT_HANDLER(StructConst) {
    UStruct* Struct = Stack.ReadObject<UStruct>();
    // This int32 operand is read and ignored.
    Stack.ReadInt32();
    const bool bDiscard = ScriptDiscard::IsDiscardArea(Result);
    uint8* Out = static_cast<uint8*>(Result);
    if (bDiscard) {
        // The members are still evaluated, into a value of the struct's own size, then dropped.
        Out = static_cast<uint8*>(alloca(SIZE_T(Struct->StructSize) + 16));
        Out = reinterpret_cast<uint8*>((UPTRINT(Out) + 15) & ~UPTRINT(15));
        FMemoryOps::Memzero(Out, SIZE_T(Struct->StructSize));
    }
    // Values follow PropertyChain order, one per element of each property's ArrayDim, and then a
    // terminator byte.
    for (UProperty* Property = Struct->PropertyChain; Property != nullptr; Property = Property->NextInPropertyLink) {
        for (int32 Index = 0; Index < Property->ArrayDim; ++Index) {
            Stack.ExecuteNextOpcode(Stack.Self, Out + Property->Offset + Index * Property->ElementSize);
        }
    }
    Stack.SkipCode(1);
    if (bDiscard) {
        for (UProperty* Property = Struct->PropertyChain; Property != nullptr; Property = Property->NextInPropertyLink) {
            // Discarded members are destroyed once all have been evaluated.
            Property->DestroyElements(Out + Property->Offset);
        }
    }
}
FW_REGISTER_OPCODE(EX_StructConst, StructConst, StructConst);

FW_SCRIPT_HANDLER(ArrayConst) {
    UProperty* Element = Stack.ReadObject<UProperty>();
    // As in StructConst, this int32 is read and ignored.
    Stack.ReadInt32();
    FScriptArrayValue Discarded{nullptr, 0, 0};
    const bool bDiscard = ScriptDiscard::IsDiscardArea(Result);
    FScriptArrayValue& Array = bDiscard ? Discarded : *static_cast<FScriptArrayValue*>(Result);
    // The existing contents are destroyed and freed before filling, so the constant replaces the
    // array instead of appending to it.
    DestroyArrayElements(Array, Element);
    Array.Num = 0;
    SetArrayCapacity(Array, 0, Element);
    FillArrayElements(Stack, Array, Element, EX_EndArrayConst);
    if (bDiscard) {
        // A discarded array is built in a local value, then emptied and freed here.
        DestroyArrayElements(Array, Element);
        SetArrayCapacity(Array, 0, Element);
    }
}
FW_REGISTER_OPCODE(EX_ArrayConst, ArrayConst, ArrayConst);

FW_SCRIPT_HANDLER(SetArray) {
    uint8* Address = EvaluateDestination(Stack);
    // LastProperty comes from the destination expression. A non-array destination yields a null
    // element property.
    const UProperty* Element = ScriptLookup::FindArrayElementProperty(Stack.LastProperty);
    if (Address == nullptr || Element == nullptr) {
        // Nowhere to put the elements: they are still evaluated, into the scratch area that
        // assignments through None use.
        while (Stack.PeekByte() != EX_EndArray) {
            FMemoryOps::Memzero(GLetNoneScratch, 16);
            Stack.ExecuteNextOpcode(Stack.Self, GLetNoneScratch);
        }
        Stack.SkipCode(1);
        return;
    }
    FScriptArrayValue& Array = *reinterpret_cast<FScriptArrayValue*>(Address);
    DestroyArrayElements(Array, Element);
    Array.Num = 0;
    SetArrayCapacity(Array, 0, Element);
    FillArrayElements(Stack, Array, Element, EX_EndArray);
}
FW_REGISTER_OPCODE(EX_SetArray, SetArray, SetArray);

// ---- Assignment ----

FW_SCRIPT_HANDLER(Let) {
    Stack.LastAddress = nullptr;
    // The destination is evaluated for its address only. The value expression is then evaluated
    // straight into that address, so the value's handler performs the store.
    Stack.ExecuteNextOpcode(Stack.Self, nullptr);
    if (Stack.LastAddress == nullptr) {
        static const FFixedFault Fault(u"Attempt to assign variable through None");
        NotifyScriptFault(Context, Stack, Fault.Info);
        FMemoryOps::Memzero(GLetNoneScratch, 16);
        Stack.LastAddress = GLetNoneScratch;
    }
    Stack.ExecuteNextOpcode(Stack.Self, Stack.LastAddress);
}
FW_REGISTER_OPCODE(EX_Let, Let, Let);

FW_SCRIPT_HANDLER(LetBool) {
    uint8* Address = EvaluateDestination(Stack);
    // The value is written through SetPropertyValue rather than stored as a raw byte.
    const UBoolProperty* Property = AsBoolProperty(Stack.LastProperty);
    uint8 Flag = 0;
    // The value is always evaluated so the code pointer moves past it, even when nothing is
    // stored.
    Stack.ExecuteNextOpcode(Stack.Self, &Flag);
    // A destination through None is skipped without a fault.
    if (Address != nullptr && Property != nullptr) Property->SetPropertyValue(Address, Flag != 0);
}
FW_REGISTER_OPCODE(EX_LetBool, LetBool, LetBool);

// LetObj and LetWeakObjPtr: the kind stores the object as it keeps references (strong, weak).
static void LetObjectReference(UObject* Context, FFrame& Stack, const FFixedFault& NoneFault) {
    uint8* Address = EvaluateDestination(Stack);
    // The value is still evaluated after the fault, and the store happens only when both the
    // address and an object-family property exist.
    if (Address == nullptr) NotifyScriptFault(Context, Stack, NoneFault.Info);
    const UObjectPropertyBase* Property = AsObjectProperty(Stack.LastProperty);
    UObject* Object = nullptr;
    Stack.ExecuteNextOpcode(Stack.Self, &Object);
    if (Address != nullptr && Property != nullptr) Property->SetObjectValue(Address, Object);
}

// Each opcode passes its own static fault, so each keeps its own record.
FW_SCRIPT_HANDLER(LetObj) {
    static const FFixedFault Fault(u"Attempt to assign variable through None");
    LetObjectReference(Context, Stack, Fault);
}
FW_REGISTER_OPCODE(EX_LetObj, LetObj, LetObj);

FW_SCRIPT_HANDLER(LetWeakObjPtr) {
    static const FFixedFault Fault(u"Attempt to assign variable through None");
    LetObjectReference(Context, Stack, Fault);
}
FW_REGISTER_OPCODE(EX_LetWeakObjPtr, LetWeakObjPtr, LetWeakObjPtr);

FW_SCRIPT_HANDLER(LetValueOnPersistentFrame) {
    Stack.LastProperty = nullptr;
    Stack.LastAddress = nullptr;
    UProperty* Property = Stack.ReadObject<UProperty>();
    Stack.LastProperty = Property;
    // The property's owning struct must be a function, and the persistent frame is looked up for
    // that function on Self's class.
    UStruct* Owner = UObject::FindOwningStruct(Property->GetOuter());
    UFunction* OwnerFunction = HasAnyCastFlags(Owner, CASTCLASS_Function) ? static_cast<UFunction*>(Owner) : nullptr;
    uint8* Frame = OwnerFunction ? Stack.Self->GetClass()->GetPersistentFrame(Stack.Self, OwnerFunction) : nullptr;
    if (Frame == nullptr) {
        // Writing anywhere else would corrupt memory of unknown size: refuse the bytecode.
        Stack.LogFormatWithVerbosity(EVerbosityLevel::Error, u"No persistent frame for %s on %s",
                                     *NameOrNone(Owner), *NameOrNone(Stack.Self->GetClass()));
        return;
    }
    // The value is evaluated directly into the frame slot at Property->Offset.
    Stack.ExecuteNextOpcode(Stack.Self, Frame + Property->Offset);
}
FW_REGISTER_OPCODE(EX_LetValueOnPersistentFrame, LetValueOnPersistentFrame, LetValueOnPersistentFrame);

// ---- Casts ----

FW_SCRIPT_HANDLER(MetaCast) {
    UClass* Target = Stack.ReadObject<UClass>();
    UObject* Object = nullptr;
    Stack.ExecuteNextOpcode(Stack.Self, &Object);
    // The evaluated object must itself be a class deriving from Target. Any other object gives
    // null.
    UClass* AsClass = AsClassOrNull(Object);
    *static_cast<UObject**>(Result) = (AsClass != nullptr && AsClass->DerivesFrom(Target)) ? Object : nullptr;
}
FW_REGISTER_OPCODE(EX_MetaCast, MetaCast, MetaCast);

FW_SCRIPT_HANDLER(DynamicCast) {
    UClass* Target = Stack.ReadObject<UClass>();
    UObject* Object = nullptr;
    Stack.ExecuteNextOpcode(Stack.Self, &Object);
    *static_cast<UObject**>(Result) = nullptr;
    // Interface targets receive an object-and-interface pair, and other targets receive an
    // IsA-checked object pointer.
    if (Target->HasAnyClassFlags(CLF_Interface)) {
        *static_cast<FScriptInterfaceValue*>(Result) = InterfaceOf(Object, Target);
        return;
    }
    *static_cast<UObject**>(Result) = (Object != nullptr && Object->IsA(Target)) ? Object : nullptr;
}
FW_REGISTER_OPCODE(EX_DynamicCast, DynamicCast, DynamicCast);

FW_SCRIPT_HANDLER(ObjectToInterface) {
    // A target operand that is not a class becomes null before the interface check.
    UClass* Target = AsClassOrNull(Stack.ReadObject());
    UObject* Object = nullptr;
    Stack.ExecuteNextOpcode(Stack.Self, &Object);
    *static_cast<FScriptInterfaceValue*>(Result) = InterfaceOf(Object, Target);
}
FW_REGISTER_CAST(CST_ObjectToInterface, ObjectToInterface);

FW_SCRIPT_HANDLER(ObjectToBool) {
    UObject* Object = nullptr;
    Stack.ExecuteNextOpcode(Stack.Self, &Object);
    *static_cast<uint8*>(Result) = Object != nullptr ? 1 : 0;
}
FW_REGISTER_CAST(CST_ObjectToBool, ObjectToBool);

FW_SCRIPT_HANDLER(InterfaceToBool) {
    FScriptInterfaceValue Value{nullptr, nullptr};
    Stack.ExecuteNextOpcode(Stack.Self, &Value);
    *static_cast<uint8*>(Result) = Value.Object != nullptr ? 1 : 0;
}
FW_REGISTER_CAST(CST_InterfaceToBool, InterfaceToBool);

// This takes the same operands as ObjectToInterface.
FW_SCRIPT_HANDLER(InterfaceCast) { execObjectToInterface(Context, Stack, Result); }
FW_REGISTER_OPCODE(EX_InterfaceCast, InterfaceCast, InterfaceCast);

FW_SCRIPT_HANDLER(InterfaceToInterface) {
    UClass* Target = AsClassOrNull(Stack.ReadObject());
    FScriptInterfaceValue Value{nullptr, nullptr};
    Stack.ExecuteNextOpcode(Stack.Self, &Value);
    *static_cast<FScriptInterfaceValue*>(Result) = InterfaceOf(Value.Object, Target);
}
FW_REGISTER_OPCODE(EX_InterfaceToInterface, InterfaceToInterface, InterfaceToInterface);

FW_SCRIPT_HANDLER(InterfaceToObject) {
    UClass* Target = AsClassOrNull(Stack.ReadObject());
    FScriptInterfaceValue Value{nullptr, nullptr};
    Stack.ExecuteNextOpcode(Stack.Self, &Value);
    *static_cast<UObject**>(Result) = (Value.Object != nullptr && Value.Object->IsA(Target)) ? Value.Object : nullptr;
}
FW_REGISTER_OPCODE(EX_InterfaceToObject, InterfaceToObject, InterfaceToObject);

FW_SCRIPT_HANDLER(PrimitiveCast) {
    const uint8 Code = Stack.ReadByte();
    // The cast table has 255 entries: code 0xFF has no slot at all.
    const FScriptOpcodeHandler Handler = Code < 255 ? GScriptCastHandlers[Code] : &UnregisteredOpcode;
    // The cast runs with Self as its context and writes into this opcode's own Result.
    Handler(Stack.Self, Stack, Result);
}
FW_REGISTER_OPCODE(EX_PrimitiveCast, PrimitiveCast, PrimitiveCast);

// ---- Script delegates ----

FW_SCRIPT_HANDLER(InstanceDelegate) {
    const FName Name = Stack.ReadName();
    FScriptBinding& Out = *static_cast<FScriptBinding*>(Result);
    // A None name also clears the object, which makes the binding stale.
    Out.Object = Name.IsNone() ? nullptr : Context;
    Out.FunctionName = Name;
}
FW_REGISTER_OPCODE(EX_InstanceDelegate, InstanceDelegate, InstanceDelegate);

FW_SCRIPT_HANDLER(LetDelegate) {
    FScriptBinding* Destination = reinterpret_cast<FScriptBinding*>(EvaluateDestination(Stack));
    FScriptBinding Value;
    Stack.ExecuteNextOpcode(Stack.Self, &Value);
    if (Destination != nullptr) {
        // The object is re-stored from the resolved value, so a binding whose object has gone
        // becomes a null object.
        Destination->Object = Value.Object.Get();
        Destination->FunctionName = Value.FunctionName;
    }
}
FW_REGISTER_OPCODE(EX_LetDelegate, LetDelegate, LetDelegate);

FW_SCRIPT_HANDLER(LetMulticastDelegate) {
    FMulticastScriptDelegate* Destination = reinterpret_cast<FMulticastScriptDelegate*>(EvaluateDestination(Stack));
    FMulticastScriptDelegate Value;
    Stack.ExecuteNextOpcode(Stack.Self, &Value);
    // The whole invocation list is replaced by the value's list.
    if (Destination != nullptr && Destination != &Value) Destination->InvocationList = Value.InvocationList;
}
FW_REGISTER_OPCODE(EX_LetMulticastDelegate, LetMulticastDelegate, LetMulticastDelegate);

FW_SCRIPT_HANDLER(BindDelegate) {
    // The name operand precedes the destination and object expressions.
    const FName Name = Stack.ReadName();
    FScriptBinding* Destination = reinterpret_cast<FScriptBinding*>(EvaluateDestination(Stack));
    UObject* Object = nullptr;
    Stack.ExecuteNextOpcode(Stack.Self, &Object);
    if (Destination != nullptr) {
        Destination->Object = Object;
        Destination->FunctionName = Name;
    }
}
FW_REGISTER_OPCODE(EX_BindDelegate, BindDelegate, BindDelegate);

FW_SCRIPT_HANDLER(AddMulticastDelegate) {
    FMulticastScriptDelegate* Destination = reinterpret_cast<FMulticastScriptDelegate*>(EvaluateDestination(Stack));
    FScriptBinding Binding;
    Stack.ExecuteNextOpcode(Stack.Self, &Binding);
    if (Destination == nullptr) return;
    // A binding equal to one already present is not added twice. Stale entries are pruned
    // afterwards, keeping the order.
    if (Destination->FindBinding(Binding) == INDEX_NONE) Destination->InvocationList.Add(Binding);
    Destination->RemoveStaleBindings();
}
FW_REGISTER_OPCODE(EX_AddMulticastDelegate, AddMulticastDelegate, AddMulticastDelegate);

FW_SCRIPT_HANDLER(RemoveMulticastDelegate) {
    FMulticastScriptDelegate* Destination = reinterpret_cast<FMulticastScriptDelegate*>(EvaluateDestination(Stack));
    FScriptBinding Binding;
    Stack.ExecuteNextOpcode(Stack.Self, &Binding);
    if (Destination == nullptr) return;
    const int32 Index = Destination->FindBinding(Binding);
    // RemoveAt keeps the remaining order, unlike the swap removal used during broadcast.
    if (Index != INDEX_NONE) Destination->InvocationList.RemoveAt(Index);
    Destination->RemoveStaleBindings();
}
FW_REGISTER_OPCODE(EX_RemoveMulticastDelegate, RemoveMulticastDelegate, RemoveMulticastDelegate);

FW_SCRIPT_HANDLER(ClearMulticastDelegate) {
    FMulticastScriptDelegate* Destination = reinterpret_cast<FMulticastScriptDelegate*>(EvaluateDestination(Stack));
    // No value expression follows, so only the destination is read.
    if (Destination != nullptr) Destination->InvocationList.Empty();
}
FW_REGISTER_OPCODE(EX_ClearMulticastDelegate, ClearMulticastDelegate, ClearMulticastDelegate);
