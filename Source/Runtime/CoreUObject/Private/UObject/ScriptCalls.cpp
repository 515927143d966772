// Calling reflected functions: with a parameter block from native code, with arguments read from
// the caller's bytecode, and from a line of text. All frame memory, parameter blocks and
// out-parameter records are stack memory of the call.
#include "UObject/Script.h"

#include "Internationalization/Text.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CoreGlobals.h"
#include "Misc/FeedbackContext.h"
#include "Misc/Parse.h"
#include "UObject/BoolProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/Property.h"
#include "UObject/ScriptOpcodes.h"
#include "ScriptLookup.h"


namespace ScriptCallsDetail {

// Returns the field as a property when its cast flags mark it as one, else null. The loops below
// use the null to skip or to stop at children that are not properties.
FORCEINLINE UProperty* AsProperty(UField* Field) {
    return HasAnyCastFlags(Field, CASTCLASS_Property) ? static_cast<UProperty*>(Field) : nullptr;
}

// Constructs FirstInitializedProperty and every property after it in the child chain.
void InitializeLocals(const UFunction* Function, uint8* Frame) {
    // Walks the Next chain from FirstInitializedProperty onward, so only fields from that point
    // are constructed. Parameters earlier in the chain are left to the copied block or to argument
    // evaluation, and non-property fields are skipped.
    for (UField* Field = Function->FirstInitializedProperty; Field != nullptr; Field = Field->Next) {
        if (UProperty* Property = AsProperty(Field)) Property->InitializeElements(Frame + Property->Offset);
    }
}

// Tail always points at the Next slot of the last record, or at the chain head while the chain is
// empty, so each append is constant time and keeps parameter order. Example: head null and Tail is
// &head; appending A sets head to A and Tail to &A->Next.
FORCEINLINE void AppendRecord(FOutParamRecord**& Tail, FOutParamRecord* Record) {
    *Tail = Record;
    Tail = &Record->Next;
}

} // namespace ScriptCallsDetail

using namespace ScriptCallsDetail;

// ---- With a parameter block ----

