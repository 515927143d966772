/*
 * Keeps the global tables that the bytecode interpreter dispatches opcodes and casts through, plus
 * a fixed list of named native handlers recorded before main and later attached to a class.
 * Registration fills a table with UnregisteredOpcode on its first use and remembers the last code
 * registered twice; CheckScriptHandlerDuplicates turns that into a fatal error. FFrame holds one
 * call's function, object, frame memory and code pointer, reads names, parameters and variable
 * sizes from the bytecode, and turns error messages into fatal errors that carry the script call
 * stack. RunScriptBody executes statements until EX_Return and then the return expression, and
 * UFunction::Invoke enters the native thunk with the frame's active function set.
 */
#include "UObject/Script.h"

#include "Misc/AssertionMacros.h"
#include "UObject/Property.h"
#include "UObject/ScriptOpcodes.h"
#include "UObject/ArrayProperty.h"
#include "UObject/Interface.h"
#include "ScriptLookup.h"

// ---- Tables ----

// Zero until the first registration fills them: constant initialisation runs before every
// static initialiser, so registration order between files does not matter.
FScriptOpcodeHandler GScriptOpcodeHandlers[256];
// 255 entries, so cast codes run from 0 to 254 and the check in RegisterInTable rejects 255.
FScriptOpcodeHandler GScriptCastHandlers[255];
// The last code registered twice in each table; CheckScriptHandlerDuplicates reads these once
// registration is done.
int32 GDuplicateOpcode = 0;
int32 GDuplicateCast = 0;
FOnScriptFault GOnScriptFault;
bool GAllowScriptExecution = false;

namespace ScriptCoreDetail {

// The first call fills the whole table with UnregisteredOpcode, so any other entry counts as
// taken. A second registration replaces the first handler and records the code. Example:
// registering code 0x10 twice leaves the second handler in place and Duplicate at 16.
template <int32 Count>
void RegisterInTable(FScriptOpcodeHandler (&Table)[Count], bool& bFilled, int32& Duplicate, int32 Code,
                     FScriptOpcodeHandler Handler) {
    if (!bFilled) {
        for (FScriptOpcodeHandler& Entry : Table) Entry = &UnregisteredOpcode;
        bFilled = true;
    }
    check(Code >= 0 && Code < Count);
    if (Table[Code] != &UnregisteredOpcode) Duplicate = Code;
    Table[Code] = Handler;
}

// Separate flags because the two tables are filled independently, by whichever registration
// reaches each first.
bool GOpcodeTableFilled = false;
bool GCastTableFilled = false;

// Handler names recorded before main: plain storage, so that static initialisers of other files
// may record before this file's own initialisers have run.
struct FRecordedNative {
    const ANSICHAR* Name;
    FScriptOpcodeHandler Handler;
};
// Fixed capacity, so recording needs no allocation before main; the check in RecordScriptNative
// stops at 128 entries.
constexpr int32 MaxRecordedNatives = 128;
FRecordedNative GRecordedNatives[MaxRecordedNatives];
int32 GNumRecordedNatives = 0;

} // namespace ScriptCoreDetail

void RegisterOpcodeHandler(int32 Code, FScriptOpcodeHandler Handler) {
    ScriptCoreDetail::RegisterInTable(GScriptOpcodeHandlers, ScriptCoreDetail::GOpcodeTableFilled, GDuplicateOpcode,
                                      Code, Handler);
}

void RegisterCastHandler(int32 Code, FScriptOpcodeHandler Handler) {
    ScriptCoreDetail::RegisterInTable(GScriptCastHandlers, ScriptCoreDetail::GCastTableFilled, GDuplicateCast, Code,
                                      Handler);
}

// CodePtr[-1] is the byte the dispatcher just consumed, so the message shows the code that has no
// handler.
void UnregisteredOpcode(UObject*, FFrame& Stack, void*) {
    // The byte just read: an opcode, or the cast code read by PrimitiveCast.
    Stack.LogFormatWithVerbosity(EVerbosityLevel::Error, u"Unknown code token %02X", uint32(Stack.CodePtr[-1]));
}

// Entries keep their recording order; AddScriptNativesToClass registers them in that order, and
// FindScriptNative returns the first entry whose name matches.
void RecordScriptNative(const ANSICHAR* Name, FScriptOpcodeHandler Handler) {
    using namespace ScriptCoreDetail;
    check(GNumRecordedNatives < MaxRecordedNatives);
    GRecordedNatives[GNumRecordedNatives++] = FRecordedNative{Name, Handler};
}

