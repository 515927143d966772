// The opcode and cast codes of script bytecode. The byte values are a stored format: bytecode
// in packages uses them, so they never change.
#pragma once

#include "CoreTypes.h"

class UObject;

enum EScriptOpcode : uint8 {
    EX_LocalVariable = 0x00,
    EX_InstanceVariable = 0x01,
    EX_Return = 0x04,
    EX_Jump = 0x06,
    EX_JumpIfNot = 0x07,
    EX_Assert = 0x09,
    EX_Nothing = 0x0B,
    EX_Let = 0x0F,
    EX_MetaCast = 0x13,
    EX_LetBool = 0x14,
    EX_EndFunctionParms = 0x16,
    EX_Self = 0x17,
    EX_Context = 0x19,
    EX_Context_FailSilent = 0x1A,
    EX_VirtualFunction = 0x1B,
    EX_FinalFunction = 0x1C,
    EX_IntConst = 0x1D,
    EX_FloatConst = 0x1E,
    EX_StringConst = 0x1F,
    EX_ObjectConst = 0x20,
    EX_NameConst = 0x21,
    EX_RotationConst = 0x22,
    EX_VectorConst = 0x23,
    EX_ByteConst = 0x24,
    EX_IntZero = 0x25,
    EX_IntOne = 0x26,
    EX_True = 0x27,
    EX_False = 0x28,
    EX_TextConst = 0x29,
    EX_NoObject = 0x2A,
    EX_TransformConst = 0x2B,
    EX_IntConstByte = 0x2C,
    EX_NullInterface = 0x2D,
    EX_DynamicCast = 0x2E,
    EX_StructConst = 0x2F,
    EX_EndStructConst = 0x30,
    EX_SetArray = 0x31,
    EX_EndArray = 0x32,
    EX_UnicodeStringConst = 0x34,
    EX_PrimitiveCast = 0x38,
    EX_StructMemberContext = 0x42,
    EX_LetMulticastDelegate = 0x43,
    EX_LetDelegate = 0x44,
    EX_LocalOutVariable = 0x48,
    EX_NothingOp4a = 0x4A,
    EX_InstanceDelegate = 0x4B,
    EX_PushExecutionFlow = 0x4C,
    EX_PopExecutionFlow = 0x4D,
    EX_ComputedJump = 0x4E,
    EX_PopExecutionFlowIfNot = 0x4F,
    EX_Breakpoint = 0x50,
    EX_InterfaceContext = 0x51,
    EX_InterfaceCast = 0x52,
    EX_EndOfScript = 0x53,
    EX_InterfaceToInterface = 0x54,
    EX_InterfaceToObject = 0x55,
    EX_WireTracepoint = 0x5A,
    EX_SkipOffsetConst = 0x5B,
    EX_AddMulticastDelegate = 0x5C,
    EX_ClearMulticastDelegate = 0x5D,
    EX_Tracepoint = 0x5E,
    EX_LetObj = 0x5F,
    EX_LetWeakObjPtr = 0x60,
    EX_BindDelegate = 0x61,
    EX_RemoveMulticastDelegate = 0x62,
    EX_CallMulticastDelegate = 0x63,
    EX_LetValueOnPersistentFrame = 0x64,
    EX_ArrayConst = 0x65,
    EX_EndArrayConst = 0x66,
};

// Selected by the byte after PrimitiveCast.
enum EScriptCast : uint8 {
    CST_ObjectToInterface = 0x46,
    CST_ObjectToBool = 0x47,
    CST_InterfaceToBool = 0x49,
};

// An interface value of the interpreter: the object, then the address of its implementation of
// the interface inside it.
struct FScriptInterfaceValue {
    UObject* Object = nullptr;
    void* Interface = nullptr;
};