void UObject::InvokeReflectedFunction(UFunction* Function, void* Parms) {
    // A pending-kill object runs nothing, and the caller's block, return slot included, is left as
    // it was.
    if (IsPendingKill()) return;
    // A native function first asks where the call runs: the 1 bit sends it to the remote side, the
    // 2 bit lets it run here as well, and an answer with only the 1 bit stops after sending. A
    // script function without bytecode has nothing to run.
    if (Function->FunctionFlags & FNF_Native) {
        const int32 Where = ResolveFunctionCallSpace(Function, Parms, nullptr);
        if (Where & 1) SendRemoteFunctionCall(Function, Parms, nullptr, nullptr);
        if (!(Where & 2)) return;
    } else if (Function->Bytecode.Num() == 0) {
        return;
    }

    // An event that lives in the class's event graph: the graph function runs from the event's
    // entry offset, its single parameter.
    int32 EntryOffset = 0;
    if (Function->EventGraphFunction != nullptr) {
        EntryOffset = Function->EventGraphCallOffset;
        // EntryOffset is a local of this call, so Parms stays valid until the end; from here
        // ParmsSize, the out-parameter walk and the teardown all refer to the graph function, not
        // to the event.
        Parms = &EntryOffset;
        Function = Function->EventGraphFunction;
    }

    // A persistent frame belongs to the class and keeps its contents between calls, so it is
    // neither zeroed, constructed nor destroyed here; only its parameter bytes are overwritten.
    uint8* Frame = GetClass()->GetPersistentFrame(this, Function);
    const bool bPersistentFrame = Frame != nullptr;
    const int32 ParmsSize = Function->ParameterBlockSize;
    if (!bPersistentFrame) {
        // A stack frame gets the parameter block at its start and zeroes the rest. Example:
        // StructSize 48 and ParmsSize 16 zeroes bytes 16 to 47 before InitializeLocals constructs
        // the locals there.
        Frame = FW_SCRIPT_STACK_ALLOC(Function->StructSize);
        if (Function->StructSize > ParmsSize) FMemoryOps::Memzero(Frame + ParmsSize, SIZE_T(Function->StructSize - ParmsSize));
    }
    // A bitwise copy, so the frame's parameters share whatever the caller's block holds; the
    // teardown below decides who releases each one.
    if (ParmsSize > 0) FMemoryOps::Memcpy(Frame, Parms, SIZE_T(ParmsSize));

    FFrame Stack(this, Function, Frame);
    // Records point into the caller's block, not the frame, so outputs written through them reach
    // the caller. The walk stops at the first child that is not a parameter, since parameters lead
    // the chain.
    if (Function->FunctionFlags & FNF_HasOutParams) {
        FOutParamRecord** Tail = &Stack.OutParamChain;
        for (UField* Field = Function->Children; Field != nullptr; Field = Field->Next) {
            UProperty* Property = AsProperty(Field);
            if (Property == nullptr || !Property->HasAnyPropertyFlags(CPF_Parm)) break;
            if (Property->HasAnyPropertyFlags(CPF_OutParm)) {
                FOutParamRecord* Record = reinterpret_cast<FOutParamRecord*>(FW_SCRIPT_STACK_ALLOC(sizeof(FOutParamRecord)));
                *Record = FOutParamRecord{Property, static_cast<uint8*>(Parms) + Property->Offset, nullptr};
                AppendRecord(Tail, Record);
            }
        }
    }
    if (!bPersistentFrame) InitializeLocals(Function, Frame);

    // A function without a return value gets no result address rather than one past its block.
    void* Result = Function->ReturnSlotOffset != 0xFFFF ? static_cast<uint8*>(Parms) + Function->ReturnSlotOffset : nullptr;
    // The return value is written straight into the caller's block at the return slot, not into
    // the frame's copy.
    Function->Invoke(this, Stack, Result);

    if (!bPersistentFrame) {
        // A property ending past the parameter block is a local and is destroyed in the frame. A
        // non-output parameter inside the block is copied bitwise back over the caller's slot, so
        // the caller's later destruction releases what the function left. Outputs were written
        // through their records and are skipped. Example: ParmsSize 16, a local at offset 16 of
        // size 8 ends at 24, which is past 16, so it is destroyed.
        for (UProperty* Property = Function->DestructorChain; Property != nullptr; Property = Property->NextInDestructorLink) {
            const int32 End = Property->Offset + Property->GetSize();
            if (End > ParmsSize) {
                Property->DestroyElements(Frame + Property->Offset);
            } else if (!Property->HasAnyPropertyFlags(CPF_OutParm)) {
                // The caller destroys its block later: hand back what the function left there.
                FMemoryOps::Memcpy(static_cast<uint8*>(Parms) + Property->Offset, Frame + Property->Offset,
                                   SIZE_T(Property->GetSize()));
            }
        }
    }
}

// ---- From bytecode ----

namespace ScriptCallsDetail {
// Declared ahead so that CallFunctionFromFrame can pass it either the caller's result or a buffer
// of its own.
void CallFromFrameInto(UObject* Context, FFrame& Stack, void* Result, UFunction* Function);
}

void UObject::CallFunctionFromFrame(UObject* Context, FFrame& Stack, void* Result, UFunction* Function) {
    // A function without a return property calls straight through with the discard area itself.
    // With one, the fresh buffer is zeroed so that DestroyElements afterwards sees a valid value
    // even if the callee never writes it.
    if (ScriptDiscard::IsDiscardArea(Result)) {
        // A call whose value is dropped returns into a buffer of the value's own size, and the
        // value is destroyed afterwards.
        if (UProperty* ReturnProperty = ScriptLookup::FindReturnProperty(Function)) {
            uint8* Value = FW_SCRIPT_STACK_ALLOC(ReturnProperty->GetSize());
            FMemoryOps::Memzero(Value, SIZE_T(ReturnProperty->GetSize()));
            ScriptCallsDetail::CallFromFrameInto(Context, Stack, Value, Function);
            ReturnProperty->DestroyElements(Value);
            return;
        }
    }
    ScriptCallsDetail::CallFromFrameInto(Context, Stack, Result, Function);
}

