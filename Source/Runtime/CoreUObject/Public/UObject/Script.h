// The script machine's frame and dispatch: FFrame describes one running call of a reflected
// function (its bytecode position, parameter and local memory, caller), opcode bytes dispatch
// through a table of 256 handlers, and native thunks read their arguments through the frame.
// Handler tables are filled by static initialisers before main and only read afterwards. Frames
// live on the stack of the thread that makes the call; the machine takes no locks and assumes
// one thread at a time runs bytecode.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Delegates/MulticastDelegate.h"
#include "HAL/MemoryOps.h"
#include "Misc/OutputDevice.h"
#include "UObject/Class.h"

class UProperty;

// One output parameter of a call: where the caller wants the value. Records live on the stack
// of the call that builds them; the chain ends with a null Next.
struct FOutParamRecord {
    UProperty* Property;
    uint8* Address;
    FOutParamRecord* Next;
};

// Opcode and cast handlers have the native thunk's shape: (context, frame, result address).
using FScriptOpcodeHandler = FNativeFuncPtr;

// The code offsets pushed by PushExecutionFlow. Eight entries live inside the frame; beyond
// that the storage moves to the heap and grows by the array rule for 4-byte elements.
class FScriptFlowStack {
public:
    static constexpr int32 InlineCount = 8;

    FScriptFlowStack() = default;
    FScriptFlowStack(const FScriptFlowStack&) = delete;
    FScriptFlowStack& operator=(const FScriptFlowStack&) = delete;
    ~FScriptFlowStack() {
        if (Data != Inline) FMemoryOps::Realloc(Data, 0);
    }

    FORCEINLINE void Push(uint32 Offset) {
        if (FW_UNLIKELY(Count == Capacity)) Grow();
        Data[Count++] = Offset;
    }
    // The caller checks IsEmpty first.
    FORCEINLINE uint32 Pop() { return Data[--Count]; }
    FORCEINLINE bool IsEmpty() const { return Count == 0; }
    FORCEINLINE int32 Num() const { return Count; }
    FORCEINLINE int32 Max() const { return Capacity; }
    FORCEINLINE bool IsOnHeap() const { return Data != Inline; }

private:
    void Grow();

    uint32* Data = Inline;
    int32 Count = 0;
    int32 Capacity = InlineCount;
    uint32 Inline[InlineCount];
};

struct FFrame : public FOutputDevice {
public:
    // A frame running Function on InSelf over InFrameData: the code pointer starts at the first
    // byte of the bytecode (null without bytecode) and the native parameter cursor at the first
    // child field.
    FFrame(UObject* InSelf, UStruct* InFunction, void* InFrameData, FFrame* InCallerFrame = nullptr);

    // Only verbosity Error is acted upon: a fatal error naming the text, Self, Function, the
    // code offset and the script call stack. Everything else is dropped.
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) override;

    // Reads one opcode byte and runs its handler with Context and Result.
    FORCEINLINE void ExecuteNextOpcode(UObject* Context, void* Result) {
        RequireCode(1);
        const uint8 Code = *CodePtr++;
        GetOpcodeHandler(Code)(Context, *this, Result);
    }
    // What every native thunk calls once per parameter, in declaration order: evaluates the
    // caller's argument expression (called from bytecode) or takes the next parameter from
    // FrameData or the out-parameter chain (called with a parameter block).
    void ReadNextParameter(void* Result);
    // Output parameters: LastAddress = the caller's address from the chain, nothing copied.
    // Others: LastAddress = their place in FrameData, value copied to Result.
    void ReadExplicitProperty(void* Result, UProperty* Property);
    // Reads an object reference and a type code and answers the size of the value a context
    // expression yields; OutProperty (when given) receives the reference when it is a field.
    uint16 ReadVariableSize(UField** OutProperty = nullptr);
    // "Script call stack:\n", then "\t<function full name>\n" per frame, outermost first.
    FString DescribeScriptStack() const;
    // The report of native functions callable from script: verbosity Error is fatal ("%s"),
    // anything else is ignored.
    static void ReportScriptMessage(const TCHAR* Message, EVerbosityLevel::Type Verbosity);

    // ---- Operand reading: little-endian, unaligned, never past the end of the bytecode
    // (fatal "Execution beyond end of script") ----
    FORCEINLINE void RequireCode(SIZE_T Bytes) const {
        const TArray<uint8>& Code = Function->Bytecode;
        // Unsigned: a pointer before the first byte gives a huge offset and fails too.
        const SIZE_T Offset = SIZE_T(UPTRINT(CodePtr) - UPTRINT(Code.GetData()));
        const SIZE_T Length = SIZE_T(Code.Num());
        if (FW_UNLIKELY(Offset > Length || Bytes > Length - Offset)) ExecutionBeyondEnd();
    }
    template <typename T>
    FORCEINLINE T ReadValue() {
        RequireCode(sizeof(T));
        T Value;
        FMemoryOps::Memcpy(&Value, CodePtr, sizeof(T));
        CodePtr += sizeof(T);
        return Value;
    }
    FORCEINLINE int32 ReadInt32() { return ReadValue<int32>(); }
    FORCEINLINE float ReadFloat() { return ReadValue<float>(); }
    FORCEINLINE uint8 ReadByte() { return ReadValue<uint8>(); }
    // An 8-byte object address.
    template <typename T = UObject>
    FORCEINLINE T* ReadObject() { return reinterpret_cast<T*>(ReadValue<UPTRINT>()); }
    // Index, an ignored word, number. An index the name table never handed out is fatal ("Bad
    // name index %i in script").
    FName ReadName();
    // A code offset from the first byte of Function's bytecode.
    FORCEINLINE int32 ReadCodeOffset() { return ReadValue<int32>(); }
    // The byte at CodePtr without moving.
    FORCEINLINE uint8 PeekByte() const {
        RequireCode(1);
        return *CodePtr;
    }
    FORCEINLINE void SkipCode(SIZE_T Bytes) {
        RequireCode(Bytes);
        CodePtr += Bytes;
    }
    FORCEINLINE void JumpTo(int32 Offset) { CodePtr = Function->Bytecode.GetData() + Offset; }
    // Offset of CodePtr from the first byte of the bytecode.
    FORCEINLINE int32 GetCodeOffset() const { return int32(CodePtr - Function->Bytecode.GetData()); }

    static FScriptOpcodeHandler GetOpcodeHandler(uint8 Code);

    UStruct* Function;
    UObject* Self;
    uint8* CodePtr;
    uint8* FrameData;
    UProperty* LastProperty = nullptr;
    uint8* LastAddress = nullptr;
    FScriptFlowStack FlowStack;
    FFrame* CallerFrame;
    FOutParamRecord* OutParamChain = nullptr;
    UField* NativeParamCursor;
    UFunction* ActiveNativeFunction = nullptr;