void AddScriptNativesToClass(UClass* ObjectClass) {
    using namespace ScriptCoreDetail;
    for (int32 Index = 0; Index < GNumRecordedNatives; ++Index) {
        RegisterNativeFunction(ObjectClass, GRecordedNatives[Index].Name, GRecordedNatives[Index].Handler);
    }
}

FScriptOpcodeHandler FindScriptNative(const ANSICHAR* Name) {
    using namespace ScriptCoreDetail;
    for (int32 Index = 0; Index < GNumRecordedNatives; ++Index) {
        if (__builtin_strcmp(GRecordedNatives[Index].Name, Name) == 0) return GRecordedNatives[Index].Handler;
    }
    return nullptr;
}

void CheckScriptHandlerDuplicates() {
    if (GDuplicateOpcode != 0) LowLevelFatalError(__FILE__, __LINE__, u"Duplicate native registered: %i", GDuplicateOpcode);
    if (GDuplicateCast != 0) LowLevelFatalError(__FILE__, __LINE__, u"Duplicate cast registered: %i", GDuplicateCast);
}

void NotifyScriptFault(UObject* Context, const FFrame& Stack, const FScriptFaultInfo& Info) {
    GOnScriptFault.Broadcast(Context, Stack, Info);
}

// ---- Flow stack ----

void FScriptFlowStack::Grow() {
    // CalculateArraySlack picks a capacity of at least Count + 1. While Data points at the inline
    // storage, the first growth allocates heap memory, since Realloc of null allocates, and copies
    // the Count used entries; later growths resize the heap block in place.
    const int32 NewCapacity = CalculateArraySlack(Count + 1, Capacity, sizeof(uint32));
    if (Data == Inline) {
        uint32* Heap = static_cast<uint32*>(FMemoryOps::Realloc(nullptr, SIZE_T(NewCapacity) * sizeof(uint32)));
        FMemoryOps::Memcpy(Heap, Inline, SIZE_T(Count) * sizeof(uint32));
        Data = Heap;
    } else {
        Data = static_cast<uint32*>(FMemoryOps::Realloc(Data, SIZE_T(NewCapacity) * sizeof(uint32)));
    }
    Capacity = NewCapacity;
}

// ---- Frame ----

FFrame::FFrame(UObject* InSelf, UStruct* InFunction, void* InFrameData, FFrame* InCallerFrame)
    : Function(InFunction), Self(InSelf),
      CodePtr(InFunction->Bytecode.Num() > 0 ? InFunction->Bytecode.GetData() : nullptr),
      FrameData(static_cast<uint8*>(InFrameData)), CallerFrame(InCallerFrame), NativeParamCursor(InFunction->Children) {}

// Only error verbosity is handled; every other message is dropped. An error becomes fatal with the
// text, the object, the function with the code offset in hex, and the script call stack.
void FFrame::Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName&) {
    if ((Verbosity & EVerbosityLevel::VerbosityMask) != EVerbosityLevel::Error) return;
    const FString ScriptStack = DescribeScriptStack();
    const FString SelfName = Self ? Self->GetClassAndPathName() : FString(u"None");
    const FString FunctionName = Function ? Function->GetClassAndPathName() : FString(u"None");
    const int32 Offset = (Function && CodePtr) ? GetCodeOffset() : 0;
    LowLevelFatalError(__FILE__, __LINE__, u"%s\r\n\t%s\r\n\t%s:%04X\r\n\t%s", Text, *SelfName, *FunctionName,
                       uint32(Offset), *ScriptStack);
}

void FFrame::ExecutionBeyondEnd() const {
    const FString FunctionName = Function ? Function->GetClassAndPathName() : FString(u"None");
    const FString SelfName = Self ? Self->GetClassAndPathName() : FString(u"None");
    LowLevelFatalError(__FILE__, __LINE__, u"Execution beyond end of script in %s on %s", *FunctionName, *SelfName);
}