void ScriptCallsDetail::CallFromFrameInto(UObject* Context, FFrame& Stack, void* Result, UFunction* Function) {
    // The arguments of a native call are still unevaluated bytecode in the caller's stream.
    if (Function->FunctionFlags & FNF_Native) {
        uint8* Buffer = FW_SCRIPT_STACK_ALLOC(Function->ParameterBlockSize);
        const int32 Where = Context->ResolveFunctionCallSpace(Function, Buffer, &Stack);
        uint8* SavedCode = nullptr;
        // For a remote send, the arguments are evaluated once into the zeroed Buffer. CodePtr is
        // saved first because evaluating consumes the bytecode that a local run must read again.
        // The walk stops at the return value or at the first non-parameter.
        if (Where & 1) {
            SavedCode = Stack.CodePtr;
            FMemoryOps::Memzero(Buffer, Function->ParameterBlockSize);
            for (FFieldWalk It(Function, CASTCLASS_Property, FFieldWalk::IncludeSupers | FFieldWalk::IncludeDeprecated); It; ++It) {
                UProperty* Property = static_cast<UProperty*>(*It);
                if (!Property->HasAnyPropertyFlags(CPF_Parm) || Property->HasAnyPropertyFlags(CPF_ReturnParm)) break;
                if (HasAnyCastFlags(Property, CASTCLASS_BoolProperty) && Property->ArrayDim == 1) {
                    // A bit field shares its byte: only its own bit is set.
                    uint8 Flag = 0;
                    Stack.ExecuteNextOpcode(Stack.Self, &Flag);
                    if (Flag) static_cast<UBoolProperty*>(Property)->SetPropertyValue(Buffer + Property->Offset, true);
                } else {
                    Stack.ExecuteNextOpcode(Stack.Self, Buffer + Property->Offset);
                }
            }
            Context->SendRemoteFunctionCall(Function, Buffer, Stack.OutParamChain, &Stack);
            // The peer has what it needs; the copies evaluated for it are the call's to release.
            for (UProperty* Property = Function->DestructorChain; Property != nullptr; Property = Property->NextInDestructorLink) {
                // Only non-return parameters without CPF_NoDestructor are released; the return
                // slot was never filled from bytecode.
                if (Property->HasAnyPropertyFlags(CPF_Parm) && !Property->HasAnyPropertyFlags(CPF_ReturnParm | CPF_NoDestructor)) {
                    Property->DestroyValues(Buffer + Property->Offset);
                }
            }
        }
        // When the call also runs here, the code pointer goes back to the first argument. When it
        // does not, SkipFunctionArguments still consumes the arguments so that the caller resumes
        // after them, and resets the result.
        if (Where & 2) {
            // The thunk reads the same arguments again.
            if (SavedCode != nullptr) Stack.CodePtr = SavedCode;
            Function->Invoke(Context, Stack, Result);
        } else {
            UObject::SkipFunctionArguments(Context, Stack, Result, Function);
        }
        return;
    }

    // A stack frame is fully zeroed, so parameters with no argument keep a zero value. NewStack
    // links to the caller's frame, which DescribeScriptStack follows.
    uint8* Frame = Context->GetClass()->GetPersistentFrame(Context, Function);
    const bool bPersistentFrame = Frame != nullptr;
    if (!bPersistentFrame) {
        Frame = FW_SCRIPT_STACK_ALLOC(Function->StructSize);
        FMemoryOps::Memzero(Frame, SIZE_T(Function->StructSize));
    }
    FFrame NewStack(Context, Function, Frame, &Stack);
    FOutParamRecord** Tail = &NewStack.OutParamChain;
    // With outputs, the record for the return value comes first and points at the caller's Result,
    // so the callee's return writes land there.
    if (Function->FunctionFlags & FNF_HasOutParams) {
        if (UProperty* ReturnProperty = ScriptLookup::FindReturnProperty(Function)) {
            FOutParamRecord* Record = reinterpret_cast<FOutParamRecord*>(FW_SCRIPT_STACK_ALLOC(sizeof(FOutParamRecord)));
            *Record = FOutParamRecord{ReturnProperty, static_cast<uint8*>(Result), nullptr};
            AppendRecord(Tail, Record);
        }
    }
    // Arguments are evaluated in the caller's stream in child order until EX_EndFunctionParms. The
    // return property is skipped because it has no argument. LastAddress is cleared so that an
    // output whose argument addresses no variable leaves it null.
    for (UField* Field = Function->Children; Field != nullptr && Stack.PeekByte() != EX_EndFunctionParms; Field = Field->Next) {
        Stack.LastAddress = nullptr;
        UProperty* Property = AsProperty(Field);
        if (Property == nullptr || Property->HasAnyPropertyFlags(CPF_ReturnParm)) continue;
        if (Property->HasAnyPropertyFlags(CPF_OutParm)) {
            // An output argument is evaluated for its address only: the value stays where the
            // argument points and LastAddress reports it.
            Stack.ExecuteNextOpcode(Stack.Self, nullptr);
            FOutParamRecord* Record = reinterpret_cast<FOutParamRecord*>(FW_SCRIPT_STACK_ALLOC(sizeof(FOutParamRecord)));
            // An argument that addresses no variable (through None) leaves the output in the
            // callee's own frame.
            *Record = FOutParamRecord{Property, Stack.LastAddress ? Stack.LastAddress : Frame + Property->Offset, nullptr};
            AppendRecord(Tail, Record);
        } else {
            // An input parameter is constructed in the frame before its argument expression writes
            // into it.
            Property->InitializeElements(Frame + Property->Offset);
            Stack.ExecuteNextOpcode(Stack.Self, Frame + Property->Offset);
        }
    }
    // Steps over the EX_EndFunctionParms byte so that the caller resumes after the call.
    Stack.SkipCode(1);
    if (!bPersistentFrame) InitializeLocals(Function, Frame);
    if (Function->Bytecode.Num() > 0) UObject::RunScriptBody(Context, NewStack, Result);
    if (!bPersistentFrame) {
        // Input parameters were constructed in this frame, so every non-output value is destroyed,
        // and not only the locals.
        for (UProperty* Property = Function->DestructorChain; Property != nullptr; Property = Property->NextInDestructorLink) {
            if (!Property->HasAnyPropertyFlags(CPF_OutParm | CPF_NoDestructor)) Property->DestroyValues(Frame + Property->Offset);
        }
    }
}