private:
    FW_NORETURN void ExecutionBeyondEnd() const;
};

// ---- Handler tables ----
extern FScriptOpcodeHandler GScriptOpcodeHandlers[256];
extern FScriptOpcodeHandler GScriptCastHandlers[255];
// The last code registered twice in each table; 0 for none.
extern int32 GDuplicateOpcode;
extern int32 GDuplicateCast;

// Static registration (before main only). The first call fills the table with
// UnregisteredOpcode; registering a code twice records it as the duplicate.
void RegisterOpcodeHandler(int32 Code, FScriptOpcodeHandler Handler);
void RegisterCastHandler(int32 Code, FScriptOpcodeHandler Handler);
// The default of both tables: fatal "Unknown code token %02X" through the frame.
void UnregisteredOpcode(UObject* Context, FFrame& Stack, void* Result);

// Every handler is also a native function of the Object class, known as "exec" + its opcode
// name. Static initialisers only record the pairs; whoever registers the Object class adds them
// to its native function table with this (appended in registration order).
void RecordScriptNative(const ANSICHAR* Name, FScriptOpcodeHandler Handler);
void AddScriptNativesToClass(UClass* ObjectClass);
// The recorded handler of that name; null when none.
FScriptOpcodeHandler FindScriptNative(const ANSICHAR* Name);
// The object system's tick check: fatal "Duplicate native registered: %i" or "Duplicate cast
// registered: %i" when a code was registered twice.
void CheckScriptHandlerDuplicates();

// ---- Script faults: non-fatal, announced to listeners; execution continues ----
enum EScriptFaultKind : int32 {
    AccessedNone = 3,
};

struct FScriptFaultInfo {
    int32 Kind;
    FString Message;
};

using FOnScriptFault = TMulticastDelegate<void(UObject*, const FFrame&, const FScriptFaultInfo&)>;
// Broadcast on every fault with the handler's context object, the frame and the fault.
extern FOnScriptFault GOnScriptFault;

// Broadcasts a fault. Fixed messages keep one record for the process (see ScriptCore.cpp).
void NotifyScriptFault(UObject* Context, const FFrame& Stack, const FScriptFaultInfo& Info);

// ---- Script execution permission ----
// A process-wide byte, false at start; the guard sets it for its scope and restores the value
// it found, so guards nest. Game thread.
extern bool GAllowScriptExecution;
class FScriptExecutionPermissionGuard {
public:
    FScriptExecutionPermissionGuard() : Saved(GAllowScriptExecution) { GAllowScriptExecution = true; }
    ~FScriptExecutionPermissionGuard() { GAllowScriptExecution = Saved; }
    FScriptExecutionPermissionGuard(const FScriptExecutionPermissionGuard&) = delete;
    FScriptExecutionPermissionGuard& operator=(const FScriptExecutionPermissionGuard&) = delete;

private:
    bool Saved;
};

FORCEINLINE FScriptOpcodeHandler FFrame::GetOpcodeHandler(uint8 Code) { return GScriptOpcodeHandlers[Code]; }