// A name takes 12 bytes of code, three int32 words; the first and third form the name and the
// middle one is skipped. Index 0 passes without a table check.
FName FFrame::ReadName() {
    RequireCode(12);
    int32 Words[3];
    FMemoryOps::Memcpy(Words, CodePtr, sizeof(Words));
    CodePtr += sizeof(Words);
    // The stored pair is the name itself (index, number); FName is exactly those two words. An
    // index the name table never handed out would be read past the table later, when the name
    // is compared as text or printed: such bytecode stops here.
    const int32 Index = Words[0];
    const FNameTable& Table = FName::GetNameTable();
    if (Index != 0 && (Index < 0 || Index >= Table.Num() || Table.GetEntry(Index) == nullptr)) {
        LogFormatWithVerbosity(EVerbosityLevel::Error, u"Bad name index %i in script", Index);
    }
    const int32 Pair[2] = {Words[0], Words[2]};
    FName Name;
    static_assert(sizeof(FName) == sizeof(Pair), "a name is its index and number");
    FMemoryOps::Memcpy(static_cast<void*>(&Name), Pair, sizeof(Pair));
    return Name;
}

// With bytecode, the next argument expression is evaluated. Without it, a native call made from
// native code reads the parameters straight from FrameData, walking the children one at a time
// through NativeParamCursor.
void FFrame::ReadNextParameter(void* Result) {
    if (CodePtr != nullptr) {
        ExecuteNextOpcode(Self, Result);
        return;
    }
    checkf(NativeParamCursor != nullptr, u"%s read more parameters than it has", *Function->GetFName().ToString());
    UProperty* Property = static_cast<UProperty*>(NativeParamCursor);
    NativeParamCursor = Property->Next;
    ReadExplicitProperty(Result, Property);
}

// An output yields only an address, through LastAddress, taken from the first record for that
// property; an input is also copied into Result when one is given.
void FFrame::ReadExplicitProperty(void* Result, UProperty* Property) {
    if (Property->HasAnyPropertyFlags(CPF_OutParm)) {
        for (FOutParamRecord* Record = OutParamChain; Record != nullptr; Record = Record->Next) {
            if (Record->Property == Property) {
                LastAddress = Record->Address;
                return;
            }
        }
        // No record (the caller did not flag the function as having outputs): the output stays
        // in the frame's own copy of the parameter block.
        LastAddress = FrameData + Property->Offset;
        return;
    }
    LastAddress = FrameData + Property->Offset;
    if (Result != nullptr) Property->CopyAllToScriptMemory(Result, LastAddress);
}

// Reads an object reference and then a type byte. A reference decides the size by its kind: a
// property gives element size times array count, an enum 1, a function 8, anything else 0.
// Example: ElementSize 4 and ArrayDim 3 give 12. Without a reference, the type byte alone picks
// the size.
uint16 FFrame::ReadVariableSize(UField** OutProperty) {
    UObject* Reference = ReadObject();
    const uint8 TypeCode = ReadByte();
    if (OutProperty) *OutProperty = HasAnyCastFlags(Reference, CASTCLASS_Field) ? static_cast<UField*>(Reference) : nullptr;
    if (Reference != nullptr) {
        if (HasAnyCastFlags(Reference, CASTCLASS_Property)) {
            const UProperty* Property = static_cast<const UProperty*>(Reference);
            return uint16(Property->ElementSize * Property->ArrayDim);
        }
        if (HasAnyCastFlags(Reference, CASTCLASS_Enum)) return 1;
        if (HasAnyCastFlags(Reference, CASTCLASS_Function)) return 8;
        return 0;
    }
    // Sizes of the value kinds the bytecode producer numbers; only the sizes matter here.
    switch (TypeCode) {
    case 0: return 0;
    case 1: case 5: case 9: case 10: return 1;
    case 2: case 6: case 11: return 2;
    case 3: case 7: case 12: case 14: return 4;
    case 4: case 8: case 13: case 26: case 29: return 8;
    case 16: case 21: case 22: return 12;
    case 17: case 25: return 16;
    case 27: return 28;
    case 28: return 32;
    case 24: return 40;
    case 30: return 80;
    default:
        LowLevelFatalError(__FILE__, __LINE__, u"Unhandled property type in FFrame::ReadVariableSize(): %u",
                           uint32(TypeCode));
    }
}

// Collects the frames from this one out through CallerFrame, then prints them in reverse so that
// the outermost caller comes first.
FString FFrame::DescribeScriptStack() const {
    TArray<const FFrame*> Frames;
    for (const FFrame* Frame = this; Frame != nullptr; Frame = Frame->CallerFrame) Frames.Add(Frame);
    FString Out(u"Script call stack:\n");
    for (int32 Index = Frames.Num() - 1; Index >= 0; --Index) {
        const UStruct* Function = Frames[Index]->Function;
        Out += u"\t";
        Out += Function ? Function->GetClassAndPathName() : FString(u"None");
        Out += u"\n";
    }
    return Out;
}