// Evaluates every remaining argument for its side effects and to move the caller's code pointer
// past them. Inputs land in a zeroed scratch block and are destroyed afterwards; outputs are
// evaluated with no destination. The caller's result is destroyed and zeroed so that it holds an
// empty value.
void UObject::SkipFunctionArguments(UObject*, FFrame& Stack, void* Result, UFunction* Function) {
    uint8* Memory = FW_SCRIPT_STACK_ALLOC(Function->StructSize);
    FMemoryOps::Memzero(Memory, SIZE_T(Function->StructSize));
    for (UField* Field = Function->Children; Field != nullptr && Stack.PeekByte() != EX_EndFunctionParms; Field = Field->Next) {
        UProperty* Property = AsProperty(Field);
        if (Property == nullptr) continue;
        Stack.LastAddress = nullptr;
        Stack.ExecuteNextOpcode(Stack.Self, Property->HasAnyPropertyFlags(CPF_OutParm) ? nullptr : Memory + Property->Offset);
    }
    Stack.SkipCode(1);
    for (UProperty* Property = Function->DestructorChain; Property != nullptr; Property = Property->NextInDestructorLink) {
        if (!Property->HasAnyPropertyFlags(CPF_OutParm | CPF_NoDestructor)) Property->DestroyValues(Memory + Property->Offset);
    }
    UProperty* ReturnProperty = ScriptLookup::FindReturnProperty(Function);
    if (ReturnProperty != nullptr && Result != nullptr) {
        ReturnProperty->DestroyElements(Result);
        FMemoryOps::Memzero(Result, SIZE_T(ReturnProperty->GetSize()));
    }
}

// ---- Lookup ----

UFunction* UObject::LookupFunction(FName Name) const { return GetClass()->FindFunctionEntry(Name, true); }

// Same lookup as LookupFunction, but a missing function is a fatal error instead of a null result.
UFunction* UObject::LookupFunctionChecked(FName Name) const {
    UFunction* Function = LookupFunction(Name);
    if (Function == nullptr) {
        LowLevelFatalError(__FILE__, __LINE__, u"Failed to find function %s in %s", *Name.ToString(),
                           *GetClassAndPathName());
    }
    return Function;
}

// ---- By name ----

bool UObject::ExecuteConsoleCommand(const TCHAR* Cmd, FOutputDevice& Ar, UObject* Executor) {
    // A console command is never forced, so only functions flagged FNF_Exec can run this way.
    return CallFunctionByNameWithArguments(Cmd, Ar, Executor, false);
}

// The first token names the function. Finding the name without adding it means an unknown word
// gives None and returns false. False comes only when no callable function is named; after that
// the result is true.
bool UObject::CallFunctionByNameWithArguments(const TCHAR* Text, FOutputDevice& Ar, UObject* Executor, bool bForce) {
    const TCHAR* Cursor = Text;
    FString Token;
    if (!FParseHelpers::TokenToString(Cursor, Token, true)) return false;
    const FName Name(*Token, ENameFindMode::Find);
    if (Name.IsNone()) return false;
    UFunction* Function = GetClass()->FindFunctionEntry(Name, true);
    if (Function == nullptr) return false;
    if (!(Function->FunctionFlags & FNF_Exec) && !bForce) return false;

    constexpr uint32 WalkOptions = FFieldWalk::IncludeSupers | FFieldWalk::IncludeDeprecated;
    UProperty* LastParameter = nullptr;
    // Walks the whole chain without stopping, keeping the last non-return parameter it sees.
    for (FFieldWalk It(Function, CASTCLASS_Property, WalkOptions); It; ++It) {
        UProperty* Property = static_cast<UProperty*>(*It);
        if (Property->HasAnyPropertyFlags(CPF_Parm) && !Property->HasAnyPropertyFlags(CPF_ReturnParm)) LastParameter = Property;
    }
    // Only a trailing string takes the rest of the line as it stands.
    const bool bLastIsString = HasAnyCastFlags(LastParameter, CASTCLASS_StrProperty);

    uint8* Parms = FW_SCRIPT_STACK_ALLOC(Function->ParameterBlockSize);
    FMemoryOps::Memzero(Parms, Function->ParameterBlockSize);
    bool bArgumentsRead = true;
    int32 Index = 0;
    // Index counts every parameter visited, so only the very first one can be filled from
    // Executor.
    for (FFieldWalk It(Function, CASTCLASS_Property, WalkOptions); It; ++It, ++Index) {
        UProperty* Property = static_cast<UProperty*>(*It);
        if (!Property->HasAnyPropertyFlags(CPF_Parm) || Property->HasAnyPropertyFlags(CPF_ReturnParm)) break;
        // The object that runs the command fills a leading object parameter that fits it.
        if (Index == 0 && Executor != nullptr && HasAnyCastFlags(Property, CASTCLASS_ObjectPropertyBase)) {
            const UObjectPropertyBase* ObjectProperty = static_cast<const UObjectPropertyBase*>(Property);
            if (ObjectProperty->PropertyClass != nullptr && Executor->IsA(ObjectProperty->PropertyClass)) {
                ObjectProperty->SetObjectValue(Parms + Property->Offset, Executor);
                continue;
            }
        }
        FParseHelpers::SkipWhitespaceAndComments(Cursor);
        // The trailing string parameter imports with a different flag set from every other
        // parameter.
        const int32 PortFlags = (Property == LastParameter && bLastIsString) ? 1 : 3;
        const TCHAR* After = Property->ImportText(Cursor, Parms + Property->Offset, PortFlags, nullptr, WarningOutputDevice);
        // A null result or a cursor that did not move means nothing was parsed: the error is
        // logged and the function is not called.
        if (After == nullptr || After == Cursor) {
            static const FText Pattern = FText::CreateLocalizedLiteral(u"'{Message}': Bad or missing property '{PropertyName}'",
                                                                       u"Core", u"BadProperty");
            FTextNamedArgs Arguments;
            Arguments.Add(FString(u"Message"), FTextArgValue(FText::FromName(Function->GetFName())));
            Arguments.Add(FString(u"PropertyName"), FTextArgValue(FText::FromName(Property->GetFName())));
            Ar.Log(FText::Format(Pattern, Arguments).ToString());
            bArgumentsRead = false;
            break;
        }
        Cursor = After;
    }
    // The block is released here whether or not the call happened; InvokeReflectedFunction has
    // already copied back what the function left in its non-output parameters.
    if (bArgumentsRead) InvokeReflectedFunction(Function, Parms);
    for (FFieldWalk It(Function, CASTCLASS_Property, WalkOptions); It; ++It) {
        UProperty* Property = static_cast<UProperty*>(*It);
        if (!Property->HasAnyPropertyFlags(CPF_Parm) || Property->HasAnyPropertyFlags(CPF_ReturnParm)) break;
        if (!Property->HasAnyPropertyFlags(CPF_NoDestructor)) Property->DestroyValues(Parms + Property->Offset);
    }
    // Nobody reads the return value of a command line: it is released with the block (zeroed,
    // so a valid empty value, when the call did not happen).
    if (UProperty* ReturnProperty = ScriptLookup::FindReturnProperty(Function)) {
        if (!ReturnProperty->HasAnyPropertyFlags(CPF_NoDestructor)) ReturnProperty->DestroyValues(Parms + ReturnProperty->Offset);
    }
    // Also for a bad argument: the line named a callable function and the message says why it
    // was not called.
    return true;
}