// Messages below error verbosity are dropped; an error is fatal.
void FFrame::ReportScriptMessage(const TCHAR* Message, EVerbosityLevel::Type Verbosity) {
    if ((Verbosity & EVerbosityLevel::VerbosityMask) == EVerbosityLevel::Error) {
        LowLevelFatalError(__FILE__, __LINE__, u"%s", Message);
    }
}

// ---- Script body ----

thread_local void* ScriptDiscard::GStatementArea = nullptr;
alignas(16) uint8 ScriptDiscard::GNoneArea[ScriptDiscard::NoneAreaSize];

// When the class has a newer version, nothing runs and Result is untouched. Otherwise the call may
// be sent remotely, and if it does not also run here, the return value is reset to a zeroed empty
// value.
void UObject::RunScriptBody(UObject* Context, FFrame& Stack, void* Result) {
    if (Context->GetClass()->HasAnyClassFlags(CLF_NewerVersionExists)) return;
    UFunction* Function = static_cast<UFunction*>(Stack.Function);
    const int32 Where = Context->ResolveFunctionCallSpace(Function, Stack.FrameData, nullptr);
    if (Where & 1) Context->SendRemoteFunctionCall(Function, Stack.FrameData, Stack.OutParamChain, nullptr);
    if (!(Where & 2)) {
        if (UProperty* ReturnProperty = ScriptLookup::FindReturnProperty(Function)) {
            ReturnProperty->DestroyElements(Result);
            FMemoryOps::Memzero(Result, SIZE_T(ReturnProperty->GetSize()));
        }
        return;
    }
    // Every statement's value lands here and is dropped.
    alignas(16) uint8 StatementResult[ScriptDiscard::StatementAreaSize];
    // Nested script calls reach this function again, each with its own statement buffer; restoring
    // the outer pointer afterwards lets the caller's statements be recognised as discarded once
    // more.
    void* const OuterStatementArea = ScriptDiscard::GStatementArea;
    ScriptDiscard::GStatementArea = StatementResult;
    while (Stack.PeekByte() != EX_Return) Stack.ExecuteNextOpcode(Stack.Self, StatementResult);
    ScriptDiscard::GStatementArea = OuterStatementArea;
    // Steps over EX_Return, then dispatches the return expression's opcode straight into Result;
    // EX_Nothing means the function returns no value.
    ++Stack.CodePtr;
    const uint8 ReturnCode = Stack.ReadByte();
    if (ReturnCode != EX_Nothing) GScriptOpcodeHandlers[ReturnCode](Stack.Self, Stack, Result);
}

// For an interface function, Context becomes the object's interface pointer before the thunk runs.
// ActiveNativeFunction is saved and restored so that nested invocations on the same frame leave
// the outer value in place.
void UFunction::Invoke(UObject* Context, FFrame& Stack, void* Result) {
    const UObject* Outer = GetOuter();
    // Every class below the root interface class is an interface class.
    if (HasAnyCastFlags(Outer, CASTCLASS_Class) && static_cast<const UClass*>(Outer)->HasAnyClassFlags(CLF_Interface)) {
        const UClass* OwnerClass = static_cast<const UClass*>(Outer);
        if (OwnerClass->IsChildOf(UInterface::StaticClass())) {
            // Native interface functions run on the interface's part of the object.
            Context = static_cast<UObject*>(UObject::FindInterfacePointer(Context, OwnerClass));
        }
    }
    UFunction* SavedNative = Stack.ActiveNativeFunction;
    Stack.ActiveNativeFunction = this;
    NativeThunk(Context, Stack, Result);
    Stack.ActiveNativeFunction = SavedNative;
}

// ---- Lookups ----

namespace ScriptLookup {

// Null for any property that is not an array property.
UProperty* FindArrayElementProperty(const UProperty* Property) {
    return HasAnyCastFlags(Property, CASTCLASS_ArrayProperty) ? static_cast<const UArrayProperty*>(Property)->Inner : nullptr;
}

// Linear scan of the children for the first property flagged CPF_ReturnParm; null when the
// function returns nothing.
UProperty* FindReturnProperty(const UFunction* Function) {
    for (UField* Field = Function->Children; Field != nullptr; Field = Field->Next) {
        if (!HasAnyCastFlags(Field, CASTCLASS_Property)) continue;
        UProperty* Property = static_cast<UProperty*>(Field);
        if (Property->HasAnyPropertyFlags(CPF_ReturnParm)) return Property;
    }
    return nullptr;
}

} // namespace ScriptLookup
